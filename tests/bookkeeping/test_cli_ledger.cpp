/*
 * Runs the command-line tool as a child process against a scratch database and judges each step by
 * its exit status and the text it prints. Each test writes an ini for its scratch database into
 * m_ini, and cli() passes that file and the source folder before the test's own arguments on every
 * run. The tests treat status 0 as success, 1 as a refused operation and 2 as wrong use. Steps
 * that need data the tool cannot make are done through a separate Database connection, opened only
 * while no tool runs and closed before the next one.
 */
#include "LedgerTestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

using testsupport::ScratchDatabase;

// tolvane-cli ledger and invoices, as a treasurer runs them without the windows.
class TestCliLedger : public QObject
{
    Q_OBJECT
private slots:
    void aYearFromTheCommandLine();
    void invoiceRunFromTheCommandLine();
    void wrongUse_data();
    void wrongUse();

private:
    // Outcome of one run. status stays -1, with empty output, when the tool never started or did
    // not exit normally, so it can match none of the expected 0, 1 or 2.
    struct Run
    {
        int status = -1;
        QString out;
        QString err;
    };
    Run cli(const QStringList& args);
    QString m_ini;
};

TestCliLedger::Run TestCliLedger::cli(const QStringList& args)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Leak detection is off in the child so a leak report at exit cannot change the exit code or
    // the error text the tests compare.
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    p.setProcessEnvironment(env);
    // The tool's path comes from the TOLVANE_CLI macro. The installation folder and the ini always
    // come before the test's arguments.
    p.start(QStringLiteral(TOLVANE_CLI),
            QStringList{QStringLiteral("--installation"), testsupport::sourceDir(),
                        QStringLiteral("--ini"), m_ini} +
                args);
    if (!p.waitForStarted())
        return {};
    // Standard input gets end-of-file at once, so any prompt finds no answer. That is why a delete
    // or reverse without --yes fails with status 1 below.
    p.closeWriteChannel();
    // Waits up to two minutes for the run to end.
    p.waitForFinished(120000);
    // A crash is reported as -1 rather than as its exit code.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

