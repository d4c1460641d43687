/*
 * Runs the built command-line program with xls dump arguments against a workbook LibreOffice made,
 * and checks its exit code, its output and its error text. dump_data gives one row per call. dump
 * starts the program as a separate process and waits up to 60 seconds for it. Each expected line
 * is compared with whole lines of standard output, so it must match exactly and not just appear
 * inside a line.
 */
#include "tests/support/ScratchDatabase.h"

#include <QProcess>
#include <QTest>

// tolvane-cli xls dump, as a user runs it.
class TestXlsDump : public QObject
{
    Q_OBJECT
private slots:
    void dump_data();
    void dump();
};

void TestXlsDump::dump_data()
{
    const QString fixture = testsupport::dataDir() + "/spreadsheet/libreoffice.xls";
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("outLines"); // lines the output must contain
    QTest::addColumn<QString>("errContains");
    // Each dump line gives the cell reference, its kind, the text as shown and then any number
    // format or fill, all separated by tabs. Sheets are numbered from 1 and shown with their used
    // range.
    QTest::newRow("whole workbook") << QStringList{"xls", "dump", fixture} << 0
                                    << QStringList{"Blad 1: Formules (A1:D5)",
                                                   "A2\ttekst\tZoë Ørsted – 東京",
                                                   "B2\tgetal\t12,5\topmaak=0.00",
                                                   "C2\tdatum\t29-02-2024\topmaak=dd\\-mm\\-yyyy",
                                                   "D4\tlogisch\tWAAR",
                                                   "A5\ttekst\tgeel\tvulling=6",
                                                   "D5\tfout\t#DIV/0!",
                                                   "Blad 2: Leeg (leeg)"}
                                    << QString();
    QTest::newRow("sheet by number") << QStringList{"xls", "dump", fixture, "--sheet", "2"} << 0
                                     << QStringList{"Blad 2: Leeg (leeg)"} << QString();
    // The option may come before the file, and the name formules in lower case still finds the
    // sheet Formules.
    QTest::newRow("sheet by name") << QStringList{"xls", "dump", "--sheet", "formules", fixture}
                                   << 0 << QStringList{"Blad 1: Formules (A1:D5)"} << QString();
    QTest::newRow("no such sheet") << QStringList{"xls", "dump", fixture, "--sheet", "3"} << 1
                                   << QStringList{} << "geen blad 3";
    QTest::newRow("not a workbook")
        << QStringList{"xls", "dump",
                       testsupport::dataDir() + "/spreadsheet/libreoffice-source.fods"}
        << 1 << QStringList{} << "geen geldig Excel-bestand";
    // Without a file the program exits with 2 and prints a usage text, while a sheet or file it
    // cannot use gives exit 1.
    QTest::newRow("no file") << QStringList{"xls", "dump"} << 2 << QStringList{} << "Gebruik";
}

void TestXlsDump::dump()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QStringList, outLines);
    QFETCH(QString, errContains);
    QProcess cli;
    // TOLVANE_CLI is a path set when building. QProcess runs the program without a shell and
    // passes each argument as it is, so a path with spaces needs no quoting.
    cli.start(QStringLiteral(TOLVANE_CLI), args);
    QVERIFY(cli.waitForFinished(60000));
    const QString out = QString::fromUtf8(cli.readAllStandardOutput());
    const QString err = QString::fromUtf8(cli.readAllStandardError());
    QCOMPARE(cli.exitCode(), exitCode);
    const QStringList lines = out.split(u'\n');
    for (const QString& line : outLines)
        QVERIFY2(lines.contains(line), qPrintable(line + "\n---\n" + out));
    if (!errContains.isEmpty())
        QVERIFY2(err.contains(errContains), qPrintable(err));
    // Only the sheet asked for.
    if (args.contains("--sheet") && exitCode == 0)
        QCOMPARE(out.count(QStringLiteral("Blad ")), 1);
}

QTEST_GUILESS_MAIN(TestXlsDump)
#include "test_xlsdump.moc"
