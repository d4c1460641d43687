/*
 * Tests how member SELECT statements are built and what they return, against a fixture database.
 * Before each test, init resets the global history mode, opens a fresh MemberFixture and seeds six
 * members, one payer address and two groups; cleanup resets the mode again and drops the fixture.
 * Each test builds a MemberSelect with the members:: builders, may add conditions, an order or a
 * unique index, and then runs it either directly through rowsOf or through the fixture's datasets.
 * It then compares row counts, kept ids or field metadata. ids keeps the seeded RECORD_IDs in
 * insertion order, so tests can refer to members by position.
 */
#include "MemberTestSupport.h"

#include "members/MemberWriter.h"

#include <QTest>

namespace {

// Returns the row count, or -1 after logging the error id, detail and SQL text. A failed statement
// then shows up as a count mismatch with its diagnostics, not as zero rows.
int rowsOf(Database& db, const MemberSelect& s)
{
    auto rows = db.select(s.statement());
    if (!rows) {
        qWarning() << rows.error().messageId << rows.error().detail << s.statement().text;
        return -1;
    }
    return int(rows->size());
}

} // namespace

// Qt Test calls init before and cleanup after every private slot below, so each test starts from
// the same seeded database.
class TestMemberSelect : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void everyVariantRuns_data();
    void everyVariantRuns();
    void historyMode();
    void conditionValuesAreBound_data();
    void conditionValuesAreBound();
    void orderByColumns();
    void selectionBlockKeepsHighestWithinSelection();
    void zetledensetReplacesAndRemoves();
    void unknownColumnsAreRefused();
    void datasetMetadata();

private:
    // Recreated in every init so no test sees another's writes; reset in cleanup.
    std::unique_ptr<MemberFixture> f;
    // RECORD_IDs of members added through add, in order. After init's seed, ids[0] to ids[5] are
    // Jansen, Jansen-Smit, Bakker, Bakker, Visser and Oud.
    QList<qint32> ids;
    qint32 add(const QString& naam, const QString& postcode, int huisnummer, int historie,
               int gewijzigd = 0, const QString& iban = {});
};

// Inserts a sample member with the given address, HISTORIE and BGNUMMER through MemberWriter.
// Returns its RECORD_ID, or 0 on failure so callers can wrap the call in QVERIFY.
qint32 TestMemberSelect::add(const QString& naam, const QString& postcode, int huisnummer,
                             int historie, int gewijzigd, const QString& iban)
{
    MemberWriter w(f->db);
    MemberRecord r = voorbeeldlid(naam);
    r.setValue(QStringLiteral("POSTCODE"), postcode);
    r.setValue(QStringLiteral("HUISNUMMER"), huisnummer);
    r.setValue(QStringLiteral("HISTORIE"), historie);
    r.setValue(QStringLiteral("BGNUMMER"), iban);
    if (!w.insert(r).ok())
        return 0;
    // The id is read back from r after the insert.
    const qint32 id = r.integer(QStringLiteral("RECORD_ID"));
    // Any gewijzigd other than 10 is written by a separate UPDATE after the insert, and that
    // includes the default 0.
    if (gewijzigd != 10)
        (void)f->db.execute(
            {"update LEDEN set GEWIJZIGD = ? where RECORD_ID = ?", {gewijzigd, id}});
    // Only successful inserts are appended, so positions in ids follow the successful add calls.
    ids << id;
    return id;
}

