/*
 * Checks how the main-resident and co-resident flags (HOOFDBEW, MEDEBEW) are derived for members
 * who share an address. choiceOfMainResident calls members::bewonersstatus on Bewoner lists held
 * in memory. The other tests insert rows through voegToe, which records each new RECORD_ID under
 * the member's name in ids. They then run a database recalculation, for one address, for all
 * addresses or after a move, and read the flags back with status. init builds a fresh fixture for
 * every test and clears ids, so no rows or keys carry over between tests.
 */
#include "MemberTestSupport.h"

#include "core/Procedures.h"
#include "members/Bewoners.h"
#include "members/MemberGenerator.h"
#include "members/MemberWriter.h"

#include <QTest>

// A member of a household table: name, postcode, house number ("" for none), suffix, birth date
// ("" for none), cancellation date ("" for none), HOOFDBEW and HISTORIE before.
struct Huisgenoot
{
    QString naam;
    QString postcode;
    QString huisnummer;
    QString toevoeging;
    QString geboren;
    QString opzeg;
    int hoofdbew = 0;
    // Any nonzero value counts as history, because households normalises it to -1; 1 and -1
    // therefore land in the same household.
    int historie = 0;
};
using Huishouden = QList<Huisgenoot>;
// Name -> "HOOFDBEW/MEDEBEW" after the recalculation.
using Statussen = QMap<QString, QString>;
Q_DECLARE_METATYPE(Huishouden)
Q_DECLARE_METATYPE(Statussen)
Q_DECLARE_METATYPE(QList<members::Bewoner>)

class TestBewoners : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void choiceOfMainResident_data();
    void choiceOfMainResident();
    void households_data();
    void households();
    void onlyTheAddressChanges();
    void wholeDatabase();
    void movingCoResidents();

private:
    std::unique_ptr<MemberFixture> f;
    // Maps a member's name to its RECORD_ID, so names must be unique within a test or a later
    // insert overwrites the earlier key.
    QHash<QString, qint32> ids;
    void voegToe(const Huishouden& leden);
    QString status(const QString& naam);
};

void TestBewoners::init()
{
    f = std::make_unique<MemberFixture>();
    REQUIRE_SCRATCH(f->scratch);
    QVERIFY(f->open().ok());
    ids.clear();
}

void TestBewoners::cleanup()
{
    f.reset();
    // Runs after the fixture is gone, so the next test starts with an empty procedure cache.
    procedures::clearCache();
}

void TestBewoners::voegToe(const Huishouden& leden)
{
    MemberWriter w(f->db);
    for (const Huisgenoot& h : leden) {
        // Starts from the sample member and overrides only the address, dates and status fields;
        // an empty string becomes a null value, not an empty or zero one.
        MemberRecord r = voorbeeldlid(h.naam);
        r.setValue(QStringLiteral("POSTCODE"), h.postcode);
        r.setValue(QStringLiteral("HUISNUMMER"),
                   h.huisnummer.isEmpty() ? QVariant() : QVariant(h.huisnummer.toInt()));
        r.setValue(QStringLiteral("TOEVOEGING"), h.toevoeging);
        r.setValue(QStringLiteral("GEBOREN"),
                   h.geboren.isEmpty() ? QVariant()
                                       : QVariant(QDate::fromString(h.geboren, Qt::ISODate)));
        r.setValue(QStringLiteral("OPZEGDATUM"),
                   h.opzeg.isEmpty() ? QVariant()
                                     : QVariant(QDate::fromString(h.opzeg, Qt::ISODate)));
        // voegToe writes MEDEBEW 0 for each member, so any co-resident flag seen later comes from
        // the recalculation.
        r.setValue(QStringLiteral("HOOFDBEW"), h.hoofdbew);
        r.setValue(QStringLiteral("MEDEBEW"), 0);
        r.setValue(QStringLiteral("HISTORIE"), h.historie);
        QVERIFY2(w.insert(r).ok(), qPrintable(h.naam));
        // RECORD_ID is read from r after w.insert(r), which relies on the insert filling in the
        // key.
        ids.insert(h.naam, r.integer(QStringLiteral("RECORD_ID")));
    }
}

// Returns "?" when the query fails or finds no row, so a missing member fails the comparison;
// otherwise it returns a string such as "-1/0" for a member living alone.
QString TestBewoners::status(const QString& naam)
{
    auto row = f->db.selectFirst(
        {"select HOOFDBEW, MEDEBEW from LEDEN where RECORD_ID = ?", {ids.value(naam)}});
    if (!row || !row->has_value())
        return QStringLiteral("?");
    return QStringLiteral("%1/%2").arg((*row)->value(0).toInt()).arg((*row)->value(1).toInt());
}

