/*
 * Tests the bank-file readers for MT940, CAMT.053 and GMU02, and the helpers that detect a format,
 * find a payment reference and compare account numbers. Small fixtures from the test data
 * directory are checked field by field. Real statements from a shared directory next to the
 * project are read in bulk, and MT940 files are compared against an independent npm reader run
 * under node. Hostile and randomly damaged inputs must end in a refusal of kind File and never a
 * crash. Each private slot of TestBankFiles is one QtTest case, and a slot ending in _data
 * supplies the rows for the slot of the same name.
 */
#include "invoicing/BankFile.h"
#include "invoicing/Mt940Reader.h"
#include "invoicing/PaymentReference.h"
#include "tests/support/ScratchDatabase.h"

#include <QDirIterator>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QtTest>

namespace {

// The club's own account, which the fixtures' first statement belongs to; sameAccount and the
// account checks compare against it.
const QString kOwnIban = QStringLiteral("NL91ABNA0417164300");

// Reads a fixture file whole; a missing fixture stops the run with qFatal instead of letting every
// later comparison fail on empty bytes.
QByteArray fixture(const QString& name)
{
    QFile f(testsupport::dataDir() + QStringLiteral("/bankfiles/") + name);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("fixture %s missing", qPrintable(name));
    return f.readAll();
}

// An MT940 statement around the given lines, from the opening to the closing balance.
QByteArray mt940(const QStringList& body, const QString& closing = QStringLiteral("C270115EUR0,00"))
{
    // The header fields plus an opening balance of zero come before the given lines, so a test
    // only writes its :61:/:86: lines and the closing balance that matches them.
    QStringList lines = {QStringLiteral(":20:TEST"), QStringLiteral(":25:NL91ABNA0417164300"),
                         QStringLiteral(":28C:1/1"), QStringLiteral(":60F:C270114EUR0,00")};
    lines += body;
    lines += QStringLiteral(":62F:") + closing;
    lines += QStringLiteral("-");
    // Lines are joined with CRLF, the usual MT940 line end, and a final CRLF follows the closing
    // "-". Latin-1 keeps every character to one byte.
    return lines.join(QStringLiteral("\r\n")).toLatin1() + "\r\n";
}

// Reads an MT940 message that should hold exactly one transaction and returns it.
StatementLine onlyLine(const QByteArray& bytes)
{
    const Result<StatementFile> f = Mt940Reader::read(bytes);
    // The reader's message id is printed so a failing row shows why the text was refused.
    if (!f)
        qWarning("%s", qPrintable(f.error().messageId));
    // On a refused file, or on any count other than one, a default StatementLine comes back, so
    // the caller's field comparisons fail visibly instead of reading a missing line.
    return f && f->lineCount() == 1 ? f->lines().first() : StatementLine{};
}

// The files of the shared test data that are no bank statement, and why; every other file
// there must be read without error.
const QHash<QString, QString>& notStatements()
{
    // Keys are path suffixes under the shared test data, matched with endsWith in expectedFailure;
    // each value is shown as the failure message if such a file is read after all.
    static const QHash<QString, QString> files = {
        {QStringLiteral("knab/knab_invalid.txt"),
         QStringLiteral("its first statement breaks off without a closing balance")},
        {QStringLiteral("mBank/mt942.sta"), QStringLiteral("an MT942 interim report")},
        {QStringLiteral("mt940_base/test_files/test-sns.940"),
         QStringLiteral("its last statement breaks off without a closing balance")},
        {QStringLiteral("Engine/Rabo/sample2"),
         QStringLiteral("it ends with a statement that has nothing but its :20: field")},
        {QStringLiteral("K4262927_20200905-080000-952.txt"),
         QStringLiteral("a fragment without a closing balance")},
        {QStringLiteral("oldenburgischelandesbank2.txt"),
         QStringLiteral("a fragment without a closing balance")},
        {QStringLiteral("self-provided/gv_codes.sta"),
         QStringLiteral("a fragment of entries without a closing balance")},
        {QStringLiteral("self-provided/sparkassen.sta"),
         QStringLiteral("a single entry without a statement around it")},
        {QStringLiteral("camt053.v2.wrong.xml"), QStringLiteral("a message without a statement")},
        {QStringLiteral("test-camt054"), QStringLiteral("a camt.054 notification")},
        {QStringLiteral("test-camt053.zip"), QStringLiteral("a zip archive")},
    };
    // A function-local static is built once, on first use, and reused by every row.
    return files;
}

// Lists every file below testdata/<folder>, subfolders included, as sharedStatements and the
// independent-reader comparison see it.
QStringList sharedFiles(const QString& folder)
{
    QStringList files;
    QDirIterator it(testsupport::sharedDir() + QStringLiteral("/testdata/") + folder, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString name = QFileInfo(path).fileName();
        // License, Markdown and XSD schema files travel with the test data but are not statements,
        // so they are left out.
        if (name.startsWith(QLatin1String("LICENSE")) || name.endsWith(QLatin1String(".md")) ||
            name.endsWith(QLatin1String(".xsd")))
            continue;
        files.append(path);
    }
    // Sorting gives a stable row order and a stable argument order for the node tool, whatever
    // order the file system returns.
    files.sort();
    return files;
}

// Returns the reason a file is expected to be refused, or an empty string when it must read; the
// first key that the path ends with decides.
QString expectedFailure(const QString& path)
{
    for (auto it = notStatements().cbegin(); it != notStatements().cend(); ++it)
        if (path.endsWith(it.key()))
            return it.value();
    return {};
}

} // namespace

// QtTest runs each private slot as its own test. The *_data slots fill a table of rows and QFETCH
// reads one row per run of the matching slot.
class TestBankFiles : public QObject
{
    Q_OBJECT

private slots:
    void sharedStatements_data();
    void sharedStatements();
    void sharedBalances_data();
    void sharedBalances();
    void mt940AgainstIndependentReader();

    void mt940Fixture();
    void mt940LineEnds();
    void mt940Transaction_data();
    void mt940Transaction();
    void mt940Information_data();
    void mt940Information();
    void camtFixture();
    void camtVersions();
    void gmu02Fixture();
    void gmu02Layouts();

    void references_data();
    void references();
    void referencesFromFixtures();
    void sameAccount_data();
    void sameAccount();
    void detect_data();
    void detect();
    void hostile_data();
    void hostile();
    void damagedFilesNeverCrash();
};

void TestBankFiles::sharedStatements_data()
{
    QTest::addColumn<QString>("path");
    // Without the shared data the test is skipped, not failed, so a checkout without that
    // directory still passes.
    if (!QFileInfo::exists(testsupport::sharedDir() + QStringLiteral("/testdata")))
        QSKIP("../shared/testdata ontbreekt: de echte afschriften staan naast het project");
    // Row names are the path after "/testdata/". indexOf finds where that string starts and 10 is
    // its length, so ".../testdata/mt940/a/b.sta" gives the row "mt940/a/b.sta".
    for (const QString& folder : {QStringLiteral("mt940"), QStringLiteral("camt")})
        for (const QString& path : sharedFiles(folder))
            QTest::newRow(qPrintable(path.mid(path.indexOf(u"/testdata/") + 10))) << path;
}

