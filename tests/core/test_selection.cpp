/*
 * Tests the condition language of saved selections (selection::Expression) and the selections
 * helpers over six members in LEDEN and their group rows in GROEPREL. initTestCase fills the
 * tables once and opens a CachedDataset on them; every later test reads that shared state. An
 * expression case is parsed from its parts, and its open <waarde> values are filled in and its
 * column names resolved against m_columns. The expected RECORD_IDs must then come out both from
 * viaFilter, which filters the cached rows in memory, and from viaSql, which runs the same
 * condition as an SQL where clause. Other tests cover parse and value errors, the editor's
 * building of parts, and adding, renaming, removing and choosing stored selections.
 */
#include "core/CachedDataset.h"
#include "core/Database.h"
#include "core/MessageService.h"
#include "core/Money.h"
#include "core/SelectionExpression.h"
#include "core/Selections.h"
#include "tests/support/ScratchDatabase.h"

#include <QTest>

using selection::Column;
using selection::Expression;

// The condition language of saved selections, over a small association in the member table: every
// case gives the expected members both as a filter on the cached rows and as an SQL condition.
class TestSelection : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void parseErrors_data();
    void parseErrors();
    void roundTrip_data();
    void roundTrip();
    void filterAndSqlAgree_data();
    void filterAndSqlAgree();
    void combiningKeepsBothSidesWhole();
    void valueErrors();
    void editorBuildsParts_data();
    void editorBuildsParts();
    void savedSelectionsRoundTrip();
    void chooserFillsOpenValues();

private:
    // Returns the RECORD_IDs of the cached rows the expression keeps, in row order.
    QList<int> viaFilter(const Expression& e);
    // Returns the RECORD_IDs of the LEDEN rows the expression's SQL form selects, ordered by id.
    QList<int> viaSql(const Expression& e);

    std::unique_ptr<testsupport::ScratchDatabase> m_scratch;
    std::unique_ptr<Database> m_db;
    std::unique_ptr<CachedDataset> m_rows;
    // Mirrors the GROEPREL rows, from member id to group code, so the in-memory filter can answer
    // group conditions without querying.
    QMultiHash<int, QString> m_groups;
    // The type letter of each column is what resolve uses to check and convert compared values.
    QList<Column> m_columns;
};

