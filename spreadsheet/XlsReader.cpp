/*
 * Reads an Excel 97-2003 .xls file into an XlsWorkbook. XlsReader checks size and signature,
 * compoundfile::readStream extracts the Workbook stream, and XlsParser walks its BIFF8 records.
 * Records steps through the raw stream with bounds checks, and ContinuedData reads values that run
 * on over CONTINUE records. XlsParser first reads the globals (fonts, formats, XFs, the sheet list
 * and the shared strings), then each worksheet in stream order. The cells are gathered into sheets
 * that all share one XlsSheet::Shared holding styles, strings and the date mode. The first
 * inconsistency stops the read with a Dutch reason, which becomes the detail of a UserError.
 */
#include "spreadsheet/XlsReader.h"

#include "spreadsheet/Biff8.h"
#include "spreadsheet/CompoundFile.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// The workbook stream as a sequence of records, every read checked against its end.
class Records
{
public:
    // Keeps a pointer into stream's buffer without copying, so the QByteArray must outlive this
    // object.
    explicit Records(const QByteArray& stream)
        : m_data(reinterpret_cast<const uchar*>(stream.constData())), m_size(stream.size())
    {
    }

    // Header of one record: type and length are the two little-endian 16-bit words before the
    // data.
    struct Record
    {
        quint16 type = 0;
        qsizetype start = 0; // first data byte
        int length = 0;
    };
    // End means the stream ended exactly at a record boundary; Broken means a header or its data
    // runs past the end.
    enum class Next { Ok, End, Broken };

    qsizetype size() const { return m_size; }
    void seek(qsizetype position) { m_position = position; }
    qsizetype position() const { return m_position; }

    // Reads the 4-byte header at the current position and moves past the data only when the whole
    // record lies inside the stream. On Broken the position stays where it was and why is set.
    Next next(Record& r, QString& why)
    {
        if (m_position >= m_size)
            return Next::End;
        if (m_position + 4 > m_size) {
            why = QStringLiteral("de werkmap houdt op midden in een recordkop (positie %1)")
                      .arg(m_position);
            return Next::Broken;
        }
        r.type = u16(m_position);
        r.length = u16(m_position + 2);
        r.start = m_position + 4;
        // Example: a record at position 100 with length 20 uses bytes 104..123, so a size of 124
        // is enough and the next record starts at 124.
        if (r.start + r.length > m_size) {
            why = QStringLiteral("een record van %1 bytes op positie %2 loopt voorbij het einde "
                                 "van de werkmap")
                      .arg(r.length)
                      .arg(m_position);
            return Next::Broken;
        }
        m_position = r.start + r.length;
        return Next::Ok;
    }

    // The type and length of the record at the current position, without moving.
    bool peek(Record& r) const
    {
        // Same checks as next, but a truncated record gives false instead of Broken, so callers
        // collecting CONTINUE records simply stop there.
        if (m_position + 4 > m_size)
            return false;
        r.type = u16(m_position);
        r.length = u16(m_position + 2);
        r.start = m_position + 4;
        return r.start + r.length <= m_size;
    }

    // These raw readers do no bounds checks of their own. Callers must keep at plus the width
    // inside a record already checked by next, peek or need.
    quint8 u8(qsizetype at) const { return m_data[at]; }
    // Little-endian: bytes 0x34 0x12 give 0x1234.
    quint16 u16(qsizetype at) const { return quint16(m_data[at] | (m_data[at + 1] << 8)); }
    quint32 u32(qsizetype at) const { return quint32(u16(at)) | (quint32(u16(at + 2)) << 16); }
    double f64(qsizetype at) const
    {
        // Builds the little-endian bit pattern and copies it into a double with memcpy rather than
        // a pointer cast, which avoids alignment and aliasing problems.
        const quint64 bits = quint64(u32(at)) | (quint64(u32(at + 4)) << 32);
        double v;
        std::memcpy(&v, &bits, 8);
        return v;
    }
    const uchar* data() const { return m_data; }

private:
    const uchar* m_data;
    qsizetype m_size;
    qsizetype m_position = 0;
};

// Data that goes on over CONTINUE records: the shared strings and long formula results. Where
// characters of one string continue, the new record first repeats their width.
class ContinuedData
{
public:
    // The first record's data becomes segment 0; m_offset counts bytes into the current segment.
    ContinuedData(const Records& records, const Records::Record& first) : m_records(records)
    {
        m_segments.push_back({first.start, first.length});
        m_total = first.length;
    }
    // Segments are appended in stream order and read as if each followed the previous one
    // directly.
    void add(const Records::Record& r)
    {
        m_segments.push_back({r.start, r.length});
        m_total += r.length;
    }
    // Total data length over all segments, used to bound counts and reservations.
    qsizetype total() const { return m_total; }

