/*
 * Tests the member card's rules by driving a Ledenkaart over a scratch fixture database, with its
 * environment swapped for callbacks so no window is needed. init fixes the clock, builds a fresh
 * MemberFixture and wires the rights check to the geweigerd set and the main-resident chooser to
 * getoond and keuze; cleanup tears everything down again and resets the clock and the procedure
 * cache. The helpers insert members straight into LEDEN, fill a new card through invoer, and read
 * one stored column back. Each test then calls card operations and compares the card's dataset,
 * the stored row and the last message text.
 */
#include "MemberTestSupport.h"

#include "core/Clock.h"
#include "core/Procedures.h"
#include "members/Groepen.h"
#include "members/Ledenkaart.h"
#include "members/MemberWriter.h"

#include <QSignalSpy>
#include <QTest>

// The member card's rules without its window.
class TestLedenkaart : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void newMemberAtAnOccupiedAddress();
    void newMemberAtAnEmptyAddress();
    void memberNumberTakenMeanwhile();
    void possibleDuplicateAsks();
    void buttonsFollowRights_data();
    void buttonsFollowRights();
    void paymentMethodFillsTheMandate();
    void contributionShown_data();
    void contributionShown();
    void fetchingCoResidentData();
    void tickingTheMainResident();
    void deviatingAddress();
    void captionCounterAndMemo();
    void sharesTheMembersOfTheList();

private:
    // Database, settings and data module for one test, rebuilt in init so no rows carry over from
    // an earlier test.
    std::unique_ptr<MemberFixture> f;
    // Scripted replies to the card's questions; tests read its lastText to check which message the
    // card showed.
    std::unique_ptr<ScriptedMessageService> answers;
    // Card under test, constructed on the fixture's data module and settings, so cleanup resets it
    // before the fixture.
    std::unique_ptr<Ledenkaart> kaart;
    // Choice last handed to the main-resident chooser; it stays empty when a save needed no
    // choice.
    std::optional<Ledenkaart::Hoofdbewonerkeuze> getoond;
    // The test's answer to that choice; while unset the chooser answers nullopt.
    std::function<std::optional<qint32>(const Ledenkaart::Hoofdbewonerkeuze&)> keuze;
    // Right codes the recht callback refuses; every other code is granted.
    QSet<QString> geweigerd;

    // Inserts a member directly through MemberWriter, bypassing the card, and returns its
    // RECORD_ID or 0 when the insert fails; the default house number puts members at one shared
    // address.
    qint32 lid(const QString& naam, const QString& lidnr, int huisnummer = 12);
    // Starts a new record on the card and types the sample member's fields into it, as a user
    // would.
    void vulNieuw(const QString& naam, int huisnummer);
    // Reads one column of one stored member as text, or "?" when the query fails, so a failed read
    // never equals an expected value.
    QString dbText(qint32 id, const char* kolom);
};

void TestLedenkaart::init()
{
    // A fixed date keeps derived values stable: the mandate date and the member's age of 54 in the
    // contribution rows both follow from 5 March 2024.
    Clock::setFixed(QDateTime(QDate(2024, 3, 5), QTime(10, 0)));
    f = std::make_unique<MemberFixture>();
    REQUIRE_SCRATCH(f->scratch);
    QVERIFY(f->open().ok());
    answers = std::make_unique<ScriptedMessageService>();
    // Per-test state is cleared before the environment captures it, so a choice or refusal from an
    // earlier test cannot leak in.
    getoond.reset();
    keuze = {};
    geweigerd.clear();
    Ledenkaart::Omgeving o;
    o.recht = [this](const QString& c) { return !geweigerd.contains(c); };
    // The chooser records the offer before answering, so a test can inspect the candidates even
    // when it declines with nullopt.
    o.kieshoofdbewoner = [this](const Ledenkaart::Hoofdbewonerkeuze& k) -> std::optional<qint32> {
        getoond = k;
        return keuze ? keuze(k) : std::nullopt;
    };
    // The card is built last, once its environment is complete.
    kaart = std::make_unique<Ledenkaart>(*f->dm, *f->settings, o);
}

void TestLedenkaart::cleanup()
{
    // Torn down in reverse order of construction: the card first, then the fixture it was built
    // on.
    kaart.reset();
    answers.reset();
    f.reset();
    Clock::reset();
    procedures::clearCache();
}

