/*
 * Tests the database layer over a real scratch database: opening connections, bound parameters,
 * stored procedure calls and their error texts, transactions and savepoints, change notifications
 * and conflicts, and the in-memory CachedDataset model with its sorting, filtering, editing,
 * background loading and partial rereads. init makes a fresh scratch database for every test,
 * opens a Database on it, points the messages module at it and installs a ScriptedMessageService
 * whose lastText shows what a user would be told. cleanup undoes this in reverse order and clears
 * the procedure cache, so no test sees another's state. Several tests open a second Database on
 * the same scratch database to play another workstation.
 */
#include "core/CachedDataset.h"
#include "core/Database.h"
#include "core/DatasetStateStack.h"
#include "core/MessageService.h"
#include "core/Messages.h"
#include "core/Money.h"
#include "core/ProcedureTable.h"
#include "core/Procedures.h"
#include "core/Retry.h"
#include "tests/support/ScratchDatabase.h"

#include <QPersistentModelIndex>
#include <QSignalSpy>
#include <QSqlError>
#include <QTest>

using namespace Qt::StringLiterals;

// The database layer over a real database: embedded, and against the server in the _server run.
class TestDatabase : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void connectionFailures();
    void boundValuesAreStoredVerbatim();
    void procedureErrors();
    void procedureTextConversion_data();
    void procedureTextConversion();
    void transactionIsAllOrNothing();
    void nestedTransactionsJoinTheOutermost();
    void otherConnectionSeesCommittedValues();
    void cachedDatasetEditing();
    void cachedDatasetFilterIndexAndRefresh();
    void stateStackRestoresTheCache();
    void booleansAndErrorTexts();
    void errorKinds();
    void committedChangesAreReported();
    void procedureTableWritesAndRefreshes();
    void conflictsAreToldInDutchAndRetried();
    void messageTextsStayAsWritten();
    void tooLongValuesNameTheirMaximum();
    void namesSortAsADutchReaderExpects();
    void cachedValuesComeBackAsTheyWentIn();
    void aSaveMovesOneRowAndKeepsOrderAndFilter();
    void backgroundLoadShowsTheFirstRowsAtOnce();
    void refreshRowsRereadsOnlyTheGivenKeys();

private:
    // Owned per test: init makes all three fresh and cleanup drops them in a fixed order.
    std::unique_ptr<testsupport::ScratchDatabase> m_scratch;
    std::unique_ptr<Database> m_db;
    std::unique_ptr<ScriptedMessageService> m_messages;
};

void TestDatabase::init()
{
    m_scratch = std::make_unique<testsupport::ScratchDatabase>();
    REQUIRE_SCRATCH(*m_scratch);
    m_db = std::make_unique<Database>(QStringLiteral("test"));
    QVERIFY(m_db->open(m_scratch->where(), m_scratch->credentials()));
    // Message texts are read through this connection; cleanup sets it back to null before the
    // Database is destroyed.
    messages::setDatabase(m_db.get());
    // Records what a user would be told; the tests read the latest text through lastText.
    m_messages = std::make_unique<ScriptedMessageService>();
}

void TestDatabase::cleanup()
{
    m_messages.reset();
    messages::setDatabase(nullptr);
    // Every test gets a new scratch database, so procedure details read from this one must not be
    // reused by the next.
    procedures::clearCache();
    // The Database goes before the scratch database it is opened on.
    m_db.reset();
    m_scratch.reset();
}

void TestDatabase::connectionFailures()
{
    Database other(QStringLiteral("other"));
    // A database file that does not exist fails to open, and the failure's message id says it
    // cannot be opened.
    const Status missing = other.open(
        ConnectionString::parse(m_scratch->folder() + QStringLiteral("/bestaat-niet.fdb")));
    QVERIFY(!missing);
    QVERIFY(missing.error().messageId.contains(QStringLiteral("kan niet worden geopend")));
    // An empty connection string fails too; the object stays closed and a statement on it returns
    // a failure instead of running.
    QVERIFY(!other.open(ConnectionString::parse(QString())));
    QVERIFY(!other.isOpen());
    QVERIFY(!other.execute({"select 1 from rdb$database"}));
}

void TestDatabase::boundValuesAreStoredVerbatim()
{
    // Quotes, a statement separator, comment marks, placeholder characters and letters outside
    // ASCII.
    const QStringList hostile = {
        QStringLiteral("O'Brien; DROP TABLE DBFOUTEN --"), QStringLiteral("'s-Hertogenbosch"),
        QStringLiteral("Łukasz Dąbrowski – Şahin"), QStringLiteral("?:x \"q\" /* c */")};
    // Each value goes in as a bound parameter of the same TEST/VELD setting, so only the last one
    // remains.
    for (const QString& value : hostile)
        QVERIFY(procedures::call(*m_db, QStringLiteral("SP_INSTELLINGEN_UPD"),
                                 {QStringLiteral("TEST"), QStringLiteral("VELD"), value}));
    auto stored =
        m_db->selectValue({"select waarde from instellingen where categorie = ? and veld = ?",
                           {QStringLiteral("TEST"), QStringLiteral("VELD")}});
    QVERIFY(stored);
    QCOMPARE(stored->toString(), hostile.last());
    // The dbfouten table is still there, so the first value was stored as text and not run; the
    // lower-case name is found, while V_INSTELLINGEN, which other tests select from, does not
    // count as a table.
    QVERIFY(m_db->tableExists(QStringLiteral("dbfouten")));
    QVERIFY(!m_db->tableExists(QStringLiteral("V_INSTELLINGEN")));
}

void TestDatabase::procedureErrors()
{
    // A duplicate key, found by the server's error code.
    QVERIFY(CallProcedure(*m_db, QStringLiteral("SP_INSTELLINGEN_ADD"),
                          {QStringLiteral("X"), QStringLiteral("Y"), QStringLiteral("1")}));
    // Differing from the first call only in letter case, these values still hit the same key.
    QVERIFY(!CallProcedure(*m_db, QStringLiteral("SP_INSTELLINGEN_ADD"),
                           {QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("2")}));
    QCOMPARE(m_messages->lastText(), QStringLiteral("Dit gegeven bestaat al."));
    // The failed call leaves no transaction open.
    QVERIFY(!m_db->inTransaction());

    // A procedure's own exception shows its own message.
    QVERIFY(m_db->execute({"create exception EX_TOLVANE_TEST 'algemeen'"}));
    QVERIFY(m_db->execute(
        {"create procedure SP_TEST_WEIGER (VNAAM varchar(20)) as begin "
         "if (:VNAAM = 'nee') then exception EX_TOLVANE_TEST 'Dit mag niet: ' || :VNAAM; "
         "end"}));
    // The exception's text, with the parameter joined in, becomes the user's message; with 'ja'
    // nothing is raised and the call succeeds.
    QVERIFY(!CallProcedureText(*m_db, QStringLiteral("SP_TEST_WEIGER"), {QStringLiteral("nee")}));
    QCOMPARE(m_messages->lastText(), QStringLiteral("Dit mag niet: nee"));
    QVERIFY(CallProcedureText(*m_db, QStringLiteral("SP_TEST_WEIGER"), {QStringLiteral("ja")}));
    // A " - " inside the message is part of it: it stays on one line.
    QVERIFY(m_db->execute({"create procedure SP_TEST_STREEP as begin "
                           "exception EX_TOLVANE_TEST 'Bedrag - te hoog - opnieuw'; end"}));
    QVERIFY(!CallProcedure(*m_db, QStringLiteral("SP_TEST_STREEP"), {}));
    QCOMPARE(m_messages->lastText(), QStringLiteral("Bedrag - te hoog - opnieuw"));

    // An unknown procedure is a plain message, no crash.
    QVERIFY(!CallProcedure(*m_db, QStringLiteral("SP_BESTAAT_NIET"), {}));
    // Only the words saying the procedure does not exist are checked, not the whole text.
    QVERIFY(m_messages->lastText().contains(QStringLiteral("bestaat niet")));
}

