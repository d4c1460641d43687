// The main windows at 1366 x 768 (and the child windows at 1920 x 1080 with 150 % scaling): no
// label, button or column heading cut short, and no accelerator letter used twice within a window.

#include "app/Session.h"
#include "app/TdmGebruikers.h"
#include "app/TdmToegang.h"
#include "app/ui/TCommandActions.h"
#include "app/ui/TMainForm.h"
#include "core/MessageService.h"
#include "core/Procedures.h"
#include "core/TdmSysteem.h"
#include "core/ui/LayoutChecks.h"
#include "members/MemberWriter.h"
#include "members/ui/TLedenScherm.h"
#include "tests/members/MemberTestSupport.h"
#include "tests/support/GuiSession.h"
#include "tests/support/ScratchDatabase.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using testsupport::ScratchDatabase;

// Runs all its checks against one shared GUI session: initTestCase starts it, adds members and
// shows the main window, every data row of childWindows and dialogs reuses that window, and
// cleanupTestCase stops it. Each test closes the subwindows it opened so the next row starts from
// an empty workspace.
class TestGuiLayout : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void childWindows_data();
    void childWindows();
    void dialogs_data();
    void dialogs();

private:
    // Started once and stopped once, so anything one row leaves behind, such as an open subwindow
    // or a card still in edit mode, carries into the next row.
    testsupport::GuiSession m_gui;

    void check(QWidget* w, const QString& what);
};

void TestGuiLayout::initTestCase()
{
    m_gui.start();
    // start reports its problems through QTest, so once it has failed the test the setup stops
    // before touching m_gui.session. A failure in initTestCase makes QTest skip the remaining test
    // functions.
    if (QTest::currentTestFailed())
        return;
    // The payment windows open only with the association's own account.
    QVERIFY(m_gui.session->systeem().setLicentie(TdmSysteem::Licentie::RekNrLic,
                                                 QStringLiteral("NL91ABNA0417164300")));
    // Three sample members whose names differ in length and script: a short one, a long one with
    // spaces and a hyphen, and one starting with a non-ASCII letter read as UTF-8. This gives the
    // member list rows to lay out.
    MemberWriter w(m_gui.session->systeem().dbleden());
    for (const char* naam : {"Aarts", "Van den Berg-Zuidema", "Çelik"}) {
        MemberRecord r = voorbeeldlid(QString::fromUtf8(naam));
        QVERIFY(w.insert(r).ok());
    }
    // Opens at the first data row's size; childWindows sets the geometry again for each row.
    m_gui.showWindow(QSize(1366, 768));
}

void TestGuiLayout::cleanupTestCase()
{
    // The callback handed to stop cancels the member card's pending change, but only when
    // TLedenScherm::instance() returns a card.
    m_gui.stop([] {
        if (TLedenScherm* k = TLedenScherm::instance())
            k->kaart().annuleren();
    });
}

void TestGuiLayout::check(QWidget* w, const QString& what)
{
    // Pending layout and resize events run first, so the checks measure widgets at their final
    // size rather than before the layout has run.
    QCoreApplication::processEvents();
    const QStringList cut = layoutchecks::cutTexts(w);
    // A failing QVERIFY2 returns from check only; the calling test carries on, already marked
    // failed, and its later check calls can add further messages.
    QVERIFY2(cut.isEmpty(),
             qPrintable(what + QStringLiteral(": ") + cut.join(QStringLiteral("; "))));
    const QStringList doubles = layoutchecks::doubleAccelerators(w);
    QVERIFY2(doubles.isEmpty(),
             qPrintable(what + QStringLiteral(": ") + doubles.join(QStringLiteral("; "))));
    const QStringList jumps = layoutchecks::tabOrderJumps(w);
    QVERIFY2(jumps.isEmpty(), qPrintable(what + QStringLiteral(" tabvolgorde: ") +
                                         jumps.join(QStringLiteral("; "))));
}

void TestGuiLayout::childWindows_data()
{
    // One column, the main window size; each row reruns childWindows at that size.
    QTest::addColumn<QSize>("screen");
    QTest::newRow("1366x768") << QSize(1366, 768);
    // 1920 x 1080 at 150 %.
    QTest::newRow("1280x720") << QSize(1280, 720);
}

