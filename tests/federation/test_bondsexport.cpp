/*
 * Drives federation::exporteer against a scratch member database and checks three things: the
 * export and log files it writes, the counts in its report, and the GEWIJZIGD status each member
 * is left with. Every test starts from a fresh MemberFixture, a new temporary folder and a clock
 * fixed to one second, so the time-stamped file names are predictable; cleanup undoes the clock.
 * Two small Progress subclasses let a test hook into a run: one fires a callback as the export
 * begins, the other reports cancellation whenever asked. The remaining tests cover the club-number
 * and folder settings, the long member number warning and the command-line entry point.
 */
#include "FederationTestSupport.h"

#include "core/Clock.h"
#include "core/Windows1252.h"
#include "federation/Bondsexport.h"
#include "federation/KNLTBVereniging.h"
#include "federation/TKNLTBExport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <utility>

using namespace federatietest;

// The export run against a database: which members go, what stays pending, and what a failure
// or a concurrent change leaves behind.
class TestBondsexport : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void eenRunMetGeschrevenEnAfgekeurd();
    void mislukteMapLaatAllesOpenstaan_data();
    void mislukteMapLaatAllesOpenstaan();
    void afbrekenLaatAllesOpenstaan();
    void wijzigingOpAndereWerkplekBlijftOpenstaan();
    void legeRunMaaktLegeBestanden();
    void verenigingsnummer();
    void waarschuwingLangeLidnummers();
    void opdrachtregel();

private:
    // Owns the scratch database connection and its settings; init recreates it for each test and
    // cleanup releases it.
    std::unique_ptr<MemberFixture> f;
    // Target folder for the export; replacing it in the next init removes the previous folder
    // together with its files.
    std::unique_ptr<QTemporaryDir> map;
};

