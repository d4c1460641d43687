/*
 * Exercises column settings for the list, form and export uses, the member search frame and the
 * named sort orders, each against a fresh fixture database. init builds and opens a MemberFixture
 * before every test, and cleanup drops it and clears the procedure cache, so no test sees
 * another's data. Column tests load KolomInstellingen, toggle or move rows, save, and read the
 * result back through the static velden. Search tests store members with the leden helper, open
 * the MutatieLeden dataset, attach the search frame to it, choose an order with kies and then
 * search with zoek.
 */
#include "MemberTestSupport.h"

#include "core/Procedures.h"
#include "members/KolomInstellingen.h"
#include "members/MemberWriter.h"
#include "members/Zoekframe.h"

#include <QTest>

using members::KolomGebruik;
using members::KolomInstellingen;

// QtTest runs the private slots in declaration order and wraps each one in init and cleanup; every
// slot ending in _data feeds its rows to the slot of the same name.
class TestLedenlijst : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void standardColumns_data();
    void standardColumns();
    void listOffersOnlyPlacedFields();
    void newPlacesAfterTheHighest();
    void moveAndSave();
    void hiddenExtraFieldsAreNotOffered();

    void rememberedOrder_data();
    void rememberedOrder();
    void searchMemberNumbers_data();
    void searchMemberNumbers();
    void searchNamesAndPostcodes_data();
    void searchNamesAndPostcodes();
    void namedOrders();

private:
    // Rebuilt in init and reset in cleanup; the tests reach the database, settings, data module
    // and scratch location through it.
    std::unique_ptr<MemberFixture> f;
    // Each inner list needs at least five entries. A house number that is not a number is stored
    // as 0, because QString::toInt returns 0 on failure.
    void leden(const QList<QStringList>& rijen); // lidnr, naam, voorletters, postcode, nummer
};

void TestLedenlijst::init()
{
    f = std::make_unique<MemberFixture>();
    REQUIRE_SCRATCH(f->scratch);
    // If init fails, QtTest skips the test function that follows, so no test runs on an unopened
    // database.
    QVERIFY(f->open().ok());
}

void TestLedenlijst::cleanup()
{
    f.reset();
    // Runs after the fixture is gone, so the next test starts without procedures cached against
    // this test's database.
    procedures::clearCache();
}

void TestLedenlijst::leden(const QList<QStringList>& rijen)
{
    MemberWriter w(f->db);
    for (const QStringList& r : rijen) {
        // Starts from the sample record for the given name; the number, initials, postcode and
        // house number are then overwritten.
        MemberRecord m = voorbeeldlid(r[1]);
        m.setValue(QStringLiteral("LIDNR"),
                   members::normaliseerlidnummer(r[0], members::Lidnummers::Numeriek));
        m.setValue(QStringLiteral("VOORLETTERS"), r[2]);
        m.setValue(QStringLiteral("POSTCODE"), r[3]);
        m.setValue(QStringLiteral("HUISNUMMER"), r[4].toInt());
        // QVERIFY returns only from this helper, so the calling test goes on after a failed insert
        // and fails later on its own checks.
        QVERIFY(w.insert(m).ok());
    }
}

void TestLedenlijst::standardColumns_data()
{
    // The enum is carried as an int through the data table and cast back to KolomGebruik in the
    // test.
    QTest::addColumn<int>("gebruik");
    QTest::newRow("list") << int(KolomGebruik::Lijst);
    QTest::newRow("form") << int(KolomGebruik::Formulier);
    QTest::newRow("export") << int(KolomGebruik::Export);
}

