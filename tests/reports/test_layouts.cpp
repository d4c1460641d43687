/*
 * Tests layout and report building directly, with no dialog involved. It covers barcode text and
 * bars, parsing of stored layout expressions, composed and formatted field values, widened total
 * columns, label-sheet and combination-page geometry checks, font fitting, and complete list and
 * label runs rendered into a ReportDocument. The helpers in the anonymous namespace build list
 * columns, a PrintJob, and rows of name, text and amount, and read texts or item counts back from
 * pages. The clock is fixed for the whole case so footers carry a known date, and it is reset at
 * the end. ListRun and LabelRun are always used in the same order: construct with a job and a
 * layout, call print on the records, then call finish to get the document.
 */
#include "core/Clock.h"
#include "core/Money.h"
#include "members/MemberRules.h"
#include "reports/CombiLayout.h"
#include "reports/KixBarcode.h"
#include "reports/LabelRun.h"
#include "reports/Layout.h"
#include "reports/ListRun.h"
#include "reports/ReportRecords.h"

#include <QtTest>

using reports::LabelSheet;
using reports::LayoutExpression;
using reports::LayoutRow;

namespace {

// Builds one column of report TEST. The type defaults to "C", and total and bedrag stay off unless
// given.
LayoutRow kolom(int volgnr, int letters, const QString& kop, const QString& expressie,
                const QString& type = QStringLiteral("C"), bool total = false, bool bedrag = false)
{
    LayoutRow r;
    r.report = QStringLiteral("TEST");
    r.volgnr = volgnr;
    r.letters = letters;
    r.kop = kop;
    r.expressie = expressie;
    r.veldtype = type;
    r.total = total;
    r.isbedrag = bedrag;
    return r;
}

// The association and title set here are expected as the first two texts on every list page in
// listPagesAndTotals.
PrintJob job()
{
    PrintJob j;
    j.ctitel = QStringLiteral("TEST");
    j.association = QStringLiteral("Tennisclub De Kaatsbaan");
    return j;
}

// Rows of a processing list: name, text and amount in cents.
TableRecords regels(int n)
{
    // Names change every ten rows: i / 10 padded to three digits gives "Lid 000" for rows 0 to 9
    // and "Lid 001" for rows 10 to 19. Amounts are 123456 + i cents, so row 0 holds 1.234,56.
    TableRecords t({QStringLiteral("Naam"), QStringLiteral("Omschr"), QStringLiteral("Bedrag")});
    for (int i = 0; i < n; ++i)
        t.append({QStringLiteral("Lid %1").arg(i / 10, 3, 10, QLatin1Char('0')),
                  QStringLiteral("Contributie"),
                  QVariant::fromValue(Money::fromCents(123456 + i))});
    return t;
}

// Joins the texts of a page with newlines and puts a form-feed line between pages. Surrounding a
// value with newlines then matches it only as a whole text item.
QString allText(const ReportDocument& doc)
{
    QStringList all;
    for (int p = 0; p < doc.pageCount(); ++p)
        all << doc.texts(p).join(u'\n');
    return all.join(QStringLiteral("\n\f\n"));
}

// Counts the items of one kind on a page.
int countOf(const ReportDocument& doc, int page, PageItem::Kind kind)
{
    int n = 0;
    for (const PageItem& i : doc.pages[page].items)
        n += i.kind == kind ? 1 : 0;
    return n;
}

} // namespace

class TestLayouts : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void kixText_data();
    void kixText();
    void kixBars();
    void expressions_data();
    void expressions();
    void composedValues();
    void widenedTotals();
    void sheetChecks();
    void defaultSheetFillsPrintableArea();
    void kixCheck();
    void combiChecks();
    void fontFitting();
    void listPagesAndTotals();
    void pageBreakOnOrderField();
    void headingsBoxesAndExclusion();
    void proofPageCancelAndClosingSection();
    void labelSheet();
};

void TestLayouts::initTestCase()
{
    // A fixed date makes the "Datum: 07-03-2026" footer predictable.
    Clock::setFixed(QDateTime(QDate(2026, 3, 7), QTime(10, 0)));
}

void TestLayouts::cleanupTestCase()
{
    Clock::reset();
}

