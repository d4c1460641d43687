/*
 * Checks the fixed command table in commandmap and how CommandManager turns it into states. The
 * table holds 125 uniquely named commands, and its three menu trees point only at known names. In
 * the manager, a command needs a handler and a yes from the rights check, which is asked once per
 * category on each refresh(). The bookkeeping and VAT switches set visibility, two closing
 * commands ignore rights, and execute() runs only enabled commands.
 */
#include "app/CommandManager.h"
#include "app/CommandMap.h"

#include <QSet>
#include <QSignalSpy>
#include <QTest>

class TestCommandMap : public QObject
{
    Q_OBJECT
private slots:
    void everyCommandOnce();
    void treesNameExistingCommands();
    void categories();
    void oneShortcut();
    void federationMenu_data();
    void federationMenu();
    void unwiredCommandsAreNotAvailable();
    void rightsAskedOncePerCategory();
    void bookkeepingAndVatSwitches_data();
    void bookkeepingAndVatSwitches();
    void endingIsNeverRefused();
    void executeRunsOnlyEnabledCommands();
};

namespace {

// Walks the menu tree depth first and gathers each item's command name. Items without a command
// are not added, but their children are still visited.
void collect(const QList<MenuItem>& items, QStringList& names)
{
    for (const MenuItem& item : items) {
        if (!item.command.isEmpty())
            names << item.command;
        collect(item.children, names);
    }
}

} // namespace

void TestCommandMap::everyCommandOnce()
{
    const auto& all = commandmap::commands();
    QCOMPARE(all.size(), 125);
    QSet<QString> names;
    for (const CommandDef& c : all) {
        QVERIFY2(!names.contains(c.name), qPrintable(c.name));
        names.insert(c.name);
        QVERIFY(!c.caption.isEmpty());
        // find returns a pointer into the same table, not a copy.
        QCOMPARE(commandmap::find(c.name), &c);
    }
    QVERIFY(!commandmap::find(QStringLiteral("bestaatniet")));
    QCOMPARE(commandmap::find(QStringLiteral("CreateGebruikersBeheer"))->helpContext, 468);
    QCOMPARE(commandmap::find(QStringLiteral("CreateAfdrukkenBalansVerliesWinst"))->caption,
             QStringLiteral("&Balans/Verlies&&winst"));
    // The trailing space is part of the caption and must stay.
    QCOMPARE(commandmap::find(QStringLiteral("actOnOffIBANcheck"))->caption,
             QStringLiteral("Aan/uit melding rekeningnummers naar IBAN "));
}

void TestCommandMap::treesNameExistingCommands()
{
    for (int t = 0; t <= 2; ++t) {
        QStringList names;
        collect(commandmap::tree(t), names);
        QVERIFY(!names.isEmpty());
        for (const QString& n : names)
            QVERIFY2(commandmap::find(n), qPrintable(n));
    }
    // The three trees have 3, 8 and 5 top-level items.
    QCOMPARE(commandmap::tree(0).size(), 3);
    QCOMPARE(commandmap::tree(1).size(), 8);
    QCOMPARE(commandmap::tree(2).size(), 5);
}

void TestCommandMap::categories()
{
    QSet<QString> categories;
    int empty = 0;
    for (const CommandDef& c : commandmap::commands()) {
        categories.insert(c.category);
        empty += c.category.isEmpty();
    }
    // Three commands have no category; QString() in the set below stands for them. That is 22
    // names plus the empty one, 23 in all, the same count the rights check sees in
    // rightsAskedOncePerCategory.
    QCOMPARE(empty, 3);
    const QSet<QString> expected = {QString(),
                                    "Afdrukken",
                                    "Bestand",
                                    "Boekhouding",
                                    "Bond",
                                    "Contributieberekening",
                                    "Database Backup",
                                    "Help",
                                    "Historie verwijderen",
                                    "Leden Lijst",
                                    "Leden Memo",
                                    "Leden Nota",
                                    "Leden toevoegen",
                                    "Leden verwijderen",
                                    "Leden wijzigen",
                                    "Ledenscherm",
                                    "Lidkaart",
                                    "Nota's",
                                    "Opties",
                                    "Printinstellingen",
                                    "Systeembeheer",
                                    "Venster",
                                    "Vrije Volgorde"};
    QCOMPARE(categories, expected);
}

void TestCommandMap::oneShortcut()
{
    QStringList withShortcut;
    for (const CommandDef& c : commandmap::commands())
        if (!c.shortcut.isEmpty())
            withShortcut << c.name + u'=' + c.shortcut;
    // F7 on actEtiketHuidigeLidkaart is the only shortcut in the table.
    QCOMPARE(withShortcut, QStringList{QStringLiteral("actEtiketHuidigeLidkaart=F7")});
}

void TestCommandMap::federationMenu_data()
{
    QTest::addColumn<QString>("bondsNaam");
    QTest::addColumn<bool>("shows");
    QTest::newRow("exact") << "KNLTB" << true;
    QTest::newRow("lower case, trailing blank") << "knltb " << true;
    QTest::newRow("other federation") << "KNVB" << false;
    QTest::newRow("empty") << QString() << false;
}

// The federation name is compared ignoring case and trailing blanks. The Bond menu keeps its place
// at FederationMenuIndex of tree 1 whether it shows or not.
void TestCommandMap::federationMenu()
{
    QFETCH(QString, bondsNaam);
    QFETCH(bool, shows);
    QCOMPARE(commandmap::showsFederationMenu(bondsNaam), shows);
    QCOMPARE(commandmap::tree(1)[commandmap::FederationMenuIndex].caption, QStringLiteral("Bon&d"));
}