void TestBankFiles::sharedStatements()
{
    QFETCH(QString, path);
    const Result<StatementFile> file = bankfile::readFile(path);
    // A non-empty reason means this file is on the notStatements list and must be refused.
    const QString why = expectedFailure(path);
    if (!why.isEmpty()) {
        // An expected refusal must still be a File error with a message id, so the treasurer gets
        // a message instead of a silent failure.
        QVERIFY2(!file.ok(), qPrintable(why));
        QVERIFY(file.error().is(ErrorKind::File));
        QVERIFY(!file.error().messageId.isEmpty());
        return;
    }
    // The message id is read only when the result failed; calling error() on a successful result
    // is avoided.
    QVERIFY2(file.ok(), qPrintable(file.ok() ? QString() : file.error().messageId));
    // Every statement must name its account. Every line must have a valid booking date, a
    // non-negative amount (the direction is kept separately from the amount) and the same account
    // as its statement.
    for (const BankStatement& s : file->statements) {
        QVERIFY(!s.account.isEmpty());
        for (const StatementLine& line : s.lines) {
            QVERIFY(line.bookingDate.isValid());
            QVERIFY(!line.amount.isNegative());
            QCOMPARE(line.account, s.account);
        }
    }
}

// Statements whose own balances the lines must explain: opening + credits - debits = closing.
void TestBankFiles::sharedBalances_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("statements");
    QTest::addColumn<int>("lines");
    // Rows with false name a file whose own opening and closing balances do not match its lines;
    // the reader must still accept it.
    QTest::addColumn<bool>("addsUp"); // false: the bank's own balances do not add up
    if (!QFileInfo::exists(testsupport::sharedDir() + QStringLiteral("/testdata")))
        QSKIP("../shared/testdata ontbreekt: de echte afschriften staan naast het project");
    // Each row gives the expected number of statements and the total number of lines over all of
    // them.
    const QString t = testsupport::sharedDir() + QStringLiteral("/testdata/");
    QTest::newRow("Rabobank structured")
        << t + "mt940/zilverline-mt940/spec/fixtures/rabobank_mt940_structured.txt" << 2 << 9
        << true;
    QTest::newRow("ING SEPA") << t + "mt940/zilverline-mt940/spec/fixtures/ing/mt940_iban.txt" << 1
                              << 21 << true;
    QTest::newRow("ABN AMRO, several statements")
        << t + "mt940/fruitl00p-php-mt940/test/Parser/Banking/Mt940/Engine/Abn/sample" << 4 << 5
        << true;
    QTest::newRow("Knab")
        << t + "mt940/zilverline-mt940/spec/fixtures/knab/knab_sepa_overboeking.txt" << 1 << 1
        << true;
    QTest::newRow("camt.053.001.02 several statements")
        << t + "camt/genkgo-camt/test/data/camt053.v2.multi.statement.xml" << 2 << 2 << true;
    QTest::newRow("camt.053.001.02 Dutch")
        << t + "camt/OCA-bank-statement-import-16.0/account_statement_import_camt/test_files/"
               "test-camt053"
        << 1 << 4 << false;
    QTest::newRow("camt.053.001.04 batch split")
        << t + "camt/OCA-bank-statement-import-16.0/account_statement_import_camt/test_files/"
               "test-camt053-txdtls"
        << 1 << 2 << true;
}

void TestBankFiles::sharedBalances()
{
    QFETCH(QString, path);
    QFETCH(int, statements);
    QFETCH(int, lines);
    QFETCH(bool, addsUp);
    const Result<StatementFile> file = bankfile::readFile(path);
    QVERIFY2(file.ok(), qPrintable(file.ok() ? QString() : file.error().messageId));
    // lineCount counts lines over all statements, so "ABN AMRO, several statements" expects 5
    // lines spread over 4 statements.
    QCOMPARE(file->statements.size(), statements);
    QCOMPARE(file->lineCount(), lines);
    if (!addsUp) {
        // Read all the same, and the treasurer is told.
        QCOMPARE(file->warnings.size(), 1);
        QVERIFY(file->warnings.first().contains(QLatin1String("eindsaldo")));
        return;
    }
    // A file that adds up must read without any warning; the joined warnings are shown if there
    // are some.
    QVERIFY2(file->warnings.isEmpty(), qPrintable(file->warnings.join(u'\n')));
    for (const BankStatement& s : file->statements) {
        // Both balances must be present before they are dereferenced. For example, an opening of
        // 100,00 with 25,00 in credits and 10,00 in debits must give a closing of 115,00.
        QVERIFY(s.openingBalance && s.closingBalance);
        QCOMPARE(*s.openingBalance + s.credits() - s.debits(), *s.closingBalance);
    }
}

// Every MT940 file that the npm package mt940js reads gives the same statements, counts, sums
// and balances as ours.
void TestBankFiles::mt940AgainstIndependentReader()
{
    if (!QFileInfo::exists(testsupport::sharedDir() + QStringLiteral("/testdata")))
        QSKIP("../shared/testdata ontbreekt: de echte afschriften staan naast het project");
    // Skips when the node executable or the installed npm package is absent, so the rest of the
    // suite still runs on a machine without node.
    if (QStandardPaths::findExecutable(QStringLiteral("node")).isEmpty() ||
        !QFileInfo::exists(testsupport::sourceDir() +
                           QStringLiteral("/tests/node_modules/mt940js/package.json")))
        QSKIP("node of het npm-pakket mt940js ontbreekt (./test.sh draait npm ci in tests/)");
    const QStringList files = sharedFiles(QStringLiteral("mt940"));
    QProcess node;
    // The node tool gets every MT940 path as an argument and prints one JSON object keyed by path.
    // Each value holds either an error or a statements array with count, sum, opening and closing
    // per statement.
    node.start(
        QStandardPaths::findExecutable(QStringLiteral("node")),
        QStringList{testsupport::sourceDir() + QStringLiteral("/tests/invoicing/mt940js-tool.js")} +
            files);
    // Waits at most 120000 ms, two minutes, for the whole batch; a tool that does not finish in
    // that time fails the test instead of hanging it.
    QVERIFY(node.waitForFinished(120000));
    QCOMPARE(node.exitCode(), 0);
    const QJsonObject all = QJsonDocument::fromJson(node.readAllStandardOutput()).object();
    int compared = 0;
    for (const QString& path : files) {
        const QJsonObject theirs = all.value(path).toObject();
        // Files the other reader cannot handle are not compared.
        if (theirs.contains(QLatin1String("error")))
            continue;
        // The format is forced to MT940 here, so a file reaches the MT940 reader whatever detect
        // would have said.
        const Result<StatementFile> ours = bankfile::readFile(path, BankFileFormat::Mt940);
        // Both readers must accept a file before its statements are compared; our refusals are
        // judged against the notStatements list elsewhere.
        if (!ours)
            continue; // a file we refuse is checked in sharedStatements
        const QJsonArray statements = theirs.value(QLatin1String("statements")).toArray();
        QCOMPARE(ours->statements.size(), statements.size());
        for (int i = 0; i < statements.size(); ++i) {
            const QJsonObject t = statements[i].toObject();
            const BankStatement& s = ours->statements[i];
            const QString where = path + QStringLiteral(" #") + QString::number(i);
            // The row's path and statement index go into each failure message, so a mismatch names
            // the file and statement.
            QVERIFY2(s.lines.size() == t.value(QLatin1String("count")).toInt(), qPrintable(where));
            // The net amount credits minus debits is compared in cents with the other reader's
            // sum; for example, credits of 185,00 and debits of 18,25 give 16675.
            QVERIFY2((s.credits() - s.debits()).cents() ==
                         t.value(QLatin1String("sum")).toInteger(),
                     qPrintable(where));
            // Both balances are dereferenced without a check, so every statement compared here
            // must carry an opening and a closing balance.
            QVERIFY2(s.openingBalance->cents() == t.value(QLatin1String("opening")).toInteger(),
                     qPrintable(where));
            QVERIFY2(s.closingBalance->cents() == t.value(QLatin1String("closing")).toInteger(),
                     qPrintable(where));
        }
        ++compared;
    }
    // At least 40 files must be compared, so a run where the other reader rejects nearly
    // everything cannot pass by comparing nothing.
    QVERIFY2(compared >= 40, qPrintable(QString::number(compared)));
}

