/*
 * Turns a bookkeeping export kind into rows and writes them. `kindFromName` maps a command-line
 * word to a Kind, and `table` picks the SQL for that Kind. `exportLedger` hands the rows to the
 * export writer and returns its row count, which `report` then puts in the closing message built
 * from the kind's `title`. Depreciation and creditor exports produce a NotFound error instead of
 * rows.
 */
#include "bookkeeping/LedgerExport.h"

#include "core/Database.h"
#include "core/tpclsysteemvar.h"

namespace ledgerexport {

std::optional<Kind> kindFromName(const QString& name)
{
    // Matching is case-insensitive and ignores surrounding spaces, so " Balans " gives
    // Kind::Balans. The word "mutaties" stands for Grootboekmutaties.
    const QString n = name.trimmed().toLower();
    const std::pair<const char*, Kind> names[] = {
        {"balans", Kind::Balans},
        {"verlieswinst", Kind::VerliesWinst},
        {"saldilijst", Kind::Saldilijst},
        {"vastegegevens", Kind::Vastegegevens},
        {"mutaties", Kind::Grootboekmutaties},
        {"afschrijvingen", Kind::Afschrijvingen},
        {"crediteuren", Kind::Crediteuren},
    };
    for (const auto& [text, kind] : names)
        if (n == QLatin1String(text))
            return kind;
    return std::nullopt;
}

QString title(Kind kind)
{
    switch (kind) {
    case Kind::Balans:
        return QStringLiteral("balans");
    case Kind::VerliesWinst:
        return QStringLiteral("verlies en winstrekening");
    case Kind::Saldilijst:
        return QStringLiteral("de saldilijst");
    case Kind::Vastegegevens:
        return QStringLiteral("vaste gegevens grootboek");
    case Kind::Grootboekmutaties:
        return QStringLiteral("grootboekmutaties");
    case Kind::Afschrijvingen:
        return QStringLiteral("afschrijvingen");
    case Kind::Crediteuren:
        return QStringLiteral("crediteuren");
    }
    // Reached only for a value outside the listed enumerators; it gives an empty title.
    return {};
}

Result<dataexport::Table> table(Database& db, const tpclsysteemvar& settings, const Options& o)
{
    // The BalansAfdruk setting is read for every kind, but its filter is appended only to the
    // Balans and VerliesWinst queries.
    const bool onlyUsed =
        settings.readsysbool(QStringLiteral("Basis"), QStringLiteral("BalansAfdruk"));
    const QString used =
        onlyUsed ? QStringLiteral(" AND ((DEBET <> 0) OR (KREDIT <> 0))") : QString();
    switch (o.kind) {
    case Kind::Balans:
    case Kind::VerliesWinst:
        // The two kinds share one query and differ only in the bound B_V value: "B" for Balans,
        // "V" for VerliesWinst.
        return dataexport::tableOf(
            db, {QStringLiteral("SELECT REKNR, OMSCHR, B_V, SOORT, GROEPSCD, BTW_CODE, DEBET, "
                                "KREDIT FROM DEBIBOEK WHERE B_V = ?") +
                     used + QStringLiteral(" ORDER BY IREKNR"),
                 {o.kind == Kind::Balans ? QStringLiteral("B") : QStringLiteral("V")}});
    case Kind::Saldilijst:
        return dataexport::tableOf(
            db, {"SELECT GROEPSCD as \"Groepscode\", REKNR as \"Reknr\" , OMSCHR as "
                 "\"Omschrijving\", B_V AS \"BofV\", DEBET as \"Debet\", KREDIT as \"Credit\", "
                 "(DEBET - KREDIT) as \"Saldo\" \nFROM DEBIBOEK\nORDER BY GROEPSCD, IREKNR"});
    case Kind::Vastegegevens:
        return dataexport::tableOf(
            db, {"SELECT REKNR as \"Reknr\" , OMSCHR as \"Omschrijving\", B_V AS \"BofV\", "
                 "GROEPSCD as \"Groepscode\", DEBET as \"Debet\", KREDIT as \"Credit\", (DEBET - "
                 "KREDIT) as SALDO \nFROM DEBIBOEK\nORDER BY IREKNR"});
    case Kind::Grootboekmutaties: {
        // Both ends of the period must be valid dates before the query runs. If either is invalid,
        // the result is a Validation error instead of rows.
        if (!o.from.isValid() || !o.to.isValid())
            return UserError::text(QStringLiteral("Geef een begin- en een einddatum op."))
                .as(ErrorKind::Validation);
        // The account range travels as bound values, like the dates.
        return dataexport::tableOf(
            db, {"SELECT GRBKNR, MUTDATUM, BKSTKNR, NOTAOMSCHR, TGRBKNR, MUTOMSCHR, \n"
                 "CASE DEB_KRED WHEN 'D' THEN BEDRAG ELSE NULL END as \"Debet\",\n"
                 "CASE DEB_KRED WHEN 'K' THEN BEDRAG ELSE NULL END as \"Credit\"\n"
                 "FROM DEBITMUT LEFT OUTER JOIN DEBIBOEK ON UPPER(DEBIBOEK.REKNR) = "
                 "UPPER(DEBITMUT.GRBKNR) \n"
                 "WHERE MUTDATUM >= ? AND MUTDATUM <= ? AND \n"
                 "DEBIBOEK.IREKNR >= ? AND DEBIBOEK.IREKNR <= ? \n"
                 "ORDER BY DEBIBOEK.IREKNR, DEBITMUT.MUTDATUM, DEBITMUT.MUT_ID",
                 {o.from, o.to, o.firstAccount, o.lastAccount}});
    }
    case Kind::Afschrijvingen:
    case Kind::Crediteuren:
        break;
    }
    // Afschrijvingen and Crediteuren end up here, and the kind's title is placed in the NotFound
    // message.
    return UserError::text(QStringLiteral("De %1 worden in deze database nog niet bijgehouden.")
                               .arg(title(o.kind)))
        .as(ErrorKind::NotFound);
}

Result<int> exportLedger(Database& db, const tpclsysteemvar& settings, const Options& o)
{
    // When building the table fails, nothing is written.
    auto t = table(db, settings, o);
    if (!t)
        return t.error();
    return dataexport::write(o.path, o.format, *t);
}

QString report(const Options& o, int count)
{
    return QStringLiteral("Exporteren van ") + title(o.kind) + QStringLiteral(" naar\n\r") +
           o.path + QStringLiteral("\n\rAantal geëxporteerde records: ") + QString::number(count);
}

} // namespace ledgerexport
