/*
 * Builds SEPA direct-debit files from a fixed creditor, a fixed clock and ten sample members, then
 * checks them from outside: xmllint validates the XML against two schemas and reads values back by
 * XPath, while other cases check the end-to-end counter, the printed summary, the spreadsheet copy
 * and the refusals. initTestCase writes one fixture file into a temporary directory, and
 * validAndReadBack, values and amendments all read it. The other cases call
 * DirectDebitWriter::write again with changed options or rows and store nothing, so writing twice
 * gives the same ids and bytes.
 */
#include "invoicing/DirectDebitWriter.h"
#include "spreadsheet/XlsReader.h"
#include "spreadsheet/XlsWriter.h"
#include "tests/support/ScratchDatabase.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The creditor IBAN is lower case with spaces and the BIC ends in a space; validAndReadBack
// expects the IBAN back as NL91ABNA0417164300, so the writer must compact and upper-case it. House
// number 12 and addition a are expected joined as 12-a, both in BldgNb and in the summary address.
DirectDebitCreditor creditor()
{
    DirectDebitCreditor c;
    c.name = QStringLiteral("T.V. De Lob & Co");
    c.iban = QStringLiteral("nl91 abna 0417 1643 00");
    c.bic = QStringLiteral("ABNANL2A ");
    c.creditorId = QStringLiteral("NL69ZZZ123456780000");
    c.street = QStringLiteral("Dorpsstraat");
    c.houseNumber = QStringLiteral("12");
    c.houseNumberAddition = QStringLiteral("a");
    c.postcode = QStringLiteral("1234 AB");
    c.town = QStringLiteral("Ergens");
    return c;
}

// A fixed now and stored counter make every id reproducible: MsgId SDD-150127103005 is the
// creation moment as day, month, two-digit year, hour, minute and second, and stored number 1040
// makes the first end-to-end id end in 1041. The description has 16 characters, one under the 17
// the writer allows.
DirectDebitOptions options()
{
    DirectDebitOptions o;
    o.creditor = creditor();
    o.description = QStringLiteral("Contributie 2027");
    o.collectionDate = QDate(2027, 1, 22);
    o.now = QDateTime(QDate(2027, 1, 15), QTime(10, 30, 5), QTimeZone(3600));
    o.counter = {2027, 1040};
    o.folder = QStringLiteral("/home/penningmeester/incasso/");
    return o;
}

// One recurring member whose mandate, creditor and IBAN all equal what was last sent, so by
// default no amendment is expected. Amounts are in cents, so 2500 is 25.00; for member 0001
// remittanceText yields "Lidnr: 0001 Omschrijving: Contributie 2027".
DirectDebitRow row(const QString& number, const QString& surname, const QString& iban, qint64 cents)
{
    DirectDebitRow r;
    r.memberNumber = number;
    r.surname = surname;
    r.street = QStringLiteral("Laan");
    r.houseNumber = QStringLiteral("1");
    r.postcode = QStringLiteral("1234 AB");
    r.town = QStringLiteral("Ergens");
    r.country = QStringLiteral("NL");
    r.addressLine = QStringLiteral("Laan 1");
    r.iban = iban;
    r.amount = Money::fromCents(cents);
    r.mandateId = QStringLiteral("LID") + number;
    r.signatureDate = QDate(2020, 3, 1);
    r.sequenceType = QStringLiteral("R");
    r.remittance = DirectDebitWriter::remittanceText(QStringLiteral("Lidnr: "), number, {},
                                                     QStringLiteral("Contributie 2027"));
    r.description = QStringLiteral("Contributie 2027");
    // As sent in the previous production file: nothing changed.
    r.lastMandateId = r.mandateId;
    r.lastCreditorId = QStringLiteral("NL69ZZZ123456780000");
    r.lastCreditorName = QStringLiteral("T.V. De Lob & Co");
    r.lastIban = iban;
    r.lastBic = QString();
    return r;
}

