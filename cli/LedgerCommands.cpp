/*
 * Implements two commands. ledger handles ledger accounts, VAT codes, mutation and balance
 * listings, a consistency check with optional repair, year closing and resetting the bookkeeping.
 * invoices handles invoice runs, listing, manual invoices, counting or deleting the invoices of a
 * selection, and paying, reversing or deleting one invoice. Both parse their arguments with
 * cli::parse into positional words plus named values and flags, check the word count, open the
 * session only then and dispatch to one handler per subcommand. Destructive steps go through
 * cli::confirm, which is given true for --yes or the global assume-yes.
 */
#include "app/Backup.h"
#include "app/Session.h"
#include "bookkeeping/ConsistencyCheck.h"
#include "bookkeeping/InvoiceQueries.h"
#include "bookkeeping/InvoiceWriter.h"
#include "bookkeeping/Ledger.h"
#include "bookkeeping/LedgerAccounts.h"
#include "bookkeeping/TdmBoekhouding.h"
#include "bookkeeping/YearClosing.h"
#include "cli/Cli.h"
#include "cli/CliOptions.h"
#include "core/Clock.h"
#include "core/Formats.h"
#include "core/Messages.h"
#include "core/Selections.h"
#include "core/TdmSysteem.h"
#include "invoicing/InvoiceRun.h"
#include "invoicing/PaymentReference.h"
#include "members/MemberSelections.h"
#include "members/TdmLeden.h"
#include "reports/ReportRecords.h"

#include <QHash>
#include <QTextStream>
#include <cstdio>
#include <unistd.h>