    // Reads count bytes little-endian across segment boundaries; bytes 0x05 0x00 give 5. Returns
    // false when the data runs out, leaving value partly filled.
    bool bytes(int count, quint32& value)
    {
        value = 0;
        for (int i = 0; i < count; ++i) {
            if (!toData())
                return false;
            value |= quint32(m_records.u8(here())) << (8 * i);
            ++m_offset;
        }
        return true;
    }
    // Skips across segments without reading; returns false when the data ends before count bytes.
    bool skip(qint64 count)
    {
        while (count > 0) {
            if (!toData())
                return false;
            const qint64 n = std::min<qint64>(count, current().length - m_offset);
            m_offset += int(n);
            count -= n;
        }
        return true;
    }
    // When a string's characters cross into the next segment, the first byte there is a new flags
    // byte whose bit 0 sets the width for the rest. One string can therefore switch between 8-bit
    // and 16-bit characters.
    bool chars(int count, bool wide, QString& out)
    {
        out.clear();
        // Capped by m_total, so a huge claimed length cannot reserve more than the data could
        // hold.
        out.reserve(std::min<qint64>(count, m_total));
        while (count > 0) {
            if (m_offset >= current().length) {
                if (m_segment + 1 >= m_segments.size())
                    return false;
                ++m_segment;
                m_offset = 0;
                if (current().length < 1)
                    return false;
                wide = (m_records.u8(here()) & 1) != 0;
                ++m_offset;
                continue;
            }
            const int size = wide ? 2 : 1;
            // Example: 5 bytes left with wide characters gives 2 whole characters; after them the
            // odd byte leaves available at 0.
            const int available = (current().length - m_offset) / size;
            if (available == 0)
                return false; // half a character before the record ends
            const int n = std::min(available, count);
            const uchar* p = m_records.data() + here();
            if (wide) {
                for (int i = 0; i < n; ++i)
                    out.append(QChar(char16_t(p[2 * i] | (p[2 * i + 1] << 8))));
            } else {
                // 8-bit characters are taken as code points 0..255.
                for (int i = 0; i < n; ++i)
                    out.append(QChar(char16_t(p[i])));
            }
            m_offset += n * size;
            count -= n;
        }
        return true;
    }

private:
    struct Segment
    {
        qsizetype start;
        int length;
    };
    const Segment& current() const { return m_segments[m_segment]; }
    qsizetype here() const { return current().start + m_offset; }
    // Moves to the next segment when the current one is used up, skipping empty ones; returns
    // false past the last.
    bool toData()
    {
        while (m_offset >= current().length) {
            if (m_segment + 1 >= m_segments.size())
                return false;
            ++m_segment;
            m_offset = 0;
        }
        return true;
    }

    // Borrowed: the Records and its stream must outlive this object.
    const Records& m_records;
    std::vector<Segment> m_segments;
    size_t m_segment = 0;
    int m_offset = 0;
    qsizetype m_total = 0;
};

// Bit 1 set means the upper 30 bits are a signed integer; otherwise they are the high bits of a
// double whose low 32 bits are zero. Bit 0 divides the result by 100. Example: 0xC0E7 holds 12345
// with both bits set, giving 123.45.
double rkToDouble(quint32 rk)
{
    double v;
    if (rk & 2) {
        // The shift of the signed value keeps the sign: 0xFFFFFFFE gives -1.
        v = double(qint32(rk) >> 2);
    } else {
        const quint64 bits = quint64(rk & 0xFFFFFFFCu) << 32;
        std::memcpy(&v, &bits, 8);
    }
    return (rk & 1) ? v / 100 : v;
}

} // namespace

// Reads the records of the workbook stream into sheets; fails on the first thing that is wrong.
class XlsParser
{
public:
    explicit XlsParser(const QByteArray& stream) : m_records(stream) {}

    bool parse(XlsWorkbook& book);
    const QString& why() const { return m_why; }
    bool encrypted() const { return m_encrypted; }

private:
    // offset is the stream position of the sheet's BOF as BOUNDSHEET gives it. hidden is true for
    // any non-zero value in the low two bits of the visibility byte.
    struct SheetEntry
    {
        quint32 offset;
        QString name;
        bool hidden;
    };
    // font and format are the indices stored in the XF record. fill is a standard-palette number,
    // or 0 for no fill.
    struct XfEntry
    {
        int font;
        int format;
        int fill;
    };