// The small association of the tests: one member for each thing the file must get right.
QList<DirectDebitRow> rows()
{
    // Input order matters: row 0009 has amount 0 and is left out of the file, so file transactions
    // 1 to 8 are members 0001 to 0008 and transaction 9 is member 0010. The nine non-zero amounts
    // add up to 14249 cents, the control sum summaryAndSheet expects.
    QList<DirectDebitRow> list;
    DirectDebitRow accents = row("0001", "Müller-Åström", "NL44RABO0123456789", 2500);
    accents.initials = QStringLiteral("É.");
    list << accents;
    DirectDebitRow ampersand = row("0002", "Müller & Zoon", "NL20INGB0001234567", 1250);
    list << ampersand;
    DirectDebitRow quotes = row("0003", "O'Brien \"Bob\"", "NL39RABO0300065264", 999);
    quotes.initials = QStringLiteral("P.");
    quotes.prefix = QStringLiteral("van");
    list << quotes;
    // Rows 0004 and 0010 carry sequence type F, yet the file is expected to hold one payment block
    // with SeqTp RCUR; street Postbus with number 123 is expected as PstBx 123 with no StrtNm.
    DirectDebitRow deviating = row("0004", "Jansen", "NL12TRIO0198765432", 4000);
    deviating.street = QStringLiteral("Postbus");
    deviating.houseNumber = QStringLiteral("123");
    deviating.postcode = QStringLiteral("9999 ZZ");
    deviating.town = QStringLiteral("Elders");
    deviating.sequenceType = QStringLiteral("F");
    list << deviating;
    // Rows 0005 to 0008 each differ from the last sent data in one way, giving the amendment
    // cases: a new mandate id, a new IBAN with the same bank code letters, a new IBAN with other
    // bank code letters, and a changed creditor id and name.
    DirectDebitRow mandate = row("0005", "Bakker", "NL71INGB0009876543", 1000);
    mandate.lastMandateId = QStringLiteral("OUD-0005");
    list << mandate;
    DirectDebitRow sameBank = row("0006", "Smit", "NL22SNSB0912345678", 1000);
    sameBank.lastIban = QStringLiteral("NL61SNSB0987654321");
    list << sameBank;
    DirectDebitRow otherBank = row("0007", "De Vries", "NL66ASNB0707070707", 1000);
    otherBank.lastIban = QStringLiteral("NL02ABNA0123456789");
    list << otherBank;
    DirectDebitRow creditorChanged = row("0008", "Visser", "NL91ABNA0417164300", 1000);
    creditorChanged.lastCreditorId = QStringLiteral("NL84ZZZ406432640000");
    creditorChanged.lastCreditorName = QStringLiteral("Tennisclub De Lob");
    list << creditorChanged;
    // Zero open amount: not collected, no end-to-end id, nothing added to count or sum, but its
    // fields are still checked, as nothingToCollect shows with its sequence type.
    DirectDebitRow nothingOpen = row("0009", "Leeg", "NL44RABO0123456789", 0);
    list << nothingOpen;
    // Cleared last-sent fields mean nothing was sent before, so this first collection expects no
    // amendment even though every field differs from the empty ones.
    DirectDebitRow newMember = row("0010", "Nieuw", "NL20INGB0001234567", 1500);
    newMember.lastMandateId.clear();
    newMember.lastCreditorId.clear();
    newMember.lastCreditorName.clear();
    newMember.lastIban.clear();
    newMember.sequenceType = QStringLiteral("F");
    list << newMember;
    return list;
}

QString xmllint()
{
    // findExecutable searches PATH; an empty result makes initTestCase skip the whole test.
    return QStandardPaths::findExecutable(QStringLiteral("xmllint"));
}

// Merged channels put xmllint's error text, such as the "XPath set is empty" message and schema
// errors, into the returned string together with normal output. Waits at most two minutes;
// exitCode receives the process exit code, which is 0 when a schema check passes.
QString run(const QStringList& args, int* exitCode = nullptr)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(xmllint(), args);
    p.waitForFinished(120000);
    if (exitCode)
        *exitCode = p.exitCode();
    QString out = QString::fromUtf8(p.readAll());
    // Newer xmllint versions end an --xpath result with a line break.
    if (out.endsWith(u'\n'))
        out.chop(1);
    return out;
}

