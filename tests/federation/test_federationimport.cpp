/*
 * Feeds return files to the federation import and checks which member each line finds, what it
 * writes into that member and what the log says. Each file is Windows-1252 text with one
 * tab-separated line per member. Before each test, init fixes the clock and addMembers creates
 * three members found in different ways: Jansen by member number, Bakker only by federation
 * number, and Visser only by name, address, sex and date of birth. lines() writes one data row's
 * line to a file, imports it, and checks the counts, the log text and one column. Other tests call
 * updateMember directly for household recalculation and for repeated data, and fileAndLog covers a
 * whole file with odd lines.
 */
#include "FederationTestSupport.h"

#include "core/Clock.h"
#include "core/Windows1252.h"
#include "federation/FederationImport.h"

#include <QFile>
#include <QTemporaryDir>

using namespace federationtest;

// The return file against a database: which member each line finds, what it changes, and what
// goes to the log.
class TestFederationImport : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void lines_data();
    void lines();
    void addressChangeRecalculatesHouseholds();
    void confirmedDataIsNoChange();
    void fileAndLog();

private:
    std::unique_ptr<MemberFixture> f;
    std::unique_ptr<QTemporaryDir> folder;
    // Record id per last name, filled by addMembers; lines() looks up the member named by the data
    // row here.
    QHash<QString, qint32> ids;
    void addMembers();
};

namespace {

// The 23 fields of a line about Jansen as the federation has him; `wijzig` sets fields by
// number (from 1).
QString returnLine(const QHash<int, QString>& changes = {})
{
    // Field 1 is the association number, 2 Jansen's federation number and 23 his member number 1;
    // field 19 is the birth date as day, month and year without separators. The street Dorpsstraat
    // 7 differs from the register's Kerkstraat, so an update is visible.
    QStringList v = {"01234",    "12345679",    "2", "Jansen",     "Jan",    "",
                     "J.",       "Dorpsstraat", "7", "",           "3702AB", "ZEIST",
                     "NL",       "0301111111",  "",  "0612345678", "",       "1",
                     "05031970", "7",           "8", "123000007",  "1"};
    // Keys count from 1, so key 23 replaces the last of the 23 values.
    for (auto it = changes.cbegin(); it != changes.cend(); ++it)
        v[it.key() - 1] = it.value();
    // Fields are joined by tabs; the caller adds any line end.
    return v.join(u'\t');
}

} // namespace

void TestFederationImport::init()
{
    f = std::make_unique<MemberFixture>();
    REQUIRE_SCRATCH(f->scratch);
    QVERIFY(f->open().ok());
    folder = std::make_unique<QTemporaryDir>();
    // With the clock fixed, a birth date one day after it counts as in the future.
    Clock::setFixed(QDateTime(QDate(2024, 3, 1), QTime(10, 0)));
    addMembers();
}

void TestFederationImport::cleanup()
{
    Clock::reset();
    f.reset();
}

void TestFederationImport::addMembers()
{
    // Cleared so the map holds only ids from this test's database.
    ids.clear();
    // Jansen: member number 1, federation number 12345679.
    ids["Jansen"] = addMember(f->db, federationMember("Jansen", "1"), 0);
    // Bakker: no member number, federation number 10000003.
    MemberRecord bakker = federationMember("Bakker", "", 10000003);
    // A blank ten-character member number leaves the federation number as Bakker's only key.
    bakker.setValue("LIDNR", QString(10, u' '));
    bakker.setValue("POSTCODE", QStringLiteral("1234 AB"));
    bakker.setValue("HUISNUMMER", 5);
    ids["Bakker"] = addMember(f->db, bakker, 0);
    // Visser: new, known only by name, address, sex and date of birth.
    MemberRecord visser = federationMember("Visser", "", QVariant());
    visser.setValue("LIDNR", QString(10, u' '));
    visser.setValue("VOORLETTERS", QStringLiteral("A."));
    visser.setValue("POSTCODE", QStringLiteral("9999 ZZ"));
    visser.setValue("HUISNUMMER", 1);
    visser.setValue("TOEVOEGING", QStringLiteral("b"));
    visser.setValue("GESLACHT", QStringLiteral("V"));
    visser.setValue("GEBOREN", QDate(1990, 12, 31));
    // Visser is stored without a federation number; a matching line writes one into EXTRA7.
    ids["Visser"] = addMember(f->db, visser, 1);
    QVERIFY(ids.value("Jansen") && ids.value("Bakker") && ids.value("Visser"));
}

