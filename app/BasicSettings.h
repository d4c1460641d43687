#pragma once

#include "core/Result.h"

#include <QList>
#include <QString>
#include <functional>

class Database;
class tpclsysteemvar;

// The basic settings of category Basis as the page "Basisinstellingen" edits them: whether the
// bookkeeping and VAT are in use, the book year, the member-number kind, the postcode options and
// the member field printed as payment reference on invoice forms.
struct BasicSettings
{
    bool boekhouding = false;
    bool btw = false; // only together with the bookkeeping
    bool balansAfdruk = false;
    QString boekjaar;
    int lidnummers = 0; // 0 numeric, 1 alphanumeric
    bool postcodeControle = false;
    bool postcodeLaden = false;
    int kenmerk = 0;     // position in the reference list
    QString kenmerkVeld; // empty, "UNIEK NUMMER" or a member column
    QString kenmerkOms;  // the chosen text
};

namespace basicsettings {

BasicSettings load(const tpclsysteemvar& settings);

// One entry of "Kenmerk op notafacturen:": its text and the column it stands for.
struct ReferenceChoice
{
    QString text;
    QString field;
};
// "GEEN", "UNIEK NUMMER" and then the labels of the visible member fields.
QList<ReferenceChoice> referenceChoices();
// The entry the stored reference names (by its column; else by the stored position).
int referencePosition(const QList<ReferenceChoice>& choices, const BasicSettings& s);
// The reference part of the settings for a chosen entry.
void chooseReference(BasicSettings& s, const QList<ReferenceChoice>& choices, int position);

// "Geef een geldig jaar op voor het huidige boekjaar." for a year below 2000 or no number.
Status checkBookYear(const QString& text);

// Whether the books hold anything a switch-on would mix with: a ledger mutation, an invoice or a
// purchase invoice. Tables the database does not have yet hold nothing.
Result<bool> hasFinancialData(Database& db);

// The reset of the bookkeeping the page offers when a switch goes on over existing data: true
// when it was carried out.
using BookkeepingReset = std::function<Result<bool>()>;

struct StoreOutcome
{
    // The bookkeeping values were stored (the member-number kind and postcode options always
    // are).
    bool accepted = false;
    // The switches changed: the commands of the bookkeeping and VAT must follow.
    bool switchesChanged = false;
};

// What OK on the page does: switching bookkeeping or VAT on over existing financial data asks
// whether to reset the books first (and stores nothing of the bookkeeping unless the reset was
// carried out); switching off asks for agreement ("NotSaved" without it). The member-number kind
// and postcode options are stored in every case. Questions and messages go through the message
// service.
Result<StoreOutcome> store(Database& db, tpclsysteemvar& settings, const BasicSettings& before,
                           const BasicSettings& chosen, const BookkeepingReset& reset);

} // namespace basicsettings
