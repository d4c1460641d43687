/*
 * Tests several workstations at once on one scratch database. Each Workstation holds its own
 * Database connection, settings object, member module and card, so the workstations share only the
 * database rows. init seeds one member through a separate connection, then opens two workstations
 * and places both cards on that member. The tests cover edits to different fields and to the same
 * field, marking while another card is editing, member numbers handed out twice, and five upgrade
 * processes started at the same moment. cleanup tears everything down in reverse order.
 */
#include "core/Database.h"
#include "core/MessageService.h"
#include "core/Procedures.h"
#include "core/tpclsysteemvar.h"
#include "members/Ledenkaart.h"
#include "members/Ledenlijst.h"
#include "members/MemberWriter.h"
#include "members/TdmLeden.h"
#include "tests/members/MemberTestSupport.h"
#include "tests/support/ScratchDatabase.h"

#include <QProcess>
#include <QTest>

// Several workstations on one database: each is a connection of its own with its own member
// module and card, as two running programs would have.
namespace {

// The settings, module and card are created in open and not in the constructor, so a failed
// connection leaves them empty.
struct Workstation
{
    Database db;
    std::unique_ptr<tpclsysteemvar> settings;
    std::unique_ptr<TdmLeden> dm;
    std::unique_ptr<Ledenkaart> kaart;

    explicit Workstation(const QString& name) : db(name) {}
    Status open(const testsupport::ScratchDatabase& scratch)
    {
        // The first failing Status is returned at once, and the objects after it are never built.
        if (const Status s = db.open(scratch.where(), scratch.credentials()); !s)
            return s;
        // The order matters: the module is built from the connection and the settings, and the
        // card from the module and the settings.
        settings = std::make_unique<tpclsysteemvar>(db);
        dm = std::make_unique<TdmLeden>(db, *settings);
        kaart = std::make_unique<Ledenkaart>(*dm, *settings, Ledenkaart::Omgeving{});
        return kaart->openen();
    }
    // The card is dropped before the module and the module before the connection is closed,
    // because each one was built on the one after it.
    ~Workstation()
    {
        kaart.reset();
        dm.reset();
        db.close();
    }
};

// The value is read through the connection given, so a test can check what really reached the
// database. The id is bound as a parameter. The column name is pasted into the SQL text, so
// callers pass only fixed column names. A failed query gives the text "<fout>", which no expected
// value matches.
QString dbText(Database& db, qint32 id, const char* column)
{
    auto v = db.selectValue({QStringLiteral("select %1 from LEDEN where RECORD_ID = ?")
                                 .arg(QString::fromLatin1(column)),
                             {id}});
    return v ? v->toString() : QStringLiteral("<fout>");
}

} // namespace

class TestWorkstations : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void fiveStartsAtOnce();
    void differentFieldsBothKept();
    void sameFieldTellsTheSecond();
    void markingInTheListKeepsTheCard();
    void newMembersGetDistinctNumbers();
    void takenNumberIsReplacedAtTheSave();

private:
    std::unique_ptr<testsupport::ScratchDatabase> m_scratch;
    std::unique_ptr<ScriptedMessageService> m_answers;
    std::unique_ptr<Workstation> m_a;
    std::unique_ptr<Workstation> m_b;
    // RECORD_ID of the member seeded in init, on which both cards are placed.
    qint32 m_id = 0;
};