    // Keeps only the first reason, so later failures on the way out do not overwrite the specific
    // one.
    bool fail(const QString& why)
    {
        if (m_why.isEmpty())
            m_why = why;
        return false;
    }
    // Checks a record's length before fixed-offset fields are read from it.
    bool need(const Records::Record& r, int length, const char* what)
    {
        if (r.length >= length)
            return true;
        return fail(QStringLiteral("een %1-record is te kort").arg(QLatin1String(what)));
    }
    bool parseGlobals();
    bool parseStrings(const Records::Record& first);
    bool parseSheet(const SheetEntry& entry, XlsSheet& sheet);
    // An in-record string with a 16-bit (or 8-bit) length at `at`, ending before `end`.
    bool inlineString(qsizetype at, qsizetype end, bool shortLength, QString& out);
    // The STRING record after a formula; it may go on in CONTINUE records.
    bool formulaString(const Records::Record& r, QString& out);
    bool addCell(XlsSheet& sheet, quint16 row, quint16 column, quint16 xf, quint8 kind,
                 double number);
    bool addNumber(XlsSheet& sheet, quint16 row, quint16 column, quint16 xf, double value);
    bool addText(XlsSheet& sheet, quint16 row, quint16 column, quint16 xf, const QString& text);

    Records m_records;
    QString m_why;
    bool m_encrypted = false;
    // Number of strings read from the SST. LABELSST indices are checked against this count rather
    // than strings.size(), because addText appends more strings to the same list.
    quint32 m_sstCount = 0;
    // Styles, strings and the date mode that every sheet shares; each sheet gets it at the end of
    // parse.
    std::shared_ptr<XlsSheet::Shared> m_shared = std::make_shared<XlsSheet::Shared>();
    QList<bool> m_boldFonts;
    // Texts from FORMAT records by format index; these win over the built-in formats.
    QHash<int, QString> m_formats;
    QList<XfEntry> m_xfs;
    // Parallel to m_xfs and the styles: whether that XF's number format shows a date.
    QList<bool> m_dateXf;
    QList<SheetEntry> m_sheets;
};

bool XlsParser::parse(XlsWorkbook& book)
{
    if (!parseGlobals())
        return false;
    // Each XF becomes the style at the same index, so a cell's XF number is also its style index.
    for (int i = 0; i < m_xfs.size(); ++i) {
        const XfEntry& xf = m_xfs.at(i);
        XlsStyle style;
        // An index known neither from FORMAT records nor as a built-in gives an empty format.
        style.numberFormat = m_formats.contains(xf.format) ? m_formats.value(xf.format)
                                                           : biff8::builtinFormat(xf.format);
        // "General" is stored as empty, so both forms of the default look the same.
        if (style.numberFormat.compare(u"General", Qt::CaseInsensitive) == 0)
            style.numberFormat.clear();
        style.fill = xf.fill;
        style.bold = m_boldFonts.value(xf.font, false);
        m_shared->styles.append(style);
        m_dateXf.append(biff8::isDateFormat(style.numberFormat));
    }
    // Sheets are read in the order they lie in the stream and may not overlap each other or the
    // globals: sheets that all point at one large sheet would otherwise cost its time and memory
    // once for every one of them.
    std::vector<int> order(size_t(m_sheets.size()));
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = int(i);
    // stable_sort keeps list order for equal offsets; the second of two sheets at one offset then
    // fails the overlap check.
    std::stable_sort(order.begin(), order.end(), [this](int a, int b) {
        return m_sheets.at(a).offset < m_sheets.at(b).offset;
    });
    // Each sheet is stored at its BOUNDSHEET index, so the book keeps the list order even though
    // sheets are read by offset.
    QList<XlsSheet> sheets(m_sheets.size());
    // Starts at the end of the globals, so a sheet offset pointing back into them is refused too.
    qsizetype readUpTo = m_records.position();
    for (int index : order) {
        const SheetEntry& entry = m_sheets.at(index);
        if (qsizetype(entry.offset) < readUpTo)
            return fail(QStringLiteral("blad %1 ligt over de gegevens van een ander deel van de "
                                       "werkmap")
                            .arg(entry.name));
        XlsSheet& sheet = sheets[index];
        sheet.m_name = entry.name;
        sheet.m_hidden = entry.hidden;
        if (!parseSheet(entry, sheet))
            return false;
        // After parseSheet the position is just past the sheet's last EOF, which is the smallest
        // offset the next sheet may have.
        readUpTo = m_records.position();
    }
    // The book is filled only after every sheet has parsed, so a failure leaves it untouched.
    book.sheets = std::move(sheets);
    book.date1904 = m_shared->date1904;
    for (XlsSheet& sheet : book.sheets)
        sheet.m_shared = m_shared;
    return true;
}

