/*
 * A two-page dialog for booking received payments: either receipts typed into a grid by payment
 * reference, or a bank file that is read, checked, printed or processed. run() builds the dialog,
 * prepare() fills the first grid row and the file path, and exec() shows it. OK goes through
 * accept() to receiptsOk() or bankFileOk(), and the dialog closes only when that check returns
 * true. PaymentGrid hands Tab and Delete to tabFrom() and deleteRow(), and every lookup and
 * booking goes through m_run on the session's ledger. The destructor remembers the bank-file
 * folder.
 */
#include "invoicing/ui/TBetaalDlg.h"

#include "app/InstallationFolders.h"
#include "app/Session.h"
#include "app/ui/ProgressWindow.h"
#include "app/ui/THelpWindow.h"
#include "app/ui/TUpperLineEdit.h"
#include "bookkeeping/Ledger.h"
#include "bookkeeping/LedgerAccounts.h"
#include "bookkeeping/TdmBoekhouding.h"
#include "bookkeeping/ui/AccountChooser.h"
#include "core/Clock.h"
#include "core/Formats.h"
#include "core/MessageService.h"
#include "core/Messages.h"
#include "core/TdmSysteem.h"
#include "core/tpclsysteemvar.h"
#include "core/ui/TabOrder.h"
#include "invoicing/BankFile.h"
#include "invoicing/PaymentReference.h"
#include "invoicing/ui/TDiskNrsDlg.h"
#include "members/ui/TDatumEdit.h"
#include "reports/ui/TPrintingDlg.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

using namespace payments;

