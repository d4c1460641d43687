/*
 * Checks which main-menu commands a logged-in user may use, given the rights stored for that user
 * in a scratch database. Each test starts its own Session, sets access control and a current user,
 * and reads enabled states from the TdmToegang command manager after refresh(). The matrix rows
 * grant sets of right categories. A command is expected enabled exactly when its category is empty
 * or granted, or when it is CloseApplication. The other tests cover access control switched off,
 * nobody logged in, and the administrator.
 */
#include "app/CommandManager.h"
#include "app/CommandMap.h"
#include "app/Session.h"
#include "app/TdmGebruikers.h"
#include "app/TdmToegang.h"
#include "core/TdmSysteem.h"
#include "tests/support/ScratchDatabase.h"

#include <QSet>
#include <QTest>

using testsupport::ScratchDatabase;

// Which commands of the main menu a user may use, by the rights the database grants.
class TestRights : public QObject
{
    Q_OBJECT
private slots:
    void matrix_data();
    void matrix();
    void withoutAccessControlEverythingIsAllowed();
    void nobodyLoggedInNothingIsAllowed();
    void administratorMayUseEverything();
};

namespace {

// Walks the menu tree depth first and keeps the command name of every item that has one; items
// without a command are skipped, but their children are still visited.
void collect(const QList<MenuItem>& items, QStringList& names)
{
    for (const MenuItem& item : items) {
        if (!item.command.isEmpty())
            names << item.command;
        collect(item.children, names);
    }
}

// Gives every command of the map an empty handler before refresh(), so each one is wired when its
// state is computed.
void wireEverything(CommandManager& commands)
{
    for (const CommandDef& c : commandmap::commands())
        commands.setHandler(c.name, [] {});
}

} // namespace

void TestRights::matrix_data()
{
    QTest::addColumn<QStringList>("rights");
    QTest::addColumn<QStringList>("enabled");  // commands of tree 0 that must be enabled
    QTest::addColumn<QStringList>("disabled"); // and some that must not

    // Each row holds the granted right categories, the commands of tree 0 expected enabled, and
    // some commands expected disabled.
    QTest::newRow("print settings and help")
        << QStringList{"Printinstellingen", "Help"} << QStringList{"ActPrintinstellingen",
                                                                   "actInstPrinter",
                                                                   "ActOlaNotaFacturen",
                                                                   "actHelpInhoud",
                                                                   "CreateInfo",
                                                                   "CloseApplication",
                                                                   "Action4"}
        << QStringList{
               "CreateGebruikersBeheer", "ActUseBoekhouding",        "actBackup",
               "actLedenScherm",         "actVrijeVolgordeWijzigen", "CreateWijzevanberekening"};
    QTest::newRow("system management and backup")
        << QStringList{"Systeembeheer", "Database Backup"} << QStringList{"CreateGebruikersBeheer",
                                                                          "ActSysteembeheer",
                                                                          "actOnOffIBANcheck",
                                                                          "actBackup",
                                                                          "actRestore",
                                                                          "ActUseBackup",
                                                                          "CloseApplication"}
        << QStringList{"actHelpInhoud", "CreateInfo", "ActContributieberekening",
                       "CreateInvoerenBoekingen"};
    QTest::newRow("bookkeeping and the member card")
        << QStringList{"Boekhouding", "Ledenscherm", "Vrije Volgorde"}
        << QStringList{"ActUseBoekhouding", "CreateInvoerenBoekingen",
                       "actExportBalans",   "actConsistentiecontrole",
                       "actLedenScherm",    "actVrijeVolgordeWijzigen"}
        << QStringList{"ActSysteembeheer", "actInstPrinter", "CreateInfo"};
    // With no rights, only CloseApplication and commands without a category can stay enabled;
    // Action4 is listed as enabled, so by the rule checked in matrix() its category must be empty.
    QTest::newRow("no rights at all")
        << QStringList{} << QStringList{"CloseApplication", "Action4"}
        << QStringList{"CreateGebruikersBeheer", "actHelpInhoud", "actLedenScherm", "actBackup"};
}

