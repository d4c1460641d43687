/*
 * Tests gathering, direct-debit files, receipts, printed invoices, sort order and the command-line
 * tool against a fresh test installation per test. init builds the installation and a temporary
 * folder, then the fixture adds seven members, each set up for one case, and eight open invoices.
 * Tests gather rows of one kind and pass them to the collection calls. state() takes a text
 * snapshot of every column a collection may change, so comparing it before and after proves that a
 * refused, test-mode or interrupted run registered nothing. The fixed moment kNow makes file names
 * and end-to-end ids predictable.
 */
#include "bookkeeping/TdmBoekhouding.h"
#include "core/Clock.h"
#include "core/FolderChecks.h"
#include "invoicing/Collection.h"
#include "invoicing/PaymentReference.h"
#include "reports/ReportRecords.h"
#include "tests/app/Installation.h"
#include "tests/bookkeeping/LedgerTestSupport.h"

#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using collection::CollectionRow;

namespace {

// A fixed offset of 3600 seconds east of UTC, so kNow does not depend on the machine's zone.
const QTimeZone kZone(3600);
// The expected file stem SDD-150127103005 is this moment as day, month, two-digit year, hour,
// minute and second. The end-to-end ids begin with its date, 20270115.
const QDateTime kNow(QDate(2027, 1, 15), QTime(10, 30, 5), kZone);

// One LEDEN row as the fixture inserts it. The last* fields fill the *_LAST columns. The
// collection compares them with the current mandate, creditor, IBAN and BIC to report changes and
// to make a debit first again.
struct Member
{
    // RECORD_ID. Open::member and the SQL of the refusal rows use it too.
    qint32 recordId;
    // Stored right-justified to ten characters. Gathered rows give it back as the bare number,
    // such as "4".
    const char* lidnr;
    const char* naam;
    const char* voorletters;
    // "I" members are gathered for direct debit and "K" members for receipts.
    const char* betaalwijze;
    const char* iban;
    const char* bic;
    const char* mandate;
    // SEQUENCE_TP, "F" or "R". A null value makes the production run refuse.
    const char* sequence;
    // As the previous production file carried them.
    const char* lastMandate;
    const char* lastCreditorId;
    const char* lastCreditorName;
    const char* lastIban;
    const char* lastBic;
};

// Also stored as the organisation's CredID. Members whose lastCreditorId equals it report no
// creditor change.
const char* const kCreditorId = "NL69ZZZ123456780000";
const char* const kCreditorName = "Testvereniging"; // the name Tolvane.ini gives

// The small association of the tests: one member for each thing the collection must get right.
const Member kMembers[] = {
    // Accents, nothing changed since the last file.
    {1234500001, "1", "Müller-Åström", "É.", "I", "NL44RABO0123456789", "RABONL2U", "M-1", "R",
     "M-1", kCreditorId, kCreditorName, "NL44RABO0123456789", "RABONL2U"},
    // "&" and quotes; pays from an account with a deviating address; first file ever.
    {1234500002, "2", "Müller & Zoon", "", "I", "NL20INGB0001234567", "INGBNL2A", "M-2", "F", "",
     "", "", "", ""},
    // Another account at the same bank, and a new mandate reference.
    {1234500003, "3", "Smit", "J.", "I", "NL22SNSB0912345678", "SNSBNL2A", "M-3", "R", "OUD-3",
     kCreditorId, kCreditorName, "NL61SNSB0987654321", "SNSBNL2A"},
    // Moved to another bank.
    {1234500004, "4", "De Vries", "A.", "I", "NL66ASNB0707070707", "ASNBNL21", "M-4", "R", "M-4",
     kCreditorId, kCreditorName, "NL02ABNA0123456789", "ABNANL2A"},
    // The association's creditor id and name changed since.
    {1234500005, "5", "Visser", "K.", "I", "NL91ABNA0417164300", "ABNANL2A", "M-5", "R", "M-5",
     "NL84ZZZ406432640000", "Tennisclub De Lob", "NL91ABNA0417164300", "ABNANL2A"},
    // Pays cash: receipts, never in the bank file.
    {1234500006, "6", "Kas", "B.", "K", "", "", "", "", "", "", "", "", ""},
    // Direct debit without an account: not collected.
    {1234500007, "7", "Zonderrekening", "C.", "I", "", "", "M-7", "R", "", "", "", "", ""},
};

// One open invoice for makeInvoice. member is a LEDEN RECORD_ID and cents is the base amount.
struct Open
{
    char label; // the tests name an invoice by it; nieuwenota gives the id
    qint32 member;
    qint64 cents;
};

// Made in this order, with the payment references 1000001 onwards.
const Open kInvoices[] = {
    {'A', 1234500001, 2500}, {'B', 1234500002, 1250}, {'C', 1234500003, 999},
    {'D', 1234500004, 4000}, {'E', 1234500005, 1000}, {'F', 1234500006, 3000},
    {'G', 1234500006, 500},  {'H', 1234500007, 700},
};

// Empty when the tool is not on the PATH; productionFile then skips.
QString xmllint()
{
    return QStandardPaths::findExecutable(QStringLiteral("xmllint"));
}

// Merges stdout and stderr so the returned text carries the diagnostics for a failing check. An
// abnormal exit gives -1, so a crash never reads as success.
QString run(const QString& program, const QStringList& args, int* exitCode)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    p.waitForFinished(60000);
    *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromUtf8(p.readAll());
}

