/*
 * One prepared insert is run before, inside and after transactions on a scratch database, and has
 * to keep working throughout. The final count of 6 is the single row before, two rows in each of
 * the two committed rounds and the single row after; the 99 inserted in the rolled-back
 * transaction must be absent.
 */
#include "core/Database.h"
#include "tests/support/ScratchDatabase.h"

#include <QTest>

// A prepared statement outlives the transactions it runs in.
class TestPreparedStatement : public QObject
{
    Q_OBJECT
private slots:
    void acrossTransactions()
    {
        testsupport::ScratchDatabase scratch;
        REQUIRE_SCRATCH(scratch);
        Database db(QStringLiteral("prepared"));
        QVERIFY(db.open(scratch.where(), scratch.credentials()).ok());
        QVERIFY(db.execute({"create table T_PREP (A integer)"}).ok());
        auto st =
            PreparedStatement::prepare(db, QStringLiteral("insert into T_PREP (A) values (?)"));
        QVERIFY(st.ok());
        QVERIFY((*st)->execute({1}).ok());
        // Two rounds, so the statement is reused after a commit has already ended a transaction it
        // ran in.
        for (int round = 0; round < 2; ++round) {
            Transaction tx(db);
            QVERIFY((*st)->execute({10 + round}).ok());
            QVERIFY((*st)->execute({20 + round}).ok());
            QVERIFY(tx.commit().ok());
        }
        {
            Transaction tx(db);
            QVERIFY((*st)->execute({99}).ok());
            // Rolling back must undo the insert of 99 yet leave the statement usable for the
            // insert of 2 that follows.
            tx.rollback();
        }
        QVERIFY((*st)->execute({2}).ok());
        auto n = db.selectValue({"select count(*) from T_PREP"});
        QCOMPARE(n->toInt(), 6);
        auto rolledBack = db.selectValue({"select count(*) from T_PREP where A = 99"});
        QCOMPARE(rolledBack->toInt(), 0);
        db.close();
    }
};

QTEST_GUILESS_MAIN(TestPreparedStatement)
#include "test_preparedstatement.moc"
