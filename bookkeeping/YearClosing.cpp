/*
 * Implements the year closing and the full reset of the bookkeeping on the session's member
 * database. Each can make an automatic backup before anything changes, then runs its counts and
 * stored procedure calls inside withRetry, so the counts in the outcome come from the same attempt
 * that made the changes. The year closing first checks that the equity account exists, then clears
 * the mutations, deletes the chosen paid invoices through the ledger, sums the result of the
 * non-balance accounts and calls SP_SLUITBOEKJAAR.
 */
#include "bookkeeping/YearClosing.h"

#include "app/Backup.h"
#include "app/Session.h"
#include "bookkeeping/Ledger.h"
#include "bookkeeping/LedgerAccounts.h"
#include "bookkeeping/LedgerSettings.h"
#include "bookkeeping/TdmBoekhouding.h"
#include "core/Clock.h"
#include "core/Database.h"
#include "core/Procedures.h"
#include "core/TdmSysteem.h"
#include "core/tpclsysteemvar.h"

namespace ledger {

namespace {

// Runs a one-value query and gives it as an int; the error of a failing query is passed on
// unchanged.
Result<int> count(Database& db, const char* sql)
{
    auto n = db.selectValue({sql});
    if (!n)
        return n.error();
    return n->toInt();
}

} // namespace

QDate defaultOpeningDate(const tpclsysteemvar& settings)
{
    bool ok = false;
    const int year = settings.getsysvar(QStringLiteral("Basis"), QStringLiteral("Boekjaar"))
                         .trimmed()
                         .toInt(&ok);
    // The setting must parse as a whole number strictly between 1900 and 9999: "2023" gives 1
    // January 2024, while an empty or non-numeric value falls back to 1 January of next year by
    // today's date.
    if (ok && year > 1900 && year < 9999)
        return QDate(year + 1, 1, 1);
    return QDate(Clock::today().year() + 1, 1, 1);
}

Result<YearClosingOutcome> afsluitenboekjaar(Session& session, const YearClosingOptions& options,
                                             Progress& progress)
{
    Database& db = session.systeem().dbleden();
    tpclsysteemvar& settings = session.systeem().systeemvar();
    Ledger& ledger = session.boekhouding().ledger();
    // A blank or whitespace-only option means the standard account from the setting
    // EigenVermogenRekNr.
    const QString equity = options.equityAccount.trimmed().isEmpty()
                               ? standardAccount(settings, QStringLiteral("EigenVermogenRekNr"))
                               : options.equityAccount.trimmed();
    // A failing lookup and a missing account are reported differently, the latter as NotFound;
    // both come before the backup, so nothing is changed.
    auto exists = rekeningbestaat(db, equity);
    if (!exists)
        return exists.error();
    if (!*exists)
        return UserError(QStringLiteral("ReknrFout"), QStringLiteral("Eigen vermogen"))
            .as(ErrorKind::NotFound);

    YearClosingOutcome outcome;
    outcome.openingDate =
        options.openingDate.isValid() ? options.openingDate : defaultOpeningDate(settings);
    if (options.backupFirst) {
        auto made = backup::makeAutomatic(session);
        if (!made)
            return made.error();
        outcome.backupPath = *made;
    }

    const Status s = withRetry(db, [&]() -> Status {
        // withRetry may run this body again, so the deleted count restarts at zero on each
        // attempt; the other counts are simply overwritten.
        outcome.invoicesDeleted = 0;
        auto invoices = count(db, "select count(*) from NOTA");
        if (!invoices)
            return invoices.error();
        auto mutations = count(db, "select count(*) from DEBITMUT");
        if (!mutations)
            return mutations.error();
        // Counted before SP_DEBITMUT_CLEAR, so it reports how many mutations were removed.
        outcome.mutationsRemoved = *mutations;
        // The range is the count of all invoices, while the steps count only the deleted ones.
        progress.start(QStringLiteral("Afsluiten boekjaar"), *invoices, false);

        if (auto r = procedures::call(db, QStringLiteral("SP_DEBITMUT_CLEAR"), {}); !r)
            return r.error();

        if (options.deletePaidInvoices) {
            // Paid means NOTABEDR equals BETAALD; without includeUnusedDonations, invoices of
            // amount 0 (where 0 equals 0 paid) stay.
            auto paid = db.select(
                {options.includeUnusedDonations
                     ? "select NOTA_RECID from NOTA where NOTABEDR = BETAALD order by NOTA_RECID"
                     : "select NOTA_RECID from NOTA where NOTABEDR = BETAALD and NOTABEDR <> 0 "
                       "order by NOTA_RECID"});
            if (!paid)
                return paid.error();
            for (const QSqlRecord& r : *paid) {
                // The first invoice that cannot be deleted ends the attempt with its status.
                if (const Status d =
                        ledger.verwijdernota(r.value(0).toString(), QString(), Clock::today());
                    !d)
                    return d;
                progress.step(++outcome.invoicesDeleted);
            }
        }
        // Purchase invoices come with the creditors; until then there are none to remove.

        auto result = db.selectValue(
            {"select coalesce(sum(DEBET - KREDIT), 0) from DEBIBOEK where upper(B_V) <> 'B'"});
        if (!result)
            return result.error();
        outcome.result = Money::fromVariant(*result).value_or(Money());
        if (auto r = procedures::call(db, QStringLiteral("SP_SLUITBOEKJAAR"),
                                      {equity, outcome.openingDate});
            !r)
            return r.error();
        // DEBITMUT was cleared above, so this count is the number of mutations SP_SLUITBOEKJAAR
        // booked.
        auto opening = count(db, "select count(*) from DEBITMUT");
        if (!opening)
            return opening.error();
        outcome.openingMutations = *opening;
        return {};
    });
    // Finished whether the work succeeded or failed.
    progress.finish();
    if (!s)
        return s.error();
    return outcome;
}

Result<ResetOutcome> boekhoudingopnul(Session& session, const ResetOptions& options)
{
    Database& db = session.systeem().dbleden();
    ResetOutcome outcome;
    if (options.backupFirst) {
        auto made = backup::makeAutomatic(session);
        if (!made)
            return made.error();
        outcome.backupPath = *made;
    }
    const Status s = withRetry(db, [&]() -> Status {
        auto invoices = count(db, "select count(*) from NOTA");
        if (!invoices)
            return invoices.error();
        auto mutations = count(db, "select count(*) from DEBITMUT");
        if (!mutations)
            return mutations.error();
        // Recorded before SP_BOEKHOUDING_OP_NUL runs, so they give what the reset removed.
        outcome.invoicesRemoved = *invoices;
        outcome.mutationsRemoved = *mutations;
        if (auto r = procedures::call(db, QStringLiteral("SP_BOEKHOUDING_OP_NUL"), {}); !r)
            return r.error();
        return {};
    });
    if (!s)
        return s.error();
    return outcome;
}

} // namespace ledger