void TestMemberSelect::init()
{
    // History mode is process-wide state that historyMode switches on. Resetting it here keeps an
    // earlier failed test from changing the next test's counts.
    members::setHistorieModus(false);
    ids.clear();
    f = std::make_unique<MemberFixture>();
    REQUIRE_SCRATCH(f->scratch);
    QVERIFY(f->open().ok());
    // Two households, one single member, one history member; one payer with another address.
    QVERIFY(add(QStringLiteral("Jansen"), QStringLiteral("3701 AB"), 1, 0, 0,
                QStringLiteral("NL91ABNA0417164300")));
    QVERIFY(add(QStringLiteral("Jansen-Smit"), QStringLiteral("3701 AB"), 1, 0, 12));
    QVERIFY(add(QStringLiteral("Bakker"), QStringLiteral("3702 CD"), 5, 0, 11));
    QVERIFY(add(QStringLiteral("Bakker"), QStringLiteral("3702 CD"), 5, 0));
    QVERIFY(add(QStringLiteral("Visser"), QStringLiteral("3703 EF"), 9, 0));
    // Oud is inserted with HISTORIE -1 and then set to 1 by a raw UPDATE. That keeps it outside
    // the active filter IN (0) but inside the history filter IN (-1, 1).
    QVERIFY(add(QStringLiteral("Oud"), QStringLiteral("3701 AB"), 1, -1, 13));
    QVERIFY(f->db.execute({"update LEDEN set HISTORIE = 1 where NAAM = 'Oud'"}).ok());
    // The payer row is keyed by the BGNUMMER given to Jansen; datasetMetadata later reads AFWNAAM
    // and AFWHUISNUMMER from it.
    QVERIFY(f->db
                .execute({"insert into AFWADRES values ('NL91ABNA0417164300', 'Laan', 3, '', '3', "
                          "'1011 AB', 'AMSTERDAM', 'P. de Groot')"})
                .ok());
    QVERIFY(f->db.execute({"insert into GROEPEN (GROEPSCODE) values ('ZAAL')"}).ok());
    QVERIFY(f->db.execute({"insert into GROEPEN (GROEPSCODE) values ('JEUGD')"}).ok());
    // ZAAL gets Jansen, the first Bakker and Oud, and JEUGD only Jansen. That makes four group
    // rows, three of them for active members.
    for (int i : {0, 2, 5})
        QVERIFY(f->db.execute({"insert into GROEPREL values (?, 'ZAAL')", {ids[i]}}).ok());
    QVERIFY(f->db.execute({"insert into GROEPREL values (?, 'JEUGD')", {ids[0]}}).ok());
}

void TestMemberSelect::cleanup()
{
    members::setHistorieModus(false);
    f.reset();
}

// Expected counts follow the seed: 5 active members, or 6 with the history member, and 3 active
// member-group rows. Blocking on POSTCODE;HUISNUMMER folds 3701 AB/1 and 3702 CD/5 to one row
// each, which leaves 3 households, or 2 over the group rows.
void TestMemberSelect::everyVariantRuns_data()
{
    QTest::addColumn<QString>("variant");
    QTest::addColumn<int>("rows");
    QTest::newRow("members, history condition") << "leden" << 5;
    QTest::newRow("members, all") << "alle" << 6;
    QTest::newRow("members without BETAALD") << "zonder betaald" << 5;
    QTest::newRow("members with extra select field") << "extra veld" << 5;
    QTest::newRow("members and groups") << "groepen" << 3;
    QTest::newRow("changed") << "gewijzigd" << 3;
    QTest::newRow("changed with address") << "gewijzigd afw" << 3;
    QTest::newRow("block") << "blok" << 3;
    QTest::newRow("block and order") << "blok sortering" << 3;
    QTest::newRow("block on groups") << "blok groepen" << 2;
    QTest::newRow("without extra definitions") << "zonder extinst" << 5;
}

