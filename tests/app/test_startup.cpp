/*
 * Covers what a start does before the main window appears. This includes reading and writing the
 * configuration file and its separate password file, deriving installation and data folders,
 * upgrading the database by its stored version, and applying one-off data corrections. It also
 * covers cleaning retired tables, checking for newer program versions over HTTP, startup
 * reminders, and keeping a single running copy. Most tests open their own scratch database through
 * Database and tpclsysteemvar and drive DatabaseUpgrade or Session directly, and stored() reads
 * back the database version an upgrade left behind.
 */
#include "app/Config.h"
#include "app/DatabaseUpgrade.h"
#include "app/InstallationFolders.h"
#include "app/ProgramVersion.h"
#include "app/Session.h"
#include "app/SingleInstance.h"
#include "app/StartupChecks.h"
#include "app/VersionCheck.h"
#include "core/IniFile.h"
#include "core/MessageService.h"
#include "core/TdmSysteem.h"
#include "tests/support/ScratchDatabase.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

// From the configuration file to an upgraded database: what a start does before the main window.
class TestStartup : public QObject
{
    Q_OBJECT
private slots:
    void iniFileKeepsWindowsSemantics();
    void configRecordRoundTrip();
    void passwordFileMustBePrivate();
    void folders();
    void upgradeByStoredVersion_data();
    void upgradeByStoredVersion();
    void postcodeTableLoadsOnce();
    void correctionsApplyOnce();
    void failingScriptLeavesTheDatabaseAsItWas();
    void sessionStartFailures();
    void retiredTablesAreCleaned();
    void versionFile_data();
    void versionFile();
    void versionCheckOverHttp();
    void reminders();
    void oneRunningCopy();

private:
    QString stored(Database& db)
    {
        // A separate tpclsysteemvar on the same connection is used, so the read does not go
        // through the settings object passed to the upgrade.
        tpclsysteemvar s(db);
        return s.getsysvar(QStringLiteral("INSTALLATIE"), QStringLiteral("DATABASEVERSIE"));
    }
};

void TestStartup::iniFileKeepsWindowsSemantics()
{
    // Section and key lookups ignore case: VERENIGING and vestigingsplaats find the entries
    // spelled otherwise in the file, and backslashes in values come back as written.
    IniFile ini(testsupport::dataDir() + QStringLiteral("/config/windows.ini"));
    QVERIFY(ini.load());
    QCOMPARE(ini.value(QStringLiteral("Vereniging"), QStringLiteral("VerenigingsNaam")),
             QStringLiteral("LTC De Baan"));
    QCOMPARE(ini.value(QStringLiteral("VERENIGING"), QStringLiteral("vestigingsplaats")),
             QStringLiteral("C:\\APP\\DATA"));
    QVERIFY(!ini.contains(QStringLiteral("Bond"), QStringLiteral("BondsNaam")));

    // Setting a key with a different case updates the existing line. An unknown key is appended at
    // the end of its section, after any unknown keys already there. An unknown section is appended
    // at the end of the file.
    ini.setValue(QStringLiteral("Vereniging"), QStringLiteral("VESTIGINGSPLAATS"),
                 QStringLiteral("Ede"));
    ini.setValue(QStringLiteral("Vereniging"), QStringLiteral("Nieuw"), QStringLiteral("x"));
    ini.setValue(QStringLiteral("Bond"), QStringLiteral("BondsNaam"), QStringLiteral("KNLTB"));
    const QString text = ini.toText();
    // Comments, unknown keys, order, key spelling and line ends stay as they were.
    QVERIFY(text.startsWith(QStringLiteral("; Tolvane configuratie\r\n[vereniging]\r\n")));
    QVERIFY(text.contains(
        QStringLiteral("VestigingsPlaats=Ede\r\nBondsLid=1\r\nOnbekend=blijft\r\nNieuw=x\r\n")));
    QVERIFY(text.endsWith(QStringLiteral("[Bond]\r\nBondsNaam=KNLTB\r\n")));
    QVERIFY(text.contains(QStringLiteral("Database=C:\\APP\\DATA\\LEDEN.FDB")));
}

