/*
 * Drives the main window offscreen over a fresh scratch database and a started Session, checking
 * what setup shows and what closing does. A set-up window shows a modal closing page during
 * close(), so answerClosingPage() is armed before close() to answer it. lastUsed() reads the value
 * the shutdown work records, so an empty result shows that work was skipped.
 */
#include "app/ProgramVersion.h"
#include "app/Session.h"
#include "app/ui/TMainForm.h"
#include "core/MessageService.h"
#include "core/TdmSysteem.h"
#include "tests/support/ScratchDatabase.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

// Answers the closing page when it comes up: ticks the backup box if asked, then OK.
void answerClosingPage(bool tickBackup, bool* backupVisible)
{
    // Polls every 50 ms and re-arms itself while no modal widget is active, so it can be armed
    // before close() opens the page. The flag pointer is captured by value, so the flag it points
    // to must stay alive until the page is answered.
    QTimer::singleShot(50, [=] {
        QWidget* dlg = QApplication::activeModalWidget();
        if (!dlg)
            return answerClosingPage(tickBackup, backupVisible);
        auto* box = dlg->findChild<QCheckBox*>(QStringLiteral("BackupCB"));
        *backupVisible = box && box->isVisibleTo(dlg);
        if (box && tickBackup)
            box->setChecked(true);
        dlg->findChild<QPushButton*>(QStringLiteral("OkPB"))->click();
    });
}

// Ignores every close event, so the MDI subwindow holding it refuses to close.
class StubbornChild : public QWidget
{
protected:
    void closeEvent(QCloseEvent* e) override { e->ignore(); }
};

} // namespace

// The main window over a scratch database, driven offscreen.
class TestMainWindow : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void showsTheAssociation();
    void closingRecordsLastUseAndOffersBackup();
    void childThatRefusesStopsTheShutdown();
    void failedStartClosesWithoutShutdownWork();

private:
    QString lastUsed()
    {
        return m_session->systeem().systeemvar().getsysvar(QStringLiteral("Basis"),
                                                           QStringLiteral("LaatstGebruikt"));
    }

    std::unique_ptr<testsupport::ScratchDatabase> m_scratch;
    std::unique_ptr<ScriptedMessageService> m_messages;
    std::unique_ptr<Session> m_session;
};

void TestMainWindow::init()
{
    m_scratch = std::make_unique<testsupport::ScratchDatabase>();
    REQUIRE_SCRATCH(*m_scratch);
    m_messages = std::make_unique<ScriptedMessageService>();
    m_session = std::make_unique<Session>();
    QVERIFY(m_session->start(m_scratch->writeIni()));
}

void TestMainWindow::cleanup()
{
    // The backup hook is static and outlives each window, so it is cleared here or a later test
    // would inherit it.
    TMainForm::setAutomaticBackup({});
    m_session.reset();
    m_messages.reset();
    m_scratch.reset();
}

void TestMainWindow::showsTheAssociation()
{
    TMainForm w(*m_session);
    w.setup();
    w.show();
    QCOMPARE(w.windowTitle(), QStringLiteral("Tolvane ") + version::text());
    auto* name = w.findChild<QLabel*>(QStringLiteral("JLVereniging"));
    QVERIFY(name);
    QCOMPARE(name->text(), QStringLiteral("Testvereniging"));
    QCOMPARE(w.findChild<QLabel*>(QStringLiteral("JLPlaats"))->text(), QStringLiteral("Utrecht"));
    QCOMPARE(m_session->systeem().systeemvar().getsysvar(QStringLiteral("Licentie"),
                                                         QStringLiteral("Naam")),
             QStringLiteral("Testvereniging"));
    // The help is installed, the organisation's address is not an old one: no messages.
    QVERIFY2(m_messages->texts().isEmpty(), qPrintable(m_messages->texts().join(u'|')));
    w.bCloseWhenPossible = true;
}

void TestMainWindow::closingRecordsLastUseAndOffersBackup()
{
    {
        TMainForm w(*m_session);
        w.setup();
        w.show();
        // Starts true so the check below fails unless the page really reports the backup box as
        // hidden.
        bool backupVisible = true;
        answerClosingPage(false, &backupVisible);
        QVERIFY(w.close());
        QVERIFY(!backupVisible); // no backup engine: none offered
        QVERIFY(!lastUsed().isEmpty());
    }
    // The first window was destroyed at the end of the scope above, before the hook is installed.
    QString made;
    // The hook records the path it returns, so a non-empty made shows that the hook ran once the
    // box was ticked.
    TMainForm::setAutomaticBackup([&made]() -> Result<QString> {
        made = QStringLiteral("/backups/Tolvane20261213001.fbk");
        return made;
    });
    TMainForm w(*m_session);
    w.setup();
    w.show();
    // Starts false, the opposite of the first round, so only a visible box passes.
    bool backupVisible = false;
    answerClosingPage(true, &backupVisible);
    QVERIFY(w.close());
    QVERIFY(backupVisible);
    QVERIFY(!made.isEmpty());
}

void TestMainWindow::childThatRefusesStopsTheShutdown()
{
    TMainForm w(*m_session);
    w.setup();
    w.show();
    QMdiSubWindow* child = w.mdiArea()->addSubWindow(new StubbornChild);
    child->show();
    // No closing page is armed here, so the refusal must come before any modal page, and the
    // last-use value stays unwritten.
    QVERIFY(!w.close());
    QVERIFY(lastUsed().isEmpty());
    w.bCloseWhenPossible = true;
}

void TestMainWindow::failedStartClosesWithoutShutdownWork()
{
    // setup() is never called; with bCloseWhenPossible set, the window is expected to hide itself,
    // which QTRY_VERIFY polls for.
    TMainForm w(*m_session);
    w.bCloseWhenPossible = true;
    w.show();
    QTRY_VERIFY(!w.isVisible());
    QVERIFY(lastUsed().isEmpty());
}

QTEST_MAIN(TestMainWindow)
#include "test_mainwindow.moc"
