/*
 * Checks report layouts and their printed output from start to finish: the layouts a new database
 * holds, editing them through the stored procedures, rendering member lists, label sheets and
 * group lists, upgrading an old database, and the command-line front end. Most tests build a fresh
 * installation or scratch database, generate members, render a document and write it as PDF. They
 * then read the PDF back through the external pdftotext, pdfinfo and pdffonts tools, which run()
 * starts as child processes. Shared state is the fixed clock set once in initTestCase, which the
 * page dates depend on, and the procedure cache, which is cleared after every test.
 */
#include "app/DatabaseUpgrade.h"
#include "app/Session.h"
#include "core/Clock.h"
#include "core/Money.h"
#include "core/Procedures.h"
#include "core/ScriptRunner.h"
#include "core/TdmSysteem.h"
#include "core/tpclsysteemvar.h"
#include "members/MemberGenerator.h"
#include "members/MemberSelections.h"
#include "members/TdmLeden.h"
#include "reports/LabelRun.h"
#include "reports/ListRun.h"
#include "reports/MemberPrint.h"
#include "reports/ReportRecords.h"
#include "reports/TdmReport.h"
#include "tests/app/Installation.h"

#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

using reports::LayoutRow;
using reports::LayoutSource;
using testsupport::Installation;
using testsupport::ScratchDatabase;

namespace {

// The system layouts a new database must contain. Both the first and the second test walk this
// list, so a name added here must exist and must print on one landscape page.
const QStringList kSystemLists = {QStringLiteral("VERWERKINGSLIJST ONTVANGSTEN"),
                                  QStringLiteral("VERWERKINGSLIJST NOTA-AANMAAK"),
                                  QStringLiteral("VERWERKINGSLIJST BETAALBESTAND"),
                                  QStringLiteral("SCT VERWERKINGSLIJST"),
                                  QStringLiteral("SDD"),
                                  QStringLiteral("VERWERKINGSLIJST SDD"),
                                  QStringLiteral("INHOUD BETAALBESTAND"),
                                  QStringLiteral("OPENSTAANDE INCASSO LIJST"),
                                  QStringLiteral("OPENSTAANDE FACTUREN"),
                                  QStringLiteral("NOTALIJST"),
                                  QStringLiteral("MACHTIGINGSLIJST"),
                                  QStringLiteral("KWITANTIES"),
                                  QStringLiteral("VERWERKINGSLIJST KWITANTIES"),
                                  QStringLiteral("CONTRIBUTIEOVERZICHT"),
                                  QStringLiteral("CONSISTENTIECONTROLE"),
                                  QStringLiteral("FOUTEN IN IMPORTBESTAND"),
                                  QStringLiteral("BOEKINGSLIJST FACTUREN"),
                                  QStringLiteral("CREDITEURENLIJST"),
                                  QStringLiteral("GROOTBOEK-MUTATIES"),
                                  QStringLiteral("SALDILIJST"),
                                  QStringLiteral("VASTE GEGEVENS GROOTBOEK"),
                                  QStringLiteral("BALANS"),
                                  QStringLiteral("VERLIES&WINST REKENING"),
                                  QStringLiteral("BTW-OVERZICHT"),
                                  QStringLiteral("AFSCHRIJVINGEN")};

// Result of one child process. When the process never starts, run() returns a default Tool, so
// callers see status -1 and empty output.
struct Tool
{
    // Exit code, or -1 when the process did not start.
    int status = -1;
    // Standard output followed by standard error, so a caller can search either one with a single
    // contains().
    QString out;
};

// Foreign and missing postcodes become Dutch ones, so that each member's line is found by its
// postcode.
bool dutchPostcodes(Database& db)
{
    // The pattern accepts four digits without a leading zero, a space and two capitals. Every
    // other value, and null, is overwritten, so that the postcode regexes in the tests count one
    // match per member. The result is only whether the update succeeded.
    return db
        .execute({"update LEDEN set POSTCODE = '3701 AB' where POSTCODE is null or "
                  "not (POSTCODE similar to '[1-9][0-9]{3} [A-Z]{2}')"})
        .ok();
}

// Runs a program synchronously and collects its output. Both streams are read only after the
// process finishes, so very large output must fit in the pipe buffers until then.
Tool run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForStarted())
        return {};
    // Waits at most 300000 ms, which is five minutes, enough for the command-line runs that render
    // whole reports.
    p.waitForFinished(300000);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()) +
                              QString::fromUtf8(p.readAllStandardError())};
}

// The text of each page of a PDF as pdftotext reads it (form feeds between the pages).
QStringList pdfPages(const QString& pdf)
{
    // -layout keeps the columns on their printed positions, and "-" sends the text to standard
    // output, where run() collects it.
    const Tool t =
        run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    if (t.status != 0)
        return {};
    // pdftotext ends every page with a form feed, so "a\fb\f" splits into three parts. The empty
    // last part is dropped, which leaves two pages.
    QStringList pages = t.out.split(u'\f');
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

int pdfPageCount(const QString& pdf)
{
    const Tool t = run(QStringLiteral("pdfinfo"), {pdf});
    // Reads the number from a "Pages:  3" line of pdfinfo and gives 3. It gives -1 when the line
    // is missing, for example when the tool failed.
    const auto m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(t.out);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

} // namespace

// QtTest calls initTestCase once first, then each test slot in declaration order with cleanup
// after each one, and cleanupTestCase last.
class TestReportOutput : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void newDatabaseHoldsTheLayouts();
    void everySystemListPrints();
    void layoutRowsThroughTheProcedures();
    void memberListToPdf();
    void totalsInDutchFormats();
    void labelSheetToPdf();
    void groupLists();
    void ownOrder();
    void upgradeBringsTablesAndMissingLists();
    void commandLine();
};

