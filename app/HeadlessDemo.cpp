#include "app/HeadlessDemo.h"

#include "app/CommandMap.h"
#include "app/Session.h"
#include "app/TdmGebruikers.h"
#include "app/TdmToegang.h"
#include "core/TdmSysteem.h"

#include <QDir>
#include <QFile>
#include <QTextStream>

namespace headlessdemo {

namespace {

Result<QStringList> writeSettings(Session& session, const QString& folder)
{
    TdmSysteem& sys = session.systeem();
    if (const Status s = sys.openappinstellingen(); !s)
        return s.error();
    CachedDataset& rows = sys.ibcdsAppInstellingen();
    rows.setIndexFieldNames(QStringLiteral("CATEGORIE;VELD"));
    const QString path = QDir(folder).filePath(QStringLiteral("instellingen.txt"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return UserError::text(QStringLiteral("Het bestand %1 kan niet worden geschreven.").arg(path));
    QTextStream out(&f);
    for (int i = 0; i < rows.recordCount(); ++i)
        out << rows.valueAt(i, QStringLiteral("CATEGORIE")).toString() << u'/'
            << rows.valueAt(i, QStringLiteral("VELD")).toString() << u'='
            << rows.valueAt(i, QStringLiteral("WAARDE")).toString() << u'\n';
    sys.closeappinstellingen();
    return QStringList{path};
}

// The users with their rights, and the right each command asks for.
Result<QStringList> writeUsers(Session& session, const QString& folder)
{
    TdmGebruikers& users = session.gebruikers();
    auto names = users.userNames();
    if (!names)
        return names.error();
    const QString path = QDir(folder).filePath(QStringLiteral("gebruikers.txt"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return UserError::text(
            QStringLiteral("Het bestand %1 kan niet worden geschreven.").arg(path));
    QTextStream out(&f);
    TdmToegang& toegang = session.toegang();
    out << "Aanmelden nodig: " << (toegang.probeAccessControl() ? "ja" : "nee") << '\n';
    for (const QString& name : *names) {
        auto rights = users.laadGebrRechten(name);
        if (!rights)
            return rights.error();
        out << '\n' << name << ": " << rights->join(QStringLiteral(", ")) << '\n';
    }
    out << "\nAlle opdrachten en het recht dat ze vragen:\n";
    for (const CommandDef& c : commandmap::commands())
        out << "  " << c.name.leftJustified(40)
            << (c.category.isEmpty() ? QStringLiteral("-") : c.category) << '\n';
    return QStringList{path};
}

} // namespace

QList<Step> steps()
{
    return {
        {QStringLiteral("Instellingen van de vereniging"), writeSettings},
        {QStringLiteral("Gebruikers en rechten"), writeUsers},
    };
}

} // namespace headlessdemo