// Values of the file as xmllint reads them, by element name.
QStringList readValues(const QString& file, const QString& path)
{
    QString xpath;
    for (const QString& step : path.split(u'/'))
        xpath += QStringLiteral("/*[local-name()='%1']").arg(step);
    const QString out =
        run({QStringLiteral("--xpath"), u'/' + xpath + QStringLiteral("/text()"), file});
    return out.contains(QLatin1String("XPath set is empty")) ? QStringList()
                                                             : out.split(u'\n', Qt::SkipEmptyParts);
}

} // namespace

// Slots run in declaration order, so initTestCase builds m_file before the cases that read it;
// m_dir holds the fixture and the spreadsheet copy and removes them when the test object goes
// away.
class TestDirectDebit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void validAndReadBack();
    void values_data();
    void values();
    void amendments_data();
    void amendments();
    void counter_data();
    void counter();
    void summaryAndSheet();
    void refusals_data();
    void refusals();
    void nothingToCollect();

private:
    QString save(const QByteArray& xml, const QString& name);
    QTemporaryDir m_dir;
    QString m_file;
};

// A missing xmllint or schema folder skips every case instead of failing. f.error() is only read
// when write failed; the ternary keeps it away from a successful result.
void TestDirectDebit::initTestCase()
{
    if (xmllint().isEmpty())
        QSKIP("xmllint ontbreekt (apt-get install libxml2-utils)");
    if (!QFileInfo::exists(testsupport::sharedDir() + QStringLiteral("/xsd")))
        QSKIP("../shared/xsd ontbreekt: de schema's staan naast het project");
    const Result<DirectDebitFile> f = DirectDebitWriter::write(options(), rows());
    QVERIFY2(f.ok(), f.ok() ? "" : qPrintable(f.error().detail));
    m_file = save(f->xml, QStringLiteral("fixture.xml"));
}

