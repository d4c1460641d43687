/*
 * Drives the real login page and the real user-management dialog, and checks that the main
 * window's command states follow the rights of the logged-in user. JAN is prepared with a password
 * and every right except Boekhouding, so the bookkeeping command starts disabled. Each modal page
 * is answered by a callback registered with guitest::onNextModal before the call that opens it.
 * The second test closes the login page and expects the startup to end with nobody logged in and
 * no message.
 */
#include "GuiHelpers.h"
#include "app/Login.h"
#include "app/Session.h"
#include "app/TdmGebruikers.h"
#include "app/TdmToegang.h"
#include "app/ui/TCommandActions.h"
#include "app/ui/TGebruikersDlg.h"
#include "app/ui/TLoginPages.h"
#include "app/ui/TMainForm.h"
#include "core/MessageService.h"
#include "tests/support/ScratchDatabase.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

using testsupport::ScratchDatabase;

// Through the real windows: the login page, then user management changing the rights of the
// logged-in user, seen in the command states.
class TestGuiUsers : public QObject
{
    Q_OBJECT
private slots:
    void loginAndManageUsers();
    void loginPageCancelled();
};

namespace {

// The warning names the widget, and the lookup returns null when it is missing.
template <typename T> T* child(QWidget* w, const char* name)
{
    T* c = w->findChild<T*>(QLatin1String(name));
    if (!c)
        qWarning("missing widget %s", name);
    return c;
}

// An exact match becomes the current item. Without a match the selection is left as it was, so a
// following grant or revoke click acts on whatever was selected before.
void select(QListWidget* list, const QString& text)
{
    const auto found = list->findItems(text, Qt::MatchExactly);
    if (!found.isEmpty())
        list->setCurrentItem(found.first());
}

// Compares the trimmed text of column 0, so padding around a name in the grid does not matter.
// Returns -1 when no row matches.
int rowOf(QTableView* view, const QString& name)
{
    for (int r = 0; r < view->model()->rowCount(); ++r)
        if (view->model()->index(r, 0).data().toString().trimmed() == name)
            return r;
    return -1;
}

} // namespace