qint32 TestLedenkaart::lid(const QString& naam, const QString& lidnr, int huisnummer)
{
    MemberWriter w(f->db);
    MemberRecord r = voorbeeldlid(naam);
    r.setValue(QStringLiteral("LIDNR"),
               members::normaliseerlidnummer(lidnr, members::Lidnummers::Numeriek));
    r.setValue(QStringLiteral("HUISNUMMER"), huisnummer);
    if (!w.insert(r).ok())
        return 0;
    // RECORD_ID is read from the record after insert, so the writer fills it in on success.
    return r.integer(QStringLiteral("RECORD_ID"));
}

QString TestLedenkaart::dbText(qint32 id, const char* kolom)
{
    auto v = f->db.selectValue(
        {QStringLiteral("select %1 from LEDEN where RECORD_ID = ?").arg(QString::fromLatin1(kolom)),
         {id}});
    return v.ok() ? v->toString() : QStringLiteral("?");
}

void TestLedenkaart::vulNieuw(const QString& naam, int huisnummer)
{
    QVERIFY(kaart->toevoegen().ok());
    const MemberRecord r = voorbeeldlid(naam);
    // Each field goes through invoer as text, so the card's own input handling runs as it would
    // for a user.
    for (const char* veld : {"NAAM", "VOORLETTERS", "STRAAT", "POSTCODE", "PLAATS", "GESLACHT"})
        kaart->invoer(QString::fromLatin1(veld), r.value(QString::fromLatin1(veld)));
    kaart->invoer(QStringLiteral("HUISNUMMER"), QString::number(huisnummer));
}

void TestLedenkaart::newMemberAtAnOccupiedAddress()
{
    const qint32 bestaand = lid(QStringLiteral("Jansen"), QStringLiteral("1"));
    // Marks the existing member as the current main resident, so the card offers it as the present
    // one.
    QVERIFY(f->db.execute({"update LEDEN set HOOFDBEW = -1 where RECORD_ID = ?", {bestaand}}).ok());
    QVERIFY(kaart->openen().ok());
    vulNieuw(QStringLiteral("Pietersen"), 12);
    const qint32 nieuw = kaart->leden().value(QStringLiteral("RECORD_ID")).toInt();
    // The new member's id is known before saving because toevoegen already gives the card's record
    // a RECORD_ID; the chooser picks it.
    keuze = [nieuw](const Ledenkaart::Hoofdbewonerkeuze&) { return std::optional<qint32>(nieuw); };
    // modelReset counts whole-list reloads; the check below expects none.
    QSignalSpy resets(&kaart->leden(), &QAbstractItemModel::modelReset);
    const Ledenkaart::Opslagresultaat r = kaart->opslaan();
    QVERIFY(r.opgeslagen);
    // Only the members at the address are read again, not the whole list.
    QCOMPARE(resets.size(), 0);
    QVERIFY(getoond.has_value());
    QCOMPARE(getoond->straatregel, QStringLiteral("Kerkstraat 12"));
    // Postcode and city are separated by two spaces.
    QCOMPARE(getoond->plaatsregel, QStringLiteral("3701 AB  ZEIST"));
    QCOMPARE(getoond->kandidaten.size(), 2);
    QCOMPARE(getoond->kandidaten[0].tekst,
             QStringLiteral("1, J. van Jansen 05-03-1970  (huidige hoofdbewoner)"));
    QVERIFY(getoond->kandidaten[0].huidig);
    QVERIFY(!getoond->kandidaten[1].huidig);
    // The chosen member is stored with -2, the former main resident drops to 0, and both become
    // co-residents (-1).
    QCOMPARE(dbText(nieuw, "HOOFDBEW"), QStringLiteral("-2"));
    QCOMPARE(dbText(bestaand, "HOOFDBEW"), QStringLiteral("0"));
    QCOMPARE(dbText(nieuw, "MEDEBEW"), QStringLiteral("-1"));
    QCOMPARE(dbText(bestaand, "MEDEBEW"), QStringLiteral("-1"));
    // The card shows the new member as stored.
    QCOMPARE(kaart->leden().value(QStringLiteral("RECORD_ID")).toInt(), nieuw);
    QCOMPARE(kaart->leden().value(QStringLiteral("MEDEBEW")).toInt(), -1);
    // The co-resident's row in the list has its new statuses too.
    QVERIFY(kaart->leden().locate(QStringLiteral("RECORD_ID"), bestaand));
    QCOMPARE(kaart->leden().value(QStringLiteral("HOOFDBEW")).toInt(), 0);
    QCOMPARE(kaart->leden().value(QStringLiteral("MEDEBEW")).toInt(), -1);
}