void TestSelection::initTestCase()
{
    m_scratch = std::make_unique<testsupport::ScratchDatabase>();
    REQUIRE_SCRATCH(*m_scratch);
    m_db = std::make_unique<Database>(QStringLiteral("sel"));
    QVERIFY(m_db->open(m_scratch->where(), m_scratch->credentials()));
    struct M
    {
        int id;
        const char* lidnr;
        const char* naam;
        const char* plaats;
        const char* postcode;
        QDate geboren;
        qint64 cents;
        int hoofdbew;
        QDate opzeg;
    };
    // Each member covers an edge case. Member 1's town starts with a quote, member 3 has a
    // cancellation date, member 4 has a non-Latin name and no birth date, member 5's name contains
    // %, and member 6 has a trailing blank and an empty town. HOOFDBEW is -1, 0 or 1, and LIDNR is
    // right-aligned in ten characters.
    const M members[] = {
        {1,
         "         1",
         "Jansen",
         "'S-HERTOGENBOSCH",
         "5211 AB",
         QDate(1970, 3, 1),
         12500,
         -1,
         {}},
        {2, "         2", "de Vries", "UTRECHT", "3511 CD", QDate(1985, 7, 15), 7550, 0, {}},
        {3, "        12", "D'Ancona", "UTRECHT", "3512 EF", QDate(2010, 1, 31), 0, -1,
         QDate(2024, 12, 31)},
        {4, "        20", "Łukasz Dąbrowski", "ZEIST", "3701 GH", {}, 12500, 1, {}},
        {5, "         7", "100% Fit", "ZEIST", "", QDate(1999, 12, 31), 3333, 0, {}},
        {6, "        30", "Bakker ", "", "", QDate(1970, 3, 1), 100, -1, {}},
    };
    for (const M& m : members) {
        // Member 6's name keeps its trailing blank, which the "trailing blanks do not count" case
        // depends on.
        QVariant naam =
            m.id == 6 ? QVariant(QStringLiteral("Bakker ")) : QVariant(QString::fromUtf8(m.naam));
        QVERIFY(m_db->execute(
            {"insert into LEDEN (RECORD_ID, LIDNR, NAAM, PLAATS, POSTCODE, GEBOREN, CONTRIBUTIE, "
             "HOOFDBEW, OPZEGDATUM) values (?, ?, ?, ?, ?, ?, ?, ?, ?)",
             {m.id, QString::fromLatin1(m.lidnr), naam, QString::fromUtf8(m.plaats),
              m.postcode[0] ? QVariant(QString::fromLatin1(m.postcode)) : QVariant(),
              m.geboren.isValid() ? QVariant(m.geboren) : QVariant(QMetaType(QMetaType::QDate)),
              Money::fromCents(m.cents).toVariant(), m.hoofdbew,
              m.opzeg.isValid() ? QVariant(m.opzeg) : QVariant(QMetaType(QMetaType::QDate))}}));
    }
    // JEU is the start of JEUGD, so a prefix match would wrongly place members of JEUGD in JEU as
    // well.
    for (const char* code : {"JEUGD", "JEU", "BESTUUR"})
        QVERIFY(m_db->execute(
            {"insert into GROEPEN (GROEPSCODE) values (?)", {QString::fromLatin1(code)}}));
    // Member 3 is in two groups, members 4 to 6 in none.
    const QList<QPair<int, QString>> groups = {
        {1, "JEUGD"}, {2, "JEU"}, {3, "JEUGD"}, {3, "BESTUUR"}};
    for (const auto& g : groups) {
        QVERIFY(m_db->execute(
            {"insert into GROEPREL (RECORD_ID, GROEPSCODE) values (?, ?)", {g.first, g.second}}));
        m_groups.insert(g.first, g.second);
    }
    m_rows = std::make_unique<CachedDataset>(*m_db, QStringLiteral("Leden"));
    m_rows->setSql(
        {"select RECORD_ID, LIDNR, NAAM, PLAATS, POSTCODE, GEBOREN, CONTRIBUTIE, HOOFDBEW, "
         "OPZEGDATUM from LEDEN L order by RECORD_ID"});
    QVERIFY(m_rows->open());
    m_columns = {{"RECORD_ID", u'N'},   {"LIDNR", u'C'},    {"NAAM", u'C'},
                 {"PLAATS", u'C'},      {"POSTCODE", u'C'}, {"GEBOREN", u'D'},
                 {"CONTRIBUTIE", u'N'}, {"HOOFDBEW", u'N'}, {"OPZEGDATUM", u'D'}};
}

void TestSelection::cleanupTestCase()
{
    m_rows.reset();
    m_db.reset();
    m_scratch.reset();
}

QList<int> TestSelection::viaFilter(const Expression& e)
{
    const auto groups = m_groups;
    // The callback gets a member id and a group code: an empty code asks whether the member is in
    // any group, otherwise whether it is in that exact group.
    m_rows->setFilter({e.toText(), e.toFilter([groups](const QVariant& id, const QString& code) {
                           return code.isEmpty() ? groups.contains(id.toInt())
                                                 : groups.contains(id.toInt(), code);
                       }),
                       true});
    QList<int> ids;
    for (int i = 0; i < m_rows->recordCount(); ++i)
        ids << m_rows->valueAt(i, QStringLiteral("RECORD_ID")).toInt();
    // The filter is switched off again so the next case starts from all six rows.
    m_rows->setFiltered(false);
    return ids;
}

QList<int> TestSelection::viaSql(const Expression& e)
{
    // The alias L qualifies the column names, and the values travel separately as bound
    // parameters.
    const Expression::Sql sql = e.toSql(QStringLiteral("L"));
    auto rows = m_db->select({QStringLiteral("select L.RECORD_ID from LEDEN L where ") + sql.text +
                                  QStringLiteral(" order by L.RECORD_ID"),
                              sql.params});
    // A failing query is logged, and {-1} is returned, which no expected list contains, so the
    // case fails next to the logged SQL error.
    if (!rows) {
        qWarning() << sql.text << rows.error().messageId << rows.error().detail;
        return {-1};
    }
    QList<int> ids;
    for (const QSqlRecord& r : *rows)
        ids << r.value(0).toInt();
    return ids;
}

