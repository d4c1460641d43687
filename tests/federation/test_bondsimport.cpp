/*
 * Drives federation::importeer and federation::werkLidBij against a scratch database seeded with
 * three members, each found in a different way. Jansen is found by member number, Bakker by
 * federation number, and Visser only by name, address, sex and date of birth. Each test writes a
 * tab-separated return file in Windows-1252 built by retourregel and imports it. It then checks
 * the report counts, the log written beside the file and the member columns afterwards. The
 * data-driven regels test feeds one line per row; the others cover household recalculation after
 * an address change, a line that confirms stored data, and a file with mixed lines.
 */
#include "FederationTestSupport.h"

#include "core/Clock.h"
#include "core/Windows1252.h"
#include "federation/Bondsimport.h"

#include <QFile>
#include <QTemporaryDir>

using namespace federatietest;

// The return file against a database: which member each line finds, what it changes, and what
// goes to the log.
class TestBondsimport : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void regels_data();
    void regels();
    void adreswijzigingHerberekentHuishoudens();
    void bevestigdeGegevensZijnGeenWijziging();
    void bestandEnLog();

private:
    std::unique_ptr<MemberFixture> f;
    std::unique_ptr<QTemporaryDir> map;
    // Record ids of the three seeded members, keyed by surname.
    QHash<QString, qint32> ids;
    // Seeds the three members; init calls it so every test and row starts from the same data.
    void vulLeden();
};

namespace {

// The 23 fields of a line about Jansen as the federation has him; `wijzig` sets fields by
// number (from 1).
QString retourregel(const QHash<int, QString>& wijzig = {})
{
    // Field 2 is the federation number, 4 the surname, 19 the date of birth as ddMMyyyy and 23 the
    // member number; the rows below set the other positions as needed.
    QStringList v = {"01234",    "12345679",    "2", "Jansen",     "Jan",    "",
                     "J.",       "Dorpsstraat", "7", "",           "3702AB", "ZEIST",
                     "NL",       "0301111111",  "",  "0612345678", "",       "1",
                     "05031970", "7",           "8", "123000007",  "1"};
    // Keys are 1-based, so {23, "999"} replaces the last field, v[22].
    for (auto it = wijzig.cbegin(); it != wijzig.cend(); ++it)
        v[it.key() - 1] = it.value();
    // Joined with tabs and without a line end; callers add CR LF when writing.
    return v.join(u'\t');
}

} // namespace

void TestBondsimport::init()
{
    f = std::make_unique<MemberFixture>();
    REQUIRE_SCRATCH(f->scratch);
    QVERIFY(f->open().ok());
    map = std::make_unique<QTemporaryDir>();
    // Fixes today, so a birth date one day later counts as in the future.
    Clock::setFixed(QDateTime(QDate(2024, 3, 1), QTime(10, 0)));
    vulLeden();
}

void TestBondsimport::cleanup()
{
    Clock::reset();
    f.reset();
}

void TestBondsimport::vulLeden()
{
    ids.clear();
    // Jansen: member number 1, federation number 12345679.
    ids["Jansen"] = voegToe(f->db, bondslid("Jansen", "1"), 0);
    // Bakker: no member number, federation number 10000003.
    MemberRecord bakker = bondslid("Bakker", "", 10000003);
    // Ten spaces make the member number blank, so only the federation number can find Bakker.
    bakker.setValue("LIDNR", QString(10, u' '));
    // Stored with a space, while the return lines give postcodes without one.
    bakker.setValue("POSTCODE", QStringLiteral("1234 AB"));
    bakker.setValue("HUISNUMMER", 5);
    ids["Bakker"] = voegToe(f->db, bakker, 0);
    // Visser: new, known only by name, address, sex and date of birth.
    MemberRecord visser = bondslid("Visser", "", QVariant());
    visser.setValue("LIDNR", QString(10, u' '));
    visser.setValue("VOORLETTERS", QStringLiteral("A."));
    visser.setValue("POSTCODE", QStringLiteral("9999 ZZ"));
    visser.setValue("HUISNUMMER", 1);
    visser.setValue("TOEVOEGING", QStringLiteral("b"));
    // Stored as V, while the matching line gives sex as 2 in field 18.
    visser.setValue("GESLACHT", QStringLiteral("V"));
    visser.setValue("GEBOREN", QDate(1990, 12, 31));
    // Status 1, unlike the others at 0.
    ids["Visser"] = voegToe(f->db, visser, 1);
    QVERIFY(ids.value("Jansen") && ids.value("Bakker") && ids.value("Visser"));
}

