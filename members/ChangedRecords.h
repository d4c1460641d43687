#pragma once

#include "core/Progress.h"
#include "core/Result.h"
#include "core/Selections.h"
#include "members/MemberRecord.h"

#include <QDateTime>
#include <QList>
#include <QString>

class Database;
class TdmLeden;
class TableRecords;

// The changed-records exchange between two installations: a file of the members whose change
// still waits (or of all members) in the program's XML form with their groups, read back on the
// other side as new or updated members, and the marking of every pending change as handled.
namespace members::exchange {

struct WriteOptions
{
    QString folder;
    bool allRecords = false;   // "Alle records"; otherwise the changed ones
    bool personFields = false; // only RECORD_ID and the fields marked for the exchange
    selections::Chosen selection;
    QDateTime moment; // the name's time; now when invalid
};

struct WriteOutcome
{
    QString path;
    int count = 0;
};

// "yyyymmddhhnn.xml" in the folder; when a file of that minute exists already, "-2", "-3", ...
// before the extension, so that a second file never replaces the first.
QString fileNameFor(const QString& folder, const QDateTime& moment);

// Writes the file. A folder that does not exist: "Directory bestaat niet.".
Result<WriteOutcome> writeFile(TdmLeden& leden, const WriteOptions& options,
                               Progress& progress = Progress::none());

// A member the reading refused: its RECORD_ID, name, the field and why.
struct Refusal
{
    QString recordId;
    QString name;
    QString field;
    QString description;
};

struct ReadOutcome
{
    int groups = 0;
    int members = 0;        // stored without error
    QList<Refusal> refused; // the error list
    // The members of the file as read (the printing variant); filled without processing too.
    QList<MemberRecord> rows;
};

// Reads the file; with `process` adds or updates its groups and members (memberships and
// deviating addresses too), recalculating the households of every address touched, and marks
// the members it stored as handled (change status below 10). Without it only `rows` is filled.
// A file of another version: "Import-bestand is niet van versie 7, \rimporteren wordt
// afgebroken".
Result<ReadOutcome> readFile(Database& db, const QString& path, bool process,
                             Progress& progress = Progress::none());

// Marks every pending change as handled (SP_LEDEN_GEWIJZIGD_AFGEHANDELD).
Status markAllHandled(Database& db);

// The members of a file as the list of the changed records prints them: every field any of them
// holds.
TableRecords fileRecords(const QList<MemberRecord>& rows);
// The error list as its system list "FOUTEN IN IMPORTBESTAND" prints it: RECORD_ID, NAAM and
// FOUT (the field and why).
TableRecords refusalRecords(const QList<Refusal>& refused);
inline constexpr const char* kRefusalList = "FOUTEN IN IMPORTBESTAND";

} // namespace members::exchange
