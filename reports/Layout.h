#pragma once

#include "core/Result.h"
#include "reports/PageMetrics.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class ReportRecords;

// List and label layouts: the rows as stored, what their expressions print, and the geometry of
// a label sheet with its checks.
namespace reports {

// Where the rows of a layout come from: user lists, user labels or the program's own lists.
enum class LayoutSource { Lijsten, Etiketten, SysLijst };

// The geometry of a label sheet, in centimetres.
struct LabelSheet
{
    int banen = 0;         // labels across
    int rijen = 0;         // labels down
    double baanbreed = 0;  // label width
    double tussenvert = 0; // gap between two rows
    double tussenhori = 0; // gap between two columns
    double rijhoogte = 0;  // label height
    double leftmarge = 0;
    double topmarge = 0;
    bool landscape = false;

    bool operator==(const LabelSheet&) const = default;
};

// One row of a layout, whichever table holds it.
struct LayoutRow
{
    QString report;
    int volgnr = 0;
    QString veldnaam; // catalogue entry (not for system lists)
    int letters = 0;
    QString kop; // lists: heading; a bar splits it over two lines
    QString expressie;
    QString veldtype; // "N", "C" or "L"
    bool total = false;
    bool isbedrag = false;
    QString attrib;
    int regel = 0;    // labels: line on the label
    LabelSheet sheet; // labels: the sheet, the same in every row of a layout
};

// What a column or label field prints.
struct LayoutExpression
{
    enum class Kind { Spaces, Field, Text, Counter, FormatVeld };
    Kind kind = Kind::Spaces;
    QString parm; // field name, the fixed text, or the FormatVeld letter

    static LayoutExpression parse(const QString& stored);
    QString tekst() const; // the stored form
};

// The field a "tabel." expression names, as it appears in stored layouts (any case of "tabel").
inline QString fieldExpression(const QString& field)
{
    return QStringLiteral("Tabel.") + field;
}
inline QString formatVeldExpression(QChar letter)
{
    return QStringLiteral("FormatVeld(\"") + letter + QStringLiteral("\")");
}

// A fixed text as stored: a euro sign once stored as character 128 shows as a euro sign again.
QString fixedTextForDisplay(const QString& stored);

// A totalled column is widened to hold its total with thousands separators.
int widenedLetters(int letters);

// Whether an attribute letter is set ("V" bold, "O" underlined, "C" italic, "K" postal barcode).
inline bool hasAttribute(const QString& attrib, QChar letter)
{
    return attrib.contains(letter, Qt::CaseInsensitive);
}

// Composed values of FormatVeld: names in the register's styles and address lines.
QString composedValue(QChar letter, const ReportRecords& records, int row);
// The postal barcode text of a record: postcode, house number and suffix, or empty.
QString kixText(const ReportRecords& records, int row);

// The text of a value of a record: amounts with thousands separators and two decimals (0 and
// none print nothing when `isbedrag`), logical fields "Ja" or nothing, dates "dd-mm-yyyy".
QString fieldText(const ReportRecords& records, int row, const QString& field, bool isbedrag,
                  QChar veldtype);
// What an expression prints for a record (not yet cut or padded).
QString valueText(const LayoutExpression& e, const ReportRecords& records, int row, int teller,
                  int letters, bool isbedrag, QChar veldtype);

// Label sheets. A new layout proposes a sheet filling the printable area: 3 x 5 labels on a
// landscape page, 2 x 8 on a portrait page, no gaps.
LabelSheet defaultLabelSheet(const PageMetrics& page, bool landscape);
// The checks on saving a sheet: "BreedFout" with the paper width when the labels are too wide,
// "HoogteFout" with its height when too high, "BaanRyFout" for no columns or rows.
Status checkLabelSheet(const LabelSheet& vel, const PageMetrics& page);
// The sides ("boven", "onder", "links", "rechts") where labels reach into the strip the
// printer cannot print; empty when they stay inside.
QStringList outsidePrintableArea(const LabelSheet& vel, const PageMetrics& page);

// The checks of a label layout when its dialog closes. The postal barcode field always has 18
// letters: another number is set back and told (`hersteld` holds the old number). The barcode
// must have a line of its own ("KixNotFree") and the label must be at least 5.5 cm wide
// ("BaanTeSmal"); either refusal keeps the dialog open.
struct KixCheck
{
    std::optional<int> restoredFrom;
    std::optional<UserError> error;
};
KixCheck checkKixField(QList<LayoutRow>& rows);
inline constexpr int kixLetters = 18;
inline constexpr double kixMinimumWidth = 5.5;

// Rounds a length down or up to whole hundredths of a centimetre.
double floorToHundredth(double cm);
double ceilToHundredth(double cm);

} // namespace reports