QStringList filesIn(const QString& folder)
{
    // Includes hidden files so the dot-prefixed .tmp names of an interrupted run are seen. Sorting
    // by name lets the result be compared with fixed lists.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

// Each slot runs between init and cleanup on its own installation, so no test sees another's
// changes.
class TestCollection : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void gathering();
    void productionFile();
    void testFileChangesNothing();
    void refusals_data();
    void refusals();
    void stopBetweenFilesAndRegistration();
    void failedRegistrationRegistersNothing();
    void roomOnDisk();
    void receipts();
    void printedInvoicesChangeNothing();
    void orderWhitelist();
    void commandLine();

private:
    // Returns an empty string on success, otherwise the text of the first failure.
    QString fixture();
    Result<collection::Gathering> gather(collection::Kind kind);
    // Gathers the direct-debit rows and writes them with a fixed description, collection date and
    // booking date. A gathering error is passed through.
    Result<collection::DirectDebitOutcome> collect(bool production, const QString& folder,
                                                   const QDateTime& now = kNow);
    // Tests that need a hand-built request, such as one with a filesComplete hook, call this
    // directly with already gathered rows.
    Result<collection::DirectDebitOutcome> collectWith(const QList<CollectionRow>& rows,
                                                       const collection::DirectDebitRequest& r)
    {
        TdmSysteem& sys = inst->session.systeem();
        return collection::collectDirectDebit(sys.systeemvar(), collection::creditor(sys),
                                              inst->session.boekhouding().ledger(), rows, r);
    }
    // What the database holds that a collection may change.
    QString state();
    // The tests read both count(*) results and a single UITDRAAI value through this.
    int count(const char* sql, const QVariantList& params = {})
    {
        return countRows(inst->main(), sql, params);
    }
    // Reads from the Diversen group, where the fixture put SDD-Jaar and SDD-Volgnummer.
    QString setting(const char* field)
    {
        return inst->session.systeem().systeemvar().getsysvar(QStringLiteral("Diversen"),
                                                              QString::fromLatin1(field));
    }

    std::unique_ptr<testsupport::Installation> inst;
    std::unique_ptr<QTemporaryDir> folder;
    // Filled by the fixture from each made invoice's id, so tests can alter invoice 'E' or 'G' by
    // label.
    QHash<char, QString> invoiceIds; // by the label of kInvoices
};

