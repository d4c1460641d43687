/*
 * A window that compares the federation's member list, read from an .xls workbook, with the
 * register. Choosing a file runs the comparison at once. compareWorkbook's result is kept in the
 * window and shown through FederationControlModel, which reads the kept rows by pointer and
 * colours the status and the differing cells. The comparison can be saved as a workbook, and
 * choosing a grid row emits memberChosen with its record id. The newest window is reachable
 * through instance() until it is destroyed.
 */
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

// Set by each constructor and cleared by the destructor only when it still points at that window,
// so it holds the newest one.
TdlgKNLTBControle* g_instance = nullptr;

// The colours of the statuses on screen: light enough to read black text on.
const QColor kGreen(0x8F, 0xE0, 0x8F);
const QColor kYellow(0xFF, 0xF1, 0x5A);
const QColor kRed(0xF4, 0x7A, 0x7A);

} // namespace

// The federation's list as the grid shows it: columns 0 (status) to 21.
class FederationControlModel : public QAbstractTableModel
{
public:
    using QAbstractTableModel::QAbstractTableModel;

    // The list stays owned by the window; resetting around the swap makes attached views reread
    // everything.
    void setRows(const QList<federation::ComparisonRow>* rows)
    {
        beginResetModel();
        m_rows = rows;
        endResetModel();
    }
    const federation::ComparisonRow* row(int r) const
    {
        // Out of range or without a list gives null, which data() answers with an empty value.
        return m_rows && r >= 0 && r < m_rows->size() ? &m_rows->at(r) : nullptr;
    }

    int rowCount(const QModelIndex& parent = {}) const override
    {
        // A flat table: only the invisible root has rows.
        return parent.isValid() || !m_rows ? 0 : int(m_rows->size());
    }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        // The column count follows the headings, whether or not rows are loaded.
        return parent.isValid() ? 0 : int(members::MemberSheetReader::tableHeadings().size());
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
            return members::MemberSheetReader::tableHeadings().value(section);
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        const federation::ComparisonRow* r = row(index.row());
        if (!r)
            return {};
        const int c = index.column();
        switch (role) {
        case Qt::DisplayRole:
            // Cells show the federation's values; the register's own value appears only in the
            // tool tip.
            return r->federation.value(c);
        case Qt::BackgroundRole:
            // The status cell: green for OK, yellow for Different, red for every other status.
            if (c == 0)
                return r->status == federation::ControlStatus::OK          ? kGreen
                       : r->status == federation::ControlStatus::Different ? kYellow
                                                                           : kRed;
            // Other cells are yellow only on a Different row and only where that column is
            // flagged; a column past the flags reads as not differing.
            if (r->status == federation::ControlStatus::Different && r->differs.value(c))
                return kYellow;
            return {};
        case Qt::ForegroundRole:
            // Black text on the coloured cells keeps it readable; other cells keep the view's
            // default.
            return (c == 0 || r->differs.value(c)) ? QColor(Qt::black) : QVariant();
        case Qt::ToolTipRole:
            if (r->status == federation::ControlStatus::Different && r->differs.value(c))
                return QStringLiteral("In de ledenadministratie: %1")
                    .arg(r->own.value(c).isEmpty() ? QStringLiteral("(leeg)") : r->own.value(c));
            return {};
        default:
            return {};
        }
    }

private:
    const QList<federation::ComparisonRow>* m_rows = nullptr;
};

