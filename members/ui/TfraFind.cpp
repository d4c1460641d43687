/*
 * Keeps a combo of orders and a search box in step with a shared Zoekframe. The frame's signals
 * refill the combo or show the current order again, choosing an order calls kies, and typing calls
 * zoek and then emits gezocht. The m_bijwerken flag marks changes the code makes itself, so the
 * combo and text handlers ignore them and a programmatic update does not feed back into the frame.
 */
#include "members/ui/TfraFind.h"

#include "app/ui/ProgressWindow.h"
#include "members/Zoekframe.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

TfraFind::TfraFind(QWidget* parent)
    : QFrame(parent), m_combo(new QComboBox(this)), m_zoek(new QLineEdit(this))
{
    setObjectName(QStringLiteral("fraFind"));
    m_combo->setObjectName(QStringLiteral("cmbFieldName"));
    m_zoek->setObjectName(QStringLiteral("edtZoek"));
    m_zoek->setToolTip(QStringLiteral("Zoeken"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    auto* label = new QLabel(QStringLiteral("Zoeken op:"), this);
    layout->addWidget(label);
    layout->addWidget(m_combo);
    layout->addWidget(m_zoek, 1);
    connect(m_combo, &QComboBox::currentIndexChanged, this, &TfraFind::volgordeGekozen);
    connect(m_zoek, &QLineEdit::textChanged, this, &TfraFind::tekstGewijzigd);
    m_zoek->installEventFilter(this);
}

void TfraFind::setZoekframe(Zoekframe* frame)
{
    // Signals of the previous frame are disconnected before the new one is wired, so only the
    // current frame drives the list. A null frame leaves the combo empty.
    if (m_frame)
        disconnect(m_frame, nullptr, this, nullptr);
    m_frame = frame;
    if (m_frame) {
        connect(m_frame, &Zoekframe::volgordeGewijzigd, this, [this] { toonVolgorde(); });
        connect(m_frame, &Zoekframe::veldenGewijzigd, this, [this] { vulLijst(); });
    }
    vulLijst();
}

void TfraFind::setfieldlabel(int item, const QString& label)
{
    m_eigenLabels.insert(item, label);
    vulLijst();
}

void TfraFind::vulLijst()
{
    m_bijwerken = true;
    m_combo->clear();
    if (m_frame) {
        const QStringList labels = m_frame->labels();
        for (int i = 0; i < labels.size(); ++i)
            m_combo->addItem(m_eigenLabels.value(i, labels[i]));
    }
    m_bijwerken = false;
    toonVolgorde();
}

void TfraFind::toonVolgorde()
{
    if (!m_frame)
        return;
    m_bijwerken = true;
    m_combo->setCurrentIndex(m_frame->item());
    // Showing an order clears the box and applies that order's input mask, because text typed for
    // one order need not fit another.
    m_zoek->clear();
    m_zoek->setInputMask(m_frame->invoermasker());
    m_bijwerken = false;
}

void TfraFind::volgordeGekozen(int item)
{
    if (m_bijwerken || !m_frame || item < 0)
        return;
    // A new order sorts every member again.
    const WaitCursor wacht;
    m_frame->kies(item);
}

void TfraFind::tekstGewijzigd(const QString& text)
{
    if (m_bijwerken || !m_frame || text.isEmpty())
        return;
    QString t = text;
    // When the frame searches in capitals, the typed text is raised in place with the cursor kept
    // where it was, and the capitals are what is searched for.
    if (m_frame->hoofdletters() && t != t.toUpper()) {
        // The box shows what is searched for.
        const int cursor = m_zoek->cursorPosition();
        m_bijwerken = true;
        m_zoek->setText(t.toUpper());
        m_zoek->setCursorPosition(cursor);
        m_bijwerken = false;
        t = t.toUpper();
    }
    const Zoekframe::Zoekresultaat r = m_frame->zoek(t);
    // The search result's replacement is put into the box. That setText calls this slot again with
    // the new text, and that call searches and emits, so this call returns without emitting.
    if (!r.vervang.isEmpty() && r.vervang != text) {
        m_zoek->setText(r.vervang);
        return;
    }
    emit gezocht();
}

bool TfraFind::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_zoek && event->type() == QEvent::FocusOut) {
        // Leaving the box empties it without searching, so the next search starts from an empty
        // box.
        m_bijwerken = true;
        m_zoek->clear();
        m_bijwerken = false;
    }
    return QFrame::eventFilter(watched, event);
}
