// The exchange with the federation at volume: an association of N generated members, half of
// them federation members with a change to report. The export and the control of the
// federation's member list, each beside the bare Firebird reads and writes of the same rows and
// the bare reading of the same workbook, in the same run.
//
//   bench_federation [--members N]... [--seed S] [--folder DIR] [--server HOST:DIR] [--out FILE]

#include "bench/MemberBench.h"
#include "core/tpclsysteemvar.h"
#include "federation/FederationControl.h"
#include "federation/FederationExport.h"
#include "federation/TKNLTBExport.h"
#include "spreadsheet/XlsReader.h"
#include "spreadsheet/XlsWriter.h"

namespace {

// An eight-digit federation number that passes the eleven-test, one per member.
qint32 federationNumber(int i)
{
    // Each search begins at 10000000 plus eleven times i modulo 8000000 and climbs one number at a
    // time until elevenTest accepts it. makeFederationMembers passes only even i, so consecutive
    // members start 22 apart: 10000000, 10000022, 10000044. The highest possible start, for i =
    // 7999999, is 97999989, still eight digits.
    for (qint32 n = 10000000 + (i % 8000000) * 11;; ++n)
        if (federation::elevenTest(QString::number(n)))
            return n;
}

// Every other member becomes a federation member with a change to report: the extra fields the
// export needs, and GEWIJZIGD 12.
Result<int> makeFederationMembers(Database& db)
{
    // Every member id in RECORD_ID order, so the loop's index i selects the same members on every
    // run over the same generated register.
    auto ids = db.select({"select RECORD_ID from LEDEN order by RECORD_ID"});
    if (!ids)
        return ids.error();
    // Keyed on RECORD_ID, so a member that already has an EXTLEDEN row gets its fields overwritten
    // rather than a second row.
    auto ext = PreparedStatement::prepare(
        db, QStringLiteral("update or insert into EXTLEDEN (RECORD_ID, EXTRA1, EXTRA3, EXTRA4, "
                           "EXTRA7) values (?, 'NL', '5', '6', ?) matching (RECORD_ID)"));
    if (!ext)
        return ext.error();
    int n = 0;
    // The upserts and the LEDEN update share this one transaction, and both are committed together
    // at the end; an early error return leaves it uncommitted.
    Transaction tx(db);
    // Stepping by two picks indices 0, 2, 4 and so on. With 7 members, indices 0, 2, 4 and 6 get a
    // number and n ends at 4.
    for (int i = 0; i < ids->size(); i += 2) {
        if (auto r = (*ext)->execute({ids->at(i).value(0), federationNumber(i)}); !r)
            return r.error();
        ++n;
    }
    // Marks as federation member with a pending change every member whose EXTLEDEN row has EXTRA7
    // set, the members just numbered among them. GESLACHT is set for the same rows.
    auto members = db.execute({"update LEDEN set BONDSLID = -1, GEWIJZIGD = 12, GESLACHT = 'M' "
                               "where RECORD_ID in (select RECORD_ID from EXTLEDEN where EXTRA7 is "
                               "not null)"});
    if (!members)
        return members.error();
    if (const Status s = tx.commit(); !s)
        return s.error();
    // Counts upserts, not the LEDEN rows the update changed.
    return n;
}

// The federation's list as it would send it: its own headings, every federation member, one in
// ten in another street, and one unknown member for every fifty.
Result<int> writeFederationList(Database& db, const QString& pad)
{
    XlsWriter book;
    XlsWriter::Sheet& sheet = book.addSheet(QStringLiteral("Leden"));
    // Row 0 carries the headings. Their order follows the select's columns 0 to 10, which lets
    // columns 2 to 9 be copied in a plain loop.
    const QStringList headings = {"BONDSNUMMER",
                                  "LIDNUMMER BIJ VERENIGING",
                                  "ACHTERNAAM (LID)",
                                  "VOORLETTERS (LID)",
                                  "TUSSENVOEGSELS (LID)",
                                  "WOONADRES: STRAAT (LID)",
                                  "WOONADRES: HUISNR. (LID)",
                                  "WOONADRES: TOEVOEGING (LID)",
                                  "WOONADRES: POSTCODE (LID)",
                                  "WOONADRES: PLAATS (LID)",
                                  "GEBOORTEDATUM (LID)",
                                  "WOONADRES: LANDCODE (LID)",
                                  "SPEELSTERKTE ENKEL (LID)",
                                  "SPEELSTERKTE DUBBEL (LID)",
                                  "PASTYPE"};
    for (int c = 0; c < headings.size(); ++c)
        sheet.setText(0, c, headings[c]);
    // r is both the count of data rows and their sheet row, one below the headings.
    int r = 0;
    // Takes only numbered members that are not historical (HISTORIE null or 0), in RECORD_ID
    // order, the order makeFederationMembers numbered them in.
    const Status s = db.forEachRow(
        {"select E.EXTRA7, L.LIDNR, L.NAAM, L.VOORLETTERS, L.TUSSENVOEGSEL, L.STRAAT, "
         "L.HUISNUMMER, L.TOEVOEGING, L.POSTCODE, L.PLAATS, L.GEBOREN from LEDEN L join EXTLEDEN "
         "E on E.RECORD_ID = L.RECORD_ID where E.EXTRA7 is not null and coalesce(L.HISTORIE, 0) = "
         "0 order by L.RECORD_ID"},
        [&](const QSqlRecord& row) {
            ++r;
            // On rows 50, 100, 150 and so on, the federation number becomes 99999990 plus r modulo
            // 9, the club number is blank and the surname is Onbekend. Row 50 gets 99999995 and
            // row 100 gets 99999991.
            const bool unknown = r % 50 == 0;
            sheet.setNumber(r, 0, unknown ? 99999990 + r % 9 : row.value(0).toDouble());
            sheet.setText(r, 1, unknown ? QString() : row.value(1).toString().trimmed());
            for (int c = 2; c <= 9; ++c)
                sheet.setText(r, c, row.value(c).toString());
            // This comes after the copy loop so it overwrites the street just copied. Rows 10, 20,
            // 30 and so on then differ from the register, and row 50 is both moved and unknown.
            if (r % 10 == 0)
                sheet.setText(r, 5, QStringLiteral("Andere straat"));
            if (unknown)
                sheet.setText(r, 2, QStringLiteral("Onbekend"));
            sheet.setDate(r, 10, row.value(10).toDate());
            sheet.setText(r, 11, QStringLiteral("NL"));
            sheet.setNumber(r, 12, 5);
            sheet.setNumber(r, 13, 6);
            sheet.setText(r, 14, QStringLiteral("Digitaal"));
            // The callback answers false once r reaches 65535, so that is the highest data row it
            // asks for.
            return r < 65535;
        });
    if (!s)
        return s.error();
    if (const Status w = book.save(pad); !w)
        return w.error();
    // Data rows only; the heading row is not counted.
    return r;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const auto options = bench::start(QStringLiteral("federation"),
                                      "Gebruik: bench_federation [--members N]... [--seed S] "
                                      "[--folder MAP] [--server HOST:MAP] [--out BESTAND]",
                                      true);
    if (!options)
        return 2;
    // The program exits with whatever overGeneratedRegisters returns. It receives the parsed
    // options, the name "bond" and the report title, and calls the lambda below with an open
    // database, the size n and the phase recorder.
    return bench::overGeneratedRegisters(
        *options, QStringLiteral("bond"), QStringLiteral("Federation exchange benchmark"),
        [&](Database& db, int n, bench::Phases& phases) -> QString {
            // Forwards to phases.run, so each call below reads as a phase label and its work. Each
            // work function returns a row count or an error.
            const auto run = [&](const QString& phase, const std::function<Result<int>()>& work) {
                phases.run(phase, work);
            };
            // Paths carry n, so the export folder, the list and the comparison file of each size
            // sit side by side in the scratch folder.
            const QString exportFolder = options->tmp->filePath(QStringLiteral("export-%1").arg(n));
            QDir().mkpath(exportFolder);
            const QString list = options->tmp->filePath(QStringLiteral("bondslijst-%1.xls").arg(n));
            const QString comparisonFile =
                options->tmp->filePath(QStringLiteral("vergelijking-%1.xls").arg(n));

            run(QStringLiteral("fill: half of them federation members, pending"),
                [&] { return makeFederationMembers(db); });

            // The same columns and conditions the export reads, timed bare while the members still
            // carry GEWIJZIGD 12.
            const QString exportSelect = QStringLiteral(
                "select L.RECORD_ID, L.LIDNR, L.NAAM, L.EXTRANAAM, L.TUSSENVOEGSEL, L.VOORLETTERS, "
                "L.STRAAT, L.HUISNUMMER, L.TOEVOEGING, L.POSTCODE, L.PLAATS, L.TELEFOON, "
                "L.TELMOBIEL, "
                "L.GESLACHT, L.GEBOREN, L.EMAIL, L.GEWIJZIGD, E.EXTRA1, E.EXTRA3, E.EXTRA4, "
                "E.EXTRA5, "
                "E.EXTRA7 from LEDEN L left join EXTLEDEN E on E.RECORD_ID = L.RECORD_ID where "
                "L.GEWIJZIGD in (1, 2, 3, 11, 12, 13) and coalesce(L.BONDSLID, 0) <> 0");
            run(QStringLiteral("bare: the export's select, every value read"),
                [&] { return bench::selectBare(db, SqlStatement(exportSelect)); });
            // Runs with the club number fixed at 01234. The count is records written plus records
            // refused.
            run(QStringLiteral("export: checked records, files, pending cleared"),
                [&]() -> Result<int> {
                    federation::ExportOptions exportOptions;
                    exportOptions.folder = exportFolder;
                    exportOptions.associationNumber = QStringLiteral("01234");
                    auto v = federation::exportMembers(db, exportOptions);
                    if (!v)
                        return v.error();
                    return v->written + v->refused;
                });
            // Sets GEWIJZIGD back to 12 for every member with a non-zero BONDSLID, and counts the
            // rows the update changed.
            run(QStringLiteral("bare: one update of the same members' status"),
                [&]() -> Result<int> {
                    auto r = db.execute({"update LEDEN set GEWIJZIGD = 12 where BONDSLID <> 0"});
                    if (!r)
                        return r.error();
                    return *r;
                });

            // The list is built from the register as it stands after the export and the update
            // above.
            run(QStringLiteral("write the federation's list (XlsWriter, not the control)"),
                [&] { return writeFederationList(db, list); });
            // The phase reports the lastRow of the workbook's first sheet.
            run(QStringLiteral("bare: XlsReader reads the list"), [&]() -> Result<int> {
                auto book = XlsReader::read(list);
                if (!book)
                    return book.error();
                return book->sheets.first().lastRow();
            });
            // Reads every column of both tables for all non-historical members, the rows that
            // matching against the register draws on.
            run(QStringLiteral("bare: select of the active members with extra fields"), [&] {
                return bench::selectBare(
                    db, SqlStatement("select * from LEDEN L left join EXTLEDEN E on E.RECORD_ID = "
                                     "L.RECORD_ID where coalesce(L.HISTORIE, 0) = 0"));
            });
            // Declared outside the phases because each phase hands data to the next: reading fills
            // read, matching moves its table into comparison, and saving and the returned line
            // read comparison.
            federation::Comparison comparison;
            members::MemberSheetReader::CheckResult read;
            run(QStringLiteral("control: read and check the list (member spreadsheet reader)"),
                [&]() -> Result<int> {
                    // Builds the reader options from the database and its settings, then reads the
                    // workbook from disk a second time, so this phase times the read as well as
                    // the check.
                    tpclsysteemvar settings(db);
                    auto readerOptions = members::MemberSheetReader::options(db, settings);
                    if (!readerOptions)
                        return readerOptions.error();
                    auto book = XlsReader::read(list);
                    if (!book)
                        return book.error();
                    auto c = members::MemberSheetReader::check(book->sheets.first(), list,
                                                               *readerOptions);
                    if (!c)
                        return c.error();
                    read = std::move(*c);
                    return int(read.table.size());
                });
            run(QStringLiteral("control: match and compare with the register"),
                [&]() -> Result<int> {
                    // Matches the checked table against the register; read.present goes along with
                    // it.
                    auto rows = federation::compareRows(db, read.table, read.present);
                    if (!rows)
                        return rows.error();
                    comparison.rows = std::move(*rows);
                    comparison.rowsInSheet = read.rowsInSheet;
                    comparison.rowsRead = int(read.table.size());
                    // Clears read once its table has been moved out, so the parsed rows are not
                    // held during the saving phase.
                    read = {};
                    return int(comparison.rows.size());
                });
            run(QStringLiteral("control: comparison saved with colours"), [&]() -> Result<int> {
                if (const Status s = federation::saveComparison(comparison, comparisonFile); !s)
                    return s.error();
                return int(comparison.rows.size());
            });
            // The counts of the three control statuses, returned as this size's closing line of
            // text.
            return QStringLiteral("Control outcome: %1 OK, %2 Verschil, %3 Onbekend.\n\n")
                .arg(comparison.count(federation::ControlStatus::OK))
                .arg(comparison.count(federation::ControlStatus::Different))
                .arg(comparison.count(federation::ControlStatus::Unknown));
        });
}
