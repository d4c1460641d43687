/*
 * Drives the member card through a running main window the way a user would. It clicks tool
 * buttons, types into boxes found by object name and answers message boxes through the session's
 * scripted message service, then checks both the widgets and the LEDEN rows. Each test starts a
 * fresh GUI session in init and stops it in cleanup. Members are seeded straight into the database
 * with lid(), and the card is opened through its main-window action with openKaart(). Answers must
 * be queued with setNextAnswer, and modal handlers registered with guitest::onNextModal, before
 * the click that raises the question or opens the dialog.
 */
#include "app/Session.h"
#include "app/TdmGebruikers.h"
#include "app/TdmToegang.h"
#include "app/ui/TCommandActions.h"
#include "app/ui/TMainForm.h"
#include "core/MessageService.h"
#include "core/Procedures.h"
#include "core/TdmSysteem.h"
#include "members/Bewoners.h"
#include "members/Groepen.h"
#include "members/MemberWriter.h"
#include "members/TdmLeden.h"
#include "members/ui/TDatumEdit.h"
#include "members/ui/TLedenBrowse.h"
#include "members/ui/TLedenScherm.h"
#include "tests/app/GuiHelpers.h"
#include "tests/members/MemberTestSupport.h"
#include "tests/support/GuiSession.h"
#include "tests/support/ScratchDatabase.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <functional>

using testsupport::ScratchDatabase;

// Qt Test fixture: each private slot runs as one test, with init before and cleanup after it, and
// each _data slot supplies the rows for the test of the same name.
class TestGuiLedenscherm : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void addMemberAndSeeItInTheList();
    void refusedFieldKeepsFocus_data();
    void refusedFieldKeepsFocus();
    void addressFollowsToCoResidents_data();
    void addressFollowsToCoResidents();
    void assignGroups();
    void historyAndBack();
    void cancelAnEdit();
    void keyboardSaveAndCancel();
    void missingFieldIsNamed();
    void closingWhileEditingAsks();
    void extraFieldsOnTheCard();
    void newMemberChoosesTheMainResident();
    void mandateKeyboard();

private:
    // Holds the running session, the main window and the scripted message service that every test
    // uses; started in init and stopped in cleanup.
    testsupport::GuiSession m_gui;

    // The member database of the running session; seeding, direct updates and checks all go
    // through it, so they see exactly what the card wrote.
    Database& db() { return m_gui.session->systeem().dbleden(); }
    TLedenScherm* openKaart();
    void trigger(const char* command);
    // Inserts a member directly and returns its RECORD_ID, or 0 when the insert fails; a nonzero
    // historie also gives the member a cancellation date.
    qint32 lid(const QString& naam, const QString& postcode, int huisnummer, int historie = 0);
    // Returns null when no card is open, so a lookup made after the card closed yields null rather
    // than a dangling child.
    template <typename T> T* kind(const char* naam)
    {
        TLedenScherm* k = TLedenScherm::instance();
        return k ? k->findChild<T*>(QString::fromLatin1(naam)) : nullptr;
    }
    void typ(const char* veld, const QString& tekst);
    QString dbText(qint32 id, const char* kolom);
};

void TestGuiLedenscherm::init()
{
    m_gui.start();
    // start() reports its own failure through the test, and showing a window for a session that
    // did not come up would only add noise.
    if (QTest::currentTestFailed())
        return;
    // A fixed window size keeps the maximized card and its widgets at the same geometry in every
    // run.
    m_gui.showWindow(QSize(1100, 900));
    // Focus and keyboard checks only work once the main window is the active one.
    QVERIFY(QTest::qWaitForWindowActive(m_gui.window.get()));
}

void TestGuiLedenscherm::cleanup()
{
    // The callback runs before the session is torn down, so an edit left open cannot raise the
    // save question while the windows close.
    m_gui.stop([] {
        // Whatever a test left in edit is thrown away.
        if (TLedenScherm* k = TLedenScherm::instance())
            k->kaart().annuleren();
    });
}

qint32 TestGuiLedenscherm::lid(const QString& naam, const QString& postcode, int huisnummer,
                               int historie)
{
    MemberWriter w(db());
    // Every seeded member starts from the same sample, so only name, address and history differ;
    // members given the same postcode and house number share one address.
    MemberRecord r = voorbeeldlid(naam);
    r.setValue(QStringLiteral("POSTCODE"), postcode);
    r.setValue(QStringLiteral("HUISNUMMER"), huisnummer);
    r.setValue(QStringLiteral("HISTORIE"), historie);
    // The cancellation date is what historyAndBack later empties to make such a member active
    // again.
    if (historie != 0)
        r.setValue(QStringLiteral("OPZEGDATUM"), QDate(2020, 12, 31));
    // A successful insert fills RECORD_ID in r, which is read back below.
    if (!w.insert(r).ok())
        return 0;
    return r.integer(QStringLiteral("RECORD_ID"));
}

QString TestGuiLedenscherm::dbText(qint32 id, const char* kolom)
{
    // Only the id is bound; the column name is pasted into the SQL text.
    auto v = db().selectValue(
        {QStringLiteral("select %1 from LEDEN where RECORD_ID = ?").arg(QString::fromLatin1(kolom)),
         {id}});
    // A failed query yields '?', which no test expects, so the comparison fails and shows it.
    return v.ok() ? v->toString() : QStringLiteral("?");
}

void TestGuiLedenscherm::trigger(const char* command)
{
    // The command is looked up by name in the main window's action registry, the same action a
    // menu click would fire.
    QAction* a = m_gui.window->actions().action(QString::fromLatin1(command));
    QVERIFY2(a, command);
    // Checked before triggering so a failure names the command instead of silently doing nothing.
    QVERIFY2(a->isEnabled(), command);
    a->trigger();
}

