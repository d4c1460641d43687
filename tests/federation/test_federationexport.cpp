/*
 * Runs the federation export against a scratch database. It checks which pending members land in
 * the fixed-width export file, which are refused into the log, and which change status each member
 * keeps afterwards. init fixes the clock so the file names carry a known timestamp, and cleanup
 * resets it before dropping the fixture. Two Progress subclasses steer a run: OnStart fires a
 * callback when the export begins reading, which stands in for a second workstation, and
 * Cancelling answers every cancel check with true. Further tests cover failing folders, empty
 * runs, the association number and folder settings, long member numbers and the command line.
 */
#include "FederationTestSupport.h"

#include "core/Clock.h"
#include "core/Windows1252.h"
#include "federation/FederationExport.h"
#include "federation/FederationSettings.h"
#include "federation/TKNLTBExport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <utility>

using namespace federationtest;

// The export run against a database: which members go, what stays pending, and what a failure
// or a concurrent change leaves behind.
class TestFederationExport : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void runWithWrittenAndRefused();
    void failingFolderLeavesAllPending_data();
    void failingFolderLeavesAllPending();
    void cancelLeavesAllPending();
    void changeOnOtherWorkstationStaysPending();
    void emptyRunMakesEmptyFiles();
    void associationNumber();
    void warningForLongMemberNumbers();
    void commandLine();

private:
    std::unique_ptr<MemberFixture> f;
    std::unique_ptr<QTemporaryDir> folder;
};

namespace {

// Returns the whole file, or an empty array when it cannot be opened, so a missing file simply
// compares unequal.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Runs a callback once, when the export starts reading.
class OnStart : public Progress
{
public:
    explicit OnStart(std::function<void()> act) : m_act(std::move(act)) {}
    void start(const QString& caption, int, bool) override
    {
        // Only a start with this caption triggers the action; std::exchange empties m_act before
        // the call, so any later start does nothing.
        if (caption == u"KNLTB export" && m_act)
            std::exchange(m_act, nullptr)();
    }

private:
    std::function<void()> m_act;
};

// Answers every cancel check with true, so the export always sees a cancelled run.
class Cancelling : public Progress
{
public:
    bool cancelled() const override { return true; }
};

} // namespace

void TestFederationExport::init()
{
    f = std::make_unique<MemberFixture>();
    REQUIRE_SCRATCH(f->scratch);
    QVERIFY(f->open().ok());
    folder = std::make_unique<QTemporaryDir>();
    // A fixed moment makes the timestamp in the export file names predictable, as the expected
    // names below rely on.
    Clock::setFixed(QDateTime(QDate(2024, 3, 1), QTime(9, 30, 5)));
}

void TestFederationExport::cleanup()
{
    // The clock is reset first so later tests see real time again.
    Clock::reset();
    f.reset();
}

