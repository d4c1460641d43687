/*
 * Holds the start-up checks and records: reminders about the old address and old account numbers,
 * copying the association from Tolvane.ini into the stored details, stamping the last use, and
 * locating the help contents.
 */
#include "app/StartupChecks.h"

#include "app/Config.h"
#include "app/InstallationFolders.h"
#include "core/Clock.h"
#include "core/Database.h"
#include "core/Formats.h"
#include "core/TdmSysteem.h"
#include "core/tpclsysteemvar.h"

#include <QFileInfo>

namespace startupchecks {

bool addressNotSplit(tpclsysteemvar& settings)
{
    // An absent street or house number reads empty like every setting, so it counts as empty too.
    const QString licentie = QStringLiteral("Licentie");
    // Reminds only when the old address has text; for example, Adres filled with Straat empty
    // gives true, and an empty Adres gives false whatever the rest holds.
    return !settings.getsysvar(licentie, QStringLiteral("Adres")).isEmpty() &&
           (settings.getsysvar(licentie, QStringLiteral("Straat")).isEmpty() ||
            settings.getsysvar(licentie, QStringLiteral("Huisnummer")).isEmpty());
}

bool hasOldAccountNumbers(Database& db)
{
    // A database without the LEDEN table has no members to convert, so the count is not run.
    if (!db.tableExists(QStringLiteral("LEDEN")))
        return false;
    auto v = db.selectValue({"select count(*) as total from leden where bgnummer <> '' "});
    return v.ok() && v->toInt() > 0;
}

void copyAssociation(TdmSysteem& systeem, const TolvaneConfig& config)
{
    systeem.setVereniging(config.verenigingsNaam, config.vestigingsPlaats);
    // Also written to the stored Licentie items, so the details match Tolvane.ini and not only the
    // connection.
    systeem.setLicentie(TdmSysteem::Licentie::Naam, config.verenigingsNaam);
    systeem.setLicentie(TdmSysteem::Licentie::Plaats, config.vestigingsPlaats);
}

void recordLastUse(TdmSysteem& systeem)
{
    systeem.systeemvar().writesysstring(QStringLiteral("Basis"), QStringLiteral("LaatstGebruikt"),
                                        formats::dateTime(Clock::now()));
}

QString helpContents()
{
    const QString page = folders::helpFolder() + QStringLiteral("index.html");
    return QFileInfo::exists(page) ? page : QString();
}

QString helpMissingText()
{
    return QStringLiteral("Kan help bestand niet vinden op locatie: ") + folders::helpFolder();
}

} // namespace startupchecks
