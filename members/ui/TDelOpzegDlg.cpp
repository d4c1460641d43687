/*
 * A dialog that asks for a cut-off date, a member selection and whether to move members to
 * history, then runs members::bulk::removeCancellations on the cancellations dated on or before
 * that day. The constructor fills in today's date and, when selection fields can be found, stored
 * selection 10; the "..." button replaces it through TSelOptDlg. okPressed checks the date, asks
 * for confirmation, runs the bulk action under a wait cursor, reports the count and any problems,
 * rereads the members and closes.
 */
#include "members/ui/TDelOpzegDlg.h"

#include "app/ui/ProgressWindow.h"
#include "core/Clock.h"
#include "core/Formats.h"
#include "core/MessageService.h"
#include "core/Messages.h"
#include "members/BulkActions.h"
#include "members/Groepen.h"
#include "members/MemberSelect.h"
#include "members/MemberSelections.h"
#include "members/TdmLeden.h"
#include "members/ui/TDatumEdit.h"
#include "members/ui/TSelOptDlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TDelOpzegDlg::TDelOpzegDlg(TdmLeden& leden, QWidget* parent)
    : QDialog(parent), m_leden(leden), m_datum(new TDatumEdit(this)),
      m_historie(new QCheckBox(QStringLiteral("Overzetten naar historie"), this)),
      m_selectieLabel(new QLabel(this)), m_ok(new QPushButton(QStringLiteral("&OK"), this))
{
    setObjectName(QStringLiteral("DelOpzegDlg"));
    setWindowTitle(QStringLiteral("Verwijderen van opzeggingen"));
    m_datum->setObjectName(QStringLiteral("edtDatum"));
    m_historie->setObjectName(QStringLiteral("chkHistorie"));
    m_selectieLabel->setObjectName(QStringLiteral("lblSelectie"));
    m_ok->setObjectName(QStringLiteral("btnOK"));
    m_ok->setDefault(true);
    // Today is the latest date allowed, so it is the default.
    m_datum->setWaarde(Clock::today());
    // In history mode the members are in history already: they can only be removed.
    m_historie->setChecked(!members::historieModus());
    // A hidden box counts as off in okPressed, which checks isVisible as well as isChecked.
    m_historie->setVisible(!members::historieModus());

    auto* label =
        new QLabel(QStringLiteral("Alle opzeggingen met een opzegdatum  vóór of op"), this);
    label->setBuddy(m_datum->lineEdit());
    auto* datum = new QHBoxLayout;
    datum->addWidget(label);
    datum->addWidget(m_datum);
    datum->addStretch();
    auto* selectie = new QGroupBox(QStringLiteral("Ledenselectie"), this);
    auto* knop = new QPushButton(QStringLiteral(" ..."), selectie);
    knop->setObjectName(QStringLiteral("btnSelectie"));
    knop->setToolTip(QStringLiteral("Een andere ledenselectie kiezen"));
    auto* sl = new QHBoxLayout(selectie);
    sl->addWidget(m_selectieLabel, 1);
    sl->addWidget(knop);
    auto* annuleren = new QPushButton(QStringLiteral("&Annuleren"), this);
    annuleren->setObjectName(QStringLiteral("btnAnnuleren"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(annuleren);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(datum);
    layout->addWidget(new QLabel(
        QStringLiteral("Alleen leden met een openstaand bedrag gelijk aan nul zullen worden "
                       "verwerkt"),
        this));
    layout->addWidget(m_historie);
    layout->addWidget(selectie);
    layout->addLayout(buttons);

    connect(knop, &QPushButton::clicked, this, &TDelOpzegDlg::chooseSelection);
    connect(m_ok, &QPushButton::clicked, this, &TDelOpzegDlg::okPressed);
    connect(annuleren, &QPushButton::clicked, this, &QDialog::reject);

    // When there are no selection fields or no stored selection, m_selection stays
    // default-constructed and the label stays empty until the user picks one.
    if (auto fields = members::selectieVelden(m_leden))
        // The stored selection of the cancelled members.
        if (auto chosen = selections::standard(m_leden.database(), 10, *fields))
            setSelection(*chosen);
}

void TDelOpzegDlg::setSelection(const selections::Chosen& chosen)
{
    m_selection = chosen;
    m_selectieLabel->setText(chosen.name);
}

void TDelOpzegDlg::chooseSelection()
{
    if (auto chosen = TSelOptDlg::askMemberSelection(m_leden, this))
        setSelection(*chosen);
}

void TDelOpzegDlg::okPressed()
{
    const QVariant value = m_datum->waarde();
    // Refuses an empty box (null value) and typed text that waarde returned as a string because it
    // did not parse as a date.
    if (value.isNull() || !value.toDate().isValid()) {
        messages::show(QStringLiteral("Geen geldige datum."));
        m_datum->lineEdit()->setFocus();
        return;
    }
    const QDate date = value.toDate();
    // Today itself is allowed; only dates after today are refused.
    if (date > Clock::today()) {
        messages::show(QStringLiteral("Datum mag niet in de toekomst liggen."));
        m_datum->lineEdit()->setFocus();
        return;
    }
    const bool history = m_historie->isVisible() && m_historie->isChecked();
    if (!MessageService::instance().askYesNo(
            QStringLiteral("Alle opzeggingen met een opzegdatum  vóór of op ") +
            formats::date(date) + QStringLiteral(" verwijderen") +
            (history ? QStringLiteral("\r\nen overzetten naar historie") : QString()) + u'?')) {
        // Answering No closes the whole dialog without changing anything, not just the question.
        reject();
        return;
    }
    ProgressWindow* window = ProgressWindow::shared();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    auto o = members::bulk::removeCancellations(m_leden.database(), m_selection, date, history,
                                                window ? static_cast<Progress&>(*window)
                                                       : Progress::none());
    // The cursor is restored before any message, so errors and the report show with the normal
    // cursor.
    QApplication::restoreOverrideCursor();
    if (!o) {
        messages::errorWithDetail(o.error());
        // On failure the dialog stays open, so the date or the selection can be changed and tried
        // again.
        return;
    }
    QString report = QStringLiteral("Aantal verwerkte records: ") + QString::number(o->handled);
    if (!o->problems.isEmpty())
        report += QStringLiteral("\n\n") + o->problems.join(u'\n');
    messages::information(QStringLiteral("Verwijderen van opzeggingen"), report);
    (void)m_leden.heropen(m_leden.Leden()); // a failed reread keeps the rows shown
    // accept runs only after a successful bulk action; every failed check above leaves the dialog
    // open.
    accept();
}