void TestSelection::parseErrors_data()
{
    QTest::addColumn<QStringList>("parts");
    QTest::newRow("open text") << QStringList{"NAAM = 'Jan"};
    QTest::newRow("no comparison") << QStringList{"NAAM"};
    QTest::newRow("dangling and") << QStringList{"NAAM = 'a' AND"};
    QTest::newRow("missing bracket") << QStringList{"(NAAM = 'a'"};
    // A second part has to begin with AND or OR; without one it is refused.
    QTest::newRow("second part without connector") << QStringList{"NAAM = 'a'", "PLAATS = 'b'"};
    // A statement separator followed by more SQL is not accepted as a condition.
    QTest::newRow("injection attempt") << QStringList{"NAAM = 'a'; DROP TABLE LEDEN"};
    // A single text may hold only one open value.
    QTest::newRow("two open values in one text") << QStringList{"NAAM LIKE '<waarde>%<waarde>'"};
    QTest::newRow("stray character") << QStringList{"NAAM # 'a'"};
}

void TestSelection::parseErrors()
{
    QFETCH(QStringList, parts);
    auto e = Expression::parse(parts);
    QVERIFY(!e);
    QCOMPARE(e.error().messageId, QStringLiteral("SelFout"));
    QVERIFY(!e.error().detail.isEmpty());
}

void TestSelection::roundTrip_data()
{
    QTest::addColumn<QStringList>("parts");
    QTest::addColumn<QString>("text");
    // toText normalises spacing and drops brackets that are not needed, and parsing its output
    // gives the same text again.
    QTest::newRow("system selection") << QStringList{"HOOFDBEW<>0 AND (OPZEGDATUM IS NULL)"}
                                      << "HOOFDBEW <> 0 AND OPZEGDATUM IS NULL";
    // The parts are joined with their connectors, and since OR binds looser than AND, the text
    // brackets the AND pair: A OR (B AND C).
    QTest::newRow("parts with connectors")
        << QStringList{"UPPER(PLAATS) = UPPER('<waarde>')", " OR CONTRIBUTIE > 10,5",
                       " AND NOT (NAAM IS NULL)"}
        << "UPPER(PLAATS) = UPPER('<waarde>') OR (CONTRIBUTIE > 10,5 AND NOT (NAAM IS NULL))";
    QTest::newRow("quotes in text")
        << QStringList{"PLAATS = '''S-HERTOGENBOSCH'"} << "PLAATS = '''S-HERTOGENBOSCH'";
    QTest::newRow("like and trim")
        << QStringList{"TRIM(NAAM) LIKE '%a_'"} << "TRIM(NAAM) LIKE '%a_'";
    QTest::newRow("empty") << QStringList{} << "";
}

void TestSelection::roundTrip()
{
    QFETCH(QStringList, parts);
    QFETCH(QString, text);
    auto e = Expression::parse(parts);
    QVERIFY2(e, qPrintable(e ? QString() : e.error().detail));
    QCOMPARE(e->toText(), text);
    auto again = Expression::parse(e->toText());
    QVERIFY(again);
    QCOMPARE(again->toText(), text);
}