void TestStartup::configRecordRoundTrip()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Tolvane.ini"));
    // The file does not exist yet, so read() must report failure.
    QVERIFY(!config::read(path));
    TolvaneConfig c;
    c.iniPath = path;
    c.verenigingsNaam = QStringLiteral("Vereniging Łódź");
    c.bondsLid = true;
    c.database = QStringLiteral("server:/data/x.fdb");
    QVERIFY(config::write(c));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    // Every key of the record, in its fixed order; absent values come back empty.
    const QStringList keys = {"VerenigingsNaam", "VestigingsPlaats", "Identificatie",
                              "BondsLid",        "BondsNaam",        "BondsNummer",
                              "DatabaseMap",     "BackupMap",        "Database"};
    // Each key must stand at the start of a line and strictly after the previous one, so no key
    // may sit on the very first line. A missing key gives -1 from indexOf, which is never greater
    // than last, so the check fails.
    qsizetype last = -1;
    for (const QString& k : keys) {
        const qsizetype at = text.indexOf(u'\n' + k + u'=');
        QVERIFY2(at > last, qPrintable(k));
        last = at;
    }
    auto back = config::read(path);
    QVERIFY(back);
    QCOMPARE(back->verenigingsNaam, c.verenigingsNaam);
    QVERIFY(back->bondsLid);
    QCOMPARE(back->database, c.database);
    // identificatie was never set, so it is written as an empty value and read back empty.
    QVERIFY(back->identificatie.isEmpty());
}

void TestStartup::passwordFileMustBePrivate()
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("Tolvane.ini"));
    const QString secret = dir.filePath(QStringLiteral("wachtwoord"));
    QFile i(ini);
    QVERIFY(i.open(QIODevice::WriteOnly));
    // The ini names the password file by a bare file name, which must be found next to the ini for
    // the later success.
    i.write("[Database]\nDatabase=server:/x.fdb\nGebruiker=SYSDBA\nWachtwoordBestand=wachtwoord\n");
    i.close();
    QFile s(secret);
    QVERIFY(s.open(QIODevice::WriteOnly));
    s.write("geheim\n");
    s.close();
    // While others may read the password file, credentials() must refuse it. With owner-only read
    // and write it succeeds, and the trailing newline is dropped from the password.
    QFile::setPermissions(secret, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
    QVERIFY(!config::credentials(ini));
    QFile::setPermissions(secret, QFile::ReadOwner | QFile::WriteOwner);
    auto c = config::credentials(ini);
    QVERIFY(c);
    QCOMPARE(c->user, QStringLiteral("SYSDBA"));
    QCOMPARE(c->password, QStringLiteral("geheim"));
}

void TestStartup::folders()
{
    // Clears any installation folder set earlier, so the results come from the given path alone. A
    // trailing bin folder is dropped whatever its case; otherwise only the trailing slash goes.
    // dataRoot drops a last folder named Data but keeps any other.
    folders::setInstallationFolder({});
    QCOMPARE(folders::installationFolder(QStringLiteral("/opt/tolvane/bin/")),
             QStringLiteral("/opt/tolvane"));
    QCOMPARE(folders::installationFolder(QStringLiteral("/opt/Tolvane/BIN/")),
             QStringLiteral("/opt/Tolvane"));
    QCOMPARE(folders::installationFolder(QStringLiteral("/home/robin/tolvane/")),
             QStringLiteral("/home/robin/tolvane"));
    QCOMPARE(folders::dataRoot(QStringLiteral("/srv/Tolvane/Data")),
             QStringLiteral("/srv/Tolvane"));
    QCOMPARE(folders::dataRoot(QStringLiteral("/srv/tolvane/gegevens")),
             QStringLiteral("/srv/tolvane/gegevens"));
}