void TestDatabase::procedureTextConversion_data()
{
    // Each row sets a parameter's field type and scale, the text to convert and the value expected
    // back.
    QTest::addColumn<int>("fieldType");
    QTest::addColumn<int>("scale");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVariant>("expected");
    QTest::newRow("integer") << 8 << 0 << "42" << QVariant(qint64(42));
    // Text that is not a whole number gives 0 rather than a failure.
    QTest::newRow("integer not a number") << 8 << 0 << "4x" << QVariant(qint64(0));
    QTest::newRow("boolean True") << 23 << 0 << "True" << QVariant(true);
    // Only the exact spelling True gives true; lower case gives false.
    QTest::newRow("boolean true lower case") << 23 << 0 << "true" << QVariant(false);
    // A decimal comma is read: 12,50 with scale -2 gives 12.5.
    QTest::newRow("decimal dutch") << 16 << -2 << "12,50" << QVariant(12.5);
    // Day first: 01-02-2024 is 1 February 2024.
    QTest::newRow("date") << 12 << 0 << "01-02-2024" << QVariant(QDate(2024, 2, 1));
    // Text keeps its surrounding spaces.
    QTest::newRow("text") << 37 << 0 << " a " << QVariant(QStringLiteral(" a "));
}

void TestDatabase::procedureTextConversion()
{
    QFETCH(int, fieldType);
    QFETCH(int, scale);
    QFETCH(QString, text);
    QFETCH(QVariant, expected);
    procedures::Parameter p;
    p.fieldType = fieldType;
    p.scale = scale;
    // convertText gives an empty result on failure; every row here must convert.
    const auto v = procedures::convertText(p, text);
    QVERIFY(v);
    QCOMPARE(*v, expected);
    // With the date row's type, a day that does not exist in February is a failure, not a
    // rolled-over date.
    QVERIFY(
        !procedures::convertText(p = {QString(), false, 12, 0, 0}, QStringLiteral("31-02-2024")));
}

void TestDatabase::transactionIsAllOrNothing()
{
    // Counts only this test's rows, whose ids start with TX.
    auto count = [this] {
        return m_db->selectValue({"select count(*) from dbfouten where foutid starting with 'TX'"})
            ->toInt();
    };
    {
        Transaction tx(*m_db);
        QVERIFY(tx.isActive());
        QVERIFY(m_db->execute({"insert into dbfouten (foutid, fouttekst) values (?, ?)",
                               {QStringLiteral("TX1"), QStringLiteral("een")}}));
        // The second insert with the same key fails inside the transaction.
        QVERIFY(!m_db->execute({"insert into dbfouten (foutid, fouttekst) values (?, ?)",
                                {QStringLiteral("TX1"), QStringLiteral("dubbel")}}));
        // Dropped without commit: nothing of it stays.
    }
    // Even the first, successful insert is gone, because the transaction was never committed.
    QCOMPARE(count(), 0);
    {
        Transaction tx(*m_db);
        QVERIFY(m_db->execute({"insert into dbfouten (foutid) values ('TX2')"}));
        // A procedure call joins the same transaction as the plain statement, so the one commit
        // keeps both.
        QVERIFY(CallProcedure(*m_db, QStringLiteral("SP_INSTELLINGEN_UPD"),
                              {QStringLiteral("TX"), QStringLiteral("A"), QStringLiteral("1")}));
        QVERIFY(tx.commit());
    }
    QCOMPARE(count(), 1);
    QCOMPARE(
        m_db->selectValue({"select count(*) from instellingen where categorie = 'TX'"})->toInt(),
        1);
}

void TestDatabase::nestedTransactionsJoinTheOutermost()
{
    {
        Transaction outer(*m_db);
        {
            // A Transaction made while another is active joins it rather than starting its own.
            Transaction inner(*m_db);
            QVERIFY(m_db->execute({"insert into dbfouten (foutid) values ('NEST1')"}));
            inner.rollback();
        }
        // The statement itself still succeeds; only the commit refuses.
        QVERIFY(m_db->execute({"insert into dbfouten (foutid) values ('NEST2')"}));
        // The inner rollback spoils the whole.
        QVERIFY(!outer.commit());
    }
    // Neither NEST1 nor NEST2 survives.
    QCOMPARE(m_db->selectValue({"select count(*) from dbfouten where foutid starting with 'NEST'"})
                 ->toInt(),
             0);

    // Inside a savepoint the inner rollback spoils only what the savepoint undoes: the rows
    // before and after it are committed, the one inside is not.
    {
        Transaction outer(*m_db);
        QVERIFY(m_db->execute({"insert into dbfouten (foutid) values ('SAVE1')"}));
        {
            Savepoint savepoint(*m_db);
            QVERIFY(savepoint.isActive());
            // This inner Transaction joins the outer one, but its rollback goes back only as far
            // as the savepoint.
            Transaction inner(*m_db);
            QVERIFY(m_db->execute({"insert into dbfouten (foutid) values ('SAVE2')"}));
            inner.rollback();
        }
        QVERIFY(m_db->execute({"insert into dbfouten (foutid) values ('SAVE3')"}));
        QVERIFY(outer.commit());
    }
    QCOMPARE(m_db->select({"select foutid from dbfouten where foutid starting with 'SAVE' "
                           "order by foutid"})
                 ->size(),
             2);
    QCOMPARE(m_db->selectValue({"select count(*) from dbfouten where foutid = 'SAVE2'"})->toInt(),
             0);
}

void TestDatabase::otherConnectionSeesCommittedValues()
{
    Database other(QStringLiteral("werkplek2"));
    QVERIFY(other.open(m_scratch->where(), m_scratch->credentials()));
    // Reads the setting through SP_INSTELLINGEN_GET and takes the first column of its result; a
    // setting not yet written reads as an empty string.
    auto read = [](Database& db) {
        return procedures::call(db, QStringLiteral("SP_INSTELLINGEN_GET"),
                                {QStringLiteral("GEDEELD"), QStringLiteral("WAARDE")})
            ->value(0)
            .toString();
    };
    QCOMPARE(read(other), QString());
    // Outside a transaction each write is committed at once, so the other connection reads it on
    // its next call.
    QVERIFY(
        CallProcedure(*m_db, QStringLiteral("SP_INSTELLINGEN_UPD"),
                      {QStringLiteral("GEDEELD"), QStringLiteral("WAARDE"), QStringLiteral("1")}));
    QCOMPARE(read(other), QStringLiteral("1"));
    // The same holds the other way round.
    QVERIFY(
        CallProcedure(other, QStringLiteral("SP_INSTELLINGEN_UPD"),
                      {QStringLiteral("GEDEELD"), QStringLiteral("WAARDE"), QStringLiteral("2")}));
    QCOMPARE(read(*m_db), QStringLiteral("2"));
    // Uncommitted work of one connection stays invisible to the other.
    {
        Transaction tx(*m_db);
        QVERIFY(
            m_db->execute({"update instellingen set waarde = '3' where categorie = 'GEDEELD'"}));
        QCOMPARE(read(other), QStringLiteral("2"));
    }
    // Leaving the block without commit drops the update, so the other connection still reads 2.
    QCOMPARE(read(other), QStringLiteral("2"));
}

