#pragma once

#include "core/Result.h"

class Ledger;

// The demonstration's book year: what a treasurer's year does to the invoices that exist.
namespace ledger {

struct DemoYearOutcome
{
    int booked = 0;     // booked when they went out
    int paid = 0;       // paid in full (by direct debit or by hand)
    int partlyPaid = 0; // half paid, on the second bank account
};

// Books the unbooked invoices and pays most of them, the same way every time: six in ten in full
// by direct debit on the payments account, one in ten half by hand on the second bank account,
// one in ten booked but still open, two in ten left as they are. Invoices already booked are
// left alone, so running it again changes nothing.
Result<DemoYearOutcome> boekDemojaar(Ledger& ledger);

} // namespace ledger
