/*
 * A group dialog with three pages on a QStackedWidget: Beheer lists group codes with add, change
 * and delete, Gegevens shows or edits one group's fields, and Toewijzing ticks the groups of one
 * member. A caller enters through beheer, details or toewijzing, each of which opens what it needs
 * and switches page through toonPagina. Adding or changing a group is a chain on the Groepen
 * dataset: insert or edit, the code panel (codeInvoer), okClick storing the code, the Gegevens
 * page, then gegevensOk posting the row; browse returns to the list. done cancels any pending edit
 * and writes the group use for the settings on every close.
 */
#include "members/ui/TGroepenDlg.h"

#include "core/ui/MaintenanceDialog.h"

#include "app/ui/THelpWindow.h"
#include "core/CachedDataset.h"
#include "core/Messages.h"
#include "core/Money.h"
#include "core/tpclsysteemvar.h"
#include "members/TdmLeden.h"

#include <QApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QStyle>
#include <QTableView>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A field of the Gegevens page: the dataset field name, its label and the maximum length of its
// edit box.
struct Veld
{
    const char* naam;
    const char* label;
    int lengte;
};
// m_velden is filled in this order, and toonGegevens and gegevensOk match edits to field names by
// index into this array.
const Veld kVelden[] = {{"CONTACTPRS", "Contactpersoon", 40}, {"TRAINER", "Trainer", 40},
                        {"TELEFOON", "Telefoon", 20},         {"LOCATIE1", "Locatie 1", 40},
                        {"LOCATIE2", "Locatie 2", 40},        {"TIJDEN", "Tijden", 40},
                        {"CONTRIB", "Contributie", 9},        {"VRIJVELD", "Vrij veld", 40}};

// Indexed by int(Pagina), like the stacked pages, so it keeps the order in which the three pages
// are added in the constructor.
const QString kPaginaTitel[] = {QStringLiteral("Beheer van groepen"),
                                QStringLiteral("Groepsgegevens"),
                                QStringLiteral("Groepstoewijzing")};

// The text is read as UTF-8 so accented labels survive, and the name as Latin-1.
QPushButton* knop(QWidget* parent, const char* naam, const char* tekst)
{
    auto* b = new QPushButton(QString::fromUtf8(tekst), parent);
    b->setObjectName(QString::fromLatin1(naam));
    return b;
}

} // namespace

TGroepenDlg::TGroepenDlg(TdmLeden& leden, tpclsysteemvar& settings, QWidget* parent)
    : QDialog(parent), m_dm(leden), m_settings(settings), m_groepen(leden.Groepen())
{
    setObjectName(QStringLiteral("TGroepenDlg"));
    THelpWindow::setContext(this, helpContext);

    auto* bar = new QHBoxLayout;
    m_navigator = addNavigatorButtons(this, bar, [this](int richting) {
        // richting -2 is first, -1 prior, 1 next and any other value last; on Toewijzing it moves
        // the grid row instead, and a row out of range is ignored, for example r 4 + 1 = 5 with 5
        // rows.
        if (m_pagina == Pagina::Toewijzing) {
            const int n = m_toewijsGrid->rowCount();
            int r = m_toewijsGrid->currentRow();
            r = richting == -2 ? 0 : richting == 2 ? n - 1 : r + richting;
            if (r >= 0 && r < n)
                m_toewijsGrid->selectRow(r);
            return;
        }
        // No moving while a group is being added or changed, so the pending row is not left
        // behind.
        if (m_groepen.isEditing())
            return;
        if (richting == -2)
            m_groepen.first();
        else if (richting == -1)
            m_groepen.prior();
        else if (richting == 1)
            m_groepen.next();
        else
            m_groepen.last();
        if (m_pagina == Pagina::Gegevens)
            toonGegevens(true);
    });
    m_check = new QToolButton(this);
    m_check->setObjectName(QStringLiteral("CheckSpB"));
    m_check->setText(QStringLiteral("Ja/Nee"));
    m_check->setToolTip(QStringLiteral("Ja/Nee"));
    m_check->setStatusTip(
        QStringLiteral("Al of niet lid maken van een groep (ook door middel van dubbelklikken)"));
    connect(m_check, &QToolButton::clicked, this, &TGroepenDlg::vinkWissel);
    bar->addWidget(m_check);
    m_naam = new QLabel(this);
    m_naam->setObjectName(QStringLiteral("cNaamFT"));
    bar->addWidget(m_naam);
    bar->addStretch();

    m_pages = new QStackedWidget(this);
    // The pages are added in Pagina order, which toonPagina relies on for setCurrentIndex.
    m_pages->addWidget(maakBeheer());
    m_pages->addWidget(maakGegevens());
    m_pages->addWidget(maakToewijzing());
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(m_pages, 1);
    resize(470, 420);
}