namespace {

// Column indices for the grid. The header labels, column widths and every item() call depend on
// this order.
enum Column { ReferenceColumn = 0, AmountColumn = 1, NameColumn = 2 };
// Settings section that holds the bank-file folder and the file name for each format.
const QString kBetalingen = QStringLiteral("Betalingen");

// The format choice that lets the content decide.
constexpr int kRecognise = 9;

// Cells the user may select but never edit: the name column and empty placeholders.
QTableWidgetItem* readOnlyItem(const QString& text = {})
{
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

// Amount cells become editable only when tabFrom found an invoice for the reference. Until then
// they stay locked, so no amount can be typed against an unknown reference.
QTableWidgetItem* amountItem(const QString& text, bool editable)
{
    auto* item = new QTableWidgetItem(text);
    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    item->setFlags(editable ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable
                            : Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

} // namespace

// The receipts grid: Tab looks up the reference or checks the amount and moves on as the
// dialog decides; Del removes a row after asking.
class PaymentGrid : public QTableWidget
{
public:
    // The dialog creates the grid as its own child, so the reference stays valid for the grid's
    // life.
    PaymentGrid(TBetaalDlg& dialog, QWidget* parent) : QTableWidget(parent), m_dialog(dialog) {}

protected:
    // MoveNext is Tab pressed while a cell is being edited. The index that tabFrom returns becomes
    // the next current cell. An unchanged index keeps the cursor where a lookup or an amount was
    // refused.
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override
    {
        if (action == MoveNext && currentIndex().isValid())
            return m_dialog.tabFrom(currentIndex());
        return QTableWidget::moveCursor(action, modifiers);
    }
    // Tab outside an editor: the same step, and the focus stays in the grid.
    bool focusNextPrevChild(bool next) override
    {
        // Backtab, and a grid without a current cell, keep the usual focus chain.
        if (!next || !currentIndex().isValid())
            return QTableWidget::focusNextPrevChild(next);
        setCurrentIndex(m_dialog.tabFrom(currentIndex()));
        return true;
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        // Outside an editor, Delete removes the row. Inside an editor the key goes to the editor
        // and edits the text.
        if (event->key() == Qt::Key_Delete && state() != EditingState) {
            m_dialog.deleteRow();
            return;
        }
        QTableWidget::keyPressEvent(event);
    }

private:
    TBetaalDlg& m_dialog;
};

TBetaalDlg::TBetaalDlg(Session& session, Page page, QWidget* parent)
    : QDialog(parent), m_session(session), m_page(page), m_run(session.boekhouding().ledger()),
      m_date(new TDatumEdit(this)),
      m_accountLabel(new QLabel(QStringLiteral("Boeken op &reknr"), this)),
      m_account(new AccountChooser(this)),
      m_pieceLabel(new QLabel(QStringLiteral("Boek&stuk"), this)),
      m_piece(new TUpperLineEdit(10, this)),
      m_printList(new QCheckBox(QStringLiteral(" Afdrukken &verwerkingslijst"), this)),
      m_pages(new QStackedWidget(this)), m_grid(new PaymentGrid(*this, this)),
      m_totals(new QLabel(this)), m_action(new QButtonGroup(this)),
      m_format(new QButtonGroup(this)), m_file(new QLineEdit(this)),
      m_ok(new QPushButton(QStringLiteral("&OK"), this))
{
    // The page is fixed at construction. The two pages differ in title, help, size, default button
    // and which widgets are enabled.
    const bool receipts = page == Page::Receipts;
    setObjectName(QStringLiteral("TBetaalDlg"));
    setWindowTitle(receipts ? QStringLiteral("Ontvangsten invoeren met betalingskenmerk")
                            : QStringLiteral("Bestand met ontvangsten verwerken"));
    THelpWindow::setContext(this, receipts ? helpReceipts : helpBankFile);
    // Both are read once here. An empty own IBAN makes prepare() refuse the dialog.
    m_bookkeeping = session.boekhouding().ledger().settings().bookkeeping;
    m_ownIban = session.systeem().licentie(TdmSysteem::Licentie::RekNrLic).trimmed();

    // Date, account, booking piece, processing list.
    m_date->setObjectName(QStringLiteral("datumME"));
    m_date->setWaarde(Clock::today());
    // On the bank-file page the date is not typed; it is taken from the file when the file holds
    // one statement.
    m_date->setEnabled(receipts);
    m_account->setObjectName(QStringLiteral("BetaalReknrCB"));
    m_accountLabel->setBuddy(m_account);
    m_piece->setObjectName(QStringLiteral("BoekstukSLE"));
    m_pieceLabel->setBuddy(m_piece);
    m_printList->setObjectName(QStringLiteral("VerwerkingsLijstCB"));
    m_printList->setChecked(true);
    if (m_bookkeeping) {
        TdmBoekhouding& dm = session.boekhouding();
        auto list = ledger::vulrekeninglijst(dm.database(), dm.systeemvar(), QStringLiteral("B"),
                                             QString(), QStringLiteral("BetalingenRekNr"));
        // A failed account list is shown but does not stop the dialog. The chooser stays empty,
        // and accept() then refuses with NoBetReknr.
        if (list)
            m_account->fill(*list);
        else
            messages::show(list.error());
    }
    // Without bookkeeping no account or booking piece is asked for, and target() leaves the
    // account empty.
    for (QWidget* w : {static_cast<QWidget*>(m_accountLabel), static_cast<QWidget*>(m_account),
                       static_cast<QWidget*>(m_pieceLabel), static_cast<QWidget*>(m_piece)})
        w->setVisible(m_bookkeeping);
    auto* top = new QFormLayout;
    auto* dateLabel = new QLabel(QStringLiteral("&Betaaldatum"), this);
    dateLabel->setBuddy(m_date->lineEdit());
    top->addRow(dateLabel, m_date);
    top->addRow(m_accountLabel, m_account);
    top->addRow(m_pieceLabel, m_piece);

    // Receipts page.
    auto* receiptsPage = new QWidget(m_pages);
    receiptsPage->setObjectName(QStringLiteral("OntvangstenPage"));
    m_grid->setObjectName(QStringLiteral("BetaalSGrid"));
    m_grid->setColumnCount(3);
    m_grid->setHorizontalHeaderLabels(
        {QStringLiteral("Kenmerk"), QStringLiteral("Bedrag"), QStringLiteral("Naam")});
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setSectionResizeMode(NameColumn, QHeaderView::Stretch);
    m_grid->setColumnWidth(ReferenceColumn, 110);
    m_grid->setColumnWidth(AmountColumn, 120);
    // Any key starts editing, so typing a reference overwrites the cell at once.
    m_grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                            QAbstractItemView::AnyKeyPressed);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_totals->setObjectName(QStringLiteral("TotaalPanel"));
    m_totals->setFrameShape(QFrame::Panel);
    m_totals->setFrameShadow(QFrame::Sunken);
    auto* receiptsLayout = new QVBoxLayout(receiptsPage);
    receiptsLayout->setContentsMargins(0, 0, 0, 0);
    receiptsLayout->addWidget(m_grid, 1);
    receiptsLayout->addWidget(m_totals);
    connect(m_grid, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        // Only user edits reach this point. Every change the dialog makes itself is wrapped in
        // blockSignals, which keeps this check from running on the dialog's own rewrites.
        if (item->column() == AmountColumn && !item->text().isEmpty())
            (void)checkAmountCell(item->row()); // a wrong amount is told and left to mend
        recount();
    });

    // Bank file page.
    auto* filePage = new QWidget(m_pages);
    filePage->setObjectName(QStringLiteral("BestandPage"));
    auto* actionBox = new QGroupBox(QStringLiteral("Actie"), filePage);
    actionBox->setObjectName(QStringLiteral("ActieRBG"));
    auto* actionLayout = new QVBoxLayout(actionBox);
    // Button ids are the Action values, so bankFileOk() turns checkedId() straight back into an
    // Action.
    const QList<std::pair<Action, const char*>> actions = {
        {Action::Check, "&Controleren van de ontvangsten in het bestand"},
        {Action::Print, "Af&drukken van de ontvangsten in het bestand"},
        {Action::Process, "Bestand met ontvangsten ver&werken"}};
    for (const auto& [action, caption] : actions) {
        auto* b = new QRadioButton(QString::fromUtf8(caption), actionBox);
        b->setObjectName(QStringLiteral("Actie%1").arg(int(action)));
        m_action->addButton(b, int(action));
        actionLayout->addWidget(b);
    }
    m_action->button(int(Action::Check))->setChecked(true);
    auto* formatBox = new QGroupBox(QStringLiteral("Soort bestand"), filePage);
    formatBox->setObjectName(QStringLiteral("SoortRBG"));
    auto* formatLayout = new QHBoxLayout(formatBox);
    // kRecognise shares the id space with the BankFileFormat values and must differ from them,
    // because chosenFormat() maps only that id to no format.
    const QList<std::pair<int, const char*>> formatsShown = {
        {kRecognise, "&Herkennen uit de inhoud"},
        {int(BankFileFormat::Gmu02), "&GMU02"},
        {int(BankFileFormat::Mt940), "&MT940"},
        {int(BankFileFormat::Camt053), "CAMT.05&3"}};
    for (const auto& [id, caption] : formatsShown) {
        auto* b = new QRadioButton(QString::fromUtf8(caption), formatBox);
        b->setObjectName(id == kRecognise ? QStringLiteral("SoortHerkennen")
                                          : QStringLiteral("Soort%1").arg(id));
        m_format->addButton(b, id);
        formatLayout->addWidget(b);
    }
    m_format->button(kRecognise)->setChecked(true);
    auto* fileBox = new QGroupBox(QStringLiteral("Plaats van het bestand"), filePage);
    fileBox->setObjectName(QStringLiteral("PlaatsGB"));
    m_file->setObjectName(QStringLiteral("DirEdit"));
    auto* browseButton = new QToolButton(fileBox);
    browseButton->setObjectName(QStringLiteral("ZoekPadBtn"));
    browseButton->setText(QStringLiteral("..."));
    browseButton->setToolTip(QStringLiteral("Zoek pad"));
    browseButton->setStatusTip(QStringLiteral("Zoeken in de bestaande directory-structuur"));
    auto* fileLayout = new QHBoxLayout(fileBox);
    fileLayout->addWidget(m_file, 1);
    fileLayout->addWidget(browseButton);
    auto* fileLayoutAll = new QVBoxLayout(filePage);
    fileLayoutAll->setContentsMargins(0, 0, 0, 0);
    fileLayoutAll->addWidget(actionBox);
    fileLayoutAll->addWidget(formatBox);
    fileLayoutAll->addWidget(fileBox);
    fileLayoutAll->addStretch();
    connect(browseButton, &QToolButton::clicked, this, &TBetaalDlg::browse);
    connect(m_format, &QButtonGroup::idClicked, this, [this](int) { formatChanged(); });
    // The processing list is printed only by Process, so Check and Print leave the checkbox
    // disabled.
    connect(m_action, &QButtonGroup::idClicked, this,
            [this](int id) { m_printList->setEnabled(id == int(Action::Process)); });

    m_pages->addWidget(receiptsPage);
    m_pages->addWidget(filePage);
    m_pages->setCurrentWidget(receipts ? receiptsPage : filePage);
    // On the bank-file page Check starts checked, so the checkbox begins disabled there.
    m_printList->setEnabled(receipts);

    auto* cancel = new QPushButton(QStringLiteral("&Annuleren"), this);
    cancel->setObjectName(QStringLiteral("AnnulerenBtn"));
    m_ok->setObjectName(QStringLiteral("OKBtn"));
    // No button takes Enter by itself; only OK on the bank-file page is made the default.
    m_ok->setAutoDefault(false);
    cancel->setAutoDefault(false);
    // Enter confirms the bank-file page; on the receipts page it moves through the grid.
    m_ok->setDefault(!receipts);
    connect(m_ok, &QPushButton::clicked, this, &TBetaalDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_printList);
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_pages, 1);
    layout->addLayout(buttons);
    // Tab order runs through the top fields, the grid, the action and format buttons, then the
    // file row and the bottom buttons.
    QList<QWidget*> order{m_date, m_account, m_piece, m_grid};
    for (QAbstractButton* b : m_action->buttons() + m_format->buttons())
        order << b;
    order << m_file << browseButton << m_printList << m_ok << cancel;
    ui::setTabOrder(order);
    resize(receipts ? 640 : 600, receipts ? 520 : 380);
}

