/*
 * Exercises the main window with Qt Test. init gives every test a fresh scratch database, a
 * session started from its ini file and logged in as beheerder, and a shown 1000 x 700 main
 * window; cleanup drops them in reverse order. Tests reach features through the window's named
 * QActions and read back menus, enabled states, help pages, MDI subwindows, an ini switch, a
 * redirected URL and saved window placement. Modal dialogs are answered by callbacks registered
 * with guitest::onNextModal before the command that opens them is triggered. describe flattens the
 * menu bar into indented lines so the whole menu compares as one list.
 */
#include "GuiHelpers.h"
#include "app/CommandManager.h"
#include "app/Config.h"
#include "app/QtTranslations.h"
#include "app/Session.h"
#include "app/TdmGebruikers.h"
#include "app/TdmToegang.h"
#include "app/WindowPlacement.h"
#include "app/ui/TCommandActions.h"
#include "app/ui/TFormPlacement.h"
#include "app/ui/THelpWindow.h"
#include "app/ui/TMainForm.h"
#include "core/IniFile.h"
#include "core/MessageService.h"
#include "core/TdmSysteem.h"
#include "tests/support/ScratchDatabase.h"

#include <QAction>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using testsupport::ScratchDatabase;

class TestGuiMainWindow : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void showsTheAssociation();
    void mainMenuInOrder();
    void notYetAvailableCommands();
    void handlerTableMatchesCommandMap();
    void federationMenu_data();
    void federationMenu();
    void helpOnF1();
    void qtTextsInDutch();
    void childWindows();
    void ibanReminderSwitch();
    void remoteSupportAddress();
    void windowPlacement();

public slots:
    // A public slot, so QDesktopServices::setUrlHandler can invoke it by name; it records the URL
    // instead of opening it.
    void openUrl(const QUrl& url) { m_opened = url; }

private:
    // Created in this order in init and reset in reverse in cleanup: the window is built on the
    // session, and the session is started from the database's ini file.
    std::unique_ptr<ScratchDatabase> m_db;
    std::unique_ptr<Session> m_session;
    std::unique_ptr<TMainForm> m_window;
    // Last URL passed to openUrl; remoteSupportAddress compares it with the stored address.
    QUrl m_opened;
};

namespace {

// The menu bar as lines: a submenu as its caption with its items indented below it, a command by
// its name, a separator as "-".
void describe(const QList<QAction*>& actions, const QString& indent, QStringList& out)
{
    // Visibility is not checked, so hidden actions are listed too: CreateBTWCodes appears in the
    // expected menu although mainMenuInOrder also verifies that it is hidden. Commands appear by
    // objectName, so the expected list does not depend on their captions.
    for (QAction* a : actions) {
        if (a->isSeparator())
            out << indent + u'-';
        else if (a->menu()) {
            // A submenu shows its caption with its ampersand, then its items two spaces deeper.
            // For example, "&Afdrukken" inside "Boekhouding" inside "&Hoofdfuncties" gives "
            // &Afdrukken:", with its commands at six spaces.
            out << indent + a->text() + u':';
            describe(a->menu()->actions(), indent + QStringLiteral("  "), out);
        } else
            out << indent + a->objectName();
    }
}

} // namespace

void TestGuiMainWindow::init()
{
    m_db = std::make_unique<ScratchDatabase>();
    REQUIRE_SCRATCH(*m_db);
    m_session = std::make_unique<Session>();
    // The session starts from the ini file that the scratch database writes.
    QVERIFY(m_session->start(m_db->writeIni()));
    TdmToegang& toegang = m_session->toegang();
    // The test expects access control to be off; logging in as beheerder with an empty password
    // must then yield 0.
    QVERIFY(!toegang.probeAccessControl());
    QCOMPARE(*toegang.logIn(m_session->gebruikers(), QStringLiteral("beheerder"), QString()), 0);
    m_window = std::make_unique<TMainForm>(*m_session);
    m_window->setup();
    // A fixed size keeps the MDI viewport that childWindows measures the same from run to run.
    m_window->resize(1000, 700);
    m_window->show();
}