void TestLedenlijst::standardColumns()
{
    QFETCH(int, gebruik);
    const auto g = KolomGebruik(gebruik);
    // A new database has the standard set; "Standaard" gives it back after changes.
    auto velden = KolomInstellingen::velden(f->db, g);
    QVERIFY(velden.ok());
    QStringList verwacht = KolomInstellingen::standaardset(g);
    // Compared as sets because velden may come out in a different order than standaardset; the
    // order itself is checked at the end of the test.
    QCOMPARE(QSet<QString>(velden->begin(), velden->end()),
             QSet<QString>(verwacht.begin(), verwacht.end()));
    KolomInstellingen k;
    QVERIFY(k.laad(f->db, g).ok());
    // TELMOBIEL is toggled into the selection and NAAM out of it, so the saved set then differs
    // from the standard one in two places.
    for (int i = 0; i < k.aantal(); ++i)
        if (k.rij(i).veldnaam == u"TELMOBIEL" || k.rij(i).veldnaam == u"NAAM")
            k.wissel(i);
    QVERIFY(k.opslaan(f->db).ok());
    QVERIFY(KolomInstellingen::velden(f->db, g)->contains(QStringLiteral("TELMOBIEL")));
    // Reloads before calling standaard, so the reset starts from the saved, changed state rather
    // than from the rows still in memory.
    QVERIFY(k.laad(f->db, g).ok());
    k.standaard();
    QVERIFY(k.opslaan(f->db).ok());
    velden = KolomInstellingen::velden(f->db, g);
    // The size check catches duplicate fields, which the set comparison below would hide.
    QCOMPARE(velden->size(), verwacht.size());
    QCOMPARE(QSet<QString>(velden->begin(), velden->end()),
             QSet<QString>(verwacht.begin(), verwacht.end()));
    // In natural order: the member number first, the surname before the initials.
    QCOMPARE(velden->first(), QStringLiteral("LIDNR"));
    QVERIFY(velden->indexOf(QStringLiteral("NAAM")) <
            velden->indexOf(QStringLiteral("VOORLETTERS")));
}

void TestLedenlijst::listOffersOnlyPlacedFields()
{
    KolomInstellingen k;
    QVERIFY(k.laad(f->db, KolomGebruik::Lijst).ok());
    QStringList namen;
    for (int i = 0; i < k.aantal(); ++i)
        namen << k.rij(i).veldnaam;
    QVERIFY(namen.contains(QStringLiteral("BGNUMMER")));
    QVERIFY(namen.contains(QStringLiteral("EXTRA2")));
    for (const char* verborgen : {"PB_STATUS", "BIC_LAST", "AFWBGNUMMER", "GEMERKT"})
        QVERIFY2(!namen.contains(QString::fromLatin1(verborgen)), verborgen);
    // namen was filled in row order, so its indexes match the rows of k.
    QCOMPARE(k.rij(namen.indexOf(QStringLiteral("GEBOREN"))).leesbareNaam,
             QStringLiteral("Geb. datum"));
    QCOMPARE(k.rij(namen.indexOf(QStringLiteral("EXTRA1"))).leesbareNaam,
             QStringLiteral("Landcode bond"));
    // The form offers the fields the list leaves out, but no hidden extra field.
    KolomInstellingen form;
    QVERIFY(form.laad(f->db, KolomGebruik::Formulier).ok());
    QStringList formulier;
    for (int i = 0; i < form.aantal(); ++i)
        formulier << form.rij(i).veldnaam;
    QVERIFY(formulier.contains(QStringLiteral("PB_STATUS")));
    QVERIFY(!formulier.contains(QStringLiteral("EXTRA2")));
}

// LIDNR is pushed to export position 200, so the highest position is at least 200. NAAM and STRAAT
// lose their position and EMAIL loses its row. The test expects the three to follow the highest in
// that order: with 200 as the highest they get 201, 202 and 203.
void TestLedenlijst::newPlacesAfterTheHighest()
{
    QVERIFY(
        f->db.execute({"update INSTELKOLOM set SORTEXPORT = 200 where VELDNAAM = 'LIDNR'"}).ok());
    QVERIFY(f->db
                .execute({"update INSTELKOLOM set SORTEXPORT = null "
                          "where VELDNAAM in ('NAAM', 'STRAAT')"})
                .ok());
    // A field the table does not know yet gets a row.
    QVERIFY(f->db.execute({"delete from INSTELKOLOM where VELDNAAM = 'EMAIL'"}).ok());
    KolomInstellingen k;
    QVERIFY(k.laad(f->db, KolomGebruik::Export).ok());
    int hoogste = 0;
    QHash<QString, int> plek;
    for (int i = 0; i < k.aantal(); ++i) {
        // Slot 2 of positie is read as the export position; the final comparison against
        // SORTEXPORT relies on this. Every row must have it set after laad, since it is
        // dereferenced without a check.
        plek.insert(k.rij(i).veldnaam, *k.rij(i).positie[2]);
        if (k.rij(i).veldnaam != u"NAAM" && k.rij(i).veldnaam != u"STRAAT" &&
            k.rij(i).veldnaam != u"EMAIL")
            hoogste = std::max(hoogste, *k.rij(i).positie[2]);
    }
    QCOMPARE(plek.value(QStringLiteral("NAAM")), hoogste + 1);
    QCOMPARE(plek.value(QStringLiteral("STRAAT")), hoogste + 2);
    QCOMPARE(plek.value(QStringLiteral("EMAIL")), hoogste + 3);
    // No two fields may end up sharing an export position.
    QSet<int> uniek(plek.begin(), plek.end());
    QCOMPARE(uniek.size(), plek.size());
    // Saving must also insert the new EMAIL row with its computed position.
    QVERIFY(k.opslaan(f->db).ok());
    auto v = f->db.selectValue({"select SORTEXPORT from INSTELKOLOM where VELDNAAM = 'EMAIL'"});
    QCOMPARE(v->toInt(), hoogste + 3);
}