namespace {

using cli::confirm;
using cli::dateOption;
using cli::Options;
using cli::parse;

// Usage for all ledger subcommands, returned by every ledger usage error.
const QString kLedgerUsage = QStringLiteral(
    "Gebruik:\n"
    "  tolvane-cli ledger accounts list\n"
    "  tolvane-cli ledger accounts add NUMMER --description TEKST [--kind B|V] [--type O|K|N]\n"
    "                                  [--group G] [--vat CODE]\n"
    "  tolvane-cli ledger accounts change NUMMER [--description TEKST] [--type O|K|N]\n"
    "                                  [--group G] [--vat CODE]\n"
    "  tolvane-cli ledger accounts delete NUMMER [--yes]\n"
    "  tolvane-cli ledger vatcodes list\n"
    "  tolvane-cli ledger vatcodes add CODE --description TEKST --percentage P\n"
    "                                  [--exclusive] [--account NUMMER]\n"
    "  tolvane-cli ledger vatcodes change CODE --description TEKST\n"
    "  tolvane-cli ledger vatcodes delete CODE [--yes]\n"
    "  tolvane-cli ledger mutations [--account NUMMER] [--from DATUM] [--to DATUM]\n"
    "  tolvane-cli ledger balance\n"
    "  tolvane-cli ledger check [--repair] [--pdf BESTAND]\n"
    "  tolvane-cli ledger close-year --equity NUMMER [--date DATUM] [--delete-zero-invoices]\n"
    "                                  [--keep-invoices] [--yes]\n"
    "  tolvane-cli ledger reset [--yes]\n\n"
    "Rekeningen: --kind B is een balansrekening, V (standaard) een verlies- en "
    "winstrekening;\n"
    "--type O opbrengst, K kosten, N neutraal (standaard). Het nummer is een geheel getal van\n"
    "ten hoogste zes cijfers; voorloopnullen vallen weg. Bij wijzigen blijven nummer en soort.\n"
    "BTW-codes: inclusief tenzij --exclusive; van een bestaande code kan alleen de "
    "omschrijving\nwijzigen.\n"
    "close-year verwijdert de mutaties en (tenzij --keep-invoices) de betaalde nota's, maakt\n"
    "de beginbalans en boekt het resultaat op de rekening eigen vermogen. Het maakt eerst een\n"
    "backup; reset (boekhouding op nul) ook. Datums als dd-mm-jjjj.");

// Usage for all invoices subcommands, shared by runInvoices and runInvoicePayments.
const QString kInvoicesUsage = QStringLiteral(
    "Gebruik:\n"
    "  tolvane-cli invoices run --periods LETTERS [--selection N] [--date D] [--short TEKST]\n"
    "                          [--long TEKST] [--household [--ref VELD]] [--surcharge BEDRAG]\n"
    "                          [--age-date D] [--fee-date D] [--account NUMMER] [--list PDF]\n"
    "                          [--yes]\n"
    "  tolvane-cli invoices run --fixed BEDRAG --detail TEKST [--account NUMMER] [...]\n"
    "  tolvane-cli invoices list [--member LIDNR] [--open]\n"
    "  tolvane-cli invoices add --member LIDNR --amount BEDRAG [--account NUMMER] --short TEKST\n"
    "                          [--long TEKST] [--date DATUM]\n"
    "  tolvane-cli invoices pay ID [--amount BEDRAG] [--date DATUM] [--account NUMMER]\n"
    "                          [--document TEKST] [--yes]\n"
    "  tolvane-cli invoices reverse ID [--yes]\n"
    "  tolvane-cli invoices delete ID [--yes]\n"
    "  tolvane-cli invoices count [--selection N] [--invoice-selection N] [--delete] [--yes]\n\n"
    "run maakt de nota's van een ledenselectie (eerst een backup): contributienota's van de\n"
    "leden van de gekozen betaalperioden, of met --fixed een vast bedrag voor iedereen; met\n"
    "--household op de nota van de hoofdbewoner (--ref: VOLLENAAM of een veld van het lid),\n"
    "met --list de verwerkingslijst als PDF. count telt en totaliseert de nota's van een\n"
    "ledenselectie en notaselectie, of verwijdert ze met --delete.\n"
    "pay registreert een betaling (standaard het openstaande bedrag, vandaag, op de\n"
    "rekening voor betalingen) en boekt de nota als dat nog niet gebeurd was; reverse\n"
    "storneert alle betalingen; delete verwijdert de nota en boekt terug wat nog open staat.\n"
    "Datums als dd-mm-jjjj.");

// Pads text on the right, or on the left when right is set. Longer text is not cut, so a wide
// value shifts the rest of its row.
QString cell(const QString& text, int width, bool right = false)
{
    return right ? text.rightJustified(width) : text.leftJustified(width);
}

// A value that Money::fromVariant can't convert prints as a default-constructed Money.
QString money(const QVariant& v)
{
    return Money::fromVariant(v).value_or(Money()).toString();
}

// ---------------------------------------------------------------------------------------------

int accountsCommand(CliContext& ctx, Session& session, const Options& o)
{
    // The words are 'accounts', the verb and, for add, change and delete, the account number. list
    // takes exactly two words; every other verb takes exactly three.
    Database& db = session.systeem().dbleden();
    tpclsysteemvar& settings = session.systeem().systeemvar();
    const QString verb = o.words.value(1);
    if (verb == u"list" && o.words.size() == 2) {
        // Rows are sorted by IREKNR, then REKNR; the last column prints the VAT code as an
        // integer.
        auto rows = db.select({"select REKNR, OMSCHR, B_V, SOORT, GROEPSCD, BTW_CODE, DEBET, "
                               "KREDIT from DEBIBOEK order by IREKNR, REKNR"});
        if (!rows)
            return ctx.fail(rows.error());
        ctx.out() << cell(QStringLiteral("Reknr"), 8) << cell(QStringLiteral("Omschrijving"), 41)
                  << QStringLiteral("B/V Type Groep BTW") << Qt::endl;
        for (const QSqlRecord& r : *rows)
            ctx.out() << cell(r.value(0).toString().trimmed(), 8) << cell(r.value(1).toString(), 41)
                      << cell(r.value(2).toString(), 4) << cell(r.value(3).toString(), 5)
                      << cell(r.value(4).toString(), 6) << r.value(5).toInt() << Qt::endl;
        return 0;
    }
    const QString number = o.words.value(2);
    if (number.isEmpty() || o.words.size() != 3)
        return ctx.usage(kLedgerUsage);
    if (verb == u"add" || verb == u"change") {
        ledger::AccountFields f;
        f.number = number;
        // change starts from the stored row, so fields with no option keep their stored values.
        // The number is normalised first and used as the lookup key.
        if (verb == u"change") {
            auto n = ledger::normaliseAccountNumber(number);
            if (!n)
                return ctx.fail(n.error());
            auto row = db.selectFirst(
                {"select OMSCHR, B_V, SOORT, GROEPSCD, BTW_CODE from DEBIBOEK where REKNR = ?",
                 {*n}});
            if (!row)
                return ctx.fail(row.error());
            // A missing row is reported under message key ReknrFout with the normalised number.
            if (!row->has_value())
                return ctx.fail(UserError(QStringLiteral("ReknrFout"), *n));
            f.description = (*row)->value(0).toString();
            f.balanceOrResult = (*row)->value(1).toString();
            f.kind = (*row)->value(2).toString();
            f.groupCode = (*row)->value(3).toString();
            f.vatCode = (*row)->value(4).toInt();
        }
        if (o.hasValue("description"))
            f.description = o.value("description");
        // The balance-or-result kind can only be given on add; on change it is refused, even when
        // it equals the stored kind.
        if (o.hasValue("kind")) {
            if (verb == u"change")
                return ctx.fail(QStringLiteral("De soort van een rekening (balans of verlies en "
                                               "winst) kan niet worden gewijzigd."));
            f.balanceOrResult = o.value("kind");
        }
        if (o.hasValue("type"))
            f.kind = o.value("type");
        if (o.hasValue("group"))
            f.groupCode = o.value("group");
        // The VAT code must be an integer; otherwise the text is reported under GetalFout.
        if (o.hasValue("vat")) {
            bool ok = false;
            f.vatCode = o.value("vat").toInt(&ok);
            if (!ok)
                return ctx.fail(UserError(QStringLiteral("GetalFout"), o.value("vat")));
        }
        const Status s = verb == u"add" ? ledger::addAccount(db, f) : ledger::changeAccount(db, f);
        if (!s)
            return ctx.fail(s.error());
        // Prints the normalised number, or the text as given if it doesn't normalise.
        ctx.out() << QStringLiteral("Rekening %1 is opgeslagen.")
                         .arg(ledger::normaliseAccountNumber(number).valueOr(number))
                  << Qt::endl;
        return 0;
    }
    if (verb == u"delete") {
        auto n = ledger::normaliseAccountNumber(number);
        if (!n)
            return ctx.fail(n.error());
        // The deletion is checked against the database and settings before the prompt, so a
        // refused deletion never asks.
        if (const Status s = ledger::mayDeleteAccount(db, settings, *n); !s)
            return ctx.fail(s.error());
        auto description = db.selectValue({"select OMSCHR from DEBIBOEK where REKNR = ?", {*n}});
        // The prompt names the account by its description, which is empty if the lookup fails.
        // Declining returns 1 without deleting.
        if (!confirm(ctx, ctx.assumeYes || o.has("yes"),
                     QStringLiteral("Rekening ") + description.valueOr(QVariant()).toString() +
                         QStringLiteral(" verwijderen")))
            return 1;
        if (const Status s = ledger::deleteAccount(db, settings, *n); !s)
            return ctx.fail(s.error());
        ctx.out() << QStringLiteral("Rekening %1 is verwijderd.").arg(*n) << Qt::endl;
        return 0;
    }
    return ctx.usage(kLedgerUsage);
}

int vatCodesCommand(CliContext& ctx, Session& session, const Options& o)
{
    // Uses the same word layout as accounts, with an integer code as the third word; list prints
    // the percentage right-aligned through money.
    Database& db = session.systeem().dbleden();
    const QString verb = o.words.value(1);
    if (verb == u"list" && o.words.size() == 2) {
        auto rows = db.select(
            {"select CODE, OMSCHR, INCL_EXCL, PERC, OMZ_REKNR from BTWCODES order by CODE"});
        if (!rows)
            return ctx.fail(rows.error());
        ctx.out() << QStringLiteral("Code  Omschrijving     I/E  Percentage  Reknr") << Qt::endl;
        for (const QSqlRecord& r : *rows)
            ctx.out() << cell(QString::number(r.value(0).toInt()), 6)
                      << cell(r.value(1).toString(), 17) << cell(r.value(2).toString(), 5)
                      << cell(money(r.value(3)), 10, true) << QStringLiteral("  ")
                      << r.value(4).toString().trimmed() << Qt::endl;
        return 0;
    }
    if (o.words.size() != 3)
        return ctx.usage(kLedgerUsage);
    bool ok = false;
    // The code is parsed once for add, change and delete; a non-integer fails with GetalFout.
    const int code = o.words[2].trimmed().toInt(&ok);
    if (!ok)
        return ctx.fail(UserError(QStringLiteral("GetalFout"), o.words[2]));
    if (verb == u"add") {
        ledger::VatCodeFields f;
        f.code = code;
        f.description = o.value("description");
        // Codes are inclusive ('I') unless --exclusive is given, which makes them 'E'.
        f.inclExcl = o.has("exclusive") ? QStringLiteral("E") : QStringLiteral("I");
        // The percentage is parsed as Money; without --percentage, f.percentage keeps its default.
        if (o.hasValue("percentage")) {
            const auto p = Money::parse(o.value("percentage"));
            if (!p)
                return ctx.fail(UserError(QStringLiteral("FloatFout"), o.value("percentage")));
            f.percentage = *p;
        }
        f.account = o.value("account");
        if (const Status s = ledger::addVatCode(db, f); !s)
            return ctx.fail(s.error());
        ctx.out() << QStringLiteral("BTW-code %1 is opgeslagen.").arg(code) << Qt::endl;
        return 0;
    }
    if (verb == u"change") {
        // On an existing code only the description can change.
        if (const Status s = ledger::changeVatCodeDescription(db, code, o.value("description")); !s)
            return ctx.fail(s.error());
        ctx.out() << QStringLiteral("BTW-code %1 is opgeslagen.").arg(code) << Qt::endl;
        return 0;
    }
    if (verb == u"delete") {
        // As with accounts, the deletion check runs before the prompt.
        if (const Status s = ledger::mayDeleteVatCode(db, code); !s)
            return ctx.fail(s.error());
        auto description = db.selectValue({"select OMSCHR from BTWCODES where CODE = ?", {code}});
        if (!confirm(ctx, ctx.assumeYes || o.has("yes"),
                     QStringLiteral("BTWCode ") + description.valueOr(QVariant()).toString() +
                         QStringLiteral(" verwijderen")))
            return 1;
        if (const Status s = ledger::deleteVatCode(db, code); !s)
            return ctx.fail(s.error());
        ctx.out() << QStringLiteral("BTW-code %1 is verwijderd.").arg(code) << Qt::endl;
        return 0;
    }
    return ctx.usage(kLedgerUsage);
}

// Takes no further words. It lists DEBITMUT rows, optionally for one account and a date range, and
// keeps running debit and credit totals.
int mutationsCommand(CliContext& ctx, Session& session, const Options& o)
{
    if (o.words.size() != 1)
        return ctx.usage(kLedgerUsage);
    // 'where 1 = 1' lets each optional filter be appended as ' and ...', with its parameter pushed
    // in the same order as its placeholder.
    SqlStatement st(QStringLiteral("select GRBKNR, MUTDATUM, BKSTKNR, TGRBKNR, MUTOMSCHR, "
                                   "DEB_KRED, BEDRAG, NOTAOMSCHR, BTW_CODE from DEBITMUT "
                                   "where 1 = 1"));
    if (o.hasValue("account")) {
        auto n = ledger::normaliseAccountNumber(o.value("account"));
        if (!n)
            return ctx.fail(n.error());
        st.text += QStringLiteral(" and GRBKNR = ?");
        st.params << *n;
    }
    // --from and --to are handled alike: each bound that is present adds an inclusive MUTDATUM
    // comparison, so both together give '>= ?' then '<= ?', with the from date first in params.
    for (const char* bound : {"from", "to"}) {
        if (!o.hasValue(bound))
            continue;
        // The empty fallback doesn't matter here, because the loop has already checked that the
        // bound has a value.
        auto d = dateOption(o, bound, {});
        if (!d)
            return ctx.fail(d.error());
        const bool from = QLatin1String(bound) == u"from";
        st.text +=
            from ? QStringLiteral(" and MUTDATUM >= ?") : QStringLiteral(" and MUTDATUM <= ?");
        st.params << *d;
    }
    // Rows are sorted by account, then date, then MUT_ID, so each account's mutations stay
    // together.
    st.text += QStringLiteral(" order by GRBKNR, MUTDATUM, MUT_ID");
    Money debit;
    Money credit;
    ctx.out() << cell(QStringLiteral("Reknr"), 7) << cell(QStringLiteral("Datum"), 11)
              << cell(QStringLiteral("Boekstuk"), 11) << cell(QStringLiteral("Tegenrek"), 9)
              << cell(QStringLiteral("Omschrijving"), 31) << cell(QStringLiteral("Debet"), 15, true)
              << cell(QStringLiteral("Credit"), 15, true) << QStringLiteral("  Nota") << Qt::endl;
    const Status s = session.systeem().dbleden().forEachRow(st, [&](const QSqlRecord& r) {
        const Money amount = Money::fromVariant(r.value(6)).value_or(Money());
        // A DEB_KRED of 'D' counts as debit; any other value counts as credit.
        const bool isDebit = r.value(5).toString() == u"D";
        (isDebit ? debit : credit) += amount;
        ctx.out() << cell(r.value(0).toString().trimmed(), 7)
                  << cell(formats::date(r.value(1).toDate()), 11) << cell(r.value(2).toString(), 11)
                  << cell(r.value(3).toString(), 9) << cell(r.value(4).toString(), 31)
                  << cell(isDebit ? amount.toString() : QString(), 15, true)
                  << cell(isDebit ? QString() : amount.toString(), 15, true) << QStringLiteral("  ")
                  << r.value(7).toString() << Qt::endl;
        // Returning true moves on to the next row.
        return true;
    });
    if (!s)
        return ctx.fail(s.error());
    // The label width 69 is the sum of the first five columns, 7 + 11 + 11 + 9 + 31, so the totals
    // line up under Debet and Credit.
    ctx.out() << cell(QStringLiteral("Totaal"), 69) << cell(debit.toString(), 15, true)
              << cell(credit.toString(), 15, true) << Qt::endl;
    return 0;
}

int balanceCommand(CliContext& ctx, Session& session, const Options& o)
{
    if (o.words.size() != 1)
        return ctx.usage(kLedgerUsage);
    // Lists each account's stored DEBET and KREDIT with the balance d - c, then the totals. It
    // takes no options or extra words.
    auto rows = session.systeem().dbleden().select(
        {"select REKNR, OMSCHR, DEBET, KREDIT from DEBIBOEK order by IREKNR, REKNR"});
    if (!rows)
        return ctx.fail(rows.error());
    Money debit;
    Money credit;
    ctx.out() << cell(QStringLiteral("Reknr"), 7) << cell(QStringLiteral("Omschrijving"), 41)
              << cell(QStringLiteral("Debet"), 15, true) << cell(QStringLiteral("Credit"), 15, true)
              << cell(QStringLiteral("Saldo"), 15, true) << Qt::endl;
    for (const QSqlRecord& r : *rows) {
        const Money d = Money::fromVariant(r.value(2)).value_or(Money());
        const Money c = Money::fromVariant(r.value(3)).value_or(Money());
        debit += d;
        credit += c;
        ctx.out() << cell(r.value(0).toString().trimmed(), 7) << cell(r.value(1).toString(), 41)
                  << cell(d.toString(), 15, true) << cell(c.toString(), 15, true)
                  << cell((d - c).toString(), 15, true) << Qt::endl;
    }
    // 48 is 7 + 41, the width of the number and description columns.
    ctx.out() << cell(QStringLiteral("Totaal"), 48) << cell(debit.toString(), 15, true)
              << cell(credit.toString(), 15, true) << cell((debit - credit).toString(), 15, true)
              << Qt::endl;
    return 0;
}

// Exits 0 when no account is wrong. Otherwise it prints the listing, optionally also as a
// landscape PDF, and without --repair it returns 1.
int checkCommand(CliContext& ctx, Session& session, const Options& o)
{
    if (o.words.size() != 1)
        return ctx.usage(kLedgerUsage);
    Database& db = session.systeem().dbleden();
    // An account is wrong when the balance of its mutations differs from the balance stored on the
    // account, as the message below states.
    auto rows = ledger::consistencyRows(db, true);
    if (!rows)
        return ctx.fail(rows.error());
    QStringList wrong;
    for (const ledger::ConsistencyRow& r : *rows)
        if (r.wrong)
            wrong << r.account;
    if (wrong.isEmpty()) {
        ctx.out() << QStringLiteral("Geen fouten gevonden in de boekhouding") << Qt::endl;
        return 0;
    }
    for (const QString& line : ledger::consistencyListing(*rows, true))
        ctx.out() << line << Qt::endl;
    if (o.hasValue("pdf")) {
        PrintJob job;
        job.ctitel = QString::fromLatin1(ledger::kConsistencyList);
        job.cselnaam = QString::fromLatin1(ledger::kConsistencySelection);
        job.llandscape = true;
        job.lvakjes = true;
        TableRecords records = ledger::consistencyRecords(*rows, true);
        // A PDF failure stops with 1 before any repair.
        if (writeListPdf(ctx, job, records, o.value("pdf")) != 0)
            return 1;
    }
    if (!o.has("repair")) {
        ctx.out() << QStringLiteral("Van %1 rekening(en) is het saldo van de mutaties niet gelijk "
                                    "aan het saldo in de grootboekrekening; herstel met --repair.")
                         .arg(wrong.size())
                  << Qt::endl;
        return 1;
    }
    // Only the wrong accounts are repaired, and then the whole check runs again; any account that
    // is still wrong makes the command fail.
    auto repaired = ledger::repairTotals(db, wrong);
    if (!repaired)
        return ctx.fail(repaired.error());
    auto again = ledger::consistencyRows(db, true);
    if (!again)
        return ctx.fail(again.error());
    for (const ledger::ConsistencyRow& r : *again)
        if (r.wrong)
            return ctx.fail(
                QStringLiteral("Na het herstel wijkt rekening %1 nog af.").arg(r.account));
    ctx.out() << QStringLiteral("Hersteld: %1 rekening(en); een nieuwe controle vindt geen fouten.")
                     .arg(*repaired)
              << Qt::endl;
    return 0;
}

// --equity is required and is normalised. --keep-invoices keeps paid invoices,
// --delete-zero-invoices sets includeUnusedDonations, and the opening date defaults to
// defaultOpeningDate of the settings.
int closeYearCommand(CliContext& ctx, Session& session, const Options& o)
{
    if (o.words.size() != 1 || !o.hasValue("equity"))
        return ctx.usage(kLedgerUsage);
    ledger::YearClosingOptions options;
    auto equity = ledger::normaliseAccountNumber(o.value("equity"));
    if (!equity)
        return ctx.fail(equity.error());
    options.equityAccount = *equity;
    options.deletePaidInvoices = !o.has("keep-invoices");
    options.includeUnusedDonations = o.has("delete-zero-invoices");
    auto date = dateOption(o, "date", ledger::defaultOpeningDate(session.systeem().systeemvar()));
    if (!date)
        return ctx.fail(date.error());
    options.openingDate = *date;
    // The prompt mentions paid invoices only when they will be deleted.
    if (!confirm(ctx, ctx.assumeYes || o.has("yes"),
                 QStringLiteral("Alle grootboekmutaties worden verwijderd%1; de beginbalans komt "
                                "op %2 en het resultaat op rekening %3. Doorgaan")
                     .arg(options.deletePaidInvoices ? QStringLiteral(", met alle betaalde nota's")
                                                     : QString(),
                          formats::date(options.openingDate), options.equityAccount)))
        return 1;
    // afsluitenboekjaar does the closing; its outcome carries the backup path, counts and result
    // printed below.
    auto outcome = ledger::afsluitenboekjaar(session, options);
    if (!outcome)
        return ctx.fail(outcome.error());
    // A negative result is shown as its absolute value followed by 'winst', a positive one by
    // 'verlies', and zero with no word; for example, a result of -150 prints 150 followed by
    // winst.
    ctx.out()
        << QStringLiteral("Boekjaar is afgesloten") << Qt::endl
        << QStringLiteral("  backup: %1").arg(outcome->backupPath) << Qt::endl
        << QStringLiteral("  verwijderd: %1 mutaties, %2 nota's")
               .arg(outcome->mutationsRemoved)
               .arg(outcome->invoicesDeleted)
        << Qt::endl
        << QStringLiteral("  beginbalans per %1: %2 mutaties; resultaat %3 %4")
               .arg(formats::date(outcome->openingDate))
               .arg(outcome->openingMutations)
               .arg((outcome->result.isNegative() ? -outcome->result : outcome->result).toString(),
                    outcome->result.isNegative() ? QStringLiteral("winst")
                    : outcome->result.isZero()   ? QString()
                                                 : QStringLiteral("verlies"))
        << Qt::endl;
    return 0;
}

int resetCommand(CliContext& ctx, Session& session, const Options& o)
{
    if (o.words.size() != 1)
        return ctx.usage(kLedgerUsage);
    // The prompt separates its lines with \r, as the other prompts in this file do.
    if (!confirm(ctx, ctx.assumeYes || o.has("yes"),
                 QStringLiteral("Alle nota's, betalingskenmerken, mutaties, afschrijvingen\ren "
                                "kostenfacturen zullen worden verwijderd en de \rgrootboeksaldi "
                                "worden op nul gesteld.\rDoorgaan")))
        return 1;
    // boekhoudingopnul does the reset and reports the backup path and the numbers of invoices and
    // mutations removed.
    auto outcome = ledger::boekhoudingopnul(session);
    if (!outcome)
        return ctx.fail(outcome.error());
    ctx.out() << QStringLiteral("Boekhouding is op nul gesteld") << Qt::endl
              << QStringLiteral("  backup: %1").arg(outcome->backupPath) << Qt::endl
              << QStringLiteral("  verwijderd: %1 nota's, %2 mutaties")
                     .arg(outcome->invoicesRemoved)
                     .arg(outcome->mutationsRemoved)
              << Qt::endl;
    return 0;
}

int runLedger(CliContext& ctx, const QStringList& args)
{
    // Options in the first list take a value and those in the second are flags; all ledger
    // subcommands share this one set.
    const Options o =
        parse(args,
              {QStringLiteral("description"), QStringLiteral("kind"), QStringLiteral("type"),
               QStringLiteral("group"), QStringLiteral("vat"), QStringLiteral("percentage"),
               QStringLiteral("account"), QStringLiteral("from"), QStringLiteral("to"),
               QStringLiteral("equity"), QStringLiteral("date"), QStringLiteral("pdf")},
              {QStringLiteral("exclusive"), QStringLiteral("repair"),
               QStringLiteral("delete-zero-invoices"), QStringLiteral("keep-invoices"),
               QStringLiteral("yes")});
    if (!o.error.isEmpty())
        return ctx.usage(o.error + u'\n' + kLedgerUsage);
    // words[0] selects the handler from the table below.
    const QString what = o.words.value(0);
    using Run = int (*)(CliContext&, Session&, const Options&);
    const QHash<QString, Run> commands = {{QStringLiteral("accounts"), accountsCommand},
                                          {QStringLiteral("vatcodes"), vatCodesCommand},
                                          {QStringLiteral("mutations"), mutationsCommand},
                                          {QStringLiteral("balance"), balanceCommand},
                                          {QStringLiteral("check"), checkCommand},
                                          {QStringLiteral("close-year"), closeYearCommand},
                                          {QStringLiteral("reset"), resetCommand}};
    // commands.value gives a null pointer for an unknown or missing word, which leads to the usage
    // text.
    const auto run = commands.value(what);
    // close-year without --equity is refused here as well, so the usage error comes before the
    // session is opened.
    if (!run || (what == u"close-year" && !o.hasValue("equity")))
        return ctx.usage(kLedgerUsage);
    auto session = ctx.session();
    if (!session)
        return ctx.fail(session.error());
    // The handler receives the opened session and checks its own word count.
    return run(ctx, **session, o);
}

// Declared ahead because runInvoices falls back to it before its definition.
int runInvoicePayments(CliContext& ctx, const QStringList& args);

// Looks up RECORD_ID by the normalised member number; a null value gives a NotFound error with the
// trimmed number.
Result<qint32> memberByLidnr(Session& session, const QString& lidnr)
{
    Database& db = session.systeem().dbleden();
    auto v = db.selectValue({"select RECORD_ID from LEDEN where LIDNR = ?",
                             {session.leden().normaliseerlidnummer(lidnr)}});
    if (!v)
        return v.error();
    if (v->isNull())
        return UserError::text(
                   QStringLiteral("Er is geen lid met lidnummer %1.").arg(lidnr.trimmed()))
            .as(ErrorKind::NotFound);
    return v->toInt();
}

// Starts from all members, named 'Alle leden'. --selection must be a positive integer; the
// selection chosen through cliSelection narrows the select and its name is written through name,
// which must point to a string.
Result<MemberSelect> memberSelection(CliContext& ctx, Session& session, const Options& o,
                                     QString* name)
{
    MemberSelect select = members::MaakLedenSelectSQL(session.systeem().dbleden(), true);
    *name = QStringLiteral("Alle leden");
    if (!o.hasValue("selection"))
        return select;
    bool ok = false;
    const int id = o.value("selection").toInt(&ok);
    if (!ok || id <= 0)
        return UserError::text(QStringLiteral("--selection verwacht een selectienummer, niet '%1'.")
                                   .arg(o.value("selection")));
    auto chosen = cliSelection(ctx, session, id, QString(), {});
    if (!chosen)
        return chosen.error();
    members::beperk(select, *chosen);
    *name = chosen->name;
    return select;
}

// Parses the named option as Money; text that doesn't parse fails with message key FloatFout and
// the text.
Result<Money> moneyOption(const Options& o, const char* name)
{
    const auto m = Money::parse(o.value(name));
    if (!m)
        return UserError(QStringLiteral("FloatFout"), o.value(name));
    return *m;
}

// Builds invoicerun::Options from the arguments, then in order: warns about a missing debtors
// account, guards a second run on the same day, makes a backup, checks free space, runs, records
// the run date and, for contribution runs, remembers the parameters. It then prints the summary
// and the optional processing list, and exits 1 when any member failed.
int invoicesRun(CliContext& ctx, Session& session, const Options& o)
{
    tpclsysteemvar& settings = session.systeem().systeemvar();
    TdmBoekhouding& dm = session.boekhouding();
    invoicerun::Options options;
    // --fixed charges one amount to everyone and needs --detail; without it --periods is required
    // and the contribution parameters apply.
    options.fixedAmount = o.hasValue("fixed");
    if (options.fixedAmount) {
        auto amount = moneyOption(o, "fixed");
        if (!amount)
            return ctx.fail(amount.error());
        options.amount = *amount;
        options.detailText = o.value("detail");
        if (!o.hasValue("detail"))
            return ctx.usage(QStringLiteral("--fixed vraagt ook --detail.\n") + kInvoicesUsage);
    } else {
        // Periods are trimmed and uppercased, so 'jk' means 'JK'.
        options.periods = o.value("periods").trimmed().toUpper();
        if (options.periods.isEmpty())
            return ctx.usage(QStringLiteral("Geef --periods of --fixed.\n") + kInvoicesUsage);
        options.parameters = contribution::proposedParameters(settings, Clock::today());
        for (const char* d : {"age-date", "fee-date"}) {
            // An invalid QDate fallback marks an absent option, so only dates that were given
            // replace the proposed ones.
            auto date = dateOption(o, d, QDate());
            if (!date)
                return ctx.fail(date.error());
            if (date->isValid())
                (QLatin1String(d) == QLatin1String("age-date") ? options.parameters.ageDate
                                                               : options.parameters.feeDate) =
                    *date;
        }
        if (o.hasValue("surcharge")) {
            auto s = moneyOption(o, "surcharge");
            if (!s)
                return ctx.fail(s.error());
            options.parameters.surcharge = *s;
        }
    }
    auto date = dateOption(o, "date", Clock::today());
    if (!date)
        return ctx.fail(date.error());
    options.date = *date;
    options.shortText = o.value("short");
    options.longText = o.value("long");
    options.account = o.value("account").trimmed();
    options.household = o.has("household");
    options.processingList = o.hasValue("list");
    if (o.hasValue("ref")) {
        // The reference field is uppercased before isAllowed checks it.
        options.refField = o.value("ref").trimmed().toUpper();
        if (!invoices::LineReference::isAllowed(options.refField))
            return ctx.fail(QStringLiteral("--ref verwacht VOLLENAAM of een veld van het lid, "
                                           "niet '%1'.")
                                .arg(o.value("ref")));
    }
    auto select = memberSelection(ctx, session, o, &options.selectionName);
    if (!select)
        return ctx.fail(select.error());
    options.selection = *select;
    const bool yes = ctx.assumeYes || o.has("yes");

    // Only a warning: with bookkeeping on and no debtors account, the run still goes ahead.
    if (dm.instellingen().bookkeeping && dm.instellingen().debtors.trimmed().isEmpty())
        ctx.err() << messages::resolve(QStringLiteral("RekNrFout"), QStringLiteral("Debiteuren"))
                  << Qt::endl;
    // LaatsteNotaAanmaak holds the formatted date of the last run; if it equals today's date, the
    // run needs confirmation or --yes.
    if (settings.getsysvar(QStringLiteral("Nota"), QStringLiteral("LaatsteNotaAanmaak"))
                .trimmed() == formats::date(Clock::today()) &&
        !confirm(ctx, yes, QStringLiteral("Er zijn vandaag al nota's aangemaakt, doorgaan")))
        return 1;
    // A failed backup needs confirmation to continue; the prompt shows the error resolved to text.
    auto backupPath = backup::makeAutomatic(session);
    if (backupPath) {
        ctx.err() << QStringLiteral("Backup: %1").arg(*backupPath) << Qt::endl;
    } else if (!confirm(ctx, yes,
                        QStringLiteral("Tolvane heeft geen backup aan kunnen maken (%1).\rWilt U "
                                       "toch doorgaan")
                            .arg(messages::resolve(backupPath.error())))) {
        return 1;
    }
    // Free space is checked for the selection after the backup and before the run.
    if (const Status room = invoicerun::checkFreeSpace(dm.database(), options.selection); !room)
        return ctx.fail(room.error());
    // The run date is written before the outcome is checked, so a run that returned an error also
    // sets it; the status of that write is ignored.
    auto outcome = invoicerun::run(dm.ledger(), settings, options);
    (void)settings.write(QStringLiteral("Nota"), QStringLiteral("LaatsteNotaAanmaak"),
                         formats::date(Clock::today()));
    if (!outcome)
        return ctx.fail(outcome.error());
    // Parameters are remembered only for contribution runs that were not cancelled, and only when
    // the rules load; a failure here is ignored.
    if (!options.fixedAmount && !outcome->cancelled) {
        auto rules = contribution::loadRules(dm.database(), settings);
        if (rules)
            (void)contribution::rememberRun(settings, *rules, options.parameters, Clock::today());
    }
    QString text = invoicerun::summary(*outcome);
    // The summary separates its lines with \r; they become newlines for the terminal.
    text.replace(u'\r', u'\n');
    ctx.out() << text << Qt::endl;
    ctx.out() << QStringLiteral("Aantal detailregels: %1").arg(outcome->lines) << Qt::endl;
    // A run with no invoices at all is reported under the NotFound message without changing the
    // exit code.
    if (outcome->invoices == 0)
        ctx.err() << messages::resolve(QStringLiteral("NotFound")) << Qt::endl;
    for (const invoicerun::Skipped& m : outcome->failed)
        ctx.err() << QStringLiteral("Geen nota voor %1 %2: %3").arg(m.lidnr, m.name, m.reason)
                  << Qt::endl;
    if (!outcome->noPeriod.isEmpty())
        ctx.err()
            << QStringLiteral("Overgeslagen zonder betaalperiode: %1").arg(outcome->noPeriod.size())
            << Qt::endl;
    // The list PDF is written after the run, so a failure here exits with an error even though the
    // invoices already exist.
    if (o.hasValue("list")) {
        auto doc = invoicerun::processingList(dm.database(), *outcome);
        if (!doc)
            return ctx.fail(doc.error());
        if (const Status st = doc->writePdf(o.value("list")); !st)
            return ctx.fail(st.error());
        ctx.out() << QStringLiteral("Verwerkingslijst: %1").arg(o.value("list")) << Qt::endl;
    }
    return outcome->failed.isEmpty() ? 0 : 1;
}

// memberId stays empty without --member, and --open is passed on as a flag. The totals add up
// amount and open() over the rows.
int invoicesList(CliContext& ctx, Session& session, const Options& o)
{
    Database& db = session.systeem().dbleden();
    QString memberId;
    if (o.hasValue("member")) {
        auto id = memberByLidnr(session, o.value("member"));
        if (!id)
            return ctx.fail(id.error());
        memberId = QString::number(*id);
    }
    auto list = invoices::memberInvoices(db, memberId, o.has("open"));
    if (!list)
        return ctx.fail(list.error());
    ctx.out() << cell(QStringLiteral("Nota"), 15) << cell(QStringLiteral("Lid"), 9)
              << cell(QStringLiteral("Datum"), 11) << cell(QStringLiteral("Omschrijving"), 14)
              << cell(QStringLiteral("Bedrag"), 12, true)
              << cell(QStringLiteral("Betaald"), 12, true) << cell(QStringLiteral("Open"), 12, true)
              << QStringLiteral("  Kenmerk") << Qt::endl;
    Money total;
    Money open;
    for (const invoices::StoredInvoice& s : *list) {
        // A payment reference is printed only when the reference number is positive.
        ctx.out() << cell(s.invoice.id, 15) << cell(s.invoice.memberId, 9)
                  << cell(formats::date(s.date), 11) << cell(s.invoice.text, 14)
                  << cell(s.invoice.amount.toString(), 12, true)
                  << cell(s.invoice.paid.toString(), 12, true)
                  << cell(s.invoice.open().toString(), 12, true) << QStringLiteral("  ")
                  << (s.reference > 0 ? paymentref::make(s.reference) : QString()) << Qt::endl;
        total += s.invoice.amount;
        open += s.invoice.open();
    }
    ctx.out() << QStringLiteral("%1 nota's, totaal %2, openstaand %3")
                     .arg(list->size())
                     .arg(total.toString(), open.toString())
              << Qt::endl;
    return 0;
}

// --member, --amount and --short are required; the date defaults to today, and the account and
// long text may be left out.
int invoicesAdd(CliContext& ctx, Session& session, const Options& o)
{
    if (!o.hasValue("member") || !o.hasValue("amount") || !o.hasValue("short"))
        return ctx.usage(QStringLiteral("add vraagt --member, --amount en --short.\n") +
                         kInvoicesUsage);
    auto id = memberByLidnr(session, o.value("member"));
    if (!id)
        return ctx.fail(id.error());
    auto amount = moneyOption(o, "amount");
    if (!amount)
        return ctx.fail(amount.error());
    auto date = dateOption(o, "date", Clock::today());
    if (!date)
        return ctx.fail(date.error());
    invoices::ByHand h;
    h.memberId = QString::number(*id);
    h.amount = *amount;
    h.date = *date;
    h.account = o.value("account");
    h.shortText = o.value("short");
    h.longText = o.value("long");
    // addByHand returns the new invoice, whose id, amount and reference are printed.
    auto made = invoices::addByHand(session.boekhouding().ledger(), h);
    if (!made)
        return ctx.fail(made.error());
    ctx.out() << QStringLiteral("Nota %1 van %2 aangemaakt; betalingskenmerk %3.")
                     .arg(made->id, made->amount.toString(), paymentref::make(made->reference))
              << Qt::endl;
    return 0;
}

// Counts and totals the invoices of a member selection, optionally filtered by an invoice
// selection; with --delete it deletes them after confirmation instead.
int invoicesCount(CliContext& ctx, Session& session, const Options& o)
{
    Database& db = session.systeem().dbleden();
    QString name;
    auto select = memberSelection(ctx, session, o, &name);
    if (!select)
        return ctx.fail(select.error());
    // filter stays default-constructed without --invoice-selection.
    selection::Expression filter;
    if (o.hasValue("invoice-selection")) {
        bool ok = false;
        const int id = o.value("invoice-selection").toInt(&ok);
        // A number that doesn't parse becomes an error result, so it gets the same not-found
        // message as a missing selection or one that is not an invoice selection.
        auto s = ok ? selections::loadOne(db, id) : Result<selections::Selection>(UserError());
        if (!s || s->mode != selections::Mode::Notas)
            return ctx.fail(QStringLiteral("Er is geen notaselectie met nummer %1.")
                                .arg(o.value("invoice-selection")));
        // Invoice selections are built against the fields of V_NOTA and chosen with no answers.
        auto fields = selections::fieldsOfRelation(db, QStringLiteral("V_NOTA"));
        if (!fields)
            return ctx.fail(fields.error());
        auto chosen = selections::choose(*s, {}, *fields);
        if (!chosen)
            return ctx.fail(chosen.error());
        filter = chosen->expression;
    }
    if (o.has("delete")) {
        if (!confirm(ctx, ctx.assumeYes || o.has("yes"),
                     QStringLiteral("Bevestig verwijderen nota's")))
            return 1;
        auto t = invoicerun::deleteInvoices(session.boekhouding().ledger(), *select, filter);
        if (!t)
            return ctx.fail(t.error());
        QString text = invoicerun::deleteText(*t);
        ctx.out() << text.replace(u'\r', u'\n') << Qt::endl;
        return 0;
    }
    auto t = invoicerun::countInvoices(db, *select, filter);
    if (!t)
        return ctx.fail(t.error());
    QString text = invoicerun::countText(*t);
    ctx.out() << text.replace(u'\r', u'\n') << Qt::endl;
    return 0;
}

// run, list, add and count use the wide option set and take exactly one word. Anything else,
// including pay, reverse and delete, goes to runInvoicePayments with its own options.
int runInvoices(CliContext& ctx, const QStringList& args)
{
    const QString first = args.value(0);
    if (first == u"run" || first == u"list" || first == u"add" || first == u"count") {
        const Options o =
            parse(args,
                  {QStringLiteral("periods"), QStringLiteral("selection"), QStringLiteral("date"),
                   QStringLiteral("short"), QStringLiteral("long"), QStringLiteral("ref"),
                   QStringLiteral("surcharge"), QStringLiteral("account"), QStringLiteral("fixed"),
                   QStringLiteral("detail"), QStringLiteral("list"), QStringLiteral("age-date"),
                   QStringLiteral("fee-date"), QStringLiteral("member"), QStringLiteral("amount"),
                   QStringLiteral("invoice-selection")},
                  {QStringLiteral("yes"), QStringLiteral("household"), QStringLiteral("open"),
                   QStringLiteral("delete")});
        if (!o.error.isEmpty())
            return ctx.usage(o.error + u'\n' + kInvoicesUsage);
        if (o.words.size() != 1)
            return ctx.usage(kInvoicesUsage);
        auto session = ctx.session();
        if (!session)
            return ctx.fail(session.error());
        if (first == u"run")
            return invoicesRun(ctx, **session, o);
        if (first == u"list")
            return invoicesList(ctx, **session, o);
        if (first == u"add")
            return invoicesAdd(ctx, **session, o);
        return invoicesCount(ctx, **session, o);
    }
    return runInvoicePayments(ctx, args);
}

// Expects two words, the verb and the invoice id. The invoice is loaded before any verb-specific
// step, and a missing invoice is reported with the trimmed id.
int runInvoicePayments(CliContext& ctx, const QStringList& args)
{
    const Options o = parse(args,
                            {QStringLiteral("amount"), QStringLiteral("date"),
                             QStringLiteral("account"), QStringLiteral("document")},
                            {QStringLiteral("yes")});
    if (!o.error.isEmpty())
        return ctx.usage(o.error + u'\n' + kInvoicesUsage);
    const QString verb = o.words.value(0);
    if (o.words.size() != 2 || (verb != u"pay" && verb != u"reverse" && verb != u"delete"))
        return ctx.usage(kInvoicesUsage);
    auto session = ctx.session();
    if (!session)
        return ctx.fail(session.error());
    TdmBoekhouding& dm = (*session)->boekhouding();
    Ledger& ledger = dm.ledger();
    const bool yes = ctx.assumeYes || o.has("yes");
    auto found = ledger.invoice(o.words[1]);
    if (!found)
        return ctx.fail(found.error());
    if (!found->has_value())
        return ctx.fail(
            UserError::text(QStringLiteral("De nota %1 bestaat niet.").arg(o.words[1].trimmed())));
    const Invoice inv = **found;
    // party is the name shown in the prompts and passed to the ledger calls.
    const QString party = dm.partijnaam(inv.memberId);

    if (verb == u"pay") {
        // An invoice with a nonzero amount and nothing open is refused as already paid.
        if (inv.open().isZero() && !inv.amount.isZero())
            return ctx.fail(UserError(QStringLiteral("AlBetaald"), QStringLiteral("nota")));
        ledger::Payment p;
        p.party = party;
        // The booking piece is trimmed, uppercased and cut to 10 characters.
        p.bookingPiece = o.value("document").trimmed().toUpper().left(10);
        p.code = ledger::code::paidByHand;
        p.account =
            o.hasValue("account") ? o.value("account").trimmed() : ledger.settings().payments;
        auto date = dateOption(o, "date", Clock::today());
        if (!date)
            return ctx.fail(date.error());
        p.date = *date;
        // Defaults to the whole open amount; --amount can pay part of it or a different amount.
        p.amount = inv.open();
        if (o.hasValue("amount")) {
            const auto a = Money::parse(o.value("amount"));
            if (!a)
                return ctx.fail(UserError(QStringLiteral("FloatFout"), o.value("amount")));
            p.amount = *a;
        }
        // A zero payment is refused, whether it came from the default or from --amount.
        if (p.amount.isZero())
            return ctx.fail(QStringLiteral("Een betaling van 0,00 verandert niets."));
        // A payment date after today needs confirmation.
        if (p.date > Clock::today() &&
            !confirm(ctx, yes,
                     QStringLiteral("De betaaldatum ligt in de toekomst, wilt u doorgaan ")))
            return 1;
        if (const Status s = ledger.betaalnotaopid(inv.id, p); !s)
            return ctx.fail(s.error());
        // Re-reads the invoice to show the new open amount; if that read fails, the amount is left
        // blank.
        auto after = ledger.invoice(inv.id);
        ctx.out() << QStringLiteral("Betaling van %1 op nota %2 geregistreerd; openstaand %3.")
                         .arg(p.amount.toString(), inv.id,
                              after && after->has_value() ? (*after)->open().toString() : QString())
                  << Qt::endl;
        return 0;
    }
    if (verb == u"reverse") {
        // Only an invoice with payments can be reversed; the reversal is dated today.
        if (inv.paid.isZero())
            return ctx.fail(UserError(QStringLiteral("NotPaid")));
        if (!confirm(ctx, yes,
                     QStringLiteral("Naam: %1\rBetaald: %2\rOmschrijving: %3\rBetaling storneren")
                         .arg(party, inv.paid.toString(), inv.text)))
            return 1;
        if (const Status s = ledger.storneerbetaling(inv.id, party, Clock::today()); !s)
            return ctx.fail(s.error());
        ctx.out() << QStringLiteral("De betaling van %1 op nota %2 is gestorneerd.")
                         .arg(inv.paid.toString(), inv.id)
                  << Qt::endl;
        return 0;
    }
    // Reached only for delete; magnotaverwijderen decides from the invoice and whether bookkeeping
    // is on.
    if (!ledger::magnotaverwijderen(inv, ledger.settings().bookkeeping))
        return ctx.fail(UserError(QStringLiteral("NoNotaDel")));
    if (!confirm(ctx, yes,
                 QStringLiteral("Naam: %1\rBedrag: %2\rOpenstaand: %3\rOmschrijving: %4\rNota "
                                "verwijderen")
                     .arg(party, inv.amount.toString(), inv.open().toString(), inv.text)))
        return 1;
    if (const Status s = ledger.verwijdernota(inv.id, party, Clock::today()); !s)
        return ctx.fail(s.error());
    ctx.out() << QStringLiteral("Nota %1 is verwijderd.").arg(inv.id) << Qt::endl;
    return 0;
}

} // namespace

// Registers ledger and invoices, each with its usage text as help.
QList<CliCommand> ledgerCommands()
{
    return {
        {QStringLiteral("ledger"),
         QStringLiteral("grootboek: rekeningen, BTW-codes, mutaties, saldi, controle, afsluiten"),
         kLedgerUsage, runLedger},
        {QStringLiteral("invoices"),
         QStringLiteral("nota's aanmaken, tonen, betalen, storneren, tellen en verwijderen"),
         kInvoicesUsage, runInvoices},
    };
}
