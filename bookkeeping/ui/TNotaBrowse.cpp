/*
 * Shows one member's invoices in a grid, with the total open amount, an optional grid of the
 * selected invoice's lines and a toolbar to add, delete, delete collectively, pay and reverse
 * payments. Each row keeps its invoice id in the user role of column 0; currentInvoice() reads it
 * back, and every action starts from it. Actions that change data go through the ledger or
 * invoices functions and then call reload(), which rebuilds the grid and, through showLines() and
 * updateButtons(), the detail grid and the button states; most also refresh the members data
 * module first. In history mode every changing button stays disabled.
 */
#include "bookkeeping/ui/TNotaBrowse.h"

#include "app/ui/TMainForm.h"
#include "app/ui/TUserDlg.h"
#include "bookkeeping/InvoiceQueries.h"
#include "bookkeeping/InvoiceWriter.h"
#include "bookkeeping/LedgerAccounts.h"
#include "bookkeeping/TdmBoekhouding.h"
#include "bookkeeping/ui/AccountChooser.h"
#include "bookkeeping/ui/LedgerDialogs.h"
#include "core/Clock.h"
#include "core/Formats.h"
#include "core/Messages.h"
#include "core/tpclsysteemvar.h"
#include "invoicing/PaymentReference.h"
#include "members/MemberRules.h"
#include "members/TdmLeden.h"
#include "members/ui/TDatumEdit.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QRadioButton>
#include <QSplitter>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QTableWidgetItem* item(const QString& text, bool right = false)
{
    auto* i = new QTableWidgetItem(text);
    // Cells can be selected but never edited; amount cells pass right = true to align right.
    i->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    if (right)
        i->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return i;
}

// The list's size as a window of its own; as a child of the main window its frame has it.
constexpr QSize kWindowSize(1150, 480);

void refreshMembers()
{
    // When no members module instance exists nothing is refreshed; a failed refresh is shown here,
    // not returned.
    if (TdmLeden* leden = TdmLeden::instance())
        if (const Status s = leden->refreshleden(); !s)
            messages::show(s.error());
}

} // namespace