void TestLayouts::kixText_data()
{
    QTest::addColumn<QString>("postcode");
    QTest::addColumn<QVariant>("huisnummer");
    QTest::addColumn<QString>("toevoeging");
    QTest::addColumn<QString>("nummer");
    QTest::addColumn<QString>("kix");
    // Each row gives either a postcode, house number and suffix, or only a written number. The
    // expected code is the postcode without its space and in upper case, then the number, then X
    // and the suffix with punctuation dropped; for example "2130 VA", 156, "-2" gives 2130VA156X2.
    // A foreign postcode, a postcode below 1000 or a missing number gives no code.
    QTest::newRow("suffix") << "1234 AB" << QVariant(12) << "A"
                            << ""
                            << "1234AB12XA";
    QTest::newRow("no space") << "1234AB" << QVariant(12) << ""
                              << ""
                              << "1234AB12";
    QTest::newRow("lower case") << "1234 ab" << QVariant(5) << "hs"
                                << ""
                                << "1234AB5XHS";
    QTest::newRow("punctuation in suffix") << "2130 VA" << QVariant(156) << "-2"
                                           << ""
                                           << "2130VA156X2";
    QTest::newRow("empty postcode") << "" << QVariant(12) << ""
                                    << ""
                                    << "";
    QTest::newRow("foreign postcode") << "B-1000" << QVariant(12) << ""
                                      << ""
                                      << "";
    QTest::newRow("below 1000") << "0999 AB" << QVariant(12) << ""
                                << ""
                                << "";
    QTest::newRow("no house number") << "1234 AB" << QVariant() << ""
                                     << ""
                                     << "";
    // Records that keep only the written number ("12-a").
    QTest::newRow("written number") << "1234 AB" << QVariant() << ""
                                    << "12-a"
                                    << "1234AB12XA";
    QTest::newRow("written number with space") << "1231 FZ" << QVariant() << ""
                                               << "13 hs"
                                               << "1231FZ13XHS";
}

void TestLayouts::kixText()
{
    QFETCH(QString, postcode);
    QFETCH(QVariant, huisnummer);
    QFETCH(QString, toevoeging);
    QFETCH(QString, nummer);
    QFETCH(QString, kix);
    // kixcode takes the number and suffix separately, so it is only checked on rows without a
    // written number. composedValue with 'F' is checked on every row, using the column set that
    // fits the row.
    if (nummer.isEmpty())
        QCOMPARE(members::kixcode(postcode, huisnummer, toevoeging), kix);
    TableRecords r(nummer.isEmpty()
                       ? QStringList{QStringLiteral("POSTCODE"), QStringLiteral("HUISNUMMER"),
                                     QStringLiteral("TOEVOEGING")}
                       : QStringList{QStringLiteral("POSTCODE"), QStringLiteral("NUMMER")});
    r.append(nummer.isEmpty() ? QVariantList{postcode, huisnummer, toevoeging}
                              : QVariantList{postcode, nummer});
    QCOMPARE(reports::composedValue(u'F', r, 0), kix);
}

void TestLayouts::kixBars()
{
    // Four bars per character from the 36-character table (F full, A ascender, D descender,
    // T tracker), no start or stop bars.
    QCOMPARE(kix::barLetters(QStringLiteral("0123456789")), QStringLiteral("TTFF"
                                                                           "TDAF"
                                                                           "TDFA"
                                                                           "DTAF"
                                                                           "DTFA"
                                                                           "DDAA"
                                                                           "TADF"
                                                                           "TFTF"
                                                                           "TFDA"
                                                                           "DATF"));
    QCOMPARE(kix::barLetters(QStringLiteral("1234AB12XA")), QStringLiteral("TDAF"
                                                                           "TDFA"
                                                                           "DTAF"
                                                                           "DTFA"
                                                                           "DADA"
                                                                           "DFTA"
                                                                           "TDAF"
                                                                           "TDFA"
                                                                           "FATD"
                                                                           "DADA"));
    QCOMPARE(kix::barLetters(QStringLiteral("Z")), QStringLiteral("FFTT"));
    // bars gives nothing for lower-case letters or for a space in the text.
    QVERIFY(kix::bars(QStringLiteral("1234ab")).isEmpty());
    QVERIFY(kix::bars(QStringLiteral("1234 AB")).isEmpty());
    QVERIFY(kix::bars(QString()).isEmpty());

    // Drawn: one filled bar per bar, full bars the longest and centred on the middle line.
    ReportPage page;
    // One character gives four bars. The width spans three pitches plus one bar width, because the
    // last bar adds only its own width.
    const double width = ReportDocument::addKixBars(page, 1.0, 5.0, QStringLiteral("0"), kix::pitch,
                                                    kix::fullHeight);
    QCOMPARE(page.items.size(), 4);
    QVERIFY(qAbs(width - (3 * kix::pitch + kix::barWidth)) < 1e-9);
    QVERIFY(page.items[0].h < page.items[2].h); // tracker, full
    QVERIFY(qAbs(page.items[2].h - kix::fullHeight) < 1e-9);
    // The full bar is centred on y = 5.0, the middle line passed in.
    QVERIFY(qAbs(page.items[2].y + page.items[2].h / 2 - 5.0) < 1e-9);
}

