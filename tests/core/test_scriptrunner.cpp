/*
 * Checks ScriptRunner in three ways. split cuts a script into statements, each with the line it
 * starts on, respecting quotes, comments and SET TERM, and refuses scripts it cannot handle.
 * runFile runs a script file against a scratch database, and a file that fails part-way must leave
 * no data behind and no open transaction. The last test builds one embedded database with the
 * runner and another with the isql-fb tool from the same scripts, then compares the metadata isql
 * extracts from both.
 */
#include "core/Database.h"
#include "core/FirebirdApi.h"
#include "core/ScriptRunner.h"
#include "tests/support/ScratchDatabase.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

// The script runner: how it splits scripts, and that it builds what the database's own isql
// tool builds from the same scripts.
class TestScriptRunner : public QObject
{
    Q_OBJECT
private slots:
    void splitting_data();
    void splitting();
    void unsupportedAndBroken();
    void crlfScriptRuns();
    void failingScriptLeavesTheDataAsItWas();
    void sameMetadataAsIsql();
};

void TestScriptRunner::splitting_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QStringList>("statements");
    QTest::newRow("plain") << "select 1 from rdb$database; select 2 from rdb$database;"
                           << QStringList{"select 1 from rdb$database",
                                          "select 2 from rdb$database"};
    // Semicolons inside string literals, including ones after a doubled quote, do not end a
    // statement.
    QTest::newRow("semicolon in text") << "insert into t values ('a;b', 'it''s; ok');"
                                       << QStringList{"insert into t values ('a;b', 'it''s; ok')"};
    QTest::newRow("semicolon in quoted name")
        << "select \"a;b\" from t;" << QStringList{"select \"a;b\" from t"};
    // Comments before a statement are dropped, while a comment inside a statement stays part of
    // its text.
    QTest::newRow("comments") << "-- lead ; comment\n/* block ; */ select 1 -- tail ;\n from t;"
                              << QStringList{"select 1 -- tail ;\n from t"};
    // SET TERM switches the terminator to ^, so the semicolon inside the procedure body does not
    // cut it; the SET TERM commands themselves are not returned.
    QTest::newRow("set term")
        << "set term ^ ;\ncreate procedure p as begin x = 1; end^\nset term ; ^\nselect 1 from t;"
        << QStringList{"create procedure p as begin x = 1; end", "select 1 from t"};
    // COMMIT is returned as a statement of its own rather than being dropped.
    QTest::newRow("commit is a command")
        << "insert into t values (1); commit work; commit;"
        << QStringList{"insert into t values (1)", "commit work", "commit"};
    QTest::newRow("last without terminator") << "select 1 from t" << QStringList{"select 1 from t"};
    // These SET commands still come back as ordinary statements in the split list.
    QTest::newRow("isql settings ignored")
        << "SET SQL DIALECT 3; SET NAMES UTF8; select 1 from t;"
        << QStringList{"SET SQL DIALECT 3", "SET NAMES UTF8", "select 1 from t"};
}

void TestScriptRunner::splitting()
{
    QFETCH(QString, script);
    QFETCH(QStringList, statements);
    auto split = ScriptRunner::split(script);
    QVERIFY(split);
    QStringList texts;
    for (const auto& s : *split)
        texts << s.text;
    QCOMPARE(texts, statements);
}

void TestScriptRunner::unsupportedAndBroken()
{
    // A CREATE DATABASE statement, an unclosed string and an unclosed comment each make split
    // return no result.
    QVERIFY(!ScriptRunner::split(QStringLiteral("create database 'x.fdb';")));
    QVERIFY(!ScriptRunner::split(QStringLiteral("select 'open text from t;")));
    QVERIFY(!ScriptRunner::split(QStringLiteral("select 1 /* open comment")));
    auto lines = ScriptRunner::split(QStringLiteral("\n\n  select 1 from t;\n\nselect 2\nfrom t;"));
    QVERIFY(lines);
    QCOMPARE(lines->at(0).line, 3);
    QCOMPARE(lines->at(1).line, 5);
}

void TestScriptRunner::crlfScriptRuns()
{
    testsupport::ScratchDatabase scratch;
    REQUIRE_SCRATCH(scratch);
    Database db(QStringLiteral("crlf"));
    QVERIFY(db.open(scratch.where(), scratch.credentials()));
    ScriptRunner runner(db);
    const Status s = runner.runFile(testsupport::dataDir() + QStringLiteral("/scripts/crlf.sql"));
    QVERIFY2(s, qPrintable(s ? QString() : s.error().messageId));
    // The script is expected to insert rows whose values sum to 3, so every statement ran even
    // with CRLF line ends.
    QCOMPARE(db.selectValue({"select sum(a) from crlf_t"})->toInt(), 3);
}

