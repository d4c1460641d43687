/*
 * Table-driven Qt tests for the entry parsers, IBAN validation, SEPA text folding, string helpers
 * and folder checks. Each slot ending in _data builds a table of named rows. Qt's runner then
 * calls the slot of the same name without the suffix once per row; that slot fetches the columns
 * by name and compares the function's ok flag, text and message id. Before every test function,
 * init pins Clock to a fixed moment, and cleanup releases it afterwards. The IBAN list test reads
 * two data files from the shared test directory, and the folder test works inside a temporary
 * directory, scripting the answers to the confirmation question.
 */
#include "core/Clock.h"
#include "core/EntryChecks.h"
#include "core/FolderChecks.h"
#include "core/Iban.h"
#include "core/MessageService.h"
#include "core/TextUtil.h"
#include "tests/support/ScratchDatabase.h"

#include <QFile>
#include <QTest>

// Entry of numbers, amounts and dates, the bank account checks and the text helpers.
class TestEntry : public QObject
{
    Q_OBJECT
private slots:
    // Every two-digit year in the date rows depends on this moment; with the real clock, their
    // expected centuries would shift as the years pass.
    void init() { Clock::setFixed(QDateTime(QDate(2024, 6, 15), QTime(12, 0))); }
    // Releasing the clock after each function keeps the fixed time from leaking into other tests
    // run in the same process.
    void cleanup() { Clock::reset(); }

    void amounts_data();
    void amounts();
    void amountDecimals();
    void wholeNumbers();
    void dates_data();
    void dates();
    void fieldRanges();
    void ibanCases_data();
    void ibanCases();
    void ibanReferenceLists();
    void sepaFolding_data();
    void sepaFolding();
    void sepaFoldingCombiningAccent();
    void textHelpers();
    void folders();
};

// The expected text uses '.' as the decimal mark and no grouping. A single separator is taken as
// decimal even when three digits follow ("1.234"), while a repeated separator is taken as
// grouping. Blank input parses as zero, and a trailing minus is dropped rather than rejected.
void TestEntry::amounts_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("plain");
    QTest::newRow("dutch") << "1.250,50" << true << "1250.50";
    QTest::newRow("english") << "1,250.50" << true << "1250.50";
    QTest::newRow("euro and dash") << "€ 12,-" << true << "12";
    QTest::newRow("single dot is decimal") << "12.5" << true << "12.5";
    QTest::newRow("1.234 is decimal") << "1.234" << true << "1.234";
    QTest::newRow("dots as thousands") << "1.234.567" << true << "1234567";
    QTest::newRow("commas as thousands") << "1,234,567" << true << "1234567";
    QTest::newRow("negative") << "-3" << true << "-3";
    QTest::newRow("trailing minus dropped") << "3-" << true << "3";
    QTest::newRow("blank is zero") << "  " << true << "0";
    QTest::newRow("spaces inside") << "1 250,5" << true << "1250.5";
    QTest::newRow("letters only") << "abc" << false << "";
    QTest::newRow("minus only") << "-" << false << "";
}

// On failure the result carries GetalFout with the typed text as its parameter. On success,
// calling again with true must give the same digits with a comma decimal: for "1,250.50", plain
// "1250.50" becomes "1250,50".
void TestEntry::amounts()
{
    QFETCH(QString, typed);
    QFETCH(bool, ok);
    QFETCH(QString, plain);
    const auto r = entry::amountText(typed);
    QCOMPARE(r.ok, ok);
    QCOMPARE(r.text, plain);
    if (!ok) {
        QCOMPARE(r.error.messageId, QStringLiteral("GetalFout"));
        QCOMPARE(r.error.param, typed);
    } else {
        QCOMPARE(entry::amountText(typed, true).text, QString(plain).replace(u'.', u','));
    }
}

// The result is padded to the requested places with a comma decimal ("12,5" gives "12,50"). A 5 in
// the third place does not lift the second here: "1.234,565" gives "1234,56". Bad input reports
// FloatFout, not the GetalFout that amountText uses.
void TestEntry::amountDecimals()
{
    QCOMPARE(entry::amountDecimals(QStringLiteral("12,5"), 2).text, QStringLiteral("12,50"));
    QCOMPARE(entry::amountDecimals(QStringLiteral("1.234,565"), 2).text, QStringLiteral("1234,56"));
    QCOMPARE(entry::amountDecimals(QStringLiteral("7"), 0).text, QStringLiteral("7"));
    const auto bad = entry::amountDecimals(QStringLiteral("x"), 2);
    QVERIFY(!bad.ok);
    QCOMPARE(bad.error.messageId, QStringLiteral("FloatFout"));
}