void TestCollection::init()
{
    inst = std::make_unique<testsupport::Installation>();
    REQUIRE_INSTALLATION(*inst);
    // Made before the fixture so the failure check below covers the complete setup.
    folder = std::make_unique<QTemporaryDir>();
    const QString problem = fixture();
    // A fixture failure ends the test with the message the fixture returned.
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

void TestCollection::cleanup()
{
    // Clock::reset runs after each test, so no clock setting carries into the next one.
    folder.reset();
    inst.reset();
    Clock::reset();
}

QString TestCollection::fixture()
{
    TdmSysteem& sys = inst->session.systeem();
    using L = TdmSysteem::Licentie;
    // The creditor account, BIC, id and address the direct-debit file needs. Clearing the id makes
    // the refusal test fail.
    const QList<QPair<L, QString>> organisation = {
        {L::RekNrLic, QStringLiteral("NL91ABNA0417164300")},
        {L::BIC1, QStringLiteral("ABNANL2A")},
        {L::CredID, QString::fromLatin1(kCreditorId)},
        {L::Straat, QStringLiteral("Dorpsstraat")},
        {L::Huisnummer, QStringLiteral("12")},
        {L::Postcode, QStringLiteral("1234 AB")}};
    // Stops at the first setting that is not stored and reports it.
    for (const auto& [item, value] : organisation)
        if (!sys.setLicentie(item, value))
            return QStringLiteral("instelling niet opgeslagen");
    // The counter is left at year 2026, number 1040. A run in 2027 restarts it, so the production
    // file's ids run 1001 to 1005 and SDD-Volgnummer ends at 1005.
    Database& db = inst->main();
    (void)sys.systeemvar().write(QStringLiteral("Diversen"), QStringLiteral("SDD-Jaar"),
                                 QStringLiteral("2026"));
    (void)sys.systeemvar().write(QStringLiteral("Diversen"), QStringLiteral("SDD-Volgnummer"),
                                 QStringLiteral("1040"));
    // Every member gets the same placeholder address, signing date and NL country code. Only the
    // Member fields differ.
    for (const Member& m : kMembers) {
        auto r = db.execute(
            {"insert into LEDEN (RECORD_ID, LIDNR, NAAM, VOORLETTERS, STRAAT, HUISNUMMER, NUMMER, "
             "POSTCODE, PLAATS, BETAALWIJZE, BGNUMMER, BICCODES_CODE, MANDATE_ID, DATE_SGN, "
             "SEQUENCE_TP, LANDCODE_ID, MANDATE_ID_LAST, CREDID_LAST, CREDNM_LAST, BGNUMMER_LAST, "
             "BIC_LAST, HISTORIE) values (?, ?, ?, ?, 'Laan', 1, '1', '1234 AB', 'Ergens', ?, ?, "
             "?, ?, ?, ?, 'NL', ?, ?, ?, ?, ?, 0)",
             {m.recordId, QString::fromLatin1(m.lidnr).rightJustified(10),
              QString::fromUtf8(m.naam), QString::fromUtf8(m.voorletters),
              QString::fromLatin1(m.betaalwijze), QString::fromLatin1(m.iban),
              QString::fromLatin1(m.bic), QString::fromLatin1(m.mandate), QDate(2020, 3, 1),
              QString::fromLatin1(m.sequence), QString::fromLatin1(m.lastMandate),
              QString::fromLatin1(m.lastCreditorId), QString::fromUtf8(m.lastCreditorName),
              QString::fromLatin1(m.lastIban), QString::fromLatin1(m.lastBic)}});
        if (!r)
            return r.error().messageId + u' ' + r.error().detail;
    }
    // Keyed by member 2's IBAN, so that member's rows take this address and name. The apostrophe
    // and double quotes exercise escaping in the XML.
    auto afw = db.execute({"insert into AFWADRES (BGNUMMER, STRAAT, HUISNUMMER, NUMMER, POSTCODE, "
                           "PLAATS, NAAM) values ('NL20INGB0001234567', 'Kade', 7, '7', "
                           "'9999 ZZ', 'Elders', ?)",
                           {QStringLiteral("O'Brien \"Bob\"")}});
    if (!afw)
        return afw.error().messageId + u' ' + afw.error().detail;
    // Payment references follow kInvoices order, so invoice B gets 1000002 and F gets 1000006, as
    // gathering and receipts check.
    int number = 1000001;
    for (const Open& o : kInvoices) {
        TestInvoice i;
        i.member = QString::number(o.member);
        i.base = Money::fromCents(o.cents);
        auto made = makeInvoice(inst->session.boekhouding().ledger(), i, number++);
        if (!made)
            return made.error().messageId + u' ' + made.error().detail;
        invoiceIds.insert(o.label, made->id);
    }
    (void)inst->session.boekhouding().laadboekhoudinstellingen();
    return {};
}

Result<collection::Gathering> TestCollection::gather(collection::Kind kind)
{
    collection::GatherRequest request;
    request.kind = kind;
    return collection::gather(inst->main(), inst->session.systeem().systeemvar(), request);
}

Result<collection::DirectDebitOutcome>
TestCollection::collect(bool production, const QString& where, const QDateTime& now)
{
    auto g = gather(collection::Kind::DirectDebit);
    if (!g)
        return g.error();
    collection::DirectDebitRequest r;
    r.description = QStringLiteral("Contributie 2027");
    r.collectionDate = QDate(2027, 1, 22);
    r.folder = where;
    r.production = production;
    r.now = now;
    r.bookingDate = QDate(2027, 1, 15);
    return collectWith(g->rows, r);
}

// One line per invoice (id/BETAALD/GEBOEKT/UITDRAAI), one per member with the *_LAST columns, then
// the DEBITMUT count and both SDD settings. Ordering by id keeps two snapshots comparable line by
// line.
QString TestCollection::state()
{
    QStringList out;
    auto invoices =
        inst->main().select({"select NOTA_RECID, BETAALD, GEBOEKT, UITDRAAI from NOTA order by 1"});
    for (const QSqlRecord& r : invoices.value())
        out << QStringList{r.value(0).toString(), r.value(1).toString(), r.value(2).toString(),
                           r.value(3).toString()}
                   .join(u'/');
    auto members = inst->main().select(
        {"select MANDATE_ID_LAST, CREDID_LAST, CREDNM_LAST, BGNUMMER_LAST, BIC_LAST from LEDEN "
         "order by RECORD_ID"});
    for (const QSqlRecord& r : members.value())
        out << QStringList{r.value(0).toString(), r.value(1).toString(), r.value(2).toString(),
                           r.value(3).toString(), r.value(4).toString()}
                   .join(u'/');
    out << QString::number(count("select count(*) from DEBITMUT"));
    out << setting("SDD-Jaar") << setting("SDD-Volgnummer");
    return out.join(u'\n');
}

// Only direct-debit members with an account and something open, in name order; the payer's
// deviating address replaces the whole address and the name.
void TestCollection::gathering()
{
    // Members 6 (cash) and 7 (no account) must be absent from the rows.
    auto g = gather(collection::Kind::DirectDebit);
    QVERIFY2(g.ok(), qPrintable(g ? QString() : g.error().messageId));
    QStringList who;
    for (const CollectionRow& r : g->rows)
        who << r.memberNumber;
    // Sorted by the member's own name, not the payer's deviating name. Member 2's name sorts
    // before member 1's because a space precedes a hyphen. Sorting by the payer's name would put
    // member 2 after member 1.
    QCOMPARE(who, (QStringList{"4", "2", "1", "3", "5"}));
    // The five direct-debit invoices: 9749 cents, the 97.49 the file and the command line report.
    QCOMPARE(g->total, Money::fromCents(2500 + 1250 + 999 + 4000 + 1000));
    // Member 2, the one paying from an account with a deviating address.
    const CollectionRow& deviating = g->rows[1];
    QCOMPARE(deviating.surname, QStringLiteral("O'Brien \"Bob\""));
    QVERIFY(deviating.initials.isEmpty());
    QCOMPARE(deviating.street, QStringLiteral("Kade"));
    QCOMPARE(deviating.houseNumber, QStringLiteral("7"));
    QCOMPARE(deviating.postcode, QStringLiteral("9999 ZZ"));
    QCOMPARE(deviating.town, QStringLiteral("Elders"));
    // Invoice B, the second made, so reference 1000002.
    QCOMPARE(deviating.paymentReference, paymentref::make(1000002));
    // Another bank and another account since the last file: a first debit again.
    QCOMPARE(g->rows[0].sequenceType, QStringLiteral("F"));

    auto cash = gather(collection::Kind::Receipts);
    QVERIFY(cash.ok());
    // Member 6 pays cash with two invoices, F and G. Receipt rows are therefore per invoice, not
    // per member.
    QCOMPARE(cash->rows.size(), 2);
    auto all = gather(collection::Kind::Invoices);
    QVERIFY(all.ok());
    // All eight invoices, whatever the payment method, including member 7 without an account.
    QCOMPARE(all->rows.size(), 8);
}

// The production file: valid for both schemas, read back the same by another parser, and the
// whole registration after it.
void TestCollection::productionFile()
{
    if (xmllint().isEmpty())
        QSKIP("xmllint ontbreekt (apt-get install libxml2-utils)");
    if (!QFileInfo::exists(testsupport::sharedDir() + QStringLiteral("/xsd")))
        QSKIP("../shared/xsd ontbreekt: de schema's staan naast het project");
    // Writes the production file and registers it.
    auto out = collect(true, folder->path());
    QVERIFY2(out.ok(), qPrintable(out ? QString() : out.error().messageId));
    QCOMPARE(out->file.count, 5);
    // A text, a spreadsheet and an XML file share the stem taken from kNow.
    QCOMPARE(filesIn(folder->path()),
             (QStringList{"SDD-150127103005.txt", "SDD-150127103005.xls", "SDD-150127103005.xml"}));

    // The file must validate against both the generic pain.008.001.08 schema and the EPC variant.
    for (const QString& xsd : {QStringLiteral("pain.008.001.08.xsd"),
                               QStringLiteral("EPC130-08_2025_V1.0_pain.008.001.08.xsd")}) {
        int code = 0;
        const QString said =
            run(xmllint(),
                {QStringLiteral("--noout"), QStringLiteral("--schema"),
                 testsupport::sharedDir() + QStringLiteral("/xsd/") + xsd, out->xmlPath},
                &code);
        QVERIFY2(code == 0, qPrintable(xsd + u'\n' + said));
    }
    int code = 0;
    // An independent reader script parses the XML. Its first two lines give the transaction count
    // and the sum, each reported twice, and both values must agree.
    const QString read =
        run(QStringLiteral("python3"), {QFINDTESTDATA("sepa-read.py"), out->xmlPath}, &code);
    QVERIFY2(code == 0, qPrintable(read));
    const QStringList lines = read.split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.value(0), QStringLiteral("count 5 5"));
    QCOMPARE(lines.value(1), QStringLiteral("sum 97.49 97.49"));
    // The counter starts again in the new year; every change since the last file is told.
    const QStringList expected = {
        "tx 20270115-1001 40.00 NL66ASNB0707070707 M-4 A. De Vries account=SMNDA",
        "tx 20270115-1002 12.50 NL20INGB0001234567 M-2 O'Brien  Bob ",
        "tx 20270115-1003 25.00 NL44RABO0123456789 M-1 E. Muller-Astrom ",
        "tx 20270115-1004 9.99 NL22SNSB0912345678 M-3 J. Smit mandate=OUD-3 "
        "iban=NL61SNSB0987654321",
        "tx 20270115-1005 10.00 NL91ABNA0417164300 M-5 K. Visser name=Tennisclub De Lob "
        "creditor=NL84ZZZ406432640000",
    };
    QCOMPARE(lines.mid(2), expected);
    const QString xml = QString::fromUtf8(out->file.xml);
    QVERIFY(xml.contains(QStringLiteral("<StrtNm>Kade</StrtNm>")));
    // The payer's address replaces the member's whole address; it is never mixed with the member's
    // street.
    QVERIFY(!xml.contains(QStringLiteral("<StrtNm>Laan</StrtNm><BldgNb>7")));

    // Registered: every invoice in the file paid on the payments account, the books whole.
    QCOMPARE(count("select count(*) from NOTA where BETAALD = NOTABEDR and GEBOEKT <> 0"), 5);
    // Two ledger mutations tagged /Inc for each of the five invoices.
    QCOMPARE(count("select count(*) from DEBITMUT where MUTOMSCHR like '%/Inc'"), 10);
    QCOMPARE(ledgerProblem(inst->main()), QString());
    QCOMPARE(setting("SDD-Jaar"), QStringLiteral("2027"));
    QCOMPARE(setting("SDD-Volgnummer"), QStringLiteral("1005"));
    // Member 3's last-file columns now hold its current mandate, creditor, IBAN and BIC, so the
    // next file reports no change for it.
    auto last = inst->main().selectFirst(
        {"select MANDATE_ID_LAST, CREDID_LAST, CREDNM_LAST, BGNUMMER_LAST, BIC_LAST from LEDEN "
         "where RECORD_ID = 1234500003"});
    QCOMPARE((*last)->value(0).toString(), QStringLiteral("M-3"));
    QCOMPARE((*last)->value(1).toString(), QString::fromLatin1(kCreditorId));
    QCOMPARE((*last)->value(3).toString(), QStringLiteral("NL22SNSB0912345678"));
    QCOMPARE((*last)->value(4).toString(), QStringLiteral("SNSBNL2A"));

    // Nothing is left to collect, so a second file holds nothing and is not written.
    QTemporaryDir again;
    // A minute later, so the file names would differ if anything were written.
    auto second = collect(true, again.path(), kNow.addSecs(60));
    QVERIFY(second.ok());
    QCOMPARE(second->file.count, 0);
    QVERIFY(filesIn(again.path()).isEmpty());
}

