#pragma once

#include "bookkeeping/Invoice.h"
#include "core/Money.h"
#include "core/Result.h"

#include <QHash>
#include <QList>
#include <QString>
#include <optional>

class Database;

// The read side of invoices: a member's invoices and their lines, what a member still owes,
// an invoice's payment reference, and the reference of a line on a household invoice.
namespace invoices {

struct StoredLine
{
    QString invoiceId;
    QString memberId;
    QString text;
    Money amount;
    QString refField;
};

struct StoredInvoice
{
    Invoice invoice;
    QDate date;
    QString longText;
    int number = 0;    // UNIEKNUMMER
    int reference = 0; // BETKENMERK (the lowest, when an invoice has more); 0: none
};

// The invoices of one member (LID_RECID) in date order, or of all members when `memberId` is
// empty; only those with something open when asked.
Result<QList<StoredInvoice>> memberInvoices(Database& db, const QString& memberId,
                                            bool openOnly = false);
Result<std::optional<StoredInvoice>> storedInvoice(Database& db, const QString& id);
// The lines of one invoice, in the order they were written.
Result<QList<StoredLine>> invoiceLines(Database& db, const QString& invoiceId);
// What a member still owes on all its invoices (SP_NOTATOTAAL_PERLID).
Result<Money> openTotal(Database& db, qint32 recordId);

// Referentie: the identification of a line's member. Empty when the field is blank; the full
// name (initials, prefix, surname) for "VOLLENAAM"; otherwise the value of that column of the
// member, but only for a column of the member record (any other name gives an empty reference,
// never a query). Values are read once per member and field.
class LineReference
{
public:
    explicit LineReference(Database& db) : m_db(db) {}
    QString of(const QString& refField, const QString& memberId);
    // Whether a field name may be used as a reference field.
    static bool isAllowed(const QString& refField);

private:
    Database& m_db;
    QHash<QString, QString> m_cache;
};

} // namespace invoices