TGroepenDlg::~TGroepenDlg() = default;

QWidget* TGroepenDlg::maakBeheer()
{
    auto* page = new QWidget(this);
    m_beheerGrid = new QTableView(page);
    m_beheerGrid->setObjectName(QStringLiteral("BeheerGrid"));
    m_beheerGrid->setModel(&m_groepen);
    m_beheerGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_beheerGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_beheerGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_beheerGrid->verticalHeader()->hide();
    connect(m_beheerGrid, &QTableView::doubleClicked, this, [this] {
        // While the code panel is open the grid is disabled, and this check also keeps a
        // double-click from starting a second edit.
        if (!m_codeInvoer)
            wijzigen();
    });
    connect(&m_groepen, &CachedDataset::currentChanged, this, [this](int row) {
        // Keeps the grid selection in step with the dataset's current row; the comparison avoids
        // selecting a row that is already selected.
        if (row >= 0 && m_beheerGrid->currentIndex().row() != row)
            m_beheerGrid->selectRow(row);
    });
    connect(&m_groepen, &QAbstractItemModel::modelReset, this, [this] {
        // After each reset only the GROEPSCODE column stays visible and the current row is
        // selected again.
        for (int c = 0; c < m_groepen.columnCount(); ++c)
            m_beheerGrid->setColumnHidden(c,
                                          c != m_groepen.fieldIndex(QStringLiteral("GROEPSCODE")));
        m_beheerGrid->setColumnWidth(m_groepen.fieldIndex(QStringLiteral("GROEPSCODE")), 245);
        if (m_groepen.currentIndex() >= 0)
            m_beheerGrid->selectRow(m_groepen.currentIndex());
    });
    connect(m_beheerGrid, &QTableView::clicked, this, [this](const QModelIndex& i) {
        // A click changes the current group only when no edit is pending.
        if (!m_groepen.isEditing())
            m_groepen.setCurrentIndex(i.row());
    });

    m_codePanel = new QWidget(page);
    m_codePanel->setObjectName(QStringLiteral("GrpCodePanel"));
    auto* codeLayout = new QHBoxLayout(m_codePanel);
    codeLayout->addWidget(new QLabel(QStringLiteral("Groepscode"), m_codePanel));
    m_code = new QLineEdit(m_codePanel);
    m_code->setObjectName(QStringLiteral("EditGROEPSCODE"));
    m_code->setMaxLength(10);
    connect(m_code, &QLineEdit::textEdited, this, [this](const QString& t) {
        // The code is forced to upper case while typing; the cursor is put back because setText
        // moves it to the end, and setText does not emit textEdited, so this does not loop.
        const int c = m_code->cursorPosition();
        m_code->setText(t.toUpper());
        m_code->setCursorPosition(c);
    });
    codeLayout->addWidget(m_code);

    m_ok = knop(page, "OkPB", "&Sluiten");
    m_ok->setDefault(true);
    m_cancel = knop(page, "CancelPB", "&Annuleren");
    m_edit = knop(page, "EditPB", "&Wijzigen");
    m_add = knop(page, "AddPB", "&Toevoegen");
    m_del = knop(page, "DelPB", "&Verwijderen");
    m_details = knop(page, "DetailsPB", "&Details");
    connect(m_ok, &QPushButton::clicked, this, &TGroepenDlg::okClick);
    connect(m_cancel, &QPushButton::clicked, this, &TGroepenDlg::cancelClick);
    connect(m_edit, &QPushButton::clicked, this, &TGroepenDlg::wijzigen);
    connect(m_add, &QPushButton::clicked, this, &TGroepenDlg::toevoegen);
    connect(m_del, &QPushButton::clicked, this, &TGroepenDlg::verwijderen);
    connect(m_details, &QPushButton::clicked, this, &TGroepenDlg::detailsClick);

    auto* knoppen = new QVBoxLayout;
    for (QPushButton* b : {m_ok, m_cancel, m_edit, m_add, m_del, m_details})
        knoppen->addWidget(b);
    knoppen->addStretch();
    auto* rechts = new QHBoxLayout;
    auto* links = new QVBoxLayout;
    links->addWidget(m_beheerGrid, 1);
    links->addWidget(m_codePanel);
    rechts->addLayout(links, 1);
    rechts->addLayout(knoppen);
    page->setLayout(rechts);
    return page;
}

