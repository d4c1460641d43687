/*
 * End-to-end tests of the command-line program, each call run as its own process with --ini
 * pointing at a scratch database's ini file. Every test checks the exit code and the text on
 * standard output or error. Exit 0 means success. Exit 1 means refused input or a failed lookup,
 * with the message on stderr. Exit 2 means an unknown table, setting or option, an unparsable
 * value, or options that don't fit together. contributionListing first writes members directly
 * into the database, then checks the computed amounts and a PDF read back with pdftotext.
 */
#include "core/Database.h"
#include "core/IniFile.h"
#include "core/Money.h"
#include "members/MemberWriter.h"
#include "tests/members/MemberTestSupport.h"
#include "tests/support/ScratchDatabase.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <tuple>

using testsupport::ScratchDatabase;

// tolvane-cli codes, organisation and contribution, as a treasurer runs them.
class TestCliSettings : public QObject
{
    Q_OBJECT
private slots:
    void codeTables();
    void organisation();
    void contributionListing();

private:
    struct Run
    {
        // -1 stays when the process could not be started, so such a run fails every exit-code
        // check.
        int exitCode = -1;
        QString out;
        QString err;
    };
    Run cli(const QString& ini, const QStringList& args);
};

TestCliSettings::Run TestCliSettings::cli(const QString& ini, const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral(TOLVANE_CLI), QStringList{QStringLiteral("--ini"), ini} + args);
    if (!p.waitForStarted())
        return {};
    // Closing stdin answers any confirmation question with end of input, which the program takes
    // as no.
    p.closeWriteChannel();
    // Waits up to two minutes; the output is read whether the program finished or not.
    p.waitForFinished(120000);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

void TestCliSettings::codeTables()
{
    ScratchDatabase db;
    REQUIRE_SCRATCH(db);
    const QString ini = db.writeIni();
    const QString codes = QStringLiteral("codes");

    // Amounts use a decimal comma: SEN gets 120,00 and 25.
    Run r = cli(ini, {codes, QStringLiteral("amountcodes"), QStringLiteral("add"),
                      QStringLiteral("SEN"), QStringLiteral("120,00"), QStringLiteral("25")});
    QCOMPARE(r.exitCode, 0);
    // A second SEN is refused as already existing, with exit 1.
    r = cli(ini, {codes, QStringLiteral("amountcodes"), QStringLiteral("add"),
                  QStringLiteral("SEN"), QStringLiteral("99")});
    QCOMPARE(r.exitCode, 1);
    QVERIFY(r.err.contains(QStringLiteral("Dit gegeven bestaat al.")));
    r = cli(ini, {codes, QStringLiteral("agegroups"), QStringLiteral("add"), QStringLiteral("-3")});
    QCOMPARE(r.exitCode, 1);
    QVERIFY(r.err.contains(QStringLiteral("<negatief> is geen geldig getal.")));
    // The code is found when typed as "sen", renamed to SENIOR and its amount changed to 130; the
    // second figure, 25, stays.
    r = cli(ini, {codes, QStringLiteral("amountcodes"), QStringLiteral("change"),
                  QStringLiteral("sen"), QStringLiteral("SENIOR"), QStringLiteral("130")});
    QCOMPARE(r.exitCode, 0);
    r = cli(ini, {codes, QStringLiteral("amountcodes"), QStringLiteral("list")});
    QCOMPARE(r.exitCode, 0);
    // The output is a header line plus one line per code.
    const QStringList lines = r.out.split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 2);
    QVERIFY(lines[0].startsWith(QStringLiteral("Bedragcode")));
    QVERIFY(lines[1].startsWith(QStringLiteral("SENIOR")));
    QVERIFY(lines[1].contains(QStringLiteral("130,00")));
    QVERIFY(lines[1].contains(QStringLiteral("25,00")));

    // Deleting asks; without --yes the answer is no.
    r = cli(ini, {codes, QStringLiteral("amountcodes"), QStringLiteral("delete"),
                  QStringLiteral("SENIOR")});
    // Without --yes the question reads end of input, so nothing is deleted and the exit code is 1.
    QCOMPARE(r.exitCode, 1);
    QVERIFY(r.err.contains(QStringLiteral("ook bij alle leden verwijderd")));
    r = cli(ini, {QStringLiteral("--yes"), codes, QStringLiteral("amountcodes"),
                  QStringLiteral("delete"), QStringLiteral("SENIOR")});
    QCOMPARE(r.exitCode, 0);
    r = cli(ini, {codes, QStringLiteral("amountcodes"), QStringLiteral("list")});
    // After the deletion only the header line is left.
    QCOMPARE(r.out.split(u'\n', Qt::SkipEmptyParts).size(), 1);

    r = cli(ini, {codes, QStringLiteral("countries"), QStringLiteral("list")});
    QCOMPARE(r.exitCode, 0);
    QVERIFY(r.out.contains(QStringLiteral("NL")));
    r = cli(ini, {codes, QStringLiteral("planeten"), QStringLiteral("list")});
    // An unknown table is a usage error, exit 2.
    QCOMPARE(r.exitCode, 2);
}

