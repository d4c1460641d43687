/*
 * Reads the bookkeeping settings and lists the standard accounts. `LedgerSettings::load` fills the
 * struct from the Boekhouding accounts and two Basis switches, and `complete` says whether
 * postings have the accounts they need. `standardAccounts` lists every standard-account key.
 * `standardAccount` reads one trimmed value, which `rekeningingebruik` compares against each key
 * on the list.
 */
#include "bookkeeping/LedgerSettings.h"

#include "core/tpclsysteemvar.h"

namespace {
// The settings category that `standardAccount` reads every standard account from.
const QString kCategory = QStringLiteral("Boekhouding");
}

bool LedgerSettings::complete() const
{
    if (debtors.isEmpty() || creditors.isEmpty() || payments.isEmpty())
        return false;
    // The purchase-VAT account is required whenever the stored VAT flag is on, even if bookkeeping
    // is off. For example, vat true, bookkeeping false and an empty purchaseVat make the settings
    // incomplete.
    return !vat || !purchaseVat.isEmpty();
}

LedgerSettings LedgerSettings::load(const tpclsysteemvar& settings)
{
    LedgerSettings s;
    s.debtors = ledger::standardAccount(settings, QStringLiteral("DebiteurenRekNr"));
    s.creditors = ledger::standardAccount(settings, QStringLiteral("CrediteurenRekNr"));
    s.payments = ledger::standardAccount(settings, QStringLiteral("BetalingenRekNr"));
    s.purchaseVat = ledger::standardAccount(settings, QStringLiteral("BTWKostenRekNr"));
    s.bookkeeping = settings.readsysbool(QStringLiteral("Basis"), QStringLiteral("Boekhouding"));
    s.vat = settings.readsysbool(QStringLiteral("Basis"), QStringLiteral("BTW"));
    // Marks the struct as read from the settings, as opposed to default-constructed.
    s.loaded = true;
    return s;
}

namespace ledger {

const QList<StandardAccount>& standardAccounts()
{
    using L = StandardAccount::Lists;
    // Built once on first call. Every key listed here protects its configured account from
    // deletion through `rekeningingebruik`. Only the last two entries have `vatPage` set.
    static const QList<StandardAccount> all = {
        {QStringLiteral("BeginBalansRekNr"), QStringLiteral("Beginbalans"),
         QStringLiteral("BalansCB"), L::Balance, false},
        {QStringLiteral("EigenVermogenRekNr"), QStringLiteral("Eigen vermogen"),
         QStringLiteral("VermogenCB"), L::Balance, false},
        {QStringLiteral("Bank1RekNr"), QStringLiteral("Bank 1"), QStringLiteral("Bank1CB"),
         L::Balance, false},
        {QStringLiteral("Bank2RekNr"), QStringLiteral("Bank 2"), QStringLiteral("Bank2CB"),
         L::Balance, false},
        {QStringLiteral("BetalingenRekNr"), QStringLiteral("Betalingen"),
         QStringLiteral("BetalingenCB"), L::Balance, false},
        {QStringLiteral("DebiteurenRekNr"), QStringLiteral("Debiteuren"),
         QStringLiteral("DebiteurenCB"), L::Balance, false},
        {QStringLiteral("CrediteurenRekNr"), QStringLiteral("Crediteuren"),
         QStringLiteral("CrediteurenCB"), L::Balance, false},
        {QStringLiteral("ContributieRekNr"), QStringLiteral("Contributie"),
         QStringLiteral("ContributieCB"), L::Revenue, false},
        {QStringLiteral("InschrijfRekNr"), QStringLiteral("Inschrijfgeld"),
         QStringLiteral("InschrijfGeldCB"), L::Revenue, false},
        {QStringLiteral("DonatieRekNr"), QStringLiteral("Donaties"), QStringLiteral("DonatieCB"),
         L::Revenue, false},
        {QStringLiteral("OverigeInkomstenRekNr"), QStringLiteral("Overige inkomsten"),
         QStringLiteral("OverigeCB"), L::Revenue, false},
        {QStringLiteral("AfrondingenRekNr"), QStringLiteral("Afrondingen"),
         QStringLiteral("AfrondCB"), L::ProfitAndLoss, false},
        {QStringLiteral("BTWKostenRekNr"), QStringLiteral("Reknr voor terug te vorderen BTW"),
         QStringLiteral("BTWKostenCB"), L::Balance, true},
        {QStringLiteral("BTWAfdrachtenRekNr"), QStringLiteral("Reknr voor BTW-afdrachten"),
         QStringLiteral("BTWAfdrachtenCB"), L::Balance, true},
    };
    return all;
}

QString standardAccount(const tpclsysteemvar& settings, const QString& key)
{
    return settings.getsysvar(kCategory, key).trimmed();
}

} // namespace ledger