// Writes the bytes under name inside m_dir and returns the full path; a failed open or short write
// ends the process through qFatal, because later steps would read a wrong file.
QString TestDirectDebit::save(const QByteArray& xml, const QString& name)
{
    const QString path = m_dir.filePath(name);
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(xml) != xml.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// Valid for the ISO schema and for the EPC SDD schema of the 2025 rulebook, and what xmllint
// reads from it agrees with what went in.
void TestDirectDebit::validAndReadBack()
{
    // Both schemas must accept the file: xmllint --noout --schema exits with 0 only when the
    // document validates, and on failure the schema name and xmllint's output become the failure
    // message.
    for (const QString& xsd : {QStringLiteral("pain.008.001.08.xsd"),
                               QStringLiteral("EPC130-08_2025_V1.0_pain.008.001.08.xsd")}) {
        int code = -1;
        const QString out = run({QStringLiteral("--noout"), QStringLiteral("--schema"),
                                 testsupport::sharedDir() + QStringLiteral("/xsd/") + xsd, m_file},
                                &code);
        QVERIFY2(code == 0, qPrintable(xsd + u'\n' + out));
    }
    // Expected values come from the same rows, skipping amounts of zero or less as the file must;
    // IBANs pass through sepa::compactCode so they match the compacted form in the file.
    const QList<DirectDebitRow> in = rows();
    QStringList amounts;
    QStringList ibans;
    QStringList mandates;
    Money sum;
    for (const DirectDebitRow& r : in) {
        if (r.amount <= Money())
            continue;
        amounts << r.amount.toPlainString();
        ibans << sepa::compactCode(r.iban);
        mandates << r.mandateId;
        sum += r.amount;
    }
    const QString base = QStringLiteral("Document/CstmrDrctDbtInitn/");
    // With nine rows collected both headers expect NbOfTxs 9 and CtrlSum 142.49; group header and
    // payment block must agree because only one PmtInf exists.
    QCOMPARE(readValues(m_file, base + "GrpHdr/NbOfTxs"),
             QStringList{QString::number(amounts.size())});
    QCOMPARE(readValues(m_file, base + "GrpHdr/CtrlSum"), QStringList{sum.toPlainString()});
    QCOMPARE(readValues(m_file, base + "PmtInf/NbOfTxs"),
             QStringList{QString::number(amounts.size())});
    QCOMPARE(readValues(m_file, base + "PmtInf/CtrlSum"), QStringList{sum.toPlainString()});
    QCOMPARE(readValues(m_file, base + "PmtInf/DrctDbtTxInf/InstdAmt"), amounts);
    QCOMPARE(readValues(m_file, base + "PmtInf/DrctDbtTxInf/DbtrAcct/Id/IBAN"), ibans);
    QCOMPARE(readValues(m_file, base + "PmtInf/DrctDbtTxInf/DrctDbtTx/MndtRltdInf/MndtId"),
             mandates);
    QCOMPARE(readValues(m_file, base + "PmtInf/CdtrAcct/Id/IBAN"),
             QStringList{"NL91ABNA0417164300"});
    QCOMPARE(readValues(m_file, base + "PmtInf/CdtrSchmeId/Id/PrvtId/Othr/Id"),
             QStringList{"NL69ZZZ123456780000"});
    QCOMPARE(readValues(m_file, base + "PmtInf/PmtTpInf/SeqTp"), QStringList{"RCUR"});
    // The +01:00 comes from the 3600-second offset in options(); MsgId and the tail of PmtInfId
    // use that same moment, and PmtInfId also carries the sequence type and the description.
    QCOMPARE(readValues(m_file, base + "GrpHdr/CreDtTm"), QStringList{"2027-01-15T10:30:05+01:00"});
    QCOMPARE(readValues(m_file, base + "GrpHdr/MsgId"), QStringList{"SDD-150127103005"});
    QCOMPARE(readValues(m_file, base + "PmtInf/PmtInfId"),
             QStringList{"RCUR-Contributie 2027-150127103005"});
    // Never an empty element: xmllint finds none.
    QCOMPARE(run({QStringLiteral("--xpath"),
                  QStringLiteral("count(//*[not(*) and normalize-space(.)=''])"), m_file}),
             QStringLiteral("0"));
}

// Names folded to the SEPA characters, the address as one structured address.
void TestDirectDebit::values_data()
{
    QTest::addColumn<int>("index"); // of the transaction in the file
    QTest::addColumn<QString>("path");
    QTest::addColumn<QStringList>("expected");
    // Expected names show the folding to SEPA characters: accents lose their marks, the ampersand
    // of "Müller & Zoon" becomes a space and gives three in a row, the apostrophe stays, and
    // initials, prefix and surname are joined with spaces.
    QTest::newRow("accents") << 1 << "Dbtr/Nm" << QStringList{"E. Muller-Astrom"};
    QTest::newRow("ampersand") << 2 << "Dbtr/Nm" << QStringList{"Muller   Zoon"};
    QTest::newRow("quotes; initials and prefix")
        << 3 << "Dbtr/Nm" << QStringList{"P. van O'Brien  Bob"};
    // Transaction 4 is member 0004 because the zero row lies later in the list; its street Postbus
    // with number 123 must come out as a post box with no street element, plus its own postcode
    // and town.
    QTest::newRow("post box") << 4 << "Dbtr/PstlAdr/PstBx" << QStringList{"123"};
    QTest::newRow("post box, no street") << 4 << "Dbtr/PstlAdr/StrtNm" << QStringList{};
    QTest::newRow("deviating town") << 4 << "Dbtr/PstlAdr/TwnNm" << QStringList{"Elders"};
    QTest::newRow("deviating postcode") << 4 << "Dbtr/PstlAdr/PstCd" << QStringList{"9999 ZZ"};
    QTest::newRow("street") << 1 << "Dbtr/PstlAdr/StrtNm" << QStringList{"Laan"};
    QTest::newRow("country") << 1 << "Dbtr/PstlAdr/Ctry" << QStringList{"NL"};
    QTest::newRow("remittance") << 1 << "RmtInf/Ustrd"
                                << QStringList{"Lidnr: 0001 Omschrijving: Contributie 2027"};
    // End-to-end ids are the creation day plus the counter: stored 1040 gives 1041 for the first
    // transaction and 1049 for the ninth and last.
    QTest::newRow("end-to-end id") << 1 << "PmtId/EndToEndId" << QStringList{"20270115-1041"};
    QTest::newRow("last end-to-end id") << 9 << "PmtId/EndToEndId" << QStringList{"20270115-1049"};
    // No row gives a debtor BIC, so the debtor agent is expected as the NOTPROVIDED identifier.
    QTest::newRow("debtor bank not asked")
        << 1 << "DbtrAgt/FinInstnId/Othr/Id" << QStringList{"NOTPROVIDED"};
    QTest::newRow("signature date")
        << 1 << "DrctDbtTx/MndtRltdInf/DtOfSgntr" << QStringList{"2020-03-01"};
}

void TestDirectDebit::values()
{
    QFETCH(int, index);
    QFETCH(QString, path);
    QFETCH(QStringList, expected);
    // Same local-name() steps as readValues, but rooted at the index-th DrctDbtTxInf; XPath
    // positions count from 1, so index 1 is member 0001.
    QString xpath = QStringLiteral("(//*[local-name()='DrctDbtTxInf'])[%1]").arg(index);
    for (const QString& step : path.split(u'/'))
        xpath += QStringLiteral("/*[local-name()='%1']").arg(step);
    const QString out = run({QStringLiteral("--xpath"), xpath + QStringLiteral("/text()"), m_file});
    const QStringList got = out.contains(QLatin1String("XPath set is empty"))
                                ? QStringList()
                                : out.split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(got, expected);
    // Checked for every data row too: the creditor name's ampersand becomes a space like in debtor
    // names, and house number and addition join as BldgNb 12-a. string() gives the text of the
    // first match, or an empty string when none exists.
    const QString creditorPath = QStringLiteral(
        "/*[local-name()='Document']/*/*[local-name()='PmtInf']/*[local-name()='Cdtr']");
    QCOMPARE(
        run({QStringLiteral("--xpath"),
             QStringLiteral("string(") + creditorPath + QStringLiteral("/*[local-name()='Nm'])"),
             m_file}),
        QStringLiteral("T.V. De Lob   Co"));
    QCOMPARE(run({QStringLiteral("--xpath"),
                  QStringLiteral("string(") + creditorPath +
                      QStringLiteral("/*/*[local-name()='BldgNb'])"),
                  m_file}),
             QStringLiteral("12-a"));
}

void TestDirectDebit::amendments_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("details"); // the amendment as "element=value;..."
    // An empty details string means the mandate must carry no AmdmntInd at all; index 9 is member
    // 0010, which had nothing sent before, so a first collection is not an amendment.
    QTest::newRow("none") << 1 << "";
    QTest::newRow("first collection") << 9 << "";
    QTest::newRow("mandate changed") << 5 << "OrgnlMndtId=OUD-0005";
    QTest::newRow("new account, same bank") << 6 << "OrgnlDbtrAcct/Id/IBAN=NL61SNSB0987654321";
    // A new IBAN with other bank code letters is reported as the code SMNDA under Othr, not as the
    // old IBAN, while a change with the same bank code letters lists the old IBAN.
    QTest::newRow("other bank") << 7 << "OrgnlDbtrAcct/Id/Othr/Id=SMNDA";
    QTest::newRow("creditor changed")
        << 8
        << "OrgnlCdtrSchmeId/Nm=Tennisclub De "
           "Lob;OrgnlCdtrSchmeId/Id/PrvtId/Othr/Id=NL84ZZZ406432640000";
}