TLedenScherm* TestGuiLedenscherm::openKaart()
{
    // What the start told (reminders) is not the card's.
    QCoreApplication::processEvents();
    // Clearing here lets the tests assert that the card itself raised no message.
    m_gui.berichten->clear();
    trigger("actLedenScherm");
    // The card is a single instance reachable through instance(); it stays null when the action
    // did not open it.
    TLedenScherm* k = TLedenScherm::instance();
    if (k) {
        // The card lives in an MDI subwindow; activating and maximizing it gives it the focus and
        // the room its widget checks assume.
        QMdiSubWindow* sub = m_gui.window->childWindow(QStringLiteral("TLedenScherm"));
        m_gui.window->mdiArea()->setActiveSubWindow(sub);
        sub->showMaximized();
    }
    return k;
}

// Clicks into a box (it gets the focus) and types the text in place of what it held.
void TestGuiLedenscherm::typ(const char* veld, const QString& tekst)
{
    // Date boxes are TDatumEdit widgets around a line edit, so a name with no QLineEdit behind it
    // is tried as one of those.
    QLineEdit* e = kind<QLineEdit>(veld);
    if (!e)
        if (auto* d = kind<TDatumEdit>(veld))
            e = d->lineEdit();
    QVERIFY2(e, veld);
    QTest::mouseClick(e, Qt::LeftButton);
    // QTRY because the focus change is delivered through the event loop, and leaving the previous
    // box may run its checks first.
    QTRY_VERIFY2(e->hasFocus(), veld);
    // Select-all plus Delete clears the box by keystroke, so the card sees a change even when the
    // new text is empty.
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Delete);
    QTest::keyClicks(e, tekst);
}

void TestGuiLedenscherm::addMemberAndSeeItInTheList()
{
    TLedenScherm* k = openKaart();
    QVERIFY(k);
    // A fresh card opens in active mode, and its title carries the sort order after the colon.
    QVERIFY(k->windowTitle().startsWith(QStringLiteral("Ledenscherm (Actief) - Vrije volgorde: ")));
    // The card adds its own menus to the main menu bar: 8 entries in active mode, 5 in history
    // mode and 3 once the card is closed.
    QCOMPARE(m_gui.window->menuBar()->actions().size(), 8);
    QTest::mouseClick(kind<QToolButton>("AddSpB"), Qt::LeftButton);
    // toevoegend() is true while a new record is being added; bewerken() is what ends on a
    // successful save, for adding as well as editing.
    QVERIFY(k->kaart().toevoegend());
    QTRY_VERIFY(kind<QLineEdit>("EditGESLACHT")->hasFocus());
    // The first free number is offered.
    QCOMPARE(kind<QLineEdit>("EditLIDNR")->text(), QStringLiteral("1"));
    typ("EditGESLACHT", QStringLiteral("v"));
    typ("EditVLETTERS", QStringLiteral("a.b."));
    typ("EditNAAM", QStringLiteral("de jong"));
    typ("EditSTRAAT", QStringLiteral("dorpsstraat"));
    // The name was left when the street box was clicked, and by then its first letter has been
    // capitalized.
    QCOMPARE(kind<QLineEdit>("EditNAAM")->text(), QStringLiteral("De jong"));
    typ("EditNUMMER", QStringLiteral("7"));
    typ("EditPOSTCODE", QStringLiteral("3701ab"));
    // The postcode is already normalized to four digits, a space and two capitals, and the place
    // filled from it, before the box is left.
    QCOMPARE(kind<QLineEdit>("EditPOSTCODE")->text(), QStringLiteral("3701 AB"));
    QCOMPARE(kind<QLineEdit>("EditPLAATS")->text(), QStringLiteral("ZEIST"));
    typ("EditTELEFOON", QStringLiteral("030-1234567"));
    QTest::mouseClick(kind<QPushButton>("PBOpslaan"), Qt::LeftButton);
    QTRY_VERIFY(!k->kaart().bewerken());
    // Any message here would mean a field was refused; the joined texts show which one.
    QVERIFY2(m_gui.berichten->texts().isEmpty(), qPrintable(m_gui.berichten->texts().join(u'|')));

    // LIDNR 1 was offered as the first free number, so the table holds only this member and no
    // WHERE clause is needed.
    auto row = db().selectFirst({"select LIDNR, NAAM, VOORLETTERS, GESLACHT, STRAAT, POSTCODE, "
                                 "PLAATS, HOOFDBEW, MEDEBEW, GEWIJZIGD from LEDEN"});
    QVERIFY(row.ok() && row->has_value());
    const QSqlRecord& r = **row;
    // LIDNR is stored right-justified in ten characters: '1' becomes nine spaces followed by '1'.
    QCOMPARE(r.value(0).toString(), QStringLiteral("         1"));
    QCOMPARE(r.value(1).toString(), QStringLiteral("De jong"));
    QCOMPARE(r.value(2).toString(), QStringLiteral("A.B."));
    QCOMPARE(r.value(3).toString(), QStringLiteral("V"));
    QCOMPARE(r.value(4).toString(), QStringLiteral("Dorpsstraat"));
    QCOMPARE(r.value(6).toString(), QStringLiteral("ZEIST"));
    // HOOFDBEW -1 and MEDEBEW 0 for a lone member at an address; GEWIJZIGD 10 is the value the
    // tests expect after an insert.
    QCOMPARE(r.value(7).toInt(), -1);
    QCOMPARE(r.value(8).toInt(), 0);
    QCOMPARE(r.value(9).toInt(), 10);
    // The title names the current member as surname, comma, initials.
    QVERIFY(k->windowTitle().contains(QStringLiteral("De jong, A.B.")));

    // The list button opens the browse window over the same members.
    QTest::mouseClick(kind<QToolButton>("LijstSpB"), Qt::LeftButton);
    TLedenBrowse* lijst = TLedenBrowse::instance();
    QVERIFY(lijst);
    QAbstractItemModel* model = lijst->grid()->model();
    QCOMPARE(model->rowCount(), 1);
    QStringList kop;
    QStringList waarden;
    for (int c = 0; c < model->columnCount(); ++c) {
        kop << model->headerData(c, Qt::Horizontal).toString();
        waarden << model->data(model->index(0, c)).toString();
    }
    // Values are matched anywhere in the row, so the check does not depend on the column order
    // after the mark column.
    QCOMPARE(kop.first(), QStringLiteral("Gemerkt"));
    QVERIFY(kop.contains(QStringLiteral("Naam")));
    QVERIFY(waarden.contains(QStringLiteral("De jong")));
    QVERIFY(waarden.contains(QStringLiteral("3701 AB")));
    // The record panel is expected to read '1/1 *' with one member listed.
    QCOMPARE(lijst->findChild<QLabel*>(QStringLiteral("RecNoPanel"))->text(),
             QStringLiteral("1/1 *"));
}

