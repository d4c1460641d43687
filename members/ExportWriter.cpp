/*
 * Builds a Table of field descriptions and rows, either from the chosen fields of a CachedDataset
 * or from an SQL statement's result, and can add each member's group codes and the group rows to
 * it. It then writes the Table as semicolon-separated CSV, fixed-width text, XML or an XLS sheet.
 * For the text formats, exportText turns each value into text and PieceWriter encodes the text in
 * large pieces. saveStreamed writes through QSaveFile, so the target file is replaced only when
 * the whole export succeeds. write() is the entry point: it reports progress per row and returns
 * the number of rows written.
 */
#include "members/ExportWriter.h"

#include "core/Formats.h"
#include "core/Money.h"
#include "core/Windows1252.h"
#include "spreadsheet/XlsWriter.h"

#include <QFileInfo>
#include <QSaveFile>
#include <QSqlField>
#include <QSqlRecord>

namespace dataexport {

namespace {

bool isThousandsAmount(const QString& name)
{
    // Fields with one of these four names, in any case, are formatted with Money::toString; other
    // money fields use toEntryString.
    const QString n = name.toUpper();
    return n == u"BEDRAG" || n == u"BTW" || n == u"BETAALD" || n == u"CONTRIBUTIE";
}

bool absent(const QVariant& v)
{
    // Invalid, null and empty-text values all count as no value: they give empty text in the text
    // formats and an empty cell in the sheet.
    return !v.isValid() || v.isNull() ||
           (v.typeId() == QMetaType::QString && v.toString().isEmpty());
}

bool xmlAllowed(char32_t c)
{
    // These are the characters XML 1.0 permits; xmlEscape drops every other code point.
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

void element(QString& out, const QString& name, const QString& text)
{
    // Neither the name nor the text is escaped here; callers pass text that is already escaped.
    out += u'<' + name + u'>' + text + QStringLiteral("</") + name + u'>';
}

FieldType typeOf(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::QDate:
        return FieldType::Date;
    case QMetaType::QDateTime:
        return FieldType::DateTime;
    case QMetaType::Int:
    case QMetaType::Short:
        return FieldType::Integer;
    case QMetaType::LongLong:
        return FieldType::BigInt;
    case QMetaType::Double:
        return FieldType::Float;
    default:
        // Money is chosen only when the variant really holds a Money; every other unlisted type is
        // treated as text.
        return v.canConvert<Money>() && v.typeId() == qMetaTypeId<Money>() ? FieldType::Money
                                                                           : FieldType::Text;
    }
}

} // namespace

std::optional<Format> formatFromName(const QString& name)
{
    // The name is trimmed and lowercased; "ascii" and "txt" both select the fixed-width format.
    const QString n = name.trimmed().toLower();
    if (n == u"csv")
        return Format::Csv;
    if (n == u"xml")
        return Format::Xml;
    if (n == u"fixed" || n == u"ascii" || n == u"txt")
        return Format::Fixed;
    if (n == u"xls")
        return Format::Xls;
    return std::nullopt;
}

QString extension(Format format)
{
    switch (format) {
    case Format::Csv:
        return QStringLiteral(".csv");
    case Format::Xml:
        return QStringLiteral(".xml");
    case Format::Fixed:
        return QStringLiteral(".txt");
    case Format::Xls:
        return QStringLiteral(".xls");
    }
    return {};
}

QString fileFilter(Format format)
{
    switch (format) {
    case Format::Csv:
        return QStringLiteral("CSV bestanden (*.csv)");
    case Format::Xml:
        return QStringLiteral("XML bestanden (*.xml)");
    case Format::Fixed:
        return QStringLiteral("Tekst bestanden (*.txt)");
    case Format::Xls:
        return QStringLiteral("Excel bestanden (*.xls)");
    }
    return {};
}

QString withExtension(const QString& fileName, Format format)
{
    if (fileName.isEmpty())
        return fileName;
    // Only the part after the last dot is replaced: "leden.backup.csv" becomes "leden.backup.xml"
    // and "leden" becomes "leden.xml". An empty name stays empty.
    const QFileInfo f(fileName);
    const QString suffix = f.suffix();
    const QString base =
        suffix.isEmpty() ? fileName : fileName.left(fileName.size() - suffix.size() - 1);
    return base + extension(format);
}

QString exportText(const Field& field, const QVariant& value)
{
    if (absent(value))
        return {};
    switch (value.typeId()) {
    case QMetaType::QDate:
        return formats::date(value.toDate());
    case QMetaType::QDateTime:
        return formats::dateTime(value.toDateTime());
    default:
        break;
    }
    // A value is treated as an amount when it holds Money, when its field is typed Money, or when
    // the field has one of the four names. If the variant cannot be read as Money, its trimmed
    // text is parsed; text that does not parse falls through and is written as it is.
    if (value.typeId() == qMetaTypeId<Money>() || field.type == FieldType::Money ||
        isThousandsAmount(field.name)) {
        std::optional<Money> m = Money::fromVariant(value);
        if (!m)
            m = Money::parse(value.toString().trimmed());
        if (m) {
            if (isThousandsAmount(field.name))
                return m->toString();
            return m->toEntryString();
        }
    }
    return value.toString().trimmed();
}

QString xmlEscape(const QString& text)
{
    QString out;
    out.reserve(text.size());
    // Working in UCS-4 keeps surrogate pairs together, so a character above 0xFFFF is kept or
    // dropped as a whole.
    for (char32_t c : text.toUcs4()) {
        if (!xmlAllowed(c))
            continue;
        switch (c) {
        case U'&':
            out += QStringLiteral("&amp;");
            break;
        case U'\'':
            out += QStringLiteral("&apos;");
            break;
        case U'"':
            out += QStringLiteral("&quot;");
            break;
        case U'<':
            out += QStringLiteral("&lt;");
            break;
        case U'>':
            out += QStringLiteral("&gt;");
            break;
        default:
            out += QString::fromUcs4(&c, 1);
        }
    }
    return out;
}

QList<Field> fieldsOf(const CachedDataset& dataset, const QStringList& labels,
                      const QStringList& alsoFields)
{
    QList<Field> out;
    for (const FieldDef& f : dataset.fields()) {
        // A field is taken when it is visible and either no labels were given or its label is
        // among them; the label falls back to the column name. A field named in alsoFields,
        // ignoring case, is added even when hidden. Output keeps the dataset's field order.
        const QString label = f.label.isEmpty() ? f.name : f.label;
        const bool chosen = f.visible && (labels.isEmpty() || labels.contains(label));
        if (!chosen && !alsoFields.contains(f.name, Qt::CaseInsensitive))
            continue;
        // The width is the display width, else the field size, else ten characters.
        int width = f.displayWidth > 0 ? f.displayWidth : f.size;
        if (width <= 0)
            width = f.type == FieldType::Date ? 10 : 10;
        out << Field{f.name, label, f.type, width};
    }
    return out;
}

Table tableOf(const CachedDataset& dataset, const QList<Field>& fields)
{
    Table t;
    t.fields = fields;
    QList<int> columns;
    for (const Field& f : fields)
        columns << dataset.fieldIndex(f.name);
    t.rows.reserve(dataset.recordCount());
    for (int r = 0; r < dataset.recordCount(); ++r) {
        QList<QVariant> row;
        row.reserve(columns.size());
        for (int c : columns)
            row << (c >= 0 ? dataset.valueAt(r, c) : QVariant());
        t.rows << row;
    }
    return t;
}

Result<Table> tableOf(Database& db, const SqlStatement& statement)
{
    Table t;
    bool first = true;
    const Status s = db.forEachRow(statement, [&](const QSqlRecord& r) {
        if (first) {
            // The columns come from the first record and are twelve characters wide. With no rows
            // at all, the table has no fields either.
            for (int c = 0; c < r.count(); ++c)
                t.fields << Field{r.fieldName(c), r.fieldName(c), typeOf(r.value(c)), 12};
            first = false;
        }
        QList<QVariant> row;
        for (int c = 0; c < r.count(); ++c) {
            QVariant v = r.value(c);
            // Decimal columns come as doubles or text; amounts travel as cents.
            if (v.typeId() == QMetaType::Double)
                if (auto m = Money::fromVariant(v))
                    v = QVariant::fromValue(*m);
            row << v;
        }
        t.rows << row;
        return true;
    });
    if (!s)
        return s.error();
    // A column's type comes from its first non-null value, so a null in the first row does not
    // leave the column typed as text.
    for (int c = 0; c < t.fields.size() && !t.rows.isEmpty(); ++c)
        for (const auto& row : t.rows)
            if (!row[c].isNull()) {
                t.fields[c].type = typeOf(row[c]);
                break;
            }
    return t;
}

Status addGroups(Database& db, Table& table, const QList<qint32>& recordIds)
{
    table.withGroups = true;
    QHash<qint32, QStringList> byMember;
    // All memberships are read in one pass and grouped by RECORD_ID.
    if (const Status s = db.forEachRow({"SELECT RECORD_ID, GROEPSCODE FROM GROEPREL"},
                                       [&](const QSqlRecord& r) {
                                           byMember[r.value(0).toInt()] << r.value(1).toString();
                                           return true;
                                       });
        !s)
        return s;
    table.rowGroups.clear();
    // rowGroups follows recordIds position by position, and writeXml pairs entry r with row r, so
    // recordIds must be in row order. A member with no groups gets an empty list.
    for (qint32 id : recordIds)
        table.rowGroups << byMember.value(id);
    table.groups.clear();
    return db.forEachRow({"SELECT GROEPSCODE, CONTACTPRS, TRAINER, TELEFOON, LOCATIE1, LOCATIE2, "
                          "TIJDEN, CONTRIB, VRIJVELD, CHECKED FROM GROEPEN ORDER BY GROEPSCODE"},
                         [&](const QSqlRecord& r) {
                             Group g;
                             g.code = r.value(0).toString();
                             g.contact = r.value(1).toString();
                             g.trainer = r.value(2).toString();
                             g.telephone = r.value(3).toString();
                             g.location1 = r.value(4).toString();
                             g.location2 = r.value(5).toString();
                             g.times = r.value(6).toString();
                             // A contribution that cannot be read as Money becomes an empty Money.
                             g.contribution = Money::fromVariant(r.value(7)).value_or(Money());
                             g.freeField = r.value(8).toString();
                             g.checked = r.value(9).toInt();
                             table.groups << g;
                             return true;
                         });
}

namespace {

// Export text collected a piece at a time and written out in the file's encoding whenever a
// piece is large, so that a large export never holds its whole file in memory twice.
class PieceWriter
{
public:
    enum class Encoding { Windows1252, Utf16 };
    PieceWriter(QIODevice& device, Encoding encoding) : m_device(device), m_encoding(encoding)
    {
        // A byte-order mark comes first, and flush writes each UTF-16 unit low byte first to match
        // it.
        if (encoding == Encoding::Utf16)
            m_ok = write(QByteArray("\xFF\xFE", 2));
    }
    QString& text() { return m_text; }
    // Writes what was collected when it is large (or always); false once a write failed.
    bool flush(bool always = false)
    {
        // Once a write has failed, nothing more is written and false is returned each time. Below
        // kPiece characters the text is held unless always is set.
        if (!m_ok || (!always && m_text.size() < kPiece))
            return m_ok;
        if (m_encoding == Encoding::Windows1252) {
            m_ok = write(cp1252::encode(m_text));
        } else {
            QByteArray bytes(m_text.size() * 2, Qt::Uninitialized);
            char* p = bytes.data();
            for (const QChar ch : std::as_const(m_text)) {
                const char16_t u = ch.unicode();
                *p++ = char(u & 0xFF);
                *p++ = char(u >> 8);
            }
            m_ok = write(bytes);
        }
        m_text.clear();
        return m_ok;
    }

private:
    // 1 << 20 is 1,048,576 UTF-16 units, about 2 MB once encoded as UTF-16.
    static constexpr qsizetype kPiece = 1 << 20;
    // A short write counts as a failure.
    bool write(const QByteArray& bytes) { return m_device.write(bytes) == bytes.size(); }
    QIODevice& m_device;
    Encoding m_encoding;
    QString m_text;
    bool m_ok = true;
};

// Written under a temporary name and put in place whole, or not at all.
template <typename Write> Status saveStreamed(const QString& path, Write write)
{
    // When the write callback returns false, commit() is never reached, and QSaveFile discards the
    // temporary file on destruction, so the old target stays as it was.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || !write(f) || !f.commit())
        return UserError::text(
                   QStringLiteral("Het bestand %1 kan niet worden geschreven.").arg(path),
                   f.errorString())
            .as(ErrorKind::File);
    return {};
}

} // namespace

bool writeCsv(QIODevice& device, const Table& table)
{
    // CSV has no header row, and its text is encoded as Windows-1252.
    PieceWriter w(device, PieceWriter::Encoding::Windows1252);
    QString& out = w.text();
    for (const auto& row : table.rows) {
        for (int c = 0; c < table.fields.size(); ++c) {
            QString t = exportText(table.fields[c], row.value(c));
            // A value that holds the separator, a quote or a line break is quoted, so that
            // the receiving program finds the same columns.
            if (t.contains(u';') || t.contains(u'"') || t.contains(u'\n') || t.contains(u'\r'))
                t = u'"' + t.replace(u'"', QStringLiteral("\"\"")) + u'"';
            if (c > 0)
                out += u';';
            out += t;
        }
        out += QStringLiteral("\r\n");
        // Each row is offered to flush, but bytes are written only once about a megabyte of text
        // has built up.
        if (!w.flush())
            return false;
    }
    return w.flush(true);
}

bool writeFixed(QIODevice& device, const Table& table)
{
    PieceWriter w(device, PieceWriter::Encoding::Windows1252);
    QString& out = w.text();
    for (const auto& row : table.rows) {
        for (int c = 0; c < table.fields.size(); ++c) {
            QString t = exportText(table.fields[c], row.value(c));
            // Line breaks become spaces so that each record stays on one line.
            t.replace(u'\r', u' ').replace(u'\n', u' ');
            const int width = std::max(1, table.fields[c].width);
            // Each value is cut or padded to its width, which is at least one. With width 5,
            // "Amsterdam" becomes "Amste" and "Ede" becomes "Ede  ".
            out += t.left(width).leftJustified(width, u' ');
        }
        out += QStringLiteral("\r\n");
        if (!w.flush())
            return false;
    }
    return w.flush(true);
}

bool writeXml(QIODevice& device, const Table& table, Progress& progress)
{
    PieceWriter w(device, PieceWriter::Encoding::Utf16);
    QString& out = w.text();
    // The declared UTF-16 encoding matches the PieceWriter encoding chosen above.
    out += QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?><LEDEN versie=\"7.8\">");
    element(out, QStringLiteral("RECORDCOUNT"), QString::number(table.rows.size()));
    element(out, QStringLiteral("FIELDCOUNT"), QString::number(table.fields.size()));
    int maxGroups = 0;
    for (int r = 0; r < table.rows.size(); ++r) {
        progress.step(r + 1);
        out += QStringLiteral("<LEDENREGEL>");
        const auto& row = table.rows[r];
        for (int c = 0; c < table.fields.size(); ++c)
            element(out, table.fields[c].name,
                    xmlEscape(exportText(table.fields[c], row.value(c))));
        if (table.withGroups && r < table.rowGroups.size()) {
            const QStringList& g = table.rowGroups[r];
            for (int j = 0; j < g.size(); ++j)
                element(out, QStringLiteral("GROEP%1").arg(j + 1), xmlEscape(g[j]));
            // MAXGROEP, written after the group rows, is the largest number of groups any one
            // member has.
            maxGroups = std::max(maxGroups, int(g.size()));
        }
        out += QStringLiteral("</LEDENREGEL>");
        if (!w.flush())
            return false;
    }
    if (table.withGroups)
        for (const Group& g : table.groups) {
            out += QStringLiteral("<GROEPEN>");
            element(out, QStringLiteral("GROEPSCODE"), xmlEscape(g.code));
            element(out, QStringLiteral("CONTACTPRS"), xmlEscape(g.contact));
            element(out, QStringLiteral("TRAINER"), xmlEscape(g.trainer));
            element(out, QStringLiteral("TELEFOON"), xmlEscape(g.telephone));
            element(out, QStringLiteral("LOCATIE1"), xmlEscape(g.location1));
            element(out, QStringLiteral("LOCATIE2"), xmlEscape(g.location2));
            element(out, QStringLiteral("TIJDEN"), xmlEscape(g.times));
            // Two decimals: a whole number would lose the cents of a contribution.
            element(out, QStringLiteral("CONTRIB"), g.contribution.toPlainString());
            element(out, QStringLiteral("VRIJVELD"), xmlEscape(g.freeField));
            element(out, QStringLiteral("CHECKED"), QString::number(g.checked));
            out += QStringLiteral("</GROEPEN>");
        }
    element(out, QStringLiteral("MAXGROEP"), QString::number(maxGroups));
    out += QStringLiteral("</LEDEN>");
    return w.flush(true);
}