// Empty input yields "0", and inner blanks are removed. Leading zeros go while the sign stays. A
// failed parse returns the input unchanged in text.
void TestEntry::wholeNumbers()
{
    QCOMPARE(entry::wholeNumber(QString()).text, QStringLiteral("0"));
    QCOMPARE(entry::wholeNumber(QStringLiteral(" 1 2 ")).text, QStringLiteral("12"));
    QCOMPARE(entry::wholeNumber(QStringLiteral("-007")).text, QStringLiteral("-7"));
    const auto bad = entry::wholeNumber(QStringLiteral("12a"));
    QVERIFY(!bad.ok);
    QCOMPARE(bad.error.messageId, QStringLiteral("GetalFout"));
    QCOMPARE(bad.text, QStringLiteral("12a"));
}

// The result column holds dd-MM-yyyy text, and message is empty on every successful row. Failing
// rows give back the typed text unchanged.
void TestEntry::dates_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("allowEmpty");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("message");
    // The clock stands in 2024: the pivot is 44.
    QTest::newRow("slashes two-digit year") << "1/2/24" << false << true << "01-02-2024"
                                            << "";
    // 45 lies above the pivot of 44, so it lands in the 1900s. 43 and 24 lie below it, so they
    // land in the 2000s.
    QTest::newRow("year above pivot") << "1-2-45" << false << true << "01-02-1945"
                                      << "";
    QTest::newRow("year just below pivot") << "1-2-43" << false << true << "01-02-2043"
                                           << "";
    // Six digits are read as ddMMyy and eight as ddMMyyyy.
    QTest::newRow("six digits") << "010224" << false << true << "01-02-2024"
                                << "";
    QTest::newRow("eight digits") << "01022024" << false << true << "01-02-2024"
                                  << "";
    QTest::newRow("dots") << "31.12.1999" << false << true << "31-12-1999"
                          << "";
    // Five digits fit neither the six-digit nor the eight-digit layout, so this row is a format
    // error (DatumFout) rather than a missing date.
    QTest::newRow("five digits") << "01022" << false << false << "01022"
                                 << "DatumFout";
    QTest::newRow("no such day") << "31-02-2024" << false << false << "31-02-2024"
                                 << "DatumFout";
    QTest::newRow("empty allowed") << "" << true << true << ""
                                   << "";
    QTest::newRow("empty required") << "" << false << false << ""
                                    << "DatumMoet";
    // A field holding only separators counts as empty, so it passes when empty is allowed and
    // yields empty text.
    QTest::newRow("only separators allowed") << "-/" << true << true << ""
                                             << "";
    // Letters produce DatumMoet, the same message as an empty required field, not DatumFout.
    QTest::newRow("letters") << "morgen" << false << false << "morgen"
                             << "DatumMoet";
}

void TestEntry::dates()
{
    QFETCH(QString, typed);
    QFETCH(bool, allowEmpty);
    QFETCH(bool, ok);
    QFETCH(QString, result);
    QFETCH(QString, message);
    const auto r = entry::date(typed, allowEmpty);
    QCOMPARE(r.ok, ok);
    QCOMPARE(r.text, result);
    QCOMPARE(r.error.messageId, message);
}

// checkFieldRange returns an empty string when the amount is in range, and otherwise a Dutch
// message naming both bounds. Code 6 without negatives allows 0 to 99999999 cents, that is
// 999999,99.
void TestEntry::fieldRanges()
{
    using entry::checkFieldRange;
    QCOMPARE(checkFieldRange(Money::fromCents(0), 6, false), QString());
    QCOMPARE(checkFieldRange(Money::fromCents(99999999), 6, false), QString());
    QCOMPARE(checkFieldRange(Money::fromCents(-1), 6, false),
             QStringLiteral("Getal moet tussen 0 en 999999,99 liggen."));
    // The same -1 cents passes once negatives are allowed.
    QCOMPARE(checkFieldRange(Money::fromCents(-1), 6, true), QString());
    // For code 5 with negatives, the lower bound has one integer digit fewer than the upper.
    // 10000000 cents is 100000,00, which is one cent past 99999,99.
    QCOMPARE(checkFieldRange(Money::fromCents(10000000), 5, true),
             QStringLiteral("Getal moet tussen -9999,99 en 99999,99 liggen."));
    // Codes outside 5..9 count as 6.
    QCOMPARE(entry::fieldRange(3, true).upper, entry::fieldRange(6, true).upper);
    // -9999999999 cents is -99999999,99.
    QCOMPARE(entry::fieldRange(9, true).lower.cents(), qint64(-9999999999));
}

