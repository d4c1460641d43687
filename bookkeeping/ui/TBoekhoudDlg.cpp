/*
 * Maintains the general ledger accounts on three tabs: a form, a list of accounts and the
 * mutations of the current account. It works through the Grootboek, BTWCodes and Mutaties datasets
 * of the data module, which open loads and done closes. One Zoekframe serves the find frames of
 * the form and list tabs, and a second one serves the mutations tab. The mutations are reloaded
 * from updateCaption whenever the mutations tab shows a different account than the one last
 * loaded. The MaintenanceDialog base calls the overridden showRecord, setFieldsEditable,
 * saveRecord, deleteAllowed and deleteRecord.
 */
#include "bookkeeping/ui/TBoekhoudDlg.h"

#include "app/ui/THelpWindow.h"
#include "bookkeeping/LedgerAccounts.h"
#include "bookkeeping/TdmBoekhouding.h"
#include "core/CachedDataset.h"
#include "core/Messages.h"
#include "members/Zoekframe.h"
#include "members/ui/TfraFind.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QRadioButton>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace {

const QString kCaption = QStringLiteral("Grootboekrekeningen");

// The party name of a mutation on the left, its booking code near the right edge.
class DescriptionDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The cell text is split at its first '|'. The part before it is drawn trimmed at the left,
    // leaving 34 pixels free on the right, and the part after it goes into a 30-pixel box at the
    // right edge. For example, "Jansen |K1" shows "Jansen" on the left and "K1" on the right. Text
    // without a bar is drawn whole on the left.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override
    {
        QStyleOptionViewItem opt(option);
        initStyleOption(&opt, index);
        const QString text = opt.text;
        // The item is drawn with its text cleared, so the style paints only the background and
        // selection, and the two parts are then painted by hand.
        opt.text.clear();
        opt.widget->style()->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
        const qsizetype bar = text.indexOf(u'|');
        painter->save();
        painter->setPen(opt.state & QStyle::State_Selected ? opt.palette.highlightedText().color()
                                                           : opt.palette.text().color());
        painter->drawText(opt.rect.adjusted(3, 0, -34, 0), Qt::AlignVCenter | Qt::AlignLeft,
                          (bar < 0 ? text : text.left(bar)).trimmed());
        if (bar >= 0)
            painter->drawText(QRect(opt.rect.right() - 30, opt.rect.top(), 30, opt.rect.height()),
                              Qt::AlignVCenter | Qt::AlignLeft, text.mid(bar + 1));
        painter->restore();
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The width is made 20 pixels wider than the default to leave room for the right-hand
        // part.
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        s.setWidth(s.width() + 20);
        return s;
    }
};

QTableView* makeGrid(QWidget* parent, const char* name, CachedDataset& dataset)
{
    QTableView* grid = maintenanceGrid(parent, name, dataset);
    grid->horizontalHeader()->setStretchLastSection(true);
    return grid;
}

void hideColumns(QTableView* grid, const CachedDataset& dataset, const QStringList& hidden)
{
    // Grid columns are matched to dataset fields by position. A column is hidden when its field is
    // not marked visible or its name is in the given list.
    for (int c = 0; c < dataset.columnCount(); ++c) {
        const FieldDef& f = dataset.fields().at(c);
        grid->setColumnHidden(c, !f.visible || hidden.contains(f.name));
    }
}

} // namespace

TBoekhoudDlg::TBoekhoudDlg(TdmBoekhouding& dm, QWidget* parent)
    : MaintenanceDialog(dm.Grootboek(), parent), m_dm(dm),
      m_accountFinder(std::make_unique<Zoekframe>(dm.systeemvar())),
      m_mutationFinder(std::make_unique<Zoekframe>(dm.systeemvar()))
{
    setObjectName(QStringLiteral("TBoekhoudDlg"));
    THelpWindow::setContext(this, helpContext);
    setWindowTitle(kCaption);
    setEditHint(QStringLiteral("Wijzigen van de omschrijving, groepscode, BTW-code en het type"));
    m_vatOn = dm.instellingen().vatActive();
    addPage(makeFormPage(), QStringLiteral("Grootboekrekeningen"));
    addPage(makeListPage(), QStringLiteral("Lijst met grootboekrekeningen"));
    addPage(makeMutationsPage(), QStringLiteral("Grootboekmutaties"));
    setFieldsEditable(false, false);
    resize(900, 560);
}

