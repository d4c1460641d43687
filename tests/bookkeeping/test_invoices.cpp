/*
 * Tests the invoice side of the books: the letter keys KeyGenerator makes from a millisecond
 * clock, the five-character member prefix that starts each invoice id, and the invoices
 * InvoiceWriter::nieuwenota writes into NOTA, NOTAREG and KENMERK. Each test slot gets a fresh
 * LedgerFixture from init with book year 2025, and cleanup destroys it, so no rows or settings
 * pass from one test to the next. Written rows are read back with plain SQL through the local row
 * helper and countRows, and line references are looked up through LineReference.
 */
#include "LedgerTestSupport.h"
#include "bookkeeping/InvoiceQueries.h"
#include "bookkeeping/InvoiceWriter.h"
#include "invoicing/KeyGenerator.h"
#include "members/MemberWriter.h"
#include "tests/members/MemberTestSupport.h"

#include <QTest>

// Invoice ids, keys and numbers, and the invoice as nieuwenota writes it.
class TestInvoices : public QObject
{
    Q_OBJECT
private slots:
    void keyEncoding_data();
    void keyEncoding();
    void keysGrowWhenTheClockStandsOrGoesBack();
    void idPrefix_data();
    void idPrefix();

    void init();
    void cleanup();
    void invoiceWithItsLinesAndReference_data();
    void invoiceWithItsLinesAndReference();
    void invoiceNumbersFollowTheBookYear();
    void refusedInvoiceWritesNothing();
    void usedUpReferencesStopWithMaxKenmerk();
    void lineReference();

private:
    std::unique_ptr<LedgerFixture> f;
    qint32 addMember(const QString& name, const QString& lidnr);
};

// Keys are nine letters in base 26, A for 0 up to Z for 25, with the least significant letter
// first: 27 is 1 + 1 * 26, so "BBAAAAAAA", and ZZZZZZZZZ is 26^9 - 1 = 5429503678975, the largest
// value nine letters hold.
void TestInvoices::keyEncoding_data()
{
    QTest::addColumn<qint64>("value");
    QTest::addColumn<QString>("key");
    QTest::newRow("nul") << qint64(0) << QStringLiteral("AAAAAAAAA");
    QTest::newRow("een") << qint64(1) << QStringLiteral("BAAAAAAAA");
    QTest::newRow("25") << qint64(25) << QStringLiteral("ZAAAAAAAA");
    QTest::newRow("26") << qint64(26) << QStringLiteral("ABAAAAAAA");
    QTest::newRow("27") << qint64(27) << QStringLiteral("BBAAAAAAA");
    // 1 January 2025 00:00 is 789,004,800,000 ms after 1 January 2000 (9132 days).
    QTest::newRow("2025") << qint64(789004800000) << KeyGenerator::encode(789004800000);
    QTest::newRow("grootste") << qint64(5429503678975) << QStringLiteral("ZZZZZZZZZ");
}

void TestInvoices::keyEncoding()
{
    QFETCH(qint64, value);
    QFETCH(QString, key);
    QCOMPARE(KeyGenerator::encode(value), key);
    // Decoding gives the value back (least significant letter first).
    qint64 back = 0;
    // Decoding walks from the last letter back to the first, multiplying by 26 at each step: for
    // "BBAAAAAAA" the seven A's give 0, the second B gives 1, and the first B gives 1 * 26 + 1 =
    // 27. The "2025" row takes its expected key from encode itself, so this round trip is its only
    // check.
    for (qsizetype i = key.size() - 1; i >= 0; --i)
        back = back * 26 + (key[i].unicode() - u'A');
    QCOMPARE(back, value);
}

