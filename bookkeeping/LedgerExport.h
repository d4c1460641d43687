#pragma once

#include "core/Result.h"
#include "members/ExportWriter.h"

#include <QDate>
#include <QString>

class Database;
class tpclsysteemvar;

// The bookkeeping exports: the balance sheet and profit-and-loss accounts, the balances list,
// the fixed ledger data and the ledger mutations of a period and account range, written by the
// export writer.
namespace ledgerexport {

enum class Kind {
    Balans,
    VerliesWinst,
    Saldilijst,
    Vastegegevens,
    Grootboekmutaties,
    Afschrijvingen,
    Crediteuren
};

// "balans", "verlieswinst", "saldilijst", "vastegegevens", "mutaties", "afschrijvingen",
// "crediteuren".
std::optional<Kind> kindFromName(const QString& name);
// The title after "Exporteren van ".
QString title(Kind kind);

struct Options
{
    Kind kind = Kind::Balans;
    dataexport::Format format = dataexport::Format::Csv;
    QString path;
    // The ledger mutations: the period and the accounts (as numbers), both ends included.
    QDate from, to;
    int firstAccount = 0;
    int lastAccount = 999999;
};

// The rows of the export as a table.
Result<dataexport::Table> table(Database& db, const tpclsysteemvar& settings, const Options& o);
// Writes the file; gives the number of rows.
Result<int> exportLedger(Database& db, const tpclsysteemvar& settings, const Options& o);
// "Exporteren van <title> naar\n\r<file>\n\rAantal geëxporteerde records: <n>"
QString report(const Options& o, int count);

} // namespace ledgerexport