void TestReportOutput::initTestCase()
{
    // A fixed clock makes the page header date predictable; memberListToPdf compares it literally.
    Clock::setFixed(QDateTime(QDate(2026, 3, 7), QTime(10, 0)));
    // Every PDF check reads pages through pdftotext, so the whole run stops here when the tool is
    // absent.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QFAIL("pdftotext ontbreekt (Debian-pakket poppler-utils, tools/install-deps.sh --test)");
}

void TestReportOutput::cleanupTestCase()
{
    Clock::reset();
}

void TestReportOutput::cleanup()
{
    // Each test opens its own database. Clearing after every test stops procedure data cached for
    // one database from leaking into the next test.
    procedures::clearCache();
}

void TestReportOutput::newDatabaseHoldsTheLayouts()
{
    Installation inst;
    REQUIRE_INSTALLATION(inst);
    Database& db = inst.main();
    // Exactly these two user lists in this order; any extra default list breaks this comparison.
    QCOMPARE(reports::layoutNames(db, LayoutSource::Lijsten).valueOr({}),
             (QStringList{QStringLiteral("LEDENLIJST"), QStringLiteral("TELEFOONLIJST")}));
    QCOMPARE(reports::layoutNames(db, LayoutSource::Etiketten).valueOr({}),
             QStringList{QStringLiteral("ADRESETIKET 3 X 8")});
    // For system lists only presence is checked, so the database may hold more than kSystemLists.
    const QStringList system = reports::layoutNames(db, LayoutSource::SysLijst).valueOr({});
    for (const QString& name : kSystemLists)
        QVERIFY2(system.contains(name), qPrintable(name));
    // The member list of the dialog shows name, address, postcode, place and telephone.
    auto rows = reports::layoutRows(db, LayoutSource::Lijsten, QStringLiteral("ledenlijst"));
    QVERIFY(rows.ok());
    QStringList heads;
    for (const LayoutRow& r : *rows)
        heads << r.kop;
    QCOMPARE(heads, (QStringList{QStringLiteral("Naam"), QStringLiteral("Adres"),
                                 QStringLiteral("Postcode"), QStringLiteral("Plaats"),
                                 QStringLiteral("Telefoon")}));
    // The old correction of the invoice list finds nothing to correct in a new database.
    QVERIFY(!inst.session.upgradeReport().corrections.contains(QStringLiteral("notalijst")));
    // The balance layouts carry the totalled debit and credit as third and fourth column, the
    // VAT overview its totalled VAT on revenue as fifth, as the financial reports need.
    for (const char* name : {"BALANS", "VERLIES&WINST REKENING"}) {
        auto b = reports::layoutRows(db, LayoutSource::SysLijst, QString::fromLatin1(name));
        // Columns are zero-based, so at(2) and at(3) are the third and fourth columns.
        QVERIFY(b->size() >= 4 && b->at(2).total && b->at(3).total && b->at(2).isbedrag);
    }
    auto btw = reports::layoutRows(db, LayoutSource::SysLijst, QStringLiteral("BTW-OVERZICHT"));
    QVERIFY(btw->size() >= 5 && btw->at(4).total);
}