TBetaalDlg::~TBetaalDlg()
{
    // Runs however the dialog closed, Annuleren included. The folder is stored with a trailing
    // separator in native form, and the result of the write is ignored.
    const QString folder = QFileInfo(m_file->text().trimmed()).absolutePath();
    if (m_page == Page::BankFile && !m_file->text().trimmed().isEmpty())
        (void)m_session.systeem().systeemvar().writesysstring(
            kBetalingen, QStringLiteral("BetaalPad"),
            QDir::toNativeSeparators(folder) + QDir::separator()); // only a convenience
}

void TBetaalDlg::run(Session& session, Page page, QWidget* parent)
{
    // When prepare() fails the file box is still empty, so the destructor stores nothing.
    TBetaalDlg dlg(session, page, parent);
    if (!dlg.prepare())
        return;
    dlg.exec();
}

bool TBetaalDlg::prepare()
{
    // Both pages refuse to open without the own IBAN, although only bankFileOk() uses it.
    if (m_ownIban.isEmpty()) {
        messages::show(QStringLiteral("NoLicRekNr"));
        return false;
    }
    // The lowest stored reference starts the grid.
    auto lowest = m_run.lowestReference();
    // Without a stored reference the grid starts at 0.
    const int first = lowest ? *lowest : 0;
    // Signals are blocked so that building the row does not run the itemChanged check. recount()
    // is called explicitly afterwards.
    m_grid->blockSignals(true);
    m_grid->setRowCount(1);
    m_grid->setItem(0, ReferenceColumn, new QTableWidgetItem(kenmerkText(first).trimmed()));
    m_grid->setItem(0, AmountColumn, amountItem({}, false));
    m_grid->setItem(0, NameColumn, readOnlyItem());
    m_grid->blockSignals(false);
    m_grid->setCurrentCell(0, ReferenceColumn);
    recount();

    const tpclsysteemvar& settings = m_session.systeem().systeemvar();
    QString folder = settings.getsysvar(kBetalingen, QStringLiteral("BetaalPad")).trimmed();
    // The fallback is the TransIt folder under the data root.
    if (folder.isEmpty())
        folder = folders::dataRoot(m_session.config().databaseMap) + QStringLiteral("/TransIt/");
    // Normalised to "/" with a trailing slash, so folder + name below always forms a path.
    folder = QDir::fromNativeSeparators(folder);
    if (!folder.endsWith(u'/'))
        folder += u'/';
    // Without a choice, the first of the usual file names that is there.
    QString name = defaultFileName(BankFileFormat::Gmu02);
    // Checked in this order, so when both a GMU02 file and an MT940 file are present, GMU02 wins.
    for (BankFileFormat f : {BankFileFormat::Gmu02, BankFileFormat::Mt940, BankFileFormat::Camt053})
        if (QFileInfo::exists(folder + defaultFileName(f))) {
            name = defaultFileName(f);
            break;
        }
    // Remembered so that formatChanged() can tell a default name from one the user typed or
    // browsed to.
    m_lastDefaultName = name;
    m_file->setText(folder + name);
    return true;
}

