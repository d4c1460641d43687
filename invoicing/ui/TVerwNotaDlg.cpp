/*
 * A dialog that turns gathered invoice rows into one of three outputs, chosen by tab: a
 * direct-debit file, printed cash receipts, or printed invoice forms. The tab pages hold the
 * fields specific to each output, while the shared groups hold the member and invoice selections,
 * the list and test-page options, the screen-or-printer choice and the export folder. pageChanged
 * keeps the enabled controls and the OK button in step with the current tab. OkPBClick performs
 * the run: it gathers rows, asks for confirmation, then calls runDirectDebit or runPrinted, which
 * produce output through printDocument and printProcessingList.
 */
#include "invoicing/ui/TVerwNotaDlg.h"

#include "app/InstallationFolders.h"
#include "app/Session.h"
#include "app/ui/ProgressWindow.h"
#include "bookkeeping/TdmBoekhouding.h"
#include "core/Clock.h"
#include "core/Messages.h"
#include "core/TdmSysteem.h"
#include "core/ui/TGetSelDlg.h"
#include "core/ui/TabOrder.h"
#include "members/MemberSelections.h"
#include "members/TdmLeden.h"
#include "reports/ReportRecords.h"
#include "reports/ui/TPrintingDlg.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTextBlock>
#include <QVBoxLayout>

namespace {

QGroupBox* group(const QString& title, QWidget* parent)
{
    return new QGroupBox(title, parent);
}

} // namespace