void TestStartup::upgradeByStoredVersion_data()
{
    // Each row holds the stored version before the run, whether the run succeeds, the scripts it
    // must run in order, and the stored version afterwards.
    QTest::addColumn<QString>("version");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QStringList>("scripts");
    QTest::addColumn<QString>("after");
    const QString current = version::text();
    // An empty stored version is treated like the current one: only updateStored.sql runs, and the
    // current version is written.
    QTest::newRow("empty") << "" << true << QStringList{"updateStored.sql"} << current;
    // A version below 7.8.7 runs update787.sql, and 7.5.0 also needs Update71.sql first;
    // updateStored.sql comes last in every successful row.
    QTest::newRow("7.5.0") << "7.5.0" << true
                           << QStringList{"Update71.sql", "update787.sql", "updateStored.sql"}
                           << current;
    QTest::newRow("7.8.6") << "7.8.6" << true << QStringList{"update787.sql", "updateStored.sql"}
                           << current;
    QTest::newRow("7.8.7") << "7.8.7" << true << QStringList{"updateStored.sql"} << current;
    QTest::newRow("current") << current << true << QStringList{"updateStored.sql"} << current;
    // A stored version above the program's, or one that is not a number, fails and stays
    // untouched; the newer row relies on 8.0.0 being above version::text().
    QTest::newRow("newer") << "8.0.0" << false << QStringList{} << "8.0.0";
    QTest::newRow("not a number") << "zeven" << false << QStringList{} << "zeven";
}

void TestStartup::upgradeByStoredVersion()
{
    QFETCH(QString, version);
    QFETCH(bool, ok);
    QFETCH(QStringList, scripts);
    QFETCH(QString, after);
    testsupport::ScratchDatabase scratch;
    REQUIRE_SCRATCH(scratch);
    Database db(QStringLiteral("upgrade"));
    QVERIFY(db.open(scratch.where(), scratch.credentials()));
    tpclsysteemvar settings(db);
    QVERIFY(
        settings.write(QStringLiteral("INSTALLATIE"), QStringLiteral("DATABASEVERSIE"), version));
    DatabaseUpgrade upgrade(db, db, settings, testsupport::scriptDir());
    auto report = upgrade.run();
    QCOMPARE(report.ok(), ok);
    // Only the newer row checks the error text; for a value that is not a number, only the failure
    // itself is checked.
    if (ok)
        QCOMPARE(report->scriptsRun, scripts);
    else if (version == u"8.0.0")
        QVERIFY(report.error().messageId.contains(QStringLiteral("nieuwere versie")));
    QCOMPARE(stored(db), after);
}

void TestStartup::postcodeTableLoadsOnce()
{
    testsupport::ScratchDatabase scratch;
    REQUIRE_SCRATCH(scratch);
    Database db(QStringLiteral("pc"));
    QVERIFY(db.open(scratch.where(), scratch.credentials()));
    tpclsysteemvar settings(db);
    // With PostcodeLaden set, the first run loads PCTabel.sql, and whatever that run records must
    // keep the second run from loading it again.
    QVERIFY(settings.writesysbool(QStringLiteral("Basis"), QStringLiteral("PostcodeLaden"), true));
    DatabaseUpgrade upgrade(db, db, settings, testsupport::scriptDir());
    auto first = upgrade.run();
    QVERIFY(first);
    QVERIFY(first->scriptsRun.contains(QStringLiteral("PCTabel.sql")));
    auto second = upgrade.run();
    QVERIFY(second);
    QVERIFY(!second->scriptsRun.contains(QStringLiteral("PCTabel.sql")));
}

