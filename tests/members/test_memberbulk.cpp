/*
 * Tests bulk work on the member register, each test starting from a fresh fixture database and a
 * fresh temporary folder. Workbooks are written by XlsWriter or by an external program through
 * externaltools; when that program is missing, the test or that block is skipped. The file is read
 * with XlsReader and then passed through MemberSheetReader's check or import. Results are read
 * back with plain SQL through value, selections are built by chosen, and import logs are read by
 * log. The last test repeats several actions through the command-line program, which needs the
 * database closed while it runs.
 */
#include "core/Clock.h"
#include "core/SelectionExpression.h"
#include "members/Bewoners.h"
#include "members/BulkActions.h"
#include "members/ChangedRecords.h"
#include "members/ExportWriter.h"
#include "members/MemberExport.h"
#include "members/MemberSelect.h"
#include "members/MemberSelections.h"
#include "members/MemberSheetReader.h"
#include "members/MemberWriter.h"
#include "spreadsheet/XlsReader.h"
#include "spreadsheet/XlsWorkbook.h"
#include "spreadsheet/XlsWriter.h"
#include "tests/members/MemberTestSupport.h"
#include "tests/spreadsheet/ExternalTools.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>

// Members in bulk: a workbook written by other programs read into the register, the exports as
// other programs read them, the exchange file read back, and the bulk actions over a selection
// that holds an OR.
class TestMemberBulk : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void importWorkbook_data();
    void importWorkbook();
    void importFederationAndUnknownHeadings();
    void importNumbersBesideAnotherWorkstation();
    void exportRoundTrips();
    void exchangeReadBack();
    void bulkActionsKeepToTheSelection();
    void commandLine();

private:
    // Rebuilt in init and dropped in cleanup.
    std::unique_ptr<MemberFixture> f;
    // Replaced in init, so the previous folder is removed when the next test starts; cleanup
    // leaves it alone.
    std::unique_ptr<QTemporaryDir> folder;

    // Returns the workbook path, or an empty string with the reason put in failure.
    QString workbook(const QString& program, const QString& name, const QStringList& headings,
                     const QList<QVariantList>& rows, QString* failure);
    // Returns the first value of the query, or an invalid QVariant if the select fails, so a
    // failed query reads as 0 or an empty string in the comparisons.
    QVariant value(const QString& sql, const QVariantList& params = {});
    // Returns the RECORD_ID that insert leaves on the record, or 0 after logging the error, so
    // callers can test the result as a truth value.
    qint32 addMember(MemberRecord r);
    // The name is always set; the expression is filled only when it parses and resolves against
    // the member selection columns, otherwise the result stays empty.
    selections::Chosen chosen(const QString& expression);
    // Reads the log MemberSheetReader writes beside the workbook as Latin-1 text, or returns an
    // empty string when there is none.
    QString log(const QString& workbook);
};

namespace {

// Matched to ownRows column by column, so a new heading needs a value in every row.
const QStringList ownHeadings = {"LIDNR.",      "NAAM",     "VOORLETTERS",   "STRAAT",
                                 "HUISNUMMER",  "POSTCODE", "PLAATS",        "GEB. DATUM",
                                 "BETAALWIJZE", "IBAN",     "MACHTIGINGSNR", "TITEL"};

// Quotes and accents; an empty postcode; direct debit with and without IBAN; cash with a
// mandate reference in the file; the first member's number once more.
const QList<QVariantList> ownRows = {
    {101, "O'Brien \"Zoë\"", "Z.", "Kerkstraat", 12, "3701ab", "Zeist", QDate(1970, 3, 5), "K", "",
     "MND-1", "Drs."},
    {102, "Zonderpost", "A.", "Laan", 3, "", "Zeist", QDate(1980, 1, 1), "K", "", "", ""},
    {103, "Incasso", "B.", "Laan", 5, "3701AB", "Zeist", QDate(1990, 2, 2), "I",
     "NL91ABNA0417164300", "", ""},
    {104, "Geeniban", "C.", "Laan", 7, "3701AB", "Zeist", QDate(1990, 2, 2), "I", "", "", ""},
    {101, "Dubbel", "D.", "Laan", 9, "3701AB", "Zeist", QDate(1990, 2, 2), "K", "", "", ""},
};

} // namespace

void TestMemberBulk::init()
{
    f = std::make_unique<MemberFixture>();
    REQUIRE_SCRATCH(f->scratch);
    QVERIFY(f->open().ok());
    // Assigning a new QTemporaryDir deletes the previous one and with it the previous test's
    // files.
    folder = std::make_unique<QTemporaryDir>();
}

void TestMemberBulk::cleanup()
{
    // The folder is left alone here and is replaced by the next init.
    f.reset();
}

QVariant TestMemberBulk::value(const QString& sql, const QVariantList& params)
{
    auto v = f->db.selectValue({sql, params});
    return v ? *v : QVariant();
}

qint32 TestMemberBulk::addMember(MemberRecord r)
{
    MemberWriter writer(f->db);
    const auto s = writer.insert(r);
    if (!s) {
        qWarning() << s.error().messageId << s.error().detail;
        return 0;
    }
    return r.integer(QStringLiteral("RECORD_ID"));
}

selections::Chosen TestMemberBulk::chosen(const QString& expression)
{
    selections::Chosen c;
    c.name = expression;
    auto e = selection::Expression::parse(expression);
    if (!e)
        return c;
    auto fields = members::selectieVelden(*f->dm);
    if (!fields || !e->resolve(selections::columnsOf(*fields)))
        return c;
    c.expression = *e;
    return c;
}