bool XlsParser::parseGlobals()
{
    Records::Record r;
    QString why;
    // The first record must be a BIFF8 BOF for the globals substream; otherwise nothing else is
    // read.
    if (m_records.next(r, why) != Records::Next::Ok || r.type != biff8::Bof || r.length < 4)
        return fail(QStringLiteral("de werkmap begint niet met een BOF-record"));
    if (m_records.u16(r.start) != biff8::biff8Version)
        return fail(QStringLiteral("het is geen werkmap van Excel 97 of later (versie %1)")
                        .arg(m_records.u16(r.start), 4, 16, QLatin1Char('0')));
    if (m_records.u16(r.start + 2) != biff8::globalsSubstream)
        return fail(QStringLiteral("de werkmap begint niet met de algemene gegevens"));

    bool sawStrings = false;
    for (;;) {
        switch (m_records.next(r, why)) {
        case Records::Next::End:
            return fail(QStringLiteral("de algemene gegevens van de werkmap houden op zonder "
                                       "EOF-record"));
        case Records::Next::Broken:
            return fail(why);
        case Records::Next::Ok:
            break;
        }
        switch (r.type) {
        case biff8::Eof:
            return true;
        // m_encrypted lets readBytes give the password message instead of the general one.
        case biff8::FilePass:
            m_encrypted = true;
            return fail(QStringLiteral("de werkmap is versleuteld"));
        case biff8::DateMode:
            if (!need(r, 2, "DATEMODE"))
                return false;
            // Any value other than 1 keeps the 1900 system.
            m_shared->date1904 = m_records.u16(r.start) == 1;
            break;
        case biff8::Font:
            if (!need(r, 8, "FONT"))
                return false;
            // Font index 4 does not exist: the fifth FONT record is index 5.
            if (m_boldFonts.size() == 4)
                m_boldFonts.append(false);
            m_boldFonts.append(m_records.u16(r.start + 6) >= 700);
            break;
        case biff8::Format: {
            if (!need(r, 5, "FORMAT"))
                return false;
            QString text;
            // The format text follows the 2-byte format index and has a 16-bit length.
            if (!inlineString(r.start + 2, r.start + r.length, false, text))
                return false;
            m_formats.insert(m_records.u16(r.start), text);
            break;
        }
        case biff8::Xf: {
            if (!need(r, 20, "XF"))
                return false;
            XfEntry xf{m_records.u16(r.start), m_records.u16(r.start + 2), 0};
            // The fill pattern comes from bits 26..31 of the 32-bit value at offset 14, and the
            // colour index from the low 7 bits at offset 18.
            const int pattern = int((m_records.u32(r.start + 14) >> 26) & 0x3F);
            const int colour = m_records.u16(r.start + 18) & 0x7F;
            // Only a patterned fill whose colour lies in the palette range is kept. File index n +
            // paletteOffset becomes palette number n, so 10 becomes 3.
            if (pattern != 0 && colour >= 1 + biff8::paletteOffset &&
                colour <= xls::palette::count + biff8::paletteOffset)
                xf.fill = colour - biff8::paletteOffset;
            m_xfs.append(xf);
            break;
        }
        case biff8::BoundSheet: {
            if (!need(r, 8, "BOUNDSHEET"))
                return false;
            // The sheet type is the byte at offset 5; the name is a string with an 8-bit length at
            // offset 6.
            const quint8 kind = m_records.u8(r.start + 5);
            QString name;
            if (!inlineString(r.start + 6, r.start + r.length, true, name))
                return false;
            // Chart, macro and module sheets hold no cells to read.
            if (kind == 0)
                m_sheets.append(
                    {m_records.u32(r.start), name, (m_records.u8(r.start + 4) & 3) != 0});
            break;
        }
        case biff8::Sst:
            if (sawStrings)
                return fail(QStringLiteral("de werkmap heeft twee tabellen met gedeelde teksten"));
            sawStrings = true;
            if (!parseStrings(r))
                return false;
            break;
        default:
            break;
        }
    }
}

