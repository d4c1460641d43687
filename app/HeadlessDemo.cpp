#include "app/HeadlessDemo.h"

#include "app/Session.h"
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

} // namespace

QList<Step> steps()
{
    return {
        {QStringLiteral("Instellingen van de vereniging"), writeSettings},
    };
}

} // namespace headlessdemo
