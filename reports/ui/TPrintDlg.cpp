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

QString caption(TPrintDlg::Modus modus, bool enkelLid)
{
    switch (modus) {
    case TPrintDlg::Modus::Ledenlijst:
        return members::historieModus() ? QStringLiteral("Afdrukken ledenlijst (Historie)")
                                        : QStringLiteral("Afdrukken ledenlijst (Actief)");
    case TPrintDlg::Modus::Etiketten:
        return enkelLid ? QStringLiteral("Afdrukken etiket huidige lidkaart")
                        : QStringLiteral("Afdrukken etiketten");
    case TPrintDlg::Modus::Wijzigingen:
        return QStringLiteral("Afdrukken wijzigingenbestand");
    case TPrintDlg::Modus::Notas:
        return QStringLiteral("Afdrukken nota's");
    case TPrintDlg::Modus::Machtigingen:
        return QStringLiteral("Afdrukken machtigingsformulieren");
    }
    return {};
}

QString groepTitel(TPrintDlg::Modus modus)
{
    switch (modus) {
    case TPrintDlg::Modus::Etiketten:
        return QStringLiteral("Etiket");
    case TPrintDlg::Modus::Notas:
        return QStringLiteral("Nota's");
    case TPrintDlg::Modus::Machtigingen:
        return QStringLiteral("Formulier");
    default:
        return QStringLiteral("Lijst");
    }
}

} // namespace

QString TPrintDlg::toonNaam(const QString& layout)
{
    const QString lower = layout.trimmed().toLower();
    return lower.isEmpty() ? lower : lower.at(0).toUpper() + lower.mid(1);
}

TPrintDlg::TPrintDlg(TdmLeden& leden, tpclsysteemvar& settings, Modus modus, QWidget* parent)
    : QDialog(parent), m_leden(leden), m_settings(settings), m_modus(modus)
{
    setObjectName(QStringLiteral("TPrintDlg"));
    setWindowTitle(caption(modus, false));
    const bool etiket = modus == Modus::Etiketten;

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
    m_printerCB->setVisible(false);
    auto* sl = new QHBoxLayout(m_selectieGB);
    sl->addWidget(m_selectieFT, 1);
    sl->addWidget(m_printerCB, 1);
    sl->addWidget(m_selectiePB);

    m_notaSelectieGB = new QGroupBox(QStringLiteral("Notaselectie"), this);
    m_notaSelectieGB->setObjectName(QStringLiteral("NotaSelectieGB"));
    m_notaSelectieGB->setVisible(modus == Modus::Notas);
    (new QHBoxLayout(m_notaSelectieGB))
        ->addWidget(new QLabel(QStringLiteral("Alle nota's"), m_notaSelectieGB));

    m_layoutGB = new QGroupBox(groepTitel(modus), this);
    m_layoutGB->setObjectName(QStringLiteral("LayoutGB"));
    m_layoutCB = new QComboBox(m_layoutGB);
    m_layoutCB->setObjectName(QStringLiteral("LayOutCB"));
    m_layoutCB->setAccessibleName(groepTitel(modus));
    (new QHBoxLayout(m_layoutGB))->addWidget(m_layoutCB);
    m_layoutGB->setEnabled(modus != Modus::Notas);

    m_vakjesCB = new QCheckBox(etiket ? QStringLiteral("&Kaders ook afdrukken op papier")
                                      : QStringLiteral("Met &vakjes"),
                               this);
    m_vakjesCB->setObjectName(QStringLiteral("VakjesCB"));
    m_proefCB = new QCheckBox(QStringLiteral("Pr&oefpagina"), this);
    m_proefCB->setObjectName(QStringLiteral("ProefCB"));
    m_proefCB->setChecked(true);
    m_orientationCB = new QCheckBox(QStringLiteral("&Landscape"), this);
    m_orientationCB->setObjectName(QStringLiteral("OrientationCB"));
    m_orientationCB->setEnabled(!etiket);

    m_volgordeRBG = new QGroupBox(QStringLiteral("Volgorde"), this);
    m_volgordeRBG->setObjectName(QStringLiteral("VolgordeRBG"));
    auto* vl = new QVBoxLayout(m_volgordeRBG);
    const char* orders[] = {"&Naam", "L&idnummer", "Post&code", "&Eigen volgorde"};
    const char* names[] = {"NaamRB", "LidnummerRB", "PostcodeRB", "EigenRB"};
    for (int i = 0; i < 4; ++i) {
        auto* rb = new QRadioButton(QString::fromUtf8(orders[i]), m_volgordeRBG);
        rb->setObjectName(QString::fromLatin1(names[i]));
        vl->addWidget(rb);
        m_volgorde << rb;
    }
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
    m_paginaSprongCB->setVisible(modus == Modus::Ledenlijst);
    m_paginaSprongFT->setVisible(modus == Modus::Ledenlijst);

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

    connect(m_selectiePB, &QPushButton::clicked, this, &TPrintDlg::kiesSelectie);
    connect(m_pdfPB, &QPushButton::clicked, this, &TPrintDlg::kiesPdf);
    connect(m_layoutCB, &QComboBox::currentIndexChanged, this, &TPrintDlg::bijwerken);
    for (QRadioButton* rb : m_volgorde)
        connect(rb, &QRadioButton::toggled, this, &TPrintDlg::bijwerken);
    for (QRadioButton* rb : {m_scherm, m_printer, m_pdf})
        connect(rb, &QRadioButton::toggled, this, &TPrintDlg::bijwerken);
    connect(m_ok, &QPushButton::clicked, this, &TPrintDlg::okPressed);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    if (auto fields = members::selectieVelden(m_leden); fields) {
        if (auto standard =
                selections::standard(m_leden.database(), selections::standardSelection, *fields))
            m_selectie = *standard;
    }
    m_selectieFT->setText(m_selectie.name);
    vulLayouts();
    bijwerken();
}