void TestDatabase::cachedDatasetEditing()
{
    CachedDataset c(*m_db, QStringLiteral("Fouten"));
    // The parameter selects rows whose foutid starts with B; the data must hold at least five,
    // BAANRYFOUT first.
    c.setSql({"select foutid, fouttekst, titel from dbfouten where foutid starting with ? order by "
              "foutid",
              {QStringLiteral("B")}});
    c.setKeyFields({QStringLiteral("FOUTID")});
    bool refuse = true;
    QStringList written;
    // Runs during post before the row is taken into the cache; a failing Status stops the post.
    // Nothing here writes to the database.
    c.beforePost = [&](CachedDataset& d) -> Status {
        if (refuse)
            return UserError::text(QStringLiteral("Opslaan geweigerd"));
        written << d.value(QStringLiteral("FOUTTEKST")).toString();
        return {};
    };
    QVERIFY(c.open());
    QVERIFY(c.recordCount() >= 5);
    QCOMPARE(c.text(QStringLiteral("FOUTID")), QStringLiteral("BAANRYFOUT"));
    const QString original = c.text(QStringLiteral("FOUTTEKST"));

    QVERIFY(c.edit());
    QVERIFY(c.setValue(QStringLiteral("FOUTTEKST"), QStringLiteral("nieuw")));
    const Status refused = c.post();
    QVERIFY(!refused);
    // The refusal keeps the typed value and the edit state.
    QCOMPARE(c.state(), CachedDataset::State::Edit);
    QCOMPARE(c.text(QStringLiteral("FOUTTEKST")), QStringLiteral("nieuw"));
    refuse = false;
    QVERIFY(c.post());
    QCOMPARE(c.state(), CachedDataset::State::Browse);
    QCOMPARE(written, QStringList{QStringLiteral("nieuw")});
    // Column 1 of the model is FOUTTEKST, the second field of the select.
    QCOMPARE(c.data(c.index(c.currentIndex(), 1)).toString(), QStringLiteral("nieuw"));

    // The cache only changed on screen: a refresh shows the database's value again.
    QVERIFY(c.refresh());
    QCOMPARE(c.text(QStringLiteral("FOUTID")), QStringLiteral("BAANRYFOUT"));
    QCOMPARE(c.text(QStringLiteral("FOUTTEKST")), original);

    QVERIFY(c.edit());
    c.cancel();
    QCOMPARE(c.state(), CachedDataset::State::Browse);
    // In Browse state setValue is refused, as is a field name the select does not have.
    QVERIFY(!c.setValue(QStringLiteral("FOUTTEKST"), QStringLiteral("x")));
    QVERIFY(!c.setValue(QStringLiteral("GEEN_VELD"), QStringLiteral("x")));
}

void TestDatabase::cachedDatasetFilterIndexAndRefresh()
{
    CachedDataset c(*m_db, QStringLiteral("Instellingen"));
    c.setSql({"select * from V_INSTELLINGEN"});
    c.setKeyFields({QStringLiteral("INSTELLINGEN_ID")});
    QVERIFY(c.open());
    const int all = c.recordCount();
    QVERIFY(all > 10);
    // Field names separated by a semicolon sort by CATEGORIE first and by VELD within it;
    // AUTOCONTROLE then comes first.
    c.setIndexFieldNames(QStringLiteral("CATEGORIE;VELD"));
    QCOMPARE(c.valueAt(0, QStringLiteral("CATEGORIE")).toString(), QStringLiteral("AUTOCONTROLE"));
    // locate takes matching lists of fields and values and makes the found row current.
    QVERIFY(c.locate({QStringLiteral("CATEGORIE"), QStringLiteral("VELD")},
                     {QStringLiteral("DIVERSEN"), QStringLiteral("PERIODELETTER3")}));
    const QVariant id = c.value(QStringLiteral("INSTELLINGEN_ID"));

    // The filter carries a text form, a predicate run on each cached row, and true to switch it on
    // at once, as the smaller count shows.
    c.setFilter({QStringLiteral("CATEGORIE = 'DIVERSEN'"),
                 [](const CachedDataset& d, const CachedDataset::Row& r) {
                     return r[d.fieldIndex(QStringLiteral("CATEGORIE"))].toString() == u"DIVERSEN";
                 },
                 true});
    QVERIFY(c.recordCount() < all);
    // The current row survives the filter when it passes it.
    QCOMPARE(c.value(QStringLiteral("INSTELLINGEN_ID")), id);

    // Someone else writes; the refresh shows it and finds the same row again.
    QVERIFY(
        CallProcedure(*m_db, QStringLiteral("SP_INSTELLINGEN_UPD"),
                      {QStringLiteral("DIVERSEN"), QStringLiteral("AAA"), QStringLiteral("1")}));
    const int before = c.recordCount();
    QVERIFY(c.refresh());
    // The new setting falls in DIVERSEN, so after the refresh it passes the filter and adds one
    // row.
    QCOMPARE(c.recordCount(), before + 1);
    // The current row is found again by its key field INSTELLINGEN_ID.
    QCOMPARE(c.value(QStringLiteral("INSTELLINGEN_ID")), id);
    c.setFiltered(false);
    // Without the filter every row shows, the new one included.
    QCOMPARE(c.recordCount(), all + 1);
}

void TestDatabase::stateStackRestoresTheCache()
{
    CachedDataset c(*m_db, QStringLiteral("Instellingen"));
    c.setSql({"select * from V_INSTELLINGEN"});
    // Pushing a closed dataset opens it; popping restores the state from before the push, here
    // closed again.
    QVERIFY(datasetstate::push(c));
    QVERIFY(c.isOpen());
    QVERIFY(datasetstate::pop(c));
    QVERIFY(!c.isOpen());

    QVERIFY(c.open());
    c.setIndexFieldNames(QStringLiteral("VELD"));
    // Row 3 in VELD order is made current, and its key is kept to compare after the pop.
    c.setCurrentIndex(3);
    const QVariant id = c.value(QStringLiteral("INSTELLINGEN_ID"));
    // The function runs after the state is saved, so its change of order is what the pop undoes.
    QVERIFY(datasetstate::push(
        c, [](CachedDataset& d) { d.setIndexFieldNames(QStringLiteral("WAARDE")); }));
    QCOMPARE(c.indexFieldNames(), QStringLiteral("WAARDE"));
    // Moving to the last row is undone by the pop as well.
    c.last();
    QVERIFY(datasetstate::pop(c));
    QVERIFY(c.isOpen());
    QCOMPARE(c.indexFieldNames(), QStringLiteral("VELD"));
    QCOMPARE(c.value(QStringLiteral("INSTELLINGEN_ID")), id);

    // Popping what was never pushed is a programming error, told in plain words.
    QVERIFY(!datasetstate::pop(c));
    QVERIFY(m_messages->lastText().contains(QStringLiteral("Instellingen")));
    QVERIFY(m_messages->lastText().contains(QStringLiteral("helpdesk")));
    // depth takes no dataset, so the stack is shared by all datasets; it is empty again once every
    // push has had its pop.
    QCOMPARE(datasetstate::depth(), 0);
}

void TestDatabase::booleansAndErrorTexts()
{
    // Any non-zero value is true and a null is false; true is written as -1.
    QVERIFY(db::toBool(QVariant(1)));
    QVERIFY(db::toBool(QVariant(-1)));
    QVERIFY(!db::toBool(QVariant(0)));
    QVERIFY(!db::toBool(QVariant()));
    QCOMPARE(db::fromBool(true), -1);

    DbError oneLine;
    oneLine.serverText = QStringLiteral("alleen een regel");
    QCOMPARE(oneLine.toUserError().messageId, QStringLiteral("alleen een regel"));
    DbError twoLines;
    twoLines.serverText = QStringLiteral("kop\nde rest\nnog meer");
    // A server text of several lines loses its first line, while a single line is kept whole; the
    // result is marked literal.
    QCOMPARE(twoLines.toUserError().messageId, QStringLiteral("de rest\nnog meer"));
    QVERIFY(twoLines.toUserError().literal);
}

