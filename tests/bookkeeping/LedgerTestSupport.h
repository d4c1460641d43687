#pragma once

#include "bookkeeping/InvoiceWriter.h"
#include "bookkeeping/Ledger.h"
#include "core/Procedures.h"
#include "tests/support/ScratchConnection.h"

#include <QDate>
#include <QStringList>
#include <memory>

// A scratch database with the standard chart of accounts, the posting engine over it and a few
// helpers to make invoices and to read what the ledger holds.
struct LedgerFixture : ScratchConnection
{
    std::unique_ptr<Ledger> ledger;

    Status open()
    {
        if (const Status s = openConnection(); !s)
            return s;
        ledger = std::make_unique<Ledger>(db, *settings);
        return {};
    }

    ~LedgerFixture()
    {
        ledger.reset();
        procedures::clearCache();
    }

    void set(const char* category, const char* field, const QString& value)
    {
        (void)settings->write(QString::fromLatin1(category), QString::fromLatin1(field), value);
        (void)ledger->laadboekhoudinstellingen();
    }
};

// An invoice as the tests make it: the parts, accounts and VAT codes; the amount is their sum.
struct TestInvoice
{
    QString id = QStringLiteral("12345AAAAAAAAA");
    QString member = QStringLiteral("12345");
    QString text = QStringLiteral("Contributie");
    Money base;
    QString baseAccount = QStringLiteral("8000");
    int baseVatCode = 0;
    Money baseVat;
    QString baseVatAccount;
    Money fee;
    QString feeAccount = QStringLiteral("8010");
    int feeVatCode = 0;
    Money feeVat;
    QString feeVatAccount;
    QDate date = QDate(2025, 1, 15);
};
Q_DECLARE_METATYPE(TestInvoice)

inline Money euros(const char* amount)
{
    return *Money::fromDecimalString(QString::fromLatin1(amount));
}

inline Status addInvoice(Database& db, const TestInvoice& i)
{
    const Money amount = i.base + i.baseVat + i.fee + i.feeVat;
    auto r = procedures::call(db, QStringLiteral("SP_NOTA_ADD"),
                              {i.member,
                               1,
                               i.text,
                               QVariant::fromValue(amount),
                               QVariant::fromValue(Money()),
                               QVariant(),
                               i.date,
                               QVariant(),
                               QVariant(),
                               i.id,
                               QVariant::fromValue(i.base),
                               i.baseAccount,
                               i.baseVatCode,
                               QVariant::fromValue(i.fee),
                               i.fee.isZero() ? QString() : i.feeAccount,
                               i.feeVatCode,
                               QVariant::fromValue(i.baseVat),
                               i.baseVatAccount,
                               QVariant::fromValue(i.feeVat),
                               i.feeVatAccount,
                               0,
                               QVariant(),
                               QStringLiteral("Contributie 2025"),
                               QVariant(),
                               QVariant(),
                               QVariant()});
    if (!r)
        return r.error();
    return {};
}

// An invoice made the way the program makes them (nieuwenota): the invoice, one line for its
// member and its payment reference, in one unit of work. The id is the writer's; the VAT parts
// of `i` are not used (the writer splits VAT by the accounts). `reference` above 0 asks for that
// payment reference, as the bank files of the tests quote fixed ones: the sequence is set just
// below it first.
inline Result<invoices::MadeInvoice> makeInvoice(Ledger& ledger, const TestInvoice& i,
                                                 int reference = 0)
{
    if (reference > 0) {
        auto set = ledger.database().selectValue(
            {"select gen_id(GEN_BETKENMERK, cast(? as bigint) - gen_id(GEN_BETKENMERK, 0)) "
             "from RDB$DATABASE",
             {reference - 1}});
        if (!set)
            return set.error();
    }
    invoices::NewInvoice n;
    n.memberId = i.member;
    n.shortText = i.text;
    n.longText = QStringLiteral("Contributie 2025");
    n.date = i.date;
    n.base = i.base;
    n.baseAccount = i.baseAccount;
    n.fee = i.fee;
    n.feeAccount = i.fee.isZero() ? QString() : i.feeAccount;
    n.lines = {{i.member, i.base + i.fee, i.text, QString()}};
    InvoiceWriter writer(ledger);
    auto made = writer.nieuwenota(n);
    if (made && reference > 0 && made->reference != reference)
        return UserError::text(QStringLiteral("kenmerk %1 gekregen in plaats van %2")
                                   .arg(made->reference)
                                   .arg(reference));
    return made;
}