// Renders each system layout with a single synthetic record and checks that every field value, the
// title and, where the layout totals, the grand total appear on one page.
void TestReportOutput::everySystemListPrints()
{
    Installation inst;
    REQUIRE_INSTALLATION(inst);
    Database& db = inst.main();
    for (const QString& name : kSystemLists) {
        auto rows = reports::layoutRows(db, LayoutSource::SysLijst, name);
        QVERIFY(rows.ok() && !rows->isEmpty());
        // A record with a recognisable value for every field the layout names.
        QList<FieldDef> fields;
        QVariantList values;
        // Name fields come first, so that layouts building a name from NAAM and VOORLETTERS have
        // something to show. A layout field of the same name later replaces them.
        for (const char* f : {"NAAM", "VOORLETTERS", "TUSSENVOEGSEL", "STRAAT", "NUMMER"}) {
            FieldDef d;
            d.name = QString::fromLatin1(f);
            fields << d;
            values << (d.name == u"NAAM"          ? QStringLiteral("Jansen")
                       : d.name == u"VOORLETTERS" ? QStringLiteral("K.")
                                                  : QString());
        }
        QStringList expected;
        for (const LayoutRow& r : *rows) {
            const reports::LayoutExpression e = reports::LayoutExpression::parse(r.expressie);
            if (e.kind != reports::LayoutExpression::Kind::Field)
                continue;
            FieldDef d;
            d.name = e.parm;
            // 123456 cents prints as 1.234,56, with a dot for thousands and a comma for decimals.
            if (r.isbedrag) {
                d.type = FieldType::Money;
                values << QVariant::fromValue(Money::fromCents(123456));
                expected << QStringLiteral("1.234,56");
            } else if (r.veldtype == u"L") {
                // A logical field holds -1 as true and is expected to print as Ja.
                values << -1;
                expected << QStringLiteral("Ja");
            } else {
                // The value is cut to the column width so that it prints whole. For example,
                // volgnr 12 with 2 letters gives "W12", cut to "W1".
                const QString v = QStringLiteral("W%1").arg(r.volgnr).left(r.letters);
                values << v;
                expected << v;
            }
            // Looks up whether the field is already present, ignoring case. When it is missing,
            // the index equals fields.size().
            const int existing =
                int(std::find_if(fields.begin(), fields.end(),
                                 [&](const FieldDef& x) {
                                     return x.name.compare(d.name, Qt::CaseInsensitive) == 0;
                                 }) -
                    fields.begin());
            // The value was already appended above. For an existing field it is moved into that
            // field's slot, so fields and values stay paired one to one and the record has no
            // duplicate columns.
            if (existing < fields.size()) {
                values[existing] = values.takeLast();
                fields[existing] = d;
            } else {
                fields << d;
            }
        }
        TableRecords records(fields);
        records.append(values);
        PrintJob job;
        job.ctitel = name;
        job.association = QStringLiteral("Testvereniging");
        job.llandscape = true;
        job.lvakjes = true;
        auto doc = reports::renderList(db, job, records);
        QVERIFY2(doc.ok(), qPrintable(name));
        QCOMPARE(doc->pageCount(), 1);
        const QStringList texts = doc->texts(0);
        QVERIFY(texts.contains(name));
        for (const QString& v : expected)
            QVERIFY2(texts.contains(v), qPrintable(name + QStringLiteral(": ") + v));
        // The grand total line must appear exactly when at least one column is totalled.
        bool totals = false;
        for (const LayoutRow& r : *rows)
            totals = totals || r.total;
        QCOMPARE(texts.contains(QStringLiteral("Eindtotaal")), totals);
        // Readable on a landscape page.
        ListRun probe(job, *rows);
        QVERIFY2(probe.points() >= 7, qPrintable(name));
    }
}

// Writes, moves, copies and deletes layout rows through the database procedures. A name with an
// apostrophe and a euro sign shows that the text reaches the database intact.
void TestReportOutput::layoutRowsThroughTheProcedures()
{
    Installation inst;
    REQUIRE_INSTALLATION(inst);
    Database& db = inst.main();
    const QString naam = QStringLiteral("Leden 's-Hertogenbosch");
    LayoutRow r;
    r.report = naam;
    r.volgnr = 1;
    r.veldnaam = QStringLiteral("Vaste tekst");
    r.letters = 16;
    r.kop = QStringLiteral("Kop met 's");
    r.expressie = QStringLiteral("\"Contributie in €\"");
    r.veldtype = QStringLiteral("C");
    // true writes a new row. The second row below differs only in volgnr and expression.
    QVERIFY(reports::writeRow(db, LayoutSource::Lijsten, r, true).ok());
    LayoutRow twee = r;
    twee.volgnr = 2;
    twee.expressie = QStringLiteral("Tabel.NAAM");
    QVERIFY(reports::writeRow(db, LayoutSource::Lijsten, twee, true).ok());
    // The same column again is refused with the duplicate message.
    const Status dubbel = reports::writeRow(db, LayoutSource::Lijsten, twee, true);
    QVERIFY(!dubbel.ok());
    QCOMPARE(dubbel.error().messageId, QStringLiteral("BestaatAl"));

    auto rows = reports::layoutRows(db, LayoutSource::Lijsten, naam);
    QCOMPARE(rows->size(), 2);
    // The report name is stored in upper case, while the heading and expression keep their case.
    QCOMPARE(rows->first().report, QStringLiteral("LEDEN 'S-HERTOGENBOSCH"));
    QCOMPARE(rows->first().expressie, QStringLiteral("\"Contributie in €\""));
    QCOMPARE(rows->first().kop, QStringLiteral("Kop met 's"));

    // Moving a column replaces the old row.
    LayoutRow verplaatst = rows->at(1);
    verplaatst.volgnr = 5;
    // false with the old row as last argument updates that row rather than adding one, so the
    // count stays at 2 and the row now sits at volgnr 5.
    QVERIFY(reports::writeRow(db, LayoutSource::Lijsten, verplaatst, false, rows->at(1)).ok());
    rows = reports::layoutRows(db, LayoutSource::Lijsten, naam);
    QCOMPARE(rows->size(), 2);
    QCOMPARE(rows->at(1).volgnr, 5);

    const QString kopie = QStringLiteral("kopie van 's-Hertogenbosch");
    QVERIFY(reports::copyLayout(db, LayoutSource::Lijsten, naam, kopie).ok());
    QCOMPARE(reports::layoutRows(db, LayoutSource::Lijsten, kopie)->size(), 2);
    // Copying onto a name that already exists is refused, and so is copying from a name that does
    // not exist.
    const Status bezet = reports::copyLayout(db, LayoutSource::Lijsten, naam, kopie);
    QVERIFY(!bezet.ok());
    QVERIFY(bezet.error().messageId.contains(QStringLiteral("bestaat al")));
    QVERIFY(!reports::copyLayout(db, LayoutSource::Lijsten, QStringLiteral("BESTAAT NIET"),
                                 QStringLiteral("X"))
                 .ok());
    QVERIFY(reports::deleteRow(db, LayoutSource::Lijsten, rows->first()).ok());
    QCOMPARE(reports::layoutRows(db, LayoutSource::Lijsten, naam)->size(), 1);
    QVERIFY(reports::deleteLayout(db, LayoutSource::Lijsten, naam).ok());
    QVERIFY(reports::layoutRows(db, LayoutSource::Lijsten, naam)->isEmpty());
    // System layouts cannot be deleted this way.
    QVERIFY(!reports::deleteLayout(db, LayoutSource::SysLijst, QStringLiteral("BALANS")).ok());

    // Label rows keep the sheet; numbers above 255 are refused before the database sees them.
    auto etiket =
        reports::layoutRows(db, LayoutSource::Etiketten, QStringLiteral("ADRESETIKET 3 X 8"));
    // The label layout has four rows, and each one carries the same sheet description.
    QVERIFY(etiket->size() == 4);
    QCOMPARE(etiket->first().sheet, (reports::LabelSheet{3, 8, 7.0, 0, 0, 3.7, 0, 0.05, false}));
    QVERIFY(reports::checkLabelSheet(etiket->first().sheet, PageMetrics::a4()).ok());
    reports::LabelSheet vel = etiket->first().sheet;
    vel.topmarge = 0.5;
    // One sheet write changes every row of the layout, as the loop below checks for the top
    // margin.
    QVERIFY(reports::writeLabelSheet(db, QStringLiteral("ADRESETIKET 3 X 8"), vel).ok());
    const auto rewritten =
        reports::layoutRows(db, LayoutSource::Etiketten, QStringLiteral("ADRESETIKET 3 X 8"));
    for (const LayoutRow& e : *rewritten)
        QCOMPARE(e.sheet.topmarge, 0.5);
    LayoutRow hoog = etiket->first();
    hoog.regel = 256;
    QVERIFY(!reports::writeRow(db, LayoutSource::Etiketten, hoog, true).ok());
}

