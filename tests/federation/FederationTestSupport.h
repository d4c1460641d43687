#pragma once

#include "members/ExtraFields.h"
#include "members/MemberWriter.h"
#include "tests/members/MemberTestSupport.h"

#include <QDebug>
#include <QProcess>
#include <QTest>

// Federation members for the exchange tests: stored through the member write path, then given
// the change status the test needs.
namespace federationtest {

// A member of the federation that passes every check of the export, with federation number
// 12345679 (eleven-proof) unless told otherwise.
inline MemberRecord federationMember(const QString& name, const QString& memberNumber,
                                     QVariant federationNumber = 12345679)
{
    MemberRecord r = voorbeeldlid(name);
    r.setValue(QStringLiteral("LIDNR"), memberNumber.rightJustified(10, u' '));
    r.setValue(QStringLiteral("BONDSLID"), -1);
    r.setValue(QStringLiteral("EXTRANAAM"), QStringLiteral("Jan"));
    r.setValue(QStringLiteral("EXTRA1"), QStringLiteral("NL"));
    r.setValue(QStringLiteral("EXTRA3"), QStringLiteral("5"));
    r.setValue(QStringLiteral("EXTRA4"), QStringLiteral("6"));
    r.setValue(QStringLiteral("EXTRA7"), federationNumber);
    return r;
}

// Stores the member and sets its change status; gives its RECORD_ID (0 on failure, with the
// failure reported to the test).
inline qint32 addMember(Database& db, MemberRecord r, int changeStatus)
{
    MemberWriter writer(db);
    const auto s = writer.insert(r);
    if (!s) {
        qWarning() << "lid niet opgeslagen:" << s.error().messageId << s.error().detail;
        return 0;
    }
    const qint32 id = r.integer(QStringLiteral("RECORD_ID"));
    if (!db.execute({"update LEDEN set GEWIJZIGD = ? where RECORD_ID = ?", {changeStatus, id}}))
        return 0;
    return id;
}

inline QVariant column(Database& db, qint32 id, const char* column)
{
    const QString c = QString::fromLatin1(column);
    const QString table =
        members::isExtraVeldnaam(c) ? QStringLiteral("EXTLEDEN") : QStringLiteral("LEDEN");
    auto v = db.selectValue(
        {QStringLiteral("select %1 from %2 where RECORD_ID = ?").arg(c, table), {id}});
    return v ? *v : QVariant();
}

#ifdef TOLVANE_CLI
// What "tolvane-cli federation ARGS" gave on the scratch database, run as a user runs it.
struct CliOutcome
{
    int code = -1;
    QString out;
    QString err;
};
inline CliOutcome federationCli(const testsupport::ScratchDatabase& scratch,
                                const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral(TOLVANE_CLI),
            QStringList{QStringLiteral("--ini"), scratch.writeIni(), QStringLiteral("federation")} +
                args);
    if (!p.waitForStarted() || !p.waitForFinished(300000))
        return {};
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}
#endif

inline int changeStatus(Database& db, qint32 id)
{
    return column(db, id, "GEWIJZIGD").toInt();
}

} // namespace federationtest