QWidget* TGroepenDlg::maakGegevens()
{
    auto* page = new QWidget(this);
    auto* form = new QFormLayout;
    m_groepFT = new QLabel(page);
    m_groepFT->setObjectName(QStringLiteral("GroepFT"));
    form->addRow(QStringLiteral("Groep"), m_groepFT);
    for (const Veld& v : kVelden) {
        auto* e = new QLineEdit(page);
        e->setObjectName(QStringLiteral("Edit") + QString::fromLatin1(v.naam));
        e->setMaxLength(v.lengte);
        // Only the contributie box gets the note that amounts are per year.
        if (QByteArray(v.naam) == "CONTRIB") {
            e->setToolTip(QStringLiteral("Let op: Jaarbedrag"));
            e->setStatusTip(QStringLiteral("De contributieberekening gaat uit van jaarbedragen."));
        }
        form->addRow(QString::fromUtf8(v.label), e);
        // m_velden gets one edit per kVelden entry, in the same order.
        m_velden << e;
    }
    m_wyzigOk = knop(page, "WyzigOkPB", "&OK");
    m_wyzigCancel = knop(page, "WyzigCancelPB", "&Annuleren");
    m_wyzigSluit = knop(page, "WyzigSluitPB", "&Sluiten");
    connect(m_wyzigOk, &QPushButton::clicked, this, &TGroepenDlg::gegevensOk);
    connect(m_wyzigCancel, &QPushButton::clicked, this, &TGroepenDlg::gegevensAnnuleren);
    connect(m_wyzigSluit, &QPushButton::clicked, this, [this] {
        // In read-only mode without the add button (as after details) Sluiten closes the dialog;
        // otherwise it goes back to the list.
        if (m_pagina == Pagina::Gegevens && m_wyzigOk->isHidden() && !m_add->isVisibleTo(this))
            reject();
        else
            browse();
    });
    auto* knoppen = new QHBoxLayout;
    knoppen->addStretch();
    knoppen->addWidget(m_wyzigOk);
    knoppen->addWidget(m_wyzigCancel);
    knoppen->addWidget(m_wyzigSluit);
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(form);
    layout->addStretch();
    layout->addLayout(knoppen);
    return page;
}

