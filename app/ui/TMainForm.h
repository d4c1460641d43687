#pragma once

#include "core/Result.h"

#include <QMainWindow>
#include <functional>

class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QTimer;
class Session;
class TCommandActions;
class TFormPlacement;
class TVersionThread;

// The main window: a frame for the child windows (member card, member list, invoice list, ...)
// with the association's name in large letters behind them.
class TMainForm : public QMainWindow
{
    Q_OBJECT
public:
    explicit TMainForm(Session& session, QWidget* parent = nullptr);
    ~TMainForm() override;

    static TMainForm* instance();

    // The window set-up after a successful start: captions, help, labels, organisation details,
    // reminders, menu and the version check.
    void setup();

    QMdiArea* mdiArea() const { return m_mdi; }
    Session& session() { return m_session; }
    TCommandActions& actions() { return *m_actions; }

    static constexpr int HelpContext = 323;

    // Rebuilds the menu bar from command tree 0 (main), 1 (member card) or 2 (history).
    void buildMenu(int tree = 0);
    // Shows the association's name, town and identification of the configuration record.
    void showAssociation();

    // Child windows, found by the object name of the widget they hold.
    QMdiSubWindow* childWindow(const QString& name) const;
    // Shows the widget as a child window at a useful size within the client area, and remembers
    // its place while its "Schermen" switch is on. Properties of the widget:
    // kFillsArea (a list) takes most of the area; kWindowSize (QSize) is the child window's own
    // prescribed size; kPlacementSwitch names the switch (category Diversen).
    QMdiSubWindow* addChildWindow(QWidget* widget);
    static constexpr const char* kFillsArea = "vultGebied";
    static constexpr const char* kWindowSize = "vensterGrootte";
    static constexpr const char* kPlacementSwitch = "plaatsSchakelaar";
    // Closes the child window when open, else opens it (unless `mayOpen` refuses).
    void toggleChildWindow(const QString& name, const std::function<QWidget*()>& create,
                           const std::function<bool()>& mayOpen = {});
    // Brings an open child window to the front (restoring it when minimised), else opens it.
    void bringChildWindowToFront(const QString& name, const std::function<QWidget*()>& create);
    enum class Arrangement { Cascade, SideBySide, OneAboveOther };
    void arrangeChildWindows(Arrangement how);

    // The help context F1 opens now: the active window's, else that of the screen the running
    // command opened, else the contents.
    int activeHelpContext() const;

    // Set when the start failed: the window closes as soon as it is shown, skipping the
    // shutdown work.
    bool bCloseWhenPossible = false;
    QString sLoadedVersionText;
    bool fhistorie = false;

    // How an automatic backup is made at shutdown (it shows its own outcome); without one, the
    // closing page offers none.
    static void setAutomaticBackup(std::function<Result<QString>()> backup);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void centreLabels();
    void startVersionCheck();
    void onVersionTimer();
    bool closeChildWindows();

    Session& m_session;
    QMdiArea* m_mdi;
    QLabel* m_vereniging;
    QLabel* m_plaats;
    QLabel* m_identificatie;
    QTimer* m_timer1;
    TVersionThread* m_versionThread = nullptr;
    int m_replacedHandler = -1;
    TCommandActions* m_actions;
    TFormPlacement* m_formplace = nullptr;
    bool m_shownOnce = false;
    bool m_closing = false;
};