void TestGuiLedenscherm::refusedFieldKeepsFocus_data()
{
    // Each row names a box, the text typed into it and the start of the message the card must give
    // when the box is left.
    QTest::addColumn<QString>("veld");
    QTest::addColumn<QString>("tekst");
    QTest::addColumn<QString>("bericht");
    QTest::newRow("sex") << "EditGESLACHT"
                         << "X"
                         << "Alleen (M)an, (V)rouw of spatie.";
    QTest::newRow("house number") << "EditNUMMER"
                                  << "012"
                                  << "Eerste positie van Huisnummer mag geen 0 zijn.";
    // The birth date box is a TDatumEdit, reached by typ() through its inner line edit.
    QTest::newRow("birth date") << "cxDBDateEdit1"
                                << "01-01-2099"
                                << "Geboortedatum kan niet in de toekomst liggen.";
    // An empty text still counts as a change because typ() deletes the old content by keystroke.
    QTest::newRow("surname emptied") << "EditNAAM"
                                     << ""
                                     << "Naam moet ingevuld worden.";
    QTest::newRow("e-mail") << "EditEMAIL"
                            << "a@b@c"
                            << "Ongeldig emailadres.";
}

void TestGuiLedenscherm::refusedFieldKeepsFocus()
{
    QFETCH(QString, veld);
    QFETCH(QString, tekst);
    QFETCH(QString, bericht);
    // The seeded member's name and sex are compared at the end to show that the refused value was
    // never written.
    const qint32 id = lid(QStringLiteral("Bakker"), QStringLiteral("3701 AB"), 3);
    TLedenScherm* k = openKaart();
    QVERIFY(k);
    QTest::mouseClick(kind<QToolButton>("EditSpB"), Qt::LeftButton);
    QVERIFY(k->kaart().bewerken());
    typ(veld.toLatin1().constData(), tekst);
    // Leaving the box: refused, with the message, and the focus comes back.
    QTest::mouseClick(kind<QLineEdit>("EditTELEFOON"), Qt::LeftButton);
    // QTRY because the check and its message run while the focus moves.
    QTRY_VERIFY(!m_gui.berichten->texts().isEmpty());
    QVERIFY2(m_gui.berichten->lastText().startsWith(bericht),
             qPrintable(m_gui.berichten->lastText()));
    // For a date box the focus may sit on its inner line edit, hence the ancestor check.
    QWidget* box = k->findChild<QWidget*>(veld);
    QTRY_VERIFY(box->hasFocus() || box->isAncestorOf(QApplication::focusWidget()));
    // Saving does not pass the refused value.
    m_gui.berichten->clear();
    QTest::mouseClick(kind<QPushButton>("PBOpslaan"), Qt::LeftButton);
    // The save is refused: the card stays in edit and a message explains why.
    QVERIFY(k->kaart().bewerken());
    QVERIFY(!m_gui.berichten->texts().isEmpty());
    QCOMPARE(dbText(id, "NAAM"), QStringLiteral("Bakker"));
    QCOMPARE(dbText(id, "GESLACHT"), QStringLiteral("M"));
}

void TestGuiLedenscherm::addressFollowsToCoResidents_data()
{
    // alleenStraat changes only the street; otherwise street, number and postcode change, and
    // meeverhuizen is the answer to whether the household moves along.
    QTest::addColumn<bool>("alleenStraat");
    QTest::addColumn<bool>("meeverhuizen");
    // Changing only the street asks nothing and the co-residents follow, so this row has
    // meeverhuizen true.
    QTest::newRow("street only") << true << true;
    QTest::newRow("new postcode, household moves") << false << true;
    QTest::newRow("new postcode, member moves alone") << false << false;
}