// Renders the default member list for generated members and checks it both in memory and in the
// PDF read back.
void TestReportOutput::memberListToPdf()
{
    Installation inst;
    REQUIRE_INSTALLATION(inst);
    QVERIFY(members::vulVereniging(inst.main(), 300, 11).ok());
    QVERIFY(dutchPostcodes(inst.main()));
    reports::MemberPrintOptions options;
    options.layout = QStringLiteral("LEDENLIJST");
    options.norder = 1;
    PrintJob job;
    auto doc = reports::renderMembers(inst.session.leden(), inst.session.systeem().systeemvar(),
                                      options, Progress::none(), &job);
    QVERIFY2(doc.ok(), qPrintable(doc.ok() ? QString() : doc.error().messageId));
    // With this many members the list fills at least four pages, so page numbering and repeated
    // headers are tested over several pages.
    QVERIFY(doc->pageCount() >= 4);
    const QString pdf = inst.db.folder() + QStringLiteral("/ledenlijst.pdf");
    QVERIFY(doc->writePdf(pdf).ok());
    // pdfinfo and pdftotext must agree with the document's own page count, so no page is lost or
    // added when the PDF is written.
    QCOMPARE(pdfPageCount(pdf), doc->pageCount());
    const QStringList pages = pdfPages(pdf);
    QCOMPARE(pages.size(), doc->pageCount());
    auto active = inst.main().selectValue({"select count(*) from LEDEN where HISTORIE = 0"});
    int members = 0;
    for (int p = 0; p < pages.size(); ++p) {
        const QString& t = pages[p];
        QVERIFY(t.contains(QStringLiteral("Testvereniging")));
        QVERIFY(t.contains(QStringLiteral("LEDENLIJST")));
        QVERIFY(t.contains(QStringLiteral("MemberOrder: Naam;Tussenvoegsel;Voorletters")));
        for (const char* head : {"Naam", "Adres", "Postcode", "Plaats", "Telefoon"})
            QVERIFY(t.contains(QLatin1String(head)));
        QVERIFY2(t.contains(QStringLiteral("Pagina: %1").arg(p + 1)), qPrintable(t.right(200)));
        QVERIFY(t.contains(QStringLiteral("Datum: 07-03-2026")));
        // Each active member prints exactly one postcode after dutchPostcodes. Summing the matches
        // over all pages must give the number of active (HISTORIE = 0) members, so no member is
        // dropped or printed twice across page breaks.
        members += int(t.count(QRegularExpression(QStringLiteral("\\b\\d{4} [A-Z]{2}\\b"))));
    }
    QCOMPARE(members, active->toInt());
    // The text is real text in embedded Liberation faces, not pictures.
    const Tool fonts = run(QStringLiteral("pdffonts"), {pdf});
    QVERIFY(fonts.out.contains(QStringLiteral("LiberationMono")));
    QVERIFY(fonts.out.contains(QStringLiteral("LiberationSans")));
    // In pdffonts output the emb column reads "yes" for an embedded face, so every Liberation line
    // must contain it.
    for (const QString& line : fonts.out.split(u'\n'))
        if (line.contains(QStringLiteral("Liberation")))
            QVERIFY2(line.contains(QStringLiteral(" yes ")), qPrintable(line));
}

