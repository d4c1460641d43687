/*
 * Runs a headless demonstration of the application: each step takes the session and an output
 * folder, exercises one part of the program, writes its results as files there, and returns the
 * paths it wrote or the first error. Every step returns as soon as any call fails, so files
 * written earlier in that step stay on disk. All steps work on the session's member database,
 * ledger and cached datasets, so later steps see what earlier ones changed. steps() lists them in
 * an order where the register is filled before it is read, invoices exist before they are
 * collected, paid and booked, and the backup comes last.
 */
#include "app/HeadlessDemo.h"

#include "app/Backup.h"
#include "app/CommandMap.h"
#include "app/Session.h"
#include "app/TdmGebruikers.h"
#include "app/TdmToegang.h"
#include "bookkeeping/ConsistencyCheck.h"
#include "bookkeeping/DemoYear.h"
#include "bookkeeping/TdmBoekhouding.h"
#include "core/Clock.h"
#include "core/Progress.h"
#include "core/Selections.h"
#include "core/TdmSysteem.h"
#include "federation/FederationExport.h"
#include "federation/FederationSettings.h"
#include "invoicing/BankFile.h"
#include "invoicing/Collection.h"
#include "invoicing/InvoiceRun.h"
#include "invoicing/PaymentRun.h"
#include "members/Bewoners.h"
#include "members/Groepen.h"
#include "members/KolomInstellingen.h"
#include "members/Ledenlijst.h"
#include "members/MemberExport.h"
#include "members/MemberGenerator.h"
#include "members/MemberRules.h"
#include "members/MemberSelect.h"
#include "members/MemberSelections.h"
#include "members/MemberSheetReader.h"
#include "members/TdmLeden.h"
#include "reports/MemberPrint.h"
#include "spreadsheet/XlsReader.h"
#include "spreadsheet/XlsWorkbook.h"
#include "spreadsheet/XlsWriter.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QThread>
#include <QTime>

namespace headlessdemo {

// Writes each line followed by a newline, in UTF-8, to folder/name and returns the full path; an
// empty list gives an empty file. A failed open or commit gives a user error naming the path.
Result<QString> writeText(const QString& folder, const QString& name, const QStringList& lines)
{
    const QString path = QDir(folder).filePath(name);
    // QSaveFile writes to a temporary file and only replaces the target on commit, so a failed
    // step never leaves a half-written text file behind.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return UserError::text(
            QStringLiteral("Het bestand %1 kan niet worden geschreven.").arg(path));
    for (const QString& line : lines)
        f.write((line + u'\n').toUtf8());
    // QSaveFile remembers a failed write, so commit also fails for write errors in the loop above.
    if (!f.commit())
        return UserError::text(
            QStringLiteral("Het bestand %1 kan niet worden geschreven.").arg(path));
    return path;
}