void TestGuiUsers::loginAndManageUsers()
{
    ScratchDatabase db;
    REQUIRE_SCRATCH(db);
    Session session;
    QVERIFY(session.start(db.writeIni()));
    TdmGebruikers& users = session.gebruikers();
    QVERIFY(users.addUser(QStringLiteral("JAN")));
    // laadRechten lists every right that exists; leaving out Boekhouding makes it the only right
    // JAN lacks.
    QStringList rights = *users.laadRechten();
    rights.removeAll(QStringLiteral("Boekhouding"));
    QVERIFY(users.setRights(QStringLiteral("JAN"), rights));
    QVERIFY(users.setPassword(QStringLiteral("JAN"), QStringLiteral("WELKOM")));
    ScriptedMessageService shown;

    // The login page: typed in lower case, the boxes make it upper case.
    TLoginPages pages;
    QString typedName;
    guitest::onNextModal([&](QWidget* dlg) {
        QCOMPARE(dlg->windowTitle(), QStringLiteral("Aanmelden gebruiker"));
        auto* name = child<QLineEdit>(dlg, "UserNameSLE");
        auto* password = child<QLineEdit>(dlg, "WachtwoordSLE");
        QCOMPARE(password->echoMode(), QLineEdit::Password);
        QCOMPARE(name->maxLength(), 24);
        QTest::keyClicks(name, QStringLiteral("jan"));
        QTest::keyClicks(password, QStringLiteral("welkom"));
        // Read inside the callback, while the page is still open; it shows the boxes turned "jan"
        // into "JAN".
        typedName = name->text();
        QTest::mouseClick(child<QPushButton>(dlg, "OkPB"), Qt::LeftButton);
    });
    QCOMPARE(login::loginAtStartup(session.toegang(), users, pages), login::Outcome::LoggedIn);
    QCOMPARE(typedName, QStringLiteral("JAN"));
    QCOMPARE(session.toegang().currentuser->username, QStringLiteral("JAN"));
    QVERIFY(shown.shown().empty());

    TMainForm window(session);
    CommandManager& commands = session.toegang().amMain();
    // The handler does nothing; it is set before setup, and the test looks only at whether this
    // action is enabled.
    commands.setHandler(QStringLiteral("actBondImport"), [] {});
    window.setup();
    window.show();
    QAction* bookkeeping = window.actions().action(QStringLiteral("ActUseBoekhouding"));
    QAction* federation = window.actions().action(QStringLiteral("actBondImport"));
    QAction* management = window.actions().action(QStringLiteral("CreateGebruikersBeheer"));
    // Bookkeeping is disabled because JAN lacks Boekhouding; the federation command is enabled
    // because JAN still has Bond.
    QVERIFY(!bookkeeping->isEnabled());
    QVERIFY(federation->isEnabled());
    QVERIFY(management->isEnabled());

    shown.setNextAnswer(MessageService::Answer::Yes); // "... Heeft u die onthouden?"
    bool ran = false;
    guitest::onNextModal([&](QWidget* w) {
        auto* dlg = qobject_cast<TGebruikersDlg*>(w);
        QVERIFY(dlg);
        QCOMPARE(dlg->windowTitle(), QStringLiteral("Gebruikersbeheer"));
        auto* grid = child<QTableView>(dlg, "GebruikersGrid");
        auto* tabs = child<QTabWidget>(dlg, "PageControl");
        auto* ok = child<QPushButton>(dlg, "OkPB");
        // The two rows are BEHEERDER and JAN.
        QCOMPARE(grid->model()->rowCount(), 2);
        QCOMPARE(ok->text(), QStringLiteral("&Sluiten"));

        // A new user.
        QTest::mouseClick(child<QPushButton>(dlg, "ToevoegenPB"), Qt::LeftButton);
        QCOMPARE(ok->text(), QStringLiteral("&OK"));
        // The rights tab stays disabled until the new user has been stored.
        QVERIFY(!tabs->isTabEnabled(1));
        QVERIFY(!child<QPushButton>(dlg, "VerwijderenPB")->isEnabled());
        QTest::keyClicks(child<QLineEdit>(dlg, "NaamSLE"), QStringLiteral("piet"));
        QTest::mouseClick(ok, Qt::LeftButton);
        QCOMPARE(grid->model()->rowCount(), 3);
        QVERIFY(rowOf(grid, QStringLiteral("PIET")) >= 0);
        QVERIFY(tabs->isTabEnabled(1));

        // The administrator's rights stay as they are.
        grid->setCurrentIndex(grid->model()->index(rowOf(grid, QStringLiteral("BEHEERDER")), 0));
        tabs->setCurrentIndex(1);
        // Switching the administrator to the rights tab is refused: the tab stays at 0 and a
        // message is shown.
        QCOMPARE(tabs->currentIndex(), 0);
        QCOMPARE(shown.lastText(),
                 QStringLiteral("Rechten van de beheerder mogen niet gewijzigd worden"));

        // JAN gets bookkeeping and loses the federation.
        grid->setCurrentIndex(grid->model()->index(rowOf(grid, QStringLiteral("JAN")), 0));
        tabs->setCurrentIndex(1);
        QCOMPARE(tabs->currentIndex(), 1);
        QCOMPARE(child<QLabel>(dlg, "NavigatorFT")->text(), QStringLiteral("Gebruiker: JAN  "));
        auto* available = child<QListWidget>(dlg, "BeschikbaarLB");
        auto* granted = child<QListWidget>(dlg, "ToegekendLB");
        // JAN has 21 of the 22 rights granted, with only Boekhouding available.
        QCOMPARE(available->count(), 1);
        QCOMPARE(granted->count(), 21);
        select(available, QStringLiteral("Boekhouding"));
        QTest::mouseClick(child<QPushButton>(dlg, "ToekennenPB"), Qt::LeftButton);
        select(granted, QStringLiteral("Bond"));
        QTest::mouseClick(child<QPushButton>(dlg, "IntrekkenPB"), Qt::LeftButton);
        // After one grant and one revoke, available again holds a single item, now Bond.
        QCOMPARE(available->count(), 1);
        QCOMPARE(available->item(0)->text(), QStringLiteral("Bond"));
        QTest::mouseClick(child<QPushButton>(dlg, "RechtenOkPB"), Qt::LeftButton);
        QCOMPARE(tabs->currentIndex(), 0);

        // Closing with more than one user asks whether the names are remembered.
        QTest::mouseClick(ok, Qt::LeftButton);
        ran = true;
    });
    management->trigger();
    // Makes sure the callback really ran, so its checks were not skipped.
    QVERIFY(ran);
    QCOMPARE(shown.lastText(),
             QStringLiteral("U kunt dit pakket alleen opstarten als u\reen geldige "
                            "gebruikersnaam opgeeft.\rHeeft u die onthouden?"));

    const QStringList jan = *users.laadGebrRechten(QStringLiteral("JAN"));
    QVERIFY(jan.contains(QStringLiteral("Boekhouding")));
    QVERIFY(!jan.contains(QStringLiteral("Bond")));
    // PIET, added in the dialog, got all 22 rights.
    QCOMPARE(users.laadGebrRechten(QStringLiteral("PIET"))->size(), 22);
    // The command states follow at once.
    QVERIFY(bookkeeping->isEnabled());
    QVERIFY(!federation->isEnabled());
    window.hide();
}

void TestGuiUsers::loginPageCancelled()
{
    ScratchDatabase db;
    REQUIRE_SCRATCH(db);
    Session session;
    QVERIFY(session.start(db.writeIni()));
    QVERIFY(session.gebruikers().setAccessControl(true));
    ScriptedMessageService shown;
    TLoginPages pages;
    // Closing the page rather than cancelling it also ends the startup with nobody logged in.
    guitest::onNextModal([](QWidget* dlg) { dlg->close(); });
    QCOMPARE(login::loginAtStartup(session.toegang(), session.gebruikers(), pages),
             login::Outcome::Ended);
    QVERIFY(shown.shown().empty());
    QVERIFY(!session.toegang().currentuser);
}

QTEST_MAIN(TestGuiUsers)
#include "test_gui_users.moc"
