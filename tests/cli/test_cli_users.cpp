/*
 * Runs the tolvane-cli program as a child process against a scratch database and checks its exit
 * codes and output for the user and access commands. Each run goes through cli, which passes the
 * scratch settings file with --ini, feeds the given bytes to standard input and collects both
 * output streams. One test walks a fixed order of steps, from a database without users to access
 * switched on and off again, and checks the stored result through a Session. The other checks that
 * misuse ends with exit code 2 and a usage text.
 */
#include "app/Session.h"
#include "app/TBCrypt.h"
#include "app/TdmGebruikers.h"
#include "app/TdmToegang.h"
#include "core/TdmSysteem.h"
#include "tests/support/ScratchDatabase.h"

#include <QProcess>
#include <QTest>

using testsupport::ScratchDatabase;

// tolvane-cli user and access, run as the administrator would run them.
class TestCliUsers : public QObject
{
    Q_OBJECT
private slots:
    void prepareDatabaseWithoutTheWindow();
    void wrongUse_data();
    void wrongUse();

private:
    // Outcome of one run; exitCode keeps -1 and both texts stay empty when the program never
    // started.
    struct Run
    {
        int exitCode = -1;
        QString out;
        QString err;
    };
    Run cli(const QString& ini, const QStringList& args, const QByteArray& input = {});
};