QWidget* TGroepenDlg::maakToewijzing()
{
    auto* page = new QWidget(this);
    m_toewijsGrid = new QTableWidget(page);
    m_toewijsGrid->setObjectName(QStringLiteral("ToewijsGrid"));
    m_toewijsGrid->setColumnCount(2);
    m_toewijsGrid->setHorizontalHeaderLabels(
        {QStringLiteral("Groepscode"), QStringLiteral("Ja/Nee")});
    m_toewijsGrid->setColumnWidth(0, 180);
    m_toewijsGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_toewijsGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_toewijsGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_toewijsGrid->verticalHeader()->hide();
    m_toewijsGrid->setToolTip(
        QStringLiteral("Met dubbelklikken kunt u iemand al of niet lid maken van een groep "));
    connect(m_toewijsGrid, &QTableWidget::cellDoubleClicked, this, [this] { vinkWissel(); });
    // Space ticks or unticks the current group, as a check box would.
    auto* spatie = new QShortcut(QKeySequence(Qt::Key_Space), m_toewijsGrid);
    // The shortcut works only while the grid itself has focus, so Space still types normally
    // elsewhere.
    spatie->setContext(Qt::WidgetShortcut);
    connect(spatie, &QShortcut::activated, this, [this] { vinkWissel(); });
    auto* ok = knop(page, "ToewijsOKPB", "&OK");
    ok->setDefault(true);
    auto* cancel = knop(page, "ToewijsCancelPK", "&Annuleren");
    // OK and Annuleren both end the dialog through done, which stores the group use either way.
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* knoppen = new QHBoxLayout;
    knoppen->addStretch();
    knoppen->addWidget(ok);
    knoppen->addWidget(cancel);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(m_toewijsGrid, 1);
    layout->addLayout(knoppen);
    return page;
}

void TGroepenDlg::toonPagina(Pagina p)
{
    m_pagina = p;
    m_pages->setCurrentIndex(int(p));
    setWindowTitle(kPaginaTitel[int(p)]);
    // The tick button and the member name make sense only on the member's group page.
    m_check->setVisible(p == Pagina::Toewijzing);
    m_naam->setVisible(p == Pagina::Toewijzing);
}

Status TGroepenDlg::beheer()
{
    // On failure the error goes to the caller and no page is shown.
    if (const Status s = m_groepen.open(); !s)
        return s;
    m_groepen.first();
    browse();
    return {};
}

void TGroepenDlg::browse()
{
    // browse is list mode: change, delete and details are enabled only when there are groups.
    m_codeInvoer = false;
    toonPagina(Pagina::Beheer);
    m_codePanel->hide();
    m_cancel->setEnabled(false);
    const bool leeg = m_groepen.isEmpty();
    m_edit->setEnabled(!leeg);
    m_add->setEnabled(true);
    m_del->setEnabled(!leeg);
    m_details->setEnabled(!leeg);
    m_beheerGrid->setEnabled(true);
    for (QToolButton* b : m_navigator)
        b->setEnabled(true);
    m_ok->setText(QStringLiteral("&Sluiten"));
    m_beheerGrid->setFocus();
}

void TGroepenDlg::codeInvoer()
{
    // Everything but the code box, OK and Annuleren is locked, so the pending insert or edit
    // cannot be left by moving to another row.
    m_codeInvoer = true;
    toonPagina(Pagina::Beheer);
    m_codePanel->show();
    m_cancel->setEnabled(true);
    for (QPushButton* b : {m_edit, m_add, m_del, m_details})
        b->setEnabled(false);
    m_beheerGrid->setEnabled(false);
    for (QToolButton* b : m_navigator)
        b->setEnabled(false);
    m_ok->setText(QStringLiteral("&OK"));
    m_code->setFocus();
}

void TGroepenDlg::toevoegen()
{
    if (const Status s = m_groepen.insert(); !s) {
        messages::show(s.error());
        return;
    }
    m_code->clear();
    codeInvoer();
}

void TGroepenDlg::wijzigen()
{
    if (m_groepen.isEmpty())
        return;
    if (const Status s = m_groepen.edit(); !s) {
        messages::show(s.error());
        return;
    }
    m_code->setText(m_groepen.value(QStringLiteral("GROEPSCODE")).toString());
    codeInvoer();
}

