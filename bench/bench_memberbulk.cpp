// Members in bulk at volume: N generated members exported in each of the four formats, beside
// the bare read of the same rows; and a workbook of new members (at most 10,000) imported,
// beside bare inserts of the same number of rows, one transaction each.
//
//   bench_memberbulk [--members N]... [--seed S] [--folder DIR] [--server HOST:DIR] [--out FILE]

#include "bench/MemberBench.h"
#include "core/tpclsysteemvar.h"
#include "members/MemberExport.h"
#include "members/MemberSelect.h"
#include "members/MemberSheetReader.h"
#include "members/TdmLeden.h"
#include "spreadsheet/XlsReader.h"
#include "spreadsheet/XlsWorkbook.h"
#include "spreadsheet/XlsWriter.h"

#include <QFileInfo>

namespace {

// New members as an association brings them: own headings, every row different.
Result<int> writeNewMembers(const QString& path, int rows)
{
    // Row 0 holds the headings, and rows 1 to rows hold the members.
    XlsWriter book;
    XlsWriter::Sheet& sheet = book.addSheet(QStringLiteral("Nieuw"));
    const QStringList headings = {"NAAM",     "VOORLETTERS", "STRAAT",     "HUISNUMMER",
                                  "POSTCODE", "PLAATS",      "GEB. DATUM", "GESLACHT",
                                  "IBAN",     "BETAALWIJZE", "LAND"};
    for (int c = 0; c < headings.size(); ++c)
        sheet.setText(0, c, headings[c]);
    for (int r = 1; r <= rows; ++r) {
        sheet.setText(r, 0, QStringLiteral("Nieuwlid%1").arg(r));
        sheet.setText(r, 1, QStringLiteral("N."));
        sheet.setText(r, 2, QStringLiteral("Importweg"));
        sheet.setNumber(r, 3, r);
        // The postcode digits wrap: r = 9001 gives 1000 + 1 = "1001 ZZ".
        sheet.setText(r, 4, QStringLiteral("%1 ZZ").arg(1000 + r % 9000));
        sheet.setText(r, 5, QStringLiteral("Zeist"));
        // Birth dates cycle over 20,000 days from 1950-01-01, and gender alternates with the row's
        // parity. The IBAN and payment method are the same on every row.
        sheet.setDate(r, 6, QDate(1950, 1, 1).addDays(r % 20000));
        sheet.setText(r, 7, r % 2 ? QStringLiteral("M") : QStringLiteral("V"));
        sheet.setText(r, 8, QStringLiteral("NL91ABNA0417164300"));
        sheet.setText(r, 9, QStringLiteral("K"));
        sheet.setText(r, 10, QStringLiteral("Nederland"));
    }
    if (const Status s = book.save(path); !s)
        return s.error();
    return rows;
}

// One transaction per row, with record ids counting down from 2,000,000,000: r = 1 gives
// 1999999999. The name and house number vary with r; the street, postcode and place are fixed.
Result<int> bareInserts(Database& db, int rows)
{
    auto insert = PreparedStatement::prepare(
        db, QStringLiteral("insert into LEDEN (RECORD_ID, NAAM, STRAAT, HUISNUMMER, POSTCODE, "
                           "PLAATS) values (?, ?, 'Kaalweg', ?, '3701 AB', 'Zeist')"));
    if (!insert)
        return insert.error();
    for (int r = 1; r <= rows; ++r) {
        Transaction tx(db);
        if (auto x = (*insert)->execute({2000000000 - r, QStringLiteral("Kaal%1").arg(r), r}); !x)
            return x.error();
        if (const Status s = tx.commit(); !s)
            return s.error();
    }
    return rows;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const auto options = bench::start(QStringLiteral("memberbulk"),
                                      "Gebruik: bench_memberbulk [--members N]... [--seed S] "
                                      "[--folder MAP] [--server HOST:MAP] [--out BESTAND]",
                                      true);
    if (!options)
        return 2;
    // The callback runs once per generated register with its database and size. Its phases follow
    // in the order run here.
    return bench::overGeneratedRegisters(
        *options, QStringLiteral("bulk"), QStringLiteral("Members in bulk benchmark"),
        [&](Database& db, int n, bench::Phases& phases) -> QString {
            const auto run = [&](const QString& phase, const std::function<Result<int>()>& work) {
                phases.run(phase, work);
            };
            tpclsysteemvar settings(db);
            {
                // The member data module exists only for the export phases; the block ends it
                // before the workbook and import phases.
                TdmLeden leden(db, settings);
                run(QStringLiteral("bare: the export's member select, every value read"), [&] {
                    // The bare baseline uses the export's member select ordered by NAAM, and every
                    // value is read.
                    MemberSelect select = members::MaakLedenSelectSQL(db, true);
                    (void)select.setOrder(QStringLiteral("NAAM"));
                    return bench::selectBare(db, select.statement());
                });
                const std::pair<dataexport::Format, const char*> formats[] = {
                    {dataexport::Format::Csv, "csv"},
                    {dataexport::Format::Xml, "xml"},
                    {dataexport::Format::Fixed, "txt"},
                    {dataexport::Format::Xls, "xls"}};
                for (const auto& [format, ext] : formats) {
                    const QString path =
                        options->tmp->filePath(QStringLiteral("leden-%1.%2").arg(n).arg(ext));
                    run(QStringLiteral("export: every member, every visible field, %1").arg(ext),
                        [&]() -> Result<int> {
                            members::MemberExportOptions o;
                            o.format = format;
                            o.path = path;
                            return members::exportMembers(leden, o);
                        });
                    // After each export, the output file's size is added to that phase's note:
                    // 3,145,728 bytes gives ", 3.0 MiB".
                    phases.measures.last().note +=
                        QStringLiteral(", %1 MiB")
                            .arg(QFileInfo(path).size() / 1048576.0, 0, 'f', 1);
                }
            }
            // Import is capped at 10,000 rows; smaller registers import n rows.
            const int newRows = std::min(n, 10000);
            const QString workbook = options->tmp->filePath(QStringLiteral("nieuw-%1.xls").arg(n));
            run(QStringLiteral("write a workbook of new members (XlsWriter)"),
                [&] { return writeNewMembers(workbook, newRows); });
            // The bare single inserts go into the same database before the import, so both phases
            // store the same number of rows.
            run(QStringLiteral("bare: as many single inserts, one transaction each"),
                [&] { return bareInserts(db, newRows); });
            run(QStringLiteral("import: read, check and store the new members"),
                [&]() -> Result<int> {
                    // The reader options come from the database and settings. The workbook written
                    // above is read back and its first sheet imported. The phase reports the count
                    // the import says it stored.
                    auto readerOptions = members::MemberSheetReader::options(db, settings);
                    if (!readerOptions)
                        return readerOptions.error();
                    auto book = XlsReader::read(workbook);
                    if (!book)
                        return book.error();
                    auto r = members::MemberSheetReader::import(db, book->sheets.first(), workbook,
                                                                *readerOptions);
                    if (!r)
                        return r.error();
                    return r->imported;
                });
            return QString();
        });
}