void TestGuiLayout::childWindows()
{
    QFETCH(QSize, screen);
    // The window goes to the origin at the row's size, and events are processed so the MDI
    // viewport has its new size before the card opens and area is read.
    m_gui.window->setGeometry(QRect(QPoint(0, 0), screen));
    QCoreApplication::processEvents();
    m_gui.window->actions().action(QStringLiteral("actLedenScherm"))->trigger();
    QMdiSubWindow* kaart = m_gui.window->childWindow(QStringLiteral("TLedenScherm"));
    QVERIFY(kaart);
    // The card opens whole within the client area, not squeezed.
    const QSize area = m_gui.window->mdiArea()->viewport()->size();
    QVERIFY(kaart->width() <= area.width() && kaart->height() <= area.height());
    QVERIFY(kaart->widget()->width() >= kaart->widget()->minimumSizeHint().width());
    // The card is checked in three modes: as opened, after EditSpB and after AddSpB.
    check(kaart->widget(), QStringLiteral("ledenscherm"));
    auto* edit = kaart->widget()->findChild<QToolButton*>(QStringLiteral("EditSpB"));
    QTest::mouseClick(edit, Qt::LeftButton);
    check(kaart->widget(), QStringLiteral("ledenscherm wijzigen"));
    // Cancelling takes the card out of editing before the add button is pressed; the cancel after
    // add leaves it in view mode for the list steps and for cleanup.
    TLedenScherm::instance()->kaart().annuleren();
    QTest::mouseClick(kaart->widget()->findChild<QToolButton*>(QStringLiteral("AddSpB")),
                      Qt::LeftButton);
    check(kaart->widget(), QStringLiteral("ledenscherm toevoegen"));
    TLedenScherm::instance()->kaart().annuleren();

    // area was read before the list opened, and the 80 % test uses integer arithmetic: a viewport
    // 1300 pixels wide needs a list at least 1300 * 8 / 10 = 1040 wide.
    m_gui.window->actions().action(QStringLiteral("CreateVensterLijst"))->trigger();
    QMdiSubWindow* lijst = m_gui.window->childWindow(QStringLiteral("TLedenBrowse"));
    QVERIFY(lijst);
    // The list takes most of the main window.
    QVERIFY2(lijst->width() >= area.width() * 8 / 10 && lijst->height() >= area.height() * 8 / 10,
             qPrintable(QStringLiteral("%1x%2 in %3x%4")
                            .arg(lijst->width())
                            .arg(lijst->height())
                            .arg(area.width())
                            .arg(area.height())));
    check(lijst->widget(), QStringLiteral("ledenlijst"));
    // Tab leaves the list for the next stop instead of walking through its cells.
    auto* grid = lijst->widget()->findChild<QTableView*>(QStringLiteral("LedenGrid"));
    QVERIFY(grid);
    // setFocus only gives keyboard focus within the active window, so the main window is activated
    // first; QTRY_COMPARE then polls until focus has really reached the grid before Tab is sent.
    QApplication::setActiveWindow(m_gui.window.get());
    grid->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(grid));
    QTest::keyClick(grid, Qt::Key_Tab);
    // Any widget other than the grid passes; which widget comes next is left to tabOrderJumps.
    QVERIFY(QApplication::focusWidget() != grid);
    // Leaves an empty workspace, so the next data row opens the card and the list afresh.
    m_gui.window->mdiArea()->closeAllSubWindows();
}

void TestGuiLayout::dialogs_data()
{
    QTest::addColumn<QString>("command");
    for (const char* c : {"CreateDiverseInstellingen",
                          "CreateOnderhoudTabellen",
                          "CreateStandaardWaarden",
                          "CreateGebruikersBeheer",
                          "actBeheerExtraVelden",
                          "ActInstellenKolommen",
                          "actVrijeVolgordeWijzigen",
                          "CreateLedenSelecties",
                          "CreateContributieGroepsbeheer",
                          "ActMerken",
                          "ActExporteren",
                          "ActGewijzigdeRecords",
                          "actLidAfdrukkenLijsten",
                          "actNotaAanmaken",
                          "actNotaAcceptGiroEtc",
                          "actNotaInvoerenOntvangsten",
                          "actNotaBestandVerwerken",
                          "CreateGrootboekrekeningen",
                          "CreateBTWCodes",
                          "actConsistentiecontrole"})
        QTest::newRow(c) << QString::fromLatin1(c);
}

