#include "app/Session.h"
#include "bookkeeping/InvoiceQueries.h"
#include "bookkeeping/TdmBoekhouding.h"
#include "bookkeeping/ui/TNotaBrowse.h"
#include "core/MessageService.h"
#include "core/Procedures.h"
#include "core/TdmSysteem.h"
#include "invoicing/ui/TMaakNotaDlg.h"
#include "members/MemberWriter.h"
#include "tests/app/GuiHelpers.h"
#include "tests/members/MemberTestSupport.h"
#include "tests/support/ScratchDatabase.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

using testsupport::ScratchDatabase;

// The invoice run dialog and the invoice list offscreen.
class TestGuiInvoices : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void runDialog();
    void invoiceList();

private:
    std::unique_ptr<ScratchDatabase> scratch;
    std::unique_ptr<Session> session;
    std::unique_ptr<ScriptedMessageService> answers;
    qint32 addMember(const QString& name, const QString& period, int number);
};

namespace {

template <typename T> T* child(QWidget* w, const char* name)
{
    T* c = w->findChild<T*>(QLatin1String(name));
    if (!c)
        qWarning("missing widget %s", name);
    return c;
}

int count(Database& db, const char* sql)
{
    auto v = db.selectValue({QString::fromLatin1(sql)});
    return v ? v->toInt() : -1;
}

} // namespace

void TestGuiInvoices::init()
{
    scratch = std::make_unique<ScratchDatabase>();
    REQUIRE_SCRATCH(*scratch);
    session = std::make_unique<Session>();
    QVERIFY(session->start(scratch->writeIni()));
    answers = std::make_unique<ScriptedMessageService>();
}

void TestGuiInvoices::cleanup()
{
    answers.reset();
    session.reset();
    scratch.reset();
    procedures::clearCache();
}

qint32 TestGuiInvoices::addMember(const QString& name, const QString& period, int number)
{
    MemberRecord r = voorbeeldlid(name);
    r.setValue(QStringLiteral("LIDNR"), QString::number(number).rightJustified(10, u' '));
    r.setValue(QStringLiteral("BETAALPER"), period);
    r.setValue(QStringLiteral("HUISNUMMER"), number);
    r.setValue(QStringLiteral("CONTRIBUTIE"), QVariant::fromValue(Money::fromEuros(120)));
    MemberWriter writer(session->systeem().dbleden());
    const auto s = writer.insert(r);
    return s ? r.integer(QStringLiteral("RECORD_ID")) : 0;
}

void TestGuiInvoices::runDialog()
{
    Database& db = session->systeem().dbleden();
    QVERIFY(addMember(QStringLiteral("Jansen"), QStringLiteral("J"), 1));
    QVERIFY(addMember(QStringLiteral("Pietersen"), QStringLiteral("K"), 2));
    QVERIFY(addMember(QStringLiteral("Visser"), QStringLiteral("M"), 3));
    (void)session->systeem().systeemvar().write(QStringLiteral("STANDAARDWAARDEN"),
                                                QStringLiteral("BETAALPERIODE"), QString());
    TMaakNotaDlg dlg(*session);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    QCOMPARE(dlg.windowTitle(), QStringLiteral("Contributienota's aanmaken"));
    auto* ok = child<QPushButton>(&dlg, "OkPB");
    // No period chosen: nothing to run.
    QVERIFY(!ok->isEnabled());
    QTest::mouseClick(child<QCheckBox>(&dlg, "PerCB1"), Qt::LeftButton);
    QTest::mouseClick(child<QCheckBox>(&dlg, "PerCB3"), Qt::LeftButton);
    QVERIFY(ok->isEnabled());
    QTest::keyClicks(child<QLineEdit>(&dlg, "OmschrijvingKortEdit"), QStringLiteral("Contributie"));
    // The other page is the fixed amount, with its own caption.
    child<QTabBar>(&dlg, "TabSet")->setCurrentIndex(1);
    QCOMPARE(dlg.windowTitle(), QStringLiteral("Nota's met een vast bedrag aanmaken"));
    QVERIFY(ok->isEnabled());
    child<QTabBar>(&dlg, "TabSet")->setCurrentIndex(0);

    // The backup (or going on without one) and the caption question are answered yes.
    answers->setNextAnswer(MessageService::Answer::Yes);
    answers->setNextAnswer(MessageService::Answer::Yes);
    answers->setNextAnswer(MessageService::Answer::Yes);
    QVERIFY(dlg.runInvoices());
    QCOMPARE(dlg.invoicesMade(), 2);
    QCOMPARE(count(db, "select count(*) from NOTA"), 2);
    QCOMPARE(count(db, "select count(*) from KENMERK"), 2);
    QVERIFY(answers->texts().join(u'\n').contains(QStringLiteral("Aantal nota's: 2")));
    QVERIFY(answers->texts().join(u'\n').contains(QStringLiteral("Totaalbedrag: 150,00")));
}