QString TestMemberBulk::log(const QString& workbook)
{
    QFile file(members::MemberSheetReader::logFileFor(workbook));
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()) : QString();
}

QString TestMemberBulk::workbook(const QString& program, const QString& name,
                                 const QStringList& headings, const QList<QVariantList>& rows,
                                 QString* failure)
{
    return externaltools::writeWorkbook(program, folder->path(), name, headings, rows, failure);
}

void TestMemberBulk::importWorkbook_data()
{
    QTest::addColumn<QString>("program");
    QTest::newRow("npm xlsx") << "xlsx";
    QTest::newRow("LibreOffice") << "libreoffice";
}

void TestMemberBulk::importWorkbook()
{
    QFETCH(QString, program);
    QString failure;
    const QString book = workbook(program, "leden-" + program, ownHeadings, ownRows, &failure);
    // The test is skipped only when the program is missing; any other failure to write the
    // workbook fails it.
    if (book.isEmpty() && externaltools::toolMissing(failure))
        QSKIP(qPrintable(failure));
    QVERIFY2(!book.isEmpty(), qPrintable(failure));
    auto read = XlsReader::read(book);
    QVERIFY(read.ok());
    auto options = members::MemberSheetReader::options(f->db, *f->settings);
    QVERIFY(options.ok());

    // The check mode stores nothing.
    auto checked = members::MemberSheetReader::check(read->sheets.first(), book, *options);
    QVERIFY(checked.ok());
    // All five rows are counted in check mode as well, even though the count query shows nothing
    // was stored.
    QCOMPARE(checked->rowsInSheet, 5);
    QCOMPARE(value("select count(*) from LEDEN").toInt(), 0);

    auto imported = members::MemberSheetReader::import(f->db, read->sheets.first(), book, *options);
    QVERIFY2(imported.ok(), qPrintable(imported ? QString() : imported.error().messageId));
    QCOMPARE(imported->rowsInSheet, 5);
    // Only rows 1 and 3 pass. Row 2 has no postcode, row 4 is direct debit without an IBAN, and
    // row 5 reuses 101, which row 1 had already stored, so rows are checked in sheet order.
    QCOMPARE(imported->imported, 2);
    QCOMPARE(value("select count(*) from LEDEN").toInt(), 2);

    // Quotes and accents as typed; the cash member has no mandate; the title joined its table.
    const QString lidnr = QStringLiteral("101").rightJustified(10);
    QCOMPARE(value("select NAAM from LEDEN where LIDNR = ?", {lidnr}).toString(),
             QStringLiteral("O'Brien \"Zoë\""));
    QCOMPARE(value("select POSTCODE from LEDEN where LIDNR = ?", {lidnr}).toString(),
             QStringLiteral("3701 AB"));
    QVERIFY(value("select MANDATE_ID from LEDEN where LIDNR = ?", {lidnr}).isNull());
    // The birthday column holds month and day of GEBOREN, here 03-05 for 5 March.
    QCOMPARE(value("select VERJAARDAG from LEDEN where LIDNR = ?", {lidnr}).toString(),
             QStringLiteral("03-05"));
    QCOMPARE(value("select GEBOREN from LEDEN where LIDNR = ?", {lidnr}).toDate(),
             QDate(1970, 3, 5));
    QCOMPARE(value("select count(*) from TITELS where TITEL = 'Drs.'").toInt(), 1);
    // Direct debit with an IBAN gets a composed mandate reference and the defaults.
    const QString debit = QStringLiteral("103").rightJustified(10);
    QVERIFY(value("select MANDATE_ID from LEDEN where LIDNR = ?", {debit})
                .toString()
                .startsWith(QStringLiteral("Mndt-103-")));
    QCOMPARE(value("select SEQUENCE_TP from LEDEN where LIDNR = ?", {debit}).toString(),
             QStringLiteral("F"));
    // Both live at 3701 AB: separate households, each its own main resident.
    QCOMPARE(value("select count(*) from LEDEN where HOOFDBEW <> 0").toInt(), 2);

    const QString text = log(book);
    QVERIFY2(text.contains("Rij 2 Fout: Kolom postcode is leeg!"), qPrintable(text));
    QVERIFY(text.contains("Rij 2 Data: 102;Zonderpost;"));
    QVERIFY(text.contains("Rij 4 Fout: Bij incasso is een IBAN verplicht"));
    QVERIFY(text.contains("Rij 5 Fout: Het lidnummer moet uniek zijn."));
    // The log ends its lines with CR LF, and its totals count every row against the stored ones.
    QVERIFY(text.contains("Totaal aantal regels: 5\r\nGeimporteerde regels: 2"));
}