void TestLedenlijst::moveAndSave()
{
    KolomInstellingen k;
    QVERIFY(k.laad(f->db, KolomGebruik::Lijst).ok());
    // Gives the current row index of a field, or -1 if it is not listed; it is called again after
    // each move because the moves shift the rows.
    const auto positie = [&k](const QString& veld) {
        for (int i = 0; i < k.aantal(); ++i)
            if (k.rij(i).veldnaam == veld)
                return i;
        return -1;
    };
    const int naam = positie(QStringLiteral("NAAM"));
    const int lidnr = positie(QStringLiteral("LIDNR"));
    QCOMPARE(naam, lidnr + 1);
    // An unticked row does not move.
    const int telefoon = positie(QStringLiteral("TELEFOON"));
    // naarVoren and naarAchter return the row's new index. An unticked row keeps its index.
    QCOMPARE(k.naarVoren(telefoon), telefoon);
    QCOMPARE(k.naarVoren(naam), lidnr);
    QCOMPARE(positie(QStringLiteral("LIDNR")), naam);
    // Moving NAAM back returns the index it started at, and moving it forward again leaves it just
    // before LIDNR for the save.
    QCOMPARE(k.naarAchter(positie(QStringLiteral("NAAM"))), naam);
    QCOMPARE(k.naarVoren(positie(QStringLiteral("NAAM"))), lidnr);
    QVERIFY(k.opslaan(f->db).ok());
    auto velden = KolomInstellingen::velden(f->db, KolomGebruik::Lijst);
    QCOMPARE(velden->mid(0, 2), (QStringList{"NAAM", "LIDNR"}));
    // Unticking takes the column away.
    k.wissel(positie(QStringLiteral("GEBOREN")));
    QVERIFY(k.opslaan(f->db).ok());
    QVERIFY(!KolomInstellingen::velden(f->db, KolomGebruik::Lijst)
                 ->contains(QStringLiteral("GEBOREN")));
}

void TestLedenlijst::hiddenExtraFieldsAreNotOffered()
{
    // Making EXTRA3 visible in EXTINST brings it into the form; EXTRA4 keeps its fixture setting
    // and stays out.
    QVERIFY(f->db.execute({"update EXTINST set \"VeldVisible\" = 1 where \"VeldNaam\" = 'EXTRA3'"})
                .ok());
    KolomInstellingen k;
    QVERIFY(k.laad(f->db, KolomGebruik::Formulier).ok());
    QStringList namen;
    for (int i = 0; i < k.aantal(); ++i)
        namen << k.rij(i).veldnaam;
    QVERIFY(namen.contains(QStringLiteral("EXTRA3")));
    QVERIFY(!namen.contains(QStringLiteral("EXTRA4")));
}

void TestLedenlijst::rememberedOrder_data()
{
    // Each row gives the stored last order, the expected item of the search frame, the expected
    // sort fields of the dataset, and the caption.
    QTest::addColumn<QString>("opgeslagen");
    QTest::addColumn<int>("item");
    QTest::addColumn<QString>("sortering");
    QTest::addColumn<QString>("caption");
    QTest::newRow("older name order") << "NAAM;VOORLETTERS" << 0 << "NAAM;VOORLETTERS"
                                      << "naam";
    QTest::newRow("member number") << "LIDNR" << 1 << "LIDNR"
                                   << "lidnr.";
    QTest::newRow("postcode") << "POSTCODE;HUISNUMMER;TOEVOEGING" << 2
                              << "POSTCODE;HUISNUMMER;TOEVOEGING"
                              << "postcode";
    QTest::newRow("own order") << "PLAATS;GEBOREN" << 3 << "PLAATS;GEBOREN"
                               << "plaats, geb. datum";
    // With nothing remembered the frame falls back to item 3, whose fields come from the
    // IndexVelden setting written in the test.
    QTest::newRow("nothing yet") << "" << 3 << "PLAATS;GEBOREN"
                                 << "plaats, geb. datum";
}

