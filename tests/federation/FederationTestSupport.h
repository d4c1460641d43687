#pragma once

#include "cli/Cli.h"
#include "members/ExtraFields.h"
#include "members/MemberWriter.h"
#include "tests/members/MemberTestSupport.h"

#include <QDebug>
#include <QTest>
#include <QTextStream>

// Federation members for the exchange tests: stored through the member write path, then given
// the change status the test needs.
namespace federatietest {

// A member of the federation that passes every check of the export, with federation number
// 12345679 (eleven-proof) unless told otherwise.
inline MemberRecord bondslid(const QString& naam, const QString& lidnr,
                             QVariant bondsnummer = 12345679)
{
    MemberRecord r = voorbeeldlid(naam);
    r.setValue(QStringLiteral("LIDNR"), lidnr.rightJustified(10, u' '));
    r.setValue(QStringLiteral("BONDSLID"), -1);
    r.setValue(QStringLiteral("EXTRANAAM"), QStringLiteral("Jan"));
    r.setValue(QStringLiteral("EXTRA1"), QStringLiteral("NL"));
    r.setValue(QStringLiteral("EXTRA3"), QStringLiteral("5"));
    r.setValue(QStringLiteral("EXTRA4"), QStringLiteral("6"));
    r.setValue(QStringLiteral("EXTRA7"), bondsnummer);
    return r;
}

// Stores the member and sets its change status; gives its RECORD_ID (0 on failure, with the
// failure reported to the test).
inline qint32 voegToe(Database& db, MemberRecord r, int gewijzigd)
{
    MemberWriter writer(db);
    const Status s = writer.insert(r);
    if (!s) {
        qWarning() << "lid niet opgeslagen:" << s.error().messageId << s.error().detail;
        return 0;
    }
    const qint32 id = r.integer(QStringLiteral("RECORD_ID"));
    if (!db.execute({"update LEDEN set GEWIJZIGD = ? where RECORD_ID = ?", {gewijzigd, id}}))
        return 0;
    return id;
}

inline QVariant kolom(Database& db, qint32 id, const char* column)
{
    const QString c = QString::fromLatin1(column);
    const QString tabel =
        members::isExtraVeldnaam(c) ? QStringLiteral("EXTLEDEN") : QStringLiteral("LEDEN");
    auto v = db.selectValue(
        {QStringLiteral("select %1 from %2 where RECORD_ID = ?").arg(c, tabel), {id}});
    return v ? *v : QVariant();
}

// What "tolvane-cli federation ARGS" gave on the scratch database. The command's session uses
// the fixture's connection name and closes that connection when it ends.
struct CliUitkomst
{
    int code = -1;
    QString out;
    QString err;
};
inline CliUitkomst federationCli(const testsupport::ScratchDatabase& scratch,
                                 const QStringList& args)
{
    CliUitkomst u;
    QTextStream out(&u.out);
    QTextStream err(&u.err);
    CliContext ctx(out, err);
    ctx.database = scratch.connectionString();
    if (scratch.where().isServer())
        ctx.iniPath = scratch.writeIni();
    for (const CliCommand& c : cliCommands())
        if (c.name == u"federation")
            u.code = c.run(ctx, args);
    return u;
}

inline int gewijzigd(Database& db, qint32 id)
{
    return kolom(db, id, "GEWIJZIGD").toInt();
}

} // namespace federatietest
