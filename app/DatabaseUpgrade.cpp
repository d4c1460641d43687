/*
 * Brings a database up to this program's version by running SQL scripts from the script folder,
 * chosen by the stored database version or by the tables present, and then applying small data
 * corrections. run serves a normal start and records the program version afterwards;
 * runAfterRestore serves a restored database. m_access gets the password column, and m_main
 * receives the scripts and corrections. cleanRetiredTables clears a fixed list of tables and
 * sequences.
 */
#include "app/DatabaseUpgrade.h"

#include "app/ProgramVersion.h"
#include "core/Procedures.h"
#include "core/ScriptRunner.h"
#include "core/tpclsysteemvar.h"
#include "reports/TdmReport.h"

#include <QDir>

DatabaseUpgrade::DatabaseUpgrade(Database& access, Database& main, tpclsysteemvar& settings,
                                 QString scriptFolder)
    : m_access(access), m_main(main), m_settings(settings), m_scriptFolder(std::move(scriptFolder))
{
}

Status DatabaseUpgrade::runScript(const QString& fileName, Report& report)
{
    ScriptRunner runner(m_main);
    const Status s = runner.runFile(QDir(m_scriptFolder).filePath(fileName));
    // The cache is cleared even when the script failed, because part of the script may already
    // have run.
    procedures::clearCache();
    if (!s)
        return s;
    // Only scripts that succeeded are listed in the report.
    report.scriptsRun << fileName;
    return {};
}

Status DatabaseUpgrade::runLayoutScript(Report& report)
{
    // The delivered layouts are added when the program brings newer ones than the database has.
    const QString stored =
        m_settings.getsysvar(QStringLiteral("INSTALLATIE"), QStringLiteral("LIJSTENVERSIE"));
    // A missing or non-numeric LIJSTENVERSIE reads as 0 through toInt, so the layouts script then
    // runs.
    if (stored.trimmed().toInt() >= reports::deliveredLayoutsVersion)
        return {};
    return runScript(QStringLiteral("Lijsten.sql"), report);
}

Status DatabaseUpgrade::ensurePasswordColumn(Report& report)
{
    // An empty first row means the column is absent, so the ALTER runs only once and a repeated
    // upgrade leaves the column alone.
    auto found = m_access.selectFirst(
        {"select 1 from RDB$RELATION_FIELDS rf where rf.RDB$RELATION_NAME = ? and "
         "rf.RDB$FIELD_NAME = ?",
         {QStringLiteral("GEBRUIKERS"), QStringLiteral("PHASH")}});
    if (!found)
        return found.error();
    if (found->has_value())
        return {};
    auto added = m_access.execute({"ALTER TABLE gebruikers ADD phash varchar(60)"});
    if (!added)
        return added.error();
    report.passwordColumnAdded = true;
    return {};
}

Result<DatabaseUpgrade::Report> DatabaseUpgrade::run()
{
    Report report;
    const QString stored =
        m_settings.getsysvar(QStringLiteral("INSTALLATIE"), QStringLiteral("DATABASEVERSIE"));
    const auto number = version::parseNumber(stored);
    if (!number)
        return UserError::text(
            QStringLiteral("De opgeslagen databaseversie '%1' is geen getal.").arg(stored));
    report.storedVersion = *number;
    // An older program must not run its scripts over a newer schema that others share.
    if (*number > version::number())
        return UserError::text(
            QStringLiteral("De database is bijgewerkt door Tolvane %1, een nieuwere versie dan "
                           "dit programma (%2). Installeer de nieuwste versie van Tolvane.")
                .arg(stored, version::text()));

    // For example, a stored 700 runs Update71.sql and update787.sql, a stored 760 runs only
    // update787.sql, and a stored 787 or 0 runs neither.
    if (*number > 0 && *number <= 750)
        if (const Status s = runScript(QStringLiteral("Update71.sql"), report); !s)
            return s.error();
    if (*number > 0 && *number < 787)
        if (const Status s = runScript(QStringLiteral("update787.sql"), report); !s)
            return s.error();
    if (const Status s = ensurePasswordColumn(report); !s)
        return s.error();
    // This script and the layout check run on every upgrade, whatever the stored version.
    if (const Status s = runScript(QStringLiteral("updateStored.sql"), report); !s)
        return s.error();
    if (const Status s = runLayoutScript(report); !s)
        return s.error();
    // PostcodeLaden defaults to true when it is not set.
    if (m_settings.readsysbool(QStringLiteral("Basis"), QStringLiteral("PostcodeLaden"), true))
        if (const Status s = runScript(QStringLiteral("PCTabel.sql"), report); !s)
            return s.error();
    // The version is written only after every script succeeded, so a failed upgrade starts again
    // from the same stored version next time.
    if (const Status s = m_settings.write(QStringLiteral("INSTALLATIE"),
                                          QStringLiteral("DATABASEVERSIE"), version::text());
        !s)
        return s.error();
    // Corrections run after the version is stored and cannot fail the upgrade; the report lists
    // only those that took effect.
    report.corrections = applyCorrections();
    return report;
}