QString TBetaalDlg::defaultFileName(std::optional<BankFileFormat> format) const
{
    const tpclsysteemvar& settings = m_session.systeem().systeemvar();
    auto named = [&](const char* key, const char* fallback) {
        const QString v = settings.getsysvar(kBetalingen, QString::fromLatin1(key)).trimmed();
        return v.isEmpty() ? QString::fromLatin1(fallback) : v;
    };
    // No format means GMU02. The trailing return is reached only for a value outside the three
    // cases.
    switch (format.value_or(BankFileFormat::Gmu02)) {
    case BankFileFormat::Gmu02:
        return named("BetaalGMU02File", "GMU02");
    case BankFileFormat::Mt940:
        return named("BetaalMT940File", "MT940.swi");
    case BankFileFormat::Camt053:
        return named("BetaalCAMT053File", "CAMT053.xml");
    }
    return {};
}

std::optional<BankFileFormat> TBetaalDlg::chosenFormat() const
{
    // Any other id is cast to BankFileFormat. The ids in m_format are kRecognise and the three
    // formats added in the constructor.
    const int id = m_format->checkedId();
    if (id == kRecognise)
        return std::nullopt;
    return BankFileFormat(id);
}

// A chosen kind puts its usual file name in the box, unless the user named another file.
void TBetaalDlg::formatChanged()
{
    const std::optional<BankFileFormat> format = chosenFormat();
    // Recognise leaves the box alone.
    if (!format)
        return;
    const QFileInfo current(m_file->text().trimmed());
    // Suppose the last default is "GMU02" and the user typed a path ending in "MT940.swi": nothing
    // changes. If the box still ends in "GMU02" and CAMT.053 is chosen, it becomes the same folder
    // plus "CAMT053.xml".
    if (current.fileName() != m_lastDefaultName && !current.fileName().isEmpty())
        return;
    m_lastDefaultName = defaultFileName(format);
    m_file->setText(current.path() + QStringLiteral("/") + m_lastDefaultName);
}

