/*
 * A dialog that edits the extra-field definitions in the member module's ExtInst dataset. The grid
 * (through ToonProxy) and the four navigator buttons pick the current row; the description, length
 * and decimals boxes and the Toon button write directly into that row, which bewerk keeps in edit
 * mode. m_bijwerken guards the two-way link between the dataset's current row, the grid selection
 * and the boxes, so changes made by the code are not written back as edits. Closing by any route
 * calls extraveldenToepassen and accepts only when it succeeds.
 */
#include "members/ui/TExtraVelden.h"

#include "core/CachedDataset.h"
#include "core/Messages.h"
#include "members/ExtraFields.h"
#include "members/TdmLeden.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Shows the "Tonen" column as a picture for shown fields and as nothing for hidden ones.
class ToonProxy : public QIdentityProxyModel
{
public:
    // column is the source index of VELDVISIBLE; the other columns pass through unchanged.
    ToonProxy(int column, QObject* parent) : QIdentityProxyModel(parent), m_column(column) {}

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (index.column() != m_column)
            return QIdentityProxyModel::data(index, role);
        // The raw value is read so that display formatting in the source cannot change the test;
        // any nonzero number counts as shown.
        const bool shown = QIdentityProxyModel::data(index, CachedDataset::RawRole).toInt() != 0;
        // The text is blanked so that the cell shows only the icon.
        if (role == Qt::DisplayRole)
            return QString();
        // Hidden fields get no icon at all, so an empty cell means hidden.
        if (role == Qt::DecorationRole && shown)
            return QApplication::style()->standardIcon(QStyle::SP_DialogApplyButton);
        // The tooltip and accessible text state what the icon shows only by sight.
        if (role == Qt::AccessibleTextRole || role == Qt::ToolTipRole)
            return shown ? QStringLiteral("Getoond") : QStringLiteral("Verborgen");
        return QIdentityProxyModel::data(index, role);
    }

private:
    int m_column;
};

// Copies the current row of the dataset into an ExtraVeld; columns are looked up by field name, so
// their order in the table does not matter.
members::ExtraVeld veldVan(const CachedDataset& d)
{
    members::ExtraVeld v;
    v.veldnaam = d.value(QStringLiteral("VELDNAAM")).toString();
    v.omschrijving = d.value(QStringLiteral("VELDOMSCHR")).toString();
    v.type = d.value(QStringLiteral("VELDTYPE")).toString();
    v.lengte = d.value(QStringLiteral("VELDLENGTE")).toInt();
    v.maxLengte = d.value(QStringLiteral("MAXLENGTE")).toInt();
    v.decimalen = d.value(QStringLiteral("VELDDECIMALEN")).toInt();
    v.maxDecimalen = d.value(QStringLiteral("MAXDECIMALEN")).toInt();
    v.zichtbaar = d.value(QStringLiteral("VELDVISIBLE")).toInt() != 0;
    return v;
}

} // namespace

