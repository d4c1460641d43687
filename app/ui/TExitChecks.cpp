/*
 * Implements the checks made when the user leaves a box. add() registers one check per line edit
 * and installs this object as that edit's event filter. On a focus-out, eventFilter() queues the
 * check for the next turn of the event loop, because only then is the widget that received the
 * focus known. If the focus went to an escape widget, no check runs. When a check fails, the focus
 * goes back to the box and its text is selected. m_busy stops a running check, for example one
 * whose message box takes the focus, from starting further checks.
 */
#include "app/ui/TExitChecks.h"

#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QTimer>

TExitChecks::TExitChecks(QObject* parent) : QObject(parent) {}

void TExitChecks::add(QLineEdit* edit, Check check)
{
    m_entries.append({edit, std::move(check)});
    edit->installEventFilter(this);
}

bool TExitChecks::run(QLineEdit* edit)
{
    // The first entry registered for the box decides the result. A box with no check, or one whose
    // edit has been destroyed, passes.
    for (Entry& e : m_entries)
        if (e.edit == edit)
            return e.check(*edit);
    return true;
}

bool TExitChecks::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::FocusOut || m_busy)
        return QObject::eventFilter(watched, event);
    const auto reason = static_cast<QFocusEvent*>(event)->reason();
    // Switching to another program or opening a menu is not leaving the box.
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
        return QObject::eventFilter(watched, event);
    auto* edit = qobject_cast<QLineEdit*>(watched);
    if (!edit)
        return QObject::eventFilter(watched, event);
    // The widget that gets the focus is known only once the focus has moved.
    QTimer::singleShot(0, this, [this, box = QPointer<QLineEdit>(edit)] {
        if (!box || m_busy || !box->isVisible())
            return;
        QWidget* next = QApplication::focusWidget();
        for (const QPointer<QWidget>& escape : m_escapes)
            if (escape && escape == next)
                return;
        // m_busy stays set while run() executes, so focus-outs caused by the check itself are
        // ignored both at the filter and in queued calls.
        m_busy = true;
        const bool ok = run(box);
        m_busy = false;
        if (!ok && box) {
            box->setFocus();
            box->selectAll();
        }
    });
    return QObject::eventFilter(watched, event);
}