void TestDirectDebit::amendments()
{
    QFETCH(int, index);
    QFETCH(QString, details);
    const QString mandate =
        QStringLiteral("(//*[local-name()='DrctDbtTxInf'])[%1]/*[local-name()='DrctDbtTx']/"
                       "*[local-name()='MndtRltdInf']")
            .arg(index);
    // string() of a missing AmdmntInd gives an empty string, which compares equal to QString(), so
    // unchanged rows pass only when the indicator is absent or empty; with an amendment it must
    // read true.
    const QString indicator =
        run({QStringLiteral("--xpath"),
             QStringLiteral("string(") + mandate + QStringLiteral("/*[local-name()='AmdmntInd'])"),
             m_file});
    QCOMPARE(indicator, details.isEmpty() ? QString() : QStringLiteral("true"));
    // xmllint prints the matched leaf elements as XML text; the pattern pulls name and content
    // from each <Name>text</ pair, so it only sees leaves written without attributes.
    QStringList found;
    const QString leaves =
        run({QStringLiteral("--xpath"),
             mandate + QStringLiteral("/*[local-name()='AmdmntInfDtls']//*[not(*)]"), m_file});
    static const QRegularExpression leaf(QStringLiteral("<([A-Za-z]+)>([^<]*)</"));
    for (auto it = leaf.globalMatch(leaves); it.hasNext();) {
        const auto m = it.next();
        found << m.captured(1) + u'=' + m.captured(2);
    }
    // The leaf names in document order; their paths are the schema validation's to check.
    QStringList expectedLeaves;
    // Each "path=value" becomes "last step=value"; a path through PrvtId also expects a Prtry leaf
    // with SEPA right after it, so the creditor case expects Nm, then Id, then Prtry.
    for (const QString& d : details.split(u';', Qt::SkipEmptyParts)) {
        const QString path = d.section(u'=', 0, 0);
        expectedLeaves << path.section(u'/', -1) + u'=' + d.section(u'=', 1);
        if (path.contains(QLatin1String("PrvtId")))
            expectedLeaves << QStringLiteral("Prtry=SEPA");
    }
    QCOMPARE(found, expectedLeaves);
}