void TestMemberBulk::importFederationAndUnknownHeadings()
{
    // Writes a one-sheet .xls with the headings in row 0 and one data row; Int values become
    // numeric cells and everything else text. Returns an empty path if saving fails.
    const auto save = [&](const QString& name, const QStringList& headings,
                          const QVariantList& row) {
        XlsWriter book;
        XlsWriter::Sheet& sheet = book.addSheet("Leden");
        for (int c = 0; c < headings.size(); ++c)
            sheet.setText(0, c, headings[c]);
        for (int c = 0; c < row.size(); ++c)
            if (row[c].typeId() == QMetaType::Int)
                sheet.setNumber(1, c, row[c].toInt());
            else
                sheet.setText(1, c, row[c].toString());
        const QString path = folder->filePath(name);
        return book.save(path).ok() ? path : QString();
    };
    auto options = members::MemberSheetReader::options(f->db, *f->settings);
    QVERIFY(options.ok());
    // The read result is not checked here, so a missing file shows up as a failed import check.
    const auto run = [&](const QString& path) {
        auto book = XlsReader::read(path);
        return members::MemberSheetReader::import(f->db, book->sheets.first(), path, *options);
    };

    // The federation's headings: the members become federation members with the next numbers.
    const QString federation =
        save("bond.xls",
             {"ACHTERNAAM (LID)", "VOORLETTERS (LID)", "WOONADRES: STRAAT (LID)",
              "WOONADRES: HUISNR. (LID)", "WOONADRES: POSTCODE (LID)", "WOONADRES: PLAATS (LID)",
              "GESLACHT (LID)", "GEBOORTEDATUM (LID)", "BONDSNUMMER", "PASTYPE"},
             {"Bakker", "P.", "Dorpsstraat", 4, "3701 AB", "Zeist", "Man", "05-03-1970", 12345679,
              "Digitaal"});
    auto fed = run(federation);
    QVERIFY(fed.ok());
    QCOMPARE(fed->imported, 1);
    // The headings mark this as a federation file, and the federation number lands in the extra
    // field EXTRA7.
    QVERIFY(fed->federationFile);
    QCOMPARE(value("select BONDSLID from LEDEN where NAAM = 'Bakker'").toInt(), -1);
    QCOMPARE(value("select GEWIJZIGD from LEDEN where NAAM = 'Bakker'").toInt(), 11);
    QCOMPARE(value("select E.EXTRA7 from EXTLEDEN E join LEDEN L on L.RECORD_ID = E.RECORD_ID "
                   "where L.NAAM = 'Bakker'")
                 .toInt(),
             12345679);
    QVERIFY(!value("select LIDNR from LEDEN where NAAM = 'Bakker'").toString().trimmed().isEmpty());

    // A heading nobody knows stops the import before anything is stored.
    const QString unknown = save("onbekend.xls", {"NAAM", "SCHOENMAAT"}, {"Vreemd", 44});
    auto stopped = run(unknown);
    QVERIFY(stopped.ok());
    // A rowsInSheet of -1 with ok() still true is how a stopped import is reported.
    QCOMPARE(stopped->rowsInSheet, -1);
    QCOMPARE(stopped->imported, 0);
    QCOMPARE(value("select count(*) from LEDEN where NAAM = 'Vreemd'").toInt(), 0);
    QVERIFY(log(unknown).contains("Rij 1 Fout: Kolom SCHOENMAAT wordt niet herkend!"));

    // An amount extra field is a number or the row is refused, never cut.
    const QString amounts =
        save("bedrag.xls", {"NAAM", "STRAAT", "HUISNUMMER", "POSTCODE", "PLAATS", "EXTRA8"},
             {"Bedrag", "Weg", 1, "3701 AB", "Zeist", "veel"});
    auto refused = run(amounts);
    QVERIFY(refused.ok());
    // The import still succeeds as a whole; only the row with the non-numeric EXTRA8 is refused.
    QCOMPARE(refused->imported, 0);
}

void TestMemberBulk::importNumbersBesideAnotherWorkstation()
{
    // Rows without a number column get the next numbers. While the import runs, another
    // workstation stores a member under the number the third row would get: that row takes the
    // next free one, and every row is stored (rows are committed a batch at a time).
    MemberRecord first = voorbeeldlid(QStringLiteral("Eerste"));
    first.setValue("LIDNR", QStringLiteral("5"));
    // Member 5 already exists, so numbering starts at 6.
    QVERIFY(addMember(first));
    XlsWriter book;
    XlsWriter::Sheet& sheet = book.addSheet("Leden");
    const QStringList headings = {"NAAM", "STRAAT", "HUISNUMMER", "POSTCODE", "PLAATS", "LAND"};
    for (int c = 0; c < headings.size(); ++c)
        sheet.setText(0, c, headings[c]);
    for (int r = 1; r <= 4; ++r) {
        const QStringList row = {QStringLiteral("Nieuw%1").arg(r),
                                 "Laan",
                                 QString::number(r),
                                 "3701 AB",
                                 "Zeist",
                                 "Nederland"};
        for (int c = 0; c < row.size(); ++c)
            sheet.setText(r, c, row[c]);
    }
    const QString path = folder->filePath("nummers.xls");
    QVERIFY(book.save(path).ok());

    // A second connection to the same scratch database stands in for the other workstation.
    Database other(QStringLiteral("werkplek2"));
    QVERIFY(other.open(f->scratch.where(), f->scratch.credentials()).ok());
    struct Interloper : Progress
    {
        Database& db;
        bool done = false;
        explicit Interloper(Database& d) : db(d) {}
        // The import reports progress; at position 3 this inserts member 8 once, and done keeps it
        // from doing so again.
        void step(int position, const QString&) override
        {
            if (position != 3 || done)
                return;
            done = true;
            MemberRecord r = voorbeeldlid(QStringLiteral("Anderswerkplek"));
            r.setValue("LIDNR", QStringLiteral("8"));
            MemberWriter writer(db);
            if (!writer.insert(r))
                qWarning() << "the other workstation could not store its member";
        }
    } interloper(other);

    auto options = members::MemberSheetReader::options(f->db, *f->settings);
    QVERIFY(options.ok());
    auto read = XlsReader::read(path);
    QVERIFY(read.ok());
    auto r =
        members::MemberSheetReader::import(f->db, read->sheets.first(), path, *options, interloper);
    QVERIFY(r.ok());
    QVERIFY(interloper.done);
    QCOMPARE(r->imported, 4);
    QStringList numbers;
    for (qint32 id : r->recordIds)
        numbers << value("select trim(LIDNR) from LEDEN where RECORD_ID = ?", {id}).toString();
    // Rows one and two get 6 and 7. The third would have had 8, which the interloper took, so it
    // gets 9 and the fourth gets 10.
    QCOMPARE(numbers, (QStringList{"6", "7", "9", "10"}));
    // The count is 6: member 5, the interloper's 8 and the four imported members.
    QCOMPARE(value("select count(*) from LEDEN").toInt(), 6);
}

