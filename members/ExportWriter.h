#pragma once

#include "core/CachedDataset.h"
#include "core/Money.h"
#include "core/Progress.h"
#include "core/Result.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

class Database;

// Turns rows into a file for another program: semicolon-separated text, the program's own XML
// (read back by other installations through the changed-records exchange), fixed-width text or
// a workbook sheet "Export leden". The text files are Windows-1252 with CR LF line ends.
class QIODevice;

namespace dataexport {

// The codes of the "Bestandsformaat" choice.
enum class Format { Csv = 0, Xml = 1, Fixed = 2, Xls = 3 };

// "csv", "xml", "fixed" (or "ascii"/"txt") and "xls"; nothing for anything else.
std::optional<Format> formatFromName(const QString& name);
// ".csv", ".xml", ".txt", ".xls".
QString extension(Format format);
// The save dialog's filter, e.g. "CSV bestanden (*.csv)".
QString fileFilter(Format format);
// The name with the format's extension in place of the one it has.
QString withExtension(const QString& fileName, Format format);

struct Field
{
    QString name;  // the element name in XML
    QString label; // the heading of the sheet
    FieldType type = FieldType::Text;
    int width = 10; // characters of the fixed-width form
};

// A group as the XML form carries it.
struct Group
{
    QString code, contact, trainer, telephone, location1, location2, times, freeField;
    Money contribution;
    int checked = 0;
};

struct Table
{
    QList<Field> fields;
    QList<QList<QVariant>> rows;
    // With groups (XML only): the group codes of each row, and every group.
    bool withGroups = false;
    QList<QStringList> rowGroups;
    QList<Group> groups;
};

// The export text of a value: empty for NULL, trimmed text, dates "dd-mm-yyyy", the amounts
// BEDRAG, BTW, BETAALD and CONTRIBUTIE with thousands separators and two decimals, other
// amounts with two decimals.
QString exportText(const Field& field, const QVariant& value);

// The fields of a dataset that an export takes: the visible ones in the dataset's order, and
// when labels are given only those whose label is among them. `alsoFields` are taken whatever
// the choice (the XML form always carries the payer's IBAN).
QList<Field> fieldsOf(const CachedDataset& dataset, const QStringList& labels = {},
                      const QStringList& alsoFields = {});
// The rows of the dataset (those its filter lets through, in its order) for these fields.
Table tableOf(const CachedDataset& dataset, const QList<Field>& fields);
// The rows of a query, every column taken with its own name.
Result<Table> tableOf(Database& db, const SqlStatement& statement);
// Adds the groups of every row (by RECORD_ID) and the group list, for the XML form.
Status addGroups(Database& db, Table& table, const QList<qint32>& recordIds);

// Writes the file (to a temporary name, then into place); gives the number of rows written.
Result<int> write(const QString& path, Format format, const Table& table,
                  Progress& progress = Progress::none());

// Each form written to a device a piece at a time, so that a large export is never held whole
// in memory; false when the device refused a write. CSV and fixed width in Windows-1252.
bool writeCsv(QIODevice& device, const Table& table);
bool writeFixed(QIODevice& device, const Table& table);
// UTF-16LE with its byte order mark.
bool writeXml(QIODevice& device, const Table& table, Progress& progress = Progress::none());

// What XML 1.0 allows in text, the rest dropped; the five special characters escaped.
QString xmlEscape(const QString& text);

} // namespace dataexport