void TestDirectDebit::counter_data()
{
    QTest::addColumn<int>("storedYear");
    QTest::addColumn<int>("storedNumber");
    QTest::addColumn<QString>("firstId");
    QTest::addColumn<int>("afterNumber");
    // In the same year the stored number goes on: 1040 gives 1041 for the first id and 1049 after
    // nine ids. A stored year other than the year of now restarts at 1000, giving 1001 and 1009,
    // whatever the old number was.
    QTest::newRow("same year") << 2027 << 1040 << "20270115-1041" << 1049;
    QTest::newRow("new year starts at 1000") << 2026 << 1523 << "20270115-1001" << 1009;
    QTest::newRow("first file ever") << 2000 << 1000 << "20270115-1001" << 1009;
}

void TestDirectDebit::counter()
{
    QFETCH(int, storedYear);
    QFETCH(int, storedNumber);
    QFETCH(QString, firstId);
    QFETCH(int, afterNumber);
    DirectDebitOptions o = options();
    // The returned counter holds the year of now and the last number used.
    o.counter = {storedYear, storedNumber};
    const Result<DirectDebitFile> a = DirectDebitWriter::write(o, rows());
    QVERIFY(a.ok());
    QCOMPARE(a->endToEndIds.first(), firstId);
    QCOMPARE(a->counter, (SddCounter{2027, afterNumber}));
    // endToEndIds follows the input rows, not the file transactions: index 8 is member 0009, whose
    // zero amount leaves its id empty.
    QCOMPARE(a->endToEndIds[8], QString()); // nothing open: not collected
    // A test file stores nothing, so the next file gives the same ids again.
    const Result<DirectDebitFile> b = DirectDebitWriter::write(o, rows());
    QCOMPARE(b->endToEndIds, a->endToEndIds);
    QCOMPARE(b->xml, a->xml);
}