void TestLayouts::expressions_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("soort");
    QTest::addColumn<QString>("parm");
    QTest::addColumn<QString>("back");
    using S = LayoutExpression::Kind;
    // Each row gives the stored text, the expected kind, the parameter, and the text written back.
    // The field prefix is matched in any case and always written back as "Tabel.", and the
    // FormatVeld letter is written back in upper case.
    QTest::newRow("field") << "Tabel.NAAM" << int(S::Field) << "NAAM"
                           << "Tabel.NAAM";
    QTest::newRow("field any case") << "TABEL.Kenmerk" << int(S::Field) << "Kenmerk"
                                    << "Tabel.Kenmerk";
    QTest::newRow("fixed text") << "\"Lid sinds\"" << int(S::Text) << "Lid sinds"
                                << "\"Lid sinds\"";
    QTest::newRow("empty") << "" << int(S::Spaces) << ""
                           << "";
    QTest::newRow("counter") << "GetTeller()" << int(S::Counter) << ""
                             << "GetTeller()";
    QTest::newRow("composed") << "FormatVeld(\"e\")" << int(S::FormatVeld) << "E"
                              << "FormatVeld(\"E\")";
}

void TestLayouts::expressions()
{
    QFETCH(QString, stored);
    QFETCH(int, soort);
    QFETCH(QString, parm);
    QFETCH(QString, back);
    const LayoutExpression e = LayoutExpression::parse(stored);
    QCOMPARE(int(e.kind), soort);
    QCOMPARE(e.parm, parm);
    // tekst() rebuilds the stored form from kind and parameter, so parsing and writing back
    // normalises case as the data shows.
    QCOMPARE(e.tekst(), back);
}

void TestLayouts::composedValues()
{
    TableRecords r(
        {QStringLiteral("NAAM"), QStringLiteral("VOORLETTERS"), QStringLiteral("TUSSENVOEGSEL"),
         QStringLiteral("TITEL"), QStringLiteral("STRAAT"), QStringLiteral("NUMMER"),
         QStringLiteral("POSTCODE"), QStringLiteral("PLAATS"), QStringLiteral("EXTRANAAM"),
         QStringLiteral("HOOFDBEW"), QStringLiteral("CONTRIBUTIE"), QStringLiteral("GEBOREN")});
    // The first record fills every column. The second has only a name and empty or zero values, to
    // check the empty outputs.
    r.append({QStringLiteral("Berg"), QStringLiteral("J.P."), QStringLiteral("van den"),
              QStringLiteral("Dr."), QStringLiteral("Kerkstraat "), QStringLiteral("12-a"),
              QStringLiteral("3701 AB"), QStringLiteral("ZEIST"), QStringLiteral("Jan"), -1,
              QVariant::fromValue(Money::fromCents(123450)), QDate(1970, 3, 5)});
    r.append({QStringLiteral("Berg, familie"), QString(), QString(), QString(), QString(),
              QString(), QString(), QString(), QString(), 0, QVariant::fromValue(Money()),
              QVariant()});
    // Form A returns a name with no initials unchanged. Forms G and H use EXTRANAAM ("Jan") where
    // A and B use VOORLETTERS. Form D drops the trailing space of "Kerkstraat ".
    QCOMPARE(reports::composedValue(u'A', r, 0), QStringLiteral("Berg, J.P. van den"));
    QCOMPARE(reports::composedValue(u'A', r, 1), QStringLiteral("Berg, familie"));
    QCOMPARE(reports::composedValue(u'B', r, 0), QStringLiteral("J.P. van den Berg"));
    QCOMPARE(reports::composedValue(u'C', r, 0), QStringLiteral("Dr. J.P. van den Berg"));
    QCOMPARE(reports::composedValue(u'D', r, 0), QStringLiteral("Kerkstraat 12-a"));
    QCOMPARE(reports::composedValue(u'E', r, 0), QStringLiteral("3701 AB ZEIST"));
    QCOMPARE(reports::composedValue(u'G', r, 0), QStringLiteral("Berg, Jan van den"));
    QCOMPARE(reports::composedValue(u'H', r, 0), QStringLiteral("Jan van den Berg"));
    // Logical fields print "Ja" or nothing, amounts in the Dutch form and nothing for 0, dates
    // as dd-mm-yyyy; a fixed text stored with character 128 shows the euro sign.
    QCOMPARE(reports::fieldText(r, 0, QStringLiteral("HOOFDBEW"), false, u'L'),
             QStringLiteral("Ja"));
    QCOMPARE(reports::fieldText(r, 1, QStringLiteral("HOOFDBEW"), false, u'L'), QString());
    QCOMPARE(reports::fieldText(r, 0, QStringLiteral("CONTRIBUTIE"), true, u'N'),
             QStringLiteral("1.234,50"));
    QCOMPARE(reports::fieldText(r, 1, QStringLiteral("CONTRIBUTIE"), true, u'N'), QString());
    QCOMPARE(reports::fieldText(r, 0, QStringLiteral("GEBOREN"), false, u'C'),
             QStringLiteral("05-03-1970"));
    // The fourth argument is the running counter (17 is printed by GetTeller()), and the fifth is
    // the letter count. An empty expression with 3 letters gives three spaces.
    QCOMPARE(reports::valueText(LayoutExpression::parse(QStringLiteral("\"Bedrag in \u0080\"")), r,
                                0, 1, 11, false, u'C'),
             QStringLiteral("Bedrag in €"));
    QCOMPARE(reports::valueText(LayoutExpression::parse(QString()), r, 0, 1, 3, false, u'C'),
             QStringLiteral("   "));
    QCOMPARE(reports::valueText(LayoutExpression::parse(QStringLiteral("GetTeller()")), r, 0, 17, 4,
                                false, u'N'),
             QStringLiteral("17"));
}

