/*
 * A dialog that either counts and totals invoices or deletes them, limited by a member selection
 * and an invoice selection that both start as "all". The constructor builds the widgets and tries
 * to preselect the standard member selection. chooseMembers and chooseInvoices replace the held
 * selections through TGetSelDlg and refresh their labels. When OK is pressed, perform turns those
 * two selections into a member query plus an invoice expression and hands them to the invoice-run
 * routines, showing the returned text as information.
 */
#include "invoicing/ui/TNotaOptDlg.h"

#include "app/Backup.h"
#include "app/Session.h"
#include "app/ui/ProgressWindow.h"
#include "bookkeeping/TdmBoekhouding.h"
#include "core/Messages.h"
#include "core/TdmSysteem.h"
#include "core/ui/TGetSelDlg.h"
#include "invoicing/InvoiceRun.h"
#include "members/MemberSelections.h"
#include "members/TdmLeden.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TNotaOptDlg::TNotaOptDlg(Session& session, QWidget* parent) : QDialog(parent), m_session(session)
{
    setObjectName(QStringLiteral("TNotaOptDlg"));
    setWindowTitle(QStringLiteral("Selectie-opties voor nota's"));
    Database& db = session.systeem().dbleden();
    auto* grid = new QGridLayout;
    m_memberName = new QLabel(this);
    m_memberName->setObjectName(QStringLiteral("LedenSelectieFT"));
    auto* members = new QPushButton(QStringLiteral("&Ledenselectie..."), this);
    members->setObjectName(QStringLiteral("LedenSelectiePB"));
    m_invoiceName = new QLabel(this);
    m_invoiceName->setObjectName(QStringLiteral("NotaSelectieFT"));
    auto* invoices = new QPushButton(QStringLiteral("&Notaselectie..."), this);
    invoices->setObjectName(QStringLiteral("NotaSelectiePB"));
    invoices->setToolTip(QStringLiteral("Een andere notaselectie kiezen"));
    grid->addWidget(new QLabel(QStringLiteral("Ledenselectie"), this), 0, 0);
    grid->addWidget(m_memberName, 0, 1);
    grid->addWidget(members, 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("Notaselectie"), this), 1, 0);
    grid->addWidget(m_invoiceName, 1, 1);
    grid->addWidget(invoices, 1, 2);
    auto* what = new QGroupBox(QStringLiteral("Opties"), this);
    auto* wl = new QVBoxLayout(what);
    m_count = new QRadioButton(QStringLiteral("&Tellen en totaliseren"), what);
    m_count->setObjectName(QStringLiteral("TellenRB"));
    m_delete = new QRadioButton(QStringLiteral("&Verwijderen"), what);
    m_delete->setObjectName(QStringLiteral("VerwijderenRB"));
    m_count->setChecked(true);
    wl->addWidget(m_count);
    wl->addWidget(m_delete);
    auto* buttons = new QDialogButtonBox(this);
    auto* ok = buttons->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("OkPB"));
    auto* cancel = buttons->addButton(QStringLiteral("&Sluiten"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("CancelPB"));
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(what);
    layout->addWidget(buttons);
    connect(members, &QPushButton::clicked, this, &TNotaOptDlg::chooseMembers);
    connect(invoices, &QPushButton::clicked, this, &TNotaOptDlg::chooseInvoices);
    connect(ok, &QPushButton::clicked, this, &TNotaOptDlg::perform);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    // If the selection fields or the standard selection cannot be read, that failure is passed
    // over silently here. m_members then stays empty and the label reads "Alle leden", which means
    // no member restriction.
    if (auto fields = members::selectieVelden(session.leden())) {
        if (auto chosen = selections::standard(db, selections::standardSelection, *fields))
            m_members = *chosen;
    }
    m_memberName->setText(m_members.name.isEmpty() ? QStringLiteral("Alle leden") : m_members.name);
    m_invoiceName->setText(m_invoices.name.isEmpty() ? QStringLiteral("Alle nota's")
                                                     : m_invoices.name);
}

void TNotaOptDlg::chooseMembers()
{
    auto fields = members::selectieVelden(m_session.leden());
    if (!fields) {
        messages::show(fields.error());
        return;
    }
    // The boolean read from the Diversen/UseGroepen system setting is passed to the selection
    // dialog, whereas the invoice chooser below passes a fixed false.
    TGetSelDlg dlg(m_session.systeem().dbleden(), selections::Mode::Leden, *fields,
                   m_session.systeem().systeemvar().readsysbool(QStringLiteral("Diversen"),
                                                                QStringLiteral("UseGroepen")),
                   this);
    // Cancelling, or accepting without a choice, keeps the previous selection and its label.
    if (dlg.exec() == QDialog::Accepted && dlg.hasChosen()) {
        m_members = dlg.chosen();
        m_memberName->setText(m_members.name);
    }
}

void TNotaOptDlg::chooseInvoices()
{
    // The invoice selection fields come from the V_NOTA relation; if they cannot be read, the
    // error is shown and the current selection stays.
    auto fields =
        selections::fieldsOfRelation(m_session.systeem().dbleden(), QStringLiteral("V_NOTA"));
    if (!fields) {
        messages::show(fields.error());
        return;
    }
    TGetSelDlg dlg(m_session.systeem().dbleden(), selections::Mode::Notas, *fields, false, this);
    if (dlg.exec() == QDialog::Accepted && dlg.hasChosen()) {
        m_invoices = dlg.chosen();
        m_invoiceName->setText(m_invoices.name);
    }
}

void TNotaOptDlg::perform()
{
    Database& db = m_session.systeem().dbleden();
    // An empty member selection leaves the query unrestricted, so every member the base query
    // returns is included.
    MemberSelect select = members::MaakLedenSelectSQL(db, true);
    if (!m_members.isEmpty())
        members::beperk(select, m_members);
    ProgressWindow progress(this);
    // The count path only reads: it shows the totals and returns without asking anything.
    if (m_count->isChecked()) {
        auto t = invoicerun::countInvoices(db, select, m_invoices.expression, progress);
        if (!t) {
            messages::show(t.error());
            return;
        }
        QString text = invoicerun::countText(*t);
        // The run routines separate lines with '\r', which are turned into '\n' before display.
        messages::applicationInformation(text.replace(u'\r', u'\n'));
        return;
    }
    // Deleting needs two answers: a confirmation, then whether to back up first. Declining the
    // backup still deletes, but a failed backup stops before anything is deleted.
    if (!messages::ask(QStringLiteral("Bevestig verwijderen nota's")))
        return;
    if (messages::ask(QStringLiteral("Eerst een backup van de database maken"))) {
        auto path = backup::makeAutomatic(m_session);
        if (!path) {
            messages::showError(path.error());
            return;
        }
    }
    auto t = invoicerun::deleteInvoices(m_session.boekhouding().ledger(), select,
                                        m_invoices.expression, progress);
    // The member data is refreshed before the result is checked, so it also happens when deletion
    // failed; the refresh result itself is ignored.
    if (TdmLeden* leden = TdmLeden::instance())
        (void)leden->refreshleden(); // totals are read again at the next refresh anyway
    if (!t) {
        messages::showError(t.error());
        return;
    }
    QString text = invoicerun::deleteText(*t);
    messages::applicationInformation(text.replace(u'\r', u'\n'));
}
