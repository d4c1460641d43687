/*
 * Builds an Excel 97-2003 workbook in memory and stores it as a single Workbook stream inside a
 * compound file. Each Sheet keeps its rows as column-sorted cell vectors, while Private holds the
 * shared strings, the styles and the first error. toBytes splits every sheet into parts of at most
 * maxRows rows. It writes each part's substream, counting shared-string references, then the
 * globals (fonts, formats, XFs, sheet list, SST). Finally it patches each BOUNDSHEET with its
 * substream's offset. A recorded error makes toBytes fail instead of writing.
 */
#include "spreadsheet/XlsWriter.h"

#include "core/Formats.h"
#include "spreadsheet/Biff8.h"
#include "spreadsheet/CompoundFile.h"

#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Appends records to a workbook stream, little-endian as the format wants.
class BiffOut
{
public:
    explicit BiffOut(QByteArray& out) : m_out(out) {}

    // Writes the type and a zero length; end() fills in the length, so every begin needs its end
    // before the next begin.
    void begin(quint16 type)
    {
        m_start = m_out.size();
        u16(type);
        u16(0);
    }
    // The length counts only the data, not the four header bytes.
    void end()
    {
        const qsizetype length = m_out.size() - m_start - 4;
        Q_ASSERT(length <= biff8::maxRecordData);
        m_out[m_start + 2] = char(length & 0xFF);
        m_out[m_start + 3] = char((length >> 8) & 0xFF);
    }
    // Bytes in the open record so far, its header included.
    qsizetype recordOffset() const { return m_out.size() - m_start; }
    qsizetype recordData() const { return m_out.size() - m_start - 4; }
    qsizetype position() const { return m_out.size(); }

    // Every writer appends the low bytes first; higher bits than the width are dropped.
    void u8(quint32 v) { m_out.append(char(v & 0xFF)); }
    void u16(quint32 v)
    {
        const char b[2] = {char(v & 0xFF), char((v >> 8) & 0xFF)};
        m_out.append(b, 2);
    }
    void u32(quint32 v)
    {
        const char b[4] = {char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF),
                           char((v >> 24) & 0xFF)};
        m_out.append(b, 4);
    }
    // The double's bits go out as two little-endian 32-bit halves, low half first.
    void f64(double v)
    {
        quint64 bits;
        std::memcpy(&bits, &v, 8);
        u32(quint32(bits & 0xFFFFFFFFu));
        u32(quint32(bits >> 32));
    }
    // Compressed output keeps only the low byte of each character, so callers must check
    // fitsLatin1 first.
    void chars(QStringView text, bool compressed)
    {
        for (QChar c : text) {
            if (compressed)
                u8(c.unicode());
            else
                u16(c.unicode());
        }
    }
    // A string with a 16-bit (XLUnicodeString) or 8-bit (ShortXLUnicodeString) length.
    void unicodeString(const QString& text, bool shortLength)
    {
        // The length counts characters, and the flag byte after it is 0 for one byte per character
        // and 1 for UTF-16.
        const bool compressed = fitsLatin1(text);
        if (shortLength)
            u8(quint32(text.size()));
        else
            u16(quint32(text.size()));
        u8(compressed ? 0 : 1);
        chars(text, compressed);
    }
    void record(quint16 type, std::initializer_list<quint16> words)
    {
        begin(type);
        for (quint16 w : words)
            u16(w);
        end();
    }

    // True for an empty text as well.
    static bool fitsLatin1(QStringView text)
    {
        return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x100; });
    }

private:
    QByteArray& m_out;
    // Where the open record's header starts in m_out.
    qsizetype m_start = 0;
};

