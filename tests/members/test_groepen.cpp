/*
 * Tests the group module against a scratch member database. It covers the validation rules,
 * adding, renaming and deleting groups together with their memberships, per-member assignment
 * through Groepstoewijzing, contribution totals, bulk composition actions, and the cached Groepen
 * dataset. init gives each test a fresh MemberFixture, so every test starts with no groups and no
 * members. cleanup drops that fixture and then clears the procedures cache, so nothing cached
 * against one test's database reaches the next. The helpers insert sample members through
 * MemberWriter and read a member's group codes back with groepenVan.
 */
#include "MemberTestSupport.h"

#include "core/Procedures.h"
#include "members/Groepen.h"
#include "members/MemberWriter.h"

#include <QTest>

namespace {

// Returns -1 when the query fails, so a broken select never matches an expected count of zero or
// more.
int count(Database& db, const QString& sql, const QVariantList& params = {})
{
    auto v = db.selectValue({sql, params});
    return v.ok() ? v->toInt() : -1;
}

// The trainer is derived from the code, for example "ZAAL" gives "Trainer van ZAAL", which
// keepingGroups reads back; the contribution defaults to zero cents.
members::Groep groep(const QString& code, qint64 cents = 0)
{
    members::Groep g;
    g.code = code;
    g.trainer = QStringLiteral("Trainer van ") + code;
    g.contributie = Money::fromCents(cents);
    return g;
}

} // namespace

class TestGroepen : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void groupRules_data();
    void groupRules();
    void keepingGroups();
    void renameCarriesMemberships();
    void deleteRemovesMemberships();
    void assignmentWritesOnlyDifferences();
    void twoWorkstationsKeepTheirChoices();
    void groupContributions();
    void composition_data();
    void composition();
    void cacheWritesThroughProcedures();

private:
    std::unique_ptr<MemberFixture> f;
    qint32 lid(const QString& naam);
    QStringList groepenVan(qint32 id);
};

void TestGroepen::init()
{
    f = std::make_unique<MemberFixture>();
    REQUIRE_SCRATCH(f->scratch);
    QVERIFY(f->open().ok());
}

void TestGroepen::cleanup()
{
    f.reset();
    procedures::clearCache();
}

// Returns 0 when the insert fails. Otherwise it reads RECORD_ID from the same record after insert,
// so it relies on insert writing the new key back into r.
qint32 TestGroepen::lid(const QString& naam)
{
    MemberWriter w(f->db);
    MemberRecord r = voorbeeldlid(naam);
    if (!w.insert(r).ok())
        return 0;
    return r.integer(QStringLiteral("RECORD_ID"));
}

// A member without groups and a failed query both give an empty list, so only checks that expect a
// non-empty list can catch a failing query.
QStringList TestGroepen::groepenVan(qint32 id)
{
    QStringList out;
    auto g = members::groepenPerLid(f->db, id);
    if (g)
        for (const members::Lidgroep& x : *g)
            out << x.code;
    return out;
}

// The range rows sit one cent past the limits: -9999999 cents is -99999,99 and passes, -10000000
// is -100000,00 and 100000000 is 1000000,00, and both fail. A code of only spaces counts as blank.
void TestGroepen::groupRules_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<qint64>("cents");
    QTest::addColumn<QString>("message");
    QTest::newRow("fine") << "JEUGD" << qint64(2500) << "";
    QTest::newRow("discount") << "KORTING" << qint64(-9999999) << "";
    QTest::newRow("blank code") << "  " << qint64(0) << "De groepscode mag niet leeg zijn.";
    QTest::newRow("below range") << "X" << qint64(-10000000)
                                 << "Getal moet tussen -99999,99 en 999999,99 liggen.";
    QTest::newRow("above range") << "X" << qint64(100000000)
                                 << "Getal moet tussen -99999,99 en 999999,99 liggen.";
}

void TestGroepen::groupRules()
{
    QFETCH(QString, code);
    QFETCH(qint64, cents);
    QFETCH(QString, message);
    const Status s = members::groepregels(groep(code, cents));
    // A passing status becomes an empty string, so it equals the empty message of the "fine" and
    // "discount" rows.
    QCOMPARE(s.ok() ? QString() : s.error().messageId, message);
}