void TestCliLedger::aYearFromTheCommandLine()
{
    ScratchDatabase db;
    REQUIRE_SCRATCH(db);
    // Made before the year closing and reset, which write a backup; reset prints the name of a
    // .fbk file.
    QDir().mkpath(db.folder() + QStringLiteral("/backup"));
    m_ini = db.writeIni();
    // Prints the tool's error text when a step fails, so the log shows why.
    auto ok = [](const Run& r) {
        if (r.status != 0)
            qWarning("%s", qPrintable(r.err));
        return r.status == 0;
    };

    Run r = cli({"ledger", "accounts", "list"});
    QVERIFY(ok(r));
    QVERIFY(r.out.contains(QStringLiteral("1300")));
    QVERIFY(r.out.contains(QStringLiteral("Debiteuren")));
    // Added as " 0450". The next add of "450" is refused as already existing, which shows the
    // number is stored as 450.
    QVERIFY(ok(
        cli({"ledger", "accounts", "add", " 0450", "--description", "Sponsoring", "--type", "O"})));
    r = cli({"ledger", "accounts", "add", "450", "--description", "Nog eens"});
    QCOMPARE(r.status, 1);
    QVERIFY(r.err.contains(QStringLiteral("bestaat al")));
    QVERIFY(ok(cli({"ledger", "accounts", "change", "450", "--description", "Sponsorinkomsten",
                    "--group", "20"})));
    // Changing the kind of an existing account is refused with status 1.
    QCOMPARE(cli({"ledger", "accounts", "change", "450", "--kind", "B"}).status, 1);
    // The debtors account is refused as in use even with --yes.
    r = cli({"ledger", "accounts", "delete", "1300", "--yes"});
    QCOMPARE(r.status, 1);
    QVERIFY(r.err.contains(QStringLiteral("in gebruik")));
    QCOMPARE(cli({"ledger", "accounts", "delete", "450"}).status, 1); // no terminal, no --yes
    QVERIFY(ok(cli({"ledger", "accounts", "delete", "450", "--yes"})));

    // Code 4 can be added and deleted again, while code 0 cannot be deleted.
    QVERIFY(ok(cli(
        {"ledger", "vatcodes", "add", "4", "--description", "Vrijgesteld", "--percentage", "0"})));
    QVERIFY(cli({"ledger", "vatcodes", "list"}).out.contains(QStringLiteral("Vrijgesteld")));
    QCOMPARE(cli({"ledger", "vatcodes", "delete", "0", "--yes"}).status, 1);
    QVERIFY(ok(cli({"ledger", "vatcodes", "delete", "4", "--yes"})));

    // An invoice, made while the tool is not running (an embedded database has one user).
    {
        Database d(QStringLiteral("maker"));
        QVERIFY(d.open(db.where(), db.credentials()));
        TestInvoice inv;
        inv.id = QStringLiteral("12345CLINOTA01");
        inv.base = euros("75.00");
        QVERIFY(addInvoice(d, inv));
        d.close();
        // Clears the procedure cache once the connection is gone, as LedgerFixture's destructor
        // also does.
        procedures::clearCache();
    }
    // Amount and date use the Dutch formats. Paying 30,00 of the 75,00 leaves 45,00 open.
    r = cli({"invoices", "pay", "12345CLINOTA01", "--amount", "30,00", "--date", "01-03-2025",
             "--document", "bk7"});
    QVERIFY(ok(r));
    QVERIFY(r.out.contains(QStringLiteral("openstaand 45,00")));
    r = cli({"ledger", "mutations", "--account", "1300"});
    QVERIFY(ok(r));
    // "|/Nta" marks the invoice posting. The document number typed as "bk7" is listed upper case.
    QVERIFY(r.out.contains(QStringLiteral("|/Nta")));
    QVERIFY(r.out.contains(QStringLiteral("BK7")));
    QVERIFY(r.out.contains(QStringLiteral("75,00")));
    // The payment is dated 01-03-2025, so a listing from 02-03-2025 holds no "|/Bet" line.
    r = cli({"ledger", "mutations", "--from", "02-03-2025"});
    QVERIFY(ok(r));
    QVERIFY(!r.out.contains(QStringLiteral("|/Bet")));
    r = cli({"ledger", "balance"});
    QVERIFY(ok(r));
    // The last non-empty line holds the totals. The 75,00 invoice plus the 30,00 payment gives
    // 105,00 on each side, and the line ends in 0,00.
    const QString total = r.out.split(u'\n', Qt::SkipEmptyParts).last();
    QVERIFY2(total.contains(QStringLiteral("105,00")) &&
                 total.trimmed().endsWith(QStringLiteral("0,00")),
             qPrintable(total));

    // Reversing undoes the payment. Without --yes it fails, and a second reverse is refused
    // because nothing is paid any more.
    QCOMPARE(cli({"invoices", "reverse", "12345CLINOTA01"}).status, 1);
    QVERIFY(ok(cli({"invoices", "reverse", "12345CLINOTA01", "--yes"})));
    r = cli({"invoices", "reverse", "12345CLINOTA01", "--yes"});
    QCOMPARE(r.status, 1);
    QVERIFY(r.err.contains(QStringLiteral("nog niet betaald")));

    QVERIFY(cli({"ledger", "check"}).out.contains(QStringLiteral("Geen fouten")));
    {
        // A total that drifted: the check lists it, prints it and repairs it.
        Database raw(QStringLiteral("drift"));
        QVERIFY(raw.open(db.where(), db.credentials()));
        // Puts 1 on the debit total of 8000 behind the tool's back. The check then exits 1, and
        // its PDF, read back through pdftotext, names 8000 but not 1300. The repair must succeed
        // afterwards.
        QVERIFY(raw.execute({"update DEBIBOEK set DEBET = DEBET + 1 where REKNR = '8000'"}));
        raw.close();
        const QString pdf = db.folder() + QStringLiteral("/consistentie.pdf");
        r = cli({"ledger", "check", "--pdf", pdf});
        QCOMPARE(r.status, 1);
        QProcess text;
        text.start(QStringLiteral("pdftotext"),
                   {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        QVERIFY(text.waitForFinished());
        const QString printed = QString::fromUtf8(text.readAllStandardOutput());
        QVERIFY2(printed.contains(QStringLiteral("CONSISTENTIECONTROLE")), qPrintable(printed));
        QVERIFY(printed.contains(QStringLiteral("Rekeningen waarin fouten zijn gevonden")));
        QVERIFY(printed.contains(QStringLiteral("8000")));
        QVERIFY(!printed.contains(QStringLiteral("1300")));
        QVERIFY(ok(cli({"ledger", "check", "--repair"})));
    }
    // The invoice is partly paid, so deleting it fails. Paying with no amount settles the rest,
    // after which the delete succeeds and paying the removed invoice fails.
    QVERIFY(ok(cli({"invoices", "pay", "12345CLINOTA01", "--amount", "10", "--yes"})));
    r = cli({"invoices", "delete", "12345CLINOTA01", "--yes"});
    QCOMPARE(r.status, 1); // partly paid: not on its own
    QVERIFY(r.err.contains(QStringLiteral("kan niet worden verwijderd")));
    QVERIFY(ok(cli({"invoices", "pay", "12345CLINOTA01", "--yes"})));
    QVERIFY(ok(cli({"invoices", "delete", "12345CLINOTA01", "--yes"})));
    QCOMPARE(cli({"invoices", "pay", "12345CLINOTA01"}).status, 1);

    // Closes the year onto equity account 900. The books must stay whole, and the opening balance
    // postings must be dated 01-01-2026.
    QVERIFY(ok(cli({"ledger", "close-year", "--equity", "900", "--date", "01-01-2026", "--yes"})));
    r = cli({"ledger", "check"});
    QVERIFY(r.out.contains(QStringLiteral("Geen fouten")));
    r = cli({"ledger", "mutations"});
    QVERIFY(r.out.contains(QStringLiteral("Beginbalans")));
    QVERIFY(r.out.contains(QStringLiteral("Resultaat beginbalans")));
    QVERIFY(r.out.contains(QStringLiteral("01-01-2026")));
    // The reset prints the backup it made. Afterwards the mutation listing shows only its total
    // line and no opening balance.
    r = cli({"ledger", "reset", "--yes"});
    QVERIFY(ok(r));
    QVERIFY(r.out.contains(QStringLiteral("Boekhouding is op nul gesteld")));
    QVERIFY(r.out.contains(QStringLiteral(".fbk")));
    r = cli({"ledger", "mutations"});
    QVERIFY(r.out.contains(QStringLiteral("Totaal")));
    QVERIFY(!r.out.contains(QStringLiteral("Beginbalans")));
}

void TestCliLedger::invoiceRunFromTheCommandLine()
{
    ScratchDatabase db;
    REQUIRE_SCRATCH(db);
    QDir().mkpath(db.folder() + QStringLiteral("/backup"));
    m_ini = db.writeIni();
    // Fills the scratch database with 40 generated members before the invoice run.
    Run r = cli({"demo", "--members", "40"});
    QVERIFY2(r.status == 0, qPrintable(r.err));

    // A fixed amount for everybody, by household, with the processing list.
    const QString pdf = db.folder() + QStringLiteral("/verwerking.pdf");
    // One invoice per household for a fixed 12,50, using LIDNR as the reference field, with the
    // processing list written to a PDF.
    r = cli({"invoices", "run", "--fixed", "12,50", "--detail", "Bijdrage", "--short", "Bijdrage",
             "--household", "--ref", "LIDNR", "--list", pdf, "--yes"});
    QVERIFY2(r.status == 0, qPrintable(r.err));
    QVERIFY(r.out.contains(QStringLiteral("Aantal nota's: ")));
    QVERIFY(QFileInfo(pdf).size() > 0);
    Database check(QStringLiteral("controle"));
    QVERIFY(check.open(db.where(), db.credentials()));
    // Households share an invoice, so there are fewer invoices than active members (HISTORIE = 0),
    // one detail line per active member and one payment reference per invoice.
    const int made = countRows(check, "select count(*) from NOTA");
    const int active = countRows(check, "select count(*) from LEDEN where HISTORIE = 0");
    QVERIFY(made > 0 && made < active); // households share an invoice
    QCOMPARE(countRows(check, "select count(*) from NOTAREG"), active);
    QVERIFY(r.out.contains(QStringLiteral("Aantal detailregels: %1").arg(active)));
    QCOMPARE(countRows(check, "select count(*) from KENMERK"), made);
    QCOMPARE(countRows(check, "select count(*) from NOTAREG where REFVELD <> 'LIDNR'"), 0);
    check.close();
    // An unknown reference field is refused before anything happens.
    QCOMPARE(cli({"invoices", "run", "--fixed", "1", "--detail", "x", "--household", "--ref",
                  "NAAM FROM LEDEN", "--yes"})
                 .status,
             1);

    // A hand-made invoice for member 1; listed with its payment reference.
    r = cli({"invoices", "add", "--member", "1", "--amount", "30,00", "--short", "Boete"});
    QVERIFY2(r.status == 0, qPrintable(r.err));
    // The new invoice's id is the second space-separated word of the output and is 14 characters
    // long.
    const QString id = r.out.section(u' ', 1, 1);
    QCOMPARE(id.size(), 14);
    // An amount of 0 is refused.
    QCOMPARE(cli({"invoices", "add", "--member", "1", "--amount", "0", "--short", "x"}).status, 1);
    r = cli({"invoices", "list", "--member", "1", "--open"});
    QVERIFY(r.out.contains(id));
    QVERIFY(r.out.contains(QStringLiteral("Boete")));

    // Count and total over all members, then pay the hand-made one.
    r = cli({"invoices", "count"});
    QVERIFY2(r.status == 0, qPrintable(r.err));
    // The count covers the invoice run's invoices plus the hand-made one. Once paid, it drops out
    // of the open list.
    QVERIFY(r.out.contains(QStringLiteral("Aantal nota's: %1").arg(made + 1)));
    QVERIFY(cli({"invoices", "pay", id, "--yes"}).status == 0);
    QVERIFY(!cli({"invoices", "list", "--member", "1", "--open"}).out.contains(id));
}

// Each row is a command line the tool must reject as wrong use.
void TestCliLedger::wrongUse_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("nothing") << QStringList{"ledger"};
    QTest::newRow("unknown part") << QStringList{"ledger", "boeken"};
    QTest::newRow("unknown option") << QStringList{"ledger", "balance", "--verzin"};
    QTest::newRow("option without value") << QStringList{"ledger", "mutations", "--account"};
    QTest::newRow("closing without equity") << QStringList{"ledger", "close-year", "--yes"};
    QTest::newRow("invoices without id") << QStringList{"invoices", "pay"};
}

void TestCliLedger::wrongUse()
{
    QFETCH(QStringList, args);
    // Points at an ini that does not exist. The test still expects status 2 and the usage text, so
    // these errors are reported without any database.
    m_ini = QStringLiteral("/bestaat/niet/Tolvane.ini");
    const Run r = cli(args);
    QCOMPARE(r.status, 2);
    QVERIFY(r.err.contains(QStringLiteral("Gebruik")));
}

// The tool runs as a separate process, so the test itself needs no windows.
QTEST_GUILESS_MAIN(TestCliLedger)
#include "test_cli_ledger.moc"
