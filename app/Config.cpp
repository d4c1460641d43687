/*
 * Finds, reads and writes the ini configuration. locate picks the path, and read and write map a
 * fixed set of keys in three sections onto the record. The IBAN reminder flag and the database
 * account are handled on their own. Each function works on a fresh IniFile for the path. write and
 * setIbanReminderOff load an existing file before setting their keys and return its error when it
 * cannot be loaded. credentials combines the file with an optional password file and the
 * environment.
 */
#include "app/Config.h"

#include "app/InstallationFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace config {

namespace {
const QString kVereniging = QStringLiteral("Vereniging");
const QString kBond = QStringLiteral("Bond");
const QString kDatabase = QStringLiteral("Database");
} // namespace

QString locate(const QString& explicitPath)
{
    // The first non-empty source wins. The last fallback is returned whether or not that file
    // exists.
    if (!explicitPath.isEmpty())
        return QFileInfo(explicitPath).absoluteFilePath();
    const QString env = qEnvironmentVariable("TOLVANE_INI");
    if (!env.isEmpty())
        return QFileInfo(env).absoluteFilePath();
    const QString beside = folders::programFolder() + QStringLiteral("Tolvane.ini");
    if (QFileInfo::exists(beside))
        return beside;
    const QString configDir = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    return QDir(configDir).filePath(QStringLiteral("Tolvane.ini"));
}

Result<TolvaneConfig> read(const QString& iniPath)
{
    IniFile ini(iniPath);
    if (const Status s = ini.load(); !s)
        return s.error();
    TolvaneConfig c;
    c.iniPath = iniPath;
    c.verenigingsNaam = ini.value(kVereniging, QStringLiteral("VerenigingsNaam"));
    c.vestigingsPlaats = ini.value(kVereniging, QStringLiteral("VestigingsPlaats"));
    c.identificatie = ini.value(kVereniging, QStringLiteral("Identificatie"));
    const QString lid = ini.value(kVereniging, QStringLiteral("BondsLid")).trimmed();
    // Only "1" or "true" in any letter case count as membership, so an empty or missing key gives
    // false.
    c.bondsLid = lid == u"1" || lid.compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0;
    c.bondsNaam = ini.value(kBond, QStringLiteral("BondsNaam"));
    c.bondsNummer = ini.value(kBond, QStringLiteral("BondsNummer"));
    c.databaseMap = ini.value(kDatabase, QStringLiteral("DatabaseMap"));
    c.backupMap = ini.value(kDatabase, QStringLiteral("BackupMap"));
    c.database = ini.value(kDatabase, QStringLiteral("Database"));
    return c;
}

Status write(const TolvaneConfig& c)
{
    IniFile ini(c.iniPath);
    // A missing file is only created by the save. An existing file that fails to load stops the
    // write and its load error is returned.
    if (ini.exists())
        if (const Status s = ini.load(); !s)
            return s;
    ini.setValue(kVereniging, QStringLiteral("VerenigingsNaam"), c.verenigingsNaam);
    ini.setValue(kVereniging, QStringLiteral("VestigingsPlaats"), c.vestigingsPlaats);
    ini.setValue(kVereniging, QStringLiteral("Identificatie"), c.identificatie);
    ini.setValue(kVereniging, QStringLiteral("BondsLid"),
                 c.bondsLid ? QStringLiteral("1") : QStringLiteral("0"));
    ini.setValue(kBond, QStringLiteral("BondsNaam"), c.bondsNaam);
    ini.setValue(kBond, QStringLiteral("BondsNummer"), c.bondsNummer);
    ini.setValue(kDatabase, QStringLiteral("DatabaseMap"), c.databaseMap);
    ini.setValue(kDatabase, QStringLiteral("BackupMap"), c.backupMap);
    ini.setValue(kDatabase, QStringLiteral("Database"), c.database);
    return ini.save();
}

bool isIbanReminderOff(const QString& iniPath)
{
    IniFile ini(iniPath);
    // An unreadable or missing file counts as reminder off, the same as an empty value.
    if (!ini.load())
        return true;
    const QString v = ini.value(kDatabase, QStringLiteral("IBANConversie")).trimmed();
    // After trimming, only an empty value or exactly "J" turn the reminder off, so "N", "j" or any
    // other text keeps it on.
    return v.isEmpty() || v == u"J";
}

Status setIbanReminderOff(const QString& iniPath, bool off)
{
    IniFile ini(iniPath);
    if (ini.exists())
        if (const Status s = ini.load(); !s)
            return s;
    ini.setValue(kDatabase, QStringLiteral("IBANConversie"),
                 off ? QStringLiteral("J") : QStringLiteral("N"));
    return ini.save();
}

Result<Credentials> credentials(const QString& iniPath)
{
    IniFile ini(iniPath);
    // Without a readable file there is no account in it; the environment may still give one.
    (void)ini.load();
    Credentials c;
    c.user = ini.value(kDatabase, QStringLiteral("Gebruiker")).trimmed();
    c.password = ini.value(kDatabase, QStringLiteral("Wachtwoord"));
    const QString passwordFile =
        ini.value(kDatabase, QStringLiteral("WachtwoordBestand")).trimmed();
    if (!passwordFile.isEmpty()) {
        // A relative WachtwoordBestand is resolved against the ini file's own folder, not the
        // working directory.
        const QString path = QDir(QFileInfo(iniPath).absolutePath()).absoluteFilePath(passwordFile);
        QFile f(path);
        // A password file that others may read is refused rather than used.
        const auto perms = f.permissions();
        // Group or other write bits also refuse the file, and this check happens before the file
        // is opened.
        if (perms & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup |
                     QFileDevice::WriteOther))
            return UserError::text(
                QStringLiteral(
                    "Het wachtwoordbestand %1 mag alleen door de eigenaar te lezen zijn.")
                    .arg(path));
        if (!f.open(QIODevice::ReadOnly))
            return UserError::text(
                QStringLiteral("Het wachtwoordbestand %1 kan niet worden gelezen.").arg(path));
        // Only the first line of the file, trimmed, is taken, so a trailing newline does not
        // become part of the password. A password from the file replaces any Wachtwoord value.
        c.password = QString::fromUtf8(f.readAll()).section(u'\n', 0, 0).trimmed();
    }
    // The environment is consulted only when the ini file names no user. ISC_PASSWORD then fills
    // the password only if neither Wachtwoord nor a password file gave one.
    if (c.user.isEmpty()) {
        c.user = qEnvironmentVariable("ISC_USER");
        if (c.password.isEmpty())
            c.password = qEnvironmentVariable("ISC_PASSWORD");
    }
    return c;
}

} // namespace config
