#pragma once

#include <QList>
#include <QWidget>

namespace ui {

// Makes Tab go through these widgets in the order given (where the order the widgets were made
// in differs from the order a reader sees them in).
inline void setTabOrder(const QList<QWidget*>& widgets)
{
    QWidget* previous = nullptr;
    for (QWidget* w : widgets) {
        if (previous)
            QWidget::setTabOrder(previous, w);
        previous = w;
    }
}

} // namespace ui