namespace {

// Returns the whole file, or an empty array when it cannot be opened, so a missing file compares
// equal to an empty one.
QByteArray lees(const QString& pad)
{
    QFile file(pad);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Runs a callback once, when the export starts reading.
class BijStart : public Progress
{
public:
    explicit BijStart(std::function<void()> doe) : m_doe(std::move(doe)) {}
    void start(const QString& caption, int, bool) override
    {
        // Fires only for the caption of the export pass; std::exchange empties m_doe before
        // calling it, so later start calls run nothing.
        if (caption == u"KNLTB export" && m_doe)
            std::exchange(m_doe, nullptr)();
    }

private:
    // The pending callback, null once it has run.
    std::function<void()> m_doe;
};

// Reports cancellation every time it is asked, so an export using it stops at its first check.
class Afbreken : public Progress
{
public:
    bool cancelled() const override { return true; }
};

} // namespace

void TestBondsexport::init()
{
    f = std::make_unique<MemberFixture>();
    REQUIRE_SCRATCH(f->scratch);
    QVERIFY(f->open().ok());
    map = std::make_unique<QTemporaryDir>();
    // With the clock fixed, a run without opties.tijdstip stamps its files as
    // Exp01234_20240301_093005.txt, which the tests compare against.
    Clock::setFixed(QDateTime(QDate(2024, 3, 1), QTime(9, 30, 5)));
}

void TestBondsexport::cleanup()
{
    // Resets the clock so no later test sees the fixed time.
    Clock::reset();
    f.reset();
}

void TestBondsexport::eenRunMetGeschrevenEnAfgekeurd()
{
    Database& db = f->db;
    // Status 12 with valid data: the member goes into the file and ends at 10.
    const qint32 wijziging = voegToe(db, bondslid("Jansen", "1"), 12);
    MemberRecord zonderSterkte = bondslid("Pietersen", "2", 10000003);
    // An empty EXTRA3 fails the singles-strength check, so this member lands in the log instead of
    // the file and keeps status 12.
    zonderSterkte.setValue("EXTRA3", QString());
    const qint32 afgekeurd = voegToe(db, zonderSterkte, 12);
    MemberRecord later = bondslid("Later", "3", 10000011);
    // A termination dated after the fixed clock is not yet reported, so status 13 stays.
    later.setValue("OPZEGDATUM", QDate(2024, 4, 1));
    const qint32 opgezegdLater = voegToe(db, later, 13);
    MemberRecord nogNiet = bondslid("Nognietlid", "4", 10000038);
    // EXTRA9 one day after the fixed clock keeps this member out of the run with status 11.
    nogNiet.setValue("EXTRA9", QDate(2024, 3, 2));
    const qint32 vanafMorgen = voegToe(db, nogNiet, 11);
    // A sample member that is no federation member is skipped despite status 12.
    MemberRecord geenBond = voorbeeldlid("Geenbond");
    const qint32 geenBondslid = voegToe(db, geenBond, 12);
    MemberRecord uitBond = bondslid("Uitbond", "5", 10000046);
    // With BONDSLID cleared and status 13 the member still goes into the file, as the record at
    // index 1 shows.
    uitBond.setValue("BONDSLID", 0);
    const qint32 beeindigd = voegToe(db, uitBond, 13);
    // Status 2 is written too and drops to 0.
    const qint32 alleenBond = voegToe(db, bondslid("Alleenbond", "6", 10000054), 2);
    // Status 0 has nothing to report.
    const qint32 nietsTeMelden = voegToe(db, bondslid("Rustig", "7", 23456787), 0);

    federation::ExportOpties opties;
    opties.map = QStringLiteral("\"%1\"").arg(map->path()); // as pasted, with quotes
    opties.verenigingsnummer = QStringLiteral("01234");
    // The quotes around the folder are stripped: the report paths below are compared without them.
    const auto verslag = federation::exporteer(db, opties);
    // On failure the error's message id is printed.
    QVERIFY2(verslag.ok(), qPrintable(verslag ? QString() : verslag.error().messageId));
    // Jansen, Uitbond and Alleenbond are written and only Pietersen is rejected; nothing is left
    // pending because no one else changed a member during the run.
    QCOMPARE(verslag->geschreven, 3);
    QCOMPARE(verslag->afgekeurd, 1);
    QCOMPARE(verslag->blijvenOpenstaand, 0);
    // Names are the prefix, the five-digit club number and the fixed clock as yyyyMMdd_HHmmss.
    QCOMPARE(verslag->exportbestand, map->filePath("Exp01234_20240301_093005.txt"));
    QCOMPARE(verslag->logbestand, map->filePath("ExpLog01234_20240301_093005.txt"));

    const QByteArray bestand = lees(verslag->exportbestand);
    // Each record is 302 characters plus CR LF, 304 bytes, so three records take 912.
    QCOMPARE(bestand.size(), 3 * 304);
    // Splitting on LF leaves the CR on each line and an empty element after the last one.
    const QList<QByteArray> regels = bestand.split('\n');
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(regels[i].size(), 303);
        QVERIFY(regels[i].endsWith('\r'));
    }
    // The surname starts at offset 14, after a one-character field at 13 that reads 2 here and 3
    // for the ended member below.
    QCOMPARE(regels[0].mid(13, 1), QByteArray("2"));
    QCOMPARE(regels[0].mid(14, 6), QByteArray("Jansen"));
    QCOMPARE(regels[1].mid(5, 9), QByteArray("100000463")); // ended, with its number
    QCOMPARE(regels[2].mid(5, 9), QByteArray("100000542"));
    const QByteArray log = lees(verslag->logbestand);
    // The log line begins like an export record, club number first, and is followed by a message
    // line ending in CR LF.
    QVERIFY(log.startsWith("01234100000032Pietersen"));
    QVERIFY(log.contains("\r\nMessage: Speelsterkte enkel moet numeriek zijn en kan de waarden 1 "
                         "t/m 9 bevatten.\r\n"));

    // Only the members in the file stop being pending; the tens digit stays.
    QCOMPARE(gewijzigd(db, wijziging), 10);
    QCOMPARE(gewijzigd(db, beeindigd), 10);
    QCOMPARE(gewijzigd(db, alleenBond), 0);
    // Rejected and skipped members keep their status, so the next run sees them again.
    QCOMPARE(gewijzigd(db, afgekeurd), 12);
    QCOMPARE(gewijzigd(db, opgezegdLater), 13);
    QCOMPARE(gewijzigd(db, vanafMorgen), 11);
    QCOMPARE(gewijzigd(db, geenBondslid), 12);
    QCOMPARE(gewijzigd(db, nietsTeMelden), 0);

    // The summary gives the count and path of each file, separated by a blank line.
    QCOMPARE(federation::samenvatting(*verslag),
             QStringLiteral("3 records geexporteerd: \n%1\n\n1 records afgekeurd:\n%2")
                 .arg(verslag->exportbestand, verslag->logbestand));