void TestDirectDebit::summaryAndSheet()
{
    const Result<DirectDebitFile> f = DirectDebitWriter::write(options(), rows());
    QVERIFY(f.ok());
    // Nine of the ten rows are collected; their cents add up to 14249, shown as 142.49 in the
    // summary.
    QCOMPARE(f->count, 9);
    QCOMPARE(f->controlSum, Money::fromCents(14249));
    // Summary lines end in CR LF; splitting on that pair must give exactly 32 pieces. Dates are
    // shown day-month-year, and the creditor name keeps its ampersand here, unlike in the XML.
    const QStringList lines = f->summary.split(QStringLiteral("\r\n"));
    QCOMPARE(lines.first(), QStringLiteral("Registratie SEPA Direct Debit incasso opdracht"));
    QVERIFY(lines.contains(QStringLiteral("Soort opdracht              : RCUR")));
    QVERIFY(lines.contains(QStringLiteral("Gewenste verwerkingsdatum   : 22-01-2027")));
    QVERIFY(lines.contains(QStringLiteral("Naam                        : T.V. De Lob & Co")));
    QVERIFY(lines.contains(QStringLiteral("Adres                       : Dorpsstraat 12-a")));
    QVERIFY(lines.contains(QStringLiteral("Postcode en plaats          : 1234 AB Ergens")));
    QVERIFY(lines.contains(
        QStringLiteral("Plaats (pad) van het bestand: /home/penningmeester/incasso/")));
    QVERIFY(lines.contains(QStringLiteral("Naam bestand                : SDD-150127103005.xml")));
    QVERIFY(lines.contains(
        QStringLiteral("Transactie                  : RCUR-Contributie 2027-150127103005")));
    QVERIFY(lines.contains(QStringLiteral("Aantal posten               : 9")));
    QVERIFY(lines.contains(QStringLiteral("Totaalbedrag                : 142.49")));
    QVERIFY(lines.contains(QStringLiteral("IBAN                        : NL91ABNA0417164300")));
    QVERIFY(lines.contains(QStringLiteral("Aanmaakdatum                : 15-01-2027")));
    QCOMPARE(lines.size(), 32);

    // The sheet goes to .xls bytes and is read back from disk, so the check covers the round trip
    // through XlsWriter and XlsReader; row 0 holds the eight headers and rows 1 to 9 the collected
    // transactions, with names left unfolded.
    XlsWriter book;
    f->fillSheet(book);
    const Result<QByteArray> bytes = book.toBytes();
    QVERIFY(bytes.ok());
    const QString path = save(*bytes, QStringLiteral("copy.xls"));
    const Result<XlsWorkbook> read = XlsReader::read(path);
    QVERIFY(read.ok());
    QCOMPARE(read->sheetNames(), QStringList{QStringLiteral("SDD incasso")});
    const XlsSheet& sheet = read->sheets.first();
    QCOMPARE(sheet.lastRow(), 9);
    for (int c = 0; c < 8; ++c)
        QCOMPARE(sheet.value(0, c).text(), DirectDebitFile::sheetHeaders()[c]);
    QCOMPARE(sheet.value(1, 0).text(), QStringLiteral("20270115-1041"));
    QCOMPARE(sheet.value(1, 2).text(), QStringLiteral("É. Müller-Åström")); // not folded
    // Column 6 holds the amount as money; member 0001's 2500 cents must read back exactly.
    QCOMPARE(sheet.value(1, 6).toMoney(), std::optional(Money::fromCents(2500)));
    QCOMPARE(sheet.value(2, 2).text(), QStringLiteral("Müller & Zoon"));
}

void TestDirectDebit::refusals_data()
{
    // Each case changes one thing, either in member 0002 (list[1]) or in the creditor options, and
    // gives the prefix of the message and a word it must contain: member messages start with Lid
    // and the number, creditor messages with Vereniging.
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("who");
    QTest::addColumn<QString>("words");

    // The IBAN differs from member 0002's valid one in its last digit only, so only its checksum
    // can catch it; this message also names the member in brackets.
    QTest::newRow("invalid IBAN") << "iban"
                                  << "Lid 0002 (Müller & Zoon)"
                                  << "geen geldige IBAN";
    QTest::newRow("empty sequence type") << "sequence"
                                         << "Lid 0002"
                                         << "Onbekend incasso type";
    QTest::newRow("missing mandate id") << "mandate"
                                        << "Lid 0002"
                                        << "machtigingskenmerk ontbreekt";
    // 36 characters, one over the limit of 35 the message names.
    QTest::newRow("mandate id too long") << "long mandate"
                                         << "Lid 0002"
                                         << "langer dan 35";
    QTest::newRow("missing signature date") << "signed"
                                            << "Lid 0002"
                                            << "ondertekeningsdatum";
    QTest::newRow("country not two letters") << "country"
                                             << "Lid 0002"
                                             << "landcode";
    QTest::newRow("name folds to nothing") << "name"
                                           << "Lid 0002"
                                           << "naam";
    QTest::newRow("address without town") << "town"
                                          << "Lid 0002"
                                          << "plaats ontbreekt";
    QTest::newRow("outside the EEA without BIC") << "swiss"
                                                 << "Lid 0002"
                                                 << "BIC ontbreekt";
    QTest::newRow("invalid BIC") << "bic"
                                 << "Lid 0002"
                                 << "geen geldige BIC";
    QTest::newRow("no creditor id") << "no creditor id"
                                    << "Vereniging"
                                    << "incassant-ID ontbreekt";
    QTest::newRow("invalid creditor id") << "bad creditor id"
                                         << "Vereniging"
                                         << "ongeldig";
    QTest::newRow("no collection IBAN") << "no creditor iban"
                                        << "Vereniging"
                                        << "IBAN";
    QTest::newRow("no name") << "no creditor name"
                             << "Vereniging"
                             << "naam van de vereniging";
    // "Contributie jaar 2027" has 21 characters, over the 17 the message names; the 16-character
    // description of options() passes.
    QTest::newRow("description too long") << "description"
                                          << "Vereniging"
                                          << "17 tekens";
}