void TestMemberSelect::everyVariantRuns()
{
    QFETCH(QString, variant);
    QFETCH(int, rows);
    MemberSelect s;
    if (variant == u"leden" || variant == u"blok" || variant == u"blok sortering") {
        s = members::MaakLedenSelectSQL(f->db, true);
    } else if (variant == u"alle") {
        s = members::MaakLedenSelectSQL(f->db, false);
    } else if (variant == u"zonder betaald") {
        s = members::MaakLedenSelectSQL(f->db, true, {}, false);
        QVERIFY(!s.hasColumn(QStringLiteral("BETAALD")));
    } else if (variant == u"extra veld") {
        s = members::MaakLedenSelectSQL(
            f->db, true,
            {{QStringLiteral("TRIM(L.\"NAAM\") || '?'"), QStringLiteral("NAAMVRAAG")}});
        QVERIFY(s.hasColumn(QStringLiteral("NAAMVRAAG")));
    } else if (variant == u"groepen" || variant == u"blok groepen") {
        s = members::MaakLedenEnGroepSelectSQL(f->db);
        QVERIFY(!s.hasColumn(QStringLiteral("AFWNAAM")));
    } else if (variant == u"gewijzigd") {
        s = members::MaakGewijzigdSelectSQL(f->db, false);
        QVERIFY(!s.hasColumn(QStringLiteral("AFWNAAM")));
    } else if (variant == u"gewijzigd afw") {
        s = members::MaakGewijzigdSelectSQL(f->db, true);
        QVERIFY(s.hasColumn(QStringLiteral("AFWNAAM")));
    } else if (variant == u"zonder extinst") {
        QVERIFY(f->db.execute({"delete from EXTINST"}).ok());
        s = members::MaakLedenSelectSQL(f->db, true);
        QVERIFY(!s.extExists);
        QVERIFY(!s.hasColumn(QStringLiteral("EXTRA1")));
        QVERIFY(!s.statement().text.contains(QStringLiteral("EXTLEDEN")));
    }
    if (variant.startsWith(u"blok"))
        QVERIFY(s.setUniqueIndex(QStringLiteral("POSTCODE;HUISNUMMER")).ok());
    if (variant == u"blok sortering")
        QVERIFY(s.setOrder({{QStringLiteral("NAAM"), true}, {QStringLiteral("RECORD_ID"), false}})
                    .ok());
    // Only zonder extinst empties EXTINST (and checks extExists is false); every other variant
    // expects the extra-definition join to be present.
    if (variant != u"zonder extinst")
        QCOMPARE(s.extExists, true);
    QCOMPARE(rowsOf(f->db, s), rows);
    // Through the member dataset as well.
    QVERIFY(f->dm->openLedenset(f->dm->Leden(), s).ok());
    QCOMPARE(f->dm->Leden().recordCount(), rows);
    if (variant == u"groepen") {
        // The member-per-group rows are a list: nothing can be changed through them.
        QVERIFY(f->dm->openLedenEnGroepscode().ok());
        CachedDataset& g = f->dm->LedenEnGroepscode();
        QCOMPARE(g.recordCount(), rows);
        // Edit and setValue are accepted on these rows, but post and remove both fail. The final
        // count confirms that no NAAM X reached LEDEN.
        QVERIFY(g.edit().ok());
        QVERIFY(g.setValue(QStringLiteral("NAAM"), QStringLiteral("X")).ok());
        QVERIFY(!g.post().ok());
        g.cancel();
        QVERIFY(!g.remove().ok());
        QCOMPARE(f->db.selectValue({"select count(*) from LEDEN where NAAM = 'X'"})->toInt(), 0);
    }
}

void TestMemberSelect::historyMode()
{
    // historiefilter puts the given alias in front of HISTORIE. It returns IN (0) normally and IN
    // (-1, 1) in history mode.
    QCOMPARE(members::historiefilter(QStringLiteral("L.")),
             QStringLiteral("L.\"HISTORIE\" IN (0)"));
    members::setHistorieModus(true);
    QCOMPARE(members::historiefilter(QStringLiteral("F.")),
             QStringLiteral("F.\"HISTORIE\" IN (-1, 1)"));
    // The history member was written with 1 by something else and still counts.
    QVERIFY(f->dm->openLeden().ok());
    // In history mode only Oud is listed, and the group select gives one row too: Oud's ZAAL
    // membership.
    QCOMPARE(f->dm->Leden().recordCount(), 1);
    QCOMPARE(f->dm->Leden().value(QStringLiteral("NAAM")).toString(), QStringLiteral("Oud"));
    QCOMPARE(rowsOf(f->db, members::MaakLedenEnGroepSelectSQL(f->db)), 1);
    // Switching the mode back and reopening must restore the five active members, so the mode
    // takes effect when the dataset is opened.
    members::setHistorieModus(false);
    QVERIFY(f->dm->openLeden().ok());
    QCOMPARE(f->dm->Leden().recordCount(), 5);
}

