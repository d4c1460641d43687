/*
 * Works out the association number and the exchange folder from the ini value and the stored
 * settings, stores the folder, and strips quotes from typed names.
 */
#include "federation/FederationSettings.h"

#include "core/tpclsysteemvar.h"

#include <QDir>

namespace federation {

QString associationNumber(const QString& iniBondsNummer, const tpclsysteemvar& settings)
{
    // A blank or all-zero ini value pads to "00000" and falls through to the stored number; " 123"
    // gives "00123".
    const QString fromIni = iniBondsNummer.trimmed().rightJustified(5, u'0');
    if (fromIni != u"00000")
        return fromIni;
    const QString own =
        settings.getsysvar(QStringLiteral("Licentie"), QStringLiteral("VerenigingsNr")).trimmed();
    if (own.isEmpty())
        return {};
    // "42" gives "00042"; six characters or more are cut, so "1234567" gives "12345".
    return own.size() < 6 ? own.rightJustified(5, u'0') : own.left(5);
}

QString exportFolder(const tpclsysteemvar& settings, const QString& dataRoot)
{
    const QString folder =
        settings.getsysvar(QStringLiteral("Paden"), QStringLiteral("KNLTBEXPORT")).trimmed();
    if (!folder.isEmpty())
        return folder;
    return QDir(dataRoot).filePath(QStringLiteral("TransIt"));
}

Status storeExportFolder(tpclsysteemvar& settings, const QString& folder)
{
    return settings.write(QStringLiteral("Paden"), QStringLiteral("KNLTBEXPORT"), folder);
}

QString withoutQuotes(const QString& typed)
{
    QString t = typed.trimmed();
    // Only one pair is removed and the inside is trimmed again: ' "a b" ' gives "a b".
    if (t.size() >= 2 && t.startsWith(u'"') && t.endsWith(u'"'))
        t = t.mid(1, t.size() - 2).trimmed();
    return t;
}

} // namespace federation