// Builds a list with a totalled money column, a page break per group and landscape pages, and
// checks that subtotals and the grand total print in Dutch number format.
void TestReportOutput::totalsInDutchFormats()
{
    Installation inst;
    REQUIRE_INSTALLATION(inst);
    Database& db = inst.main();
    QVERIFY(members::vulVereniging(db, 120, 5).ok());
    // Each contribution becomes 1000.25 to 1096.25. For example, RECORD_ID 5 gives 1005.25,
    // printed as 1.005,25, which is what the last check's pattern matches.
    QVERIFY(db.execute({"update LEDEN set CONTRIBUTIE = 1000 + mod(RECORD_ID, 97) + 0.25"}).ok());
    auto sum = db.selectValue({"select sum(CONTRIBUTIE) from LEDEN where HISTORIE = 0"});
    const Money total = Money::fromVariant(*sum).value();
    // A list of members by postcode with their contribution totalled, a new page per postcode.
    const QString naam = QStringLiteral("CONTRIBUTIE PER POSTCODE");
    auto kolom = [&](int volgnr, int letters, const QString& kop, const QString& expr,
                     bool bedrag) {
        LayoutRow r;
        r.report = naam;
        r.volgnr = volgnr;
        r.letters = letters;
        r.kop = kop;
        r.expressie = expr;
        r.veldtype = bedrag ? QStringLiteral("N") : QStringLiteral("C");
        // A money column is totalled and formatted as an amount; the other columns are plain text.
        r.total = r.isbedrag = bedrag;
        return r;
    };
    for (const LayoutRow& r :
         {kolom(1, 30, QStringLiteral("Naam"), QStringLiteral("FormatVeld(\"A\")"), false),
          kolom(2, 7, QStringLiteral("Postcode"), QStringLiteral("Tabel.POSTCODE"), false),
          kolom(3, 10, QStringLiteral("Contributie"), QStringLiteral("Tabel.CONTRIBUTIE"), true)})
        QVERIFY(reports::writeRow(db, LayoutSource::Lijsten, r, true).ok());
    reports::MemberPrintOptions options;
    options.layout = naam;
    options.norder = 2;
    options.pageBreak = true;
    options.landscape = true;
    auto doc =
        reports::renderMembers(inst.session.leden(), inst.session.systeem().systeemvar(), options);
    QVERIFY(doc.ok());
    const QString pdf = inst.db.folder() + QStringLiteral("/contributie.pdf");
    QVERIFY(doc->writePdf(pdf).ok());
    const QStringList pages = pdfPages(pdf);
    QVERIFY(pages.size() > 1);
    // Every page except the last must close with a subtotal, and only the last page carries the
    // grand total.
    for (int p = 0; p + 1 < pages.size(); ++p)
        QVERIFY(pages[p].contains(QStringLiteral("Subtotaal")));
    QVERIFY(pages.last().contains(QStringLiteral("Eindtotaal")));
    QVERIFY2(pages.last().contains(total.toString()), qPrintable(total.toString()));
    // Every member pays at least 1000, so the total always has a thousands separator; this proves
    // the Dutch format is tested.
    QVERIFY(total.toString().contains(u'.')); // thousands separator and decimal comma
    QVERIFY(pages.first().contains(QRegularExpression(QStringLiteral("\\b1\\.0\\d\\d,25\\b"))));
}

// Prints address labels on the 3 x 8 sheet and checks the labels per page, the Fill items on each
// page, and that a proof page is a single sheet.
void TestReportOutput::labelSheetToPdf()
{
    Installation inst;
    REQUIRE_INSTALLATION(inst);
    QVERIFY(members::vulVereniging(inst.main(), 100, 3).ok());
    QVERIFY(dutchPostcodes(inst.main()));
    reports::MemberPrintOptions options;
    options.kind = reports::MemberPrintOptions::Kind::Labels;
    options.layout = QStringLiteral("ADRESETIKET 3 X 8");
    options.norder = 2;
    auto doc =
        reports::renderMembers(inst.session.leden(), inst.session.systeem().systeemvar(), options);
    QVERIFY(doc.ok());
    auto active = inst.main().selectValue({"select count(*) from LEDEN where HISTORIE = 0"});
    const int n = active->toInt();
    // 24 labels fit on a sheet, so the page count rounds up. For example, 50 members give
    // (50+23)/24 = 3 pages.
    QCOMPARE(doc->pageCount(), (n + 23) / 24);
    const QString pdf = inst.db.folder() + QStringLiteral("/etiketten.pdf");
    QVERIFY(doc->writePdf(pdf).ok());
    const QStringList pages = pdfPages(pdf);
    QCOMPARE(pages.size(), doc->pageCount());
    for (int p = 0; p < pages.size(); ++p) {
        // Full pages hold 24 labels and the last page holds the rest. With 50 members that is 24,
        // 24 and 50 - 48 = 2.
        const int expected = p + 1 < pages.size() ? 24 : n - 24 * (pages.size() - 1);
        QCOMPARE(int(pages[p].count(QRegularExpression(QStringLiteral("\\b\\d{4} [A-Z]{2} ")))),
                 expected);
        int bars = 0;
        // Fill items are counted in the rendered page rather than in the PDF text, because
        // pdftotext shows only text.
        for (const PageItem& i : doc->pages[p].items)
            bars += i.kind == PageItem::Kind::Fill ? 1 : 0;
        QVERIFY(bars >= 4 * 7 * expected); // every generated address has a barcode
    }
    // A proof page prints exactly one sheet.
    options.proofPage = true;
    QCOMPARE(
        reports::renderMembers(inst.session.leden(), inst.session.systeem().systeemvar(), options)
            ->pageCount(),
        1);
}