// The number as an RK value (four bytes instead of eight) when that loses nothing.
std::optional<quint32> rkValue(double v)
{
    // NaN and infinity have no RK form.
    if (!std::isfinite(v))
        return std::nullopt;
    constexpr double limit = 536870912.0; // 2^29: the 30-bit signed integer of an RK
    // Whole numbers in the 30-bit range: the value goes in bits 2-31 and flags 2 mark an integer.
    // For example, 7 gives (7 << 2) | 2 = 30.
    if (v >= -limit && v < limit && v == std::floor(v))
        return (quint32(qint32(v)) << 2) | 2u;
    // Numbers with at most two decimals are stored as an integer times 100, with flags 3. For
    // example, 1.5 gives 150, and (150 << 2) | 3 = 603, because 150 / 100 reads back as 1.5.
    const double hundred = v * 100;
    if (hundred >= -limit && hundred < limit && hundred == std::floor(hundred) &&
        double(qint32(hundred)) / 100 == v)
        return (quint32(qint32(hundred)) << 2) | 3u;
    quint64 bits;
    std::memcpy(&bits, &v, 8);
    // Otherwise the top 30 bits of the double are kept, which is lossless only when the low 34
    // bits are all zero. Bits 32 and 33 are then zero too, so the flags come out 0.
    if ((bits & 0x3FFFFFFFFull) == 0)
        return quint32(bits >> 32);
    return std::nullopt;
}

// Replaces the characters Excel refuses in sheet names and control characters with "_". It strips
// leading and trailing apostrophes, cuts to the maximum length and trims. An empty result becomes
// "Blad".
QString validSheetName(const QString& name)
{
    QString n = name;
    for (QChar& c : n) {
        if (QStringView(u":\\/?*[]").contains(c) || c.unicode() < 0x20)
            c = u'_';
    }
    while (n.startsWith(u'\''))
        n.remove(0, 1);
    n = n.left(biff8::maxSheetNameLength);
    while (n.endsWith(u'\''))
        n.chop(1);
    n = n.trimmed();
    return n.isEmpty() ? QStringLiteral("Blad") : n;
}

// "Leden (2)": the base name shortened so that the suffix fits in 31 characters.
QString numberedName(const QString& base, int number)
{
    const QString suffix = QStringLiteral(" (%1)").arg(number);
    // The suffix " (2)" is four characters, so with a 31-character limit the base is cut to 27
    // before it is appended.
    return base.left(biff8::maxSheetNameLength - suffix.size()).trimmed() + suffix;
}

} // namespace

struct XlsWriter::Private
{
    // Owned here so that Sheet references handed out by addSheet stay valid as more sheets are
    // added.
    std::vector<std::unique_ptr<Sheet>> sheets;
    // Maps each distinct text to its position in `strings`, so repeated texts share one SST entry.
    QHash<QString, quint32> stringIndex;
    QList<QString> strings;
    // Maps a style to its XF number; `styles` keeps the same styles in XF order.
    QHash<XlsStyle, quint16> styleIndex;
    QList<XlsStyle> styles;
    // Only the first problem is kept; later ones are ignored, and toBytes reports this one.
    QString firstError;

    void fault(const QString& text)
    {
        if (firstError.isEmpty())
            firstError = text;
    }
    quint32 intern(const QString& text)
    {
        const auto it = stringIndex.constFind(text);
        if (it != stringIndex.cend())
            return *it;
        const quint32 index = quint32(strings.size());
        strings.append(text);
        stringIndex.insert(text, index);
        return index;
    }

    // Physical sheets of one logical sheet: its rows and the name in the file.
    struct Part
    {
        const Sheet* sheet;
        QString name;
        int firstRow; // first logical row after the repeated ones
        int endRow;   // one past the last logical row
        // True for every part after the first of a logical sheet; such parts repeat the header
        // rows.
        bool continuation;
    };
    std::vector<Part> layout() const;

    void writeSheet(QByteArray& out, const Part& part, quint32& sharedCount) const;
    void writeGlobals(QByteArray& out, const std::vector<Part>& parts, quint32 sharedCount,
                      std::vector<qsizetype>& sheetOffsetFields) const;
    void writeStrings(BiffOut& b, quint32 sharedCount) const;
};

