/*
 * Implements one dialog that serves nine member actions, chosen by Mode. The constructor builds a
 * member-selection box, exactly one mode-specific page inside the stacked widget, and the
 * OK/Annuleren row. It then loads the standard selections and calls updateOk to set the buttons.
 * OK goes to okPressed, which calls one run* method per mode. Each run* method checks its input,
 * usually asks for confirmation, and runs a members or ledger operation under a wait cursor with
 * the shared progress window. It then reports counts, and its result decides whether the dialog
 * closes. updateOk and setInvoiceSelection test m_ok, m_naar and m_notaselectieLabel before use,
 * because those widgets exist only once their part of the dialog has been built.
 */
#include "members/ui/TSelOptDlg.h"

#include "app/ui/ProgressWindow.h"
#include "bookkeeping/LedgerAccounts.h"
#include "core/Clock.h"
#include "core/Formats.h"
#include "core/MessageService.h"
#include "core/Messages.h"
#include "core/tpclsysteemvar.h"
#include "core/ui/TGetSelDlg.h"
#include "members/ExportWriter.h"
#include "members/Groepen.h"
#include "members/MemberExport.h"
#include "members/MemberSelections.h"
#include "members/MemberSheetReader.h"
#include "members/TdmLeden.h"
#include "members/ui/TDatumEdit.h"
#include "spreadsheet/XlsReader.h"
#include "spreadsheet/XlsWorkbook.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Gives the bulk operations the shared progress window when one exists. Otherwise it falls back to
// Progress::none(), so callers can always pass a reference.
Progress& progressWindow()
{
    ProgressWindow* window = ProgressWindow::shared();
    return window ? static_cast<Progress&>(*window) : Progress::none();
}

// Supplies the window title for each mode. For soExportBoekhouding the constructor builds its own
// title from the ledger kind instead, so that caption is used only through this switch.
QString captionOf(TSelOptDlg::Mode mode)
{
    switch (mode) {
    case TSelOptDlg::Mode::somerken:
        return QStringLiteral("Merken");
    case TSelOptDlg::Mode::sotellen:
        return QStringLiteral("Tellen");
    case TSelOptDlg::Mode::soexporteren:
        return QStringLiteral("Exporteren Leden");
    case TSelOptDlg::Mode::soopzeggenoverzetten:
        return QStringLiteral("Opzeggen/Overzetten");
    case TSelOptDlg::Mode::socollectiefwijzigen:
        return QStringLiteral("Collectief wijzigen");
    case TSelOptDlg::Mode::sogroepssamenstelling:
        return QStringLiteral("Groepssamenstelling");
    case TSelOptDlg::Mode::soExportNotas:
        return QStringLiteral("Exporteren Nota's");
    case TSelOptDlg::Mode::soimporteren:
        return QStringLiteral("Importeren");
    case TSelOptDlg::Mode::soExportBoekhouding:
        return QStringLiteral("Exporteren");
    }
    return {};
}

// Creates a radio button and registers it in the group under the given id. checkedId() later
// returns that id, and the run* methods and kFormats use it as an index.
QRadioButton* radio(const char* text, const char* name, QButtonGroup* group, int id,
                    QWidget* parent)
{
    auto* b = new QRadioButton(QString::fromUtf8(text), parent);
    b->setObjectName(QString::fromLatin1(name));
    group->addButton(b, id);
    return b;
}

// These two arrays are parallel: the format radio button with id i shows kFormatNames[i] and
// stands for kFormats[i]. Both must keep the same order and length, which is the 4 used by
// buildFormatAndFile.
const char* const kFormatNames[] = {"XML", "CSV", "ASCII", "XLS"};
const dataexport::Format kFormats[] = {dataexport::Format::Xml, dataexport::Format::Csv,
                                       dataexport::Format::Fixed, dataexport::Format::Xls};

} // namespace

