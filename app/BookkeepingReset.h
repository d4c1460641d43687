#pragma once

#include "core/Result.h"

class Session;

// The reset of the whole bookkeeping ("Boekhouding op nul stellen") as the basic settings run it
// when bookkeeping or VAT is switched on over existing financial data. It needs the user's right
// of the category "Boekhouding", as its own command does. True when the reset was carried out.
Result<bool> resetBookkeepingForSwitch(Session& session);