void TestBankFiles::mt940Fixture()
{
    // bankfile::read finds the format from the bytes; the test then checks that MT940 was chosen.
    const Result<StatementFile> file = bankfile::read(fixture(QStringLiteral("afschrift.sta")));
    QVERIFY(file.ok());
    QCOMPARE(file->format, BankFileFormat::Mt940);
    QVERIFY(file->warnings.isEmpty());
    QCOMPARE(file->statements.size(), 2);
    const BankStatement& own = file->statements[0];
    QCOMPARE(own.account, kOwnIban);
    QCOMPARE(own.currency, QStringLiteral("EUR"));
    // The statement id combines the statement number and the sequence number of the :28C: field.
    QCOMPARE(own.statementId, QStringLiteral("00011/1"));
    QCOMPARE(own.date, QDate(2027, 1, 17));
    QCOMPARE(own.lines.size(), 7);
    QCOMPARE(own.credits(), Money::fromCents(18500));
    QCOMPARE(own.debits(), Money::fromCents(1825));
    // The first statement is on the own account and the second is on another one, so a caller can
    // tell which statements to book.
    QVERIFY(bankfile::sameAccount(own.account, kOwnIban));
    QVERIFY(!bankfile::sameAccount(file->statements[1].account, kOwnIban));

    const StatementLine& first = own.lines[0];
    QCOMPARE(first.counterpartyName, QStringLiteral("J. Jansen"));
    QCOMPARE(first.counterpartyAccount, QStringLiteral("NL44RABO0123456789"));
    QCOMPARE(first.creditorReference, QStringLiteral("1000000001234567"));
    QCOMPARE(first.bookingText, QStringLiteral("SEPA OVERBOEKING"));
    QCOMPARE(first.transactionType, QStringLiteral("NTRF"));
    QCOMPARE(first.bankReference, QStringLiteral("B7A15AAAA0001"));
    QCOMPARE(first.statementId, QStringLiteral("00011/1"));
    // The counterparty name has accented characters, so the check also covers reading the Latin-1
    // bytes of the fixture.
    QCOMPARE(own.lines[1].counterpartyName, QStringLiteral("Café De Grüne Weide"));
    QCOMPARE(own.lines[2].counterpartyAccount, QStringLiteral("NL02ABNA0123456789"));
    QCOMPARE(own.lines[2].bookingDate, QDate(2027, 1, 16));

    // The last line is a returned direct debit: a reversal, money out, with the return reason,
    // end-to-end id and mandate id taken from the information field.
    const StatementLine& returned = own.lines[6];
    QVERIFY(returned.reversal);
    QVERIFY(!returned.credit);
    QVERIFY(returned.isReturn());
    QCOMPARE(returned.returnReason, QStringLiteral("MS03"));
    QCOMPARE(returned.endToEndId, QStringLiteral("20270105-1001"));
    QCOMPARE(returned.mandateId, QStringLiteral("LID0042"));
}

void TestBankFiles::mt940LineEnds()
{
    // The same fixture with LF-only ends, CR-only ends and re-encoded as UTF-8 must give the same
    // lines as the CRLF original.
    const QByteArray crlf = fixture(QStringLiteral("afschrift.sta"));
    QByteArray lf = crlf;
    lf.replace("\r\n", "\n");
    QByteArray cr = crlf;
    cr.replace("\r\n", "\r");
    // Bytes are first taken as Latin-1 and then written as UTF-8, so only non-ASCII characters
    // change; the reader must find the encoding and still produce the same names.
    QByteArray utf8 = QString::fromLatin1(crlf).toUtf8();
    const Result<StatementFile> a = bankfile::read(crlf);
    QVERIFY(a.ok());
    // Amounts, names and remittance text are compared line by line against the CRLF reading, in
    // order.
    for (const QByteArray& variant : {lf, cr, utf8}) {
        const Result<StatementFile> b = bankfile::read(variant);
        QVERIFY(b.ok());
        QCOMPARE(b->lineCount(), a->lineCount());
        for (qsizetype i = 0; i < a->lineCount(); ++i) {
            QCOMPARE(b->lines()[i].amount, a->lines()[i].amount);
            QCOMPARE(b->lines()[i].counterpartyName, a->lines()[i].counterpartyName);
            QCOMPARE(b->lines()[i].remittance, a->lines()[i].remittance);
        }
    }
}

