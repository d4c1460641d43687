#pragma once

#include <QString>

class Database;
class TdmSysteem;
class tpclsysteemvar;
struct TolvaneConfig;

// The small checks and bookkeeping around opening and closing the main window.
namespace startupchecks {

inline const char* addressReminderText =
    "In de licentie gegevens is de straat of het huisnummer leeg. Svp deze invullen adhv het oude "
    "adres veld.";
inline const char* ibanReminderText =
    "U heeft de bank/gironummers nog niet omgezet naar BIC/IBAN nummers. \r\n\r\nN.B. Als u de "
    "rekeningnummers al heeft omgezet naar IBAN kunt u deze melding uitschakelen: \r\n"
    "Hoofdfuncties >> systeembeheer >> Aan/uit melding rekeningnummers naar IBAN.";

// The organisation's old one-line address is filled while its street or house number is empty.
bool addressNotSplit(tpclsysteemvar& settings);
// Some member still has an old-style account number (an error counts as none).
bool hasOldAccountNumbers(Database& db);
// Name and town of Tolvane.ini go into the organisation details.
void copyAssociation(TdmSysteem& systeem, const TolvaneConfig& config);
// Basis/LaatstGebruikt = now, as "dd-mm-yyyy hh:mm:ss".
void recordLastUse(TdmSysteem& systeem);
// The help contents page; empty when the help is not installed.
QString helpContents();
QString helpMissingText();

} // namespace startupchecks