void TestGuiLedenscherm::addressFollowsToCoResidents()
{
    QFETCH(bool, alleenStraat);
    QFETCH(bool, meeverhuizen);
    // Three members at the same postcode and house number form one household.
    const qint32 a = lid(QStringLiteral("Aarts"), QStringLiteral("3701 AB"), 12);
    const qint32 b = lid(QStringLiteral("Brouwer"), QStringLiteral("3701 AB"), 12);
    const qint32 c = lid(QStringLiteral("Claassen"), QStringLiteral("3701 AB"), 12);
    // Only a gets a birth date; after all addresses are recomputed, a is main resident and b a
    // co-resident, as checked next.
    QVERIFY(
        db().execute({"update LEDEN set GEBOREN = '1950-01-01' where RECORD_ID = ?", {a}}).ok());
    QVERIFY(members::herberekenalleadressen(db()).ok());
    QCOMPARE(dbText(a, "HOOFDBEW"), QStringLiteral("-1"));
    QCOMPARE(dbText(b, "MEDEBEW"), QStringLiteral("-1"));

    TLedenScherm* k = openKaart();
    QVERIFY(k);
    // Moves the card to member a by RECORD_ID.
    QVERIFY(k->kaart().leden().locate(QStringLiteral("RECORD_ID"), a));
    QTest::mouseClick(kind<QToolButton>("EditSpB"), Qt::LeftButton);
    if (alleenStraat) {
        typ("EditSTRAAT", QStringLiteral("Nieuwe laan"));
    } else {
        typ("EditSTRAAT", QStringLiteral("Stationsweg"));
        typ("EditNUMMER", QStringLiteral("8"));
        typ("EditPOSTCODE", QStringLiteral("1109AA"));
        // Queued before saving, because the save asks whether the household moves along.
        m_gui.berichten->setNextAnswer(meeverhuizen ? MessageService::Answer::Yes
                                                    : MessageService::Answer::No);
    }
    QTest::mouseClick(kind<QPushButton>("PBOpslaan"), Qt::LeftButton);
    QTRY_VERIFY(!k->kaart().bewerken());
    // In the street-only case the card reports that the co-residents were updated as well.
    if (alleenStraat)
        QVERIFY(m_gui.berichten->texts().contains(
            QStringLiteral("De adresgegevens zijn ook bij de medebewoners aangepast")));

    const QString straat =
        alleenStraat ? QStringLiteral("Nieuwe laan") : QStringLiteral("Stationsweg");
    QCOMPARE(dbText(a, "STRAAT"), straat);
    // Kerkstraat is the street the seeded members start with, which b and c keep when a moves
    // alone.
    for (qint32 id : {b, c})
        QCOMPARE(dbText(id, "STRAAT"), meeverhuizen ? straat : QStringLiteral("Kerkstraat"));
    if (meeverhuizen) {
        // One household at the new address: the main resident stays, the others follow.
        QCOMPARE(dbText(a, "HOOFDBEW"), QStringLiteral("-1"));
        for (qint32 id : {a, b, c})
            QCOMPARE(dbText(id, "MEDEBEW"), QStringLiteral("-1"));
        // Followers take a's number and postcode; GEWIJZIGD is expected to be 12 after this
        // follow-up update, against 10 after an insert.
        for (qint32 id : {b, c}) {
            QCOMPARE(dbText(id, "HOOFDBEW"), QStringLiteral("0"));
            QCOMPARE(dbText(id, "NUMMER"), dbText(a, "NUMMER"));
            QCOMPARE(dbText(id, "POSTCODE"), dbText(a, "POSTCODE"));
            QCOMPARE(dbText(id, "GEWIJZIGD"), QStringLiteral("12"));
        }
    } else {
        // The member lives alone now; of the two left behind one is the main resident.
        QCOMPARE(dbText(a, "HOOFDBEW"), QStringLiteral("-1"));
        QCOMPARE(dbText(a, "MEDEBEW"), QStringLiteral("0"));
        // Which of b and c becomes main resident is not fixed, so the sum checks that exactly one
        // is: -1 plus 0 gives -1.
        QCOMPARE(dbText(b, "HOOFDBEW").toInt() + dbText(c, "HOOFDBEW").toInt(), -1);
        QCOMPARE(dbText(b, "MEDEBEW"), QStringLiteral("-1"));
        QCOMPARE(dbText(c, "MEDEBEW"), QStringLiteral("-1"));
    }
    // The card shows the member as stored.
    QCOMPARE(kind<QLineEdit>("EditSTRAAT")->text(), straat);
    // After the save the card stays on a and does not move to another record.
    QCOMPARE(k->kaart().leden().value(QStringLiteral("RECORD_ID")).toInt(), a);
}

void TestGuiLedenscherm::assignGroups()
{
    const qint32 a = lid(QStringLiteral("Aarts"), QStringLiteral("3701 AB"), 12);
    // Two groups, JEUGD and ZAAL, each with a contribution of 2400 cents.
    for (const char* code : {"JEUGD", "ZAAL"}) {
        members::Groep g;
        g.code = QString::fromLatin1(code);
        g.contributie = Money::fromCents(2400);
        QVERIFY(members::groepToevoegen(db(), g).ok());
    }
    TLedenScherm* k = openKaart();
    QVERIFY(k);
    QGroupBox* box = kind<QGroupBox>("GroepenGB");
    QVERIFY(box && box->isVisible());
    // The handler is registered before the click, because that click opens the assignment dialog
    // modally.
    guitest::onNextModal([](QWidget* dlg) {
        QCOMPARE(dlg->windowTitle(), QStringLiteral("Groepstoewijzing"));
        QVERIFY(dlg->findChild<QLabel*>(QStringLiteral("cNaamFT"))
                    ->text()
                    .contains(QStringLiteral("Aarts")));
        auto* grid = dlg->findChild<QTableWidget*>(QStringLiteral("ToewijsGrid"));
        QCOMPARE(grid->rowCount(), 2);
        // Row 1 is ZAAL; the check button marks it, and the row then reports 'Ja' as its
        // accessible text.
        grid->selectRow(1);
        QTest::mouseClick(dlg->findChild<QToolButton*>(QStringLiteral("CheckSpB")), Qt::LeftButton);
        QCOMPARE(grid->item(1, 1)->data(Qt::AccessibleTextRole).toString(), QStringLiteral("Ja"));
        QTest::mouseClick(dlg->findChild<QPushButton*>(QStringLiteral("ToewijsOKPB")),
                          Qt::LeftButton);
    });
    QTest::mouseClick(kind<QPushButton>("GrpWyzigPB"), Qt::LeftButton);
    auto groepen = members::groepenPerLid(db(), a);
    QVERIFY(groepen.ok());
    // Only ZAAL was assigned, so the member has exactly one group.
    QCOMPARE(groepen->size(), 1);
    QCOMPARE(groepen->first().code, QStringLiteral("ZAAL"));
    auto* grid = kind<QTableWidget>("GroepRelGrid");
    QCOMPARE(grid->rowCount(), 1);
    QCOMPARE(grid->item(0, 0)->text(), QStringLiteral("ZAAL"));
    // The group contribution counts in what the card shows.
    QVERIFY(m_gui.session->systeem()
                .systeemvar()
                .write(QStringLiteral("Diversen"), QStringLiteral("GroepenContributie"),
                       QStringLiteral("1"))
                .ok());
    // Moving to the first record makes the card recompute its amount, picking up the setting just
    // written.
    k->eerste();
    // 2400 cents are shown in Dutch notation as 24,00.
    QCOMPARE(kind<QLabel>("toonbedrag")->text(), QStringLiteral("24,00"));
    QCOMPARE(kind<QLabel>("toonbp")->text(), QStringLiteral("per jaar"));
    // Cancelling the window leaves the groups alone.
    guitest::onNextModal([](QWidget* dlg) {
        auto* grid = dlg->findChild<QTableWidget*>(QStringLiteral("ToewijsGrid"));
        // Marks row 0, JEUGD, then cancels, so the database must still hold only ZAAL.
        grid->selectRow(0);
        QTest::mouseClick(dlg->findChild<QToolButton*>(QStringLiteral("CheckSpB")), Qt::LeftButton);
        QTest::mouseClick(dlg->findChild<QPushButton*>(QStringLiteral("ToewijsCancelPK")),
                          Qt::LeftButton);
    });
    QTest::mouseClick(kind<QPushButton>("GrpWyzigPB"), Qt::LeftButton);
    QCOMPARE(members::groepenPerLid(db(), a)->size(), 1);
}

