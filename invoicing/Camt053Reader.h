#pragma once

#include "core/Result.h"
#include "invoicing/BankStatement.h"

#include <QByteArray>

// Reads an ISO 20022 bank-to-customer statement (camt.053.001.02 up to .08, as Dutch banks
// deliver them): every statement with its account and booked balances, every booked entry, and
// a batch entry split into its transactions when their amounts add up to the entry.
class Camt053Reader
{
public:
    static Result<StatementFile> read(const QByteArray& bytes);
};