void TestStartup::correctionsApplyOnce()
{
    testsupport::ScratchDatabase scratch;
    REQUIRE_SCRATCH(scratch);
    Database db(QStringLiteral("corr"));
    QVERIFY(db.open(scratch.where(), scratch.credentials()));
    tpclsysteemvar settings(db);
    // Selections 8 and 9 as older versions stored them.
    QVERIFY(db.execute({"update selectie set expressie1 = 'hoofdbew=-1 AND (OPZEGDATUM IS NULL)' "
                        "where sel_id = 8"}));
    QVERIFY(db.execute({"update selectie set expressie1 = 'HOOFDBEW=-1' where sel_id = 9"}));
    // The old invoice list's column layout: sequence number, heading and width in letters.
    const struct
    {
        int volgnr;
        const char* kop;
        int letters;
    } columns[] = {{1, "Lidnr", 8}, {2, "Naam", 30},   {3, "Adres", 30},    {7, "Datum", 10},
                   {8, "Vrw", 3},   {9, "Bedrag", 10}, {10, "Betaald", 10}, {11, "Openstaand", 10}};
    // The invoice list as older versions stored it, in place of the one a new database has.
    QVERIFY(db.execute({"delete from syslijst where report = 'NOTALIJST'"}));
    // The bound values follow the insert's column order, volgnr, letters, kop, not the struct's
    // order.
    for (const auto& c : columns)
        QVERIFY(db.execute(
            {"insert into syslijst (report, volgnr, letters, kop, veldtype, total, isbedrag) "
             "values ('NOTALIJST', ?, ?, ?, 'C', 0, 0)",
             {c.volgnr, c.letters, QString::fromLatin1(c.kop)}}));
    // Deleting the TESTFILE row and the AUTOCONTROLE settings puts the database in the state that
    // makes those two corrections apply.
    QVERIFY(db.execute({"delete from dbfouten where foutid = 'TESTFILE'"}));
    QVERIFY(db.execute({"delete from instellingen where categorie = 'AUTOCONTROLE'"}));

    DatabaseUpgrade upgrade(db, db, settings, testsupport::scriptDir());
    // applyCorrections() returns the name of each correction it applied, in this fixed order.
    QCOMPARE(upgrade.applyCorrections(),
             (QStringList{"selecties", "notalijst", "testfile", "autocontrole"}));
    // The old HOOFDBEW=-1 test, in either letter case, becomes HOOFDBEW<>0, and the rest of the
    // expression is kept.
    QCOMPARE(db.selectValue({"select expressie1 from selectie where sel_id = 9"})->toString(),
             QStringLiteral("HOOFDBEW<>0"));
    QCOMPARE(db.selectValue({"select expressie1 from selectie where sel_id = 8"})->toString(),
             QStringLiteral("HOOFDBEW<>0 AND (OPZEGDATUM IS NULL)"));
    auto layout = db.select(
        {"select volgnr, kop, letters from syslijst where report = 'NOTALIJST' order by volgnr"});
    QVERIFY(layout);
    QStringList got;
    for (const QSqlRecord& r : *layout)
        got << QStringLiteral("%1:%2:%3")
                   .arg(r.value(0).toInt())
                   .arg(r.value(1).toString())
                   .arg(r.value(2).toInt());
    // The corrected list has nine columns. Kenmerk, 5 letters wide, is inserted at 7, the old
    // columns 7 to 11 move up by one to 8 to 12, and Adres narrows from 30 to 25.
    QCOMPARE(got, (QStringList{"1:Lidnr:8", "2:Naam:30", "3:Adres:25", "7:Kenmerk:5", "8:Datum:10",
                               "9:Vrw:3", "10:Bedrag:10", "11:Betaald:10", "12:Openstaand:10"}));
    QCOMPARE(settings.getsysvar(QStringLiteral("AutoControle"), QStringLiteral("Leden")),
             QStringLiteral("1"));
    // The second time round nothing matches any more.
    QCOMPARE(upgrade.applyCorrections(), QStringList());
    // There are still nine rows after the second call, so a list that already matches is not
    // rebuilt.
    QCOMPARE(db.selectValue({"select count(*) from syslijst where report = 'NOTALIJST'"})->toInt(),
             9);
}

