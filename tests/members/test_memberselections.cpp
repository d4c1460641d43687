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
    void selectionCases_data();
    void selectionCases();
    void parserAcceptsOnlyNamesItCanWriteBack();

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
    MemberSelect all = members::MaakLedenSelectSQL(m_fixture->db, true);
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
    auto part =
        selections::buildPart(selections::Connector::None, {"LIDNR", "Lidnr", u'C'}, 2, typed);
    QVERIFY(part);
    QCOMPARE(part->expression,
             QStringLiteral("UPPER(LIDNR) = UPPER('%1')").arg(typed.rightJustified(10)));
    auto id =
        selections::add(m_fixture->db, QStringLiteral("Lid 12"), {*part}, selections::Mode::Leden);
    QVERIFY(id);
    auto chosen = selections::standard(m_fixture->db, *id, m_fields);
    QVERIFY(chosen);
    const QSet<int> found = viaSql(*chosen);
    QCOMPARE(found.size(), 1);
    QCOMPARE(found, viaFilter(*chosen));
}

// Open member numbers, hidden fields, empty selections and typed wildcards: the filter and the
// SQL agree with each other and with a plain count of what the condition means.
void TestMemberSelections::selectionCases_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("veld");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("meaning"); // a condition on LEDEN L; empty: unusable ("SelFout")
    QTest::addColumn<int>("system");
    // An open member number takes the stored form once: "=" finds the member, "<" and ">" are
    // neither everyone nor no one.
    QTest::newRow("number equal") << "UPPER(LIDNR) = UPPER('<waarde>')"
                                  << "LIDNR"
                                  << "12"
                                  << "L.LIDNR = '        12'" << 0;
    QTest::newRow("number greater") << "UPPER(LIDNR) > UPPER('<waarde>')"
                                    << "LIDNR"
                                    << "100"
                                    << "L.LIDNR > '       100'" << 0;
    QTest::newRow("number smaller") << "UPPER(LIDNR) < UPPER('<waarde>')"
                                    << "LIDNR"
                                    << "5"
                                    << "L.LIDNR < '         5'" << 0;
    // A field the definitions hide still works in a stored selection.
    QTest::newRow("hidden extra field")
        << "EXTRA1 IS NULL"
        << ""
        << ""
        << "not exists (select 1 from EXTLEDEN E where E.RECORD_ID = L.RECORD_ID and "
           "E.EXTRA1 is not null)"
        << 0;
    // Only a connector, or nothing at all, is no selection (and never "everyone").
    QTest::newRow("only a connector") << " AND "
                                      << ""
                                      << ""
                                      << "" << 0;
    QTest::newRow("blank user selection") << ""
                                          << ""
                                          << ""
                                          << "" << 0;
    QTest::newRow("the standard selection is everyone") << ""
                                                        << ""
                                                        << ""
                                                        << "1 = 1" << -1;
    // A "%" or "_" the user types is that character, in the chooser as in the editor; the
    // wildcards of the stored text stay wildcards.
    QTest::newRow("typed percent in the chooser") << "UPPER(NAAM) like UPPER('%<waarde>%')"
                                                  << "NAAM"
                                                  << "%"
                                                  << "L.NAAM containing '%'" << 0;
    QTest::newRow("typed underscore in the chooser") << "UPPER(NAAM) like UPPER('<waarde>%')"
                                                     << "NAAM"
                                                     << "_"
                                                     << "L.NAAM starting with '_'" << 0;
    const selections::Field naam{QStringLiteral("NAAM"), QStringLiteral("Naam"), u'C'};
    QTest::newRow("typed percent in the editor")
        << selections::buildPart(selections::Connector::None, naam, 1, QStringLiteral("%"))
               ->expression
        << ""
        << ""
        << "L.NAAM containing '%'" << 0;
    QTest::newRow("typed underscore in the editor")
        << selections::buildPart(selections::Connector::None, naam, 0, QStringLiteral("_"))
               ->expression
        << ""
        << ""
        << "L.NAAM starting with '_'" << 0;
    QTest::newRow("stored wildcard") << "UPPER(NAAM) like 'J%'"
                                     << ""
                                     << ""
                                     << "upper(L.NAAM) like 'J%'" << 0;
}

void TestMemberSelections::selectionCases()
{
    QFETCH(QString, expression);
    QFETCH(QString, veld);
    QFETCH(QString, value);
    QFETCH(QString, meaning);
    QFETCH(int, system);
    selections::Selection s;
    s.id = 900;
    s.name = QStringLiteral("Proef");
    s.system = system != 0;
    if (!expression.isEmpty() || !veld.isEmpty())
        s.parts << selections::Part{expression, QStringLiteral("proef"), veld};
    QHash<int, QString> values;
    if (!veld.isEmpty())
        values.insert(0, value);
    auto chosen = selections::choose(s, values, m_fields);
    if (meaning.isEmpty()) {
        QVERIFY(!chosen);
        QCOMPARE(chosen.error().messageId, QStringLiteral("SelFout"));
        return;
    }
    QVERIFY2(chosen, qPrintable(chosen ? QString() : chosen.error().detail));
    auto count = m_fixture->db.selectValue(
        {QStringLiteral("select count(*) from LEDEN L where L.HISTORIE = 0 and (%1)")
             .arg(meaning)});
    QVERIFY(count);
    const QSet<int> sql = viaSql(*chosen);
    QCOMPARE(sql.size(), count->toInt());
    QCOMPARE(sql, viaFilter(*chosen));
}

void TestMemberSelections::parserAcceptsOnlyNamesItCanWriteBack()
{
    for (const char* text : {"\"MIJN VELD\" = 1", "A.B.NAAM = 'x'", "L..NAAM = 'x'", ".NAAM = 'x'"})
        QVERIFY2(!selection::Expression::parse(QString::fromUtf8(text)), text);
    // What is accepted is written back the same way.
    auto e = selection::Expression::parse(
        QStringLiteral("L.NAAM LIKE 'A\\%%' ESCAPE '\\' AND \"PLAATS\" = 'ZEIST'"));
    QVERIFY(e);
    auto back = selection::Expression::parse(e->toText());
    QVERIFY2(back, qPrintable(e->toText()));
    QCOMPARE(back->toText(), e->toText());
}

QTEST_GUILESS_MAIN(TestMemberSelections)
#include "test_memberselections.moc"