void TestBankFiles::mt940Transaction_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QDate>("value");
    QTest::addColumn<QDate>("booked");
    QTest::addColumn<qint64>("signedCents");
    QTest::addColumn<bool>("reversal");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("name");

    // A :61: line holds the value date as YYMMDD, an optional entry date MMDD, the debit/credit
    // mark, the amount with a decimal comma and the type code. "1234,56" becomes 123456 cents.
    QTest::newRow("credit, entry date, bank reference")
        << QStringList{":61:2701150116C1234,56NTRFNONREF//B7A15"} << QDate(2027, 1, 15)
        << QDate(2027, 1, 16) << qint64(123456) << false << "NTRF"
        << ""
        << "";
    // An entry month lower than the value month moves the booking date into the next year; the
    // amount "10," with no decimals is 1000 cents, negative because the mark is D.
    QTest::newRow("entry date in the next year")
        << QStringList{":61:2612310102D10,NMSCNONREF"} << QDate(2026, 12, 31) << QDate(2027, 1, 2)
        << qint64(-1000) << false << "NMSC"
        << ""
        << "";
    // RD is a reversed debit and counts as money in; "7,5" with a single decimal digit is 750
    // cents.
    QTest::newRow("RD is a credit") << QStringList{":61:270115RD7,5NDDTEREF"} << QDate(2027, 1, 15)
                                    << QDate(2027, 1, 15) << qint64(750) << true << "NDDT"
                                    << ""
                                    << "";
    // RC is a reversed credit and counts as money out.
    QTest::newRow("RC is a debit") << QStringList{":61:270115RC7,50NDDTEREF"} << QDate(2027, 1, 15)
                                   << QDate(2027, 1, 15) << qint64(-750) << true << "NDDT"
                                   << ""
                                   << "";
    // In "CR" the letter after C is a funds code and not a reversal mark, so the line is an
    // ordinary credit, while "RC" above is a reversal.
    QTest::newRow("funds code") << QStringList{":61:2701150115CR20,00N541NONREF"}
                                << QDate(2027, 1, 15) << QDate(2027, 1, 15) << qint64(2000) << false
                                << "N541"
                                << ""
                                << "";
    // In this older layout the type code is followed by a space, and the code is cut off before
    // it.
    QTest::newRow("type with a space, old layout")
        << QStringList{":61:270115D25,03NOV NONREF"} << QDate(2027, 1, 15) << QDate(2027, 1, 15)
        << qint64(-2503) << false << "NOV"
        << ""
        << "";
    // A counterparty IBAN on the line below the :61: line becomes the line's counterparty account.
    QTest::newRow("counter IBAN below")
        << QStringList{":61:270115C000000000169,90N122NONREF", "NL44RABO0123456789"}
        << QDate(2027, 1, 15) << QDate(2027, 1, 15) << qint64(16990) << false << "N122"
        << "NL44RABO0123456789"
        << "";
    // A counterparty account and name can follow the type code on the :61: line itself, separated
    // by spaces, with 15 digits of amount before them.
    QTest::newRow("counter account and name on the line")
        << QStringList{":61:270115D000000000050,00N0701313131319      J. DOE"} << QDate(2027, 1, 15)
        << QDate(2027, 1, 15) << qint64(-5000) << false << "N070"
        << "1313131319"
        << "J. DOE";
}

void TestBankFiles::mt940Transaction()
{
    QFETCH(QStringList, lines);
    QFETCH(QDate, value);
    QFETCH(QDate, booked);
    QFETCH(qint64, signedCents);
    QFETCH(bool, reversal);
    QFETCH(QString, type);
    QFETCH(QString, account);
    QFETCH(QString, name);
    // The closing balance is set to the one line's signed amount, so a statement opening at zero
    // adds up. For example, -1000 cents gives "D270115EUR" followed by the amount of 1000 cents in
    // entry notation.
    const QString closing =
        (signedCents < 0 ? QStringLiteral("D270115EUR") : QStringLiteral("C270115EUR")) +
        Money::fromCents(qAbs(signedCents)).toEntryString();
    const StatementLine line = onlyLine(mt940(lines, closing));
    QCOMPARE(line.valueDate, value);
    QCOMPARE(line.bookingDate, booked);
    QCOMPARE(line.signedAmount().cents(), signedCents);
    QCOMPARE(line.reversal, reversal);
    QCOMPARE(line.transactionType, type);
    QCOMPARE(line.counterpartyAccount, account);
    QCOMPARE(line.counterpartyName, name);
}

void TestBankFiles::mt940Information_data()
{
    QTest::addColumn<QStringList>("info");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("remittance");
    QTest::addColumn<QString>("reference");

    // A full line of 65 characters runs on into the next, even inside a code.
    QTest::newRow("Rabobank, creditor reference over two lines")
        << QStringList{":86:/EREF/123456789/BENM//NAME/Belastingdienst/REMI//CDTRREFTP//CD/SC",
                       "OR/ISSR/CUR/CDTRREF/1234567899874563/ISDT/2013-12-27"}
        << "Belastingdienst"
        << ""
        << "CDTRREFTP//CD/SCOR/ISSR/CUR/CDTRREF/1234567899874563"
        << "1234567899874563";
    // The counterparty part after CNTP gives the IBAN and the name. STRD marks a structured
    // remittance whose reference runs across the line break.
    QTest::newRow("ING, counterparty and STRD")
        << QStringList{":86:/CNTP/NL57ABNA0876543211/ABNANL2A/J. Janssen///REMI/STRD/CUR/900",
                       "1123412341234/"}
        << "J. Janssen"
        << "NL57ABNA0876543211"
        << "STRD/CUR/9001123412341234"
        << "9001123412341234";
    QTest::newRow("ING, unstructured")
        << QStringList{":86:/CNTP/NL57ABNA0876543211/ABNANL2A/B Bert///REMI/USTD//Contributie/"}
        << "B Bert"
        << "NL57ABNA0876543211"
        << "Contributie"
        << "";
    // The remittance stops where the next /EREF/ code starts. The reference number
    // 4420043232693268 spans the line break.
    QTest::newRow("ABN AMRO, acceptgiro")
        << QStringList{":86:/TRTP/ACCEPTGIROBETALING/IBAN/NL86INGB0002445588/BIC/INGBNL2A",
                       "/NAME/BELASTINGDIENST/REMI/ISSUER: CUR                  REF: 4420",
                       "043232693268/EREF/NOTPROVIDED"}
        << "BELASTINGDIENST"
        << "NL86INGB0002445588"
        << "ISSUER: CUR                  REF: 4420043232693268"
        << "4420043232693268";
    // Inside coded fields a shorter line still joins the next without a space, so the two invoice
    // texts are written together.
    QTest::newRow("coded lines run on, short or not")
        << QStringList{":86:/ORDP//NAME/Bedrijf B.V./REMI/NR.201303-111/11.3.2013",
                       "NR.201303-112/11.3.2013/ISDT/2013-04-03"}
        << "Bedrijf B.V."
        << ""
        << "NR.201303-111/11.3.2013NR.201303-112/11.3.2013"
        << "";
    // In free text a line shorter than 65 characters ended there, so a space joins it to the next
    // line.
    QTest::newRow("free text: a short line ended a line")
        << QStringList{":86:LUTJEBROEK 09-07-2015 12:45 PAS: 2222", "NAAM: BVN"} << ""
        << ""
        << "LUTJEBROEK 09-07-2015 12:45 PAS: 2222 NAAM: BVN"
        << "";
    // A line of only "-" before the closing balance is wrapped text, not the end of the message.
    QTest::newRow("free text: a wrapped line that is a dash")
        << QStringList{":86:Contributie 2027 -", "-"} << ""
        << ""
        << "Contributie 2027 - -"
        << "";
    // German ?nn subfields: ?20 onwards carry the remittance, with the SVWZ+ prefix dropped and
    // the pieces joined; ?31 is the account and ?32 the name.
    QTest::newRow("German subfields")
        << QStringList{":86:166?00GUTSCHRIFT?109075?20EREF+E2E-1?21SVWZ+Beitrag 202",
                       "7?30GENODEF1S04?31DE51370400440532013000?32Max Mustermann"}
        << "Max Mustermann"
        << "DE51370400440532013000"
        << "Beitrag 2027"
        << "";
    // Subfields marked with ">" work the same way: >20 and >21 give the remittance, >31 the
    // account and >32 the name.
    QTest::newRow("Triodos subfields")
        << QStringList{":86:000>100987654321",
                       ">20 HUUR>21 KANTOOR - FEB 2010>310390123456>32A. Verhuur"}
        << "A. Verhuur"
        << "0390123456"
        << "HUUR KANTOOR - FEB 2010"
        << "";
    // Runs of padding spaces shrink to single spaces, and the two free-text lines are joined with
    // one space.
    QTest::newRow("free text, padded lines")
        << QStringList{":86:GIRO   428428 KPN BV             BETALINGSKENM.  000000018503995",
                       "5109227317                       BETREFT FACTUUR D.D. 20-06-2009"}
        << ""
        << ""
        << "GIRO 428428 KPN BV BETALINGSKENM. 000000018503995 5109227317 BETREFT FACTUUR D.D. "
           "20-06-2009"
        << "";
}

