/*
 * Sets up either the user's member lists or their labels: ninstmode 1 edits labels (Etiketten) and
 * any other value edits lists (Lijsten). A QStackedWidget holds three pages. Page 0 lists the
 * layout names, page 1 shows the rows of the open layout in a grid over TdmReport's dataset with
 * an editor below, and page 2 edits the label sheet. To change a row, the dataset goes into insert
 * or edit mode and the editor is filled; saveRow() then builds a LayoutRow, puts it in the edit
 * buffer with setRow and posts it. Escape and closing walk back one page at a time, cancelling a
 * pending edit first.
 */
#include "reports/ui/TInstRepDlg.h"

#include "core/Messages.h"
#include "members/TdmLeden.h"
#include "reports/TdmReport.h"
#include "reports/ui/ReportPrinter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTableView>
#include <QVBoxLayout>

using reports::LayoutRow;
using reports::LayoutSource;

// A drawing of the label sheet: the paper scaled to fit, the labels as rectangles and the
// printable area dotted.
class TSheetView : public QWidget
{
public:
    explicit TSheetView(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("EtiketvelView"));
        setMinimumSize(220, 260);
    }
    void display(const reports::LabelSheet& vel, const PageMetrics& page)
    {
        m_sheet = vel;
        m_page = page;
        update();
    }

protected:
    // The paper comes from the printer metrics in the sheet's orientation; it is scaled to fit
    // inside a 5-pixel border and centred.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QSizeF paper = m_page.size(m_sheet.landscape);
        const double k = std::min((width() - 10) / paper.width(), (height() - 10) / paper.height());
        const QPointF origin((width() - paper.width() * k) / 2,
                             (height() - paper.height() * k) / 2);
        auto r = [&](double x, double y, double w, double h) {
            return QRectF(origin.x() + x * k, origin.y() + y * k, w * k, h * k);
        };
        p.fillRect(r(0, 0, paper.width(), paper.height()), Qt::white);
        p.setPen(Qt::black);
        p.drawRect(r(0, 0, paper.width(), paper.height()));
        // The dotted rectangle is the paper minus the printer's unprintable margins for that
        // orientation.
        const QMarginsF w = m_page.wasteFor(m_sheet.landscape);
        p.setPen(QPen(Qt::gray, 1, Qt::DotLine));
        p.drawRect(r(w.left(), w.top(), paper.width() - w.left() - w.right(),
                     paper.height() - w.top() - w.bottom()));
        p.setPen(QPen(QColor(0, 70, 160), 1));
        // Label (row, col) starts at leftmarge + col × (baanbreed + tussenhori) across and
        // topmarge + row × (rijhoogte + tussenvert) down. Example: leftmarge 0.5, baanbreed 6.3
        // and tussenhori 0.2 put column 2 at 0.5 + 2 × 6.5 = 13.5 cm. At most 99 rows and 99
        // columns are drawn.
        for (int row = 0; row < std::min(m_sheet.rijen, 99); ++row)
            for (int col = 0; col < std::min(m_sheet.banen, 99); ++col)
                p.drawRect(r(m_sheet.leftmarge + col * (m_sheet.baanbreed + m_sheet.tussenhori),
                             m_sheet.topmarge + row * (m_sheet.rijhoogte + m_sheet.tussenvert),
                             m_sheet.baanbreed, m_sheet.rijhoogte));
    }

private:
    reports::LabelSheet m_sheet;
    PageMetrics m_page;
};

namespace {

// Buttons are not auto-default, so focusing one doesn't make it the dialog's default button.
QPushButton* knop(const QString& text, const char* name, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}

// A centimetre spin box from `min` up to 99, in steps of 0.01.
QDoubleSpinBox* cm(const char* name, double min, QWidget* parent)
{
    auto* s = new QDoubleSpinBox(parent);
    s->setObjectName(QString::fromLatin1(name));
    s->setRange(min, 99);
    s->setDecimals(2);
    s->setSingleStep(0.01);
    s->setSuffix(QStringLiteral(" cm"));
    return s;
}

} // namespace

TInstRepDlg::TInstRepDlg(TdmReport& report, TdmLeden& leden, int ninstmode, QWidget* parent)
    : QDialog(parent), m_report(report), m_members(leden), m_labels(ninstmode == 1),
      m_source(ninstmode == 1 ? LayoutSource::Etiketten : LayoutSource::Lijsten),
      m_pages(new QStackedWidget(this))
{
    setObjectName(QStringLiteral("TInstRepDlg"));
    setWindowTitle(m_labels ? QStringLiteral("Instellen etiketten")
                            : QStringLiteral("Instellen ledenlijsten"));
    // The field catalogue is built from the member fields, or from an empty list when they can't
    // be read. An index in the editor's field combo box is an index into this catalogue.
    if (auto velden = reports::memberFields(leden))
        m_catalogue = reports::fieldCatalogue(*velden, m_labels);
    else
        m_catalogue = reports::fieldCatalogue({}, m_labels);
    // Paper and margins of the program's printer, used for the sheet drawing, the default sheet
    // and the sheet checks.
    m_page = reportprinter::pageMetrics(reportprinter::programPrinter().name);
    // The pages are built in this order so the stack indices are 0 for names, 1 for rows and 2 for
    // the sheet; other methods switch pages by these numbers.
    buildLayoutsPage();
    buildRowsPage();
    buildSheetPage();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pages);
    fillNames();
    resize(760, 520);
}

