#pragma once

#include "core/Money.h"
#include "core/Progress.h"
#include "core/Result.h"
#include "core/SelectionExpression.h"
#include "invoicing/Contribution.h"
#include "members/MemberSelect.h"
#include "reports/ReportDocument.h"

#include <QDate>
#include <QList>
#include <QString>

class Ledger;
class tpclsysteemvar;

// The invoice run ("Nota's aanmaken"): one invoice per member of a selection, or per household
// at one address, with a line per member: contribution invoices after the contribution rules,
// or one fixed amount for everybody. The dialog and tolvane-cli make the backup first; the run
// itself asks nothing.
namespace invoicerun {

struct Options
{
    bool fixedAmount = false; // the page "Nota's met een vast bedrag"
    // The members: the conditions of this member select (a selection's, or all members).
    MemberSelect selection;
    QString selectionName;
    // Contribution run: the letters of the periods included, and the dates and surcharge.
    QString periods;
    contribution::Parameters parameters;
    // Fixed-amount run: the amount and the line text.
    Money amount;
    QString detailText;
    // The revenue account; empty: the setting (ContributieRekNr or OverigeInkomstenRekNr).
    QString account;
    QString shortText; // at most 13 characters
    QString longText;
    QDate date;
    // Household invoicing: the members at one address on the invoice of the head of the
    // household, unless they have an IBAN of their own. `refField` identifies the line's member
    // ("VOLLENAAM" or a member column; anything else gives no reference).
    bool household = false;
    QString refField = QStringLiteral("VOLLENAAM");
    // Several invoices share one commit (each under a savepoint of its own).
    int invoicesPerCommit = 200;
    // Gather the rows of the processing list (with each line's reference).
    bool processingList = true;
};

// One row of the processing list "VERWERKINGSLIJST NOTA-AANMAAK".
struct ListRow
{
    QString name;     // the paying member, "Jansen, J. van"
    QString longText; // the invoice's long text, or its short text when that is blank
    QString lineText;
    QString reference;
    Money amount;
};

struct Skipped
{
    QString memberId;
    QString lidnr;
    QString name;
    QString reason;
};

struct Outcome
{
    int invoices = 0;
    int lines = 0;
    Money total; // the invoices' NOTABEDR, VAT put on top included
    bool cancelled = false;
    // Invoices that could not be made: the paying member and why; its lines' members are named
    // in the reason.
    QList<Skipped> failed;
    QList<Skipped> noPeriod; // members without a payment period
    int outsideRun = 0;      // members of a period the run does not include
    int nothingDue = 0;      // members with nothing to pay
    QList<ListRow> list;
};

// Makes the invoices. Refused before anything is written when an option is wrong (no period, a
// fixed amount of 0 or less, Bedrag<=0), when a period count is not a whole number, or when the
// payment references are used up (MaxKenmerk: the run stops, what was made stays). Cancel is
// honoured between addresses: the invoices made stay.
Result<Outcome> run(Ledger& ledger, tpclsysteemvar& settings, const Options& options,
                    Progress& progress = Progress::none());

// Room for the run: (members of the selection x 300) + 100000 bytes free on the disk that holds
// the database, else NoSpace ("de harddisk"). A database on another machine is not checked.
Status checkFreeSpace(Database& db, const MemberSelect& selection);

// The demonstration year's contribution invoices: a household run over all active members and
// all periods, dated 1 February of the book year; only while there are no invoices yet (so
// running it again makes nothing).
Result<Outcome> demoRun(Ledger& ledger, tpclsysteemvar& settings);

// The text of the outcome for the user: "Aantal nota's: N\rTotaalbedrag: T".
QString summary(const Outcome& outcome);

// The processing list's header: "Aantal nota's:N|Aantal detailregels:M|Totaalbedrag: T".
QString listHeader(const Outcome& outcome);

// The processing list "VERWERKINGSLIJST NOTA-AANMAAK" of a run: one row per line, ordered by
// name, landscape with boxes, through the system list layout. NotFound without rows.
Result<ReportDocument> processingList(Database& db, const Outcome& outcome,
                                      Progress& progress = Progress::none());

// The per-period texts (categories KorteOmschr and LangeOmschr, keyed by the period's name).
struct PeriodText
{
    QString shortText;
    QString longText;
};
PeriodText periodText(const tpclsysteemvar& settings, const QString& periodName);
Status setPeriodText(tpclsysteemvar& settings, const QString& periodName, const PeriodText& text);

// A member whose payment period or method differs from the head of its household's (the control
// run before household invoicing). Members with an IBAN of their own are left out.
struct Mismatch
{
    qint32 memberId = 0;
    QString memberName; // "J. van Jansen"
    QString headName;
    QString headPeriod;
    QString headMethod;
    QString headIban;
    bool memberHasIban = false;
    // "De hoofdbewoner van ... Gegevens van de medebewoner aanpassen"
    QString question() const;
};
Result<QList<Mismatch>> controlRun(Database& db, const MemberSelect& selection,
                                   Progress& progress = Progress::none());
// "Yes" in the control run: the member takes the head's period and method (and IBAN when it
// pays by direct debit and has none).
Status adoptHeadPayment(Database& db, const Mismatch& mismatch);

// Counting and deleting the invoices of a member selection (TNotaOptDlg): the invoices of the
// selected members that also pass the invoice selection (none: all their invoices).
struct InvoiceTotals
{
    int count = 0;
    Money total; // NOTABEDR
    Money open;  // OPENSTAAND
    int deleted = 0;
    int refused = 0; // partly paid invoices that magnotaverwijderen keeps
};
Result<InvoiceTotals> countInvoices(Database& db, const MemberSelect& members,
                                    const selection::Expression& invoiceFilter,
                                    Progress& progress = Progress::none());
// Deletes them through the ledger engine (verwijdernota), each on its own; an invoice that may
// not be deleted on its own (magnotaverwijderen) stays and is counted as refused.
Result<InvoiceTotals> deleteInvoices(Ledger& ledger, const MemberSelect& members,
                                     const selection::Expression& invoiceFilter,
                                     Progress& progress = Progress::none());
QString countText(const InvoiceTotals& totals);
QString deleteText(const InvoiceTotals& totals);

} // namespace invoicerun
