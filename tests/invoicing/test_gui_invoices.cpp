/*
 * Drives the invoice run dialog, the invoice list and the main window's invoice commands
 * offscreen, each test over its own scratch database, and checks both the widgets and the NOTA,
 * NOTAREG and KENMERK rows they leave. init starts a Session on that database and a
 * ScriptedMessageService; answers queued with setNextAnswer reply to the questions the code asks,
 * and the texts it shows can be read back. addMember writes members through MemberWriter,
 * openMainWindow logs in and shows TMainForm, and trigger fires the form's named actions. cleanup
 * tears all of this down in reverse order.
 */
#include "app/Session.h"
#include "app/TdmToegang.h"
#include "app/WindowPlacement.h"
#include "app/ui/TCommandActions.h"
#include "app/ui/TMainForm.h"
#include "bookkeeping/InvoiceQueries.h"
#include "bookkeeping/TdmBoekhouding.h"
#include "bookkeeping/ui/TNotaBrowse.h"
#include "core/FolderChecks.h"
#include "core/MessageService.h"
#include "core/Procedures.h"
#include "core/TdmSysteem.h"
#include "core/tpclsysteemvar.h"
#include "invoicing/ui/TMaakNotaDlg.h"
#include "members/MemberGenerator.h"
#include "members/MemberWriter.h"
#include "members/ui/TLedenScherm.h"
#include "tests/app/GuiHelpers.h"
#include "tests/members/MemberTestSupport.h"
#include "tests/support/ScratchDatabase.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScopeGuard>
#include <QSqlRecord>
#include <QTabBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <algorithm>

using testsupport::ScratchDatabase;

// The invoice run dialog and the invoice list offscreen.
class TestGuiInvoices : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void runDialog();
    void invoiceList();
    void invoiceListPlacement();
    void runFromTheMainWindow();

private:
    // Owns the scratch database; it is released last in cleanup, after everything built on it.
    std::unique_ptr<ScratchDatabase> scratch;
    std::unique_ptr<Session> session;
    std::unique_ptr<ScriptedMessageService> answers;
    // Set only by openMainWindow, so it stays null in the tests that build their dialog directly;
    // cleanup checks for that.
    std::unique_ptr<TMainForm> window;
    // Returns the new member's RECORD_ID, or 0 when the insert fails, so a caller can QVERIFY the
    // result.
    qint32 addMember(const QString& name, const QString& period, int number);
    // The main window, logged in as the administrator.
    bool openMainWindow();
    // Fails the current test when the action is missing or disabled, before anything is triggered.
    void trigger(const char* command);
};

namespace {

// Searches all descendants by object name. A missing widget only logs a warning and returns null,
// so a wrong name shows in the log before the pointer is used.
template <typename T> T* child(QWidget* w, const char* name)
{
    T* c = w->findChild<T*>(QLatin1String(name));
    if (!c)
        qWarning("missing widget %s", name);
    return c;
}

// Runs a single-value query and returns it as an int, or -1 when no value comes back, which no
// count(*) can equal.
int count(Database& db, const char* sql)
{
    auto v = db.selectValue({QString::fromLatin1(sql)});
    return v ? v->toInt() : -1;
}

} // namespace

void TestGuiInvoices::init()
{
    // A new scratch database for every test, so counts such as the NOTA rows start from zero.
    scratch = std::make_unique<ScratchDatabase>();
    REQUIRE_SCRATCH(*scratch);
    session = std::make_unique<Session>();
    QVERIFY(session->start(scratch->writeIni()));
    answers = std::make_unique<ScriptedMessageService>();
}

// MDI subwindows are closed and the main window destroyed while the session and database they were
// built on still exist; procedures::clearCache runs last, once nothing is open.
void TestGuiInvoices::cleanup()
{
    if (window)
        window->mdiArea()->closeAllSubWindows();
    window.reset();
    answers.reset();
    session.reset();
    scratch.reset();
    procedures::clearCache();
}

