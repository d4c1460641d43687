#include "app/ui/TMainForm.h"

#include "app/ProgramVersion.h"
#include "app/Session.h"
#include "app/StartupChecks.h"
#include "app/VersionCheck.h"
#include "app/ui/ProgressWindow.h"
#include "app/ui/TIntroDlg.h"
#include "app/ui/TUserDlg.h"
#include "app/ui/TdlgVersion.h"
#include "core/Messages.h"
#include "core/TdmSysteem.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QTimer>

namespace {
TMainForm* g_instance = nullptr;
std::function<Result<QString>()> g_automaticBackup;

QLabel* bigLabel(QWidget* parent, const char* name, int scale)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    QFont f = label->font();
    f.setPointSize(f.pointSize() * scale);
    f.setBold(true);
    label->setFont(f);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}
} // namespace

TMainForm::TMainForm(Session& session, QWidget* parent)
    : QMainWindow(parent), m_session(session), m_mdi(new QMdiArea(this)),
      m_timer1(new QTimer(this))
{
    g_instance = this;
    setObjectName(QStringLiteral("TMainForm"));
    setWindowTitle(QStringLiteral("Tolvane ") + version::text());
    setCentralWidget(m_mdi);
    m_mdi->setObjectName(QStringLiteral("MdiArea"));
    m_vereniging = bigLabel(m_mdi->viewport(), "JLVereniging", 3);
    m_plaats = bigLabel(m_mdi->viewport(), "JLPlaats", 2);
    m_identificatie = bigLabel(m_mdi->viewport(), "JLIdentificatie", 1);
    m_mdi->viewport()->installEventFilter(this);
    statusBar();
    m_timer1->setObjectName(QStringLiteral("Timer1"));
    m_timer1->setSingleShot(true);
    m_timer1->setInterval(1000);
    connect(m_timer1, &QTimer::timeout, this, &TMainForm::onVersionTimer);
    new ProgressWindow(this);
}

TMainForm::~TMainForm()
{
    if (m_versionThread)
        m_versionThread->stop();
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
    if (startupchecks::helpContents().isEmpty())
        messages::information(QApplication::applicationDisplayName(),
                              startupchecks::helpMissingText());

    TdmSysteem& sys = m_session.systeem();
    // The first ordinary read of the main database; a failure ends the start here.
    if (sys.systeemvar().getsysvar(QStringLiteral("INSTALLATIE"), QStringLiteral("DATABASEVERSIE"))
            .isEmpty() &&
        !sys.dbleden().isOpen()) {
        bCloseWhenPossible = true;
        messages::error(QStringLiteral("Fout tijdens opstarten va Tolvane, de fout was: ") +
                        QStringLiteral("geen verbinding met de database"));
        return;
    }

    const TolvaneConfig& c = m_session.config();
    m_vereniging->setText(c.verenigingsNaam);
    m_plaats->setText(c.vestigingsPlaats);
    m_identificatie->setText(c.identificatie);
    for (QLabel* l : {m_vereniging, m_plaats, m_identificatie})
        l->adjustSize();
    centreLabels();
    startupchecks::copyAssociation(sys, c);
    if (startupchecks::addressNotSplit(sys.systeemvar()))
        messages::information(QApplication::applicationDisplayName(),
                              QString::fromLatin1(startupchecks::addressReminderText));
    buildMenu();
    if (!sys.systeemvar().readsysbool(QStringLiteral("Version"), QStringLiteral("IgnoreCheck")))
        startVersionCheck();
}

void TMainForm::buildMenu()
{
    menuBar()->clear();
    QMenu* main = menuBar()->addMenu(QStringLiteral("&Hoofdfuncties"));
    QAction* end = main->addAction(QStringLiteral("Einde"));
    end->setObjectName(QStringLiteral("CloseApplication"));
    connect(end, &QAction::triggered, this, &QWidget::close);
    QMenu* help = menuBar()->addMenu(QStringLiteral("H&elp"));
    QAction* info = help->addAction(QStringLiteral("Info ..."));
    info->setObjectName(QStringLiteral("CreateInfo"));
    connect(info, &QAction::triggered, this, [this] {
        TIntroDlg dlg(this);
        dlg.showAsInformation(m_session.systeem().systeemvar().getsysvar(
            QStringLiteral("Basis"), QStringLiteral("LaatstGebruikt")));
    });
}

void TMainForm::centreLabels()
{
    const int width = m_mdi->viewport()->width();
    int top = m_mdi->viewport()->height() / 4;
    for (QLabel* l : {m_vereniging, m_plaats, m_identificatie}) {
        l->move(std::max(1, width / 2 - l->width() / 2), top);
        top += l->height() + 8;
    }
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_mdi->viewport() && event->type() == QEvent::Resize)
        centreLabels();
    return QMainWindow::eventFilter(watched, event);
}

void TMainForm::startVersionCheck()
{
    const QString url = m_session.systeem().systeemvar().getsysvar(QStringLiteral("Version"),
                                                                   QStringLiteral("Adres"));
    if (url.trimmed().isEmpty())
        return;
    m_versionThread = new TVersionThread(this);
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
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    if (bCloseWhenPossible) {
        QTimer::singleShot(0, this, &QWidget::close);
        return;
    }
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
    return m_mdi->subWindowList().isEmpty();
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    if (m_closing) {
        event->accept();
        return;
    }
    if (!bCloseWhenPossible) {
        if (!closeChildWindows()) {
            event->ignore();
            return;
        }
        TdmSysteem& sys = m_session.systeem();
        startupchecks::recordLastUse(sys);
        const bool backupAsked = TUserDlg::askClosing(
            this, static_cast<bool>(g_automaticBackup),
            sys.systeemvar().readsysbool(QStringLiteral("Backup"), QStringLiteral("Automatisch")));
        // The backup tells its own outcome; the program closes either way.
        if (backupAsked)
            (void)g_automaticBackup();
    }
    m_closing = true;
    if (m_versionThread)
        m_versionThread->stop();
    event->accept();
}
