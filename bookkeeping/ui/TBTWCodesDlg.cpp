/*
 * Maintains the VAT codes through a form page and a list page, both bound to the shared BTWCodes
 * dataset of the bookkeeping data module. The MaintenanceDialog base drives the work: it calls
 * setFieldsEditable when editing starts or stops, runs the field checks registered in
 * makeFormPage, and calls saveRecord, deleteRecord and showRecord. open must run before the dialog
 * is used, because it opens or refreshes the dataset and fills the account chooser. done closes
 * the dataset again. A new code takes its number, percentage, kind and account, while saving an
 * existing code writes only its description.
 */
#include "bookkeeping/ui/TBTWCodesDlg.h"

#include "app/ui/THelpWindow.h"
#include "bookkeeping/LedgerAccounts.h"
#include "bookkeeping/TdmBoekhouding.h"
#include "bookkeeping/ui/AccountChooser.h"
#include "core/CachedDataset.h"
#include "core/Messages.h"

#include <QButtonGroup>
#include <QFormLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

TBTWCodesDlg::TBTWCodesDlg(TdmBoekhouding& dm, QWidget* parent)
    : MaintenanceDialog(dm.BTWCodes(), parent), m_dm(dm)
{
    setObjectName(QStringLiteral("TBTWCodesDlg"));
    THelpWindow::setContext(this, helpContext);
    addPage(makeFormPage(), QStringLiteral("&BTWcodes"));
    addPage(makeListPage(), QStringLiteral("&Lijst met BTWcodes"));
    setFieldsEditable(false, false);
    updateCaption();
    resize(640, 420);
}

QWidget* TBTWCodesDlg::makeFormPage()
{
    auto* page = new QWidget(this);
    // The last argument of each maintenanceField call gives the field length, for example 3 for
    // the code and 15 for the description.
    m_code = maintenanceField(page, "EditCODE", 3);
    m_description = maintenanceField(page, "EditOMSCHR", 15);
    m_percentage = maintenanceField(page, "EditPERC", 7);
    auto* kind = maintenanceRadioGroup(
        page, "InExRBG", QStringLiteral("In- of exclusief"), new QButtonGroup(this),
        {{&m_inclusive, "InclusiefRB", QStringLiteral("&Inclusief BTW")},
         {&m_exclusive, "ExclusiefRB", QStringLiteral("&Exclusief BTW")}});
    m_account = new AccountChooser(page);
    m_account->setObjectName(QStringLiteral("RekNrInkLUC"));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Code"), m_code);
    form->addRow(QStringLiteral("Omschrijving"), m_description);
    form->addRow(QStringLiteral("Percentage"), m_percentage);
    form->addRow(kind);
    form->addRow(QStringLiteral("Reknr"), m_account);
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(form);
    layout->addStretch();

    connect(m_description, &QLineEdit::textEdited, this, [this] { markModified(); });
    // The code is checked only when adding, because an existing code's number is read-only. It
    // must be an integer from 0 to 255 that is not yet in the database, so "300", "abc" and a code
    // already in use all give the same Invalid error.
    addCheckedField(m_code, [this]() -> Status {
        if (!isAdding())
            return {};
        bool ok = false;
        const int code = m_code->text().trimmed().toInt(&ok);
        if (!ok || code < 0 || code > 255)
            return UserError(QStringLiteral("Invalid"), QStringLiteral("BTWCode"));
        auto exists = ledger::vatCodeExists(m_dm.database(), code);
        // A failed database lookup is passed on as its own error rather than treated as "not
        // found".
        if (!exists)
            return exists.error();
        if (*exists)
            return UserError(QStringLiteral("Invalid"), QStringLiteral("BTWCode"));
        return {};
    });
    addCheckedField(m_percentage, [this]() -> Status {
        // Text that is no number is left for the save to refuse.
        auto p = typedPercentage();
        // An empty field parses as zero and passes. Only a parsed value below zero is refused
        // here.
        if (p && p->isNegative())
            return UserError(QStringLiteral("Invalid"), QStringLiteral("Percentage"));
        return {};
    });
    addCheckedField(m_description, [this]() -> Status {
        if (m_description->text().trimmed().isEmpty())
            return UserError(QStringLiteral("NotEmpty"), QStringLiteral("OMSCHRIJVING"));
        return {};
    });
    // An account is required only for a new code whose typed percentage parses to a nonzero value.
    // For example, 21 without an account is refused, but 0, an empty field or unparsable text
    // passes here.
    addCheckedField(m_account, [this]() -> Status {
        auto p = typedPercentage();
        if (isAdding() && p && !p->isZero() && !m_account->hasChoice())
            return UserError(QStringLiteral("NotEmpty"), QStringLiteral("REKNR"));
        return {};
    });
    return page;
}