void TestGuiInvoices::invoiceList()
{
    Database& db = session->systeem().dbleden();
    const qint32 member = addMember(QStringLiteral("Jansen"), QStringLiteral("J"), 1);
    QVERIFY(member);
    TNotaBrowse list(session->boekhouding(), member, false);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    QVERIFY(list.windowTitle().startsWith(QStringLiteral("Nota's van ")));
    // Without invoices only "Toevoegen" can be used.
    QVERIFY(child<QToolButton>(&list, "AddSpB")->isEnabled());
    for (const char* b : {"DelSpB", "ColDelSpB", "BetaalSpB", "StorneerSpB"})
        QVERIFY2(!child<QToolButton>(&list, b)->isEnabled(), b);

    // Add by hand: 0 is refused as it is typed, 25,00 is made.
    guitest::onNextModal([&](QWidget* dlg) {
        auto* amount = child<QLineEdit>(dlg, "NotaBedragME");
        QTest::keyClicks(amount, QStringLiteral("25,00"));
        QTest::keyClicks(child<QLineEdit>(dlg, "Omschrijving1SLE"), QStringLiteral("Bijdrage"));
        QTest::mouseClick(child<QPushButton>(dlg, "OkPB"), Qt::LeftButton);
    });
    QTest::mouseClick(child<QToolButton>(&list, "AddSpB"), Qt::LeftButton);
    auto* grid = child<QTableWidget>(&list, "NotaGrid");
    QTRY_COMPARE(grid->rowCount(), 1);
    const QString id = list.currentInvoice();
    QVERIFY(!id.isEmpty());
    QCOMPARE(child<QLabel>(&list, "OpenFT")->text(), QStringLiteral("25,00"));
    QCOMPARE(count(db, "select count(*) from KENMERK"), 1);

    // Pay the open amount.
    guitest::onNextModal(
        [&](QWidget* dlg) { QTest::mouseClick(child<QPushButton>(dlg, "OkPB"), Qt::LeftButton); });
    QTest::mouseClick(child<QToolButton>(&list, "BetaalSpB"), Qt::LeftButton);
    QTRY_COMPARE(child<QLabel>(&list, "OpenFT")->text(), QStringLiteral("0,00"));
    // Reverse it, after the question.
    answers->setNextAnswer(MessageService::Answer::Yes);
    QTest::mouseClick(child<QToolButton>(&list, "StorneerSpB"), Qt::LeftButton);
    QCOMPARE(child<QLabel>(&list, "OpenFT")->text(), QStringLiteral("25,00"));
    // Delete it, after the question.
    answers->setNextAnswer(MessageService::Answer::Yes);
    QTest::mouseClick(child<QToolButton>(&list, "DelSpB"), Qt::LeftButton);
    QCOMPARE(grid->rowCount(), 0);
    QCOMPARE(count(db, "select count(*) from NOTA"), 0);
    QCOMPARE(count(db, "select count(*) from KENMERK"), 0);
    QVERIFY(!child<QToolButton>(&list, "DelSpB")->isEnabled());
}

QTEST_MAIN(TestGuiInvoices)
#include "test_gui_invoices.moc"
