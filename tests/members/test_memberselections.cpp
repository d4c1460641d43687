/*
 * Checks that a saved selection gives the same members whether it is applied in SQL or as an
 * in-memory filter. initTestCase fills one generated association for all tests, registers the
 * selection normalisation and loads the selectable fields. viaSql opens the selection with
 * openSelectie; viaFilter opens every active member and filters them with applyFilter and the
 * group memberships. Each test requires equal RECORD_ID sets, and because the fixture is shared, a
 * selection stored by one test stays in the database afterwards.
 */
#include "core/Selections.h"
#include "members/MemberGenerator.h"
#include "members/MemberSelections.h"
#include "tests/members/MemberTestSupport.h"

#include <QSet>
#include <QTest>

// Saved selections over a generated association: the member select restricted in SQL gives the
// same members as the filter over all members, for every kind of condition.
class TestMemberSelections : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void sqlAndFilterAgree_data();
    void sqlAndFilterAgree();
    void typedMemberNumberTakesTheStoredForm();

private:
    QSet<int> viaSql(const selections::Chosen& chosen);
    QSet<int> viaFilter(const selections::Chosen& chosen);

    std::unique_ptr<MemberFixture> m_fixture;
    QList<selections::Field> m_fields;
};

void TestMemberSelections::initTestCase()
{
    m_fixture = std::make_unique<MemberFixture>();
    REQUIRE_SCRATCH(m_fixture->scratch);
    QVERIFY(m_fixture->open());
    auto filled = members::vulVereniging(m_fixture->db, 120, 7);
    QVERIFY2(filled, qPrintable(filled ? QString() : filled.error().messageId));
    members::registreerSelectieNormalisatie(*m_fixture->dm);
    auto fields = members::selectieVelden(*m_fixture->dm);
    QVERIFY(fields);
    m_fields = *fields;
    // The town row of sqlAndFilterAgree needs PLAATS to be offered as a character field, kind 'C'.
    QVERIFY(std::any_of(m_fields.cbegin(), m_fields.cend(), [](const selections::Field& f) {
        return f.name == u"PLAATS" && f.kind == u'C';
    }));
}

void TestMemberSelections::cleanupTestCase()
{
    m_fixture.reset();
}

QSet<int> TestMemberSelections::viaSql(const selections::Chosen& chosen)
{
    CachedDataset rows(m_fixture->db, QStringLiteral("Selectie"));
    auto opened = members::openSelectie(*m_fixture->dm, rows, chosen);
    // A failed open is only logged; the set built from the dataset then differs from viaFilter and
    // the comparison reports it.
    if (!opened)
        qWarning() << opened.error().messageId << opened.error().detail;
    QSet<int> ids;
    for (int i = 0; i < rows.recordCount(); ++i)
        ids.insert(rows.valueAt(i, QStringLiteral("RECORD_ID")).toInt());
    return ids;
}

QSet<int> TestMemberSelections::viaFilter(const selections::Chosen& chosen)
{
    CachedDataset rows(m_fixture->db, QStringLiteral("Alle"));
    // true gives the active members, the same base that the SQL route restricts.
    MemberSelect all = members::MaakLedenSelectSQL(m_fixture->db, true);
    // Returns an empty set if the full member list cannot be opened.
    if (!m_fixture->dm->openLedenset(rows, all))
        return {};
    selections::applyFilter(rows, chosen, selections::groupMembership(m_fixture->db));
    QSet<int> ids;
    for (int i = 0; i < rows.recordCount(); ++i)
        ids.insert(rows.valueAt(i, QStringLiteral("RECORD_ID")).toInt());
    return ids;
}

void TestMemberSelections::sqlAndFilterAgree_data()
{
    // id picks the stored selection for loadOne; a non-empty value is passed to choose under key
    // 0.
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("value");
    QTest::newRow("everyone") << 1 << "";
    QTest::newRow("direct debit") << 6 << "";
    QTest::newRow("town") << 7 << "zeist";
    QTest::newRow("main residents") << 9 << "";
    QTest::newRow("active main residents") << 8 << "";
    QTest::newRow("cancelled") << 10 << "";
    QTest::newRow("in a group") << 5 << "";
}

void TestMemberSelections::sqlAndFilterAgree()
{
    QFETCH(int, id);
    QFETCH(QString, value);
    auto s = selections::loadOne(m_fixture->db, id);
    QVERIFY(s);
    QHash<int, QString> values;
    if (!value.isEmpty())
        values.insert(0, value);
    auto chosen = selections::choose(*s, values, m_fields);
    QVERIFY2(chosen, qPrintable(chosen ? QString() : chosen.error().detail));
    const QSet<int> sql = viaSql(*chosen);
    QCOMPARE(sql, viaFilter(*chosen));
    // Every selection except id 10 must match someone, so agreement cannot come from two empty
    // sets.
    if (id != 10)
        QVERIFY(!sql.isEmpty());
}

void TestMemberSelections::typedMemberNumberTakesTheStoredForm()
{
    // An active member's number, typed the way a user types it.
    auto number =
        m_fixture->db.selectValue({"select first 1 trim(LIDNR) from LEDEN where HISTORIE = 0 "
                                   "and trim(LIDNR) <> '' order by RECORD_ID"});
    QVERIFY(number && !number->toString().isEmpty());
    const QString typed = number->toString();
    // The expected expression compares upper-cased LIDNR with the typed value right-justified to
    // 10 characters, so a typed 123 becomes seven spaces followed by 123.
    auto part =
        selections::buildPart(selections::Connector::None, {"LIDNR", "Lidnr", u'C'}, 2, typed);
    QVERIFY(part);
    QCOMPARE(part->expression,
             QStringLiteral("UPPER(LIDNR) = UPPER('%1')").arg(typed.rightJustified(10)));
    // The part is stored as a new saved selection in Leden mode and read back through standard,
    // the same route a user's selection takes.
    auto id =
        selections::add(m_fixture->db, QStringLiteral("Lid 12"), {*part}, selections::Mode::Leden);
    QVERIFY(id);
    auto chosen = selections::standard(m_fixture->db, *id, m_fields);
    QVERIFY(chosen);
    const QSet<int> found = viaSql(*chosen);
    // Exactly one member must match, showing that the padded value equals the stored LIDNR.
    QCOMPARE(found.size(), 1);
    QCOMPARE(found, viaFilter(*chosen));
}

QTEST_GUILESS_MAIN(TestMemberSelections)
#include "test_memberselections.moc"