// The find frames are child widgets, which the base class deletes only after the two finders owned
// here are destroyed. They are detached first so that they never point at a finder that is gone.
TBoekhoudDlg::~TBoekhoudDlg()
{
    for (TfraFind* f : m_finds)
        f->setZoekframe(nullptr);
}

QWidget* TBoekhoudDlg::makeFormPage()
{
    auto* page = new QWidget(this);
    auto* find = new TfraFind(page);
    // m_finds gets one frame per page in construction order: 0 is the form tab, 1 is the list tab
    // and 2 is the mutations tab. open relies on these indices.
    m_finds << find;
    m_number = maintenanceField(page, "EditREKNR", 10);
    m_description = maintenanceField(page, "EditOMSCHR", 40);
    m_group = maintenanceField(page, "EditGROEPSCODE", 2);
    m_balanceGroup = new QButtonGroup(this);
    auto* soort =
        maintenanceRadioGroup(page, "SoortRBG", QStringLiteral("Soort rekening"), m_balanceGroup,
                              {{&m_balance, "BalansRB", QStringLiteral("&Balans")},
                               {&m_result, "VerliesWinstRB", QStringLiteral("&Verlies&&winst")}});
    m_kindGroup = new QButtonGroup(this);
    auto* type =
        maintenanceRadioGroup(page, "TypeRBG", QStringLiteral("Type rekening"), m_kindGroup,
                              {{&m_revenue, "OpbrengstRB", QStringLiteral("&Opbrengst")},
                               {&m_costs, "KostenRB", QStringLiteral("&Kosten")},
                               {&m_neutral, "NeutraalRB", QStringLiteral("&Neutraal")}});

    m_vatLabel = new QLabel(QStringLiteral("BTW-code"), page);
    m_vatCode = new QComboBox(page);
    m_vatCode->setObjectName(QStringLiteral("BTWLUC"));
    m_vatLabel->setBuddy(m_vatCode);
    m_debit = new QLineEdit(page);
    m_debit->setObjectName(QStringLiteral("EditDEBET"));
    m_credit = new QLineEdit(page);
    m_credit->setObjectName(QStringLiteral("EditKREDIT"));
    m_balanceTotal = new QLineEdit(page);
    m_balanceTotal->setObjectName(QStringLiteral("EditSALDO"));
    for (QLineEdit* e : {m_debit, m_credit, m_balanceTotal}) {
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::NoFocus);
        e->setAlignment(Qt::AlignRight);
    }

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Reknr"), m_number);
    form->addRow(QStringLiteral("Omschrijving"), m_description);
    form->addRow(QStringLiteral("Groepscode"), m_group);
    auto* kinds = new QHBoxLayout;
    kinds->addWidget(soort);
    kinds->addWidget(type);
    kinds->addStretch();
    form->addRow(kinds);
    form->addRow(m_vatLabel, m_vatCode);
    form->addRow(QStringLiteral("Debet"), m_debit);
    form->addRow(QStringLiteral("Credit"), m_credit);
    form->addRow(QStringLiteral("Saldo"), m_balanceTotal);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(find);
    layout->addLayout(form);
    layout->addStretch();

    for (QLineEdit* e : {m_number, m_description, m_group})
        connect(e, &QLineEdit::textEdited, this, [this] { markModified(); });
    // Changing the account type can show or hide the VAT code, which applies only to revenue
    // accounts.
    connect(m_kindGroup, &QButtonGroup::buttonClicked, this, [this] {
        markModified();
        updateVatVisibility();
    });
    connect(m_vatCode, &QComboBox::activated, this, [this] { markModified(); });

    // The number is checked only when adding. A valid entry is written back in its normalised
    // form, so the save and the later locate use that form.
    addCheckedField(m_number, [this]() -> Status {
        if (!isAdding())
            return {};
        auto n = ledger::normaliseAccountNumber(m_number->text());
        if (!n)
            return n.error();
        m_number->setText(*n);
        return {};
    });
    addCheckedField(m_description, [this]() -> Status {
        if (m_description->text().trimmed().isEmpty())
            return UserError(QStringLiteral("NotEmpty"), QStringLiteral("OMSCHRIJVING"));
        return {};
    });
    addCheckedField(m_group, [this]() -> Status {
        const QString g = m_group->text().trimmed();
        bool ok = false;
        // The group code may be empty. Non-empty text must parse as an integer, so "A1" gives
        // GetalFout.
        if (!g.isEmpty() && (g.toInt(&ok), !ok))
            return UserError(QStringLiteral("GetalFout"), g);
        return {};
    });
    return page;
}