void TestSelection::filterAndSqlAgree_data()
{
    QTest::addColumn<QStringList>("parts");
    QTest::addColumn<QStringList>("values"); // "part=value"
    QTest::addColumn<QList<int>>("expected");
    using L = QList<int>;
    // HOOFDBEW is -1, -1, 1 and -1 for members 1, 3, 4 and 6; any nonzero value counts.
    QTest::newRow("main residents") << QStringList{"HOOFDBEW<>0"} << QStringList{} << L{1, 3, 4, 6};
    // Member 3 has a cancellation date and drops out.
    QTest::newRow("active main residents")
        << QStringList{"HOOFDBEW<>0 AND (OPZEGDATUM IS NULL)"} << QStringList{} << L{1, 4, 6};
    QTest::newRow("quote in a stored town")
        << QStringList{"UPPER(PLAATS) = UPPER('''s-Hertogenbosch')"} << QStringList{} << L{1};
    // Each value is "part index=value"; the typed quote must survive both the filter and the SQL
    // paths.
    QTest::newRow("quote in an open value")
        << QStringList{"UPPER(NAAM) = UPPER('<waarde>')"} << QStringList{"0=d'ancona"} << L{3};
    QTest::newRow("begins with") << QStringList{"UPPER(NAAM) like UPPER('<waarde>%')"}
                                 << QStringList{"0=de"} << L{2};
    QTest::newRow("contains, unicode")
        << QStringList{"UPPER(NAAM) like UPPER('%<waarde>%')"} << QStringList{"0=dąb"} << L{4};
    // A % typed as a value is matched literally, so only member 5's name matches.
    QTest::newRow("percent typed is literal")
        << QStringList{"NAAM like '%<waarde>%'"} << QStringList{"0=0%"} << L{5};
    // Wildcards written in the stored text do act. Member 2's name starts with a lower-case d, so
    // only member 3 matches.
    QTest::newRow("wildcards of the stored text")
        << QStringList{"NAAM like 'D_%'"} << QStringList{} << L{3};
    // Member 6's stored name "Bakker " has to equal 'Bakker' in both paths.
    QTest::newRow("trailing blanks do not count")
        << QStringList{"NAAM = 'Bakker'"} << QStringList{} << L{6};
    // Members 5 and 6 were inserted with a NULL postcode.
    QTest::newRow("empty or blank")
        << QStringList{"(POSTCODE is NULL OR TRIM(POSTCODE) = '')"} << QStringList{} << L{5, 6};
    // Member 6's town is empty, so it is the one left out.
    QTest::newRow("not empty") << QStringList{"NOT(PLAATS is NULL OR TRIM(PLAATS) = '')"}
                               << QStringList{} << L{1, 2, 3, 4, 5};
    // 75,5 is read with a decimal comma: members 1, 2 and 4 have 125.00, 75.50 and 125.00, while
    // member 5 has only 33.33.
    QTest::newRow("amount with comma")
        << QStringList{"CONTRIBUTIE >= 75,5"} << QStringList{} << L{1, 2, 4};
    // An empty open number counts as zero, matching member 3.
    QTest::newRow("open number empty is zero")
        << QStringList{"CONTRIBUTIE = <waarde>"} << QStringList{"0="} << L{3};
    // 1-1-1980 is read day first, leaving the two members born in 1970.
    QTest::newRow("date before") << QStringList{"GEBOREN < '<waarde>'"} << QStringList{"0=1-1-1980"}
                                 << L{1, 6};
    QTest::newRow("date stored") << QStringList{"GEBOREN = '01-03-1970'"} << QStringList{}
                                 << L{1, 6};
    // Member 4 has no birth date, so the negated comparison stays unknown and excludes it in both
    // paths, just as member 3, born in 2010, is excluded.
    QTest::newRow("null dates are unknown both ways")
        << QStringList{"NOT (GEBOREN > '01-01-2000')"} << QStringList{} << L{1, 2, 5, 6};
    // LIDNR is compared as padded text: "        12" has one blank fewer than "         9" and so
    // sorts after it, leaving 1, 2 and 7.
    QTest::newRow("member number as stored")
        << QStringList{"LIDNR < '         9'"} << QStringList{} << L{1, 2, 5};
    // This reads as ZEIST OR (UTRECHT AND HOOFDBEW <> 0): members 4 and 5 by town, member 3 by
    // both, while member 2 in Utrecht has HOOFDBEW 0.
    QTest::newRow("or binds looser than and")
        << QStringList{"PLAATS = 'ZEIST'", " OR PLAATS = 'UTRECHT'", " AND HOOFDBEW <> 0"}
        << QStringList{} << L{3, 4, 5};
    // An exact code match: members in JEUGD do not match JEU.
    QTest::newRow("group exact code")
        << QStringList{"GROEPSCODE = '<waarde>'"} << QStringList{"0=JEU"} << L{2};
    // Not being in JEUGD also includes members who are in no group at all.
    QTest::newRow("not in group") << QStringList{"GROEPSCODE <> 'JEUGD'"} << QStringList{}
                                  << L{2, 4, 5, 6};
    QTest::newRow("in any group") << QStringList{"GROEPSCODE IS NOT NULL"} << QStringList{}
                                  << L{1, 2, 3};
    QTest::newRow("in no group") << QStringList{"GROEPSCODE IS NULL"} << QStringList{}
                                 << L{4, 5, 6};
    // An expression with no parts keeps every member.
    QTest::newRow("everyone") << QStringList{} << QStringList{} << L{1, 2, 3, 4, 5, 6};
}