bool XlsParser::parseStrings(const Records::Record& first)
{
    if (!need(first, 8, "SST"))
        return false;
    ContinuedData data(m_records, first);
    Records::Record r;
    // Every CONTINUE record directly after the SST belongs to it and is consumed here, so
    // parseGlobals never sees them.
    while (m_records.peek(r) && r.type == biff8::Continue) {
        data.add(r);
        QString ignored;
        // The record was just peeked: taking it cannot fail.
        (void)m_records.next(r, ignored);
    }
    quint32 total = 0, unique = 0;
    // These reads cannot fail, since need guaranteed 8 bytes in the first segment. Only the unique
    // count is used.
    data.bytes(4, total);
    data.bytes(4, unique);
    // Every string takes at least three bytes, so a count beyond that is a lie, and nothing is
    // reserved for it.
    if (unique > (data.total() - 8) / 3)
        return fail(QStringLiteral("de tabel met gedeelde teksten noemt %1 teksten, meer dan er "
                                   "in passen")
                        .arg(unique));
    m_shared->strings.reserve(unique);
    QString text;
    for (quint32 i = 0; i < unique; ++i) {
        // Each string has a 16-bit length and a flags byte. Flag bit 3 adds a 16-bit run count and
        // bit 2 a 32-bit extra size. The characters follow, then 4 bytes per run and the extra
        // bytes, which are skipped.
        quint32 length = 0, flags = 0, runs = 0, extra = 0;
        bool ok = data.bytes(2, length) && data.bytes(1, flags);
        if (ok && (flags & 0x08))
            ok = data.bytes(2, runs);
        if (ok && (flags & 0x04))
            ok = data.bytes(4, extra);
        ok = ok && data.chars(int(length), (flags & 1) != 0, text) && data.skip(qint64(runs) * 4) &&
             data.skip(extra);
        if (!ok)
            return fail(QStringLiteral("gedeelde tekst %1 van %2 loopt voorbij het einde van zijn "
                                       "tabel")
                            .arg(i + 1)
                            .arg(unique));
        m_shared->strings.append(text);
    }
    m_sstCount = unique;
    return true;
}

bool XlsParser::inlineString(qsizetype at, qsizetype end, bool shortLength, QString& out)
{
    // Example with a 16-bit length: bytes 03 00 00 'a' 'b' 'c' read "abc" and use 2 + 1 + 3 bytes.
    const int lengthSize = shortLength ? 1 : 2;
    if (at + lengthSize + 1 > end)
        return fail(QStringLiteral("een tekst in een record is te kort"));
    const int length = shortLength ? m_records.u8(at) : m_records.u16(at);
    const bool wide = (m_records.u8(at + lengthSize) & 1) != 0;
    const qsizetype begin = at + lengthSize + 1;
    // Inline strings are not followed into CONTINUE records; the whole text must end before end.
    if (begin + qsizetype(length) * (wide ? 2 : 1) > end)
        return fail(
            QStringLiteral("een tekst van %1 tekens loopt voorbij het einde van zijn record")
                .arg(length));
    out.clear();
    out.reserve(length);
    const uchar* p = m_records.data() + begin;
    for (int i = 0; i < length; ++i)
        out.append(QChar(char16_t(wide ? (p[2 * i] | (p[2 * i + 1] << 8)) : p[i])));
    return true;
}

bool XlsParser::formulaString(const Records::Record& r, QString& out)
{
    if (!need(r, 3, "STRING"))
        return false;
    ContinuedData data(m_records, r);
    Records::Record next;
    // Collects the CONTINUE records after the STRING the same way parseStrings does, so the sheet
    // loop skips past them.
    while (m_records.peek(next) && next.type == biff8::Continue) {
        data.add(next);
        QString ignored;
        // The record was just peeked: taking it cannot fail.
        (void)m_records.next(next, ignored);
    }
    quint32 length = 0, flags = 0;
    if (!data.bytes(2, length) || !data.bytes(1, flags) || !data.chars(int(length), flags & 1, out))
        return fail(QStringLiteral("de uitkomst van een formule loopt voorbij het einde van zijn "
                                   "record"));
    return true;
}

// Rows need no check because a 16-bit row is at most 65535, inside maxRows. Columns are stored in
// 8 bits, so 256 and above are refused.
bool XlsParser::addCell(XlsSheet& sheet, quint16 row, quint16 column, quint16 xf, quint8 kind,
                        double number)
{
    if (column >= biff8::maxColumns)
        return fail(QStringLiteral("een cel in kolom %1 valt buiten de 256 kolommen van een blad")
                        .arg(column + 1));
    sheet.m_cells.push_back({number, row, xf, quint8(column), kind});
    return true;
}

