#pragma once

#include "core/Progress.h"
#include "core/Result.h"
#include "members/MemberRecord.h"
#include "members/MemberRules.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

class Database;
class XlsSheet;
class tpclsysteemvar;

// Reads members from a worksheet: the first row names the columns, by the program's own
// headings or by those of the federation's member lists; every further row is one member whose
// values are checked column by column. Its remarks go to a log beside the workbook. The
// federation control reads the federation's list this way without writing anything.
namespace members {

// One row of the sheet as read: the member's values (LEDEN columns and EXTRA1..EXTRA20) and the
// highest level of its messages (0 none, 1 note, 2 error, 3 fatal).
struct GelezenRij
{
    int rij = 0;
    MemberRecord lid;
    int niveau = 0;
};

class MemberSheetReader
{
public:
    struct Opties
    {
        Lidnummers lidnummers = Lidnummers::Numeriek;
        bool postcodecontrole = false; // Basis/PostcodeControle
        // The codes the BIC and country-abbreviation columns must come from; unchecked when
        // empty.
        QSet<QString> bicCodes;
        QSet<QString> landcodes;
    };

    // The options as the database has them: the numbering mode and the postcode check from the
    // settings, and the BIC and country codes.
    static Result<Opties> opties(Database& db, const tpclsysteemvar& settings);

    // The outcome of reading in check mode.
    struct Controle
    {
        // The rows the sheet holds (its last used row), or -1 when the sheet cannot be used:
        // empty, not starting at the first cell, or with a column nobody knows.
        int rijenInBlad = -1;
        // One line per row without errors: "STATUS" (empty), "BONDSNR", "LIDNR", ... as
        // tabelkoppen() names them; the headings are not included.
        QList<QStringList> tabel;
        QList<qint32> bladrij; // the sheet row of each line
        // Per column of the table: the sheet has a column for it.
        QList<bool> aanwezig;
        QString logbestand;
        bool bondsbestand = false; // the headings are the federation's
    };

    // The headings of the check table.
    static const QStringList& tabelkoppen();

    // Reads every row, checks it, and fills the table with the rows without errors. Writes the
    // log (the workbook's name with ".log"); fails only when the log cannot be written.
    static Result<Controle> controleer(const XlsSheet& sheet, const QString& bestand,
                                       const Opties& opties, Progress& progress = Progress::none());

    // The log's name for a workbook: the same name with the extension ".log".
    static QString logbestand(const QString& bestand);
};

} // namespace members