void TestInvoices::keysGrowWhenTheClockStandsOrGoesBack()
{
    // The clock reports 1000 three times, goes back to 999 and 500, then reaches 1004 and 1010;
    // once the list runs out, the lambda keeps returning the last tick.
    QList<qint64> ticks{1000, 1000, 1000, 999, 500, 1004, 1010};
    qsizetype i = 0;
    KeyGenerator keys([&] { return ticks[std::min(i++, ticks.size() - 1)]; });
    // Each key is the clock or one past the previous key, whichever is larger: 1000, then 1001 and
    // 1002 while the clock stands still, 1003 and 1004 while it is behind, 1005 because 1004 is
    // not past the last key, and 1010 once the clock is ahead again.
    const QStringList expected{KeyGenerator::encode(1000), KeyGenerator::encode(1001),
                               KeyGenerator::encode(1002), KeyGenerator::encode(1003),
                               KeyGenerator::encode(1004), KeyGenerator::encode(1005),
                               KeyGenerator::encode(1010)};
    QStringList got;
    for (int n = 0; n < 7; ++n)
        got << keys.next();
    QCOMPARE(got, expected);
    // The real clock counts on from the wall clock of the start.
    const qint64 a = KeyGenerator::systemMilliseconds();
    // The real clock uses the same scale, so any moment after the start of 2025 is above
    // 789004800000.
    QVERIFY(a > 789004800000);
    QVERIFY(KeyGenerator::systemMilliseconds() >= a);
}

// The prefix is the first five characters of the member id in upper case, padded with '_'. Space,
// '-', '/' and '.' also become '_', while ':' and '~' stay. A character above code 126 becomes
// '#', and an empty id gives five underscores.
void TestInvoices::idPrefix_data()
{
    QTest::addColumn<QString>("memberId");
    QTest::addColumn<QString>("prefix");
    QTest::newRow("kort") << QStringLiteral("12") << QStringLiteral("12___");
    QTest::newRow("lang") << QStringLiteral("1234567890") << QStringLiteral("12345");
    QTest::newRow("letters en spatie") << QStringLiteral("ab c1xyz") << QStringLiteral("AB_C1");
    QTest::newRow("leestekens") << QStringLiteral("-/.:~") << QStringLiteral("___:~");
    QTest::newRow("boven 126") << QStringLiteral("é1") << QStringLiteral("#1___");
    QTest::newRow("leeg") << QString() << QStringLiteral("_____");
}

void TestInvoices::idPrefix()
{
    QFETCH(QString, memberId);
    QFETCH(QString, prefix);
    QCOMPARE(invoices::idPrefix(memberId), prefix);
    // With a clock fixed at 26 the key is "ABAAAAAAA", so the record id is the prefix followed by
    // that key, fourteen characters in all.
    KeyGenerator keys([] { return qint64(26); });
    QCOMPARE(invoices::nieuwnotarecid(memberId, keys), prefix + QStringLiteral("ABAAAAAAA"));
}

void TestInvoices::init()
{
    // A new fixture is made for each test slot and must open before the test body runs; on failure
    // the message joins the error's message id and detail.
    f = std::make_unique<LedgerFixture>();
    const Status s = f->open();
    QVERIFY2(s, qPrintable(s ? QString() : s.error().messageId + u' ' + s.error().detail));
    // The invoice numbers below start from this book year.
    f->set("Basis", "Boekjaar", QStringLiteral("2025"));
}

void TestInvoices::cleanup()
{
    f.reset();
}

// Inserts a sample member whose member number is right-justified to ten characters, so "1" is
// stored as nine spaces followed by "1". Returns the RECORD_ID the record holds after the insert,
// or 0 when the insert fails.
qint32 TestInvoices::addMember(const QString& name, const QString& lidnr)
{
    MemberRecord r = voorbeeldlid(name);
    r.setValue(QStringLiteral("LIDNR"), lidnr.rightJustified(10, u' '));
    MemberWriter writer(f->db);
    const auto s = writer.insert(r);
    if (!s)
        return 0;
    return r.integer(QStringLiteral("RECORD_ID"));
}