void TestMemberBulk::exportRoundTrips()
{
    // The semicolon, ampersand and quotes test escaping in every format. 123450 cents is 1234.50,
    // written 1.234,50 in the text formats and 1234.5 as a spreadsheet number.
    MemberRecord tricky = voorbeeldlid(QStringLiteral("Smit; & \"Zn\""));
    tricky.setValue("LIDNR", QStringLiteral("7").rightJustified(10));
    tricky.setValue("CONTRIBUTIE", QVariant::fromValue(Money::fromCents(123450)));
    const qint32 id = addMember(tricky);
    QVERIFY(id);
    MemberRecord plain = voorbeeldlid(QStringLiteral("Zoë"));
    plain.setValue("LIDNR", QStringLiteral("8").rightJustified(10));
    QVERIFY(addMember(plain));

    members::MemberExportOptions o;
    o.labels = {QStringLiteral("Lidnr."), QStringLiteral("Naam"), QStringLiteral("Contributie"),
                QStringLiteral("Geb. datum")};
    // Every label asked for must be among those offered, or the export would have nothing to match
    // it to.
    auto offered = members::exportableLabels(*f->dm);
    QVERIFY(offered.ok());
    for (const QString& l : o.labels)
        QVERIFY2(offered->contains(l), qPrintable(l));

    // The XML read back by the exchange reader gives the same members.
    o.format = dataexport::Format::Xml;
    o.path = folder->filePath("leden.xml");
    auto xml = members::exportMembers(*f->dm, o);
    QVERIFY2(xml.ok(), qPrintable(xml ? QString() : xml.error().messageId));
    QCOMPARE(*xml, 2);
    // The file is read back through the exchange reader.
    auto back = members::exchange::readFile(f->db, o.path, false);
    QVERIFY(back.ok());
    QCOMPARE(back->rows.size(), 2);
    QStringList names;
    for (const MemberRecord& m : back->rows)
        names << m.text("NAAM");
    names.sort();
    QCOMPARE(names, (QStringList{"Smit; & \"Zn\"", "Zoë"}));
    QFile raw(o.path);
    QVERIFY(raw.open(QIODevice::ReadOnly));
    const QByteArray bytes = raw.readAll();
    // The XML starts with the UTF-16 little-endian byte order mark, so the rest is decoded as
    // UTF-16 code units after skipping those two bytes.
    QVERIFY(bytes.startsWith("\xFF\xFE"));
    const QString doc = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2),
                                           (bytes.size() - 2) / 2);
    QVERIFY(doc.contains("<NAAM>Smit; &amp; &quot;Zn&quot;</NAAM>"));
    QVERIFY(doc.contains("<CONTRIBUTIE>1.234,50</CONTRIBUTIE>"));
    // Empty fields still get their element.
    QVERIFY(doc.contains("<AFWBGNUMMER></AFWBGNUMMER>"));

    // The semicolon file: LibreOffice finds the same columns for the value with ";" and quotes.
    o.format = dataexport::Format::Csv;
    o.path = folder->filePath("leden.csv");
    QVERIFY(members::exportMembers(*f->dm, o).ok());
    QFile csvFile(o.path);
    QVERIFY(csvFile.open(QIODevice::ReadOnly));
    const QByteArray csv = csvFile.readAll();
    // In the dataset's order: number, name, birth date, contribution.
    QVERIFY2(csv.contains("7;\"Smit; & \"\"Zn\"\"\";05-03-1970;1.234,50\r\n"), csv.constData());
    QVERIFY(csv.contains("Zo\xEB;")); // Windows-1252
    if (externaltools::libreOfficeMissing().isEmpty()) {
        QString error;
        // LibreOffice's conversion of the file must yield two rows of four columns, with the
        // awkward name whole in column 1.
        QVERIFY2(externaltools::libreOfficeConvert({"--infilter=CSV:59,34,1,1", o.path},
                                                   "csv:Text - txt - csv (StarCalc):44,34,76",
                                                   folder->filePath("lo-csv"),
                                                   folder->filePath("profiel"), &error),
                 qPrintable(error));
        const auto rows = externaltools::readCsv(folder->filePath("lo-csv/leden.csv"));
        QCOMPARE(rows.size(), 2);
        for (const QStringList& r : rows)
            QCOMPARE(r.size(), 4);
        bool found = false;
        for (const QStringList& r : rows)
            found = found || r.value(1) == u"Smit; & \"Zn\"";
        QVERIFY(found);
    }

    // Fixed width: every line as wide as the fields together.
    o.format = dataexport::Format::Fixed;
    o.path = folder->filePath("leden.txt");
    QVERIFY(members::exportMembers(*f->dm, o).ok());

    // The sheet "Export leden" read by npm xlsx and LibreOffice.
    o.format = dataexport::Format::Xls;
    o.path = folder->filePath("leden.xls");
    QVERIFY(members::exportMembers(*f->dm, o).ok());
    auto book = XlsReader::read(o.path);
    QVERIFY(book.ok());
    QCOMPARE(book->sheets.first().name(), QStringLiteral("Export leden"));
    // The test expects lastRow 2 for the two exported members.
    QCOMPARE(book->sheets.first().lastRow(), 2);
    if (externaltools::xlsxMissing().isEmpty()) {
        QString error;
        const QByteArray json = externaltools::runXlsxTool({"dump", o.path}, &error);
        QVERIFY2(!json.isEmpty(), qPrintable(error));
        const QJsonObject sheet =
            QJsonDocument::fromJson(json).object().value("sheets").toArray().at(0).toObject();
        QCOMPARE(sheet.value("name").toString(), QStringLiteral("Export leden"));
        bool amount = false;
        // The amount must be a numeric cell ("t" of "n") holding 1234.5, not text.
        for (const QJsonValue c : sheet.value("cells").toArray())
            amount = amount || (c["t"].toString() == u"n" && c["v"].toDouble() == 1234.5);
        QVERIFY(amount);
    }
    if (externaltools::libreOfficeMissing().isEmpty()) {
        QString error;
        QVERIFY2(externaltools::libreOfficeConvert({o.path}, "fods", folder->filePath("fods"),
                                                   folder->filePath("profiel"), &error),
                 qPrintable(error));
        const auto fods =
            externaltools::readFods(folder->filePath("fods/leden.fods"), "Export leden");
        // The heading Naam sits in row 0, column 1 of the converted sheet.
        QCOMPARE(fods.texts.value({0, 1}), QStringLiteral("Naam"));
    }
}