void TestLedenkaart::newMemberAtAnEmptyAddress()
{
    lid(QStringLiteral("Jansen"), QStringLiteral("1"), 12);
    QVERIFY(kaart->openen().ok());
    vulNieuw(QStringLiteral("Pietersen"), 14);
    QVERIFY(kaart->opslaan().opgeslagen);
    // House number 14 has no other residents, so the chooser is never called.
    QVERIFY(!getoond.has_value());
    const qint32 nieuw = kaart->leden().value(QStringLiteral("RECORD_ID")).toInt();
    QCOMPARE(dbText(nieuw, "HOOFDBEW"), QStringLiteral("-1"));
    QCOMPARE(dbText(nieuw, "MEDEBEW"), QStringLiteral("0"));
    // Member number 1 is taken, so the next is 2, stored right-aligned to ten characters: nine
    // spaces then "2".
    QCOMPARE(dbText(nieuw, "LIDNR"), QStringLiteral("         2"));
}

void TestLedenkaart::memberNumberTakenMeanwhile()
{
    QVERIFY(kaart->openen().ok());
    vulNieuw(QStringLiteral("Pietersen"), 14);
    // With an empty table the card hands out number 1 at toevoegen.
    QCOMPARE(kaart->leden().value(QStringLiteral("LIDNR")).toString().trimmed(),
             QStringLiteral("1"));
    // Another workstation stores a member with that number first: the number the card handed
    // out is replaced by the next free one, and the card shows it.
    lid(QStringLiteral("Elders"), QStringLiteral("1"), 20);
    QVERIFY(kaart->opslaan().opgeslagen);
    const qint32 nieuw = kaart->leden().value(QStringLiteral("RECORD_ID")).toInt();
    QCOMPARE(dbText(nieuw, "LIDNR"), QStringLiteral("         2"));
    QCOMPARE(kaart->leden().value(QStringLiteral("LIDNR")).toString().trimmed(),
             QStringLiteral("2"));
    // Exactly two rows show that the save neither failed nor wrote a duplicate.
    auto n = f->db.selectValue({"select count(*) from LEDEN"});
    QCOMPARE(n->toInt(), 2);

    // A number the user typed himself is his to change: that one is refused.
    vulNieuw(QStringLiteral("Klaassen"), 16);
    // verlaat simulates leaving the field with typed text; true means the card accepted the number
    // at that moment.
    QVERIFY(kaart->verlaat(QStringLiteral("LIDNR"), QStringLiteral("7")));
    lid(QStringLiteral("Ander"), QStringLiteral("7"), 22);
    const Ledenkaart::Opslagresultaat r = kaart->opslaan();
    // The clash only appears at save time; the card keeps the record in adding mode and puts focus
    // back on LIDNR.
    QVERIFY(!r.opgeslagen);
    QCOMPARE(r.focus, QStringLiteral("LIDNR"));
    QCOMPARE(answers->lastText(), QStringLiteral("Lidnummer komt al voor."));
    QVERIFY(kaart->toevoegend());
}

void TestLedenkaart::possibleDuplicateAsks()
{
    lid(QStringLiteral("Jansen"), QStringLiteral("1"), 12);
    QVERIFY(kaart->openen().ok());
    vulNieuw(QStringLiteral("Jansen"), 12);
    // Same name and address as the stored member, so the card asks before saving.
    kaart->invoer(QStringLiteral("TUSSENVOEGSEL"), QStringLiteral("van"));
    answers->setNextAnswer(MessageService::Answer::No);
    QVERIFY(!kaart->opslaan().opgeslagen);
    // The question names the member as name, initials and tussenvoegsel, then asks whether to save
    // anyway.
    QCOMPARE(answers->lastText(), QStringLiteral("Jansen, J. van\nbestaat al. Toch opslaan?"));
    QVERIFY(kaart->toevoegend());
    answers->setNextAnswer(MessageService::Answer::Yes);
    QVERIFY(kaart->opslaan().opgeslagen);
}