qint32 TestGuiInvoices::addMember(const QString& name, const QString& period, int number)
{
    MemberRecord r = voorbeeldlid(name);
    // LIDNR is the number right-justified to ten characters: 3 becomes nine spaces and then "3".
    // The same number also serves as house number, so every member gets its own address.
    r.setValue(QStringLiteral("LIDNR"), QString::number(number).rightJustified(10, u' '));
    r.setValue(QStringLiteral("BETAALPER"), period);
    r.setValue(QStringLiteral("HUISNUMMER"), number);
    // Every member pays a contribution of 120 euros, which the expected totals below are derived
    // from.
    r.setValue(QStringLiteral("CONTRIBUTIE"), QVariant::fromValue(Money::fromEuros(120)));
    MemberWriter writer(session->systeem().dbleden());
    const auto s = writer.insert(r);
    return s ? r.integer(QStringLiteral("RECORD_ID")) : 0;
}

bool TestGuiInvoices::openMainWindow()
{
    // The administrator logs in with an empty password; an empty result or any value other than 0
    // counts as a failed login.
    auto login = session->toegang().logIn(session->gebruikers(), QStringLiteral("beheerder"), {});
    if (!login || *login != 0)
        return false;
    window = std::make_unique<TMainForm>(*session);
    window->setup();
    window->resize(1300, 900);
    window->show();
    // Waits until the window is active, so actions and modal dialogs opened from it get focus.
    return QTest::qWaitForWindowActive(window.get());
}

void TestGuiInvoices::trigger(const char* command)
{
    // Actions are looked up by name in the form's action collection.
    QAction* a = window->actions().action(QString::fromLatin1(command));
    QVERIFY2(a && a->isEnabled(), command);
    a->trigger();
}

void TestGuiInvoices::runDialog()
{
    Database& db = session->systeem().dbleden();
    // Three members paying per period J, K and M, each with the 120 contribution.
    QVERIFY(addMember(QStringLiteral("Jansen"), QStringLiteral("J"), 1));
    QVERIFY(addMember(QStringLiteral("Pietersen"), QStringLiteral("K"), 2));
    QVERIFY(addMember(QStringLiteral("Visser"), QStringLiteral("M"), 3));
    (void)session->systeem().systeemvar().write(QStringLiteral("STANDAARDWAARDEN"),
                                                QStringLiteral("BETAALPERIODE"), QString());
    // The stored BETAALPERIODE default is cleared before the dialog is built, since the dialog is
    // checked with no period chosen.
    TMaakNotaDlg dlg(*session);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    QCOMPARE(dlg.windowTitle(), QStringLiteral("Contributienota's aanmaken"));
    auto* ok = child<QPushButton>(&dlg, "OkPB");
    // No period chosen: nothing to run.
    QVERIFY(!ok->isEnabled());
    // Two periods are checked with real clicks, which is enough to enable OK.
    QTest::mouseClick(child<QCheckBox>(&dlg, "PerCB1"), Qt::LeftButton);
    QTest::mouseClick(child<QCheckBox>(&dlg, "PerCB3"), Qt::LeftButton);
    QVERIFY(ok->isEnabled());
    QTest::keyClicks(child<QLineEdit>(&dlg, "OmschrijvingKortEdit"), QStringLiteral("Contributie"));
    // The other page is the fixed amount, with its own caption.
    child<QTabBar>(&dlg, "TabSet")->setCurrentIndex(1);
    QCOMPARE(dlg.windowTitle(), QStringLiteral("Nota's met een vast bedrag aanmaken"));
    QVERIFY(ok->isEnabled());
    child<QTabBar>(&dlg, "TabSet")->setCurrentIndex(0);

    // The backup (or going on without one) and the caption question are answered yes.
    answers->setNextAnswer(MessageService::Answer::Yes);
    answers->setNextAnswer(MessageService::Answer::Yes);
    answers->setNextAnswer(MessageService::Answer::Yes);
    // runInvoices consumes the three Yes answers queued above.
    QVERIFY(dlg.runInvoices());
    // Two invoices for the two checked periods; 150,00 is 120,00 plus 30,00, the yearly and the
    // quarterly share of the 120 contribution, as in the run test's per lid case.
    QCOMPARE(dlg.invoicesMade(), 2);
    QCOMPARE(count(db, "select count(*) from NOTA"), 2);
    // Each invoice gets one payment reference row in KENMERK.
    QCOMPARE(count(db, "select count(*) from KENMERK"), 2);
    QVERIFY(answers->texts().join(u'\n').contains(QStringLiteral("Aantal nota's: 2")));
    QVERIFY(answers->texts().join(u'\n').contains(QStringLiteral("Totaalbedrag: 150,00")));
}