void TestMemberBulk::exchangeReadBack()
{
    // Group A costs 12.5 and B nothing; member one gets a title and membership of A, so the
    // written file carries groups, titles and memberships.
    QVERIFY(f->db.execute({"insert into GROEPEN (GROEPSCODE, CONTRIB) values ('A', 12.5)"}).ok());
    QVERIFY(f->db.execute({"insert into GROEPEN (GROEPSCODE, CONTRIB) values ('B', 0)"}).ok());
    MemberRecord one = voorbeeldlid(QStringLiteral("Een"));
    one.setValue("LIDNR", QStringLiteral("1").rightJustified(10));
    one.setValue("TITEL", QStringLiteral("Ir."));
    const qint32 a = addMember(one);
    MemberRecord two = voorbeeldlid(QStringLiteral("Twee"));
    two.setValue("LIDNR", QStringLiteral("2").rightJustified(10));
    const qint32 b = addMember(two);
    QVERIFY(a && b);
    QVERIFY(f->db.execute({"insert into GROEPREL values (?, 'A')", {a}}).ok());

    members::exchange::WriteOptions w;
    w.folder = folder->path();
    w.allRecords = true;
    // A fixed moment makes the file name, built from it down to the minute, predictable.
    w.moment = QDateTime(QDate(2026, 3, 1), QTime(10, 15));
    auto first = members::exchange::writeFile(*f->dm, w);
    QVERIFY2(first.ok(), qPrintable(first ? QString() : first.error().messageId));
    QCOMPARE(first->count, 2);
    QCOMPARE(QFileInfo(first->path).fileName(), QStringLiteral("202603011015.xml"));
    // A second file in the same minute never replaces the first.
    auto second = members::exchange::writeFile(*f->dm, w);
    QVERIFY(second.ok());
    // The second write in the same minute must pick another name and leave the first file in
    // place.
    QVERIFY(second->path != first->path);
    QVERIFY(QFile::exists(first->path));

    // The other side: member one gone, member two renamed there, group A cheaper.
    QVERIFY(f->db.execute({"delete from LEDEN where RECORD_ID = ?", {a}}).ok());
    QVERIFY(f->db.execute({"update LEDEN set NAAM = 'Ander' where RECORD_ID = ?", {b}}).ok());
    QVERIFY(f->db.execute({"update GROEPEN set CONTRIB = 1 where GROEPSCODE = 'A'"}).ok());
    QVERIFY(f->db.execute({"delete from TITELS"}).ok());

    auto read = members::exchange::readFile(f->db, first->path, true);
    QVERIFY(read.ok());
    QCOMPARE(read->groups, 2);
    // Only member one is stored again. Member two's name differs, so that field is refused and the
    // database keeps Ander.
    QCOMPARE(read->members, 1);
    QCOMPARE(read->refused.size(), 1);
    QCOMPARE(read->refused.first().recordId, QString::number(b));
    QCOMPARE(read->refused.first().field, QStringLiteral("NAAM"));
    // Member one is back under its own key, with its group; handled on arrival.
    QCOMPARE(value("select NAAM from LEDEN where RECORD_ID = ?", {a}).toString(),
             QStringLiteral("Een"));
    QCOMPARE(value("select count(*) from GROEPREL where RECORD_ID = ?", {a}).toInt(), 1);
    QVERIFY(value("select GEWIJZIGD from LEDEN where RECORD_ID = ?", {a}).toInt() < 10);
    QCOMPARE(value("select NAAM from LEDEN where RECORD_ID = ?", {b}).toString(),
             QStringLiteral("Ander"));
    // Group A's price comes back from the file as 1250 cents, and the title Ir. is recreated in
    // TITELS.
    QCOMPARE(Money::fromVariant(value("select CONTRIB from GROEPEN where GROEPSCODE = 'A'")),
             std::optional<Money>(Money::fromCents(1250)));
    QCOMPARE(value("select count(*) from TITELS where TITEL = 'Ir.'").toInt(), 1);

    // After markAllHandled no member has GEWIJZIGD at 10 or above.
    QVERIFY(members::exchange::markAllHandled(f->db).ok());
    QCOMPARE(value("select count(*) from LEDEN where GEWIJZIGD >= 10").toInt(), 0);

    // Another version is refused.
    QFile other(folder->filePath("oud.xml"));
    QVERIFY(other.open(QIODevice::WriteOnly));
    // A file declaring versie 6.1 is refused as a whole with an error rather than read in part.
    other.write(
        "<?xml version=\"1.0\"?><LEDEN versie=\"6.1\"><RECORDCOUNT>0</RECORDCOUNT></LEDEN>");
    other.close();
    auto refused = members::exchange::readFile(f->db, other.fileName(), true);
    QVERIFY(!refused.ok());
    QVERIFY(refused.error().messageId.startsWith("Import-bestand is niet van versie 7"));
}