void TestBankFiles::mt940Information()
{
    QFETCH(QStringList, info);
    QFETCH(QString, name);
    QFETCH(QString, account);
    QFETCH(QString, remittance);
    QFETCH(QString, reference);
    // Each information case sits under the same credit of 1,00, and the closing balance of 1,00
    // matches it.
    const StatementLine line =
        onlyLine(mt940(QStringList{QStringLiteral(":61:270115C1,00NTRFNONREF")} + info,
                       QStringLiteral("C270115EUR1,00")));
    QCOMPARE(line.counterpartyName, name);
    QCOMPARE(line.counterpartyAccount, account);
    QCOMPARE(line.remittance, remittance);
    QCOMPARE(line.creditorReference, reference);
}

void TestBankFiles::camtFixture()
{
    // The CAMT fixture is given to read as bytes, so detection has to choose CAMT.053 by itself.
    const Result<StatementFile> file =
        bankfile::read(fixture(QStringLiteral("afschrift.camt053.xml")));
    QVERIFY(file.ok());
    QCOMPARE(file->format, BankFileFormat::Camt053);
    QCOMPARE(file->statements.size(), 1);
    const BankStatement& s = file->statements.first();
    QCOMPARE(s.account, kOwnIban);
    QCOMPARE(s.statementId, QStringLiteral("NL91ABNA0417164300-2027-01-17"));
    QCOMPARE(s.reference, QStringLiteral("CAMT-20270117-1"));
    QCOMPARE(s.date, QDate(2027, 1, 17));
    // The pending entry is left out (and said so); the batch without amounts stays one line.
    QCOMPARE(file->warnings.size(), 2);
    QCOMPARE(s.lines.size(), 6);
    // Here the balances must explain the six booked lines, so a pending entry that was counted
    // would make this fail.
    QCOMPARE(*s.openingBalance + s.credits() - s.debits(), *s.closingBalance);

    QCOMPARE(s.lines[0].counterpartyName, QStringLiteral("M. Müller"));
    QCOMPARE(s.lines[0].counterpartyAccount, QStringLiteral("NL44RABO0123456789"));
    QCOMPARE(s.lines[0].creditorReference, QStringLiteral("9000000000000001"));
    QCOMPARE(s.lines[0].transactionType, QStringLiteral("PMNT/RCDT/ESCT"));
    // An empty end-to-end id is expected for this entry.
    QCOMPARE(s.lines[0].endToEndId, QString());

    // The batch of three, split.
    QCOMPARE(s.lines[1].amount, Money::fromEuros(10));
    QCOMPARE(s.lines[2].amount, Money::fromEuros(20));
    QCOMPARE(s.lines[3].amount, Money::fromEuros(30));
    QCOMPARE(s.lines[3].counterpartyName, QStringLiteral("C. Mulder & Zn."));
    QCOMPARE(s.lines[1].remittance, QStringLiteral("Contributie 1000 0000 0123 4567"));

    // The returned collection: money out, the member as counterparty, with its reason.
    const StatementLine& r = s.lines[4];
    QVERIFY(!r.credit);
    QVERIFY(r.reversal);
    QVERIFY(r.isReturn());
    QCOMPARE(r.returnReason, QStringLiteral("MD06"));
    QCOMPARE(r.counterpartyName, QStringLiteral("D. Jong"));
    QCOMPARE(r.counterpartyAccount, QStringLiteral("NL71INGB0009876543"));
    QCOMPARE(r.endToEndId, QStringLiteral("20270105-1002"));
    QCOMPARE(r.mandateId, QStringLiteral("LID0043"));

    QCOMPARE(s.lines[5].amount, Money::fromEuros(5));
    QCOMPARE(s.lines[5].remittance, QStringLiteral("Verzamelpost"));
}

// The same statement in the layouts of versions 02 and 08 reads the same.
void TestBankFiles::camtVersions()
{
    // Version 02 is built from the version 08 fixture by text replacement, so both layouts hold
    // exactly the same data.
    const QString v08 = QString::fromUtf8(fixture(QStringLiteral("afschrift.camt053.xml")));
    QString v02 = v08;
    v02.replace(QStringLiteral("camt.053.001.08"), QStringLiteral("camt.053.001.02"));
    // Version 02 has the party name directly under its parent, without the Pty wrapper, and the
    // status as plain text, without a Cd element.
    v02.replace(QStringLiteral("<Pty><Nm>"), QStringLiteral("<Nm>"));
    v02.replace(QStringLiteral("</Nm></Pty>"), QStringLiteral("</Nm>"));
    v02.replace(QStringLiteral("<Sts><Cd>BOOK</Cd></Sts>"), QStringLiteral("<Sts>BOOK</Sts>"));
    v02.replace(QStringLiteral("<Sts><Cd>PDNG</Cd></Sts>"), QStringLiteral("<Sts>PDNG</Sts>"));
    // The 10.00 amount is moved under AmtDtls/TxAmt, so the reader must find a transaction amount
    // in either place.
    v02.replace(QStringLiteral("<Amt Ccy=\"EUR\">10.00</Amt>"),
                QStringLiteral("<AmtDtls><TxAmt><Amt Ccy=\"EUR\">10.00</Amt></TxAmt></AmtDtls>"));
    const Result<StatementFile> a = bankfile::read(v08.toUtf8());
    const Result<StatementFile> b = bankfile::read(v02.toUtf8());
    QVERIFY(a.ok() && b.ok());
    QCOMPARE(b->lineCount(), a->lineCount());
    for (qsizetype i = 0; i < a->lineCount(); ++i) {
        QCOMPARE(b->lines()[i].amount, a->lines()[i].amount);
        QCOMPARE(b->lines()[i].counterpartyName, a->lines()[i].counterpartyName);
    }
}