TdlgKNLTBControle::TdlgKNLTBControle(Database& db, tpclsysteemvar& settings, QString exportFolder,
                                     QWidget* parent)
    : QWidget(parent), m_db(db), m_settings(settings), m_exportFolder(std::move(exportFolder)),
      m_model(new FederationControlModel(this)), m_grid(new QTableView(this)),
      m_edtRowsInSheet(new QLineEdit(this)), m_edtRowsRead(new QLineEdit(this)),
      m_edtWorkbook(new QLineEdit(this)), m_btnBrowse(new QToolButton(this)),
      m_btnControleren(new QPushButton(QStringLiteral("&Controleren"), this)),
      m_btnExporteren(new QPushButton(QStringLiteral("&Exporteer naar Excel"), this)),
      m_btnSluiten(new QPushButton(QStringLiteral("&Sluiten"), this))
{
    // Registers this window as the one instance() returns.
    g_instance = this;
    setObjectName(QStringLiteral("TdlgKNLTBControle"));
    // Closing destroys the window, and with it clears the instance pointer.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Controle KNLTB leden"));
    m_grid->setObjectName(QStringLiteral("grdBond"));
    m_edtRowsInSheet->setObjectName(QStringLiteral("edtOpTeHalen"));
    m_edtRowsRead->setObjectName(QStringLiteral("edtOpgehaald"));
    m_edtWorkbook->setObjectName(QStringLiteral("edtImportbestand"));
    m_btnBrowse->setObjectName(QStringLiteral("btnBrowse"));
    m_btnControleren->setObjectName(QStringLiteral("btnControleren"));
    m_btnExporteren->setObjectName(QStringLiteral("btnExporteren"));
    m_btnSluiten->setObjectName(QStringLiteral("btnSluiten"));

    m_grid->setModel(m_model);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Rows are the font's height plus six pixels.
    m_grid->verticalHeader()->setDefaultSectionSize(m_grid->fontMetrics().height() + 6);
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setDefaultSectionSize(110);
    m_grid->setWordWrap(false);

    for (QLineEdit* e : {m_edtRowsInSheet, m_edtRowsRead}) {
        e->setReadOnly(true);
        e->setMaximumWidth(90);
        e->setAlignment(Qt::AlignRight);
    }
    m_edtWorkbook->setReadOnly(true);
    m_edtWorkbook->setMinimumWidth(300);
    m_btnBrowse->setText(QStringLiteral(" ..."));
    m_btnBrowse->setToolTip(QStringLiteral("Bladeren"));
    m_btnBrowse->setStatusTip(QStringLiteral("De naam van het exportpad opzoeken"));

    auto* counts = new QGridLayout;
    auto* rowsInSheetLabel = new QLabel(QStringLiteral("Aantal op te halen records: "), this);
    auto* rowsReadLabel = new QLabel(QStringLiteral("Aantal opgehaalde records: "), this);
    rowsInSheetLabel->setBuddy(m_edtRowsInSheet);
    rowsReadLabel->setBuddy(m_edtRowsRead);
    counts->addWidget(rowsInSheetLabel, 0, 0);
    counts->addWidget(m_edtRowsInSheet, 0, 1);
    counts->addWidget(rowsReadLabel, 1, 0);
    counts->addWidget(m_edtRowsRead, 1, 1);

    auto* group = new QGroupBox(QStringLiteral("Importbestand"), this);
    auto* groupLayout = new QHBoxLayout(group);
    groupLayout->addWidget(m_edtWorkbook, 1);
    groupLayout->addWidget(m_btnBrowse);

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(m_btnControleren);
    buttons->addWidget(m_btnExporteren);
    buttons->addWidget(m_btnSluiten);

    auto* bar = new QHBoxLayout;
    bar->addLayout(counts);
    bar->addWidget(group, 1);
    bar->addLayout(buttons);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_grid, 1);
    layout->addLayout(bar);

    connect(m_btnBrowse, &QToolButton::clicked, this, &TdlgKNLTBControle::browse);
    connect(m_btnControleren, &QPushButton::clicked, this, &TdlgKNLTBControle::check);
    connect(m_btnExporteren, &QPushButton::clicked, this, &TdlgKNLTBControle::exportToExcel);
    connect(m_btnSluiten, &QPushButton::clicked, this, [this] {
        // The main window frames this window; closing its frame closes both.
        if (parentWidget() && parentWidget()->inherits("QMdiSubWindow"))
            parentWidget()->close();
        else
            close();
    });
    // setModel creates the view's selection model, so this connection must come after it.
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TdlgKNLTBControle::rowChosen);

    // Checking waits for a chosen file and exporting for a check with rows; browse and check
    // enable them.
    m_btnControleren->setEnabled(false);
    m_btnExporteren->setEnabled(false);
    resize(1000, 560);
}

