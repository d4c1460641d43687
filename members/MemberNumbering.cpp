/*
 * Checks member numbers against LEDEN and proposes the next free numeric one. The highest purely
 * numeric stored number is read once, then candidates above it are tried one by one through a
 * stored procedure until one is reported free.
 */
#include "members/MemberNumbering.h"

#include "core/Procedures.h"

namespace members {

bool dubbellidnummer(Database& db, const QString& lidnr)
{
    auto row = db.selectFirst({"SELECT \"LIDNR\" FROM \"LEDEN\" WHERE \"LIDNR\" = ?", {lidnr}});
    return row.ok() && row->has_value();
}

QString volgendlidnummer(Database& db, Lidnummers mode)
{
    if (mode == Lidnummers::Alfanumeriek)
        return {};
    // A failing query counts as no numbers at all; the loop below still finds a free one.
    auto highest = db.selectValue({"select max(cast(trim(LIDNR) as bigint)) from LEDEN "
                                   "where trim(LIDNR) similar to '[0-9]{1,10}' "
                                   "and trim(LIDNR) <> '0'"});
    qint64 n = highest.ok() && !highest->isNull() ? highest->toLongLong() : 0;
    // A failed procedure call also ends the loop, so that candidate is returned unchecked.
    // Example: with highest 41 and 42 taken, the result is "43".
    for (int tries = 0; tries < 100000; ++tries) {
        ++n;
        auto row =
            procedures::call(db, QStringLiteral("SP_LIDNUMMER_BESTAAT"), {QString::number(n)});
        if (!row || row->value(QStringLiteral("BESTAAT")).toInt() == 0)
            break;
    }
    return QString::number(n);
}

} // namespace members