void TGroepenDlg::okClick()
{
    if (!m_codeInvoer) {
        accept();
        return;
    }
    // A code of only spaces is refused as well, though a valid code is stored as typed, untrimmed.
    if (m_code->text().trimmed().isEmpty()) {
        messages::error(QStringLiteral("De groepscode mag niet leeg zijn."));
        m_code->setFocus();
        return;
    }
    if (const Status s = m_groepen.setValue(QStringLiteral("GROEPSCODE"), m_code->text()); !s) {
        messages::show(s.error());
        m_code->setFocus();
        return;
    }
    // Next step: the fields are edited on the Gegevens page; the row stays in edit and is posted
    // only in gegevensOk.
    toonGegevens(false);
}

void TGroepenDlg::cancelClick()
{
    if (m_codeInvoer) {
        // Annuleren in code entry drops the new or changed row and returns to the list; otherwise
        // it closes the dialog.
        m_groepen.cancel();
        browse();
        return;
    }
    reject();
}

void TGroepenDlg::toonGegevens(bool alleenLezen)
{
    toonPagina(Pagina::Gegevens);
    // Read-only showing gets the details help, editing the general help.
    THelpWindow::setContext(this, alleenLezen ? detailsHelpContext : helpContext);
    m_groepFT->setText(m_groepen.value(QStringLiteral("GROEPSCODE")).toString());
    for (int i = 0; i < m_velden.size(); ++i) {
        const QString veld = QString::fromLatin1(kVelden[i].naam);
        const QVariant v = m_groepen.value(veld);
        m_velden[i]->setText(veld == u"CONTRIB"
                                 ? Money::fromVariant(v).value_or(Money()).toEntryString()
                                 : v.toString());
        m_velden[i]->setReadOnly(alleenLezen);
        m_velden[i]->setCursor(alleenLezen ? Qt::ArrowCursor : Qt::IBeamCursor);
        // NoFocus lets Tab skip the read-only fields.
        m_velden[i]->setFocusPolicy(alleenLezen ? Qt::NoFocus : Qt::StrongFocus);
    }
    m_wyzigOk->setVisible(!alleenLezen);
    m_wyzigCancel->setVisible(!alleenLezen);
    m_wyzigSluit->setVisible(alleenLezen);
    if (!alleenLezen && !m_velden.isEmpty())
        m_velden.first()->setFocus();
}

void TGroepenDlg::gegevensOk()
{
    for (int i = 0; i < m_velden.size(); ++i) {
        const QString veld = QString::fromLatin1(kVelden[i].naam);
        QVariant v = m_velden[i]->text();
        if (veld == u"CONTRIB") {
            const QString t = m_velden[i]->text().trimmed();
            // An empty contributie is stored as Money() rather than refused; text that does not
            // parse is refused with FloatFout.
            const auto m = t.isEmpty() ? std::optional<Money>(Money()) : Money::parse(t);
            if (!m) {
                messages::show(UserError(QStringLiteral("FloatFout"), t));
                m_velden[i]->setFocus();
                return;
            }
            v = QVariant::fromValue(*m);
        }
        // Fields are written one by one; on a refusal the earlier fields are already set on the
        // row, which stays in edit.
        if (const Status s = m_groepen.setValue(veld, v); !s) {
            messages::show(s.error());
            m_velden[i]->setFocus();
            return;
        }
    }
    // The code is read before posting so the new or changed group can be found again after the
    // refresh.
    const QString code = m_groepen.value(QStringLiteral("GROEPSCODE")).toString();
    if (const Status s = m_groepen.post(); !s) {
        messages::show(s.error());
        // The row keeps what was typed: the code can be corrected or the entry abandoned.
        m_code->setText(code);
        // Back in the code panel the row is still in edit, so OK tries again and Annuleren drops
        // it.
        codeInvoer();
        return;
    }
    // The group is stored; a list that cannot be reread shows it at the next opening.
    (void)m_groepen.refresh();
    // Makes the stored group current again after the reread.
    m_groepen.locate(QStringLiteral("GROEPSCODE"), code);
    browse();
}

void TGroepenDlg::gegevensAnnuleren()
{
    m_groepen.cancel();
    browse();
}