TSelOptDlg::TSelOptDlg(TdmLeden& leden, tpclsysteemvar& settings, Mode mode, QWidget* parent,
                       ledgerexport::Kind ledgerKind)
    : QDialog(parent), m_leden(leden), m_settings(settings), m_mode(mode), m_ledgerKind(ledgerKind)
{
    setObjectName(QStringLiteral("SelOptDlg"));
    setWindowTitle(mode == Mode::soExportBoekhouding
                       ? QStringLiteral("Exporteren van ") + ledgerexport::title(ledgerKind)
                       : captionOf(mode));

    auto* selectie = new QGroupBox(QStringLiteral("Ledenselectie"), this);
    selectie->setObjectName(QStringLiteral("gbLedenselectie"));
    m_selectieLabel = new QLabel(selectie);
    m_selectieLabel->setObjectName(QStringLiteral("lblSelectie"));
    m_selectieKnop = new QPushButton(QStringLiteral(" ..."), selectie);
    m_selectieKnop->setObjectName(QStringLiteral("btnSelectie"));
    m_selectieKnop->setToolTip(QStringLiteral("Een andere ledenselectie kiezen"));
    auto* sl = new QHBoxLayout(selectie);
    sl->addWidget(m_selectieLabel, 1);
    sl->addWidget(m_selectieKnop);
    // Importing and ledger export do not work on a member selection, so the selection box stays
    // hidden in those modes. m_selection is still filled by the constructor.
    selectie->setVisible(mode != Mode::soimporteren && mode != Mode::soExportBoekhouding);

    m_pages = new QStackedWidget(this);
    QWidget* page = nullptr;
    // Exactly one page is built per mode. Counting needs no options, so it gets an empty widget.
    // Each builder creates only the member widgets its mode uses.
    switch (mode) {
    case Mode::somerken:
        page = buildMarkPage();
        break;
    case Mode::sotellen:
        page = new QWidget(this);
        break;
    case Mode::soopzeggenoverzetten:
        page = buildCancelPage();
        break;
    case Mode::soexporteren:
    case Mode::soExportNotas:
        page = buildExportPage(mode == Mode::soExportNotas);
        break;
    case Mode::socollectiefwijzigen:
        page = buildChangePage();
        break;
    case Mode::sogroepssamenstelling:
        page = buildGroupsPage();
        break;
    case Mode::soimporteren:
        page = buildImportPage();
        break;
    case Mode::soExportBoekhouding:
        page = buildLedgerPage();
        break;
    }
    m_pages->addWidget(page);

    m_ok = new QPushButton(QStringLiteral("&OK"), this);
    m_ok->setObjectName(QStringLiteral("btnOK"));
    m_ok->setDefault(true);
    m_annuleren = new QPushButton(QStringLiteral("&Annuleren"), this);
    m_annuleren->setObjectName(QStringLiteral("btnAnnuleren"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_annuleren);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(selectie);
    layout->addWidget(m_pages, 1);
    layout->addLayout(buttons);

    connect(m_selectieKnop, &QPushButton::clicked, this, &TSelOptDlg::chooseSelection);
    connect(m_ok, &QPushButton::clicked, this, &TSelOptDlg::okPressed);
    connect(m_annuleren, &QPushButton::clicked, this, &QDialog::reject);

    // The stored selections "Alle leden" and "Alle nota's".
    if (auto fields = members::selectieVelden(m_leden))
        if (auto chosen = selections::standard(m_leden.database(), 1, *fields))
            setSelection(*chosen);
    // Only the invoice export has a second, invoice selection. Its label exists only because
    // buildExportPage(true) created it.
    if (mode == Mode::soExportNotas)
        if (auto fields =
                selections::fieldsOfRelation(m_leden.database(), QStringLiteral("V_NOTA")))
            if (auto chosen = selections::standard(m_leden.database(), 2, *fields))
                setInvoiceSelection(*chosen);
    // Called last because the page builders run before m_ok exists. Their own updateOk calls
    // therefore skip the OK button, and only this call gives it its first state.
    updateOk();
}

int TSelOptDlg::helpContext() const
{
    switch (m_mode) {
    case Mode::somerken:
        return 548;
    case Mode::sotellen:
        return 549;
    case Mode::soexporteren:
        return 420;
    case Mode::soopzeggenoverzetten:
        return 550;
    case Mode::socollectiefwijzigen:
        return 552;
    case Mode::sogroepssamenstelling:
        return 553;
    case Mode::soExportNotas:
        return 703;
    case Mode::soimporteren:
        return 700;
    case Mode::soExportBoekhouding:
        return 551;
    }
    return 0;
}

void TSelOptDlg::setSelection(const selections::Chosen& chosen)
{
    m_selection = chosen;
    m_selectieLabel->setText(chosen.name);
}

// The label is present only on the invoice export page. In every other mode only the stored
// selection changes.
void TSelOptDlg::setInvoiceSelection(const selections::Chosen& chosen)
{
    m_invoiceSelection = chosen;
    if (m_notaselectieLabel)
        m_notaselectieLabel->setText(chosen.name);
}

// The button ids 0, 1 and 2 are cast straight to members::bulk::MarkMode in runMark, so their
// order must match that enum. Vervangen (id 0) starts checked.
QWidget* TSelOptDlg::buildMarkPage()
{
    auto* page = new QGroupBox(QStringLiteral("Merktekens"), this);
    page->setObjectName(QStringLiteral("rgMerktekens"));
    m_merktekens = new QButtonGroup(page);
    auto* l = new QVBoxLayout(page);
    l->addWidget(radio("&Vervangen", "rbVervangen", m_merktekens, 0, page));
    l->addWidget(radio("&Toevoegen", "rbToevoegen", m_merktekens, 1, page));
    l->addWidget(radio("Ver&wijderen", "rbVerwijderen", m_merktekens, 2, page));
    m_merktekens->button(0)->setChecked(true);
    return page;
}

QWidget* TSelOptDlg::buildCancelPage()
{
    auto* page = new QWidget(this);
    auto* text = new QLabel(
        QStringLiteral("Alleen leden met een openstaand bedrag gelijk aan nul zullen worden "
                       "overgezet"),
        page);
    text->setWordWrap(true);
    auto* datum = new QGroupBox(QStringLiteral("Te gebruiken opzegdatum"), page);
    m_opzegdatum = new TDatumEdit(datum);
    m_opzegdatum->setObjectName(QStringLiteral("edtOpzegdatum"));
    // The cancellation date starts at today's date. runCancel rejects it if the user empties or
    // breaks it.
    m_opzegdatum->setWaarde(Clock::today());
    (new QHBoxLayout(datum))->addWidget(m_opzegdatum);
    auto* opties = new QGroupBox(QStringLiteral("Opties"), page);
    auto* group = new QButtonGroup(opties);
    m_opzeggen = radio("Opzeggen", "rbOpzeggen", group, 0, opties);
    m_opzeggen->setToolTip(
        QStringLiteral("Het veld 'opzegdatum' zal worden gevuld met een op te geven datum"));
    m_naarHistorie = radio("Opzeggen en Naar historie", "rbNaarHistorie", group, 1, opties);
    m_naarHistorie->setToolTip(
        QStringLiteral("Er zal een kopie van de records worden overgezet naar een ander bestand"));
    m_opzeggen->setChecked(true);
    auto* ol = new QVBoxLayout(opties);
    ol->addWidget(m_opzeggen);
    ol->addWidget(m_naarHistorie);
    // Choosing either option moves the focus to the date, which both options need.
    connect(group, &QButtonGroup::idClicked, this,
            [this] { m_opzegdatum->lineEdit()->setFocus(); });
    auto* l = new QVBoxLayout(page);
    l->addWidget(text);
    l->addWidget(datum);
    l->addWidget(opties);
    l->addStretch();
    return page;
}

QWidget* TSelOptDlg::buildExportPage(bool invoices)
{
    auto* page = new QWidget(this);
    QLayout* top = buildFormatAndFile(page);

    m_beschikbaar = new QListWidget(page);
    m_beschikbaar->setObjectName(QStringLiteral("lbBeschikbaar"));
    m_exportvelden = new QListWidget(page);
    m_exportvelden->setObjectName(QStringLiteral("lbExportvelden"));
    // Extended selection lets one click on > or < move several fields at once.
    for (QListWidget* l : {m_beschikbaar, m_exportvelden})
        l->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // If the exportable labels cannot be read, the available list stays empty. The >, >> and OK
    // buttons then stay disabled through updateOk.
    if (auto labels = members::exportableLabels(m_leden))
        m_beschikbaar->addItems(*labels);
    m_naar = new QPushButton(QStringLiteral(">"), page);
    m_naar->setObjectName(QStringLiteral("btnNaar"));
    m_allesNaar = new QPushButton(QStringLiteral(">>"), page);
    m_allesNaar->setObjectName(QStringLiteral("btnAllesNaar"));
    m_terug = new QPushButton(QStringLiteral("<"), page);
    m_terug->setObjectName(QStringLiteral("btnTerug"));
    m_allesTerug = new QPushButton(QStringLiteral("<<"), page);
    m_allesTerug->setObjectName(QStringLiteral("btnAllesTerug"));
    auto* knoppen = new QVBoxLayout;
    knoppen->addStretch();
    for (QPushButton* b : {m_naar, m_allesNaar, m_terug, m_allesTerug})
        knoppen->addWidget(b);
    knoppen->addStretch();
    auto* lijsten = new QGridLayout;
    lijsten->addWidget(new QLabel(QStringLiteral("Beschikbare velden"), page), 0, 0);
    lijsten->addWidget(new QLabel(QStringLiteral("Exportvelden"), page), 0, 2);
    lijsten->addWidget(m_beschikbaar, 1, 0);
    lijsten->addLayout(knoppen, 1, 1);
    lijsten->addWidget(m_exportvelden, 1, 2);

    auto* l = new QVBoxLayout(page);
    l->addLayout(top);
    if (invoices) {
        auto* nota = new QGroupBox(QStringLiteral("Notaselectie"), page);
        m_notaselectieLabel = new QLabel(nota);
        m_notaselectieLabel->setObjectName(QStringLiteral("lblNotaselectie"));
        auto* knop = new QPushButton(QStringLiteral(" ..."), nota);
        knop->setObjectName(QStringLiteral("btnNotaselectie"));
        knop->setToolTip(QStringLiteral("Een andere notaselectie kiezen"));
        auto* nl = new QHBoxLayout(nota);
        nl->addWidget(m_notaselectieLabel, 1);
        nl->addWidget(knop);
        connect(knop, &QPushButton::clicked, this, &TSelOptDlg::chooseInvoiceSelection);
        l->addWidget(nota);
    }
    l->addLayout(lijsten, 1);

    connect(m_naar, &QPushButton::clicked, this,
            [this] { moveFields(m_beschikbaar, m_exportvelden, false); });
    connect(m_allesNaar, &QPushButton::clicked, this,
            [this] { moveFields(m_beschikbaar, m_exportvelden, true); });
    connect(m_terug, &QPushButton::clicked, this,
            [this] { moveFields(m_exportvelden, m_beschikbaar, false); });
    connect(m_allesTerug, &QPushButton::clicked, this,
            [this] { moveFields(m_exportvelden, m_beschikbaar, true); });
    connect(m_beschikbaar, &QListWidget::itemDoubleClicked, this,
            [this] { moveFields(m_beschikbaar, m_exportvelden, false); });
    connect(m_exportvelden, &QListWidget::itemDoubleClicked, this,
            [this] { moveFields(m_exportvelden, m_beschikbaar, false); });
    // The export page resizes the whole dialog while the page is being built, before the dialog is
    // shown.
    resize(720, 520);
    return page;
}

// Builds the format choice and file name box that the member, invoice and ledger export pages
// share. It sets m_formaat and m_exportBestand, so only one page per dialog may call it.
QLayout* TSelOptDlg::buildFormatAndFile(QWidget* page)
{
    auto* formaat = new QGroupBox(QStringLiteral("Bestandsformaat"), page);
    formaat->setObjectName(QStringLiteral("rgFormaat"));
    m_formaat = new QButtonGroup(formaat);
    auto* fl = new QHBoxLayout(formaat);
    // The object names are made from the format names, for example "rb" plus "CSV" gives "rbCSV".
    for (int i = 0; i < 4; ++i)
        fl->addWidget(radio(kFormatNames[i], (QByteArray("rb") + kFormatNames[i]).constData(),
                            m_formaat, i, formaat));
    // CSV (id 1) is the default format.
    m_formaat->button(1)->setChecked(true);

    auto* bestand = new QGroupBox(QStringLiteral("Bestandsnaam"), page);
    m_exportBestand = new QLineEdit(bestand);
    m_exportBestand->setObjectName(QStringLiteral("edtBestand"));
    auto* kies = new QToolButton(bestand);
    kies->setObjectName(QStringLiteral("btnBestand"));
    kies->setText(QStringLiteral(" ..."));
    auto* bl = new QHBoxLayout(bestand);
    bl->addWidget(m_exportBestand, 1);
    bl->addWidget(kies);

    connect(kies, &QToolButton::clicked, this, &TSelOptDlg::chooseExportFile);
    // Typing a file name re-runs updateOk, because every export mode needs a non-empty name before
    // OK is enabled.
    connect(m_exportBestand, &QLineEdit::textChanged, this, &TSelOptDlg::updateOk);
    connect(m_formaat, &QButtonGroup::idClicked, this, &TSelOptDlg::formatChanged);
    auto* top = new QHBoxLayout;
    top->addWidget(formaat);
    top->addWidget(bestand, 1);
    return top;
}

QWidget* TSelOptDlg::buildLedgerPage()
{
    auto* page = new QWidget(this);
    auto* l = new QVBoxLayout(page);
    l->addLayout(buildFormatAndFile(page));
    // Only the ledger-mutation kind asks for a period and an account range. runLedgerExport tells
    // this case apart by whether m_vanDatum was created.
    if (m_ledgerKind == ledgerexport::Kind::Grootboekmutaties) {
        auto* periode = new QGroupBox(QStringLiteral("Periode en rekeningen"), page);
        periode->setObjectName(QStringLiteral("gbPeriode"));
        m_vanDatum = new TDatumEdit(periode);
        m_vanDatum->setObjectName(QStringLiteral("edtBegindatum"));
        m_totDatum = new TDatumEdit(periode);
        m_totDatum->setObjectName(QStringLiteral("edtEinddatum"));
        // The bookkeeping year, or else this calendar year.
        const int year = m_settings.readsysinteger(
            QStringLiteral("Basis"), QStringLiteral("Boekjaar"), Clock::today().year());
        // The default period covers the whole year read from the settings, from 1 January to 31
        // December.
        m_vanDatum->setWaarde(QDate(year, 1, 1));
        m_totDatum->setWaarde(QDate(year, 12, 31));
        m_vanRekening = new QComboBox(periode);
        m_vanRekening->setObjectName(QStringLiteral("cbVanRekening"));
        m_totRekening = new QComboBox(periode);
        m_totRekening->setObjectName(QStringLiteral("cbTotRekening"));
        // Both combos get the same accounts, with the account number as item data. runLedgerExport
        // reads that number rather than the shown text.
        if (auto accounts = ledger::accounts(m_leden.database()))
            for (const ledger::AccountItem& a : *accounts)
                for (QComboBox* c : {m_vanRekening, m_totRekening})
                    c->addItem(a.text(), a.number);
        // The range starts as all accounts: the first item in "van" and the last in "tot". With no
        // accounts both indexes become -1, since count() - 1 is -1.
        m_vanRekening->setCurrentIndex(m_vanRekening->count() > 0 ? 0 : -1);
        m_totRekening->setCurrentIndex(m_totRekening->count() - 1);
        auto* g = new QGridLayout(periode);
        // Adds a label with its buddy on the next column, so the & mnemonic in the label focuses
        // the field. Columns 1 and 3, which hold the fields, take the extra width.
        const auto label = [&](const char* text, QWidget* buddy, int row, int column) {
            auto* t = new QLabel(QString::fromUtf8(text), periode);
            t->setBuddy(buddy);
            g->addWidget(t, row, column);
            g->addWidget(buddy, row, column + 1);
        };
        label("&Begindatum:", m_vanDatum, 0, 0);
        label("&Einddatum:", m_totDatum, 0, 2);
        label("&Van rekening:", m_vanRekening, 1, 0);
        label("&Tot en met rekening:", m_totRekening, 1, 2);
        g->setColumnStretch(1, 1);
        g->setColumnStretch(3, 1);
        l->addWidget(periode);
    }
    l->addStretch();
    return page;
}

QWidget* TSelOptDlg::buildGroupsPage()
{
    auto* page = new QWidget(this);
    auto* groep = new QLabel(QStringLiteral("&Groep:"), page);
    m_groepen = new QComboBox(page);
    m_groepen->setObjectName(QStringLiteral("GroepenCB"));
    groep->setBuddy(m_groepen);
    // The combo shows the trimmed code but keeps the untrimmed code as item data. runGroups passes
    // that data to the group operation.
    if (auto groups = members::groepen(m_leden.database()))
        for (const members::Groep& g : *groups)
            m_groepen->addItem(g.code.trimmed(), g.code);
    auto* actie = new QGroupBox(QStringLiteral("Actie"), page);
    actie->setObjectName(QStringLiteral("GroepenRBG"));
    m_groepsactie = new QButtonGroup(actie);
    auto* al = new QVBoxLayout(actie);
    al->addWidget(radio("&Indelen bij de groep", "rbIndelen", m_groepsactie, 0, actie));
    al->addWidget(radio("&Verwijderen uit de groep", "rbVerwijderen", m_groepsactie, 1, actie));
    al->addWidget(
        radio("&Uit alle groepen verwijderen", "rbUitAlleGroepen", m_groepsactie, 2, actie));
    m_groepsactie->button(0)->setChecked(true);
    // Out of all groups needs no group; the other two need one, the first when none is chosen.
    connect(m_groepsactie, &QButtonGroup::idClicked, this, [this](int id) {
        const bool all = id == 2;
        m_groepen->setEnabled(!all);
        // An index of -1 makes currentData() empty. runGroups allows an empty code only for the
        // all-groups action.
        if (all)
            m_groepen->setCurrentIndex(-1);
        else if (m_groepen->currentIndex() < 0 && m_groepen->count() > 0)
            m_groepen->setCurrentIndex(0);
    });
    auto* top = new QHBoxLayout;
    top->addWidget(groep);
    top->addWidget(m_groepen, 1);
    auto* l = new QVBoxLayout(page);
    l->addLayout(top);
    l->addWidget(actie);
    l->addStretch();
    return page;
}

QWidget* TSelOptDlg::buildChangePage()
{
    auto* page = new QWidget(this);
    m_velden = new QListWidget(page);
    m_velden->setObjectName(QStringLiteral("VeldenLB"));
    // m_changeFields and the list rows stay parallel, so a row number indexes the field
    // description. If reading the fields fails, both stay empty.
    if (auto fields = members::bulk::changeFields(m_leden.database())) {
        m_changeFields = *fields;
        for (const auto& f : m_changeFields)
            m_velden->addItem(f.label);
    }
    auto* waarde = new QGroupBox(QStringLiteral("Waarde"), page);
    m_waardeTekst = new QLineEdit(waarde);
    m_waardeTekst->setObjectName(QStringLiteral("edtWaarde"));
    m_waardeLijst = new QComboBox(waarde);
    m_waardeLijst->setObjectName(QStringLiteral("cbWaarde"));
    m_waardeKeuze = new QWidget(waarde);
    m_waardeKeuze->setObjectName(QStringLiteral("rgWaarde"));
    m_waardeKeuzeLayout = new QVBoxLayout(m_waardeKeuze);
    m_waardeKnoppen = new QButtonGroup(m_waardeKeuze);
    auto* wl = new QVBoxLayout(waarde);
    wl->addWidget(m_waardeTekst);
    wl->addWidget(m_waardeLijst);
    wl->addWidget(m_waardeKeuze);
    wl->addStretch();
    auto* velden = new QGroupBox(QStringLiteral("Velden"), page);
    (new QVBoxLayout(velden))->addWidget(m_velden);
    auto* l = new QHBoxLayout(page);
    l->addWidget(velden, 1);
    l->addWidget(waarde, 1);
    connect(m_velden, &QListWidget::currentRowChanged, this, &TSelOptDlg::changeFieldChosen);
    // Called once here so the value area starts in its no-field state, with only the plain text
    // editor shown.
    changeFieldChosen();
    return page;
}

QWidget* TSelOptDlg::buildImportPage()
{
    auto* page = new QWidget(this);
    auto* bestand = new QGroupBox(QStringLiteral("Bestandsnaam"), page);
    m_importBestand = new QLineEdit(bestand);
    m_importBestand->setObjectName(QStringLiteral("edtImportBestand"));
    auto* kies = new QToolButton(bestand);
    kies->setObjectName(QStringLiteral("btnImportBestand"));
    kies->setText(QStringLiteral(" ..."));
    auto* bl = new QHBoxLayout(bestand);
    bl->addWidget(m_importBestand, 1);
    bl->addWidget(kies);
    auto* l = new QVBoxLayout(page);
    l->addWidget(new QLabel(QStringLiteral("Importeren leden vanuit Excel bestand:"), page));
    l->addWidget(bestand);
    l->addStretch();
    connect(kies, &QToolButton::clicked, this, &TSelOptDlg::chooseImportFile);
    connect(m_importBestand, &QLineEdit::textChanged, this, &TSelOptDlg::updateOk);
    // The import page gives the dialog a smaller size than the export pages.
    resize(520, 200);
    return page;
}

// Static, so other screens can ask for a member selection without opening this dialog. An error
// while reading the selection fields is shown and yields no selection. If it is unknown whether
// groups exist, the picker is told there are none.
std::optional<selections::Chosen> TSelOptDlg::askMemberSelection(TdmLeden& leden, QWidget* parent)
{
    auto fields = members::selectieVelden(leden);
    if (!fields) {
        messages::show(fields.error());
        return std::nullopt;
    }
    auto groups = members::zijnErGroepen(leden.database());
    TGetSelDlg dlg(leden.database(), selections::Mode::Leden, *fields, groups.valueOr(false),
                   parent);
    // A selection counts only when the picker was accepted and reports a choice. Closing it any
    // other way leaves the current selection unchanged.
    if (dlg.exec() == QDialog::Accepted && dlg.hasChosen())
        return dlg.chosen();
    return std::nullopt;
}

void TSelOptDlg::chooseSelection()
{
    if (auto chosen = askMemberSelection(m_leden, this))
        setSelection(*chosen);
}

void TSelOptDlg::chooseInvoiceSelection()
{
    // Invoice selections are picked against the fields of the V_NOTA relation, with groups always
    // switched off.
    auto fields = selections::fieldsOfRelation(m_leden.database(), QStringLiteral("V_NOTA"));
    if (!fields) {
        messages::show(fields.error());
        return;
    }
    TGetSelDlg dlg(m_leden.database(), selections::Mode::Notas, *fields, false, this);
    if (dlg.exec() == QDialog::Accepted && dlg.hasChosen())
        setInvoiceSelection(dlg.chosen());
}

void TSelOptDlg::chooseExportFile()
{
    // checkedId() is -1 when no format is checked, and std::max clamps that to index 0 instead of
    // reading outside kFormats.
    const dataexport::Format f = kFormats[std::max(0, m_formaat->checkedId())];
    const QString path = MessageService::instance().chooseSaveFile(
        QStringLiteral("Exporteren"), m_exportBestand->text(),
        dataexport::fileFilter(f) + QStringLiteral(";;Alle bestanden (*)"));
    // A chosen path without a suffix gets the selected format's extension. An empty path means the
    // user cancelled, and the field is left as it was.
    if (!path.isEmpty())
        m_exportBestand->setText(
            QFileInfo(path).suffix().isEmpty() ? path + dataexport::extension(f) : path);
}

void TSelOptDlg::chooseImportFile()
{
    const QString path = MessageService::instance().chooseOpenFile(
        QStringLiteral("Importeren"), m_importBestand->text(),
        QStringLiteral("Excel bestanden (*.xls)"));
    if (!path.isEmpty())
        m_importBestand->setText(path);
}

void TSelOptDlg::formatChanged()
{
    // Switching the format rewrites the extension of a typed file name to match. An empty name
    // stays empty, so the OK state does not change here.
    const QString name = m_exportBestand->text().trimmed();
    if (!name.isEmpty())
        m_exportBestand->setText(
            dataexport::withExtension(name, kFormats[std::max(0, m_formaat->checkedId())]));
}

// Moves the selected items, or all items when all is true, from one list to the other and appends
// them at the end of the target list. Afterwards the source keeps the focus, with its current row
// near the first moved position.
void TSelOptDlg::moveFields(QListWidget* from, QListWidget* to, bool all)
{
    int first = -1;
    // i advances only past items that stay, because takeItem shifts the next item into slot i. For
    // A, B, C with A and C selected: A is taken at 0, B is then kept at 0, and C is taken at 1,
    // which leaves B.
    for (int i = 0; i < from->count();) {
        QListWidgetItem* item = from->item(i);
        if (all || item->isSelected()) {
            if (first < 0)
                first = i;
            // The target gets a new item with only the text, so any other item state stays behind.
            to->addItem(from->takeItem(i)->text());
            delete item;
        } else {
            ++i;
        }
    }
    from->setFocus();
    // The current row lands on the first vacated position, limited to the last remaining row. In
    // the example above min(0, 0) selects B.
    if (first >= 0 && from->count() > 0) {
        from->clearSelection();
        from->setCurrentRow(std::min(first, from->count() - 1));
    }
    // updateOk refreshes the arrow buttons and OK, since both depend on how many items each list
    // holds.
    updateOk();
}

// Shows the one value control that matches the kind of the field in the current row. runChange
// later reads whichever control is visible, so exactly one of the three must be shown when this
// returns.
void TSelOptDlg::changeFieldChosen()
{
    const int row = m_velden->currentRow();
    m_waardeTekst->setVisible(false);
    m_waardeLijst->setVisible(false);
    m_waardeKeuze->setVisible(false);
    m_waardeTekst->setEnabled(true);
    m_waardeTekst->setInputMask(QString());
    m_waardeTekst->clear();
    // The radio buttons of the previous field are removed from the group and deleted before new
    // ones are added, so their ids start at 0 again.
    for (QAbstractButton* b : m_waardeKnoppen->buttons()) {
        m_waardeKnoppen->removeButton(b);
        delete b;
    }
    // With no valid row the plain text field is shown empty. updateOk keeps OK disabled while
    // currentRow() is below 0.
    if (row < 0 || row >= m_changeFields.size()) {
        m_waardeTekst->setVisible(true);
        updateOk();
        return;
    }
    using Kind = members::bulk::ChangeField::Kind;
    const auto& f = m_changeFields[row];
    // Adds one radio button per text, with ids 0 and up in the same order. runChange turns those
    // ids back into codes, and the first button starts checked.
    const auto choices = [this](const QStringList& texts) {
        for (int i = 0; i < texts.size(); ++i) {
            auto* b = new QRadioButton(texts[i], m_waardeKeuze);
            m_waardeKnoppen->addButton(b, i);
            m_waardeKeuzeLayout->addWidget(b);
        }
        m_waardeKnoppen->button(0)->setChecked(true);
        m_waardeKeuze->setVisible(true);
    };
    switch (f.kind) {
    case Kind::Choice:
        m_waardeLijst->clear();
        m_waardeLijst->addItems(f.choices);
        m_waardeLijst->setVisible(true);
        break;
    // Yes/no fields use the drop-down list, so the value passed on is the shown text "Ja" or
    // "Nee".
    case Kind::YesNo:
        m_waardeLijst->clear();
        m_waardeLijst->addItems({QStringLiteral("Ja"), QStringLiteral("Nee")});
        m_waardeLijst->setVisible(true);
        break;
    case Kind::PaymentMethod:
        choices({QStringLiteral("Kas"), QStringLiteral("Incasso")});
        break;
    case Kind::PaymentPeriod:
        choices({QStringLiteral("Jaar"), QStringLiteral("Halfjaar"), QStringLiteral("Kwartaal"),
                 QStringLiteral("Maand")});
        break;
    // Shows a fixed, disabled text. The field itself still counts as visible text input in
    // runChange, which passes that text to changeValue.
    case Kind::FirstCollection:
        m_waardeTekst->setText(QStringLiteral("Eerste incasso"));
        m_waardeTekst->setEnabled(false);
        m_waardeTekst->setVisible(true);
        break;
    case Kind::Date:
        // The mask allows two digits, a dash, two digits, a dash and four digits, with _ shown for
        // blanks.
        m_waardeTekst->setInputMask(QStringLiteral("00-00-0000;_"));
        m_waardeTekst->setVisible(true);
        break;
    default:
        m_waardeTekst->setVisible(true);
        break;
    }
    updateOk();
}

// Decides OK from the mode's required input: a file name plus at least one export field for
// exports, a file name for ledger export and import, and a chosen field for collective change.
// Every other mode is always allowed.
void TSelOptDlg::updateOk()
{
    bool enabled = true;
    switch (m_mode) {
    case Mode::soexporteren:
    case Mode::soExportNotas:
        enabled = !m_exportBestand->text().trimmed().isEmpty() && m_exportvelden->count() > 0;
        break;
    case Mode::soExportBoekhouding:
        enabled = !m_exportBestand->text().trimmed().isEmpty();
        break;
    case Mode::socollectiefwijzigen:
        enabled = m_velden->currentRow() >= 0;
        break;
    case Mode::soimporteren:
        enabled = !m_importBestand->text().trimmed().isEmpty();
        break;
    default:
        break;
    }
    // This can run from a page builder before the button row exists.
    if (m_ok)
        m_ok->setEnabled(enabled);
    // The arrow buttons exist only on the export page. Each one is enabled only when its source
    // list has items.
    if (m_naar) {
        m_naar->setEnabled(m_beschikbaar->count() > 0);
        m_allesNaar->setEnabled(m_beschikbaar->count() > 0);
        m_terug->setEnabled(m_exportvelden->count() > 0);
        m_allesTerug->setEnabled(m_exportvelden->count() > 0);
    }
}

// A run* method returns false to keep the dialog open, for example after invalid input or an
// error, so the user can correct and retry.
void TSelOptDlg::okPressed()
{
    bool close = true;
    switch (m_mode) {
    case Mode::somerken:
        close = runMark();
        break;
    case Mode::sotellen:
        close = runCount();
        break;
    case Mode::soopzeggenoverzetten:
        close = runCancel();
        break;
    case Mode::soexporteren:
    case Mode::soExportNotas:
        close = runExport();
        break;
    case Mode::socollectiefwijzigen:
        close = runChange();
        break;
    case Mode::sogroepssamenstelling:
        close = runGroups();
        break;
    case Mode::soimporteren:
        close = runImport();
        break;
    // Ledger export writes no member rows, so it closes without rereading the member data.
    case Mode::soExportBoekhouding:
        close = runLedgerExport();
        if (close)
            accept();
        return;
    }
    if (close) {
        // The member screens show what the action wrote.
        (void)m_leden.heropen(m_leden.Leden()); // a failed reread keeps the rows shown
        accept();
    }
}

// Marks, adds marks to or removes marks from the records of the current selection, according to
// the chosen radio button.
bool TSelOptDlg::runMark()
{
    // Relies on the radio ids 0 to 2 matching the MarkMode values. With nothing checked, id -1 is
    // clamped to 0.
    const auto mode = static_cast<members::bulk::MarkMode>(std::max(0, m_merktekens->checkedId()));
    QApplication::setOverrideCursor(Qt::WaitCursor);
    auto o = members::bulk::mark(m_leden.database(), m_selection, mode, progressWindow());
    QApplication::restoreOverrideCursor();
    if (!o) {
        messages::errorWithDetail(o.error());
        return false;
    }
    // In remove mode the count is reported as non-marked records, for example "Aantal
    // niet-gemerkte records: 12".
    messages::applicationInformation(
        m_selection.name + QStringLiteral("\n\rAantal ") +
        (mode == members::bulk::MarkMode::Remove ? QStringLiteral("niet-") : QString()) +
        QStringLiteral("gemerkte records: ") + QString::number(o->handled));
    return true;
}

// Only counts the selected members. It changes nothing and asks for no confirmation.
bool TSelOptDlg::runCount()
{
    auto ids = members::bulk::selectedMembers(m_leden.database(), m_selection);
    if (!ids) {
        messages::errorWithDetail(ids.error());
        return false;
    }
    messages::applicationInformation(m_selection.name +
                                     QStringLiteral("\n\rAantal getelde records: ") +
                                     QString::number(ids->size()));
    return true;
}

bool TSelOptDlg::runCancel()
{
    const QVariant date = m_opzegdatum->waarde();
    // The date must be a present, non-null QVariant that also converts to a valid QDate. Otherwise
    // the dialog stays open with the focus on the date.
    if (!date.isValid() || date.isNull() || !date.toDate().isValid()) {
        messages::show(QStringLiteral("Geen geldige datum."));
        m_opzegdatum->lineEdit()->setFocus();
        return false;
    }
    const QString text = formats::date(date.toDate());
    if (!MessageService::instance().askYesNo(QStringLiteral("Selectie: ") + m_selection.name +
                                             QStringLiteral("\n\rOpzeggen/overzetten met datum: ") +
                                             text + QStringLiteral("\n\r\n\rAkkoord?")))
        return false;
    // The history choice decides whether the report also lists how many records were transferred.
    const bool history = m_naarHistorie->isChecked();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    auto o = members::bulk::cancel(m_leden.database(), m_selection, date.toDate(), history,
                                   progressWindow());
    QApplication::restoreOverrideCursor();
    if (!o) {
        messages::errorWithDetail(o.error());
        return false;
    }
    QString report = m_selection.name +
                     QStringLiteral("\n\rVerwerkte records: \n\rOpzeggingen : ") +
                     QString::number(o->handled);
    if (history)
        report += QStringLiteral("\n\rOvergezet naar historie:") + QString::number(o->transferred);
    // Records the operation could not process are listed one per line after the counts.
    if (!o->problems.isEmpty())
        report += QStringLiteral("\n\n") + o->problems.join(u'\n');
    messages::applicationInformation(report);
    return true;
}

// Gathers the export options: the file, the format, the chosen fields in list order, both
// selections, and the last member sort order from the settings. The user then confirms before
// anything is written.
bool TSelOptDlg::runExport()
{
    members::MemberExportOptions o;
    o.path = m_exportBestand->text().trimmed();
    o.format = kFormats[std::max(0, m_formaat->checkedId())];
    for (int i = 0; i < m_exportvelden->count(); ++i)
        o.labels << m_exportvelden->item(i)->text();
    o.selection = m_selection;
    o.invoiceSelection = m_invoiceSelection;
    o.sort =
        m_settings.readsysstring(QStringLiteral("Index"), QStringLiteral("LAATSTELEDENSORTERING"));
    const bool invoices = m_mode == Mode::soExportNotas;
    if (!MessageService::instance().askYesNo(members::exportQuestion(o, invoices)))
        return false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Both exports take the same options. Only the invoice export uses invoiceSelection.
    auto n = invoices ? members::exportInvoices(m_leden, o, progressWindow())
                      : members::exportMembers(m_leden, o, progressWindow());
    QApplication::restoreOverrideCursor();
    if (!n) {
        messages::errorWithDetail(n.error());
        return false;
    }
    messages::applicationInformation(members::exportReport(o, invoices, *n));
    return true;
}

// Turns the visible value control into a typed value, checks it through changeValue, confirms, and
// applies it to every member in the selection.
bool TSelOptDlg::runChange()
{
    const int row = m_velden->currentRow();
    if (row < 0 || row >= m_changeFields.size())
        return false;
    const auto& f = m_changeFields[row];
    using Kind = members::bulk::ChangeField::Kind;
    QString typed;
    QWidget* control = m_waardeTekst;
    // The control shown by changeFieldChosen decides where the value comes from. control keeps
    // that widget so a rejected value can put the focus back on it.
    if (m_waardeLijst->isVisible()) {
        typed = m_waardeLijst->currentText();
        control = m_waardeLijst;
    } else if (m_waardeKeuze->isVisible()) {
        const int id = std::max(0, m_waardeKnoppen->checkedId());
        // Radio ids become one-letter codes: for payment method 0 gives K and 1 gives I. For the
        // period, the ids 0 to 3 index "JHKM", so Halfjaar (id 1) gives H.
        typed = f.kind == Kind::PaymentMethod ? QString(id == 0 ? u'K' : u'I')
                                              : QString(QStringLiteral("JHKM")[id]);
        control = m_waardeKeuze;
    } else {
        typed = m_waardeTekst->text();
        // remove() changes typed in place. An unfilled date such as "--" becomes empty after the
        // dashes are stripped and is sent as empty. Any other date is read again from the field so
        // that it keeps its dashes.
        if (f.kind == Kind::Date && typed.remove(u'-').trimmed().isEmpty())
            typed.clear();
        else
            typed = m_waardeTekst->text();
    }
    // Only the validation result is checked here. The operation gets the typed text, not v.
    if (auto v = members::bulk::changeValue(f, typed); !v) {
        messages::show(v.error());
        control->setFocus();
        return false;
    }
    if (!MessageService::instance().askYesNo(QStringLiteral("Selectie: ") + m_selection.name +
                                             QStringLiteral(".\r\n") +
                                             members::bulk::changeText(f, typed) + u'?'))
        return true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    auto o = members::bulk::change(m_leden.database(), m_selection, f, typed, progressWindow());
    QApplication::restoreOverrideCursor();
    if (!o) {
        messages::errorWithDetail(o.error());
        return false;
    }
    // Members the change skipped are listed under "Niet gewijzigd" after the count.
    QString report = m_selection.name + QStringLiteral("\n\rAantal verwerkte records: ") +
                     QString::number(o->handled);
    if (!o->problems.isEmpty())
        report += QStringLiteral("\n\nNiet gewijzigd:\n") + o->problems.join(u'\n');
    messages::applicationInformation(report);
    return true;
}

bool TSelOptDlg::runGroups()
{
    const auto action = static_cast<members::Groepsactie>(std::max(0, m_groepsactie->checkedId()));
    // Reads the untrimmed group code stored as item data. It is empty when no group is chosen or
    // the combo has no groups.
    const QString code = m_groepen->currentData().toString();
    // Every action except removal from all groups needs a group code.
    if (action != members::Groepsactie::UitAlleGroepen && code.isEmpty()) {
        messages::show(QStringLiteral("Kies een groep."));
        m_groepen->setFocus();
        return false;
    }
    if (!MessageService::instance().askYesNo(QStringLiteral("De leden van de huidige selectie ") +
                                             members::groepsactieTekst(action, code) + u'?'))
        return false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    auto o = members::bulk::groupComposition(m_leden.database(), m_selection, action, code,
                                             progressWindow());
    QApplication::restoreOverrideCursor();
    if (!o) {
        messages::errorWithDetail(o.error());
        return false;
    }
    messages::applicationInformation(m_selection.name +
                                     QStringLiteral("\n\rAantal verwerkte records: ") +
                                     QString::number(o->handled));
    return true;
}

// Collects the file, the format and, for the mutation kind only, the period and account range. It
// exports with ledgerexport and reports the number it returns.
bool TSelOptDlg::runLedgerExport()
{
    ledgerexport::Options o;
    o.kind = m_ledgerKind;
    o.path = m_exportBestand->text().trimmed();
    o.format = kFormats[std::max(0, m_formaat->checkedId())];
    if (m_vanDatum) {
        for (TDatumEdit* d : {m_vanDatum, m_totDatum}) {
            const QVariant v = d->waarde();
            // Both dates must hold a valid date. The first bad one gets the focus, and the export
            // does not start.
            if (v.isNull() || !v.toDate().isValid()) {
                messages::show(QStringLiteral("Geen geldige datum."));
                d->lineEdit()->setFocus();
                return false;
            }
        }
        o.from = m_vanDatum->waarde().toDate();
        o.to = m_totDatum->waarde().toDate();
        if (o.from > o.to) {
            messages::show(QStringLiteral("De begindatum ligt na de einddatum."));
            m_vanDatum->lineEdit()->setFocus();
            return false;
        }
        // With an empty account list, currentData() is invalid and converts to 0. The last account
        // then keeps the value the Options object started with.
        o.firstAccount = m_vanRekening->currentData().toString().toInt();
        o.lastAccount = m_totRekening->currentIndex() < 0
                            ? o.lastAccount
                            : m_totRekening->currentData().toString().toInt();
        // The range is inclusive at both ends, so equal first and last accounts export a single
        // account.
        if (o.firstAccount > o.lastAccount) {
            messages::show(QStringLiteral("De eerste rekening ligt na de laatste."));
            m_vanRekening->setFocus();
            return false;
        }
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    auto n = ledgerexport::exportLedger(m_leden.database(), m_settings, o);
    QApplication::restoreOverrideCursor();
    if (!n) {
        messages::errorWithDetail(n.error());
        return false;
    }
    messages::applicationInformation(ledgerexport::report(o, *n));
    return true;
}

// Imports members from an Excel workbook. The file is read and checked first, then the user
// confirms, and then the import options are loaded from the database and settings.
bool TSelOptDlg::runImport()
{
    // The path is made absolute so that the confirmation and the import see the same full path
    // whatever the working directory is.
    const QString path = QFileInfo(m_importBestand->text().trimmed()).absoluteFilePath();
    auto book = XlsReader::read(path);
    // A file that cannot be read, or a workbook without sheets, keeps the dialog open with a
    // message.
    if (!book || book->sheets.isEmpty()) {
        messages::show(QStringLiteral("Het opgegeven bestand is geen geldig Excel bestand!"));
        return false;
    }
    if (!MessageService::instance().askYesNo(QStringLiteral("Importeren leden vanuit ") + path +
                                             u'?'))
        return false;
    auto options = members::MemberSheetReader::options(m_leden.database(), m_settings);
    if (!options) {
        messages::errorWithDetail(options.error());
        return false;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Only the first sheet is imported. Any further sheets in the workbook are ignored.
    auto r = members::MemberSheetReader::import(m_leden.database(), book->sheets.first(), path,
                                                *options, progressWindow());
    QApplication::restoreOverrideCursor();
    if (!r) {
        messages::errorWithDetail(r.error());
        return false;
    }
    // A negative row count reports an aborted import. Only a message is shown, but the method
    // still returns true, so okPressed rereads the member data and closes the dialog.
    if (r->rowsInSheet < 0) {
        messages::show(
            QStringLiteral("Importeren leden is afgebroken, zie logbestand voor meer informatie!"));
        return true;
    }
    QString report = QStringLiteral("Importeren leden\n\rAantal te importeren records: ") +
                     QString::number(r->rowsInSheet) +
                     QStringLiteral("\n\rAantal geïmporteerde records: ") +
                     QString::number(r->imported) + QStringLiteral("\n\r");
    // Any shortfall adds an error line to the report. For example, 10 rows with 8 imported gives
    // counts of 10 and 8 followed by the pointer to the log file.
    if (r->imported != r->rowsInSheet)
        report += QStringLiteral("Fout bij importeren leden, zie logbestand voor meer informatie!");
    messages::applicationInformation(report);
    return true;
}