// Only unbroken text is accepted: grouping blanks and a dash both fail, while lower case passes.
// An unknown country code fails even when the rest matches the NL row.
void TestEntry::ibanCases_data()
{
    QTest::addColumn<QString>("account");
    QTest::addColumn<bool>("valid");
    QTest::newRow("NL") << "NL91ABNA0417164300" << true;
    QTest::newRow("NL lower case") << "nl91abna0417164300" << true;
    QTest::newRow("BE") << "BE68539007547034" << true;
    QTest::newRow("DE") << "DE89370400440532013000" << true;
    QTest::newRow("GB") << "GB29NWBK60161331926819" << true;
    QTest::newRow("MT longest in use") << "MT84MALT011000012345MTLCAST001S" << true;
    QTest::newRow("grouped with blanks") << "NL91 ABNA 0417 1643 00" << false;
    QTest::newRow("wrong check digits") << "NL92ABNA0417164300" << false;
    QTest::newRow("one digit short") << "NL91ABNA041716430" << false;
    QTest::newRow("one digit long") << "NL91ABNA04171643000" << false;
    QTest::newRow("unknown country") << "QQ91ABNA0417164300" << false;
    QTest::newRow("punctuation") << "NL91-ABNA0417164300" << false;
    QTest::newRow("old account number") << "417164300" << false;
    // Mod 97 holds, but the length is not Germany's: structure fails.
    QTest::newRow("mod97 but wrong length") << "DE1710000000000000000000013" << false;
}

void TestEntry::ibanCases()
{
    QFETCH(QString, account);
    QFETCH(bool, valid);
    QCOMPARE(iban::isValid(account), valid);
}

void TestEntry::ibanReferenceLists()
{
    // The files come from the shared directory, not the build tree, so their absence skips the
    // test.
    const QString dir = testsupport::sharedDir() + QStringLiteral("/testdata/iban/");
    struct Case
    {
        QString account;
        bool valid;
    };
    QList<Case> cases;
    QFile tsv(dir + QStringLiteral("ibans.tsv"));
    QFile derived(dir + QStringLiteral("ibans_derived_invalid.txt"));
    // If either file cannot be opened, the test is skipped rather than failed.
    if (!tsv.open(QIODevice::ReadOnly) || !derived.open(QIODevice::ReadOnly))
        QSKIP("De IBAN-lijsten staan niet naast het project");
    while (!tsv.atEnd()) {
        QString line = QString::fromUtf8(tsv.readLine());
        // readLine keeps the line ending, and files may use CRLF, so both characters are chopped
        // before the last field is compared.
        while (line.endsWith(u'\n') || line.endsWith(u'\r'))
            line.chop(1);
        const QStringList f = line.split(u'\t');
        // Column 0 holds the verdict and column 1 the account. Rows with fewer than two fields, or
        // starting with '#', are comments or blanks.
        if (f.size() < 2 || f[0].startsWith(u'#'))
            continue;
        // National check digits and bank-specific layouts lie beyond the registry check.
        const QString note = f.value(5);
        if (note.startsWith(QStringLiteral("format/bban-structure")) ||
            note.startsWith(QStringLiteral("national-check")))
            continue;
        // Examples whose source calls them valid while the registry length disagrees.
        if (f[0] == u"VALID" && f.value(4).contains(QStringLiteral("bad")))
            continue;
        // Any label other than VALID is treated as an invalid case.
        cases.append({f[1], f[0] == u"VALID"});
    }
    while (!derived.atEnd()) {
        const QString line = QString::fromUtf8(derived.readLine()).trimmed();
        if (!line.startsWith(QStringLiteral("invalid")))
            continue;
        // The second whitespace-separated token is the account: in "invalid  NL00…" it is "NL00…".
        cases.append({line.section(QRegularExpression(QStringLiteral("\\s+")), 1, 1), false});
    }
    // This guards against an empty or truncated list passing without checking anything.
    QVERIFY(cases.size() > 1000);
    // The first mismatch stops the test, and the message names the account and the verdict it
    // should have had.
    for (const Case& c : cases)
        if (iban::isValid(c.account) != c.valid)
            QFAIL(qPrintable(QStringLiteral("%1 zou %2 moeten zijn")
                                 .arg(c.account, c.valid ? QStringLiteral("geldig")
                                                         : QStringLiteral("ongeldig"))));
    // A blank account passes checkAccount, while a malformed one reports BankNrFout.
    QVERIFY(iban::checkAccount(QStringLiteral("  ")).ok());
    QCOMPARE(iban::checkAccount(QStringLiteral("NL00")).error().messageId,
             QStringLiteral("BankNrFout"));
}

