/*
 * Dialogs on the bookkeeping module: recording a payment on the current invoice, and confirming
 * and running the year closing and the reset of the books. Each builds a page in a TUserDlg,
 * checks input before OK is accepted, and hands the work to TdmBoekhouding or the ledger
 * functions. Afterwards the member datasets are read again through TdmLeden::instance() when one
 * exists; errors go to messages::show.
 */
#include "bookkeeping/ui/LedgerDialogs.h"

#include "app/Session.h"
#include "app/ui/ProgressWindow.h"
#include "app/ui/TUpperLineEdit.h"
#include "app/ui/TUserDlg.h"
#include "bookkeeping/LedgerAccounts.h"
#include "bookkeeping/TdmBoekhouding.h"
#include "bookkeeping/YearClosing.h"
#include "bookkeeping/ui/AccountChooser.h"
#include "core/Clock.h"
#include "core/Formats.h"
#include "core/MessageService.h"
#include "core/Messages.h"
#include "core/TdmSysteem.h"
#include "members/TdmLeden.h"
#include "members/ui/TDatumEdit.h"

#include <QApplication>
#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace ledgerdialogs {

namespace {

// The wait cursor for as long as a piece of work runs.
struct WaitCursor
{
    // The cursor comes back in the destructor, so also on an early return.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

bool betaalnotadialoog(TdmBoekhouding& dm, QWidget* parent)
{
    // A failing refresh is shown but does not change what the dialog returns.
    auto refresh = [&dm] {
        if (TdmLeden* leden = TdmLeden::instance())
            if (const Status s = leden->refreshleden(); !s)
                messages::show(s.error());
    };
    const QString id = dm.huidigeNota();
    auto found = dm.ledger().invoice(id);
    // Two cases: the lookup failed (its error is shown) or there is no invoice with that id
    // (EmptyTable).
    if (!found || !found->has_value()) {
        messages::show(found ? UserError(QStringLiteral("EmptyTable")) : found.error());
        return false;
    }
    const Invoice inv = **found;
    // Fully paid means nothing open on a non-zero amount; an invoice of amount 0 also has nothing
    // open but is still offered for payment.
    if (inv.open().isZero() && !inv.amount.isZero()) {
        messages::show(QStringLiteral("AlBetaald"), QStringLiteral("nota"));
        refresh();
        return true;
    }
    const bool bookkeeping = dm.instellingen().bookkeeping;
    const QString party = dm.partijnaam(inv.memberId);

    TUserDlg dlg(parent);
    auto* page = new QWidget;
    auto* name = new QLabel(party, page);
    name->setObjectName(QStringLiteral("Naam"));
    auto* text = new QLabel(inv.text, page);
    text->setObjectName(QStringLiteral("NotaOmschr"));
    auto* date = new TDatumEdit(page);
    date->setObjectName(QStringLiteral("BetaalDatumME"));
    date->setWaarde(Clock::today());
    // Prefilled with the open amount; selected further on, so typing replaces it.
    auto* amount = new QLineEdit(inv.open().toEntryString(), page);
    amount->setObjectName(QStringLiteral("BedragME"));
    amount->setMaxLength(14);
    auto* piece = new TUpperLineEdit(10, page);
    piece->setObjectName(QStringLiteral("BoekstukME"));
    auto* accountLabel = new QLabel(QStringLiteral("&Rekening"), page);
    accountLabel->setObjectName(QStringLiteral("BetaalReknrFT"));
    auto* account = new AccountChooser(page);
    account->setObjectName(QStringLiteral("BetaalReknrCB"));
    accountLabel->setBuddy(account);
    auto* form = new QFormLayout(page);
    form->addRow(QStringLiteral("Naam"), name);
    form->addRow(QStringLiteral("Nota"), text);
    auto* dateLabel = new QLabel(QStringLiteral("&Datum"), page);
    dateLabel->setBuddy(date->lineEdit());
    form->addRow(dateLabel, date);
    auto* amountLabel = new QLabel(QStringLiteral("&Bedrag"), page);
    amountLabel->setBuddy(amount);
    form->addRow(amountLabel, amount);
    auto* pieceLabel = new QLabel(QStringLiteral("Boek&stuk"), page);
    pieceLabel->setBuddy(piece);
    form->addRow(pieceLabel, piece);
    form->addRow(accountLabel, account);
    // The list is only read when bookkeeping is on; a failure is shown and the dialog opens with
    // an empty chooser.
    if (bookkeeping) {
        auto list = ledger::vulrekeninglijst(dm.database(), dm.systeemvar(), QStringLiteral("B"),
                                             QString(), QStringLiteral("BetalingenRekNr"));
        if (list)
            account->fill(*list);
        else
            messages::show(list.error());
    }
    // Without bookkeeping the account stays hidden and the payment account comes from the settings
    // instead.
    accountLabel->setVisible(bookkeeping);
    account->setVisible(bookkeeping);
    const QString pageName = QStringLiteral("Betaling");
    dlg.addPage(pageName, page);
    std::optional<Money> paid;
    // Checks in order date, amount, account, moving focus to the first wrong field; paid keeps the
    // parsed amount for use after the dialog, and an account is only required for a non-zero
    // amount.
    dlg.setOkCheck([&]() -> bool {
        if (!date->waarde().toDate().isValid()) {
            messages::show(QStringLiteral("DatumMoet"));
            date->setFocus();
            return false;
        }
        paid = Money::parse(amount->text());
        if (!paid) {
            messages::show(QStringLiteral("FloatFout"), amount->text());
            amount->setFocus();
            return false;
        }
        if (bookkeeping && !paid->isZero() && !account->hasChoice()) {
            messages::show(QStringLiteral("NoBetReknr"));
            account->setFocus();
            return false;
        }
        return true;
    });
    amount->setFocus();
    amount->selectAll();
    // Cancelling, declining a future date and a zero amount all count as handled: members are
    // refreshed and true is returned.
    if (!dlg.showPage(pageName)) {
        refresh();
        return true;
    }
    const QDate when = date->waarde().toDate();
    if (when > Clock::today() && !MessageService::instance().askYesNo(QStringLiteral(
                                     "De betaaldatum ligt in de toekomst, wilt u doorgaan ?"))) {
        refresh();
        return true;
    }
    if (!paid || paid->isZero()) {
        refresh();
        return true;
    }
    ledger::Payment p;
    p.account = bookkeeping ? account->account() : dm.instellingen().payments;
    p.bookingPiece = piece->text();
    p.date = when;
    p.code = ledger::code::paidByHand;
    p.party = party;
    p.amount = *paid;
    // false: the module does not refresh the members; the refresh below does, also after a
    // failure.
    const Status s = dm.betaalnota(p, false);
    refresh();
    if (!s) {
        messages::show(s.error());
        return false;
    }
    return true;
}

void afsluitenboekjaar(Session& session, QWidget* parent)
{
    if (!messages::ask(QStringLiteral(
            "Maak eerst een back-up van de database\rDruk bovendien de mutaties van alle "
            "grootboekrekeningen af en\rmaak een afdruk van de afschrijvingen en de "
            "balans/V&W-rekening\rDoorgaan")))
        return;
    // Computed once, so the date shown in the text is the date that gets booked.
    const QDate opening = ledger::defaultOpeningDate(session.systeem().systeemvar());
    TUserDlg dlg(parent);
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    const QString texts[] = {
        QStringLiteral("Alle balans-rekeningen worden gesaldeerd met omschrijving "
                       "\"Beginbalans\""),
        QStringLiteral("Het resultaat van de Verlies && Winst rekeningen wordt geboekt op Eigen "
                       "vermogen met omschrijving \"Resultaat beginbalans\""),
        QStringLiteral("Alle grootboekmutaties zullen worden verwijderd"),
        QStringLiteral("De beginbalans krijgt de datum %1. Vooraf wordt automatisch een backup "
                       "gemaakt.")
            .arg(formats::date(opening))};
    for (const QString& t : texts) {
        // The texts are written with "&&" and shown with a single "&".
        auto* label =
            new QLabel(QString(t).replace(QStringLiteral("&&"), QStringLiteral("&")), page);
        label->setWordWrap(true);
        layout->addWidget(label);
    }
    auto* notas =
        new QCheckBox(QStringLiteral("Alle betaalde nota's zullen worden verwijderd"), page);
    notas->setObjectName(QStringLiteral("DelNotasCB"));
    notas->setChecked(true);
    auto* donations =
        new QCheckBox(QStringLiteral("..... inclusief de niet-gebruikte donatie-nota's"), page);
    donations->setObjectName(QStringLiteral("DelDonatieCB"));
    auto* purchases = new QCheckBox(
        QStringLiteral("Alle betaalde kosten-facturen zullen worden verwijderd"), page);
    purchases->setObjectName(QStringLiteral("DelFacturenCB"));
    purchases->setChecked(true);
    layout->addWidget(notas);
    auto* indented = new QHBoxLayout;
    indented->addSpacing(24);
    indented->addWidget(donations);
    layout->addLayout(indented);
    layout->addWidget(purchases);
    // The donation choice is only enabled while the paid invoices are to be deleted.
    QObject::connect(notas, &QCheckBox::toggled, donations, &QCheckBox::setEnabled);
    const QString pageName = QStringLiteral("Boekjaar afsluiten");
    dlg.addPage(pageName, page);
    dlg.resize(620, dlg.sizeHint().height());
    if (!dlg.showPage(pageName))
        return;

    ledger::YearClosingOptions options;
    options.deletePaidInvoices = notas->isChecked();
    // A disabled donation box may still be checked, so it only counts together with the invoice
    // box.
    options.includeUnusedDonations = notas->isChecked() && donations->isChecked();
    options.deletePaidPurchaseInvoices = purchases->isChecked();
    options.openingDate = opening;
    // Result needs a value here; the closing below always overwrites it.
    Result<ledger::YearClosingOutcome> outcome = UserError();
    {
        WaitCursor wait;
        // Without a shared progress window the progress is not shown.
        Progress& progress =
            ProgressWindow::shared() ? *ProgressWindow::shared() : Progress::none();
        outcome = ledger::afsluitenboekjaar(session, options, progress);
    }
    // Members are refreshed and Nota closed whether the closing succeeded or not.
    if (TdmLeden* leden = TdmLeden::instance())
        if (const Status s = leden->refreshleden(); !s)
            messages::show(s.error());
    session.boekhouding().Nota().close();
    if (!outcome) {
        messages::show(outcome.error());
        return;
    }
    messages::information(QStringLiteral("Tolvane"),
                          QStringLiteral("Boekjaar is afgesloten\r\rDe backup van daarvoor staat "
                                         "in:\r%1")
                              .arg(outcome->backupPath));
}

bool boekhoudingopnul(Session& session, QWidget* parent)
{
    Q_UNUSED(parent);
    // Nothing is removed unless the user agrees; the reset then makes a backup first by its
    // default options.
    if (!messages::ask(QStringLiteral("Alle nota's, betalingskenmerken, mutaties, "
                                      "afschrijvingen\ren kostenfacturen zullen worden "
                                      "verwijderd en de \rgrootboeksaldi worden op nul "
                                      "gesteld.\rDoorgaan")))
        return false;
    Result<ledger::ResetOutcome> outcome = UserError();
    {
        WaitCursor wait;
        outcome = ledger::boekhoudingopnul(session);
    }
    if (!outcome) {
        messages::show(outcome.error());
        return false;
    }
    // true only when the reset succeeded; the message names the backup made before it.
    messages::information(QStringLiteral("Tolvane"),
                          QStringLiteral("Boekhouding is op nul gesteld\r\rDe backup van "
                                         "daarvoor staat in:\r%1")
                              .arg(outcome->backupPath));
    return true;
}

} // namespace ledgerdialogs