void TestGuiLedenscherm::historyAndBack()
{
    lid(QStringLiteral("Actief"), QStringLiteral("3701 AB"), 1);
    // A second member already in history: historie -1 together with a cancellation date.
    const qint32 oud = lid(QStringLiteral("Vertrokken"), QStringLiteral("3701 AB"), 2, -1);
    TLedenScherm* k = openKaart();
    QVERIFY(k);
    // The card opens in active mode, so only the active member is shown.
    QCOMPARE(kind<QLineEdit>("EditNAAM")->text(), QStringLiteral("Actief"));

    // While editing, the switch asks first; "Annuleren" stays in the edit.
    QTest::mouseClick(kind<QToolButton>("EditSpB"), Qt::LeftButton);
    typ("EditTELEFOON", QStringLiteral("06-1"));
    // Cancel to the save question keeps both the edit and the active view.
    m_gui.berichten->setNextAnswer(MessageService::Answer::Cancel);
    k->wisselHistorie();
    QVERIFY(k->kaart().bewerken());
    QVERIFY(!k->historie());
    // "Nee" throws the typing away and switches.
    m_gui.berichten->setNextAnswer(MessageService::Answer::No);
    // The menu action takes the same question; No discards the typed phone number and switches.
    trigger("actCreateHistorieLedenSchermExecute");
    QVERIFY(k->historie());
    QVERIFY(k->windowTitle().startsWith(QStringLiteral("Ledenscherm (Historie)")));
    QCOMPARE(m_gui.window->menuBar()->actions().size(), 5);
    QCOMPARE(kind<QLineEdit>("EditNAAM")->text(), QStringLiteral("Vertrokken"));
    // Adding is not offered in history mode.
    QVERIFY(!kind<QToolButton>("AddSpB")->isEnabled());
    QVERIFY(kind<QToolButton>("DelSpB")->isEnabled());
    // In history mode the button deletes, and says so.
    QCOMPARE(kind<QToolButton>("DelSpB")->text(), QStringLiteral("Verwijderen"));
    QCOMPARE(kind<QLabel>("toonbc")->text(), QString());

    // Emptying the cancellation date and agreeing makes the member active again.
    QTest::mouseClick(kind<QToolButton>("EditSpB"), Qt::LeftButton);
    // The Yes is queued before the typing, so it answers the reactivation question whichever step
    // raises it.
    m_gui.berichten->setNextAnswer(MessageService::Answer::Yes);
    typ("EditOPZEG_DAT", QString());
    QTest::mouseClick(kind<QPushButton>("PBOpslaan"), Qt::LeftButton);
    QTRY_VERIFY(!k->kaart().bewerken());
    QCOMPARE(dbText(oud, "HISTORIE"), QStringLiteral("0"));
    // Reactivated, the member leaves the history list, which is now empty.
    QCOMPARE(k->kaart().leden().recordCount(), 0);

    trigger("actCreateHistorieLedenSchermExecute");
    QVERIFY(!k->historie());
    QCOMPARE(m_gui.window->menuBar()->actions().size(), 8);
    // Back in active mode both members are listed.
    QCOMPARE(k->kaart().leden().recordCount(), 2);
}