void TestLedenkaart::buttonsFollowRights_data()
{
    // historie switches the card to history; weg lists refused rights; the last three are the
    // expected button states.
    QTest::addColumn<bool>("historie");
    QTest::addColumn<QStringList>("weg");
    QTest::addColumn<bool>("wijzigen");
    QTest::addColumn<bool>("opzeggen");
    QTest::addColumn<bool>("toevoegen");
    QTest::newRow("active, all rights") << false << QStringList() << true << true << true;
    QTest::newRow("active, no cancelling")
        << false << QStringList{"actLidkaartOpzeggen"} << true << false << true;
    // In history the cancel button follows actHistorieVerwijderen and adding is off; the next row
    // shows cancelling still allowed when only editing is refused.
    QTest::newRow("history, editing but no history delete")
        << true << QStringList{"actHistorieVerwijderen"} << true << false << false;
    QTest::newRow("history, delete without editing")
        << true << QStringList{"actLidkaartWijzigen"} << false << true << false;
}

void TestLedenkaart::buttonsFollowRights()
{
    QFETCH(bool, historie);
    QFETCH(QStringList, weg);
    QFETCH(bool, wijzigen);
    QFETCH(bool, opzeggen);
    QFETCH(bool, toevoegen);
    lid(QStringLiteral("Actief"), QStringLiteral("1"));
    const qint32 oud = lid(QStringLiteral("Oud"), QStringLiteral("2"));
    // One active and one history member, so each view holds exactly one record.
    QVERIFY(f->db.execute({"update LEDEN set HISTORIE = -1 where RECORD_ID = ?", {oud}}).ok());
    geweigerd = QSet<QString>(weg.begin(), weg.end());
    QVERIFY(kaart->openen().ok());
    if (historie)
        QVERIFY(kaart->wisselHistorie());
    QCOMPARE(kaart->leden().recordCount(), 1);
    const Ledenkaart::Knoppen k = kaart->knoppen();
    QCOMPARE(k.wijzigen, wijzigen);
    QCOMPARE(k.opzeggen, opzeggen);
    QCOMPARE(k.toevoegen, toevoegen);
    // In every row the navigator is on and the data button is off.
    QVERIFY(k.navigator);
    QVERIFY(!k.gegevens);
}

void TestLedenkaart::paymentMethodFillsTheMandate()
{
    QVERIFY(kaart->openen().ok());
    vulNieuw(QStringLiteral("Pietersen"), 14);
    // Payment method "I" fills the four mandate fields; "K" below clears them again.
    kaart->betaalwijzeGekozen(QStringLiteral("I"));
    const CachedDataset& d = kaart->leden();
    // The identifier ends in the fixed date as day-month-year without leading zeros.
    QCOMPARE(d.value(QStringLiteral("MANDATE_ID")).toString(), QStringLiteral("Mndt-1-5-3-2024"));
    QCOMPARE(d.value(QStringLiteral("DATE_SGN")).toDate(), QDate(2024, 3, 5));
    QCOMPARE(d.value(QStringLiteral("SEQUENCE_TP")).toString(), QStringLiteral("F"));
    QCOMPARE(d.value(QStringLiteral("LANDCODE_ID")).toString(), QStringLiteral("NL"));
    // Direct debit needs an account.
    QVERIFY(!kaart->opslaan().opgeslagen);
    QCOMPARE(answers->lastText(), messages::resolve(QStringLiteral("BGNRVERPL")));
    kaart->betaalwijzeGekozen(QStringLiteral("K"));
    for (const char* veld : {"MANDATE_ID", "DATE_SGN", "SEQUENCE_TP", "LANDCODE_ID"})
        QVERIFY2(d.value(QString::fromLatin1(veld)).isNull(), veld);
    QVERIFY(kaart->opslaan().opgeslagen);
    // The mandate dialog's checks.
    QVERIFY(kaart->wijzigen().ok());
    QCOMPARE(kaart->mandaatKenmerkVerlaten(QString()).error().messageId,
             QStringLiteral("Het machtigingskenmerk mag niet leeg zijn."));
    QCOMPARE(kaart->mandaatDatumVerlaten(QDate()).error().messageId,
             QStringLiteral("De ondertekeningsdatum mag niet leeg zijn."));
    QVERIFY(kaart->mandaatKenmerkVerlaten(QStringLiteral("Mndt-eigen")).ok());
}