void TestBewoners::choiceOfMainResident_data()
{
    using members::Bewoner;
    QTest::addColumn<QList<Bewoner>>("leden");
    QTest::addColumn<int>("historie");
    QTest::addColumn<qint32>("hoofd");
    QTest::addColumn<int>("hoofdbew");

    // Each Bewoner is listed as key, previous HOOFDBEW, a third value that is 0 in every row,
    // cancellation date and birth date. The other columns are the HISTORIE passed in, the key
    // expected as main resident and the HOOFDBEW that key should get.
    const QDate oud(1950, 1, 1);
    const QDate jong(1990, 1, 1);
    // A lone member's earlier choice (-2) falls back to -1. In the next two rows a -3 or -2 on the
    // younger member beats the older current main resident (-1), and the result is -2.
    QTest::newRow("alone keeps no choice") << QList<Bewoner>{{1, -2, 0, {}, jong}} << 0 << 1 << -1;
    QTest::newRow("oldest") << QList<Bewoner>{{1, 0, 0, {}, jong}, {2, 0, 0, {}, oud}} << 0 << 2
                            << -1;
    QTest::newRow("just chosen beats current")
        << QList<Bewoner>{{1, -1, 0, {}, oud}, {2, -3, 0, {}, jong}} << 0 << 2 << -2;
    QTest::newRow("kept choice beats current")
        << QList<Bewoner>{{1, -1, 0, {}, oud}, {2, -2, 0, {}, jong}} << 0 << 2 << -2;
    // A cancelled member loses even a kept choice (-2) to a member who is still active. When all
    // members are cancelled, the earliest cancellation wins: 2020 beats 2021 despite the older
    // birth date.
    QTest::newRow("not cancelled first")
        << QList<Bewoner>{{1, -2, 0, QDate(2020, 1, 1), oud}, {2, 0, 0, {}, jong}} << 0 << 2 << -1;
    QTest::newRow("earliest cancellation when all cancelled")
        << QList<Bewoner>{{1, 0, 0, QDate(2021, 1, 1), oud}, {2, 0, 0, QDate(2020, 1, 1), jong}}
        << 0 << 2 << -1;
    // With HISTORIE -1 the same pair ignores the cancellation dates, and the oldest member, key 1,
    // is chosen.
    QTest::newRow("history ignores cancellations")
        << QList<Bewoner>{{1, 0, 0, QDate(2021, 1, 1), oud}, {2, 0, 0, QDate(2020, 1, 1), jong}}
        << -1 << 1 << -1;
    // A known birth date outranks a null one; with no birth dates at all, the lower key wins, 3
    // over 7.
    QTest::newRow("birth date before none")
        << QList<Bewoner>{{1, 0, 0, {}, {}}, {2, 0, 0, {}, jong}} << 0 << 2 << -1;
    QTest::newRow("no birth dates: lowest key")
        << QList<Bewoner>{{7, 0, 0, {}, {}}, {3, 0, 0, {}, {}}} << 0 << 3 << -1;
}

void TestBewoners::choiceOfMainResident()
{
    QFETCH(QList<members::Bewoner>, leden);
    QFETCH(int, historie);
    QFETCH(qint32, hoofd);
    QFETCH(int, hoofdbew);
    // The result must have as many entries as the input. Each entry has MEDEBEW -1 only when there
    // are two or more members, and only the expected main resident has a nonzero HOOFDBEW.
    const QList<members::Bewonersstatus> s = members::bewonersstatus(leden, historie);
    QCOMPARE(s.size(), leden.size());
    for (const members::Bewonersstatus& b : s) {
        QCOMPARE(b.medebew, leden.size() >= 2 ? -1 : 0);
        QCOMPARE(b.hoofdbew, b.recordId == hoofd ? hoofdbew : 0);
    }
}