void TestLedenlijst::rememberedOrder()
{
    QFETCH(QString, opgeslagen);
    QFETCH(int, item);
    QFETCH(QString, sortering);
    QFETCH(QString, caption);
    // Gives the fourth item, Plaats, the fields PLAATS;GEBOREN used in the last two rows.
    QVERIFY(f->settings
                ->write(QStringLiteral("Index"), QStringLiteral("IndexVelden"),
                        QStringLiteral("PLAATS;GEBOREN"))
                .ok());
    QVERIFY(
        f->settings
            ->write(QStringLiteral("INDEX"), QStringLiteral("LAATSTELEDENSORTERING"), opgeslagen)
            .ok());
    // The dataset must be open before addLedenvelden, which applies the remembered order to it.
    QVERIFY(f->dm->openMutatieLeden().ok());
    Zoekframe& z = f->dm->ledenzoeker();
    z.addLedenvelden(&f->dm->MutatieLeden());
    QCOMPARE(z.labels(), (QStringList{"Naam", "Lidnr.", "Postcode", "Plaats"}));
    QCOMPARE(z.item(), item);
    QCOMPARE(f->dm->MutatieLeden().indexFieldNames(), sortering);
    QCOMPARE(z.getsortordercaption(), caption);
    // Choosing another order remembers the dataset's sort fields.
    z.kies(1);
    QCOMPARE(f->settings->readsysstring(QStringLiteral("INDEX"),
                                        QStringLiteral("LAATSTELEDENSORTERING")),
             QStringLiteral("LIDNR"));
}

void TestLedenlijst::searchMemberNumbers_data()
{
    QTest::addColumn<QString>("getypt");
    QTest::addColumn<QString>("naam");
    // Each row gives the typed text and the NAAM the current record must hold afterwards. There is
    // no member 8, so the search lands on the next number, 9. Anything beyond 100 lands on the
    // last member, and surrounding spaces are ignored.
    QTest::newRow("7 before 12") << "7"
                                 << "Zeven";
    QTest::newRow("12") << "12"
                        << "Twaalf";
    QTest::newRow("8 goes to the next") << "8"
                                        << "Negen";
    QTest::newRow("beyond the last") << "999"
                                     << "Honderd";
    QTest::newRow("spaces around") << " 12 "
                                   << "Twaalf";
}

void TestLedenlijst::searchMemberNumbers()
{
    QFETCH(QString, getypt);
    QFETCH(QString, naam);
    leden({{"12", "Twaalf", "A.", "3701 AB", "1"},
           {"7", "Zeven", "B.", "3701 AB", "2"},
           {"100", "Honderd", "C.", "3701 AB", "3"},
           {"9", "Negen", "D.", "3701 AB", "4"}});
    QVERIFY(f->dm->openMutatieLeden().ok());
    Zoekframe& z = f->dm->ledenzoeker();
    z.addLedenvelden(&f->dm->MutatieLeden());
    // Item 1 is the member number order. The check below confirms numeric order, whereas character
    // order would put 100 before 12 and 7.
    z.kies(1);
    CachedDataset& d = f->dm->MutatieLeden();
    QCOMPARE(d.columnValues(QStringLiteral("NAAM")),
             (QStringList{"Zeven", "Negen", "Twaalf", "Honderd"}));
    QVERIFY(z.zoek(getypt).gevonden);
    // zoek moves the dataset's current record, so value reads the record it landed on.
    QCOMPARE(d.value(QStringLiteral("NAAM")).toString(), naam);
}

void TestLedenlijst::searchNamesAndPostcodes_data()
{
    // The item column chooses the order (0 name, 2 postcode), and vervang is the text the frame
    // expects to put in place of what was typed, empty when nothing is replaced.
    QTest::addColumn<int>("item");
    QTest::addColumn<QString>("getypt");
    QTest::addColumn<QString>("naam");
    QTest::addColumn<QString>("vervang");
    QTest::newRow("name as typed") << 0 << "Jan"
                                   << "Jansen"
                                   << "";
    QTest::newRow("name in lower case") << 0 << "pi"
                                        << "Pieters"
                                        << "";
    QTest::newRow("name, initials next") << 0 << "Jansen"
                                         << "Jansen"
                                         << "";
    // Accented letters stand beside their base letter, case does not count.
    QTest::newRow("accent found from its base letter")
        << 0 << "oz" << QStringLiteral("Öztürk") << "";
    QTest::newRow("accent typed") << 0 << QStringLiteral("öz") << QStringLiteral("Öztürk") << "";
    QTest::newRow("stroke among the l's") << 0 << "luk" << QStringLiteral("Łukasz") << "";
    QTest::newRow("postcode part") << 2 << "1234"
                                   << "Pieters"
                                   << "";
    // A loose postcode is found, and its written form, with the space and capitals, is returned as
    // replacement text.
    QTest::newRow("postcode typed loose") << 2 << "3701ab"
                                          << "Bakker"
                                          << "3701 AB";
    QTest::newRow("postcode, house number next") << 2 << "3701 AB"
                                                 << "Bakker"
                                                 << "";
}

