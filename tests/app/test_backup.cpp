// Backup and restore of a whole association through the database server's services, embedded
// and (as test_backup_server) against the test server; cross-checked with Firebird's own gbak.

#include "app/Backup.h"
#include "app/BackupFile.h"
#include "app/BackupNames.h"
#include "app/ProgramVersion.h"
#include "app/Session.h"
#include "app/TdmToegang.h"
#include "cli/Cli.h"
#include "core/Clock.h"
#include "core/Database.h"
#include "core/MessageService.h"
#include "core/TdmSysteem.h"
#include "members/MemberGenerator.h"
#include "members/TdmLeden.h"
#include "tests/app/Installation.h"
#include "tests/support/ScratchDatabase.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

namespace {

using Counts = QMap<QString, qint64>;

// Characters outside ASCII, stored in every generated row, so that a round trip through backup and
// restore must keep them unchanged; textOf reads one of them back.
const QString kText = QStringLiteral("Café Zeeën — ÆØÅ € ");

// Rows of every user table, so that a table added later is compared as well.
Counts rowCounts(Database& db)
{
    Counts counts;
    // The user tables are the rows in RDB$RELATIONS with system flag 0 (or null) and no view BLR,
    // so views and system tables are left out.
    auto tables = db.select({"select trim(RDB$RELATION_NAME) from RDB$RELATIONS "
                             "where coalesce(RDB$SYSTEM_FLAG, 0) = 0 and RDB$VIEW_BLR is null"});
    // When the catalogue cannot be read the map stays empty, and it then compares unequal to any
    // filled map.
    if (!tables)
        return counts;
    for (const QSqlRecord& t : *tables) {
        const QString name = t.value(0).toString().trimmed();
        // A name from the database's own catalogue, quoted as an identifier.
        auto n = db.selectValue({QStringLiteral("select count(*) from \"%1\"")
                                     .arg(QString(name).replace(u'"', QStringLiteral("\"\"")))});
        // A count that fails is recorded as -1, so the table still takes part in the comparison
        // instead of dropping out of it.
        counts[name] = n ? n->toLongLong() : -1;
    }
    return counts;
}

// A small association of its own: settings, selections, list layouts, users and messages, each
// row marked with `tag` so that several generations can live side by side.
bool generate(Database& db, const QString& tag, int rows)
{
    // All rows of one call go in one transaction; any failed insert returns false before commit.
    Transaction tx(db);
    for (int i = 0; i < rows; ++i) {
        // The key ties every row to its generation and number, for example tag "A" and i = 1 give
        // "A1".
        const QString key = tag + QString::number(i);
        // The category "GEN" plus the tag, together with the key, is what textOf looks up, for
        // example "GENA" and "A1".
        if (!db.execute({"insert into INSTELLINGEN (INSTELLINGEN_ID, CATEGORIE, VELD, WAARDE) "
                         "values (next value for GEN_INSTELLINGEN_ID, ?, ?, ?)",
                         {QStringLiteral("GEN") + tag, key, kText + key}}))
            return false;
        // SEL_ID is the tag letter's code times 100 plus i: "A" (65) gives 6500 to 6524 for 25
        // rows and "B" gives 6600 and up, so generations do not collide while rows stay below 100.
        if (!db.execute(
                {"insert into SELECTIE (SEL_ID, OMSCHR, EXPRESSIE1) values (?, ?, ?)",
                 {tag.at(0).unicode() * 100 + i, kText + key, QStringLiteral("LIDNR > ?")}}))
            return false;
        // Each generation writes one list layout named after its tag; the first test deletes the
        // "ALIJST" rows with VOLGNR below 10.
        if (!db.execute({"insert into SYSLIJST (REPORT, VOLGNR, LETTERS, KOP) values (?, ?, ?, ?)",
                         {tag + QStringLiteral("LIJST"), i, 10 + i, kText}}))
            return false;
        if (!db.execute({"insert into GEBRUIKERS (NAAM, WACHTWOORD) values (?, '')", {key}}))
            return false;
        if (!db.execute({"insert into DBFOUTEN (FOUTID, FOUTTEKST) values (?, ?)",
                         {QStringLiteral("G") + key, kText + key}}))
            return false;
    }
    // The function reports success only when the commit succeeds as well.
    return tx.commit().ok();
}

QString textOf(Database& db, const QString& tag)
{
    // Row 1 of the tag's generation; an empty QString means the row is missing, which is what a
    // test expects once that generation has been taken back.
    auto v = db.selectValue({"select WAARDE from INSTELLINGEN where CATEGORIE = ? and VELD = ?",
                             {QStringLiteral("GEN") + tag, tag + QStringLiteral("1")}});
    return v ? v->toString() : QString();
}

QString fixture(const QString& name)
{
    return testsupport::dataDir() + QStringLiteral("/backup/") + name;
}

QString gbak()
{
    // Empty when gbak is not on the PATH; the tests that need it are then skipped.
    return QStandardPaths::findExecutable(QStringLiteral("gbak"));
}

// Runs gbak; gives its output when it fails.
QString runGbak(const QStringList& args)
{
    QProcess p;
    // Merged channels, so the text returned on failure includes gbak's error output as well.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(gbak(), args);
    // Two minutes at most; a gbak that has not finished by then counts as a failure.
    if (!p.waitForFinished(120000))
        return QStringLiteral("gbak liep niet af");
    // A crash or a nonzero exit code both count as failure; the code is added to the output.
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QString::fromLocal8Bit(p.readAll()) + QStringLiteral(" (code %1)").arg(p.exitCode());
    // An empty string is the only success result, which is why callers check failed.isEmpty().
    return {};
}

using testsupport::Installation;

// For cases decided before the database server is asked anything: the server variant would
// only repeat the embedded one.
#define SKIP_ON_SERVER()                                                                           \
    do {                                                                                           \
        if (testsupport::serverMode())                                                             \
            QSKIP("Beslist voordat de databaseserver iets doet");                                  \
    } while (0)

// Whether process `pid` has `path` open.
bool holdsFile(qint64 pid, const QString& path)
{
    // Canonical path, so that it matches the resolved target of a /proc descriptor link.
    const QString target = QFileInfo(path).canonicalFilePath();
    // On Linux, /proc/<pid>/fd lists each open descriptor of the process as a symbolic link to
    // what it has open.
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    for (const QFileInfo& fd : fds.entryInfoList(QDir::NoDotAndDotDot | QDir::System | QDir::Files))
        if (fd.symLinkTarget() == target)
            return true;
    // Also false when /proc or the process's descriptor folder cannot be read.
    return false;
}

// The message id and detail in one line, used as the failure text of QVERIFY2.
QString errorText(const UserError& e)
{
    return e.messageId + QStringLiteral(" | ") + e.detail;
}

} // namespace