void TestBankFiles::gmu02Fixture()
{
    // The GMU02 fixture is read from bytes, with the format found by detection.
    const Result<StatementFile> file = bankfile::read(fixture(QStringLiteral("ontvangsten.gmu02")));
    QVERIFY(file.ok());
    QCOMPARE(file->format, BankFileFormat::Gmu02);
    QVERIFY(file->warnings.isEmpty());
    QCOMPARE(file->statements.size(), 2);
    const BankStatement& own = file->statements[0];
    // GMU02 gives a plain account number; sameAccount still matches it with the own IBAN.
    QCOMPARE(own.account, QStringLiteral("0417164300"));
    QVERIFY(bankfile::sameAccount(own.account, kOwnIban));
    QVERIFY(!bankfile::sameAccount(file->statements[1].account, kOwnIban));
    QCOMPARE(own.statementId, QStringLiteral("07"));
    QCOMPARE(own.date, QDate(2027, 1, 17));
    QVERIFY(!own.testFile);
    QCOMPARE(own.lines.size(), 3);
    // declaredTotal comes from the trailer record: 13750 cents for this statement.
    QCOMPARE(own.declaredTotal, std::optional(Money::fromCents(13750)));
    QCOMPARE(own.lines[0].amount, Money::fromCents(2500));
    QCOMPARE(own.lines[0].counterpartyAccount, QStringLiteral("0123456789"));
    QCOMPARE(own.lines[0].counterpartyName, QStringLiteral("J. Jansen"));
    QCOMPARE(own.lines[0].bankReference, QStringLiteral("70000000000001"));
    QCOMPARE(own.lines[0].bookingDate, QDate(2027, 1, 16));
    QCOMPARE(own.lines[1].counterpartyName, QStringLiteral("Café De Grüne Weide"));
    // A receipt without a reference record is kept, as an unknown payment.
    QCOMPARE(own.lines[2].creditorReference, QString());
}

void TestBankFiles::gmu02Layouts()
{
    const QByteArray crlf = fixture(QStringLiteral("ontvangsten.gmu02"));
    // GMU02 is a layout of fixed-width records, so the same file with every line break removed, or
    // with LF ends, must still read.
    QByteArray bare = crlf;
    bare.replace("\r\n", "");
    QByteArray lf = crlf;
    lf.replace("\r\n", "\n");
    for (const QByteArray& variant : {bare, lf}) {
        const Result<StatementFile> f = bankfile::read(variant);
        QVERIFY(f.ok());
        // Four lines in total over the two statements: three on the own account and the rest on
        // the other one.
        QCOMPARE(f->lineCount(), 4);
    }
    // Position 37 of the header: anything but "1" is a test file.
    QByteArray test = crlf;
    // Index 36 is position 37 counted from one. The result is dereferenced without a check, so the
    // changed file must still be read.
    test[36] = '0';
    QVERIFY(bankfile::read(test)->statements.first().testFile);
    // A trailer that does not agree is a warning, not a refusal.
    QByteArray wrongTotal = crlf;
    // The record starting with "9990" is found, and five characters 22 bytes into it are
    // overwritten with "13751", so the trailer no longer agrees with the records.
    const qsizetype trailer = wrongTotal.indexOf("9990");
    wrongTotal.replace(trailer + 22, 5, "13751");
    const Result<StatementFile> warned = bankfile::read(wrongTotal);
    QVERIFY(warned.ok());
    // The mismatch must give exactly one warning while the file still reads.
    QCOMPARE(warned->warnings.size(), 1);
}

void TestBankFiles::references_data()
{
    QTest::addColumn<QString>("structured");
    QTest::addColumn<QString>("remittance");
    // The expected number is what referenceOf reports, with 0 when it finds nothing.
    QTest::addColumn<int>("number"); // 0: none

    // Spaces in a structured reference are ignored, so both layouts give the number 1234567.
    QTest::newRow("structured, 16 digits") << "1000000001234567"
                                           << "" << 1234567;
    QTest::newRow("structured, with spaces") << "1000 0000 0123 4567"
                                             << "" << 1234567;
    // A valid structured reference wins over a number in the remittance text.
    QTest::newRow("structured first") << "9000000000000001"
                                      << "kenmerk 1000 0000 0123 4567" << 1;
    // A structured reference that fails the check gives nothing at all: the BETALINGSKENM. text in
    // the remittance is not tried.
    QTest::newRow("structured, wrong check digit: none at all") << "2000000001234567"
                                                                << "BETALINGSKENM. 000004242" << 0;
    // A reference that passes as structured but belongs to another creditor's series yields no
    // number.
    QTest::newRow("structured, another creditor's") << "4420043232693268"
                                                    << "" << 0;
    QTest::newRow("structured, the stored number padded") << "000000001234567"
                                                          << "" << 1234567;
    QTest::newRow("structured, seven digits") << "4242"
                                              << "" << 4242;
    QTest::newRow("structured, too long for ours") << "123456789012345"
                                                   << "" << 0;
    // An ISO RF reference is not one of ours, so the search goes on in the remittance text.
    QTest::newRow("ISO reference: look in the text") << "RF18539007547034"
                                                     << "factuur 1000 0000 0123 4567" << 1234567;
    QTest::newRow("in the text, grouped") << ""
                                          << "Contributie 1000 0000 0123 4567 dank" << 1234567;
    QTest::newRow("in the text, together") << ""
                                           << "kenmerk:1000000001234567" << 1234567;
    QTest::newRow("in the text, dots") << ""
                                       << "Kenmerk: 1000.0000.0123.4567" << 1234567;
    // In the text, a candidate that fails the check is skipped and the next one is taken.
    QTest::newRow("in the text, wrong check digit skipped")
        << ""
        << "2000 0000 0123 4567 of 9000 0000 0000 0001" << 1;
    // A plain 16-digit number that does not pass the check is not taken as a reference.
    QTest::newRow("in the text, other numbers are no reference")
        << ""
        << "iDEAL 0050003710425395 bol.com" << 0;
    QTest::newRow("BETALINGSKENM., nine digits") << ""
                                                 << "BETALINGSKENM. 001234567" << 1234567;
    // After BETALINGSKENM., nine digits yield their last seven, so 991234567 gives 1234567.
    QTest::newRow("BETALINGSKENM., last seven of nine") << ""
                                                        << "BETALINGSKENM. 991234567" << 1234567;
    QTest::newRow("BETALINGSKENM., fewer digits") << ""
                                                  << "BETALINGSKENM.: 342157/DEC- 16" << 342157;
    // A longer number after BETALINGSKENM. is refused instead of being cut to size.
    QTest::newRow("BETALINGSKENM., a longer number is not ours")
        << ""
        << "BETALINGSKENM. 000000018503995" << 0;
    // A reference of all zeros counts as none.
    QTest::newRow("BETALINGSKENM., zero") << ""
                                          << "BETALINGSKENM. 000000000" << 0;
    QTest::newRow("nothing") << ""
                             << "Gift voor de jeugd" << 0;
}