void TestGroepen::keepingGroups()
{
    // Without groups, schrijfUseGroepen stores UseGroepen as false; after two groups are added,
    // the same call stores true, so the setting follows whether any group exists.
    QVERIFY(!*members::zijnErGroepen(f->db));
    QVERIFY(members::schrijfUseGroepen(f->db, *f->settings).ok());
    QVERIFY(!f->settings->readsysbool(QStringLiteral("Diversen"), QStringLiteral("UseGroepen")));
    QVERIFY(members::groepToevoegen(f->db, groep(QStringLiteral("jeugd"), 2500)).ok());
    QVERIFY(members::groepToevoegen(f->db, groep(QStringLiteral("ZAAL"))).ok());
    // The same code twice is refused by the key.
    const Status dubbel = members::groepToevoegen(f->db, groep(QStringLiteral("ZAAL")));
    QVERIFY(!dubbel.ok());
    QCOMPARE(dubbel.error().messageId, QStringLiteral("BestaatAl"));
    auto lijst = members::groepen(f->db);
    QVERIFY(lijst.ok());
    QCOMPARE(lijst->size(), 2);
    // "jeugd" was added in lower case and is listed as "JEUGD", so codes are stored upper-cased.
    QCOMPARE(lijst->at(0).code, QStringLiteral("JEUGD"));
    QCOMPARE(lijst->at(0).contributie, Money::fromCents(2500));
    QCOMPARE(lijst->at(1).trainer, QStringLiteral("Trainer van ZAAL"));
    QVERIFY(members::schrijfUseGroepen(f->db, *f->settings).ok());
    QVERIFY(f->settings->readsysbool(QStringLiteral("Diversen"), QStringLiteral("UseGroepen")));
}

void TestGroepen::renameCarriesMemberships()
{
    const qint32 a = lid(QStringLiteral("Aa"));
    QVERIFY(members::groepToevoegen(f->db, groep(QStringLiteral("OUD"), 1000)).ok());
    members::Groepstoewijzing t;
    QVERIFY(t.laad(f->db, a).ok());
    t.wissel(QStringLiteral("OUD"));
    // opslaan yields the number of membership rows it wrote; a single tick gives 1.
    QCOMPARE(*t.opslaan(f->db), 1);
    // After "OUD" is renamed to "nieuw", the membership points to "NIEUW" and GROEPEN still holds
    // one row, so the rename updates the group rather than adding one.
    QVERIFY(
        members::groepWijzigen(f->db, QStringLiteral("OUD"), groep(QStringLiteral("nieuw"), 1500))
            .ok());
    QCOMPARE(groepenVan(a), QStringList{QStringLiteral("NIEUW")});
    QCOMPARE(count(f->db, QStringLiteral("select count(*) from GROEPEN")), 1);
}

void TestGroepen::deleteRemovesMemberships()
{
    const qint32 a = lid(QStringLiteral("Aa"));
    const qint32 b = lid(QStringLiteral("Bb"));
    for (const char* c : {"WEG", "BLIJFT"})
        QVERIFY(members::groepToevoegen(f->db, groep(QString::fromLatin1(c))).ok());
    for (qint32 id : {a, b}) {
        members::Groepstoewijzing t;
        QVERIFY(t.laad(f->db, id).ok());
        t.zet(QStringLiteral("WEG"), true);
        t.zet(QStringLiteral("BLIJFT"), true);
        QVERIFY(t.opslaan(f->db).ok());
    }
    QVERIFY(members::groepVerwijderen(f->db, QStringLiteral("WEG")).ok());
    QCOMPARE(groepenVan(a), QStringList{QStringLiteral("BLIJFT")});
    QCOMPARE(groepenVan(b), QStringList{QStringLiteral("BLIJFT")});
}