TExtraVelden::TExtraVelden(TdmLeden& leden, QWidget* parent)
    : QDialog(parent), m_dm(leden), m_ext(leden.ExtInst())
{
    setObjectName(QStringLiteral("TExtraVelden"));
    setWindowTitle(QStringLiteral("Extra velden"));

    auto* navigator = new QHBoxLayout;
    const struct
    {
        const char* name;
        const char* hint;
        QStyle::StandardPixmap icon;
        std::function<bool(CachedDataset&)> move;
    } knoppen[] = {
        {"NavEerste", "Eerste", QStyle::SP_MediaSkipBackward,
         [](CachedDataset& d) { return d.first(); }},
        {"NavVorige", "Vorige", QStyle::SP_MediaSeekBackward,
         [](CachedDataset& d) { return d.prior(); }},
        {"NavVolgende", "Volgende", QStyle::SP_MediaSeekForward,
         [](CachedDataset& d) { return d.next(); }},
        {"NavLaatste", "Laatste", QStyle::SP_MediaSkipForward,
         [](CachedDataset& d) { return d.last(); }},
    };
    for (const auto& k : knoppen) {
        auto* b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(k.name));
        b->setToolTip(QString::fromLatin1(k.hint));
        b->setIcon(style()->standardIcon(k.icon));
        // The function is copied into the lambda because knoppen is a local array that is gone
        // once the constructor returns.
        const auto move = k.move;
        connect(b, &QToolButton::clicked, this, [this, move] {
            // A move posts the row first, as any move does; a refused post keeps the row.
            if (m_ext.isEditing())
                if (const Status s = m_ext.post(); !s) {
                    messages::show(s.error());
                    return;
                }
            move(m_ext);
            // After the move the row has just been posted and is no longer in edit, so naarRij's
            // check passes, bewerk opens the new row for edit and toonRij fills the boxes.
            naarRij(m_ext.currentIndex());
        });
        navigator->addWidget(b);
    }
    m_toon = new QToolButton(this);
    m_toon->setObjectName(QStringLiteral("ToonSpB"));
    m_toon->setText(QStringLiteral("Toon"));
    m_toon->setCheckable(true);
    m_toon->setToolTip(QStringLiteral("Toon"));
    m_toon->setStatusTip(QStringLiteral("U kunt deze velden al of niet tonen op het ledenscherm "
                                        "(ook door middel van dubbelklikken)"));
    connect(m_toon, &QToolButton::clicked, this, [this] { ToonSpBClick(); });
    navigator->addSpacing(12);
    navigator->addWidget(m_toon);
    navigator->addStretch();

    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("ExtraGrid"));
    const int tonen = m_ext.fieldIndex(QStringLiteral("VELDVISIBLE"));
    auto* proxy = new ToonProxy(tonen, this);
    proxy->setSourceModel(&m_ext);
    m_grid->setModel(proxy);
    // The grid is only for choosing a row; all edits go through the boxes below it.
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->verticalHeader()->hide();
    connect(m_grid, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        // The row is selected first so that the toggle applies to the clicked row; if posting the
        // previous row is refused, nothing is toggled.
        if (naarRij(index.row()))
            ToonSpBClick();
    });

    m_omschr = new QLineEdit(this);
    m_omschr->setObjectName(QStringLiteral("EditOmschr"));
    m_omschr->setMaxLength(40);
    // editingFinished fires on Enter or when the box loses focus, so the description is stored
    // once per edit, not per keystroke.
    connect(m_omschr, &QLineEdit::editingFinished, this, [this] { EditOmschrExit(); });
    m_lengte = new QSpinBox(this);
    m_lengte->setObjectName(QStringLiteral("EditLengte"));
    // Starting range only; toonRij narrows it to the limit of each field.
    m_lengte->setRange(0, 99);
    connect(m_lengte, &QSpinBox::valueChanged, this, [this](int v) { EditLengteChange(v); });
    m_decimalen = new QSpinBox(this);
    m_decimalen->setObjectName(QStringLiteral("EditDecimalen"));
    m_decimalen->setRange(0, 9);
    connect(m_decimalen, &QSpinBox::valueChanged, this, [this](int v) { EditDecimalenChange(v); });

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Omschrijving"), m_omschr);
    m_lengteLabel = new QLabel(QStringLiteral("Lengte"), this);
    form->addRow(m_lengteLabel, m_lengte);
    m_decimalenLabel = new QLabel(QStringLiteral("Decimalen"), this);
    form->addRow(m_decimalenLabel, m_decimalen);

    auto* sluiten = new QPushButton(QStringLiteral("&Sluiten"), this);
    sluiten->setObjectName(QStringLiteral("SluitenPB"));
    sluiten->setDefault(true);
    connect(sluiten, &QPushButton::clicked, this, [this] { SluitenPBClick(); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(sluiten);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(navigator);
    layout->addWidget(m_grid, 1);
    layout->addLayout(form);
    layout->addLayout(buttons);
    resize(640, 520);

    // A change of the dataset's current row from elsewhere selects the grid row under the guard,
    // so the selection handler below does not post or move again; toonRij then refreshes the
    // boxes.
    connect(&m_ext, &CachedDataset::currentChanged, this, [this](int row) {
        if (m_bijwerken || row < 0)
            return;
        m_bijwerken = true;
        m_grid->selectRow(row);
        m_bijwerken = false;
        toonRij();
    });
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                // Only a change made by the user reaches naarRij; changes made under m_bijwerken
                // are ignored.
                if (!m_bijwerken && current.isValid())
                    rijGekozen(current.row());
            });
}

TExtraVelden::~TExtraVelden() = default;

void TExtraVelden::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The dataset is opened and the widths set only on the first show; hiding and showing the
    // dialog again does not reopen it.
    if (!m_geopend) {
        m_geopend = true;
        FormShow();
    }
}

void TExtraVelden::FormShow()
{
    // If opening fails the dialog stays up with an empty grid.
    if (const Status s = m_ext.open(); !s) {
        messages::show(s.error());
        return;
    }
    // The widths of the original layout, but never narrower than the heading.
    const int widths[] = {0, 160, 52, 45, 65, 60, 84, 40};
    const QFontMetrics fm(m_grid->horizontalHeader()->font());
    // c < 8 keeps the index inside widths even when the dataset has more columns.
    for (int c = 1; c < 8 && c < m_ext.columnCount(); ++c) {
        const QString kop = m_grid->model()->headerData(c, Qt::Horizontal).toString();
        m_grid->setColumnWidth(c, std::max(widths[c], fm.horizontalAdvance(kop) + 16));
    }
    m_ext.first();
    naarRij(m_ext.currentIndex());
}

void TExtraVelden::zet(const QString& field, const QVariant& value)
{
    if (const Status s = m_ext.setValue(field, value); !s)
        messages::show(s.error());
}

