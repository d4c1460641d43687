/*
 * Exercises the generator of a fictitious association and the fills built on it.
 * VerenigingGenerator hands out one household per volgendHuishouden call, and its output depends
 * only on the seed and the reference date. vulVereniging and vulLedenKaal write such households
 * into a fixture database, which the tests then read back through summaries, the member dataset,
 * the record rules and plain SQL. The last pair of tests runs the command line's "demo" command
 * against a scratch database and checks its exit code, its messages and the number of members it
 * made.
 */
#include "MemberTestSupport.h"

#include "cli/Cli.h"
#include "core/Iban.h"
#include "members/MemberGenerator.h"
#include "members/MemberRules.h"
#include "members/MemberWriter.h"

#include <QHash>
#include <QSet>
#include <QTest>

using namespace members;

class TestMemberGenerator : public QObject
{
    Q_OBJECT
private slots:
    void sameSeedSameAssociation();
    void householdsAreConsistent();
    void filledDatabaseHoldsValidMembers();
    void fillAddsToExistingMembers();
    void generatedHouseholdsNeedNoRecalculation();
    void cliDemo_data();
    void cliDemo();
};

// Two generators with seed 7 must give the same households, column by column, for twenty draws,
// while seed 8 must differ somewhere. A fixed reference date keeps the clock out of the
// comparison.
void TestMemberGenerator::sameSeedSameAssociation()
{
    const QDate today(2024, 6, 1);
    VerenigingGenerator a(7, today);
    VerenigingGenerator b(7, today);
    VerenigingGenerator c(8, today);
    bool differs = false;
    for (int i = 0; i < 20; ++i) {
        const GegenereerdHuishouden ha = a.volgendHuishouden();
        const GegenereerdHuishouden hb = b.volgendHuishouden();
        const GegenereerdHuishouden hc = c.volgendHuishouden();
        QCOMPARE(ha.leden.size(), hb.leden.size());
        for (int k = 0; k < ha.leden.size(); ++k)
            for (const char* col : {"NAAM", "VOORLETTERS", "POSTCODE", "BGNUMMER", "GEBOREN"})
                QCOMPARE(ha.leden[k].record.value(QString::fromLatin1(col)),
                         hb.leden[k].record.value(QString::fromLatin1(col)));
        // Only the first postcode of each household is compared, and it needs to differ just once
        // in the twenty draws, so a chance match between the seeds in one household does not fail
        // the test.
        differs = differs || ha.leden.first().record.value(QStringLiteral("POSTCODE")) !=
                                 hc.leden.first().record.value(QStringLiteral("POSTCODE"));
    }
    QVERIFY(differs);
}