// One part per sheet, plus one more for each block of rows past maxRows; names are unique without
// regard to case.
std::vector<XlsWriter::Private::Part> XlsWriter::Private::layout() const
{
    std::vector<Part> parts;
    QSet<QString> used;
    // Tries the base name, then "(n)" suffixes upward until a name not yet taken, compared in
    // lower case. A second "Leden" becomes "Leden (2)", and a third, or a continuation of the
    // first, takes the next free number.
    auto claim = [&used](const QString& base, int number) {
        QString name = number == 1 ? base : numberedName(base, number);
        while (used.contains(name.toLower()))
            name = numberedName(base, ++number);
        used.insert(name.toLower());
        return name;
    };
    for (const auto& sheet : sheets) {
        const int rows = sheet->rowCount();
        // At least one row per physical sheet stays free for data, however many rows are repeated.
        const int repeated = std::min(sheet->m_repeatedRows, std::min(rows, biff8::maxRows - 1));
        parts.push_back(
            {sheet.get(), claim(sheet->m_name, 1), 0, std::min(rows, biff8::maxRows), false});
        const int perSheet = biff8::maxRows - repeated;
        int number = 2;
        // Each continuation starts where the previous part ended and holds perSheet logical rows
        // after the repeated header rows.
        for (int start = biff8::maxRows; start < rows; start += perSheet)
            parts.push_back({sheet.get(), claim(sheet->m_name, number++), start,
                             std::min(rows, start + perSheet), true});
    }
    return parts;
}

// sharedCount grows by one for every text cell written, because the SST header needs the total
// number of references.
void XlsWriter::Private::writeSheet(QByteArray& out, const Part& part, quint32& sharedCount) const
{
    const Sheet& sheet = *part.sheet;
    BiffOut b(out);
    b.record(biff8::Bof,
             {biff8::biff8Version, biff8::worksheetSubstream, 0x0DBB, 0x07CC, 0, 0, 0x0006, 0});
    b.record(biff8::DefColWidth, {8});
    for (const auto& [column, width] : sheet.m_widths) {
        // Widths are in characters, clamped to 0-255, and stored in 1/256 of a character; a width
        // of 10 becomes 2560.
        const double units = std::clamp(width, 0.0, 255.0) * 256;
        b.record(biff8::ColInfo, {quint16(column), quint16(column), quint16(std::lround(units)),
                                  quint16(biff8::defaultCellXf), 0, 0});
    }

    // The logical rows this part shows, in order: the repeated header rows on a continuation.
    const int repeated = part.continuation ? std::min(sheet.m_repeatedRows, biff8::maxRows - 1) : 0;
    // Physical rows 0 to repeated-1 show logical rows 0 to repeated-1; the rest map onto the
    // part's own rows from firstRow.
    auto logicalRow = [&](int physical) {
        return physical < repeated ? physical : part.firstRow + physical - repeated;
    };
    const int physicalRows = repeated + (part.endRow - part.firstRow);

    int firstRow = -1, lastRow = -1, firstColumn = biff8::maxColumns, lastColumn = -1;
    for (int r = 0; r < physicalRows; ++r) {
        const auto& cells = sheet.m_rows[size_t(logicalRow(r))];
        if (cells.empty())
            continue;
        if (firstRow < 0)
            firstRow = r;
        lastRow = r;
        // Each row's cells are sorted by column, so the front and back give that row's extent.
        firstColumn = std::min<int>(firstColumn, cells.front().column);
        lastColumn = std::max<int>(lastColumn, cells.back().column);
    }
    b.begin(biff8::Dimensions);
    // A sheet with no cells writes an all-zero range.
    if (firstRow < 0) {
        b.u32(0);
        b.u32(0);
        b.u16(0);
        b.u16(0);
    } else {
        b.u32(quint32(firstRow));
        // The last row and column in DIMENSIONS are one past the used ones.
        b.u32(quint32(lastRow + 1));
        b.u16(quint16(firstColumn));
        b.u16(quint16(lastColumn + 1));
    }
    b.u16(0);
    b.end();

    for (int r = 0; r < physicalRows; ++r) {
        for (const Sheet::Cell& cell : sheet.m_rows[size_t(logicalRow(r))]) {
            switch (cell.kind) {
            case Sheet::TextCell:
                b.begin(biff8::LabelSst);
                // Row numbers are physical, so a continuation counts again from 0.
                b.u16(quint16(r));
                b.u16(cell.column);
                b.u16(cell.xf);
                b.u32(quint32(cell.number));
                b.end();
                ++sharedCount;
                break;
            case Sheet::NumberCell:
                // The four-byte RK record is used when rkValue can store the number without loss;
                // otherwise NUMBER keeps the full double.
                if (const auto rk = rkValue(cell.number)) {
                    b.begin(biff8::Rk);
                    b.u16(quint16(r));
                    b.u16(cell.column);
                    b.u16(cell.xf);
                    b.u32(*rk);
                } else {
                    b.begin(biff8::Number);
                    b.u16(quint16(r));
                    b.u16(cell.column);
                    b.u16(cell.xf);
                    b.f64(cell.number);
                }
                b.end();
                break;
            case Sheet::BooleanCell:
            case Sheet::ErrorCell:
                b.begin(biff8::BoolErr);
                b.u16(quint16(r));
                b.u16(cell.column);
                b.u16(cell.xf);
                // The value byte holds the boolean 0 or 1, or the error code; the next byte tells
                // them apart.
                b.u8(quint32(cell.number));
                b.u8(cell.kind == Sheet::ErrorCell ? 1 : 0);
                b.end();
                break;
            case Sheet::BlankCell:
                b.record(biff8::Blank, {quint16(r), cell.column, cell.xf});
                break;
            }
        }
    }

    // Only the first part of the first sheet is selected.
    const bool first = part.sheet == sheets.front().get() && !part.continuation;
    b.begin(biff8::Window2);
    b.u16(first ? 0x06B6 : 0x00B6); // grid, headers, zeros, outline; the first sheet is selected
    b.u16(0);
    b.u16(0);
    b.u16(0x40);
    b.u16(0);
    b.u16(0);
    b.u16(0);
    b.u32(0);
    b.end();
    b.record(biff8::Eof, {});
}