void TPrintDlg::vulLayouts()
{
    m_layoutCB->clear();
    m_layouts.clear();
    if (m_modus == Modus::Notas)
        return;
    const LayoutSource source =
        m_modus == Modus::Etiketten ? LayoutSource::Etiketten : LayoutSource::Lijsten;
    auto names = reports::layoutNames(m_leden.database(), source);
    if (!names) {
        messages::show(names.error());
        return;
    }
    m_layouts = *names;
    for (const QString& n : m_layouts)
        m_layoutCB->addItem(toonNaam(n));
}

void TPrintDlg::setSelectie(const selections::Chosen& chosen)
{
    m_selectie = chosen;
    m_selectieFT->setText(chosen.name);
    bijwerken();
}

void TPrintDlg::setEnkelLid(qint32 recordId)
{
    m_enkelLid = recordId;
    setWindowTitle(caption(m_modus, true));
    m_selectieGB->setTitle(QStringLiteral("Printer"));
    m_selectieFT->setVisible(false);
    m_selectiePB->setVisible(false);
    m_printerCB->setVisible(true);
    const QStringList printers = reportprinter::printers();
    m_printerCB->addItems(printers);
    const reports::EtiketDirect vorige = reports::leesEtiketDirect(m_settings);
    int index = int(printers.indexOf(vorige.printer));
    if (index < 0)
        for (int i = 0; i < printers.size(); ++i) {
            const QString up = printers[i].toUpper();
            if (up.contains(QLatin1String("LABEL")) || up.contains(QLatin1String("ETIKET")) ||
                up.contains(QLatin1String("DYMO")))
                index = i;
        }
    if (index < 0)
        index = int(printers.indexOf(reportprinter::standaardPrinter()));
    m_printerCB->setCurrentIndex(std::max(0, index));
    if (const qsizetype l = m_layouts.indexOf(vorige.layout.trimmed().toUpper()); l >= 0)
        m_layoutCB->setCurrentIndex(int(l));
    m_vakjesCB->setChecked(vorige.vakjes);
    m_proefCB->setChecked(false);
    m_proefCB->setEnabled(false);
    m_volgordeRBG->setEnabled(false);
    m_printer->setChecked(true);
    // Without any printer here the label can still be saved as a PDF file.
    m_uitvoerRBG->setEnabled(printers.isEmpty());
    if (printers.isEmpty())
        m_pdf->setChecked(true);
    bijwerken();
}

QString TPrintDlg::veldlabel(const QString& field) const
{
    if (auto def = members::memberFieldDef(field.trimmed().toUpper()); def && !def->label.isEmpty())
        return def->label;
    return field.trimmed();
}

void TPrintDlg::bijwerken()
{
    if (m_modus == Modus::Etiketten && m_layoutCB->currentIndex() >= 0) {
        auto rows = reports::layoutRows(m_leden.database(), LayoutSource::Etiketten,
                                        m_layouts.value(m_layoutCB->currentIndex()));
        if (rows && !rows->isEmpty())
            m_orientationCB->setChecked(rows->first().vel.landscape);
    }
    const int norder = opties().norder;
    const QString first = reports::volgorde(norder, m_settings).velden.section(u';', 0, 0);
    m_paginaSprongFT->setText(QStringLiteral("van ") + (reports::isGroepselectie(m_selectie)
                                                            ? QStringLiteral("Groep")
                                                            : veldlabel(first)));
    m_pdfSLE->setEnabled(m_pdf->isChecked());
    m_pdfPB->setEnabled(m_pdf->isChecked());
    m_ok->setEnabled(m_modus == Modus::Notas || m_layoutCB->count() > 0);
}

