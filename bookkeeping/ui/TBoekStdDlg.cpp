/*
 * Lets the user choose the standard ledger accounts that are kept as settings under the category
 * "Boekhouding". The constructor builds one AccountChooser per entry of ledger::standardAccounts,
 * stores it in m_choosers under the entry's key, and places it on the general tab or the VAT tab.
 * open must be called before showing the dialog. It migrates two older bank keys, fills each
 * chooser with the accounts of its kind and locks the accounts that may no longer move. accept
 * writes only the choices that changed and then reloads the settings.
 */
#include "bookkeeping/ui/TBoekStdDlg.h"

#include "app/ui/THelpWindow.h"
#include "bookkeeping/LedgerAccounts.h"
#include "bookkeeping/LedgerSettings.h"
#include "bookkeeping/TdmBoekhouding.h"
#include "bookkeeping/ui/AccountChooser.h"
#include "core/Messages.h"
#include "core/tpclsysteemvar.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {
const QString kCategory = QStringLiteral("Boekhouding");
}

TBoekStdDlg::TBoekStdDlg(TdmBoekhouding& dm, QWidget* parent)
    : QDialog(parent), m_dm(dm), m_tabs(new QTabWidget(this))
{
    setObjectName(QStringLiteral("TBoekStdDlg"));
    setWindowTitle(QStringLiteral("Standaard rekeningnummers"));
    THelpWindow::setContext(this, helpContext);
    auto* general = new QWidget(this);
    auto* vat = new QWidget(this);
    auto* generalForm = new QFormLayout(general);
    auto* vatForm = new QFormLayout(vat);
    for (const ledger::StandardAccount& s : ledger::standardAccounts()) {
        QWidget* page = s.vatPage ? vat : general;
        auto* chooser = new AccountChooser(page);
        chooser->setObjectName(s.chooser);
        auto* label = new QLabel(s.label, page);
        // Making the chooser the label's buddy lets a mnemonic in the label text move focus to the
        // chooser.
        label->setBuddy(chooser);
        (s.vatPage ? vatForm : generalForm)->addRow(label, chooser);
        m_choosers.insert(s.key, chooser);
    }
    m_tabs->addTab(general, QStringLiteral("Algemeen"));
    m_tabs->addTab(vat, QStringLiteral("BTW-rekeningen"));

    auto* buttons = new QDialogButtonBox(this);
    auto* ok = buttons->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("OkPB"));
    ok->setDefault(true);
    auto* cancel = buttons->addButton(QStringLiteral("&Annuleren"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("CancelPB"));
    // OK goes to this class's accept, which writes the settings first. Cancel uses the plain
    // reject and writes nothing.
    connect(buttons, &QDialogButtonBox::accepted, this, &TBoekStdDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    layout->addWidget(buttons);
}

void TBoekStdDlg::open()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    tpclsysteemvar& settings = m_dm.systeemvar();
    Database& db = m_dm.database();
    static_cast<void>(m_dm.laadboekhoudinstellingen());
    // Earlier versions kept the bank accounts under other names: carry them over once.
    const struct
    {
        const char* old;
        const char* now;
    } legacy[] = {{"RaboBankReknr", "Bank1RekNr"}, {"PostbankReknr", "Bank2RekNr"}};
    // A value is copied to the new key only when the old key holds text and the new key is still
    // empty. A bank account already set under its current name is never overwritten.
    for (const auto& l : legacy) {
        const QString old = settings.getsysvar(kCategory, QString::fromLatin1(l.old)).trimmed();
        if (!old.isEmpty() &&
            ledger::standardAccount(settings, QString::fromLatin1(l.now)).isEmpty())
            if (const Status s = settings.write(kCategory, QString::fromLatin1(l.now), old); !s)
                messages::show(s.error());
    }

    using L = ledger::StandardAccount::Lists;
    Status failed;
    for (const ledger::StandardAccount& s : ledger::standardAccounts()) {
        // Balance lists ask for "B" accounts and all others for "V" accounts. Revenue lists also
        // narrow the kind to "O". The entry's key is passed along with them.
        const QString bv = s.lists == L::Balance ? QStringLiteral("B") : QStringLiteral("V");
        const QString kind = s.lists == L::Revenue ? QStringLiteral("O") : QString();
        auto list = ledger::vulrekeninglijst(db, settings, bv, kind, s.key);
        if (!list) {
            // A failed list leaves that chooser unfilled and only the last error is kept, so the
            // other choosers still get their lists.
            failed = list.error();
            continue;
        }
        m_choosers.value(s.key)->fill(*list);
    }
    // The accounts the association's money and debts run through stay as they are once set;
    // the debtors account may move only while there are no invoices and it holds nothing.
    for (const char* key : {"Bank1RekNr", "Bank2RekNr", "BetalingenRekNr", "CrediteurenRekNr"}) {
        AccountChooser* c = m_choosers.value(QString::fromLatin1(key));
        // Each of these choosers is disabled as soon as it has a choice, so only an empty one can
        // still be set.
        c->setEnabled(!c->hasChoice());
    }
    AccountChooser* debtors = m_choosers.value(QStringLiteral("DebiteurenRekNr"));
    if (debtors->hasChoice()) {
        const auto invoices = ledger::erZijnNotas(db);
        const auto saldo = ledger::rekeningsaldo(db, debtors->account());
        // The debtors chooser stays enabled only when both lookups succeed, no invoices exist and
        // the account's balance is exactly zero. A failed lookup locks it. A debtors chooser with
        // no choice is never disabled here.
        debtors->setEnabled(invoices.ok() && !*invoices && saldo.ok() && saldo->isZero());
    }
    if (!m_dm.instellingen().vatActive()) {
        // With VAT inactive, the VAT tab and the tab bar are both hidden, so only the general
        // accounts show.
        m_tabs->setTabVisible(1, false);
        m_tabs->tabBar()->hide();
    }
    QApplication::restoreOverrideCursor();
    if (!failed)
        messages::show(failed.error());
}

void TBoekStdDlg::accept()
{
    tpclsysteemvar& settings = m_dm.systeemvar();
    for (const ledger::StandardAccount& s : ledger::standardAccounts()) {
        const QString chosen = m_choosers.value(s.key)->account();
        // Unchanged choices are skipped, so only the keys the user changed are written.
        if (ledger::standardAccount(settings, s.key) == chosen)
            continue;
        if (const Status st = settings.write(kCategory, s.key, chosen); !st) {
            messages::show(st.error());
            // The first failed write keeps the dialog open, and keys written before it stay
            // stored.
            return;
        }
    }
    // The settings are reloaded after the writes so that the data module uses the new accounts
    // before the dialog closes.
    static_cast<void>(m_dm.laadboekhoudinstellingen());
    QDialog::accept();
}
