#pragma once

#include "core/Database.h"
#include "core/Progress.h"
#include "core/Result.h"
#include "federation/TKNLTBImport.h"

#include <QString>
#include <optional>

class MemberWriter;

// The federation's return file: for every line the member it is about is found (by member
// number, by federation number, or by name, address, sex and date of birth) and takes over
// the federation's data. Every member is updated in a transaction of its own; a line that
// cannot be read or matches nobody goes to the log with its reason and the run goes on.
namespace federation {

struct ImportReport
{
    int processed = 0;
    int refused = 0;
    bool cancelled = false; // between lines; the lines before stay imported
    QString logFile;
};

// The file the import offers: the export folder + "/Ret" + association number + ".txt".
QString defaultReturnFile(const QString& exportFolder, const QString& associationNumber);
// "RetLog" + association number + ".txt" in the folder of the return file.
QString returnLogFile(const QString& returnFile, const QString& associationNumber);

// The member a line is about, or none.
Result<std::optional<qint32>> findMember(Database& db, const TKNLTBImport& line);

// Takes the line's non-empty fields over into the member, as one transaction, with the change
// status of an edit and the households of the old and the new address recalculated. Gives
// whether anything changed; data the register has already is no change.
Result<bool> updateMember(Database& db, MemberWriter& writer, qint32 recordId,
                          const TKNLTBImport& line);

// Reads the file (Windows-1252, CR LF or LF) and writes the log. Fails only when the file or
// the log cannot be read or written.
Result<ImportReport> importReturnFile(Database& db, const QString& file,
                                      const QString& associationNumber,
                                      Progress& progress = Progress::none());

// "KNLTB import afgerond. ", then the processed and refused counts.
QString summary(const ImportReport& report);

} // namespace federation
