/*
 * Implements the payments command, which checks, lists and books bank statement files and
 * hand-entered payments against the ledger. runPayments parses the options once and dispatches on
 * the first word: check, list and process go to runFile, enter to runEnter, and files to runFiles.
 * runFile reads a bank file and runs checkBankFile to sort it into bookable rows, rows that cannot
 * be booked, and statements already processed. It then either prints the result or, after
 * confirmations, hands it to processBankFile. runEnter looks up each reference and amount pair
 * with one PaymentRun and books them all in a single processRows call. Every table is printed
 * through the fixed-width cell helper.
 */
#include "app/Session.h"
#include "bookkeeping/Ledger.h"
#include "bookkeeping/TdmBoekhouding.h"
#include "cli/Cli.h"
#include "cli/CliOptions.h"
#include "core/Clock.h"
#include "core/Formats.h"
#include "core/Messages.h"
#include "core/Progress.h"
#include "core/TdmSysteem.h"
#include "core/tpclsysteemvar.h"
#include "invoicing/BankFile.h"
#include "invoicing/PaymentRun.h"

#include <QFileInfo>
#include <QTextStream>

namespace {

using cli::confirm;
using cli::dateOption;
using cli::Options;
using cli::parse;
using namespace payments;

// The same text serves as the usage error for every verb and as the command's help text.
const QString kUsage = QStringLiteral(
    "Gebruik:\n"
    "  tolvane-cli payments check BESTAND [--format gmu02|mt940|camt053]\n"
    "  tolvane-cli payments list BESTAND [--format gmu02|mt940|camt053]\n"
    "  tolvane-cli payments process BESTAND [--format gmu02|mt940|camt053] [--account NUMMER]\n"
    "                              [--document TEKST] [--yes]\n"
    "  tolvane-cli payments enter KENMERK BEDRAG [KENMERK BEDRAG ...] [--date DATUM]\n"
    "                              [--account NUMMER] [--document TEKST] [--yes]\n"
    "  tolvane-cli payments files\n\n"
    "check geeft het controleverslag van een bankbestand (MT940, CAMT.053 of het bestand van\n"
    "50 tekens; de soort volgt uit de inhoud tenzij --format hem noemt), list de inhoud,\n"
    "process boekt de ontvangsten: betalingen met een bekend kenmerk op hun nota, andere\n"
    "bijschrijvingen als onbekend op debiteuren. Alleen regels van de rekening van de\n"
    "vereniging worden geboekt; afschrijvingen en storno's worden getoond, niet geboekt.\n"
    "Een afschrift dat al verwerkt is, wordt pas na bevestiging opnieuw verwerkt.\n"
    "enter boekt ontvangsten die met de hand zijn ingevoerd, alle op dezelfde datum\n"
    "(standaard vandaag). --account is de grootboekrekening waarop het geld binnenkwam\n"
    "(standaard de rekening voor betalingen), --document het boekstuk. files toont de\n"
    "verwerkte afschriften. Datums als dd-mm-jjjj.");

// Truncates before padding, so a cell is always exactly width characters wide. For example,
// cell("Betaald door", 5) gives "Betaa" and cell("12", 5, true) gives "   12".
QString cell(const QString& text, int width, bool right = false)
{
    const QString cut = text.left(width);
    return right ? cut.rightJustified(width) : cut.leftJustified(width);
}

// fileColumns adds run number, inquiry number and full reference at the front; list uses it, and
// the processing lists do not. The header widths here must match the row widths below, or the
// columns drift apart.
void printRows(QTextStream& out, const QList<PaymentRow>& rows, bool fileColumns)
{
    if (fileColumns)
        out << cell(QStringLiteral("Run"), 4) << u' ' << cell(QStringLiteral("Navraagnr"), 15)
            << u' ' << cell(QStringLiteral("Volledig kenmerk"), 16) << u' ';
    out << cell(QStringLiteral("Kenmerk"), 7) << u' ' << cell(QStringLiteral("Datum"), 10) << u' '
        << cell(QStringLiteral("Naam"), 30) << u' ' << cell(QStringLiteral("Nota"), 16) << u' '
        << cell(QStringLiteral("Betaald door"), 25) << u' '
        << cell(QStringLiteral("Bedrag"), 12, true) << Qt::endl;
    for (const PaymentRow& r : rows) {
        if (fileColumns)
            out << cell(r.runNr, 4) << u' ' << cell(r.navraagNr, 15) << u' '
                << cell(r.volKenmerk, 16) << u' ';
        out << cell(r.kenmerk, 7, true) << u' ' << cell(formats::date(r.date), 10) << u' '
            << cell(r.naam, 30) << u' ' << cell(r.notaOmschr, 16) << u' ' << cell(r.bgNummer, 25)
            << u' ' << cell(r.bedrag.toString(), 12, true);
        // A failure text takes precedence over the already-processed note, so a row shows at most
        // one of them.
        if (!r.failure.isEmpty())
            out << QStringLiteral("  NIET GEBOEKT: ") << r.failure;
        else if (r.alreadyProcessed)
            out << QStringLiteral("  ") << kAlreadyProcessed;
        out << Qt::endl;
    }
}

QString receivingAccount(const Options& o, Ledger& ledger)
{
    // An --account option takes the place of the payments account set in the ledger settings; the
    // value is trimmed.
    return o.hasValue("account") ? o.value("account").trimmed() : ledger.settings().payments;
}

// Asks when a payment date lies outside the book year (Basis/Boekjaar), as the window does.
bool dateInBookYear(CliContext& ctx, bool yes, const tpclsysteemvar& settings, const QDate& date)
{
    // If the book year setting is missing, does not parse or is zero, there is no check. With a
    // book year of Y, a date in year Y passes at once and a date in any other year needs
    // confirmation.
    bool ok = false;
    const int year =
        settings.getsysvar(QStringLiteral("Basis"), QStringLiteral("Boekjaar")).toInt(&ok);
    if (!ok || year == 0 || date.year() == year)
        return true;
    return confirm(ctx, yes, QStringLiteral("Datum valt buiten het huidige boekjaar. Doorgaan"));
}

int runFile(CliContext& ctx, const QString& verb, const Options& o)
{
    // Only the verb and exactly one file path are accepted.
    if (o.words.size() != 2)
        return ctx.usage(kUsage);
    std::optional<BankFileFormat> format;
    if (o.hasValue("format")) {
        // Without --format, format stays empty and readFile is given no type, so the kind follows
        // from the file's content, as the help text says.
        format = bankfile::formatFromName(o.value("format"));
        if (!format)
            return ctx.usage(
                QStringLiteral("Onbekende soort bestand %1.\n\n").arg(o.value("format")) + kUsage);
    }
    const QString path = o.words[1];
    // The path is tested before a session is opened, so a wrong file name fails without touching
    // the database.
    if (!QFileInfo::exists(path))
        return ctx.fail(UserError(QStringLiteral("NotFoundX"), path).as(ErrorKind::File));
    auto session = ctx.session();
    if (!session)
        return ctx.fail(session.error());
    Session& s = **session;
    Ledger& ledger = s.boekhouding().ledger();
    const QString own = s.systeem().licentie(TdmSysteem::Licentie::RekNrLic);
    // The association's own account number is required because checkBankFile receives it to tell
    // this account's statements from others.
    if (own.trimmed().isEmpty())
        return ctx.fail(UserError(QStringLiteral("NoLicRekNr")));
    auto file = bankfile::readFile(path, format);
    if (!file)
        return ctx.fail(file.error());
    auto check = checkBankFile(ledger, *file, own, QFileInfo(path).fileName());
    if (!check)
        return ctx.fail(check.error());

    QTextStream& out = ctx.out();
    // list only prints the content and returns before the test-file and already-processed checks,
    // so it never asks a question and never books.
    if (verb == u"list") {
        out << QStringLiteral("INHOUD BETAALBESTAND") << Qt::endl;
        // The header uses '|' between fields, and each '|' is printed as two spaces. The replace
        // works on a copy, so check->headerText itself is unchanged.
        out << QString(check->headerText).replace(u'|', QStringLiteral("  ")) << Qt::endl;
        out << check->accountText << Qt::endl << Qt::endl;
        printRows(out, check->rows, true);
        if (!check->notBooked.isEmpty()) {
            out << Qt::endl << QStringLiteral("Niet te boeken:") << Qt::endl;
            printRows(out, check->notBooked, true);
        }
        return 0;
    }
    // check and process both refuse a test file from the bank.
    if (check->testFile)
        return ctx.fail(UserError::text(
            QStringLiteral("Dit is een testbestand van de bank; het wordt niet verwerkt.")));
    // Either the global assume-yes flag or --yes is handed to each confirm call below.
    const bool yes = ctx.assumeYes || o.has("yes");
    bool again = false;
    // If any statement in the file was processed before, the date of the first one is reported and
    // the user must confirm. Declining returns 1 without printing a list. again then tells
    // processBankFile that processing a second time was approved.
    if (!check->alreadyProcessed.isEmpty()) {
        const RegisterEntry& first = check->alreadyProcessed.first();
        ctx.err() << messages::resolve(QStringLiteral("AlVerwerkt"), formats::date(first.date))
                  << Qt::endl;
        if (!confirm(ctx, yes,
                     QStringLiteral("Toch ") + (verb == u"process"
                                                    ? QStringLiteral("verwerken")
                                                    : QStringLiteral("controleren"))))
            return 1;
        again = true;
    }
    // Statements of other accounts are only reported on the error stream and are not booked.
    for (const QString& other : check->otherAccounts)
        ctx.err() << QStringLiteral("Overgeslagen: afschrift van rekening %1.").arg(other)
                  << Qt::endl;
    if (verb == u"check") {
        out << QStringLiteral("Controleverslag") << Qt::endl << check->report() << Qt::endl;
        return 0;
    }

    PaymentTarget target{receivingAccount(o, ledger),
                         o.value("document").trimmed().toUpper().left(10)};
    // Runs without progress output.
    auto done = processBankFile(ledger, *check, target, again, Progress::none());
    if (!done)
        return ctx.fail(done.error());
    out << QStringLiteral("VERWERKINGSLIJST BETAALBESTAND") << Qt::endl;
    if (ledger.settings().bookkeeping)
        out << QStringLiteral("Bedragen zijn geboekt op rekening ") << target.account << Qt::endl;
    // The booked rows are printed without the file columns, followed by the rows that were not
    // booked.
    printRows(out, check->rows, false);
    if (!check->notBooked.isEmpty()) {
        out << Qt::endl
            << QStringLiteral("Niet geboekt (afschrijvingen, storno's, andere "
                              "rekeningen):")
            << Qt::endl;
        printRows(out, check->notBooked, false);
    }
    out << Qt::endl
        << QStringLiteral("Geboekt op een nota: %1\nOnbekend, geboekt op debiteuren: %2\n"
                          "Geweigerd: %3\nAl verwerkt, overgeslagen: %4\nTotaal geboekt: %5")
               .arg(done->bookedOnInvoice)
               .arg(done->bookedUnknown)
               .arg(done->failed)
               .arg(done->alreadyProcessed)
               .arg(done->total.toString())
        << Qt::endl;
    // Any refused row makes the command end with an error after the full list and the totals are
    // printed.
    if (done->failed > 0)
        return ctx.fail(UserError::text(
            QStringLiteral("%1 betaling(en) konden niet worden geboekt; het bestand is niet als "
                           "verwerkt vastgelegd.")
                .arg(done->failed)));
    return 0;
}

int runEnter(CliContext& ctx, const Options& o)
{
    // After "enter", the words must form reference/amount pairs, with at least one pair. So 3, 5
    // or 7 words are accepted, and 2 or 4 are not.
    if (o.words.size() < 3 || (o.words.size() - 1) % 2 != 0)
        return ctx.usage(kUsage);
    auto session = ctx.session();
    if (!session)
        return ctx.fail(session.error());
    Session& s = **session;
    Ledger& ledger = s.boekhouding().ledger();
    // Requires the association's account number, like runFile, even though it is not used further
    // here.
    if (s.systeem().licentie(TdmSysteem::Licentie::RekNrLic).trimmed().isEmpty())
        return ctx.fail(UserError(QStringLiteral("NoLicRekNr")));
    // Uses Clock::today() when --date is absent. A date that does not parse ends the command.
    auto date = dateOption(o, "date", Clock::today());
    if (!date)
        return ctx.fail(date.error());
    const PaymentTarget target{receivingAccount(o, ledger),
                               o.value("document").trimmed().toUpper().left(10)};
    // With bookkeeping switched on, an account is required, either from --account or from the
    // ledger settings.
    if (ledger.settings().bookkeeping && target.account.isEmpty())
        return ctx.fail(UserError(QStringLiteral("NoBetReknr")));
    const bool yes = ctx.assumeYes || o.has("yes");
    // Declining the out-of-book-year question ends with exit code 1 before any reference is looked
    // up.
    if (!dateInBookYear(ctx, yes, s.systeem().systeemvar(), *date))
        return 1;

    PaymentRun run(ledger);
    QList<PaymentRow> rows;
    // Every pair is parsed and looked up before the single confirm and processRows call, so an
    // error in any pair returns before booking begins.
    for (qsizetype i = 1; i + 1 < o.words.size(); i += 2) {
        bool ok = false;
        const qlonglong reference = o.words[i].trimmed().toLongLong(&ok);
        if (!ok || reference <= 0)
            return ctx.fail(UserError(QStringLiteral("GetalFout"), o.words[i]));
        // References must lie in 1..9999999, so at most seven digits. For example, 1234567 passes
        // and 12345678 is refused.
        if (reference >= 10000000)
            return ctx.fail(UserError(QStringLiteral("MaxKenmerk")));
        const auto amount = Money::parse(o.words[i + 1]);
        // Negative amounts are refused. A zero amount passes this check and the lookup, but it is
        // dropped below.
        if (!amount || amount->isNegative())
            return ctx.fail(UserError(QStringLiteral("FloatFout"), o.words[i + 1]));
        auto row = run.lookup(int(reference), *amount, QString(), *date);
        if (!row)
            return ctx.fail(row.error());
        // Hand entry books only against an invoice, so a reference that resolves to any other kind
        // stops the whole command.
        if (row->kind != PaymentKind::Invoice)
            return ctx.fail(UserError::text(
                QStringLiteral("Bij kenmerk %1 is geen nota gevonden; er is niets geboekt.")
                    .arg(reference)));
        // A zero amount is left out of rows, so it is neither booked nor printed.
        if (!amount->isZero())
            rows << *row;
    }
    if (!confirm(ctx, yes, QStringLiteral("Betalingen verwerken")))
        return 1;
    // The outcome comes back directly rather than as a result, so per-row refusals show up only in
    // done.failed.
    const PaymentOutcome done = run.processRows(rows, target, Progress::none());
    QTextStream& out = ctx.out();
    out << QStringLiteral("VERWERKINGSLIJST ONTVANGSTEN") << Qt::endl;
    if (ledger.settings().bookkeeping)
        out << QStringLiteral("Bedragen zijn geboekt op rekening ") << target.account << Qt::endl;
    printRows(out, rows, false);
    out << QStringLiteral("Geboekt: %1, geweigerd: %2, totaal %3")
               .arg(done.bookedOnInvoice + done.bookedUnknown)
               .arg(done.failed)
               .arg(done.total.toString())
        << Qt::endl;
    // Refused payments turn the exit into an error only after the list and totals have been
    // printed.
    if (done.failed > 0)
        return ctx.fail(UserError::text(
            QStringLiteral("%1 betaling(en) konden niet worden geboekt.").arg(done.failed)));
    return 0;
}

int runFiles(CliContext& ctx, const Options& o)
{
    if (o.words.size() != 1)
        return ctx.usage(kUsage);
    auto session = ctx.session();
    if (!session)
        return ctx.fail(session.error());
    // Reads the register of processed statements from the ledger's database.
    auto rows = processedStatements((*session)->boekhouding().ledger().database());
    if (!rows)
        return ctx.fail(rows.error());
    QTextStream& out = ctx.out();
    out << cell(QStringLiteral("Datum"), 10) << u' ' << cell(QStringLiteral("Soort"), 8) << u' '
        << cell(QStringLiteral("Rekening"), 22) << u' ' << cell(QStringLiteral("Afschrift"), 35)
        << u' ' << cell(QStringLiteral("Nr"), 6, true) << Qt::endl;
    // A statement number of zero prints as an empty cell.
    for (const RegisterEntry& e : *rows)
        out << cell(formats::date(e.date), 10) << u' ' << cell(bankfile::formatName(e.format), 8)
            << u' ' << cell(e.account, 22) << u' ' << cell(e.statementId, 35) << u' '
            << cell(e.number ? QString::number(e.number) : QString(), 6, true) << Qt::endl;
    return 0;
}

int runPayments(CliContext& ctx, const QStringList& args)
{
    // format, account, document and date each take a value, and yes is a flag. A parse error is
    // shown above the usage text.
    const Options o = parse(args,
                            {QStringLiteral("format"), QStringLiteral("account"),
                             QStringLiteral("document"), QStringLiteral("date")},
                            {QStringLiteral("yes")});
    if (!o.error.isEmpty())
        return ctx.usage(o.error + QStringLiteral("\n\n") + kUsage);
    if (o.words.isEmpty())
        return ctx.usage(kUsage);
    // Any other first word falls through to the usage message at the end.
    const QString verb = o.words[0];
    if (verb == u"check" || verb == u"list" || verb == u"process")
        return runFile(ctx, verb, o);
    if (verb == u"enter")
        return runEnter(ctx, o);
    if (verb == u"files")
        return runFiles(ctx, o);
    return ctx.usage(kUsage);
}

} // namespace

// A single command entry whose help text is the usage text itself.
QList<CliCommand> paymentCommands()
{
    return {{QStringLiteral("payments"),
             QStringLiteral("ontvangsten: bankbestanden controleren en verwerken, kenmerken "
                            "invoeren"),
             kUsage, runPayments}};
}