void TestStartup::failingScriptLeavesTheDatabaseAsItWas()
{
    testsupport::ScratchDatabase scratch;
    REQUIRE_SCRATCH(scratch);
    QTemporaryDir scripts;
    // The upgrade runs from a private copy of every script, with update787.sql replaced by a
    // broken one.
    for (const QString& name : QDir(testsupport::scriptDir()).entryList({QStringLiteral("*.sql")}))
        QVERIFY(QFile::copy(testsupport::scriptDir() + name, scripts.filePath(name)));
    QFile::remove(scripts.filePath(QStringLiteral("update787.sql")));
    QVERIFY(QFile::copy(testsupport::dataDir() + QStringLiteral("/scripts/broken.sql"),
                        scripts.filePath(QStringLiteral("update787.sql"))));

    Database db(QStringLiteral("failing"));
    QVERIFY(db.open(scratch.where(), scratch.credentials()));
    tpclsysteemvar settings(db);
    // Version 7.8.0 is below 7.8.7, so the run reaches the broken update787.sql.
    QVERIFY(settings.write(QStringLiteral("INSTALLATIE"), QStringLiteral("DATABASEVERSIE"),
                           QStringLiteral("7.8.0")));
    // TESTFILE is removed so the testfile correction would have work to do. After the failed run,
    // neither that row nor a KAPOT1 row may be present, and the stored version must still read
    // 7.8.0.
    QVERIFY(db.execute({"delete from dbfouten where foutid = 'TESTFILE'"}));
    DatabaseUpgrade upgrade(db, db, settings, scripts.path());
    QVERIFY(!upgrade.run());
    QCOMPARE(stored(db), QStringLiteral("7.8.0"));
    QCOMPARE(
        db.selectValue({"select count(*) from dbfouten where foutid in ('KAPOT1', 'TESTFILE')"})
            ->toInt(),
        0);

    // With updateStored.sql gone, even a database already at the current version fails, since a
    // current database still runs that script.
    QFile::remove(scripts.filePath(QStringLiteral("updateStored.sql")));
    QVERIFY(settings.write(QStringLiteral("INSTALLATIE"), QStringLiteral("DATABASEVERSIE"),
                           version::text()));
    QVERIFY(!upgrade.run());
}

void TestStartup::sessionStartFailures()
{
    testsupport::ScratchDatabase scratch;
    REQUIRE_SCRATCH(scratch);
    ScriptedMessageService answers;
    // Points the installation folder at the source tree; the setting is global and is not cleared
    // here.
    folders::setInstallationFolder(testsupport::sourceDir());
    {
        Session missing;
        // An ini that does not exist gives the same connection-failed message as a bad database
        // path.
        const Status s = missing.start(scratch.folder() + QStringLiteral("/geen.ini"));
        QVERIFY(!s);
        QCOMPARE(s.error().messageId, Session::connectionFailedText());
    }
    {
        QTemporaryDir dir;
        const QString ini = dir.filePath(QStringLiteral("Tolvane.ini"));
        QFile f(ini);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[Database]\nDatabase=/bestaat/niet/leden.fdb\n");
        f.close();
        Session wrong;
        const Status s = wrong.start(ini);
        QVERIFY(!s);
        QCOMPARE(s.error().messageId, Session::connectionFailedText());
        QVERIFY(!s.error().detail.isEmpty());
        // A failed start must not create the database file it was pointed at.
        QVERIFY(!QFile::exists(QStringLiteral("/bestaat/niet/leden.fdb")));
    }
    {
        Session good;
        const Status s = good.start(scratch.writeIni());
        QVERIFY2(s, qPrintable(s ? QString() : s.error().messageId + u' ' + s.error().detail));
        QCOMPARE(good.config().verenigingsNaam, QStringLiteral("Testvereniging"));
        QCOMPARE(good.systeem().licentie(TdmSysteem::Licentie::Naam),
                 QStringLiteral("Testvereniging"));
        // Raising the stored version to 9.0.0 makes the next start on the same scratch database
        // refuse, naming that version in its message. Each Session lives in its own scope, so it
        // is gone before the next one starts.
        QVERIFY(good.systeem().systeemvar().write(QStringLiteral("INSTALLATIE"),
                                                  QStringLiteral("DATABASEVERSIE"),
                                                  QStringLiteral("9.0.0")));
    }
    {
        Session newer;
        const Status s = newer.start(scratch.writeIni());
        QVERIFY(!s);
        QVERIFY(s.error().messageId.contains(QStringLiteral("Tolvane 9.0.0")));
    }
}