TdlgKNLTBControle::~TdlgKNLTBControle()
{
    if (g_instance == this)
        g_instance = nullptr;
}

// Null when no window exists.
TdlgKNLTBControle* TdlgKNLTBControle::instance()
{
    return g_instance;
}

void TdlgKNLTBControle::browse()
{
    // The dialog starts in the export folder the first time, later in the folder of the chosen
    // workbook.
    const QString start = m_edtWorkbook->text().isEmpty()
                              ? m_exportFolder
                              : QFileInfo(m_edtWorkbook->text()).absolutePath();
    const QString chosen = MessageService::instance().chooseOpenFile(
        QStringLiteral("Importbestand"), start, QStringLiteral("Excel bestanden (*.xls)"));
    if (chosen.isEmpty())
        return;
    // The box shows native separators; check converts back before using the name.
    m_edtWorkbook->setText(QDir::toNativeSeparators(chosen));
    m_btnControleren->setEnabled(true);
    // A chosen file is compared at once, without pressing Controleren.
    check();
}

void TdlgKNLTBControle::check()
{
    const QString file = QDir::fromNativeSeparators(m_edtWorkbook->text());
    if (file.isEmpty())
        return;
    // A file that is not a workbook leaves the earlier comparison on screen.
    if (!XlsReader::isWorkbook(file)) {
        messages::information(QStringLiteral("Tolvane"), federation::notAWorkbookText());
        return;
    }
    auto options = members::MemberSheetReader::options(m_db, m_settings);
    if (!options) {
        messages::errorWithDetail(options.error());
        return;
    }
    ProgressWindow* window = ProgressWindow::shared();
    // Without a shared progress window the comparison runs with no progress shown.
    Progress& progress = window ? static_cast<Progress&>(*window) : Progress::none();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    auto result = federation::compareWorkbook(m_db, file, *options, progress);
    // The wait cursor is restored before any message so the box does not show a busy cursor.
    QApplication::restoreOverrideCursor();
    if (!result) {
        messages::errorWithDetail(result.error());
        return;
    }
    // A stopped comparison changes nothing: the grid keeps its earlier rows.
    if (result->stopped) {
        messages::information(QStringLiteral("Tolvane"), federation::stoppedText());
        return;
    }
    // The model holds a pointer into m_comparison, so it is detached before the move and attached
    // again after, so the view never reads rows while the list is being replaced.
    m_model->setRows(nullptr);
    m_comparison = std::move(*result);
    m_model->setRows(&m_comparison.rows);
    m_edtRowsInSheet->setText(QString::number(m_comparison.rowsInSheet));
    m_edtRowsRead->setText(QString::number(m_comparison.rowsRead));
    // Export is offered only when the comparison has rows.
    m_btnExporteren->setEnabled(!m_comparison.rows.isEmpty());
    // Only the status column is fitted to its contents; the rest keep the default width of 110.
    m_grid->resizeColumnToContents(0);
}

void TdlgKNLTBControle::exportToExcel()
{
    if (m_comparison.rows.isEmpty())
        return;
    QString path = MessageService::instance().chooseSaveFile(
        QStringLiteral("Exporteer naar Excel"), m_exportFolder,
        QStringLiteral("Excel bestanden (*.xls)"));
    if (path.isEmpty())
        return;
    // "vergelijking" becomes "vergelijking.xls"; a name with any suffix, such as ".txt", is kept
    // as typed.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".xls");
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const Status s = federation::saveComparison(m_comparison, path);
    QApplication::restoreOverrideCursor();
    if (!s) {
        messages::errorWithDetail(s.error());
        return;
    }
    messages::applicationInformation(QStringLiteral("De vergelijking is opgeslagen als\n") +
                                     QDir::toNativeSeparators(path));
}

void TdlgKNLTBControle::rowChosen()
{
    const federation::ComparisonRow* r = m_model->row(m_grid->currentIndex().row());
    // Rows with record id 0 emit nothing.
    if (r && r->recordId != 0)
        emit memberChosen(r->recordId);
}
