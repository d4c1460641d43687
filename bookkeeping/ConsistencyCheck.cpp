/*
 * Compares each ledger account's stored debit and credit totals in DEBIBOEK with the sums of that
 * account's mutations in DEBITMUT, and can rewrite the totals from those mutations.
 * consistencyRows builds the comparison rows. consistencyRecords turns them into typed table
 * records, and consistencyListing turns them into fixed-width text lines; both can keep only the
 * rows marked wrong. repairTotals works on its own from a list of account numbers, inside
 * withRetry.
 */
#include "bookkeeping/ConsistencyCheck.h"

#include "bookkeeping/Ledger.h"
#include "core/Database.h"
#include "reports/ReportRecords.h"

namespace ledger {

namespace {

// A null or unconvertible value becomes zero, so a missing total or a missing sum compares as
// zero.
Money moneyOf(const QVariant& v)
{
    return Money::fromVariant(v).value_or(Money());
}

// Cuts longer text and pads shorter text, so every column is exactly width characters wide; right
// is used for amounts.
QString column(const QString& text, int width, bool right = false)
{
    const QString t = text.left(width);
    return right ? t.rightJustified(width) : t.leftJustified(width);
}

} // namespace

// The left join keeps accounts that have no mutations. Their AANTAL is null, which toInt turns
// into 0, so such accounts are never compared and never marked wrong. Any DEB_KRED other than 'D'
// counts as credit.
Result<QList<ConsistencyRow>> consistencyRows(Database& db, bool compare)
{
    // One statement, so the totals and the mutations are read at the same moment.
    auto rows =
        db.select({"select d.REKNR, d.OMSCHR, d.DEBET, d.KREDIT, m.AANTAL, m.MUTDEBET, m.MUTCREDIT "
                   "from DEBIBOEK d left join (select GRBKNR, count(*) as AANTAL, "
                   "sum(iif(DEB_KRED = 'D', BEDRAG, 0)) as MUTDEBET, "
                   "sum(iif(DEB_KRED = 'D', 0, BEDRAG)) as MUTCREDIT "
                   "from DEBITMUT group by GRBKNR) m on m.GRBKNR = d.REKNR "
                   "order by d.IREKNR, d.REKNR"});
    if (!rows)
        return rows.error();
    QList<ConsistencyRow> out;
    out.reserve(rows->size());
    for (const QSqlRecord& r : *rows) {
        ConsistencyRow row;
        row.account = r.value(0).toString().trimmed();
        row.description = r.value(1).toString().trimmed().left(25);
        row.ledgerDebit = moneyOf(r.value(2));
        row.ledgerCredit = moneyOf(r.value(3));
        // When compare is false, every row keeps only its ledger totals and stays not wrong.
        if (compare && r.value(4).toInt() > 0) {
            row.compared = true;
            row.mutationDebit = moneyOf(r.value(5));
            row.mutationCredit = moneyOf(r.value(6));
            row.wrong =
                row.ledgerDebit != row.mutationDebit || row.ledgerCredit != row.mutationCredit;
        }
        out.append(row);
    }
    return out;
}

// The exists clause leaves accounts without any mutation untouched, and they add nothing to the
// count. As in consistencyRows, any DEB_KRED other than 'D' is summed into KREDIT.
Result<int> repairTotals(Database& db, const QStringList& accounts)
{
    int repaired = 0;
    const Status s = withRetry(db, [&]() -> Status {
        // Resets the count so that each run of the lambda inside withRetry counts from zero.
        repaired = 0;
        for (const QString& account : accounts) {
            auto done = db.execute(
                {"update DEBIBOEK d set "
                 "DEBET = (select coalesce(sum(BEDRAG), 0) from DEBITMUT m "
                 "where m.GRBKNR = d.REKNR and m.DEB_KRED = 'D'), "
                 "KREDIT = (select coalesce(sum(BEDRAG), 0) from DEBITMUT m "
                 "where m.GRBKNR = d.REKNR and m.DEB_KRED <> 'D') "
                 "where d.REKNR = ? and exists (select 1 from DEBITMUT m where m.GRBKNR = d.REKNR)",
                 {account.trimmed()}});
            if (!done)
                return done.error();
            // Adds the number of rows the update changed, which is 0 or 1 per account.
            repaired += *done;
        }
        return {};
    });
    if (!s)
        return s.error();
    return repaired;
}

TableRecords consistencyRecords(const QList<ConsistencyRow>& rows, bool onlyWrong)
{
    TableRecords records({fieldDef("CHECKED", "Fout", FieldType::Boolean),
                          fieldDef("REKNR", "Reknr"), fieldDef("OMSCHR", "Omschrijving"),
                          fieldDef("GRBDEBET", "Grootboek debet", FieldType::Money),
                          fieldDef("GRBCREDIT", "Grootboek credit", FieldType::Money),
                          fieldDef("GRBSALDO", "Grootboek saldo", FieldType::Money),
                          fieldDef("MUTDEBET", "Mutaties debet", FieldType::Money),
                          fieldDef("MUTCREDIT", "Mutaties credit", FieldType::Money),
                          fieldDef("MUTSALDO", "Mutaties saldo", FieldType::Money)});
    const auto money = [](Money m) { return QVariant::fromValue(m); };
    for (const ConsistencyRow& r : rows) {
        if (onlyWrong && !r.wrong)
            continue;
        // Uncompared rows get null variants in the three mutation columns, so no zero amounts
        // appear there.
        const QVariant none;
        records.append({r.wrong, r.account, r.description, money(r.ledgerDebit),
                        money(r.ledgerCredit), money(r.ledgerBalance()),
                        r.compared ? money(r.mutationDebit) : none,
                        r.compared ? money(r.mutationCredit) : none,
                        r.compared ? money(r.mutationBalance()) : none});
    }
    return records;
}

QStringList consistencyListing(const QList<ConsistencyRow>& rows, bool onlyWrong)
{
    QStringList lines;
    lines << column(QStringLiteral("Fout"), 5) + column(QStringLiteral("Reknr"), 7) +
                 column(QStringLiteral("Omschr"), 26) +
                 column(QStringLiteral("GrootboekDebet"), 16, true) +
                 column(QStringLiteral("GrootboekCredit"), 16, true) +
                 column(QStringLiteral("GrootboekSaldo"), 16, true) +
                 column(QStringLiteral("MutatiesDebet"), 16, true) +
                 column(QStringLiteral("MutatiesCredit"), 16, true) +
                 column(QStringLiteral("MutatiesSaldo"), 16, true);
    for (const ConsistencyRow& r : rows) {
        if (onlyWrong && !r.wrong)
            continue;
        // A row that was not compared ends after the three ledger columns.
        lines << column(r.wrong ? QStringLiteral("X") : QString(), 5) + column(r.account, 7) +
                     column(r.description, 26) + column(r.ledgerDebit.toString(), 16, true) +
                     column(r.ledgerCredit.toString(), 16, true) +
                     column(r.ledgerBalance().toString(), 16, true) +
                     (r.compared ? column(r.mutationDebit.toString(), 16, true) +
                                       column(r.mutationCredit.toString(), 16, true) +
                                       column(r.mutationBalance().toString(), 16, true)
                                 : QString());
    }
    return lines;
}

} // namespace ledger