void TestFederationImport::lines_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("member"); // the member changed, empty for none
    QTest::addColumn<QString>("field");  // a column of that member after the import
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("log"); // what the log says after the line, empty for nothing

    QTest::newRow("op lidnummer") << returnLine() << "Jansen"
                                  << "STRAAT" << QVariant("Dorpsstraat") << "";
    // With field 3 set to 1 and the unknown member number 999, nobody is found and the line is
    // refused.
    QTest::newRow("onbekend lidnummer bij aanmelding") << returnLine({{23, "999"}, {3, "1"}}) << ""
                                                       << "" << QVariant() << "lid onbekend";
    // With field 23 empty and field 3 at its default 2, the federation number finds Bakker.
    QTest::newRow("op bondsnummer bij wijziging")
        << returnLine({{2, "10000003"}, {23, ""}, {4, "Bakker"}}) << "Bakker"
        << "TELMOBIEL" << QVariant("0612345678") << "";
    // The same federation number with field 3 set to 1 finds nobody.
    QTest::newRow("niet op bondsnummer bij aanmelding")
        << returnLine({{2, "10000003"}, {3, "1"}, {23, ""}}) << ""
        << "" << QVariant() << "lid onbekend";
    // Name, initials, postcode, house number, addition, sex 2 and date of birth together find
    // Visser, and the line's federation number lands in EXTRA7.
    QTest::newRow("op naam en adres") << returnLine({{2, "23456787"},
                                                     {3, "1"},
                                                     {23, ""},
                                                     {4, "Visser"},
                                                     {7, "A."},
                                                     {11, "9999ZZ"},
                                                     {9, "1"},
                                                     {10, "b"},
                                                     {18, "2"},
                                                     {19, "31121990"}})
                                      << "Visser"
                                      << "EXTRA7" << QVariant(23456787) << "";
    // Without a date of birth or a federation number, the same data finds no one.
    QTest::newRow("naam en adres zonder geboortedatum") << returnLine({{2, ""},
                                                                       {3, "1"},
                                                                       {23, ""},
                                                                       {4, "Visser"},
                                                                       {7, "A."},
                                                                       {11, "9999ZZ"},
                                                                       {9, "1"},
                                                                       {10, "b"},
                                                                       {18, "2"},
                                                                       {19, ""}})
                                                        << ""
                                                        << "" << QVariant() << "lid onbekend";
    // Neither the member number nor the federation number is known, so the line is refused.
    QTest::newRow("onbekend") << returnLine({{23, "77"}, {2, "23456795"}}) << ""
                              << "" << QVariant() << "lid onbekend";
    // Only the first 20 fields; the log states the count found against the 23 expected.
    QTest::newRow("korte regel") << returnLine().section(u'\t', 0, 19) << ""
                                 << "" << QVariant() << "regel heeft 20 velden in plaats van 23";
    // A date with dashes is not read, and the text is quoted back in the log.
    QTest::newRow("onleesbare datum") << returnLine({{19, "1970-03-05"}}) << ""
                                      << "" << QVariant() << "geboortedatum onleesbaar: 1970-03-05";
    // One day after the fixed clock is in the future, so the line is refused.
    QTest::newRow("datum in de toekomst")
        << returnLine({{19, "02032024"}}) << ""
        << "" << QVariant() << "Geboortedatum ligt in de toekomst!";
    // A landline number in field 16 is not stored as a mobile number, and TELMOBIEL ends up empty.
    QTest::newRow("vaste telefoon wordt geen mobiel")
        << returnLine({{16, "0201234567"}}) << "Jansen"
        << "TELMOBIEL" << QVariant(QString()) << "";
    // The default line carries the bare last name, and TUSSENVOEGSEL ends up empty.
    QTest::newRow("achternaam zonder tussenvoegsel wist het tussenvoegsel")
        << returnLine() << "Jansen"
        << "TUSSENVOEGSEL" << QVariant(QString()) << "";
    // Field 10 is joined to the house number with a hyphen in NUMMER.
    QTest::newRow("huisnummer met toevoeging") << returnLine({{10, "bis"}}) << "Jansen"
                                               << "NUMMER" << QVariant("7-bis") << "";
    // The postcode 3702AB is stored with a space between digits and letters.
    QTest::newRow("postcode met spatie") << returnLine() << "Jansen"
                                         << "POSTCODE" << QVariant("3702 AB") << "";
    // An empty street, number, postcode and town leave the stored address as it was.
    QTest::newRow("lege velden veranderen niets")
        << returnLine({{8, ""}, {9, ""}, {11, ""}, {12, ""}}) << "Jansen"
        << "STRAAT" << QVariant("Kerkstraat") << "";
    // EXTRA3 takes field 20.
    QTest::newRow("geslacht en sterkten") << returnLine() << "Jansen"
                                          << "EXTRA3" << QVariant("7") << "";
    // A change made by the import sets status 12.
    QTest::newRow("wijziging krijgt status 12") << returnLine() << "Jansen"
                                                << "GEWIJZIGD" << QVariant(12) << "";
}