TInstRepDlg::~TInstRepDlg()
{
    // The dataset belongs to TdmReport, not to the dialog, so a pending insert or edit is
    // cancelled here rather than left open on it.
    CachedDataset& d = m_report.dataset(m_source);
    if (d.isEditing())
        d.cancel();
}

int TInstRepDlg::page() const
{
    return m_pages->currentIndex();
}

void TInstRepDlg::buildLayoutsPage()
{
    auto* page = new QWidget;
    m_lijstenGB =
        new QGroupBox(m_labels ? QStringLiteral("Etiketten") : QStringLiteral("Lijsten"), page);
    m_names = new QListWidget(m_lijstenGB);
    m_names->setObjectName(QStringLiteral("LijstenLB"));
    m_names->setAccessibleName(m_lijstenGB->title());
    (new QVBoxLayout(m_lijstenGB))->addWidget(m_names);
    auto* toevoegen = knop(QStringLiteral("&Toevoegen"), "ToevoegenPB", page);
    auto* wijzigen = knop(QStringLiteral("&Wijzigen"), "WijzigenPB", page);
    auto* verwijderen = knop(QStringLiteral("&Verwijderen"), "VerwijderenPB", page);
    auto* kopieren = knop(QStringLiteral("&Kopiëren"), "KopierenPB", page);
    auto* sluiten = knop(QStringLiteral("&Sluiten"), "SluitenPB", page);
    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {toevoegen, wijzigen, verwijderen, kopieren})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(sluiten);
    auto* layout = new QHBoxLayout(page);
    layout->addWidget(m_lijstenGB, 1);
    layout->addLayout(buttons);
    m_pages->addWidget(page);

    // The list text may be cut short, so the full layout name is read from the item's UserRole; no
    // selection gives an empty name.
    auto gekozen = [this] {
        QListWidgetItem* item = m_names->currentItem();
        return item ? item->data(Qt::UserRole).toString() : QString();
    };
    // askName returns an empty string on cancel, so nothing is added then.
    connect(toevoegen, &QPushButton::clicked, this, [this] {
        const QString naam = askName(m_labels ? QStringLiteral("Naam van nieuw etiket")
                                              : QStringLiteral("Naam van nieuwe lijst"));
        if (!naam.isEmpty())
            addLayout(naam);
    });
    connect(wijzigen, &QPushButton::clicked, this, [this, gekozen] {
        if (!gekozen().isEmpty())
            openLayout(gekozen());
    });
    connect(m_names, &QListWidget::itemDoubleClicked, this,
            [this, gekozen] { openLayout(gekozen()); });
    connect(verwijderen, &QPushButton::clicked, this, [this, gekozen] {
        const QString naam = gekozen();
        if (!naam.isEmpty() &&
            messages::ask(QStringLiteral("Moet ") + naam + QStringLiteral(" worden verwijderd")))
            deleteLayout(naam);
    });
    // Copying needs both a selected source and a new name.
    connect(kopieren, &QPushButton::clicked, this, [this, gekozen] {
        const QString van = gekozen();
        if (van.isEmpty())
            return;
        const QString naar = askName(m_labels ? QStringLiteral("Naam van nieuw etiket")
                                              : QStringLiteral("Naam van nieuwe lijst"));
        if (!naar.isEmpty())
            copyLayout(van, naar);
    });
    connect(sluiten, &QPushButton::clicked, this, &QDialog::accept);
}

