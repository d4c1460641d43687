#pragma once

#include <QObject>
#include <QPointer>
#include <functional>

class QWidget;

// The window-placement component (formplace): restores a window's saved place shortly after the
// window is made and saves it when the window closes, both only while its switch is on. A child
// window of the main window is placed inside the main window's client area, any other window on
// its screen.
class TFormPlacement : public QObject
{
    Q_OBJECT
public:
    // `window` is the top-level or MDI sub-window; its object name names the section.
    TFormPlacement(QWidget* window, std::function<bool()> enabled);

    void restore();
    void save();
    bool restored() const { return m_restored; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> m_window;
    std::function<bool()> m_enabled;
    bool m_restored = false;
};