TNotaBrowse::TNotaBrowse(TdmBoekhouding& dm, qint32 memberId, bool historyMode, QWidget* parent)
    : QWidget(parent), m_dm(dm), m_memberId(memberId), m_history(historyMode)
{
    setObjectName(QStringLiteral("TNotaBrowse"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(kWindowSize);
    // Size and placement key are published as properties under TMainForm's keys.
    setProperty(TMainForm::kWindowSize, kWindowSize);
    setProperty(TMainForm::kPlacementSwitch, QStringLiteral("Nota's"));
    auto* bar = new QToolBar(this);
    const auto button = [&](const char* name, const QString& text, const QString& hint) {
        auto* b = new QToolButton(bar);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(text);
        // The hint is split at the first '|': the part before becomes the tooltip, the rest the
        // status tip. "Toevoegen|Handmatig toevoegen van een nota" gives the tooltip "Toevoegen";
        // a hint without '|' is used whole for both.
        const qsizetype bar_ = hint.indexOf(u'|');
        b->setToolTip(bar_ < 0 ? hint : hint.left(bar_));
        b->setStatusTip(bar_ < 0 ? hint : hint.mid(bar_ + 1));
        bar->addWidget(b);
        return b;
    };
    m_add = button("AddSpB", QStringLiteral("&Toevoegen"),
                   QStringLiteral("Toevoegen|Handmatig toevoegen van een nota"));
    m_delete = button("DelSpB", QStringLiteral("&Verwijderen"),
                      QStringLiteral("Verwijderen|De geselecteerde nota verwijderen"));
    m_collective = button(
        "ColDelSpB", QStringLiteral("&Collectief verwijderen"),
        QStringLiteral("Collectief verwijderen|Alle nota's van het huidige lid verwijderen"));
    m_detail = button("DetailSpB", QStringLiteral("&Details"),
                      QStringLiteral("Details|Toon de afzonderlijke notaregels die getotaliseerd "
                                     "zijn bij de hoofdbewoner"));
    m_detail->setCheckable(true);
    m_pay = button("BetaalSpB", QStringLiteral("&Betalen"),
                   QStringLiteral("Betalen|Betalen van een vordering (ook middels dubbelklik)"));
    m_reverse = button("StorneerSpB", QStringLiteral("&Storneren"),
                       QStringLiteral("Storneren|Een betaling ongedaan maken"));

    m_open = new QLabel(this);
    m_open->setObjectName(QStringLiteral("OpenFT"));

    const bool bookkeeping = m_dm.instellingen().bookkeeping;
    m_invoices = new QTableWidget(0, 9, this);
    m_invoices->setObjectName(QStringLiteral("NotaGrid"));
    m_invoices->setHorizontalHeaderLabels(
        {QStringLiteral("Notadatum"), QStringLiteral("Omschrijving (kort)"),
         QStringLiteral("Omschrijving (lang)"), QStringLiteral("Notabedrag"),
         QStringLiteral("Betaald"), QStringLiteral("Openstaand"), QStringLiteral("Betaaldatum"),
         QStringLiteral("Geboekt"), QStringLiteral("Betalingskenmerk")});
    // Column 7, Geboekt, is shown only when bookkeeping is switched on.
    m_invoices->setColumnHidden(7, !bookkeeping);
    m_invoices->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_invoices->setSelectionMode(QAbstractItemView::SingleSelection);
    m_invoices->verticalHeader()->hide();
    m_invoices->horizontalHeader()->setStretchLastSection(true);
    m_lines = new QTableWidget(0, 4, this);
    m_lines->setObjectName(QStringLiteral("NotaRegelGrid"));
    m_lines->setHorizontalHeaderLabels({QStringLiteral("Detailomschrijving"),
                                        QStringLiteral("Bedrag"), QStringLiteral("Lid"),
                                        QStringLiteral("Referentie")});
    m_lines->verticalHeader()->hide();
    m_lines->horizontalHeader()->setStretchLastSection(true);
    // The lines grid stays hidden until Details is checked; the toggle handler below shows and
    // fills it.
    m_lines->hide();
    auto* splitter = new QSplitter(Qt::Vertical, this);
    splitter->addWidget(m_invoices);
    splitter->addWidget(m_lines);

    auto* top = new QHBoxLayout;
    top->addWidget(bar, 1);
    top->addWidget(new QLabel(QStringLiteral("Totaal openstaand bedrag "), this));
    top->addWidget(m_open);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(splitter, 1);

    connect(m_add, &QToolButton::clicked, this, &TNotaBrowse::addInvoice);
    connect(m_delete, &QToolButton::clicked, this, &TNotaBrowse::deleteInvoice);
    connect(m_collective, &QToolButton::clicked, this, &TNotaBrowse::deleteCollectively);
    connect(m_pay, &QToolButton::clicked, this, &TNotaBrowse::pay);
    connect(m_reverse, &QToolButton::clicked, this, &TNotaBrowse::reverse);
    connect(m_detail, &QToolButton::toggled, this, [this](bool on) {
        // Visibility is set before showLines() so the fill sees the new state; unchecking hides
        // the grid and showLines() then only clears it.
        m_lines->setVisible(on);
        showLines();
    });
    connect(m_invoices, &QTableWidget::itemSelectionChanged, this, [this] {
        showLines();
        updateButtons();
    });
    connect(m_invoices, &QTableWidget::cellDoubleClicked, this, [this] {
        // Double-click pays only when the pay button is enabled, so it follows history mode and
        // the need for a selection.
        if (m_pay->isEnabled())
            pay();
    });
    reload();
}

QString TNotaBrowse::memberName(int style) const
{
    // A query error and a missing member both give an empty name, leaving the caption as "Nota's
    // van " alone.
    auto row = m_dm.database().selectFirst(
        {"select NAAM, VOORLETTERS, TITEL, TUSSENVOEGSEL from LEDEN where RECORD_ID = ?",
         {m_memberId}});
    if (!row || !row->has_value())
        return {};
    return members::maaknaam(style, (*row)->value(0).toString(), (*row)->value(1).toString(),
                             (*row)->value(2).toString(), (*row)->value(3).toString());
}

QString TNotaBrowse::currentInvoice() const
{
    const int r = m_invoices->currentRow();
    if (r < 0 || !m_invoices->item(r, 0))
        return {};
    // The id was stored in column 0 by reload().
    return m_invoices->item(r, 0)->data(Qt::UserRole).toString();
}

void TNotaBrowse::reload(const QString& keepInvoice)
{
    auto list = invoices::memberInvoices(m_dm.database(), QString::number(m_memberId));
    if (!list) {
        messages::show(list.error());
        return;
    }
    // Dropping to zero rows first discards every old item before the grid is sized and refilled.
    m_invoices->setRowCount(0);
    m_invoices->setRowCount(static_cast<int>(list->size()));
    // The first row is selected by default, a still-present keepInvoice wins, and an empty list
    // selects nothing. After pay() on the third invoice, reload(id) selects row 2 again.
    int keep = list->isEmpty() ? -1 : 0;
    for (int r = 0; r < list->size(); ++r) {
        const invoices::StoredInvoice& s = list->at(r);
        auto* first = item(formats::date(s.date));
        first->setData(Qt::UserRole, s.invoice.id);
        m_invoices->setItem(r, 0, first);
        m_invoices->setItem(r, 1, item(s.invoice.text));
        m_invoices->setItem(r, 2, item(s.longText));
        m_invoices->setItem(r, 3, item(s.invoice.amount.toString(), true));
        m_invoices->setItem(r, 4, item(s.invoice.paid.toString(), true));
        m_invoices->setItem(r, 5, item(s.invoice.open().toString(), true));
        m_invoices->setItem(r, 6, item(formats::date(s.invoice.paidDate)));
        m_invoices->setItem(r, 7, item(s.invoice.booked ? QStringLiteral("✓") : QString()));
        // A reference of zero or less leaves the cell blank.
        m_invoices->setItem(r, 8,
                            item(s.reference > 0 ? paymentref::make(s.reference) : QString()));
        if (!keepInvoice.isEmpty() && s.invoice.id == keepInvoice)
            keep = r;
    }
    m_invoices->resizeColumnsToContents();
    if (keep >= 0)
        m_invoices->selectRow(keep);
    auto open = invoices::openTotal(m_dm.database(), m_memberId);
    // If the open total cannot be read, the label is left empty.
    m_open->setText(open ? open->toString() : QString());
    setWindowTitle(QStringLiteral("Nota's van ") + memberName(3));
    // Selecting a row already runs these through the selection signal; the explicit calls cover a
    // list where nothing gets selected.
    showLines();
    updateButtons();
}

void TNotaBrowse::updateButtons()
{
    const bool has = !currentInvoice().isEmpty();
    // In history mode these stay off whatever is selected; otherwise they need a current invoice.
    for (QToolButton* b : {m_delete, m_collective, m_pay, m_reverse})
        b->setEnabled(has && !m_history);
    m_add->setEnabled(!m_history);
}

void TNotaBrowse::showLines()
{
    // Cleared first so lines of an earlier invoice never remain after a skipped or failed fill.
    m_lines->setRowCount(0);
    // Either test allows the fill; the checked state counts while the widget is not yet visible on
    // screen.
    if (!m_lines->isVisible() && !m_detail->isChecked())
        return;
    const QString id = currentInvoice();
    if (id.isEmpty())
        return;
    auto lines = invoices::invoiceLines(m_dm.database(), id);
    if (!lines)
        return;
    // One reference resolver serves every line of this fill.
    invoices::LineReference refs(m_dm.database());
    m_lines->setRowCount(static_cast<int>(lines->size()));
    for (int r = 0; r < lines->size(); ++r) {
        const invoices::StoredLine& l = lines->at(r);
        m_lines->setItem(r, 0, item(l.text));
        m_lines->setItem(r, 1, item(l.amount.toString(), true));
        m_lines->setItem(r, 2, item(l.memberId));
        m_lines->setItem(r, 3, item(refs.of(l.refField, l.memberId)));
    }
}

bool TNotaBrowse::selectInNota(const QString& id)
{
    // Positions the data module's cached Nota dataset on the invoice, opening it on first use and
    // refreshing it otherwise; pay() calls this before betaalnotadialoog, which receives only the
    // data module.
    CachedDataset& nota = m_dm.Nota();
    if (!nota.isOpen()) {
        if (const Status s = nota.open(); !s) {
            messages::show(s.error());
            return false;
        }
    } else {
        (void)nota.refresh(); // a failed refresh keeps the rows as read; locate below says so
    }
    if (!nota.locate(QStringLiteral("NOTA_RECID"), id)) {
        messages::show(QStringLiteral("NotFound"));
        return false;
    }
    return true;
}

bool TNotaBrowse::nieuwenotadialoog(TdmBoekhouding& dm, qint32 memberId, QWidget* parent)
{
    // With bookkeeping off, the account chooser is neither filled nor shown and the invoice gets
    // an empty account.
    const bool bookkeeping = dm.instellingen().bookkeeping;
    TUserDlg dlg(parent);
    auto* page = new QWidget;
    auto* amount = new QLineEdit(page);
    amount->setObjectName(QStringLiteral("NotaBedragME"));
    // The edits enforce the length limits on amount and texts; the OK check does not repeat them.
    amount->setMaxLength(9);
    auto* date = new TDatumEdit(page);
    date->setObjectName(QStringLiteral("NotaDatumME"));
    date->setWaarde(Clock::today());
    auto* account = new AccountChooser(page);
    account->setObjectName(QStringLiteral("ReknrCB"));
    auto* shortText = new QLineEdit(page);
    shortText->setObjectName(QStringLiteral("Omschrijving1SLE"));
    shortText->setMaxLength(13);
    auto* longText = new QLineEdit(page);
    longText->setObjectName(QStringLiteral("Omschrijving2SLE"));
    longText->setMaxLength(32);
    auto* form = new QFormLayout(page);
    const auto row = [&](const QString& label, QWidget* w) {
        auto* l = new QLabel(label, page);
        l->setBuddy(w);
        form->addRow(l, w);
        return l;
    };
    row(QStringLiteral("&Bedrag"), amount);
    row(QStringLiteral("&Datum"), date);
    QLabel* accountLabel = row(QStringLiteral("&RekeningNr"), account);
    row(QStringLiteral("Omschr (&kort)"), shortText);
    row(QStringLiteral("Omschr (&lang)"), longText);
    if (bookkeeping) {
        auto list = ledger::vulrekeninglijst(dm.database(), dm.systeemvar(), QStringLiteral("V"),
                                             QString(), QStringLiteral("OverigeInkomstenRekNr"));
        // If the account list cannot be built, the chooser stays empty.
        if (list)
            account->fill(*list);
    }
    account->setVisible(bookkeeping);
    accountLabel->setVisible(bookkeeping);
    // A change that makes the amount impossible is undone at once.
    QString lastGood;
    QObject::connect(amount, &QLineEdit::textEdited, amount, [amount, &lastGood](const QString& t) {
        const QString trimmed = t.trimmed();
        // Intermediate text such as "", "-", "12," or "12." is kept so typing can go on; a
        // complete amount is parsed and kept when it is not negative and not over the cap, while
        // anything else restores the last accepted text and shows the limit.
        if (trimmed.isEmpty() || trimmed == u"-" || trimmed.endsWith(u',') ||
            trimmed.endsWith(u'.')) {
            lastGood = t;
            return;
        }
        const auto m = Money::parse(trimmed);
        if (m && *m <= Money::fromCents(99999999) && !m->isNegative()) {
            lastGood = t;
            return;
        }
        amount->setText(lastGood);
        messages::show(
            QStringLiteral("Bedrag moet groter zijn dan 0 en niet groter dan 999999,99"));
    });
    const QString pageName = QStringLiteral("Toevoegen van nota's");
    dlg.addPage(pageName, page);
    invoices::ByHand h;
    // Checks run in order: the amount parses, invoices::checkHandAmount accepts it, the date is
    // valid, and a date outside the book year is confirmed. The first failure focuses its field
    // and keeps the dialog open; only when all pass is h filled, so addByHand gets checked values.
    dlg.setOkCheck([&]() -> bool {
        const auto m = Money::parse(amount->text().trimmed());
        if (!m) {
            messages::show(QStringLiteral("FloatFout"), amount->text());
            amount->setFocus();
            return false;
        }
        if (const Status s = invoices::checkHandAmount(*m); !s) {
            messages::show(s.error());
            amount->setFocus();
            return false;
        }
        const QDate d = date->waarde().toDate();
        if (!d.isValid()) {
            messages::show(QStringLiteral("DatumMoet"));
            date->setFocus();
            return false;
        }
        bool ok = false;
        const int year = dm.systeemvar()
                             .getsysvar(QStringLiteral("Basis"), QStringLiteral("Boekjaar"))
                             .trimmed()
                             .toInt(&ok);
        // When Basis/Boekjaar is not a whole number, ok stays false and the year question is
        // skipped.
        if (ok && d.year() != year &&
            !messages::ask(QStringLiteral("Datum valt buiten het huidige boekjaar. Doorgaan"))) {
            date->setFocus();
            return false;
        }
        h.memberId = QString::number(memberId);
        h.amount = *m;
        h.date = d;
        h.account = bookkeeping ? account->account() : QString();
        h.shortText = shortText->text();
        h.longText = longText->text();
        return true;
    });
    amount->setFocus();
    // False when the dialog is cancelled; nothing is written then.
    if (!dlg.showPage(pageName))
        return false;
    auto made = invoices::addByHand(dm.ledger(), h);
    if (!made) {
        messages::show(made.error());
        return false;
    }
    refreshMembers();
    return true;
}

void TNotaBrowse::addInvoice()
{
    // The grid is reloaded only when an invoice was added.
    if (nieuwenotadialoog(m_dm, m_memberId, this))
        reload();
}

void TNotaBrowse::deleteInvoice()
{
    const QString id = currentInvoice();
    auto inv = m_dm.ledger().invoice(id);
    // A failed lookup or an unknown id ends without a message.
    if (!inv || !inv->has_value())
        return;
    // magnotaverwijderen decides, from the invoice and the bookkeeping flag, whether this invoice
    // may be deleted.
    if (!ledger::magnotaverwijderen(**inv, m_dm.instellingen().bookkeeping)) {
        messages::show(QStringLiteral("NoNotaDel"));
        return;
    }
    const QString name = memberName(1);
    if (!messages::ask(
            QStringLiteral("Naam: %1\rBedrag: %2\rOpenstaand: %3\rOmschrijving: "
                           "%4\rNota verwijderen")
                .arg(name, (*inv)->amount.toString(), (*inv)->open().toString(), (*inv)->text)))
        return;
    if (const Status s = m_dm.ledger().verwijdernota(id, name, Clock::today()); !s) {
        // A failed delete shows a fixed message key rather than the status error.
        messages::show(QStringLiteral("NotaDelFt"));
        return;
    }
    refreshMembers();
    reload();
}

void TNotaBrowse::deleteCollectively()
{
    TUserDlg dlg(this);
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* title = new QLabel(QStringLiteral("Nota's van ") + memberName(2), page);
    auto* paid = new QRadioButton(QStringLiteral("&Betaalde nota's"), page);
    paid->setObjectName(QStringLiteral("BetaaldeRB"));
    auto* all = new QRadioButton(QStringLiteral("&Alle nota's"), page);
    all->setObjectName(QStringLiteral("AlleRB"));
    paid->setChecked(true);
    layout->addWidget(title);
    layout->addWidget(paid);
    layout->addWidget(all);
    dlg.addPage(QStringLiteral("Nota's"), page);
    // Cancelling the choice deletes nothing.
    if (!dlg.showPage(QStringLiteral("Nota's")))
        return;
    // The list is read fresh from the database, not from the grid.
    auto list = invoices::memberInvoices(m_dm.database(), QString::number(m_memberId));
    if (!list) {
        messages::show(list.error());
        return;
    }
    const QString name = memberName(1);
    for (const invoices::StoredInvoice& s : *list) {
        // With "Betaalde nota's" only invoices whose open amount is zero are deleted.
        if (paid->isChecked() && !s.invoice.open().isZero())
            continue;
        if (const Status st = m_dm.ledger().verwijdernota(s.invoice.id, name, Clock::today());
            !st) {
            messages::show(QStringLiteral("NotaDelFt"));
            // The first failure stops the loop; invoices already deleted stay deleted, and the
            // refresh below still runs so the grid matches.
            break;
        }
    }
    refreshMembers();
    reload();
}

void TNotaBrowse::pay()
{
    const QString id = currentInvoice();
    // Needs a selected invoice on which the Nota dataset can be positioned.
    if (id.isEmpty() || !selectInNota(id))
        return;
    if (!ledgerdialogs::betaalnotadialoog(m_dm, this))
        messages::show(QStringLiteral("PayFailed"));
    // Reloads even after a failure and keeps the same invoice selected.
    reload(id);
}

void TNotaBrowse::reverse()
{
    const QString id = currentInvoice();
    auto inv = m_dm.ledger().invoice(id);
    if (!inv || !inv->has_value())
        return;
    // Only an invoice with a paid amount can have its payment reversed.
    if ((*inv)->paid.isZero()) {
        messages::show(QStringLiteral("NotPaid"));
        return;
    }
    const QString name = memberName(1);
    if (!messages::ask(QStringLiteral("Naam: %1\rBetaald: %2\rOmschrijving: %3\rBetaling storneren")
                           .arg(name, (*inv)->paid.toString(), (*inv)->text)))
        return;
    // A failed reversal is shown, but the refresh and reload run either way.
    if (const Status s = m_dm.ledger().storneerbetaling(id, name, Clock::today()); !s)
        messages::show(s.error());
    refreshMembers();
    reload(id);
}