void TestBewoners::households_data()
{
    QTest::addColumn<Huishouden>("leden");
    QTest::addColumn<Statussen>("verwacht");

    // Expected values are "HOOFDBEW/MEDEBEW": a household of one ends at -1/0, and a larger
    // household gives every member MEDEBEW -1.
    QTest::newRow("one member") << Huishouden{{"Alleen", "3701 AB", "12", "", "1970-01-01", "", 0}}
                                << Statussen{{"Alleen", "-1/0"}};
    QTest::newRow("two members, the oldest")
        << Huishouden{{"Vader", "3701 AB", "12", "", "1960-05-01", "", 0},
                      {"Kind", "3701 AB", "12", "", "2005-05-01", "", 0}}
        << Statussen{{"Vader", "-1/-1"}, {"Kind", "0/-1"}};
    // Kind enters as main resident (-1) and keeps that role over the older Vader, unlike the
    // previous row, where the older member is chosen.
    QTest::newRow("two members, the current main resident stays")
        << Huishouden{{"Vader", "3701 AB", "12", "", "1960-05-01", "", 0},
                      {"Kind", "3701 AB", "12", "", "2005-05-01", "", -1}}
        << Statussen{{"Vader", "0/-1"}, {"Kind", "-1/-1"}};
    // Opgezegd's choice (-2) is dropped because of the cancellation, and Jongste, already -1,
    // stays main resident over the older Blijft.
    QTest::newRow("one cancelled")
        << Huishouden{{"Opgezegd", "3701 AB", "12", "", "1950-01-01", "2020-06-30", -2},
                      {"Blijft", "3701 AB", "12", "", "1980-01-01", "", 0},
                      {"Jongste", "3701 AB", "12", "", "1995-01-01", "", -1}}
        << Statussen{{"Opgezegd", "0/-1"}, {"Blijft", "0/-1"}, {"Jongste", "-1/-1"}};
    // 's and 'S form one household, in which Twee's -3 becomes -2; Ander has no suffix and so
    // lives alone at the same number.
    QTest::newRow("suffix with an apostrophe, any case")
        << Huishouden{{"Een", "3701 AB", "12", "'s", "1970-01-01", "", 0},
                      {"Twee", "3701 AB", "12", "'S", "1971-01-01", "", -3},
                      {"Ander", "3701 AB", "12", "", "1960-01-01", "", 0}}
        << Statussen{{"Een", "0/-1"}, {"Twee", "-2/-1"}, {"Ander", "-1/0"}};
    // Members without a house number each end as their own main resident, so a null number does
    // not group them.
    QTest::newRow("no house number")
        << Huishouden{{"Hoeve1", "3701 AB", "", "", "1970-01-01", "", 0},
                      {"Hoeve2", "3701 AB", "", "", "1975-01-01", "", 0}}
        << Statussen{{"Hoeve1", "-1/0"}, {"Hoeve2", "-1/0"}};
    // HISTORIE splits the address: Actief lives alone, while Oud (-1) and Ouder (1) share the
    // history household, where the older Ouder becomes main resident.
    QTest::newRow("history is another household")
        << Huishouden{{"Actief", "3701 AB", "12", "", "1970-01-01", "", 0, 0},
                      {"Oud", "3701 AB", "12", "", "1940-01-01", "2000-01-01", 0, -1},
                      {"Ouder", "3701 AB", "12", "", "1930-01-01", "2000-01-01", 0, 1}}
        << Statussen{{"Actief", "-1/0"}, {"Oud", "0/-1"}, {"Ouder", "-1/-1"}};
}

void TestBewoners::households()
{
    QFETCH(Huishouden, leden);
    QFETCH(Statussen, verwacht);
    voegToe(leden);
    QSet<QString> gedaan;
    for (const Huisgenoot& h : leden) {
        members::Bewonersadres a;
        a.postcode = h.postcode;
        if (!h.huisnummer.isEmpty())
            a.huisnummer = h.huisnummer.toInt();
        a.toevoeging = h.toevoeging;
        a.historie = h.historie != 0 ? -1 : 0;
        // Runs one recalculation per household: the key uses the upper-cased suffix and the
        // normalised history, so in the apostrophe row Een and Twee share a key and the second is
        // skipped.
        const QString key =
            h.postcode + h.huisnummer + h.toevoeging.toUpper() + QString::number(a.historie);
        if (gedaan.contains(key))
            continue;
        gedaan.insert(key);
        const Status s = members::herberekenbewoners(f->db, a);
        QVERIFY2(s.ok(), qPrintable(s.ok() ? QString() : s.error().detail));
    }
    for (auto it = verwacht.cbegin(); it != verwacht.cend(); ++it)
        QCOMPARE(status(it.key()), it.value());
}

void TestBewoners::onlyTheAddressChanges()
{
    voegToe({{"Hier", "3701 AB", "12", "", "1970-01-01", "", 0},
             {"Daar", "3701 AB", "14", "", "1970-01-01", "", 0},
             {"Elders", "1234 CD", "12", "", "1970-01-01", "", 0}});
    // The rows at number 14 and at postcode 1234 CD were inserted as 0/0 and must stay that way,
    // so only the given address may be touched.
    members::Bewonersadres a;
    a.postcode = QStringLiteral("3701 AB");
    a.huisnummer = 12;
    QVERIFY(members::herberekenbewoners(f->db, a).ok());
    QCOMPARE(status(QStringLiteral("Hier")), QStringLiteral("-1/0"));
    QCOMPARE(status(QStringLiteral("Daar")), QStringLiteral("0/0"));
    QCOMPARE(status(QStringLiteral("Elders")), QStringLiteral("0/0"));
}