void TestFederationExport::runWithWrittenAndRefused()
{
    Database& db = f->db;
    // The last argument of addMember is the GEWIJZIGD status; 12, 13, 11, 2 and 0 are set up below
    // and checked after the run.
    const qint32 change = addMember(db, federationMember("Jansen", "1"), 12);
    MemberRecord withoutStrength = federationMember("Pietersen", "2", 10000003);
    // An empty EXTRA3 fails the single playing strength check, so this member is refused and
    // logged.
    withoutStrength.setValue("EXTRA3", QString());
    const qint32 refused = addMember(db, withoutStrength, 12);
    MemberRecord later = federationMember("Later", "3", 10000011);
    // A cancellation date after the fixed clock keeps this member out of the file.
    later.setValue("OPZEGDATUM", QDate(2024, 4, 1));
    const qint32 cancelledLater = addMember(db, later, 13);
    MemberRecord notYet = federationMember("Nognietlid", "4", 10000038);
    // An EXTRA9 date one day after the clock keeps this member out too.
    notYet.setValue("EXTRA9", QDate(2024, 3, 2));
    const qint32 fromTomorrow = addMember(db, notYet, 11);
    MemberRecord noFederation = voorbeeldlid("Geenbond");
    const qint32 notAFederationMember = addMember(db, noFederation, 12);
    MemberRecord leftFederation = federationMember("Uitbond", "5", 10000046);
    // BONDSLID 0 still produces a line in the file.
    leftFederation.setValue("BONDSLID", 0);
    const qint32 ended = addMember(db, leftFederation, 13);
    const qint32 unitsOnly = addMember(db, federationMember("Alleenbond", "6", 10000054), 2);
    // Status 0: nothing pending, so nothing is written.
    const qint32 nothingToReport = addMember(db, federationMember("Rustig", "7", 23456787), 0);

    federation::ExportOptions options;
    options.folder = QStringLiteral("\"%1\"").arg(folder->path()); // as pasted, with quotes
    options.associationNumber = QStringLiteral("01234");
    const auto report = federation::exportMembers(db, options);
    QVERIFY2(report.ok(), qPrintable(report ? QString() : report.error().messageId));
    // Three lines go out (Jansen, the BONDSLID 0 member and the status 2 member) and Pietersen is
    // refused.
    QCOMPARE(report->written, 3);
    QCOMPARE(report->refused, 1);
    QCOMPARE(report->keptPending, 0);
    // The names join Exp or ExpLog, the association number, and the fixed clock's date and time;
    // the expected paths carry no quotes, so the run must drop them.
    QCOMPARE(report->exportFile, folder->filePath("Exp01234_20240301_093005.txt"));
    QCOMPARE(report->logFile, folder->filePath("ExpLog01234_20240301_093005.txt"));

    const QByteArray file = readFile(report->exportFile);
    // Each record is 302 characters plus CR LF, so three records make 912 bytes; splitting on LF
    // leaves 303 characters per line, each ending in CR.
    QCOMPARE(file.size(), 3 * 304);
    const QList<QByteArray> lines = file.split('\n');
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(lines[i].size(), 303);
        QVERIFY(lines[i].endsWith('\r'));
    }
    // Layout seen here: a one-character field at offset 13, and the last name from offset 14.
    QCOMPARE(lines[0].mid(13, 1), QByteArray("2"));
    QCOMPARE(lines[0].mid(14, 6), QByteArray("Jansen"));
    // The nine characters from offset 5 begin with each member's federation number (10000046, then
    // 10000054), which fixes the order of the last two lines.
    QCOMPARE(lines[1].mid(5, 9), QByteArray("100000463")); // ended, with its number
    QCOMPARE(lines[2].mid(5, 9), QByteArray("100000542"));
    const QByteArray log = readFile(report->logFile);
    // The log repeats the refused record, starting with the association number and Pietersen's
    // federation number, followed by a Message line giving the reason.
    QVERIFY(log.startsWith("01234100000032Pietersen"));
    QVERIFY(log.contains("\r\nMessage: Speelsterkte enkel moet numeriek zijn en kan de waarden 1 "
                         "t/m 9 bevatten.\r\n"));

    // Only the members in the file stop being pending; the tens digit stays.
    QCOMPARE(changeStatus(db, change), 10);
    // Written members go from 12 or 13 to 10 and from 2 to 0; members not written keep their
    // status.
    QCOMPARE(changeStatus(db, ended), 10);
    QCOMPARE(changeStatus(db, unitsOnly), 0);
    QCOMPARE(changeStatus(db, refused), 12);
    QCOMPARE(changeStatus(db, cancelledLater), 13);
    QCOMPARE(changeStatus(db, fromTomorrow), 11);
    QCOMPARE(changeStatus(db, notAFederationMember), 12);
    QCOMPARE(changeStatus(db, nothingToReport), 0);

    // The summary gives each count with its file path.
    QCOMPARE(federation::summary(*report),
             QStringLiteral("3 records geexporteerd: \n%1\n\n1 records afgekeurd:\n%2")
                 .arg(report->exportFile, report->logFile));

    // The next run a second later reports only what is still pending.
    options.moment = QDateTime(QDate(2024, 3, 1), QTime(9, 30, 6));
    const auto second = federation::exportMembers(db, options);
    QVERIFY(second.ok());
    QCOMPARE(second->written, 0);
    QCOMPARE(second->refused, 1);
    // A run in the same second never replaces the file of the first.
    options.moment = {};
    const auto sameSecond = federation::exportMembers(db, options);
    QVERIFY(!sameSecond.ok());
    QCOMPARE(readFile(report->exportFile), file);
}