// Each test builds its own Installation, so no test sees the database or backup folder of another
// one; the server variant runs the same tests against the test server.
class TestBackup : public QObject
{
    Q_OBJECT

private slots:
    // Runs after every test, so a clock fixed by one test never affects the next one.
    void cleanup() { Clock::reset(); }

    void backupThenRestoreGivesBackEveryRow()
    {
        Installation inst;
        REQUIRE_INSTALLATION(inst);
        // 25 rows in each of the five generated tables, all tagged "A".
        QVERIFY(generate(inst.main(), QStringLiteral("A"), 25));
        const Counts atBackup = rowCounts(inst.main());
        const QString path = inst.backupPath(QStringLiteral("rond.fbk"));
        const Status made = backup::makeAt(inst.session, path);
        QVERIFY2(made, qPrintable(made ? QString() : errorText(made.error())));
        // Checked by the file's content, not by its name.
        QVERIFY(backupfile::isBackup(path));

        // Work done after the backup, which the restore takes back.
        QVERIFY(generate(inst.main(), QStringLiteral("B"), 5));
        // Removes 10 of the 25 "A" list rows, so the restore has deleted rows to bring back as
        // well as added rows to remove.
        QVERIFY(
            inst.main().execute({"delete from SYSLIJST where REPORT = 'ALIJST' and VOLGNR < 10"}));
        const Counts afterwards = rowCounts(inst.main());
        // Makes sure the later work shows in the counts; otherwise the comparison after the
        // restore would prove nothing.
        QVERIFY(afterwards != atBackup);

        int replaced = 0;
        // The session calls this handler once each time its database is replaced.
        inst.session.addReplacedHandler([&replaced] { ++replaced; });
        ScriptedMessageService answers;
        // The queued answer goes to the first question the restore asks: whether to overwrite the
        // current database.
        answers.setNextAnswer(MessageService::Answer::Yes);
        auto outcome = backup::restore(inst.session, path);
        QVERIFY2(outcome, qPrintable(outcome ? QString() : errorText(outcome.error())));
        QVERIFY(!outcome->cancelled);
        // Exactly one question, the overwrite question, with a question mark added.
        QCOMPARE(answers.texts(), QStringList{backup::overwriteQuestion() + u'?'});
        QVERIFY(inst.bothOpen());
        QCOMPARE(replaced, 1);
        QCOMPARE(rowCounts(inst.main()), atBackup);
        QCOMPARE(textOf(inst.main(), QStringLiteral("A")), kText + QStringLiteral("A1"));
        // The upgrade scripts the restore ran, compared in order; a new upgrade script changes
        // this list.
        QCOMPARE(outcome->upgrade.scriptsRun,
                 (QStringList{"Update601.sql", "Update70.sql", "Update71.sql", "updateStored.sql",
                              "Update786.sql", "update787.sql", "PCTabel.sql"}));

        // The safety copy holds what the restore replaced: nothing entered is lost.
        const QString safety = outcome->safetyCopy;
        // The safety copy carries a name that the backup naming recognises and lies in the backup
        // folder, so it takes part in rotation.
        QVERIFY(backupnames::isRecognised(QFileInfo(safety).fileName()));
        QCOMPARE(QFileInfo(safety).absolutePath(), QFileInfo(inst.backupDir).absoluteFilePath());
        answers.setNextAnswer(MessageService::Answer::Yes);
        // Restoring the safety copy must bring back the state from just before the first restore,
        // including the B generation and the deletions.
        auto back = backup::restore(inst.session, safety);
        QVERIFY2(back, qPrintable(back ? QString() : errorText(back.error())));
        QCOMPARE(rowCounts(inst.main()), afterwards);
        QCOMPARE(replaced, 2);
    }

