/*
 * Sets up, for one test, a scratch database, a session started on an ini file written for it, and
 * a backup folder inside the database's folder. The constructor never fails the test itself: a
 * database that is not ok leaves everything unstarted, and a failed start is kept in startError.
 * REQUIRE_INSTALLATION then stops the test on either problem, checking the database first.
 */
#pragma once

#include "app/Session.h"
#include "app/TdmToegang.h"
#include "core/TdmSysteem.h"
#include "tests/support/ScratchDatabase.h"

#include <QDir>
#include <QtTest>

namespace testsupport {

// A running program on a database of its own, with a backup folder.
struct Installation
{
    ScratchDatabase db;
    Session session;
    QString backupDir;
    QString startError;

    Installation()
    {
        // Without a usable database nothing is started and startError stays empty, so
        // REQUIRE_SCRATCH is the check that reports it.
        if (!db.ok())
            return;
        backupDir = db.folder() + QStringLiteral("/backup");
        QDir().mkpath(backupDir);
        if (const Status s = session.start(db.writeIni()); !s)
            startError = s.error().messageId + u' ' + s.error().detail;
    }
    Database& main() { return session.systeem().dbleden(); }
    // True only when both the main member database and the access module's member connection are
    // open; restore tests use it to check that both came back.
    bool bothOpen() { return main().isOpen() && session.toegang().dbLedenToegang().isOpen(); }
    QString backupPath(const QString& name) const { return QDir(backupDir).filePath(name); }
    QStringList backupFiles() const
    {
        return QDir(backupDir).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    }
};

} // namespace testsupport

// Must come first in a test, before the installation is used; QVERIFY2 ends the test function with
// startError as its message.
#define REQUIRE_INSTALLATION(inst)                                                                 \
    REQUIRE_SCRATCH((inst).db);                                                                    \
    QVERIFY2((inst).startError.isEmpty(), qPrintable((inst).startError))
