/*
 * Edits the direct-debit mandate fields of the member on a card. Every edit goes straight into the
 * card through invoer, so the dialog keeps only the snapshot it needs to undo. The sequence and
 * country combos write on every change. The reference and date boxes are checked through the card
 * when focus leaves them and again on save, and a refusal of either disables saving. Cancelling
 * either restores the snapshot or cancels the card's edit, and a Ctrl-click toggles a hidden panel
 * with the values of the last delivery.
 */
#include "members/ui/TdlgMandaat.h"

#include "core/CachedDataset.h"
#include "core/Messages.h"
#include "members/Ledenkaart.h"
#include "members/TdmLeden.h"
#include "members/ui/TDatumEdit.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// The member's fields the dialog writes.
constexpr const char* kVelden[] = {"MANDATE_ID", "DATE_SGN", "SEQUENCE_TP", "LANDCODE_ID"};
} // namespace

TdlgMandaat::TdlgMandaat(Ledenkaart& kaart, QWidget* parent)
    : QDialog(parent), m_kaart(kaart), m_kenmerk(new QLineEdit(this)),
      m_datum(new TDatumEdit(this)), m_sequence(new QComboBox(this)), m_land(new QComboBox(this)),
      m_laatste(new QGroupBox(QStringLiteral("Laatste aanlevering"), this)),
      m_opslaan(new QPushButton(QStringLiteral("&Opslaan"), this)),
      m_annuleren(new QPushButton(QStringLiteral("&Annuleren"), this))
{
    // The snapshot is taken before mandaatVoorbereiden runs, so it holds the values as they were.
    // It is taken only when the card is already being edited; otherwise it stays empty and reject
    // calls annuleren instead.
    if (kaart.bewerken())
        for (const char* veld : kVelden)
            m_eerder.insert(QString::fromLatin1(veld),
                            kaart.leden().value(QString::fromLatin1(veld)));
    setObjectName(QStringLiteral("TdlgMandaat"));
    setWindowTitle(QStringLiteral("Mandaatgegevens"));
    kaart.mandaatVoorbereiden();
    const CachedDataset& d = kaart.leden();

    m_kenmerk->setObjectName(QStringLiteral("edtMandateId"));
    m_kenmerk->setMaxLength(35);
    m_kenmerk->setText(d.value(QStringLiteral("MANDATE_ID")).toString());
    m_datum->setObjectName(QStringLiteral("edtDateSgn"));
    m_datum->setWaarde(d.value(QStringLiteral("DATE_SGN")));
    m_sequence->setObjectName(QStringLiteral("cmbSequence"));
    m_sequence->addItem(QStringLiteral("Eerste"), QStringLiteral("F"));
    m_sequence->addItem(QStringLiteral("Herhalend"), QStringLiteral("R"));
    // Any stored value other than R, including an empty one, selects Eerste, whose data is F.
    m_sequence->setCurrentIndex(d.value(QStringLiteral("SEQUENCE_TP")).toString() == u"R" ? 1 : 0);
    m_land->setObjectName(QStringLiteral("cmbLandcode"));
    CachedDataset& landen = kaart.dm().Landcode();
    // Without the country table the list stays empty and the stored code is still shown.
    if (!landen.isOpen())
        (void)landen.open();
    // Codes are trimmed before they are listed. setCurrentText below selects an entry only on an
    // exact text match; otherwise the combo keeps the entry it already had.
    for (int i = 0; i < landen.recordCount(); ++i)
        m_land->addItem(landen.valueAt(i, QStringLiteral("ID")).toString().trimmed());
    m_land->setCurrentText(d.value(QStringLiteral("LANDCODE_ID")).toString());

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Machtigingskenmerk"), m_kenmerk);
    form->addRow(QStringLiteral("Ondertekeningsdatum:"), m_datum);
    form->addRow(QStringLiteral("Sequence:"), m_sequence);
    form->addRow(QStringLiteral("Landcode:"), m_land);

    m_laatste->setObjectName(QStringLiteral("pnlLaatste"));
    auto* laatste = new QFormLayout(m_laatste);
    const struct
    {
        const char* veld;
        const char* label;
    } velden[] = {{"MANDATE_ID_LAST", "Machtigingsnr:"},
                  {"CREDNM_LAST", "Incassant:"},
                  {"CREDID_LAST", "Incassant Id"},
                  {"BGNUMMER_LAST", "IBAN:"},
                  {"BIC_LAST", "BIC:"}};
    for (const auto& v : velden)
        laatste->addRow(QString::fromLatin1(v.label),
                        new QLabel(d.value(QString::fromLatin1(v.veld)).toString(), m_laatste));
    // The last-delivery panel starts hidden, and only a Ctrl-click on the dialog toggles it (see
    // mousePressEvent).
    m_laatste->hide();

    m_opslaan->setObjectName(QStringLiteral("PBOpslaan"));
    m_opslaan->setDefault(true);
    connect(m_opslaan, &QPushButton::clicked, this, &TdlgMandaat::save);
    m_annuleren->setObjectName(QStringLiteral("PBAnnuleren"));
    m_annuleren->setAutoDefault(false);
    connect(m_annuleren, &QPushButton::clicked, this, &TdlgMandaat::reject);
    auto* knoppen = new QHBoxLayout;
    knoppen->addStretch();
    knoppen->addWidget(m_opslaan);
    knoppen->addWidget(m_annuleren);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_laatste);
    layout->addLayout(knoppen);

    // These connections are made only after the combos are filled and set, so filling them writes
    // nothing into the card.
    connect(m_sequence, &QComboBox::currentIndexChanged, this,
            [this] { m_kaart.invoer(QStringLiteral("SEQUENCE_TP"), m_sequence->currentData()); });
    connect(m_land, &QComboBox::currentTextChanged, this,
            [this](const QString& t) { m_kaart.invoer(QStringLiteral("LANDCODE_ID"), t); });
    // The date is watched on its inner line edit because that is the widget that loses focus, and
    // check compares against the same pointer.
    m_kenmerk->installEventFilter(this);
    m_datum->lineEdit()->installEventFilter(this);
}