QWidget* TBoekhoudDlg::makeListPage()
{
    auto* page = new QWidget(this);
    auto* find = new TfraFind(page);
    m_finds << find;
    m_accountGrid = makeGrid(page, "BoekGrid", m_dm.Grootboek());
    // A double click on a row opens the form tab for that account.
    connect(m_accountGrid, &QTableView::doubleClicked, this,
            [this] { tabs()->setCurrentIndex(0); });
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(find);
    layout->addWidget(m_accountGrid, 1);
    return page;
}

QWidget* TBoekhoudDlg::makeMutationsPage()
{
    auto* page = new QWidget(this);
    auto* find = new TfraFind(page);
    find->setObjectName(QStringLiteral("MutatiesFind"));
    m_finds << find;
    m_mutationGrid = makeGrid(page, "DBGrid1", m_dm.Mutaties());
    m_mutationGrid->setItemDelegateForColumn(
        m_dm.Mutaties().fieldIndex(QStringLiteral("MUTOMSCHR")),
        new DescriptionDelegate(m_mutationGrid));
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(find);
    layout->addWidget(m_mutationGrid, 1);
    return page;
}

void TBoekhoudDlg::open()
{
    CachedDataset& accounts = m_dm.Grootboek();
    // On failure only a general error is shown, and the sort order and first row are not set.
    const Status opened = accounts.isOpen() ? accounts.refresh() : accounts.open();
    if (!opened) {
        messages::error(QStringLiteral("grootboek fout"));
    } else {
        accounts.setIndexFieldNames(QStringLiteral("IREKNR"));
        accounts.first();
    }
    m_accountFinder->addfields(&accounts, {QStringLiteral("IREKNR"), QStringLiteral("OMSCHR")},
                               QStringLiteral("LAATSTEGROOTBOEKSORTERING"));
    // The form tab and the list tab share one finder over the account number and description.
    m_finds[0]->setZoekframe(m_accountFinder.get());
    m_finds[1]->setZoekframe(m_accountFinder.get());
    if (m_vatOn) {
        CachedDataset& codes = m_dm.BTWCodes();
        if (const Status s = codes.isOpen() ? codes.refresh() : codes.open(); !s)
            messages::show(s.error());
        fillVatCodes();
    }
    // The VAT code column is hidden from the account grid when VAT is inactive.
    hideColumns(m_accountGrid, accounts,
                m_vatOn ? QStringList() : QStringList{QStringLiteral("BTW_CODE")});
    const QString account = accounts.currentIndex() >= 0
                                ? accounts.value(QStringLiteral("REKNR")).toString().trimmed()
                                : QString();
    // The mutations are loaded for the current account's number, or for an empty number when no
    // account is current.
    if (!m_dm.openMutaties(account))
        messages::error(QStringLiteral("Mutaties fout"));
    m_mutationFinder->addfields(&m_dm.Mutaties(),
                                {QStringLiteral("MUTDATUM;MUTOMSCHR"), QStringLiteral("MUTOMSCHR")},
                                QStringLiteral("LAATSTEMUTATIESORTERING"));
    m_finds[2]->setZoekframe(m_mutationFinder.get());
    hideColumns(m_mutationGrid, m_dm.Mutaties(),
                m_vatOn ? QStringList{QStringLiteral("GRBKNR")}
                        : QStringList{QStringLiteral("GRBKNR"), QStringLiteral("BTW_CODE")});
    m_accountGrid->resizeColumnsToContents();
    m_mutationGrid->resizeColumnsToContents();
    showRecord();
    updateButtons();
    updateCaption();
}