// Prints one list per member group. Every page must name exactly one group, and the member lines
// must add up to the group memberships.
void TestReportOutput::groupLists()
{
    Installation inst;
    REQUIRE_INSTALLATION(inst);
    Database& db = inst.main();
    QVERIFY(members::vulVereniging(db, 200, 9).ok());
    QVERIFY(dutchPostcodes(db));
    // Counts active members per group code. A member in two groups counts twice, which matches
    // that member printing on both group lists.
    auto groups =
        db.select({"select GROEPSCODE, count(*) from GROEPREL G join LEDEN L on L.RECORD_ID = "
                   "G.RECORD_ID where L.HISTORIE = 0 group by GROEPSCODE order by GROEPSCODE"});
    QVERIFY(groups.ok() && !groups->isEmpty());
    reports::MemberPrintOptions options;
    options.kind = reports::MemberPrintOptions::Kind::Groups;
    options.layout = QStringLiteral("LEDENLIJST");
    auto doc =
        reports::renderMembers(inst.session.leden(), inst.session.systeem().systeemvar(), options);
    QVERIFY(doc.ok());
    QStringList seen;
    int lines = 0;
    for (int p = 0; p < doc->pageCount(); ++p) {
        const QStringList t = doc->texts(p);
        const QStringList sel = t.filter(QRegularExpression(QStringLiteral("^Selectie: Groep ")));
        QCOMPARE(sel.size(), 1);
        if (!seen.contains(sel.first()))
            seen << sel.first();
        QVERIFY(t.contains(QStringLiteral("MemberOrder : NAAM")));
        // Only lines that hold nothing but a postcode count, one per printed member.
        lines += int(t.filter(QRegularExpression(QStringLiteral("^\\d{4} [A-Z]{2}$"))).size());
    }
    QCOMPARE(seen.size(), groups->size());
    int memberships = 0;
    for (const QSqlRecord& g : *groups)
        memberships += g.value(1).toInt();
    QCOMPARE(lines, memberships);
    // One group only, from a selection of that group.
    const QString code = groups->first().value(0).toString().trimmed();
    auto fields = members::selectieVelden(inst.session.leden());
    QVERIFY(fields.ok());
    // The selection is loaded from the database and filled with the group code as its first value.
    // The resulting list must then carry that group in the header of every page.
    auto chosen = selections::choose(*selections::loadOne(db, 3), {{0, code}}, *fields);
    QVERIFY(chosen.ok());
    options.selection = *chosen;
    auto one =
        reports::renderMembers(inst.session.leden(), inst.session.systeem().systeemvar(), options);
    QVERIFY(one.ok());
    for (int p = 0; p < one->pageCount(); ++p)
        QVERIFY(one->texts(p).contains(QStringLiteral("Selectie: Groep ") + code));
}