// Callers branch on the kind of a failure: a duplicate names its index, a procedure's refusal is
// a Validation, a missing database is Unavailable.
void TestDatabase::errorKinds()
{
    QVERIFY(m_db->execute({"insert into dbfouten (foutid) values ('KIND1')"}));
    auto dup = m_db->execute({"insert into dbfouten (foutid) values ('KIND1')"});
    QVERIFY(!dup);
    QCOMPARE(dup.error().kind, ErrorKind::Duplicate);
    // A duplicate fills the constraint field.
    QVERIFY(!dup.error().constraint.isEmpty());

    QVERIFY(m_db->execute({"create exception EX_KIND 'algemeen'"}));
    QVERIFY(m_db->execute({"create procedure SP_KIND as begin exception EX_KIND 'nee'; end"}));
    auto refused = procedures::call(*m_db, QStringLiteral("SP_KIND"), {});
    QVERIFY(!refused);
    // An exception raised inside a procedure counts as Validation.
    QCOMPARE(refused.error().kind, ErrorKind::Validation);

    Database missing(QStringLiteral("weg"));
    const Status gone = missing.open(
        ConnectionString::parse(m_scratch->folder() + QStringLiteral("/bestaat-niet.fdb")));
    QVERIFY(!gone);
    QCOMPARE(gone.error().kind, ErrorKind::Unavailable);
}

void TestDatabase::committedChangesAreReported()
{
    // Each committed signal carries the list of tables written.
    QSignalSpy spy(&m_db->changes(), &DatabaseChanges::committed);
    // Outside a transaction a write is reported at once.
    QVERIFY(m_db->execute({"insert into dbfouten (foutid) values ('CH1')"}));
    QCOMPARE(spy.size(), 1);
    QCOMPARE(spy.takeFirst().at(0).toStringList(), QStringList{QStringLiteral("DBFOUTEN")});
    // Reads report nothing.
    QVERIFY(m_db->select({"select * from dbfouten"}));
    QCOMPARE(spy.size(), 0);
    // A transaction reports its tables once, at the commit; a rollback reports nothing.
    db::declareProcedureWrites(QStringLiteral("SP_INSTELLINGEN_UPD"),
                               {QStringLiteral("INSTELLINGEN")});
    {
        Transaction tx(*m_db);
        QVERIFY(m_db->execute({"update dbfouten set fouttekst = 'x' where foutid = 'CH1'"}));
        // The call reports INSTELLINGEN only because declareProcedureWrites named that table for
        // this procedure above.
        QVERIFY(procedures::call(*m_db, QStringLiteral("SP_INSTELLINGEN_UPD"),
                                 {QStringLiteral("CH"), QStringLiteral("A"), QStringLiteral("1")}));
        // Nothing is reported while the transaction is still open.
        QCOMPARE(spy.size(), 0);
        QVERIFY(tx.commit());
        // The transaction keeps the tables it wrote, still readable after the commit.
        QCOMPARE(tx.changedTables(),
                 (QStringList{QStringLiteral("DBFOUTEN"), QStringLiteral("INSTELLINGEN")}));
    }
    QCOMPARE(spy.size(), 1);
    QCOMPARE(spy.takeFirst().at(0).toStringList(),
             (QStringList{QStringLiteral("DBFOUTEN"), QStringLiteral("INSTELLINGEN")}));
    {
        Transaction tx(*m_db);
        QVERIFY(m_db->execute({"delete from dbfouten where foutid = 'CH1'"}));
    }
    QCOMPARE(spy.size(), 0);
    // A bulk statement reports its table too.
    auto insert = PreparedStatement::prepare(
        *m_db, QStringLiteral("insert into \"DBFOUTEN\" (foutid) values (?)"));
    QVERIFY(insert);
    // The table name is given quoted, yet reported as DBFOUTEN without quotes.
    QVERIFY((*insert)->execute({QStringLiteral("CH2")}));
    QCOMPARE(spy.size(), 1);
    QCOMPARE(spy.takeFirst().at(0).toStringList(), QStringList{QStringLiteral("DBFOUTEN")});

    // Each pair holds a statement and the tables writtenTables should find in it: leading spaces
    // are skipped, a quoted name keeps its letter case, and a select yields nothing.
    const QStringList cases[][2] = {
        {{QStringLiteral("update or insert into T (A) values (1) matching (A)")},
         {QStringLiteral("T")}},
        {{QStringLiteral("  delete from \"Gemengd\" where 1=1")}, {QStringLiteral("Gemengd")}},
        {{QStringLiteral("merge into NOTA n using X")}, {QStringLiteral("NOTA")}},
        {{QStringLiteral("select * from LEDEN")}, {}},
    };
    // The select case's empty second list stands for no tables at all.
    for (const auto& c : cases)
        QCOMPARE(db::writtenTables(c[0].first()), c[1].isEmpty() ? QStringList() : c[1]);
}

// A code table declared once: insert, update with the old key in its place, delete, and a
// second cache of the same table reread when the first one commits.
void TestDatabase::procedureTableWritesAndRefreshes()
{
    // fieldDef gives name, label, type and maximum length; another test shows the label and the 26
    // in its too-long message.
    ProcedureTable t;
    t.select = QStringLiteral("select * from V_TITELS order by TITEL");
    t.fields = {fieldDef("TITEL", "Titel", FieldType::Text, 26)};
    t.keyFields = {QStringLiteral("TITEL")};
    t.tables = {QStringLiteral("TITELS")};
    // Each procedure gets its arguments in the order listed; arg takes the field's current value.
    t.add = {QStringLiteral("SP_TITELS_ADD"), {arg("TITEL")}};
    // old passes the key as it was before the edit, so the procedure can find the row whose key is
    // changing.
    t.update = {QStringLiteral("SP_TITELS_UPD"), {arg("TITEL"), old("TITEL")}};
    t.remove = {QStringLiteral("SP_TITELS_DEL"), {arg("TITEL")}};
    CachedDataset editor(*m_db, QStringLiteral("editor"));
    CachedDataset viewer(*m_db, QStringLiteral("viewer"));
    bindProcedureTable(editor, t);
    bindProcedureTable(viewer, t);
    // The refresher rereads viewer whenever a commit reports any of t.tables.
    CacheRefresher refresher(*m_db);
    refresher.watch(viewer, t.tables);
    QVERIFY(editor.open());
    QVERIFY(viewer.open());
    const int before = viewer.recordCount();

    QVERIFY(editor.insert());
    QVERIFY(editor.setValue(QStringLiteral("TITEL"), QStringLiteral("dr.")));
    QVERIFY(editor.post());
    // The editor's post committed through SP_TITELS_ADD and the refresher has already reread the
    // viewer; no refresh is called.
    QCOMPARE(viewer.recordCount(), before + 1);
    QVERIFY(viewer.locate(QStringLiteral("TITEL"), QStringLiteral("dr.")));

    QVERIFY(editor.locate(QStringLiteral("TITEL"), QStringLiteral("dr.")));
    QVERIFY(editor.edit());
    QVERIFY(editor.setValue(QStringLiteral("TITEL"), QStringLiteral("drs.")));
    QVERIFY(editor.post());
    QVERIFY(viewer.locate(QStringLiteral("TITEL"), QStringLiteral("drs.")));
    // The old key is gone from the viewer: the update replaced the row instead of adding one.
    QVERIFY(!viewer.locate(QStringLiteral("TITEL"), QStringLiteral("dr.")));

    // A duplicate stays in edit with its kind.
    QVERIFY(editor.insert());
    QVERIFY(editor.setValue(QStringLiteral("TITEL"), QStringLiteral("drs.")));
    const Status dup = editor.post();
    QVERIFY(!dup);
    QCOMPARE(dup.error().kind, ErrorKind::Duplicate);
    // The failed post keeps the row in edit, and cancel throws it away.
    QVERIFY(editor.isEditing());
    editor.cancel();

    QVERIFY(editor.locate(QStringLiteral("TITEL"), QStringLiteral("drs.")));
    QVERIFY(editor.remove());
    // remove deletes through SP_TITELS_DEL; the viewer is back at its starting count.
    QCOMPARE(viewer.recordCount(), before);

    // A bulk insert outside a transaction is seen by the reread too.
    auto insert =
        PreparedStatement::prepare(*m_db, QStringLiteral("insert into TITELS (TITEL) values (?)"));
    QVERIFY(insert);
    // The prepared statement commits at once outside a transaction and reports TITELS, so the
    // refresher rereads the viewer.
    QVERIFY((*insert)->execute({QStringLiteral("prof.")}));
    QCOMPARE(viewer.recordCount(), before + 1);
}