TestCliUsers::Run TestCliUsers::cli(const QString& ini, const QStringList& args,
                                    const QByteArray& input)
{
    QProcess p;
    p.start(QStringLiteral(TOLVANE_CLI), QStringList{QStringLiteral("--ini"), ini} + args);
    if (!p.waitForStarted())
        return {};
    p.write(input);
    // Closing standard input gives end-of-file at once, so a command that reads a password gets
    // the given bytes or nothing instead of waiting.
    p.closeWriteChannel();
    // Waits up to two minutes; the wait's own result is not checked, the exit code read next
    // decides the test.
    p.waitForFinished(120000);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

void TestCliUsers::prepareDatabaseWithoutTheWindow()
{
    ScratchDatabase db;
    REQUIRE_SCRATCH(db);
    const QString ini = db.writeIni();

    // Before any user exists the tool reports that logging in is not needed.
    Run r = cli(ini, {QStringLiteral("access")});
    QCOMPARE(r.exitCode, 0);
    QVERIFY(r.out.contains(QStringLiteral("niet nodig")));

    r = cli(ini, {QStringLiteral("user"), QStringLiteral("add"), QStringLiteral("jan")});
    QCOMPARE(r.exitCode, 0);
    // The same name in another letter case counts as a duplicate and fails with exit code 1; the
    // list below shows the user as JAN.
    r = cli(ini, {QStringLiteral("user"), QStringLiteral("add"), QStringLiteral("JAN")});
    QCOMPARE(r.exitCode, 1);
    QVERIFY(!r.err.isEmpty());

    // The password comes from standard input, never from the command line.
    r = cli(ini, {QStringLiteral("user"), QStringLiteral("passwd"), QStringLiteral("jan")},
            "welkom\n");
    QCOMPARE(r.exitCode, 0);
    QVERIFY(!r.out.contains(QStringLiteral("welkom"), Qt::CaseInsensitive));
    // A password given as an argument is refused as wrong use, exit code 2.
    r = cli(ini, {QStringLiteral("user"), QStringLiteral("passwd"), QStringLiteral("jan"),
                  QStringLiteral("welkom")});
    QCOMPARE(r.exitCode, 2);
    r = cli(ini, {QStringLiteral("user"), QStringLiteral("passwd"), QStringLiteral("jan")}, "");
    QCOMPARE(r.exitCode, 1);
    // A zero byte is refused, not cut off: "wel" alone must not become the password.
    r = cli(ini, {QStringLiteral("user"), QStringLiteral("passwd"), QStringLiteral("jan")},
            QByteArray("wel\0kom\n", 8));
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(QStringLiteral("nul-teken")), qPrintable(r.err));
    // A name with a line break or tab is no user name.
    r = cli(ini, {QStringLiteral("user"), QStringLiteral("add"), QStringLiteral("PI\tET")});
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(QStringLiteral("stuurtekens")), qPrintable(r.err));

    r = cli(ini, {QStringLiteral("user"), QStringLiteral("revoke"), QStringLiteral("jan"),
                  QStringLiteral("Database"), QStringLiteral("Backup")});
    QCOMPARE(r.exitCode, 0);
    r = cli(ini, {QStringLiteral("user"), QStringLiteral("grant"), QStringLiteral("jan"),
                  QStringLiteral("Vliegen")});
    QCOMPARE(r.exitCode, 1);
    QVERIFY(r.err.contains(QStringLiteral("Vliegen")));
    // Taking a right away from beheerder is refused with exit code 1.
    r = cli(ini, {QStringLiteral("user"), QStringLiteral("revoke"), QStringLiteral("beheerder"),
                  QStringLiteral("Bond")});
    QCOMPARE(r.exitCode, 1);

    r = cli(ini, {QStringLiteral("user"), QStringLiteral("list")});
    QCOMPARE(r.exitCode, 0);
    // One line per user, BEHEERDER before JAN; JAN's line tells that a password is set and no
    // longer shows the revoked right.
    const QStringList lines = r.out.split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 2);
    QVERIFY(lines[0].startsWith(QStringLiteral("BEHEERDER")));
    QVERIFY(lines[1].startsWith(QStringLiteral("JAN")));
    QVERIFY(lines[1].contains(QStringLiteral("wachtwoord")));
    QVERIFY(!lines[1].contains(QStringLiteral("Database Backup")));

    r = cli(ini, {QStringLiteral("access"), QStringLiteral("on")});
    QCOMPARE(r.exitCode, 0);
    QVERIFY(r.out.contains(QStringLiteral("verplicht")));

    // What the command-line tool stored is what the login checks, typed as the login page does.
    Session session;
    QVERIFY(session.start(ini));
    QVERIFY(session.toegang().probeAccessControl());
    // 1 is the result expected when the given password matches the one the tool stored from
    // standard input.
    QCOMPARE(
        *session.gebruikers().wachtwoordcontrole(QStringLiteral("JAN"), QStringLiteral("WELKOM")),
        1);
    QVERIFY(!session.gebruikers()
                 .laadGebrRechten(QStringLiteral("JAN"))
                 ->contains(QStringLiteral("Database Backup")));
    session.stop();

    r = cli(ini, {QStringLiteral("user"), QStringLiteral("passwd"), QStringLiteral("jan"),
                  QStringLiteral("--clear")});
    QCOMPARE(r.exitCode, 0);
    r = cli(ini, {QStringLiteral("access"), QStringLiteral("off")});
    QCOMPARE(r.exitCode, 0);
    QVERIFY(r.out.contains(QStringLiteral("niet nodig")));
}

void TestCliUsers::wrongUse_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("no verb") << QStringList{"user"};
    QTest::newRow("unknown verb") << QStringList{"user", "remove", "JAN"};
    QTest::newRow("add without name") << QStringList{"user", "add"};
    QTest::newRow("grant without right") << QStringList{"user", "grant", "JAN"};
    QTest::newRow("access maybe") << QStringList{"access", "misschien"};
}

void TestCliUsers::wrongUse()
{
    QFETCH(QStringList, args);
    // The settings file does not exist, yet every case still ends with exit code 2, so wrong use
    // is told before any database is needed.
    const Run r = cli(QStringLiteral("/nonexistent/Tolvane.ini"), args);
    QCOMPARE(r.exitCode, 2);
    QVERIFY(r.err.contains(QStringLiteral("Gebruik")));
}

QTEST_GUILESS_MAIN(TestCliUsers)
#include "test_cli_users.moc"