// Writes the SST and then an EXTSST that points at every perBucket-th string.
void XlsWriter::Private::writeStrings(BiffOut& b, quint32 sharedCount) const
{
    const quint32 unique = quint32(strings.size());
    // Excel finds strings through one bucket per `perBucket` strings, at most 128 buckets.
    const quint32 perBucket = std::max<quint32>(8, (unique + 127) / 128);
    // Each entry is the string's position in the globals stream and its offset within the record,
    // header included.
    std::vector<std::pair<quint32, quint16>> buckets;

    b.begin(biff8::Sst);
    b.u32(sharedCount);
    b.u32(unique);
    for (quint32 i = 0; i < unique; ++i) {
        const QString& s = strings.at(qsizetype(i));
        const bool compressed = BiffOut::fitsLatin1(s);
        const int charSize = compressed ? 1 : 2;
        // The header and the first character stay together in one record.
        if (b.recordData() + 3 + charSize > biff8::maxRecordData) {
            b.end();
            b.begin(biff8::Continue);
        }
        // Taken after a possible CONTINUE, so the bucket points at the record that holds the
        // string's header.
        if (i % perBucket == 0)
            buckets.emplace_back(quint32(b.position()), quint16(b.recordOffset()));
        b.u16(quint32(s.size()));
        b.u8(compressed ? 0 : 1);
        qsizetype done = 0;
        while (done < s.size()) {
            qsizetype room = (biff8::maxRecordData - b.recordData()) / charSize;
            if (room == 0) {
                // Characters go on in a CONTINUE record that starts with their width again.
                b.end();
                b.begin(biff8::Continue);
                b.u8(compressed ? 0 : 1);
                // A new CONTINUE has one byte used for the width flag.
                room = (biff8::maxRecordData - 1) / charSize;
            }
            const qsizetype n = std::min(room, s.size() - done);
            b.chars(QStringView(s).mid(done, n), compressed);
            done += n;
        }
    }
    b.end();

    // EXTSST follows directly after the last SST or CONTINUE record.
    b.begin(biff8::ExtSst);
    b.u16(perBucket);
    for (const auto& [position, offset] : buckets) {
        b.u32(position);
        b.u16(offset);
        b.u16(0);
    }
    b.end();
}