// Another workstation's change of the same row is told in Dutch, and a write that reads afresh is
// tried again rather than failing.
void TestDatabase::conflictsAreToldInDutchAndRetried()
{
    QVERIFY(m_db->execute({"insert into dbfouten (foutid, fouttekst) values ('CONFL', 'a')"}));
    Database other(QStringLiteral("andere-werkplek"));
    QVERIFY(other.open(m_scratch->where(), m_scratch->credentials()));
    {
        Transaction tx(*m_db);
        QVERIFY(tx.isActive());
        // The other workstation changes the row after this transaction began.
        QVERIFY(other.execute({"update dbfouten set fouttekst = 'b' where foutid = 'CONFL'"}));
        // The other connection's update, outside any transaction, is already committed, so this
        // update of the same row fails with kind Conflict and the fixed Dutch text.
        auto mine = m_db->execute({"update dbfouten set fouttekst = 'c' where foutid = 'CONFL'"});
        QVERIFY(!mine);
        QCOMPARE(mine.error().kind, ErrorKind::Conflict);
        QCOMPARE(mine.error().messageId, DbError::conflictText());
        // The detail is filled as well.
        QVERIFY(!mine.error().detail.isEmpty());
    }
    int attempts = 0;
    // Retrying is allowed only when no transaction is open yet; each attempt opens and commits its
    // own.
    const Status again = retryOnConflict(!m_db->inTransaction(), [&]() -> Status {
        ++attempts;
        Transaction tx(*m_db);
        // On the first attempt the other workstation writes d after this attempt's transaction
        // began, so the append conflicts and the attempt fails; the second attempt reads d and
        // appends e, giving de.
        if (attempts == 1 &&
            !other.execute({"update dbfouten set fouttekst = 'd' where foutid = 'CONFL'"}))
            return UserError::text(QStringLiteral("De andere werkplek kon niet schrijven."));
        if (auto r = m_db->execute({"update dbfouten set fouttekst = fouttekst || 'e' "
                                    "where foutid = 'CONFL'"});
            !r)
            return r.error();
        return tx.commit();
    });
    QVERIFY(again);
    QCOMPARE(attempts, 2);
    QCOMPARE(
        m_db->selectValue({"select fouttekst from dbfouten where foutid = 'CONFL'"})->toString(),
        QStringLiteral("de"));
    // Inside a caller's transaction nothing is tried again: that transaction is spoilt.
    attempts = 0;
    Transaction outer(*m_db);
    // inTransaction is now true, so the first argument is false and the Conflict ends the call
    // after a single attempt.
    const Status once = retryOnConflict(!m_db->inTransaction(), [&]() -> Status {
        ++attempts;
        return UserError::text(DbError::conflictText()).as(ErrorKind::Conflict);
    });
    QVERIFY(!once);
    QCOMPARE(attempts, 1);
}

// A text built from plain text shows "@" and "|" as they are; a message of the table still fills
// its "@" and breaks its lines at "|".
void TestDatabase::messageTextsStayAsWritten()
{
    QCOMPARE(
        messages::resolve(UserError::text(QStringLiteral("Mail naar a@b.nl | c@d.nl mislukt."))),
        QStringLiteral("Mail naar a@b.nl | c@d.nl mislukt."));
    // Given a message text and a value, resolve puts the value at the @ and turns the | into a
    // carriage return.
    QCOMPARE(messages::resolve(QStringLiteral("Het bestand @ bestaat niet.|Kies een ander."),
                               QStringLiteral("x.txt")),
             QStringLiteral("Het bestand x.txt bestaat niet.\rKies een ander."));
}

void TestDatabase::tooLongValuesNameTheirMaximum()
{
    // A value the server cuts off is told in Dutch, with the length it allows.
    auto cut = m_db->execute(
        {"insert into dbfouten (foutid) values (?)", {QStringLiteral("VEELTELANGESLEUTEL")}});
    QVERIFY(!cut);
    // The key is longer than the column allows, which comes back as a Validation error.
    QCOMPARE(cut.error().kind, ErrorKind::Validation);
    QVERIFY2(cut.error().messageId.startsWith(QStringLiteral("Een waarde is te lang")),
             qPrintable(cut.error().messageId));
    // A cache that knows its fields names the field and its maximum before the server is asked.
    CachedDataset codes(*m_db, QStringLiteral("Titels"));
    ProcedureTable t;
    t.select = QStringLiteral("select * from V_TITELS");
    t.fields = {fieldDef("TITEL", "Titel", FieldType::Text, 26)};
    t.keyFields = {QStringLiteral("TITEL")};
    t.tables = {QStringLiteral("TITELS")};
    t.add = {QStringLiteral("SP_TITELS_ADD"), {arg("TITEL")}};
    bindProcedureTable(codes, t);
    QVERIFY(codes.open());
    QVERIFY(codes.insert());
    // 30 characters against the declared maximum of 26; the message names the label, the maximum
    // and the current length.
    QVERIFY(codes.setValue(QStringLiteral("TITEL"), QString(30, u'x')));
    const Status refused = codes.post();
    QVERIFY(!refused);
    QCOMPARE(refused.error().messageId,
             QStringLiteral("Titel mag ten hoogste 26 tekens lang zijn (nu 30)."));
}