void TestBondsimport::regels_data()
{
    QTest::addColumn<QString>("regel");
    QTest::addColumn<QString>("lid");  // the member changed, empty for none
    QTest::addColumn<QString>("veld"); // a column of that member after the import
    QTest::addColumn<QVariant>("waarde");
    QTest::addColumn<QString>("log"); // what the log says after the line, empty for nothing

    // The default line finds Jansen through member number 1 in field 23 and moves him to
    // Dorpsstraat.
    QTest::newRow("op lidnummer") << retourregel() << "Jansen"
                                  << "STRAAT" << QVariant("Dorpsstraat") << "";
    // With field 3 set to 1, the unknown member number matches nobody and the line is logged as
    // lid onbekend.
    QTest::newRow("onbekend lidnummer bij aanmelding") << retourregel({{23, "999"}, {3, "1"}}) << ""
                                                       << "" << QVariant() << "lid onbekend";
    // Without a member number, federation number 10000003 finds Bakker, who takes the mobile
    // number from field 16.
    QTest::newRow("op bondsnummer bij wijziging")
        << retourregel({{2, "10000003"}, {23, ""}, {4, "Bakker"}}) << "Bakker"
        << "TELMOBIEL" << QVariant("0612345678") << "";
    // The same federation number with field 3 set to 1 finds nobody.
    QTest::newRow("niet op bondsnummer bij aanmelding")
        << retourregel({{2, "10000003"}, {3, "1"}, {23, ""}}) << ""
        << "" << QVariant() << "lid onbekend";
    // Visser has no numbers, and these fields together find her: surname, initials, postcode
    // without space, house number, addition, sex 2 and date of birth. Her EXTRA7 then takes the
    // federation number from field 2.
    QTest::newRow("op naam en adres") << retourregel({{2, "23456787"},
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
    // The same fields without a date of birth are not enough to match.
    QTest::newRow("naam en adres zonder geboortedatum") << retourregel({{2, ""},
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
    // Neither member number 77 nor federation number 23456795 exists.
    QTest::newRow("onbekend") << retourregel({{23, "77"}, {2, "23456795"}}) << ""
                              << "" << QVariant() << "lid onbekend";
    // Only the first 20 fields are given, and the log names both counts.
    QTest::newRow("korte regel") << retourregel().section(u'\t', 0, 19) << ""
                                 << "" << QVariant() << "regel heeft 20 velden in plaats van 23";
    // Dates must be ddMMyyyy; an ISO date is logged with its text.
    QTest::newRow("onleesbare datum") << retourregel({{19, "1970-03-05"}}) << ""
                                      << "" << QVariant() << "geboortedatum onleesbaar: 1970-03-05";
    // One day after the fixed clock.
    QTest::newRow("datum in de toekomst")
        << retourregel({{19, "02032024"}}) << ""
        << "" << QVariant() << "Geboortedatum ligt in de toekomst!";
    // A landline number in the mobile field leaves TELMOBIEL empty.
    QTest::newRow("vaste telefoon wordt geen mobiel")
        << retourregel({{16, "0201234567"}}) << "Jansen"
        << "TELMOBIEL" << QVariant(QString()) << "";
    // The surname Jansen carries no prefix, so TUSSENVOEGSEL ends up empty.
    QTest::newRow("achternaam zonder tussenvoegsel wist het tussenvoegsel")
        << retourregel() << "Jansen"
        << "TUSSENVOEGSEL" << QVariant(QString()) << "";
    // House number 7 and addition bis are joined with a hyphen into NUMMER.
    QTest::newRow("huisnummer met toevoeging") << retourregel({{10, "bis"}}) << "Jansen"
                                               << "NUMMER" << QVariant("7-bis") << "";
    // 3702AB from the line is stored as 3702 AB.
    QTest::newRow("postcode met spatie") << retourregel() << "Jansen"
                                         << "POSTCODE" << QVariant("3702 AB") << "";
    // Empty street, number, postcode and city keep Jansen's Kerkstraat.
    QTest::newRow("lege velden veranderen niets")
        << retourregel({{8, ""}, {9, ""}, {11, ""}, {12, ""}}) << "Jansen"
        << "STRAAT" << QVariant("Kerkstraat") << "";
    // EXTRA3 takes the 7 from field 20.
    QTest::newRow("geslacht en sterkten") << retourregel() << "Jansen"
                                          << "EXTRA3" << QVariant("7") << "";
    // An applied change marks the member 12.
    QTest::newRow("wijziging krijgt status 12") << retourregel() << "Jansen"
                                                << "GEWIJZIGD" << QVariant(12) << "";
}

void TestBondsimport::regels()
{
    QFETCH(QString, regel);
    QFETCH(QString, lid);
    QFETCH(QString, veld);
    QFETCH(QVariant, waarde);
    QFETCH(QString, log);

    // The log is expected beside this file as RetLog01234.txt.
    const QString bestand = map->filePath("Ret01234.txt");
    QFile file(bestand);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(cp1252::encode(regel) + "\r\n");
    file.close();

    const auto verslag = federation::importeer(f->db, bestand, QStringLiteral("01234"));
    QVERIFY(verslag.ok());
    // Each row holds one line: a match gives 1 processed, anything else 1 rejected.
    QCOMPARE(verslag->verwerkt, lid.isEmpty() ? 0 : 1);
    QCOMPARE(verslag->afgekeurd, lid.isEmpty() ? 1 : 0);
    QCOMPARE(verslag->logbestand, map->filePath("RetLog01234.txt"));
    QFile logfile(verslag->logbestand);
    QVERIFY(logfile.open(QIODevice::ReadOnly));
    const QString logtekst = cp1252::decode(logfile.readAll());
    // The log repeats the rejected line with its message appended directly and a CR LF.
    if (log.isEmpty())
        QCOMPARE(logtekst, QString());
    else
        QCOMPARE(logtekst, regel + log + QStringLiteral("\r\n"));

    // For rejected rows, no member may have taken the line's Dorpsstraat with status 11 or 12.
    if (lid.isEmpty()) {
        // Nobody changed.
        QCOMPARE(f->db
                     .selectValue({"select count(*) from LEDEN where GEWIJZIGD in (12, 11) and "
                                   "STRAAT = 'Dorpsstraat'"})
                     ->toInt(),
                 0);
        return;
    }
    const QVariant na = kolom(f->db, ids.value(lid), veld.toLatin1().constData());
    // Strings are compared as text and anything else as a number, so an integer column matches
    // QVariant(12) whatever its stored type.
    if (waarde.typeId() == QMetaType::QString)
        QCOMPARE(na.toString(), waarde.toString());
    else
        QCOMPARE(na.toLongLong(), waarde.toLongLong());
}

void TestBondsimport::adreswijzigingHerberekentHuishoudens()
{
    // Jansen shares Kerkstraat 12 with his partner; the federation has him at Dorpsstraat 7,
    // where De Vries lives alone.
    MemberRecord partner = voorbeeldlid("Jansen-Smit");
    partner.setValue("GEBOREN", QDate(1960, 1, 1));
    const qint32 partnerId = voegToe(f->db, partner, 0);
    MemberRecord buur = voorbeeldlid("De Vries");
    buur.setValue("STRAAT", QStringLiteral("Dorpsstraat"));
    buur.setValue("HUISNUMMER", 7);
    buur.setValue("POSTCODE", QStringLiteral("3702 AB"));
    buur.setValue("GEBOREN", QDate(1950, 1, 1));
    const qint32 buurId = voegToe(f->db, buur, 0);
    // Sets the starting household flags: the partner shares with Jansen, the neighbour lives
    // alone.
    for (const auto& adres : {members::bewonersadresVan(partner), members::bewonersadresVan(buur)})
        QVERIFY(members::herberekenbewoners(f->db, adres).ok());
    // -1 marks a shared address, 0 a resident living alone.
    QCOMPARE(kolom(f->db, partnerId, "MEDEBEW").toInt(), -1);
    QCOMPARE(kolom(f->db, buurId, "MEDEBEW").toInt(), 0);

    MemberWriter writer(f->db);
    // Parses one line the way the import would, without a file.
    const auto regel = TKNLTBImport::lees(retourregel());
    QVERIFY(regel.ok());
    // werkLidBij applies the line to Jansen and returns whether anything changed; the move to
    // Dorpsstraat 7 also recalculates the old and the new address.
    const auto veranderd = federation::werkLidBij(f->db, writer, ids.value("Jansen"), *regel);
    QVERIFY(veranderd.ok());
    QVERIFY(*veranderd);

    // The partner stays behind alone; the neighbour now shares his address, and is its main
    // resident as the older of the two.
    QCOMPARE(kolom(f->db, partnerId, "MEDEBEW").toInt(), 0);
    QCOMPARE(kolom(f->db, partnerId, "HOOFDBEW").toInt(), -1);
    QCOMPARE(kolom(f->db, buurId, "MEDEBEW").toInt(), -1);
    QCOMPARE(kolom(f->db, buurId, "HOOFDBEW").toInt(), -1);
    QCOMPARE(kolom(f->db, ids.value("Jansen"), "MEDEBEW").toInt(), -1);
    // Jansen, born later than De Vries, is a co-resident but not the main one.
    QCOMPARE(kolom(f->db, ids.value("Jansen"), "HOOFDBEW").toInt(), 0);
}

void TestBondsimport::bevestigdeGegevensZijnGeenWijziging()
{
    MemberWriter writer(f->db);
    const auto eerste = TKNLTBImport::lees(retourregel());
    QVERIFY(eerste.ok());
    // The first application changes Jansen.
    QVERIFY(*federation::werkLidBij(f->db, writer, ids.value("Jansen"), *eerste));
    // Resets the status to 0, so any change from the second application would show.
    QVERIFY(
        f->db.execute({"update LEDEN set GEWIJZIGD = 0 where RECORD_ID = ?", {ids.value("Jansen")}})
            .ok());
    // The same line again changes nothing, so nothing is reported back to the federation.
    const auto nogmaals = federation::werkLidBij(f->db, writer, ids.value("Jansen"), *eerste);
    QVERIFY(nogmaals.ok());
    // The same data again reports no change, and the status stays 0.
    QVERIFY(!*nogmaals);
    QCOMPARE(gewijzigd(f->db, ids.value("Jansen")), 0);
}

void TestBondsimport::bestandEnLog()
{
    // Several lines, blank and short lines between them, CR LF line ends and an accent in
    // Windows-1252.
    const QString bestand = map->filePath("RET01234.TXT");
    QFile file(bestand);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Field 12 with a space and field 5 with ë test the encoding; a blank line follows.
    file.write(cp1252::encode(retourregel({{12, "DEN BOSCH"}, {5, "Zoë"}})) + "\r\n\r\n");
    // A line with a single field.
    file.write("kort\r\n");
    // Unknown by both numbers.
    file.write(cp1252::encode(retourregel({{23, "88"}, {2, "23456795"}, {4, "Onbekend"}})) +
               "\r\n");
    // The last line has no line end and must still be read.
    file.write(cp1252::encode(retourregel({{2, "10000003"}, {23, ""}, {4, "Bakker"}})));
    file.close();
    const auto verslag = federation::importeer(f->db, bestand, QStringLiteral("01234"));
    QVERIFY(verslag.ok());
    // Jansen and Bakker count as processed and the unknown line as rejected, while the blank and
    // one-field lines count neither way, unlike the 20-field line in regels.
    QCOMPARE(verslag->verwerkt, 2);
    QCOMPARE(verslag->afgekeurd, 1);
    QCOMPARE(federation::samenvatting(*verslag),
             QStringLiteral("KNLTB import afgerond. \n2 records verwerkt.\n1 records afgekeurd."));
    // ë survives the Windows-1252 round trip into EXTRANAAM.
    QCOMPARE(kolom(f->db, ids.value("Jansen"), "EXTRANAAM").toString(), QStringLiteral("Zoë"));
    QCOMPARE(kolom(f->db, ids.value("Jansen"), "PLAATS").toString(), QStringLiteral("DEN BOSCH"));

    // A missing file makes the import fail.
    QVERIFY(!federation::importeer(f->db, map->filePath("bestaat-niet.txt"), "01234").ok());
}

QTEST_GUILESS_MAIN(TestBondsimport)
#include "test_bondsimport.moc"