void TestStartup::retiredTablesAreCleaned()
{
    testsupport::ScratchDatabase scratch;
    REQUIRE_SCRATCH(scratch);
    Database db(QStringLiteral("retired"));
    QVERIFY(db.open(scratch.where(), scratch.credentials()));
    QVERIFY(cleanRetiredTables(db)); // nothing to clean is no failure
    // The quoted name keeps exactly this case; afterwards this table is expected to remain but be
    // emptied, while BNDLEDEN is dropped.
    QVERIFY(db.execute({"create table \"Schema\" (id integer)"}));
    QVERIFY(db.execute({"create table BNDLEDEN (id integer)"}));
    QVERIFY(db.execute({"create sequence GEN_SCHEMA_ID"}));
    QVERIFY(db.execute({"create sequence GEN_DOMEIN_ID"}));
    QVERIFY(db.execute({"insert into \"Schema\" values (1)"}));
    QVERIFY(db.execute({"alter sequence GEN_SCHEMA_ID restart with 5"}));
    QVERIFY(cleanRetiredTables(db));
    QCOMPARE(db.selectValue({"select count(*) from \"Schema\""})->toInt(), 0);
    QVERIFY(!db.tableExists(QStringLiteral("BNDLEDEN")));
    // gen_id with step 0 reads a sequence without advancing it, so GEN_SCHEMA_ID is expected back
    // at 0 after its restart at 5.
    QCOMPARE(db.selectValue({"select gen_id(GEN_SCHEMA_ID, 0) from rdb$database"})->toInt(), 0);
    QCOMPARE(db.selectValue({"select gen_id(GEN_DOMEIN_ID, 0) from rdb$database"})->toInt(), 1);
}

void TestStartup::versionFile_data()
{
    // Each row holds the version file text, the current version as a number, the version lines
    // expected as newer in order, and how many detail lines the first of them carries.
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("current");
    QTest::addColumn<QStringList>("versions");
    QTest::addColumn<int>("detailsOfFirst");
    const QString file =
        QStringLiteral("versie: 7.9.2\n- betere incasso\n- snellere lijst\n"
                       "versie: 7.9.1\n- herstel\nversie: 7.9.0\n- oud\nversie: 7.8.0\n");
    // With 790, 7.9.2 and 7.9.1 count as newer while 7.9.0 and 7.8.0 do not, and 7.9.2 carries two
    // detail lines; with 792, none is newer.
    QTest::newRow("two newer") << file << 790 << QStringList{"versie: 7.9.2", "versie: 7.9.1"} << 2;
    QTest::newRow("first equals current") << file << 792 << QStringList{} << 0;
    QTest::newRow("crlf reads like lf")
        << QString(file).replace(QStringLiteral("\n"), QStringLiteral("\r\n")) << 790
        << QStringList{"versie: 7.9.2", "versie: 7.9.1"} << 2;
    // A detail line before any version line belongs to none, so 8.0.0 is found with zero details;
    // a version that is not a number yields nothing.
    QTest::newRow("detail before any version") << "- los\nversie: 8.0.0\n"
                                               << 790 << QStringList{"versie: 8.0.0"} << 0;
    QTest::newRow("not a number") << "versie: acht\n- x\n" << 790 << QStringList{} << 0;
    QTest::newRow("empty") << "" << 790 << QStringList{} << 0;
}

void TestStartup::versionFile()
{
    QFETCH(QString, text);
    QFETCH(int, current);
    QFETCH(QStringList, versions);
    QFETCH(int, detailsOfFirst);
    const auto found = versioncheck::newerVersions(text, current);
    QStringList lines;
    // line holds the whole version line with its prefix, and the crlf row expects it without the
    // carriage return.
    for (const auto& e : found)
        lines << e.line;
    QCOMPARE(lines, versions);
    if (!found.isEmpty())
        QCOMPARE(found.first().details.size(), detailsOfFirst);
}

