#pragma once

class MemberRecord;

// The change status GEWIJZIGD: the units digit tells the federation what happened (1 new member
// of the federation, 2 changed, 3 ended), the tens digit that the change still waits for the
// exchange (10 to 13). Every path that changes a member (card, bulk actions, exchange, imports)
// decides the new status here and nowhere else.
namespace members {

struct Wijziging
{
    bool insert = false;       // the member is new
    bool edit = false;         // an existing member is saved with changes
    bool bondVoor = false;     // member of the federation before
    bool bondNa = false;       // and after
    bool opgezegdVoor = false; // cancellation date set before
    bool opgezegdNa = false;   // and after
    int vorige = 0;            // the status before
};

int wijzigstatus(const Wijziging& w);

// The same, taking the flags from the member as stored and as it will be saved: BONDSLID not 0
// and OPZEGDATUM set. `before` is ignored for a new member.
int wijzigstatus(const MemberRecord& before, const MemberRecord& after, bool insert, bool edit);

} // namespace members
