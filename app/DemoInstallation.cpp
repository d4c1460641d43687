/*
 * Builds a ready-to-use demonstration installation in a given folder: the folder tree, a
 * Tolvane.ini naming a sample association, an embedded database made from the creation scripts,
 * the association's licence details and exchange paths in its system settings, a generated
 * membership and a booked demonstration year. Nothing is written when the ini file and the
 * database both exist already. The steps run in the order shown, and the first failure returns its
 * error while what was written before it stays.
 */
#include "app/DemoInstallation.h"

#include "app/Config.h"
#include "app/DatabaseCreation.h"
#include "bookkeeping/DemoYear.h"
#include "bookkeeping/Ledger.h"
#include "core/Clock.h"
#include "core/Database.h"
#include "core/tpclsysteemvar.h"
#include "members/MemberGenerator.h"

#include <QDir>
#include <QFileInfo>

namespace demo {

Result<Installation> install(const QString& folder, const QString& scriptFolder)
{
    QDir dir(folder);
    Installation inst;
    inst.folder = dir.absolutePath();
    inst.iniPath = dir.absoluteFilePath(QStringLiteral("Tolvane.ini"));
    inst.database = dir.absoluteFilePath(QStringLiteral("data/tolvane.fdb"));
    // Both files present means the paths are returned untouched. If only one exists, the whole
    // set-up runs again, and the database is created only when its own file is missing.
    if (QFileInfo::exists(inst.iniPath) && QFileInfo::exists(inst.database))
        return inst;

    // mkpath treats an existing folder as success and creates missing parents, so a rerun does not
    // fail here.
    for (const char* sub : {"data", "backup", "uitwisseling", "uitwisseling/incasso",
                            "uitwisseling/bond", "uitwisseling/bank"})
        if (!dir.mkpath(QString::fromLatin1(sub)))
            return UserError::text(QStringLiteral("De map %1 kan niet worden aangemaakt.")
                                       .arg(dir.filePath(QString::fromLatin1(sub))));

    // The ini names the sample association and federation and points the database and backup
    // folders into the installation folder.
    TolvaneConfig c;
    c.iniPath = inst.iniPath;
    c.verenigingsNaam = QStringLiteral("Tennisvereniging De Kastanjes");
    c.vestigingsPlaats = QStringLiteral("Zeist");
    c.identificatie = QStringLiteral("Demonstratie-installatie");
    c.bondsLid = true;
    c.bondsNaam = QStringLiteral("KNLTB");
    c.bondsNummer = QStringLiteral("1234");
    c.databaseMap = dir.absoluteFilePath(QStringLiteral("data"));
    c.backupMap = dir.absoluteFilePath(QStringLiteral("backup"));
    c.database = inst.database;
    if (const Status s = config::write(c); !s)
        return s.error();
    if (const Status s = config::setIbanReminderOff(inst.iniPath, true); !s)
        return s.error();

    // A new database file is built from the scripts in scriptFolder; an existing file is kept as
    // it is.
    if (!QFileInfo::exists(inst.database))
        if (const Status s =
                databasecreation::create(ConnectionString::parse(inst.database), {}, scriptFolder);
            !s)
            return s.error();

    Database db(QStringLiteral("demo-install"));
    if (const Status s = db.open(ConnectionString::parse(inst.database)); !s)
        return s.error();
    tpclsysteemvar settings(db);
    const struct
    {
        const char* veld;
        const char* waarde;
    } details[] = {
        {"Naam", "Tennisvereniging De Kastanjes"},
        {"Plaats", "Zeist"},
        {"Straat", "Kastanjelaan"},
        {"Huisnummer", "12"},
        {"Huisnummertoevoeging", ""},
        {"Postcode", "3701 AB"},
        {"RekNrLic", "NL44RABO0123456789"},
        {"BIC1", "RABONL2U"},
        {"RekNrLic1", "NL20INGB0001234567"},
        {"BIC2", "INGBNL2A"},
        {"credID", "NL69ZZZ123456780000"},
        {"VerenigingsNr", "01234"},
        {"Regnr", "12345678"},
        {"BTWnr", ""},
    };
    // Each detail is written under category Licentie, with field names read as Latin-1 and values
    // as UTF-8; the first failing write ends the installation with its error.
    for (const auto& d : details)
        if (const Status s = settings.write(QStringLiteral("Licentie"), QString::fromLatin1(d.veld),
                                            QString::fromUtf8(d.waarde));
            !s)
            return s.error();
    // The three exchange subfolders made above become the paths the program uses, and Boekjaar is
    // set to the year of Clock::today().
    const QString exchange = dir.absoluteFilePath(QStringLiteral("uitwisseling"));
    const struct
    {
        const char* categorie;
        const char* veld;
        QString waarde;
    } paden[] = {
        {"Paden", "Wyz", exchange},
        {"Paden", "IncClieop", exchange + QStringLiteral("/incasso")},
        {"Paden", "KNLTBEXPORT", exchange + QStringLiteral("/bond")},
        {"Betalingen", "BetaalPad", exchange + QStringLiteral("/bank")},
        {"Basis", "Boekjaar", QString::number(Clock::today().year())},
    };
    for (const auto& p : paden)
        if (const Status s = settings.write(QString::fromLatin1(p.categorie),
                                            QString::fromLatin1(p.veld), p.waarde);
            !s)
            return s.error();
    // A membership to try the program on, the same every time.
    auto leden = members::vulVereniging(db, demoLeden, 1);
    // On this failure the connection is closed before the error is returned.
    if (!leden) {
        db.close();
        return leden.error();
    }
    // The year's invoices, once they are made here, are booked and mostly paid.
    Result<ledger::DemoYearOutcome> year = ledger::DemoYearOutcome();
    {
        // The inner block destroys the Ledger before db.close() runs, so it no longer exists when
        // its connection is closed.
        Ledger ledger(db, settings);
        year = ledger::boekDemojaar(ledger);
    }
    // The database is closed before the booking result is checked, so a failed booking also leaves
    // the connection closed.
    db.close();
    if (!year)
        return year.error();
    return inst;
}

} // namespace demo
