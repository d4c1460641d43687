#pragma once

#include "core/CachedDataset.h"
#include "core/Database.h"
#include "core/Result.h"

#include <QList>
#include <QString>

// The twenty extra fields EXTRA1 .. EXTRA20: their definitions in EXTINST and what they do to
// the member datasets.
namespace members {

struct ExtraVeld
{
    QString veldnaam;     // EXTRA1 .. EXTRA20: the column in EXTLEDEN and in member selects
    QString omschrijving; // the label everywhere the field is shown
    QString type;         // "Text", "Numeriek" or "Datum"
    int lengte = 0;       // 0 when not set: 10 is taken then
    int maxLengte = 0;
    int decimalen = 0;
    int maxDecimalen = 0;
    bool zichtbaar = false;

    bool isText() const { return type.compare(QStringLiteral("Text"), Qt::CaseInsensitive) == 0; }
    bool isDatum() const { return type.compare(QStringLiteral("Datum"), Qt::CaseInsensitive) == 0; }
    bool isNumeriek() const
    {
        return type.compare(QStringLiteral("Numeriek"), Qt::CaseInsensitive) == 0;
    }
    int weergavebreedte() const { return lengte > 0 ? lengte : 10; }
    // The kind of value the column holds: text, whole number, amount or date.
    FieldType fieldType() const;
};

// Whether a name is one of the extra-field columns (EXTRA1 .. EXTRA20), in any case.
bool isExtraVeldnaam(const QString& name);

// The definitions in field order. Rows with a name that is not an extra-field column are left
// out, so no name from the table ever reaches SQL text unchecked.
Result<QList<ExtraVeld>> leesExtraVelden(Database& db);

// Labels and widths from the definitions for every extra-field column the dataset has; with
// `zichtbaarheid` also shows the fields marked to be shown and hides the others. The columns
// EXTRA7/17 and EXTRA8/18 keep their fixed kinds (whole number, amount).
void pasExtraVeldenToe(CachedDataset& dataset, const QList<ExtraVeld>& velden, bool zichtbaarheid);

// The description a field gets when the user leaves it empty: "EXTRA9" becomes "Extra9".
QString standaardomschrijving(const QString& veldnaam);

// Which entry boxes the extra-fields window offers for a definition, and their ranges.
struct ExtraVeldInvoer
{
    bool lengte = false;
    int maxLengte = 0;
    bool decimalen = false;
    int maxDecimalen = 0;
};
ExtraVeldInvoer invoerVoor(const ExtraVeld& veld);

} // namespace members
