/*
 * Tests TBCrypt against fixed bcrypt vectors, against the system's crypt, and for the rules it
 * applies to a password before hashing: NFKC folding, the 72-byte cut and refusing a zero
 * character. Results come in a wrapper whose ok() separates unreadable input from an answer, and
 * which is dereferenced for the value. For CheckPassword that means a wrong password is ok() with
 * false, while a malformed stored hash is not ok().
 */
#include "app/TBCrypt.h"

#include <QTest>
#include <crypt.h>
#include <memory>

class TestBCrypt : public QObject
{
    Q_OBJECT
private slots:
    void knownVectors_data();
    void knownVectors();
    void newHashesAreVersion2aCost12();
    void newHashVerifiesWithLibcryptCrypt();
    void compatibilityFolding();
    void cutAt72Bytes();
    void zeroCharacterIsRefused();
    void unreadableHashes_data();
    void unreadableHashes();
};

void TestBCrypt::knownVectors_data()
{
    QTest::addColumn<QByteArray>("password");
    QTest::addColumn<QString>("hash");
    // Published bcrypt test vectors; "$2b$" and "$2y$" forms of the same hash must verify too.
    QTest::newRow("U*U") << QByteArray("U*U")
                         << "$2a$05$CCCCCCCCCCCCCCCCCCCCC.E5YPO9kmyuRGyh0XouQYb4YMJKvyOeW";
    QTest::newRow("U*U*") << QByteArray("U*U*")
                          << "$2a$05$CCCCCCCCCCCCCCCCCCCCC.VGOzA784oUp/Z0DY336zx7pLYAy0lwK";
    QTest::newRow("U*U*U") << QByteArray("U*U*U")
                           << "$2a$05$XXXXXXXXXXXXXXXXXXXXXOAcXxm9kjPGEMsLznoKqmqw7tc8WCx4a";
    QTest::newRow("empty") << QByteArray("")
                           << "$2a$05$CCCCCCCCCCCCCCCCCCCCC.7uG0VCzI2bS7j6ymqJi9CdcdxiRTWNy";
    QTest::newRow("beyond 72 ignored")
        << QByteArray("0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"
                      "chars after 72 are ignored")
        << "$2a$05$abcdefghijklmnopqrstuu5s2v8.iXieOjg/.AySBTTZIIVFJeBui";
    QTest::newRow("2b form") << QByteArray("U*U")
                             << "$2b$05$CCCCCCCCCCCCCCCCCCCCC.E5YPO9kmyuRGyh0XouQYb4YMJKvyOeW";
    QTest::newRow("2y form") << QByteArray("U*U")
                             << "$2y$05$CCCCCCCCCCCCCCCCCCCCC.E5YPO9kmyuRGyh0XouQYb4YMJKvyOeW";
}

// The first 29 characters of a hash are its setting: "$2a$05$" is 7, plus 22 salt characters.
// Hashing with that setting must rebuild the whole hash. Putting 'x' in front changes the
// password, which must give a clean non-match, not an error.
void TestBCrypt::knownVectors()
{
    QFETCH(QByteArray, password);
    QFETCH(QString, hash);
    // The vectors are ASCII, so Latin-1 gives exactly the bytes bcrypt expects.
    const QString typed = QString::fromLatin1(password);
    const auto computed = TBCrypt::hashWithSetting(typed, hash.left(29));
    QVERIFY(computed.ok());
    QCOMPARE(*computed, hash);
    const auto match = TBCrypt::CheckPassword(typed, hash);
    QVERIFY(match.ok());
    QVERIFY(*match);
    const auto other = TBCrypt::CheckPassword(u'x' + typed, hash);
    QVERIFY(other.ok());
    QVERIFY(!*other);
}

// A bcrypt string of 60 characters is the 7-character prefix, 22 salt characters and 31 hash
// characters. The salt is therefore mid(7, 22), and two hashes of one password must differ there.
void TestBCrypt::newHashesAreVersion2aCost12()
{
    const auto a = TBCrypt::HashPassword(QStringLiteral("GEHEIM"));
    const auto b = TBCrypt::HashPassword(QStringLiteral("GEHEIM"));
    QVERIFY(a.ok() && b.ok());
    QCOMPARE(a->size(), 60);
    QVERIFY(a->startsWith(QStringLiteral("$2a$12$")));
    QVERIFY(TBCrypt::isBcryptText(*a));
    // A fresh salt every time.
    QVERIFY(a->mid(7, 22) != b->mid(7, 22));
    QVERIFY(*TBCrypt::CheckPassword(QStringLiteral("GEHEIM"), *a));
    // Case is not folded: "geheim" does not match the hash of "GEHEIM".
    QVERIFY(!*TBCrypt::CheckPassword(QStringLiteral("geheim"), *a));
}

void TestBCrypt::newHashVerifiesWithLibcryptCrypt()
{
    // The hash is what any bcrypt checker computes from the UTF-8 bytes of the password.
    const QString password = QStringLiteral("WACHTWOORD-ÉÉN");
    // Cost 5 keeps the test fast. The whole hash then serves as the setting for crypt, which reads
    // the version, cost and salt from its start.
    const auto hash = TBCrypt::HashPassword(password, 5);
    QVERIFY(hash.ok());
    const QByteArray setting = hash->toLatin1();
    // crypt_data is large, so it is kept on the heap rather than the stack.
    auto data = std::make_unique<crypt_data>();
    const char* again = crypt_r(password.toUtf8().constData(), setting.constData(), data.get());
    QVERIFY(again);
    QCOMPARE(QString::fromLatin1(again), *hash);
    // The non-reentrant crypt must give the same string as crypt_r.
    const char* plain = crypt(password.toUtf8().constData(), setting.constData());
    QVERIFY(plain);
    QCOMPARE(QString::fromLatin1(plain), *hash);
}

