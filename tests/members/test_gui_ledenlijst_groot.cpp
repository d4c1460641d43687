/*
 * Fills a scratch database once with 100,000 generated members and shares a single TLedenBrowse
 * across the test functions. opensOverAllMembers creates m_lijst, and the sort and search tests
 * use it, each first checking that it exists. So the tests depend on running in the declared
 * order. They check that the list fills in stages, that each field-combo entry sorts the dataset,
 * and that typing in the search bar moves both the dataset and the grid to a known member.
 */
#include "MemberTestSupport.h"

#include "core/Clock.h"
#include "core/Procedures.h"
#include "members/MemberGenerator.h"
#include "members/MemberRules.h"
#include "members/Zoekframe.h"
#include "members/ui/TLedenBrowse.h"
#include "members/ui/TfraFind.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

// The member list over a generated association of 100,000 members.
class TestGuiLedenlijstGroot : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void opensOverAllMembers();
    void sortsByEachOrder_data();
    void sortsByEachOrder();
    void searchBarFinds_data();
    void searchBarFinds();

private:
    std::unique_ptr<MemberFixture> f;
    std::unique_ptr<TLedenBrowse> m_lijst;
    // Holds LIDNR, NAAM and POSTCODE of the sample member as stored, keyed by field name.
    QHash<QString, QString> m_voorbeeld; // a member somewhere in the middle
};

namespace {

constexpr int kLeden = 100000;

} // namespace

void TestGuiLedenlijstGroot::initTestCase()
{
    f = std::make_unique<MemberFixture>();
    REQUIRE_SCRATCH(f->scratch);
    QVERIFY(f->open().ok());
    // The list is what is under test here, not the member write path.
    const Status s = members::vulLedenKaal(f->db, kLeden, 11);
    QVERIFY2(s.ok(), qPrintable(s.ok() ? QString() : s.error().detail));
    auto row = f->db.selectFirst(
        {"select LIDNR, NAAM, POSTCODE from LEDEN where RECORD_ID = ?", {100000 + 54321}});
    QVERIFY(row.ok() && row->has_value());
    m_voorbeeld.insert(QStringLiteral("LIDNR"), (**row).value(0).toString());
    m_voorbeeld.insert(QStringLiteral("NAAM"), (**row).value(1).toString());
    m_voorbeeld.insert(QStringLiteral("POSTCODE"), (**row).value(2).toString());
}

void TestGuiLedenlijstGroot::cleanupTestCase()
{
    m_lijst.reset();
    f.reset();
    procedures::clearCache();
}

void TestGuiLedenlijstGroot::opensOverAllMembers()
{
    m_lijst = std::make_unique<TLedenBrowse>(*f->dm, *f->settings);
    m_lijst->show();
    // The first page is there at once; the rest is read from the event loop, the counter
    // showing how far it is.
    const int eerst = m_lijst->grid()->model()->rowCount();
    QVERIFY2(eerst > 0 && eerst < kLeden, qPrintable(QString::number(eerst)));
    auto* teller = m_lijst->findChild<QLabel*>(QStringLiteral("RecNoPanel"));
    QVERIFY(teller);
    QVERIFY2(teller->text().contains(u'…'), qPrintable(teller->text()));
    // The whole list may take up to 120000 ms to arrive.
    QTRY_COMPARE_WITH_TIMEOUT(m_lijst->grid()->model()->rowCount(), kLeden, 120000);
    // When loading ends, the counter starts with "1/100000" and no longer shows the ellipsis.
    QTRY_VERIFY2(teller->text().startsWith(QStringLiteral("1/%1").arg(kLeden)) &&
                     !teller->text().contains(u'…'),
                 qPrintable(teller->text()));
    QVERIFY(m_lijst->kolommen().contains(QStringLiteral("NAAM")));
    QVERIFY(m_lijst->grid()->isVisible());
}

void TestGuiLedenlijstGroot::sortsByEachOrder_data()
{
    QTest::addColumn<int>("item");
    QTest::addColumn<QString>("veld");
    QTest::newRow("name") << 0 << "NAAM";
    QTest::newRow("member number") << 1 << "LIDNR";
    QTest::newRow("postcode") << 2 << "POSTCODE";
}

void TestGuiLedenlijstGroot::sortsByEachOrder()
{
    QFETCH(int, item);
    QFETCH(QString, veld);
    QVERIFY(m_lijst);
    QComboBox* combo = m_lijst->zoekframe()->cmbFieldName();
    combo->setCurrentIndex(item);
    CachedDataset& d = f->dm->MutatieLeden();
    // Every adjacent pair of all 100,000 rows is compared, and the first pair out of order fails
    // with its row number.
    QCOMPARE(d.recordCount(), kLeden);
    const int c = d.fieldIndex(veld);
    // In the order a Dutch reader expects (case and accents aside, member numbers by value).
    for (int i = 1; i < d.recordCount(); ++i)
        if (compareForSorting(d.rowAt(i - 1).value(c), d.rowAt(i).value(c)) > 0)
            QFAIL(qPrintable(QStringLiteral("Rij %1 staat niet op volgorde").arg(i)));
    QCOMPARE(d.rowAt(0).value(d.fieldIndex(QStringLiteral("LIDNR"))).toString().isEmpty(), false);
    // The member number is trimmed before comparison, so row 0 is accepted whether or not it is
    // stored with spaces.
    if (veld == u"LIDNR")
        QCOMPARE(d.rowAt(0).value(c).toString().trimmed(), QStringLiteral("1"));
}

void TestGuiLedenlijstGroot::searchBarFinds_data()
{
    QTest::addColumn<int>("item");
    QTest::addColumn<QString>("veld");
    QTest::newRow("name") << 0 << "NAAM";
    QTest::newRow("member number") << 1 << "LIDNR";
    QTest::newRow("postcode") << 2 << "POSTCODE";
}

void TestGuiLedenlijstGroot::searchBarFinds()
{
    QFETCH(int, item);
    QFETCH(QString, veld);
    QVERIFY(m_lijst);
    m_lijst->zoekframe()->cmbFieldName()->setCurrentIndex(item);
    QString gezocht = m_voorbeeld.value(veld);
    // The member number is typed without surrounding spaces, but the found value is compared with
    // the stored, untrimmed text.
    if (veld == u"LIDNR")
        gezocht = gezocht.trimmed();
    QLineEdit* zoek = m_lijst->zoekframe()->zoekveld();
    zoek->clear();
    QTest::keyClicks(zoek, gezocht);
    CachedDataset& d = f->dm->MutatieLeden();
    QCOMPARE(d.value(veld).toString(), m_voorbeeld.value(veld));
    // The grid shows the member found.
    QCOMPARE(m_lijst->grid()->currentIndex().row(), d.currentIndex());
}

QTEST_MAIN(TestGuiLedenlijstGroot)
#include "test_gui_ledenlijst_groot.moc"