namespace {

// Dumps every application setting as one "category/field=value" line into instellingen.txt; for
// example CATEGORIE "A", VELD "B", WAARDE "1" gives "A/B=1".
Result<QStringList> writeSettings(Session& session, const QString& folder)
{
    TdmSysteem& sys = session.systeem();
    if (const Status s = sys.openappinstellingen(); !s)
        return s.error();
    CachedDataset& rows = sys.ibcdsAppInstellingen();
    // Sorting on category, then field, makes the file's lines come out in a stable order from run
    // to run.
    rows.setIndexFieldNames(QStringLiteral("CATEGORIE;VELD"));
    QStringList lines;
    for (int i = 0; i < rows.recordCount(); ++i)
        lines << rows.valueAt(i, QStringLiteral("CATEGORIE")).toString() + u'/' +
                     rows.valueAt(i, QStringLiteral("VELD")).toString() + u'=' +
                     rows.valueAt(i, QStringLiteral("WAARDE")).toString();
    // The dataset is closed before the file is written, so a write failure does not leave it open.
    sys.closeappinstellingen();
    auto path = writeText(folder, QStringLiteral("instellingen.txt"), lines);
    if (!path)
        return path.error();
    return QStringList{*path};
}

// The users with their rights, and the right each command asks for.
Result<QStringList> writeUsers(Session& session, const QString& folder)
{
    TdmGebruikers& users = session.gebruikers();
    auto names = users.userNames();
    if (!names)
        return names.error();
    QStringList lines;
    // The first line says whether signing in is required, as the access probe reports it.
    lines << QStringLiteral("Aanmelden nodig: ") + (session.toegang().probeAccessControl()
                                                        ? QStringLiteral("ja")
                                                        : QStringLiteral("nee"));
    // Each user gets a blank line and then the rights joined by commas; if any user's rights fail
    // to load, the whole step fails and no file is written.
    for (const QString& name : *names) {
        auto rights = users.laadGebrRechten(name);
        if (!rights)
            return rights.error();
        lines << QString() << name + QStringLiteral(": ") + rights->join(QStringLiteral(", "));
    }
    lines << QString() << QStringLiteral("Alle opdrachten en het recht dat ze vragen:");
    // Each command name is padded to 40 characters, with "-" standing for a command that asks for
    // no right.
    for (const CommandDef& c : commandmap::commands())
        lines << QStringLiteral("  ") + c.name.leftJustified(40) +
                     (c.category.isEmpty() ? QStringLiteral("-") : c.category);
    auto path = writeText(folder, QStringLiteral("gebruikers.txt"), lines);
    if (!path)
        return path.error();
    return QStringList{*path};
}

// A backup of the demonstration database into its backup folder, as the shutdown makes it, and
// the list of backups that the rotation keeps. Only the first run makes one: running the
// demonstration again must not fill the folder with copies of the same data.
Result<QStringList> makeBackup(Session& session, const QString& folder)
{
    auto existing = backup::recognisedBackups(session.config());
    if (!existing)
        return existing.error();
    QStringList outputs;
    // Only when no recognised backup exists at all is an automatic one made.
    if (existing->isEmpty()) {
        auto made = backup::makeAutomatic(session);
        if (!made)
            return made.error();
        outputs << *made;
    }
    // The backups are listed again after making one, so the list includes the new copy and shows
    // what the rotation kept.
    auto kept = backup::recognisedBackups(session.config());
    if (!kept)
        return kept.error();
    QStringList lines;
    if (outputs.isEmpty())
        lines << QStringLiteral("Er stond al een backup; deze keer is er geen nieuwe gemaakt.")
              << QString();
    for (const QString& backupPath : *kept)
        lines << backup::listText(QFileInfo(backupPath).fileName(),
                                  QFileInfo(backupPath).lastModified());
    auto path = writeText(folder, QStringLiteral("backups.txt"), lines);
    if (!path)
        return path.error();
    // The new backup's path, if one was made, comes before the text file's path.
    return outputs << *path;
}

// The member register: a database without members gets a generated association first; then
// the numbers, and the first members as the lists and labels will show them.
Result<QStringList> writeMembers(Session& session, const QString& folder)
{
    TdmSysteem& sys = session.systeem();
    Database& db = sys.dbleden();
    auto voor = members::ledensamenvatting(db);
    if (!voor)
        return voor.error();
    QString aangemaakt;
    // Generation only happens on an empty register; on later runs the existing members are kept
    // and no "Aangemaakt" line is written.
    if (voor->leden == 0) {
        auto report = members::vulVereniging(db, 300, 1);
        if (!report)
            return report.error();
        aangemaakt = QStringLiteral("Aangemaakt: %1 leden in %2 huishoudens.")
                         .arg(report->leden)
                         .arg(report->huishoudens);
    }
    // The summary is read again so its counts include any members just generated.
    auto s = members::ledensamenvatting(db);
    if (!s)
        return s.error();

    // The statement is sorted on name and then initials, so the listed members appear
    // alphabetically.
    MemberSelect select = members::MaakLedenSelectSQL(db, true);
    if (const Status st = select.setOrder(QStringLiteral("NAAM;VOORLETTERS")); !st)
        return st.error();
    CachedDataset l(db, QStringLiteral("Leden"));
    l.setSql(select.statement());
    if (const Status st = l.open(); !st)
        return st.error();

    QStringList lines;
    if (!aangemaakt.isEmpty())
        lines << aangemaakt;
    lines << QStringLiteral("Leden: %1 (actief %2, historie %3)")
                 .arg(s->leden)
                 .arg(s->actief)
                 .arg(s->historie)
          << QStringLiteral("Adressen met meer dan één lid: %1").arg(s->gedeeldeAdressen)
          << QStringLiteral("Betalen per incasso: %1").arg(s->incasso)
          << QStringLiteral("Bondsleden: %1").arg(s->bondsleden)
          << QStringLiteral("In een groep: %1").arg(s->metGroep)
          << QStringLiteral("Met extra velden: %1").arg(s->metExtraVelden) << QString()
          << QStringLiteral(
                 "De eerste actieve leden op naam (lidnummer, naam, adres, KIX-code, IBAN, "
                 "machtiging):");
    // At most 25 members are listed, however many the selection returns.
    for (int i = 0; i < l.recordCount() && i < 25; ++i) {
        // The lambda captures the row index by reference, so each call reads from the current row.
        auto v = [&](const char* field) { return l.valueAt(i, QString::fromLatin1(field)); };
        const QString naam =
            members::maaknaam(1, v("NAAM").toString(), v("VOORLETTERS").toString(),
                              v("TITEL").toString(), v("TUSSENVOEGSEL").toString());
        // Two spaces after every column, also after one that overflows its width.
        auto col = [](const QString& text, int width) {
            // leftJustified pads but does not cut, so "123" at width 10 becomes 12 characters,
            // while a 35-character name at width 30 becomes 37 and pushes the later columns right.
            return text.leftJustified(width) + QStringLiteral("  ");
        };
        // The mandate id is the last column and is not padded.
        lines << col(v("LIDNR").toString(), 10) + col(naam, 30) +
                     col(v("STRAAT").toString() + u' ' + v("NUMMER").toString(), 30) +
                     col(v("POSTCODE").toString(), 7) + col(v("PLAATS").toString(), 16) +
                     col(members::kixcode(v("POSTCODE").toString(), v("HUISNUMMER"),
                                          v("TOEVOEGING").toString()),
                         14) +
                     col(v("BGNUMMER").toString(), 18) + v("MANDATE_ID").toString();
    }
    auto path = writeText(folder, QStringLiteral("leden.txt"), lines);
    if (!path)
        return path.error();
    return QStringList{*path};
}

// The households of the demonstration recalculated as the card keeps them, a few of them shown,
// and the member list with its chosen columns copied to a workbook as the list's export does.
Result<QStringList> writeHouseholds(Session& session, const QString& folder)
{
    Database& db = session.systeem().dbleden();
    // The recalculation returns how many members got a different status, which the first line
    // reports.
    auto gewijzigd = members::herberekenalleadressen(db);
    if (!gewijzigd)
        return gewijzigd.error();
    // Only non-history members with a nonzero MEDEBEW are read, sorted by postal code, house
    // number and addition so that members of one address come together, with the main resident
    // before the others.
    auto rows =
        db.select({"select POSTCODE, NUMMER, NAAM, VOORLETTERS, TUSSENVOEGSEL, HOOFDBEW, MEDEBEW, "
                   "OPZEGDATUM from LEDEN where HISTORIE = 0 and MEDEBEW <> 0 "
                   "order by POSTCODE, HUISNUMMER, upper(TOEVOEGING), HOOFDBEW, NAAM"});
    if (!rows)
        return rows.error();
    QStringList lines;
    lines << QStringLiteral("Herberekend: %1 leden kregen een andere status.").arg(*gewijzigd)
          << QStringLiteral("Actieve leden die hun adres delen: %1").arg(rows->size()) << QString()
          << QStringLiteral("De eerste huishoudens (H = hoofdbewoner, * = opgezegd):");
    QString adres;
    int huishoudens = 0;
    for (const QSqlRecord& r : *rows) {
        // The address key is postal code plus NUMMER; the columns read here are POSTCODE, NUMMER,
        // NAAM, VOORLETTERS, TUSSENVOEGSEL, HOOFDBEW, MEDEBEW and OPZEGDATUM in that order, which
        // the indexes below rely on.
        const QString dit = r.value(0).toString() + u' ' + r.value(1).toString();
        // Each new key starts a block under its own heading; the 16th distinct address ends the
        // loop, so at most 15 households are shown.
        if (dit != adres) {
            if (++huishoudens > 15)
                break;
            adres = dit;
            lines << QString() << dit;
        }
        // "H" marks a nonzero HOOFDBEW, and " *" follows the name when OPZEGDATUM is set; the
        // title is left empty here.
        lines << QStringLiteral("  %1 %2%3")
                     .arg(r.value(5).toInt() != 0 ? QStringLiteral("H") : QStringLiteral(" "))
                     .arg(members::maaknaam(1, r.value(2).toString(), r.value(3).toString(),
                                            QString(), r.value(4).toString()))
                     .arg(r.value(7).isNull() ? QString() : QStringLiteral(" *"));
    }
    auto path = writeText(folder, QStringLiteral("huishoudens.txt"), lines);
    if (!path)
        return path.error();

    // The columns chosen for the list decide which fields the workbook gets.
    auto velden = members::KolomInstellingen::velden(db, members::KolomGebruik::Lijst);
    if (!velden)
        return velden.error();
    TdmLeden& dm = session.leden();
    if (const Status st = dm.openLeden(); !st)
        return st.error();
    CachedDataset& l = dm.Leden();
    // Sorting the cached members by name makes the workbook rows come out alphabetically.
    l.setIndexFieldNames(QStringLiteral("NAAM;VOORLETTERS"));
    const QString xls = QDir(folder).filePath(QStringLiteral("ledenlijst.xls"));
    if (const Status st = members::lijstExporteren(l, *velden, xls); !st)
        return st.error();
    // huishoudens.txt is already written when the export runs, so an export error returns with the
    // text file on disk.
    return QStringList{*path, xls};
}

// The most frequent value of a column among the cached members: the open value the demonstration
// types where a selection asks for one.
QString meestVoorkomend(const CachedDataset& leden, const QString& column)
{
    // Values are trimmed and empty ones skipped; best changes only when a value's count passes
    // best's count, so a tie stays with the value that reached it first. For A, B, B, A the result
    // is B. An empty or all-empty dataset gives an empty string.
    QHash<QString, int> counts;
    QString best;
    for (int i = 0; i < leden.recordCount(); ++i) {
        const QString v = leden.valueAt(i, column).toString().trimmed();
        if (!v.isEmpty() && ++counts[v] > counts.value(best))
            best = v;
    }
    return best;
}

// Every stored member selection with the number of members it gives, open values answered with
// the most frequent value of their field (a group code with the first group).
Result<QStringList> writeSelections(Session& session, const QString& folder)
{
    Database& db = session.systeem().dbleden();
    TdmLeden& leden = session.leden();
    // As the card does: groups are in use as soon as there are any.
    auto groups = members::zijnErGroepen(db);
    if (!groups)
        return groups.error();
    auto all = selections::load(db, selections::Mode::Leden, *groups);
    if (!all)
        return all.error();
    auto fields = members::selectieVelden(leden);
    if (!fields)
        return fields.error();
    // The members must be open before meestVoorkomend reads their cached rows below.
    if (const Status st = leden.openLeden(); !st)
        return st.error();
    // value(0) on an empty list gives an empty string, so without groups a group prompt is
    // answered with nothing.
    const QStringList groupCodes = selections::groupCodes(db);
    QStringList lines{QStringLiteral("Ledenselecties en het aantal leden dat ze geven:")};
    for (const selections::Selection& s : *all) {
        // The answers are keyed by the prompt's part, one per prompt of this selection.
        QHash<int, QString> typed;
        for (const selections::Prompt& p : selections::prompts(s, *fields))
            typed.insert(p.part, p.groupCode ? groupCodes.value(0)
                                             : meestVoorkomend(leden.Leden(), p.column));
        auto chosen = selections::choose(s, typed, *fields);
        if (!chosen)
            return chosen.error();
        // Each selection gets its own dataset, so one selection's count never mixes with
        // another's.
        CachedDataset rows(db, QStringLiteral("Selectie"));
        auto opened = members::openSelectie(leden, rows, *chosen);
        if (!opened)
            return opened.error();
        // The id is right-aligned in 4 places, the name padded to 50, and the count right-aligned
        // in 6.
        lines << QStringLiteral("%1  %2 %3")
                     .arg(s.id, 4)
                     .arg(chosen->name.leftJustified(50))
                     .arg(rows.recordCount(), 6);
    }
    auto path = writeText(folder, QStringLiteral("selecties.txt"), lines);
    if (!path)
        return path.error();
    return QStringList{*path};
}

// The year's contribution invoices: a household run over every active member, with its
// processing list.
Result<QStringList> writeInvoices(Session& session, const QString& folder)
{
    Ledger& ledger = session.boekhouding().ledger();
    // The bookkeeping settings are loaded before the run; their result is dropped, so a failed
    // load does not stop the step.
    static_cast<void>(session.boekhouding().laadboekhoudinstellingen());
    auto made = invoicerun::demoRun(ledger, session.systeem().systeemvar());
    if (!made)
        return made.error();
    QStringList lines;
    QStringList files;
    // A run that makes no invoices is reported as invoices already being there, and no processing
    // list is made.
    if (made->invoices == 0) {
        lines << QStringLiteral("Er waren al nota's; er is niets aangemaakt.");
    } else {
        lines << QStringLiteral("Contributienota's aangemaakt: %1 met %2 regels, totaal %3.")
                     .arg(made->invoices)
                     .arg(made->lines)
                     .arg(made->total.toString());
        // Each member the run skipped is listed by name with its reason.
        for (const invoicerun::Skipped& f : made->failed)
            lines << QStringLiteral("Niet aangemaakt: %1 (%2)").arg(f.name, f.reason);
        // When no processing list can be built, the step goes on without a PDF; only a failed
        // write of a built list is an error.
        auto list = invoicerun::processingList(ledger.database(), *made);
        if (list) {
            const QString pdf = QDir(folder).filePath(QStringLiteral("nota-aanmaak.pdf"));
            if (const Status st = list->writePdf(pdf); !st)
                return st.error();
            files << pdf;
        }
    }
    auto path = writeText(folder, QStringLiteral("notas.txt"), lines);
    if (!path)
        return path.error();
    // The text file comes first in the returned paths, before any PDF.
    files.prepend(*path);
    return files;
}

// The collection of the demonstration's invoices: the direct-debit payers in a production file
// (registered as paid), receipts for the cash payers (booked). Without invoices nothing happens.
Result<QStringList> writeCollection(Session& session, const QString& folder)
{
    TdmSysteem& sys = session.systeem();
    Ledger& ledger = session.boekhouding().ledger();
    // As in the invoice step, a failed settings load is ignored.
    static_cast<void>(session.boekhouding().laadboekhoudinstellingen());
    QStringList lines;
    QStringList files;
    // The same request is used for both gatherings; only its kind changes before the second one.
    collection::GatherRequest request;
    request.kind = collection::Kind::DirectDebit;
    request.selectionName = QStringLiteral("Alle leden");
    auto debit = collection::gather(sys.dbleden(), sys.systeemvar(), request);
    if (!debit)
        return debit.error();
    if (debit->rows.isEmpty()) {
        lines << QStringLiteral("Geen openstaande nota's voor incasso.");
    } else {
        collection::DirectDebitRequest r;
        r.description = QStringLiteral("Contributie");
        // The collection date is seven days after today.
        r.collectionDate = Clock::today().addDays(7);
        r.folder = QDir(folder).filePath(QStringLiteral("incasso"));
        r.production = true;
        // mkpath also creates missing parent folders and succeeds when the folder already exists.
        if (!QDir().mkpath(r.folder))
            return UserError::text(
                       QStringLiteral("De map %1 kan niet worden gemaakt.").arg(r.folder))
                .as(ErrorKind::File);
        // The run is made as a production file, and the three files it reports are returned.
        auto out = collection::collectDirectDebit(sys.systeemvar(), collection::creditor(sys),
                                                  ledger, debit->rows, r);
        if (!out)
            return out.error();
        lines << QStringLiteral("Incassobestand %1: %2 posten, totaal %3.")
                     .arg(out->file.messageId)
                     .arg(out->file.count)
                     .arg(out->file.controlSum.toString());
        files << out->xmlPath << out->sheetPath << out->summaryPath;
    }
    // Cash payers are gathered after the direct-debit run, on the same selection name.
    request.kind = collection::Kind::Receipts;
    auto cash = collection::gather(sys.dbleden(), sys.systeemvar(), request);
    if (!cash)
        return cash.error();
    if (cash->rows.isEmpty()) {
        lines << QStringLiteral("Geen openstaande nota's van contante betalers.");
    } else {
        const QString pdf = QDir(folder).filePath(QStringLiteral("kwitanties.pdf"));
        const ReportDocument doc = collection::receiptsDocument(
            cash->rows, QStringLiteral("Contributie"), sys.licentie(TdmSysteem::Licentie::Naam),
            sys.licentie(TdmSysteem::Licentie::Plaats), Clock::today());
        // The receipts PDF is written before the receipts are registered, so a failed registration
        // leaves the PDF on disk and returns the error.
        if (const Status s = doc.writePdf(pdf); !s)
            return s.error();
        if (const Status s = collection::registerReceipts(ledger, cash->rows, Clock::today()); !s)
            return s.error();
        // The count-and-total text comes back over several lines; its newlines become ", " to keep
        // it on one line of the file.
        lines << QStringLiteral("Kwitanties: %1")
                     .arg(collection::countAndTotal(cash->rows))
                     .replace(u'\n', QStringLiteral(", "));
        files << pdf;
    }
    auto path = writeText(folder, QStringLiteral("incasso.txt"), lines);
    if (!path)
        return path.error();
    files.prepend(*path);
    return files;
}

// The book year of the demonstration: the invoices there are booked and mostly paid, then every
// account's totals and the consistency check, as the treasurer sees them.
Result<QStringList> writeLedger(Session& session, const QString& folder)
{
    Database& db = session.systeem().dbleden();
    Ledger& ledger = session.boekhouding().ledger();
    static_cast<void>(session.boekhouding().laadboekhoudinstellingen());
    // The demonstration year is booked before the consistency rows are read, so the totals include
    // what was booked in this call.
    auto year = ledger::boekDemojaar(ledger);
    if (!year)
        return year.error();
    auto rows = ledger::consistencyRows(db, true);
    if (!rows)
        return rows.error();
    // The invoice count decides which opening line is written; with no invoices the booking counts
    // are not shown.
    auto invoices = db.selectValue({"select count(*) from NOTA"});
    if (!invoices)
        return invoices.error();
    QStringList lines;
    if (invoices->toInt() == 0)
        lines << QStringLiteral("Er zijn nog geen nota's; het grootboek staat op nul.");
    else
        lines << QStringLiteral("Nota's: %1; deze keer geboekt %2, waarvan %3 betaald en %4 "
                                "half betaald.")
                     .arg(invoices->toInt())
                     .arg(year->booked)
                     .arg(year->paid)
                     .arg(year->partlyPaid);
    lines << QString() << QStringLiteral("Saldi van de grootboekrekeningen:");
    Money debit;
    Money credit;
    // One wrong account is enough to turn the check's conclusion into a reported deviation.
    bool wrong = false;
    for (const ledger::ConsistencyRow& r : *rows) {
        debit += r.ledgerDebit;
        credit += r.ledgerCredit;
        wrong = wrong || r.wrong;
        // Account in 6 places, description in 25, and debit, credit and balance each right-aligned
        // in 14.
        lines << QStringLiteral("  %1  %2 %3 %4 %5")
                     .arg(r.account.leftJustified(6), r.description.leftJustified(25),
                          r.ledgerDebit.toString().rightJustified(14),
                          r.ledgerCredit.toString().rightJustified(14),
                          r.ledgerBalance().toString().rightJustified(14));
    }
    // "Totaal" padded to 33 puts the totals at the same position as the row amounts: 2+6+2+25+1 =
    // 36 characters before debit in a row, and 2+33+1 = 36 here. Only debit and credit get a
    // total, not the balance.
    lines << QStringLiteral("  %1 %2 %3")
                 .arg(QStringLiteral("Totaal").leftJustified(33),
                      debit.toString().rightJustified(14), credit.toString().rightJustified(14))
          << QString()
          << (wrong ? QStringLiteral("Consistentiecontrole: er zijn rekeningen die afwijken.")
                    : QStringLiteral("Consistentiecontrole: geen fouten gevonden in de "
                                     "boekhouding."));
    auto path = writeText(folder, QStringLiteral("grootboek.txt"), lines);
    if (!path)
        return path.error();
    return QStringList{*path};
}

// The bank statement of the demonstration year: every second open invoice with a payment
// reference paid by transfer, and one gift without a reference; read and processed as the
// treasurer does. Without such invoices (or run again after they were paid) it books nothing.
Result<QStringList> writePayments(Session& session, const QString& folder)
{
    Database& db = session.systeem().dbleden();
    Ledger& ledger = session.boekhouding().ledger();
    // The association's own account number comes from the licence; when it is empty, no statement
    // is made.
    const QString own = session.systeem().licentie(TdmSysteem::Licentie::RekNrLic).trimmed();
    // Reads every invoice with a payment reference that has nothing paid and a positive amount,
    // with its open amount and its member's name parts; the left join keeps invoices whose member
    // row is missing, with empty names.
    auto rows = db.select(
        {"select k.BETKENMERK, n.NOTABEDR - n.BETAALD, n.NOTADATUM, l.NAAM, l.VOORLETTERS, "
         "l.TITEL, l.TUSSENVOEGSEL from KENMERK k join NOTA n on n.NOTA_RECID = k.NOTA_RECID "
         "left join LEDEN l on cast(l.RECORD_ID as varchar(15)) = n.LID_RECID "
         "where n.BETAALD = 0 and n.NOTABEDR > 0 order by k.BETKENMERK"});
    if (!rows)
        return rows.error();
    QList<payments::StatementPayment> credits;
    int i = 0;
    for (const QSqlRecord& r : *rows) {
        // Only rows 0, 2, 4 and so on become payments, so 5 open invoices give 3 payments and the
        // rest stay open.
        if (i++ % 2 != 0)
            continue;
        payments::StatementPayment p;
        p.reference = r.value(0).toInt();
        // An amount that cannot be converted becomes a default Money.
        p.amount = Money::fromVariant(r.value(1)).value_or(Money());
        // The payment date is 14 days after the invoice date but never after today: an invoice
        // dated 20 days ago is paid 6 days ago, one dated 5 days ago is paid today. A missing date
        // counts as today.
        const QDate issued = r.value(2).toDate().isValid() ? r.value(2).toDate() : Clock::today();
        p.date = qMin(issued.addDays(14), Clock::today());
        p.payer = members::maaknaam(1, r.value(3).toString(), r.value(4).toString(),
                                    r.value(5).toString(), r.value(6).toString());
        // Every payment comes from this same payer account.
        p.payerIban = QStringLiteral("NL20INGB0001234567");
        credits << p;
    }
    QStringList lines;
    if (credits.isEmpty() || own.isEmpty()) {
        lines << QStringLiteral("Er zijn geen open nota's met een betalingskenmerk; er is geen "
                                "bankafschrift ingelezen.");
    } else {
        // The gift is 2500 cents with no payment reference, dated like the last payment, and is
        // added after all the invoice payments.
        payments::StatementPayment gift;
        gift.amount = Money::fromCents(2500);
        gift.payer = QStringLiteral("Stichting Vrienden van de club");
        gift.payerIban = QStringLiteral("NL39RABO0300065264");
        gift.date = credits.last().date;
        gift.text = QStringLiteral("Gift voor de jeugd");
        credits << gift;
        // Each run is the bank's next statement.
        auto processed = payments::processedStatements(db);
        if (!processed)
            return processed.error();
        // The statement number is the count of processed statements plus one, followed by "/1";
        // with 2 processed it is "3/1".
        const QByteArray bytes =
            payments::makeMt940(own, QStringLiteral("%1/1").arg(processed->size() + 1), credits);
        const QString statementPath = QDir(folder).filePath(QStringLiteral("afschrift.sta"));
        QSaveFile out(statementPath);
        // The write must store every byte and the commit must succeed, otherwise the step fails
        // with a file error naming the path.
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
            return UserError(QStringLiteral("OpenError"), statementPath).as(ErrorKind::File);
        // The statement is read back from disk, so it passes through the same reading and checking
        // as a statement from the bank.
        auto file = bankfile::readFile(statementPath);
        if (!file)
            return file.error();
        auto check = payments::checkBankFile(ledger, *file, own, QStringLiteral("afschrift.sta"));
        if (!check)
            return check.error();
        // The check's result is processed with the ledger's payment settings, without a progress
        // display.
        auto done = payments::processBankFile(ledger, *check,
                                              {ledger.settings().payments, QStringLiteral("AFS1")},
                                              false, Progress::none());
        if (!done)
            return done.error();
        lines << QStringLiteral("Bankafschrift afschrift.sta: %1 betalingen op een nota, %2 "
                                "onbekend op debiteuren, %3 geweigerd, totaal %4.")
                     .arg(done->bookedOnInvoice)
                     .arg(done->bookedUnknown)
                     .arg(done->failed)
                     .arg(done->total.toString())
              << QString();
        // One line per checked row: reference right-aligned in 7, name cut to 30, invoice
        // description cut to 13, amount right-aligned in 12.
        for (const payments::PaymentRow& r : check->rows)
            lines << QStringLiteral("  %1  %2 %3 %4")
                         .arg(r.kenmerk.rightJustified(7), r.naam.left(30).leftJustified(30),
                              r.notaOmschr.left(13).leftJustified(13),
                              r.bedrag.toString().rightJustified(12));
    }
    auto path = writeText(folder, QStringLiteral("betalingen.txt"), lines);
    if (!path)
        return path.error();
    QStringList files{*path};
    // The statement is returned whenever the file exists in the folder, which includes one left by
    // an earlier run when this run wrote none.
    if (QFileInfo::exists(QDir(folder).filePath(QStringLiteral("afschrift.sta"))))
        files << QDir(folder).filePath(QStringLiteral("afschrift.sta"));
    return files;
}

// The standard member list and a sheet of address labels of the active members, as PDF files.
Result<QStringList> writeListsAndLabels(Session& session, const QString& folder)
{
    QStringList files;
    // Two print jobs, a list and a label sheet, each with its own layout name and PDF file name.
    const struct
    {
        reports::MemberPrintOptions::Kind kind;
        const char* layout;
        const char* file;
    } jobs[] = {{reports::MemberPrintOptions::Kind::List, "LEDENLIJST", "ledenlijst.pdf"},
                {reports::MemberPrintOptions::Kind::Labels, "ADRESETIKET 3 X 8", "etiketten.pdf"}};
    for (const auto& j : jobs) {
        reports::MemberPrintOptions options;
        options.kind = j.kind;
        options.layout = QString::fromLatin1(j.layout);
        // Labels are printed with norder 2, the list with 1.
        options.norder = j.kind == reports::MemberPrintOptions::Kind::Labels ? 2 : 1;
        options.output = PrintJob::Output::Pdf;
        options.pdf = QDir(folder).filePath(QString::fromLatin1(j.file));
        // Each job is rendered from the session's members and written to the path stored in its
        // options; a failure in the first job means the second is not made.
        auto doc = reports::renderMembers(session.leden(), session.systeem().systeemvar(), options);
        if (!doc)
            return doc.error();
        if (const Status st = doc->writePdf(options.pdf); !st)
            return st.error();
        files << options.pdf;
    }
    return files;
}

} // namespace