void TestLedenlijst::searchNamesAndPostcodes()
{
    QFETCH(int, item);
    QFETCH(QString, getypt);
    QFETCH(QString, naam);
    QFETCH(QString, vervang);
    // There are two Jansens, with initials P. and A., so searching the full name must land on A.
    // first. Two members share 3701 AB, and Bakker's house number 3 comes before Jansen's 20.
    // Oosterhout and Lyon are neighbours that an accent-blind or stroke-blind comparison would
    // pick instead of Öztürk or Łukasz.
    leden({{"1", "Jansen", "P.", "3701 AB", "20"},
           {"2", "Jansen", "A.", "9999 ZZ", "1"},
           {"3", "Pieters", "K.", "1234 CD", "5"},
           {"4", "Bakker", "L.", "3701 AB", "3"},
           {"5", QStringLiteral("Öztürk"), "E.", "9998 AA", "2"},
           {"6", "Oosterhout", "O.", "9997 AA", "2"},
           {"7", QStringLiteral("Łukasz"), "M.", "9996 AA", "2"},
           {"8", "Lyon", "R.", "9995 AA", "2"}});
    QVERIFY(f->dm->openMutatieLeden().ok());
    Zoekframe& z = f->dm->ledenzoeker();
    z.addLedenvelden(&f->dm->MutatieLeden());
    z.kies(item);
    const Zoekframe::Zoekresultaat r = z.zoek(getypt);
    QVERIFY(r.gevonden);
    QCOMPARE(r.vervang, vervang);
    QCOMPARE(f->dm->MutatieLeden().value(QStringLiteral("NAAM")).toString(), naam);
    if (getypt == u"Jansen")
        QCOMPARE(f->dm->MutatieLeden().value(QStringLiteral("VOORLETTERS")).toString(),
                 QStringLiteral("A."));
    // Only the postcode order switches the frame to capitals.
    QCOMPARE(z.hoofdletters(), item == 2);
}

void TestLedenlijst::namedOrders()
{
    // Aarts holds both the lower number and the lower postcode, so orders 1, 2 and 3 all have to
    // list Aarts first.
    leden({{"2", "Bakker", "B.", "3701 AB", "3"}, {"1", "Aarts", "A.", "1234 CD", "5"}});
    QVERIFY(f->dm->openLeden().ok());
    CachedDataset& l = f->dm->Leden();
    QVERIFY(members::kiesindex(l, 1, *f->settings));
    QCOMPARE(l.indexFieldNames(), QStringLiteral("NAAM;TUSSENVOEGSEL;VOORLETTERS"));
    QCOMPARE(l.columnValues(QStringLiteral("NAAM")), (QStringList{"Aarts", "Bakker"}));
    QVERIFY(members::kiesindex(l, 2, *f->settings));
    QCOMPARE(l.columnValues(QStringLiteral("NAAM")), (QStringList{"Aarts", "Bakker"}));
    QVERIFY(members::kiesindex(l, 3, *f->settings));
    QCOMPARE(l.columnValues(QStringLiteral("NAAM")), (QStringList{"Aarts", "Bakker"}));
    QVERIFY(members::kiesindex(l, 5, *f->settings));
    // Choice 6 is refused, and after that the dataset's index fields read RECORD_ID.
    QVERIFY(!members::kiesindex(l, 6, *f->settings));
    QCOMPARE(l.indexFieldNames(), QStringLiteral("RECORD_ID"));
    // The groups dataset refuses a member order.
    QVERIFY(!members::kiesindex(f->dm->Groepen(), 1, *f->settings));
}

QTEST_GUILESS_MAIN(TestLedenlijst)
#include "test_ledenlijst.moc"