Result<DatabaseUpgrade::Report> DatabaseUpgrade::runAfterRestore(bool loadPostcodes)
{
    Report report;
    // Without LANDCODE, the two older scripts run first. Update71.sql and the later scripts run
    // whatever the restored version was.
    auto landcode = m_main.selectFirst({"SELECT RDB$RELATION_NAME FROM RDB$RELATIONS WHERE "
                                        "RDB$RELATION_NAME = 'LANDCODE' "});
    if (!landcode)
        return landcode.error();
    if (!landcode->has_value())
        for (const char* script : {"Update601.sql", "Update70.sql"})
            if (const Status s = runScript(QString::fromLatin1(script), report); !s)
                return s.error();
    if (const Status s = runScript(QStringLiteral("Update71.sql"), report); !s)
        return s.error();
    if (const Status s = ensurePasswordColumn(report); !s)
        return s.error();
    for (const char* script : {"updateStored.sql", "Update786.sql", "update787.sql"})
        if (const Status s = runScript(QString::fromLatin1(script), report); !s)
            return s.error();
    if (const Status s = runLayoutScript(report); !s)
        return s.error();
    // A database without the postcode table counts as one with an empty table.
    int postcodes = 0;
    if (m_main.tableExists(QStringLiteral("PCTABEL"))) {
        auto count = m_main.selectValue({"SELECT count(*) as total from pctabel "});
        if (!count)
            return count.error();
        postcodes = count->toInt();
    }
    // Below 2475 rows the postcode table is loaded whatever the caller asked, so a missing table,
    // which counts as 0, also loads it.
    if (postcodes < 2475)
        loadPostcodes = true;
    if (loadPostcodes)
        if (const Status s = runScript(QStringLiteral("PCTabel.sql"), report); !s)
            return s.error();
    return report;
}

QStringList DatabaseUpgrade::applyCorrections()
{
    QStringList applied;
    // Each correction stops the block at its first error; what was committed before stays.
    {
        // Both SELECTIE rewrites are committed together, and only when both statements succeeded.
        Transaction tx(m_main);
        auto a = m_main.execute({"UPDATE SELECTIE SET EXPRESSIE1 = 'HOOFDBEW<>0' "
                                 "WHERE SEL_ID = 9 AND UPPER(EXPRESSIE1) = 'HOOFDBEW=-1' "});
        if (!a)
            return applied;
        auto b = m_main.execute(
            {"UPDATE SELECTIE SET EXPRESSIE1 = 'HOOFDBEW<>0 AND (OPZEGDATUM IS NULL)' "
             "WHERE SEL_ID = 8 AND UPPER(EXPRESSIE1) = 'HOOFDBEW=-1 AND (OPZEGDATUM IS NULL)' "});
        if (!b || !tx.commit())
            return applied;
        // The entry is listed only when the two results sum above 0; on a database that was
        // already corrected both are 0.
        if (*a + *b > 0)
            applied << QStringLiteral("selecties");
    }
    {
        auto count = m_main.selectValue(
            {"select count(*) as aantal from syslijst where report='NOTALIJST' and volgnr=3 "
             "and upper(kop)='ADRES' and letters=30"});
        if (!count)
            return applied;
        // Runs only while ADRES still has width 30, so a repeat finds no row and changes nothing.
        if (count->toInt() > 0) {
            Transaction tx(m_main);
            const QString report = QStringLiteral("NOTALIJST");
            if (!m_main.execute({"update syslijst set letters = 25 where report = ? and volgnr = 3 "
                                 "and upper(kop) = 'ADRES'",
                                 {report}}))
                return applied;
            // The moves go from the highest position down, each into the slot just freed, so no
            // two columns ever share a position, and position 7 ends up free for the Kenmerk row
            // inserted next.
            const struct
            {
                const char* kop;
                int from;
                int to;
            } moves[] = {{"OPENSTAAND", 11, 12},
                         {"BETAALD", 10, 11},
                         {"BEDRAG", 9, 10},
                         {"VRW", 8, 9},
                         {"DATUM", 7, 8}};
            for (const auto& m : moves)
                if (!m_main.execute({"update syslijst set volgnr = ? where report = ? and "
                                     "volgnr = ? and upper(kop) = ?",
                                     {m.to, report, m.from, QString::fromLatin1(m.kop)}}))
                    return applied;
            if (!m_main.execute({"insert into syslijst (REPORT, VOLGNR, LETTERS, KOP, EXPRESSIE, "
                                 "VELDTYPE, TOTAL, ISBEDRAG, ATTRIB) values (?, 7, 5, 'Kenmerk', "
                                 "'TABEL.Kenmerk', 'N', 0, 0, null)",
                                 {report}}))
                return applied;
            if (!tx.commit())
                return applied;
            applied << QStringLiteral("notalijst");
        }
    }
    {
        auto count = m_main.selectValue(
            {"select count(*) as aantal from dbfouten where foutid = 'TESTFILE'"});
        if (!count)
            return applied;
        // The row is inserted only when absent, with no explicit transaction.
        if (count->toInt() == 0) {
            if (!m_main.execute({"insert into dbfouten (FOUTID, FOUTTEKST, TITEL) values "
                                 "('TESTFILE', 'Dit is een testbestand ...', null)"}))
                return applied;
            applied << QStringLiteral("testfile");
        }
    }
    // Only an empty setting is set to "1"; any stored value, even "0", is kept.
    if (m_settings.getsysvar(QStringLiteral("AutoControle"), QStringLiteral("Leden")).isEmpty()) {
        if (!m_settings.write(QStringLiteral("AutoControle"), QStringLiteral("Leden"),
                              QStringLiteral("1")))
            return applied;
        applied << QStringLiteral("autocontrole");
    }
    return applied;
}