void TestEntry::sepaFolding_data()
{
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("out");
    // For every row, the output has the same length as the input: kept characters stay, accented
    // letters become their base letter, and anything else becomes a space. Letters with no base
    // letter (Æ, ß, Þ, ð) and signs such as ×, ÷, &, <, >, " and ; each turn into one blank.
    QTest::newRow("kept set") << "Ab9 /-?:().,'+"
                              << "Ab9 /-?:().,'+";
    QTest::newRow("latin-1 accents") << "Émile Müller-Åström"
                                     << "Emile Muller-Astrom";
    QTest::newRow("cedilla tilde") << "Françoise Nuñez"
                                   << "Francoise Nunez";
    QTest::newRow("ring and slash o") << "Ørsted ø ÿ"
                                      << "Orsted o y";
    QTest::newRow("letters without a base") << "Æsop ß æ Þ ð ×÷"
                                            << " sop           ";
    QTest::newRow("xml-sensitive") << "A&B <c> \"d\" ;"
                                   << "A B  c   d   ";
    QTest::newRow("beyond latin-1") << "Łukasz Dąbrowski Şahin Škoda Erdős"
                                    << "Lukasz Dabrowski Sahin Skoda Erdos";
    // The no-break space, the tab and the control character each become one ordinary space.
    QTest::newRow("no-break space and controls")
        << QString::fromUtf8("a\u00A0b\tc\x01") << "a b c ";
    QTest::newRow("cjk and euro") << QString::fromUtf8("名 €") << "   ";
}

void TestEntry::sepaFolding()
{
    QFETCH(QString, in);
    QFETCH(QString, out);
    QCOMPARE(text::foldToSepa(in), out);
    // No row in the table holds a combining mark, which is why the one-for-one length check can
    // hold here.
    QCOMPARE(text::foldToSepa(in).size(), in.size());
}

// An accent typed as a separate mark (as some programs and bank portals deliver names) goes with
// its letter rather than leaving a space inside the name.
void TestEntry::sepaFoldingCombiningAccent()
{
    // A mark after a letter is dropped outright, so ten input characters give eight. A mark with
    // no letter before it becomes a space instead.
    QCOMPARE(text::foldToSepa(QString::fromUtf8("Rene\u0301 Zoe\u0308")),
             QStringLiteral("Rene Zoe"));
    QCOMPARE(text::foldToSepa(QString::fromUtf8("\u0301x")), QStringLiteral(" x"));
}

void TestEntry::textHelpers()
{
    // Each of the five XML-special characters is replaced by its entity.
    QCOMPARE(text::xmlEscape(QStringLiteral("a&'\"<>")),
             QStringLiteral("a&amp;&apos;&quot;&lt;&gt;"));
    // Every occurrence is replaced whatever its case.
    QCOMPARE(text::replaceIgnoreCase(QStringLiteral("Tabel.naam TABEL.x"), QStringLiteral("tabel."),
                                     QStringLiteral("L.")),
             QStringLiteral("L.naam L.x"));
    QCOMPARE(text::unquote(QStringLiteral("\"J\"")), QStringLiteral("J"));
    // Only a full pair of quotes is removed, so a lone opening quote stays.
    QCOMPARE(text::unquote(QStringLiteral("\"J")), QStringLiteral("\"J"));
    QCOMPARE(text::capitalize(QStringLiteral("aMSTERDAM")), QStringLiteral("Amsterdam"));
    // A single ampersand is removed, and the doubled one is left as it stands.
    QCOMPARE(text::stripAccelerator(QStringLiteral("&Balans/Verlies&&winst")),
             QStringLiteral("Balans/Verlies&&winst"));
    // Pieces are numbered from 1, and asking past the end gives a null string.
    QCOMPARE(text::piece(QStringLiteral("8010|Contributie"), u'|', 2),
             QStringLiteral("Contributie"));
    QCOMPARE(text::piece(QStringLiteral("a"), u'|', 3), QString());
    // fixedWidth cuts on the right or pads with spaces to the exact width.
    QCOMPARE(text::fixedWidth(QStringLiteral("Jansen"), 3), QStringLiteral("Jan"));
    QCOMPARE(text::fixedWidth(QStringLiteral("Jan"), 5), QStringLiteral("Jan  "));
}

