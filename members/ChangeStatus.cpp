/*
 * Works out a member's new change status from the previous status and whether federation
 * membership and the cancellation date changed in this save. The flag overload holds the decision
 * table, and the record overload reads those flags from the stored and the new record before
 * calling it.
 */
#include "members/ChangeStatus.h"

#include "members/MemberRecord.h"

namespace members {

int wijzigstatus(const Wijziging& w)
{
    // A new member is always pending: 11 when it joins the federation, otherwise 10. The previous
    // status is never looked at.
    if (w.insert)
        return w.bondNa ? 11 : 10;
    if (!w.edit)
        return w.vorige;
    const bool bondErbij = !w.bondVoor && w.bondNa;
    const bool bondEraf = w.bondVoor && !w.bondNa;
    const bool heropend = w.opgezegdVoor && !w.opgezegdNa;
    const bool opgezegd = !w.opgezegdVoor && w.opgezegdNa;
    // The checks run in a fixed order, so a federation change wins over a cancellation change. For
    // example, status 12 with BONDSLID going from 0 to set and OPZEGDATUM set in the same save
    // gives 11, not 13. A previous status outside these groups is kept.
    switch (w.vorige) {
    case 0:
    case 2:
    case 10:
    case 12:
        if (bondErbij)
            return 11;
        if (bondEraf)
            return 13;
        if (heropend)
            return 11;
        if (opgezegd)
            return 13;
        return 12;
    case 1:
    case 11:
        if (bondErbij)
            return 11;
        if (bondEraf)
            return 10;
        if (heropend)
            return 11;
        if (opgezegd)
            return 13;
        return 11;
    case 3:
    case 13:
        if (bondErbij)
            return 10;
        if (bondEraf)
            return 13;
        if (heropend)
            return 10;
        if (opgezegd)
            return 13;
        return 13;
    default:
        return w.vorige;
    }
}

int wijzigstatus(const MemberRecord& before, const MemberRecord& after, bool insert, bool edit)
{
    Wijziging w;
    w.insert = insert;
    w.edit = edit;
    w.bondNa = after.flag(QStringLiteral("BONDSLID"));
    w.opgezegdNa = after.date(QStringLiteral("OPZEGDATUM")).isValid();
    // For an insert, the before flags stay false and vorige stays 0, but the insert branch returns
    // before reading them.
    if (!insert) {
        w.bondVoor = before.flag(QStringLiteral("BONDSLID"));
        w.opgezegdVoor = before.date(QStringLiteral("OPZEGDATUM")).isValid();
        w.vorige = before.integer(QStringLiteral("GEWIJZIGD"));
    }
    return wijzigstatus(w);
}

} // namespace members
