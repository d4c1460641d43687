#pragma once

#include "core/Money.h"
#include "core/Result.h"

#include <QList>
#include <QString>

class Database;
class TableRecords;

// The overview of contribution amounts: every amount code, age band and group with its yearly
// amount and entry fee (view V_CONTRIBUTIE).
namespace contribution {

struct OverviewRow
{
    QString kind;        // SOORT
    QString description; // OMSCHR
    Money yearly;        // BEDRAG
    Money fee;           // INSCHR
};

Result<QList<OverviewRow>> overview(Database& db);

// The overview as the records of its printed list (system list "CONTRIBUTIEOVERZICHT": SOORT,
// OMSCHR, BEDRAG, INSCHR).
TableRecords overviewRecords(const QList<OverviewRow>& rows);
// The printed list's title.
inline constexpr const char* kOverviewList = "CONTRIBUTIEOVERZICHT";

// The overview as plain text under its title, one row a line, amounts right-aligned.
QString overviewText(const QList<OverviewRow>& rows);

} // namespace contribution