// Writes the globals substream. sheetOffsetFields receives, for each part, where its BOUNDSHEET
// offset sits, so toBytes can fill it in later.
void XlsWriter::Private::writeGlobals(QByteArray& out, const std::vector<Part>& parts,
                                      quint32 sharedCount,
                                      std::vector<qsizetype>& sheetOffsetFields) const
{
    BiffOut b(out);
    b.record(biff8::Bof,
             {biff8::biff8Version, biff8::globalsSubstream, 0x0DBB, 0x07CC, 0, 0, 0x0006, 0});
    b.record(biff8::CodePage, {1200}); // strings are Unicode
    b.record(biff8::Window1, {0x0168, 0x001E, 0x3FCF, 0x2A4E, 0x0038, 0, 0, 1, 0x0258});
    b.record(biff8::DateMode, {0});

    // Fonts 0-3 are the defaults; index 4 is never used, so the bold font is index 5.
    for (int i = 0; i < 5; ++i) {
        b.begin(biff8::Font);
        b.u16(200); // 10 points
        b.u16(0);
        b.u16(0x7FFF);             // automatic colour
        b.u16(i == 4 ? 700 : 400); // weight
        b.u16(0);
        b.u8(0);
        b.u8(0);
        b.u8(0);
        b.u8(0);
        b.unicodeString(QStringLiteral("Arial"), true);
        b.end();
    }

    // Custom formats are numbered from firstUserFormat in the order they first appear in `styles`.
    QHash<QString, int> customFormats;
    auto formatIndex = [&](const QString& format) {
        const int builtin = biff8::builtinFormatIndex(format);
        if (builtin >= 0)
            return builtin;
        // Every custom format was given a number by the loop below before any XF is written, so
        // this lookup always finds one.
        return customFormats.value(format);
    };
    for (const XlsStyle& style : styles) {
        if (biff8::builtinFormatIndex(style.numberFormat) >= 0 ||
            customFormats.contains(style.numberFormat))
            continue;
        // Built-in formats and formats already given a number are skipped, so each custom format
        // gets one FORMAT record.
        const int index = biff8::firstUserFormat + int(customFormats.size());
        customFormats.insert(style.numberFormat, index);
        b.begin(biff8::Format);
        b.u16(quint32(index));
        b.unicodeString(style.numberFormat, false);
        b.end();
    }

    // Writes one XF record with the given font, format, flags and used-attribute bits, and a solid
    // fill when fill is above 0.
    auto xf = [&b](quint16 font, quint16 format, quint16 flags, quint8 used, int fill) {
        b.begin(biff8::Xf);
        b.u16(font);
        b.u16(format);
        b.u16(flags);
        b.u8(0x20); // bottom aligned
        b.u8(0);
        b.u8(0);
        b.u8(used);
        b.u32(0); // no borders
        if (fill > 0) {
            b.u32(1u << 26); // solid pattern
            // The pattern colours pack the foreground index in the low seven bits and the
            // background in the next seven.
            b.u16(quint32(fill + biff8::paletteOffset) | (0x40u << 7));
        } else {
            b.u32(0);
            b.u16(0x40u | (0x41u << 7));
        }
        b.end();
    };
    // XF numbers follow the order of writing: the style XFs first, then the default cell XF at
    // defaultCellXf, then one XF per entry of `styles`. That order matches the numbers xfFor hands
    // out from firstUserXf.
    for (int i = 0; i < biff8::defaultCellXf; ++i)
        xf(0, 0, 0xFFF5, i == 0 ? 0x00 : 0xF4, 0); // style formats, locked
    xf(0, 0, 0x0001, 0x00, 0);                     // the default cell format
    // A cell format that marks every attribute as its own, so no reader takes the style's.
    for (const XlsStyle& style : styles)
        xf(style.bold ? 5 : 0, quint16(formatIndex(style.numberFormat)), 0x0001, 0xFC, style.fill);

    b.begin(biff8::Style);
    b.u16(0x8000); // built-in style "Normal" on format 0
    b.u8(0);
    b.u8(0xFF);
    b.end();

    // One BOUNDSHEET per part, in the same order as the substreams that toBytes appends.
    for (const Part& part : parts) {
        b.begin(biff8::BoundSheet);
        // The offset is not known yet: a zero is written here and toBytes patches the position
        // recorded in the vector.
        sheetOffsetFields.push_back(b.position());
        b.u32(0);
        b.u8(0); // visible
        b.u8(0); // worksheet
        b.unicodeString(part.name, true);
        b.end();
    }

    // The SST comes last in the globals, after the sheets have been written, so sharedCount is
    // complete.
    writeStrings(b, sharedCount);
    b.record(biff8::Eof, {});
}