QWidget* TBTWCodesDlg::makeListPage()
{
    auto* page = new QWidget(this);
    m_grid = maintenanceGrid(page, "BTWGrid", m_dm.BTWCodes());
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(m_grid);
    return page;
}

void TBTWCodesDlg::open()
{
    CachedDataset& codes = m_dm.BTWCodes();
    codes.setIndexFieldNames(QStringLiteral("CODE"));
    // A dataset that is already open is refreshed instead of reopened. Either failure is only
    // shown, and the setup goes on.
    if (const Status s = codes.isOpen() ? codes.refresh() : codes.open(); !s)
        messages::show(s.error());
    codes.first();
    auto accounts = ledger::vulrekeninglijst(m_dm.database(), m_dm.systeemvar(), QString(),
                                             QString(), QString());
    if (accounts)
        m_account->fill(*accounts);
    else
        messages::show(accounts.error());
    // These three amount columns stay hidden in the grid. saveRecord sets them to zero on a new
    // code.
    for (const char* hidden : {"GRONDSLAG", "BTW_OMZET", "BTW_KOSTEN"})
        m_grid->setColumnHidden(codes.fieldIndex(QString::fromLatin1(hidden)), true);
    m_grid->resizeColumnsToContents();
    showRecord();
    updateButtons();
}

// Empty text gives a zero Money, so an empty percentage field counts as 0. Text that Money::parse
// rejects gives a FloatFout error that carries the typed text.
Result<Money> TBTWCodesDlg::typedPercentage() const
{
    const QString text = m_percentage->text().trimmed();
    if (text.isEmpty())
        return Money();
    const auto p = Money::parse(text);
    if (!p)
        return UserError(QStringLiteral("FloatFout"), text);
    return *p;
}

void TBTWCodesDlg::showRecord()
{
    CachedDataset& d = m_dm.BTWCodes();
    // A record shows only when the dataset is open and either positioned on a row or in insert or
    // edit mode. Otherwise every field is cleared.
    const bool has = d.isOpen() && (d.currentIndex() >= 0 || d.isEditing());
    m_code->setText(has ? QString::number(d.value(QStringLiteral("CODE")).toInt()) : QString());
    m_description->setText(has ? d.value(QStringLiteral("OMSCHR")).toString().trimmed()
                               : QString());
    m_percentage->setText(
        has ? Money::fromVariant(d.value(QStringLiteral("PERC"))).value_or(Money()).toEntryString()
            : QString());
    // Only a trimmed, case-insensitive "E" selects exclusive. Any other value, including an empty
    // one, shows as inclusive.
    const bool exclusive =
        has && d.value(QStringLiteral("INCL_EXCL")).toString().trimmed().toUpper() == u"E";
    m_exclusive->setChecked(exclusive);
    m_inclusive->setChecked(!exclusive);
    m_account->setAccount(has ? d.value(QStringLiteral("OMZ_REKNR")).toString() : QString());
}

void TBTWCodesDlg::setFieldsEditable(bool editing, bool adding)
{
    // Code, percentage, kind and account can be changed only while adding. The description can be
    // changed whenever editing.
    m_code->setReadOnly(!(editing && adding));
    m_description->setReadOnly(!editing);
    m_percentage->setReadOnly(!(editing && adding));
    m_inclusive->setEnabled(editing && adding);
    m_exclusive->setEnabled(editing && adding);
    m_account->setEnabled(editing && adding);
}