void TestLayouts::widenedTotals()
{
    // n + 2 + (n + 2 - 4) div 3
    QCOMPARE(reports::widenedLetters(10), 14);
    QCOMPARE(reports::widenedLetters(12), 17);
    QCOMPARE(reports::widenedLetters(4), 6);
    QCOMPARE(reports::widenedLetters(1), 3);
    // The widened column holds the largest total its letters allow with separators.
    QVERIFY(Money::fromCents(99999999999LL).toString().size() <= reports::widenedLetters(10));
}

void TestLayouts::sheetChecks()
{
    const PageMetrics a4;
    LabelSheet v{3, 8, 6.7, 0, 0.2, 3.7, 0.5, 0, false};
    QVERIFY(reports::checkLabelSheet(v, a4).ok()); // 3 x 6.7 + 0.5 + 0.4 = 21.0
    v.baanbreed = 7.0;                             // 21.9 does not fit
    Status s = reports::checkLabelSheet(v, a4);
    QVERIFY(!s.ok());
    QCOMPARE(s.error().messageId, QStringLiteral("BreedFout"));
    // The error parameter is the paper width written with a decimal comma.
    QCOMPARE(s.error().param, QStringLiteral("21,00"));
    v.baanbreed = 6.7;
    v.rijhoogte = 3.75; // 8 x 3.75 = 30 > 29.7
    s = reports::checkLabelSheet(v, a4);
    QCOMPARE(s.error().messageId, QStringLiteral("HoogteFout"));
    QCOMPARE(s.error().param, QStringLiteral("29,70"));
    v.rijhoogte = 3.7;
    v.landscape = true; // 29.7 wide, 21 high
    QCOMPARE(reports::checkLabelSheet(v, a4).error().messageId, QStringLiteral("HoogteFout"));
    // A first value of 0 gives BaanRyFout instead of a size error.
    v = LabelSheet{0, 8, 6.7, 0, 0, 3.7, 0, 0, false};
    QCOMPARE(reports::checkLabelSheet(v, a4).error().messageId, QStringLiteral("BaanRyFout"));

    // Labels that reach into the strips the printer cannot print.
    v = LabelSheet{3, 8, 7.0, 0, 0, 3.7, 0, 0.05, false};
    // All four strips are reported, in this order.
    QCOMPARE(reports::outsidePrintableArea(v, a4),
             (QStringList{QStringLiteral("boven"), QStringLiteral("onder"), QStringLiteral("links"),
                          QStringLiteral("rechts")}));
    v = LabelSheet{2, 8, 10.0, 0, 0, 3.5, 0.5, 0.5, false};
    QVERIFY(reports::outsidePrintableArea(v, a4).isEmpty());
}