void TestFederationExport::failingFolderLeavesAllPending_data()
{
    QTest::addColumn<QString>("folder");
    QTest::newRow("bestaat niet") << QStringLiteral("/bestaat/niet");
    // The test replaces this with a path to an ordinary file.
    QTest::newRow("is een bestand") << QStringLiteral("BESTAND");
    // A folder in which nothing can be written, not even by the superuser.
    QTest::newRow("alleen lezen") << QStringLiteral("/proc");
}

void TestFederationExport::failingFolderLeavesAllPending()
{
    QFETCH(QString, folder);
    if (folder == u"BESTAND") {
        folder = this->folder->filePath("een-bestand");
        QFile file(folder);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    const qint32 id = addMember(f->db, federationMember("Jansen", "1"), 12);
    federation::ExportOptions options;
    options.folder = folder;
    options.associationNumber = QStringLiteral("01234");
    const auto report = federation::exportMembers(f->db, options);
    QVERIFY(!report.ok());
    QCOMPARE(changeStatus(f->db, id), 12);
    // No Exp file of any kind may be left in the temporary folder.
    QVERIFY(QDir(this->folder->path()).entryList({"Exp*"}, QDir::Files).isEmpty());
}

void TestFederationExport::cancelLeavesAllPending()
{
    for (int i = 0; i < 300; ++i)
        QVERIFY(addMember(
            f->db, federationMember(QStringLiteral("Lid%1").arg(i), QString::number(i + 1)), 12));
    federation::ExportOptions options;
    options.folder = folder->path();
    options.associationNumber = QStringLiteral("01234");
    Cancelling cancelling;
    // A cancelled run returns an error; afterwards all 300 members still have status 12 and the
    // folder holds no file at all, neither export nor log.
    QVERIFY(!federation::exportMembers(f->db, options, cancelling).ok());
    QCOMPARE(f->db.selectValue({"select count(*) from LEDEN where GEWIJZIGD = 12"})->toInt(), 300);
    QVERIFY(QDir(folder->path()).entryList(QDir::Files).isEmpty());
}

void TestFederationExport::changeOnOtherWorkstationStaysPending()
{
    const qint32 changedElsewhere = addMember(f->db, federationMember("Jansen", "1"), 12);
    const qint32 untouched = addMember(f->db, federationMember("Pietersen", "2", 10000003), 12);

    // A second workstation saves the member while the file is being made.
    Database second(QStringLiteral("tweede werkplek"));
    QVERIFY(second.open(f->scratch.where(), f->scratch.credentials()).ok());
    // When reading starts, the other connection changes the first member's telephone number and
    // sets status 12 again.
    OnStart otherWorkstation([&] {
        QVERIFY(second
                    .execute({"update LEDEN set TELEFOON = '030-7654321', GEWIJZIGD = 12 where "
                              "RECORD_ID = ?",
                              {changedElsewhere}})
                    .ok());
    });
    federation::ExportOptions options;
    options.folder = folder->path();
    options.associationNumber = QStringLiteral("01234");
    const auto report = federation::exportMembers(f->db, options, otherWorkstation);
    QVERIFY(report.ok());
    // Both members are written, but the one changed meanwhile is kept pending instead of being set
    // to 10.
    QCOMPARE(report->written, 2);
    QCOMPARE(report->keptPending, 1);
    // The new telephone number is still to be reported; nothing of it is lost.
    QCOMPARE(changeStatus(f->db, changedElsewhere), 12);
    QCOMPARE(column(f->db, changedElsewhere, "TELEFOON").toString(), QStringLiteral("030-7654321"));
    QCOMPARE(changeStatus(f->db, untouched), 10);
    QVERIFY(federation::summary(*report).contains(u"op een andere werkplek"));
    second.close();
}

void TestFederationExport::emptyRunMakesEmptyFiles()
{
    federation::ExportOptions options;
    options.folder = folder->path();
    options.associationNumber = QStringLiteral("01234");
    const auto report = federation::exportMembers(f->db, options);
    QVERIFY(report.ok());
    // With nothing pending, nothing is written or refused, yet the export file is still created,
    // empty, and the log has size 0.
    QCOMPARE(report->written + report->refused, 0);
    QVERIFY(QFile::exists(report->exportFile));
    QCOMPARE(QFileInfo(report->exportFile).size(), 0);
    QCOMPARE(QFileInfo(report->logFile).size(), 0);
}

void TestFederationExport::associationNumber()
{
    tpclsysteemvar& s = *f->settings;
    // Shorter numbers get leading zeros up to five digits; an empty argument with no stored number
    // gives an empty string.
    QCOMPARE(federation::associationNumber("123", s), QStringLiteral("00123"));
    QCOMPARE(federation::associationNumber("", s), QString());
    QVERIFY(s.write("Licentie", "VerenigingsNr", "4567").ok());
    // An empty or zero argument falls back to the stored number, padded the same way; a five-digit
    // argument is taken as it is.
    QCOMPARE(federation::associationNumber("", s), QStringLiteral("04567"));
    QCOMPARE(federation::associationNumber("0", s), QStringLiteral("04567"));
    QCOMPARE(federation::associationNumber("98765", s), QStringLiteral("98765"));
    QVERIFY(s.write("Licentie", "VerenigingsNr", "1234567").ok());
    // A stored number longer than five digits is cut to its first five.
    QCOMPARE(federation::associationNumber("", s), QStringLiteral("12345"));

    // Without a stored folder the export folder is TransIt under the given data folder; once a
    // folder is stored, that one wins.
    QCOMPARE(federation::exportFolder(s, "/data/vereniging"),
             QStringLiteral("/data/vereniging/TransIt"));
    QVERIFY(federation::storeExportFolder(s, "/uitwisseling/knltb").ok());
    QCOMPARE(federation::exportFolder(s, "/data/vereniging"),
             QStringLiteral("/uitwisseling/knltb"));
}

void TestFederationExport::warningForLongMemberNumbers()
{
    QVERIFY(addMember(f->db, federationMember("Kort", "123456"), 0));
    // Six digits still pass; a seventh makes hasLongMemberNumbers true.
    QVERIFY(!federation::hasLongMemberNumbers(f->db));
    QVERIFY(addMember(f->db, federationMember("Lang", "1234567"), 0));
    QVERIFY(federation::hasLongMemberNumbers(f->db));
    // The record carries six spaces for that number.
    const TKNLTBExport r = TKNLTBExport::fromMember(federationMember("Lang", "1234567"), "01234");
    // The seven-digit number does not fit the six-character field at offset 181, which is left
    // blank.
    QCOMPARE(r.line().mid(181, 6), QString(6, u' '));
}

void TestFederationExport::commandLine()
{
    // No number is passed on the command line, so the one in the settings is used.
    QVERIFY(f->settings->write("Licentie", "VerenigingsNr", "01234").ok());
    const qint32 id = addMember(f->db, federationMember("Jansen", "1"), 12);
    // One process at a time on an embedded database.
    f->db.close();
    // The database is closed above because the CLI opens it itself; it is reopened before any
    // check on it.
    const CliOutcome cli = federationCli(f->scratch, {"export", "--folder", folder->path()});
    QVERIFY(f->db.open(f->scratch.where(), f->scratch.credentials()).ok());
    QCOMPARE(cli.code, 0);
    const QStringList files = QDir(folder->path()).entryList({"Exp01234_*.txt"}, QDir::Files);
    QCOMPARE(files.size(), 1);
    const QString path = folder->filePath(files.first());
    QVERIFY2(cli.out.startsWith(QStringLiteral("1 records geexporteerd: \n") + path),
             qPrintable(cli.out + cli.err));
    // One record of 304 bytes, and the member's status drops from 12 to 10.
    QCOMPARE(QFileInfo(path).size(), 304);
    QCOMPARE(changeStatus(f->db, id), 10);
}

QTEST_GUILESS_MAIN(TestFederationExport)
#include "test_federationexport.moc"