void TestSelection::filterAndSqlAgree()
{
    QFETCH(QStringList, parts);
    QFETCH(QStringList, values);
    QFETCH(QList<int>, expected);
    auto e = Expression::parse(parts);
    QVERIFY2(e, qPrintable(e ? QString() : e.error().detail));
    QHash<int, QString> open;
    for (const QString& v : values)
        open.insert(v.section(u'=', 0, 0).toInt(), v.section(u'=', 1));
    const Status resolved = e->resolve(m_columns, open);
    QVERIFY2(resolved,
             qPrintable(resolved ? QString()
                                 : resolved.error().messageId + u' ' + resolved.error().detail));
    // After resolving, no open values may remain.
    QVERIFY(e->openParts().isEmpty());
    QCOMPARE(viaFilter(*e), expected);
    QCOMPARE(viaSql(*e), expected);
}

void TestSelection::combiningKeepsBothSidesWhole()
{
    auto group = Expression::parse(QStringLiteral("GROEPSCODE = 'JEUGD'"));
    auto either = Expression::parse(QStringLiteral("PLAATS = 'UTRECHT' OR PLAATS = 'ZEIST'"));
    QVERIFY(group && either);
    QVERIFY(group->resolve(m_columns));
    QVERIFY(either->resolve(m_columns));
    const Expression both = Expression::both(*group, *either);
    QVERIFY(both.usesGroups());
    QCOMPARE(viaFilter(both), QList<int>{3});
    QCOMPARE(viaSql(both), QList<int>{3});
    // Each side is kept whole inside brackets, so the OR in either stays within its side. The
    // group side becomes a subquery on the member id. Of the JEUGD members 1 and 3, only member 3
    // lives in Utrecht or Zeist.
    QVERIFY(both.toSql(QStringLiteral("L")).text.startsWith(QStringLiteral("(L.\"RECORD_ID\" IN")));
}

void TestSelection::valueErrors()
{
    auto unknown = Expression::parse(QStringLiteral("WACHTWOORD = 'x'"));
    QVERIFY(unknown);
    // An unknown column parses fine; the error only comes when the names are resolved.
    const Status s = unknown->resolve(m_columns);
    QVERIFY(!s);
    QCOMPARE(s.error().messageId, QStringLiteral("SelFout"));

    auto number = Expression::parse(QStringLiteral("CONTRIBUTIE > <waarde>"));
    QVERIFY(number);
    QCOMPARE(number->openParts(), QList<int>{0});
    QCOMPARE(number->resolve(m_columns, {{0, QStringLiteral("tien")}}).error().messageId,
             QStringLiteral("GetalFout"));

    auto date = Expression::parse(QStringLiteral("GEBOREN = '<waarde>'"));
    QVERIFY(date);
    QCOMPARE(date->resolve(m_columns, {{0, QStringLiteral("31-02-2020")}}).error().messageId,
             QStringLiteral("DatumFout"));

    auto like = Expression::parse(QStringLiteral("CONTRIBUTIE LIKE '1%'"));
    QVERIFY(like);
    // LIKE on a number column is refused when resolving.
    QVERIFY(!like->resolve(m_columns));
}

