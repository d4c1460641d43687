#pragma once

#include "core/Money.h"
#include "core/Progress.h"
#include "core/Result.h"
#include "core/Selections.h"
#include "invoicing/DirectDebitWriter.h"
#include "members/MemberSelect.h"
#include "reports/ReportDocument.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class Database;
class Ledger;
class TableRecords;
class TdmSysteem;
class tpclsysteemvar;

// Collecting the open invoices: the direct-debit file for the bank, cash receipts and printed
// invoices. The rows are gathered once per run and kept in memory only for that run.
namespace collection {

// Which page of the collection: what payment methods it takes and what it produces.
enum class Kind { DirectDebit, Receipts, Invoices };

// One open invoice to collect, with what its member and the invoice say about it.
struct CollectionRow
{
    QString memberNumber; // LIDNR
    QString surname;      // NAAM, or the deviating payer's name
    QString initials;     // VOORLETTERS (empty with a deviating payer's name)
    QString prefix;       // TUSSENVOEGSEL (idem)
    QString title;        // TITEL
    QString fullName;     // NAAMAANHEF: title, initials, prefix, surname
    // The correspondence address (the deviating one when the payer has one), all from one place.
    QString addressLine; // ADRES: street and number, at most 30 characters
    QString street;
    QString houseNumber; // number with its addition
    QString postcode;
    QString town;
    QString kix;       // KIXBRON
    Money amount;      // BEDRAG: what is still open
    QString iban;      // BGNUMMER
    QString bic;       // BICCODES_CODE
    QString freeText;  // VRIJVELD
    QString shortText; // OMSCHR
    QString longText;  // OMSCHRLANG
    int printed = 0;   // VERWERKT: the invoice's UITDRAAI
    QString invoiceId; // NOTARECID
    Money vat;         // BTW
    QString reference; // REFERENTIE
    Money paid;        // BETAALD of the invoice
    int uniqueNumber = 0;
    qint32 recordId = 0;      // RECORDID: the member's RECORD_ID
    QString paymentReference; // the printed reference of the invoice's payment number
    QString mandateId;
    QDate signatureDate;
    QString sequenceType; // "F" first, "R" recurring
    QString country;      // LANDCODE_ID
    QString lastMandateId;
    QString lastCreditorId;
    QString lastCreditorName;
    QString lastIban;
    QString lastBic;
    QString deviatingReference; // AFWIJKENDKENMERK
    QString invoiceReference;   // FACTUURKENMERK
    QString pbStatus;           // PB_STATUS
};

struct GatherRequest
{
    Kind kind = Kind::DirectDebit;
    // The member select with the member selection applied; an empty one (no items) takes all
    // members of the current mode.
    MemberSelect members;
    QString selectionName; // for the progress window
    // The invoice selection's condition on V_NOTA, when one was chosen.
    std::optional<selections::Chosen> invoices;
};

struct Gathering
{
    QList<CollectionRow> rows;
    Money total;
    bool cancelled = false;
};

// The payment methods a page collects: "I" direct debit, "K" cash, both for printed invoices.
QStringList paymentMethods(Kind kind);

// The member order of the collection from the member list's last sort order
// (`Index`/`laatsteledensortering`, names separated by ";"): used only when every name is a
// column of the select, otherwise name and initials.
QString memberOrder(const MemberSelect& select, const QString& setting);

// The open invoices of the chosen members, member by member in the list's order: only members
// with a collected payment method (on the direct-debit page only those with an IBAN), only
// invoices with something open that pass the invoice selection.
Result<Gathering> gather(Database& db, const tpclsysteemvar& settings, const GatherRequest& request,
                         Progress& progress = Progress::none());

// The association as creditor, from its settings.
DirectDebitCreditor creditor(TdmSysteem& systeem);
// A collection row as the direct-debit writer takes it; `label` + `value` head the remittance.
DirectDebitRow directDebitRow(const CollectionRow& row, const QString& label, const QString& value);

// One production or test run of the direct-debit file.
struct DirectDebitRequest
{
    QString description;  // "Omschrijving Incasso"
    QDate collectionDate; // "De gewenste verwerkingsdatum Incasso is"
    QString folder;       // where the three files go
    bool production = false;
    QDateTime now;     // the files' time stamp; the current time when not set
    QDate bookingDate; // date of the payments; today when not set
    // Called when the three files are complete under their temporary names, before anything is
    // registered (tests stop the run there, as a power cut would).
    std::function<void()> filesComplete;
};

struct DirectDebitOutcome
{
    DirectDebitFile file;
    QString xmlPath;
    QString sheetPath;
    QString summaryPath;
    bool production = false;
};

// Writes the bank file, its spreadsheet copy and its summary, and for a production file
// registers the collected payments ("/Inc" on the payments account), the members' mandate
// values of this file (`*_LAST`) and the counter, all in one transaction. The files stay under
// temporary names until the registration is committed, so a run that stops half way leaves
// no file for the bank unless its payments are registered. A failed registration registers
// nothing and leaves the files with "NIET-VERWERKT" in their names.
Result<DirectDebitOutcome> collectDirectDebit(tpclsysteemvar& settings,
                                              const DirectDebitCreditor& creditor, Ledger& ledger,
                                              const QList<CollectionRow>& rows,
                                              const DirectDebitRequest& request,
                                              Progress& progress = Progress::none());

// The name a file of a failed registration is given: "SDD-...-NIET-VERWERKT.xml".
QString unprocessedName(const QString& path);

// The four rows of the test page: placeholder values, "Proefpagina" as free text.
QList<CollectionRow> testPageRows();

// Printed cash receipts, three to a page: the association, the payer, the amount, "Wegens"
// with the reason, the invoice's text and its payment reference.
ReportDocument receiptsDocument(const QList<CollectionRow>& rows, const QString& reason,
                                const QString& association, const QString& town, const QDate& date);
// Printed invoices, one to a page: the free text, a line of dashes, the invoice's lines and
// its total, and its payment reference.
Result<ReportDocument> invoicesDocument(Database& db, const QList<CollectionRow>& rows,
                                        const QStringList& text, const QString& association,
                                        const QDate& date);

// After receipts were printed on paper: every invoice's print count goes up (at most 9) and the
// invoice is booked, all in one transaction.
Status registerReceipts(Ledger& ledger, const QList<CollectionRow>& rows, const QDate& date,
                        Progress& progress = Progress::none());

// The rows for a list of the report engine (the processing lists).
TableRecords processingRecords(const QList<CollectionRow>& rows);
// "VERWERKINGSLIJST SDD" or "VERWERKINGSLIJST KWITANTIES" with the count and total.
Result<ReportDocument> processingList(Database& db, Kind kind, const QList<CollectionRow>& rows,
                                      Progress& progress = Progress::none());

// "Aantal posten: 3" and "Totaalbedrag: 1.234,50" as the run ends.
QString countAndTotal(const QList<CollectionRow>& rows);

// The free text of printed invoices, kept in "Factuur.txt" in the installation's data folder;
// one space when there is none.
QString invoiceTextPath(const QString& dataRoot);
QStringList readInvoiceText(const QString& dataRoot);
Status writeInvoiceText(const QString& dataRoot, const QStringList& lines);
// The folder of the direct-debit files: `Paden`/`IncClieop`, else the data root + "/TransIt".
QString directDebitFolder(TdmSysteem& systeem, const QString& dataRoot);

} // namespace collection