void TestBankFiles::references()
{
    QFETCH(QString, structured);
    QFETCH(QString, remittance);
    QFETCH(int, number);
    // A bare StatementLine with only the two text fields set is enough for referenceOf.
    StatementLine line;
    line.creditorReference = structured;
    line.remittance = remittance;
    const std::optional<bankfile::FoundReference> found = bankfile::referenceOf(line);
    QCOMPARE(found ? found->number : 0, number);
}

// Each reader hands the reference on so that the payment finds its invoice.
void TestBankFiles::referencesFromFixtures()
{
    // Collects the reference number, or 0, for every line of the first statement, in order. The
    // result is not checked, because each fixture is known to read.
    auto numbers = [](const QByteArray& bytes) {
        QList<int> found;
        const Result<StatementFile> f = bankfile::read(bytes);
        for (const StatementLine& l : f->statements.first().lines) {
            const auto r = bankfile::referenceOf(l);
            found.append(r ? r->number : 0);
        }
        return found;
    };
    // Per reader the list gives each line's number in order. The reversal and the lines without a
    // reference give 0, so every format passes on the same references.
    QCOMPARE(numbers(fixture(QStringLiteral("afschrift.sta"))),
             (QList<int>{1234567, 1, 4242, 0, 0, 0, 0}));
    QCOMPARE(numbers(fixture(QStringLiteral("afschrift.camt053.xml"))),
             (QList<int>{1, 1234567, 4242, 0, 0, 0}));
    QCOMPARE(numbers(fixture(QStringLiteral("ontvangsten.gmu02"))), (QList<int>{1234567, 1, 0}));
}

void TestBankFiles::sameAccount_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("same");
    // A group of spaces and lower case letters in an IBAN must not matter.
    QTest::newRow("IBAN") << "NL91ABNA0417164300" << true;
    QTest::newRow("IBAN in groups, lower case") << "nl91 abna 0417 1643 00" << true;
    QTest::newRow("another IBAN") << "NL02ABNA0123456789" << false;
    // The account number part of the own IBAN also matches, with or without leading zeros, with
    // dots, or with the bank code in front.
    QTest::newRow("account number") << "0417164300" << true;
    QTest::newRow("without leading zero") << "417164300" << true;
    QTest::newRow("with dots") << "41.71.64.300" << true;
    QTest::newRow("bank code and number") << "ABNANL2A/0417164300" << true;
    QTest::newRow("another number") << "0123456789" << false;
    // An empty account never matches the own IBAN.
    QTest::newRow("empty") << "" << false;
}

void TestBankFiles::sameAccount()
{
    QFETCH(QString, file);
    QFETCH(bool, same);
    QCOMPARE(bankfile::sameAccount(file, kOwnIban), same);
}

void TestBankFiles::detect_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // -1 in this column means that detect is expected to return no format.
    QTest::addColumn<int>("format"); // -1: none
    QTest::newRow("mt940") << fixture(QStringLiteral("afschrift.sta"))
                           << int(BankFileFormat::Mt940);
    QTest::newRow("camt") << fixture(QStringLiteral("afschrift.camt053.xml"))
                          << int(BankFileFormat::Camt053);
    QTest::newRow("gmu02") << fixture(QStringLiteral("ontvangsten.gmu02"))
                           << int(BankFileFormat::Gmu02);
    // An MT940 message with no header block around it is still recognised from its field tags.
    QTest::newRow("mt940 without envelope")
        << QByteArray(":20:X\n:25:123\n:28C:1\n") << int(BankFileFormat::Mt940);
    // XML that is not a CAMT document, and semicolon-separated text, are not taken for any format.
    QTest::newRow("other xml") << QByteArray("<?xml version=\"1.0\"?><a/>") << -1;
    QTest::newRow("text") << QByteArray("Datum;Bedrag\n") << -1;
}

void TestBankFiles::detect()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, format);
    const std::optional<BankFileFormat> f = bankfile::detect(bytes);
    QCOMPARE(f ? int(*f) : -1, format);
}