void TestSelection::editorBuildsParts_data()
{
    QTest::addColumn<int>("connector");
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("comparison");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("veld");
    // connector 0, 1 and 2 are none, AND (shown as EN) and OR (shown as OF). Each comparison index
    // yields the text in the row. An empty value leaves <waarde> open and puts the column into
    // veld, except for "is leeg", which needs no value.
    QTest::newRow("open town") << 0 << "PLAATS" << 2 << ""
                               << "UPPER(PLAATS) = UPPER('<waarde>')"
                               << "Woonplaats is gelijk aan"
                               << "PLAATS";
    QTest::newRow("town with quote") << 1 << "PLAATS" << 2 << "'s-Hertogenbosch"
                                     << " AND UPPER(PLAATS) = UPPER('''s-Hertogenbosch')"
                                     << "... EN Woonplaats is gelijk aan 's-Hertogenbosch"
                                     << "";
    QTest::newRow("empty asks nothing") << 2 << "NAAM" << 8 << ""
                                        << " OR (NAAM is NULL OR TRIM(NAAM) = '')"
                                        << "... OF Naam is leeg"
                                        << "";
    // A typed comma decimal becomes a dot in the SQL, while the display text keeps what was typed.
    QTest::newRow("number") << 0 << "CONTRIBUTIE" << 4 << "12,50"
                            << "CONTRIBUTIE > 12.50"
                            << "Contributie is groter dan 12,50"
                            << "";
    // The typed date is written into the SQL as a padded day-month-year string, while the text
    // keeps the input.
    QTest::newRow("date") << 0 << "GEBOREN" << 3 << "1/2/80"
                          << "GEBOREN < '01-02-1980'"
                          << "Geboren is kleiner dan 1/2/80"
                          << "";
    // An open date gets no quotes around <waarde>, unlike the open town in the first row.
    QTest::newRow("open date") << 0 << "GEBOREN" << 6 << ""
                               << "GEBOREN >= <waarde>"
                               << "Geboren is groter of gelijk aan"
                               << "GEBOREN";
}

void TestSelection::editorBuildsParts()
{
    QFETCH(int, connector);
    QFETCH(QString, field);
    QFETCH(int, comparison);
    QFETCH(QString, value);
    QFETCH(QString, expression);
    QFETCH(QString, text);
    QFETCH(QString, veld);
    const QHash<QString, selections::Field> fields = {
        {"PLAATS", {"PLAATS", "Woonplaats", u'C'}},
        {"NAAM", {"NAAM", "Naam", u'C'}},
        {"CONTRIBUTIE", {"CONTRIBUTIE", "Contributie", u'N'}},
        {"GEBOREN", {"GEBOREN", "Geboren", u'D'}}};
    auto part = selections::buildPart(selections::Connector(connector), fields.value(field),
                                      comparison, value);
    QVERIFY2(part, qPrintable(part ? QString() : part.error().messageId));
    QCOMPARE(part->expression, expression);
    QCOMPARE(part->text, text);
    QCOMPARE(part->veld, veld);
}

void TestSelection::savedSelectionsRoundTrip()
{
    ScriptedMessageService answers;
    const QList<selections::Field> fields = selections::fieldsOf(*m_rows);
    // Comparison 2 with no value gives an open town condition, as in the editor rows above.
    auto town =
        selections::buildPart(selections::Connector::None, {"PLAATS", "Plaats", u'C'}, 2, {});
    auto mains = selections::buildPart(selections::Connector::And,
                                       {"HOOFDBEW", "Hoofdbewoner", u'N'}, 7, "0");
    QVERIFY(town && mains);
    auto id = selections::add(*m_db, QStringLiteral("Hoofdbewoners in plaats"), {*town, *mains},
                              selections::Mode::Leden);
    QVERIFY(id);
    // The test expects new selections to get ids of 100 or more; id 9, loaded next, is a system
    // selection.
    QVERIFY(*id >= 100);
    auto stored = selections::loadOne(*m_db, *id);
    QVERIFY(stored);
    QCOMPARE(stored->parts.size(), 2);
    QVERIFY(!stored->system);
    QVERIFY(selections::rename(*m_db, *stored, QStringLiteral("Anders")));
    QCOMPARE(selections::loadOne(*m_db, *id)->name, QStringLiteral("Anders"));

    auto system = selections::loadOne(*m_db, 9);
    QVERIFY(system);
    // System selections cannot be renamed or removed; the remove error carries the action as its
    // param.
    QCOMPARE(selections::rename(*m_db, *system, QStringLiteral("x")).error().messageId,
             QStringLiteral("SelNoEdit"));
    QCOMPARE(selections::remove(*m_db, *system).error().param, QStringLiteral("verwijderen"));

    // Group selections are offered only while groups are in use.
    auto withGroups = selections::load(*m_db, selections::Mode::Leden, true);
    auto withoutGroups = selections::load(*m_db, selections::Mode::Leden, false);
    QVERIFY(withGroups && withoutGroups);
    // Three standard group selections are hidden when groups are not in use.
    QCOMPARE(withGroups->size() - withoutGroups->size(), 3);
    QVERIFY(selections::remove(*m_db, *stored));
    QVERIFY(!selections::loadOne(*m_db, *id));
    Q_UNUSED(fields);
}