// Draws 400 households from seed 3, checks each one on its own, then checks the whole set for
// realistic proportions.
void TestMemberGenerator::householdsAreConsistent()
{
    const QDate today(2024, 6, 1);
    VerenigingGenerator gen(3, today);
    QSet<QString> addresses;
    int shared = 0;
    int withPrefix = 0;
    int foreign = 0;
    int directDebit = 0;
    int members = 0;
    for (int i = 0; i < 400; ++i) {
        const GegenereerdHuishouden h = gen.volgendHuishouden();
        QVERIFY(!h.leden.isEmpty());
        const MemberRecord& first = h.leden.first().record;
        // The address key joins postcode, house number and the uppercased suffix with a separator.
        // So "12a" and "12A" count as one address, and "1|23" is not confused with "12|3". No two
        // households may share a key.
        const QString address = first.text(QStringLiteral("POSTCODE")) + u'|' +
                                first.text(QStringLiteral("HUISNUMMER")) + u'|' +
                                first.text(QStringLiteral("TOEVOEGING")).toUpper();
        QVERIFY2(!addresses.contains(address), qPrintable(address));
        addresses.insert(address);
        // Both hashes are keyed by the HISTORIE value, so members of one household in different
        // states are counted as separate groups.
        QHash<int, int> mainResidents;
        QHash<int, int> perState;
        for (const GegenereerdLid& l : h.leden) {
            const MemberRecord& r = l.record;
            ++members;
            for (const char* col : {"POSTCODE", "HUISNUMMER", "TOEVOEGING", "STRAAT", "PLAATS"})
                QCOMPARE(r.value(QString::fromLatin1(col)), first.value(QString::fromLatin1(col)));
            const int state = r.integer(QStringLiteral("HISTORIE"));
            ++perState[state];
            if (r.integer(QStringLiteral("HOOFDBEW")) != 0)
                ++mainResidents[state];
            QVERIFY(r.date(QStringLiteral("GEBOREN")) <= today);
            QVERIFY(r.date(QStringLiteral("LID_SINDS")) <= today);
            const QDate opzeg = r.date(QStringLiteral("OPZEGDATUM"));
            // An invalid, empty cancellation date passes; a valid one may not come before the date
            // of joining.
            QVERIFY(!opzeg.isValid() || opzeg >= r.date(QStringLiteral("LID_SINDS")));
            QVERIFY(r.text(QStringLiteral("BGNUMMER")).isEmpty() ||
                    iban::isValid(r.text(QStringLiteral("BGNUMMER"))));
            QVERIFY(isgeldigemail(r.text(QStringLiteral("EMAIL"))));
            const QString postcode = r.text(QStringLiteral("POSTCODE"));
            // Only members with an empty LAND need a non-blank postcode that isgeldigepostcode
            // accepts; the others are counted as foreign.
            if (r.text(QStringLiteral("LAND")).isEmpty())
                QVERIFY2(isgeldigepostcode(postcode) && !postcode.trimmed().isEmpty(),
                         qPrintable(postcode));
            else
                ++foreign;
            if (!r.text(QStringLiteral("TUSSENVOEGSEL")).isEmpty())
                ++withPrefix;
            // Payment method "I" requires both an account number and a signature date.
            if (r.text(QStringLiteral("BETAALWIJZE")) == u"I") {
                ++directDebit;
                QVERIFY(!r.text(QStringLiteral("BGNUMMER")).isEmpty());
                QVERIFY(r.date(QStringLiteral("DATE_SGN")).isValid());
            }
        }
        // Each state group needs exactly one main resident. MEDEBEW is -1 for every member of a
        // group of two or more and 0 for a lone member: three active members plus one in another
        // state give -1, -1, -1 and 0.
        for (auto it = perState.cbegin(); it != perState.cend(); ++it) {
            QCOMPARE(mainResidents.value(it.key()), 1);
            for (const GegenereerdLid& l : h.leden)
                if (l.record.integer(QStringLiteral("HISTORIE")) == it.key())
                    QCOMPARE(l.record.integer(QStringLiteral("MEDEBEW")), it.value() >= 2 ? -1 : 0);
        }
        // A household counts as shared when at least two of its members are in state 0.
        if (perState.value(0) >= 2)
            ++shared;
        if (h.afwijkend)
            QVERIFY(iban::isValid(h.afwijkend->bgnummer));
    }
    // The association looks like one: shared addresses, prefixes, mostly direct debit.
    QVERIFY(shared > 100);
    // Integer division sets the floors: with 900 members, more than 90 need a prefix and more than
    // 450 must pay by direct debit.
    QVERIFY(withPrefix > members / 10);
    QVERIFY(directDebit > members / 2);
    QVERIFY(foreign > 0);
}