void TestLayouts::defaultSheetFillsPrintableArea()
{
    const PageMetrics a4; // waste 0.42 cm all round
    const LabelSheet v = reports::defaultLabelSheet(a4, false);
    QCOMPARE(v.banen, 2);
    QCOMPARE(v.rijen, 8);
    QCOMPARE(v.leftmarge, 0.42);
    QCOMPARE(v.topmarge, 0.42);
    // The 20.16 cm between the margins split over two columns gives 10.08 each. Eight rows of 3.6
    // take 28.8 of the 29.7 − 0.84 = 28.86 cm available.
    QCOMPARE(v.baanbreed, 10.08);
    QCOMPARE(v.rijhoogte, 3.6);
    QVERIFY(reports::checkLabelSheet(v, a4).ok());
    QVERIFY(reports::outsidePrintableArea(v, a4).isEmpty());
    const LabelSheet l = reports::defaultLabelSheet(a4, true);
    // In landscape the default is 3 columns by 5 rows.
    QCOMPARE(l.banen, 3);
    QCOMPARE(l.rijen, 5);
    QVERIFY(reports::checkLabelSheet(l, a4).ok());
}

void TestLayouts::kixCheck()
{
    auto label = [](int regel, int volgnr, const QString& expr, int letters, double breed) {
        LayoutRow r;
        r.report = QStringLiteral("ETIKET");
        r.regel = regel;
        r.volgnr = volgnr;
        r.expressie = expr;
        r.letters = letters;
        r.sheet.baanbreed = breed;
        return r;
    };
    const QString kixExpr = reports::formatVeldExpression(u'F');
    QList<LayoutRow> rows{label(0, 0, reports::formatVeldExpression(u'B'), 30, 7),
                          label(1, 0, kixExpr, 20, 7)};
    // A barcode field widened to 20 on a line of its own is set back to 18. The old value is
    // reported and there is no error.
    reports::KixCheck c = reports::checkKixField(rows);
    QCOMPARE(c.restoredFrom, std::optional<int>(20));
    QCOMPARE(rows[1].letters, 18);
    QVERIFY(!c.error);

    rows << label(1, 1, QStringLiteral("Tabel.PLAATS"), 10, 7);
    // A second field on the barcode's line gives KixNotFree, and the letters are not restored.
    c = reports::checkKixField(rows);
    QVERIFY(!c.restoredFrom);
    QCOMPARE(c.error->messageId, QStringLiteral("KixNotFree"));

    QList<LayoutRow> smal{label(0, 0, kixExpr, 18, 5.0)};
    // A single 5.0 cm column gives BaanTeSmal for an 18-letter barcode.
    QCOMPARE(reports::checkKixField(smal).error->messageId, QStringLiteral("BaanTeSmal"));
}

void TestLayouts::combiChecks()
{
    using reports::tcombimode;
    // A donation text from 5 cm and 15.3 cm high would run into the payment form.
    reports::trpageinfo p = reports::defaultPage(tcombimode::cmdonatie);
    QCOMPARE(p.TekstHeight, 15.3);
    // checkPage returns the message id of the first clash and also moves TekstTop into range. That
    // is why the second call on the same page passes.
    QCOMPARE(reports::checkPage(tcombimode::cmdonatie, p, 29.7),
             std::optional<QString>(QStringLiteral("CombiFT3")));
    QCOMPARE(p.TekstTop, 3.73);
    QVERIFY(!reports::checkPage(tcombimode::cmdonatie, p, 29.7));

    p = reports::defaultPage(tcombimode::cmnota);
    p.TekstTop = 2.0;
    // A nota top of 2.0 is too high: it gives CombiFT1 and is raised to 2.5. A top of 3.1 is too
    // low: it gives CombiFT2 and is lowered to 3.05.
    QCOMPARE(reports::checkPage(tcombimode::cmnota, p, 29.7),
             std::optional<QString>(QStringLiteral("CombiFT1")));
    QCOMPARE(p.TekstTop, 2.5);
    // 2.5 + 9.24 = 11.74 reaches the detail lines at 12.8 - 0.5.
    p.TekstTop = 3.1;
    QCOMPARE(reports::checkPage(tcombimode::cmnota, p, 29.7),
             std::optional<QString>(QStringLiteral("CombiFT2")));
    QCOMPARE(p.TekstTop, 3.05);
    // Without the printed title, a top of 1.0 passes.
    p.PrintTitel = false;
    p.TekstTop = 1.0;
    QVERIFY(!reports::checkPage(tcombimode::cmnota, p, 29.7));
}