void TestDatabase::namesSortAsADutchReaderExpects()
{
    CachedDataset names(*m_db, QStringLiteral("Namen"));
    names.setSql({"select cast(WAARDE as varchar(40)) as NAAM, cast(VELD as varchar(10)) as LIDNR "
                  "from INSTELLINGEN where CATEGORIE = 'SORTEERPROEF'"});
    // Each row pairs a name, some with letters outside ASCII written as UTF-8 bytes, with a member
    // number right-aligned in ten places; one number holds a letter.
    const QList<std::pair<const char*, const char*>> rows = {
        {"Zwart", "        12"},      {"\xc3\x96zt\xc3\xbcrk", "         9"},
        {"Oosterhout", "       100"}, {"\xc5\x81ukasz", "         1"},
        {"Lyon", "       A12"},       {"jansen", "        20"},
        {"Jansen", "         2"},     {"\xc3\xa9\xc3\xa9n", "        11"},
        {"Eerde", "        10"}};
    int n = 0;
    // Ids from 9000 up keep these rows apart from the settings already present.
    for (const auto& [naam, lidnr] : rows)
        QVERIFY(
            m_db->execute({"insert into INSTELLINGEN (INSTELLINGEN_ID, CATEGORIE, VELD, WAARDE) "
                           "values (?, 'SORTEERPROEF', ?, ?)",
                           {9000 + n++, QString::fromUtf8(lidnr), QString::fromUtf8(naam)}}));
    QVERIFY(names.open());
    names.setIndexFieldNames(QStringLiteral("NAAM"));
    QStringList order;
    for (int i = 0; i < names.recordCount(); ++i)
        order << names.valueAt(i, QStringLiteral("NAAM")).toString();
    // Letter case and accents are set aside first: één comes before Eerde because n precedes r,
    // and two names equal apart from case keep the capitalised one first.
    QCOMPARE(order,
             (QStringList{QStringLiteral("één"), QStringLiteral("Eerde"), QStringLiteral("Jansen"),
                          QStringLiteral("jansen"), QStringLiteral("Łukasz"),
                          QStringLiteral("Lyon"), QStringLiteral("Oosterhout"),
                          QStringLiteral("Öztürk"), QStringLiteral("Zwart")}));
    names.setIndexFieldNames(QStringLiteral("LIDNR"));
    QStringList numbers;
    for (int i = 0; i < names.recordCount(); ++i)
        numbers << names.valueAt(i, QStringLiteral("LIDNR")).toString().trimmed();
    // The right-aligned texts come out in numeric order, the value with a letter last.
    QCOMPARE(numbers, (QStringList{"1", "2", "9", "10", "11", "12", "20", "100", "A12"}));
}

void TestDatabase::cachedValuesComeBackAsTheyWentIn()
{
    // Every kind of column with its awkward values: empty and null texts, a number equal to the
    // store's own mark for "no value", an invalid date, a text column given a number.
    CachedDataset c(*m_db, QStringLiteral("Soorten"));
    c.setFields({fieldDef("T", "T"), fieldDef("I", "I", FieldType::Integer),
                 fieldDef("B", "B", FieldType::BigInt), fieldDef("M", "M", FieldType::Money),
                 fieldDef("D", "D", FieldType::Date), fieldDef("F", "F", FieldType::Float)});
    // The select never returns a row; it only gives the columns their types, and every row is then
    // added in the cache.
    c.setSql({"select cast(null as varchar(20)) as T, cast(null as integer) as I, "
              "cast(null as bigint) as B, cast(null as numeric(15,2)) as M, "
              "cast(null as date) as D, cast(null as double precision) as F "
              "from RDB$DATABASE where 1 = 0"});
    QVERIFY(c.open());
    // 300 characters, longer than the varchar(20) of the select, still come back whole.
    const QString lang = QString(300, u'é');
    const QList<QVariantList> rows = {
        {u"abc"_s, 5, qint64(1) << 40, QVariant::fromValue(Money::fromCents(1234)),
         QDate(2026, 12, 14), 1.5},
        {u""_s, QVariant(), QVariant(), QVariant(), QVariant(), QVariant()},
        {QString(), -1, qint64(-7), QVariant::fromValue(Money::fromCents(-5)), QDate(), 0.0},
        {QVariant(), std::numeric_limits<int>::min(), std::numeric_limits<qint64>::min(),
         QVariant::fromValue(Money::fromCents(0)), QDate(1, 1, 1), QVariant()},
        {lang, 0, qint64(0), QVariant(), QDate(9999, 12, 31), -2.25},
        {QVariant(42), QVariant(u"7"_s), QVariant(), QVariant(), QVariant(u"x"_s), QVariant()},
    };
    // Two values count as the same only when validity, type, null state and the null state of
    // their text form all match and compareFieldValues finds them equal, so an empty text and a
    // null text differ.
    const auto same = [](const QVariant& a, const QVariant& b) {
        return a.isValid() == b.isValid() && (!a.isValid() || a.typeId() == b.typeId()) &&
               a.isNull() == b.isNull() && a.toString().isNull() == b.toString().isNull() &&
               compareFieldValues(a, b) == 0;
    };
    for (const QVariantList& row : rows) {
        QVERIFY(c.insert());
        for (int i = 0; i < row.size(); ++i)
            QVERIFY(c.setValue(c.fields().at(i).name, row[i]));
        QVERIFY(c.post());
    }
    // No index fields are set, so rows stay in insertion order and row r matches expected[r].
    const auto check = [&](const QList<QVariantList>& expected) {
        QCOMPARE(c.recordCount(), expected.size());
        for (int r = 0; r < expected.size(); ++r)
            for (int i = 0; i < expected[r].size(); ++i)
                QVERIFY2(same(c.valueAt(r, i), expected[r][i]),
                         qPrintable(QStringLiteral("rij %1 kolom %2: %3")
                                        .arg(r)
                                        .arg(i)
                                        .arg(c.valueAt(r, i).toString())));
    };
    check(rows);
    // rowAt gives the stored row; its values match the first inserted row field by field.
    const CachedDataset::Values first = c.rowAt(0).values();
    QCOMPARE(first.size(), rows[0].size());
    for (int i = 0; i < first.size(); ++i)
        QVERIFY(same(first[i], rows[0][i]));

    // An edit and a delete leave the other rows as they were.
    QList<QVariantList> expected = rows;
    // Row 2, whose text was null, is edited; removing row 1 afterwards shifts the later rows up,
    // as removeAt does to expected.
    QVERIFY(c.setCurrentIndex(2));
    QVERIFY(c.edit());
    QVERIFY(c.setValue(QStringLiteral("T"), u"nieuw"_s));
    QVERIFY(c.setValue(QStringLiteral("D"), QDate(2000, 2, 29)));
    QVERIFY(c.post());
    expected[2][0] = u"nieuw"_s;
    expected[2][4] = QDate(2000, 2, 29);
    check(expected);
    QVERIFY(c.setCurrentIndex(1));
    QVERIFY(c.remove());
    expected.removeAt(1);
    check(expected);
    // With rows held the cache reports a size above zero.
    QVERIFY(c.memoryUsed() > 0);
}