namespace {

// Renders one invoice's NOTA row as 17 fields joined by '|'. NULL becomes "-" and dates use ISO
// form. The money columns NOTABEDR, SUB1, SUB2, SUB3, SUB4 and BETAALD (indexes 0, 1, 4, 7, 9, 11)
// become plain amounts, and everything else is trimmed. A failed query or a missing row gives
// "geen nota".
QString row(Database& db, const QString& id)
{
    auto r = db.selectFirst(
        {"select NOTABEDR, SUB1, REKNR1, BTW_CODE1, SUB2, REKNR2, BTW_CODE2, SUB3, REKNR3, SUB4, "
         "REKNR4, BETAALD, GEBOEKT, UITDRAAI, NOTAOMSCHR, OMSCHRLANG, NOTADATUM from NOTA where "
         "NOTA_RECID = ?",
         {id}});
    if (!r || !r->has_value())
        return QStringLiteral("geen nota");
    QStringList parts;
    for (int i = 0; i < 17; ++i) {
        const QVariant v = (*r)->value(i);
        if (v.isNull())
            parts << QStringLiteral("-");
        else if (v.typeId() == QMetaType::QDate)
            parts << v.toDate().toString(Qt::ISODate);
        else if (i == 0 || i == 1 || i == 4 || i == 7 || i == 9 || i == 11)
            parts << Money::fromVariant(v).value_or(Money()).toPlainString();
        else
            parts << v.toString().trimmed();
    }
    return parts.join(u'|');
}

} // namespace

void TestInvoices::invoiceWithItsLinesAndReference_data()
{
    QTest::addColumn<QString>("vat"); // "", "I" inclusive 21%, "E" exclusive 21%
    QTest::addColumn<QString>("fee");
    QTest::addColumn<QString>("expected");
    QTest::newRow("zonder btw, geen inschrijfgeld")
        << QString() << QStringLiteral("0.00")
        << QStringLiteral(
               "100.00|100.00|8000|0|0.00|-|0|0.00|-|0.00|-|0.00|0|-|Contributie|Contributie "
               "2025|2025-02-01");
    QTest::newRow("zonder btw, met inschrijfgeld")
        << QString() << QStringLiteral("25.00")
        << QStringLiteral(
               "125.00|100.00|8000|0|25.00|8010|0|0.00|-|0.00|-|0.00|0|-|Contributie|Contributie "
               "2025|2025-02-01");
    QTest::newRow("btw inclusief")
        << QStringLiteral("I") << QStringLiteral("12.10")
        << QStringLiteral(
               "112.10|82.64|8000|1|10.00|8010|1|17.36|1500|2.10|1500|0.00|0|-|Contributie|"
               "Contributie 2025|2025-02-01");
    QTest::newRow("btw exclusief")
        << QStringLiteral("E") << QStringLiteral("0.00")
        << QStringLiteral(
               "121.00|100.00|8000|1|0.00|-|0|21.00|1500|0.00|-|0.00|0|-|Contributie|Contributie "
               "2025|2025-02-01");
}