void TestSelection::chooserFillsOpenValues()
{
    QList<selections::Field> fields = selections::fieldsOf(*m_rows);
    // Selection 7 is "Leden uit plaats", with one open value whose prompt asks for upper case.
    auto town = selections::loadOne(*m_db, 7);
    QVERIFY(town);
    const auto prompts = selections::prompts(*town, fields);
    QCOMPARE(prompts.size(), 1);
    QVERIFY(prompts.first().upperCase);
    // The value is trimmed and upper-cased, so "utrecht " becomes UTRECHT in both the name and the
    // condition, selecting members 2 and 3.
    auto chosen = selections::choose(*town, {{0, QStringLiteral("utrecht ")}}, fields);
    QVERIFY(chosen);
    QCOMPARE(chosen->name, QStringLiteral("Leden uit plaats (UTRECHT)"));
    QCOMPARE(viaSql(chosen->expression), (QList<int>{2, 3}));

    // The chosen selection narrows a filter the dataset already had.
    m_rows->setFilter({QStringLiteral("HOOFDBEW <> 0"),
                       [](const CachedDataset& d, const CachedDataset::Row& r) {
                           return r[d.fieldIndex(QStringLiteral("HOOFDBEW"))].toInt() != 0;
                       },
                       true});
    // applyFilter ANDs the chosen condition onto the existing filter, each side in brackets. Only
    // member 3 is both in Utrecht and has a nonzero HOOFDBEW.
    selections::applyFilter(*m_rows, *chosen);
    QCOMPARE(m_rows->recordCount(), 1);
    QCOMPARE(m_rows->filter().text,
             QStringLiteral("(HOOFDBEW <> 0) AND (UPPER(PLAATS) = UPPER('UTRECHT'))"));
    // Clears the filter so later tests, which share m_rows, start from all rows.
    m_rows->setFilter({});

    // Selection 3 asks for a group code, which is upper-cased and kept as groupCode; JEUGD holds
    // members 1 and 3.
    auto group = selections::loadOne(*m_db, 3);
    QVERIFY(group);
    auto inGroup = selections::choose(*group, {{0, QStringLiteral("jeugd")}}, fields);
    QVERIFY(inGroup);
    QCOMPARE(inGroup->groupCode, QStringLiteral("JEUGD"));
    QCOMPARE(viaSql(inGroup->expression), (QList<int>{1, 3}));
    QCOMPARE(viaFilter(inGroup->expression), (QList<int>{1, 3}));

    selections::Prompt month;
    month.column = QStringLiteral("GEBMONTH");
    month.month = true;
    // A month prompt only takes 1 to 12, so 13 is refused.
    QCOMPARE(selections::checkValue(month, QStringLiteral("13")).error().messageId,
             QStringLiteral("Geen geldige maand"));
    QVERIFY(selections::checkValue(month, QStringLiteral("12")));

    // The test expects standard selection 1 to have an empty condition, which keeps every member.
    auto everyone = selections::standard(*m_db, 1, fields);
    QVERIFY(everyone);
    QVERIFY(everyone->isEmpty());
}

QTEST_GUILESS_MAIN(TestSelection)
#include "test_selection.moc"
