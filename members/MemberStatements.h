#pragma once

#include "core/Database.h"
#include "core/Result.h"
#include "members/ExtraFields.h"
#include "members/MemberRecord.h"

#include <QList>
#include <optional>

// The statements that store a member: the INSERT or UPDATE on LEDEN, the statement on EXTLEDEN,
// and the DELETEs. The columns are listed in the canonical order; every value is a bound
// parameter, so quotes, "--", ";" and any Unicode character are stored as typed.
namespace members {

// How the statements treat two kinds of column.
struct ColumnRules
{
    // The main-resident box was ticked during this edit: a HOOFDBEW of -1 is written as -3, the
    // marker the co-resident recalculation turns into a kept choice.
    bool mainResidentChosen = false;
    // Also write the columns the invoicing and collection runs maintain (DEBET, NOTATOTAAL,
    // BETAALD and the values of the last direct-debit file). Off for ordinary member saves.
    bool invoicingColumns = false;
};

// The value a column of LEDEN is bound with: text columns that are always written get empty
// text for NULL; the others keep NULL. A value that does not fit the column is refused.
Result<QVariant> ledenWaarde(const QString& column, const QVariant& value);

// INSERT of every column of LEDEN, RECORD_ID first. NUMMER and VERJAARDAG are derived from
// HUISNUMMER/TOEVOEGING and GEBOREN whatever the record holds; absent columns are written as
// NULL (or empty text).
Result<SqlStatement> MaakLedenInsertSQL(qint32 recordId, const MemberRecord& record,
                                        const ColumnRules& rules = {});
// UPDATE of the columns the record holds (never RECORD_ID) for the member with its RECORD_ID.
// NUMMER is derived when the record holds HUISNUMMER and TOEVOEGING, VERJAARDAG when it holds
// GEBOREN.
Result<SqlStatement> MaakLedenUpdateSQL(const MemberRecord& record, const ColumnRules& rules = {});
// The member's row of extra fields, inserted when it has none and updated otherwise. An insert
// writes every defined field; an update the fields the record holds. Nothing without
// definitions (or, for an update, without any extra field in the record).
Result<std::optional<SqlStatement>> MaakExtLedenSQL(qint32 recordId, const MemberRecord& record,
                                                    const QList<ExtraVeld>& velden, bool insert);
// Whether two values of a column of LEDEN (or of an extra field) are stored alike: NULL and empty
// text alike for the text columns that are always written, amounts by their cents.
bool sameStoredValue(const QString& column, const QVariant& a, const QVariant& b);
bool sameStoredValue(const ExtraVeld& field, const QVariant& a, const QVariant& b);

// DELETE of the member from LEDEN, EXTLEDEN and, where that table exists, BNDLEDEN.
QList<SqlStatement> MaakLedenDeleteSQL(qint32 recordId, bool bndLeden);

} // namespace members