void TestGuiMainWindow::cleanup()
{
    // helpOnF1 ends with the help window still open, so any remaining one is deleted before the
    // main window goes.
    if (THelpWindow::current())
        delete THelpWindow::current();
    m_window.reset();
    m_session.reset();
    m_db.reset();
}

void TestGuiMainWindow::showsTheAssociation()
{
    // Only the title's prefix is checked. The labels must show the association's name and place
    // from the scratch database, and the licence name must agree with them.
    QVERIFY(m_window->windowTitle().startsWith(QStringLiteral("Tolvane ")));
    QCOMPARE(m_window->findChild<QLabel*>(QStringLiteral("JLVereniging"))->text(),
             QStringLiteral("Testvereniging"));
    QCOMPARE(m_window->findChild<QLabel*>(QStringLiteral("JLPlaats"))->text(),
             QStringLiteral("Utrecht"));
    QCOMPARE(m_session->systeem().licentie(TdmSysteem::Licentie::Naam),
             QStringLiteral("Testvereniging"));
}

void TestGuiMainWindow::mainMenuInOrder()
{
    QStringList menu;
    describe(m_window->menuBar()->actions(), QString(), menu);
    const QStringList expected = {"&Hoofdfuncties:",
                                  "  Boekhouding:",
                                  "    CreateInvoerenBoekingen",
                                  "    CreateBoekenInkoopFacturen",
                                  "    CreateAfschrijvingen",
                                  "    CreateGrootboekrekeningen",
                                  "    CreateBoekhoudingOpNul",
                                  "    CreateBoekjaarAfsluiten",
                                  "    &Afdrukken:",
                                  "      CreateAfdrukkenBalansVerliesWinst",
                                  "      CreateAfdrukkenGrootboekmutaties",
                                  "      CreateAfdrukkenSaldilijst",
                                  "      CreateAfdrukkenVastegegevens",
                                  "      CreateAfdrukkenBTWOverzicht",
                                  "      CreateAfdrukkenAfschrijvingen",
                                  "      CreateAfdrukkenCrediteurenlijst",
                                  "    &Exporteren:",
                                  "      actExportBalans",
                                  "      actExportVerliesWinst",
                                  "      actExportGrootboekmutaties",
                                  "      actExportSaldilijst",
                                  "      actExportVastegegevens",
                                  "      actExportAfschrijvingen",
                                  "      actExportCrediteuren",
                                  "    -",
                                  "    CreateOpenFact",
                                  "    CreateCredit",
                                  "    -",
                                  "    CreateBTWCodes",
                                  "    CreateBoekStd",
                                  "    actConsistentiecontrole",
                                  "  &Systeembeheer:",
                                  "    CreateOnderhoudTabellen",
                                  "    &Selectievoorwaarden:",
                                  "      CreateLedenSelecties",
                                  "      CreateNotaselecties",
                                  "    CreateGebruikersBeheer",
                                  "    CreateBasisinstellingen",
                                  "    CreateDiverseInstellingen",
                                  "    ActOverigeInstellingen",
                                  "    ActImportLeden",
                                  "    ActRepareerLeden",
                                  "    ActActivateHistory",
                                  "    ActStandaardMachtiging",
                                  "    actOnOffIBANcheck",
                                  "    ActOnOffAutobackup",
                                  "  &Contributieberekening:",
                                  "    CreateWijzevanberekening",
                                  "    CreateContributieGroepsbeheer",
                                  "    CreateContributieBedragcodes",
                                  "    CreateContributieLeeftijdsgroepen",
                                  "    actContributiebedragen",
                                  "    CreateBetaalperioden",
                                  "  actVrijeVolgordeWijzigen",
                                  "  &Printinstellingen:",
                                  "    actInstPrinter",
                                  "    ActInstLijsten",
                                  "    ActInstEtiketten",
                                  "    &Combinatie-ola's:",
                                  "      ActOlaVoorNota",
                                  "      ActOlaVoorDonatie",
                                  "    ActOlaNotaFacturen",
                                  "  Backup:",
                                  "    actBackup",
                                  "    actRestore",
                                  "  -",
                                  "  CloseApplication",
                                  "actLedenScherm",
                                  "H&elp:",
                                  "  actHelpInhoud",
                                  "  actHelpGebruikteTermen",
                                  "  CreateInfo",
                                  "  Action4"};
    // The whole tree is compared at once, so an added, moved or renamed item fails this one
    // comparison.
    QCOMPARE(menu, expected);
    // The scratch database keeps the books without VAT.
    QVERIFY(m_window->actions().action(QStringLiteral("ActUseBoekhouding"))->isVisible());
    QVERIFY(!m_window->actions().action(QStringLiteral("CreateBTWCodes"))->isVisible());
    // The caption keeps its ampersand accelerator.
    QCOMPARE(m_window->actions().action(QStringLiteral("actLedenScherm"))->text(),
             QStringLiteral("&Ledenscherm (Ledenbestand)"));
}

