/*
 * Builds and runs the print dialog for member lists, labels, the changes file, invoices and
 * mandates, and the mode decides which controls are shown, enabled and titled. The constructor
 * lays out the widgets, loads the standard member selection and the layout names, and wires every
 * layout, order and output change to refresh, which keeps the dependent labels and buttons in
 * step. options() reads the controls into a MemberPrintOptions on demand. okPressed hands those
 * options to TPrintingDlg, or for the changes file builds a PrintJob over the records given by
 * setRecords. setSingleMember switches the dialog to printing one member's label on a chosen
 * printer and stores that choice once it has printed.
 */
#include "reports/ui/TPrintDlg.h"

#include "core/MessageService.h"
#include "core/Messages.h"
#include "core/tpclsysteemvar.h"
#include "core/ui/TGetSelDlg.h"
#include "members/Groepen.h"
#include "members/MemberColumns.h"
#include "members/MemberSelect.h"
#include "members/MemberSelections.h"
#include "members/TdmLeden.h"
#include "reports/ListRun.h"
#include "reports/PrinterSetting.h"
#include "reports/ReportRecords.h"
#include "reports/TdmReport.h"
#include "reports/ui/ReportPrinter.h"
#include "reports/ui/TPrintingDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QVBoxLayout>

using reports::LayoutSource;

namespace {

// Picks the window title from the mode. Member lists show whether the history mode is active, and
// labels show whether one member card or a whole selection is printed. A mode outside the switch
// gets an empty title.
QString caption(TPrintDlg::Mode modus, bool enkelLid)
{
    switch (modus) {
    case TPrintDlg::Mode::MemberList:
        return members::historieModus() ? QStringLiteral("Afdrukken ledenlijst (Historie)")
                                        : QStringLiteral("Afdrukken ledenlijst (Actief)");
    case TPrintDlg::Mode::Labels:
        return enkelLid ? QStringLiteral("Afdrukken etiket huidige lidkaart")
                        : QStringLiteral("Afdrukken etiketten");
    case TPrintDlg::Mode::Changes:
        return QStringLiteral("Afdrukken wijzigingenbestand");
    case TPrintDlg::Mode::Invoices:
        return QStringLiteral("Afdrukken nota's");
    case TPrintDlg::Mode::Mandates:
        return QStringLiteral("Afdrukken machtigingsformulieren");
    }
    return {};
}

// Gives the title of the layout group box and the layout combo's accessible name. Member lists and
// the changes file share the list title.
QString groepTitel(TPrintDlg::Mode modus)
{
    switch (modus) {
    case TPrintDlg::Mode::Labels:
        return QStringLiteral("Etiket");
    case TPrintDlg::Mode::Invoices:
        return QStringLiteral("Nota's");
    case TPrintDlg::Mode::Mandates:
        return QStringLiteral("Formulier");
    default:
        return QStringLiteral("Lijst");
    }
}

} // namespace

// Turns a stored layout name into the name shown to the user by trimming, lowercasing and
// capitalising the first character, so "  LEDENLIJST " becomes "Ledenlijst". An empty or all-blank
// name gives an empty string.
QString TPrintDlg::displayName(const QString& layout)
{
    const QString lower = layout.trimmed().toLower();
    return lower.isEmpty() ? lower : lower.at(0).toUpper() + lower.mid(1);
}

