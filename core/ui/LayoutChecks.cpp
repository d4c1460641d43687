/*
 * Three independent checks over every descendant widget of a window, each returning one readable
 * line per finding. cutTexts compares each label's or button's size with its minimum size hint,
 * and each horizontal header section with the width of its text. doubleAccelerators groups the
 * accelerator letters of buttons, buddied labels and tab titles. tabOrderJumps walks the focus
 * chain from the window, keeps the widgets that take Tab, rotates the ring to start at the top
 * left and reports steps that run against reading order.
 */
#include "core/ui/LayoutChecks.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QTabBar>
#include <QWidget>

#include <algorithm>
#include <cstdlib>

namespace layoutchecks {

QStringList cutTexts(QWidget* top)
{
    QStringList found;
    for (QWidget* w : top->findChildren<QWidget*>()) {
        // Hidden widgets and widgets with no width yet have not been laid out, so their sizes say
        // nothing.
        if (!w->isVisible() || w->width() <= 0)
            continue;
        QString text;
        QSize need;
        // Word-wrapped labels can spread their text over more lines and pixmap labels show no
        // text, so neither is compared with a one-line hint.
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
        // One pixel of slack: a width of 99 against a hint of 100 passes, while 98 is reported.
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
            // Eight pixels are added to the text width: a section of 50 with text 45 wide is
            // reported, as 50 < 53.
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
        // Only the first '&' counts; a doubled "&&" is a literal ampersand and a trailing '&'
        // marks nothing. Letters are lowered, so "&Opslaan" and "&opties" share 'o'.
        if (at >= 0 && at + 1 < text.size() && text[at + 1] != u'&')
            seen[text[at + 1].toLower()] << text;
    };
    for (QWidget* w : top->findChildren<QWidget*>()) {
        // isVisibleTo rather than isVisible, so a window that is not shown yet is still checked
        // for what it would show.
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

namespace {

QString describe(const QWidget* w)
{
    QString text;
    if (auto* b = qobject_cast<const QAbstractButton*>(w))
        text = b->text();
    const QString name = w->objectName().isEmpty()
                             ? QString::fromLatin1(w->metaObject()->className())
                             : w->objectName();
    return text.isEmpty() ? name : QStringLiteral("%1 \"%2\"").arg(name, text);
}

bool takesTab(const QWidget* w, const QWidget* top)
{
    // Only enabled, visible widgets whose focus policy includes Tab focus are stops.
    if (!w->isVisible() || !w->isEnabled() || (w->focusPolicy() & Qt::TabFocus) != Qt::TabFocus)
        return false;
    if (w != top && !top->isAncestorOf(w))
        return false;
    // The inner box of a spin box or combo box: its owner is the stop.
    if (qobject_cast<const QAbstractSpinBox*>(w->parentWidget()))
        return false;
    // A widget that an ancestor below top uses as its focus proxy is left out, so the ancestor
    // stands for it.
    for (const QWidget* p = w->parentWidget(); p && p != top; p = p->parentWidget())
        if (p->focusProxy() == w)
            return false;
    return true;
}

} // namespace

QStringList tabOrderJumps(QWidget* top)
{
    QList<QWidget*> chain;
    QWidget* w = top;
    // The guard stops the walk after 2000 steps in case the chain never returns to top; the
    // contains test drops a widget met twice.
    for (int guard = 0; guard < 2000; ++guard) {
        w = w->nextInFocusChain();
        if (!w || w == top)
            break;
        if (takesTab(w, top) && !chain.contains(w))
            chain.append(w);
    }
    QStringList found;
    const auto rect = [top](const QWidget* x) {
        return QRect(x->mapTo(top, QPoint(0, 0)), x->size());
    };
    // With fewer than two stops there is no step to judge.
    if (chain.size() < 2)
        return found;
    // The chain is a ring: it is read from the widget a reader meets first, and the step from
    // the last widget back to that one is the wrap. The first is the leftmost of the top line,
    // where columns side by side may start a few pixels apart.
    int firstLine = rect(chain.first()).top();
    for (const QWidget* x : chain)
        firstLine = std::min(firstLine, rect(x).top());
    qsizetype start = -1;
    for (qsizetype i = 0; i < chain.size(); ++i) {
        const QRect r = rect(chain[i]);
        if (r.top() <= firstLine + 16 && (start < 0 || r.left() < rect(chain[start]).left()))
            start = i;
    }
    std::rotate(chain.begin(), chain.begin() + start, chain.end());
    // Setting TOLVANE_TAB_DEBUG prints the rotated chain with positions relative to top.
    if (qEnvironmentVariableIsSet("TOLVANE_TAB_DEBUG"))
        for (const QWidget* x : chain)
            qInfo("%s %d,%d %dx%d", qPrintable(describe(x)), rect(x).x(), rect(x).y(), x->width(),
                  x->height());
    for (qsizetype i = 0; i + 1 < chain.size(); ++i) {
        const QRect a = rect(chain[i]);
        const QRect b = rect(chain[i + 1]);
        // upLeft means the next stop lies wholly above by more than 4 pixels and starts more than
        // 4 pixels further left. sameLine means the centres are closer than half the lower height:
        // heights 20 and 24 with centres at 110 and 105 differ by 5, which is less than 10.
        const bool upLeft = b.bottom() < a.top() - 4 && b.left() < a.left() - 4;
        const bool sameLine =
            std::abs(b.center().y() - a.center().y()) < std::min(a.height(), b.height()) / 2;
        const bool backOnLine = sameLine && b.right() < a.left();
        if (upLeft || backOnLine)
            found << describe(chain[i]) + QStringLiteral(" -> ") + describe(chain[i + 1]);
    }
    return found;
}

} // namespace layoutchecks