XlsWriter::XlsWriter() : d(std::make_unique<Private>()) {}

XlsWriter::~XlsWriter() = default;

XlsWriter::Sheet& XlsWriter::addSheet(const QString& name)
{
    // The name is cleaned here; duplicate names are settled later, when the layout is worked out.
    d->sheets.push_back(std::unique_ptr<Sheet>(new Sheet(d.get(), validSheetName(name))));
    return *d->sheets.back();
}

int XlsWriter::sheetCount() const
{
    return int(d->sheets.size());
}

XlsWriter::Sheet& XlsWriter::sheet(int index)
{
    // An index out of range throws std::out_of_range, as std::vector::at does.
    return *d->sheets.at(size_t(index));
}

QStringList XlsWriter::sheetNames() const
{
    QStringList names;
    // The names as they will appear in the file, continuation parts included.
    for (const Private::Part& part : d->layout())
        names.append(part.name);
    return names;
}

Result<QByteArray> XlsWriter::toBytes() const
{
    if (!d->firstError.isEmpty())
        return UserError::text(d->firstError);
    if (d->sheets.empty())
        return UserError::text(QStringLiteral("Een werkmap heeft minstens één blad nodig."));

    // The sheets are written before the globals because the SST needs the count of text references
    // they make.
    const std::vector<Private::Part> parts = d->layout();
    quint32 sharedCount = 0;
    std::vector<QByteArray> sheetStreams(parts.size());
    for (size_t i = 0; i < parts.size(); ++i)
        d->writeSheet(sheetStreams[i], parts[i], sharedCount);

    QByteArray stream;
    std::vector<qsizetype> offsetFields;
    d->writeGlobals(stream, parts, sharedCount, offsetFields);
    qsizetype total = stream.size();
    // Each part starts where the globals and all earlier parts end. With 5,000 bytes of globals
    // and parts of 3,000 and 2,000 bytes, the offsets are 5000 and 8000.
    for (size_t i = 0; i < parts.size(); ++i) {
        // A BOUNDSHEET offset has 32 bits, so a start beyond that range cannot be written.
        if (total > qsizetype(0xFFFFFFFFu))
            return UserError::text(
                QStringLiteral("De werkmap wordt te groot voor een .xls-bestand."));
        const quint32 at = quint32(total);
        for (int k = 0; k < 4; ++k)
            stream[offsetFields[i] + k] = char((at >> (8 * k)) & 0xFF);
        total += sheetStreams[i].size();
    }
    stream.reserve(total);
    // Each part's buffer is released once it is copied, so the whole workbook is not held twice.
    for (QByteArray& s : sheetStreams) {
        stream.append(s);
        s = QByteArray();
    }
    // A workbook stream under 4096 bytes would land in the container's short-stream area,
    // which some spreadsheet programs do not accept for the workbook.
    if (stream.size() < 4096)
        stream.append(QByteArray(4096 - stream.size(), '\0'));

    QString problem;
    auto file = compoundfile::writeSingleStream(QStringLiteral("Workbook"), stream, &problem);
    // The detail from the compound-file writer goes into the error message.
    if (!file)
        return UserError::text(QStringLiteral("De werkmap kan niet worden gemaakt."), problem);
    return *file;
}