void TBetaalDlg::browse()
{
    const QFileInfo current(m_file->text().trimmed());
    // The file dialog starts at the current file when its folder exists, otherwise in the home
    // folder.
    const QString start = current.dir().exists() ? current.absoluteFilePath() : QDir::homePath();
    const QString path = MessageService::instance().chooseOpenFile(
        QStringLiteral("Zoek pad"), start,
        QStringLiteral("Bankbestanden (*.swi *.sta *.940 *.mt940 *.txt *.xml GMU02 *);;"
                       "Alle bestanden (*)"));
    if (path.isEmpty())
        return;
    // A file in the program folder is refused, and the box keeps its previous path.
    if (QFileInfo(path).absolutePath() == QDir(folders::programFolder()).absolutePath()) {
        messages::show(QStringLiteral("NoExePath"));
        return;
    }
    m_file->setText(QDir::fromNativeSeparators(path));
}

// ---------------------------------------------------------------------------------------------
// Receipts grid

QModelIndex TBetaalDlg::tabFrom(const QModelIndex& index)
{
    // Returns where the cursor goes next. Returning index itself keeps the user on the cell after
    // a refusal.
    const int row = index.row();
    auto text = [this](int r, int c) {
        QTableWidgetItem* item = m_grid->item(r, c);
        return item ? item->text().trimmed() : QString();
    };
    if (index.column() == ReferenceColumn) {
        const QString typed = text(row, ReferenceColumn);
        bool ok = true;
        // An empty reference counts as 0. Text that is not a whole number, or is negative, is
        // refused.
        const qlonglong reference = typed.isEmpty() ? 0 : typed.toLongLong(&ok);
        if (!ok || reference < 0) {
            messages::show(QStringLiteral("GetalFout"), typed);
            return index;
        }
        // References from 10000000 upward are refused before any lookup.
        if (reference >= 10000000) {
            messages::show(QStringLiteral("MaxKenmerk"));
            return index;
        }
        // A lookup without amount, name or date, made only to learn the kind, the invoice amount
        // and the name.
        auto found = m_run.lookup(int(reference), {}, {}, {});
        if (!found) {
            messages::show(found.error());
            return index;
        }
        m_grid->blockSignals(true);
        // Signals stay blocked while both cells are replaced, so the amount shown is not checked
        // again as if the user had typed it.
        if (found->kind == PaymentKind::Invoice) {
            m_grid->setItem(row, AmountColumn,
                            amountItem(found->invoiceAmount.toEntryString(), true));
            m_grid->setItem(row, NameColumn,
                            readOnlyItem(found->naam == kNameNotFound ? QString() : found->naam));
            m_grid->blockSignals(false);
            recount();
            // An invoice of 0 takes what is paid: the user types the amount.
            if (found->invoiceAmount.isZero())
                return m_grid->model()->index(row, AmountColumn);
            return nextRow(row, int(reference));
        }
        // Not an invoice: the row is cleared and the reference moves one up, capped at
        // paymentref::kMaxNumber. The cursor stays, so the next Tab tries the following number;
        // 1234 becomes 1235.
        m_grid->setItem(row, AmountColumn, amountItem({}, false));
        m_grid->setItem(row, NameColumn, readOnlyItem());
        m_grid->item(row, ReferenceColumn)
            ->setText(QString::number(qMin<qlonglong>(reference + 1, paymentref::kMaxNumber)));
        m_grid->blockSignals(false);
        recount();
        messages::show(QStringLiteral("NotFound"));
        return index;
    }
    if (index.column() == AmountColumn) {
        // A bad amount keeps the cursor in the amount cell.
        if (!checkAmountCell(row))
            return index;
        // Moving on from the amount or the name column goes to the next row's reference, creating
        // that row when needed.
        return nextRow(row, text(row, ReferenceColumn).toInt());
    }
    return nextRow(row, text(row, ReferenceColumn).toInt());
}