void TestGuiMainWindow::notYetAvailableCommands()
{
    // A command with no handler is disabled and carries CommandManager::notAvailableText() as its
    // tooltip. Commands that have a handler, such as user management and closing the application,
    // are enabled.
    QAction* backup = m_window->actions().action(QStringLiteral("CreateAfschrijvingen"));
    QVERIFY(!backup->isEnabled());
    QCOMPARE(backup->toolTip(), CommandManager::notAvailableText());
    QAction* users = m_window->actions().action(QStringLiteral("CreateGebruikersBeheer"));
    QVERIFY(users->isEnabled());
    QVERIFY(users->toolTip() != CommandManager::notAvailableText());
    QVERIFY(m_window->actions().action(QStringLiteral("CloseApplication"))->isEnabled());
    // Wiring a window later is one line, and the menu follows.
    bool opened = false;
    // refresh follows setHandler before the state is read. After that the command is enabled, and
    // triggering it runs the new handler.
    m_session->toegang().amMain().setHandler(QStringLiteral("CreateAfschrijvingen"),
                                             [&opened] { opened = true; });
    m_session->toegang().amMain().refresh();
    QVERIFY(backup->isEnabled());
    backup->trigger();
    QVERIFY(opened);
    // F7 is the shortcut of actEtiketHuidigeLidkaart.
    QCOMPARE(m_window->actions().action(QStringLiteral("actEtiketHuidigeLidkaart"))->shortcut(),
             QKeySequence(Qt::Key_F7));
}

// Every handler the main window wires names a command of the command map; a typo would leave a
// menu item dead without anyone noticing (checked in the build the tests run, not by an assert).
void TestGuiMainWindow::handlerTableMatchesCommandMap()
{
    CommandManager& commands = m_session->toegang().amMain();
    // The table must start clean. setHandler with a name missing from the command map then stores
    // no handler and records the name, so unknownHandlers goes from empty to exactly that one
    // name.
    QVERIFY2(commands.unknownHandlers().isEmpty(),
             qPrintable(commands.unknownHandlers().join(QStringLiteral(", "))));
    commands.setHandler(QStringLiteral("actBestaatNiet"), [] {});
    QVERIFY(!commands.hasHandler(QStringLiteral("actBestaatNiet")));
    QCOMPARE(commands.unknownHandlers(), QStringList{QStringLiteral("actBestaatNiet")});
}

void TestGuiMainWindow::federationMenu_data()
{
    // Each row gives the federation name in the configuration and whether its menu should appear.
    // The first row's name is lower case with a trailing space and still shows.
    QTest::addColumn<QString>("bondsNaam");
    QTest::addColumn<bool>("shows");
    QTest::newRow("knltb in lower case") << "knltb " << true;
    QTest::newRow("another federation") << "KNVB" << false;
}

