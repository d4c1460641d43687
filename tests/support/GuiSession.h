#pragma once

// What the window tests start from: a scratch database, a session with the administrator logged
// in, the scripted message service and the main window.

#include "app/Session.h"
#include "app/TdmGebruikers.h"
#include "app/TdmToegang.h"
#include "app/ui/TMainForm.h"
#include "core/MessageService.h"
#include "core/Procedures.h"
#include "tests/support/ScratchDatabase.h"

#include <QMdiArea>
#include <QSize>
#include <QTest>
#include <memory>

namespace testsupport {

struct GuiSession
{
    std::unique_ptr<ScratchDatabase> db;
    std::unique_ptr<Session> session;
    std::unique_ptr<ScriptedMessageService> berichten;
    std::unique_ptr<TMainForm> window;

    // The database and the logged-in session; on failure the test has failed (check
    // QTest::currentTestFailed(), a helper cannot end the test function).
    void start()
    {
        db = std::make_unique<ScratchDatabase>();
        REQUIRE_SCRATCH(*db);
        session = std::make_unique<Session>();
        QVERIFY(session->start(db->writeIni()));
        QCOMPARE(*session->toegang().logIn(session->gebruikers(), QStringLiteral("beheerder"),
                                           QString()),
                 0);
        berichten = std::make_unique<ScriptedMessageService>();
    }

    // The main window at `size`, shown and exposed.
    void showWindow(const QSize& size)
    {
        window = std::make_unique<TMainForm>(*session);
        window->setup();
        window->setGeometry(QRect(QPoint(0, 0), size));
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }

    // Child windows closed (`beforeClose` may throw away an edit first), then everything
    // in the reverse order.
    template <typename F> void stop(F beforeClose)
    {
        if (window) {
            beforeClose();
            window->mdiArea()->closeAllSubWindows();
        }
        window.reset();
        berichten.reset();
        session.reset();
        db.reset();
        procedures::clearCache();
    }
};

} // namespace testsupport
