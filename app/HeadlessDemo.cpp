#include "app/HeadlessDemo.h"

#include "app/Session.h"
#include "core/TdmSysteem.h"
#include "members/MemberGenerator.h"
#include "members/MemberRules.h"
#include "members/MemberSelect.h"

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

// The member register: a database without members gets a generated association first; then
// the numbers, and the first members as the lists and labels will show them.
Result<QStringList> writeMembers(Session& session, const QString& folder)
{
    TdmSysteem& sys = session.systeem();
    Database& db = sys.dbleden();
    auto voor = members::ledensamenvatting(db);
    if (!voor)
        return voor.error();
    QString aangemaakt;
    if (voor->leden == 0) {
        auto verslag = members::vulVereniging(db, 300, 1);
        if (!verslag)
            return verslag.error();
        aangemaakt = QStringLiteral("Aangemaakt: %1 leden in %2 huishoudens.\n\n")
                         .arg(verslag->leden)
                         .arg(verslag->huishoudens);
    }
    auto s = members::ledensamenvatting(db);
    if (!s)
        return s.error();

    MemberSelect select = members::MaakLedenSelectSQL(db, true);
    if (const Status st = select.setOrder(QStringLiteral("NAAM;VOORLETTERS")); !st)
        return st.error();
    CachedDataset l(db, QStringLiteral("Leden"));
    l.setSql(select.statement());
    if (const Status st = l.open(); !st)
        return st.error();

    const QString path = QDir(folder).filePath(QStringLiteral("leden.txt"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return UserError::text(
            QStringLiteral("Het bestand %1 kan niet worden geschreven.").arg(path));
    QTextStream out(&f);
    out << aangemaakt;
    out << QStringLiteral("Leden: %1 (actief %2, historie %3)\n")
               .arg(s->leden)
               .arg(s->actief)
               .arg(s->historie);
    out << QStringLiteral("Adressen met meer dan één lid: %1\n").arg(s->gedeeldeAdressen);
    out << QStringLiteral("Betalen per incasso: %1\n").arg(s->incasso);
    out << QStringLiteral("Bondsleden: %1\n").arg(s->bondsleden);
    out << QStringLiteral("In een groep: %1\n").arg(s->metGroep);
    out << QStringLiteral("Met extra velden: %1\n\n").arg(s->metExtraVelden);
    out << QStringLiteral(
        "De eerste actieve leden op naam (lidnummer, naam, adres, KIX-code, IBAN, "
        "machtiging):\n");
    for (int i = 0; i < l.recordCount() && i < 25; ++i) {
        auto v = [&](const char* field) { return l.valueAt(i, QString::fromLatin1(field)); };
        const QString naam =
            members::maaknaam(1, v("NAAM").toString(), v("VOORLETTERS").toString(),
                              v("TITEL").toString(), v("TUSSENVOEGSEL").toString());
        out << v("LIDNR").toString() << QStringLiteral("  ") << naam.leftJustified(30)
            << (v("STRAAT").toString() + u' ' + v("NUMMER").toString()).leftJustified(28)
            << v("POSTCODE").toString().leftJustified(8) << v("PLAATS").toString().leftJustified(14)
            << members::kixcode(v("POSTCODE").toString(), v("HUISNUMMER"),
                                v("TOEVOEGING").toString())
                   .leftJustified(16)
            << v("BGNUMMER").toString().leftJustified(20) << v("MANDATE_ID").toString() << u'\n';
    }
    return QStringList{path};
}

} // namespace

QList<Step> steps()
{
    return {
        {QStringLiteral("Instellingen van de vereniging"), writeSettings},
        {QStringLiteral("Ledenregister"), writeMembers},
    };
}

} // namespace headlessdemo
