/*
 * Test helpers drive external spreadsheet programs (a node script using the xlsx package, or
 * headless LibreOffice) and read back what they produce. writeWorkbook turns headings and rows
 * into a legacy .xls through one of the two tools, after the matching *Missing check; a non-empty
 * message means the tool is absent, and toolMissing recognises that message. readCsv and readFods
 * then parse exported CSV or flat-ODS files, so tests can compare cell texts, fills and column
 * widths.
 */
#include "tests/spreadsheet/ExternalTools.h"

#include "tests/support/ScratchDatabase.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>
#include <QXmlStreamReader>

namespace externaltools {

namespace {

QString toolScript()
{
    // The script path is built from the source tree, not the build directory, so tests find it
    // wherever they run.
    return testsupport::sourceDir() + QStringLiteral("/tests/spreadsheet/xlsx-tool.js");
}

} // namespace

QString xlsxMissing()
{
    // Each returned message contains one of the phrases that toolMissing looks for, which lets
    // callers tell a missing tool from a real conversion failure.
    if (QStandardPaths::findExecutable(QStringLiteral("node")).isEmpty())
        return QStringLiteral("node is niet geïnstalleerd (./test.sh installeert het)");
    if (!QFile::exists(testsupport::sourceDir() +
                       QStringLiteral("/tests/node_modules/xlsx/package.json")))
        return QStringLiteral("het npm-pakket xlsx ontbreekt (./test.sh draait npm ci in tests/)");
    return {};
}

QByteArray runXlsxTool(const QStringList& args, QString* error)
{
    QProcess node;
    node.start(QStandardPaths::findExecutable(QStringLiteral("node")),
               QStringList{toolScript()} + args);
    // The script gets two minutes; a timeout, crash or non-zero exit all return an empty array
    // with stderr in error, so callers cannot tell an empty output from a failure by the result
    // alone.
    if (!node.waitForFinished(120000) || node.exitStatus() != QProcess::NormalExit ||
        node.exitCode() != 0) {
        if (error)
            *error = QString::fromUtf8(node.readAllStandardError());
        return {};
    }
    return node.readAllStandardOutput();
}

QString libreOfficeMissing()
{
    if (QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty())
        return QStringLiteral("LibreOffice (soffice) is niet geïnstalleerd (./test.sh installeert "
                              "libreoffice-calc-nogui)");
    return {};
}

bool libreOfficeConvert(const QStringList& files, const QString& target, const QString& outDir,
                        const QString& profileDir, QString* error)
{
    QDir().mkpath(outDir);
    QProcess office;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // HOME and UserInstallation both point at profileDir, so LibreOffice keeps its user profile
    // inside the given directory rather than in the real home directory.
    env.insert(QStringLiteral("HOME"), profileDir);
    office.setProcessEnvironment(env);
    // stdout and stderr are merged so that readAll below captures every message for the error
    // text.
    office.setProcessChannelMode(QProcess::MergedChannels);
    const QStringList args = QStringList{QStringLiteral("-env:UserInstallation=") +
                                             QUrl::fromLocalFile(profileDir).toString(),
                                         QStringLiteral("--headless"),
                                         QStringLiteral("--norestore"),
                                         QStringLiteral("--convert-to"),
                                         target,
                                         QStringLiteral("--outdir"),
                                         outDir} +
                             files;
    office.start(QStandardPaths::findExecutable(QStringLiteral("soffice")), args);
    // LibreOffice gets four minutes; only on timeout is it killed, since a finished process needs
    // no kill.
    const bool done = office.waitForFinished(240000);
    if (!done || office.exitStatus() != QProcess::NormalExit || office.exitCode() != 0) {
        if (!done)
            office.kill();
        if (error)
            *error = QString::fromUtf8(office.readAll());
        return false;
    }
    return true;
}

QString writeWorkbook(const QString& program, const QString& folder, const QString& name,
                      const QStringList& headings, const QList<QVariantList>& rows,
                      QString* failure)
{
    const QDir dir(folder);
    if (program == u"xlsx") {
        if (const QString missing = xlsxMissing(); !missing.isEmpty()) {
            *failure = missing;
            return {};
        }
        // The sheet is an array of arrays whose first row holds the headings. Dates become objects
        // such as {"d": "<ISO date>"} so the script can tell them from plain strings; other values
        // go through QJsonValue::fromVariant.
        QJsonArray sheet{QJsonArray::fromStringList(headings)};
        for (const QVariantList& r : rows) {
            QJsonArray row;
            for (const QVariant& v : r)
                row << (v.typeId() == QMetaType::QDate
                            ? QJsonValue(QJsonObject{{"d", v.toDate().toString(Qt::ISODate)}})
                            : QJsonValue::fromVariant(v));
            sheet << row;
        }
        const QString json = dir.filePath(name + QStringLiteral(".json"));
        QFile file(json);
        if (!file.open(QIODevice::WriteOnly))
            return {};
        file.write(QJsonDocument(QJsonObject{{"sheet", "Leden"}, {"rows", sheet}}).toJson());
        file.close();
        const QString saved = dir.filePath(name + QStringLiteral(".xls"));
        // The script's return value is ignored: success is judged only by whether the .xls file
        // now exists, and failure holds the script's stderr if it failed.
        runXlsxTool({QStringLiteral("aoa"), saved, json}, failure);
        return QFile::exists(saved) ? saved : QString();
    }
    if (const QString missing = libreOfficeMissing(); !missing.isEmpty()) {
        *failure = missing;
        return {};
    }
    // The CSV uses ';' as separator and dates in dd-MM-yyyy form; it is read back by LibreOffice
    // through the infilter options passed with the source file.
    QString csv = headings.join(u';') + u'\n';
    for (const QVariantList& r : rows) {
        QStringList cells;
        for (const QVariant& v : r) {
            QString t = v.typeId() == QMetaType::QDate
                            ? v.toDate().toString(QStringLiteral("dd-MM-yyyy"))
                            : v.toString();
            // A value holding a quote or separator is wrapped in quotes with inner quotes doubled,
            // so a"b becomes "a""b" and x;y becomes "x;y".
            if (t.contains(u'"') || t.contains(u';'))
                t = u'"' + t.replace(u'"', QStringLiteral("\"\"")) + u'"';
            cells << t;
        }
        csv += cells.join(u';') + u'\n';
    }
    const QString source = dir.filePath(name + QStringLiteral(".csv"));
    QFile file(source);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(csv.toUtf8());
    file.close();
    if (!libreOfficeConvert({QStringLiteral("--infilter=CSV:59,34,76,1,,1043"), source},
                            QStringLiteral("xls:MS Excel 97"), dir.filePath(QStringLiteral("lo")),
                            dir.filePath(QStringLiteral("profiel")), failure))
        return {};
    // The converted file sits in the lo subfolder and keeps the CSV's base name with an .xls
    // extension.
    return dir.filePath(QStringLiteral("lo/") + name + QStringLiteral(".xls"));
}

bool toolMissing(const QString& failure)
{
    // Matches the Dutch phrases used in xlsxMissing and libreOfficeMissing; changing either
    // message means changing this check too.
    return failure.contains(u"niet geïnstalleerd") || failure.contains(u"ontbreekt");
}

// Parses comma-separated text with quoted fields; an unreadable file gives an empty list.
QList<QStringList> readCsv(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QString text = QString::fromUtf8(file.readAll());
    QList<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            // Inside quotes a doubled quote is an escaped quote, so "b""c" yields b"c; a single
            // quote ends the quoted part.
            if (c == u'"' && i + 1 < text.size() && text.at(i + 1) == u'"') {
                field += u'"';
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u',') {
            row.append(field);
            field.clear();
        } else if (c == u'\n') {
            row.append(field);
            rows.append(row);
            row.clear();
            field.clear();
        } else if (c != u'\r') {
            field += c;
        }
    }
    // A last line without a newline is still kept, while a trailing newline adds no empty row;
    // a,b\n gives one row of two fields.
    if (!field.isEmpty() || !row.isEmpty()) {
        row.append(field);
        rows.append(row);
    }
    return rows;
}