    // A window showing members keeps its cache open through a restore: afterwards the cache
    // shows the restored members, not the ones of the database that was replaced.
    void restoreRereadsOpenMemberCaches()
    {
        Installation inst;
        REQUIRE_INSTALLATION(inst);
        QVERIFY(members::vulVereniging(inst.main(), 12, 3));
        TdmLeden& leden = inst.session.leden();
        // Opens the member cache that a window would show.
        QVERIFY(leden.openLeden());
        const int atBackup = leden.Leden().recordCount();
        QVERIFY(atBackup > 0);
        const QString path = inst.backupPath(QStringLiteral("leden.fbk"));
        QVERIFY(backup::makeAt(inst.session, path));

        QVERIFY(members::vulVereniging(inst.main(), 6, 4));
        // After the refresh the cache holds more members than at backup time, so the count after
        // the restore shows whether the cache was read again.
        QVERIFY(leden.refreshleden());
        QVERIFY(leden.Leden().recordCount() > atBackup);

        ScriptedMessageService answers;
        answers.setNextAnswer(MessageService::Answer::Yes);
        auto outcome = backup::restore(inst.session, path);
        QVERIFY2(outcome, qPrintable(outcome ? QString() : errorText(outcome.error())));
        QVERIFY(!outcome->cancelled);
        // No refresh is called here: the cache count must already be back to the backed-up number.
        QCOMPARE(leden.Leden().recordCount(), atBackup);
    }

    void gbakRestoresOurBackup()
    {
        if (gbak().isEmpty())
            QSKIP("gbak is niet geïnstalleerd");
        Installation inst;
        REQUIRE_INSTALLATION(inst);
        QVERIFY(generate(inst.main(), QStringLiteral("A"), 15));
        const Counts atBackup = rowCounts(inst.main());
        const QString ours = inst.backupPath(QStringLiteral("ons.fbk"));
        QVERIFY(backup::makeAt(inst.session, ours));

        const QString copy = inst.db.folder() + QStringLiteral("/gbak-kopie.fdb");
        // gbak -c creates a new database from our backup, so the file must be one that Firebird's
        // own tool accepts.
        const QString failed = runGbak({QStringLiteral("-c"), ours, copy});
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        // A connection of its own, named so that it does not clash with the session's connections.
        Database restored(QStringLiteral("gbak-kopie"));
        QVERIFY(restored.open(ConnectionString::parse(copy)));
        QCOMPARE(rowCounts(restored), atBackup);
        QCOMPARE(textOf(restored, QStringLiteral("A")), kText + QStringLiteral("A1"));
    }

    void ourRestoreTakesGbakBackup()
    {
        if (gbak().isEmpty())
            QSKIP("gbak is niet geïnstalleerd");
        Installation inst;
        REQUIRE_INSTALLATION(inst);
        QVERIFY(generate(inst.main(), QStringLiteral("A"), 15));
        const Counts atBackup = rowCounts(inst.main());
        const QString theirs = inst.backupPath(QStringLiteral("gbak.fbk"));
        QString failed;
        // Against a server gbak logs in with the test credentials, and the session can stay
        // attached.
        if (inst.db.where().isServer()) {
            const Credentials c = inst.db.credentials();
            failed = runGbak({QStringLiteral("-b"), QStringLiteral("-user"), c.user,
                              QStringLiteral("-password"), c.password, inst.db.connectionString(),
                              theirs});
        } else {
            // An embedded database is this process's alone while it is attached.
            inst.session.stop();
            // Embedded gbak opens the database file itself, which is possible only after the
            // session has let go of it.
            failed = runGbak({QStringLiteral("-b"), inst.db.connectionString(), theirs});
            // The session is connected again so the rest of the test can use it.
            QVERIFY(inst.session.connect(inst.db.where(), inst.db.credentials()));
        }
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        QVERIFY(backupfile::isBackup(theirs));

        // Three rows entered after gbak's backup; the restore must take them back.
        QVERIFY(generate(inst.main(), QStringLiteral("B"), 3));
        ScriptedMessageService answers;
        answers.setNextAnswer(MessageService::Answer::Yes);
        auto outcome = backup::restore(inst.session, theirs);
        QVERIFY2(outcome, qPrintable(outcome ? QString() : errorText(outcome.error())));
        QCOMPARE(rowCounts(inst.main()), atBackup);
    }

    void damagedBackupIsRefused_data()
    {
        // The data rows below use three fixtures and one backup cut in half.
        QTest::addColumn<QString>("file"); // a fixture, or "" for a backup cut in half
        // Whether the file is refused on its header alone, before the database server takes part.
        QTest::addColumn<bool>("headerBad");
        QTest::newRow("text file named .fbk") << "geen-backup.fbk" << true;
        QTest::newRow("cut off inside the header") << "te-kort.fbk" << true;
        QTest::newRow("name length beyond the header") << "lengte-te-groot.fbk" << true;
        QTest::newRow("good header, cut off halfway") << "" << false;
    }