void TestLayouts::fontFitting()
{
    // Twelve columns of 10 letters do not fit an A4 page at 15 points: the largest size that
    // fits is taken, and the columns then fit between the margins.
    const QList<int> twelve(12, 10);
    // The A4 width minus 0.42 cm of waste on each side is 20.16 cm.
    const double available = 21.0 - 2 * 0.42;
    const double points = ListRun::fitPoints(twelve, available);
    QVERIFY(points < 15 && points >= 5);
    auto sum = [](const QList<int>& letters, double p) {
        const ReportFont f{reportfonts::courier(), p};
        double s = 0;
        for (int n : letters)
            s += reports::ceilToHundredth(f.width(QString(n + 1, u' ')));
        return s;
    };
    QVERIFY(sum(twelve, points) <= available);
    // Together these bounds show that no size one point larger would still fit.
    QVERIFY(sum(twelve, points + 1) > available);
    // Liberation Mono has the metrics of Courier New: 0.6 em per letter.
    QCOMPARE(points, 7.0);
    // At 5 points a list prints even when it is still too wide.
    QCOMPARE(ListRun::fitPoints(QList<int>(40, 20), available), 5.0);

    QList<LayoutRow> rows;
    for (int i = 0; i < 12; ++i)
        rows << kolom(i + 1, 10, QStringLiteral("K%1").arg(i), QStringLiteral("Tabel.Naam"));
    ListRun run(job(), rows);
    // A run with the same twelve 10-letter columns also chooses 7 points.
    QCOMPARE(run.points(), 7.0);
    double total = 0;
    for (double w : run.columnWidths())
        total += w;
    QVERIFY(qAbs(run.tableLeft() - (21.0 - total) / 2) < 1e-9); // centred
}

void TestLayouts::listPagesAndTotals()
{
    TableRecords rows = regels(150);
    PrintJob j = job();
    // A footer line whose parts are separated by '|'. Each part must appear as a text of its own
    // on every page.
    j.slteksten << QStringLiteral("Aantal nota's: 150|Totaalbedrag: 1.234,56|midden");
    ListRun run(
        j, {kolom(1, 4, QStringLiteral("Nr"), QStringLiteral("GetTeller()"), QStringLiteral("N")),
            kolom(2, 30, QStringLiteral("Naam"), QStringLiteral("Tabel.Naam")),
            kolom(3, 10, QStringLiteral("Bedrag"), QStringLiteral("Tabel.Bedrag"),
                  QStringLiteral("N"), true, true)});
    QVERIFY(run.print(rows).ok());
    const ReportDocument doc = run.finish();
    QVERIFY(doc.pageCount() >= 3);
    qint64 cents = 0;
    for (int i = 0; i < 150; ++i)
        cents += 123456 + i;
    for (int p = 0; p < doc.pageCount(); ++p) {
        const QStringList t = doc.texts(p);
        QCOMPARE(t.value(0), QStringLiteral("Tennisclub De Kaatsbaan"));
        QCOMPARE(t.value(1), QStringLiteral("TEST"));
        QVERIFY(t.contains(QStringLiteral("Aantal nota's: 150")));
        QVERIFY(t.contains(QStringLiteral("Totaalbedrag: 1.234,56")));
        QVERIFY(t.contains(QStringLiteral("Pagina: %1").arg(p + 1)));
        QVERIFY(t.contains(QStringLiteral("Datum: 07-03-2026")));
        const bool last = p == doc.pageCount() - 1;
        // Every page except the last closes with a subtotal; the last shows the grand total
        // instead.
        QCOMPARE(t.contains(QStringLiteral("Eindtotaal")), last);
        QCOMPARE(t.contains(QStringLiteral("Subtotaal")), !last);
        // Every line stays above the footer.
        for (const PageItem& i : doc.pages[p].items)
            if (i.kind == PageItem::Kind::Text && !i.text.startsWith(QLatin1String("Pagina")) &&
                !i.text.startsWith(QLatin1String("Datum")))
                QVERIFY(i.y < 29.7 - 1.2 + 1e-9);
    }
    QVERIFY(doc.texts(doc.pageCount() - 1).contains(Money::fromCents(cents).toString()));
    QCOMPARE(Money::fromCents(cents).toString(), QStringLiteral("185.295,75"));
    // The counter runs over the pages.
    QVERIFY(allText(doc).contains(QStringLiteral("\n150\n")));
}