void TestFederationImport::lines()
{
    QFETCH(QString, line);
    QFETCH(QString, member);
    QFETCH(QString, field);
    QFETCH(QVariant, value);
    QFETCH(QString, log);

    const QString path = folder->filePath("Ret01234.txt");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The file holds the single line, encoded as Windows-1252 and ended with CR LF.
    file.write(cp1252::encode(line) + "\r\n");
    file.close();

    // The association number sets the log name, RetLog01234.txt, in the file's folder.
    const auto report = federation::importReturnFile(f->db, path, QStringLiteral("01234"));
    QVERIFY(report.ok());
    // Exactly one of processed and refused is 1, depending on whether the row names a member.
    QCOMPARE(report->processed, member.isEmpty() ? 0 : 1);
    QCOMPARE(report->refused, member.isEmpty() ? 1 : 0);
    QCOMPARE(report->logFile, folder->filePath("RetLog01234.txt"));
    QFile logFile(report->logFile);
    QVERIFY(logFile.open(QIODevice::ReadOnly));
    const QString logText = cp1252::decode(logFile.readAll());
    // A refused line is copied to the log, followed directly by the message and CR LF; an accepted
    // line leaves the log empty.
    if (log.isEmpty())
        QCOMPARE(logText, QString());
    else
        QCOMPARE(logText, line + log + QStringLiteral("\r\n"));

    // For refused rows, no record may have been given Dorpsstraat with status 12 or 11.
    if (member.isEmpty()) {
        // Nobody changed.
        QCOMPARE(f->db
                     .selectValue({"select count(*) from LEDEN where GEWIJZIGD in (12, 11) and "
                                   "STRAAT = 'Dorpsstraat'"})
                     ->toInt(),
                 0);
        return;
    }
    const QVariant after = column(f->db, ids.value(member), field.toLatin1().constData());
    // Expected text compares as strings; any other value compares as a 64-bit integer.
    if (value.typeId() == QMetaType::QString)
        QCOMPARE(after.toString(), value.toString());
    else
        QCOMPARE(after.toLongLong(), value.toLongLong());
}