// A test file writes its three files and nothing else: run twice, the same ids twice.
void TestCollection::testFileChangesNothing()
{
    const QString before = state();
    // Test mode, production false.
    auto first = collect(false, folder->path());
    QVERIFY(first.ok());
    // One second later, so the second run gets other file names and the folder holds six files.
    // The ids repeat because a test run leaves the counter untouched.
    auto second = collect(false, folder->path(), kNow.addSecs(1));
    QVERIFY(second.ok());
    QCOMPARE(first->file.count, 5);
    QCOMPARE(second->file.endToEndIds, first->file.endToEndIds);
    QCOMPARE(filesIn(folder->path()).size(), 6);
    QCOMPARE(state(), before);
}

void TestCollection::refusals_data()
{
    // The SQL applied first, a folder overriding the temporary one, and text expected in the
    // error's messageId or detail.
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("folderPath");
    QTest::addColumn<QString>("says");
    // Check digits 00 are never valid in an IBAN.
    QTest::newRow("ongeldig IBAN")
        << "update LEDEN set BGNUMMER = 'NL00RABO0123456789' where RECORD_ID = 1234500001"
        << QString() << "NL00RABO0123456789";
    QTest::newRow("geen sequence type")
        << "update LEDEN set SEQUENCE_TP = null where RECORD_ID = 1234500005" << QString()
        << "incasso type";
    QTest::newRow("geen machtigingskenmerk")
        << "update LEDEN set MANDATE_ID = null where RECORD_ID = 1234500003" << QString()
        << "machtigingskenmerk";
    QTest::newRow("geen incassant-ID")
        << "update INSTELLINGEN set WAARDE = '' where upper(VELD) = 'CREDID'" << QString()
        << "incassant-ID";
    // Rows with an empty change only differ in the folder they write to.
    QTest::newRow("map niet schrijfbaar") << QString() << "/proc"
                                          << "kan niet worden geschreven";
    QTest::newRow("map bestaat niet") << QString() << "/bestaat/niet"
                                      << "bestaat niet";
}

