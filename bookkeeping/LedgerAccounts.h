#pragma once

#include "core/Money.h"
#include "core/Result.h"

#include <QList>
#include <QString>
#include <QStringList>

class Database;
class tpclsysteemvar;

// The ledger accounts and VAT codes: pick lists, look-ups and the rules that protect what is in
// use. Account numbers and codes always reach SQL as bound values.
namespace ledger {

// One item of an account pick list: shown as "number|description".
struct AccountItem
{
    QString number;
    QString description;
    QString balanceOrResult; // "B" or "V"
    QString kind;            // "O" revenue, "K" costs, "N" neutral

    QString text() const { return number + u'|' + description; }
};

// Every account, ordered by its number.
Result<QList<AccountItem>> accounts(Database& db);

// What a pick list holds and which item it selects.
struct AccountList
{
    QList<AccountItem> items;
    int selected = -1;
};
// vulrekeninglijst: the accounts whose B_V starts with `balanceOrResult` and whose SOORT
// starts with `kind` (an empty filter lets all through), selecting the one the setting
// Boekhouding/`settingKey` names.
Result<AccountList> vulrekeninglijst(Database& db, const tpclsysteemvar& settings,
                                     const QString& balanceOrResult, const QString& kind,
                                     const QString& settingKey);
// The account number of a pick-list item: the trimmed text before the first "|".
QString reknruitlijst(const QString& item);

Result<bool> rekeningbestaat(Database& db, const QString& account);
// As rekeningbestaat, but an empty or unknown account is the error ReknrFout with the number.
Status controleerreknr(Database& db, const QString& account);
// Named by a standard account setting, or the VAT account of a VAT code above 0.
Result<bool> rekeningingebruik(Database& db, const tpclsysteemvar& settings,
                               const QString& account);
// DEBET − KREDIT; 0 for an empty or unknown account.
Result<Money> rekeningsaldo(Database& db, const QString& account);
Result<bool> heeftMutaties(Database& db, const QString& account);
Result<bool> erZijnNotas(Database& db);

// The accounts that can never be deleted.
const QStringList& fixedAccounts();

// An account number as it is stored: a whole number of at most six digits, spaces removed
// and leading zeros dropped (" 0400" becomes "400"). NotEmpty or GetalFout otherwise.
Result<QString> normaliseAccountNumber(const QString& typed);

// The fields of an account as its screen and the command line edit them.
struct AccountFields
{
    QString number;
    QString description;
    QString balanceOrResult = QStringLiteral("V");
    QString kind = QStringLiteral("N");
    QString groupCode;
    int vatCode = 0;
};
// Checks and normalises (number, description, the two kinds, a group code that is a whole
// number, an existing VAT code); a neutral account gets VAT code 0, an empty group code "0".
Status checkAccount(Database& db, AccountFields& fields);
Status addAccount(Database& db, AccountFields fields);
// Changes description, kind, group and VAT code; never the number, the balance-or-result kind
// or the totals.
Status changeAccount(Database& db, AccountFields fields);
// Refused (RekNrInUse) for the fixed accounts, an account with a balance, one named by a
// setting or a VAT code, or one with mutations.
Status mayDeleteAccount(Database& db, const tpclsysteemvar& settings, const QString& account);
Status deleteAccount(Database& db, const tpclsysteemvar& settings, const QString& account);

struct VatCodeFields
{
    int code = 0;
    QString description;
    QString inclExcl = QStringLiteral("I"); // "I" or "E"
    Money percentage;                       // two decimals, held as a Money of that value
    QString account;
};
Result<bool> vatCodeExists(Database& db, int code);
// Checks a VAT code as the screen does on saving: a new code must not exist (Invalid
// "BTWCode"), the percentage is not negative, the description is filled, and a code with a
// percentage names an existing account.
Status checkVatCode(Database& db, VatCodeFields& fields, bool isNew);
Status addVatCode(Database& db, VatCodeFields fields);
// Only the description of an existing code changes.
Status changeVatCodeDescription(Database& db, int code, const QString& description);
// Code 0 never (GeenBTW); another only while there are no invoices and its VAT account does not
// exist or has no balance (BTWInUse).
Status mayDeleteVatCode(Database& db, int code);
Status deleteVatCode(Database& db, int code);

} // namespace ledger