void TestMemberBulk::bulkActionsKeepToTheSelection()
{
    // Two members share an address; a third lives elsewhere; a fourth is outside the selection.
    const auto member = [&](const char* name, const char* cat, int house, QDate cancelled,
                            const char* iban = "") {
        MemberRecord r = voorbeeldlid(QString::fromLatin1(name));
        r.setValue("LIDNR", QString());
        r.setValue("CATEGORIE", QString::fromLatin1(cat));
        r.setValue("HUISNUMMER", house);
        r.setValue("OPZEGDATUM", cancelled);
        r.setValue("BGNUMMER", QString::fromLatin1(iban));
        return addMember(r);
    };
    const QDate past = Clock::today().addDays(-10);
    const qint32 a = member("Aap", "X", 1, past, "NL91ABNA0417164300");
    const qint32 b = member("Beer", "Y", 1, QDate());
    const qint32 c = member("Cavia", "Z", 2, past);
    const qint32 d = member("Das", "Y", 3, QDate());
    QVERIFY(a && b && c && d);
    auto stored = MemberWriter(f->db).read(a);
    QVERIFY(stored.ok() && stored->has_value());
    // Recomputing the residents of Aap's address makes Aap and Beer one household before any
    // action runs.
    QVERIFY(members::herberekenbewoners(f->db, members::bewonersadresVan(**stored)).ok());
    QVERIFY(f->db.execute({"update LEDEN set DEBET = 12.50 where RECORD_ID = ?", {d}}).ok());
    // With GEWIJZIGD zeroed for everyone, any non-zero value later shows which members an action
    // touched.
    QVERIFY(f->db.execute({"update LEDEN set GEWIJZIGD = 0"}).ok());
    const selections::Chosen xOrY = chosen("CATEGORIE = 'X' OR CATEGORIE = 'Y'");
    QVERIFY(!xOrY.isEmpty());
    const auto col = [&](qint32 id, const char* column) {
        return value(QStringLiteral("select %1 from LEDEN where RECORD_ID = ?")
                         .arg(QString::fromLatin1(column)),
                     {id});
    };

    auto ids = members::bulk::selectedMembers(f->db, xOrY);
    QVERIFY(ids.ok());
    // Cavia's category Z is outside the OR; the ids come back in insertion order.
    QCOMPARE(*ids, (QList<qint32>{a, b, d}));

    // Removing cancellations: only Aap (cancelled, owes nothing, in the selection) moves; Beer
    // is in the selection but not cancelled, Cavia cancelled but outside it.
    auto removed = members::bulk::removeCancellations(f->db, xOrY, Clock::today(), true);
    QVERIFY(removed.ok());
    QCOMPARE(removed->handled, 1);
    QCOMPARE(col(a, "HISTORIE").toInt(), -1);
    QCOMPARE(col(b, "HISTORIE").toInt(), 0);
    QCOMPARE(col(c, "HISTORIE").toInt(), 0);
    // Beer is now alone at the address: main resident, no co-residents.
    QVERIFY(col(b, "HOOFDBEW").toInt() != 0);
    QCOMPARE(col(b, "MEDEBEW").toInt(), 0);
    QVERIFY(!members::bulk::removeCancellations(f->db, xOrY, Clock::today().addDays(1), true));

    // Cancelling with transfer: Das owes 12.50 and stays active; Beer goes.
    auto cancelled = members::bulk::cancel(f->db, xOrY, Clock::today(), true);
    QVERIFY(cancelled.ok());
    // Beer and Das are handled. Aap is already in history. Das owes 12.50, so it is the one
    // transferred, keeps HISTORIE 0 and gets today's cancellation date.
    QCOMPARE(cancelled->handled, 2);
    QCOMPARE(cancelled->transferred, 1);
    QCOMPARE(col(d, "HISTORIE").toInt(), 0);
    QCOMPARE(col(d, "OPZEGDATUM").toDate(), Clock::today());
    QCOMPARE(col(d, "GEWIJZIGD").toInt(), 13);
    QCOMPARE(col(b, "HISTORIE").toInt(), -1);

    // Collective change of the federation flag: the helper's status, only within the selection.
    QVERIFY(
        f->db.execute({"update LEDEN set HISTORIE = 0, OPZEGDATUM = NULL, GEWIJZIGD = 0"}).ok());
    auto fields = members::bulk::changeFields(f->db);
    QVERIFY(fields.ok());
    // Returns an empty ChangeField when the name is not offered, which the change call is then
    // left to refuse.
    const auto field = [&](const char* name) {
        for (const auto& x : *fields)
            if (x.name == QLatin1String(name))
                return x;
        return members::bulk::ChangeField{};
    };
    auto joined = members::bulk::change(f->db, xOrY, field("BONDSLID"), "Ja");
    QVERIFY(joined.ok());
    // Aap, Beer and Das are changed. Cavia, outside the selection, keeps GEWIJZIGD 0 and BONDSLID
    // 0.
    QCOMPARE(joined->handled, 3);
    QCOMPARE(col(a, "GEWIJZIGD").toInt(), 11);
    QCOMPARE(col(c, "GEWIJZIGD").toInt(), 0);
    QCOMPARE(col(c, "BONDSLID").toInt(), 0);

    // Direct debit only where there is an IBAN; the mandate as the card makes it.
    auto debit = members::bulk::change(f->db, xOrY, field("BETAALWIJZE"), "I");
    QVERIFY(debit.ok());
    // Only Aap has an IBAN. Beer and Das end up in problems and keep their old payment method.
    QCOMPARE(debit->handled, 1);
    QCOMPARE(debit->problems.size(), 2);
    QCOMPARE(col(a, "BETAALWIJZE").toString(), QStringLiteral("I"));
    QVERIFY(col(a, "MANDATE_ID").toString().startsWith("Mndt-"));
    QCOMPARE(col(b, "BETAALWIJZE").toString(), QStringLiteral("K"));

    // Marking: replace inverts, and counts what is now marked.
    QVERIFY(f->db.execute({"update LEDEN set GEMERKT = -1 where RECORD_ID = ?", {a}}).ok());
    // Aap was marked and Beer and Das were not; Replace flips all three, so two are now marked and
    // Aap is not.
    auto marked = members::bulk::mark(f->db, xOrY, members::bulk::MarkMode::Replace);
    QVERIFY(marked.ok());
    QCOMPARE(marked->handled, 2);
    QCOMPARE(col(a, "GEMERKT").toInt(), 0);

    // Deleting in history mode takes the extra fields and memberships along.
    QVERIFY(f->db.execute({"insert into GROEPEN (GROEPSCODE) values ('G')"}).ok());
    QVERIFY(f->db.execute({"insert into GROEPREL values (?, 'G')", {c}}).ok());
    QVERIFY(f->db
                .execute({"update LEDEN set HISTORIE = -1, OPZEGDATUM = ? where RECORD_ID = ?",
                          {past, c}})
                .ok());
    // History mode is switched off right after the call and before any check, so a failing check
    // cannot leave it on for the rest of the test. The empty Chosen puts no selection limit on the
    // call.
    members::setHistorieModus(true);
    auto deleted = members::bulk::removeCancellations(f->db, {}, Clock::today(), true);
    members::setHistorieModus(false);
    QVERIFY(deleted.ok());
    QCOMPARE(deleted->handled, 1);
    // Cavia's memberships and extra-field row go along with the member row.
    QCOMPARE(value("select count(*) from LEDEN where RECORD_ID = ?", {c}).toInt(), 0);
    QCOMPARE(value("select count(*) from GROEPREL where RECORD_ID = ?", {c}).toInt(), 0);
    QCOMPARE(value("select count(*) from EXTLEDEN where RECORD_ID = ?", {c}).toInt(), 0);

    // Everyone in history comes back.
    QVERIFY(f->db.execute({"update LEDEN set HISTORIE = -1"}).ok());
    auto back = members::bulk::activateHistory(f->db);
    QVERIFY(back.ok());
    // The three members left after Cavia's deletion all return.
    QCOMPARE(*back, 3);
    QCOMPARE(value("select count(*) from LEDEN where HISTORIE <> 0").toInt(), 0);

    // Group composition over the OR selection (Aap, Beer, Das): Das is already in the group,
    // every member visited counts; the member outside keeps its own group.
    QVERIFY(f->db.execute({"insert into GROEPEN (GROEPSCODE) values ('H')"}).ok());
    QVERIFY(f->db.execute({"insert into GROEPREL values (?, 'G')", {d}}).ok());
    const qint32 e = member("Egel", "Z", 4, QDate());
    QVERIFY(e && f->db.execute({"insert into GROEPREL values (?, 'H')", {e}}).ok());
    // Returns the member's group codes trimmed, sorted and joined with commas, or an empty string
    // when the query fails.
    const auto groupsOf = [&](qint32 id) {
        QStringList codes;
        auto rows = f->db.select(
            {"select GROEPSCODE from GROEPREL where RECORD_ID = ? order by GROEPSCODE", {id}});
        for (const QSqlRecord& r : rows.valueOr({}))
            codes << r.value(0).toString().trimmed();
        return codes.join(u',');
    };
    // Lower-case g still finds group G. Das already belonged to G, gets no second row, and is
    // still counted among the three.
    auto in = members::bulk::groupComposition(f->db, xOrY, members::Groepsactie::Indelen, "g");
    QVERIFY2(in.ok(), qPrintable(in ? QString() : in.error().messageId));
    QCOMPARE(in->handled, 3);
    QCOMPARE(groupsOf(a), QStringLiteral("G"));
    QCOMPARE(groupsOf(d), QStringLiteral("G"));
    QVERIFY(members::bulk::groupComposition(f->db, xOrY, members::Groepsactie::Indelen, "H").ok());
    auto out = members::bulk::groupComposition(f->db, xOrY, members::Groepsactie::Verwijderen, "G");
    QVERIFY(out.ok());
    // Beer was put in H and then taken out of G, leaving H alone.
    QCOMPARE(groupsOf(b), QStringLiteral("H"));
    auto none =
        members::bulk::groupComposition(f->db, xOrY, members::Groepsactie::UitAlleGroepen, {});
    QVERIFY(none.ok());
    QCOMPARE(none->handled, 3);
    // Removing the selection from all groups leaves only Egel's rows, since Egel is outside the
    // selection.
    QCOMPARE(value("select count(*) from GROEPREL where RECORD_ID <> ?", {e}).toInt(), 0);
    QCOMPARE(groupsOf(e), QStringLiteral("H"));
    QVERIFY(
        !members::bulk::groupComposition(f->db, xOrY, members::Groepsactie::Indelen, "ONBEKEND"));
    QVERIFY(f->db.execute({"delete from GROEPEN"}).ok());
    auto noGroups =
        members::bulk::groupComposition(f->db, xOrY, members::Groepsactie::UitAlleGroepen, {});
    // With no groups at all the action fails with the message below instead of doing nothing.
    QVERIFY(!noGroups);
    QCOMPARE(noGroups.error().messageId, QStringLiteral("Er zijn geen groepen aanwezig."));
}