void TestGuiLayout::dialogs()
{
    QFETCH(QString, command);
    QAction* a = m_gui.window->actions().action(command);
    QVERIFY2(a, qPrintable(command));
    // Every modal window the command opens (one inside the other too) is checked and closed.
    QStringList failures;
    int seen = 0;
    // A command that runs a modal dialog with its own event loop does not return from trigger
    // until that dialog closes, so a 30 ms timer polls from inside that loop. Each tick handles
    // the current active modal dialog and rejects it. A dialog opened from another one is on top,
    // so the inner one is handled first and its parent on a later tick.
    QTimer watch;
    watch.setInterval(30);
    connect(&watch, &QTimer::timeout, [&] {
        // Ticks with no modal QDialog do nothing.
        auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!d)
            return;
        QCoreApplication::processEvents();
        ++seen;
        const QString what = command + u' ' + d->objectName();
        // Failures are collected rather than asserted: a failing QVERIFY in this lambda would
        // return before reject, leaving the dialog open for the next tick to find and fail on
        // again.
        const QStringList cut = layoutchecks::cutTexts(d);
        if (!cut.isEmpty())
            failures << what + QStringLiteral(": ") + cut.join(QStringLiteral("; "));
        const QStringList doubles = layoutchecks::doubleAccelerators(d);
        if (!doubles.isEmpty())
            failures << what + QStringLiteral(" sneltoetsen: ") +
                            doubles.join(QStringLiteral("; "));
        const QStringList jumps = layoutchecks::tabOrderJumps(d);
        if (!jumps.isEmpty())
            failures << what + QStringLiteral(" tabvolgorde: ") + jumps.join(QStringLiteral("; "));
        // Enter confirms a dialog that has an OK button (unless a push button has the focus,
        // which then takes Enter). Maintenance windows have none: there Enter belongs to the
        // grid or the box being edited, as on the page of typed receipts.
        const bool knopFocus = qobject_cast<QPushButton*>(QApplication::focusWidget());
        // A focused push button already takes Enter, so the default-button check runs only when
        // focus is elsewhere, and never for the receipts page.
        if (!knopFocus && command != u"actNotaInvoerenOntvangsten")
            for (QPushButton* b : d->findChildren<QPushButton*>())
                if (b->isVisibleTo(d) && QString(b->text()).remove(u'&') == u"OK" &&
                    !b->isDefault())
                    failures << what + QStringLiteral(": OK is niet de standaardknop voor Enter");
        // Rejecting ends this dialog's loop, which lets its parent dialog or the trigger call
        // continue.
        d->reject();
    });
    watch.start();
    a->trigger();
    QCoreApplication::processEvents();
    watch.stop();
    // Commands that open MDI subwindows instead of dialogs are counted and checked here, for cut
    // texts only.
    for (QMdiSubWindow* sub : m_gui.window->mdiArea()->subWindowList()) {
        ++seen;
        const QStringList cut = layoutchecks::cutTexts(sub->widget());
        if (!cut.isEmpty())
            failures << command + QStringLiteral(": ") + cut.join(QStringLiteral("; "));
    }
    m_gui.window->mdiArea()->closeAllSubWindows();
    // A command that opened neither a dialog nor a subwindow fails, and the message shows the
    // texts recorded by m_gui.berichten, joined by |.
    QVERIFY2(seen > 0, qPrintable(command + QStringLiteral(" opende geen venster: ") +
                                  m_gui.berichten->texts().join(u'|')));
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join(u'\n')));
}

QTEST_MAIN(TestGuiLayout)
#include "test_gui_layout.moc"
