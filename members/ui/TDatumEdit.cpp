/*
 * A date box made of a line edit for "dd-mm-jjjj" text and a "..." button that drops a calendar in
 * a menu. waarde parses the trimmed text with formats::parseDate, setWaarde writes formatted text
 * back, and typing and picking both emit bewerkt so the owner can react. setReadOnly locks the
 * text and the calendar together.
 */
#include "members/ui/TDatumEdit.h"

#include "core/Clock.h"
#include "core/Formats.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QTextCharFormat>
#include <QToolButton>
#include <QWidgetAction>

TDatumEdit::TDatumEdit(QWidget* parent)
    : QWidget(parent), m_edit(new QLineEdit(this)), m_knop(new QToolButton(this))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    // Ten characters is exactly the length of "dd-mm-jjjj".
    m_edit->setMaxLength(10);
    m_edit->setPlaceholderText(QStringLiteral("dd-mm-jjjj"));
    m_knop->setText(QStringLiteral("..."));
    // The button never takes the focus, so the focus stays in the edit, which is also the focus
    // proxy of the whole widget.
    m_knop->setFocusPolicy(Qt::NoFocus);
    m_knop->setToolTip(QStringLiteral("Kies een datum"));
    layout->addWidget(m_edit, 1);
    layout->addWidget(m_knop);
    setFocusProxy(m_edit);
    connect(m_edit, &QLineEdit::textEdited, this, &TDatumEdit::bewerkt);
    connect(m_knop, &QToolButton::clicked, this, &TDatumEdit::kiesDatum);
}

QVariant TDatumEdit::waarde() const
{
    const QString t = m_edit->text().trimmed();
    if (t.isEmpty())
        return QVariant();
    // Text that does not parse is returned as the string itself rather than as a null value, so a
    // caller can tell an empty box from a wrong one.
    if (const auto d = formats::parseDate(t))
        return *d;
    return t; // not a date: the card refuses it when the box is left
}

void TDatumEdit::setWaarde(const QVariant& date)
{
    QDate d;
    if (!date.isNull() && date.isValid())
        d = date.typeId() == QMetaType::QDateTime ? date.toDateTime().date() : date.toDate();
    const QString t = d.isValid() ? formats::date(d) : QString();
    // setText is skipped when nothing changes, so the cursor stays where it is; setText does not
    // emit textEdited, so bewerkt is not raised here.
    if (m_edit->text() != t)
        m_edit->setText(t);
}

QString TDatumEdit::tekst() const
{
    return m_edit->text();
}

void TDatumEdit::setReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    m_edit->setReadOnly(readOnly);
    m_knop->setEnabled(!readOnly);
}

void TDatumEdit::kiesDatum()
{
    if (m_readOnly)
        return;
    QMenu menu(this);
    auto* kalender = new QCalendarWidget(&menu);
    kalender->setGridVisible(true);
    QTextCharFormat weekend;
    weekend.setForeground(Qt::red);
    kalender->setWeekdayTextFormat(Qt::Saturday, weekend);
    kalender->setWeekdayTextFormat(Qt::Sunday, weekend);
    const QVariant nu = waarde();
    // When the text is not a date, waarde returns a string, so the calendar opens on today.
    kalender->setSelectedDate(nu.typeId() == QMetaType::QDate ? nu.toDate() : Clock::today());
    auto* actie = new QWidgetAction(&menu);
    actie->setDefaultWidget(kalender);
    menu.addAction(actie);
    // The connection's context is the menu, which is destroyed when this function returns, so the
    // captured reference is only used while the menu exists.
    connect(kalender, &QCalendarWidget::clicked, &menu, [this, &menu](const QDate& d) {
        m_edit->setText(formats::date(d));
        menu.close();
        // setText does not emit textEdited, so a picked date is reported here by hand.
        emit bewerkt();
    });
    // exec blocks until a date is clicked or the menu is dismissed; the menu opens just below the
    // widget's bottom-left corner.
    menu.exec(mapToGlobal(QPoint(0, height())));
    m_edit->setFocus();
}