// Checks the free member order from the settings: its default, how it is shortened, the unique
// flag, and that a unique address order prints one label per address.
void TestReportOutput::ownOrder()
{
    Installation inst;
    REQUIRE_INSTALLATION(inst);
    tpclsysteemvar& settings = inst.session.systeem().systeemvar();
    // Without an own order the birth date orders; a unique own order keeps one member per value.
    QCOMPARE(reports::memberOrder(4, settings).fields, QStringLiteral("GEBOREN"));
    // This order is 58 characters long. It comes back cut after STRAAT, at a field boundary, with
    // a warning that names the shortened order.
    const QString lang =
        QStringLiteral("PLAATS;POSTCODE;HUISNUMMER;TOEVOEGING;STRAAT;GEBOREN;LIDNR");
    QVERIFY(lang.size() > 50);
    QVERIFY(settings.write(QStringLiteral("Index"), QStringLiteral("IndexVelden"), lang).ok());
    QVERIFY(
        settings.write(QStringLiteral("Index"), QStringLiteral("UNIEKEINDEX"), QStringLiteral("1"))
            .ok());
    const reports::MemberOrder v = reports::memberOrder(4, settings);
    QCOMPARE(v.fields, QStringLiteral("PLAATS;POSTCODE;HUISNUMMER;TOEVOEGING;STRAAT"));
    QCOMPARE(v.warning, QStringLiteral("Vrije volgorde is te lang, ingekort tot: "
                                       "'PLAATS;POSTCODE;HUISNUMMER;TOEVOEGING;STRAAT'"));
    QVERIFY(v.unique);

    // One label per address: the unique order on postcode and house number.
    QVERIFY(members::vulVereniging(inst.main(), 150, 8).ok());
    QVERIFY(dutchPostcodes(inst.main()));
    // With the unique flag still set, ordering on postcode, house number and addition gives one
    // label per distinct address.
    QVERIFY(settings
                .write(QStringLiteral("Index"), QStringLiteral("IndexVelden"),
                       QStringLiteral("POSTCODE;HUISNUMMER;TOEVOEGING"))
                .ok());
    reports::MemberPrintOptions options;
    options.kind = reports::MemberPrintOptions::Kind::Labels;
    options.layout = QStringLiteral("ADRESETIKET 3 X 8");
    options.norder = 4;
    PrintJob job;
    auto doc =
        reports::renderMembers(inst.session.leden(), settings, options, Progress::none(), &job);
    QVERIFY(doc.ok());
    QVERIFY(job.buniek);
    auto adressen = inst.main().selectValue(
        {"select count(*) from (select distinct POSTCODE, HUISNUMMER, TOEVOEGING from LEDEN "
         "where HISTORIE = 0)"});
    // A label's postcode line starts with the postcode, followed by a space and the place name or
    // by the end of the line.
    const QRegularExpression postcodeLine(QStringLiteral("^\\d{4} [A-Z]{2}( |$)"));
    int labels = 0;
    for (int p = 0; p < doc->pageCount(); ++p)
        labels += int(doc->texts(p).filter(postcodeLine).size());
    QCOMPARE(labels, adressen->toInt());
}

// Turns a new database into an old one and checks that the upgrade restores what is missing
// without overwriting a user's change.
void TestReportOutput::upgradeBringsTablesAndMissingLists()
{
    ScratchDatabase scratch;
    REQUIRE_SCRATCH(scratch);
    Database db(QStringLiteral("upgrade-lijsten"));
    QVERIFY(db.open(scratch.where(), scratch.credentials()).ok());
    // A database from before the user layouts, with one system list gone and one changed.
    for (const char* sql : {"DROP PROCEDURE SP_LIJSTEN_ADD", "DROP PROCEDURE SP_LIJSTEN_UPD",
                            "DROP PROCEDURE SP_LIJSTEN_DEL", "DROP PROCEDURE SP_LIJSTEN_DELREPORT",
                            "DROP VIEW V_LIJSTEN", "DROP TABLE LIJSTEN"})
        QVERIFY2(db.execute({QString::fromLatin1(sql)}).ok(), sql);
    QVERIFY(db.execute({"delete from SYSLIJST where REPORT = 'BALANS'"}).ok());
    QVERIFY(
        db.execute(
              {"update SYSLIJST set KOP = 'Eigen kop' where REPORT = 'SALDILIJST' and VOLGNR = 1"})
            .ok());
    // Setting the list version to 0 makes the upgrade treat the layout script as not yet run.
    tpclsysteemvar settings(db);
    QVERIFY(settings
                .write(QStringLiteral("INSTALLATIE"), QStringLiteral("LIJSTENVERSIE"),
                       QStringLiteral("0"))
                .ok());
    // The procedures were just dropped, so names cached from before must not be reused during the
    // upgrade.
    procedures::clearCache();
    DatabaseUpgrade upgrade(db, db, settings, testsupport::scriptDir());
    auto report = upgrade.run();
    QVERIFY2(
        report.ok(),
        qPrintable(report.ok() ? QString() : report.error().messageId + report.error().detail));
    QVERIFY(report->scriptsRun.contains(QStringLiteral("Lijsten.sql")));
    // BALANS, deleted above, is back with its four rows, while the heading changed in SALDILIJST
    // is kept.
    QCOMPARE(reports::layoutRows(db, LayoutSource::SysLijst, QStringLiteral("BALANS"))->size(), 4);
    QCOMPARE(
        reports::layoutRows(db, LayoutSource::SysLijst, QStringLiteral("SALDILIJST"))->first().kop,
        QStringLiteral("Eigen kop"));
    QVERIFY(
        reports::layoutNames(db, LayoutSource::Lijsten)->contains(QStringLiteral("LEDENLIJST")));
    // The next start has nothing to add.
    auto again = upgrade.run();
    QVERIFY(again.ok() && !again->scriptsRun.contains(QStringLiteral("Lijsten.sql")));
    db.close();
}