TPrintDlg::TPrintDlg(TdmLeden& leden, tpclsysteemvar& settings, Mode modus, QWidget* parent)
    : QDialog(parent), m_members(leden), m_settings(settings), m_mode(modus)
{
    setObjectName(QStringLiteral("TPrintDlg"));
    setWindowTitle(caption(modus, false));
    const bool etiket = modus == Mode::Labels;

    m_selectieGB = new QGroupBox(QStringLiteral("Ledenselectie"), this);
    m_selectieGB->setObjectName(QStringLiteral("SelectieGB"));
    m_selectieFT = new QLabel(m_selectieGB);
    m_selectieFT->setObjectName(QStringLiteral("SelectieFT"));
    m_selectiePB = new QPushButton(QStringLiteral(" ..."), m_selectieGB);
    m_selectiePB->setObjectName(QStringLiteral("SelectiePB"));
    m_selectiePB->setToolTip(QStringLiteral("Een andere ledenselectie kiezen"));
    m_selectiePB->setAccessibleName(QStringLiteral("Selectie kiezen"));
    m_printerCB = new QComboBox(m_selectieGB);
    m_printerCB->setObjectName(QStringLiteral("PrinterCB"));
    // The printer combo shares the selection box with the selection label and button. Only
    // setSingleMember shows it, and that method hides the other two.
    m_printerCB->setVisible(false);
    auto* sl = new QHBoxLayout(m_selectieGB);
    sl->addWidget(m_selectieFT, 1);
    sl->addWidget(m_printerCB, 1);
    sl->addWidget(m_selectiePB);

    m_notaSelectieGB = new QGroupBox(QStringLiteral("Notaselectie"), this);
    m_notaSelectieGB->setObjectName(QStringLiteral("NotaSelectieGB"));
    // The invoice selection box is shown only for invoices. In that mode the layout group is also
    // disabled and fillLayouts loads no layouts.
    m_notaSelectieGB->setVisible(modus == Mode::Invoices);
    (new QHBoxLayout(m_notaSelectieGB))
        ->addWidget(new QLabel(QStringLiteral("Alle nota's"), m_notaSelectieGB));

    m_layoutGB = new QGroupBox(groepTitel(modus), this);
    m_layoutGB->setObjectName(QStringLiteral("LayoutGB"));
    m_layoutCB = new QComboBox(m_layoutGB);
    m_layoutCB->setObjectName(QStringLiteral("LayOutCB"));
    m_layoutCB->setAccessibleName(groepTitel(modus));
    (new QHBoxLayout(m_layoutGB))->addWidget(m_layoutCB);
    m_layoutGB->setEnabled(modus != Mode::Invoices);

    m_vakjesCB = new QCheckBox(etiket ? QStringLiteral("&Kaders ook afdrukken op papier")
                                      : QStringLiteral("Met &vakjes"),
                               this);
    m_vakjesCB->setObjectName(QStringLiteral("VakjesCB"));
    m_proefCB = new QCheckBox(QStringLiteral("P&roefpagina"), this);
    m_proefCB->setObjectName(QStringLiteral("ProefCB"));
    m_proefCB->setChecked(true);
    m_orientationCB = new QCheckBox(QStringLiteral("L&andscape"), this);
    m_orientationCB->setObjectName(QStringLiteral("OrientationCB"));
    // For labels, refresh sets the orientation from the label layout's sheet, so the user cannot
    // change it here.
    m_orientationCB->setEnabled(!etiket);

    m_volgordeRBG = new QGroupBox(QStringLiteral("MemberOrder"), this);
    m_volgordeRBG->setObjectName(QStringLiteral("VolgordeRBG"));
    auto* vl = new QVBoxLayout(m_volgordeRBG);
    const char* orders[] = {"&Naam", "L&idnummer", "Post&code", "&Eigen volgorde"};
    const char* names[] = {"NaamRB", "LidnummerRB", "PostcodeRB", "EigenRB"};
    // The four order buttons are stored in m_volgorde in this order. options() maps a button's
    // position to an order number, so a new button needs a matching entry in that table.
    for (int i = 0; i < 4; ++i) {
        auto* rb = new QRadioButton(QString::fromUtf8(orders[i]), m_volgordeRBG);
        rb->setObjectName(QString::fromLatin1(names[i]));
        vl->addWidget(rb);
        m_volgorde << rb;
    }
    // This is checked before the toggled signals are connected, so it does not trigger refresh.
    m_volgorde.first()->setChecked(true);

    m_uitvoerRBG = new QGroupBox(QStringLiteral("Uitvoer"), this);
    m_uitvoerRBG->setObjectName(QStringLiteral("UitvoerRBG"));
    m_scherm = new QRadioButton(QStringLiteral("&Scherm"), m_uitvoerRBG);
    m_printer = new QRadioButton(QStringLiteral("&Printer"), m_uitvoerRBG);
    m_pdf = new QRadioButton(QStringLiteral("P&DF-bestand"), m_uitvoerRBG);
    m_scherm->setObjectName(QStringLiteral("SchermRB"));
    m_printer->setObjectName(QStringLiteral("PrinterRB"));
    m_pdf->setObjectName(QStringLiteral("PdfRB"));
    m_scherm->setChecked(true);
    m_pdfSLE = new QLineEdit(m_uitvoerRBG);
    m_pdfSLE->setObjectName(QStringLiteral("PdfSLE"));
    m_pdfSLE->setAccessibleName(QStringLiteral("PDF-bestand"));
    m_pdfPB = new QPushButton(QStringLiteral("..."), m_uitvoerRBG);
    m_pdfPB->setObjectName(QStringLiteral("PdfPB"));
    m_pdfPB->setToolTip(QStringLiteral("Het PDF-bestand kiezen"));
    m_pdfPB->setAccessibleName(QStringLiteral("PDF-bestand kiezen"));
    auto* ul = new QGridLayout(m_uitvoerRBG);
    ul->addWidget(m_scherm, 0, 0, 1, 2);
    ul->addWidget(m_printer, 1, 0, 1, 2);
    ul->addWidget(m_pdf, 2, 0, 1, 2);
    ul->addWidget(m_pdfSLE, 3, 0);
    ul->addWidget(m_pdfPB, 3, 1);
    m_pdfSLE->setMinimumWidth(220);

    m_paginaSprongCB = new QCheckBox(QStringLiteral("Pa&gina-sprong bij veranderen"), this);
    m_paginaSprongCB->setObjectName(QStringLiteral("PaginaSprongCB"));
    m_paginaSprongFT = new QLabel(this);
    m_paginaSprongFT->setObjectName(QStringLiteral("PaginaSprongFT"));
    // The page break on the order's first field exists only for member lists, and options()
    // ignores the box in every other mode.
    m_paginaSprongCB->setVisible(modus == Mode::MemberList);
    m_paginaSprongFT->setVisible(modus == Mode::MemberList);

    m_ok = new QPushButton(QStringLiteral("&OK"), this);
    m_ok->setObjectName(QStringLiteral("OkPB"));
    m_ok->setDefault(true);
    auto* close = new QPushButton(QStringLiteral("S&luiten"), this);
    close->setObjectName(QStringLiteral("SluitenPB"));
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(m_ok, QDialogButtonBox::AcceptRole);
    buttons->addButton(close, QDialogButtonBox::RejectRole);

    auto* left = new QVBoxLayout;
    left->addWidget(m_selectieGB);
    left->addWidget(m_notaSelectieGB);
    left->addWidget(m_layoutGB);
    left->addWidget(m_vakjesCB);
    left->addWidget(m_proefCB);
    left->addWidget(m_orientationCB);
    auto* sprong = new QHBoxLayout;
    sprong->addWidget(m_paginaSprongCB);
    sprong->addWidget(m_paginaSprongFT);
    sprong->addStretch();
    left->addLayout(sprong);
    left->addStretch();
    auto* right = new QVBoxLayout;
    right->addWidget(m_volgordeRBG);
    right->addWidget(m_uitvoerRBG);
    right->addStretch();
    auto* columns = new QHBoxLayout;
    columns->addLayout(left, 3);
    columns->addLayout(right, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(columns);
    layout->addWidget(buttons);

    // These connections are made before fillLayouts fills the combo, so adding the first layout
    // already calls refresh. Changing an order or output radio fires toggled on both the old and
    // the new button, so refresh runs twice. That is harmless because refresh only reads the
    // current state.
    connect(m_selectiePB, &QPushButton::clicked, this, &TPrintDlg::chooseSelection);
    connect(m_pdfPB, &QPushButton::clicked, this, &TPrintDlg::choosePdf);
    connect(m_layoutCB, &QComboBox::currentIndexChanged, this, &TPrintDlg::refresh);
    for (QRadioButton* rb : m_volgorde)
        connect(rb, &QRadioButton::toggled, this, &TPrintDlg::refresh);
    for (QRadioButton* rb : {m_scherm, m_printer, m_pdf})
        connect(rb, &QRadioButton::toggled, this, &TPrintDlg::refresh);
    // OK goes to okPressed rather than to accept, so a normal print leaves the dialog open. Only
    // invoices, mandates and single-member labels close it.
    connect(m_ok, &QPushButton::clicked, this, &TPrintDlg::okPressed);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    // Starts from the standard member selection when both the selection fields and that selection
    // can be read. Otherwise m_selection keeps its default value and its name is shown as it is.
    if (auto fields = members::selectieVelden(m_members); fields) {
        if (auto standard =
                selections::standard(m_members.database(), selections::standardSelection, *fields))
            m_selection = *standard;
    }
    m_selectieFT->setText(m_selection.name);
    fillLayouts();
    // This call is needed when there are no layouts: no index change fires then, and OK must still
    // be disabled.
    refresh();
}

// Reloads the layout names for the mode: labels come from the label table and the other modes from
// the list table. m_layouts keeps the stored names at the same indexes as the combo, which shows
// them through displayName, and options() maps the combo index back through it. On a read error
// the message is shown and both stay empty, which leaves OK disabled except for invoices.
void TPrintDlg::fillLayouts()
{
    m_layoutCB->clear();
    m_layouts.clear();
    if (m_mode == Mode::Invoices)
        return;
    const LayoutSource source =
        m_mode == Mode::Labels ? LayoutSource::Etiketten : LayoutSource::Lijsten;
    auto names = reports::layoutNames(m_members.database(), source);
    if (!names) {
        messages::show(names.error());
        return;
    }
    m_layouts = *names;
    for (const QString& n : m_layouts)
        m_layoutCB->addItem(displayName(n));
}

// Replaces the member selection and its shown name. refresh then updates the page-break label,
// because a group selection changes that label.
void TPrintDlg::setSelection(const selections::Chosen& chosen)
{
    m_selection = chosen;
    m_selectieFT->setText(chosen.name);
    refresh();
}

// Turns the dialog into printing the label of one member card. The printer is chosen in this
// order: the one saved with the last direct label, else the last printer whose uppercased name
// contains one of the three label keywords, else the system default, else the first printer in the
// list. The saved layout and boxes setting are restored, the proof page and the order are switched
// off, and output is set to the printer.
void TPrintDlg::setSingleMember(qint32 recordId)
{
    m_singleMember = recordId;
    setWindowTitle(caption(m_mode, true));
    m_selectieGB->setTitle(QStringLiteral("Printer"));
    m_selectieFT->setVisible(false);
    m_selectiePB->setVisible(false);
    m_printerCB->setVisible(true);
    const QStringList printers = reportprinter::printers();
    m_printerCB->addItems(printers);
    const reports::DirectLabel vorige = reports::readDirectLabel(m_settings);
    int index = int(printers.indexOf(vorige.printer));
    if (index < 0)
        for (int i = 0; i < printers.size(); ++i) {
            const QString up = printers[i].toUpper();
            if (up.contains(QLatin1String("LABEL")) || up.contains(QLatin1String("ETIKET")) ||
                up.contains(QLatin1String("DYMO")))
                index = i;
        }
    if (index < 0)
        index = int(printers.indexOf(reportprinter::defaultPrinter()));
    // max falls back to the first printer when no rule found a match.
    m_printerCB->setCurrentIndex(std::max(0, index));
    // The saved layout is trimmed and uppercased and must then equal a stored name exactly.
    // Otherwise the combo keeps its current layout.
    if (const qsizetype l = m_layouts.indexOf(vorige.layout.trimmed().toUpper()); l >= 0)
        m_layoutCB->setCurrentIndex(int(l));
    m_vakjesCB->setChecked(vorige.boxes);
    m_proefCB->setChecked(false);
    m_proefCB->setEnabled(false);
    m_volgordeRBG->setEnabled(false);
    m_printer->setChecked(true);
    // Without any printer here the label can still be saved as a PDF file.
    m_uitvoerRBG->setEnabled(printers.isEmpty());
    if (printers.isEmpty())
        m_pdf->setChecked(true);
    refresh();
}

// Gives the shown name of a member field for the page-break label. It looks up the field
// definition's label by the trimmed, uppercased name. When there is no definition or its label is
// empty, it returns the trimmed field name itself.
QString TPrintDlg::fieldLabel(const QString& field) const
{
    if (auto def = members::memberFieldDef(field.trimmed().toUpper()); def && !def->label.isEmpty())
        return def->label;
    return field.trimmed();
}

// Keeps the dependent controls in step with the current choices. It is called on every layout,
// order or output change.
void TPrintDlg::refresh()
{
    // For labels, the orientation box follows the chosen layout, and the first row's sheet decides
    // landscape. A layout without rows or a read error leaves the box as it was.
    if (m_mode == Mode::Labels && m_layoutCB->currentIndex() >= 0) {
        auto rows = reports::layoutRows(m_members.database(), LayoutSource::Etiketten,
                                        m_layouts.value(m_layoutCB->currentIndex()));
        if (rows && !rows->isEmpty())
            m_orientationCB->setChecked(rows->first().sheet.landscape);
    }
    const int norder = options().norder;
    // The page-break label names the first field of the current order's field list, split on ';'.
    // With the fields "POSTCODE;NAAM" it shows "van " followed by the label of POSTCODE. A group
    // selection shows "van Groep" instead, because options() then prints by group when the page
    // break is on.
    const QString first = reports::memberOrder(norder, m_settings).fields.section(u';', 0, 0);
    m_paginaSprongFT->setText(QStringLiteral("van ") + (reports::isGroupSelection(m_selection)
                                                            ? QStringLiteral("Groep")
                                                            : fieldLabel(first)));
    m_pdfSLE->setEnabled(m_pdf->isChecked());
    m_pdfPB->setEnabled(m_pdf->isChecked());
    // OK needs a layout, except for invoices, which have none.
    m_ok->setEnabled(m_mode == Mode::Invoices || m_layoutCB->count() > 0);
}

// Reads every control into the options that OK would print. It changes nothing, and refresh and
// choosePdf call it as well.
reports::MemberPrintOptions TPrintDlg::options() const
{
    reports::MemberPrintOptions o;
    o.kind = m_mode == Mode::Labels ? reports::MemberPrintOptions::Kind::Labels
                                    : reports::MemberPrintOptions::Kind::List;
    o.layout = m_layouts.value(m_layoutCB->currentIndex());
    o.selection = m_selection;
    // Maps each button's position to an order number: Naam gives 1, Lidnummer 3, Postcode 2 and
    // Eigen volgorde 4. So checking Postcode, at index 2, gives norder 2.
    static const int norders[] = {1, 3, 2, 4};
    for (int i = 0; i < m_volgorde.size(); ++i)
        if (m_volgorde[i]->isChecked())
            o.norder = norders[i];
    // The page break applies only to member lists, and together with a group selection it turns
    // the run into a group print.
    o.pageBreak = m_mode == Mode::MemberList && m_paginaSprongCB->isChecked();
    if (o.pageBreak && reports::isGroupSelection(m_selection))
        o.kind = reports::MemberPrintOptions::Kind::Groups;
    o.boxes = m_vakjesCB->isChecked();
    o.proofPage = m_proefCB->isChecked();
    o.landscape = m_orientationCB->isChecked();
    // The PDF path is passed along even when another output is chosen.
    o.output = m_scherm->isChecked()    ? PrintJob::Output::Screen
               : m_printer->isChecked() ? PrintJob::Output::Printer
                                        : PrintJob::Output::Pdf;
    o.pdf = m_pdfSLE->text().trimmed();
    // The printer combo's choice is passed only for a single member. When options.printer is
    // empty, prepare in TPrintingDlg uses the program's printer.
    o.recordId = m_singleMember;
    if (m_singleMember)
        o.printer = m_printerCB->currentText();
    return o;
}

// Opens the selection chooser with the member selection fields. If those fields cannot be read,
// the error is shown and no chooser opens. If the check for groups fails, the chooser is told
// there are no groups. Only an accepted dialog with an actual choice replaces the selection.
void TPrintDlg::chooseSelection()
{
    auto fields = members::selectieVelden(m_members);
    if (!fields) {
        messages::show(fields.error());
        return;
    }
    auto groups = members::zijnErGroepen(m_members.database());
    TGetSelDlg dlg(m_members.database(), selections::Mode::Leden, *fields, groups.valueOr(false),
                   this);
    if (dlg.exec() == QDialog::Accepted && dlg.hasChosen())
        setSelection(dlg.chosen());
}

// Asks for the PDF path. It starts from the typed path or, when that is blank, from the documents
// folder (or the home folder if that is unknown) plus the layout's shown name, such as
// Ledenlijst.pdf. Cancelling leaves the field unchanged. A chosen name without ".pdf" in any case
// gets it appended, so "lijst" becomes "lijst.pdf" while "LIJST.PDF" stays as it is.
void TPrintDlg::choosePdf()
{
    QString start = m_pdfSLE->text().trimmed();
    if (start.isEmpty()) {
        const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        start = QDir(docs.isEmpty() ? QDir::homePath() : docs)
                    .filePath(displayName(options().layout) + QStringLiteral(".pdf"));
    }
    const QString path = MessageService::instance().chooseSaveFile(
        QStringLiteral("PDF-bestand opslaan"), start, QStringLiteral("PDF-bestanden (*.pdf)"));
    if (path.isEmpty())
        return;
    m_pdfSLE->setText(path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive)
                          ? path
                          : path + QStringLiteral(".pdf"));
}

