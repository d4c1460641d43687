#pragma once

#include "core/Result.h"
#include "invoicing/BankStatement.h"

#include <QByteArray>

// Reads the bank's receipts file of 50-character records ("GMU02"): a file header ("0001"), per
// account a header ("0010"), its receipts ("0100" amount, payer's account and date, "0230"
// inquiry number, "0400" name, "0500" reference) and a trailer ("9990" total and count), and
// the file trailer ("9999"). Every record may be followed by CR LF; the first record decides.
class Gmu02Reader
{
public:
    static Result<StatementFile> read(const QByteArray& bytes);
};