    // The next run a second later reports only what is still pending.
    opties.tijdstip = QDateTime(QDate(2024, 3, 1), QTime(9, 30, 6));
    // A different tijdstip gives new file names; Pietersen is still pending and rejected again,
    // while the written members have nothing left to report.
    const auto tweede = federation::exporteer(db, opties);
    QVERIFY(tweede.ok());
    QCOMPARE(tweede->geschreven, 0);
    QCOMPARE(tweede->afgekeurd, 1);
    // A run in the same second never replaces the file of the first.
    opties.tijdstip = {};
    // With tijdstip empty the fixed clock is used again, so the names collide with the first run
    // and the run fails.
    const auto zelfdeSeconde = federation::exporteer(db, opties);
    QVERIFY(!zelfdeSeconde.ok());
    // The first file is left byte-for-byte intact.
    QCOMPARE(lees(verslag->exportbestand), bestand);
}

void TestBondsexport::mislukteMapLaatAllesOpenstaan_data()
{
    QTest::addColumn<QString>("map");
    QTest::newRow("bestaat niet") << QStringLiteral("/bestaat/niet");
    // Placeholder that the test replaces with a real file inside the temporary folder.
    QTest::newRow("is een bestand") << QStringLiteral("BESTAND");
    // A folder in which nothing can be written, not even by the superuser.
    QTest::newRow("alleen lezen") << QStringLiteral("/proc");
}