void TestGuiMainWindow::federationMenu()
{
    QFETCH(QString, bondsNaam);
    QFETCH(bool, shows);
    m_session->config().bondsNaam = bondsNaam;
    // buildMenu's argument selects the menu set: 1 gives eight top-level entries, 2 gives five and
    // 0 gives three.
    m_window->buildMenu(1);
    const QList<QAction*> top = m_window->menuBar()->actions();
    QCOMPARE(top.size(), 8);
    QCOMPARE(top[0]->text(), QStringLiteral("&Bestand"));
    // The federation entry is the sixth top-level item. It is shown and enabled only for the first
    // row, and then carries the configured name verbatim, trailing space included.
    QAction* federation = top[5];
    QCOMPARE(federation->isVisible(), shows);
    QCOMPARE(federation->isEnabled(), shows);
    if (shows)
        QCOMPARE(federation->text(), bondsNaam);
    m_window->buildMenu(2);
    QCOMPARE(m_window->menuBar()->actions().size(), 5);
    m_window->buildMenu(0);
    QCOMPARE(m_window->menuBar()->actions().size(), 3);
}

void TestGuiMainWindow::qtTextsInDutch()
{
    // Ampersands are removed before comparing, so the check holds wherever the translation puts
    // the accelerator.
    QVERIFY(installDutchQtTranslations());
    QDialogButtonBox box(QDialogButtonBox::Cancel | QDialogButtonBox::Yes);
    QCOMPARE(box.button(QDialogButtonBox::Cancel)->text().remove(u'&'),
             QStringLiteral("Annuleren"));
    QCOMPARE(box.button(QDialogButtonBox::Yes)->text().remove(u'&'), QStringLiteral("Ja"));
}

void TestGuiMainWindow::helpOnF1()
{
    QTest::keyClick(m_window.get(), Qt::Key_F1);
    QVERIFY(THelpWindow::current());
    QVERIFY(THelpWindow::current()->page().endsWith(QStringLiteral("/323.html")));
    THelpWindow::current()->close();

    // Inside user management: its own page.
    ScriptedMessageService shown;
    QString page;
    // The callback is registered before the command runs. It presses F1 inside user management,
    // records the page, then closes the help window and the dialog so the trigger can return.
    guitest::onNextModal([&page](QWidget* dlg) {
        QTest::keyClick(dlg, Qt::Key_F1);
        if (THelpWindow::current())
            page = THelpWindow::current()->page();
        if (THelpWindow::current())
            THelpWindow::current()->close();
        dlg->close();
    });
    m_window->actions().action(QStringLiteral("CreateGebruikersBeheer"))->trigger();
    QVERIFY2(page.endsWith(QStringLiteral("/468.html")), qPrintable(page));

    // A window without a page of its own gets the contents.
    QDialog unknown(m_window.get());
    // Context 9999 is given to a dialog; F1 there is expected to fall back to the contents page.
    THelpWindow::setContext(&unknown, 9999);
    guitest::onNextModal([&page](QWidget* dlg) {
        QTest::keyClick(dlg, Qt::Key_F1);
        page = THelpWindow::current() ? THelpWindow::current()->page() : QString();
        dlg->close();
    });
    // exec runs the dialog modally, which fires the callback registered just above.
    unknown.exec();
    QVERIFY(page.endsWith(QStringLiteral("/index.html")));

    // "Inhoudsopgave" opens the contents.
    m_window->actions().action(QStringLiteral("actHelpInhoud"))->trigger();
    // This help window stays open; cleanup deletes it.
    QVERIFY(THelpWindow::current()->page().endsWith(QStringLiteral("/index.html")));
}