// A number becomes a date cell only when its XF has a date format and the value converts to a
// date. Under a date format, 0 and 60 in the 1900 system stay plain numbers.
bool XlsParser::addNumber(XlsSheet& sheet, quint16 row, quint16 column, quint16 xf, double value)
{
    // XF indices past the list count as not a date.
    const bool date = xf < m_dateXf.size() && m_dateXf.at(xf) &&
                      biff8::dateFromSerial(value, m_shared->date1904).has_value();
    return addCell(sheet, row, column, xf, date ? XlsSheet::DateCell : XlsSheet::NumberCell, value);
}

bool XlsParser::addText(XlsSheet& sheet, quint16 row, quint16 column, quint16 xf,
                        const QString& text)
{
    // An empty text makes no cell, just as an empty shared string makes none in LABELSST.
    if (text.isEmpty())
        return true;
    // The text is appended after the SST strings, and the cell's number holds its index in that
    // shared list.
    m_shared->strings.append(text);
    return addCell(sheet, row, column, xf, XlsSheet::TextCell,
                   double(m_shared->strings.size() - 1));
}

bool XlsParser::parseSheet(const SheetEntry& entry, XlsSheet& sheet)
{
    Records::Record r;
    QString why;
    m_records.seek(entry.offset);
    // seek does not check its argument; the offset test rejects a position past the stream before
    // anything is read.
    if (qsizetype(entry.offset) >= m_records.size() ||
        m_records.next(r, why) != Records::Next::Ok || r.type != biff8::Bof || r.length < 4 ||
        m_records.u16(r.start) != biff8::biff8Version)
        return fail(QStringLiteral("blad %1 begint niet waar de werkmap zegt").arg(entry.name));
    if (m_records.u16(r.start + 2) != biff8::worksheetSubstream)
        return fail(QStringLiteral("blad %1 is geen werkblad").arg(entry.name));

    // depth counts open BOF..EOF pairs. The loop ends at the EOF that matches the sheet's own BOF,
    // and records of embedded substreams at depth > 1 are skipped.
    int depth = 1;
    // A formula with a text result is followed by a STRING record holding the text; the cell's
    // position and XF wait here until it comes.
    bool pendingString = false;
    quint16 pendingRow = 0, pendingColumn = 0, pendingXf = 0;
    while (depth > 0) {
        switch (m_records.next(r, why)) {
        case Records::Next::End:
            return fail(QStringLiteral("blad %1 houdt op zonder EOF-record").arg(entry.name));
        case Records::Next::Broken:
            return fail(why);
        case Records::Next::Ok:
            break;
        }
        if (r.type == biff8::Bof) {
            ++depth; // a chart inside the sheet: its records are not cells
            continue;
        }
        if (r.type == biff8::Eof) {
            --depth;
            continue;
        }
        if (depth > 1)
            continue;
        const qsizetype s = r.start;
        switch (r.type) {
        case biff8::LabelSst: {
            if (!need(r, 10, "LABELSST"))
                return false;
            // Row, column and XF fill the first six bytes of every cell record; here the 32-bit
            // SST index follows them.
            const quint32 index = m_records.u32(s + 6);
            if (index >= m_sstCount)
                return fail(
                    QStringLiteral("een cel verwijst naar gedeelde tekst %1, maar er zijn er "
                                   "%2")
                        .arg(index + 1)
                        .arg(m_sstCount));
            if (!m_shared->strings.at(index).isEmpty() &&
                !addCell(sheet, m_records.u16(s), m_records.u16(s + 2), m_records.u16(s + 4),
                         XlsSheet::TextCell, double(index)))
                return false;
            break;
        }
        case biff8::Label:
        // RSTRING is read like LABEL; the formatting runs after its text are not read.
        case biff8::RString: {
            QString text;
            if (!need(r, 9, "LABEL") || !inlineString(s + 6, s + r.length, false, text) ||
                !addText(sheet, m_records.u16(s), m_records.u16(s + 2), m_records.u16(s + 4), text))
                return false;
            break;
        }
        case biff8::Number:
            if (!need(r, 14, "NUMBER") || !addNumber(sheet, m_records.u16(s), m_records.u16(s + 2),
                                                     m_records.u16(s + 4), m_records.f64(s + 6)))
                return false;
            break;
        case biff8::Rk:
            if (!need(r, 10, "RK") ||
                !addNumber(sheet, m_records.u16(s), m_records.u16(s + 2), m_records.u16(s + 4),
                           rkToDouble(m_records.u32(s + 6))))
                return false;
            break;
        case biff8::MulRk: {
            // MULRK holds the row, the first column, 6 bytes per cell (XF and RK), then the last
            // column. Example: length 18 gives count 2, cells at offsets 4 and 10, and the last
            // column at 16.
            const int count = (r.length - 6) / 6;
            if (r.length < 12 || r.length != 6 + 6 * count)
                return fail(QStringLiteral("een MULRK-record heeft een verkeerde lengte"));
            const quint16 row = m_records.u16(s);
            const int first = m_records.u16(s + 2);
            // The trailing last-column field must agree with the first column and the count.
            if (m_records.u16(s + r.length - 2) != first + count - 1)
                return fail(QStringLiteral("een MULRK-record klopt niet met zijn kolommen"));
            for (int i = 0; i < count; ++i) {
                const qsizetype at = s + 4 + 6 * i;
                if (first + i >= biff8::maxColumns)
                    return fail(QStringLiteral("een cel valt buiten de 256 kolommen van een blad"));
                if (!addNumber(sheet, row, quint16(first + i), m_records.u16(at),
                               rkToDouble(m_records.u32(at + 2))))
                    return false;
            }
            break;
        }
        case biff8::BoolErr:
            // A non-zero byte at offset 7 makes an error cell, otherwise a boolean; the byte at
            // offset 6 becomes the cell's number.
            if (!need(r, 8, "BOOLERR") ||
                !addCell(sheet, m_records.u16(s), m_records.u16(s + 2), m_records.u16(s + 4),
                         m_records.u8(s + 7) ? XlsSheet::ErrorCell : XlsSheet::BooleanCell,
                         double(m_records.u8(s + 6))))
                return false;
            break;
        case biff8::Formula: {
            if (!need(r, 20, "FORMULA"))
                return false;
            const quint16 row = m_records.u16(s), column = m_records.u16(s + 2),
                          xf = m_records.u16(s + 4);
            // Any FORMULA drops a text result still waiting, so a STRING is attached to the most
            // recent formula only.
            pendingString = false;
            // 0xFFFF in the last two bytes of the 8-byte result marks a non-number result whose
            // kind is byte 6; otherwise the 8 bytes are a double.
            if (m_records.u16(s + 12) != 0xFFFF) {
                if (!addNumber(sheet, row, column, xf, m_records.f64(s + 6)))
                    return false;
                break;
            }
            const quint8 kind = m_records.u8(s + 6);
            const quint8 value = m_records.u8(s + 8);
            // Kind 0 waits for the next STRING; kinds 1 and 2 become boolean and error cells;
            // other kinds add no cell.
            if (kind == 0) {
                pendingString = true;
                pendingRow = row;
                pendingColumn = column;
                pendingXf = xf;
            } else if ((kind == 1 || kind == 2) &&
                       !addCell(sheet, row, column, xf,
                                kind == 1 ? XlsSheet::BooleanCell : XlsSheet::ErrorCell,
                                double(value))) {
                return false;
            }
            break;
        }
        case biff8::String: {
            // A STRING with no text formula waiting is ignored.
            if (!pendingString)
                break;
            pendingString = false;
            QString text;
            if (!formulaString(r, text) ||
                !addText(sheet, pendingRow, pendingColumn, pendingXf, text))
                return false;
            break;
        }
        default:
            break;
        }
    }

    // Cells in row and column order; a cell given twice keeps its last value.
    auto& cells = sheet.m_cells;
    // stable_sort keeps file order among duplicates, so the loop below lets the later one win.
    std::stable_sort(cells.begin(), cells.end(), [](const auto& a, const auto& b) {
        return std::make_pair(a.row, a.column) < std::make_pair(b.row, b.column);
    });
    size_t kept = 0;
    // Compacts in place, with kept as the write index. Example: (1,A,x),(1,A,y),(2,B,z) becomes
    // (1,A,y),(2,B,z).
    for (size_t i = 0; i < cells.size(); ++i) {
        if (kept > 0 && cells[kept - 1].row == cells[i].row &&
            cells[kept - 1].column == cells[i].column)
            cells[kept - 1] = cells[i];
        else
            cells[kept++] = cells[i];
    }
    cells.resize(kept);
    cells.shrink_to_fit();
    if (!cells.empty()) {
        // Rows come straight from the sorted ends, but columns need the scan because they are
        // sorted only within a row.
        sheet.m_firstRow = cells.front().row;
        sheet.m_lastRow = cells.back().row;
        sheet.m_firstColumn = biff8::maxColumns;
        sheet.m_lastColumn = -1;
        for (const auto& c : cells) {
            sheet.m_firstColumn = std::min<int>(sheet.m_firstColumn, c.column);
            sheet.m_lastColumn = std::max<int>(sheet.m_lastColumn, c.column);
        }
    }
    return true;
}