// The federation's export of the pending registrations, changes and endings, with its log and
// the summary the export window shows.
Result<QStringList> writeFederationExport(Session& session, const QString& folder)
{
    federation::ExportOptions options;
    // The export goes into its own subfolder of the output folder, created first.
    options.folder = QDir(folder).filePath(QStringLiteral("knltb"));
    if (!QDir().mkpath(options.folder))
        return UserError::text(
            QStringLiteral("De map %1 kan niet worden gemaakt.").arg(options.folder));
    options.associationNumber =
        federation::associationNumber(session.config().bondsNummer, session.systeem().systeemvar());
    auto report = federation::exportMembers(session.systeem().dbleden(), options);
    // Only a file error gets one retry; any other error, or a second failure, ends the step.
    if (!report && report.error().is(ErrorKind::File)) {
        // The file is named to the second: a run right after another waits for the next one.
        QThread::msleep(1010 - QTime::currentTime().msec());
        report = federation::exportMembers(session.systeem().dbleden(), options);
    }
    if (!report)
        return report.error();
    QStringList lines;
    // When nothing was written or refused, the no-records text comes before the summary.
    if (report->written + report->refused == 0)
        lines << federation::noRecordsText();
    lines << federation::summary(*report).split(u'\n');
    auto path = writeText(folder, QStringLiteral("knltb.txt"), lines);
    if (!path)
        return path.error();
    // Returns the text file, the export file and the export's log, in that order.
    return QStringList{*path, report->exportFile, report->logFile};
}

