/*
 * Takes every invoice that is neither booked nor paid, in NOTA_RECID order, and books or pays it
 * through the Ledger inside one LedgerBatch that commits once at the end. An invoice's place in
 * that order alone picks its treatment, so the same set of invoices always gets the same
 * treatment. The first failing step returns its error before the commit.
 */
#include "bookkeeping/DemoYear.h"

#include "bookkeeping/Ledger.h"
#include "bookkeeping/LedgerSettings.h"
#include "core/Clock.h"
#include "core/Database.h"
#include "members/MemberRules.h"

namespace ledger {

Result<DemoYearOutcome> boekDemojaar(Ledger& ledger)
{
    Database& db = ledger.database();
    auto rows = db.select(
        {"select n.NOTA_RECID, n.NOTADATUM, n.NOTABEDR, l.NAAM, l.VOORLETTERS, l.TITEL, "
         "l.TUSSENVOEGSEL from NOTA n left join LEDEN l on cast(l.RECORD_ID as varchar(15)) = "
         "n.LID_RECID where n.GEBOEKT = 0 and n.BETAALD = 0 order by n.NOTA_RECID"});
    if (!rows)
        return rows.error();
    DemoYearOutcome outcome;
    // With no invoice to handle, or with the bookkeeping off, the outcome is returned with all
    // counts at zero.
    if (rows->isEmpty() || !ledger.settings().bookkeeping)
        return outcome;
    // The second bank account of the standard chart receives the payments made by hand.
    const QString bank2 = QStringLiteral("1101");
    LedgerBatch batch(ledger);
    if (!batch.isActive())
        return batch.startStatus().error();
    int i = 0;
    for (const QSqlRecord& r : *rows) {
        const QString id = r.value(0).toString();
        const QDate date = r.value(1).toDate().isValid() ? r.value(1).toDate() : Clock::today();
        const Money amount = Money::fromVariant(r.value(2)).value_or(Money());
        const QString party = members::maaknaam(1, r.value(3).toString(), r.value(4).toString(),
                                                r.value(5).toString(), r.value(6).toString());
        // The counter also moves for skipped invoices. The 1st and 11th invoice get kind 0 (paid
        // in full) and the 7th gets 6 (half paid). The 8th is booked only, and the 9th and 10th
        // are skipped. An invoice of zero with kind 0 to 6 falls through to the skip.
        const int kind = i++ % 10;
        Status s;
        if (kind < 6 && !amount.isZero()) {
            Payment p;
            p.account = ledger.settings().payments;
            p.date = date.addDays(30);
            p.code = code::paidByCollection;
            p.party = party;
            p.amount = amount;
            s = ledger.betaalnotaopid(id, p);
            if (s)
                ++outcome.paid;
        } else if (kind == 6 && !amount.isZero()) {
            Payment p;
            p.account = bank2;
            p.date = date.addDays(45);
            p.code = code::paidByHand;
            p.party = party;
            // Half the amount (scaled 1/2), paid 45 days after the invoice date rather than 30.
            p.amount = amount.scaled(1, 2);
            s = ledger.betaalnotaopid(id, p);
            if (s)
                ++outcome.partlyPaid;
        } else if (kind == 7) {
            s = ledger.boeknotaopid(id, party, true, date);
        } else {
            continue;
        }
        if (!s)
            return s.error();
        // Counts each invoice that was handled, so paid and half-paid invoices are in `booked`
        // too.
        ++outcome.booked;
    }
    if (const Status s = batch.commit(); !s)
        return s.error();
    return outcome;
}

} // namespace ledger