QModelIndex TBetaalDlg::nextRow(int row, int reference)
{
    // A row is added only at the end of the grid. A next row that already exists keeps its own
    // reference.
    if (row + 1 >= m_grid->rowCount()) {
        m_grid->blockSignals(true);
        m_grid->insertRow(row + 1);
        // The new reference is one higher but never past kMaxNumber; at the maximum the same
        // number repeats.
        const int next = reference >= paymentref::kMaxNumber ? reference : reference + 1;
        m_grid->setItem(row + 1, ReferenceColumn, new QTableWidgetItem(QString::number(next)));
        m_grid->setItem(row + 1, AmountColumn, amountItem({}, false));
        m_grid->setItem(row + 1, NameColumn, readOnlyItem());
        m_grid->blockSignals(false);
    }
    return m_grid->model()->index(row + 1, ReferenceColumn);
}

bool TBetaalDlg::checkAmountCell(int row)
{
    QTableWidgetItem* item = m_grid->item(row, AmountColumn);
    // An empty amount is not an error; recount() and receiptsOk() skip such rows.
    if (!item || item->text().trimmed().isEmpty())
        return true;
    const std::optional<Money> amount = Money::parse(item->text().trimmed());
    // Unparseable and negative amounts are refused, but zero passes here.
    if (!amount || amount->isNegative()) {
        messages::show(QStringLiteral("FloatFout"), item->text().trimmed());
        return false;
    }
    // The accepted amount is rewritten in Money's entry form. Signals are blocked so that
    // itemChanged does not run this check again.
    const QString shown = amount->toEntryString();
    if (item->text() != shown) {
        m_grid->blockSignals(true);
        item->setText(shown);
        m_grid->blockSignals(false);
    }
    return true;
}

void TBetaalDlg::recount()
{
    int count = 0;
    Money total;
    // Totals are rebuilt from the whole grid on every change. A cell counts only when its trimmed
    // text parses as Money.
    for (int r = 0; r < m_grid->rowCount(); ++r) {
        QTableWidgetItem* item = m_grid->item(r, AmountColumn);
        if (!item || item->text().trimmed().isEmpty())
            continue;
        if (const auto a = Money::parse(item->text().trimmed())) {
            ++count;
            total += *a;
        }
    }
    m_totals->setText(QStringLiteral("Aantal posten: %1       Totaalbedrag: %2")
                          .arg(count)
                          .arg(total.toString()));
}

void TBetaalDlg::deleteRow()
{
    const int row = m_grid->currentRow();
    // With no current row, or a No to the question, the grid is left as it is.
    if (row < 0 || !messages::ask(QStringLiteral("Regel verwijderen")))
        return;
    m_grid->removeRow(row);
    // Deleting the only row puts one back: nextRow(-1, 0) inserts row 0 with reference 1.
    if (m_grid->rowCount() == 0)
        nextRow(-1, 0);
    recount();
}