void TestBCrypt::compatibilityFolding()
{
    // NFKC: the ligature "ﬁ" is "fi", the full-width "Ａ" is "A", a composed "é" equals "e" with
    // a combining acute accent.
    const QString setting = QStringLiteral("$2a$04$abcdefghijklmnopqrstuu");
    QCOMPARE(*TBCrypt::hashWithSetting(QStringLiteral("\uFB01ets"), setting),
             *TBCrypt::hashWithSetting(QStringLiteral("fiets"), setting));
    QCOMPARE(*TBCrypt::hashWithSetting(QStringLiteral("\uFF21B"), setting),
             *TBCrypt::hashWithSetting(QStringLiteral("AB"), setting));
    QCOMPARE(*TBCrypt::hashWithSetting(QStringLiteral("caf\u00E9"), setting),
             *TBCrypt::hashWithSetting(QStringLiteral("cafe\u0301"), setting));
    QCOMPARE(*TBCrypt::preparePassword(QStringLiteral("\uFB01")), QByteArray("fi"));
    QVERIFY(*TBCrypt::hashWithSetting(QStringLiteral("fiets"), setting) !=
            *TBCrypt::hashWithSetting(QStringLiteral("FIETS"), setting));
}

void TestBCrypt::cutAt72Bytes()
{
    const QString setting = QStringLiteral("$2a$04$abcdefghijklmnopqrstuu");
    // Exactly 72 bytes of 'a', the most bcrypt uses.
    const QString base(72, u'a');
    // Only the first 72 bytes count: whatever follows makes no difference...
    QCOMPARE(*TBCrypt::hashWithSetting(base + QStringLiteral("b"), setting),
             *TBCrypt::hashWithSetting(base, setting));
    // ...but below 72 the closing zero byte is part of the key.
    QVERIFY(*TBCrypt::hashWithSetting(QString(71, u'a'), setting) !=
            *TBCrypt::hashWithSetting(base, setting));
    // The cut counts UTF-8 bytes, not characters: 36 two-byte letters fill it.
    const QString wide(36, QChar(0x00E9));
    QCOMPARE(TBCrypt::preparePassword(wide + QStringLiteral("x"))->size(), 72);
    QCOMPARE(*TBCrypt::hashWithSetting(wide + QStringLiteral("x"), setting),
             *TBCrypt::hashWithSetting(wide, setting));
    // A multi-byte character cut in half keeps its first byte.
    const QString odd = QString(71, u'a') + QChar(0x00E9);
    QCOMPARE(TBCrypt::preparePassword(odd)->size(), 72);
    QCOMPARE(TBCrypt::preparePassword(odd)->at(71), char(0xC3));
}

// A zero character would end the password early once it is passed on as a C string, so "AB\0CD"
// would hash like "AB". Preparing and hashing refuse it. Checking reports ok() with a non-match,
// even against the hash of "AB".
void TestBCrypt::zeroCharacterIsRefused()
{
    const QString withZero = QStringLiteral("AB") + QChar(0) + QStringLiteral("CD");
    QVERIFY(!TBCrypt::preparePassword(withZero).ok());
    QVERIFY(!TBCrypt::HashPassword(withZero, 4).ok());
    // It can never match a stored hash, and in particular not the hash of "AB".
    const auto hash = TBCrypt::HashPassword(QStringLiteral("AB"), 4);
    const auto match = TBCrypt::CheckPassword(withZero, *hash);
    QVERIFY(match.ok());
    QVERIFY(!*match);
}

// Each row must make CheckPassword fail to read the hash rather than report a mismatch. "Too
// short" lacks the last character, the 03 cost is below the minimum of 04, '!' is not in bcrypt's
// base64 alphabet, and $1$ is the MD5-crypt form.
void TestBCrypt::unreadableHashes_data()
{
    QTest::addColumn<QString>("stored");
    QTest::newRow("empty") << QString();
    QTest::newRow("plain text") << "GEHEIM";
    QTest::newRow("too short") << "$2a$05$CCCCCCCCCCCCCCCCCCCCC.E5YPO9kmyuRGyh0XouQYb4YMJKvyOe";
    QTest::newRow("unknown version")
        << "$2z$05$CCCCCCCCCCCCCCCCCCCCC.E5YPO9kmyuRGyh0XouQYb4YMJKvyOeW";
    QTest::newRow("cost too low") << "$2a$03$CCCCCCCCCCCCCCCCCCCCC.E5YPO9kmyuRGyh0XouQYb4YMJKvyOeW";
    QTest::newRow("bad character")
        << "$2a$05$CCCCCCCCCCCCCCCCCCCCC.E5YPO9kmyuRGyh0XouQYb4YMJKvyOe!";
    QTest::newRow("md5") << "$1$abcdefgh$abcdefghijklmnopqrstuv";
}

void TestBCrypt::unreadableHashes()
{
    QFETCH(QString, stored);
    QVERIFY(!TBCrypt::CheckPassword(QStringLiteral("U*U"), stored).ok());
}

QTEST_GUILESS_MAIN(TestBCrypt)
#include "test_bcrypt.moc"