void TestLedenkaart::contributionShown_data()
{
    QTest::addColumn<QString>("contributie");
    QTest::addColumn<QString>("bedragcode");
    QTest::addColumn<QString>("periode");
    QTest::addColumn<bool>("leeftijd");
    QTest::addColumn<QString>("bedrag");
    QTest::addColumn<QString>("per");
    // An own amount of 120 paid quarterly shows 120 / 4 = 30,00.
    QTest::newRow("own amount, quarterly") << "120"
                                           << ""
                                           << "K" << false << "30,00"
                                           << "per kwartaal";
    // "senior" matches the SENIOR code despite case, giving 95,00 a year.
    QTest::newRow("amount code, any case") << ""
                                           << "senior"
                                           << "J" << false << "95,00"
                                           << "per jaar";
    // An unknown code with age-based contribution on: age 54 selects the group inserted as (54,
    // 60, 0), and 60 / 12 = 5,00 a month.
    QTest::newRow("unknown code, by age") << ""
                                          << "X"
                                          << "M" << true << "5,00"
                                          << "per maand";
    QTest::newRow("nothing") << ""
                             << ""
                             << "J" << false << ""
                             << "";
}

void TestLedenkaart::contributionShown()
{
    QFETCH(QString, contributie);
    QFETCH(QString, bedragcode);
    QFETCH(QString, periode);
    QFETCH(bool, leeftijd);
    QFETCH(QString, bedrag);
    QFETCH(QString, per);
    const qint32 id = lid(QStringLiteral("Jansen"), QStringLiteral("1"));
    // A code row the "senior" case must match whatever its case.
    QVERIFY(f->db.execute({"insert into BEDRAGCODES values ('SENIOR', 95, 10)"}).ok());
    // Born 5 March 1970: 54 today.
    QVERIFY(f->db.execute({"insert into LEEFTIJDGROEP values (18, 40, 0)"}).ok());
    QVERIFY(f->db.execute({"insert into LEEFTIJDGROEP values (54, 60, 0)"}).ok());
    QVERIFY(f->db.execute({"insert into LEEFTIJDGROEP values (65, 30, 0)"}).ok());
    // The setting switches age-based contribution on or off per row.
    QVERIFY(f->settings
                ->write(QStringLiteral("Diversen"), QStringLiteral("LeeftijdsContributie"),
                        leeftijd ? QStringLiteral("1") : QStringLiteral("0"))
                .ok());
    // An empty own amount is stored as NULL, not 0, so the card falls through to the code or age
    // rules.
    QVERIFY(f->db
                .execute({"update LEDEN set CONTRIBUTIE = ?, BEDRAGCODE = ?, BETAALPER = ? "
                          "where RECORD_ID = ?",
                          {contributie.isEmpty() ? QVariant() : QVariant(contributie.toInt()),
                           bedragcode, periode, id}})
                .ok());
    QVERIFY(kaart->openen().ok());
    const Ledenkaart::Contributie c = kaart->contributie();
    QCOMPARE(c.toonbedrag, bedrag);
    QCOMPARE(c.toonbp, per);
    // The label appears only when an amount is shown.
    QCOMPARE(c.toonbc, bedrag.isEmpty() ? QString() : QStringLiteral("Contributie is:"));
}