    void damagedBackupIsRefused()
    {
        QFETCH(QString, file);
        QFETCH(bool, headerBad);
        // Only the header cases are skipped on the server; the halfway cut reaches the server, so
        // it runs in both variants.
        if (headerBad)
            SKIP_ON_SERVER();
        Installation inst;
        REQUIRE_INSTALLATION(inst);
        QVERIFY(generate(inst.main(), QStringLiteral("A"), 10));
        QString path;
        if (file.isEmpty()) {
            // Made in the database folder rather than the backup folder, so the backup folder
            // later holds only what the restore itself made.
            const QString good = inst.db.folder() + QStringLiteral("/heel.fbk");
            QVERIFY(backup::makeAt(inst.session, good));
            QFile in(good);
            QVERIFY(in.open(QIODevice::ReadOnly));
            path = inst.db.folder() + QStringLiteral("/afgekapt.fbk");
            QFile out(path);
            QVERIFY(out.open(QIODevice::WriteOnly));
            // The first half of the bytes: the header is intact and the rest is missing.
            out.write(in.read(in.size() / 2));
        } else {
            path = fixture(file);
        }
        // Entered after any backup: must survive the refused restore.
        QVERIFY(generate(inst.main(), QStringLiteral("M"), 3));
        const Counts before = rowCounts(inst.main());

        ScriptedMessageService answers;
        answers.setNextAnswer(MessageService::Answer::Yes);
        auto outcome = backup::restore(inst.session, path);
        QVERIFY(!outcome);
        const QString text = outcome.error().messageId;
        // A bad header is refused with the not-a-backup message.
        if (headerBad) {
            QCOMPARE(text, backup::notABackupText());
            // Refused before anything is asked or written.
            QVERIFY(answers.texts().isEmpty());
            QVERIFY(inst.backupFiles().isEmpty());
        } else {
            // A file that fails in the server is reported with this prefix.
            QVERIFY2(
                text.startsWith(QStringLiteral("Fout tijdens terugzetten database, fout was: ")),
                qPrintable(text));
            // The message must say that the current database is unchanged.
            QVERIFY(text.contains(QStringLiteral("De huidige database is niet veranderd.")));
            const QStringList made = inst.backupFiles();
            // Exactly one file in the backup folder: the safety copy made before the failing load,
            // whose path the message names.
            QCOMPARE(made.size(), 1);
            QVERIFY(text.contains(inst.backupPath(made.first())));
        }
        // In every case both connections are open again and no row has changed.
        QVERIFY(inst.bothOpen());
        QCOMPARE(rowCounts(inst.main()), before);
        if (!inst.db.where().isServer())
            QVERIFY(!QFile::exists(inst.db.where().path + QStringLiteral(".terugzetten")));
    }

    void restoreIsRefusedWhileAnotherWorkstationIsAttached()
    {
        Installation inst;
        REQUIRE_INSTALLATION(inst);
        const QString path = inst.backupPath(QStringLiteral("eerder.fbk"));
        QVERIFY(backup::makeAt(inst.session, path));
        QVERIFY(generate(inst.main(), QStringLiteral("A"), 5));
        const Counts before = rowCounts(inst.main());

        {
            // A second attachment, as another workstation would hold, open for the length of this
            // block.
            Database other(QStringLiteral("andere-werkplek"));
            QVERIFY(other.open(inst.db.where(), inst.db.credentials()));
            ScriptedMessageService answers;
            answers.setNextAnswer(MessageService::Answer::Yes);
            auto outcome = backup::restore(inst.session, path);
            QVERIFY(!outcome);
            // The refusal names the other workstation and says the database was not changed.
            QVERIFY2(outcome.error().messageId.contains(
                         QStringLiteral("nog in gebruik op een andere werkplek")),
                     qPrintable(errorText(outcome.error())));
            QVERIFY(outcome.error().messageId.contains(QStringLiteral("niet veranderd")));
            QVERIFY(inst.bothOpen());
            QCOMPARE(rowCounts(inst.main()), before);
            // The other workstation sees the same unchanged rows.
            QCOMPARE(rowCounts(other), before);
        }
        // Once the other workstation has gone, the same restore goes through.
        ScriptedMessageService answers;
        answers.setNextAnswer(MessageService::Answer::Yes);
        // The other connection closed at the end of the block, so now the restore must succeed.
        auto outcome = backup::restore(inst.session, path);
        QVERIFY2(outcome, qPrintable(outcome ? QString() : errorText(outcome.error())));
        // The counts differ because the restore removed the A generation.
        QVERIFY(rowCounts(inst.main()) != before);
    }