namespace {

// Converts an ODF length to centimetres, for example 1in gives 2.54 and 15mm gives 1.5; any other
// unit gives 0.
double centimetres(const QString& length)
{
    if (length.endsWith(u"in"))
        return length.chopped(2).toDouble() * 2.54;
    if (length.endsWith(u"cm"))
        return length.chopped(2).toDouble();
    if (length.endsWith(u"mm"))
        return length.chopped(2).toDouble() / 10;
    return 0;
}

} // namespace

// Reads one named sheet from a flat ODS file; an unopenable file gives an empty FodsSheet.
FodsSheet readFods(const QString& path, const QString& sheetName)
{
    FodsSheet sheet;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return sheet;
    QXmlStreamReader xml(&file);
    QHash<QString, QString> styleFill;
    QHash<QString, double> styleWidth;
    QString currentStyle;
    bool inSheet = false;
    // row starts at -1 so the first table-row becomes 0; cell is -1 whenever the reader is not
    // inside a table-cell.
    int row = -1, column = 0, cell = -1;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const auto a = xml.attributes();
            const QStringView name = xml.qualifiedName();
            if (name == u"style:style") {
                // Properties elements that follow are attributed to this style name, so styles
                // must be read before the table that uses them.
                currentStyle = a.value("style:name").toString();
            } else if (name == u"style:table-cell-properties" &&
                       a.hasAttribute("fo:background-color")) {
                // Colours are stored upper-cased, so the TRANSPARENT check and fill comparisons do
                // not depend on case.
                styleFill.insert(currentStyle, a.value("fo:background-color").toString().toUpper());
            } else if (name == u"style:table-column-properties") {
                styleWidth.insert(currentStyle,
                                  centimetres(a.value("style:column-width").toString()));
            } else if (name == u"table:table") {
                inSheet = a.value("table:name") == sheetName;
            } else if (inSheet && name == u"table:table-column") {
                const int repeat = std::max(1, a.value("table:number-columns-repeated").toInt());
                // Repeated columns expand into one width each, capped at 256 entries; unknown
                // styles give width 0.
                for (int i = 0; i < repeat && sheet.columnWidths.size() < 256; ++i)
                    sheet.columnWidths.append(
                        styleWidth.value(a.value("table:style-name").toString()));
            } else if (inSheet && name == u"table:table-row") {
                ++row;
                column = 0;
            } else if (inSheet && name == u"table:table-cell") {
                const int repeat = std::max(1, a.value("table:number-columns-repeated").toInt());
                const QString fill = styleFill.value(a.value("table:style-name").toString());
                for (int i = 0; i < repeat && i < 256; ++i) {
                    if (!fill.isEmpty() && fill != u"TRANSPARENT")
                        sheet.fills.insert({row, column + i}, fill.mid(1));
                }
                // Text of a repeated cell is recorded only at the first column of its run, while
                // column moves past the whole run.
                cell = column;
                column += repeat;
            } else if (inSheet && name == u"text:p" && cell >= 0) {
                // Several paragraphs in one cell are joined with newlines; readElementText
                // consumes the paragraph, including child elements such as spans.
                QString& text = sheet.texts[{row, cell}];
                if (!text.isEmpty())
                    text += u'\n';
                text += xml.readElementText(QXmlStreamReader::IncludeChildElements);
            }
        } else if (xml.isEndElement() && xml.qualifiedName() == u"table:table") {
            inSheet = false;
        } else if (xml.isEndElement() && xml.qualifiedName() == u"table:table-cell") {
            // Resetting cell stops text:p elements outside a cell from being stored.
            cell = -1;
        }
    }
    return sheet;
}

} // namespace externaltools