void TestFederationImport::addressChangeRecalculatesHouseholds()
{
    // Jansen shares Kerkstraat 12 with his partner; the federation has him at Dorpsstraat 7,
    // where De Vries lives alone.
    MemberRecord partner = voorbeeldlid("Jansen-Smit");
    partner.setValue("GEBOREN", QDate(1960, 1, 1));
    const qint32 partnerId = addMember(f->db, partner, 0);
    MemberRecord neighbour = voorbeeldlid("De Vries");
    neighbour.setValue("STRAAT", QStringLiteral("Dorpsstraat"));
    neighbour.setValue("HUISNUMMER", 7);
    neighbour.setValue("POSTCODE", QStringLiteral("3702 AB"));
    neighbour.setValue("GEBOREN", QDate(1950, 1, 1));
    const qint32 neighbourId = addMember(f->db, neighbour, 0);
    // Both addresses are recalculated first, so the household flags start from a known state.
    for (const auto& address :
         {members::bewonersadresVan(partner), members::bewonersadresVan(neighbour)})
        QVERIFY(members::herberekenbewoners(f->db, address).ok());
    // MEDEBEW -1 marks a shared address: the partner shares one with Jansen, while the neighbour
    // lives alone.
    QCOMPARE(column(f->db, partnerId, "MEDEBEW").toInt(), -1);
    QCOMPARE(column(f->db, neighbourId, "MEDEBEW").toInt(), 0);

    MemberWriter writer(f->db);
    // Parses one line as the file import would; updateMember then returns whether anything
    // changed.
    const auto line = TKNLTBImport::read(returnLine());
    QVERIFY(line.ok());
    const auto changed = federation::updateMember(f->db, writer, ids.value("Jansen"), *line);
    QVERIFY(changed.ok());
    QVERIFY(*changed);

    // The partner stays behind alone; the neighbour now shares his address, and is its main
    // resident as the older of the two.
    QCOMPARE(column(f->db, partnerId, "MEDEBEW").toInt(), 0);
    QCOMPARE(column(f->db, partnerId, "HOOFDBEW").toInt(), -1);
    QCOMPARE(column(f->db, neighbourId, "MEDEBEW").toInt(), -1);
    QCOMPARE(column(f->db, neighbourId, "HOOFDBEW").toInt(), -1);
    // Jansen joins the neighbour's address as a co-resident, not as its main resident.
    QCOMPARE(column(f->db, ids.value("Jansen"), "MEDEBEW").toInt(), -1);
    QCOMPARE(column(f->db, ids.value("Jansen"), "HOOFDBEW").toInt(), 0);
}

void TestFederationImport::confirmedDataIsNoChange()
{
    MemberWriter writer(f->db);
    const auto first = TKNLTBImport::read(returnLine());
    QVERIFY(first.ok());
    // The first application changes Jansen; the status is then reset to 0 by hand.
    QVERIFY(*federation::updateMember(f->db, writer, ids.value("Jansen"), *first));
    QVERIFY(
        f->db.execute({"update LEDEN set GEWIJZIGD = 0 where RECORD_ID = ?", {ids.value("Jansen")}})
            .ok());
    // The same line again changes nothing, so nothing is reported back to the federation.
    const auto again = federation::updateMember(f->db, writer, ids.value("Jansen"), *first);
    QVERIFY(again.ok());
    // Identical data yields false, and the status stays 0.
    QVERIFY(!*again);
    QCOMPARE(changeStatus(f->db, ids.value("Jansen")), 0);
}

void TestFederationImport::fileAndLog()
{
    // Several lines, blank and short lines between them, CR LF line ends and an accent in
    // Windows-1252.
    const QString path = folder->filePath("RET01234.TXT");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // An accent in field 5 and a town containing a space, followed by a blank line.
    file.write(cp1252::encode(returnLine({{12, "DEN BOSCH"}, {5, "Zoë"}})) + "\r\n\r\n");
    // A line with a single field.
    file.write("kort\r\n");
    // A line for an unknown member.
    file.write(cp1252::encode(returnLine({{23, "88"}, {2, "23456795"}, {4, "Onbekend"}})) + "\r\n");
    // The last line has no line end; it must still be read, since Bakker is one of the two
    // processed.
    file.write(cp1252::encode(returnLine({{2, "10000003"}, {23, ""}, {4, "Bakker"}})));
    file.close();
    const auto report = federation::importReturnFile(f->db, path, QStringLiteral("01234"));
    QVERIFY(report.ok());
    // Of the four non-blank lines, only Jansen and Bakker are processed and one line is refused.
    QCOMPARE(report->processed, 2);
    QCOMPARE(report->refused, 1);
    QCOMPARE(federation::summary(*report),
             QStringLiteral("KNLTB import afgerond. \n2 records verwerkt.\n1 records afgekeurd."));
    // The ë in field 5 survives the Windows-1252 round trip into EXTRANAAM.
    QCOMPARE(column(f->db, ids.value("Jansen"), "EXTRANAAM").toString(), QStringLiteral("Zoë"));
    QCOMPARE(column(f->db, ids.value("Jansen"), "PLAATS").toString(), QStringLiteral("DEN BOSCH"));

    // A file that does not exist makes the whole import fail.
    QVERIFY(
        !federation::importReturnFile(f->db, folder->filePath("bestaat-niet.txt"), "01234").ok());
}

QTEST_GUILESS_MAIN(TestFederationImport)
#include "test_federationimport.moc"