void TestBondsexport::mislukteMapLaatAllesOpenstaan()
{
    QFETCH(QString, map);
    if (map == u"BESTAND") {
        // Creates an empty file at the path, so the export target exists but is no folder.
        map = this->map->filePath("een-bestand");
        QFile file(map);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    const qint32 id = voegToe(f->db, bondslid("Jansen", "1"), 12);
    federation::ExportOpties opties;
    opties.map = map;
    opties.verenigingsnummer = QStringLiteral("01234");
    // For every row the run fails before anything is marked done.
    const auto verslag = federation::exporteer(f->db, opties);
    QVERIFY(!verslag.ok());
    // Jansen stays at 12, so a later run still reports him.
    QCOMPARE(gewijzigd(f->db, id), 12);
    // Only Exp names are checked, so the placeholder file itself does not count.
    QVERIFY(QDir(this->map->path()).entryList({"Exp*"}, QDir::Files).isEmpty());
}

void TestBondsexport::afbrekenLaatAllesOpenstaan()
{
    // 300 pending members, each with its own name and member number.
    for (int i = 0; i < 300; ++i)
        QVERIFY(
            voegToe(f->db, bondslid(QStringLiteral("Lid%1").arg(i), QString::number(i + 1)), 12));
    federation::ExportOpties opties;
    opties.map = map->path();
    opties.verenigingsnummer = QStringLiteral("01234");
    Afbreken afbreken;
    // Afbreken cancels at the first check, so the run reports failure.
    QVERIFY(!federation::exporteer(f->db, opties, afbreken).ok());
    // All 300 remain at 12: cancelling marks none of them done.
    QCOMPARE(f->db.selectValue({"select count(*) from LEDEN where GEWIJZIGD = 12"})->toInt(), 300);
    // Neither the export file nor the log is left behind, not even an empty one.
    QVERIFY(QDir(map->path()).entryList(QDir::Files).isEmpty());
}

void TestBondsexport::wijzigingOpAndereWerkplekBlijftOpenstaan()
{
    const qint32 gewijzigdElders = voegToe(f->db, bondslid("Jansen", "1"), 12);
    const qint32 rustig = voegToe(f->db, bondslid("Pietersen", "2", 10000003), 12);

    // A second workstation saves the member while the file is being made.
    Database tweede(QStringLiteral("tweede werkplek"));
    QVERIFY(tweede.open(f->scratch.where(), f->scratch.credentials()).ok());
    // Saves Jansen from the other connection once, as the export pass starts.
    BijStart andereWerkplek([&] {
        QVERIFY(tweede
                    .execute({"update LEDEN set TELEFOON = '030-7654321', GEWIJZIGD = 12 where "
                              "RECORD_ID = ?",
                              {gewijzigdElders}})
                    .ok());
    });
    federation::ExportOpties opties;
    opties.map = map->path();
    opties.verenigingsnummer = QStringLiteral("01234");
    // The Progress passed here is how the concurrent save is timed inside the run.
    const auto verslag = federation::exporteer(f->db, opties, andereWerkplek);
    QVERIFY(verslag.ok());
    // Both members are in the file, yet Jansen counts as still pending because his row was saved
    // again while the file was being made.
    QCOMPARE(verslag->geschreven, 2);
    QCOMPARE(verslag->blijvenOpenstaand, 1);
    // The new telephone number is still to be reported; nothing of it is lost.
    QCOMPARE(gewijzigd(f->db, gewijzigdElders), 12);
    QCOMPARE(kolom(f->db, gewijzigdElders, "TELEFOON").toString(), QStringLiteral("030-7654321"));
    // The untouched member is done as usual.
    QCOMPARE(gewijzigd(f->db, rustig), 10);
    // The summary warns about the change made on the other workstation.
    QVERIFY(federation::samenvatting(*verslag).contains(u"op een andere werkplek"));
    // Closes the second connection before cleanup tears down the fixture.
    tweede.close();
}

void TestBondsexport::legeRunMaaktLegeBestanden()
{
    federation::ExportOpties opties;
    opties.map = map->path();
    opties.verenigingsnummer = QStringLiteral("01234");
    // With no member pending the run still succeeds.
    const auto verslag = federation::exporteer(f->db, opties);
    QVERIFY(verslag.ok());
    QCOMPARE(verslag->geschreven + verslag->afgekeurd, 0);
    // Both files are still created and left empty.
    QVERIFY(QFile::exists(verslag->exportbestand));
    QCOMPARE(QFileInfo(verslag->exportbestand).size(), 0);
    QCOMPARE(QFileInfo(verslag->logbestand).size(), 0);
}

void TestBondsexport::verenigingsnummer()
{
    tpclsysteemvar& s = *f->settings;
    // A given number shorter than five digits is left-padded with zeros.
    QCOMPARE(federation::verenigingsnummer("123", s), QStringLiteral("00123"));
    // With nothing given and nothing stored the result is empty.
    QCOMPARE(federation::verenigingsnummer("", s), QString());
    QVERIFY(s.write("Licentie", "VerenigingsNr", "4567").ok());
    // An empty argument falls back to Licentie/VerenigingsNr, padded the same way.
    QCOMPARE(federation::verenigingsnummer("", s), QStringLiteral("04567"));
    // 0 counts as not given.
    QCOMPARE(federation::verenigingsnummer("0", s), QStringLiteral("04567"));
    // A given number wins over the stored one.
    QCOMPARE(federation::verenigingsnummer("98765", s), QStringLiteral("98765"));
    QVERIFY(s.write("Licentie", "VerenigingsNr", "1234567").ok());
    // A stored number longer than five digits is cut to its first five.
    QCOMPARE(federation::verenigingsnummer("", s), QStringLiteral("12345"));

    // Without a stored folder the default is TransIt under the given data folder.
    QCOMPARE(federation::exportmap(s, "/data/vereniging"),
             QStringLiteral("/data/vereniging/TransIt"));
    QVERIFY(federation::bewaarExportmap(s, "/uitwisseling/knltb").ok());
    // Once saved, that folder is returned whatever data folder is passed.
    QCOMPARE(federation::exportmap(s, "/data/vereniging"), QStringLiteral("/uitwisseling/knltb"));
}

void TestBondsexport::waarschuwingLangeLidnummers()
{
    // A six-character member number does not trigger the warning; one of seven does.
    QVERIFY(voegToe(f->db, bondslid("Kort", "123456"), 0));
    QVERIFY(!federation::langeLidnummers(f->db));
    QVERIFY(voegToe(f->db, bondslid("Lang", "1234567"), 0));
    QVERIFY(federation::langeLidnummers(f->db));
    // The record carries six spaces for that number.
    const TKNLTBExport r = TKNLTBExport::van(bondslid("Lang", "1234567"), "01234");
    QCOMPARE(r.regel().mid(181, 6), QString(6, u' '));
}

void TestBondsexport::opdrachtregel()
{
    // Stores the club number that the command's file name is expected to carry.
    QVERIFY(f->settings->write("Licentie", "VerenigingsNr", "01234").ok());
    const qint32 id = voegToe(f->db, bondslid("Jansen", "1"), 12);
    // Runs the export through the command-line entry with only --folder given.
    const CliUitkomst cli = federationCli(f->scratch, {"export", "--folder", map->path()});
    QCOMPARE(cli.code, 0);
    const QString pad = map->filePath("Exp01234_20240301_093005.txt");
    // The output begins with the same summary text the API gives.
    QVERIFY2(cli.out.startsWith(QStringLiteral("1 records geexporteerd: \n") + pad),
             qPrintable(cli.out));
    // One record of 304 bytes.
    QCOMPARE(QFileInfo(pad).size(), 304);
    // The command's session shares the fixture's connection name and closed it: look again.
    Database check(QStringLiteral("check"));
    QVERIFY(check.open(f->scratch.where(), f->scratch.credentials()).ok());
    // Jansen is done: 12 became 10.
    QCOMPARE(gewijzigd(check, id), 10);
    check.close();
}

QTEST_GUILESS_MAIN(TestBondsexport)
#include "test_bondsexport.moc"
