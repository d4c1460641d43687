#pragma once

#include "core/Result.h"
#include "invoicing/BankStatement.h"

#include <QByteArray>

// Reads a SWIFT MT940 statement file by its field grammar: statements from ":20:" to the closing
// balance, for one or more accounts; ":61:" with value date, optional entry date, the
// credit/debit mark ("C", "D", "RC", "RD"), the amount with its decimal comma, the transaction
// type, the references and the supplementary details; ":86:" as free text, as "/CODE/" fields
// (Dutch SEPA layout) or as "?NN" subfields. Bank envelopes ("{1:...}", "0000 01INGB...",
// "ABNANL2A", "-XXX") are skipped. Line ends CR LF, LF or CR; UTF-8 or Windows-1252.
class Mt940Reader
{
public:
    static Result<StatementFile> read(const QByteArray& bytes);
};