// ---------------------------------------------------------------------------------------------
// OK

PaymentTarget TBetaalDlg::target() const
{
    // The account is empty without bookkeeping. The booking piece is passed trimmed either way.
    return {m_bookkeeping ? m_account->account() : QString(), m_piece->text().trimmed()};
}

bool TBetaalDlg::dateAccepted()
{
    // An empty or invalid date stops processing and puts the focus back on the date field.
    const QDate date = m_date->waarde().toDate();
    if (!date.isValid()) {
        messages::show(QStringLiteral("DatumMoet"));
        m_date->setFocus();
        return false;
    }
    bool ok = false;
    // Boekjaar is read from the Basis section. When it is not a positive number, the year is not
    // compared.
    const int year = m_session.systeem()
                         .systeemvar()
                         .getsysvar(QStringLiteral("Basis"), QStringLiteral("Boekjaar"))
                         .toInt(&ok);
    // A date in another year is allowed only after the user confirms it.
    if (ok && year > 0 && date.year() != year &&
        !messages::ask(QStringLiteral("Datum valt buiten het huidige boekjaar. Doorgaan"))) {
        m_date->setFocus();
        return false;
    }
    return true;
}

void TBetaalDlg::accept()
{
    // The account check comes first and applies to both pages.
    if (m_bookkeeping && m_account->account().isEmpty()) {
        messages::show(QStringLiteral("NoBetReknr"));
        return;
    }
    // Each page's check decides whether the dialog closes; false keeps it open for another try.
    if (m_page == Page::Receipts) {
        if (receiptsOk())
            QDialog::accept();
        return;
    }
    if (bankFileOk())
        QDialog::accept();
}

bool TBetaalDlg::receiptsOk()
{
    // The amount in the current cell is checked again, because the itemChanged check only warns. A
    // bad amount there stops processing.
    if (m_grid->currentIndex().column() == AmountColumn && !checkAmountCell(m_grid->currentRow()))
        return false;
    if (!dateAccepted())
        return false;
    if (!messages::ask(QStringLiteral("Betalingen verwerken")))
        return true; // closes without any change
    const QDate date = m_date->waarde().toDate();
    QList<PaymentRow> rows;
    // Rows whose amount is empty, unparseable, negative or zero are left out without notice.
    for (int r = 0; r < m_grid->rowCount(); ++r) {
        QTableWidgetItem* amountCell = m_grid->item(r, AmountColumn);
        const auto amount =
            amountCell ? Money::parse(amountCell->text().trimmed()) : std::optional<Money>();
        if (!amount || amount->isNegative() || amount->isZero())
            continue;
        // This second lookup passes the amount and the date and yields the row to book. One failed
        // lookup stops the whole run before anything is booked.
        auto row = m_run.lookup(m_grid->item(r, ReferenceColumn)->text().trimmed().toInt(), *amount,
                                QString(), date);
        if (!row) {
            messages::show(row.error());
            return false;
        }
        rows << *row;
    }
    // Progress goes to the shared progress window when there is one, otherwise nowhere.
    Progress* shared = ProgressWindow::shared();
    const PaymentOutcome done =
        m_run.processRows(rows, target(), shared ? *shared : Progress::none());
    // The list is printed after booking, from the rows collected above. With bookkeeping on, the
    // booking account is added as a text line.
    if (m_printList->isChecked())
        printList(QStringLiteral("VERWERKINGSLIJST ONTVANGSTEN"), rows,
                  m_bookkeeping ? QStringList{QStringLiteral("Bedragen zijn geboekt op rekening ") +
                                              target().account}
                                : QStringList{});
    // Failed bookings are reported, but the dialog still closes.
    if (done.failed > 0)
        messages::error(QStringLiteral("%1 betaling(en) konden niet worden geboekt; ze staan als "
                                       "\"NIET GEBOEKT\" op de verwerkingslijst.")
                            .arg(done.failed));
    return true;
}