void TestGuiMainWindow::childWindows()
{
    // make returns a factory for a 200 x 150 widget carrying the given objectName, the name the
    // subwindow is looked up by.
    const auto make = [](const char* name) {
        return [name] {
            auto* w = new QWidget;
            w->setObjectName(QLatin1String(name));
            w->resize(200, 150);
            return static_cast<QWidget*>(w);
        };
    };
    m_window->toggleChildWindow(QStringLiteral("TLedenBrowse"), make("TLedenBrowse"));
    QVERIFY(m_window->childWindow(QStringLiteral("TLedenBrowse")));
    m_window->bringChildWindowToFront(QStringLiteral("TdlgKNLTBControle"),
                                      make("TdlgKNLTBControle"));
    QMdiSubWindow* control = m_window->childWindow(QStringLiteral("TdlgKNLTBControle"));
    QVERIFY(control);
    control->showMinimized();
    // A second call for the same name must hand back the existing subwindow, restored from
    // minimized, so the area still holds exactly two subwindows.
    m_window->bringChildWindowToFront(QStringLiteral("TdlgKNLTBControle"),
                                      make("TdlgKNLTBControle"));
    QCOMPARE(m_window->childWindow(QStringLiteral("TdlgKNLTBControle")), control);
    QVERIFY(!control->isMinimized());
    QCOMPARE(m_window->mdiArea()->subWindowList().size(), 2);

    const QSize area = m_window->mdiArea()->viewport()->size();
    // Side by side, each subwindow gets half the viewport width by integer division and the full
    // height: a 981-pixel-wide viewport gives 490 each. area is read before tiling.
    m_window->actions().action(QStringLiteral("VensterNaastElkaar"))->trigger();
    for (QMdiSubWindow* sub : m_window->mdiArea()->subWindowList()) {
        QCOMPARE(sub->width(), area.width() / 2);
        QCOMPARE(sub->height(), area.height());
    }
    // Stacked, the roles swap: full width and half the height each.
    m_window->actions().action(QStringLiteral("VensterOnderElkaar"))->trigger();
    for (QMdiSubWindow* sub : m_window->mdiArea()->subWindowList()) {
        QCOMPARE(sub->width(), area.width());
        QCOMPARE(sub->height(), area.height() / 2);
    }

    // The list commands toggle.
    m_window->toggleChildWindow(QStringLiteral("TLedenBrowse"), make("TLedenBrowse"));
    QTRY_VERIFY(!m_window->childWindow(QStringLiteral("TLedenBrowse")));
    bool refused = false;
    // The third argument is consulted before opening. Returning false refuses, so the callback
    // runs and no list window appears.
    m_window->toggleChildWindow(QStringLiteral("TLedenBrowse"), make("TLedenBrowse"), [&refused] {
        refused = true;
        return false;
    });
    QVERIFY(refused);
    QVERIFY(!m_window->childWindow(QStringLiteral("TLedenBrowse")));
}

void TestGuiMainWindow::ibanReminderSwitch()
{
    const QString ini = m_session->config().iniPath;
    // The scratch ini starts with the reminder off, and the dialog opens with rgIBANUit checked to
    // match.
    QVERIFY(config::isIbanReminderOff(ini));
    guitest::onNextModal([](QWidget* dlg) {
        QCOMPARE(dlg->windowTitle(), QStringLiteral("Melding aan/uit"));
        QVERIFY(dlg->findChild<QRadioButton*>(QStringLiteral("rgIBANUit"))->isChecked());
        dlg->findChild<QRadioButton*>(QStringLiteral("rgIBANAan"))->setChecked(true);
        // Choosing on and confirming with OkPB stores "N" under Database / IBANConversie, so on is
        // written as N.
        QTest::mouseClick(dlg->findChild<QPushButton*>(QStringLiteral("OkPB")), Qt::LeftButton);
    });
    m_window->actions().action(QStringLiteral("actOnOffIBANcheck"))->trigger();
    IniFile file(ini);
    QVERIFY(file.load());
    QCOMPARE(file.value(QStringLiteral("Database"), QStringLiteral("IBANConversie")),
             QStringLiteral("N"));

    // "Sluiten" writes nothing.
    guitest::onNextModal([](QWidget* dlg) {
        // Reopening shows the saved on state; picking off and leaving with SluitenPB keeps the
        // reminder on.
        QVERIFY(dlg->findChild<QRadioButton*>(QStringLiteral("rgIBANAan"))->isChecked());
        dlg->findChild<QRadioButton*>(QStringLiteral("rgIBANUit"))->setChecked(true);
        QTest::mouseClick(dlg->findChild<QPushButton*>(QStringLiteral("SluitenPB")),
                          Qt::LeftButton);
    });
    m_window->actions().action(QStringLiteral("actOnOffIBANcheck"))->trigger();
    QVERIFY(!config::isIbanReminderOff(ini));
}

