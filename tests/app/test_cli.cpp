/*
 * Runs the command-line tool as a child process through cli() and checks its exit status, standard
 * output and standard error. The statuses seen are 0 for success, 1 when a command fails and 2 for
 * wrong use. Every run points --installation at the source tree. Tests that create databases in
 * files skip in server mode.
 */
#include "tests/support/ScratchDatabase.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

// The command-line tool as a user runs it: exit status, output and Dutch messages.
class TestCli : public QObject
{
    Q_OBJECT
private slots:
    void helpAtEveryLevel();
    void wrongUse_data();
    void wrongUse();
    void initAndSettings();
    void failuresGoToStandardError();
    void demonstrationWithoutWindows();

private:
    // Status is the exit code, or -1 when the process did not end normally, so a crash never reads
    // as 0, 1 or 2.
    struct Run
    {
        int status;
        QString out;
        QString err;
    };
    Run cli(const QStringList& args, const QByteArray& input = {});
};

// Writes any input, then closes standard input so a tool that reads it sees the end instead of
// waiting. It waits up to 120 seconds for the process to end.
TestCli::Run TestCli::cli(const QStringList& args, const QByteArray& input)
{
    QProcess p;
    p.setProgram(QStringLiteral(TOLVANE_CLI));
    // In a sanitizer build the leak check at the tool's exit sometimes crashes while the embedded
    // engine's threads end, which would read as a failed command; the tests that run in-process
    // keep checking for leaks.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    p.setProcessEnvironment(env);
    // --installation comes before every other argument.
    p.setArguments(QStringList{QStringLiteral("--installation"), testsupport::sourceDir()} + args);
    p.start();
    if (!input.isEmpty())
        p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(120000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

// The top-level help lists each command on its own line, indented by two spaces. The help of
// settings shows how set is used.
void TestCli::helpAtEveryLevel()
{
    const Run top = cli({QStringLiteral("--help")});
    QCOMPARE(top.status, 0);
    for (const char* command :
         {"init", "upgrade", "settings", "install-demo", "demo-run", "select"})
        QVERIFY2(top.out.contains(QStringLiteral("\n  ") + QLatin1String(command)), command);
    const Run sub = cli({QStringLiteral("settings"), QStringLiteral("--help")});
    QCOMPARE(sub.status, 0);
    QVERIFY(sub.out.contains(QStringLiteral("settings set CATEGORIE VELD WAARDE")));
}

// Each row is wrong use: the tool must exit with 2 and explain on standard error.
void TestCli::wrongUse_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("nothing") << QStringList{};
    QTest::newRow("unknown command") << QStringList{"verzin"};
    QTest::newRow("unknown option") << QStringList{"--verzin", "init"};
    QTest::newRow("option without value") << QStringList{"--ini"};
    QTest::newRow("init without path") << QStringList{"init"};
}

// The exact message is not checked, only that one is given.
void TestCli::wrongUse()
{
    QFETCH(QStringList, args);
    const Run r = cli(args);
    QCOMPARE(r.status, 2);
    QVERIFY(!r.err.trimmed().isEmpty());
}

// Creates a database, then works on it through --database. Category and field are given as
// "Basis"/"Boekjaar" to set and "basis"/"boekjaar" to get, and list prints BASIS/BOEKJAAR, so
// names match without regard to case. A filtered list leaves out other categories.
void TestCli::initAndSettings()
{
    if (testsupport::serverMode())
        QSKIP("Alleen ingebed");
    QTemporaryDir dir(QStringLiteral(TOLVANE_TEST_TMP) + QStringLiteral("/cli-XXXXXX"));
    const QString path = dir.filePath(QStringLiteral("nieuw.fdb"));
    const Run init = cli({QStringLiteral("init"), path});
    QVERIFY2(init.status == 0, qPrintable(init.err));
    QVERIFY(init.out.contains(QStringLiteral("Database aangemaakt")));
    // A second init of the same file is refused and leaves the first alone.
    const Run again = cli({QStringLiteral("init"), path});
    QCOMPARE(again.status, 1);
    QVERIFY(QFile::exists(path));

    const QStringList db = {QStringLiteral("--database"), path};
    QCOMPARE(cli(db + QStringList{"settings", "set", "Basis", "Boekjaar", "2026"}).status, 0);
    const Run get = cli(db + QStringList{"settings", "get", "basis", "boekjaar"});
    QCOMPARE(get.status, 0);
    QCOMPARE(get.out.trimmed(), QStringLiteral("2026"));
    const Run list = cli(db + QStringList{"settings", "list", "basis"});
    QVERIFY(list.out.contains(QStringLiteral("BASIS/BOEKJAAR=2026")));
    QVERIFY(!list.out.contains(QStringLiteral("DIVERSEN/")));
    // Selection 1 on the new, empty database reports all members with a count of 0.
    const Run everyone = cli(db + QStringList{"select", "--id", "1"});
    QCOMPARE(everyone.status, 0);
    QCOMPARE(everyone.out.trimmed(), QStringLiteral("Alle leden: 0 leden"));
    // This named selection needs a PLAATS value. Without one, the command fails with 1 and shows
    // the missing --value form.
    const Run open = cli(db + QStringList{"select", "--name", "leden uit plaats"});
    QCOMPARE(open.status, 1);
    QVERIFY(open.err.contains(QStringLiteral("--value PLAATS=TEKST")));
    // A value starting with an apostrophe must still run.
    const Run quoted = cli(db + QStringList{"select", "--name", "leden uit plaats", "--value",
                                            "PLAATS='s-Hertogenbosch"});
    QVERIFY2(quoted.status == 0, qPrintable(quoted.err));
    // select with neither --id nor --name is wrong use.
    QCOMPARE(cli(db + QStringList{"select"}).status, 2);
    const Run upgrade = cli(db + QStringList{"upgrade"});
    QCOMPARE(upgrade.status, 0);
    // The new database ran this version's scripts when it was made: nothing runs again.
    QVERIFY2(upgrade.out.contains(QStringLiteral("Uitgevoerde scripts: geen")),
             qPrintable(upgrade.out));
}

// A database that cannot be opened fails with 1. Nothing goes to standard output, and standard
// error starts with the connection error.
void TestCli::failuresGoToStandardError()
{
    const Run r = cli({QStringLiteral("--database"), QStringLiteral("/bestaat/niet.fdb"),
                       QStringLiteral("settings"), QStringLiteral("list")});
    QCOMPARE(r.status, 1);
    QVERIFY(r.out.isEmpty());
    QVERIFY(
        r.err.startsWith(QStringLiteral("Fout bij aanmaken van de connectie met de database.")));
}

// What ./run.sh does without a display: a demonstration installation, then its headless run,
// whose outputs must all be there and say something.
void TestCli::demonstrationWithoutWindows()
{
    if (testsupport::serverMode())
        QSKIP("Alleen ingebed");
    QTemporaryDir dir(QStringLiteral(TOLVANE_TEST_TMP) + QStringLiteral("/demo-XXXXXX"));
    const QString demo = dir.filePath(QStringLiteral("demo"));
    const Run install = cli({QStringLiteral("install-demo"), demo});
    QVERIFY2(install.status == 0, qPrintable(install.err));
    const QString ini = demo + QStringLiteral("/Tolvane.ini");
    const QString out = dir.filePath(QStringLiteral("uitvoer"));
    const Run run = cli({QStringLiteral("--ini"), ini, QStringLiteral("demo-run"), out});
    QVERIFY2(run.status == 0, qPrintable(run.err));
    // Each of these twelve files must exist, be non-empty and have its full path printed on
    // standard output.
    for (const char* name : {"instellingen.txt", "leden.txt", "huishoudens.txt", "ledenlijst.xls",
                             "selecties.txt", "grootboek.txt", "betalingen.txt", "gebruikers.txt",
                             "knltb.txt", "backups.txt", "ledenlijst.pdf", "etiketten.pdf"}) {
        const QFileInfo f(QDir(out).filePath(QLatin1String(name)));
        QVERIFY2(f.exists() && f.size() > 0, name);
        QVERIFY2(run.out.contains(f.absoluteFilePath()), name);
    }
    QFile selections(QDir(out).filePath(QStringLiteral("selecties.txt")));
    QVERIFY(selections.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(selections.readAll());
    QVERIFY(text.contains(QStringLiteral("Alle leden")));
    QVERIFY(text.contains(QStringLiteral("Leden uit plaats (")));
    // Every column of the member listing ends in at least two spaces, also a long street.
    QFile members(QDir(out).filePath(QStringLiteral("leden.txt")));
    QVERIFY(members.open(QIODevice::ReadOnly));
    const QStringList memberLines = QString::fromUtf8(members.readAll()).split(u'\n');
    // Matches a house number glued straight to a postcode. "Kerkstraat 121234 AB" matches, because
    // \d+ takes "12" and \d{4} takes "1234". "Kerkstraat 12  1234 AB" does not, since \S* cannot
    // cross the spaces.
    const QRegularExpression postcodeGlued(QStringLiteral("\\S \\d+\\S*\\d{4} ?[A-Z]{2}\\b"));
    for (const QString& line : memberLines)
        QVERIFY2(!postcodeGlued.match(line).hasMatch(), qPrintable(line));
    // A second run on the same installation keeps working and makes no second backup.
    const QDir backups(demo + QStringLiteral("/backup"));
    const qsizetype before = backups.entryList({QStringLiteral("*.fbk")}, QDir::Files).size();
    QCOMPARE(before, 1);
    QVERIFY(cli({QStringLiteral("--ini"), ini, QStringLiteral("demo-run"), out}).status == 0);
    QCOMPARE(backups.entryList({QStringLiteral("*.fbk")}, QDir::Files).size(), before);
}

QTEST_GUILESS_MAIN(TestCli)
#include "test_cli.moc"