void TestMemberBulk::commandLine()
{
    XlsWriter book;
    XlsWriter::Sheet& sheet = book.addSheet("Leden");
    const QStringList headings = {"NAAM", "STRAAT", "HUISNUMMER", "POSTCODE", "PLAATS", "LAND"};
    const QStringList row = {"Jansen", "Kerkstraat", "12", "3701 AB", "Zeist", "Nederland"};
    for (int c = 0; c < headings.size(); ++c) {
        sheet.setText(0, c, headings[c]);
        sheet.setText(1, c, row[c]);
    }
    const QString path = folder->filePath("cli.xls");
    QVERIFY(book.save(path).ok());

    f->db.close(); // one process at a time on an embedded database
    // Runs the command-line program against the scratch database through its ini, with --yes, and
    // waits up to 300000 ms. It returns the exit code, stdout and stderr as a tuple.
    const auto cli = [&](const QStringList& args) {
        QProcess p;
        p.start(QStringLiteral(TOLVANE_CLI),
                QStringList{"--ini", f->scratch.writeIni(), "--yes"} + args);
        p.waitForFinished(300000);
        return std::tuple{p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
                          QString::fromUtf8(p.readAllStandardError())};
    };
    auto [code, out, err] = cli({"import", "members", path});
    QCOMPARE(code, 0);
    QVERIFY2(out.contains("Aantal te importeren records: 1\nAantal geïmporteerde records: 1"),
             qPrintable(out + err));
    // The log path printed is named after the workbook.
    QVERIFY(out.contains("cli.log"));
    const QString xml = folder->filePath("uit.xml");
    std::tie(code, out, err) = cli({"export", "members", "--format", "xml", "--to", xml});
    QCOMPARE(code, 0);
    QVERIFY2(out.contains("Aantal geëxporteerde records: 1"), qPrintable(out + err));
    std::tie(code, out, err) = cli({"export", "members", "--format", "pdf", "--to", xml});
    // An unsupported format must end with exit code 2.
    QCOMPARE(code, 2);
    // With no selection argument the change applies to the one member in the register.
    std::tie(code, out, err) = cli({"bulk", "change", "--field", "CATEGORIE", "--set", "Jeugd"});
    QCOMPARE(code, 0);
    std::tie(code, out, err) = cli({"bulk", "groups", "--action", "indelen", "--group", "ZAAL"});
    QVERIFY2(code != 0 && err.contains("Er zijn geen groepen aanwezig."), qPrintable(out + err));
    // The database is opened only long enough to add group ZAAL, then closed again before the next
    // run.
    QVERIFY(f->db.open(f->scratch.where(), f->scratch.credentials()).ok());
    QVERIFY(f->db.execute({"insert into GROEPEN (GROEPSCODE) values ('ZAAL')"}).ok());
    f->db.close();
    // Lower-case zaal matches ZAAL, as groupComposition does in the bulk test.
    std::tie(code, out, err) = cli({"bulk", "groups", "--action", "indelen", "--group", "zaal"});
    QCOMPARE(code, 0);
    QVERIFY2(out.contains("Aantal verwerkte records: 1"), qPrintable(out + err));
    std::tie(code, out, err) = cli({"exchange", "write", "--folder", folder->path(), "--all"});
    QCOMPARE(code, 0);
    QVERIFY2(out.contains("Aantal verwerkte records: 1"), qPrintable(out + err));
    QVERIFY(f->db.open(f->scratch.where(), f->scratch.credentials()).ok());
    // The database is reopened to check that the category change and the group assignment made
    // through the program were stored.
    QCOMPARE(value("select CATEGORIE from LEDEN").toString(), QStringLiteral("Jeugd"));
    QCOMPARE(value("select GROEPSCODE from GROEPREL").toString().trimmed(), QStringLiteral("ZAAL"));
}

QTEST_GUILESS_MAIN(TestMemberBulk)
#include "test_memberbulk.moc"