void TestEntry::folders()
{
    using namespace folderchecks;
    QCOMPARE(withoutTrailingSeparator(QStringLiteral("/data/")), QStringLiteral("/data"));
    // The root keeps its slash, so it never becomes an empty path.
    QCOMPARE(withoutTrailingSeparator(QStringLiteral("/")), QStringLiteral("/"));
    QCOMPARE(withTrailingSeparator(QStringLiteral("/data")), QStringLiteral("/data/"));
    // A 50-character name shows as "..." followed by its last 43 characters.
    QCOMPARE(shownName(QString(50, u'x')), QStringLiteral("...") + QString(43, u'x'));

    QTemporaryDir dir;
    // An existing folder is returned with a trailing separator.
    QCOMPARE(*checkFolder(dir.path(), false), dir.path() + u'/');
    const QString missing = dir.filePath(QStringLiteral("nieuw/map"));
    // Without permission to ask, a missing folder reports MkDirFout.
    QCOMPARE(checkFolder(missing, false).error().messageId, QStringLiteral("MkDirFout"));
    ScriptedMessageService answers;
    answers.setNextAnswer(MessageService::Answer::No);
    // The No answer yields an empty result, and the question text opens with a carriage return
    // after "De directory".
    QVERIFY(!checkFolder(missing, true));
    QVERIFY(answers.lastText().startsWith(QStringLiteral("De directory\r")));
    QVERIFY(answers.lastText().endsWith(QStringLiteral("bestaat niet, aanmaken?")));
    answers.setNextAnswer(MessageService::Answer::Yes);
    // After a Yes, both missing levels are created and the path comes back with a slash.
    QCOMPARE(*checkFolder(missing, true), missing + u'/');
    QVERIFY(QFileInfo(missing).isDir());

    QVERIFY(hasFreeSpace(dir.path(), 1));
    // 2^60 bytes is beyond any disk, so it yields NoSpace.
    QCOMPARE(hasFreeSpace(dir.path(), qint64(1) << 60).error().messageId,
             QStringLiteral("NoSpace"));
    // A place whose free space cannot be told (no volume found for it) is no shortage.
    QVERIFY(hasFreeSpace(dir.filePath(QStringLiteral("bestaat-niet/diep")), qint64(1) << 60));
    // Only a database file on this machine has a disk to look at.
    const QString file = dir.filePath(QStringLiteral("leden.fdb"));
    // A plain path, a localhost prefix, and an address with a port all resolve to the folder. A
    // remote host, an alias without a path, and a file in a missing folder all yield an empty
    // string.
    const struct
    {
        QString location;
        QString folder;
    } databases[] = {{file, dir.path()},
                     {QStringLiteral("localhost:") + file, dir.path()},
                     {QStringLiteral("127.0.0.1/3050:") + file, dir.path()},
                     {QStringLiteral("server:") + file, QString()},
                     {QStringLiteral("localhost:leden"), QString()},
                     {dir.filePath(QStringLiteral("weg/leden.fdb")), QString()}};
    for (const auto& d : databases)
        QCOMPARE(databaseFolder(ConnectionString::parse(d.location)), d.folder);

    // The folder is compared to the program folder despite the extra slash, so it is still
    // rejected with NoExePath.
    QCOMPARE(notProgramFolder(dir.path() + u'/', dir.path()).error().messageId,
             QStringLiteral("NoExePath"));
    QVERIFY(notProgramFolder(missing, dir.path()));
}

// QTEST_GUILESS_MAIN runs the class without a GUI, and the moc include is needed because a
// Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestEntry)
#include "test_entry.moc"