void TestRights::matrix()
{
    QFETCH(QStringList, rights);
    QFETCH(QStringList, enabled);
    QFETCH(QStringList, disabled);

    ScratchDatabase db;
    REQUIRE_SCRATCH(db);
    Session session;
    QVERIFY(session.start(db.writeIni()));
    TdmGebruikers& users = session.gebruikers();
    TdmToegang& toegang = session.toegang();
    // JAN is created and given exactly the row's rights, and access control must be found on
    // before the login.
    QVERIFY(users.addUser(QStringLiteral("JAN")));
    QVERIFY(users.setRights(QStringLiteral("JAN"), rights));
    QVERIFY(toegang.probeAccessControl());
    QCOMPARE(*toegang.logIn(users, QStringLiteral("JAN"), QString()), 0);

    CommandManager& commands = toegang.amMain();
    wireEverything(commands);
    commands.setSwitches(true, true);
    commands.refresh();
    // One question per category, not per command.
    QCOMPARE(commands.lastRefreshChecks(), 23);

    QStringList tree;
    collect(commandmap::tree(0), tree);
    // Each listed name must also occur in tree 0, so a name missing from the tree fails instead of
    // passing silently.
    for (const QString& name : enabled)
        QVERIFY2(tree.contains(name) && commands.state(name).enabled, qPrintable(name));
    for (const QString& name : disabled)
        QVERIFY2(tree.contains(name) && !commands.state(name).enabled, qPrintable(name));
    // The whole tree follows the rule: allowed exactly when the category is granted.
    const QSet<QString> granted(rights.begin(), rights.end());
    // Worked case for the first row: granted is {Printinstellingen, Help}. A command with category
    // Boekhouding is expected disabled, one with category Help enabled, and one with no category
    // enabled. QSet::contains is case-sensitive, so a category must match the right's spelling
    // exactly.
    for (const QString& name : tree) {
        const CommandDef* c = commandmap::find(name);
        const bool expected =
            c->category.isEmpty() || granted.contains(c->category) || name == u"CloseApplication";
        QVERIFY2(commands.state(name).enabled == expected, qPrintable(name));
    }

    // The federation commands need their right like every other; a change applies at the
    // next refresh.
    QVERIFY(!commands.state(QStringLiteral("actBondImport")).enabled);
    QVERIFY(users.grantRight(QStringLiteral("JAN"), QStringLiteral("Bond")));
    // Granting the right does not change the state already computed; only refresh() recomputes it.
    QVERIFY(!commands.state(QStringLiteral("actBondImport")).enabled);
    commands.refresh();
    QVERIFY(commands.state(QStringLiteral("actBondImport")).enabled);
    QVERIFY(commands.state(QStringLiteral("actBondControle")).enabled);
    // The revoke spells the right with a lower-case b, while the grant used Bond, and the export
    // command is still expected disabled after the next refresh.
    QVERIFY(users.revokeRight(QStringLiteral("JAN"), QStringLiteral("bond")));
    commands.refresh();
    QVERIFY(!commands.state(QStringLiteral("actBondExport")).enabled);
}

void TestRights::withoutAccessControlEverythingIsAllowed()
{
    ScratchDatabase db;
    REQUIRE_SCRATCH(db);
    Session session;
    QVERIFY(session.start(db.writeIni()));
    TdmToegang& toegang = session.toegang();
    // A fresh scratch database is expected to have access control off, and the login then yields
    // 0.
    QVERIFY(!toegang.probeAccessControl());
    QCOMPARE(*toegang.logIn(session.gebruikers(), QStringLiteral("beheerder"), QString()), 0);
    // Rights in the database do not matter then.
    QVERIFY(session.gebruikers().addUser(QStringLiteral("JAN")));
    // Access control is switched off explicitly and probed again before the current user is
    // replaced by JAN, who has no rights at all.
    QVERIFY(session.gebruikers().setAccessControl(false));
    QVERIFY(!toegang.probeAccessControl());
    // currentuser is an optional: reset() empties it, and emplace() puts JAN in its place without
    // a login.
    toegang.currentuser.reset();
    toegang.currentuser.emplace(QStringLiteral("JAN"));
    QVERIFY(session.gebruikers().setRights(QStringLiteral("JAN"), {}));
    wireEverything(toegang.amMain());
    toegang.amMain().refresh();
    // Every command of the map, not just those of tree 0, must be enabled.
    for (const CommandDef& c : commandmap::commands())
        QVERIFY2(toegang.amMain().state(c.name).enabled, qPrintable(c.name));
}

void TestRights::nobodyLoggedInNothingIsAllowed()
{
    ScratchDatabase db;
    REQUIRE_SCRATCH(db);
    Session session;
    QVERIFY(session.start(db.writeIni()));
    TdmToegang& toegang = session.toegang();
    QVERIFY(session.gebruikers().setAccessControl(true));
    QVERIFY(toegang.probeAccessControl());
    QVERIFY(!toegang.currentuser);
    // Even the empty category, which matrix() allows for any logged-in user, is refused while
    // nobody is logged in.
    for (const QString& category : {QString(), QStringLiteral("Bond"), QStringLiteral("Help")})
        QVERIFY(!toegang.allowed(category));
}

void TestRights::administratorMayUseEverything()
{
    ScratchDatabase db;
    REQUIRE_SCRATCH(db);
    Session session;
    QVERIFY(session.start(db.writeIni()));
    TdmToegang& toegang = session.toegang();
    QVERIFY(session.gebruikers().setAccessControl(true));
    QVERIFY(toegang.probeAccessControl());
    // Logs in with the upper-case spelling, where the earlier test used lower case.
    QCOMPARE(*toegang.logIn(session.gebruikers(), QStringLiteral("BEHEERDER"), QString()), 0);
    // Its rights can never be taken away, so none is needed.
    QVERIFY(session.systeem().dbleden().execute(
        {"delete from GEBRUIKERRECHTEN where NAAM = 'BEHEERDER'"}));
    // After its right rows are deleted directly in SQL, allowed() must still be true for every
    // category in the map.
    for (const CommandDef& c : commandmap::commands())
        QVERIFY2(toegang.allowed(c.category), qPrintable(c.category));
}

QTEST_GUILESS_MAIN(TestRights)
#include "test_rights.moc"
