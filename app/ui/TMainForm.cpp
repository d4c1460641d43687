/*
 * Runs the main MDI window. The constructor sets up the child-window area, three background
 * labels, a one-second single-shot timer for the version check and an application-wide event
 * filter. setup then reads the database, loads switches and builds the menu. Child windows are
 * found by object name and added at a size clipped to the client area. F1 anywhere reaches
 * eventFilter, which opens help for activeHelpContext. When the start fails, bCloseWhenPossible
 * makes the first show close the window, and closeEvent then skips the shutdown steps. Otherwise
 * closeEvent lets child windows refuse, records last use and may run the automatic backup.
 */
#include "app/ui/TMainForm.h"

#include "app/ProgramVersion.h"
#include "app/Session.h"
#include "app/StartupChecks.h"
#include "app/TdmToegang.h"
#include "app/VersionCheck.h"
#include "app/ui/CommandHandlers.h"
#include "app/ui/ProgressWindow.h"
#include "app/ui/TCommandActions.h"
#include "app/ui/TFormPlacement.h"
#include "app/ui/THelpWindow.h"
#include "app/ui/TUserDlg.h"
#include "app/ui/TdlgVersion.h"
#include "core/Messages.h"
#include "core/TdmSysteem.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QTimer>
#include <algorithm>

namespace {
// The most recently constructed main form, returned by instance().
TMainForm* g_instance = nullptr;
// Shared by every instance and empty until setAutomaticBackup is called. When it is empty,
// closeEvent passes false to askClosing.
std::function<Result<QString>()> g_automaticBackup;

QLabel* bigLabel(QWidget* parent, const char* name, int scale)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    QFont f = label->font();
    f.setPointSize(f.pointSize() * scale);
    f.setBold(true);
    label->setFont(f);
    // Mouse clicks pass through the labels to the area behind them.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}
} // namespace

TMainForm::TMainForm(Session& session, QWidget* parent)
    : QMainWindow(parent), m_session(session), m_mdi(new QMdiArea(this)),
      m_timer1(new QTimer(this)), m_actions(new TCommandActions(session.toegang().amMain(), this))
{
    g_instance = this;
    setObjectName(QStringLiteral("TMainForm"));
    THelpWindow::setContext(this, HelpContext);
    setWindowTitle(QStringLiteral("Tolvane ") + version::text());
    setCentralWidget(m_mdi);
    m_mdi->setObjectName(QStringLiteral("MdiArea"));
    m_vereniging = bigLabel(m_mdi->viewport(), "JLVereniging", 3);
    m_plaats = bigLabel(m_mdi->viewport(), "JLPlaats", 2);
    m_identificatie = bigLabel(m_mdi->viewport(), "JLIdentificatie", 1);
    // Viewport resizes reach eventFilter, which centres the labels again.
    m_mdi->viewport()->installEventFilter(this);
    // The first call to statusBar() creates the bar, so it exists from the start.
    statusBar();
    m_timer1->setObjectName(QStringLiteral("Timer1"));
    // Single shot: each time the version text arrives, onVersionTimer runs once, one second later.
    m_timer1->setSingleShot(true);
    m_timer1->setInterval(1000);
    connect(m_timer1, &QTimer::timeout, this, &TMainForm::onVersionTimer);
    new ProgressWindow(this);
    registerCommandHandlers(*this, session.toegang().amMain());
    // A restored database may have other switches and rights: the menu is built again.
    m_replacedHandler = session.addReplacedHandler([this] { buildMenu(0); });
    // F1 is answered for every window of the program, dialogs included.
    qApp->installEventFilter(this);
}

TMainForm::~TMainForm()
{
    // Unregistered here so that a later database restore no longer calls buildMenu on a destroyed
    // form.
    m_session.removeReplacedHandler(m_replacedHandler);
    qApp->removeEventFilter(this);
    if (m_versionThread)
        m_versionThread->stop();
    // Cleared only while it still refers to this form, so a newer form stays registered.
    if (g_instance == this)
        g_instance = nullptr;
}

TMainForm* TMainForm::instance()
{
    return g_instance;
}

void TMainForm::setAutomaticBackup(std::function<Result<QString>()> backup)
{
    g_automaticBackup = std::move(backup);
}

