#pragma once

#include "core/Result.h"

#include <QMainWindow>
#include <functional>

class QLabel;
class QMdiArea;
class QTimer;
class Session;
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
    void buildMenu();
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
    bool m_shownOnce = false;
    bool m_closing = false;
};
