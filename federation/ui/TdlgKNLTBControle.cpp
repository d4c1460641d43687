#include "federation/ui/TdlgKNLTBControle.h"

#include "app/ui/ProgressWindow.h"
#include "core/MessageService.h"
#include "core/Messages.h"
#include "members/MemberSheetReader.h"
#include "spreadsheet/XlsReader.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

TdlgKNLTBControle* g_instance = nullptr;

// The colours of the statuses on screen: light enough to read black text on.
const QColor kGroen(0x8F, 0xE0, 0x8F);
const QColor kGeel(0xFF, 0xF1, 0x5A);
const QColor kRood(0xF4, 0x7A, 0x7A);

} // namespace

// The federation's list as the grid shows it: columns 0 (status) to 21.
class TKNLTBControleModel : public QAbstractTableModel
{
public:
    using QAbstractTableModel::QAbstractTableModel;

    void zet(const QList<federation::Vergelijkingsrij>* rijen)
    {
        beginResetModel();
        m_rijen = rijen;
        endResetModel();
    }
    const federation::Vergelijkingsrij* rij(int r) const
    {
        return m_rijen && r >= 0 && r < m_rijen->size() ? &m_rijen->at(r) : nullptr;
    }

    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() || !m_rijen ? 0 : int(m_rijen->size());
    }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : int(members::MemberSheetReader::tabelkoppen().size());
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
            return members::MemberSheetReader::tabelkoppen().value(section);
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        const federation::Vergelijkingsrij* r = rij(index.row());
        if (!r)
            return {};
        const int c = index.column();
        switch (role) {
        case Qt::DisplayRole:
            return r->bond.value(c);
        case Qt::BackgroundRole:
            if (c == 0)
                return r->status == federation::Controlestatus::OK         ? kGroen
                       : r->status == federation::Controlestatus::Verschil ? kGeel
                                                                           : kRood;
            if (r->status == federation::Controlestatus::Verschil && r->verschil.value(c))
                return kGeel;
            return {};
        case Qt::ForegroundRole:
            return (c == 0 || r->verschil.value(c)) ? QColor(Qt::black) : QVariant();
        case Qt::ToolTipRole:
            if (r->status == federation::Controlestatus::Verschil && r->verschil.value(c))
                return QStringLiteral("In de ledenadministratie: %1")
                    .arg(r->eigen.value(c).isEmpty() ? QStringLiteral("(leeg)")
                                                     : r->eigen.value(c));
            return {};
        default:
            return {};
        }
    }

private:
    const QList<federation::Vergelijkingsrij>* m_rijen = nullptr;
};

TdlgKNLTBControle::TdlgKNLTBControle(Database& db, tpclsysteemvar& settings, QString exportmap,
                                     QWidget* parent)
    : QWidget(parent), m_db(db), m_settings(settings), m_exportmap(std::move(exportmap)),
      m_model(new TKNLTBControleModel(this)), m_grid(new QTableView(this)),
      m_edtOpTeHalen(new QLineEdit(this)), m_edtOpgehaald(new QLineEdit(this)),
      m_edtBestand(new QLineEdit(this)), m_btnBladeren(new QToolButton(this)),
      m_btnControleren(new QPushButton(QStringLiteral("&Controleren"), this)),
      m_btnExporteren(new QPushButton(QStringLiteral("&Exporteer naar Excel"), this)),
      m_btnSluiten(new QPushButton(QStringLiteral("&Sluiten"), this))
{
    g_instance = this;
    setObjectName(QStringLiteral("TdlgKNLTBControle"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Controle KNLTB leden"));
    m_grid->setObjectName(QStringLiteral("grdBond"));
    m_edtOpTeHalen->setObjectName(QStringLiteral("edtOpTeHalen"));
    m_edtOpgehaald->setObjectName(QStringLiteral("edtOpgehaald"));
    m_edtBestand->setObjectName(QStringLiteral("edtImportbestand"));
    m_btnBladeren->setObjectName(QStringLiteral("btnBladeren"));
    m_btnControleren->setObjectName(QStringLiteral("btnControleren"));
    m_btnExporteren->setObjectName(QStringLiteral("btnExporteren"));
    m_btnSluiten->setObjectName(QStringLiteral("btnSluiten"));

    m_grid->setModel(m_model);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->verticalHeader()->setDefaultSectionSize(m_grid->fontMetrics().height() + 6);
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setDefaultSectionSize(110);
    m_grid->setWordWrap(false);

    for (QLineEdit* e : {m_edtOpTeHalen, m_edtOpgehaald}) {
        e->setReadOnly(true);
        e->setMaximumWidth(90);
        e->setAlignment(Qt::AlignRight);
    }
    m_edtBestand->setReadOnly(true);
    m_edtBestand->setMinimumWidth(300);
    m_btnBladeren->setText(QStringLiteral(" ..."));
    m_btnBladeren->setToolTip(QStringLiteral("Bladeren"));
    m_btnBladeren->setStatusTip(QStringLiteral("De naam van het exportpad opzoeken"));

    auto* tellers = new QGridLayout;
    auto* opTeHalen = new QLabel(QStringLiteral("Aantal op te halen records: "), this);
    auto* opgehaald = new QLabel(QStringLiteral("Aantal opgehaalde records: "), this);
    opTeHalen->setBuddy(m_edtOpTeHalen);
    opgehaald->setBuddy(m_edtOpgehaald);
    tellers->addWidget(opTeHalen, 0, 0);
    tellers->addWidget(m_edtOpTeHalen, 0, 1);
    tellers->addWidget(opgehaald, 1, 0);
    tellers->addWidget(m_edtOpgehaald, 1, 1);

    auto* groep = new QGroupBox(QStringLiteral("Importbestand"), this);
    auto* groepLayout = new QHBoxLayout(groep);
    groepLayout->addWidget(m_edtBestand, 1);
    groepLayout->addWidget(m_btnBladeren);

    auto* knoppen = new QVBoxLayout;
    knoppen->addWidget(m_btnControleren);
    knoppen->addWidget(m_btnExporteren);
    knoppen->addWidget(m_btnSluiten);

    auto* balk = new QHBoxLayout;
    balk->addLayout(tellers);
    balk->addWidget(groep, 1);
    balk->addLayout(knoppen);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_grid, 1);
    layout->addLayout(balk);

    connect(m_btnBladeren, &QToolButton::clicked, this, &TdlgKNLTBControle::bladeren);
    connect(m_btnControleren, &QPushButton::clicked, this, &TdlgKNLTBControle::controleren);
    connect(m_btnExporteren, &QPushButton::clicked, this, &TdlgKNLTBControle::exporteerNaarExcel);
    connect(m_btnSluiten, &QPushButton::clicked, this, [this] {
        // The main window frames this window; closing its frame closes both.
        if (parentWidget() && parentWidget()->inherits("QMdiSubWindow"))
            parentWidget()->close();
        else
            close();
    });
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TdlgKNLTBControle::rijGekozen);

    m_btnControleren->setEnabled(false);
    m_btnExporteren->setEnabled(false);
    resize(1000, 560);
}