void TMainForm::setup()
{
    QApplication::setApplicationDisplayName(QStringLiteral("Tolvane "));
    // A missing help file only brings a message; the start continues.
    if (startupchecks::helpContents().isEmpty())
        messages::information(QApplication::applicationDisplayName(),
                              startupchecks::helpMissingText());

    TdmSysteem& sys = m_session.systeem();
    // The first ordinary read of the main database; a failure ends the start here.
    if (sys.systeemvar()
            .getsysvar(QStringLiteral("INSTALLATIE"), QStringLiteral("DATABASEVERSIE"))
            .isEmpty() &&
        !sys.dbleden().isOpen()) {
        // Set before returning so that showEvent closes the window at once and closeEvent skips
        // the shutdown steps.
        bCloseWhenPossible = true;
        messages::error(QStringLiteral("Fout tijdens opstarten va Tolvane, de fout was: ") +
                        QStringLiteral("geen verbinding met de database"));
        return;
    }

    // The Ledenscherm switch is read inside the lambda, so it is looked up whenever the lambda
    // runs rather than fixed now.
    m_formplace = new TFormPlacement(this, [this] {
        return m_session.systeem().systeemvar().readsysbool(QStringLiteral("Diversen"),
                                                            QStringLiteral("Ledenscherm"));
    });
    // Switches are loaded before the menu is built further down.
    m_session.toegang().amMain().loadSwitches(sys.systeemvar());

    const TolvaneConfig& c = m_session.config();
    showAssociation();
    startupchecks::copyAssociation(sys, c);
    if (startupchecks::addressNotSplit(sys.systeemvar()))
        messages::information(QApplication::applicationDisplayName(),
                              QString::fromLatin1(startupchecks::addressReminderText));
    buildMenu();
    // The version check starts unless the IgnoreCheck switch is on.
    if (!sys.systeemvar().readsysbool(QStringLiteral("Version"), QStringLiteral("IgnoreCheck")))
        startVersionCheck();
}

void TMainForm::showAssociation()
{
    const TolvaneConfig& c = m_session.config();
    m_vereniging->setText(c.verenigingsNaam);
    m_plaats->setText(c.vestigingsPlaats);
    m_identificatie->setText(c.identificatie);
    for (QLabel* l : {m_vereniging, m_plaats, m_identificatie})
        l->adjustSize();
    centreLabels();
}

void TMainForm::buildMenu(int tree)
{
    m_actions->buildMenu(menuBar(), tree, m_session.config().bondsNaam);
}

QMdiSubWindow* TMainForm::childWindow(const QString& name) const
{
    // Linear search: the first sub-window whose inner widget has the name wins, and sub-windows
    // without a widget are skipped.
    for (QMdiSubWindow* sub : m_mdi->subWindowList())
        if (sub->widget() && sub->widget()->objectName() == name)
            return sub;
    return nullptr;
}

QMdiSubWindow* TMainForm::addChildWindow(QWidget* widget)
{
    // The size the window asked for (its layout's minimum at least); a list window most of the
    // client area. A saved placement (when its switch is on) replaces this shortly after.
    QSize want = widget->testAttribute(Qt::WA_Resized) ? widget->size() : widget->sizeHint();
    // Never smaller than the widget's layout minimum.
    want = want.expandedTo(widget->minimumSizeHint());
    QMdiSubWindow* sub = m_mdi->addSubWindow(widget);
    sub->setObjectName(widget->objectName());
    // Closing the sub-window deletes it.
    sub->setAttribute(Qt::WA_DeleteOnClose);
    // The widget is shown first, so the frame measured below is the real difference between
    // sub-window and widget.
    widget->show();
    const QSize area = m_mdi->viewport()->size();
    if (widget->property(kFillsArea).toBool())
        want = want.expandedTo(QSize(area.width() * 9 / 10, area.height() * 9 / 10));
    const QSize frame = sub->size() - widget->size();
    const QVariant prescribed = widget->property(kWindowSize);
    // A prescribed size is taken as the whole sub-window, frame included, while the wanted size
    // gets the frame added. Both are then clipped to the viewport.
    const QSize size = (prescribed.isValid() ? prescribed.toSize() : want + frame).boundedTo(area);
    QPoint at = sub->pos();
    // Shifts the window left or up to keep it inside. With an area 800 wide, a window 500 wide at
    // x 400 moves to x 300; max keeps x from going negative.
    if (at.x() + size.width() > area.width())
        at.setX(std::max(0, area.width() - size.width()));
    if (at.y() + size.height() > area.height())
        at.setY(std::max(0, area.height() - size.height()));
    sub->setGeometry(QRect(at, size));
    const QString placementSwitch = widget->property(kPlacementSwitch).toString();
    if (!placementSwitch.isEmpty())
        new TFormPlacement(sub, [&settings = m_session.systeem().systeemvar(), placementSwitch] {
            return settings.readsysbool(QStringLiteral("Diversen"), placementSwitch);
        });
    return sub;
}