void TestDatabase::aSaveMovesOneRowAndKeepsOrderAndFilter()
{
    CachedDataset names(*m_db, QStringLiteral("Namen"));
    names.setSql({"select cast(WAARDE as varchar(40)) as NAAM, cast(VELD as varchar(10)) as LIDNR "
                  "from INSTELLINGEN where CATEGORIE = 'VERPLAATSPROEF'"});
    // Eight names whose member number is their position in this list; two rows share a name.
    const QStringList start = {u"Vos"_s,    u"de Boer"_s, u"Smit"_s,  u"Jansen"_s,
                               u"Bakker"_s, u"Jansen"_s,  u"Zwart"_s, u"Mulder"_s};
    for (int n = 0; n < start.size(); ++n)
        QVERIFY(m_db->execute({"insert into INSTELLINGEN (INSTELLINGEN_ID, CATEGORIE, VELD, "
                               "WAARDE) values (?, 'VERPLAATSPROEF', ?, ?)",
                               {9100 + n, QString::number(n), start[n]}}));
    QVERIFY(names.open());
    names.setIndexFieldNames(QStringLiteral("NAAM"));
    // Names from S on are hidden.
    names.setFilter({QStringLiteral("NAAM < 'S'"),
                     [](const CachedDataset& d, const CachedDataset::Row& r) {
                         // compareForSorting is the comparison the sort uses, so the filter agrees
                         // with the order and de Boer, in lower case, still passes.
                         return compareForSorting(r[d.fieldIndex(QStringLiteral("NAAM"))],
                                                  QVariant(u"S"_s)) < 0;
                     },
                     true});
    const auto shown = [&] {
        QStringList out;
        for (int i = 0; i < names.recordCount(); ++i)
            out << names.valueAt(i, QStringLiteral("NAAM")).toString() + u'/' +
                       names.valueAt(i, QStringLiteral("LIDNR")).toString();
        return out;
    };
    // Case is ignored, so de Boer sorts between the B and J names; the names from S on are
    // filtered out.
    QCOMPARE(shown(), (QStringList{u"Bakker/4"_s, u"de Boer/1"_s, u"Jansen/3"_s, u"Jansen/5"_s,
                                   u"Mulder/7"_s}));
    // The spies count the model's signals: a save must move, insert or remove rows and never reset
    // the whole model.
    QSignalSpy resets(&names, &QAbstractItemModel::modelReset);
    QSignalSpy moved(&names, &QAbstractItemModel::rowsMoved);
    QSignalSpy removed(&names, &QAbstractItemModel::rowsRemoved);
    QSignalSpy inserted(&names, &QAbstractItemModel::rowsInserted);
    QSignalSpy changed(&names, &QAbstractItemModel::dataChanged);
    // Held as a view holds a row, to see that it still points at its member after all the changes.
    const QPersistentModelIndex mulder = names.index(4, 0);

    const auto save = [&](int row, const QString& naam, const QString& lidnr) {
        QVERIFY(names.setCurrentIndex(row));
        QVERIFY(names.edit());
        QVERIFY(names.setValue(QStringLiteral("NAAM"), naam));
        QVERIFY(names.setValue(QStringLiteral("LIDNR"), lidnr));
        QVERIFY(names.post());
    };
    // The first Jansen becomes Aalders: it moves to the top and stays the current row.
    save(2, u"Aalders"_s, u"3"_s);
    QCOMPARE(moved.size(), 1);
    QCOMPARE(names.value(QStringLiteral("NAAM")).toString(), u"Aalders"_s);
    QCOMPARE(names.currentIndex(), 0);
    // Another number only: the row stays where it is.
    save(3, u"Jansen"_s, u"55"_s);
    // Row 3 is now the second of the equal names; a new number alone keeps its place, so no
    // further move.
    QCOMPARE(moved.size(), 1);
    QCOMPARE(names.currentIndex(), 3);
    // Bakker becomes Visser: hidden by the filter from now on.
    save(1, u"Visser"_s, u"4"_s);
    // Renamed past S, the row fails the filter and is removed from the view instead of moved.
    QCOMPARE(removed.size(), 1);
    // A new member among the equal names: after those already there.
    QVERIFY(names.insert());
    QVERIFY(names.setValue(QStringLiteral("NAAM"), u"Jansen"_s));
    QVERIFY(names.setValue(QStringLiteral("LIDNR"), u"8"_s));
    QVERIFY(names.post());
    QCOMPARE(inserted.size(), 1);
    QCOMPARE(names.value(QStringLiteral("LIDNR")).toString(), u"8"_s);
    const QStringList expected = {u"Aalders/3"_s, u"de Boer/1"_s, u"Jansen/55"_s, u"Jansen/8"_s,
                                  u"Mulder/7"_s};
    QCOMPARE(shown(), expected);
    // Removing the row at 1 makes the row that moves into its place current.
    QVERIFY(names.setCurrentIndex(1));
    QVERIFY(names.remove());
    QCOMPARE(removed.size(), 2);
    QCOMPARE(names.value(QStringLiteral("NAAM")).toString(), u"Jansen"_s);

    QCOMPARE(resets.size(), 0);
    QVERIFY(changed.size() >= 1);
    QVERIFY(mulder.isValid());
    QCOMPARE(mulder.data().toString(), u"Mulder"_s);
    // The same order and filter as sorting and filtering everything again.
    const QStringList kept = shown();
    // Setting order and filter again sorts and filters everything anew; the result must equal what
    // the single-row updates gave.
    names.setIndexFieldNames(QStringLiteral("NAAM"));
    names.setFiltered(true);
    QCOMPARE(shown(), kept);
    QCOMPARE(kept, (QStringList{u"Aalders/3"_s, u"Jansen/55"_s, u"Jansen/8"_s, u"Mulder/7"_s}));
}

namespace {

// 1,600 rows from the server without a table: 'a' names on every tenth number, 'B' names on the
// others. The server orders them with every B before every a; the cache, ignoring case, puts
// the a's first.
SqlStatement generatedNames()
{
    // i runs 0 to 39 on each side of the cross join, so NR = x*40 + y covers 0 to 1599; a number
    // divisible by 10 gets a, so 990 gives a00990 while 1599 gives B01599.
    return {"with recursive n (i) as (select 0 from rdb$database union all "
            "select i + 1 from n where i < 39) "
            "select x.i * 40 + y.i as NR, "
            "cast(iif(mod(x.i * 40 + y.i, 10) = 0, 'a', 'B') || lpad(cast(x.i * 40 + y.i as "
            "varchar(5)), 5, '0') "
            "as varchar(10)) as NAAM from n x cross join n y order by 2"};
}

// Reads through the model's rowCount and data, not recordCount, so only rows already loaded are
// seen.
QStringList namesShown(const CachedDataset& d)
{
    QStringList out;
    for (int r = 0; r < d.rowCount(); ++r)
        out << d.data(d.index(r, d.fieldIndex(QStringLiteral("NAAM")))).toString();
    return out;
}

} // namespace

