#pragma once

#include "core/Selections.h"
#include "members/MemberSelect.h"

class TdmLeden;

// Saved selections over the member register: the fields they may name, the stored forms of
// member numbers and postcodes, and a chosen selection as a condition of a member select.
namespace members {

// The visible fields of the member select (extra fields included), as the editor lists them.
Result<QList<selections::Field>> selectieVelden(TdmLeden& leden);
// Typed member numbers and postcodes take the form the register stores them in.
void registreerSelectieNormalisatie(TdmLeden& leden);
// Restricts a member select to a chosen selection: one more condition, values bound.
void beperk(MemberSelect& select, const selections::Chosen& chosen);
// The members a chosen selection gives (active members, or history in history mode), ordered by
// name.
Result<CachedDataset*> openSelectie(TdmLeden& leden, CachedDataset& dataset,
                                    const selections::Chosen& chosen);

} // namespace members