// The mutations in the order they were written: "account|counter|side|amount|code|vat", the code
// being what follows the bar in the description.
inline QStringList mutations(Database& db)
{
    QStringList out;
    auto rows = db.select({"select GRBKNR, TGRBKNR, DEB_KRED, BEDRAG, MUTOMSCHR, BTW_CODE "
                           "from DEBITMUT order by MUT_ID"});
    if (!rows)
        return {QStringLiteral("fout: ") + rows.error().messageId};
    for (const QSqlRecord& r : *rows) {
        const QString description = r.value(4).toString();
        const qsizetype bar = description.indexOf(u'|');
        out << QStringList{r.value(0).toString().trimmed(),
                           r.value(1).toString().trimmed(),
                           r.value(2).toString(),
                           Money::fromVariant(r.value(3)).value_or(Money()).toPlainString(),
                           bar < 0 ? description.trimmed() : description.mid(bar + 1),
                           QString::number(r.value(5).toInt())}
                   .join(u'|');
    }
    return out;
}

// Empty when the books are whole: debit and credit equal over all mutations, and every account's
// totals equal to the sums of its own mutations; otherwise what is wrong.
inline QString ledgerProblem(Database& db)
{
    auto sums = db.selectFirst({"select coalesce(sum(iif(DEB_KRED = 'D', BEDRAG, 0)), 0), "
                                "coalesce(sum(iif(DEB_KRED = 'D', 0, BEDRAG)), 0) from DEBITMUT"});
    if (!sums || !sums->has_value())
        return QStringLiteral("kan de mutaties niet lezen");
    const Money debit = Money::fromVariant((*sums)->value(0)).value_or(Money());
    const Money credit = Money::fromVariant((*sums)->value(1)).value_or(Money());
    if (debit != credit)
        return QStringLiteral("debet %1 en credit %2 ongelijk")
            .arg(debit.toString(), credit.toString());
    auto rows =
        db.select({"select d.REKNR, d.DEBET, d.KREDIT, "
                   "(select coalesce(sum(BEDRAG), 0) from DEBITMUT m where m.GRBKNR = d.REKNR and "
                   "m.DEB_KRED = 'D'), "
                   "(select coalesce(sum(BEDRAG), 0) from DEBITMUT m where m.GRBKNR = d.REKNR and "
                   "m.DEB_KRED <> 'D') from DEBIBOEK d"});
    if (!rows)
        return QStringLiteral("kan de rekeningen niet lezen");
    for (const QSqlRecord& r : *rows)
        for (int side = 0; side < 2; ++side)
            if (Money::fromVariant(r.value(1 + side)) != Money::fromVariant(r.value(3 + side)))
                return QStringLiteral("rekening %1: totaal %2 tegen mutaties %3")
                    .arg(r.value(0).toString(), r.value(1 + side).toString(),
                         r.value(3 + side).toString());
    auto orphans = db.selectValue(
        {"select count(*) from DEBITMUT m where not exists (select 1 from DEBIBOEK d where "
         "d.REKNR = m.GRBKNR)"});
    if (!orphans || orphans->toInt() != 0)
        return QStringLiteral("mutaties op een rekening die niet bestaat");
    return {};
}

inline Money balanceOf(Database& db, const char* account)
{
    auto v = db.selectValue(
        {"select DEBET - KREDIT from DEBIBOEK where REKNR = ?", {QString::fromLatin1(account)}});
    return v ? Money::fromVariant(*v).value_or(Money()) : Money::fromCents(-999999);
}

inline int countRows(Database& db, const char* sql, const QVariantList& params = {})
{
    auto v = db.selectValue({QString::fromLatin1(sql), params});
    return v ? v->toInt() : -1;
}