void TestGuiMainWindow::remoteSupportAddress()
{
    // Both schemes go to openUrl, so opening the support address records it instead of starting a
    // browser.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "openUrl");
    QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "openUrl");
    // The address is stored under Help / HulpOpAfstandAdres in the system variables, and Action4
    // must open exactly that URL.
    QVERIFY(m_session->systeem().systeemvar().write(QStringLiteral("Help"),
                                                    QStringLiteral("HulpOpAfstandAdres"),
                                                    QStringLiteral("https://hulp.example/nl")));
    m_window->actions().action(QStringLiteral("Action4"))->trigger();
    QCOMPARE(m_opened, QUrl(QStringLiteral("https://hulp.example/nl")));
    // Removing the handlers sends later URL opens in this process to the platform again.
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
}

void TestGuiMainWindow::windowPlacement()
{
    QTemporaryDir dir;
    // The placement file lives in a temporary directory that is removed when dir goes out of
    // scope.
    const QString file = dir.filePath(QStringLiteral("tolvane.frm"));
    placement::setFile(file);
    // The guard clears the placement file setting on every exit from the test, including the early
    // return of a failed check.
    const auto cleanupFile = qScopeGuard([] { placement::setFile({}); });
    // A saved record with a negative left edge and a 300 x 200 size.
    QVERIFY(placement::write(file, QStringLiteral("TestVenster"), QRect(-5, 20, 300, 200),
                             placement::WindowState::Normal));
    {
        QWidget window;
        window.setObjectName(QStringLiteral("TestVenster"));
        window.resize(200, 100);
        window.show();
        bool on = true;
        // The callback reads on, which stays true here, so placement is active; QTRY_VERIFY waits
        // until the restore has happened.
        auto* formplace = new TFormPlacement(&window, [&on] { return on; });
        QTRY_VERIFY(formplace->restored());
        // A negative left: centred at its own size.
        const QRect screen = window.screen()->availableGeometry();
        QCOMPARE(window.size(), QSize(200, 100));
        QCOMPARE(window.geometry().topLeft(),
                 screen.topLeft() +
                     QPoint((screen.width() - 200) / 2, (screen.height() - 100) / 2));
        window.setGeometry(screen.left() + 30, screen.top() + 40, 250, 120);
        window.close();
        // The window was moved 30, 40 into the available area, and the test expects 30 and 40 back
        // whatever that area's origin is.
        const placement::Saved saved = placement::read(file, QStringLiteral("TestVenster"));
        QCOMPARE(*saved.left, 30);
        QCOMPARE(*saved.top, 40);
        QCOMPARE(*saved.width, 250);
        QCOMPARE(*saved.height, 120);
    }
    {
        // With its switch off nothing is read or written.
        QWidget window;
        window.setObjectName(QStringLiteral("TestVenster"));
        window.resize(200, 100);
        window.show();
        // With the callback returning false, nothing is restored after 60 ms of event processing.
        // Moving and closing the window leaves the stored left from the first block at 30.
        auto* formplace = new TFormPlacement(&window, [] { return false; });
        QTest::qWait(60);
        QVERIFY(!formplace->restored());
        window.setGeometry(window.screen()->availableGeometry().left() + 1, 2, 3, 4);
        window.close();
        QCOMPARE(*placement::read(file, QStringLiteral("TestVenster")).left, 30);
    }
}

QTEST_MAIN(TestGuiMainWindow)
#include "test_gui_mainwindow.moc"