reports::LedenAfdruk TPrintDlg::opties() const
{
    reports::LedenAfdruk o;
    o.soort = m_modus == Modus::Etiketten ? reports::LedenAfdruk::Soort::Etiketten
                                          : reports::LedenAfdruk::Soort::Lijst;
    o.layout = m_layouts.value(m_layoutCB->currentIndex());
    o.selectie = m_selectie;
    static const int norders[] = {1, 3, 2, 4};
    for (int i = 0; i < m_volgorde.size(); ++i)
        if (m_volgorde[i]->isChecked())
            o.norder = norders[i];
    o.paginasprong = m_modus == Modus::Ledenlijst && m_paginaSprongCB->isChecked();
    if (o.paginasprong && reports::isGroepselectie(m_selectie))
        o.soort = reports::LedenAfdruk::Soort::Groepen;
    o.vakjes = m_vakjesCB->isChecked();
    o.proefpagina = m_proefCB->isChecked();
    o.landscape = m_orientationCB->isChecked();
    o.uitvoer = m_scherm->isChecked()    ? PrintJob::Uitvoer::Scherm
                : m_printer->isChecked() ? PrintJob::Uitvoer::Printer
                                         : PrintJob::Uitvoer::Pdf;
    o.pdf = m_pdfSLE->text().trimmed();
    o.recordId = m_enkelLid;
    if (m_enkelLid)
        o.printer = m_printerCB->currentText();
    return o;
}

void TPrintDlg::kiesSelectie()
{
    auto fields = members::selectieVelden(m_leden);
    if (!fields) {
        messages::show(fields.error());
        return;
    }
    auto groups = members::zijnErGroepen(m_leden.database());
    TGetSelDlg dlg(m_leden.database(), selections::Mode::Leden, *fields, groups.valueOr(false),
                   this);
    if (dlg.exec() == QDialog::Accepted && dlg.hasChosen())
        setSelectie(dlg.chosen());
}

void TPrintDlg::kiesPdf()
{
    QString start = m_pdfSLE->text().trimmed();
    if (start.isEmpty()) {
        const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        start = QDir(docs.isEmpty() ? QDir::homePath() : docs)
                    .filePath(toonNaam(opties().layout) + QStringLiteral(".pdf"));
    }
    const QString path = MessageService::instance().chooseSaveFile(
        QStringLiteral("PDF-bestand opslaan"), start, QStringLiteral("PDF-bestanden (*.pdf)"));
    if (path.isEmpty())
        return;
    m_pdfSLE->setText(path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive)
                          ? path
                          : path + QStringLiteral(".pdf"));
}

void TPrintDlg::okPressed()
{
    if (m_modus == Modus::Notas || m_modus == Modus::Machtigingen) {
        accept();
        return;
    }
    reports::LedenAfdruk o = opties();
    if (o.layout.isEmpty())
        return;
    if (const reports::Volgorde v = reports::volgorde(o.norder, m_settings);
        !v.waarschuwing.isEmpty())
        messages::information(QStringLiteral("Volgorde"), v.waarschuwing);
    if (o.uitvoer == PrintJob::Uitvoer::Pdf && o.pdf.isEmpty()) {
        kiesPdf();
        o.pdf = m_pdfSLE->text().trimmed();
        if (o.pdf.isEmpty())
            return;
    }
    bool printed = false;
    if (m_modus == Modus::Wijzigingen) {
        if (!m_records)
            return;
        PrintJob job;
        job.ctitel = o.layout;
        job.oreporttable = LayoutSource::Lijsten;
        job.lvakjes = o.vakjes;
        job.lproefpag = o.proefpagina;
        job.llandscape = o.landscape;
        job.nprintmode = o.uitvoer;
        job.pdfpad = o.pdf;
        job.cvolgorde = reports::volgorde(o.norder, m_settings).velden;
        printed = TPrintingDlg::printList(this, job, *m_records);
    } else {
        printed = TPrintingDlg::printMembers(this, o);
    }
    if (m_enkelLid) {
        if (printed)
            (void)reports::bewaarEtiketDirect(m_settings, {o.printer, o.layout, o.vakjes});
        accept();
    }
}