void TestWorkstations::init()
{
    m_scratch = std::make_unique<testsupport::ScratchDatabase>();
    REQUIRE_SCRATCH(*m_scratch);
    m_answers = std::make_unique<ScriptedMessageService>();
    m_a = std::make_unique<Workstation>(QStringLiteral("werkplekA"));
    m_b = std::make_unique<Workstation>(QStringLiteral("werkplekB"));
    MemberRecord r = voorbeeldlid();
    // Member numbers are stored right-aligned with leading spaces, which is why the tests trim
    // LIDNR before comparing.
    r.setValue(QStringLiteral("LIDNR"), QStringLiteral("         7"));
    {
        // The seeding connection and its writer live in their own scope, so they are gone before
        // the workstations open.
        Database seed(QStringLiteral("vulling"));
        QVERIFY(seed.open(m_scratch->where(), m_scratch->credentials()));
        MemberWriter w(seed);
        auto stored = w.insert(r);
        QVERIFY(stored);
        m_id = stored->recordId;
    }
    QVERIFY(m_a->open(*m_scratch));
    QVERIFY(m_b->open(*m_scratch));
    // Both cards have to be on the same record, or none of the tests on concurrent edits would
    // meet.
    QVERIFY(m_a->kaart->leden().locate(QStringLiteral("RECORD_ID"), m_id));
    QVERIFY(m_b->kaart->leden().locate(QStringLiteral("RECORD_ID"), m_id));
}

void TestWorkstations::cleanup()
{
    // The workstations go before the scratch database because they hold connections to it.
    // Clearing the procedures cache keeps cached entries from reaching the next test's fresh
    // database.
    m_a.reset();
    m_b.reset();
    m_answers.reset();
    m_scratch.reset();
    procedures::clearCache();
}

// Every workstation that starts runs the upgrade only when the scripts changed, one at a time:
// five that start together all get a working session, and the scripts run once.
void TestWorkstations::fiveStartsAtOnce()
{
    if (!testsupport::serverMode())
        QSKIP("Werkplekken delen een databaseserver; een ingebedde database opent één programma.");
    // Both workstations are dropped here, so only the five started processes use the database
    // during the upgrade.
    m_a.reset();
    m_b.reset();
    Database db(QStringLiteral("vijf"));
    QVERIFY(db.open(m_scratch->where(), m_scratch->credentials()));
    // Scripts newer than what the database ran: every start wants to run them.
    QVERIFY(db.execute({"update SCHEMA_UPGRADE set SCRIPT_CHECKSUM = 'ouder' where ID = 1"}));
    // The count is read before the start, so the check at the end can require exactly one more
    // run.
    const int before =
        db.selectValue({"select RUN_COUNT from SCHEMA_UPGRADE where ID = 1"})->toInt();
    // This connection is closed while the processes run and opened again only for the final count.
    db.close();

    const QString ini = m_scratch->writeIni();
    std::vector<std::unique_ptr<QProcess>> starts;
    for (int i = 0; i < 5; ++i) {
        auto p = std::make_unique<QProcess>();
        // Merged channels put error output into the same text, so a failure shows up in the
        // message of QVERIFY2.
        p->setProcessChannelMode(QProcess::MergedChannels);
        p->start(QStringLiteral(TOLVANE_CLI),
                 {QStringLiteral("--ini"), ini, QStringLiteral("upgrade")});
        starts.push_back(std::move(p));
    }
    int ranScripts = 0;
    for (auto& p : starts) {
        // Each process gets up to 400000 ms.
        QVERIFY(p->waitForFinished(400000));
        const QString out = QString::fromUtf8(p->readAll());
        QVERIFY2(p->exitStatus() == QProcess::NormalExit && p->exitCode() == 0, qPrintable(out));
        // Only the process whose output names this script counts as the one that ran the upgrade.
        // All five must still exit with code 0.
        if (out.contains(QStringLiteral("updateStored.sql")))
            ++ranScripts;
    }
    QCOMPARE(ranScripts, 1);
    QVERIFY(db.open(m_scratch->where(), m_scratch->credentials()));
    QCOMPARE(db.selectValue({"select RUN_COUNT from SCHEMA_UPGRADE where ID = 1"})->toInt(),
             before + 1);
}