// m_dataRoot is derived once from the configured database map and is used both to load and save
// the invoice text and to propose the direct-debit folder.
TVerwNotaDlg::TVerwNotaDlg(Session& session, QWidget* parent)
    : QDialog(parent), m_session(session),
      m_dataRoot(folders::dataRoot(session.config().databaseMap)), m_pages(new QTabWidget(this)),
      m_membersFT(new QLabel(QStringLiteral("Alle leden"), this)),
      m_invoicesFT(new QLabel(QStringLiteral("Alle nota's"), this)),
      m_listCB(new QCheckBox(QStringLiteral("&Verwerkingslijst afdrukken"), this)),
      m_testPageCB(new QCheckBox(QStringLiteral("Proe&fpagina"), this)),
      m_folderSLE(new QLineEdit(this)), m_browsePB(new QPushButton(QStringLiteral("..."), this)),
      m_screenRB(new QRadioButton(QStringLiteral("Sche&rm"), this)),
      m_printerRB(new QRadioButton(QStringLiteral("&Printer"), this)),
      m_descriptionSLE(new QLineEdit(this)), m_dateDE(new QDateEdit(this)),
      m_reasonSLE(new QLineEdit(this)), m_memo(new QPlainTextEdit(this)),
      m_okPB(new QPushButton(QStringLiteral("&OK"), this))
{
    setObjectName(QStringLiteral("TVerwNotaDlg"));
    setWindowTitle(QStringLiteral("Incasso en kwitanties"));

    // The three pages, each with what only it asks.
    auto* sdd = new QWidget(m_pages);
    auto* sddForm = new QFormLayout(sdd);
    m_descriptionSLE->setObjectName(QStringLiteral("EdOmschrijvingRCUR"));
    // The description is capped at 17 characters, defaults to "Contributie", and becomes the
    // description of the direct-debit request.
    m_descriptionSLE->setMaxLength(17);
    m_descriptionSLE->setText(QStringLiteral("Contributie"));
    m_dateDE->setObjectName(QStringLiteral("dtRCUR"));
    m_dateDE->setDisplayFormat(QStringLiteral("dd-MM-yyyy"));
    m_dateDE->setCalendarPopup(true);
    // The proposed processing date is today plus seven days; OkPBClick later compares its year
    // with the bookkeeping year.
    m_dateDE->setDate(Clock::today().addDays(7));
    sddForm->addRow(QStringLiteral("Omschrijving Incasso"), m_descriptionSLE);
    sddForm->addRow(QStringLiteral("De gewenste verwerkingsdatum Incasso is"), m_dateDE);
    m_pages->addTab(sdd, QStringLiteral("&Incassobestand"));

    auto* receipts = new QWidget(m_pages);
    auto* receiptsForm = new QFormLayout(receipts);
    m_reasonSLE->setObjectName(QStringLiteral("WegensSLE"));
    // The reason is capped at 40 characters and is passed unchanged to receiptsDocument.
    m_reasonSLE->setMaxLength(40);
    receiptsForm->addRow(QStringLiteral("Wegens"), m_reasonSLE);
    m_pages->addTab(receipts, QStringLiteral("&Kaskwitanties"));

    auto* invoices = new QWidget(m_pages);
    auto* invoicesLayout = new QVBoxLayout(invoices);
    invoicesLayout->addWidget(new QLabel(QStringLiteral("Tekst op notafacturen"), invoices));
    m_memo->setObjectName(QStringLiteral("NotaMemo"));
    // The memo starts with the stored invoice text, one list entry per line; OkPBClick writes it
    // back only on an invoices run.
    m_memo->setPlainText(collection::readInvoiceText(m_dataRoot).join(u'\n'));
    invoicesLayout->addWidget(m_memo);
    m_pages->addTab(invoices, QStringLiteral("&Notafacturen"));
    m_pages->setObjectName(QStringLiteral("PageControl"));

    // What every page shares: the selections, the options, the folder and the output.
    auto* selection = group(QStringLiteral("Ledenselectie"), this);
    auto* selectionLayout = new QHBoxLayout(selection);
    auto* membersPB = new QPushButton(QStringLiteral(" ..."), selection);
    membersPB->setObjectName(QStringLiteral("SelectiePB"));
    membersPB->setToolTip(QStringLiteral("Een andere ledenselectie kiezen"));
    selectionLayout->addWidget(m_membersFT, 1);
    selectionLayout->addWidget(membersPB);
    auto* invoiceSelection = group(QStringLiteral("Notaselectie"), this);
    auto* invoiceLayout = new QHBoxLayout(invoiceSelection);
    auto* invoicesPB = new QPushButton(QStringLiteral(" ..."), invoiceSelection);
    invoicesPB->setObjectName(QStringLiteral("NotaSelectiePB"));
    invoicesPB->setToolTip(QStringLiteral("Een andere notaselectie kiezen"));
    invoiceLayout->addWidget(m_invoicesFT, 1);
    invoiceLayout->addWidget(invoicesPB);

    auto* amount = group(QStringLiteral("Bedrag"), this);
    auto* amountLayout = new QHBoxLayout(amount);
    auto* notas = new QRadioButton(QStringLiteral("No&ta's"), amount);
    notas->setChecked(true);
    auto* donation = new QRadioButton(QStringLiteral("&Donatie"), amount);
    // The donation option is never enabled in this code, so amounts come from the invoices.
    donation->setEnabled(false);
    amountLayout->addWidget(notas);
    amountLayout->addWidget(donation);

    auto* options = group(QStringLiteral("Opties"), this);
    auto* optionsLayout = new QVBoxLayout(options);
    m_listCB->setObjectName(QStringLiteral("VerwerkingsLijstCB"));
    m_listCB->setChecked(true);
    m_testPageCB->setObjectName(QStringLiteral("ProefpaginaCB"));
    // The test page is checked by default, so a first OK on a printed page only produces the
    // sample document.
    m_testPageCB->setChecked(true);
    optionsLayout->addWidget(m_listCB);
    optionsLayout->addWidget(m_testPageCB);

    auto* output = group(QStringLiteral("Uitvoer"), this);
    output->setObjectName(QStringLiteral("UitvoerRBG"));
    auto* outputLayout = new QHBoxLayout(output);
    m_screenRB->setChecked(true);
    outputLayout->addWidget(m_screenRB);
    outputLayout->addWidget(m_printerRB);

    auto* exportGroup = group(QStringLiteral("Bestand uitvoeren naar"), this);
    exportGroup->setObjectName(QStringLiteral("ExportGB"));
    auto* exportLayout = new QHBoxLayout(exportGroup);
    m_folderSLE->setObjectName(QStringLiteral("ExportFileSLE"));
    // The folder field is read-only: its text is set only by pageChanged and browse, and each
    // change re-evaluates the OK button through updateOk.
    m_folderSLE->setReadOnly(true);
    m_browsePB->setObjectName(QStringLiteral("ZoekPB"));
    m_browsePB->setToolTip(QStringLiteral("Bladeren|De naam van het exportpad opzoeken"));
    exportLayout->addWidget(m_folderSLE, 1);
    exportLayout->addWidget(m_browsePB);

    auto* buttons = new QDialogButtonBox(this);
    m_okPB->setObjectName(QStringLiteral("OkPB"));
    buttons->addButton(m_okPB, QDialogButtonBox::AcceptRole);
    auto* cancel = buttons->addButton(QStringLiteral("&Annuleren"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("CancelPB"));

    auto* row1 = new QHBoxLayout;
    row1->addWidget(selection, 1);
    row1->addWidget(invoiceSelection, 1);
    auto* row2 = new QHBoxLayout;
    row2->addWidget(amount);
    row2->addWidget(options);
    row2->addWidget(output);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pages);
    layout->addLayout(row1);
    layout->addLayout(row2);
    layout->addWidget(exportGroup);
    layout->addWidget(buttons);
    ui::setTabOrder({m_pages, m_descriptionSLE, m_dateDE, m_reasonSLE, m_memo, membersPB,
                     invoicesPB, notas, donation, m_listCB, m_testPageCB, m_screenRB, m_printerRB,
                     m_folderSLE, m_browsePB, m_okPB, cancel});

    connect(m_pages, &QTabWidget::currentChanged, this, &TVerwNotaDlg::pageChanged);
    connect(membersPB, &QPushButton::clicked, this, &TVerwNotaDlg::chooseMembers);
    connect(invoicesPB, &QPushButton::clicked, this, &TVerwNotaDlg::chooseInvoices);
    connect(m_browsePB, &QPushButton::clicked, this, &TVerwNotaDlg::browse);
    connect(m_folderSLE, &QLineEdit::textChanged, this, &TVerwNotaDlg::updateOk);
    // memoChanged enforces the 40-line limit on every edit.
    connect(m_memo, &QPlainTextEdit::textChanged, this, &TVerwNotaDlg::memoChanged);
    connect(m_okPB, &QPushButton::clicked, this, &TVerwNotaDlg::OkPBClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The connection above reacts only to later tab changes, so the state of the first page,
    // including its licence check, is applied by calling the slot directly.
    pageChanged(0);
    // The width is fixed at 620 and the height is taken from the size hint of the finished layout.
    resize(620, sizeHint().height());
}

// Maps the tab index to a kind: 1 gives receipts and 2 gives invoices. Index 0, and any other
// value such as -1 when no tab is current, gives direct debit.
collection::Kind TVerwNotaDlg::kind() const
{
    switch (m_pages->currentIndex()) {
    case 1:
        return collection::Kind::Receipts;
    case 2:
        return collection::Kind::Invoices;
    default:
        return collection::Kind::DirectDebit;
    }
}

void TVerwNotaDlg::pageChanged(int index)
{
    TdmSysteem& sys = m_session.systeem();
    // The direct-debit page is refused while the RekNrLic licence value is blank after trimming.
    // The tab then moves back to the previous page, or to the receipts page when the previous page
    // was 0, as on first show. setCurrentIndex re-enters this slot for that page.
    if (index == 0 && sys.licentie(TdmSysteem::Licentie::RekNrLic).trimmed().isEmpty()) {
        messages::show(QStringLiteral("NoRekNrInc"));
        m_pages->setCurrentIndex(m_previousPage == 0 ? 1 : m_previousPage);
        return;
    }
    m_previousPage = index;
    const bool sdd = index == 0;
    // Direct debit writes a file, so the output choice and test page do not apply to it. The list
    // option is disabled only on the invoices page, and browsing is enabled only on the
    // direct-debit page.
    m_screenRB->setEnabled(!sdd);
    m_printerRB->setEnabled(!sdd);
    m_testPageCB->setEnabled(!sdd);
    m_listCB->setEnabled(index != 2);
    m_browsePB->setEnabled(sdd);
    // Leaving the direct-debit page clears the folder, and returning reloads the proposed one, so
    // a browsed folder that was not yet used is lost when switching tabs.
    m_folderSLE->setText(sdd ? collection::directDebitFolder(sys, m_dataRoot) : QString());
    updateOk();
}

void TVerwNotaDlg::chooseMembers()
{
    TdmLeden& leden = m_session.leden();
    auto fields = members::selectieVelden(leden);
    if (!fields) {
        messages::show(fields.error());
        return;
    }
    TGetSelDlg dlg(m_session.systeem().dbleden(), selections::Mode::Leden, *fields,
                   m_session.systeem().systeemvar().readsysbool(QStringLiteral("Diversen"),
                                                                QStringLiteral("UseGroepen")),
                   this);
    if (dlg.exec() != QDialog::Accepted || !dlg.hasChosen())
        return;
    m_members = dlg.chosen();
    // An empty selection name shows as "Alle leden"; OkPBClick uses the same fallback for the
    // request's selection name.
    m_membersFT->setText(m_members.name.isEmpty() ? QStringLiteral("Alle leden") : m_members.name);
}

void TVerwNotaDlg::chooseInvoices()
{
    Database& db = m_session.systeem().dbleden();
    auto fields = selections::fieldsOfRelation(db, QStringLiteral("V_NOTA"));
    if (!fields) {
        messages::show(fields.error());
        return;
    }
    TGetSelDlg dlg(db, selections::Mode::Notas, *fields, false, this);
    if (dlg.exec() != QDialog::Accepted || !dlg.hasChosen())
        return;
    m_invoices = dlg.chosen();
    // As with members, an empty name falls back to "Alle nota's".
    m_invoicesFT->setText(m_invoices->name.isEmpty() ? QStringLiteral("Alle nota's")
                                                     : m_invoices->name);
}

void TVerwNotaDlg::browse()
{
    const QString chosen = QFileDialog::getExistingDirectory(
        this, QStringLiteral("Bestand uitvoeren naar"), m_folderSLE->text());
    if (chosen.isEmpty())
        return;
    // The chosen folder is cleaned and made absolute before the comparison, so the program folder
    // is refused even when written with "." or ".." parts, for example "<program>/sub/..".
    const QString folder = QDir::cleanPath(QDir(chosen).absolutePath());
    if (QDir::cleanPath(folders::programFolder()) == folder) {
        messages::show(QStringLiteral("NoExePath"));
        return;
    }
    // A trailing native separator is appended, so the folder text always ends in one.
    m_folderSLE->setText(folder + QDir::separator());
}

void TVerwNotaDlg::updateOk()
{
    // Printed kinds can always run. Direct debit needs a folder that is not blank; a text of only
    // spaces trims to empty and disables OK.
    m_okPB->setEnabled(kind() != collection::Kind::DirectDebit ||
                       !m_folderSLE->text().trimmed().isEmpty());
}

void TVerwNotaDlg::memoChanged()
{
    QTextDocument* doc = m_memo->document();
    // Lines are counted as text blocks, so pasting 45 lines triggers the message and keeps only
    // the first 40.
    if (doc->blockCount() <= 40)
        return;
    messages::information(QStringLiteral("Notafacturen"),
                          QStringLiteral("Maximum aantal regels is 40."));
    QStringList lines = m_memo->toPlainText().split(u'\n');
    // Without the blocker, setPlainText would emit textChanged and re-enter this slot.
    QSignalBlocker block(m_memo);
    m_memo->setPlainText(lines.mid(0, 40).join(u'\n'));
}

void TVerwNotaDlg::OkPBClick()
{
    const collection::Kind k = kind();
    if (k == collection::Kind::Invoices) {
        // The text is kept for the next run, beside the data.
        if (const Status s =
                collection::writeInvoiceText(m_dataRoot, m_memo->toPlainText().split(u'\n'));
            !s)
            messages::show(s.error());
    }
    Ledger& ledger = m_session.boekhouding().ledger();
    (void)ledger.laadboekhoudinstellingen(); // incomplete settings are refused where they matter
    const bool bookkeeping = m_session.systeem().systeemvar().readsysbool(
        QStringLiteral("Basis"), QStringLiteral("Boekhouding"), true);
    // The note appears only when bookkeeping is on (true when the setting is absent), the kind is
    // invoices, the printer is chosen and no test page is asked for.
    if (bookkeeping && k == collection::Kind::Invoices && m_printerRB->isChecked() &&
        !m_testPageCB->isChecked())
        messages::information(QStringLiteral("Notafacturen"),
                              QStringLiteral("Deze optie heeft geen invloed op de boekhouding.\r"
                                             "De nota's worden pas geboekt als ze worden "
                                             "verwerkt\rbij incasso of kwitanties."));
    // A blank debtors account only triggers a warning; the run still continues.
    if (bookkeeping && ledger.settings().debtors.trimmed().isEmpty())
        messages::show(QStringLiteral("RekNrFout"), QStringLiteral("Debiteuren"));

    // With the test page checked on a printed kind, only the sample rows are output. Nothing is
    // gathered or booked, and the dialog stays open.
    if (k != collection::Kind::DirectDebit && m_testPageCB->isChecked()) {
        (void)runPrinted(collection::testPageRows(), true);
        return;
    }
    if (k == collection::Kind::DirectDebit) {
        // When Boekjaar is unset, the current calendar year is used. A date in any other year asks
        // whether to continue, and declining puts the focus back on the date.
        const int year = m_session.systeem().systeemvar().readsysinteger(
            QStringLiteral("Basis"), QStringLiteral("Boekjaar"), Clock::today().year());
        if (m_dateDE->date().year() != year &&
            !messages::ask(QStringLiteral("Datum valt buiten het huidige boekjaar. Doorgaan"))) {
            m_dateDE->setFocus();
            return;
        }
    }

    collection::GatherRequest request;
    request.kind = k;
    request.members = members::MaakLedenSelectSQL(m_session.systeem().dbleden(), true);
    members::beperk(request.members, m_members);
    request.selectionName =
        m_members.name.isEmpty() ? QStringLiteral("Alle leden") : m_members.name;
    request.invoices = m_invoices;
    // gathered starts as an error so it can be assigned inside the block. The block closes the
    // progress window before any message is shown.
    Result<collection::Gathering> gathered = UserError();
    {
        ProgressWindow progress(this);
        gathered = collection::gather(m_session.systeem().dbleden(),
                                      m_session.systeem().systeemvar(), request, progress);
    }
    if (!gathered) {
        messages::show(gathered.error());
        return;
    }
    // A cancel from the progress window ends the run without a message.
    if (gathered->cancelled)
        return;
    if (gathered->rows.isEmpty()) {
        messages::information(QStringLiteral("Niets gevonden"),
                              QStringLiteral("Geen enkele nota voldoet aan de opgegeven\r"
                                             "selectievoorwaarden.\rHeeft u wel nota's "
                                             "aangemaakt en hierbij\rde juiste betaalperiodes en "
                                             "betaalwijze\raangevinkt?"));
        return;
    }
    QString question = QStringLiteral("Gevonden posten: %1\n\rTotaalbedrag: %2\n\r\n\r")
                           .arg(gathered->rows.size())
                           .arg(gathered->total.toString());
    if (k == collection::Kind::DirectDebit)
        question += QStringLiteral("Let op bovenstaand aantal/bedrag kan afwijken van hetgeen bij "
                                   "de nota aanmaak is getoond. \n\rBij de nota aanmaak kunnen "
                                   "ook kas betalingen zitten of u heeft meerdere keren "
                                   "nota\u2019s aangemaakt. \n\r\n\rWilt u doorgaan ");
    else
        question += QStringLiteral("Wilt u doorgaan");
    if (!messages::ask(question))
        return;

    // The dialog closes after a successful direct debit, and after printed output only when the
    // printer was chosen. A screen preview keeps it open for another run, and any failed step
    // returns without closing.
    bool close = true;
    if (k == collection::Kind::DirectDebit) {
        if (!runDirectDebit(gathered->rows))
            return;
    } else {
        if (!runPrinted(gathered->rows, false))
            return;
        close = m_printerRB->isChecked();
    }
    if (close) {
        messages::information(QStringLiteral("Incasso en kwitanties"),
                              collection::countAndTotal(gathered->rows).replace(u'\n', u'\r'));
        accept();
    }
}

bool TVerwNotaDlg::runDirectDebit(const QList<collection::CollectionRow>& rows)
{
    TdmSysteem& sys = m_session.systeem();
    // No setting yet means a test file, as the settings page shows it.
    const bool production =
        sys.systeemvar().readsysinteger(QStringLiteral("Diversen"),
                                        QStringLiteral("TestProductieInc"), 0) != 0;
    if (!production &&
        !messages::ask(QStringLiteral("Er zal een testbestand worden aangemaakt. Wilt u doorgaan")))
        return false;
    const QString folder = m_folderSLE->text().trimmed();
    (void)sys.systeemvar().write(QStringLiteral("Paden"), QStringLiteral("IncClieop"),
                                 folder); // only what the next run offers
    collection::DirectDebitRequest request;
    request.description = m_descriptionSLE->text();
    request.collectionDate = m_dateDE->date();
    request.folder = folder;
    request.production = production;
    Result<collection::DirectDebitOutcome> out = UserError();
    {
        ProgressWindow progress(this);
        out = collection::collectDirectDebit(sys.systeemvar(), collection::creditor(sys),
                                             m_session.boekhouding().ledger(), rows, request,
                                             progress);
    }
    if (!out) {
        messages::show(out.error());
        return false;
    }
    // No file entries counts as not run: the caller then neither closes the dialog nor shows the
    // summary.
    if (out->file.count == 0)
        return false;
    if (m_listCB->isChecked())
        (void)printProcessingList(rows); // the file is written; a list that fails was told
    return true;
}

bool TVerwNotaDlg::runPrinted(const QList<collection::CollectionRow>& rows, bool testPage)
{
    TdmSysteem& sys = m_session.systeem();
    const QString association = sys.licentie(TdmSysteem::Licentie::Naam);
    // Receipts versus invoice forms is decided by the current tab, not by a parameter.
    const bool receipts = kind() == collection::Kind::Receipts;
    ReportDocument doc;
    if (receipts) {
        // Receipts carry the association name and place from the licence and today's date.
        doc = collection::receiptsDocument(rows, m_reasonSLE->text(), association,
                                           sys.licentie(TdmSysteem::Licentie::Plaats),
                                           Clock::today());
    } else {
        // Building invoice forms reads the member database and can fail, which ends the run with
        // the error shown.
        auto invoices = collection::invoicesDocument(
            sys.dbleden(), rows, m_memo->toPlainText().split(u'\n'), association, Clock::today());
        if (!invoices) {
            messages::show(invoices.error());
            return false;
        }
        doc = std::move(*invoices);
    }
    if (!printDocument(doc, receipts ? QStringLiteral("KWITANTIES") : QStringLiteral("NOTA'S")))
        return false;
    // Only a real receipts run sent to the printer goes on from here. Test pages, invoice forms
    // and screen previews stop, so nothing is booked for them.
    if (testPage || !receipts || !m_printerRB->isChecked())
        return true;
    // Receipts on paper: the processing list, then the invoices counted and booked.
    if (m_listCB->isChecked())
        (void)printProcessingList(rows); // a list that fails was told; the booking goes on
    ProgressWindow progress(this);
    // Receipts are registered with today's date after the list, and a failure here makes the run
    // count as not done.
    if (const Status s = collection::registerReceipts(m_session.boekhouding().ledger(), rows,
                                                      Clock::today(), progress);
        !s) {
        messages::show(s.error());
        return false;
    }
    return true;
}

bool TVerwNotaDlg::printDocument(const ReportDocument& doc, const QString& title)
{
    PrintJob job;
    job.ctitel = title;
    // The printer is used only when chosen and the kind is not direct debit; direct debit always
    // goes to the screen.
    job.nprintmode = m_printerRB->isChecked() && kind() != collection::Kind::DirectDebit
                         ? PrintJob::Output::Printer
                         : PrintJob::Output::Screen;
    QString printer;
    // If preparation returns false, for instance when the print setup is cancelled, nothing is
    // output and false is returned.
    if (!TPrintingDlg::prepare(this, job, printer))
        return false;
    return TPrintingDlg::output(this, doc, job, printer);
}

bool TVerwNotaDlg::printProcessingList(const QList<collection::CollectionRow>& rows)
{
    PrintJob job;
    // The direct-debit list is shown on the screen, while the receipts list goes straight to the
    // printer.
    job.ctitel = kind() == collection::Kind::DirectDebit
                     ? QStringLiteral("VERWERKINGSLIJST SDD")
                     : QStringLiteral("VERWERKINGSLIJST KWITANTIES");
    job.lvakjes = true;
    job.llandscape = true;
    job.nprintmode = kind() == collection::Kind::DirectDebit ? PrintJob::Output::Screen
                                                             : PrintJob::Output::Printer;
    // The count and total form one header text, with '|' in place of its line breaks.
    job.slteksten << collection::countAndTotal(rows).replace(u'\n', u'|');
    TableRecords records = collection::processingRecords(rows);
    return TPrintingDlg::printList(this, job, records);
}