TdlgKNLTBControle::~TdlgKNLTBControle()
{
    if (g_instance == this)
        g_instance = nullptr;
}

TdlgKNLTBControle* TdlgKNLTBControle::instance()
{
    return g_instance;
}

void TdlgKNLTBControle::bladeren()
{
    const QString start = m_edtBestand->text().isEmpty()
                              ? m_exportmap
                              : QFileInfo(m_edtBestand->text()).absolutePath();
    const QString gekozen = MessageService::instance().chooseOpenFile(
        QStringLiteral("Importbestand"), start, QStringLiteral("Excel bestanden (*.xls)"));
    if (gekozen.isEmpty())
        return;
    m_edtBestand->setText(QDir::toNativeSeparators(gekozen));
    m_btnControleren->setEnabled(true);
    controleren();
}

void TdlgKNLTBControle::controleren()
{
    const QString bestand = QDir::fromNativeSeparators(m_edtBestand->text());
    if (bestand.isEmpty())
        return;
    if (!XlsReader::isWorkbook(bestand)) {
        messages::information(QStringLiteral("Tolvane"), federation::geenWerkmapTekst());
        return;
    }
    auto opties = members::MemberSheetReader::opties(m_db, m_settings);
    if (!opties) {
        messages::errorWithDetail(opties.error());
        return;
    }
    ProgressWindow* venster = ProgressWindow::shared();
    Progress& progress = venster ? static_cast<Progress&>(*venster) : Progress::none();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    auto v = federation::vergelijk(m_db, bestand, *opties, progress);
    QApplication::restoreOverrideCursor();
    if (!v) {
        messages::errorWithDetail(v.error());
        return;
    }
    if (v->afgebroken) {
        messages::information(QStringLiteral("Tolvane"), federation::afgebrokenTekst());
        return;
    }
    m_model->zet(nullptr);
    m_vergelijking = std::move(*v);
    m_model->zet(&m_vergelijking.rijen);
    m_edtOpTeHalen->setText(QString::number(m_vergelijking.rijenInBlad));
    m_edtOpgehaald->setText(QString::number(m_vergelijking.ingelezen));
    m_btnExporteren->setEnabled(!m_vergelijking.rijen.isEmpty());
    m_grid->resizeColumnToContents(0);
}

void TdlgKNLTBControle::exporteerNaarExcel()
{
    if (m_vergelijking.rijen.isEmpty())
        return;
    QString pad = MessageService::instance().chooseSaveFile(
        QStringLiteral("Exporteer naar Excel"), m_exportmap,
        QStringLiteral("Excel bestanden (*.xls)"));
    if (pad.isEmpty())
        return;
    if (QFileInfo(pad).suffix().isEmpty())
        pad += QStringLiteral(".xls");
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const Status s = federation::exporteerVergelijking(m_vergelijking, pad);
    QApplication::restoreOverrideCursor();
    if (!s)
        messages::errorWithDetail(s.error());
}

void TdlgKNLTBControle::rijGekozen()
{
    const federation::Vergelijkingsrij* r = m_model->rij(m_grid->currentIndex().row());
    if (r && r->recordId != 0)
        emit lidGekozen(r->recordId);
}