void TestCliSettings::organisation()
{
    ScratchDatabase db;
    REQUIRE_SCRATCH(db);
    const QString ini = db.writeIni();
    const QString org = QStringLiteral("organisation");

    // 25 characters are one more than the 24 allowed for plaats.
    Run r = cli(ini, {org, QStringLiteral("set"), QStringLiteral("plaats"), QString(25, u'a')});
    QCOMPARE(r.exitCode, 1);
    QVERIFY(r.err.contains(QStringLiteral("mag niet meer dan 24 tekens bevatten")));
    r = cli(ini, {org, QStringLiteral("set"), QStringLiteral("plaats"), QStringLiteral("Zeist")});
    QCOMPARE(r.exitCode, 0);
    // The ini file is read back directly: plaats is stored as VestigingsPlaats in section
    // Vereniging.
    IniFile file(ini);
    QVERIFY(file.load());
    QCOMPARE(file.value(QStringLiteral("Vereniging"), QStringLiteral("VestigingsPlaats")),
             QStringLiteral("Zeist"));
    // The dash is accepted here and is gone in show, which prints 12345.
    r = cli(ini, {org, QStringLiteral("set"), QStringLiteral("VerenigingsNr"),
                  QStringLiteral("12-345")});
    QCOMPARE(r.exitCode, 0);
    r = cli(ini, {org, QStringLiteral("set"), QStringLiteral("credid"),
                  QStringLiteral("NL00ZZZ999999999999")});
    // Both credid and reknrlic values are refused with exit 1.
    QCOMPARE(r.exitCode, 1);
    QVERIFY(r.err.contains(QStringLiteral("ongeldig")));
    r = cli(ini, {org, QStringLiteral("set"), QStringLiteral("reknrlic"),
                  QStringLiteral("NL91ABNA0417164301")});
    QCOMPARE(r.exitCode, 1);
    QVERIFY(r.err.contains(QStringLiteral("geen geldig IBAN")));
    r = cli(ini, {org, QStringLiteral("show")});
    QCOMPARE(r.exitCode, 0);
    QVERIFY(
        r.out.contains(QRegularExpression(QStringLiteral("VerenigingsNr +Ver\\.nr\\. +12345"))));
    QVERIFY(r.out.contains(QRegularExpression(QStringLiteral("Plaats +Vestigingsplaats +Zeist"))));
    r = cli(ini, {org, QStringLiteral("set"), QStringLiteral("kleur"), QStringLiteral("rood")});
    // An unknown setting name is a usage error, exit 2.
    QCOMPARE(r.exitCode, 2);
}