void TestDatabase::backgroundLoadShowsTheFirstRowsAtOnce()
{
    CachedDataset all(*m_db, QStringLiteral("Alles"));
    all.setSql(generatedNames());
    all.setIndexFieldNames(QStringLiteral("NAAM"));
    QVERIFY(all.open());
    // Without background loading open reads everything; sorted with case ignored, a00000 comes
    // first and B01599 last.
    QCOMPARE(all.recordCount(), 1600);
    QVERIFY(!all.isLoading());
    const QStringList sorted = namesShown(all);
    QCOMPARE(sorted.first(), u"a00000"_s);
    QCOMPARE(sorted.last(), u"B01599"_s);

    CachedDataset d(*m_db, QStringLiteral("Achtergrond"));
    d.setSql(generatedNames());
    d.setIndexFieldNames(QStringLiteral("NAAM"));
    // From now on open reads only a first slice and the rest later from the event loop.
    d.setLoadInBackground(true);
    QSignalSpy resets(&d, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(&d, &QAbstractItemModel::rowsInserted);
    QSignalSpy layouts(&d, &QAbstractItemModel::layoutChanged);
    QSignalSpy finished(&d, &CachedDataset::loadFinished);
    QVERIFY(d.open());
    // The first rows are there, in order, and the first of them is current.
    QVERIFY(d.isLoading());
    const int first = d.loadedCount();
    QVERIFY(first > 0 && first < 1600);
    QCOMPARE(d.rowCount(), first);
    QStringList shown = namesShown(d);
    QStringList expected = shown;
    // The slice must already be in the cache's own order.
    std::sort(expected.begin(), expected.end(),
              [](const QString& a, const QString& b) { return compareForSorting(a, b) < 0; });
    QCOMPARE(shown, expected);
    // The first row is B00001, so the slice holds no a names yet: the server sends every B first.
    QCOMPARE(d.value(QStringLiteral("NAAM")).toString(), u"B00001"_s);
    const QPersistentModelIndex kept = d.index(5, 0);
    const QString keptName = kept.data().toString();
    const int resetsAtOpen = int(resets.size());

    // The rest arrives from the event loop; the a's are merged in above the B's. The list
    // opened on its first row stays there; a row a view holds keeps its member.
    QVERIFY(finished.wait(20000));
    QVERIFY(!d.isLoading());
    QCOMPARE(resets.size(), resetsAtOpen);
    QVERIFY(inserted.size() >= 1);
    QVERIFY(layouts.size() >= 1);
    // Once loading ends, the order equals that of the full load.
    QCOMPARE(namesShown(d), sorted);
    QCOMPARE(d.currentIndex(), 0);
    QCOMPARE(d.value(QStringLiteral("NAAM")).toString(), u"a00000"_s);
    QVERIFY(kept.isValid());
    QCOMPARE(kept.data().toString(), keptName);

    // The first rows take in the whole group of their first order value: 700 equal names,
    // within them the lowest number first wherever the server put it.
    CachedDataset group(*m_db, QStringLiteral("Groep"));
    // NR = 1599 - k for k = x*40 + y; the first 700 values of k get the same name, so its NR runs
    // from 900 (k = 699) to 1599.
    group.setSql({"with recursive n (i) as (select 0 from rdb$database union all "
                  "select i + 1 from n where i < 39) "
                  "select 1599 - (x.i * 40 + y.i) as NR, cast(iif(x.i * 40 + y.i < 700, "
                  "'Jansen', 'Zwart') as varchar(10)) as NAAM from n x cross join n y order by 2"});
    group.setIndexFieldNames(QStringLiteral("NAAM;NR"));
    group.setLoadInBackground(true);
    QVERIFY(group.open());
    QVERIFY(group.isLoading());
    // The first slice is widened to the whole group of its first sort value, so it holds at least
    // 700 rows.
    QVERIFY(group.loadedCount() >= 700);
    // Sorted on NAAM then NR, the group's lowest NR, 900, is current.
    QCOMPARE(group.value(QStringLiteral("NR")).toInt(), 900);
    group.close();

    // What needs every row reads the rest at once: a count, a search, an edit, the last row.
    const auto opened = [&] {
        // Each check starts from a fresh background open with only the first slice in.
        d.close();
        QVERIFY(d.open());
        QVERIFY(d.isLoading());
    };
    opened();
    QCOMPARE(d.recordCount(), 1600);
    QVERIFY(!d.isLoading());
    opened();
    QVERIFY(d.locate(QStringLiteral("NAAM"), u"a00990"_s));
    // The a names are 0, 10, ..., 990; a00990 is the hundredth of them, index 99.
    QCOMPARE(d.currentIndex(), 99);
    opened();
    QVERIFY(d.last());
    QCOMPARE(d.value(QStringLiteral("NAAM")).toString(), u"B01599"_s);
    opened();
    QVERIFY(d.edit());
    QVERIFY(!d.isLoading());
    d.cancel();
    opened();
    // Stepping on past the rows read: the a's arrive above the current member meanwhile.
    int steps = 1;
    while (d.next())
        ++steps;
    QCOMPARE(d.value(QStringLiteral("NAAM")).toString(), u"B01599"_s);
    // Stepping starts on B00001 while the 160 a rows arrive above it, so only the 1440 B rows are
    // stepped through.
    QCOMPARE(steps, 1600 - 160);
    // Closed halfway: the slice already asked for does nothing.
    opened();
    d.close();
    // Lets a slice already asked for run; on the closed dataset it adds nothing.
    QTest::qWait(50);
    QVERIFY(!d.isOpen());
    QCOMPARE(d.rowCount(), 0);
}

void TestDatabase::refreshRowsRereadsOnlyTheGivenKeys()
{
    // Five rows with ids 9200 to 9204 in this order.
    const QStringList start = {u"Vos"_s, u"Smit"_s, u"Jansen"_s, u"Bakker"_s, u"Mulder"_s};
    for (int n = 0; n < start.size(); ++n)
        QVERIFY(m_db->execute({"insert into INSTELLINGEN (INSTELLINGEN_ID, CATEGORIE, VELD, "
                               "WAARDE) values (?, 'HERLEESPROEF', ?, ?)",
                               {9200 + n, QString::number(n), start[n]}}));
    const QString select = u"select INSTELLINGEN_ID as ID, cast(WAARDE as varchar(40)) as NAAM "
                           "from INSTELLINGEN where CATEGORIE = 'HERLEESPROEF'"_s;
    CachedDataset d(*m_db, QStringLiteral("Herlezen"));
    d.setSql({select});
    d.setIndexFieldNames(QStringLiteral("NAAM"));
    QVERIFY(d.open());
    QVERIFY(d.locate(QStringLiteral("NAAM"), u"Mulder"_s));
    // Sorted, the names are Bakker, Jansen, Mulder, Smit and Vos, so row 4 column 1 is the NAAM of
    // Vos.
    const QPersistentModelIndex vos = d.index(4, 1);
    QCOMPARE(vos.data().toString(), u"Vos"_s);

    // Smit renamed, Jansen gone, a new one, and Vos renamed too but not asked for.
    QVERIFY(m_db->execute(
        {"update INSTELLINGEN set WAARDE = 'Aalders' where INSTELLINGEN_ID = ?", {9201}}));
    QVERIFY(m_db->execute({"delete from INSTELLINGEN where INSTELLINGEN_ID = ?", {9202}}));
    QVERIFY(m_db->execute({"insert into INSTELLINGEN (INSTELLINGEN_ID, CATEGORIE, VELD, WAARDE) "
                           "values (9299, 'HERLEESPROEF', '9', 'Kok')"}));
    QVERIFY(m_db->execute(
        {"update INSTELLINGEN set WAARDE = 'Wit' where INSTELLINGEN_ID = ?", {9200}}));

    QSignalSpy resets(&d, &QAbstractItemModel::modelReset);
    // A key in the list but missing from the result is taken out; keys that come back are updated
    // or added, and every other row stays as cached.
    const QVariantList keys{9201, 9202, 9299};
    QVERIFY(d.refreshRows(QStringLiteral("ID"), keys,
                          {select + u" and INSTELLINGEN_ID in (?, ?, ?)"_s, keys}));
    // Only single rows change; the model is not reset.
    QCOMPARE(resets.size(), 0);
    QCOMPARE(namesShown(d),
             (QStringList{u"Aalders"_s, u"Bakker"_s, u"Kok"_s, u"Mulder"_s, u"Vos"_s}));
    // The current member stays current; what was not asked for is not read.
    QCOMPARE(d.value(QStringLiteral("NAAM")).toString(), u"Mulder"_s);
    QCOMPARE(vos.data().toString(), u"Vos"_s);
    QCOMPARE(d.recordCount(), 5);

    // The current row itself gone: the row at its place becomes current.
    QVERIFY(m_db->execute({"delete from INSTELLINGEN where INSTELLINGEN_ID = ?", {9204}}));
    QVERIFY(d.refreshRows(QStringLiteral("ID"), {9204},
                          {select + u" and INSTELLINGEN_ID in (?)"_s, {9204}}));
    // The removed row sat at index 3; the next row moves into index 3 and becomes current.
    QCOMPARE(d.value(QStringLiteral("NAAM")).toString(), u"Vos"_s);
    QVERIFY(d.edit());
    // While the dataset is in edit, refreshRows refuses.
    QVERIFY(!d.refreshRows(QStringLiteral("ID"), {9200},
                           {select + u" and INSTELLINGEN_ID in (?)"_s, {9200}}));
}

QTEST_GUILESS_MAIN(TestDatabase)
#include "test_database.moc"