void TestGroepen::assignmentWritesOnlyDifferences()
{
    const qint32 a = lid(QStringLiteral("Aa"));
    for (const char* c : {"A1", "B2", "C3"})
        QVERIFY(members::groepToevoegen(f->db, groep(QString::fromLatin1(c))).ok());
    // The membership is inserted directly in GROEPREL, so laad has to pick up rows it did not
    // write itself.
    QVERIFY(f->db.execute({"insert into GROEPREL values (?, 'A1')", {a}}).ok());
    members::Groepstoewijzing t;
    QVERIFY(t.laad(f->db, a).ok());
    QCOMPARE(t.codes(), (QStringList{"A1", "B2", "C3"}));
    QVERIFY(t.aangevinkt(QStringLiteral("A1")));
    QVERIFY(!t.gewijzigd());
    // Ticking and unticking again is a change of nothing.
    t.wissel(QStringLiteral("C3"));
    t.wissel(QStringLiteral("C3"));
    // gewijzigd only records that something was toggled. opslaan compares against the loaded
    // state: C3 went off, on, off, so no row is written.
    QVERIFY(t.gewijzigd());
    QCOMPARE(*t.opslaan(f->db), 0);
    t.wissel(QStringLiteral("A1"));
    t.wissel(QStringLiteral("B2"));
    // From the loaded state {A1}, unticking A1 and ticking B2 gives one addition and one removal,
    // hence 2 rows.
    QCOMPARE(t.toegevoegd(), QStringList{QStringLiteral("B2")});
    QCOMPARE(t.verwijderd(), QStringList{QStringLiteral("A1")});
    QCOMPARE(*t.opslaan(f->db), 2);
    QCOMPARE(groepenVan(a), QStringList{QStringLiteral("B2")});
    // The shared marks of the groups table stay untouched.
    QCOMPARE(count(f->db, QStringLiteral("select count(*) from GROEPEN where CHECKED <> 0")), 0);
}

// eerste and derde both load member a with nothing ticked. derde saves Y after eerste saved X, and
// X survives, so each window writes only its own differences and does not overwrite the member's
// whole set.
void TestGroepen::twoWorkstationsKeepTheirChoices()
{
    const qint32 a = lid(QStringLiteral("Aa"));
    const qint32 b = lid(QStringLiteral("Bb"));
    for (const char* c : {"X", "Y"})
        QVERIFY(members::groepToevoegen(f->db, groep(QString::fromLatin1(c))).ok());
    // Two windows open at the same time, for different members and for the same member.
    members::Groepstoewijzing eerste;
    members::Groepstoewijzing tweede;
    members::Groepstoewijzing derde;
    QVERIFY(eerste.laad(f->db, a).ok());
    QVERIFY(tweede.laad(f->db, b).ok());
    QVERIFY(derde.laad(f->db, a).ok());
    eerste.wissel(QStringLiteral("X"));
    tweede.wissel(QStringLiteral("Y"));
    derde.wissel(QStringLiteral("Y"));
    QVERIFY(eerste.opslaan(f->db).ok());
    QVERIFY(tweede.opslaan(f->db).ok());
    QVERIFY(derde.opslaan(f->db).ok());
    QCOMPARE(groepenVan(a), (QStringList{"X", "Y"}));
    QCOMPARE(groepenVan(b), QStringList{QStringLiteral("Y")});
}

void TestGroepen::groupContributions()
{
    const qint32 a = lid(QStringLiteral("Aa"));
    QVERIFY(members::groepToevoegen(f->db, groep(QStringLiteral("JEUGD "), 2500)).ok());
    QVERIFY(members::groepToevoegen(f->db, groep(QStringLiteral("GRATIS"), 0)).ok());
    QVERIFY(members::groepToevoegen(f->db, groep(QStringLiteral("KORTING"), -500)).ok());
    members::Groepstoewijzing t;
    QVERIFY(t.laad(f->db, a).ok());
    for (const QString& c : t.codes())
        t.zet(c, true);
    QVERIFY(t.opslaan(f->db).ok());
    Money bedrag = Money::fromCents(10000);
    QString omschrijving = QStringLiteral("Basis/");
    // 10000 + 2500 + 0 - 500 = 12000 cents. GRATIS, worth zero, is absent from the description,
    // and the code entered as "JEUGD " appears without its trailing space.
    members::getgroepsdata(f->db, a, bedrag, omschrijving);
    QCOMPARE(bedrag, Money::fromCents(12000));
    QCOMPARE(omschrijving, QStringLiteral("Basis/JEUGD/KORTING/"));
}

void TestGroepen::composition_data()
{
    QTest::addColumn<int>("actie");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QStringList>("na");
    // Expected codes per member after the action. For "put in", ids[0] already had X and ends with
    // "X Y", while the other four get Y. For the other two rows, the setup puts ids[0] and ids[1]
    // into groups, and afterwards every member has none.
    QTest::newRow("put in") << int(members::Groepsactie::Indelen) << "Y"
                            << QStringList{"X Y", "Y", "Y", "Y", "Y"};
    QTest::newRow("take out") << int(members::Groepsactie::Verwijderen) << "X"
                              << QStringList{"", "", "", "", ""};
    QTest::newRow("out of all") << int(members::Groepsactie::UitAlleGroepen) << ""
                                << QStringList{"", "", "", "", ""};
}