void TestDirectDebit::refusals()
{
    QFETCH(QString, change);
    QFETCH(QString, who);
    QFETCH(QString, words);
    DirectDebitOptions o = options();
    QList<DirectDebitRow> list = rows();
    // A reference, so the change lands in the list passed to both write and check.
    DirectDebitRow& r = list[1];
    if (change == u"iban")
        r.iban = QStringLiteral("NL20INGB0001234568");
    else if (change == u"sequence")
        r.sequenceType.clear();
    else if (change == u"mandate")
        r.mandateId = QStringLiteral("  ");
    else if (change == u"long mandate")
        r.mandateId = QString(36, u'M');
    else if (change == u"signed")
        r.signatureDate = QDate();
    else if (change == u"country")
        r.country = QStringLiteral("Nederland");
    else if (change == u"name")
        r.surname = QStringLiteral("€€€ &&");
    else if (change == u"town")
        r.town.clear();
    else if (change == u"swiss")
        r.iban = QStringLiteral("CH9300762011623852957");
    else if (change == u"bic")
        r.bic = QStringLiteral("INGB-NL2A");
    else if (change == u"no creditor id")
        o.creditor.creditorId.clear();
    else if (change == u"bad creditor id")
        o.creditor.creditorId = QStringLiteral("NL70ZZZ123456780000");
    else if (change == u"no creditor iban")
        o.creditor.iban.clear();
    else if (change == u"no creditor name")
        o.creditor.name = QStringLiteral(" ");
    else if (change == u"description")
        o.description = QStringLiteral("Contributie jaar 2027");
    // write stops with one error, while check lists every refusal; exactly one refusal shows that
    // the other nine rows and the creditor pass, and its text must equal write's messageId.
    const Result<DirectDebitFile> f = DirectDebitWriter::write(o, list);
    QVERIFY(!f.ok());
    QVERIFY(f.error().messageId.startsWith(who));
    QVERIFY2(f.error().messageId.contains(words), qPrintable(f.error().messageId));
    const QList<SepaValidator::Refusal> all = DirectDebitWriter::check(o, list);
    QCOMPARE(all.size(), 1);
    QCOMPARE(all.first().message, f.error().messageId);
}

void TestDirectDebit::nothingToCollect()
{
    // A single zero-amount row: write succeeds with count 0 and no XML bytes, and returns the
    // counter unchanged, since no end-to-end id was used.
    QList<DirectDebitRow> list = {row("0009", "Leeg", "NL44RABO0123456789", 0)};
    const Result<DirectDebitFile> f = DirectDebitWriter::write(options(), list);
    QVERIFY(f.ok());
    QCOMPARE(f->count, 0);
    QVERIFY(f->xml.isEmpty());
    QCOMPARE(f->counter, options().counter);
    // Every refusal is listed, not only the first.
    list = rows();
    // Three faults in different rows, one in member 0009 whose amount is zero: sequence type X is
    // refused even though that row is never collected. write's detail must hold all three
    // messages.
    list[0].mandateId.clear();
    list[1].iban = QStringLiteral("NL00XXXX");
    list[8].sequenceType = QStringLiteral("X");
    const Result<DirectDebitFile> refused = DirectDebitWriter::write(options(), list);
    QVERIFY(!refused.ok());
    const QList<SepaValidator::Refusal> all = DirectDebitWriter::check(options(), list);
    QCOMPARE(all.size(), 3);
    for (const SepaValidator::Refusal& r : all)
        QVERIFY2(refused.error().detail.contains(r.message), qPrintable(r.message));
}

// QTEST_GUILESS_MAIN starts without a GUI application, which is enough because this test only runs
// processes and writes files.
QTEST_GUILESS_MAIN(TestDirectDebit)
#include "test_directdebit.moc"