void TestLayouts::pageBreakOnOrderField()
{
    TableRecords rows = regels(30); // ten rows per name
    PrintJob j = job();
    j.cvolgorde = QStringLiteral("Naam");
    j.lpaginasprong = true;
    // The records are ordered on the same field the page break watches.
    rows.setOrder(j.cvolgorde);
    ListRun run(j, {kolom(1, 30, QStringLiteral("Naam"), QStringLiteral("Tabel.Naam")),
                    kolom(2, 10, QStringLiteral("Bedrag"), QStringLiteral("Tabel.Bedrag"),
                          QStringLiteral("N"), true, true)});
    QVERIFY(run.print(rows).ok());
    const ReportDocument doc = run.finish();
    // Thirty rows in three names of ten give exactly three pages.
    QCOMPARE(doc.pageCount(), 3);
    qint64 group = 0;
    for (int i = 0; i < 10; ++i)
        group += 123456 + i;
    // Each page closes with the subtotal of its name before the next name starts a new page.
    const QStringList first = doc.texts(0);
    QVERIFY(first.contains(QStringLiteral("Subtotaal")));
    // The subtotal of the first ten rows is 1234560 + 45 = 1234605 cents, or 12.346,05.
    QVERIFY(first.contains(Money::fromCents(group).toString()));
    QVERIFY(!first.contains(QStringLiteral("Lid 001")));
    QVERIFY(doc.texts(1).contains(QStringLiteral("Lid 001")));
    QVERIFY(doc.texts(2).contains(QStringLiteral("Eindtotaal")));
    QVERIFY(first.contains(QStringLiteral("MemberOrder: Naam")));
}

void TestLayouts::headingsBoxesAndExclusion()
{
    TableRecords rows = regels(3);
    PrintJob j = job();
    j.lvakjes = true;
    // The exclusion matches the heading in any case, so "reknr" drops the Reknr column and leaves
    // two.
    j.cexcludekolommen << QStringLiteral("reknr");
    ListRun run(
        j, {kolom(1, 30, QStringLiteral("Detail-|omschrijving"), QStringLiteral("Tabel.Omschr")),
            kolom(2, 6, QStringLiteral("Reknr"), QStringLiteral("Tabel.Naam")),
            kolom(3, 12, QStringLiteral("Bedrag"), QStringLiteral("Tabel.Bedrag"),
                  QStringLiteral("N"), false, true)});
    QCOMPARE(run.columnCount(), 2);
    QVERIFY(run.print(rows).ok());
    const ReportDocument doc = run.finish();
    const QStringList t = doc.texts(0);
    // A bar splits a heading over two lines.
    const qsizetype detail = t.indexOf(QStringLiteral("Detail-"));
    QVERIFY(detail >= 0);
    // The second half of the heading is expected two text items after the first, not directly
    // after it.
    QCOMPARE(t.value(detail + 2), QStringLiteral("omschrijving"));
    QVERIFY(!t.contains(QStringLiteral("Reknr")));
    // Boxes: the heading and each of the three rows get their lines.
    QVERIFY(countOf(doc, 0, PageItem::Kind::Line) >= 4 * 4);
    // Amounts right-aligned inside their column.
    const QList<double> widths = run.columnWidths();
    // The right edge of the amount column is the table's left edge plus both column widths. The
    // amount text must end 0.1 cm inside that edge.
    const double right = run.tableLeft() + widths[0] + widths[1];
    for (const PageItem& i : doc.pages[0].items)
        if (i.kind == PageItem::Kind::Text && i.text == QStringLiteral("1.234,56"))
            QVERIFY(qAbs(i.x + i.w - (right - 0.1)) < 1e-6);
}

void TestLayouts::proofPageCancelAndClosingSection()
{
    TableRecords rows = regels(200);
    const QList<LayoutRow> layout{
        kolom(1, 30, QStringLiteral("Naam"), QStringLiteral("Tabel.Naam")),
        kolom(2, 10, QStringLiteral("Bedrag"), QStringLiteral("Tabel.Bedrag"), QStringLiteral("N"),
              true, true)};
    PrintJob proof = job();
    proof.lproefpag = true;
    ListRun one(proof, layout);
    QVERIFY(one.print(rows).ok());
    // A proof page prints only one page even with 200 rows.
    QCOMPARE(one.finish().pageCount(), 1);

    // Counts down once per step call and reports cancelled after 20 steps, which with 200 rows
    // stops the run on its first page.
    struct CancelAfter : Progress
    {
        int left = 20;
        void step(int, const QString&) override { --left; }
        bool cancelled() const override { return left <= 0; }
    } cancel;
    ListRun stopped(job(), layout, cancel);
    QVERIFY(stopped.print(rows).ok());
    const ReportDocument doc = stopped.finish();
    // print still returns ok after a cancel. The document ends with the cancel text and has no
    // grand total.
    QVERIFY(stopped.cancelled());
    QCOMPARE(doc.pageCount(), 1);
    QVERIFY(doc.texts(0).contains(QStringLiteral("Afdruk afgebroken .....")));
    QVERIFY(!doc.texts(0).contains(QStringLiteral("Eindtotaal")));

    // A closing section prints under the columns with the running totals.
    PrintJob closing = job();
    closing.prcslotsectie = [](ListCanvas& c) {
        c.lineFeed();
        c.printInColumn(0, QStringLiteral("Resultaat"), false);
        // c.total(1) is the running total of the amount column: 123456 + 123457 = 246913 cents,
        // printed as 2.469,13.
        c.printInColumn(1, Money::fromCents(c.total(1)).toString(), true);
        c.lineFeed();
        // c.letters(1) is the widened width of the total column, widenedLetters(10) = 14, so
        // fourteen '=' signs are printed.
        c.printInColumn(1, QString(c.letters(1), u'='), true);
    };
    TableRecords few = regels(2);
    ListRun run(closing, layout, Progress::none());
    QVERIFY(run.print(few).ok());
    const QStringList t = run.finish().texts(0);
    QVERIFY(t.contains(QStringLiteral("Resultaat")));
    QVERIFY(t.contains(QStringLiteral("2.469,13")));
    QVERIFY(t.contains(QString(14, u'=')));
}