Result<int> write(const QString& path, Format format, const Table& table, Progress& progress)
{
    // An empty path is refused before progress starts, so no progress is started and left open.
    if (path.trimmed().isEmpty())
        return UserError::text(QStringLiteral("Er is geen bestandsnaam opgegeven."))
            .as(ErrorKind::File);
    progress.start(QStringLiteral("Exporteren bestand"), int(table.rows.size()), false);
    Status saved;
    switch (format) {
    case Format::Csv:
        saved = saveStreamed(path, [&](QIODevice& d) { return writeCsv(d, table); });
        break;
    case Format::Fixed:
        saved = saveStreamed(path, [&](QIODevice& d) { return writeFixed(d, table); });
        break;
    case Format::Xml:
        saved = saveStreamed(path, [&](QIODevice& d) { return writeXml(d, table, progress); });
        break;
    case Format::Xls: {
        XlsWriter book;
        XlsWriter::Sheet& sheet = book.addSheet(QStringLiteral("Export leden"));
        // Row 0 holds the labels and repeats on each printed page; data rows are shifted down by
        // one.
        sheet.setRepeatedRows(1);
        for (int c = 0; c < table.fields.size(); ++c)
            sheet.setText(0, c, table.fields[c].label);
        for (int r = 0; r < table.rows.size(); ++r) {
            progress.step(r + 1);
            const auto& row = table.rows[r];
            for (int c = 0; c < table.fields.size(); ++c) {
                const QVariant& v = row.value(c);
                // Absent values leave the cell empty. Money, dates and numeric types get typed
                // cells; everything else, including date-times, is written as trimmed text.
                if (absent(v))
                    continue;
                if (v.typeId() == qMetaTypeId<Money>())
                    sheet.setMoney(r + 1, c, v.value<Money>());
                else if (v.typeId() == QMetaType::QDate)
                    sheet.setDate(r + 1, c, v.toDate());
                else if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::Short ||
                         v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Double)
                    sheet.setNumber(r + 1, c, v.toDouble());
                else
                    sheet.setText(r + 1, c, v.toString().trimmed());
            }
        }
        saved = book.save(path);
        break;
    }
    }
    // Progress is finished whether the save succeeded or failed.
    progress.finish();
    if (!saved)
        return saved.error();
    // On success the row count is returned, including rows whose values were all empty.
    return int(table.rows.size());
}

} // namespace dataexport