void TestStartup::versionCheckOverHttp()
{
    // A local TCP server acts as a minimal HTTP server. It gathers the request until the blank
    // line that ends the headers, then sends a fixed plain-text body with its length and closes.
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    QByteArray request;
    connect(&server, &QTcpServer::newConnection, this, [&] {
        QTcpSocket* peer = server.nextPendingConnection();
        connect(peer, &QTcpSocket::readyRead, peer, [&, peer] {
            request += peer->readAll();
            // Headers may arrive over several reads, so nothing is answered before the blank line.
            if (!request.contains("\r\n\r\n"))
                return;
            const QByteArray body = "versie: 9.9.9\r\n- alles nieuw\r\n";
            peer->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " +
                        QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
            peer->disconnectFromHost();
        });
    });
    TVersionThread check;
    QSignalSpy loaded(&check, &TVersionThread::loaded);
    QSignalSpy finished(&check, &TVersionThread::finished);
    // The server listens on a port the system picks, so the address is built from the port it got.
    check.start(QStringLiteral("http://127.0.0.1:%1/versie.txt").arg(server.serverPort()));
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(loaded.count(), 1);
    QVERIFY(request.startsWith("GET /versie.txt"));
    // The check must send a browser-like User-Agent header.
    QVERIFY(request.contains("User-Agent: Mozilla/5.0 (Windows NT 10.0; Win64; x64)"));
    // The loaded text names 9.9.9, so exactly one newer version is expected against the running
    // program's number.
    const auto newer =
        versioncheck::newerVersions(loaded.first().first().toString(), version::number());
    QCOMPARE(newer.size(), 1);

    // Without an address nothing is sent; an unreachable one ends silently.
    TVersionThread none;
    QSignalSpy noneLoaded(&none, &TVersionThread::loaded);
    // loaded is counted right after start() returns for an empty address.
    none.start(QString());
    QCOMPARE(noneLoaded.count(), 0);
    // Once the server is closed, its port refuses connections, so this check must still finish
    // once but load nothing.
    server.close();
    TVersionThread unreachable;
    QSignalSpy unreachableDone(&unreachable, &TVersionThread::finished);
    QSignalSpy unreachableLoaded(&unreachable, &TVersionThread::loaded);
    unreachable.start(QStringLiteral("http://127.0.0.1:%1/versie.txt").arg(server.serverPort()));
    QTRY_COMPARE(unreachableDone.count(), 1);
    QCOMPARE(unreachableLoaded.count(), 0);
}

void TestStartup::reminders()
{
    testsupport::ScratchDatabase scratch;
    REQUIRE_SCRATCH(scratch);
    const QString ini = scratch.writeIni();
    // The scratch ini is expected to start with the IBAN reminder off, and toggling it must leave
    // the other keys readable, as the final read shows.
    QVERIFY(config::isIbanReminderOff(ini));
    QVERIFY(config::setIbanReminderOff(ini, false));
    QVERIFY(!config::isIbanReminderOff(ini));
    QVERIFY(config::setIbanReminderOff(ini, true));
    QVERIFY(config::isIbanReminderOff(ini));
    QCOMPARE(config::read(ini)->verenigingsNaam, QStringLiteral("Testvereniging"));

    Database db(QStringLiteral("reminders"));
    QVERIFY(db.open(scratch.where(), scratch.credentials()));
    tpclsysteemvar settings(db);
    // addressNotSplit is false while no Adres is stored, true once Adres is set alone, and false
    // again when Straat and Huisnummer are both set.
    QVERIFY(!startupchecks::addressNotSplit(settings));
    QVERIFY(settings.write(QStringLiteral("Licentie"), QStringLiteral("Adres"),
                           QStringLiteral("Dorpsstraat 1")));
    QVERIFY(startupchecks::addressNotSplit(settings));
    QVERIFY(settings.write(QStringLiteral("Licentie"), QStringLiteral("Straat"),
                           QStringLiteral("Dorpsstraat")));
    QVERIFY(settings.write(QStringLiteral("Licentie"), QStringLiteral("Huisnummer"),
                           QStringLiteral("1")));
    QVERIFY(!startupchecks::addressNotSplit(settings));
}

void TestStartup::oneRunningCopy()
{
    // The key includes the process id, so parallel runs of this test do not see each other.
    const QString key =
        QStringLiteral("test-") + QString::number(QCoreApplication::applicationPid());
    SingleInstance first(key);
    QVERIFY(!first.anotherIsRunning());
    QVERIFY(first.listen());
    QSignalSpy raised(&first, &SingleInstance::raiseRequested);
    // A second instance with the same key detects the first, which is then asked to raise itself;
    // the signal arrives asynchronously, so QTRY_COMPARE waits for it.
    SingleInstance second(key);
    QVERIFY(second.anotherIsRunning());
    QTRY_COMPARE(raised.count(), 1);
    // Another installation is another program.
    SingleInstance other(key + QStringLiteral("-elders"));
    QVERIFY(!other.anotherIsRunning());
}

QTEST_GUILESS_MAIN(TestStartup)
#include "test_startup.moc"