// Drives the command-line program against a scratch database and checks its exit status and
// output. In these runs 0 means success, 1 means no records, an unknown layout or a refused
// delete, and 2 means no output file was given.
void TestReportOutput::commandLine()
{
    ScratchDatabase scratch;
    REQUIRE_SCRATCH(scratch);
    {
        Database db(QStringLiteral("cli-leden"));
        QVERIFY(db.open(scratch.where(), scratch.credentials()).ok());
        QVERIFY(members::vulVereniging(db, 80, 2).ok());
        db.close();
    }
    const QString ini = scratch.writeIni();
    // Every call uses the same generated ini file, so all commands work on the scratch database.
    auto cli = [&ini](const QStringList& args) {
        return run(QStringLiteral(TOLVANE_CLI), QStringList{QStringLiteral("--ini"), ini} + args);
    };
    const QString lijst = scratch.folder() + QStringLiteral("/lijst.pdf");
    Tool t = cli({QStringLiteral("print"), QStringLiteral("list"), QStringLiteral("--layout"),
                  QStringLiteral("telefoonlijst"), QStringLiteral("--order"),
                  QStringLiteral("lidnr"), QStringLiteral("--landscape"), QStringLiteral("--boxes"),
                  QStringLiteral("--pdf"), lijst});
    QVERIFY2(t.status == 0, qPrintable(t.out));
    QVERIFY(pdfPageCount(lijst) >= 1);
    QVERIFY(pdfPages(lijst).first().contains(QStringLiteral("MemberOrder: Lidnr.")));

    const QString etiket = scratch.folder() + QStringLiteral("/etiket.pdf");
    t = cli({QStringLiteral("print"), QStringLiteral("labels"), QStringLiteral("--layout"),
             QStringLiteral("ADRESETIKET 3 X 8"), QStringLiteral("--selection"),
             QStringLiteral("7"), QStringLiteral("--value"), QStringLiteral("PLAATS=nergens"),
             QStringLiteral("--pdf"), etiket});
    // A selection value that matches nobody gives status 1 and a message instead of an empty PDF.
    QCOMPARE(t.status, 1);
    QVERIFY(t.out.contains(QStringLiteral("Geen records gevonden")));
    t = cli({QStringLiteral("print"), QStringLiteral("labels"), QStringLiteral("--layout"),
             QStringLiteral("ADRESETIKET 3 X 8"), QStringLiteral("--proof"),
             QStringLiteral("--pdf"), etiket});
    QVERIFY2(t.status == 0, qPrintable(t.out));
    QCOMPARE(pdfPageCount(etiket), 1);
    const QString groepen = scratch.folder() + QStringLiteral("/groepen.pdf");
    t = cli({QStringLiteral("print"), QStringLiteral("groups"), QStringLiteral("--layout"),
             QStringLiteral("LEDENLIJST"), QStringLiteral("--pdf"), groepen});
    QVERIFY2(t.status == 0, qPrintable(t.out));
    QVERIFY(pdfPages(groepen).first().contains(QStringLiteral("Selectie: Groep ")));
    t = cli({QStringLiteral("print"), QStringLiteral("list"), QStringLiteral("--layout"),
             QStringLiteral("GEEN"), QStringLiteral("--pdf"), lijst});
    QCOMPARE(t.status, 1);
    t = cli({QStringLiteral("print"), QStringLiteral("list"), QStringLiteral("--layout"),
             QStringLiteral("LEDENLIJST")});
    QCOMPARE(t.status, 2);

    t = cli({QStringLiteral("layouts"), QStringLiteral("list")});
    QCOMPARE(t.status, 0);
    QVERIFY(t.out.contains(QStringLiteral("systeem  BALANS")));
    QVERIFY(t.out.contains(QStringLiteral("etiket   ADRESETIKET 3 X 8")));
    // Copies the lower-case layout name under a new name. The copy is then shown under its
    // upper-case stored name, which also shows the list expression copied from LEDENLIJST.
    t = cli({QStringLiteral("layouts"), QStringLiteral("copy"), QStringLiteral("ledenlijst"),
             QStringLiteral("Leden 's-Hertogenbosch")});
    QVERIFY2(t.status == 0, qPrintable(t.out));
    t = cli({QStringLiteral("layouts"), QStringLiteral("show"),
             QStringLiteral("LEDEN 'S-HERTOGENBOSCH")});
    QCOMPARE(t.status, 0);
    QVERIFY(t.out.contains(QStringLiteral("FormatVeld(\"A\")")));
    t = cli(
        {QStringLiteral("layouts"), QStringLiteral("show"), QStringLiteral("ADRESETIKET 3 X 8")});
    QVERIFY(t.out.contains(QStringLiteral("vel: 3 x 8 etiketten van 7.00 x 3.70 cm")));
    t = cli({QStringLiteral("layouts"), QStringLiteral("delete"),
             QStringLiteral("Leden 's-Hertogenbosch")});
    QCOMPARE(t.status, 0);
    t = cli({QStringLiteral("layouts"), QStringLiteral("delete"), QStringLiteral("BALANS")});
    QCOMPARE(t.status, 1);
    // After the delete, the copy is gone from the user lists.
    t = cli({QStringLiteral("layouts"), QStringLiteral("list"), QStringLiteral("--kind"),
             QStringLiteral("lijst")});
    QVERIFY(!t.out.contains(QStringLiteral("HERTOGENBOSCH")));
}

QTEST_MAIN(TestReportOutput)
#include "test_reportoutput.moc"
