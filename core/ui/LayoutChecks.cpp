#include "core/ui/LayoutChecks.h"

#include <QAbstractButton>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QTabBar>
#include <QWidget>

namespace layoutchecks {

QStringList cutTexts(QWidget* top)
{
    QStringList found;
    for (QWidget* w : top->findChildren<QWidget*>()) {
        if (!w->isVisible() || w->width() <= 0)
            continue;
        QString text;
        QSize need;
        if (auto* l = qobject_cast<QLabel*>(w);
            l && !l->wordWrap() && !l->text().isEmpty() && l->pixmap().isNull()) {
            text = l->text();
            need = l->minimumSizeHint();
        } else if (auto* b = qobject_cast<QAbstractButton*>(w); b && !b->text().isEmpty()) {
            text = b->text();
            need = b->minimumSizeHint();
        } else {
            continue;
        }
        if (w->width() + 1 < need.width() || w->height() + 1 < need.height())
            found << QStringLiteral("%1 \"%2\" %3x%4 < %5x%6")
                         .arg(QString::fromLatin1(w->metaObject()->className()), text)
                         .arg(w->width())
                         .arg(w->height())
                         .arg(need.width())
                         .arg(need.height());
    }
    for (QHeaderView* h : top->findChildren<QHeaderView*>()) {
        if (!h->isVisible() || h->orientation() != Qt::Horizontal || !h->model())
            continue;
        const QFontMetrics fm(h->font());
        for (int i = 0; i < h->count(); ++i) {
            if (h->isSectionHidden(i))
                continue;
            const QString t = h->model()->headerData(i, Qt::Horizontal).toString();
            if (!t.isEmpty() && h->sectionSize(i) < fm.horizontalAdvance(t) + 8)
                found << QStringLiteral("kolomkop \"%1\" %2 < %3")
                             .arg(t)
                             .arg(h->sectionSize(i))
                             .arg(fm.horizontalAdvance(t) + 8);
        }
    }
    return found;
}

QStringList doubleAccelerators(QWidget* top)
{
    QHash<QChar, QStringList> seen;
    auto note = [&seen](const QString& text) {
        const int at = text.indexOf(u'&');
        if (at >= 0 && at + 1 < text.size() && text[at + 1] != u'&')
            seen[text[at + 1].toLower()] << text;
    };
    for (QWidget* w : top->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(top))
            continue;
        if (auto* b = qobject_cast<QAbstractButton*>(w))
            note(b->text());
        else if (auto* l = qobject_cast<QLabel*>(w); l && l->buddy())
            note(l->text());
        else if (auto* t = qobject_cast<QTabBar*>(w))
            for (int i = 0; i < t->count(); ++i)
                note(t->tabText(i));
    }
    QStringList doubles;
    for (auto it = seen.cbegin(); it != seen.cend(); ++it)
        if (it.value().size() > 1)
            doubles << it.value().join(QStringLiteral(" / "));
    return doubles;
}

} // namespace layoutchecks