// With rights always granted, only a command with a handler is enabled and available.
// ActSysteembeheer and Action3 are enabled without one.
void TestCommandMap::unwiredCommandsAreNotAvailable()
{
    CommandManager m;
    m.setRightsCheck([](const QString&) { return true; });
    m.setHandler(QStringLiteral("CreateGebruikersBeheer"), [] {});
    m.refresh();
    QVERIFY(m.state(QStringLiteral("CreateGebruikersBeheer")).enabled);
    QVERIFY(m.state(QStringLiteral("CreateGebruikersBeheer")).available);
    QVERIFY(!m.state(QStringLiteral("actBackup")).enabled);
    QVERIFY(!m.state(QStringLiteral("actBackup")).available);
    // Submenu heads and commands kept only for their name need nothing wired.
    QVERIFY(m.state(QStringLiteral("ActSysteembeheer")).enabled);
    QVERIFY(m.state(QStringLiteral("Action3")).enabled);
    // Wiring later makes it available at the next refresh.
    m.setHandler(QStringLiteral("actBackup"), [] {});
    m.refresh();
    QVERIFY(m.state(QStringLiteral("actBackup")).enabled);
}

// Every command gets a handler, and the rights check refuses only "Bond". One refresh makes 23
// calls for 23 distinct categories, the empty one included, and lastRefreshChecks reports the
// same. Refused categories disable their commands; the others stay enabled.
void TestCommandMap::rightsAskedOncePerCategory()
{
    CommandManager m;
    QStringList asked;
    m.setRightsCheck([&asked](const QString& category) {
        asked << category;
        return category != u"Bond";
    });
    for (const CommandDef& c : commandmap::commands())
        m.setHandler(c.name, [] {});
    m.refresh();
    QCOMPARE(asked.size(), 23);
    QCOMPARE(QSet<QString>(asked.begin(), asked.end()).size(), 23);
    QCOMPARE(m.lastRefreshChecks(), 23);
    QVERIFY(!m.state(QStringLiteral("actBondImport")).enabled);
    QVERIFY(m.state(QStringLiteral("actBackup")).enabled);
    // Every refresh asks again, so a changed right applies at the next one.
    asked.clear();
    m.refresh();
    QCOMPARE(asked.size(), 23);
}

void TestCommandMap::bookkeepingAndVatSwitches_data()
{
    QTest::addColumn<bool>("boekhouding");
    QTest::addColumn<bool>("btw");
    QTest::newRow("both on") << true << true;
    QTest::newRow("bookkeeping only") << true << false;
    QTest::newRow("VAT only") << false << true;
    QTest::newRow("both off") << false << false;
}

// Bookkeeping controls ActUseBoekhouding and VAT the two BTW commands, each on its own. The ledger
// accounts stay visible under every combination.
void TestCommandMap::bookkeepingAndVatSwitches()
{
    QFETCH(bool, boekhouding);
    QFETCH(bool, btw);
    CommandManager m;
    m.setRightsCheck([](const QString&) { return true; });
    m.setSwitches(boekhouding, btw);
    m.refresh();
    QCOMPARE(m.state(QStringLiteral("ActUseBoekhouding")).visible, boekhouding);
    QCOMPARE(m.state(QStringLiteral("CreateBTWCodes")).visible, btw);
    QCOMPARE(m.state(QStringLiteral("CreateAfdrukkenBTWOverzicht")).visible, btw);
    QVERIFY(m.state(QStringLiteral("CreateGrootboekrekeningen")).visible);
}

// Rights are refused everywhere, yet both closing commands stay enabled. CreateInfo, also wired,
// does not.
void TestCommandMap::endingIsNeverRefused()
{
    CommandManager m;
    m.setRightsCheck([](const QString&) { return false; });
    m.setHandler(QStringLiteral("CloseApplication"), [] {});
    m.setHandler(QStringLiteral("ActLidKaartEindeApp"), [] {});
    m.setHandler(QStringLiteral("CreateInfo"), [] {});
    m.refresh();
    QVERIFY(m.state(QStringLiteral("CloseApplication")).enabled);
    QVERIFY(m.state(QStringLiteral("ActLidKaartEindeApp")).enabled);
    QVERIFY(!m.state(QStringLiteral("CreateInfo")).enabled);
}

void TestCommandMap::executeRunsOnlyEnabledCommands()
{
    CommandManager m;
    bool allowed = false;
    m.setRightsCheck([&allowed](const QString&) { return allowed; });
    int runs = 0;
    int contextSeen = 0;
    m.setHandler(QStringLiteral("CreateGebruikersBeheer"), [&] {
        ++runs;
        contextSeen = m.runningHelpContext();
    });
    m.refresh();
    QVERIFY(!m.execute(QStringLiteral("CreateGebruikersBeheer")));
    QCOMPARE(runs, 0);
    allowed = true;
    m.refresh();
    // The spy starts after refresh, so the one statesChanged it counts comes from execute.
    QSignalSpy refreshed(&m, &CommandManager::statesChanged);
    QVERIFY(m.execute(QStringLiteral("CreateGebruikersBeheer")));
    QCOMPARE(runs, 1);
    QCOMPARE(contextSeen, 468);
    QCOMPARE(m.runningHelpContext(), 0);
    QCOMPARE(refreshed.count(), 1);
    // actBackup has no handler here, so execute refuses it.
    QVERIFY(!m.execute(QStringLiteral("actBackup")));
}

QTEST_GUILESS_MAIN(TestCommandMap)
#include "test_commandmap.moc"