    void restoreIsRefusedWhileAnotherProgramHoldsTheFile()
    {
        SKIP_ON_SERVER();
        // The isql client of the Firebird packages; without it the test is skipped.
        const QString isql = QStandardPaths::findExecutable(QStringLiteral("isql-fb"));
        if (isql.isEmpty())
            QSKIP("isql-fb is niet geïnstalleerd");
        Installation inst;
        REQUIRE_INSTALLATION(inst);
        const QString path = inst.backupPath(QStringLiteral("eerder.fbk"));
        QVERIFY(backup::makeAt(inst.session, path));
        QVERIFY(generate(inst.main(), QStringLiteral("A"), 5));
        const Counts before = rowCounts(inst.main());
        // The session lets go of the file, so that isql can take it.
        inst.session.stop();

        // Another program with the embedded engine keeps the file to itself.
        QProcess other;
        other.setProcessChannelMode(QProcess::MergedChannels);
        // isql keeps its standard input open and waits, so it keeps the database attached until
        // the input is closed.
        other.start(isql, {inst.db.connectionString()});
        QVERIFY(other.waitForStarted());
        // Waits up to 20 seconds for isql to hold the file, and stops waiting early if isql exits.
        QTRY_VERIFY_WITH_TIMEOUT(holdsFile(other.processId(), inst.db.where().path) ||
                                     other.state() != QProcess::Running,
                                 20000);
        // An isql that exited cannot hold the file, so the test would not show the refusal.
        QCOMPARE(other.state(), QProcess::Running);

        ScriptedMessageService answers;
        answers.setNextAnswer(MessageService::Answer::Yes);
        auto outcome = backup::restore(inst.session, path);
        // Closing isql's input lets it finish, after the restore has been tried.
        other.closeWriteChannel();
        QVERIFY(other.waitForFinished(20000));
        QVERIFY(!outcome);
        QVERIFY2(outcome.error().messageId.contains(QStringLiteral("nog in gebruik")),
                 qPrintable(errorText(outcome.error())));
        // Refused without asking to go on without a safety copy.
        QCOMPARE(answers.texts(), QStringList{backup::overwriteQuestion() + u'?'});
        // The session was stopped before isql started, so it is reconnected before the counts are
        // read.
        QVERIFY(inst.session.connect(inst.db.where(), inst.db.credentials()));
        QCOMPARE(rowCounts(inst.main()), before);
    }

    void backupOfANewerProgramIsRefused()
    {
        Installation inst;
        REQUIRE_INSTALLATION(inst);
        tpclsysteemvar& settings = inst.session.systeem().systeemvar();
        const QString version = QStringLiteral("INSTALLATIE");
        // The backup is made while the database claims version 9.9.9, so it looks like the backup
        // of a newer program.
        QVERIFY(settings.write(version, QStringLiteral("DATABASEVERSIE"), QStringLiteral("9.9.9")));
        const QString path = inst.backupPath(QStringLiteral("nieuwer.fbk"));
        QVERIFY(backup::makeAt(inst.session, path));
        // Back to the running program's version, so that only the backup claims the newer one.
        QVERIFY(settings.write(version, QStringLiteral("DATABASEVERSIE"), version::text()));

        ScriptedMessageService answers;
        answers.setNextAnswer(MessageService::Answer::Yes);
        auto outcome = backup::restore(inst.session, path);
        QVERIFY(!outcome);
        QVERIFY2(outcome.error().messageId.contains(QStringLiteral("nieuwere versie")),
                 qPrintable(errorText(outcome.error())));
        QVERIFY(inst.bothOpen());
        // The refused restore leaves the stored version as it was.
        QCOMPARE(settings.getsysvar(version, QStringLiteral("DATABASEVERSIE")), version::text());
    }

    void restoreBringsAnOlderSchemaUpToDate()
    {
        Installation inst;
        REQUIRE_INSTALLATION(inst);
        // A database from before the password hash column: what reads the column goes first.
        QVERIFY(inst.main().execute(
            {"CREATE OR ALTER VIEW V_GEBRUIKERS (NAAM, WACHTWOORD, PHASH) AS "
             "SELECT NAAM, WACHTWOORD, CAST(NULL AS VARCHAR(60)) FROM GEBRUIKERS"}));
        for (const char* procedure :
             {"SP_AUTH_AVAILABLE", "SP_GEBRUIKERS_ADD", "SP_GEBRUIKERS_UPD"})
            QVERIFY(inst.main().execute(
                {QStringLiteral("ALTER PROCEDURE %1 AS BEGIN END").arg(QLatin1String(procedure))}));
        // With nothing left that reads the column it can be dropped, giving the schema of a
        // database from before the hash column.
        QVERIFY(inst.main().execute({"ALTER TABLE GEBRUIKERS DROP PHASH"}));
        const QString path = inst.backupPath(QStringLiteral("oud.fbk"));
        QVERIFY(backup::makeAt(inst.session, path));

        ScriptedMessageService answers;
        answers.setNextAnswer(MessageService::Answer::Yes);
        auto outcome = backup::restore(inst.session, path);
        QVERIFY2(outcome, qPrintable(outcome ? QString() : errorText(outcome.error())));
        // The restore reports that it added the password hash column.
        QVERIFY(outcome->upgrade.passwordColumnAdded);
        // Succeeds only when the PHASH column exists again.
        QVERIFY(inst.main().execute({"update GEBRUIKERS set PHASH = null"}));
        // The postcode table was short, so it was loaded and the switch is off again.
        QVERIFY(outcome->upgrade.scriptsRun.contains(QStringLiteral("PCTabel.sql")));
        QVERIFY(!inst.session.systeem().systeemvar().readsysbool(QStringLiteral("Basis"),
                                                                 QStringLiteral("PostcodeLaden")));
    }

