/*
 * Checks the 16-digit payment reference, made of one check digit followed by fifteen digits that
 * hold the number and printed in four groups of four. Fixed cases pin make, digits and read to
 * exact strings, and a sweep checks that read undoes make. Malformed text must fail, and every
 * single-digit change must be refused except in the check digit's blind spot.
 */
#include "invoicing/PaymentReference.h"

#include <QtTest>

class TestPaymentReference : public QObject
{
    Q_OBJECT

private slots:
    void known_data();
    void known();
    void roundTrip();
    void refused_data();
    void refused();
    void singleDigitChanges();
};

void TestPaymentReference::known_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("printed");
    QTest::newRow("smallest") << 1 << "9000 0000 0000 0001";
    QTest::newRow("largest") << 9999999 << "2000 0000 0999 9999";
    QTest::newRow("seven digits") << 1234567 << "1000 0000 0123 4567";
    // Number 6 has weighted sum 6×2 = 12 and remainder 1, so 11 − 1 = 10, which is printed as
    // check digit 1.
    QTest::newRow("remainder 1: 10 is written 1") << 6 << "1000 0000 0000 0006";
    QTest::newRow("remainder 10") << 5 << "1000 0000 0000 0005";
    // Number 19 gives 9×2 + 1×4 = 22 and remainder 0, so 11 − 0 = 11, which is printed as 0.
    QTest::newRow("remainder 0: 11 is written 0") << 19 << "0000 0000 0000 0019";
}

void TestPaymentReference::known()
{
    QFETCH(int, number);
    QFETCH(QString, printed);
    QCOMPARE(paymentref::make(number), printed);
    QCOMPARE(paymentref::digits(number), QString(printed).remove(u' '));
    QCOMPARE(paymentref::read(printed).valueOr(-1), number);
    QCOMPARE(paymentref::read(QString(printed).remove(u' ')).valueOr(-1), number);
    // Read must accept leading, trailing and doubled spaces between the groups.
    QCOMPARE(paymentref::read(QStringLiteral(" ") + printed.left(7) + QStringLiteral("  ") +
                              printed.mid(7) + QStringLiteral(" "))
                 .valueOr(-1),
             number);
}

void TestPaymentReference::roundTrip()
{
    // Stepping by 9973 samples the range. Each printed form is sixteen digits plus three group
    // spaces, so 19 characters.
    for (int n = 1; n <= paymentref::kMaxNumber; n += 9973) {
        const QString printed = paymentref::make(n);
        QCOMPARE(printed.size(), 19);
        QCOMPARE(paymentref::read(printed).valueOr(-1), n);
    }
}

void TestPaymentReference::refused_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << "";
    QTest::newRow("fifteen digits") << "000000001234567";
    QTest::newRow("seventeen digits") << "10000000012345670";
    QTest::newRow("letter") << "1000 0000 0123 456A";
    QTest::newRow("dots") << "1000.0000.0123.4567";
    // The correct check digit for 1234567 is 1, as the seven digits row shows.
    QTest::newRow("wrong check digit") << "2000 0000 0123 4567";
    QTest::newRow("eight significant digits") << "5000 0000 1234 5678";
    QTest::newRow("zero") << "0000 0000 0000 0000";
    QTest::newRow("another creditor's reference") << "4420 0432 3269 3268";
}

void TestPaymentReference::refused()
{
    QFETCH(QString, text);
    const Result<int> r = paymentref::read(text);
    QVERIFY(!r.ok());
    // Every refusal must be a validation error that carries a message id.
    QVERIFY(r.error().is(ErrorKind::Validation));
    QVERIFY(!r.error().messageId.isEmpty());
}

// Every change of one digit is refused, except the one weakness of this check digit: the
// remainders 1 and 10 both give check digit 1, so between those two a change goes unnoticed.
void TestPaymentReference::singleDigitChanges()
{
    static constexpr int kWeights[] = {2, 4, 8, 5, 10, 9, 7, 3, 6, 1};
    auto remainder = [](const QString& sixteen) {
        int sum = 0;
        // Weights run leftwards from the last digit and repeat every ten positions. The check
        // digit at index 0 is left out of the sum.
        for (int i = 15, w = 0; i >= 1; --i, ++w)
            sum += (sixteen[i].unicode() - u'0') * kWeights[w % 10];
        return sum % 11;
    };
    int checked = 0;
    for (int n = 1; n <= paymentref::kMaxNumber; n += 104729) {
        const QString original = paymentref::digits(n);
        for (int pos = 0; pos < 16; ++pos) {
            for (char16_t d = u'0'; d <= u'9'; ++d) {
                if (original[pos] == QChar(d))
                    continue;
                QString changed = original;
                changed[pos] = QChar(d);
                const Result<int> r = paymentref::read(changed);
                // A change may pass only if it swaps remainders 1 and 10 under check digit 1 and
                // the result still fits in seven digits, with the first eight of the fifteen
                // digits zero.
                const bool blindSpot =
                    pos > 0 && original[0] == u'1' &&
                    QSet<int>{remainder(original), remainder(changed)} == QSet<int>{1, 10} &&
                    QStringView(changed).mid(1, 8) == u"00000000";
                QVERIFY2(r.ok() == blindSpot,
                         qPrintable(original + QStringLiteral(" -> ") + changed));
                ++checked;
            }
        }
    }
    // Each sampled number yields 16 positions × 9 other digits = 144 changes.
    QVERIFY(checked > 10000);
}

QTEST_GUILESS_MAIN(TestPaymentReference)
#include "test_paymentreference.moc"