// Anything refused: no file, no change.
void TestCollection::refusals()
{
    QFETCH(QString, change);
    QFETCH(QString, folderPath);
    QFETCH(QString, says);
    // Runs the change before the snapshot, so the comparison measures only what the collection
    // did.
    if (!change.isEmpty())
        QVERIFY(inst->main().execute({change}).ok());
    const QString before = state();
    const QString where = folderPath.isEmpty() ? folder->path() : folderPath;
    auto out = collect(true, where);
    QVERIFY(!out.ok());
    const QString text = out.error().messageId + u' ' + out.error().detail;
    QVERIFY2(text.contains(says), qPrintable(text));
    // The temporary folder must stay empty even when another folder was the target.
    QVERIFY(filesIn(folder->path()).isEmpty());
    QCOMPARE(state(), before);
}

// A run that stops once the files are written (a power cut, a killed program) has registered
// nothing and left no file for the bank: only the temporary names.
void TestCollection::stopBetweenFilesAndRegistration()
{
    const QString before = state();
    auto g = gather(collection::Kind::DirectDebit);
    QVERIFY(g.ok());
    collection::DirectDebitRequest r;
    r.description = QStringLiteral("Contributie");
    r.collectionDate = QDate(2027, 1, 22);
    r.folder = folder->path();
    r.production = true;
    r.now = kNow;
    // Throwing from the hook simulates a stop after the files are written and before registration.
    // No booking date is set on this request.
    r.filesComplete = [] { throw std::runtime_error("gestopt"); };
    bool stopped = false;
    try {
        (void)collectWith(g->rows, r);
    } catch (const std::runtime_error&) {
        stopped = true;
    }
    QVERIFY(stopped);
    QCOMPARE(state(), before);
    // Only hidden .tmp names may be left, so no finished-looking file could be sent to the bank.
    for (const QString& f : filesIn(folder->path()))
        QVERIFY2(f.startsWith(u'.') && f.endsWith(QStringLiteral(".tmp")), qPrintable(f));

    // Run again to the end: the files and the complete registration.
    r.filesComplete = {};
    auto out = collectWith(g->rows, r);
    QVERIFY(out.ok());
    QVERIFY(QFileInfo::exists(out->xmlPath));
    QCOMPARE(count("select count(*) from NOTA where BETAALD = NOTABEDR"), 5);
}