bool TdlgMandaat::check(QObject* box)
{
    Status s;
    if (box == m_kenmerk) {
        s = m_kaart.mandaatKenmerkVerlaten(m_kenmerk->text());
        // Each box keeps its own error flag, so saving stays disabled until both boxes pass,
        // whichever box was checked last.
        m_kenmerkFout = !s.ok();
    } else if (box == m_datum->lineEdit()) {
        const QVariant v = m_datum->waarde();
        // A value that is not a QDate, such as an empty or unparsed box, goes to the card as a
        // null date.
        s = m_kaart.mandaatDatumVerlaten(v.typeId() == QMetaType::QDate ? v.toDate() : QDate());
        m_datumFout = !s.ok();
    }
    m_opslaan->setEnabled(!m_kenmerkFout && !m_datumFout);
    if (s)
        return true;
    messages::show(s.error());
    auto* terug = static_cast<QWidget*>(box);
    // Focus is given back on a zero timer, after the focus change in progress has finished, so the
    // move away from the box is undone rather than overridden by it.
    QTimer::singleShot(0, terug, [terug] { terug->setFocus(); });
    return false;
}

bool TdlgMandaat::eventFilter(QObject* watched, QEvent* event)
{
    // Leaving a box checks it, except towards "&Annuleren", which puts everything back anyway.
    if (event->type() == QEvent::FocusOut &&
        static_cast<QFocusEvent*>(event)->reason() != Qt::ActiveWindowFocusReason &&
        static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason &&
        QApplication::focusWidget() != m_annuleren &&
        (watched == m_kenmerk || watched == m_datum->lineEdit()))
        check(watched);
    return QDialog::eventFilter(watched, event);
}

// check runs left to right and stops at the first refusal, so a bad reference is reported and
// refocused before the date is looked at.
void TdlgMandaat::save()
{
    // Enter saves without leaving the box being typed in: both are checked as they stand.
    if (check(m_kenmerk) && check(m_datum->lineEdit()))
        accept();
}

void TdlgMandaat::reject()
{
    // Each snapshot field is restored through invoer, the same path the edits took, so the card
    // ends as it was before the dialog. With no snapshot, the whole edit is cancelled.
    if (m_eerder.isEmpty()) {
        m_kaart.annuleren();
    } else {
        for (auto it = m_eerder.cbegin(); it != m_eerder.cend(); ++it)
            m_kaart.invoer(it.key(), it.value());
    }
    // The flag is cleared so that kenmerkFout reports no pending refusal after cancelling.
    m_kenmerkFout = false;
    QDialog::reject();
}

void TdlgMandaat::mousePressEvent(QMouseEvent* event)
{
    // Ctrl with any mouse button on the dialog's own area toggles the panel, and the press is then
    // handled as usual.
    if (event->modifiers() & Qt::ControlModifier)
        m_laatste->setVisible(!m_laatste->isVisible());
    QDialog::mousePressEvent(event);
}