void TestCliSettings::contributionListing()
{
    ScratchDatabase scratch;
    REQUIRE_SCRATCH(scratch);
    const QString ini = scratch.writeIni();
    {
        // The preparing connection is closed and destroyed before any program run opens the same
        // database.
        Database db(QStringLiteral("voorbereiding"));
        QVERIFY(db.open(scratch.where(), scratch.credentials()));
        MemberWriter w(db);
        // Three members: 7 with period K, 8 with M and 9 with none. LIDNR is right-justified to
        // ten places.
        for (const auto& [naam, lidnr, bedrag, periode] :
             {std::tuple{"Aap", "7", "20.10", "K"}, std::tuple{"Beer", "8", "24.90", "M"},
              std::tuple{"Cavia", "9", "12.00", ""}}) {
            MemberRecord r = voorbeeldlid(QLatin1String(naam));
            r.setValue(QStringLiteral("LIDNR"), QString::fromLatin1(lidnr).rightJustified(10));
            r.setValue(QStringLiteral("STRAAT"), QLatin1String(naam));
            r.setValue(QStringLiteral("CONTRIBUTIE"),
                       Money::fromDecimalString(QString::fromLatin1(bedrag))->toVariant());
            r.setValue(QStringLiteral("BETAALPER"), QLatin1String(periode));
            QVERIFY(w.insert(r).ok());
        }
        db.close();
    }
    // A surcharge of 1,00 is added per line. Member 8's 2,08 without it becomes 3,08, and 6,02 +
    // 3,08 gives the total of 9,10.
    Run r = cli(ini, {QStringLiteral("contribution"), QStringLiteral("--surcharge"),
                      QStringLiteral("1,00")});
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(r.out.contains(QRegularExpression(QStringLiteral(
                 "\\n +7  Aap, J. van +K +6,02 +0,00  Bedrag uit veld CONTRIBUTIE"))),
             qPrintable(r.out));
    QVERIFY(r.out.contains(QRegularExpression(QStringLiteral("\\n +8  Beer, J. van +M +3,08"))));
    QVERIFY(r.out.contains(QStringLiteral("Totaal: 2 regels, bedrag 9,10, inschrijfgeld 0,00, "
                                          "samen 9,10")));
    // Member 9 has no payment period, so it is counted as skipped and named by its number.
    QVERIFY(r.out.contains(QStringLiteral("Overgeslagen zonder betaalperiode: 1 (9)")));

    // Only member 8 and only period M, without a surcharge: one line of 2,08.
    r = cli(ini, {QStringLiteral("contribution"), QStringLiteral("--member"), QStringLiteral("8"),
                  QStringLiteral("--periods"), QStringLiteral("M")});
    QCOMPARE(r.exitCode, 0);
    QVERIFY(r.out.contains(QStringLiteral("Totaal: 1 regels, bedrag 2,08")));
    r = cli(ini,
            {QStringLiteral("contribution"), QStringLiteral("--member"), QStringLiteral("99")});
    // A member number that does not exist fails with exit 1, and so does an unknown period.
    QCOMPARE(r.exitCode, 1);
    r = cli(ini,
            {QStringLiteral("contribution"), QStringLiteral("--periods"), QStringLiteral("Z")});
    QCOMPARE(r.exitCode, 1);
    QVERIFY(r.err.contains(QStringLiteral("Z is geen betaalperiode")));
    r = cli(ini, {QStringLiteral("contribution"), QStringLiteral("--age-date"),
                  QStringLiteral("morgen")});
    // A date that cannot be parsed is a usage error, exit 2.
    QCOMPARE(r.exitCode, 2);
    r = cli(ini, {QStringLiteral("contribution"), QStringLiteral("--overview")});
    QCOMPARE(r.exitCode, 0);
    QVERIFY(r.out.startsWith(QStringLiteral("CONTRIBUTIEOVERZICHT")));
    // The printed overview, as the menu command shows it.
    QCOMPARE(
        cli(ini, {QStringLiteral("codes"), QStringLiteral("amountcodes"), QStringLiteral("add"),
                  QStringLiteral("SEN"), QStringLiteral("120,00"), QStringLiteral("25")})
            .exitCode,
        0);
    // The PDF is written next to the ini file. The SEN amount code added just before gives the
    // overview a 120,00 line to find.
    const QString pdf = QDir(QFileInfo(ini).absolutePath()).filePath(QStringLiteral("ov.pdf"));
    r = cli(ini, {QStringLiteral("contribution"), QStringLiteral("--overview"),
                  QStringLiteral("--pdf"), pdf});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QVERIFY(r.out.contains(QStringLiteral("pagina's geschreven")));
    QProcess text;
    // pdftotext must be on the path; "-" sends its text to standard output.
    text.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    QVERIFY(text.waitForFinished());
    const QString printed = QString::fromUtf8(text.readAllStandardOutput());
    QVERIFY2(printed.contains(QStringLiteral("CONTRIBUTIEOVERZICHT")), qPrintable(printed));
    QVERIFY(printed.contains(QStringLiteral("120,00")));
    r = cli(ini, {QStringLiteral("contribution"), QStringLiteral("--pdf"), pdf});
    // --pdf without --overview is a usage error, exit 2.
    QCOMPARE(r.exitCode, 2);
}

QTEST_GUILESS_MAIN(TestCliSettings)
#include "test_cli_settings.moc"