void TMainForm::toggleChildWindow(const QString& name, const std::function<QWidget*()>& create,
                                  const std::function<bool()>& mayOpen)
{
    if (QMdiSubWindow* open = childWindow(name)) {
        // Closing can be refused by the child window; either way nothing is opened.
        open->close();
        return;
    }
    // An empty mayOpen counts as consent.
    if (mayOpen && !mayOpen())
        return;
    // A null result from create opens nothing.
    if (QWidget* w = create())
        addChildWindow(w);
}

void TMainForm::bringChildWindowToFront(const QString& name,
                                        const std::function<QWidget*()>& create)
{
    if (QMdiSubWindow* open = childWindow(name)) {
        // A minimised window is restored before it is activated.
        if (open->isMinimized())
            open->showNormal();
        m_mdi->setActiveSubWindow(open);
        open->raise();
        return;
    }
    if (QWidget* w = create())
        addChildWindow(w);
}

void TMainForm::arrangeChildWindows(Arrangement how)
{
    if (how == Arrangement::Cascade) {
        m_mdi->cascadeSubWindows();
        return;
    }
    // Only visible, non-minimised windows are tiled; minimised ones stay where they are.
    QList<QMdiSubWindow*> windows;
    for (QMdiSubWindow* sub : m_mdi->subWindowList())
        if (sub->isVisible() && !sub->isMinimized())
            windows << sub;
    if (windows.isEmpty())
        return;
    const QSize area = m_mdi->viewport()->size();
    const int n = int(windows.size());
    for (int i = 0; i < n; ++i) {
        QMdiSubWindow* sub = windows[i];
        if (sub->isMaximized())
            sub->showNormal();
        if (how == Arrangement::SideBySide) {
            // Integer division: three windows in an area 800 wide get 266 pixels each, and 2
            // pixels stay unused at the right.
            const int w = area.width() / n;
            sub->setGeometry(i * w, 0, w, area.height());
        } else {
            const int h = area.height() / n;
            sub->setGeometry(0, i * h, area.width(), h);
        }
    }
}

int TMainForm::activeHelpContext() const
{
    // An active modal dialog takes precedence, so F1 inside a dialog reaches that dialog's help.
    QWidget* active = QApplication::activeModalWidget();
    if (!active)
        active = QApplication::activeWindow();
    // When the main window itself is active, or nothing is, the active child window's context is
    // used, falling back to the main window's own.
    if (!active || active == this) {
        if (QMdiSubWindow* sub = m_mdi->activeSubWindow())
            if (const int c = THelpWindow::contextOf(sub->widget()); c > 0)
                return c;
        return HelpContext;
    }
    QWidget* focus = QApplication::focusWidget();
    // The focus widget is used only when it lies in the active window.
    int c = THelpWindow::contextOf(focus && focus->window() == active ? focus : active);
    if (c <= 0)
        c = THelpWindow::contextOf(active);
    if (c <= 0)
        c = m_session.toegang().amMain().runningHelpContext();
    return c;
}