void TestGroepen::composition()
{
    QFETCH(int, actie);
    QFETCH(QString, code);
    QFETCH(QStringList, na);
    for (const char* c : {"X", "Y"})
        QVERIFY(members::groepToevoegen(f->db, groep(QString::fromLatin1(c))).ok());
    QList<qint32> ids;
    for (int i = 0; i < 5; ++i)
        ids << lid(QStringLiteral("Lid%1").arg(i));
    // Two of the five are in a group before.
    QVERIFY(f->db.execute({"insert into GROEPREL values (?, 'X')", {ids[0]}}).ok());
    // The second prior membership depends on the action: Y for leaving all groups, so that every
    // group is really cleared, and X for taking out X.
    if (actie == int(members::Groepsactie::UitAlleGroepen))
        QVERIFY(f->db.execute({"insert into GROEPREL values (?, 'Y')", {ids[1]}}).ok());
    else if (actie == int(members::Groepsactie::Verwijderen))
        QVERIFY(f->db.execute({"insert into GROEPREL values (?, 'X')", {ids[1]}}).ok());
    auto verwerkt = members::groepssamenstelling(f->db, ids, members::Groepsactie(actie), code);
    QVERIFY(verwerkt.ok());
    // The count is 5 even though some members were already in the group or never in it, so it
    // counts every id passed.
    QCOMPARE(*verwerkt, 5);
    QStringList nu;
    for (qint32 id : ids)
        nu << groepenVan(id).join(u' ');
    QCOMPARE(nu, na);
}

void TestGroepen::cacheWritesThroughProcedures()
{
    // Edits through the cached Groepen dataset must reach the database. The typed code " tennis "
    // is stored trimmed and upper-cased, a rename carries GROEPREL rows along, the per-member and
    // per-group views read the stored data, and removing the group deletes its memberships.
    CachedDataset& g = f->dm->Groepen();
    QVERIFY(g.open().ok());
    QVERIFY(g.insert().ok());
    QVERIFY(g.setValue(QStringLiteral("GROEPSCODE"), QStringLiteral(" tennis ")).ok());
    QVERIFY(
        g.setValue(QStringLiteral("CONTRIB"), QVariant::fromValue(Money::fromCents(1250))).ok());
    QVERIFY(g.post().ok());
    // refresh reads the stored row back, so the check sees the normalised code rather than the
    // typed value.
    QVERIFY(g.refresh().ok());
    QCOMPARE(g.recordCount(), 1);
    QCOMPARE(g.value(QStringLiteral("GROEPSCODE")).toString(), QStringLiteral("TENNIS"));
    const qint32 a = lid(QStringLiteral("Aa"));
    QVERIFY(f->db.execute({"insert into GROEPREL values (?, 'TENNIS')", {a}}).ok());
    QVERIFY(g.edit().ok());
    QVERIFY(g.setValue(QStringLiteral("GROEPSCODE"), QStringLiteral("PADEL")).ok());
    QVERIFY(g.post().ok());
    QCOMPARE(groepenVan(a), QStringList{QStringLiteral("PADEL")});
    QVERIFY(f->dm->openGroepenPerLid(a).ok());
    QCOMPARE(f->dm->GroepenPerLid().recordCount(), 1);
    QCOMPARE(f->dm->GroepenPerLid().value(QStringLiteral("CONTRIB")).value<Money>(),
             Money::fromCents(1250));
    QVERIFY(f->dm->openLedenPerGroep(QStringLiteral("PADEL")).ok());
    QCOMPARE(f->dm->LedenPerGroep().value(QStringLiteral("NAAM")).toString(), QStringLiteral("Aa"));
    // A value longer than its column names the field and its maximum.
    QVERIFY(g.edit().ok());
    QVERIFY(g.setValue(QStringLiteral("CONTACTPRS"), QString(45, u'c')).ok());
    const Status tooLong = g.post();
    QVERIFY(!tooLong);
    QCOMPARE(tooLong.error().messageId,
             QStringLiteral("Contactpersoon mag ten hoogste 40 tekens lang zijn (nu 45)."));
    // cancel drops the rejected edit, so remove works on the stored row.
    g.cancel();
    QVERIFY(g.remove().ok());
    QCOMPARE(count(f->db, QStringLiteral("select count(*) from GROEPREL")), 0);
}

QTEST_GUILESS_MAIN(TestGroepen)
#include "test_groepen.moc"