bool TBetaalDlg::bankFileOk()
{
    const Action action = Action(m_action->checkedId());
    const QString path = m_file->text().trimmed();
    // The path must name an existing file, not a folder.
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        messages::show(QStringLiteral("NotFoundX"), path);
        return false;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Without a chosen format, readFile decides from the content. The wait cursor is restored
    // before any message is shown.
    auto file = bankfile::readFile(path, chosenFormat());
    QApplication::restoreOverrideCursor();
    if (!file) {
        messages::show(file.error());
        return false;
    }
    // The file is checked against the own IBAN, and its file name is passed along.
    auto check = checkBankFile(m_session.boekhouding().ledger(), *file, m_ownIban,
                               QFileInfo(path).fileName());
    if (!check) {
        messages::show(check.error());
        return false;
    }
    // With exactly one statement, its date becomes the payment date. With several, the field keeps
    // what it had.
    if (check->statements.size() == 1)
        m_date->setWaarde(check->statements.first().date);
    QList<PaymentRow> all = check->rows + check->notBooked;
    // Print lists both booked and unbookable rows with the file's header and account text, then
    // keeps the dialog open.
    if (action == Action::Print) {
        printList(QStringLiteral("INHOUD BETAALBESTAND"), all,
                  {check->headerText, check->accountText});
        return false;
    }
    // Test files are refused for Check and Process, after Print has had its turn.
    if (check->testFile) {
        messages::show(QStringLiteral("Dit is een testbestand van de bank; het wordt niet "
                                      "gecontroleerd of verwerkt."));
        return false;
    }
    bool again = false;
    // When the file was seen before, the date of the first earlier run is shown along with the
    // processed-files dialog. Only a Yes goes on, and again is then passed to processBankFile.
    if (!check->alreadyProcessed.isEmpty()) {
        messages::show(QStringLiteral("AlVerwerkt"),
                       formats::date(check->alreadyProcessed.first().date));
        TDiskNrsDlg::run(m_session.boekhouding().database(), m_session.systeem().systeemvar(),
                         this);
        if (!messages::ask(QStringLiteral("Toch ") + (action == Action::Process
                                                          ? QStringLiteral("verwerken")
                                                          : QStringLiteral("controleren"))))
            return false;
        again = true;
    }
    // Lines of other accounts are announced as skipped.
    if (!check->otherAccounts.isEmpty())
        messages::information(QStringLiteral("Andere rekening"),
                              QStringLiteral("De regels van rekening %1 worden overgeslagen.")
                                  .arg(check->otherAccounts.join(QStringLiteral(", "))));
    // Check ends with the report and keeps the dialog open.
    if (action == Action::Check) {
        messages::information(QStringLiteral("Controleverslag"), check->report());
        return false;
    }
    Progress* shared = ProgressWindow::shared();
    auto done = processBankFile(m_session.boekhouding().ledger(), *check, target(), again,
                                shared ? *shared : Progress::none());
    // An error from processing keeps the dialog open.
    if (!done) {
        messages::show(done.error());
        return false;
    }
    if (m_printList->isChecked())
        printList(QStringLiteral("VERWERKINGSLIJST BETAALBESTAND"), check->rows + check->notBooked,
                  m_bookkeeping ? QStringList{QStringLiteral("Bedragen zijn geboekt op rekening ") +
                                              target().account}
                                : QStringList{});
    // When bookings failed, the error replaces the summary, which is shown only when every row was
    // booked.
    if (done->failed > 0)
        messages::error(QStringLiteral("%1 betaling(en) konden niet worden geboekt; ze staan als "
                                       "\"NIET GEBOEKT\" op de verwerkingslijst. Het bestand is "
                                       "niet als verwerkt vastgelegd.")
                            .arg(done->failed));
    else
        messages::information(
            QStringLiteral("Bestand verwerkt"),
            QStringLiteral("Geboekt op een nota: %1\nOnbekend, geboekt op debiteuren: %2\n"
                           "Al verwerkt, overgeslagen: %3\nTotaal: %4")
                .arg(done->bookedOnInvoice)
                .arg(done->bookedUnknown)
                .arg(done->alreadyProcessed)
                .arg(done->total.toString()));
    return true;
}

void TBetaalDlg::printList(const QString& list, const QList<PaymentRow>& rows,
                           const QStringList& textLines)
{
    // The printing dialog's result is ignored here.
    TableRecords records = listRecords(rows);
    (void)TPrintingDlg::printList(this, listJob(list, textLines), records); // it tells itself
}