void TestLayouts::labelSheet()
{
    auto veld = [](int regel, const QString& expr, int letters, const QString& attrib = {}) {
        LayoutRow r;
        r.report = QStringLiteral("ETIKET");
        r.regel = regel;
        r.expressie = expr;
        r.letters = letters;
        r.attrib = attrib;
        // Every row carries the same sheet: 3 columns of 7.0 cm with 3.7 cm labels.
        r.sheet = LabelSheet{3, 8, 7.0, 0, 0, 3.7, 0, 0.05, false};
        return r;
    };
    const QList<LayoutRow> rows{
        veld(0, reports::formatVeldExpression(u'B'), 30),
        veld(1, reports::formatVeldExpression(u'D'), 30),
        veld(2, reports::formatVeldExpression(u'E'), 27),
        veld(3, reports::formatVeldExpression(u'F'), 18, QStringLiteral("K"))};
    TableRecords leden({QStringLiteral("NAAM"), QStringLiteral("VOORLETTERS"),
                        QStringLiteral("STRAAT"), QStringLiteral("HUISNUMMER"),
                        QStringLiteral("TOEVOEGING"), QStringLiteral("POSTCODE"),
                        QStringLiteral("PLAATS")});
    for (int i = 0; i < 50; ++i)
        leden.append({QStringLiteral("Jansen %1").arg(i), QStringLiteral("K."),
                      QStringLiteral("Dorpsstraat"), i + 1, i % 2 ? QStringLiteral("a") : QString(),
                      QStringLiteral("3701 AB"), QStringLiteral("ZEIST")});
    PrintJob j = job();
    j.lvakjes = true;
    LabelRun run(j, rows);
    // 3 × 8 = 24 labels per sheet, so 50 members fill two sheets and put 2 labels on the third.
    QCOMPARE(run.labelsPerSheet(), 24);
    QVERIFY(run.print(leden).ok());
    const ReportDocument doc = run.finish();
    QCOMPARE(doc.pageCount(), 3);
    // 24 labels a page, each framed, with its name, address and postcode lines and its bars.
    for (int p = 0; p < 3; ++p) {
        const int expected = p < 2 ? 24 : 2;
        QCOMPARE(countOf(doc, p, PageItem::Kind::Frame), expected);
        QCOMPARE(int(doc.texts(p).filter(QStringLiteral("3701 AB ZEIST")).size()), expected);
    }
    QVERIFY(doc.texts(0).contains(QStringLiteral("K. Jansen 0")));
    // Member i has house number i + 1, and odd members get suffix "a", so Jansen 1 lives at 2-a.
    QVERIFY(doc.texts(0).contains(QStringLiteral("Dorpsstraat 2-a")));
    // The label of Jansen 1 (3701AB2XA: 9 characters) holds 36 bars inside its frame.
    const QPointF corner = run.labelPosition(1);
    int bars = 0;
    for (const PageItem& i : doc.pages[0].items)
        if (i.kind == PageItem::Kind::Fill && i.x >= corner.x() && i.x < corner.x() + 7.0 &&
            i.y >= corner.y() && i.y + i.h <= corner.y() + 3.7)
            ++bars;
    QCOMPARE(bars, 36);
    // Text lines fit the label width and stay within the label.
    for (const PageItem& i : doc.pages[0].items)
        if (i.kind == PageItem::Kind::Text)
            QVERIFY(std::fmod(i.x, 7.0) + i.w <= 7.0 + 1e-9);

    PrintJob proof = job();
    proof.lproefpag = true;
    LabelRun sheet(proof, rows);
    QVERIFY(sheet.print(leden).ok());
    // A proof run prints a single sheet.
    QCOMPARE(sheet.finish().pageCount(), 1);
}

QTEST_MAIN(TestLayouts)
#include "test_layouts.moc"