void TBoekhoudDlg::fillVatCodes()
{
    CachedDataset& codes = m_dm.BTWCodes();
    m_vatCode->clear();
    // Each entry shows the description and carries the numeric code as item data, which showRecord
    // looks up with findData.
    for (int i = 0; i < codes.recordCount(); ++i)
        m_vatCode->addItem(codes.valueAt(i, QStringLiteral("OMSCHR")).toString(),
                           codes.valueAt(i, QStringLiteral("CODE")).toInt());
}

QString TBoekhoudDlg::chosenKind() const
{
    // Neutral is returned whenever neither revenue nor costs is checked.
    return m_revenue->isChecked() ? QStringLiteral("O")
           : m_costs->isChecked() ? QStringLiteral("K")
                                  : QStringLiteral("N");
}

void TBoekhoudDlg::updateVatVisibility()
{
    const bool show = m_vatOn && m_revenue->isChecked();
    m_vatLabel->setVisible(show);
    m_vatCode->setVisible(show);
}

void TBoekhoudDlg::showRecord()
{
    CachedDataset& d = m_dm.Grootboek();
    const bool has = d.isOpen() && (d.currentIndex() >= 0 || d.isEditing());
    auto text = [&](const char* field) {
        return has ? d.value(QString::fromLatin1(field)).toString().trimmed() : QString();
    };
    auto amount = [&](const char* field) {
        return has ? money::format(Money::fromVariant(d.value(QString::fromLatin1(field))))
                   : QString();
    };
    m_number->setText(text("REKNR"));
    m_description->setText(text("OMSCHR"));
    m_group->setText(text("GROEPSCD"));
    const QString bv = text("B_V").toUpper();
    // Exclusivity is switched off while setting the buttons, so all of them can end up unchecked
    // when no record is shown. A record with an empty B_V field shows as "V", and one with an
    // empty SOORT field shows as neutral.
    m_balanceGroup->setExclusive(false);
    m_balance->setChecked(bv == u"B");
    m_result->setChecked(bv == u"V" || (has && bv.isEmpty()));
    m_balanceGroup->setExclusive(true);
    const QString kind = text("SOORT").toUpper();
    m_kindGroup->setExclusive(false);
    m_revenue->setChecked(kind == u"O");
    m_costs->setChecked(kind == u"K");
    m_neutral->setChecked(kind == u"N" || (has && kind.isEmpty()));
    m_kindGroup->setExclusive(true);
    // When no combo item carries the stored code, findData gives -1 and the combo shows no
    // selection.
    m_vatCode->setCurrentIndex(
        m_vatCode->findData(has ? d.value(QStringLiteral("BTW_CODE")).toInt() : 0));
    m_debit->setText(amount("DEBET"));
    m_credit->setText(amount("KREDIT"));
    m_balanceTotal->setText(amount("SALDO"));
    updateVatVisibility();
    updateCaption();
}

void TBoekhoudDlg::setFieldsEditable(bool editing, bool adding)
{
    // The number and the balance/result choice can be set only on a new account. The description,
    // group, type and VAT code can be changed whenever editing.
    m_number->setReadOnly(!(editing && adding));
    m_description->setReadOnly(!editing);
    m_group->setReadOnly(!editing);
    m_balance->setEnabled(editing && adding);
    m_result->setEnabled(editing && adding);
    for (QRadioButton* r : {m_revenue, m_costs, m_neutral})
        r->setEnabled(editing);
    m_vatCode->setEnabled(editing);
    // The find frames are disabled while editing, so a search cannot move to another record in the
    // middle of a change.
    for (TfraFind* f : m_finds)
        f->setEnabled(!editing);
}

QWidget* TBoekhoudDlg::firstField(bool adding) const
{
    return adding ? static_cast<QWidget*>(m_number) : m_description;
}