void TestLedenkaart::fetchingCoResidentData()
{
    const qint32 a = lid(QStringLiteral("Jansen"), QStringLiteral("1"));
    // The existing member is main resident and holds the phone and account number the new card
    // should receive.
    QVERIFY(f->db
                .execute({"update LEDEN set TELEFOON = '030-1112223', BGNUMMER = "
                          "'NL91ABNA0417164300', HOOFDBEW = -1 where RECORD_ID = ?",
                          {a}})
                .ok());
    QVERIFY(kaart->openen().ok());
    QVERIFY(kaart->toevoegen().ok());
    // Only postcode and house number are typed; the street stays empty, which lets the fetch run.
    kaart->invoer(QStringLiteral("POSTCODE"), QStringLiteral("3701 AB"));
    kaart->invoer(QStringLiteral("HUISNUMMER"), QStringLiteral("12"));
    QVERIFY(kaart->haalmedebewonergegevens().ok());
    const CachedDataset& d = kaart->leden();
    QCOMPARE(d.value(QStringLiteral("STRAAT")).toString(), QStringLiteral("Kerkstraat"));
    QCOMPARE(d.value(QStringLiteral("TELEFOON")).toString(), QStringLiteral("030-1112223"));
    QCOMPARE(d.value(QStringLiteral("BGNUMMER")).toString(), QStringLiteral("NL91ABNA0417164300"));
    // The new member becomes a co-resident, never a second main resident.
    QCOMPARE(d.value(QStringLiteral("MEDEBEW")).toInt(), -1);
    QCOMPARE(d.value(QStringLiteral("HOOFDBEW")).toInt(), 0);
    // With a street filled in nothing is fetched; at an empty address nothing is found.
    kaart->invoer(QStringLiteral("TELEFOON"), QString());
    QVERIFY(kaart->haalmedebewonergegevens().ok());
    QCOMPARE(d.value(QStringLiteral("TELEFOON")).toString(), QString());
    // With the street cleared the fetch runs again, but house number 99 has no residents.
    kaart->invoer(QStringLiteral("STRAAT"), QString());
    kaart->invoer(QStringLiteral("HUISNUMMER"), QStringLiteral("99"));
    QCOMPARE(kaart->haalmedebewonergegevens().error().messageId, QStringLiteral("NotFound"));
}

void TestLedenkaart::tickingTheMainResident()
{
    const qint32 a = lid(QStringLiteral("Aarts"), QStringLiteral("1"));
    const qint32 b = lid(QStringLiteral("Bakker"), QStringLiteral("2"));
    // Recomputing the addresses picks one of the two as main resident; the test reads back which
    // one instead of assuming.
    QVERIFY(members::herberekenalleadressen(f->db).ok());
    const qint32 hoofd = dbText(a, "HOOFDBEW") == u"-1" ? a : b;
    const qint32 ander = hoofd == a ? b : a;
    QVERIFY(kaart->openen().ok());
    QVERIFY(kaart->leden().locate(QStringLiteral("RECORD_ID"), ander));
    QVERIFY(kaart->wijzigen().ok());
    // Editing the other member enables the main-resident checkbox.
    QVERIFY(kaart->knoppen().hoofdbewoner);
    kaart->hoofdbewonerGekozen(true);
    QVERIFY(kaart->opslaan().opgeslagen);
    QCOMPARE(dbText(ander, "HOOFDBEW"), QStringLiteral("-2"));
    QCOMPARE(dbText(hoofd, "HOOFDBEW"), QStringLiteral("0"));
    // The stored status counts as a change; GEWIJZIGD gets the same value as after the
    // deviating-address save.
    QCOMPARE(dbText(ander, "GEWIJZIGD"), QStringLiteral("12"));
}

