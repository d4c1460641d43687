#pragma once

#include "core/CachedDataset.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The member record LEDEN: its fifty columns in the canonical order in which every member
// select, insert and update lists them, and the display metadata every member dataset gets.
namespace members {

struct MemberColumn
{
    QString name;
    QString label;
    FieldType type = FieldType::Text;
    int size = 0; // length of a text column
    // Written as text whatever the cache holds: an absent value becomes empty text, never NULL.
    bool alwaysText = false;
    bool hidden = false;
    int displayWidth = 0;
    QString displayFormat;
};

// The fifty columns, RECORD_ID first and BIC_LAST last.
const QList<MemberColumn>& ledenColumns();
// The column of that name (any case), or null.
const MemberColumn* ledenColumn(const QString& name);
// The column names in canonical order; BETAALD only when asked for.
QStringList ledenColumnNames(bool includeBetaald = true);

// Columns that are the program's own bookkeeping (the record key): never offered to users in
// column settings, the selection editor or the free order.
bool isInternalColumn(const QString& name);

// Columns the invoicing and collection runs keep up to date. A member save that only edits the
// person leaves them alone, so that an invoice or collection run made meanwhile is not undone.
bool isInvoicingColumn(const QString& name);

// The deviating address of the payer as member selects bring it: the output name, the column of
// AFWADRES and the label.
struct AfwColumn
{
    QString name;
    QString column;
    QString label;
    FieldType type = FieldType::Text;
    bool hidden = false;
    int displayWidth = 0;
};
const QList<AfwColumn>& afwColumns();

// Federation columns that some member views carry; always hidden.
const QStringList& federationColumns();

// The field a member dataset declares for an output column of a member select: the label,
// type, visibility and width of the member record, the deviating address and the federation
// columns. Unknown names give a field with the name as label and the type left to the select.
std::optional<FieldDef> memberFieldDef(const QString& name);

} // namespace members