// Fills 300 members with seed 11, then checks the stored result against the fill's own report and
// against the program's rules.
void TestMemberGenerator::filledDatabaseHoldsValidMembers()
{
    MemberFixture f;
    REQUIRE_SCRATCH(f.scratch);
    QVERIFY(f.open().ok());
    auto verslag = vulVereniging(f.db, 300, 11);
    QVERIFY2(
        verslag.ok(),
        qPrintable(verslag.ok() ? QString() : verslag.error().messageId + verslag.error().detail));
    QCOMPARE(verslag->leden, 300);
    auto s = ledensamenvatting(f.db);
    QVERIFY(s.ok());
    QCOMPARE(s->leden, 300);
    QCOMPARE(s->metExtraVelden, 300);
    QCOMPARE(s->incasso, verslag->incasso);
    QVERIFY(s->metGroep > 50);
    // The summary may find more shared addresses than the report counted, but never fewer.
    QVERIFY(s->gedeeldeAdressen >= verslag->gedeeldeAdressen);

    // Every member passes the record rules and lives where the postcode table says.
    QVERIFY(f.dm->openLeden().ok());
    // With history mode off, the opened dataset must hold exactly the summary's active members.
    members::setHistorieModus(false);
    CachedDataset& l = f.dm->Leden();
    QCOMPARE(l.recordCount(), s->actief);
    QSet<QString> numbers;
    for (int i = 0; i < l.recordCount(); ++i) {
        QVERIFY(l.setCurrentIndex(i));
        const MemberRecord r = MemberRecord::fromDataset(l);
        const Status rules = f.dm->recordregels(r);
        QVERIFY2(rules.ok(), qPrintable(rules.ok() ? QString() : rules.error().messageId));
        QVERIFY(f.dm->volledigheidsregel(r).ok());
        if (r.text(QStringLiteral("LAND")).isEmpty())
            QCOMPARE(f.dm->plaatsbijpostcode(r.text(QStringLiteral("POSTCODE"))),
                     r.text(QStringLiteral("PLAATS")));
        numbers.insert(r.text(QStringLiteral("LIDNR")));
        // Member numbers are stored ten characters wide, and all of them must differ.
        QCOMPARE(r.text(QStringLiteral("LIDNR")).size(), 10);
        QVERIFY(r.integer(QStringLiteral("RECORD_ID")) >= 100000);
    }
    QCOMPARE(numbers.size(), l.recordCount());
    QCOMPARE(f.dm->volgendlidnummer(), QStringLiteral("301"));
    // Keys stay far from the 32-bit limit: one sequence value served them all.
    auto seq = f.db.selectValue({"select gen_id(GEN_LEDEN_ID, 0) from RDB$DATABASE"});
    QCOMPARE(seq->toInt(), 1);
    // The code tables the members refer to exist, and the deviating addresses belong to payers.
    auto orphans =
        f.db.selectValue({"select count(*) from LEDEN L where L.BEDRAGCODE <> '' and not exists "
                          "(select 1 from BEDRAGCODES B where B.BEDRAGCODE = L.BEDRAGCODE)"});
    QCOMPARE(orphans->toInt(), 0);
    auto payers = f.db.selectValue({"select count(*) from AFWADRES A where not exists "
                                    "(select 1 from LEDEN L where L.BGNUMMER = A.BGNUMMER)"});
    QCOMPARE(payers->toInt(), 0);
    auto visible = f.db.selectValue({"select count(*) from EXTINST where \"VeldVisible\" = 1"});
    QVERIFY(visible->toInt() >= 2);
}

// Two fills with seed 1 into one database must not collide: 80 members, no duplicate LIDNR, and
// exactly one main resident at every active address.
void TestMemberGenerator::fillAddsToExistingMembers()
{
    MemberFixture f;
    REQUIRE_SCRATCH(f.scratch);
    QVERIFY(f.open().ok());
    QVERIFY(vulVereniging(f.db, 40, 1).ok());
    // The same seed again: new numbers and addresses, no collisions with the first forty.
    auto again = vulVereniging(f.db, 40, 1);
    QVERIFY(again.ok());
    auto s = ledensamenvatting(f.db);
    QCOMPARE(s->leden, 80);
    auto dup = f.db.selectValue(
        {"select count(*) from (select LIDNR from LEDEN group by LIDNR having count(*) > 1)"});
    QCOMPARE(dup->toInt(), 0);
    // Groups the active members by postcode, house number and case-folded suffix, and counts the
    // groups whose number of main residents is anything but one.
    auto households = f.db.selectValue(
        {"select count(*) from (select POSTCODE, HUISNUMMER, upper(TOEVOEGING) as T from LEDEN "
         "where HISTORIE = 0 group by 1, 2, 3 having sum(iif(HOOFDBEW <> 0, 1, 0)) <> 1)"});
    QCOMPARE(households->toInt(), 0);
}