void TestLedenkaart::deviatingAddress()
{
    const qint32 a = lid(QStringLiteral("Jansen"), QStringLiteral("1"));
    QVERIFY(kaart->openen().ok());
    QVERIFY(kaart->wijzigen().ok());
    // A deviating address cannot be opened before an account number is set.
    QCOMPARE(kaart->afwijkendAdresOpenen().error().messageId, QStringLiteral("LeegBgNr"));
    // Leaving the field normalises the account number to upper case without spaces.
    QVERIFY(kaart->verlaat(QStringLiteral("BGNUMMER"), QStringLiteral("nl91 abna 0417 1643 00")));
    QCOMPARE(kaart->leden().value(QStringLiteral("BGNUMMER")).toString(),
             QStringLiteral("NL91ABNA0417164300"));
    QVERIFY(kaart->afwijkendAdresOpenen().ok());
    CachedDataset& afw = f->dm->AfwAdres();
    // zetZonderRegels writes the deviating address directly, bypassing field rules, to build up
    // partial input.
    QVERIFY(f->dm->zetZonderRegels(afw, QStringLiteral("STRAAT"), QStringLiteral("Laan")).ok());
    // A street without the rest of the address is refused.
    QCOMPARE(kaart->afwijkendAdresOk().error().messageId, QStringLiteral("AfwAdresFT"));
    QVERIFY(f->dm->zetZonderRegels(afw, QStringLiteral("HUISNUMMER"), 3).ok());
    QVERIFY(
        f->dm->zetZonderRegels(afw, QStringLiteral("POSTCODE"), QStringLiteral("1234 AB")).ok());
    QVERIFY(f->dm->zetZonderRegels(afw, QStringLiteral("PLAATS"), QStringLiteral("ERGENS")).ok());
    QVERIFY(kaart->afwijkendAdresOk().ok());
    // No name was set on the deviating address, so the text has an empty part before the comma.
    QCOMPARE(kaart->afwijkendAdresTekst(), QStringLiteral("(afwijkend NAW: , Laan 3)"));
    // A stored deviating address is a change of the member.
    QVERIFY(kaart->opslaan().opgeslagen);
    QCOMPARE(dbText(a, "GEWIJZIGD"), QStringLiteral("12"));
}

void TestLedenkaart::captionCounterAndMemo()
{
    const qint32 a = lid(QStringLiteral("Jansen"), QStringLiteral("1"));
    lid(QStringLiteral("Aarts"), QStringLiteral("2"), 14);
    // Clearing GEWIJZIGD on all rows leaves the later check to show that the memo save set it.
    QVERIFY(f->db.execute({"update LEDEN set GEWIJZIGD = 0"}).ok());
    QVERIFY(kaart->openen().ok());
    // Sorting by name puts the member inserted second first, so first() lands on it and the
    // counter reads 1/2.
    kaart->leden().setIndexFieldNames(QStringLiteral("NAAM;VOORLETTERS"));
    kaart->leden().first();
    // The caption pads with 37 spaces before the current member's name line.
    QCOMPARE(kaart->caption(QStringLiteral("naam")),
             QStringLiteral("Ledenscherm (Actief) - Vrije volgorde: naam") + QString(37, u' ') +
                 QStringLiteral("Aarts, J. van  "));
    QCOMPARE(kaart->recnotekst(), QStringLiteral("1/2"));
    QVERIFY(kaart->leden().locate(QStringLiteral("RECORD_ID"), a));
    QVERIFY(!kaart->heeftMemo());
    QVERIFY(kaart->wijzigen().ok());
    // The memo contains a typographic apostrophe, which is stored as a plain one.
    kaart->memoBewaren(QStringLiteral("Zegt: \u2019t kan"));
    QVERIFY(kaart->opslaan().opgeslagen);
    QCOMPARE(dbText(a, "MEMO"), QStringLiteral("Zegt: 't kan"));
    QVERIFY(kaart->heeftMemo());
    // The asterisk after the position marks a member that has a memo.
    QCOMPARE(kaart->recnotekst(), QStringLiteral("2/2 *"));
}

void TestLedenkaart::sharesTheMembersOfTheList()
{
    lid(QStringLiteral("Jansen"), QStringLiteral("1"), 10);
    const qint32 pietersen = lid(QStringLiteral("Pietersen"), QStringLiteral("2"), 14);
    // The member list has the members open and stands on Pietersen.
    QVERIFY(f->dm->openMutatieLeden().ok());
    CachedDataset& d = f->dm->MutatieLeden();
    QVERIFY(d.locate(QStringLiteral("RECORD_ID"), pietersen));
    QSignalSpy resets(&d, &QAbstractItemModel::modelReset);
    QVERIFY(kaart->openen().ok());
    // No reset: the card reuses the list's open members instead of reading them again, and stands
    // on the same member.
    QCOMPARE(resets.size(), 0);
    QCOMPARE(kaart->leden().value(QStringLiteral("RECORD_ID")).toInt(), pietersen);
    // The history is another set of members: read anew.
    QVERIFY(kaart->wisselHistorie());
    QVERIFY(resets.size() >= 1);
}

// Runs the tests without a GUI application.
QTEST_GUILESS_MAIN(TestLedenkaart)
#include "test_ledenkaart.moc"