// A registration that fails half way (an invoice removed by another workstation) registers
// nothing, and the files say in their names that they must not go to the bank.
void TestCollection::failedRegistrationRegistersNothing()
{
    auto g = gather(collection::Kind::DirectDebit);
    QVERIFY(g.ok());
    // Removes invoice E after gathering, so the rows still name an invoice the database no longer
    // holds.
    for (const char* table : {"KENMERK", "NOTAREG", "NOTA"})
        QVERIFY(inst->main()
                    .execute({QStringLiteral("delete from %1 where NOTA_RECID = ?")
                                  .arg(QString::fromLatin1(table)),
                              {invoiceIds['E']}})
                    .ok());
    // Taken after the deletion, so it measures only the collection's effect.
    const QString before = state();
    collection::DirectDebitRequest r;
    r.description = QStringLiteral("Contributie");
    r.collectionDate = QDate(2027, 1, 22);
    r.folder = folder->path();
    r.production = true;
    r.now = kNow;
    auto out = collectWith(g->rows, r);
    QVERIFY(!out.ok());
    QVERIFY2(out.error().messageId.contains(QStringLiteral("niets geregistreerd")),
             qPrintable(out.error().messageId));
    QCOMPARE(state(), before);
    // The written files are renamed with NIET-VERWERKT instead of being left under the normal
    // stem.
    QCOMPARE(filesIn(folder->path()), (QStringList{"SDD-150127103005-NIET-VERWERKT.txt",
                                                   "SDD-150127103005-NIET-VERWERKT.xls",
                                                   "SDD-150127103005-NIET-VERWERKT.xml"}));
}

