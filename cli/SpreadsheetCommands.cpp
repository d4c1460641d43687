/*
 * Implements "xls dump", which reads an .xls workbook with XlsReader and needs no session or
 * database. For each sheet, dumpSheet prints a header with the 1-based sheet number, the name, a
 * hidden flag and the used range in A1 notation. It then prints one tab-separated line per cell,
 * giving the address, the type word, the escaped value and any number format, fill or bold.
 * --sheet limits the output to one sheet, chosen by 1-based number or by case-insensitive name.
 */
#include "cli/Cli.h"
#include "spreadsheet/XlsReader.h"

namespace {

const QString dumpUsage = QStringLiteral("Gebruik: tolvane-cli xls dump BESTAND [--sheet N]");

// "A", "Z", "AA", ... "IV".
QString columnName(int column)
{
    // Treats the column as a 0-based number written in bijective base 26. Column 27 starts with
    // c=28: (28-1)%26=1 prepends 'B', then c=(28-1)/26=1 prepends 'A', giving "AB". Column 0 gives
    // "A", 25 gives "Z" and 26 gives "AA". A negative column gives an empty string.
    QString name;
    for (int c = column + 1; c > 0; c = (c - 1) / 26)
        name.prepend(QChar(u'A' + (c - 1) % 26));
    return name;
}

QString typeName(XlsValue::Type type)
{
    switch (type) {
    case XlsValue::Type::Text:
        return QStringLiteral("tekst");
    case XlsValue::Type::Number:
        return QStringLiteral("getal");
    case XlsValue::Type::Date:
        return QStringLiteral("datum");
    case XlsValue::Type::Boolean:
        return QStringLiteral("logisch");
    case XlsValue::Type::Error:
        return QStringLiteral("fout");
    case XlsValue::Type::Empty:
        break;
    }
    // Empty, and any type not listed in the switch, is shown as "leeg".
    return QStringLiteral("leeg");
}

// One cell on one line: line breaks and tabs in a text are shown as \n, \r and \t.
QString escaped(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        switch (c.unicode()) {
        // The backslash itself is doubled, so a text holding a real backslash followed by n stays
        // distinguishable from an escaped line break.
        case '\\':
            out += QStringLiteral("\\\\");
            break;
        case '\n':
            out += QStringLiteral("\\n");
            break;
        case '\r':
            out += QStringLiteral("\\r");
            break;
        case '\t':
            out += QStringLiteral("\\t");
            break;
        default:
            out += c;
        }
    }
    return out;
}

void dumpSheet(QTextStream& out, int number, const XlsSheet& sheet)
{
    out << QStringLiteral("Blad %1: %2").arg(number).arg(sheet.name());
    if (sheet.isHidden())
        out << QStringLiteral(" (verborgen)");
    if (sheet.isEmpty()) {
        out << QStringLiteral(" (leeg)") << Qt::endl;
        return;
    }
    // Rows and columns are 0-based, hence the +1. First column 0, first row 0, last column 2 and
    // last row 9 print as "(A1:C10)".
    out << QStringLiteral(" (%1%2:%3%4)")
               .arg(columnName(sheet.firstColumn()))
               .arg(sheet.firstRow() + 1)
               .arg(columnName(sheet.lastColumn()))
               .arg(sheet.lastRow() + 1)
        << Qt::endl;
    for (int i = 0; i < sheet.cellCount(); ++i) {
        const XlsValue value = sheet.valueAt(i);
        const XlsStyle style = sheet.styleAt(i);
        out << columnName(sheet.columnAt(i)) << sheet.rowAt(i) + 1 << u'\t'
            << typeName(value.type()) << u'\t' << escaped(value.toString());
        // An empty number format and a fill of 0 are left off the line, so only styles that are
        // present appear.
        if (!style.numberFormat.isEmpty())
            out << QStringLiteral("\topmaak=") << style.numberFormat;
        if (style.fill != 0)
            out << QStringLiteral("\tvulling=") << style.fill;
        if (style.bold)
            out << QStringLiteral("\tvet");
        // Cell lines end with a plain '\n', and the stream is flushed once after the loop instead
        // of once per cell.
        out << u'\n';
    }
    out.flush();
}

int runXls(CliContext& ctx, const QStringList& args)
{
    if (args.isEmpty() || args.first() != u"dump")
        return ctx.usage(dumpUsage);
    QString path;
    QString sheetWanted;
    // The first argument that does not start with "--" is the path; a second path or any other
    // option gives the usage.
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args[i] == u"--sheet") {
            if (i + 1 >= args.size())
                return ctx.usage(QStringLiteral("--sheet verwacht een bladnummer of bladnaam."));
            sheetWanted = args[++i];
        } else if (path.isEmpty() && !args[i].startsWith(u"--")) {
            path = args[i];
        } else {
            return ctx.usage(dumpUsage);
        }
    }
    if (path.isEmpty())
        return ctx.usage(dumpUsage);

    auto book = XlsReader::read(path);
    if (!book)
        return ctx.fail(book.error());
    // Without --sheet, every sheet is dumped. A workbook without sheets prints a message and still
    // returns 0.
    if (sheetWanted.isEmpty()) {
        if (book->sheets.isEmpty())
            ctx.out() << QStringLiteral("De werkmap heeft geen werkbladen.") << Qt::endl;
        for (int i = 0; i < book->sheets.size(); ++i)
            dumpSheet(ctx.out(), i + 1, book->sheets.at(i));
        return 0;
    }
    bool isNumber = false;
    // An argument that parses as a number is matched only by position. "2" picks the second sheet,
    // so a sheet whose name is all digits cannot be chosen by name.
    const int number = sheetWanted.toInt(&isNumber);
    for (int i = 0; i < book->sheets.size(); ++i) {
        if ((isNumber && number == i + 1) ||
            (!isNumber &&
             book->sheets.at(i).name().compare(sheetWanted, Qt::CaseInsensitive) == 0)) {
            dumpSheet(ctx.out(), i + 1, book->sheets.at(i));
            return 0;
        }
    }
    // A number outside 1..count, or an unknown name, ends in this failure, which lists the sheets
    // that do exist.
    return ctx.fail(QStringLiteral("De werkmap heeft geen blad %1; er zijn %2 bladen: %3.")
                        .arg(sheetWanted)
                        .arg(book->sheets.size())
                        .arg(book->sheetNames().join(QStringLiteral(", "))));
}

} // namespace

QList<CliCommand> spreadsheetCommands()
{
    return {
        {QStringLiteral("xls"), QStringLiteral("toont de cellen van een Excel-werkmap (.xls)"),
         QStringLiteral(
             "Gebruik:\n"
             "  tolvane-cli xls dump BESTAND [--sheet N]\n\n"
             "Toont per blad het gebruikte bereik en daarna elke cel met een waarde op een\n"
             "eigen regel: cel, soort (tekst, getal, datum, logisch, fout), waarde, en de\n"
             "getalnotatie, vulkleur (paletnummer 1-56) en vet waar die er zijn.\n"
             "--sheet N toont alleen blad N (vanaf 1) of het blad met die naam.\n"
             "Werkt zonder database."),
         runXls},
    };
}