namespace {

// The message texts hold an @, and the file name is passed separately in param.
UserError failure(const QString& message, const QString& fileName, const QString& detail = {})
{
    UserError e = UserError::text(message, detail);
    e.param = fileName;
    return e;
}

// Picks a detail text for a file without the compound signature: empty, starting like a .xlsx, or
// beginning with '<'.
QString notCompoundReason(const QByteArray& file)
{
    if (file.isEmpty())
        return QStringLiteral("het bestand is leeg");
    if (file.startsWith("PK\x03\x04"))
        return QStringLiteral("het is een .xlsx-bestand (Excel 2007 of later); sla het op als "
                              "Excel 97-2003-werkmap");
    // The first 512 bytes are trimmed and lower-cased, so leading whitespace or an upper-case tag
    // still counts.
    const QByteArray head = file.left(512).trimmed().toLower();
    if (head.startsWith("<"))
        return QStringLiteral("het is een HTML- of XML-bestand met de naam van een werkmap");
    return QStringLiteral("het bestand begint niet met de kenmerkende bytes van een .xls-bestand");
}

} // namespace

QString XlsReader::notValidMessage()
{
    return QStringLiteral("Het bestand @ is geen geldig Excel-bestand (Excel 97-2003, .xls).");
}

QString XlsReader::encryptedMessage()
{
    return QStringLiteral("Het bestand @ is met een wachtwoord beveiligd. Sla het zonder "
                          "wachtwoord op en probeer het opnieuw.");
}