// Runs one print from the current options and normally leaves the dialog open for another run.
void TPrintDlg::okPressed()
{
    // These two modes print nothing here; OK only closes the dialog with Accepted.
    if (m_mode == Mode::Invoices || m_mode == Mode::Mandates) {
        accept();
        return;
    }
    reports::MemberPrintOptions o = options();
    // Without a layout nothing happens; refresh normally keeps OK disabled in that case.
    if (o.layout.isEmpty())
        return;
    // An order warning is shown for information only, and printing goes on.
    if (const reports::MemberOrder v = reports::memberOrder(o.norder, m_settings);
        !v.warning.isEmpty())
        messages::information(QStringLiteral("MemberOrder"), v.warning);
    // PDF output without a path asks for one first, and cancelling the file dialog stops the
    // print.
    if (o.output == PrintJob::Output::Pdf && o.pdf.isEmpty()) {
        choosePdf();
        o.pdf = m_pdfSLE->text().trimmed();
        if (o.pdf.isEmpty())
            return;
    }
    bool printed = false;
    // The changes file prints its own records through the list renderer. It needs setRecords first
    // and does nothing without them. The PrintJob is filled here from the options, with the
    // order's field string as the sort order.
    if (m_mode == Mode::Changes) {
        if (!m_records)
            return;
        PrintJob job;
        job.ctitel = o.layout;
        job.oreporttable = LayoutSource::Lijsten;
        job.lvakjes = o.boxes;
        job.lproefpag = o.proofPage;
        job.llandscape = o.landscape;
        job.nprintmode = o.output;
        job.pdfPath = o.pdf;
        job.cvolgorde = reports::memberOrder(o.norder, m_settings).fields;
        printed = TPrintingDlg::printList(this, job, *m_records);
    } else {
        printed = TPrintingDlg::printMembers(this, o);
    }
    // A single-member label closes the dialog whether or not it printed. Printer, layout and boxes
    // are stored only after a successful print, for the next setSingleMember, and a failure to
    // store them is ignored.
    if (m_singleMember) {
        if (printed)
            (void)reports::saveDirectLabel(m_settings, {o.printer, o.layout, o.boxes});
        accept();
    }
}