// Receipts on paper count the print (up to 9) and book the invoices; making the pages alone
// changes nothing.
// The files need (invoices x 1050) + 100000 bytes free in their folder; exactly that much is
// too little, and then nothing is written or registered.
void TestCollection::roomOnDisk()
{
    auto g = gather(collection::Kind::DirectDebit);
    QVERIFY(g.ok() && !g->rows.isEmpty());
    // Five rows need 5 × 1050 + 100000 = 105250 bytes; the probe first reports exactly that and
    // the run must refuse.
    qint64 free = qint64(g->rows.size()) * 1050 + 100000;
    QStringList asked;
    // Replaces the free-space check with a probe that records each folder asked about and reports
    // the chosen amount.
    folderchecks::setFreeSpaceProbe([&](const QString& path) -> std::optional<qint64> {
        asked << path;
        return free;
    });
    // Restores the real probe even when a failing check leaves the test early.
    const auto realDisk = qScopeGuard([] { folderchecks::setFreeSpaceProbe({}); });
    const QString before = state();
    auto refused = collect(true, folder->path());
    QVERIFY(!refused.ok());
    QCOMPARE(refused.error().messageId, QStringLiteral("NoSpace"));
    QCOMPARE(refused.error().param, QStringLiteral("de harddisk"));
    QVERIFY(filesIn(folder->path()).isEmpty());
    QCOMPARE(state(), before);
    // The probe is asked once, for the target folder only.
    QCOMPARE(asked, QStringList{folder->path()});
    // At 105251 bytes the same run succeeds and writes its three files.
    ++free;
    QVERIFY(collect(true, folder->path()).ok());
    QCOMPARE(filesIn(folder->path()).size(), 3);
}

void TestCollection::receipts()
{
    // Invoice G has already been printed nine times.
    QVERIFY(inst->main()
                .execute({"update NOTA set UITDRAAI = 9 where NOTA_RECID = ?", {invoiceIds['G']}})
                .ok());
    auto g = gather(collection::Kind::Receipts);
    QVERIFY(g.ok());
    QCOMPARE(g->rows.size(), 2);
    const QString before = state();
    // Building the document alone must leave the snapshot unchanged. Both receipts fit on one
    // page.
    const ReportDocument doc = collection::receiptsDocument(
        g->rows, QStringLiteral("Contributie 2027"), QStringLiteral("T.V. De Lob"),
        QStringLiteral("Ergens"), QDate(2027, 1, 15));
    QCOMPARE(doc.pageCount(), 1);
    QVERIFY(doc.texts(0).contains(QStringLiteral("Wegens:  Contributie 2027")));
    QVERIFY(
        doc.texts(0).contains(QStringLiteral("Betalingskenmerk:  ") + paymentref::make(1000006)));
    QCOMPARE(state(), before);

    // Registering counts F's print from 0 to 1 and leaves G at 9. It books both invoices but marks
    // neither paid.
    QVERIFY(collection::registerReceipts(inst->session.boekhouding().ledger(), g->rows,
                                         QDate(2027, 1, 15))
                .ok());
    QCOMPARE(count("select UITDRAAI from NOTA where NOTA_RECID = ?", {invoiceIds['F']}), 1);
    QCOMPARE(count("select UITDRAAI from NOTA where NOTA_RECID = ?", {invoiceIds['G']}), 9);
    QCOMPARE(count("select count(*) from NOTA where GEBOEKT <> 0"), 2);
    QCOMPARE(count("select count(*) from NOTA where BETAALD <> 0"), 0);
    QCOMPARE(ledgerProblem(inst->main()), QString());

    // The processing list for receipts is built from the same rows after registration.
    auto list = collection::processingList(inst->main(), collection::Kind::Receipts, g->rows);
    QVERIFY2(list.ok(), qPrintable(list ? QString() : list.error().messageId));
    QVERIFY(list->texts(0).join(u' ').contains(QStringLiteral("VERWERKINGSLIJST KWITANTIES")));
}

void TestCollection::printedInvoicesChangeNothing()
{
    auto g = gather(collection::Kind::Invoices);
    QVERIFY(g.ok());
    const QString before = state();
    auto doc = collection::invoicesDocument(inst->main(), g->rows,
                                            {QStringLiteral("Graag binnen 14 dagen betalen.")},
                                            QStringLiteral("T.V. De Lob"), QDate(2027, 1, 15));
    QVERIFY(doc.ok());
    // One page per invoice, eight in all.
    QCOMPARE(doc->pageCount(), 8);
    QVERIFY(doc->texts(0).contains(QString(30, u'-')));
    QVERIFY(doc->texts(0).contains(QStringLiteral("Graag binnen 14 dagen betalen.")));
    const QString file = folder->filePath(QStringLiteral("nota.pdf"));
    // Writing the PDF also must not change the database.
    QVERIFY(doc->writePdf(file).ok());
    QCOMPARE(state(), before);

    // "Factuur.txt" beside the data, one space when there is none.
    QCOMPARE(collection::readInvoiceText(folder->path()), QStringList{QStringLiteral(" ")});
    // A written line, accented letters included, reads back unchanged.
    QVERIFY(collection::writeInvoiceText(folder->path(), {QStringLiteral("Regel één")}).ok());
    QCOMPARE(collection::readInvoiceText(folder->path()), QStringList{QStringLiteral("Regel één")});
}

