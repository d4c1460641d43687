/*
 * Derives the association number and the exchange folder from the ini value and the settings
 * store, saves the folder, and cleans up typed names.
 */
#include "federation/KNLTBVereniging.h"

#include "core/tpclsysteemvar.h"

#include <QDir>

namespace federation {

QString verenigingsnummer(const QString& bondsNummerIni, const tpclsysteemvar& settings)
{
    const QString ini = bondsNummerIni.trimmed().rightJustified(5, u'0');
    // The ini value wins unless it pads to "00000", which a blank or zero value does; "7" gives
    // "00007".
    if (ini != u"00000")
        return ini;
    const QString eigen =
        settings.getsysvar(QStringLiteral("Licentie"), QStringLiteral("VerenigingsNr")).trimmed();
    if (eigen.isEmpty())
        return {};
    // Shorter than six is padded, otherwise cut: "123" gives "00123", "654321" gives "65432".
    return eigen.size() < 6 ? eigen.rightJustified(5, u'0') : eigen.left(5);
}

QString exportmap(const tpclsysteemvar& settings, const QString& dataRoot)
{
    const QString map =
        settings.getsysvar(QStringLiteral("Paden"), QStringLiteral("KNLTBEXPORT")).trimmed();
    if (!map.isEmpty())
        return map;
    return QDir(dataRoot).filePath(QStringLiteral("TransIt"));
}

Status bewaarExportmap(tpclsysteemvar& settings, const QString& map)
{
    return settings.write(QStringLiteral("Paden"), QStringLiteral("KNLTBEXPORT"), map);
}

QString zonderAanhalingstekens(const QString& typed)
{
    QString t = typed.trimmed();
    // A lone quote is left as it is, since the size check needs two characters; '""' becomes
    // empty.
    if (t.size() >= 2 && t.startsWith(u'"') && t.endsWith(u'"'))
        t = t.mid(1, t.size() - 2).trimmed();
    return t;
}

} // namespace federation