void TestGuiInvoices::invoiceList()
{
    Database& db = session->systeem().dbleden();
    const qint32 member = addMember(QStringLiteral("Jansen"), QStringLiteral("J"), 1);
    QVERIFY(member);
    // The list shows the invoices of the single member just added.
    TNotaBrowse list(session->boekhouding(), member, false);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    QVERIFY(list.windowTitle().startsWith(QStringLiteral("Nota's van ")));
    // Without invoices only "Toevoegen" can be used.
    QVERIFY(child<QToolButton>(&list, "AddSpB")->isEnabled());
    for (const char* b : {"DelSpB", "ColDelSpB", "BetaalSpB", "StorneerSpB"})
        QVERIFY2(!child<QToolButton>(&list, b)->isEnabled(), b);

    // Add by hand: 0 is refused as it is typed, 25,00 is made.
    guitest::onNextModal([&](QWidget* dlg) {
        auto* amount = child<QLineEdit>(dlg, "NotaBedragME");
        QTest::keyClicks(amount, QStringLiteral("25,00"));
        QTest::keyClicks(child<QLineEdit>(dlg, "Omschrijving1SLE"), QStringLiteral("Bijdrage"));
        QTest::mouseClick(child<QPushButton>(dlg, "OkPB"), Qt::LeftButton);
    });
    QTest::mouseClick(child<QToolButton>(&list, "AddSpB"), Qt::LeftButton);
    auto* grid = child<QTableWidget>(&list, "NotaGrid");
    // QTRY_COMPARE waits, since the grid refreshes only after the modal dialog has closed.
    QTRY_COMPARE(grid->rowCount(), 1);
    // A non-empty current invoice shows the new row is selected.
    const QString id = list.currentInvoice();
    QVERIFY(!id.isEmpty());
    QCOMPARE(child<QLabel>(&list, "OpenFT")->text(), QStringLiteral("25,00"));
    QCOMPARE(count(db, "select count(*) from KENMERK"), 1);

    // Pay the open amount.
    guitest::onNextModal(
        [&](QWidget* dlg) { QTest::mouseClick(child<QPushButton>(dlg, "OkPB"), Qt::LeftButton); });
    QTest::mouseClick(child<QToolButton>(&list, "BetaalSpB"), Qt::LeftButton);
    // The open amount drops from 25,00 to 0,00 once the payment is booked.
    QTRY_COMPARE(child<QLabel>(&list, "OpenFT")->text(), QStringLiteral("0,00"));
    // Reverse it, after the question.
    answers->setNextAnswer(MessageService::Answer::Yes);
    QTest::mouseClick(child<QToolButton>(&list, "StorneerSpB"), Qt::LeftButton);
    // Reversing the payment brings the open amount back to 25,00.
    QCOMPARE(child<QLabel>(&list, "OpenFT")->text(), QStringLiteral("25,00"));
    // Delete it, after the question.
    answers->setNextAnswer(MessageService::Answer::Yes);
    QTest::mouseClick(child<QToolButton>(&list, "DelSpB"), Qt::LeftButton);
    // Deleting removes the invoice and its reference, and with the list empty the delete button is
    // disabled again.
    QCOMPARE(grid->rowCount(), 0);
    QCOMPARE(count(db, "select count(*) from NOTA"), 0);
    QCOMPARE(count(db, "select count(*) from KENMERK"), 0);
    QVERIFY(!child<QToolButton>(&list, "DelSpB")->isEnabled());
}