bool TBoekhoudDlg::saveRecord()
{
    if (m_description->text().trimmed().isEmpty()) {
        messages::show(QStringLiteral("Omschrijving is niet gevuld."));
        m_description->setFocus();
        return false;
    }
    ledger::AccountFields f;
    f.number = m_number->text();
    f.description = m_description->text();
    f.balanceOrResult = m_balance->isChecked() ? QStringLiteral("B") : QStringLiteral("V");
    f.kind = chosenKind();
    f.groupCode = m_group->text();
    // With VAT active, only revenue accounts carry the chosen VAT code and every other kind gets
    // 0. With VAT inactive and an existing account, the stored code is kept unless the kind is now
    // neutral, so a costs account with code 2 keeps 2.
    f.vatCode = m_vatOn && f.kind == u"O" ? m_vatCode->currentData().toInt() : 0;
    if (!m_vatOn && !isAdding())
        f.vatCode = f.kind == u"N" ? 0 : m_dm.Grootboek().value(QStringLiteral("BTW_CODE")).toInt();
    if (const Status s = ledger::checkAccount(m_dm.database(), f); !s) {
        messages::show(s.error());
        return false;
    }
    CachedDataset& d = m_dm.Grootboek();
    const struct
    {
        const char* field;
        QVariant value;
    } values[] = {{"REKNR", f.number}, {"OMSCHR", f.description}, {"B_V", f.balanceOrResult},
                  {"SOORT", f.kind},   {"GROEPSCD", f.groupCode}, {"BTW_CODE", f.vatCode}};
    for (const auto& v : values)
        if (const Status s = d.setValue(QString::fromLatin1(v.field), v.value); !s) {
            messages::show(s.error());
            return false;
        }
    if (isAdding()) {
        // A new account starts with zero debit and credit totals. Failures of these two writes are
        // ignored.
        static_cast<void>(d.setValue(QStringLiteral("DEBET"), QVariant::fromValue(Money())));
        static_cast<void>(d.setValue(QStringLiteral("KREDIT"), QVariant::fromValue(Money())));
    }
    if (const Status s = d.post(); !s) {
        messages::show(s.error());
        return false;
    }
    if (const Status s = d.refresh(); !s)
        messages::show(s.error());
    // After the refresh the saved account is found again by its number, so the form stays on it.
    d.locate(QStringLiteral("REKNR"), f.number);
    return true;
}

bool TBoekhoudDlg::deleteAllowed() const
{
    CachedDataset& d = m_dm.Grootboek();
    // Deletion is offered only on the form tab, outside editing, with a current account that is
    // not in the fixed account list.
    if (tabs()->currentIndex() != 0 || isEditing() || d.currentIndex() < 0)
        return false;
    return !ledger::fixedAccounts().contains(d.value(QStringLiteral("REKNR")).toString().trimmed());
}

void TBoekhoudDlg::deleteRecord()
{
    CachedDataset& d = m_dm.Grootboek();
    const QString account = d.value(QStringLiteral("REKNR")).toString().trimmed();
    // The ledger rule, which is given the settings as well, is checked before the user is asked.
    if (const Status s = ledger::mayDeleteAccount(m_dm.database(), m_dm.systeemvar(), account);
        !s) {
        messages::show(s.error());
        return;
    }
    if (!messages::ask(QStringLiteral("Rekening ") +
                       d.value(QStringLiteral("OMSCHR")).toString().trimmed() +
                       QStringLiteral(" verwijderen")))
        return;
    if (const Status s = d.remove(); !s) {
        messages::show(s.error());
        return;
    }
    if (const Status s = d.refresh(); !s)
        messages::error(QStringLiteral("grootboek fout"));
    showRecord();
}

void TBoekhoudDlg::updateCaption()
{
    // On the mutations tab the mutations are reloaded only when the current account differs from
    // the one last loaded. The title then names the account, for example "Mutaties op
    // rekeningnummer 1200".
    if (tabs()->currentIndex() == 2) {
        const QString account =
            m_dm.Grootboek().currentIndex() >= 0
                ? m_dm.Grootboek().value(QStringLiteral("REKNR")).toString().trimmed()
                : QString();
        if (account != m_dm.mutatiesRekening() && !m_dm.openMutaties(account))
            messages::error(QStringLiteral("Mutaties fout"));
        setWindowTitle(QStringLiteral("Mutaties op rekeningnummer ") + account);
    } else {
        setWindowTitle(kCaption);
    }
}

void TBoekhoudDlg::done(int result)
{
    // The find frames are detached before the datasets they search are closed.
    for (TfraFind* f : m_finds)
        f->setZoekframe(nullptr);
    m_dm.Grootboek().close();
    m_dm.BTWCodes().close();
    m_dm.Mutaties().close();
    MaintenanceDialog::done(result);
}