void TGroepenDlg::verwijderen()
{
    if (m_groepen.isEmpty())
        return;
    const QString code = m_groepen.value(QStringLiteral("GROEPSCODE")).toString();
    if (!messages::ask(QStringLiteral("De groep ") + code + QStringLiteral(" zal bij\n") +
                       QStringLiteral("iedereen worden verwijderd.\n") +
                       QStringLiteral("Werkelijk verwijderen")))
        return;
    // An error is shown but the list is still reread and shown, as after a successful delete.
    if (const Status s = m_groepen.remove(); !s)
        messages::show(s.error());
    // A list that cannot be reread keeps its rows until the window opens again.
    (void)m_groepen.refresh();
    m_groepen.first();
    browse();
}

void TGroepenDlg::detailsClick()
{
    if (m_groepen.isEmpty())
        return;
    toonGegevens(true);
}

bool TGroepenDlg::details(const QString& code)
{
    // Opens the dataset when needed; a failure to open or a code that is not found returns false
    // without showing anything.
    if (!m_groepen.isOpen() && !m_groepen.open().ok())
        return false;
    if (!m_groepen.locate(QStringLiteral("GROEPSCODE"), code))
        return false;
    // The list buttons are hidden for the rest of the dialog's life; the read-only Sluiten button
    // then closes the dialog.
    for (QPushButton* b : {m_ok, m_cancel, m_edit, m_add, m_del, m_details})
        b->hide();
    toonGegevens(true);
    return true;
}

Status TGroepenDlg::toewijzing(qint32 recordId, const QString& naam)
{
    // The member's groups are loaded from the database; on failure the error goes to the caller
    // and the page is not shown.
    if (const Status s = m_toewijzing.laad(m_dm.database(), recordId); !s)
        return s;
    m_naam->setText(naam);
    toonPagina(Pagina::Toewijzing);
    vulToewijzing();
    if (m_toewijsGrid->rowCount() > 0)
        m_toewijsGrid->selectRow(0);
    return {};
}

void TGroepenDlg::vulToewijzing()
{
    // Rows are rebuilt from the codes, reusing items that exist; a tick is an icon plus "Ja" or
    // "Nee" as accessible text.
    const QStringList& codes = m_toewijzing.codes();
    m_toewijsGrid->setRowCount(int(codes.size()));
    for (int r = 0; r < codes.size(); ++r) {
        auto* code = m_toewijsGrid->item(r, 0);
        if (!code) {
            code = new QTableWidgetItem;
            m_toewijsGrid->setItem(r, 0, code);
        }
        code->setText(codes[r]);
        auto* vink = m_toewijsGrid->item(r, 1);
        if (!vink) {
            vink = new QTableWidgetItem;
            m_toewijsGrid->setItem(r, 1, vink);
        }
        const bool aan = m_toewijzing.aangevinkt(codes[r]);
        vink->setIcon(aan ? QApplication::style()->standardIcon(QStyle::SP_DialogApplyButton)
                          : QIcon());
        vink->setData(Qt::AccessibleTextRole, aan ? QStringLiteral("Ja") : QStringLiteral("Nee"));
    }
}

void TGroepenDlg::vinkWissel()
{
    if (m_pagina != Pagina::Toewijzing)
        return;
    const int r = m_toewijsGrid->currentRow();
    // No current row, or a row past the codes, does nothing.
    if (r < 0 || r >= m_toewijzing.codes().size())
        return;
    // The tick is changed in m_toewijzing and the whole grid is filled again from it.
    m_toewijzing.wissel(m_toewijzing.codes().at(r));
    vulToewijzing();
}

void TGroepenDlg::done(int result)
{
    // A pending add or change is dropped when the dialog closes in any way.
    if (m_groepen.isEditing())
        m_groepen.cancel();
    // Runs on every close, OK or cancel; an error is shown but the dialog still closes.
    if (const Status s = members::schrijfUseGroepen(m_dm.database(), m_settings); !s)
        messages::show(s.error());
    QDialog::done(result);
}
