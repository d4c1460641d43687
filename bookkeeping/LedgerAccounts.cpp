/*
 * Provides the rules and queries for ledger accounts and VAT codes. Pick lists start from
 * `accounts`, which reads every DEBIBOEK row. Each add, change or delete runs a check first
 * (`checkAccount`, `mayDeleteAccount`, `checkVatCode`, `mayDeleteVatCode`) and calls the stored
 * procedure through `callProcedure` only when the check passes. The delete guards are built from
 * small look-ups (existence, balance, settings use, mutations, invoices), each returning a
 * `Result` that is checked before the next step. As a result, a database error stops the chain and
 * is handed back to the caller unchanged.
 */
#include "bookkeeping/LedgerAccounts.h"

#include "bookkeeping/LedgerSettings.h"
#include "core/Database.h"
#include "core/EntryChecks.h"
#include "core/Procedures.h"
#include "core/tpclsysteemvar.h"

namespace ledger {

namespace {

// A null or unconvertible value counts as a zero amount, so a missing DEBET or KREDIT never fails
// a balance calculation.
Money moneyOf(const QVariant& v)
{
    return Money::fromVariant(v).value_or(Money());
}

// Turns the Latin-1 procedure name into a QString and keeps only success or the error, dropping
// whatever value the call produced.
Status callProcedure(Database& db, const char* procedure, const QVariantList& values)
{
    auto done = procedures::call(db, QString::fromLatin1(procedure), values);
    if (!done)
        return done.error();
    return {};
}

// The one Validation error that every "still in use" refusal in `mayDeleteAccount` returns,
// whatever the reason.
UserError inUse()
{
    return UserError(QStringLiteral("RekNrInUse")).as(ErrorKind::Validation);
}

} // namespace

// Each trimmed column value is copied into the item. B_V and SOORT are also upper-cased so the
// one-letter filters in `vulrekeninglijst` can compare them directly. Rows come sorted by IREKNR,
// with REKNR breaking ties.
Result<QList<AccountItem>> accounts(Database& db)
{
    auto rows = db.select({"select \"B_V\", \"SOORT\", \"REKNR\", \"OMSCHR\" from \"DEBIBOEK\" "
                           "order by \"IREKNR\", \"REKNR\""});
    if (!rows)
        return rows.error();
    QList<AccountItem> items;
    items.reserve(rows->size());
    // The record positions follow the select list: 2 is REKNR (number), 3 is OMSCHR (description),
    // 0 is B_V and 1 is SOORT.
    for (const QSqlRecord& r : *rows)
        items.append({r.value(2).toString().trimmed(), r.value(3).toString().trimmed(),
                      r.value(0).toString().trimmed().toUpper(),
                      r.value(1).toString().trimmed().toUpper()});
    return items;
}

Result<AccountList> vulrekeninglijst(Database& db, const tpclsysteemvar& settings,
                                     const QString& balanceOrResult, const QString& kind,
                                     const QString& settingKey)
{
    auto all = accounts(db);
    if (!all)
        return all.error();
    // With no setting key there is no account to select, so `selected` stays -1.
    const QString wanted = settingKey.isEmpty() ? QString() : standardAccount(settings, settingKey);
    AccountList list;
    for (const AccountItem& a : *all) {
        // Only the first character of each filter counts: a filter "Balans" keeps every account
        // whose B_V starts with "B".
        if (!balanceOrResult.isEmpty() && a.balanceOrResult.left(1) != balanceOrResult.left(1))
            continue;
        if (!kind.isEmpty() && a.kind.left(1) != kind.left(1))
            continue;
        // `selected` is the position within the filtered list, not within all accounts. If the
        // configured account is filtered out, it stays -1.
        if (!wanted.isEmpty() && a.number == wanted)
            list.selected = int(list.items.size());
        list.items.append(a);
    }
    return list;
}

// For example, " 400|Kas " gives "400", and text without a bar is returned trimmed as a whole.
QString reknruitlijst(const QString& item)
{
    const qsizetype bar = item.indexOf(u'|');
    return (bar < 0 ? item : item.left(bar)).trimmed();
}

// A blank account is reported as absent without a query. The number is trimmed before it is bound.
Result<bool> rekeningbestaat(Database& db, const QString& account)
{
    if (account.trimmed().isEmpty())
        return false;
    auto n = db.selectValue({"select count(*) from DEBIBOEK where REKNR = ?", {account.trimmed()}});
    if (!n)
        return n.error();
    return n->toInt() > 0;
}

Status controleerreknr(Database& db, const QString& account)
{
    auto exists = rekeningbestaat(db, account);
    if (!exists)
        return exists.error();
    if (!*exists)
        return UserError(QStringLiteral("ReknrFout"), account.trimmed()).as(ErrorKind::NotFound);
    return {};
}

// The standard-account settings are checked first, with no database access. Only then does the
// query look for a VAT code above 0 whose trimmed OMZ_REKNR equals the number, so the account of
// code 0 never makes an account count as in use.
Result<bool> rekeningingebruik(Database& db, const tpclsysteemvar& settings, const QString& account)
{
    const QString number = account.trimmed();
    if (number.isEmpty())
        return false;
    for (const StandardAccount& s : standardAccounts())
        if (standardAccount(settings, s.key) == number)
            return true;
    auto n = db.selectValue(
        {"select count(*) from BTWCODES where CODE > 0 and trim(OMZ_REKNR) = ?", {number}});
    if (!n)
        return n.error();
    return n->toInt() > 0;
}

// Only the first matching row counts. A blank or unknown account gives zero, and so does a null
// total, because of `moneyOf`. Example: DEBET 150.00 and KREDIT 40.00 give 110.00.
Result<Money> rekeningsaldo(Database& db, const QString& account)
{
    if (account.trimmed().isEmpty())
        return Money();
    auto row =
        db.selectFirst({"select DEBET, KREDIT from DEBIBOEK where REKNR = ?", {account.trimmed()}});
    if (!row)
        return row.error();
    if (!row->has_value())
        return Money();
    return moneyOf((*row)->value(0)) - moneyOf((*row)->value(1));
}

// The EXISTS test against the single-row rdb$database table yields a count of 0 or 1, so the query
// stops at the first mutation instead of counting all of them.
Result<bool> heeftMutaties(Database& db, const QString& account)
{
    auto n = db.selectValue(
        {"select count(*) from rdb$database where exists (select 1 from DEBITMUT where GRBKNR = ?)",
         {account.trimmed()}});
    if (!n)
        return n.error();
    return n->toInt() > 0;
}

// This asks whether any invoice exists at all, not whether any invoice belongs to a given code or
// account.
Result<bool> erZijnNotas(Database& db)
{
    auto n =
        db.selectValue({"select count(*) from rdb$database where exists (select 1 from NOTA)"});
    if (!n)
        return n.error();
    return n->toInt() > 0;
}

// These numbers are compared as trimmed text in `mayDeleteAccount`. They are refused there before
// any database look-up.
const QStringList& fixedAccounts()
{
    static const QStringList fixed = {QStringLiteral("1100"), QStringLiteral("1101"),
                                      QStringLiteral("1300"), QStringLiteral("1600")};
    return fixed;
}

// Any `wholeNumber` result that is not ok, starts with '-' or is longer than six characters gives
// GetalFout with the typed text. For example, a seven-digit number is refused.
Result<QString> normaliseAccountNumber(const QString& typed)
{
    if (typed.trimmed().isEmpty())
        return UserError(QStringLiteral("NotEmpty"), QStringLiteral("REKNR"));
    const entry::EntryResult n = entry::wholeNumber(typed);
    if (!n.ok || n.text.startsWith(u'-') || n.text.size() > 6)
        return UserError(QStringLiteral("GetalFout"), typed.trimmed());
    return n.text;
}

// The fields are normalised in place, and the first failing rule is the error returned, so the
// order of the checks decides which message the user sees.
Status checkAccount(Database& db, AccountFields& f)
{
    auto number = normaliseAccountNumber(f.number);
    if (!number)
        return number.error();
    f.number = *number;
    f.description = f.description.trimmed();
    if (f.description.isEmpty())
        return UserError(QStringLiteral("NotEmpty"), QStringLiteral("OMSCHRIJVING"));
    f.balanceOrResult = f.balanceOrResult.trimmed().toUpper();
    if (f.balanceOrResult != u"B" && f.balanceOrResult != u"V")
        return UserError(QStringLiteral("Invalid"), QStringLiteral("Soort rekening (B of V)"));
    f.kind = f.kind.trimmed().toUpper();
    if (f.kind != u"O" && f.kind != u"K" && f.kind != u"N")
        return UserError(QStringLiteral("Invalid"), QStringLiteral("Type rekening (O, K of N)"));
    f.groupCode = f.groupCode.trimmed();
    // An empty group code is stored as "0". A filled one must pass `wholeNumber` and be at most
    // two characters long, but it is kept as typed, trimmed.
    if (f.groupCode.isEmpty()) {
        f.groupCode = QStringLiteral("0");
    } else {
        const entry::EntryResult g = entry::wholeNumber(f.groupCode);
        if (!g.ok || f.groupCode.size() > 2)
            return UserError(QStringLiteral("GetalFout"), f.groupCode);
    }
    // A neutral account always gets VAT code 0, so any VAT code it was given is dropped before the
    // existence check can reject it.
    if (f.kind == u"N")
        f.vatCode = 0;
    if (f.vatCode != 0) {
        auto exists = vatCodeExists(db, f.vatCode);
        if (!exists)
            return exists.error();
        if (!*exists)
            return UserError(QStringLiteral("Invalid"), QStringLiteral("BTW-code"));
    }
    return {};
}

// The fields are taken by value, so the normalising in `checkAccount` affects only this copy. The
// account starts with zero DEBET and KREDIT.
Status addAccount(Database& db, AccountFields f)
{
    if (const Status s = checkAccount(db, f); !s)
        return s;
    return callProcedure(db, "SP_DEBIBOEK_ADD",
                         {f.number, f.description, f.balanceOrResult, f.kind, Money().toVariant(),
                          Money().toVariant(), f.groupCode, f.vatCode});
}

// The number is normalised here as well as in `checkAccount`, because the stored row must be
// looked up before the check runs.
Status changeAccount(Database& db, AccountFields f)
{
    auto number = normaliseAccountNumber(f.number);
    if (!number)
        return number.error();
    f.number = *number;
    auto row = db.selectFirst({"select B_V from DEBIBOEK where REKNR = ?", {f.number}});
    if (!row)
        return row.error();
    if (!row->has_value())
        return UserError(QStringLiteral("ReknrFout"), f.number).as(ErrorKind::NotFound);
    // The kind of account (balance or profit and loss) stays what it was made as.
    f.balanceOrResult = (*row)->value(0).toString().trimmed().toUpper();
    // `checkAccount` therefore validates the stored B_V rather than the one the caller passed in.
    if (const Status s = checkAccount(db, f); !s)
        return s;
    return callProcedure(db, "SP_DEBIBOEK_UPD",
                         {f.number, f.description, f.balanceOrResult, f.kind, Money().toVariant(),
                          Money().toVariant(), f.groupCode, f.vatCode});
}

// The cheapest refusals come first: the fixed list, then existence, balance, use by a setting or a
// VAT code, and finally mutations. Every refusal except an unknown account gives RekNrInUse.
Status mayDeleteAccount(Database& db, const tpclsysteemvar& settings, const QString& account)
{
    const QString number = account.trimmed();
    if (fixedAccounts().contains(number))
        return inUse();
    auto exists = rekeningbestaat(db, number);
    if (!exists)
        return exists.error();
    if (!*exists)
        return UserError(QStringLiteral("ReknrFout"), number).as(ErrorKind::NotFound);
    auto saldo = rekeningsaldo(db, number);
    if (!saldo)
        return saldo.error();
    if (!saldo->isZero())
        return inUse();
    auto used = rekeningingebruik(db, settings, number);
    if (!used)
        return used.error();
    if (*used)
        return inUse();
    auto mutations = heeftMutaties(db, number);
    if (!mutations)
        return mutations.error();
    if (*mutations)
        return inUse();
    return {};
}

Status deleteAccount(Database& db, const tpclsysteemvar& settings, const QString& account)
{
    if (const Status s = mayDeleteAccount(db, settings, account); !s)
        return s;
    // The trimmed account passed to the procedure is the same text every guard above checked.
    return callProcedure(db, "SP_DEBIBOEK_DEL", {account.trimmed()});
}

Result<bool> vatCodeExists(Database& db, int code)
{
    auto n = db.selectValue({"SELECT count(*) FROM \"BTWCODES\" WHERE \"CODE\" = ?", {code}});
    if (!n)
        return n.error();
    return n->toInt() > 0;
}

// The code must lie in 0 to 255. An existing code only counts as a clash when `isNew` is true, so
// re-checking a saved code does not fail on its own row.
Status checkVatCode(Database& db, VatCodeFields& f, bool isNew)
{
    if (f.code < 0 || f.code > 255)
        return UserError(QStringLiteral("Invalid"), QStringLiteral("BTWCode"));
    if (isNew) {
        auto exists = vatCodeExists(db, f.code);
        if (!exists)
            return exists.error();
        if (*exists)
            return UserError(QStringLiteral("Invalid"), QStringLiteral("BTWCode"));
    }
    if (f.percentage.isNegative())
        return UserError(QStringLiteral("Invalid"), QStringLiteral("Percentage"));
    // The percentage is held as a Money, so Money::fromEuros(999) means 999 percent. For example,
    // 21% is stored as 21.00.
    if (f.percentage > Money::fromEuros(999))
        return UserError(QStringLiteral("Invalid"), QStringLiteral("Percentage"));
    f.description = f.description.trimmed();
    if (f.description.isEmpty())
        return UserError(QStringLiteral("NotEmpty"), QStringLiteral("OMSCHRIJVING"));
    f.inclExcl = f.inclExcl.trimmed().toUpper();
    if (f.inclExcl != u"I" && f.inclExcl != u"E")
        return UserError(QStringLiteral("Invalid"), QStringLiteral("In- of exclusief"));
    f.account = f.account.trimmed();
    // Only a code with a non-zero percentage must name an existing account. With a zero percentage
    // the trimmed account text is kept without any check.
    if (!f.percentage.isZero()) {
        if (f.account.isEmpty())
            return UserError(QStringLiteral("NotEmpty"), QStringLiteral("REKNR"));
        auto exists = rekeningbestaat(db, f.account);
        if (!exists)
            return exists.error();
        if (!*exists)
            return UserError(QStringLiteral("ReknrFout"), f.account);
    }
    return {};
}

Status addVatCode(Database& db, VatCodeFields f)
{
    if (const Status s = checkVatCode(db, f, true); !s)
        return s;
    // The three zero amounts fill GRONDSLAG, BTW_OMZET and BTW_KOSTEN, in the argument order the
    // VAT dataset binding also uses.
    return callProcedure(db, "SP_BTWCODES_ADD",
                         {f.code, f.description, f.inclExcl, f.percentage.toVariant(), f.account,
                          Money().toVariant(), Money().toVariant(), Money().toVariant()});
}

Status changeVatCodeDescription(Database& db, int code, const QString& description)
{
    if (description.trimmed().isEmpty())
        return UserError(QStringLiteral("NotEmpty"), QStringLiteral("OMSCHRIJVING"));
    auto exists = vatCodeExists(db, code);
    if (!exists)
        return exists.error();
    if (!*exists)
        return UserError(QStringLiteral("Invalid"), QStringLiteral("BTWCode"))
            .as(ErrorKind::NotFound);
    // Null variants fill the other six of the eight argument positions, so the call has the same
    // shape as the dataset's own SP_BTWCODES_UPD call.
    return callProcedure(db, "SP_BTWCODES_UPD",
                         {code, description.trimmed(), QVariant(), QVariant(), QVariant(),
                          QVariant(), QVariant(), QVariant()});
}

Status mayDeleteVatCode(Database& db, int code)
{
    // Code 0 is refused before any query.
    if (code == 0)
        return UserError(QStringLiteral("GeenBTW")).as(ErrorKind::Validation);
    auto row = db.selectFirst({"select OMZ_REKNR from BTWCODES where CODE = ?", {code}});
    if (!row)
        return row.error();
    if (!row->has_value())
        return UserError(QStringLiteral("Invalid"), QStringLiteral("BTWCode"))
            .as(ErrorKind::NotFound);
    // Any invoice in the database blocks deleting every code above 0, whatever that code's account
    // holds.
    auto invoices = erZijnNotas(db);
    if (!invoices)
        return invoices.error();
    if (*invoices)
        return UserError(QStringLiteral("BTWInUse")).as(ErrorKind::Validation);
    // A blank or unknown OMZ_REKNR has a zero balance in `rekeningsaldo`, so it does not block
    // deletion.
    auto saldo = rekeningsaldo(db, (*row)->value(0).toString());
    if (!saldo)
        return saldo.error();
    if (!saldo->isZero())
        return UserError(QStringLiteral("BTWInUse")).as(ErrorKind::Validation);
    return {};
}

Status deleteVatCode(Database& db, int code)
{
    if (const Status s = mayDeleteVatCode(db, code); !s)
        return s;
    return callProcedure(db, "SP_BTWCODES_DEL", {code});
}

} // namespace ledger