QString XlsReader::unreadableMessage()
{
    return QStringLiteral("Het bestand @ kan niet worden gelezen.");
}

QString XlsReader::tooLargeMessage()
{
    return QStringLiteral("Het bestand @ is te groot om in te lezen (meer dan 128 MB).");
}

Result<XlsWorkbook> XlsReader::read(const QString& path)
{
    const QString fileName = QFileInfo(path).fileName();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return failure(unreadableMessage(), fileName, file.errorString());
    if (file.size() > maxFileSize)
        return failure(tooLargeMessage(), fileName);
    // Reads one byte past the limit, so a file that grew after size() was taken is still caught
    // below.
    const QByteArray bytes = file.read(maxFileSize + 1);
    if (file.error() != QFileDevice::NoError)
        return failure(unreadableMessage(), fileName, file.errorString());
    if (bytes.size() > maxFileSize)
        return failure(tooLargeMessage(), fileName);
    return readBytes(bytes, fileName);
}

Result<XlsWorkbook> XlsReader::readBytes(const QByteArray& file, const QString& fileName)
{
    // Checked again for callers that pass bytes directly.
    if (file.size() > maxFileSize)
        return failure(tooLargeMessage(), fileName);
    if (!compoundfile::hasSignature(file))
        return failure(notValidMessage(), fileName, notCompoundReason(file));
    QString problem;
    // Book is also asked for only so that an Excel 5.0/95 file gets its own message below.
    const auto stream = compoundfile::readStream(
        file, {QStringLiteral("Workbook"), QStringLiteral("Book")}, &problem);
    if (!stream)
        return failure(notValidMessage(), fileName, problem);
    if (stream->name.compare(u"Workbook", Qt::CaseInsensitive) != 0)
        return failure(notValidMessage(), fileName,
                       QStringLiteral("het is een werkmap van Excel 5.0/95; sla het op als Excel "
                                      "97-2003-werkmap"));

    XlsParser parser(stream->data);
    XlsWorkbook book;
    if (!parser.parse(book)) {
        // Encryption gets its own message without detail; every other parse failure passes on the
        // parser's first reason.
        if (parser.encrypted())
            return failure(encryptedMessage(), fileName);
        return failure(notValidMessage(), fileName, parser.why());
    }
    return book;
}

// Reads and parses the whole file, so it costs as much as read.
bool XlsReader::isWorkbook(const QString& path)
{
    return read(path).ok();
}