void TestInvoices::invoiceWithItsLinesAndReference()
{
    QFETCH(QString, vat);
    QFETCH(QString, fee);
    QFETCH(QString, expected);
    // VAT code 1 is made inclusive or exclusive, both revenue accounts are put under it, and VAT
    // is switched on in the settings; the rows without VAT show code 0 on both parts.
    if (!vat.isEmpty()) {
        QVERIFY(f->db.execute({"update BTWCODES set INCL_EXCL = ? where CODE = 1", {vat}}));
        QVERIFY(
            f->db.execute({"update DEBIBOEK set BTW_CODE = 1 where REKNR in ('8000', '8010')"}));
        f->set("Basis", "BTW", QStringLiteral("1"));
    }
    const qint32 jansen = addMember(QStringLiteral("Jansen"), QStringLiteral("1"));
    const qint32 partner = addMember(QStringLiteral("Bakker"), QStringLiteral("2"));
    invoices::NewInvoice n;
    n.memberId = QString::number(jansen);
    n.shortText = QStringLiteral("Contributie");
    n.longText = QStringLiteral("Contributie 2025");
    n.date = QDate(2025, 2, 1);
    n.base = euros("100.00");
    n.baseAccount = QStringLiteral("8000");
    n.fee = euros(fee.toLatin1().constData());
    n.feeAccount = QStringLiteral("8010");
    // The partner's line carries 40.00 plus the fee, so the two lines add up to the base plus the
    // fee. Its text is longer than forty characters. The two lines take their reference from
    // different member fields.
    n.lines = {{QString::number(jansen), euros("60.00"), QStringLiteral("Jaar 60,00"),
                QStringLiteral("VOLLENAAM")},
               {QString::number(partner), euros("40.00") + n.fee,
                QStringLiteral("Een omschrijving die langer is dan veertig tekens"),
                QStringLiteral("LIDNR")}};
    InvoiceWriter writer(*f->ledger);
    auto made = writer.nieuwenota(n);
    QVERIFY2(made, qPrintable(made ? QString() : made.error().messageId + made.error().detail));
    QCOMPARE(made->id.left(5), invoices::idPrefix(n.memberId));
    // Five prefix characters plus the nine-letter key.
    QCOMPARE(made->id.size(), 14);
    QCOMPARE(row(f->db, made->id), expected);
    // The amount nieuwenota returns matches the NOTABEDR it stored.
    QCOMPARE(made->amount.toPlainString(), row(f->db, made->id).section(u'|', 0, 0));
    // The lines, the long text cut to 38 characters and "..".
    auto lines = invoices::invoiceLines(f->db, made->id);
    QVERIFY(lines);
    QCOMPARE(lines->size(), 2);
    QCOMPARE(lines->at(1).text, QStringLiteral("Een omschrijving die langer is dan vee.."));
    QCOMPARE(lines->at(1).memberId, QString::number(partner));
    invoices::LineReference refs(f->db);
    QCOMPARE(refs.of(lines->at(0).refField, lines->at(0).memberId),
             QStringLiteral("J. van Jansen"));
    // LIDNR is stored right-justified to ten characters, but the reference comes back trimmed to
    // "2".
    QCOMPARE(refs.of(lines->at(1).refField, lines->at(1).memberId), QStringLiteral("2"));
    // One payment reference, the one the invoice reports.
    QCOMPARE(countRows(f->db, "select count(*) from KENMERK where NOTA_RECID = ?", {made->id}), 1);
    // The invoice reports the highest payment reference in KENMERK, and on a fresh database that
    // is at least 1.
    QCOMPARE(countRows(f->db, "select max(BETKENMERK) from KENMERK"), made->reference);
    QVERIFY(made->reference >= 1);
    // Not booked: the ledger is untouched.
    QCOMPARE(countRows(f->db, "select count(*) from DEBITMUT"), 0);
}

void TestInvoices::invoiceNumbersFollowTheBookYear()
{
    const qint32 id = addMember(QStringLiteral("Jansen"), QStringLiteral("1"));
    invoices::NewInvoice n;
    n.memberId = QString::number(id);
    n.base = euros("10.00");
    n.baseAccount = QStringLiteral("8000");
    // Builds a fresh writer for each call and returns the invoice number, or -1 when nieuwenota
    // fails.
    auto make = [&] {
        InvoiceWriter writer(*f->ledger);
        auto made = writer.nieuwenota(n);
        return made ? made->number : -1;
    };
    // "GEEN": no counter yet, no number.
    f->set("Basis", "KenmerkVeld", QString());
    QCOMPARE(make(), 0);
    // With UNIEK NUMMER the number is the book year times a million plus a counter, so 2025 *
    // 1000000 + 1 = 2025000001. The counter is kept in the Boekhouding system variable of that
    // name.
    f->set("Basis", "KenmerkVeld", QStringLiteral("UNIEK NUMMER"));
    QCOMPARE(make(), 2025000001);
    QCOMPARE(make(), 2025000002);
    QCOMPARE(f->settings->getsysvar(QStringLiteral("Boekhouding"), QStringLiteral("UNIEK NUMMER")),
             QStringLiteral("2025000002"));
    // A new book year starts again at 000001, whatever the last year reached.
    f->set("Basis", "Boekjaar", QStringLiteral("2026"));
    QCOMPARE(make(), 2026000001);
    // Back to "GEEN": the counter's current value, not counted on.
    f->set("Basis", "KenmerkVeld", QStringLiteral("LIDNR"));
    QCOMPARE(make(), 2026000001);
    QCOMPARE(make(), 2026000001);
    // Each of the six invoices got its own payment reference, including those numbered 0 and those
    // left on the counter's value.
    QCOMPARE(countRows(f->db, "select count(distinct BETKENMERK) from KENMERK"), 6);
}