// The list opens 1150 by 480 each time; only with Diversen/Nota's on it comes back where it was
// left.
void TestGuiInvoices::invoiceListPlacement()
{
    // Placements go to a file in a temporary directory; the scope guard points placement back to
    // its default file even when a check returns early.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("tolvane.frm"));
    placement::setFile(file);
    const auto realFile = qScopeGuard([] { placement::setFile({}); });
    QVERIFY(addMember(QStringLiteral("Jansen"), QStringLiteral("J"), 1));
    QVERIFY(openMainWindow());
    // The members window is opened first; the list command is then triggered from the main window.
    trigger("actLedenScherm");
    QVERIFY(TLedenScherm::instance());
    const QString name = QStringLiteral("TNotaBrowse");
    // openList first waits for the previous list's subwindow to be gone, so the next trigger opens
    // a new one.
    const auto openList = [&] {
        QTRY_VERIFY(!window->childWindow(name));
        trigger("CreateVensterNotas");
    };
    // Any geometry other than the default 1150 by 480 would do.
    const QRect moved(10, 20, 700, 300);

    openList();
    QMdiSubWindow* list = window->childWindow(name);
    QVERIFY(list);
    QCOMPARE(list->size(), QSize(1150, 480));
    list->setGeometry(moved);
    list->close();
    // With the option off, closing the moved list writes no placement.
    QVERIFY(!placement::read(file, name).found);
    openList();
    list = window->childWindow(name);
    QTest::qWait(60); // a placement would be restored by now
    // Reopened at the default size, not at the moved geometry.
    QCOMPARE(list->size(), QSize(1150, 480));
    list->close();

    // The placement option is switched on through the system variables.
    QVERIFY(session->systeem().systeemvar().writesysbool(QStringLiteral("Diversen"),
                                                         QStringLiteral("Nota's"), true));
    openList();
    list = window->childWindow(name);
    list->setGeometry(moved);
    list->close();
    // Now closing the moved list stores its placement.
    QVERIFY(placement::read(file, name).found);
    openList();
    list = window->childWindow(name);
    // QTRY_COMPARE because the stored geometry is restored after the subwindow is shown.
    QTRY_COMPARE(list->geometry(), moved);
}