void TestGuiLedenscherm::cancelAnEdit()
{
    const qint32 a = lid(QStringLiteral("Aarts"), QStringLiteral("3701 AB"), 12);
    TLedenScherm* k = openKaart();
    QVERIFY(k);
    QTest::mouseClick(kind<QToolButton>("EditSpB"), Qt::LeftButton);
    // The save button is shown only during an edit.
    QVERIFY(kind<QPushButton>("PBOpslaan")->isVisible());
    // The restore button stays disabled until something has changed.
    QVERIFY(!kind<QPushButton>("PBHerstel")->isEnabled());
    typ("EditNAAM", QStringLiteral("Anders"));
    QTRY_VERIFY(kind<QPushButton>("PBHerstel")->isEnabled());
    // Cancel restores the stored values and makes the boxes read-only again, without any message.
    QTest::mouseClick(kind<QPushButton>("PBCancel"), Qt::LeftButton);
    QVERIFY(!k->kaart().bewerken());
    QVERIFY(!kind<QPushButton>("PBOpslaan")->isVisible());
    QCOMPARE(kind<QLineEdit>("EditNAAM")->text(), QStringLiteral("Aarts"));
    QVERIFY(kind<QLineEdit>("EditNAAM")->isReadOnly());
    QCOMPARE(dbText(a, "NAAM"), QStringLiteral("Aarts"));
    QVERIFY(m_gui.berichten->texts().isEmpty());
    // Saving an unchanged member writes nothing and returns to browsing.
    QTest::mouseClick(kind<QToolButton>("EditSpB"), Qt::LeftButton);
    QTest::mouseClick(kind<QPushButton>("PBOpslaan"), Qt::LeftButton);
    QVERIFY(!k->kaart().bewerken());
    // GEWIJZIGD still at 10 shows that the unchanged save wrote nothing.
    QCOMPARE(dbText(a, "GEWIJZIGD"), QStringLiteral("10"));
}

void TestGuiLedenscherm::keyboardSaveAndCancel()
{
    const qint32 a = lid(QStringLiteral("Aarts"), QStringLiteral("3701 AB"), 12);
    TLedenScherm* k = openKaart();
    QVERIFY(k);
    // In active mode the delete button cancels the membership; in history mode the same button
    // reads 'Verwijderen'.
    QCOMPARE(kind<QToolButton>("DelSpB")->text(), QStringLiteral("Opzeggen"));
    // Esc throws an edit away from within a box.
    QTest::mouseClick(kind<QToolButton>("EditSpB"), Qt::LeftButton);
    typ("EditNAAM", QStringLiteral("Anders"));
    QTest::keyClick(kind<QLineEdit>("EditNAAM"), Qt::Key_Escape);
    QTRY_VERIFY(!k->kaart().bewerken());
    QCOMPARE(kind<QLineEdit>("EditNAAM")->text(), QStringLiteral("Aarts"));
    // Ctrl+S saves what the box with the focus holds.
    QTest::mouseClick(kind<QToolButton>("EditSpB"), Qt::LeftButton);
    typ("EditNAAM", QStringLiteral("bakker"));
    // Ctrl+S is pressed while 'bakker' is still in the focused box, so that pending value must
    // reach the save; it is stored capitalized.
    QTest::keyClick(kind<QLineEdit>("EditNAAM"), Qt::Key_S, Qt::ControlModifier);
    QTRY_VERIFY(!k->kaart().bewerken());
    QVERIFY2(m_gui.berichten->texts().isEmpty(), qPrintable(m_gui.berichten->texts().join(u'|')));
    QCOMPARE(dbText(a, "NAAM"), QStringLiteral("Bakker"));
    // Outside an edit the keys do nothing.
    QTest::keyClick(kind<QLineEdit>("EditNAAM"), Qt::Key_S, Qt::ControlModifier);
    QTest::keyClick(kind<QLineEdit>("EditNAAM"), Qt::Key_Escape);
    QVERIFY(!k->kaart().bewerken());
    QVERIFY(m_gui.berichten->texts().isEmpty());
}

void TestGuiLedenscherm::missingFieldIsNamed()
{
    TLedenScherm* k = openKaart();
    QVERIFY(k);
    QTest::mouseClick(kind<QToolButton>("AddSpB"), Qt::LeftButton);
    QVERIFY(k->kaart().toevoegend());
    // A new member without a name yet has no lone comma in the title.
    QVERIFY2(!k->windowTitle().contains(u','), qPrintable(k->windowTitle()));
    typ("EditGESLACHT", QStringLiteral("v"));
    typ("EditNAAM", QStringLiteral("de jong"));
    // Street and house number are both empty; the required fields are checked in order, street
    // first.
    QTest::mouseClick(kind<QPushButton>("PBOpslaan"), Qt::LeftButton);
    QVERIFY(k->kaart().bewerken());
    // The message names the field that is empty, and the focus goes there.
    QCOMPARE(m_gui.berichten->lastText(), QStringLiteral("Straat moet worden ingevuld."));
    QTRY_VERIFY(kind<QLineEdit>("EditSTRAAT")->hasFocus());
    typ("EditSTRAAT", QStringLiteral("dorpsstraat"));
    m_gui.berichten->clear();
    QTest::mouseClick(kind<QPushButton>("PBOpslaan"), Qt::LeftButton);
    // With the street filled in, the next missing field is the house number.
    QCOMPARE(m_gui.berichten->lastText(), QStringLiteral("Huisnummer moet worden ingevuld."));
    QTRY_VERIFY(kind<QLineEdit>("EditNUMMER")->hasFocus());
    // The refused saves leave the new record still being added.
    QVERIFY(k->kaart().toevoegend());
}

void TestGuiLedenscherm::closingWhileEditingAsks()
{
    const qint32 a = lid(QStringLiteral("Aarts"), QStringLiteral("3701 AB"), 12);
    TLedenScherm* k = openKaart();
    QVERIFY(k);
    QTest::mouseClick(kind<QToolButton>("EditSpB"), Qt::LeftButton);
    typ("EditTELEFOON", QStringLiteral("06-12345678"));
    // Staying keeps the program and the edit.
    m_gui.berichten->setNextAnswer(MessageService::Answer::Cancel);
    // Closing the main window asks about the open edit; Cancel keeps the window, the card and the
    // edit.
    m_gui.window->close();
    QVERIFY(m_gui.window->isVisible());
    QVERIFY(TLedenScherm::instance());
    QVERIFY(k->kaart().bewerken());
    // Saving stores the edit and closes the card.
    m_gui.berichten->setNextAnswer(MessageService::Answer::Yes);
    // Closing only the card's subwindow and answering Yes saves first, then closes.
    QMdiSubWindow* sub = m_gui.window->childWindow(QStringLiteral("TLedenScherm"));
    sub->close();
    // instance() turns null once the card is gone; QTRY because closing finishes through the event
    // loop.
    QTRY_VERIFY(!TLedenScherm::instance());
    QCOMPARE(dbText(a, "TELEFOON"), QStringLiteral("06-12345678"));
    // With the card closed, only 3 menu entries remain.
    QCOMPARE(m_gui.window->menuBar()->actions().size(), 3);
}