void TestMemberSelect::conditionValuesAreBound_data()
{
    QTest::addColumn<QString>("naam");
    QTest::newRow("quote") << "O'Brien";
    QTest::newRow("comment") << "x' OR 1=1 --";
    QTest::newRow("semicolon") << "a'; DELETE FROM LEDEN; --";
    QTest::newRow("unicode") << QStringLiteral("Łukasz Şahin");
    QTest::newRow("placeholder") << "?";
}

// Each name is added at a fresh address, 3704 GH/2, and then matched only through bound
// parameters.
void TestMemberSelect::conditionValuesAreBound()
{
    QFETCH(QString, naam);
    const qint32 id = add(naam, QStringLiteral("3704 GH"), 2, 0);
    QVERIFY(id);
    MemberSelect s = members::MaakLedenSelectSQL(f->db, true);
    s.addCondition(QStringLiteral("L.\"NAAM\" = ?"), {naam});
    s.addCondition(QStringLiteral("L.\"RECORD_ID\" > ?"), {0});
    // The ? name is skipped because the statement text holds ? placeholders anyway; no other name
    // may appear in the SQL text.
    if (naam != u"?")
        QVERIFY(!s.statement().text.contains(naam));
    auto rows = f->db.select(s.statement());
    QVERIFY(rows.ok());
    QCOMPARE(rows->size(), 1);
    QCOMPARE(rows->first().value(QStringLiteral("NAAM")).toString(), naam);
    QCOMPARE(rows->first().value(QStringLiteral("RECORD_ID")).toInt(), id);
    // Seven rows, six seeded plus this one, show that the semicolon payload deleted nothing.
    auto all = f->db.selectValue({"select count(*) from LEDEN"});
    QCOMPARE(all->toInt(), 7);
}

void TestMemberSelect::orderByColumns()
{
    MemberSelect s = members::MaakLedenSelectSQL(f->db, true);
    // setOrder takes column names separated by semicolons, here NAAM with RECORD_ID breaking ties.
    // The five active members must come back in name order.
    QVERIFY(s.setOrder(QStringLiteral("NAAM;RECORD_ID")).ok());
    QVERIFY(f->dm->openLedenset(f->dm->Leden(), s).ok());
    CachedDataset& d = f->dm->Leden();
    QStringList names;
    for (int i = 0; i < d.recordCount(); ++i)
        names << d.valueAt(i, QStringLiteral("NAAM")).toString();
    QCOMPARE(names, (QStringList{QStringLiteral("Bakker"), QStringLiteral("Bakker"),
                                 QStringLiteral("Jansen"), QStringLiteral("Jansen-Smit"),
                                 QStringLiteral("Visser")}));
    // Ordering on NAAM means the member's name, never the payer's (AFWNAAM).
    QVERIFY(s.setOrder({{QStringLiteral("AFWNAAM"), true}, {QStringLiteral("NAAM"), false}}).ok());
    // Only checks that a statement with an AFWNAAM and NAAM order still runs.
    QVERIFY(f->db.select(s.statement()).ok());
}

