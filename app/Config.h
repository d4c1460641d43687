#pragma once

#include "core/ConnectionString.h"
#include "core/IniFile.h"
#include "core/Result.h"

#include <QString>

// The configuration record read from Tolvane.ini at start-up.
struct TolvaneConfig
{
    QString verenigingsNaam;  // [Vereniging] VerenigingsNaam
    QString vestigingsPlaats; // [Vereniging] VestigingsPlaats
    QString identificatie;    // [Vereniging] Identificatie
    bool bondsLid = false;    // [Vereniging] BondsLid ("1"/"0")
    QString bondsNaam;        // [Bond] BondsNaam
    QString bondsNummer;      // [Bond] BondsNummer
    QString databaseMap;      // [Database] DatabaseMap
    QString backupMap;        // [Database] BackupMap
    QString database;         // [Database] Database: a file path, or host:path for a server

    QString iniPath; // where the record was read, and is written back
};

namespace config {

// Which Tolvane.ini to use: the one given (--ini), else $TOLVANE_INI, else the one beside the
// program, else the one in the user's configuration folder.
QString locate(const QString& explicitPath = {});

// Reads the record; a missing file gives an empty record and an error (the caller decides).
Result<TolvaneConfig> read(const QString& iniPath);
// Rewrites every key of the record, in their fixed order; other lines of the file stay.
Status write(const TolvaneConfig& config);

// The reminder about old bank account numbers: off when [Database] IBANConversie is "J" or empty.
bool isIbanReminderOff(const QString& iniPath);
Status setIbanReminderOff(const QString& iniPath, bool off);

// The account a server connection logs in with: [Database] Gebruiker with Wachtwoord, or with
// WachtwoordBestand (a file only its owner may read), else $ISC_USER and $ISC_PASSWORD.
// Embedded connections need none.
Result<Credentials> credentials(const QString& iniPath);

} // namespace config
