#include "app/ui/TFormPlacement.h"

#include "app/WindowPlacement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QTimer>
#include <QWidget>

namespace {

// The area a window is placed in: the main window's client area for a child window, else the
// available part of the window's screen (origin and size).
QRect parentArea(QWidget* window)
{
    if (auto* sub = qobject_cast<QMdiSubWindow*>(window))
        if (QMdiArea* area = sub->mdiArea())
            return QRect(QPoint(0, 0), area->viewport()->size());
    QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

} // namespace

TFormPlacement::TFormPlacement(QWidget* window, std::function<bool()> enabled)
    : QObject(window), m_window(window), m_enabled(std::move(enabled))
{
    setObjectName(QStringLiteral("formplace"));
    window->installEventFilter(this);
    QTimer::singleShot(20, this, &TFormPlacement::restore);
}

void TFormPlacement::restore()
{
    if (!m_window || !m_enabled || !m_enabled())
        return;
    const placement::Saved saved = placement::read(placement::file(), m_window->objectName());
    if (!saved.found)
        return;
    const QRect area = parentArea(m_window);
    const QRect own =
        m_window->normalGeometry().isValid() ? m_window->normalGeometry() : m_window->geometry();
    const placement::Placement p = placement::resolve(saved, own.size(), area.size());
    // The saved place is the one the window returns to from maximised or minimised.
    m_window->setWindowState(Qt::WindowNoState);
    m_window->setGeometry(p.rect.translated(area.topLeft()));
    if (p.state == placement::WindowState::Maximized)
        m_window->setWindowState(Qt::WindowMaximized);
    else if (p.state == placement::WindowState::Minimized)
        m_window->setWindowState(Qt::WindowMinimized);
    m_restored = true;
}

void TFormPlacement::save()
{
    if (!m_window || !m_enabled || !m_enabled())
        return;
    const QRect area = parentArea(m_window);
    QRect rect = m_window->isWindow() ? m_window->normalGeometry() : m_window->geometry();
    if (!rect.isValid())
        rect = m_window->geometry();
    placement::WindowState state = placement::WindowState::Normal;
    if (m_window->isMaximized())
        state = placement::WindowState::Maximized;
    else if (m_window->isMinimized())
        state = placement::WindowState::Minimized;
    // A placement that cannot be written is only a window opening at its default place next time.
    (void)placement::write(placement::file(), m_window->objectName(),
                           rect.translated(-area.topLeft()), state);
}

bool TFormPlacement::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window && event->type() == QEvent::Close)
        save();
    return QObject::eventFilter(watched, event);
}