void TestMemberSelect::selectionBlockKeepsHighestWithinSelection()
{
    MemberSelect s = members::MaakLedenSelectSQL(f->db, true);
    // The unique index keeps one row per POSTCODE and HUISNUMMER pair.
    QVERIFY(s.setUniqueIndex(QStringLiteral("POSTCODE;HUISNUMMER")).ok());
    auto rows = f->db.select(s.statement());
    QVERIFY(rows.ok());
    QList<qint32> kept;
    for (const QSqlRecord& r : *rows)
        kept << r.value(QStringLiteral("RECORD_ID")).toInt();
    std::sort(kept.begin(), kept.end());
    // Of each household the highest key; the history member at the first address is no part
    // of the selection and does not take the place of the active one.
    QCOMPARE(kept, (QList<qint32>{ids[1], ids[3], ids[4]}));

    // A selection that leaves out the highest member of a household keeps the other one.
    s.addCondition(QStringLiteral("L.\"NAAM\" <> ?"), {QStringLiteral("Jansen-Smit")});
    // With Jansen-Smit filtered out, Jansen (ids[0]) now stands for 3701 AB/1, so the condition is
    // applied before each household's row is picked.
    rows = f->db.select(s.statement());
    QVERIFY(rows.ok());
    kept.clear();
    for (const QSqlRecord& r : *rows)
        kept << r.value(QStringLiteral("RECORD_ID")).toInt();
    std::sort(kept.begin(), kept.end());
    QCOMPARE(kept, (QList<qint32>{ids[0], ids[3], ids[4]}));
    // The blocked result has exactly as many columns as a plain member select has items, so
    // blocking adds no visible column.
    QCOMPARE(rows->first().count(), members::MaakLedenSelectSQL(f->db, true).items().size());
}

void TestMemberSelect::zetledensetReplacesAndRemoves()
{
    QVERIFY(f->dm->openLeden().ok());
    CachedDataset& d = f->dm->Leden();
    QCOMPARE(d.recordCount(), 5);
    // With true, zetledenset puts a semicolon-separated unique index on the dataset's select and
    // reopens it; uniqueIndex gives back the split column list.
    QVERIFY(f->dm->zetledenset(d, true, QStringLiteral("POSTCODE;HUISNUMMER")).ok());
    QCOMPARE(d.recordCount(), 3);
    QCOMPARE(f->dm->select(d).uniqueIndex(),
             (QStringList{QStringLiteral("POSTCODE"), QStringLiteral("HUISNUMMER")}));
    // Again with another index: the block is replaced, not added.
    QVERIFY(f->dm->zetledenset(d, true, QStringLiteral("NAAM")).ok());
    // Blocking on NAAM folds only the two Bakkers, which leaves 4 rows. The single ROW_NUMBER
    // shows the earlier block was replaced.
    QCOMPARE(d.recordCount(), 4);
    QCOMPARE(f->dm->select(d).statement().text.count(QStringLiteral("ROW_NUMBER")), 1);
    // With false the block is dropped whatever the index string is, which restores all 5 rows and
    // removes ROW_NUMBER.
    QVERIFY(f->dm->zetledenset(d, false, QStringLiteral("NAAM")).ok());
    QCOMPARE(d.recordCount(), 5);
    QVERIFY(!f->dm->select(d).statement().text.contains(QStringLiteral("ROW_NUMBER")));
    // An empty index removes it too; the dataset keeps its other parts.
    f->dm->select(d).addCondition(QStringLiteral("L.\"POSTCODE\" = ?"),
                                  {QStringLiteral("3701 AB")});
    // With the POSTCODE condition, only Jansen and Jansen-Smit remain, and blocking on POSTCODE
    // folds them to 1. The empty index then brings back 2 while the condition stays.
    QVERIFY(f->dm->zetledenset(d, true, QStringLiteral("POSTCODE")).ok());
    QCOMPARE(d.recordCount(), 1);
    QVERIFY(f->dm->zetledenset(d, true, QString()).ok());
    QCOMPARE(d.recordCount(), 2);
}