void TInstRepDlg::buildRowsPage()
{
    auto* page = new QWidget;
    CachedDataset& d = m_report.dataset(m_source);
    m_grid = new QTableView(page);
    m_grid->setObjectName(QStringLiteral("VeldenGrid"));
    // The grid uses the dataset itself as its model. Columns follow the dataset's field list: a
    // field that isn't visible is hidden, and VELDNAAM and KOP are stretched.
    m_grid->setModel(&d);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // Cells are never edited in place; every change goes through the editor below.
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->verticalHeader()->hide();
    for (int c = 0; c < d.fields().size(); ++c) {
        m_grid->setColumnHidden(c, !d.fields().at(c).visible);
        m_grid->horizontalHeader()->setSectionResizeMode(c, d.fields().at(c).name == u"VELDNAAM" ||
                                                                    d.fields().at(c).name == u"KOP"
                                                                ? QHeaderView::Stretch
                                                                : QHeaderView::ResizeToContents);
    }
    connect(m_grid, &QTableView::doubleClicked, this, [this] { editRow(); });
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this, &d](const QModelIndex& i) {
                // The grid selection moves the dataset's current record only while no edit is
                // pending, so the edit buffer stays on its own row.
                if (i.isValid() && !d.isEditing())
                    d.setCurrentIndex(i.row());
            });

    m_editorGB = new QGroupBox(QStringLiteral("Veld"), page);
    m_veldCB = new QComboBox(m_editorGB);
    m_veldCB->setObjectName(QStringLiteral("VeldCB"));
    // Combo entries are added in catalogue order, so a combo index is a catalogue index.
    for (const reports::trveldinfo& e : m_catalogue)
        m_veldCB->addItem(e.cveldnaam);
    m_lettersSE = new QSpinBox(m_editorGB);
    m_lettersSE->setObjectName(QStringLiteral("LettersSE"));
    m_lettersSE->setRange(0, 255);
    m_kopSLE = new QLineEdit(m_editorGB);
    m_kopSLE->setObjectName(QStringLiteral("KopSLE"));
    m_kopSLE->setMaxLength(60);
    m_volgnrSE = new QSpinBox(m_editorGB);
    m_volgnrSE->setObjectName(QStringLiteral("VolgnrSE"));
    // On a label this counts positions on a line, up to 255; on a list it is the column, up to
    // 9999.
    m_volgnrSE->setRange(0, m_labels ? 255 : 9999);
    m_regelSE = new QSpinBox(m_editorGB);
    m_regelSE->setObjectName(QStringLiteral("RegelSE"));
    m_regelSE->setRange(0, 255);
    m_totalCB = new QCheckBox(QStringLiteral("T&otaliseren"), m_editorGB);
    m_totalCB->setObjectName(QStringLiteral("TotalCB"));
    m_tekstSLE = new QLineEdit(m_editorGB);
    m_tekstSLE->setObjectName(QStringLiteral("VasteTekstSLE"));
    m_tekstSLE->setMaxLength(250);
    m_vetCB = new QCheckBox(QStringLiteral("V&et"), m_editorGB);
    m_vetCB->setObjectName(QStringLiteral("VetCB"));
    m_onderstreeptCB = new QCheckBox(QStringLiteral("O&nderstreept"), m_editorGB);
    m_onderstreeptCB->setObjectName(QStringLiteral("OnderstreeptCB"));
    m_cursiefCB = new QCheckBox(QStringLiteral("C&ursief"), m_editorGB);
    m_cursiefCB->setObjectName(QStringLiteral("CursiefCB"));

    auto* form = new QFormLayout(m_editorGB);
    auto* veldFT = new QLabel(QStringLiteral("&Veld:"), m_editorGB);
    veldFT->setBuddy(m_veldCB);
    form->addRow(veldFT, m_veldCB);
    m_tekstFT = new QLabel(QStringLiteral("Te&kst:"), m_editorGB);
    m_tekstFT->setBuddy(m_tekstSLE);
    form->addRow(m_tekstFT, m_tekstSLE);
    auto* lettersFT = new QLabel(QStringLiteral("&Letters:"), m_editorGB);
    lettersFT->setBuddy(m_lettersSE);
    form->addRow(lettersFT, m_lettersSE);
    m_kopFT = new QLabel(QStringLiteral("Kop&tekst:"), m_editorGB);
    m_kopFT->setBuddy(m_kopSLE);
    form->addRow(m_kopFT, m_kopSLE);
    m_regelFT = new QLabel(QStringLiteral("&Regel:"), m_editorGB);
    m_regelFT->setBuddy(m_regelSE);
    form->addRow(m_regelFT, m_regelSE);
    m_volgnrFT = new QLabel(
        m_labels ? QStringLiteral("Volgnr &op regel:") : QStringLiteral("K&olom:"), m_editorGB);
    m_volgnrFT->setBuddy(m_volgnrSE);
    form->addRow(m_volgnrFT, m_volgnrSE);
    form->addRow(QString(), m_totalCB);
    auto* attrib = new QHBoxLayout;
    attrib->addWidget(m_vetCB);
    attrib->addWidget(m_onderstreeptCB);
    attrib->addWidget(m_cursiefCB);
    form->addRow(QStringLiteral("Opmaak:"), attrib);
    // Header text and totals apply to lists only, and the line number to labels only; below,
    // Wijzigen is list-only and Pagina is label-only.
    m_kopSLE->setVisible(!m_labels);
    m_kopFT->setVisible(!m_labels);
    m_totalCB->setVisible(!m_labels);
    m_regelSE->setVisible(m_labels);
    m_regelFT->setVisible(m_labels);

    m_rijToevoegen = knop(QStringLiteral("&Toevoegen"), "RijToevoegenPB", page);
    m_rijWijzigen = knop(QStringLiteral("&Wijzigen"), "RijWijzigenPB", page);
    m_rijVerwijderen = knop(QStringLiteral("&Verwijderen"), "RijVerwijderenPB", page);
    m_paginaPB = knop(QStringLiteral("&Pagina"), "PaginaPB", page);
    m_rijOk = knop(QStringLiteral("&OK"), "RijOkPB", page);
    m_rijAnnuleren = knop(QStringLiteral("&Annuleren"), "RijAnnulerenPB", page);
    m_rijWijzigen->setVisible(!m_labels);
    m_paginaPB->setVisible(m_labels);
    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {m_rijToevoegen, m_rijWijzigen, m_rijVerwijderen, m_paginaPB})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(m_rijOk);
    buttons->addWidget(m_rijAnnuleren);

    auto* left = new QVBoxLayout;
    left->addWidget(m_grid, 1);
    left->addWidget(m_editorGB);
    auto* layout = new QHBoxLayout(page);
    layout->addLayout(left, 1);
    layout->addLayout(buttons);
    m_pages->addWidget(page);

    connect(m_veldCB, &QComboBox::activated, this, &TInstRepDlg::entryChosen);
    // Typing fixed text keeps Letters at the trimmed text length, e.g. " Lid " gives 3.
    connect(m_tekstSLE, &QLineEdit::textChanged, this,
            [this](const QString& t) { m_lettersSE->setValue(int(t.trimmed().size())); });
    connect(m_rijToevoegen, &QPushButton::clicked, this, &TInstRepDlg::addRow);
    connect(m_rijWijzigen, &QPushButton::clicked, this, &TInstRepDlg::editRow);
    connect(m_rijVerwijderen, &QPushButton::clicked, this, &TInstRepDlg::deleteRow);
    connect(m_paginaPB, &QPushButton::clicked, this, &TInstRepDlg::openSheet);
    // The single OK button saves the pending row when editing; otherwise it closes the layout and
    // returns to the names page.
    connect(m_rijOk, &QPushButton::clicked, this, [this] {
        if (m_report.dataset(m_source).isEditing())
            saveRow();
        else
            closeLayout();
    });
    connect(m_rijAnnuleren, &QPushButton::clicked, this, [this] {
        m_report.dataset(m_source).cancel();
        setEditing(false);
    });
    // The page starts in browse mode with the editor disabled.
    setEditing(false);
}

