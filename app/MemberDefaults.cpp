/*
 * Reads and writes the four starting values of a new member in the settings category
 * Standaardwaarden; store trims each value and writes all four inside one transaction.
 */
#include "app/MemberDefaults.h"

#include "core/Database.h"
#include "core/tpclsysteemvar.h"

namespace memberdefaults {

namespace {
const QString kStandaard = QStringLiteral("Standaardwaarden");
}

MemberDefaults load(const tpclsysteemvar& settings)
{
    MemberDefaults d;
    // A payment method or period that was never chosen falls back to "A" and "J".
    d.betaalwijze =
        settings.readsysstring(kStandaard, QStringLiteral("betaalwijze"), QStringLiteral("A"));
    d.betaalperiode =
        settings.readsysstring(kStandaard, QStringLiteral("betaalperiode"), QStringLiteral("J"));
    d.bedragcode = settings.getsysvar(kStandaard, QStringLiteral("bedragcode"));
    d.cat = settings.getsysvar(kStandaard, QStringLiteral("cat"));
    return d;
}

Status store(tpclsysteemvar& settings, const MemberDefaults& d)
{
    Transaction transaction(settings.database());
    // The first failed write returns its status before commit, so the transaction is left
    // uncommitted and the fields after it are not written.
    for (const auto& [veld, waarde] :
         {std::pair{"betaalwijze", d.betaalwijze.trimmed()},
          std::pair{"betaalperiode", d.betaalperiode.trimmed()},
          std::pair{"bedragcode", d.bedragcode.trimmed()}, std::pair{"cat", d.cat.trimmed()}})
        if (const Status s = settings.write(kStandaard, QString::fromLatin1(veld), waarde); !s)
            return s;
    return transaction.commit();
}

} // namespace memberdefaults
