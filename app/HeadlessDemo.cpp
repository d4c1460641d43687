#include "app/HeadlessDemo.h"

#include "app/Backup.h"
#include "app/CommandMap.h"
#include "app/Session.h"
#include "app/TdmGebruikers.h"
#include "app/TdmToegang.h"
#include "bookkeeping/ConsistencyCheck.h"
#include "bookkeeping/DemoYear.h"
#include "bookkeeping/TdmBoekhouding.h"
#include "core/Selections.h"
#include "core/TdmSysteem.h"
#include "federation/FederationExport.h"
#include "federation/FederationSettings.h"
#include "invoicing/InvoiceRun.h"
#include "members/Bewoners.h"
#include "members/Groepen.h"
#include "members/KolomInstellingen.h"
#include "members/Ledenlijst.h"
#include "members/MemberGenerator.h"
#include "members/MemberRules.h"
#include "members/MemberSelect.h"
#include "members/MemberSelections.h"
#include "members/TdmLeden.h"
#include "reports/MemberPrint.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>

namespace headlessdemo {

Result<QString> writeText(const QString& folder, const QString& name, const QStringList& lines)
{
    const QString path = QDir(folder).filePath(name);
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return UserError::text(
            QStringLiteral("Het bestand %1 kan niet worden geschreven.").arg(path));
    for (const QString& line : lines)
        f.write((line + u'\n').toUtf8());
    if (!f.commit())
        return UserError::text(
            QStringLiteral("Het bestand %1 kan niet worden geschreven.").arg(path));
    return path;
}

namespace {

Result<QStringList> writeSettings(Session& session, const QString& folder)
{
    TdmSysteem& sys = session.systeem();
    if (const Status s = sys.openappinstellingen(); !s)
        return s.error();
    CachedDataset& rows = sys.ibcdsAppInstellingen();
    rows.setIndexFieldNames(QStringLiteral("CATEGORIE;VELD"));
    QStringList lines;
    for (int i = 0; i < rows.recordCount(); ++i)
        lines << rows.valueAt(i, QStringLiteral("CATEGORIE")).toString() + u'/' +
                     rows.valueAt(i, QStringLiteral("VELD")).toString() + u'=' +
                     rows.valueAt(i, QStringLiteral("WAARDE")).toString();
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
    lines << QStringLiteral("Aanmelden nodig: ") + (session.toegang().probeAccessControl()
                                                        ? QStringLiteral("ja")
                                                        : QStringLiteral("nee"));
    for (const QString& name : *names) {
        auto rights = users.laadGebrRechten(name);
        if (!rights)
            return rights.error();
        lines << QString() << name + QStringLiteral(": ") + rights->join(QStringLiteral(", "));
    }
    lines << QString() << QStringLiteral("Alle opdrachten en het recht dat ze vragen:");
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
    if (existing->isEmpty()) {
        auto made = backup::makeAutomatic(session);
        if (!made)
            return made.error();
        outputs << *made;
    }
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
    if (voor->leden == 0) {
        auto report = members::vulVereniging(db, 300, 1);
        if (!report)
            return report.error();
        aangemaakt = QStringLiteral("Aangemaakt: %1 leden in %2 huishoudens.")
                         .arg(report->leden)
                         .arg(report->huishoudens);
    }
    auto s = members::ledensamenvatting(db);
    if (!s)
        return s.error();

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
    for (int i = 0; i < l.recordCount() && i < 25; ++i) {
        auto v = [&](const char* field) { return l.valueAt(i, QString::fromLatin1(field)); };
        const QString naam =
            members::maaknaam(1, v("NAAM").toString(), v("VOORLETTERS").toString(),
                              v("TITEL").toString(), v("TUSSENVOEGSEL").toString());
        // Two spaces after every column, also after one that overflows its width.
        auto col = [](const QString& text, int width) {
            return text.leftJustified(width) + QStringLiteral("  ");
        };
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
    auto gewijzigd = members::herberekenalleadressen(db);
    if (!gewijzigd)
        return gewijzigd.error();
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
        const QString dit = r.value(0).toString() + u' ' + r.value(1).toString();
        if (dit != adres) {
            if (++huishoudens > 15)
                break;
            adres = dit;
            lines << QString() << dit;
        }
        lines << QStringLiteral("  %1 %2%3")
                     .arg(r.value(5).toInt() != 0 ? QStringLiteral("H") : QStringLiteral(" "))
                     .arg(members::maaknaam(1, r.value(2).toString(), r.value(3).toString(),
                                            QString(), r.value(4).toString()))
                     .arg(r.value(7).isNull() ? QString() : QStringLiteral(" *"));
    }
    auto path = writeText(folder, QStringLiteral("huishoudens.txt"), lines);
    if (!path)
        return path.error();

    auto velden = members::KolomInstellingen::velden(db, members::KolomGebruik::Lijst);
    if (!velden)
        return velden.error();
    TdmLeden& dm = session.leden();
    if (const Status st = dm.openLeden(); !st)
        return st.error();
    CachedDataset& l = dm.Leden();
    l.setIndexFieldNames(QStringLiteral("NAAM;VOORLETTERS"));
    const QString xls = QDir(folder).filePath(QStringLiteral("ledenlijst.xls"));
    if (const Status st = members::lijstExporteren(l, *velden, xls); !st)
        return st.error();
    return QStringList{*path, xls};
}

// The most frequent value of a column among the cached members: the open value the demonstration
// types where a selection asks for one.
QString meestVoorkomend(const CachedDataset& leden, const QString& column)
{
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
    if (const Status st = leden.openLeden(); !st)
        return st.error();
    const QStringList groupCodes = selections::groupCodes(db);
    QStringList lines{QStringLiteral("Ledenselecties en het aantal leden dat ze geven:")};
    for (const selections::Selection& s : *all) {
        QHash<int, QString> typed;
        for (const selections::Prompt& p : selections::prompts(s, *fields))
            typed.insert(p.part, p.groupCode ? groupCodes.value(0)
                                             : meestVoorkomend(leden.Leden(), p.column));
        auto chosen = selections::choose(s, typed, *fields);
        if (!chosen)
            return chosen.error();
        CachedDataset rows(db, QStringLiteral("Selectie"));
        auto opened = members::openSelectie(leden, rows, *chosen);
        if (!opened)
            return opened.error();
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

// The book year of the demonstration: the invoices there are booked and mostly paid, then every
// account's totals and the consistency check, as the treasurer sees them.
Result<QStringList> writeLedger(Session& session, const QString& folder)
{
    Database& db = session.systeem().dbleden();
    Ledger& ledger = session.boekhouding().ledger();
    static_cast<void>(session.boekhouding().laadboekhoudinstellingen());
    auto made = invoicerun::demoRun(ledger, session.systeem().systeemvar());
    if (!made)
        return made.error();
    auto year = ledger::boekDemojaar(ledger);
    if (!year)
        return year.error();
    auto rows = ledger::consistencyRows(db, true);
    if (!rows)
        return rows.error();
    auto invoices = db.selectValue({"select count(*) from NOTA"});
    if (!invoices)
        return invoices.error();
    QStringList lines;
    if (invoices->toInt() == 0)
        lines << QStringLiteral("Er zijn nog geen nota's; het grootboek staat op nul.");
    else
        lines << QStringLiteral("Contributienota's aangemaakt: %1, totaal %2.")
                     .arg(made->invoices)
                     .arg(made->total.toString())
              << QStringLiteral("Nota's: %1; deze keer geboekt %2, waarvan %3 betaald en %4 "
                                "half betaald.")
                     .arg(invoices->toInt())
                     .arg(year->booked)
                     .arg(year->paid)
                     .arg(year->partlyPaid);
    lines << QString() << QStringLiteral("Saldi van de grootboekrekeningen:");
    Money debit;
    Money credit;
    bool wrong = false;
    for (const ledger::ConsistencyRow& r : *rows) {
        debit += r.ledgerDebit;
        credit += r.ledgerCredit;
        wrong = wrong || r.wrong;
        lines << QStringLiteral("  %1  %2 %3 %4 %5")
                     .arg(r.account.leftJustified(6), r.description.leftJustified(25),
                          r.ledgerDebit.toString().rightJustified(14),
                          r.ledgerCredit.toString().rightJustified(14),
                          r.ledgerBalance().toString().rightJustified(14));
    }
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

// The standard member list and a sheet of address labels of the active members, as PDF files.
Result<QStringList> writeListsAndLabels(Session& session, const QString& folder)
{
    QStringList files;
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
        options.norder = j.kind == reports::MemberPrintOptions::Kind::Labels ? 2 : 1;
        options.output = PrintJob::Output::Pdf;
        options.pdf = QDir(folder).filePath(QString::fromLatin1(j.file));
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
    options.folder = QDir(folder).filePath(QStringLiteral("knltb"));
    if (!QDir().mkpath(options.folder))
        return UserError::text(
            QStringLiteral("De map %1 kan niet worden gemaakt.").arg(options.folder));
    options.associationNumber =
        federation::associationNumber(session.config().bondsNummer, session.systeem().systeemvar());
    auto report = federation::exportMembers(session.systeem().dbleden(), options);
    if (!report)
        return report.error();
    QStringList lines;
    if (report->written + report->refused == 0)
        lines << federation::noRecordsText();
    lines << federation::summary(*report).split(u'\n');
    auto path = writeText(folder, QStringLiteral("knltb.txt"), lines);
    if (!path)
        return path.error();
    return QStringList{*path, report->exportFile, report->logFile};
}

QList<Step> steps()
{
    return {
        {QStringLiteral("Instellingen van de vereniging"), writeSettings},
        {QStringLiteral("Ledenregister"), writeMembers},
        {QStringLiteral("Huishoudens en ledenlijst"), writeHouseholds},
        {QStringLiteral("Ledenselecties"), writeSelections},
        {QStringLiteral("Boekhouding"), writeLedger},
        {QStringLiteral("Ledenlijst en etiketten (PDF)"), writeListsAndLabels},
        {QStringLiteral("Gebruikers en rechten"), writeUsers},
        {QStringLiteral("Uitwisseling met de KNLTB"), writeFederationExport},
        {QStringLiteral("Backup van de database"), makeBackup},
    };
}

} // namespace headlessdemo