void TInstRepDlg::buildSheetPage()
{
    auto* page = new QWidget;
    m_banenME = new QSpinBox(page);
    m_banenME->setObjectName(QStringLiteral("BanenME"));
    m_banenME->setRange(0, 99);
    m_rijenME = new QSpinBox(page);
    m_rijenME->setObjectName(QStringLiteral("RijenME"));
    m_rijenME->setRange(0, 99);
    m_breedteME = cm("EBreedteME", 1, page);
    m_hoogteME = cm("EHoogteME", 0.5, page);
    m_hTussenME = cm("HTussenME", 0, page);
    m_vTussenME = cm("VTussenME", 0, page);
    m_bovenME = cm("BovenME", 0, page);
    m_linksME = cm("LinksME", 0, page);
    m_orientationCB = new QCheckBox(QStringLiteral("L&andscape"), page);
    m_orientationCB->setObjectName(QStringLiteral("OrientationCB"));
    m_velView = new TSheetView(page);

    auto* form = new QFormLayout;
    const std::pair<const char*, QWidget*> rows[] = {{"Aantal &banen", m_banenME},
                                                     {"Aantal &rijen", m_rijenME},
                                                     {"&Breedte", m_breedteME},
                                                     {"&Hoogte", m_hoogteME},
                                                     {"Ruimte tussen de ba&nen", m_hTussenME},
                                                     {"Ruimte tussen de rij&en", m_vTussenME},
                                                     {"B&oven marge", m_bovenME},
                                                     {"&Linker marge", m_linksME}};
    for (const auto& [label, w] : rows) {
        auto* l = new QLabel(QString::fromUtf8(label), page);
        l->setBuddy(w);
        form->addRow(l, w);
    }
    form->addRow(QString(), m_orientationCB);
    auto* ok = knop(QStringLiteral("&OK"), "VelOkPB", page);
    auto* annuleren = knop(QStringLiteral("&Annuleren"), "VelAnnulerenPB", page);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(annuleren);
    auto* left = new QVBoxLayout;
    left->addLayout(form);
    left->addStretch();
    auto* top = new QHBoxLayout;
    top->addLayout(left);
    top->addWidget(m_velView, 1);
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(top, 1);
    layout->addLayout(buttons);
    m_pages->addWidget(page);

    // Any change in the sheet editor redraws the drawing from the current editor values without
    // writing anything.
    auto redraw = [this] { m_velView->display(sheetFromEditor(), m_page); };
    for (QSpinBox* s : {m_banenME, m_rijenME})
        connect(s, &QSpinBox::valueChanged, this, redraw);
    for (QDoubleSpinBox* s :
         {m_breedteME, m_hoogteME, m_hTussenME, m_vTussenME, m_bovenME, m_linksME})
        connect(s, &QDoubleSpinBox::valueChanged, this, redraw);
    // Switching orientation sets the top and left margins to the printer's unprintable margins for
    // the new orientation. They are rounded up to hundredths, so the first label starts inside the
    // printable area.
    connect(m_orientationCB, &QCheckBox::toggled, this, [this, redraw](bool landscape) {
        const QMarginsF w = m_page.wasteFor(landscape);
        m_bovenME->setValue(reports::ceilToHundredth(w.top()));
        m_linksME->setValue(reports::ceilToHundredth(w.left()));
        redraw();
    });
    connect(ok, &QPushButton::clicked, this, [this] { saveSheet(); });
    // Cancel returns to the rows page and writes nothing.
    connect(annuleren, &QPushButton::clicked, this, [this] { m_pages->setCurrentIndex(1); });
}