Status XlsWriter::save(const QString& path) const
{
    auto bytes = toBytes();
    if (!bytes)
        return bytes.error();
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves an existing file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(*bytes) != bytes->size() || !file.commit()) {
        return UserError::text(QStringLiteral("Het bestand %1 kan niet worden geschreven.")
                                   .arg(QFileInfo(path).fileName()),
                               file.errorString())
            .as(ErrorKind::File);
    }
    return {};
}

XlsWriter::Sheet::Sheet(XlsWriter::Private* owner, QString name)
    : m_owner(owner), m_name(std::move(name))
{
}

// Returns the XF number for a style, adding a new XF the first time a style is seen.
quint16 XlsWriter::Sheet::xfFor(const XlsStyle& style)
{
    // The default style always uses the default cell XF and takes no slot of its own.
    if (style == XlsStyle())
        return biff8::defaultCellXf;
    // A fill outside 0-56 records an error, and the cell falls back to the default XF.
    if (style.fill < 0 || style.fill > xls::palette::count) {
        m_owner->fault(
            QStringLiteral("Kleur %1 bestaat niet in het kleurenpalet (1 tot en met 56).")
                .arg(style.fill));
        return biff8::defaultCellXf;
    }
    const auto it = m_owner->styleIndex.constFind(style);
    if (it != m_owner->styleIndex.cend())
        return *it;
    // 4,000 cell formats is what Excel 97 takes.
    if (m_owner->styles.size() >= 4000) {
        m_owner->fault(QStringLiteral("De werkmap heeft te veel verschillende celopmaken."));
        return biff8::defaultCellXf;
    }
    // New styles are numbered in the order they first appear, from firstUserXf.
    const quint16 xf = quint16(biff8::firstUserXf + m_owner->styles.size());
    m_owner->styles.append(style);
    m_owner->styleIndex.insert(style, xf);
    return xf;
}

// Keeps each row's cells sorted by column and unique per column; a later put on the same cell
// replaces it.
void XlsWriter::Sheet::put(int row, int column, Cell cell)
{
    if (row < 0 || column < 0 || column >= biff8::maxColumns) {
        m_owner->fault(QStringLiteral("Blad %1: kolom %2 valt buiten de 256 kolommen van een "
                                      ".xls-blad.")
                           .arg(m_name)
                           .arg(column + 1));
        return;
    }
    cell.column = quint16(column);
    // Rows grow on demand; rows skipped over stay as empty vectors.
    if (size_t(row) >= m_rows.size())
        m_rows.resize(size_t(row) + 1);
    auto& cells = m_rows[size_t(row)];
    // Filling a row from left to right only ever appends.
    if (cells.empty() || cells.back().column < cell.column) {
        cells.push_back(cell);
        return;
    }
    const auto at = std::lower_bound(cells.begin(), cells.end(), cell.column,
                                     [](const Cell& c, quint16 col) { return c.column < col; });
    if (at != cells.end() && at->column == cell.column)
        *at = cell;
    else
        cells.insert(at, cell);
}

void XlsWriter::Sheet::remove(int row, int column)
{
    if (row < 0 || size_t(row) >= m_rows.size())
        return;
    auto& cells = m_rows[size_t(row)];
    // A row past the stored rows is ignored, and so is a column with no cell.
    const auto at = std::find_if(cells.begin(), cells.end(),
                                 [column](const Cell& c) { return c.column == column; });
    if (at != cells.end())
        cells.erase(at);
}