// New members from a small workbook as an association brings them, then every member in the
// four export formats.
Result<QStringList> importAndExport(Session& session, const QString& folder)
{
    // Builds a one-sheet workbook in memory: the headings in row 0 and one row per new member
    // below them.
    XlsWriter book;
    XlsWriter::Sheet& sheet = book.addSheet(QStringLiteral("Nieuwe leden"));
    const QStringList headings = {"NAAM",       "VOORLETTERS", "TUSSENVOEGSEL", "STRAAT",
                                  "HUISNUMMER", "POSTCODE",    "PLAATS",        "GEB. DATUM",
                                  "GESLACHT",   "E-MAIL",      "LAND"};
    // Each row must have as many entries as there are headings, since every heading's column is
    // read from every row below.
    const QList<QStringList> rows = {{"Vermeulen", "A.", "", "Stationsweg", "14", "3701 AB",
                                      "Zeist", "12-04-1984", "V", "a.vermeulen@example.nl",
                                      "Nederland"},
                                     {"Dijkstra", "B.J.", "", "Stationsweg", "14", "3701 AB",
                                      "Zeist", "03-09-2012", "M", "", "Nederland"},
                                     {"Özdemir", "C.", "", "Lindenlaan", "3", "3702 CD", "Zeist",
                                      "30-01-1975", "M", "c.ozdemir@example.nl", "Nederland"},
                                     {"Bos", "D.", "van den", "Kerkplein", "", "3703 EF", "Zeist",
                                      "17-07-1990", "V", "", "Nederland"}};
    for (int c = 0; c < headings.size(); ++c)
        sheet.setText(0, c, headings[c]);
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < headings.size(); ++c)
            sheet.setText(r + 1, c, rows[r][c]);
    const QString workbook = QDir(folder).filePath(QStringLiteral("nieuwe-leden.xls"));
    // The workbook is saved and then read back, so the import reads the sheet as it would come
    // from a file.
    if (const Status s = book.save(workbook); !s)
        return s.error();
    auto read = XlsReader::read(workbook);
    if (!read)
        return read.error();
    Database& db = session.systeem().dbleden();
    auto options = members::MemberSheetReader::options(db, session.systeem().systeemvar());
    if (!options)
        return options.error();
    // Only the first sheet of the workbook is imported.
    auto imported =
        members::MemberSheetReader::import(db, read->sheets.first(), workbook, *options);
    if (!imported)
        return imported.error();
    // The cached members are refreshed so the exports below include the newly imported ones.
    if (const Status s = session.leden().refreshleden(); !s)
        return s.error();

    QStringList files{workbook, imported->logFile};
    QStringList lines{QStringLiteral("Aantal te importeren records: %1").arg(imported->rowsInSheet),
                      QStringLiteral("Aantal geïmporteerde records: %1").arg(imported->imported)};
    members::MemberExportOptions o;
    o.labels = {};
    const std::pair<dataexport::Format, const char*> formats[] = {
        {dataexport::Format::Csv, "leden.csv"},
        {dataexport::Format::Xml, "leden.xml"},
        {dataexport::Format::Fixed, "leden.txt"},
        {dataexport::Format::Xls, "leden.xls"}};
    // The same options are reused for every format; only the format and the path change, and each
    // export reports how many members it wrote.
    for (const auto& [format, name] : formats) {
        o.format = format;
        o.path = QDir(folder).filePath(QString::fromLatin1(name));
        auto n = members::exportMembers(session.leden(), o);
        if (!n)
            return n.error();
        files << o.path;
        lines << QStringLiteral("%1: %2 leden").arg(QString::fromLatin1(name)).arg(*n);
    }
    auto path = writeText(folder, QStringLiteral("import-export.txt"), lines);
    if (!path)
        return path.error();
    // The summary text comes first, then the workbook, the import log and the four exports.
    files.prepend(*path);
    return files;
}

// Each step pairs a title with the function that runs it; the order puts the register before
// households and selections, invoices before collection, payments and booking, and the backup last
// so it copies the data after every change.
QList<Step> steps()
{
    return {
        {QStringLiteral("Instellingen van de vereniging"), writeSettings},
        {QStringLiteral("Ledenregister"), writeMembers},
        {QStringLiteral("Huishoudens en ledenlijst"), writeHouseholds},
        {QStringLiteral("Ledenselecties"), writeSelections},
        {QStringLiteral("Contributienota's"), writeInvoices},
        {QStringLiteral("Incasso en kwitanties"), writeCollection},
        {QStringLiteral("Betalingen uit een bankafschrift"), writePayments},
        {QStringLiteral("Boekhouding"), writeLedger},
        {QStringLiteral("Ledenlijst en etiketten (PDF)"), writeListsAndLabels},
        {QStringLiteral("Gebruikers en rechten"), writeUsers},
        {QStringLiteral("Uitwisseling met de KNLTB"), writeFederationExport},
        {QStringLiteral("Leden importeren en exporteren"), importAndExport},
        {QStringLiteral("Backup van de database"), makeBackup},
    };
}

} // namespace headlessdemo