void TestBankFiles::hostile_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // -1 lets read detect the format; any other value forces that format, so the reader itself,
    // not detection, must refuse the bytes.
    QTest::addColumn<int>("format"); // -1: recognised from the content

    const QByteArray sta = fixture(QStringLiteral("afschrift.sta"));
    const QByteArray camt = fixture(QStringLiteral("afschrift.camt053.xml"));
    const QByteArray gmu = fixture(QStringLiteral("ontvangsten.gmu02"));
    const int mt = int(BankFileFormat::Mt940);
    const int cm = int(BankFileFormat::Camt053);
    const int gm = int(BankFileFormat::Gmu02);

    QTest::newRow("empty") << QByteArray() << -1;
    // The four bytes of a zip header, followed by a few more.
    QTest::newRow("zip") << QByteArray("PK\x03\x04rest", 8) << -1;
    // 4096 bytes of binary, each a generator value XORed with its index, fed to detection and then
    // forced on each of the three readers.
    QByteArray binary(4096, '\0');
    for (qsizetype i = 0; i < binary.size(); ++i)
        binary[i] = char(QRandomGenerator(7).bounded(256) ^ i);
    QTest::newRow("binary") << binary << -1;
    QTest::newRow("binary as MT940") << binary << mt;
    QTest::newRow("binary as CAMT") << binary << cm;
    QTest::newRow("binary as GMU02") << binary << gm;
    // The fixture's Latin-1 text is stored as UTF-16 and its raw code units are passed as bytes,
    // twice the size of the original. The MT940 reader is forced to handle them.
    QTest::newRow("MT940 in UTF-16")
        << QByteArray(reinterpret_cast<const char*>(QString::fromLatin1(sta).utf16()),
                      sta.size() * 2)
        << mt;
    // Cutting before the first closing balance leaves a statement without an end, which must be
    // refused.
    QTest::newRow("MT940 cut inside a statement") << sta.left(sta.indexOf(":62F:")) << -1;
    QTest::newRow("MT940 cut inside a line") << sta.left(sta.indexOf(":61:") + 10) << -1;
    // Removing the account field or the opening balance makes the MT940 statement incomplete, and
    // it must be refused.
    QTest::newRow("MT940 without account")
        << QByteArray(sta).replace(":25:NL91ABNA0417164300EUR\r\n", "") << -1;
    QTest::newRow("MT940 without opening balance")
        << QByteArray(sta).replace(":60F:C270114EUR1000,00\r\n", "") << -1;
    QTest::newRow("MT940 unreadable amount")
        << QByteArray(sta).replace("C25,00NTRF", "CXX,00NTRF") << -1;
    QTest::newRow("MT940 unreadable date")
        << QByteArray(sta).replace(":61:270115", ":61:271345") << -1;
    // A description field of 2000 lines after an opening balance, with no closing balance, must be
    // refused.
    QByteArray hugeField = ":20:X\r\n:25:NL91ABNA0417164300\r\n:28C:1\r\n:60F:C270114EUR0,00\r\n"
                           ":61:270115C1,00NTRFNONREF\r\n:86:begin\r\n";
    for (int i = 0; i < 2000; ++i)
        hugeField += "nog een regel omschrijving\r\n";
    QTest::newRow("MT940 huge field") << hugeField << -1;
    // A single field of 100000 characters under a one-digit account, with MT940 forced.
    QTest::newRow("MT940 huge line")
        << QByteArray(":20:X\r\n:25:1\r\n:86:") + QByteArray(100000, 'A') << mt;
    // Only the header block with no statement fields, forced as MT940.
    QTest::newRow("MT940 nothing in it")
        << QByteArray("0000 01INGBNL2AXXXX00001\r\n940 00\r\n") << mt;

    QTest::newRow("CAMT cut off") << camt.left(camt.size() / 2) << -1;
    // Renaming one closing tag makes the XML not well-formed.
    QTest::newRow("CAMT not well-formed") << QByteArray(camt).replace("</Acct>", "</Acc>") << -1;
    // A DOCTYPE whose entities expand into each other; the reader must refuse it instead of
    // expanding it.
    QTest::newRow("CAMT with an entity bomb")
        << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE d [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b "
                      "\"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">]><Document xmlns=\"urn:iso:std:iso:"
                      "20022:tech:xsd:camt.053.001.02\"><BkToCstmrStmt>&b;</BkToCstmrStmt>"
                      "</Document>")
        << -1;
    // The same message under the namespace of a camt.054 notification is refused even with
    // CAMT.053 forced.
    QTest::newRow("CAMT notification")
        << QByteArray(camt).replace("camt.053.001.08", "camt.054.001.08") << cm;
    QTest::newRow("CAMT without account")
        << QByteArray(camt).replace("<Id><IBAN>NL91ABNA0417164300</IBAN></Id>\n        <Ccy>",
                                    "<Ccy>")
        << -1;
    // An amount that is not a number.
    QTest::newRow("CAMT entry without amount")
        << QByteArray(camt).replace("<Amt Ccy=\"EUR\">30.00</Amt>", "<Amt Ccy=\"EUR\">dertig</Amt>")
        << -1;
    // 200 nested elements that are never closed, below the statement element.
    QByteArray deep = "<Document xmlns=\"urn:iso:std:iso:20022:tech:xsd:camt.053.001.02\">"
                      "<BkToCstmrStmt><Stmt>";
    for (int i = 0; i < 200; ++i)
        deep += "<X>";
    QTest::newRow("CAMT nested too deep") << deep << -1;
    // One text node of 300000 characters in place of the word "Gift".
    QTest::newRow("CAMT huge text")
        << QByteArray(camt).replace("Gift", QByteArray(300000, 'g')) << -1;

    // Removing the record that starts with "9999" and everything after it leaves the file without
    // its closing record.
    QTest::newRow("GMU02 without trailer") << gmu.left(gmu.lastIndexOf("9999")) << -1;
    // Removing the last 30 bytes leaves a last record that is too short.
    QTest::newRow("GMU02 short last record") << gmu.left(gmu.size() - 30) << -1;
    QTest::newRow("GMU02 unreadable amount")
        << QByteArray(gmu).replace("000000002500", "00000000XX00") << -1;
    QTest::newRow("GMU02 unreadable date") << QByteArray(gmu).replace("20270116", "20271399") << -1;
    // The first 52 bytes are dropped, so the file lacks its header record; GMU02 is forced because
    // detection would not choose it.
    QTest::newRow("GMU02 no header") << gmu.mid(52) << gm;
    QByteArray control = gmu;
    // A BEL control character at byte 60, inside a record, must be refused.
    control[60] = '\x07';
    QTest::newRow("GMU02 control character") << control << -1;
}

void TestBankFiles::hostile()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, format);
    // A format of -1 lets read detect the format; any other value is passed on as a forced format.
    const Result<StatementFile> file =
        format < 0 ? bankfile::read(bytes)
                   : bankfile::read(bytes, static_cast<BankFileFormat>(format));
    // The message gelezen is shown only when the bytes were wrongly accepted.
    QVERIFY2(!file.ok(), file.ok() ? "gelezen" : "");
    QVERIFY(file.error().is(ErrorKind::File));
    // Every refusal must be a literal File error whose message id starts with "Het ".
    QVERIFY(file.error().literal);
    QVERIFY(file.error().messageId.startsWith(QLatin1String("Het ")));
}

// Files cut at any point or with bytes changed anywhere give a result or a refusal, never a
// crash or a hang.
void TestBankFiles::damagedFilesNeverCrash()
{
    QList<QByteArray> sources = {fixture(QStringLiteral("afschrift.sta")),
                                 fixture(QStringLiteral("afschrift.camt053.xml")),
                                 fixture(QStringLiteral("ontvangsten.gmu02"))};
    // A fixed seed makes every round repeat exactly, so a crash can be reproduced.
    QRandomGenerator random(20270115);
    int refused = 0;
    for (int round = 0; round < 600; ++round) {
        // Rounds cycle through the three fixtures in turn, 200 each.
        QByteArray bytes = sources[round % sources.size()];
        if (round % 2 == 0) {
            // Even rounds cut the file at a random length below its size, so at least one byte is
            // always removed.
            bytes.truncate(random.bounded(int(bytes.size())));
        } else {
            // Odd rounds overwrite a few bytes at random positions with random values.
            for (int i = 0; i < 1 + random.bounded(8); ++i)
                bytes[random.bounded(int(bytes.size()))] = char(random.bounded(256));
        }
        // A result may succeed or fail. The test only demands that the reader returns, and that
        // any failure is of kind File.
        const Result<StatementFile> f = bankfile::read(bytes);
        if (!f) {
            ++refused;
            QVERIFY(f.error().is(ErrorKind::File));
        }
    }
    // More than 100 of the 600 rounds must be refused, showing that the damage reached the
    // readers' checks.
    QVERIFY(refused > 100);
}

// Runs the tests without a GUI application. The moc include is needed because TestBankFiles
// declares Q_OBJECT in this .cpp file.
QTEST_GUILESS_MAIN(TestBankFiles)
#include "test_bankfiles.moc"