void TestScriptRunner::failingScriptLeavesTheDataAsItWas()
{
    testsupport::ScratchDatabase scratch;
    REQUIRE_SCRATCH(scratch);
    Database db(QStringLiteral("broken"));
    QVERIFY(db.open(scratch.where(), scratch.credentials()));
    ScriptRunner runner(db);
    const Status s = runner.runFile(testsupport::dataDir() + QStringLiteral("/scripts/broken.sql"));
    QVERIFY(!s);
    // The error names the failing line, and the row KAPOT1 must be absent, so work done before the
    // failure is not kept.
    QVERIFY(s.error().messageId.contains(QStringLiteral("regel 3")));
    QCOMPARE(db.selectValue({"select count(*) from dbfouten where foutid = 'KAPOT1'"})->toInt(), 0);
    QVERIFY(!db.inTransaction());
    // A path that does not exist also yields a failing status.
    QVERIFY(!runner.runFile(QStringLiteral("/bestaat/niet.sql")));
}

namespace {

// The metadata of a database as isql extracts it, without what differs between two files.
QString extract(const QString& isql, const QString& path)
{
    // -x extracts the metadata as a script. Comment lines, the CREATE DATABASE line, which holds
    // the file path, and blank lines are left out, since those differ between two files with the
    // same schema.
    QProcess p;
    p.start(isql, {QStringLiteral("-x"), QStringLiteral("-ch"), QStringLiteral("UTF8"), path});
    p.waitForFinished(60000);
    QStringList lines;
    for (const QString& l : QString::fromUtf8(p.readAllStandardOutput()).split(u'\n'))
        if (!l.startsWith(QStringLiteral("/*")) && !l.contains(QStringLiteral("CREATE DATABASE")) &&
            !l.trimmed().isEmpty())
            lines << l;
    return lines.join(u'\n');
}

} // namespace

void TestScriptRunner::sameMetadataAsIsql()
{
    // The comparison works on two local embedded files, so it is skipped in server mode.
    if (testsupport::serverMode())
        QSKIP("Vergelijkt ingebedde databases");
    const QString isql = QStandardPaths::findExecutable(QStringLiteral("isql-fb"));
    if (isql.isEmpty())
        QSKIP("isql-fb is niet geïnstalleerd");
    QTemporaryDir dir(QStringLiteral(TOLVANE_TEST_TMP) + QStringLiteral("/isql-XXXXXX"));
    const QString ours = dir.filePath(QStringLiteral("ours.fdb"));
    const QString theirs = dir.filePath(QStringLiteral("theirs.fdb"));
    QVERIFY(firebird::createDatabase(ConnectionString::parse(ours), {}));
    QVERIFY(firebird::createDatabase(ConnectionString::parse(theirs), {}));
    // Both sides run these scripts in this order, since later scripts build on what earlier ones
    // create.
    const QStringList scripts = {QStringLiteral("Tolvane.sql"), QStringLiteral("updateStored.sql"),
                                 QStringLiteral("Update71.sql"), QStringLiteral("update787.sql"),
                                 QStringLiteral("PCTabel.sql")};
    {
        Database db(QStringLiteral("ours"));
        QVERIFY(db.open(ConnectionString::parse(ours)));
        ScriptRunner runner(db);
        for (const QString& s : scripts) {
            const Status r = runner.runFile(testsupport::scriptDir() + s);
            QVERIFY2(r, qPrintable(s + (r ? QString() : u' ' + r.error().messageId)));
        }
    }
    for (const QString& s : scripts) {
        QProcess p;
        // -b makes isql stop at the first error with a nonzero exit code, which the check below
        // relies on; -i names the input script.
        p.start(isql, {QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("-ch"),
                       QStringLiteral("UTF8"), QStringLiteral("-i"), testsupport::scriptDir() + s,
                       theirs});
        QVERIFY(p.waitForFinished(120000));
        QVERIFY2(p.exitCode() == 0,
                 qPrintable(s + u' ' + QString::fromUtf8(p.readAllStandardError())));
    }
    const QString a = extract(isql, ours);
    const QString b = extract(isql, theirs);
    // A procedure created by the scripts must be present, so two empty or failed extractions
    // cannot pass as equal.
    QVERIFY(a.contains(QStringLiteral("SP_INSTELLINGEN_GET")));
    QCOMPARE(a, b);
}

QTEST_GUILESS_MAIN(TestScriptRunner)
#include "test_scriptrunner.moc"