void TestInvoices::refusedInvoiceWritesNothing()
{
    const qint32 id = addMember(QStringLiteral("Jansen"), QStringLiteral("1"));
    invoices::NewInvoice n;
    n.memberId = QString::number(id);
    n.base = euros("10.00");
    n.baseAccount = QStringLiteral("8000");
    n.lines = {{n.memberId, n.base, QStringLiteral("regel"), QStringLiteral("X")}};
    // The line's reference field does not fit: the invoice is refused whole.
    n.lines[0].refField = QString(30, u'X');
    InvoiceWriter writer(*f->ledger);
    QVERIFY(!writer.nieuwenota(n));
    n.lines[0].refField.clear();
    // A short text of 25 characters is refused as well; after both refusals no invoice, line or
    // reference row exists.
    n.shortText = QStringLiteral("veel te lange korte tekst");
    QVERIFY(!writer.nieuwenota(n));
    QCOMPARE(countRows(f->db, "select count(*) from NOTA"), 0);
    QCOMPARE(countRows(f->db, "select count(*) from NOTAREG"), 0);
    QCOMPARE(countRows(f->db, "select count(*) from KENMERK"), 0);
}

void TestInvoices::usedUpReferencesStopWithMaxKenmerk()
{
    const qint32 id = addMember(QStringLiteral("Jansen"), QStringLiteral("1"));
    invoices::NewInvoice n;
    n.memberId = QString::number(id);
    n.base = euros("10.00");
    n.baseAccount = QStringLiteral("8000");
    // Restarting the sequence at 9999998 makes the next reference 9999999, the last one accepted.
    QVERIFY(f->db.execute({"alter sequence GEN_BETKENMERK restart with 9999998"}));
    InvoiceWriter writer(*f->ledger);
    auto last = writer.nieuwenota(n);
    QVERIFY(last);
    QCOMPARE(last->reference, 9999999);
    auto over = writer.nieuwenota(n);
    // The reference after 9999999 is refused with MaxKenmerk, and only the first NOTA row remains.
    QVERIFY(!over);
    QCOMPARE(over.error().messageId, QStringLiteral("MaxKenmerk"));
    QCOMPARE(countRows(f->db, "select count(*) from NOTA"), 1);
}

void TestInvoices::lineReference()
{
    const qint32 id = addMember(QStringLiteral("Jansen"), QStringLiteral("17"));
    const QString member = QString::number(id);
    invoices::LineReference refs(f->db);
    // An empty field name gives an empty reference.
    QCOMPARE(refs.of(QString(), member), QString());
    // The field name matches regardless of case; the full name and PLAATS come from the sample
    // member that voorbeeldlid builds.
    QCOMPARE(refs.of(QStringLiteral("vollenaam"), member), QStringLiteral("J. van Jansen"));
    QCOMPARE(refs.of(QStringLiteral("LIDNR"), member), QStringLiteral("17"));
    QCOMPARE(refs.of(QStringLiteral("PLAATS"), member), QStringLiteral("ZEIST"));
    // Anything but a column of the member record gives an empty reference and no query.
    for (const char* bad : {"NAAM FROM LEDEN --", "RDB$RELATION_NAME", "GEEN_VELD", "\"NAAM\""})
        QCOMPARE(refs.of(QString::fromLatin1(bad), member), QString());
    // A member id that is not a plain number also gives an empty reference.
    QCOMPARE(refs.of(QStringLiteral("LIDNR"), QStringLiteral("1 or 1=1")), QString());
}

// Runs the tests under a core application with no GUI; the moc include is needed because the
// Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestInvoices)
#include "test_invoices.moc"