QString TInstRepDlg::askName(const QString& titel)
{
    QDialog dlg(this);
    dlg.setObjectName(QStringLiteral("NaamDlg"));
    dlg.setWindowTitle(windowTitle());
    auto* group = new QGroupBox(titel, &dlg);
    auto* edit = new QLineEdit(group);
    edit->setObjectName(QStringLiteral("NaamSLE"));
    edit->setMaxLength(60);
    edit->setAccessibleName(titel);
    (new QVBoxLayout(group))->addWidget(edit);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("&OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("&Annuleren"));
    // OK stays disabled until the name has a non-blank character.
    buttons->button(QDialogButtonBox::Ok)->setEnabled(false);
    connect(edit, &QLineEdit::textChanged, &dlg, [buttons](const QString& t) {
        buttons->button(QDialogButtonBox::Ok)->setEnabled(!t.trimmed().isEmpty());
    });
    connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    auto* layout = new QVBoxLayout(&dlg);
    layout->addWidget(group);
    layout->addWidget(buttons);
    dlg.resize(380, dlg.sizeHint().height());
    if (dlg.exec() != QDialog::Accepted)
        return {};
    // The name is returned as stored, trimmed and in upper case; an empty string means the dialog
    // was cancelled.
    return edit->text().trimmed().toUpper();
}

void TInstRepDlg::fillNames(const QString& kies)
{
    m_names->clear();
    auto names = reports::layoutNames(m_report.database(), m_source);
    if (!names) {
        messages::show(names.error());
        return;
    }
    for (const QString& n : *names) {
        // Only the first 30 characters are shown.
        auto* item = new QListWidgetItem(n.left(30), m_names);
        item->setData(Qt::UserRole, n);
        if (n == kies)
            m_names->setCurrentItem(item);
    }
    // When nothing matches `kies`, the first name is selected; a read error leaves the list empty.
    if (!m_names->currentItem() && m_names->count() > 0)
        m_names->setCurrentRow(0);
}

void TInstRepDlg::addLayout(const QString& naam)
{
    // layoutName refuses names that are blank or too long; a valid new name is then opened the
    // same way as an existing one.
    auto stored = reports::layoutName(naam);
    if (!stored) {
        messages::show(stored.error());
        return;
    }
    openLayout(*stored);
}

void TInstRepDlg::openLayout(const QString& naam)
{
    m_name = naam.trimmed().toUpper();
    // A sheet remembered from a previously opened layout must not carry over into this one.
    m_sheet.reset();
    if (const Status s = m_report.openLayout(m_source, m_name); !s) {
        messages::show(s.error());
        return;
    }
    // The window title shows the open layout until closeLayout restores the dialog's own title.
    setWindowTitle(m_name);
    m_pages->setCurrentIndex(1);
    setEditing(false);
    m_grid->setFocus();
}

void TInstRepDlg::deleteLayout(const QString& naam)
{
    if (const Status s = reports::deleteLayout(m_report.database(), m_source, naam); !s)
        messages::show(s.error());
    // The names are refilled whether or not the delete succeeded.
    fillNames();
}

void TInstRepDlg::copyLayout(const QString& van, const QString& naar)
{
    const Status s = reports::copyLayout(m_report.database(), m_source, van, naar);
    if (!s)
        messages::show(s.error());
    // After a copy the new name is selected in its stored form; after a failure the source stays
    // selected.
    fillNames(s ? naar.trimmed().toUpper() : van);
}

void TInstRepDlg::reloadRows()
{
    if (const Status s = m_report.dataset(m_source).refresh(); !s)
        messages::show(s.error());
}

void TInstRepDlg::setEditing(bool aan)
{
    // While editing, the grid and the row buttons are disabled and Annuleren is enabled. The OK
    // button stays enabled in both states because it serves both.
    m_editorGB->setEnabled(aan);
    m_grid->setEnabled(!aan);
    m_rijToevoegen->setEnabled(!aan);
    m_rijWijzigen->setEnabled(!aan);
    m_rijVerwijderen->setEnabled(!aan);
    m_paginaPB->setEnabled(!aan);
    m_rijAnnuleren->setEnabled(aan);
    if (!aan) {
        // Leaving edit mode hides the fixed-text field until a fixed-text entry is chosen again.
        m_tekstSLE->setVisible(false);
        m_tekstFT->setVisible(false);
    }
}

// Takes the sheet from the first row whose BANEN or RIJEN is positive, skipping rows where both
// are zero or below. Without such a row it uses the sheet saved in this session, or else a
// portrait default for the printer's paper.
reports::LabelSheet TInstRepDlg::sheet() const
{
    const CachedDataset& d = const_cast<TdmReport&>(m_report).dataset(m_source);
    for (int i = 0; i < d.recordCount(); ++i) {
        reports::LabelSheet v;
        v.banen = d.valueAt(i, QStringLiteral("BANEN")).toInt();
        v.rijen = d.valueAt(i, QStringLiteral("RIJEN")).toInt();
        if (v.banen <= 0 && v.rijen <= 0)
            continue;
        auto cmOf = [&](const char* f) { return d.valueAt(i, QString::fromLatin1(f)).toDouble(); };
        v.baanbreed = cmOf("BAANBREED");
        v.tussenvert = cmOf("TUSSENVERT");
        v.tussenhori = cmOf("TUSSENHORI");
        v.rijhoogte = cmOf("RIJHOOGTE");
        v.leftmarge = cmOf("LEFTMARGE");
        v.topmarge = cmOf("TOPMARGE");
        v.landscape = db::toBool(d.valueAt(i, QStringLiteral("LANDSCAPE")));
        return v;
    }
    // m_sheet is set only by saveSheet and is cleared whenever a layout is opened.
    return m_sheet ? *m_sheet : reports::defaultLabelSheet(m_page, false);
}

void TInstRepDlg::entryChosen(int index)
{
    if (index < 0 || index >= m_catalogue.size())
        return;
    const reports::trveldinfo& e = m_catalogue[index];
    // The fixed-text entry shows the text field and takes Letters from the typed text; any other
    // entry takes its catalogue width nbreedte.
    const bool tekst = e.cveldnaam == reports::fixedTextEntry();
    m_tekstSLE->setVisible(tekst);
    m_tekstFT->setVisible(tekst);
    m_lettersSE->setValue(tekst ? int(m_tekstSLE->text().trimmed().size()) : e.nbreedte);
    if (!m_labels) {
        // For lists the header starts as the field name. The total box shows only for fields that
        // offer a total, and it is cleared otherwise.
        m_kopSLE->setText(e.cveldnaam);
        m_totalCB->setVisible(e.lshowtotal);
        if (!e.lshowtotal)
            m_totalCB->setChecked(false);
    }
}

void TInstRepDlg::showRowInEditor()
{
    const LayoutRow r = m_report.currentRow(m_source);
    int index = -1;
    // The entry is matched by field name first, then by expression ignoring case; when several
    // entries match, the last one wins.
    for (int i = 0; i < m_catalogue.size(); ++i)
        if (m_catalogue[i].cveldnaam == r.veldnaam)
            index = i;
    if (index < 0)
        for (int i = 0; i < m_catalogue.size(); ++i)
            if (m_catalogue[i].cexpressie.compare(r.expressie, Qt::CaseInsensitive) == 0)
                index = i;
    const reports::LayoutExpression e = reports::LayoutExpression::parse(r.expressie);
    const bool tekst = e.kind == reports::LayoutExpression::Kind::Text;
    // A text expression always selects the catalogue's last entry and shows its text through
    // fixedTextForDisplay.
    if (tekst)
        index = int(m_catalogue.size()) - 1;
    // With no match the combo shows the first entry, while the total box stays hidden.
    m_veldCB->setCurrentIndex(std::max(0, index));
    m_tekstSLE->setText(tekst ? reports::fixedTextForDisplay(e.parm) : QString());
    m_tekstSLE->setVisible(tekst);
    m_tekstFT->setVisible(tekst);
    m_lettersSE->setValue(r.letters);
    m_kopSLE->setText(r.kop);
    m_volgnrSE->setValue(r.volgnr);
    m_regelSE->setValue(r.regel);
    m_totalCB->setChecked(r.total);
    m_totalCB->setVisible(!m_labels && index >= 0 && m_catalogue[index].lshowtotal);
    // The attribute letters V, O and C set Vet, Onderstreept and Cursief, the same letters saveRow
    // writes.
    m_vetCB->setChecked(reports::hasAttribute(r.attrib, u'V'));
    m_onderstreeptCB->setChecked(reports::hasAttribute(r.attrib, u'O'));
    m_cursiefCB->setChecked(reports::hasAttribute(r.attrib, u'C'));
}

void TInstRepDlg::addRow()
{
    CachedDataset& d = m_report.dataset(m_source);
    // The new row follows the last row: VOLGNR + 1 and, for labels, REGEL + 1; e.g. a last row
    // with VOLGNR 4 and REGEL 2 gives 5 and 3. An empty list starts at column 1, and an empty
    // label at 0 and 0.
    int volgnr = 0;
    int regel = 0;
    if (d.recordCount() > 0) {
        const int last = d.recordCount() - 1;
        volgnr = d.valueAt(last, QStringLiteral("VOLGNR")).toInt() + 1;
        if (m_labels)
            regel = d.valueAt(last, QStringLiteral("REGEL")).toInt() + 1;
    } else if (!m_labels) {
        volgnr = 1;
    }
    // The sheet is read from the existing rows before the insert and copied into the new row.
    const reports::LabelSheet v = sheet();
    if (const Status s = d.insert(); !s) {
        messages::show(s.error());
        return;
    }
    LayoutRow r;
    r.report = m_name;
    r.volgnr = volgnr;
    r.regel = regel;
    r.sheet = v;
    (void)m_report.setRow(m_source, r);
    // The editor is reset to the first catalogue entry with no attributes; entryChosen(0) fills
    // Letters and the header as if that entry had been picked.
    m_veldCB->setCurrentIndex(0);
    entryChosen(0);
    m_volgnrSE->setValue(volgnr);
    m_regelSE->setValue(regel);
    m_vetCB->setChecked(false);
    m_onderstreeptCB->setChecked(false);
    m_cursiefCB->setChecked(false);
    m_totalCB->setChecked(false);
    setEditing(true);
    m_veldCB->setFocus();
}

void TInstRepDlg::editRow()
{
    CachedDataset& d = m_report.dataset(m_source);
    // Nothing happens during a pending edit or on an empty layout. Otherwise the dataset is first
    // moved to the grid's current row.
    if (d.isEditing() || d.recordCount() == 0)
        return;
    if (const QModelIndex i = m_grid->currentIndex(); i.isValid())
        d.setCurrentIndex(i.row());
    if (const Status s = d.edit(); !s) {
        messages::show(s.error());
        return;
    }
    showRowInEditor();
    setEditing(true);
    m_veldCB->setFocus();
}

bool TInstRepDlg::saveRow()
{
    CachedDataset& d = m_report.dataset(m_source);
    if (!d.isEditing())
        return true;
    const int index = m_veldCB->currentIndex();
    if (index < 0 || index >= m_catalogue.size())
        return false;
    const reports::trveldinfo& e = m_catalogue[index];
    const bool tekst = e.cveldnaam == reports::fixedTextEntry();
    LayoutRow r = m_report.currentRow(m_source);
    r.report = m_name;
    // For fixed text, Letters is the trimmed text length unless the typed Letters is larger; e.g.
    // "Lid" with Letters 10 keeps 10. A row with zero Letters is dropped: the insert or edit is
    // cancelled and counted as saved.
    r.letters = tekst ? int(m_tekstSLE->text().trimmed().size()) : m_lettersSE->value();
    if (tekst && m_lettersSE->value() > r.letters)
        r.letters = m_lettersSE->value();
    if (r.letters <= 0) {
        d.cancel();
        setEditing(false);
        return true;
    }
    r.veldnaam = e.cveldnaam;
    // Fixed text is stored in double quotes; other entries store the catalogue expression.
    r.expressie = tekst ? u'"' + m_tekstSLE->text().trimmed() + u'"' : e.cexpressie;
    r.veldtype = QString(e.ctype);
    r.isbedrag = e.lisbedrag;
    r.volgnr = m_volgnrSE->value();
    // Attributes are built as letters in the order V, O, C; a label row for the kix entry also
    // gets K.
    QString attrib;
    if (m_vetCB->isChecked())
        attrib += u'V';
    if (m_onderstreeptCB->isChecked())
        attrib += u'O';
    if (m_cursiefCB->isChecked())
        attrib += u'C';
    if (m_labels) {
        r.regel = m_regelSE->value();
        if (e.cveldnaam == reports::kixEntry())
            attrib += u'K';
    } else {
        r.kop = m_kopSLE->text();
        // A total is kept only when the field offers one and is an amount, whatever the box shows.
        r.total = m_totalCB->isChecked() && e.lshowtotal && e.lisbedrag;
    }
    r.attrib = attrib;
    // The values go into the edit buffer first and are written by post(); a failed post cancels
    // the edit and reloads the rows.
    if (const Status s = m_report.setRow(m_source, r); !s) {
        messages::show(s.error());
        return false;
    }
    if (const Status s = d.post(); !s) {
        messages::show(s.error());
        d.cancel();
        setEditing(false);
        reloadRows();
        return false;
    }
    setEditing(false);
    // After a label row is posted, the sheet is written into every row of the layout, so the new
    // row matches the others.
    if (m_labels)
        if (const Status s = reports::writeLabelSheet(m_report.database(), m_name, sheet()); !s)
            messages::show(s.error());
    reloadRows();
    return true;
}

void TInstRepDlg::deleteRow()
{
    CachedDataset& d = m_report.dataset(m_source);
    if (d.isEditing() || d.recordCount() == 0)
        return;
    if (const QModelIndex i = m_grid->currentIndex(); i.isValid())
        d.setCurrentIndex(i.row());
    const QString veld = d.value(QStringLiteral("VELDNAAM")).toString().trimmed();
    // Deletion asks for confirmation first, naming the field of the current row.
    if (!messages::ask(QStringLiteral("Moet het veld \"") + veld +
                       QStringLiteral("\" worden verwijderd")))
        return;
    if (const Status s = d.remove(); !s)
        messages::show(s.error());
    reloadRows();
}

bool TInstRepDlg::closeLayout()
{
    CachedDataset& d = m_report.dataset(m_source);
    // A pending edit is saved first; if that fails, the layout stays open.
    if (d.isEditing() && !saveRow())
        return false;
    if (m_labels) {
        // Label layouts are checked against freshly read rows. checkKixField may correct letters
        // in place, and each row whose letters differ from the copy taken before is written back
        // as an update.
        auto rows = reports::layoutRows(m_report.database(), m_source, m_name);
        if (!rows) {
            messages::show(rows.error());
            return false;
        }
        const QList<LayoutRow> before = *rows;
        const reports::KixCheck check = reports::checkKixField(*rows);
        if (check.restoredFrom) {
            for (int i = 0; i < rows->size(); ++i)
                if ((*rows)[i].letters != before[i].letters)
                    if (const Status s =
                            reports::writeRow(m_report.database(), m_source, (*rows)[i], false);
                        !s)
                        messages::show(s.error());
            messages::information(
                QStringLiteral("Controle etiketindeling"),
                QStringLiteral("De Kix-code heeft een vaste lengte van 18 tekens.\nDat mag "
                               "niet worden gewijzigd in %1 tekens.\nDit is hersteld")
                    .arg(*check.restoredFrom));
            reloadRows();
        }
        // An error from the check keeps the layout open on the rows page.
        if (check.error) {
            messages::show(*check.error);
            return false;
        }
    }
    // Goes back to the names page with the closed layout selected.
    setWindowTitle(m_labels ? QStringLiteral("Instellen etiketten")
                            : QStringLiteral("Instellen ledenlijsten"));
    m_pages->setCurrentIndex(0);
    fillNames(m_name);
    return true;
}

reports::LabelSheet TInstRepDlg::sheetFromEditor() const
{
    reports::LabelSheet v;
    v.banen = m_banenME->value();
    v.rijen = m_rijenME->value();
    // Each length is floored to hundredths after adding 1e-9, so 6.3 held slightly below itself is
    // stored as 6.30, not 6.29.
    v.baanbreed = reports::floorToHundredth(m_breedteME->value() + 1e-9);
    v.rijhoogte = reports::floorToHundredth(m_hoogteME->value() + 1e-9);
    v.tussenhori = reports::floorToHundredth(m_hTussenME->value() + 1e-9);
    v.tussenvert = reports::floorToHundredth(m_vTussenME->value() + 1e-9);
    v.topmarge = reports::floorToHundredth(m_bovenME->value() + 1e-9);
    v.leftmarge = reports::floorToHundredth(m_linksME->value() + 1e-9);
    v.landscape = m_orientationCB->isChecked();
    return v;
}

void TInstRepDlg::sheetToEditor(const reports::LabelSheet& v)
{
    // The orientation signal is blocked, so loading a sheet keeps its stored margins instead of
    // resetting them to the printer's.
    const QSignalBlocker block(m_orientationCB);
    m_banenME->setValue(v.banen);
    m_rijenME->setValue(v.rijen);
    m_breedteME->setValue(v.baanbreed);
    m_hoogteME->setValue(v.rijhoogte);
    m_hTussenME->setValue(v.tussenhori);
    m_vTussenME->setValue(v.tussenvert);
    m_bovenME->setValue(v.topmarge);
    m_linksME->setValue(v.leftmarge);
    m_orientationCB->setChecked(v.landscape);
    m_velView->display(v, m_page);
}

void TInstRepDlg::openSheet()
{
    // The sheet page can't be opened during a row edit.
    if (m_report.dataset(m_source).isEditing())
        return;
    sheetToEditor(sheet());
    m_pages->setCurrentIndex(2);
    m_banenME->setFocus();
}

bool TInstRepDlg::saveSheet()
{
    const reports::LabelSheet v = sheetFromEditor();
    // checkLabelSheet refuses a sheet outright. Labels outside the printable area only need
    // confirmation, and the question names the sides.
    if (const Status s = reports::checkLabelSheet(v, m_page); !s) {
        messages::show(s.error());
        return false;
    }
    if (const QStringList sides = reports::outsidePrintableArea(v, m_page); !sides.isEmpty())
        if (!messages::ask(
                QStringLiteral(
                    "De etiketten vallen buiten het\nafdrukbare deel van een pagina\n(") +
                sides.join(QStringLiteral(", ")) + QStringLiteral(")\nToch opslaan")))
            return false;
    if (const Status s = reports::writeLabelSheet(m_report.database(), m_name, v); !s) {
        messages::show(s.error());
        return false;
    }
    // The saved sheet is remembered, so sheet() returns it while the layout has no row with banen
    // or rijen set.
    m_sheet = v;
    reloadRows();
    m_pages->setCurrentIndex(1);
    return true;
}

// Escape and closing step back one level at a time. A pending edit is cancelled, the sheet page
// returns to the rows, and the rows page closes its layout; only the names page closes the dialog.
void TInstRepDlg::reject()
{
    CachedDataset& d = m_report.dataset(m_source);
    if (d.isEditing()) {
        d.cancel();
        setEditing(false);
        return;
    }
    if (m_pages->currentIndex() == 2) {
        m_pages->setCurrentIndex(1);
        return;
    }
    if (m_pages->currentIndex() == 1) {
        closeLayout();
        return;
    }
    QDialog::reject();
}