    void declinedRestoreChangesNothing()
    {
        // The answer No is given before the server does anything, so the server variant would only
        // repeat this.
        SKIP_ON_SERVER();
        Installation inst;
        REQUIRE_INSTALLATION(inst);
        // Outside the backup folder, so an empty backup folder afterwards shows that no safety
        // copy was made.
        const QString path = inst.db.folder() + QStringLiteral("/eerder.fbk");
        QVERIFY(backup::makeAt(inst.session, path));
        QVERIFY(generate(inst.main(), QStringLiteral("A"), 5));
        const Counts before = rowCounts(inst.main());

        ScriptedMessageService answers;
        // No to the overwrite question: the outcome is a success marked as cancelled, not an
        // error.
        answers.setNextAnswer(MessageService::Answer::No);
        auto outcome = backup::restore(inst.session, path);
        QVERIFY(outcome);
        QVERIFY(outcome->cancelled);
        QVERIFY(inst.backupFiles().isEmpty());
        QVERIFY(inst.bothOpen());
        QCOMPARE(rowCounts(inst.main()), before);
    }

    void restoreWithoutSafetyCopyOnlyWhenConfirmed()
    {
        Installation inst;
        REQUIRE_INSTALLATION(inst);
        // Outside the backup folder, which is about to become unusable.
        const QString path = inst.db.folder() + QStringLiteral("/eerder.fbk");
        QVERIFY(backup::makeAt(inst.session, path));
        QVERIFY(generate(inst.main(), QStringLiteral("A"), 5));
        const Counts before = rowCounts(inst.main());
        // A backup folder that does not exist, so no safety copy can be made.
        inst.session.config().backupMap = inst.db.folder() + QStringLiteral("/bestaat-niet");

        ScriptedMessageService answers;
        // Answers are queued in order: Yes to overwriting, then No to going on without a safety
        // copy.
        answers.setNextAnswer(MessageService::Answer::Yes);
        answers.setNextAnswer(MessageService::Answer::No);
        auto declined = backup::restore(inst.session, path);
        QVERIFY(declined && declined->cancelled);
        QCOMPARE(answers.texts().size(), 2);
        // The second question names the folder that is missing.
        QVERIFY2(answers.texts().at(1).contains(QStringLiteral("bestaat-niet")),
                 qPrintable(answers.texts().at(1)));
        QCOMPARE(rowCounts(inst.main()), before);

        answers.setNextAnswer(MessageService::Answer::Yes);
        // Yes to both questions: the restore goes on, and the outcome has no safety copy.
        answers.setNextAnswer(MessageService::Answer::Yes);
        auto done = backup::restore(inst.session, path);
        QVERIFY2(done, qPrintable(done ? QString() : errorText(done.error())));
        QVERIFY(!done->cancelled);
        QVERIFY(done->safetyCopy.isEmpty());
        QVERIFY(rowCounts(inst.main()) != before);
    }