// What the generator makes passes the program's own household rule unchanged, across the
// boundaries of its batches, and the switches its data needs are set.
void TestMemberGenerator::generatedHouseholdsNeedNoRecalculation()
{
    {
        // The inner block ends the first fixture's lifetime before the bare fixture is opened.
        MemberFixture f;
        REQUIRE_SCRATCH(f.scratch);
        QVERIFY(f.open().ok());
        auto verslag = vulVereniging(f.db, 1100, 3);
        QVERIFY(verslag.ok());
        QCOMPARE(verslag->leden, 1100);
        // The recalculation returns how many members it changed. Zero means the generator already
        // set HOOFDBEW and MEDEBEW the way the program would.
        auto changed = herberekenalleadressen(f.db);
        QVERIFY(changed.ok());
        QCOMPARE(*changed, 0);
        // The fill also switches on the UseGroepen setting that its group data needs.
        QVERIFY(f.settings->readsysbool(QStringLiteral("Diversen"), QStringLiteral("UseGroepen")));
    }
    MemberFixture bare;
    REQUIRE_SCRATCH(bare.scratch);
    QVERIFY(bare.open().ok());
    QVERIFY(vulLedenKaal(bare.db, 5100, 4).ok());
    auto bareChanged = herberekenalleadressen(bare.db);
    QVERIFY(bareChanged.ok());
    QCOMPARE(*bareChanged, 0);
    // The fill's keys lie in the sequence's first block: a member added afterwards gets a key
    // from the next block, whatever the time of day.
    auto key = MemberWriter::nieuwRecordId(bare.db);
    QVERIFY(key.ok());
    QVERIFY2(*key >= 200000, qPrintable(QString::number(*key)));
}

// Exit code 0 comes with a member count. Every missing or malformed argument, including a count of
// zero, gives exit code 2 and no members.
void TestMemberGenerator::cliDemo_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<int>("members");
    QTest::newRow("members and seed") << QStringList{"--members", "25", "--seed", "5"} << 0 << 25;
    QTest::newRow("members only") << QStringList{"--members", "3"} << 0 << 3;
    QTest::newRow("missing count") << QStringList{} << 2 << 0;
    QTest::newRow("count without value") << QStringList{"--members"} << 2 << 0;
    QTest::newRow("not a number") << QStringList{"--members", "veel"} << 2 << 0;
    QTest::newRow("zero") << QStringList{"--members", "0"} << 2 << 0;
    QTest::newRow("bad seed") << QStringList{"--members", "3", "--seed", "x"} << 2 << 0;
    QTest::newRow("unknown argument") << QStringList{"--members", "3", "--fast"} << 2 << 0;
}

void TestMemberGenerator::cliDemo()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(int, members);
    testsupport::ScratchDatabase scratch;
    REQUIRE_SCRATCH(scratch);
    QString outText;
    QString errText;
    QTextStream out(&outText);
    QTextStream err(&errText);
    // The code stays -1 if no command named demo exists, and -1 matches no row's exit code.
    int code = -1;
    {
        // The context lives only inside this block, so it is destroyed before the output is
        // checked and the database is opened again.
        CliContext ctx(out, err);
        ctx.database = scratch.connectionString();
        if (scratch.where().isServer())
            ctx.iniPath = scratch.writeIni();
        for (const CliCommand& c : cliCommands())
            if (c.name == u"demo")
                code = c.run(ctx, args);
    }
    QCOMPARE(code, exitCode);
    // A refused call must explain itself on the error stream; its database is not inspected.
    if (exitCode != 0) {
        QVERIFY(!errText.isEmpty());
        return;
    }
    QVERIFY(outText.contains(QStringLiteral("Aangemaakt: %1 leden").arg(members)));
    // A separate connection named "check" counts the rows the command wrote.
    Database db(QStringLiteral("check"));
    QVERIFY(db.open(scratch.where(), scratch.credentials()).ok());
    QCOMPARE(db.selectValue({"select count(*) from LEDEN"})->toInt(), members);
    db.close();
}

QTEST_GUILESS_MAIN(TestMemberGenerator)
#include "test_membergenerator.moc"