QWidget* TBTWCodesDlg::firstField(bool adding) const
{
    return adding ? static_cast<QWidget*>(m_code) : m_description;
}

bool TBTWCodesDlg::saveRecord()
{
    CachedDataset& d = m_dm.BTWCodes();
    // The current row's code is read before any change, so a description edit can relocate the
    // same row after the refresh. When adding, the code is replaced by the typed one.
    int code = d.value(QStringLiteral("CODE")).toInt();
    if (isAdding()) {
        ledger::VatCodeFields f;
        bool ok = false;
        f.code = m_code->text().trimmed().toInt(&ok);
        if (!ok) {
            messages::show(UserError(QStringLiteral("Invalid"), QStringLiteral("BTWCode")));
            m_code->setFocus();
            return false;
        }
        auto p = typedPercentage();
        if (!p) {
            messages::show(p.error());
            m_percentage->setFocus();
            return false;
        }
        f.percentage = *p;
        f.description = m_description->text();
        f.inclExcl = m_exclusive->isChecked() ? QStringLiteral("E") : QStringLiteral("I");
        f.account = m_account->account();
        // The check runs with true as its last argument and only on the adding path. An edited
        // description is not passed through it.
        if (const Status s = ledger::checkVatCode(m_dm.database(), f, true); !s) {
            messages::show(s.error());
            return false;
        }
        code = f.code;
        const struct
        {
            const char* field;
            QVariant value;
        } values[] = {{"CODE", f.code},
                      {"OMSCHR", f.description},
                      {"INCL_EXCL", f.inclExcl},
                      {"PERC", QVariant::fromValue(f.percentage)},
                      {"OMZ_REKNR", f.account},
                      {"GRONDSLAG", QVariant::fromValue(Money())},
                      {"BTW_OMZET", QVariant::fromValue(Money())},
                      {"BTW_KOSTEN", QVariant::fromValue(Money())}};
        // Fields are written one by one, and the first failure stops the save with nothing posted.
        // The three amount fields start at zero.
        for (const auto& v : values)
            if (const Status s = d.setValue(QString::fromLatin1(v.field), v.value); !s) {
                messages::show(s.error());
                return false;
            }
    } else {
        if (const Status s = d.setValue(QStringLiteral("OMSCHR"), m_description->text().trimmed());
            !s) {
            messages::show(s.error());
            return false;
        }
    }
    if (const Status s = d.post(); !s) {
        messages::show(s.error());
        return false;
    }
    // A failed refresh is only shown. The post has already succeeded, so the save still returns
    // true and the code is located in whatever data is loaded.
    if (const Status s = d.refresh(); !s)
        messages::show(s.error());
    d.locate(QStringLiteral("CODE"), code);
    return true;
}

void TBTWCodesDlg::deleteRecord()
{
    CachedDataset& d = m_dm.BTWCodes();
    const int code = d.value(QStringLiteral("CODE")).toInt();
    // The ledger rule is checked before the user is asked, so a code that may not be deleted never
    // reaches the question.
    if (const Status s = ledger::mayDeleteVatCode(m_dm.database(), code); !s) {
        messages::show(s.error());
        return;
    }
    if (!messages::ask(QStringLiteral("BTWCode ") +
                       d.value(QStringLiteral("OMSCHR")).toString().trimmed() +
                       QStringLiteral(" verwijderen")))
        return;
    if (const Status s = d.remove(); !s) {
        messages::show(s.error());
        return;
    }
    if (const Status s = d.refresh(); !s)
        messages::show(s.error());
    showRecord();
}

void TBTWCodesDlg::updateCaption()
{
    // The title follows the current tab's text with its mnemonic marker removed, for example
    // "&BTWcodes" becomes "BTWcodes".
    setWindowTitle(tabs()->tabText(tabs()->currentIndex()).remove(u'&'));
}

void TBTWCodesDlg::done(int result)
{
    // The dataset is closed before the base handling, so the next open call reopens it rather than
    // refreshing it.
    m_dm.BTWCodes().close();
    MaintenanceDialog::done(result);
}