void TestBewoners::wholeDatabase()
{
    auto verslag = members::vulVereniging(f->db, 120, 3);
    QVERIFY(verslag.ok());
    // Scramble the statuses, then let the recalculation put every household right.
    QVERIFY(f->db.execute({"update LEDEN set HOOFDBEW = 0, MEDEBEW = -1"}).ok());
    auto gewijzigd = members::herberekenalleadressen(f->db);
    QVERIFY(gewijzigd.ok());
    QVERIFY(*gewijzigd > 0);
    // Groups members by postcode, number, upper-cased suffix and history flag, and counts the
    // groups that break a rule: not exactly one main resident, a lone member flagged as
    // co-resident, or a larger household in which some member is not flagged.
    auto fout = f->db.selectValue(
        {"select count(*) from (select POSTCODE, HUISNUMMER, upper(TOEVOEGING) as T, "
         "iif(HISTORIE = 0, 0, 1) as S, count(*) as N, sum(iif(HOOFDBEW <> 0, 1, 0)) as H, "
         "sum(iif(MEDEBEW <> 0, 1, 0)) as M from LEDEN group by 1, 2, 3, 4) "
         "where H <> 1 or (N = 1 and M <> 0) or (N > 1 and M <> N)"});
    QVERIFY2(fout.ok(), qPrintable(fout.ok() ? QString() : fout.error().detail));
    QCOMPARE(fout->toInt(), 0);
    // Nothing left to change.
    QCOMPARE(*members::herberekenalleadressen(f->db), 0);
}

void TestBewoners::movingCoResidents()
{
    // Verhuizer is the main resident of a three-person household at 3701 AB 12.
    voegToe({{"Verhuizer", "3701 AB", "12", "", "1960-01-01", "", -1},
             {"Partner", "3701 AB", "12", "", "1962-01-01", "", 0},
             {"Kind", "3701 AB", "12", "", "2000-01-01", "", 0}});
    // The partner's change is pending as a new federation member: it stays so.
    QVERIFY(f->db
                .execute({"update LEDEN set GEWIJZIGD = 11, BONDSLID = -1 where RECORD_ID = ?",
                          {ids.value(QStringLiteral("Partner"))}})
                .ok());
    // Kind has no pending change (GEWIJZIGD 0) and must show 12 after the move.
    QVERIFY(f->db
                .execute({"update LEDEN set GEWIJZIGD = 0 where RECORD_ID = ?",
                          {ids.value(QStringLiteral("Kind"))}})
                .ok());
    // The mover's row is moved by hand and PLAATS is left at ZEIST; the expected rows show that
    // the call leaves this row's place alone, while the others get AMSTERDAM.
    QVERIFY(f->db
                .execute({"update LEDEN set POSTCODE = '1234 CD', HUISNUMMER = 3, NUMMER = '3', "
                          "STRAAT = 'Nieuwstraat' where RECORD_ID = ?",
                          {ids.value(QStringLiteral("Verhuizer"))}})
                .ok());
    members::Bewonersadres oud;
    oud.postcode = QStringLiteral("3701 AB");
    oud.huisnummer = 12;
    members::Adresgegevens nieuw;
    nieuw.straat = QStringLiteral("Nieuwstraat");
    nieuw.huisnummer = 3;
    nieuw.postcode = QStringLiteral("1234 CD");
    nieuw.plaats = QStringLiteral("AMSTERDAM");
    // Expects 2, the partner and the child: the rows still at the old address, not counting the
    // mover passed as the last argument.
    auto n =
        members::verhuismedebewoners(f->db, oud, nieuw, ids.value(QStringLiteral("Verhuizer")));
    QVERIFY(n.ok());
    QCOMPARE(*n, 2);
    auto rows = f->db.select({"select NAAM, STRAAT, NUMMER, POSTCODE, PLAATS, GEWIJZIGD, HOOFDBEW, "
                              "MEDEBEW from LEDEN order by NAAM"});
    QVERIFY(rows.ok());
    QStringList lines;
    for (const QSqlRecord& r : *rows) {
        QStringList v;
        for (int c = 0; c < r.count(); ++c)
            v << r.value(c).toString();
        lines << v.join(u'|');
    }
    // In name order, the three end up as one household at the new address with Verhuizer as main
    // resident, Partner keeps its pending 11 and Kind gets 12.
    QCOMPARE(lines, (QStringList{"Kind|Nieuwstraat|3|1234 CD|AMSTERDAM|12|0|-1",
                                 "Partner|Nieuwstraat|3|1234 CD|AMSTERDAM|11|0|-1",
                                 "Verhuizer|Nieuwstraat|3|1234 CD|ZEIST|10|-1|-1"}));
}

QTEST_GUILESS_MAIN(TestBewoners)
#include "test_bewoners.moc"