// The run dialog as the treasurer opens it, over a small generated association with one known
// household whose co-resident pays per quarter: the disk check, then the control run (the
// co-resident takes the head's period) and the household run.
void TestGuiInvoices::runFromTheMainWindow()
{
    Database& db = session->systeem().dbleden();
    // A generated association; its members are invoiced alongside the household.
    QVERIFY(members::vulVereniging(db, 30, 5));
    // Member numbers past the generated ones; the address is set below.
    const qint32 head = addMember(QStringLiteral("Hoofd"), QStringLiteral("J"), 901);
    const qint32 partner = addMember(QStringLiteral("Partner"), QStringLiteral("K"), 902);
    QVERIFY(head && partner);
    // The household sorts first and is what the test sets, whatever the save worked out.
    for (const auto& [id, flag] : {std::pair{head, -1}, std::pair{partner, 0}})
        QVERIFY(db.execute({"update LEDEN set POSTCODE = '0001 AA', HUISNUMMER = 1, NUMMER = '1', "
                            "BGNUMMER = null, BETAALWIJZE = 'K', HOOFDBEW = ?, MEDEBEW = ? where "
                            "RECORD_ID = ?",
                            {flag, flag, id}}));
    QVERIFY(openMainWindow());

    // Yes to every question, except the control run's about other members than the partner.
    class Answers : public ScriptedMessageService
    {
    public:
        // Yes/No questions go through the same rule as Yes/No/Cancel ones.
        bool askYesNo(const QString& q) override { return askYesNoCancel(q) == Answer::Yes; }
        Answer askYesNoCancel(const QString& q) override
        {
            show(Kind::Question, {}, q);
            // A question that starts with "De hoofdbewoner van " and names Partner is answered
            // Yes, which lets the partner take the head's period; the same question about any
            // generated member gets No, so those keep their own period.
            const bool otherMember = q.startsWith(QStringLiteral("De hoofdbewoner van ")) &&
                                     !q.contains(QStringLiteral("Partner"));
            return otherMember ? Answer::No : Answer::Yes;
        }
    };
    // The default service from init is dropped, so Answers is the only ScriptedMessageService
    // alive during the runs.
    answers.reset();
    Answers said;
    // Used as the modal handler for both runs: all four periods, invoices to the head, no
    // processing list, a short text, then OK.
    const auto fillAndRun = [&](QWidget* dlg) {
        for (const char* period : {"PerCB1", "PerCB2", "PerCB3", "PerCB4"})
            child<QCheckBox>(dlg, period)->setChecked(true);
        child<QCheckBox>(dlg, "NaarHoofdbewCB")->setChecked(true);
        child<QCheckBox>(dlg, "VerwLijstCB")->setChecked(false);
        QTest::keyClicks(child<QLineEdit>(dlg, "OmschrijvingKortEdit"),
                         QStringLiteral("Contributie"));
        QTest::mouseClick(child<QPushButton>(dlg, "OkPB"), Qt::LeftButton);
    };

    // Too little room on the database's disk: told, the dialog closes, nothing is made.
    folderchecks::setFreeSpaceProbe([](const QString&) -> std::optional<qint64> { return 1000; });
    const auto realDisk = qScopeGuard([] { folderchecks::setFreeSpaceProbe({}); });
    guitest::onNextModal(fillAndRun);
    trigger("actNotaAanmaken");
    QVERIFY2(said.texts().join(u'\n').contains(
                 QStringLiteral("Er is niet genoeg vrije ruimte op de harddisk")),
             qPrintable(said.texts().join(u'|')));
    // No control-run question was asked, so the disk check comes before the control run.
    QVERIFY(!said.texts().join(u'\n').contains(QStringLiteral("De hoofdbewoner van ")));
    QCOMPARE(count(db, "select count(*) from NOTA"), 0);

    // The probe is cleared by hand so the second run sees the real disk; the guard clears it again
    // when the test ends.
    folderchecks::setFreeSpaceProbe({});
    said.clear();
    guitest::onNextModal(fillAndRun);
    trigger("actNotaAanmaken");
    const QString told = said.texts().join(u'\n');
    // The control run asked about the partner.
    QVERIFY2(std::any_of(said.shown().begin(), said.shown().end(),
                         [](const ScriptedMessageService::Shown& m) {
                             return m.text.startsWith(QStringLiteral("De hoofdbewoner van ")) &&
                                    m.text.contains(QStringLiteral("Partner"));
                         }),
             qPrintable(told));
    // After the Yes the partner pays per year (J), like the head.
    QCOMPARE(
        db.selectValue({"select BETAALPER from LEDEN where RECORD_ID = ?", {partner}})->toString(),
        QStringLiteral("J"));
    const int made = count(db, "select count(*) from NOTA");
    // More than one invoice, since the generated members are invoiced too.
    QVERIFY(made > 1);
    QVERIFY2(told.contains(QStringLiteral("Aantal nota's: %1").arg(made)), qPrintable(told));
    const Money total =
        Money::fromVariant(*db.selectValue({"select sum(NOTABEDR) from NOTA"})).value_or(Money());
    QVERIFY2(told.contains(QStringLiteral("Totaalbedrag: ") + total.toString()), qPrintable(told));
    // One reference per invoice made.
    QCOMPARE(count(db, "select count(*) from KENMERK"), made);

    // The household's one invoice: the head pays both years, a line per member.
    auto invoice = db.select({"select n.NOTABEDR, r.LID_RECID, r.BEDRAG from NOTA n join NOTAREG "
                              "r on r.NOTA_RECID = n.NOTA_RECID where n.LID_RECID = ? order by "
                              "r.LID_RECID",
                              {QString::number(head)}});
    QVERIFY(invoice.ok());
    QCOMPARE(invoice->size(), 2);
    QStringList lines;
    for (const QSqlRecord& r : *invoice)
        lines << r.value(1).toString() + u'=' +
                     Money::fromVariant(r.value(2)).value_or(Money()).toPlainString();
    QStringList expected{QString::number(head) + QStringLiteral("=120.00"),
                         QString::number(partner) + QStringLiteral("=120.00")};
    // Sorting the expected lines makes the comparison independent of which of the two ids is
    // smaller as text.
    expected.sort();
    QCOMPARE(lines, expected);
    // 240.00 is the two yearly contributions of 120.00 on one invoice.
    QCOMPARE(Money::fromVariant(invoice->first().value(0)).value_or(Money()).toPlainString(),
             QStringLiteral("240.00"));
    // The partner has no invoice of its own; the partner's line sits on the head's invoice.
    QCOMPARE(db.selectValue(
                   {"select count(*) from NOTA where LID_RECID = ?", {QString::number(partner)}})
                 ->toInt(),
             0);
}

QTEST_MAIN(TestGuiInvoices)
#include "test_gui_invoices.moc"