// Empties the listed tables and restarts the listed sequences inside one transaction, then drops
// the listed tables after the commit.
Status cleanRetiredTables(Database& access)
{
    static const char* const emptied[] = {
        "Schema",     "HDRInfo",    "APPInfo", "BNDInfo", "BSTInfo", "HDRContent", "APPContent",
        "BNDContent", "BSTContent", "Veld",    "Bond",    "Functie", "BNDINST"};
    static const char* const dropped[] = {"BNDLEDEN", "TEVERZENDEN", "ONTVANGEN"};
    static const char* const generators[] = {
        "GEN_SCHEMA_ID",  "GEN_HDRINFO_ID", "GEN_APPINFO_ID", "GEN_BNDINFO_ID", "GEN_BSTINFO_ID",
        "GEN_ELEMENT_ID", "GEN_VERZOEK_ID", "GEN_MESSAGE_ID", "GEN_BOND_ID",    "GEN_FUNCTIE_ID"};
    // relationExists and generatorExists match the exact unquoted text, and quoting keeps each
    // statement on that same case-exact name.
    auto quoted = [](const char* name) { return u'"' + QString::fromLatin1(name) + u'"'; };
    auto relationExists = [&access](const char* name) {
        auto v = access.selectValue({"select count(*) from RDB$RELATIONS where "
                                     "RDB$RELATION_NAME = ?",
                                     {QString::fromLatin1(name)}});
        // A failed lookup counts as absent, so that table or sequence is skipped rather than
        // stopping the clean-up.
        return v.ok() && v->toInt() > 0;
    };
    auto generatorExists = [&access](const char* name) {
        auto v = access.selectValue({"select count(*) from RDB$GENERATORS where "
                                     "RDB$GENERATOR_NAME = ?",
                                     {QString::fromLatin1(name)}});
        return v.ok() && v->toInt() > 0;
    };

    // Only what is still there is touched, so a database without the old tables stays untouched.
    // The names are this program's own constants, quoted as written.
    Transaction tx(access);
    if (!tx.isActive())
        return tx.startStatus();
    for (const char* t : emptied)
        if (relationExists(t))
            if (auto r = access.execute({QStringLiteral("delete from ") + quoted(t)}); !r)
                return r.error();
    for (const char* g : generators)
        if (generatorExists(g))
            if (auto r = access.execute({QStringLiteral("alter sequence ") + quoted(g) +
                                         QStringLiteral(" restart with 0")});
                !r)
                return r.error();
    // This sequence restarts at 1, while the others restart at 0.
    if (generatorExists("GEN_DOMEIN_ID"))
        if (auto r = access.execute({QStringLiteral("alter sequence ") + quoted("GEN_DOMEIN_ID") +
                                     QStringLiteral(" restart with 1")});
            !r)
            return r.error();
    if (const Status s = tx.commit(); !s)
        return s;
    // The drops run outside the transaction, so a failed drop leaves the committed emptying in
    // place.
    for (const char* t : dropped)
        if (relationExists(t))
            if (auto r = access.execute({QStringLiteral("drop table ") + quoted(t)}); !r)
                return r.error();
    return {};
}