// The member list's sort order is taken only when it names columns of the select.
void TestCollection::orderWhitelist()
{
    const MemberSelect select = members::MaakLedenSelectSQL(inst->main(), true);
    // A known column name is taken in upper case.
    QCOMPARE(collection::memberOrder(select, QStringLiteral("Lidnr")), QStringLiteral("LIDNR"));
    QCOMPARE(collection::memberOrder(select, QStringLiteral("POSTCODE;HUISNUMMER;TOEVOEGING")),
             QStringLiteral("POSTCODE;HUISNUMMER;TOEVOEGING"));
    // An empty order falls back to NAAM;VOORLETTERS.
    QCOMPARE(collection::memberOrder(select, QString()), QStringLiteral("NAAM;VOORLETTERS"));
    // Text that is not a list of the select's columns falls back to the default too, so it never
    // reaches the SQL.
    QCOMPARE(collection::memberOrder(select, QStringLiteral("NAAM\"; drop table LEDEN; --")),
             QStringLiteral("NAAM;VOORLETTERS"));
    // The stored member-list order is then used by gathering: member 1 comes first instead of
    // member 4.
    QVERIFY(inst->session.systeem().systeemvar().write(
        QStringLiteral("Index"), QStringLiteral("laatsteledensortering"), QStringLiteral("Lidnr")));
    auto g = gather(collection::Kind::DirectDebit);
    QVERIFY(g.ok());
    QCOMPARE(g->rows.first().memberNumber, QStringLiteral("1"));
}

// tolvane-cli collect, as a treasurer runs it without the windows.
void TestCollection::commandLine()
{
    // The ini is written before the session stops, so the tool can open the same database.
    const QString ini = inst->db.writeIni();
    inst->session.stop(); // the tool opens the database itself
    auto cli = [&](const QStringList& args, int* status) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Leak checking is off in the child, so a sanitizer build's leak report does not change
        // its exit status.
        env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(TOLVANE_CLI),
                QStringList{QStringLiteral("--installation"), testsupport::sourceDir(),
                            QStringLiteral("--ini"), ini, QStringLiteral("collect")} +
                    args);
        // Closing stdin means the tool finds no answer to a confirmation prompt.
        p.closeWriteChannel();
        p.waitForFinished(120000);
        *status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
    };
    int status = 0;
    QString said = cli({"sdd", "--description", "Contributie", "--date", "22-01-2027"}, &status);
    // Exit status 2 means neither --test nor --production was given.
    QCOMPARE(status, 2); // neither --test nor --production
    said = cli({"sdd", "--description", "Contributie", "--date", "22-01-2027", "--folder",
                folder->path(), "--test", "--yes"},
               &status);
    QVERIFY2(status == 0, qPrintable(said));
    QVERIFY(said.contains(QStringLiteral("Aantal posten: 5")));
    // The command line prints the amount with a decimal comma.
    QVERIFY(said.contains(QStringLiteral("Totaalbedrag: 97,49")));
    QCOMPARE(filesIn(folder->path()).size(), 3);
    // The output names the full path of every file it wrote.
    for (const QString& f : filesIn(folder->path()))
        QVERIFY(said.contains(QDir(folder->path()).filePath(f)));

    const QString pdf = folder->filePath(QStringLiteral("kwitanties.pdf"));
    said = cli({"receipts", "--pdf", pdf, "--reason", "Contributie"}, &status);
    QVERIFY2(status == 0, qPrintable(said));
    QVERIFY(said.contains(QStringLiteral("Aantal posten: 2")));
    QVERIFY(QFileInfo(pdf).size() > 0);
    // Printing an invoice test page must succeed.
    said = cli({"invoices", "--pdf", pdf, "--test-page"}, &status);
    QVERIFY2(status == 0, qPrintable(said));
    said = cli({"sdd", "--description", "Contributie", "--date", "22-01-2027", "--folder",
                folder->path(), "--production"},
               &status);
    // Exit status 1: the production run is refused because there is no terminal to confirm and no
    // --yes.
    QCOMPARE(status, 1); // no terminal to confirm, no --yes

    // The receipts were booked and counted; the test file changed nothing.
    Database db(QStringLiteral("check"));
    QVERIFY(db.open(inst->db.where(), inst->db.credentials()).ok());
    // Only the two receipt invoices were booked and printed once. The test-mode file, the test
    // page and the refused production run registered nothing.
    QCOMPARE(countRows(db, "select count(*) from NOTA where GEBOEKT <> 0"), 2);
    QCOMPARE(countRows(db, "select count(*) from NOTA where UITDRAAI = 1"), 2);
    QCOMPARE(countRows(db, "select count(*) from NOTA where BETAALD <> 0"), 0);
    db.close();
}

QTEST_MAIN(TestCollection)
#include "test_collection.moc"