void TExtraVelden::bewerk()
{
    // Each condition makes repeated calls harmless: no edit on a closed or empty dataset or on a
    // row already being edited.
    if (m_ext.isOpen() && !m_ext.isEditing() && !m_ext.isEmpty())
        if (const Status s = m_ext.edit(); !s)
            messages::show(s.error());
}

bool TExtraVelden::naarRij(int row)
{
    if (row < 0)
        return false;
    // Posting and moving are skipped only when the row asked for is already current and in edit;
    // for example after a move the row is current but posted, so it is selected again and
    // reopened.
    if (row != m_ext.currentIndex() || !m_ext.isEditing()) {
        if (m_ext.isEditing()) {
            if (const Status s = m_ext.post(); !s) {
                messages::show(s.error());
                // On a refused post the grid goes back to the row that is still current, under the
                // guard, and false tells the caller not to continue.
                m_bijwerken = true;
                m_grid->selectRow(m_ext.currentIndex());
                m_bijwerken = false;
                return false;
            }
        }
        m_bijwerken = true;
        m_ext.setCurrentIndex(row);
        m_grid->selectRow(row);
        m_bijwerken = false;
    }
    // The row is left in edit mode so that later changes in the boxes can be written with setValue
    // straight away.
    bewerk();
    toonRij();
    return true;
}

void TExtraVelden::rijGekozen(int row)
{
    naarRij(row);
}

void TExtraVelden::toonRij()
{
    // Without a current row the boxes keep whatever they showed last.
    if (m_ext.currentIndex() < 0)
        return;
    const members::ExtraVeld v = veldVan(m_ext);
    const members::ExtraVeldInvoer in = members::invoerVoor(v);
    // The guard stops the valueChanged signals from setValue below from writing the shown values
    // back as edits.
    m_bijwerken = true;
    m_omschr->setText(v.omschrijving);
    // The range is set before the value; for example maxLengte 120 gives 0..99. A stored length
    // above the limit is shown clamped, while the dataset keeps its value because the guard blocks
    // the write.
    m_lengte->setRange(0, std::max(0, std::min(99, in.maxLengte)));
    m_lengte->setValue(v.lengte);
    m_decimalen->setRange(0, std::max(0, std::min(9, in.maxDecimalen)));
    m_decimalen->setValue(v.decimalen);
    m_toon->setChecked(v.zichtbaar);
    m_bijwerken = false;
    // Showing and hiding emit no edit signals, so this is done after the guard is cleared.
    m_lengte->setVisible(in.lengte);
    m_lengteLabel->setVisible(in.lengte);
    m_decimalen->setVisible(in.decimalen);
    m_decimalenLabel->setVisible(in.decimalen);
}

void TExtraVelden::ToonSpBClick()
{
    bewerk();
    // The current value is read before writing: 0 becomes 1 and any nonzero value becomes 0.
    const int shown = m_ext.value(QStringLiteral("VELDVISIBLE")).toInt();
    zet(QStringLiteral("VELDVISIBLE"), shown != 0 ? 0 : 1);
    m_bijwerken = true;
    // The button follows the new state, which is "shown" exactly when the old value was 0.
    m_toon->setChecked(shown == 0);
    m_bijwerken = false;
    // The icon comes from the proxy reading the row, so the grid is repainted to show the new
    // state.
    m_grid->viewport()->update();
}

void TExtraVelden::EditOmschrExit()
{
    if (m_bijwerken || m_ext.currentIndex() < 0)
        return;
    bewerk();
    QString text = m_omschr->text();
    // A blank description is replaced by the standard description for the field's VELDNAAM and
    // shown in the box as well.
    if (text.trimmed().isEmpty()) {
        text = members::standaardomschrijving(m_ext.value(QStringLiteral("VELDNAAM")).toString());
        m_omschr->setText(text);
    }
    zet(QStringLiteral("VELDOMSCHR"), text);
}

void TExtraVelden::EditLengteChange(int value)
{
    if (m_bijwerken || m_ext.currentIndex() < 0)
        return;
    bewerk();
    zet(QStringLiteral("VELDLENGTE"), value);
}

void TExtraVelden::EditDecimalenChange(int value)
{
    if (m_bijwerken || m_ext.currentIndex() < 0)
        return;
    bewerk();
    zet(QStringLiteral("VELDDECIMALEN"), value);
}

void TExtraVelden::SluitenPBClick()
{
    // When the description box still has focus its text may not have been stored yet, so it is
    // stored before applying.
    if (m_omschr->hasFocus())
        EditOmschrExit();
    if (const Status s = m_dm.extraveldenToepassen(); !s) {
        messages::show(s.error());
        // If applying fails the dialog stays open, with the edits still in the dataset.
        return;
    }
    accept();
}

void TExtraVelden::reject()
{
    // Closing the window any other way keeps what was entered, as "&Sluiten" does.
    SluitenPBClick();
}