void TestWorkstations::differentFieldsBothKept()
{
    Ledenkaart& a = *m_a->kaart;
    Ledenkaart& b = *m_b->kaart;
    // Both cards enter edit mode on the same record before either one saves.
    QVERIFY(a.wijzigen());
    QVERIFY(b.wijzigen());
    a.invoer(QStringLiteral("TELEFOON"), QStringLiteral("030-1111111"));
    QVERIFY(a.verlaat(QStringLiteral("TELEFOON"), QStringLiteral("030-1111111")));
    b.invoer(QStringLiteral("BGNUMMER"), QStringLiteral("NL91ABNA0417164300"));
    QVERIFY(b.verlaat(QStringLiteral("BGNUMMER"), QStringLiteral("NL91ABNA0417164300")));
    QVERIFY(a.opslaan().opgeslagen);
    // The second save succeeds even though the row changed after its card loaded it, because the
    // two cards touched different fields.
    QVERIFY2(b.opslaan().opgeslagen, qPrintable(m_answers->lastText()));
    QCOMPARE(dbText(m_a->db, m_id, "TELEFOON"), QStringLiteral("030-1111111"));
    QCOMPARE(dbText(m_a->db, m_id, "BGNUMMER"), QStringLiteral("NL91ABNA0417164300"));
    // The second card shows what the first stored as well.
    QCOMPARE(b.leden().value(QStringLiteral("TELEFOON")).toString(), QStringLiteral("030-1111111"));
    // Both changed the member: it waits for the exchange once.
    QCOMPARE(dbText(m_a->db, m_id, "GEWIJZIGD"), QStringLiteral("12"));
}

void TestWorkstations::sameFieldTellsTheSecond()
{
    Ledenkaart& a = *m_a->kaart;
    Ledenkaart& b = *m_b->kaart;
    QVERIFY(a.wijzigen());
    QVERIFY(b.wijzigen());
    a.invoer(QStringLiteral("TELEFOON"), QStringLiteral("030-1111111"));
    b.invoer(QStringLiteral("TELEFOON"), QStringLiteral("030-2222222"));
    b.invoer(QStringLiteral("EMAIL"), QStringLiteral("jan@example.org"));
    QVERIFY(a.opslaan().opgeslagen);
    // The answers are cleared here, so lastText holds only what the refused second save reported.
    m_answers->clear();
    QVERIFY(!b.opslaan().opgeslagen);
    const QString told = m_answers->lastText();
    QVERIFY2(told.contains(QStringLiteral("Dit lid is intussen op een andere werkplek gewijzigd")),
             qPrintable(told));
    // The message must include the value the first workstation stored, so the user can see what
    // they would overwrite.
    QVERIFY2(told.contains(QStringLiteral("030-1111111")), qPrintable(told));
    // Nothing is lost: the database keeps the first change, the second card its own typing.
    QCOMPARE(dbText(m_a->db, m_id, "TELEFOON"), QStringLiteral("030-1111111"));
    // After the refusal the card can be edited again, and it still holds its own typed values.
    QVERIFY(b.bewerken());
    QCOMPARE(b.leden().value(QStringLiteral("TELEFOON")).toString(), QStringLiteral("030-2222222"));
    QCOMPARE(b.leden().value(QStringLiteral("EMAIL")).toString(),
             QStringLiteral("jan@example.org"));
    // Saving again, knowing, stores the second workstation's values.
    QVERIFY(b.opslaan().opgeslagen);
    QCOMPARE(dbText(m_a->db, m_id, "TELEFOON"), QStringLiteral("030-2222222"));
    QCOMPARE(dbText(m_a->db, m_id, "EMAIL"), QStringLiteral("jan@example.org"));
}

void TestWorkstations::markingInTheListKeepsTheCard()
{
    // One workstation changes the card, the other marks the member in its list meanwhile.
    Ledenkaart& a = *m_a->kaart;
    QVERIFY(a.wijzigen());
    a.invoer(QStringLiteral("TELEFOON"), QStringLiteral("030-3333333"));
    QVERIFY(a.opslaan().opgeslagen);
    // The second card still holds the row it loaded before the first save. Marking through its
    // list must leave the new TELEFOON in place.
    QVERIFY(members::wisselGemerkt(m_b->kaart->leden()));
    QCOMPARE(dbText(m_a->db, m_id, "TELEFOON"), QStringLiteral("030-3333333"));
    QCOMPARE(dbText(m_a->db, m_id, "GEMERKT"), QStringLiteral("-1"));
}

