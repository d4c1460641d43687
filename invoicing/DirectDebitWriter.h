#pragma once

#include "core/Money.h"
#include "core/Result.h"
#include "invoicing/SepaValidator.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

class XlsWriter;

// The association as creditor of a collection (its settings in `Licentie`).
struct DirectDebitCreditor
{
    QString name;        // Naam
    QString iban;        // RekNrLic: the account the collections are paid into
    QString bic;         // BIC1
    QString creditorId;  // credID
    QString street;      // Straat; "Postbus ..." gives a post box
    QString houseNumber; // Huisnummer
    QString houseNumberAddition;
    QString postcode;
    QString town;
    QString country = QStringLiteral("NL");
};

// One open invoice to collect, with its member's mandate and the values the member's previous
// production file carried (`*_LAST`).
struct DirectDebitRow
{
    QString memberNumber; // LIDNR: names the member in refusals and on the spreadsheet
    QString surname;      // NAAM (or the deviating payer's name)
    QString initials;     // VOORLETTERS
    QString prefix;       // TUSSENVOEGSEL
    // The correspondence address, all parts from one address.
    QString street;
    QString houseNumber; // with its addition
    QString postcode;
    QString town;
    QString country;     // LANDCODE_ID
    QString addressLine; // ADRES, for the spreadsheet
    QString iban;        // BGNUMMER
    QString bic;         // BICCODES_CODE
    Money amount;        // the open amount; rows of 0 or less are not collected
    QString mandateId;
    QDate signatureDate;
    QString sequenceType; // "F" first, "R" recurring
    QString remittance;   // see DirectDebitWriter::remittanceText
    QString description;  // OMSCHRLANG, or OMSCHR when that is blank: the spreadsheet's
    QString lastMandateId;
    QString lastCreditorId;
    QString lastCreditorName;
    QString lastIban;
    QString lastBic;
};

// The yearly counter of end-to-end ids (`SDD-Jaar`, `SDD-Volgnummer`).
struct SddCounter
{
    int year = 2000;
    int number = 1000; // the last number handed out
    bool operator==(const SddCounter&) const = default;
};

struct DirectDebitOptions
{
    DirectDebitCreditor creditor;
    QString description;  // "Omschrijving Incasso", at most 17 characters
    QDate collectionDate; // the requested collection date
    QDateTime now;        // the file's time stamp: message id, creation time, end-to-end ids
    SddCounter counter;   // as stored before this file
    QString folder;       // where the files go, for the summary
};

// What a mandate change since the previous production file asks the bank to know.
struct MandateAmendment
{
    QString originalMandateId;
    QString originalCreditorName;
    QString originalCreditorId;
    QString originalIban; // a new account at the same bank
    bool newBank = false; // the debtor moved to another bank: "SMNDA"

    bool any() const
    {
        return !originalMandateId.isEmpty() || !originalCreditorName.isEmpty() ||
               !originalCreditorId.isEmpty() || !originalIban.isEmpty() || newBank;
    }
};

// One row of the spreadsheet copy of a collection.
struct SddSheetRow
{
    QString endToEndId;
    QString memberNumber;
    QString name; // as in the file, not folded
    QString address;
    QString town;
    QString iban;
    Money amount;
    QString description;
};

// A collection made ready to save: the bank file, its summary and its spreadsheet copy.
struct DirectDebitFile
{
    QString messageId;     // "SDD-ddMMyyhhmmss": the three files are named after it
    QString paymentInfoId; // "RCUR-<description>-ddMMyyhhmmss"
    int count = 0;         // 0: nothing to collect, nothing to write
    Money controlSum;
    QByteArray xml;          // pain.008.001.08, UTF-8
    QString summary;         // the text file, lines ended by CR LF
    QStringList endToEndIds; // per row given, empty for a row not collected
    SddCounter counter;      // to store after a production file
    QList<SddSheetRow> sheetRows;

    static QString sheetName() { return QStringLiteral("SDD incasso"); }
    static QStringList sheetHeaders();
    // The sheet "SDD incasso" with its header row and one row per transaction.
    void fillSheet(XlsWriter& book) const;
};

// The SEPA direct-debit file (ISO 20022 pain.008.001.08, EPC SDD Core): rows in, file text out.
// Nothing is written unless every row and the creditor pass the validation pass; the refusals
// name the member and the field. One payment block, sequence type RCUR, batch booking.
//
//   DirectDebitOptions o{creditor, "Contributie", collectionDate, now, counter, folder};
//   Result<DirectDebitFile> f = DirectDebitWriter::write(o, rows);
//   if (!f) ... f.error() names the first refusal, its detail all of them ...
//   if (f->count > 0) ... save f->xml, f->summary, f->fillSheet(book) ...
class DirectDebitWriter
{
public:
    // Every refusal, for a window that lists them all; empty when the file can be written.
    static QList<SepaValidator::Refusal> check(const DirectDebitOptions& options,
                                               const QList<DirectDebitRow>& rows);
    static Result<DirectDebitFile> write(const DirectDebitOptions& options,
                                         const QList<DirectDebitRow>& rows);

    // label + value + " Omschrijving: " + the long description (or the short one when the long
    // one is blank), cut to 140 characters: "Lidnr: 1234 Omschrijving: Contributie 2027".
    static QString remittanceText(const QString& label, const QString& value,
                                  const QString& longDescription, const QString& shortDescription);
    // The debtor's name: initials, prefix and surname, or the surname alone.
    static QString debtorName(const DirectDebitRow& row);
    // The amendment a row needs against its previous production file.
    static MandateAmendment amendment(const DirectDebitRow& row, const QString& creditorName,
                                      const QString& creditorId);
    // The counter after a year change: a new year starts again at 1000.
    static SddCounter counterFor(const SddCounter& stored, const QDateTime& now);
};