void XlsWriter::Sheet::setValue(int row, int column, const XlsValue& value, const XlsStyle& style)
{
    switch (value.type()) {
    case XlsValue::Type::Empty:
        // An empty value with a style becomes a blank cell, so the formatting shows; without a
        // style any cell there is removed.
        if (style != XlsStyle())
            setBlank(row, column, style);
        else
            remove(row, column);
        return;
    case XlsValue::Type::Text:
        setText(row, column, value.text(), style);
        return;
    case XlsValue::Type::Number:
        setNumber(row, column, value.number(), style);
        return;
    case XlsValue::Type::Date: {
        XlsStyle s = style;
        // A date without its own format gets the date format, with hh:mm:ss added when it has a
        // time.
        if (s.numberFormat.isEmpty())
            s.numberFormat = value.time().isValid() ? xls::dateFormat + QStringLiteral(" hh:mm:ss")
                                                    : xls::dateFormat;
        const auto serial = biff8::serialFromDate(value.date(), value.time());
        // A date that has no serial is written as its text, with the number format cleared because
        // a date format does not fit text.
        if (!serial) {
            XlsStyle textStyle = style;
            textStyle.numberFormat.clear();
            setText(row, column, value.toString(), textStyle);
            return;
        }
        put(row, column, {*serial, 0, xfFor(s), NumberCell});
        return;
    }
    case XlsValue::Type::Boolean:
        put(row, column, {value.boolean() ? 1.0 : 0.0, 0, xfFor(style), BooleanCell});
        return;
    case XlsValue::Type::Error:
        put(row, column, {double(value.errorCode()), 0, xfFor(style), ErrorCell});
        return;
    }
}

void XlsWriter::Sheet::setText(int row, int column, const QString& text, const XlsStyle& style)
{
    // An empty text is handled as an empty value: a blank cell when styled, otherwise removed.
    if (text.isEmpty()) {
        setValue(row, column, {}, style);
        return;
    }
    // A text that is too long records an error and writes nothing.
    if (text.size() > biff8::maxTextLength) {
        m_owner->fault(QStringLiteral("Blad %1, rij %2: een tekst van %3 tekens past niet in een "
                                      "cel (hoogstens 32.767).")
                           .arg(m_name)
                           .arg(row + 1)
                           .arg(text.size()));
        return;
    }
    put(row, column, {double(m_owner->intern(text)), 0, xfFor(style), TextCell});
}

void XlsWriter::Sheet::setNumber(int row, int column, double value, const XlsStyle& style)
{
    // Code 0x24 is the error that errorText shows as "#NUM!".
    if (!std::isfinite(value)) {
        // A spreadsheet has no infinity or NaN; show what went wrong instead of a wrong number.
        put(row, column, {double(0x24), 0, xfFor(style), ErrorCell});
        return;
    }
    put(row, column, {value, 0, xfFor(style), NumberCell});
}

void XlsWriter::Sheet::setMoney(int row, int column, Money amount, XlsStyle style)
{
    if (style.numberFormat.isEmpty())
        style.numberFormat = xls::moneyFormat;
    // Whole cents become a number of units; 12345 cents is written as 123.45.
    setNumber(row, column, double(amount.cents()) / 100.0, style);
}

void XlsWriter::Sheet::setDate(int row, int column, const QDate& date, XlsStyle style)
{
    // An invalid date leaves the cell blank or removed, as an empty value does.
    if (!date.isValid()) {
        setValue(row, column, {}, style);
        return;
    }
    if (style.numberFormat.isEmpty())
        style.numberFormat = xls::dateFormat;
    setValue(row, column, XlsValue::date(date), style);
}

void XlsWriter::Sheet::setBlank(int row, int column, const XlsStyle& style)
{
    // A blank cell keeps only the XF; its number is ignored when written.
    put(row, column, {0, 0, xfFor(style), BlankCell});
}

void XlsWriter::Sheet::setColumnWidth(int column, double characters)
{
    if (column < 0 || column >= biff8::maxColumns)
        return;
    // Setting a width again for the same column replaces the earlier one.
    for (auto& [c, w] : m_widths) {
        if (c == column) {
            w = characters;
            return;
        }
    }
    m_widths.emplace_back(column, characters);
    // Kept sorted by column, so the COLINFO records come out in column order.
    std::sort(m_widths.begin(), m_widths.end());
}

void XlsWriter::Sheet::setRepeatedRows(int count)
{
    // At least one row per physical sheet stays free for data.
    m_repeatedRows = std::clamp(count, 0, biff8::maxRows - 1);
}
