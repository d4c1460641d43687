/*
 * Draws account items "number|description" as two columns in both the popup list and the closed
 * box, by letting the style draw each item with its text emptied and then painting the two parts
 * itself. fill stores each item's number as its data, which setAccount looks up, while account
 * derives the number from the shown text.
 */
#include "bookkeeping/ui/AccountChooser.h"

#include <QKeyEvent>
#include <QPainter>
#include <QStylePainter>
#include <QStyledItemDelegate>

namespace {

// Pixel offsets: left padding of the number, and the least start of the description column.
constexpr int kNumberOffset = 2;
constexpr int kDescriptionOffset = 50;

// The number and the description of an item in their own columns.
void drawItem(QPainter* painter, const QRect& rect, const QString& text, const QPalette& palette,
              bool selected)
{
    // Text without a bar is all number, with an empty description.
    const qsizetype bar = text.indexOf(u'|');
    const QString number = bar < 0 ? text : text.left(bar);
    const QString description = bar < 0 ? QString() : text.mid(bar + 1);
    painter->save();
    painter->setPen(selected ? palette.highlightedText().color() : palette.text().color());
    const QRect numberRect = rect.adjusted(kNumberOffset, 0, 0, 0);
    painter->drawText(numberRect, Qt::AlignVCenter | Qt::AlignLeft, number);
    // The description starts at 50 pixels unless the number is wider: a number 30 wide gives
    // max(50, 38) = 50, one 60 wide gives 68.
    const int descriptionLeft =
        std::max(kDescriptionOffset, painter->fontMetrics().horizontalAdvance(number) + 8);
    // The description is cut with an ellipsis to the width left after its start.
    painter->drawText(rect.adjusted(descriptionLeft, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                      painter->fontMetrics().elidedText(description, Qt::ElideRight,
                                                        rect.width() - descriptionLeft));
    painter->restore();
}

class ColumnsDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override
    {
        QStyleOptionViewItem opt(option);
        initStyleOption(&opt, index);
        const QString text = opt.text;
        // The style draws the background, selection and focus without the text, so the text is not
        // drawn twice.
        opt.text.clear();
        opt.widget->style()->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
        drawItem(painter, opt.rect, text, opt.palette, opt.state & QStyle::State_Selected);
    }
};

} // namespace

AccountChooser::AccountChooser(QWidget* parent) : QComboBox(parent)
{
    // Parented to the box, so it is deleted with it.
    setItemDelegate(new ColumnsDelegate(this));
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(30);
}

void AccountChooser::fill(const ledger::AccountList& list)
{
    clear();
    for (const ledger::AccountItem& item : list.items)
        addItem(item.text(), item.number);
    // A selected value of -1 leaves nothing chosen.
    setCurrentIndex(list.selected);
}

QString AccountChooser::account() const
{
    // The number comes from the shown text, not from the item data.
    return currentIndex() < 0 ? QString() : ledger::reknruitlijst(currentText());
}

void AccountChooser::setAccount(const QString& number)
{
    // findData gives -1 for a number that is not listed, so the choice is cleared, as it is for a
    // blank number.
    setCurrentIndex(number.trimmed().isEmpty() ? -1 : findData(number.trimmed()));
}

void AccountChooser::keyPressEvent(QKeyEvent* event)
{
    // Accepted so the base class never sees the key; on a disabled box Delete goes to the base
    // class.
    if (event->key() == Qt::Key_Delete && isEnabled()) {
        setCurrentIndex(-1);
        event->accept();
        return;
    }
    QComboBox::keyPressEvent(event);
}

void AccountChooser::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionComboBox opt;
    initStyleOption(&opt);
    const QString text = opt.currentText;
    // Same clearing as in the delegate; the two columns are then drawn in the edit field, never as
    // selected.
    opt.currentText.clear();
    painter.drawComplexControl(QStyle::CC_ComboBox, opt);
    painter.drawControl(QStyle::CE_ComboBoxLabel, opt);
    const QRect field =
        style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, this);
    drawItem(&painter, field, text, palette(), false);
}
