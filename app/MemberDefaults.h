#pragma once

#include "core/Result.h"

#include <QString>

class tpclsysteemvar;

// The values a new or imported member starts with (category Standaardwaarden).
struct MemberDefaults
{
    QString betaalwijze;   // "K" cash, "I" direct debit ("A" when never chosen)
    QString betaalperiode; // a period letter
    QString bedragcode;
    QString cat;
};

namespace memberdefaults {

MemberDefaults load(const tpclsysteemvar& settings);
Status store(tpclsysteemvar& settings, const MemberDefaults& d);

} // namespace memberdefaults
