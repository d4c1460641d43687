#pragma once

#include <QDate>
#include <QString>
#include <QTime>
#include <optional>

// The parts of the Excel 97-2003 file format that the reader and the writer share.
namespace biff8 {

// Record types.
enum Record : quint16 {
    Formula = 0x0006,
    Eof = 0x000A,
    FilePass = 0x002F,
    Continue = 0x003C,
    Window1 = 0x003D,
    CodePage = 0x0042,
    DateMode = 0x0022,
    Font = 0x0031,
    DefColWidth = 0x0055,
    ColInfo = 0x007D,
    BoundSheet = 0x0085,
    MulRk = 0x00BD,
    MulBlank = 0x00BE,
    RString = 0x00D6,
    Xf = 0x00E0,
    Sst = 0x00FC,
    LabelSst = 0x00FD,
    ExtSst = 0x00FF,
    Dimensions = 0x0200,
    Blank = 0x0201,
    Number = 0x0203,
    Label = 0x0204,
    BoolErr = 0x0205,
    String = 0x0207,
    Row = 0x0208,
    Window2 = 0x023E,
    Rk = 0x027E,
    Style = 0x0293,
    Format = 0x041E,
    Bof = 0x0809,
};

inline constexpr quint16 biff8Version = 0x0600;
inline constexpr quint16 globalsSubstream = 0x0005;
inline constexpr quint16 worksheetSubstream = 0x0010;
// A record holds at most this many bytes; longer data goes on in CONTINUE records.
inline constexpr int maxRecordData = 8224;
inline constexpr int maxRows = 65536;
inline constexpr int maxColumns = 256;
inline constexpr int maxTextLength = 32767;
inline constexpr int maxSheetNameLength = 31;
// Palette number n of the standard palette is colour index n + 7 in the file.
inline constexpr int paletteOffset = 7;
// Cell formats the writer adds start after the 15 style formats and the default cell format.
inline constexpr int firstUserXf = 16;
inline constexpr int defaultCellXf = 15;
inline constexpr int firstUserFormat = 164;

// The day number of a date in the 1900 date system, which counts 29-02-1900 as a day;
// none before 01-01-1900 or after 31-12-9999.
std::optional<double> serialFromDate(const QDate& date, const QTime& time = {});
// The date (and time of day, invalid when the serial is whole) of a day number; none for numbers
// that are no date (0, 60 in the 1900 system, negative, beyond 9999).
std::optional<std::pair<QDate, QTime>> dateFromSerial(double serial, bool date1904);

// Number formats 0..49 that every workbook knows without a FORMAT record.
QString builtinFormat(int index);
// The built-in index of a format text, or -1.
int builtinFormatIndex(const QString& format);
// Whether a format shows its number as a date or time.
bool isDateFormat(const QString& format);

// The RGB value (0xRRGGBB) of palette number 1..56 of the standard palette.
quint32 paletteRgb(int number);

} // namespace biff8