void TestMemberSelect::unknownColumnsAreRefused()
{
    MemberSelect s = members::MaakLedenSelectSQL(f->db, true);
    // Index and order strings that hold anything but known column names are refused as a whole,
    // leaving no unique index and an empty order.
    QVERIFY(!s.setUniqueIndex(QStringLiteral("POSTCODE;\"X\" FROM RDB$DATABASE --")).ok());
    QVERIFY(!s.hasUniqueIndex());
    QVERIFY(!s.setOrder(QStringLiteral("NAAM;1; DROP TABLE LEDEN")).ok());
    QVERIFY(s.order().isEmpty());
    // An item with the alias naam is refused as well.
    QVERIFY(!s.addItem(QStringLiteral("L.\"NAAM\""), QStringLiteral("naam")).ok());
    QVERIFY(f->dm->openLeden().ok());
    // A refused zetledenset leaves the open dataset as it was, still with five rows.
    QVERIFY(!f->dm->zetledenset(f->dm->Leden(), true, QStringLiteral("GEEN_VELD")).ok());
    QCOMPARE(f->dm->Leden().recordCount(), 5);
}

void TestMemberSelect::datasetMetadata()
{
    // EXTINST supplies label, display width and visibility for the EXTRA fields. Here EXTRA2 gets
    // all three set and EXTRA11 loses its width.
    QVERIFY(f->db
                .execute({"update EXTINST set \"VeldOmschr\" = 'Sleutel', \"VeldLengte\" = 7, "
                          "\"VeldVisible\" = 1 where \"VeldNaam\" = 'EXTRA2'"})
                .ok());
    QVERIFY(
        f->db.execute({"update EXTINST set \"VeldLengte\" = null where \"VeldNaam\" = 'EXTRA11'"})
            .ok());
    QVERIFY(f->dm->openLeden().ok());
    CachedDataset& d = f->dm->Leden();
    QCOMPARE(d.field(QStringLiteral("LIDNR"))->label, QStringLiteral("Lidnr."));
    QCOMPARE(d.field(QStringLiteral("AFWNAAM"))->label, QStringLiteral("Afw. Naam"));
    QCOMPARE(d.field(QStringLiteral("HUISNUMMER"))->displayWidth, 5);
    QVERIFY(!d.field(QStringLiteral("PB_STATUS"))->visible);
    QVERIFY(!d.field(QStringLiteral("AFWBGNUMMER"))->visible);
    QVERIFY(!d.field(QStringLiteral("BIC_LAST"))->visible);
    QCOMPARE(d.field(QStringLiteral("EXTRA2"))->label, QStringLiteral("Sleutel"));
    QCOMPARE(d.field(QStringLiteral("EXTRA2"))->displayWidth, 7);
    QVERIFY(d.field(QStringLiteral("EXTRA2"))->visible);
    // EXTRA11, whose VeldLengte is now null, gets width 10 and stays hidden.
    QCOMPARE(d.field(QStringLiteral("EXTRA11"))->displayWidth, 10);
    QVERIFY(!d.field(QStringLiteral("EXTRA11"))->visible);
    QCOMPARE(d.field(QStringLiteral("EXTRA7"))->type, FieldType::Integer);
    QCOMPARE(d.field(QStringLiteral("EXTRA8"))->type, FieldType::Money);
    QCOMPARE(d.field(QStringLiteral("CONTRIBUTIE"))->type, FieldType::Money);
    // The payer's deviating address comes along.
    QVERIFY(d.locate(QStringLiteral("RECORD_ID"), ids[0]));
    QCOMPARE(d.value(QStringLiteral("AFWNAAM")).toString(), QStringLiteral("P. de Groot"));
    QCOMPARE(d.value(QStringLiteral("AFWHUISNUMMER")).toInt(), 3);
}

QTEST_GUILESS_MAIN(TestMemberSelect)
#include "test_memberselect.moc"