void TMainForm::centreLabels()
{
    const int width = m_mdi->viewport()->width();
    // Labels start a quarter of the way down and stack with 8 pixels between them. In an 800x600
    // viewport, a 300x40 label sits at x 250, y 150, and the next starts at 198.
    int top = m_mdi->viewport()->height() / 4;
    for (QLabel* l : {m_vereniging, m_plaats, m_identificatie}) {
        // max keeps a label wider than the viewport at x 1 instead of a negative x.
        l->move(std::max(1, width / 2 - l->width() / 2), top);
        top += l->height() + 8;
    }
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event)
{
    // The filter is installed on the application, so it sees key presses for every widget of the
    // program.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F1 &&
        watched->isWidgetType()) {
        QWidget* window = static_cast<QWidget*>(watched)->window();
        // F1 inside the help window is left to it. Anywhere else, returning true consumes the key.
        if (!qobject_cast<THelpWindow*>(window)) {
            // The pressed window is passed along so showContext can choose the owner when no modal
            // dialog is active.
            THelpWindow::showContext(activeHelpContext(), window);
            return true;
        }
    }
    // The resize is not consumed; it also passes on to the base class.
    if (watched == m_mdi->viewport() && event->type() == QEvent::Resize)
        centreLabels();
    return QMainWindow::eventFilter(watched, event);
}

void TMainForm::startVersionCheck()
{
    const QString url = m_session.systeem().systeemvar().getsysvar(QStringLiteral("Version"),
                                                                   QStringLiteral("Adres"));
    // Without an address no thread starts, and m_versionThread stays null.
    if (url.trimmed().isEmpty())
        return;
    m_versionThread = new TVersionThread(this);
    // The signal only stores the text and starts the timer; the dialog itself comes from
    // onVersionTimer.
    connect(m_versionThread, &TVersionThread::loaded, this, [this](const QString& text) {
        sLoadedVersionText = text;
        m_timer1->start();
    });
    m_versionThread->start(url);
}

void TMainForm::onVersionTimer()
{
    m_timer1->stop();
    if (sLoadedVersionText.isEmpty())
        return;
    // Only versions newer than the running one count; with none, no dialog appears.
    const auto newer = versioncheck::newerVersions(sLoadedVersionText, version::number());
    if (newer.isEmpty())
        return;
    TdlgVersion dlg(newer,
                    m_session.systeem().systeemvar().getsysvar(QStringLiteral("Version"),
                                                               QStringLiteral("DownloadAdres")),
                    this);
    dlg.exec();
}

void TMainForm::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Only the first show does this work; later shows, for example after minimising, only reach
    // QMainWindow.
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    if (bCloseWhenPossible) {
        // Deferred to the event loop, so the close happens after the show has finished.
        QTimer::singleShot(0, this, &QWidget::close);
        return;
    }
    // Deferred so the reminder appears once the main window is on screen.
    QTimer::singleShot(0, this, [this] {
        if (startupchecks::hasOldAccountNumbers(m_session.systeem().dbleden()) &&
            !config::isIbanReminderOff(m_session.config().iniPath))
            messages::information(QStringLiteral("Tolvane"),
                                  QString::fromLatin1(startupchecks::ibanReminderText));
    });
}

bool TMainForm::closeChildWindows()
{
    // Each child window decides for itself: one with unsaved edits may refuse to close.
    m_mdi->closeAllSubWindows();
    // Any sub-window still present means a child refused, and closeEvent then ignores the close.
    return m_mdi->subWindowList().isEmpty();
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    // A close that follows an accepted one goes straight through.
    if (m_closing) {
        event->accept();
        return;
    }
    // After a failed start, child windows, the last-use record and the backup are all skipped.
    if (!bCloseWhenPossible) {
        if (!closeChildWindows()) {
            event->ignore();
            return;
        }
        TdmSysteem& sys = m_session.systeem();
        // Last use is recorded before the closing question is asked.
        startupchecks::recordLastUse(sys);
        const bool backupAsked = TUserDlg::askClosing(
            this, static_cast<bool>(g_automaticBackup),
            sys.systeemvar().readsysbool(QStringLiteral("Backup"), QStringLiteral("Automatisch")));
        // The backup tells its own outcome; the program closes either way.
        if (backupAsked)
            (void)g_automaticBackup();
    }
    // Set before accepting, so any further close event is accepted at once.
    m_closing = true;
    if (m_versionThread)
        m_versionThread->stop();
    event->accept();
}