void TestWorkstations::newMembersGetDistinctNumbers()
{
    // Both cards hand out the same next number; the one that saves second gets the next free.
    Ledenkaart& a = *m_a->kaart;
    Ledenkaart& b = *m_b->kaart;
    for (Ledenkaart* k : {&a, &b}) {
        // The seeded member has number 7, so both cards offer 8 before either one has saved.
        QVERIFY(k->toevoegen());
        QCOMPARE(k->leden().value(QStringLiteral("LIDNR")).toString().trimmed(),
                 QStringLiteral("8"));
    }
    const QStringList namen = {QStringLiteral("Eerste"), QStringLiteral("Tweede")};
    for (int i = 0; i < 2; ++i) {
        Ledenkaart& k = i == 0 ? a : b;
        const MemberRecord r = voorbeeldlid(namen[i]);
        for (const char* veld : {"NAAM", "VOORLETTERS", "STRAAT", "POSTCODE", "PLAATS"})
            k.invoer(QString::fromLatin1(veld), r.value(QString::fromLatin1(veld)));
        // Each new member gets its own house number, 20 and 21, so the two records differ in more
        // than their name.
        k.invoer(QStringLiteral("HUISNUMMER"), 20 + i);
    }
    QVERIFY2(a.opslaan().opgeslagen, qPrintable(m_answers->lastText()));
    // The second save is not refused. Its number 8 is already taken, and it is given 9 instead.
    QVERIFY2(b.opslaan().opgeslagen, qPrintable(m_answers->lastText()));
    QCOMPARE(a.leden().value(QStringLiteral("LIDNR")).toString().trimmed(), QStringLiteral("8"));
    QCOMPARE(b.leden().value(QStringLiteral("LIDNR")).toString().trimmed(), QStringLiteral("9"));
    auto distinct = m_a->db.selectValue({"select count(distinct LIDNR) from LEDEN"});
    // Three distinct numbers are expected: 7 from the seed, then 8 and 9.
    QCOMPARE(distinct->toInt(), 3);
}

void TestWorkstations::takenNumberIsReplacedAtTheSave()
{
    // Another workstation takes the number between the check and the write: the writer moves on
    // to the next free number instead of failing.
    MemberRecord first = voorbeeldlid(QStringLiteral("Eerste"));
    first.setValue(QStringLiteral("LIDNR"), QStringLiteral("         8"));
    first.setValue(QStringLiteral("HUISNUMMER"), 30);
    MemberWriter wa(m_a->db);
    QVERIFY(wa.insert(first));
    MemberRecord second = voorbeeldlid(QStringLiteral("Tweede"));
    second.setValue(QStringLiteral("LIDNR"), QStringLiteral("         8"));
    second.setValue(QStringLiteral("HUISNUMMER"), 31);
    MemberWriter wb(m_b->db);
    MemberSaveOptions typed;
    // With default options, a taken number makes the insert fail with ErrorKind::Duplicate.
    auto refused = wb.insert(second, typed);
    QVERIFY(!refused);
    QCOMPARE(refused.error().kind, ErrorKind::Duplicate);
    MemberSaveOptions handedOut;
    handedOut.renumberOnCollision = true;
    // With renumberOnCollision set, the insert moves to the next free number, 9.
    auto stored = wb.insert(second, handedOut);
    QVERIFY2(stored, qPrintable(stored ? QString() : stored.error().messageId));
    // The record passed to insert is updated too, so the caller sees the number that was really
    // stored.
    QCOMPARE(second.text(QStringLiteral("LIDNR")).trimmed(), QStringLiteral("9"));
    // The stored row is checked through the other workstation's connection.
    QCOMPARE(dbText(m_a->db, stored->recordId, "LIDNR").trimmed(), QStringLiteral("9"));
}

QTEST_GUILESS_MAIN(TestWorkstations)
#include "test_workstations.moc"