void TestGuiLedenscherm::extraFieldsOnTheCard()
{
    const qint32 a = lid(QStringLiteral("Aarts"), QStringLiteral("3701 AB"), 12);
    TLedenScherm* k = openKaart();
    QVERIFY(k);
    // No field shown: no extra-field area.
    QVERIFY(kind<QScrollArea>("sbxEXT")->isHidden());
    // Rows in EXTINST switch extra fields on by name; EXTRA2 and EXTRA9 are made visible here.
    QVERIFY(db().execute({"update EXTINST set \"VeldVisible\" = 1 "
                          "where \"VeldNaam\" in ('EXTRA2', 'EXTRA9')"})
                .ok());
    // The extra area is rebuilt only on request, so the change to EXTINST needs this call.
    k->bouwExtraVelden();
    QVERIFY(!kind<QScrollArea>("sbxEXT")->isHidden());
    QCOMPARE(kind<QLabel>("lblEXTRA2")->text(), QStringLiteral("Extra2"));
    QCOMPARE(kind<QLabel>("lblEXTRA9")->text(), QStringLiteral("Bondslid vanaf"));
    // EXTRA9 gets a date box, and EXTRA1, not made visible, gets no box at all.
    QVERIFY(kind<TDatumEdit>("edtEXTRA9"));
    QVERIFY(!kind<QLineEdit>("edtEXTRA1"));
    // Read-only outside an edit, like the card's own boxes.
    QVERIFY(kind<QLineEdit>("edtEXTRA2")->isReadOnly());
    // Beside each other, the label above its box.
    QVERIFY(kind<TDatumEdit>("edtEXTRA9")->x() > kind<QLineEdit>("edtEXTRA2")->x());
    QVERIFY(kind<QLineEdit>("edtEXTRA2")->y() > kind<QLabel>("lblEXTRA2")->y());

    QTest::mouseClick(kind<QToolButton>("EditSpB"), Qt::LeftButton);
    typ("edtEXTRA2", QStringLiteral("S-12"));
    // Dates are typed day-month-year: 01-02-2020 is stored as 1 February 2020.
    typ("edtEXTRA9", QStringLiteral("01-02-2020"));
    QTest::mouseClick(kind<QPushButton>("PBOpslaan"), Qt::LeftButton);
    QTRY_VERIFY(!k->kaart().bewerken());
    // Extra fields are stored in EXTLEDEN under the member's RECORD_ID.
    auto row = db().selectFirst({"select EXTRA2, EXTRA9 from EXTLEDEN where RECORD_ID = ?", {a}});
    QVERIFY(row.ok() && row->has_value());
    QCOMPARE((**row).value(0).toString(), QStringLiteral("S-12"));
    QCOMPARE((**row).value(1).toDate(), QDate(2020, 2, 1));
}

void TestGuiLedenscherm::newMemberChoosesTheMainResident()
{
    const qint32 a = lid(QStringLiteral("Aarts"), QStringLiteral("3701 AB"), 12);
    // Aarts is alone at Kerkstraat 12, 3701 AB, and is main resident after the recompute.
    QVERIFY(members::herberekenalleadressen(db()).ok());
    TLedenScherm* k = openKaart();
    QVERIFY(k);
    QTest::mouseClick(kind<QToolButton>("AddSpB"), Qt::LeftButton);
    typ("EditNAAM", QStringLiteral("Bos"));
    typ("EditSTRAAT", QStringLiteral("Kerkstraat"));
    typ("EditNUMMER", QStringLiteral("12"));
    typ("EditPOSTCODE", QStringLiteral("3701 AB"));
    // Clicking into the phone box leaves the postcode box, so the postcode is taken before the
    // save.
    typ("EditTELEFOON", QString());
    QStringList keuzes;
    // Saving a new member at an occupied address opens a dialog to choose the main resident:
    // rbLid0 is the current one, rbLid1 the new member.
    guitest::onNextModal([&keuzes](QWidget* dlg) {
        QCOMPARE(dlg->windowTitle(), QStringLiteral("Selectie hoofdbewoner"));
        auto* huidig = dlg->findChild<QRadioButton*>(QStringLiteral("rbLid0"));
        auto* nieuw = dlg->findChild<QRadioButton*>(QStringLiteral("rbLid1"));
        QVERIFY(huidig && nieuw);
        keuzes << huidig->text() << nieuw->text();
        QVERIFY(huidig->isChecked());
        // The radio row is expected at a fixed position and width in the dialog.
        QCOMPARE(nieuw->geometry(), QRect(16, 38, 500, 21));
        nieuw->setChecked(true);
        QTest::mouseClick(dlg->findChild<QPushButton*>(QStringLiteral("OkPB")), Qt::LeftButton);
    });
    QTest::mouseClick(kind<QPushButton>("PBOpslaan"), Qt::LeftButton);
    QTRY_VERIFY(!k->kaart().bewerken());
    QCOMPARE(keuzes.size(), 2);
    QVERIFY(keuzes[0].endsWith(QStringLiteral("  (huidige hoofdbewoner)")));
    QVERIFY(keuzes[1].contains(QStringLiteral("Bos")));
    const qint32 b = k->kaart().leden().value(QStringLiteral("RECORD_ID")).toInt();
    // The chosen member Bos is stored with HOOFDBEW -2, and Aarts drops to 0 and becomes a
    // co-resident.
    QCOMPARE(dbText(b, "HOOFDBEW"), QStringLiteral("-2"));
    QCOMPARE(dbText(a, "HOOFDBEW"), QStringLiteral("0"));
    QCOMPARE(dbText(a, "MEDEBEW"), QStringLiteral("-1"));
    // Both boxes are expected checked for the member now shown, Bos.
    QVERIFY(kind<QCheckBox>("MedebewonersCB")->isChecked());
    QVERIFY(kind<QCheckBox>("HoofdbewonerCB")->isChecked());
}