    void automaticBackupRotates()
    {
        Installation inst;
        REQUIRE_INSTALLATION(inst);
        // A fixed date of 5 January 2024, which the names of the new automatic backups take.
        Clock::setFixed(QDateTime(QDate(2024, 1, 5), QTime(10, 0)));
        QStringList old;
        for (int i = 1; i <= 8; ++i)
            old << QStringLiteral("Tolvane20240101%1.fbk").arg(i, 3, 10, QLatin1Char('0'));
        // Names that do not follow the backup pattern; rotation must leave them alone.
        const QStringList others = {"Tolvane-copy.fbk", "Tolvane-voor-ALV12.fbk"};
        for (const QString& name : old + others) {
            QFile f(inst.backupPath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }

        auto first = backup::makeAutomatic(inst.session);
        QVERIFY2(first, qPrintable(first ? QString() : errorText(first.error())));
        // The first backup of a day gets number 001, the next 002.
        QCOMPARE(*first, inst.backupPath(QStringLiteral("Tolvane20240105001.fbk")));
        QVERIFY(backupfile::isBackup(*first));
        auto second = backup::makeAutomatic(inst.session);
        QVERIFY(second);
        QCOMPARE(*second, inst.backupPath(QStringLiteral("Tolvane20240105002.fbk")));

        auto kept = backup::recognisedBackups(inst.session.config());
        QVERIFY(kept);
        QStringList expected;
        // The three oldest (001 to 003) are gone: 005 to 008 of the old ones, 004 included, plus
        // the two new ones makes seven, listed oldest first.
        for (const QString& name :
             old.mid(3) + QStringList{"Tolvane20240105001.fbk", "Tolvane20240105002.fbk"})
            expected << inst.backupPath(name);
        QCOMPARE(*kept, expected);
        for (const QString& name : others)
            QVERIFY(QFile::exists(inst.backupPath(name)));
        QVERIFY(inst.bothOpen());
    }

    void shutdownBackupSaysWhatItMade()
    {
        SKIP_ON_SERVER();
        Installation inst;
        REQUIRE_INSTALLATION(inst);
        // Records each message shown, with its kind and text.
        ScriptedMessageService shown;
        auto made = backup::makeAtShutdown(inst.session);
        QVERIFY(made);
        QCOMPARE(shown.shown().back().kind, MessageService::Kind::Information);
        // The information text names the backup made, and the line breaks "\n\r" must match
        // exactly.
        QCOMPARE(shown.lastText(), QStringLiteral("Tolvane heeft de volgende backup aangemaakt: ") +
                                       *made +
                                       QStringLiteral("\n\r\n\rTolvane wordt nu afgesloten."));

        // Without a backup folder the shutdown backup fails and an error message takes the place
        // of the information.
        inst.session.config().backupMap.clear();
        QVERIFY(!backup::makeAtShutdown(inst.session));
        QCOMPARE(shown.shown().back().kind, MessageService::Kind::Error);
        QCOMPARE(shown.lastText(),
                 QStringLiteral("Let op!!! Tolvane heeft geen backup aan kunnen maken!\n\rProbeer "
                                "later zelf een backup aan te maken.\n\r\n\rTolvane wordt nu "
                                "afgesloten."));
    }

    void safetyCopyKeepsTheBackupBeingRestored()
    {
        Installation inst;
        REQUIRE_INSTALLATION(inst);
        Clock::setFixed(QDateTime(QDate(2024, 1, 5), QTime(10, 0)));
        // The chosen backup is the oldest of seven, the first the rotation would take.
        const QString chosen = inst.backupPath(QStringLiteral("Tolvane20240101001.fbk"));
        QVERIFY(backup::makeAt(inst.session, chosen));
        // Six empty files numbered 002 to 007, so seven recognised backups exist before the
        // restore.
        for (int i = 2; i <= 7; ++i) {
            QFile f(inst.backupPath(QStringLiteral("Tolvane2024010100%1.fbk").arg(i)));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        QVERIFY(generate(inst.main(), QStringLiteral("A"), 3));

        ScriptedMessageService answers;
        answers.setNextAnswer(MessageService::Answer::Yes);
        auto outcome = backup::restore(inst.session, chosen);
        QVERIFY2(outcome, qPrintable(outcome ? QString() : errorText(outcome.error())));
        // Rotation during the restore must not remove the file being restored.
        QVERIFY(QFile::exists(chosen));
        // The A generation was entered after the chosen backup, so after the restore it is gone.
        QCOMPARE(textOf(inst.main(), QStringLiteral("A")), QString());
        // The next automatic backup brings the folder back to seven.
        QVERIFY(backup::makeAutomatic(inst.session));
        // After the restore the folder may hold more than backupnames::kept; the next automatic
        // backup brings it back to that number.
        QCOMPARE(backup::recognisedBackups(inst.session.config())->size(), backupnames::kept);
    }

    void backupFolderMustBeUsable_data()
    {
        // The expected message is looked for in the error's detail, not in its message id.
        QTest::addColumn<QString>("folder"); // relative to the test's folder; "-" for none
        QTest::addColumn<QString>("message");
        QTest::newRow("not set") << "-"
                                 << "Er is geen backupmap ingesteld";
        QTest::newRow("missing") << "weg"
                                 << "bestaat niet";
        // An existing file in place of a folder gets the same message as a missing folder.
        QTest::newRow("a file, not a folder") << "Tolvane.ini"
                                              << "bestaat niet";
    }

    void backupFolderMustBeUsable()
    {
        QFETCH(QString, folder);
        QFETCH(QString, message);
        SKIP_ON_SERVER();
        Installation inst;
        REQUIRE_INSTALLATION(inst);
        inst.session.config().backupMap =
            folder == u"-" ? QString() : inst.db.folder() + u'/' + folder;
        auto made = backup::makeAutomatic(inst.session);
        QVERIFY(!made);
        // Every failure here uses the same message id, and the detail tells them apart.
        QCOMPARE(made.error().messageId, backup::failedText());
        QVERIFY2(made.error().detail.contains(message), qPrintable(made.error().detail));
    }

    void relativeBackupFolderCountsFromTheIniFile()
    {
        SKIP_ON_SERVER();
        Installation inst;
        REQUIRE_INSTALLATION(inst);
        // A relative folder name; the backup must land in the "backup" folder beside the ini file,
        // which is the installation's backup folder.
        inst.session.config().backupMap = QStringLiteral("backup");
        auto made = backup::makeAutomatic(inst.session);
        QVERIFY2(made, qPrintable(made ? QString() : errorText(made.error())));
        QCOMPARE(QFileInfo(*made).absolutePath(), QFileInfo(inst.backupDir).absoluteFilePath());
    }

    void failedBackupLeavesNoFile()
    {
        Installation inst;
        REQUIRE_INSTALLATION(inst);
        // An existing file is never overwritten.
        const QString existing = inst.backupPath(QStringLiteral("bestaat.fbk"));
        {
            QFile f(existing);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("van de gebruiker");
        }
        const Status over = backup::makeAt(inst.session, existing);
        QVERIFY(!over);
        QFile f(existing);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The refusal left the file's contents as they were.
        QCOMPARE(f.readAll(), QByteArray("van de gebruiker"));

        // A database the service cannot reach leaves neither the backup nor a part of it.
        const QString saved = inst.session.config().database;
        ConnectionString gone = inst.db.where();
        // Same server and folder, but a database file that does not exist.
        gone.path = QFileInfo(gone.path).absolutePath() + QStringLiteral("/bestaat-niet.fdb");
        inst.session.config().database = gone.toString();
        const QString path = inst.backupPath(QStringLiteral("mislukt.fbk"));
        const Status failed = backup::makeAt(inst.session, path);
        // The setting is put back before the checks, so a failing check does not leave the session
        // pointing at the missing database.
        inst.session.config().database = saved;
        QVERIFY(!failed);
        QCOMPARE(failed.error().messageId, backup::failedText());
        QVERIFY(!failed.error().detail.isEmpty());
        // Neither the backup nor the partial ".deel" file is left behind.
        QVERIFY(!QFile::exists(path));
        QVERIFY(!QFile::exists(path + QStringLiteral(".deel")));
    }

    void windowBackupReopensTheConnections()
    {
        Installation inst;
        REQUIRE_INSTALLATION(inst);
        // The name that the next automatic backup would get.
        auto path = backup::nextPath(inst.session.config());
        QVERIFY(path);
        QVERIFY(backup::makeWithConnectionsClosed(inst.session, *path));
        QVERIFY(backupfile::isBackup(*path));
        // The connections closed for the backup are open again.
        QVERIFY(inst.bothOpen());
        // Failing (the file is there now), the connections come back all the same.
        QVERIFY(!backup::makeWithConnectionsClosed(inst.session, *path));
        QVERIFY(inst.bothOpen());
        // The failed attempt adds no second file.
        QCOMPARE(inst.backupFiles(), QStringList{QFileInfo(*path).fileName()});
    }

    void commandLine()
    {
        // No Session here: each command opens the database itself from the ini file.
        testsupport::ScratchDatabase db;
        REQUIRE_SCRATCH(db);
        const QString ini = db.writeIni();
        const QString backupDir = db.folder() + QStringLiteral("/backup");
        QDir().mkpath(backupDir);
        const QList<CliCommand> commands = cliCommands();
        // Runs the command named by the first word with the remaining words as arguments; when no
        // command matches, the result stays -1.
        auto run = [&](const QStringList& line, QString* output = nullptr) {
            QString out;
            QString err;
            QTextStream o(&out);
            QTextStream e(&err);
            int rc = -1;
            {
                // The context writes to the two string streams, which are flushed once it has
                // gone, before the texts are read.
                CliContext ctx(o, e);
                ctx.iniPath = ini;
                for (const CliCommand& c : commands)
                    if (c.name == line.first())
                        rc = c.run(ctx, line.mid(1));
            }
            o.flush();
            e.flush();
            if (output)
                *output = out + err;
            return rc;
        };

        QString out;
        // Without --to the backup goes to the backup folder of the ini file and the output names
        // the file.
        QCOMPARE(run({"backup"}, &out), 0);
        const QStringList made = QDir(backupDir).entryList({"*.fbk"}, QDir::Files);
        QCOMPARE(made.size(), 1);
        QVERIFY(out.contains(made.first()));

        const QString to = db.folder() + QStringLiteral("/los.fbk");
        QCOMPARE(run({"backup", "--to", to}), 0);
        QVERIFY(backupfile::isBackup(to));
        // The same target again fails with exit code 1, because the file already exists.
        QCOMPARE(run({"backup", "--to", to}), 1);

        QCOMPARE(run({"backups"}, &out), 0);
        QVERIFY(out.contains(made.first()));
        // The list shows only the backups in the backup folder, not one written elsewhere with
        // --to.
        QVERIFY(!out.contains(QStringLiteral("los.fbk")));

        // --yes answers the questions; the text file is refused with exit code 1 and the
        // not-a-backup message.
        QCOMPARE(run({"restore", fixture(QStringLiteral("geen-backup.fbk")), "--yes"}, &out), 1);
        QVERIFY2(out.contains(backup::notABackupText()), qPrintable(out));

        QCOMPARE(run({"restore", to, "--yes"}, &out), 0);
        QVERIFY2(out.contains(backup::restoreReadyText()), qPrintable(out));
        // The output also names the safety copy of the replaced database.
        QVERIFY(out.contains(QStringLiteral("Backup van de vervangen database: ")));
        // A bare name is looked up in the backup folder.
        QCOMPARE(run({"restore", made.first(), "--yes"}, &out), 0);

        // A database that no longer opens is exactly what a restore is for.
        if (!db.where().isServer()) {
            QFile broken(db.where().path);
            QVERIFY(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
            // The database file is overwritten with 8192 bytes of 'x', so it can no longer be
            // opened.
            broken.write(QByteArray(8192, 'x'));
            broken.close();
            QCOMPARE(run({"restore", to, "--yes"}, &out), 0);
            QVERIFY2(out.contains(backup::restoreReadyText()), qPrintable(out));
            // A backup afterwards succeeds, so the restored database opens again.
            QCOMPARE(run({"backup"}), 0);
        }
    }
};

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TestBackup)
#include "test_backup.moc"
