#pragma once

#include <QApplication>
#include <QDialog>
#include <QScopeGuard>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace guitest {

// Acts on the next modal window that opens (a dialog shown with exec()), once. A dialog the act
// leaves open (a failed check returns early) is ended, so the test goes on instead of hanging.
inline void onNextModal(std::function<void(QWidget*)> act, QWidget* notThis = nullptr)
{
    auto* timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, act = std::move(act), notThis] {
        QWidget* w = QApplication::activeModalWidget();
        if (!w || w == notThis)
            return;
        timer->stop();
        timer->deleteLater();
        const auto guard = qScopeGuard([w] {
            if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible())
                d->done(QDialog::Rejected);
        });
        act(w);
    });
    timer->start();
}

} // namespace guitest