// The mandate dialog by keyboard: Enter saves once the reference passes, Esc puts back what the
// member had (and ends the card's edit when the dialog began it).
void TestGuiLedenscherm::mandateKeyboard()
{
    const qint32 id = lid(QStringLiteral("Bakker"), QStringLiteral("3701 AB"), 3);
    // Puts the member on direct debit with an existing mandate reference, so the dialog has a
    // value to put back.
    QVERIFY(db().execute({"update LEDEN set BETAALWIJZE = 'I', BGNUMMER = 'NL91ABNA0417164300', "
                          "MANDATE_ID = 'Mndt-oud', SEQUENCE_TP = 'R', DATE_SGN = '2020-01-01' "
                          "where RECORD_ID = ?",
                          {id}}));
    TLedenScherm* k = openKaart();
    QVERIFY(k);
    QVERIFY(!k->kaart().bewerken());
    // Reads the reference the card holds at that moment, whether saved or not.
    const auto mandaat = [k] {
        return k->kaart().leden().value(QStringLiteral("MANDATE_ID")).toString();
    };
    // Each step registers the dialog handler and then clicks the mandate button; the handler
    // focuses and selects the reference box before running the step's keys.
    const auto inDialog = [](const char* stap,
                             const std::function<void(QWidget*, QLineEdit*, QPushButton*)>& act) {
        guitest::onNextModal([stap, act](QWidget* dlg) {
            QVERIFY2(QTest::qWaitForWindowActive(dlg), stap);
            auto* kenmerk = dlg->findChild<QLineEdit*>(QStringLiteral("edtMandateId"));
            auto* opslaan = dlg->findChild<QPushButton*>(QStringLiteral("PBOpslaan"));
            QVERIFY2(kenmerk && opslaan, stap);
            kenmerk->setFocus();
            QTRY_VERIFY2(kenmerk->hasFocus(), stap);
            // With the text selected, the typed keys replace the reference.
            kenmerk->selectAll();
            act(dlg, kenmerk, opslaan);
        });
        QTest::mouseClick(
            TLedenScherm::instance()->findChild<QPushButton*>(QStringLiteral("btnMandaat")),
            Qt::LeftButton);
    };

    inDialog("esc", [](QWidget* dlg, QLineEdit* kenmerk, QPushButton* opslaan) {
        QCOMPARE(opslaan->text(), QStringLiteral("&Opslaan"));
        // Save is the default button, which is what Return presses.
        QVERIFY(opslaan->isDefault());
        QCOMPARE(dlg->findChild<QPushButton*>(QStringLiteral("PBAnnuleren"))->text(),
                 QStringLiteral("&Annuleren"));
        // Leaving the box puts the reference on the card; Esc takes it back.
        QTest::keyClicks(kenmerk, QStringLiteral("Mndt-weg"));
        QTest::keyClick(kenmerk, Qt::Key_Tab);
        QTRY_VERIFY(!kenmerk->hasFocus());
        // Esc is sent to whatever has the focus after Tab, not to the reference box.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    });
    QVERIFY(!k->kaart().bewerken());
    QCOMPARE(mandaat(), QStringLiteral("Mndt-oud"));

    inDialog("enter", [this](QWidget* dlg, QLineEdit* kenmerk, QPushButton* opslaan) {
        // Delete on the selected text empties the reference; Return is then refused with a
        // message, keeps the dialog open and disables save.
        QTest::keyClick(kenmerk, Qt::Key_Delete);
        QTest::keyClick(kenmerk, Qt::Key_Return);
        QVERIFY(dlg->isVisible());
        QCOMPARE(m_gui.berichten->lastText(),
                 QStringLiteral("Het machtigingskenmerk mag niet leeg zijn."));
        QVERIFY(!opslaan->isEnabled());
        QTRY_VERIFY(kenmerk->hasFocus());
        QTest::keyClicks(kenmerk, QStringLiteral("Mndt-nieuw"));
        QTest::keyClick(kenmerk, Qt::Key_Tab);
        // Leaving the box with a non-empty reference enables save again.
        QTRY_VERIFY(opslaan->isEnabled());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    });
    // The dialog started the card's edit and leaves it open for the card's own save.
    QVERIFY(k->kaart().bewerken());
    QCOMPARE(mandaat(), QStringLiteral("Mndt-nieuw"));

    // The card is already in an edit, so Esc puts back 'Mndt-nieuw' and the edit goes on.
    inDialog("esc in edit", [](QWidget*, QLineEdit* kenmerk, QPushButton*) {
        QTest::keyClicks(kenmerk, QStringLiteral("Mndt-weer-weg"));
        QTest::keyClick(kenmerk, Qt::Key_Tab);
        QTRY_VERIFY(!kenmerk->hasFocus());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    });
    QVERIFY(k->kaart().bewerken());
    QCOMPARE(mandaat(), QStringLiteral("Mndt-nieuw"));
}

// Creates the QApplication that the widgets need and runs every test slot.
QTEST_MAIN(TestGuiLedenscherm)
#include "test_gui_ledenscherm.moc"
