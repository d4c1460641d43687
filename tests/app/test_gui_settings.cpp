/*
 * Drives each settings window offscreen through clicks, typing and focus changes, against a fresh
 * scratch database and session that init builds and cleanup tears down. A modal page is handled by
 * registering a callback with guitest::onNextModal before exec, so the callback runs while the
 * page is open; each callback ends by clicking OK. Each test reads back the texts and answers of
 * the scripted message service. It also reads the values that were really stored: the system
 * settings through setting(), the configuration record and the ini file. addInvoice puts one
 * invoice in the books so the basic-settings page sees existing financial data. The helpers in the
 * anonymous namespace find named child widgets and imitate how a user ticks, types into and leaves
 * a field.
 */
#include "GuiHelpers.h"
#include "app/Config.h"
#include "app/Session.h"
#include "app/TdmToegang.h"
#include "app/ui/TBasicSettingsPage.h"
#include "app/ui/TDivInstDlg.h"
#include "app/ui/TMultInstDlg.h"
#include "app/ui/TStandardDlg.h"
#include "app/ui/TUserDlg.h"
#include "app/ui/TfrmAppInstellingen.h"
#include "core/CachedDataset.h"
#include "core/IniFile.h"
#include "core/MessageService.h"
#include "core/TdmSysteem.h"
#include "members/TdmLeden.h"
#include "tests/support/ScratchDatabase.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

using testsupport::ScratchDatabase;

// The settings windows offscreen, driven as a user drives them.
class TestGuiSettings : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void basicSettingsVatOverAnInvoice();
    void basicSettingsReferenceAndBookYear();
    void generalDialogChecks();
    void generalDialogStoresEveryPage();
    void paymentPeriods();
    void memberDefaults();
    void codeTableDialog();
    void applicationSettings();

private:
    QString setting(const char* categorie, const char* veld);
    void addInvoice();

    // Owned per test and released in cleanup in the reverse order of init: the scratch database,
    // the session opened on it, and the message service whose recorded texts and scripted answers
    // every test reads.
    std::unique_ptr<ScratchDatabase> m_db;
    std::unique_ptr<Session> m_session;
    std::unique_ptr<ScriptedMessageService> m_messages;
};

namespace {

// Searches all descendants by object name. A missing widget only logs a warning naming it and
// returns null, so a renamed widget is identified in the log when the test then fails.
template <typename T> T* child(QObject* w, const QString& name)
{
    T* c = w->findChild<T*>(name);
    if (!c)
        qWarning("missing widget %s", qPrintable(name));
    return c;
}

// Focus moves only within the active window.
void activate(QWidget* w)
{
    w->show();
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
}

// A check box or radio button answers a click on its box or text only, not on the empty rest of
// a stretched button: click on the box.
void tick(QAbstractButton* b)
{
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2));
}

void typeInto(QLineEdit* e, const QString& text)
{
    // Focus is set first so a later leave() sees a real focus change out of this box. selectAll
    // makes the typed text replace the old contents instead of being appended to it.
    e->setFocus();
    e->selectAll();
    QTest::keyClicks(e, text);
}

// Leaves a box the way a user does: the focus moves on, and the check runs once it has.
void leave(QLineEdit* e, QWidget* next)
{
    // Focus is put on the box first, so the move to next is a focus-out of this box even if focus
    // was elsewhere. TabFocusReason imitates a user pressing Tab. The second round of event
    // processing handles events queued during the first, before the caller asserts on messages or
    // focus.
    e->setFocus();
    next->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

} // namespace

// REQUIRE_SCRATCH guards on the scratch database before any session is started on it. The session
// starts from the ini that the scratch database writes for itself, so every dialog works on this
// database alone.
void TestGuiSettings::init()
{
    m_db = std::make_unique<ScratchDatabase>();
    REQUIRE_SCRATCH(*m_db);
    m_session = std::make_unique<Session>();
    QVERIFY(m_session->start(m_db->writeIni()));
    m_messages = std::make_unique<ScriptedMessageService>();
}

void TestGuiSettings::cleanup()
{
    m_messages.reset();
    m_session.reset();
    m_db.reset();
}

// Goes through the session's system variables rather than the widgets, so assertions see what a
// dialog actually stored.
QString TestGuiSettings::setting(const char* categorie, const char* veld)
{
    return m_session->systeem().systeemvar().getsysvar(QLatin1String(categorie),
                                                       QLatin1String(veld));
}

// One invoice in the books, whatever columns the invoice table has: its required columns get a
// plain value of their type.
void TestGuiSettings::addInvoice()
{
    // Without a NOTA table, a minimal one is created with only a 14-character key column and one
    // row, which is enough to count as an existing invoice.
    Database& db = m_session->systeem().dbleden();
    if (!db.tableExists(QStringLiteral("NOTA"))) {
        QVERIFY(db.execute({"create table NOTA (NOTA_RECID varchar(14) not null primary key)"}));
        QVERIFY(db.execute({"insert into NOTA (NOTA_RECID) values ('12345ABCDEFGHI')"}));
        return;
    }
    // Lists the columns of NOTA flagged not-null, with their field type, from the RDB$ system
    // tables; trim strips the padding of the fixed-width names.
    auto required =
        db.select({"select trim(r.RDB$FIELD_NAME), f.RDB$FIELD_TYPE from RDB$RELATION_FIELDS r "
                   "join RDB$FIELDS f on f.RDB$FIELD_NAME = r.RDB$FIELD_SOURCE "
                   "where r.RDB$RELATION_NAME = 'NOTA' and r.RDB$NULL_FLAG = 1"});
    QVERIFY(required.ok());
    QStringList columns;
    QVariantList values;
    for (const QSqlRecord& r : *required) {
        // The name is quoted so it is used exactly as stored, case included.
        columns << QStringLiteral("\"%1\"").arg(r.value(0).toString());
        const int type = r.value(1).toInt();
        // Type 12 gets the date 2024-01-01, types 14 and 37 get the text "1", and any other type
        // gets the integer 1.
        if (type == 12)
            values << QDate(2024, 1, 1);
        else if (type == 14 || type == 37)
            values << QStringLiteral("1");
        else
            values << 1;
    }
    // One placeholder per column, bound in the order the columns were listed: three required
    // columns A, B, C give insert into NOTA ("A","B","C") values (?,?,?).
    QVERIFY(db.execute(
        {QStringLiteral("insert into NOTA (%1) values (%2)")
             .arg(columns.join(u','), QStringList(columns.size(), QStringLiteral("?")).join(u',')),
         values}));
}

// Bookkeeping starts on, VAT off, and one invoice exists. The page is then run twice, answering No
// and then Yes to the question asked on OK about the existing financial data.
void TestGuiSettings::basicSettingsVatOverAnInvoice()
{
    tpclsysteemvar& s = m_session->systeem().systeemvar();
    QVERIFY(s.write(QStringLiteral("Basis"), QStringLiteral("Boekhouding"), QStringLiteral("1")));
    QVERIFY(s.write(QStringLiteral("Basis"), QStringLiteral("BTW"), QStringLiteral("0")));
    addInvoice();

    // Counts calls of the reset callback over both runs. The callback refuses with a permission
    // error, so even after Yes the VAT setting stays "0" and only the error text is shown.
    int resets = 0;
    for (const bool agree : {false, true}) {
        m_messages->clear();
        m_messages->setNextAnswer(agree ? MessageService::Answer::Yes : MessageService::Answer::No);
        // A fresh page is built per run on the same settings; its third argument is the reset it
        // calls once the user agrees.
        TBasicSettingsPage page(m_session->systeem().dbleden(), s, [&resets]() -> Result<bool> {
            ++resets;
            return UserError::text(QStringLiteral("Niet op nul gesteld."))
                .as(ErrorKind::Permission);
        });
        guitest::onNextModal([&](QWidget* dlg) {
            QCOMPARE(dlg->windowTitle(), QStringLiteral("Basisinstellingen"));
            activate(dlg);
            auto* btw = child<QCheckBox>(dlg, QStringLiteral("BTWCB"));
            // The VAT box is enabled only because bookkeeping is on.
            QVERIFY(btw->isEnabled());
            tick(btw);
            QVERIFY(btw->isChecked());
            tick(child<QRadioButton>(dlg, QStringLiteral("AlfanumeriekRB")));
            QTest::mouseClick(child<QPushButton>(dlg, QStringLiteral("OkPB")), Qt::LeftButton);
        });
        // exec reports false in both runs, although the member-number kind has been stored.
        QVERIFY(!page.exec());
        QVERIFY(!page.dialog().isVisible());
        const QStringList texts = m_messages->texts();
        // Joined with newlines, so each phrase is searched for across all messages shown in this
        // run.
        QVERIFY(texts.join(u'\n').contains(QStringLiteral("ALFANUMERIEK naar NUMERIEK")));
        QVERIFY(texts.join(u'\n').contains(QStringLiteral("Het systeem bevat al financiële "
                                                          "gegevens")));
        // Neither No nor a refused reset switches VAT on; the member-number kind is stored.
        QCOMPARE(setting("Basis", "BTW"), QStringLiteral("0"));
        // Ticking AlfanumeriekRB stores Lidnummers as "1".
        QCOMPARE(setting("Basis", "Lidnummers"), QStringLiteral("1"));
        QCOMPARE(resets, agree ? 1 : 0);
        if (agree)
            QVERIFY(texts.contains(QStringLiteral("Niet op nul gesteld.")));
        // Put back to "0" so that the second run starts from the same state and triggers the same
        // conversion message again.
        QVERIFY(
            s.write(QStringLiteral("Basis"), QStringLiteral("Lidnummers"), QStringLiteral("0")));
    }

    // Switching bookkeeping off asks for agreement; without it: "NotSaved".
    m_messages->clear();
    m_messages->setNextAnswer(MessageService::Answer::No);
    TBasicSettingsPage page(m_session->systeem().dbleden(), s, [] { return Result<bool>(true); });
    guitest::onNextModal([&](QWidget* dlg) {
        auto* boekhouding = child<QCheckBox>(dlg, QStringLiteral("BoekhoudingCB"));
        tick(boekhouding);
        // Unticking bookkeeping disables the VAT box and the book-year box at once, before OK is
        // clicked.
        QVERIFY(!child<QCheckBox>(dlg, QStringLiteral("BTWCB"))->isEnabled());
        QVERIFY(!child<QLineEdit>(dlg, QStringLiteral("BoekjaarSLE"))->isEnabled());
        QTest::mouseClick(child<QPushButton>(dlg, QStringLiteral("OkPB")), Qt::LeftButton);
    });
    QVERIFY(!page.exec());
    QCOMPARE(m_messages->lastText(), QStringLiteral("De basisinstellingen zijn niet opgeslagen."));
    // Bookkeeping is still "1", so nothing on the page was written after the No.
    QCOMPARE(setting("Basis", "Boekhouding"), QStringLiteral("1"));
}

// A book year of 1999 is refused when the user leaves the box, and focus returns to it; 2025 is
// then accepted. A reference chosen from the list is stored as Kenmerk "1", with the chosen text
// as both KenmerkVeld and KenmerkOms.
void TestGuiSettings::basicSettingsReferenceAndBookYear()
{
    tpclsysteemvar& s = m_session->systeem().systeemvar();
    // The reset callback is not expected to be needed here; it returns false.
    TBasicSettingsPage page(m_session->systeem().dbleden(), s, [] { return Result<bool>(false); });
    guitest::onNextModal([&](QWidget* dlg) {
        activate(dlg);
        auto* year = child<QLineEdit>(dlg, QStringLiteral("BoekjaarSLE"));
        auto* kenmerk = child<QComboBox>(dlg, QStringLiteral("KenmerkCB"));
        // The stored reference is the member number.
        QCOMPARE(kenmerk->currentText(), QStringLiteral("Lidnr."));
        typeInto(year, QStringLiteral("1999"));
        leave(year, kenmerk);
        QCOMPARE(m_messages->lastText(),
                 QStringLiteral("Geef een geldig jaar op voor het huidige boekjaar."));
        // Polled, because focus comes back to the year box only after the check has run through
        // the event loop.
        QTRY_COMPARE(QApplication::focusWidget(), year);
        typeInto(year, QStringLiteral("2025"));
        kenmerk->setCurrentIndex(kenmerk->findText(QStringLiteral("UNIEK NUMMER")));
        QTest::mouseClick(child<QPushButton>(dlg, QStringLiteral("OkPB")), Qt::LeftButton);
    });
    // The result of exec is not checked here; the test asserts only on the stored values.
    page.exec();
    QCOMPARE(setting("Basis", "Boekjaar"), QStringLiteral("2025"));
    QCOMPARE(setting("Basis", "Kenmerk"), QStringLiteral("1"));
    QCOMPARE(setting("Basis", "KenmerkVeld"), QStringLiteral("UNIEK NUMMER"));
    QCOMPARE(setting("Basis", "KenmerkOms"), QStringLiteral("UNIEK NUMMER"));
}

// Each field is checked when the user leaves it for another field. The town is limited to 24
// characters, the association number loses its dash, and the postcode gets a space and upper case.
// One creditor id is refused both on leaving the box and on OK; its lower-case, spaced variant is
// accepted and stored normalised.
void TestGuiSettings::generalDialogChecks()
{
    TDivInstDlg dlg(m_session->systeem(), m_session->config(), TDivInstDlg::Mode::Algemeen);
    activate(&dlg);
    QCOMPARE(dlg.windowTitle(), QStringLiteral("Vereniging"));
    auto* plaats = child<QLineEdit>(&dlg, QStringLiteral("PlaatsSLE"));
    auto* straat = child<QLineEdit>(&dlg, QStringLiteral("StraatSLE"));
    auto* vernr = child<QLineEdit>(&dlg, QStringLiteral("VerenigingsNrSLE"));
    auto* credid = child<QLineEdit>(&dlg, QStringLiteral("credIDSLE"));
    auto* postcode = child<QLineEdit>(&dlg, QStringLiteral("PostcodeSLE"));

    // Exactly 24 characters is accepted without a message; 25 is one too many.
    typeInto(plaats, QString(24, u'a'));
    leave(plaats, straat);
    QVERIFY(m_messages->shown().empty());
    typeInto(plaats, QString(25, u'a'));
    leave(plaats, straat);
    QCOMPARE(m_messages->lastText(), QStringLiteral("De vestigindplaats van de vereniging mag "
                                                    "niet meer dan 24 tekens bevatten"));
    QTRY_COMPARE(QApplication::focusWidget(), plaats);
    // Towards "Annuleren" nothing is checked: the dialog can always be left.
    m_messages->clear();
    plaats->setFocus();
    child<QPushButton>(&dlg, QStringLiteral("CancelPB"))->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    QVERIFY(m_messages->shown().empty());
    // A valid town is put back so that only the creditor id can block OK later.
    typeInto(plaats, QStringLiteral("Zeist"));

    typeInto(vernr, QStringLiteral("12-345"));
    leave(vernr, straat);
    // "12-345" is stored as "12345".
    QCOMPARE(vernr->text(), QStringLiteral("12345"));
    typeInto(postcode, QStringLiteral("3701ab"));
    leave(postcode, straat);
    // "3701ab" becomes "3701 AB".
    QCOMPARE(postcode->text(), QStringLiteral("3701 AB"));

    typeInto(credid, QStringLiteral("NL58ZZZ999999999999"));
    leave(credid, straat);
    QVERIFY(m_messages->lastText().contains(QStringLiteral("Incassant ID NL58ZZZ999999999999 is "
                                                           "ongeldig")));
    // OK refuses it as well, and stores nothing.
    m_messages->clear();
    QTest::mouseClick(child<QPushButton>(&dlg, QStringLiteral("OkPB")), Qt::LeftButton);
    QVERIFY(dlg.isVisible());
    QVERIFY(!m_messages->shown().empty());
    // The association number typed earlier is still not stored: a refused OK writes none of the
    // fields.
    QCOMPARE(setting("Licentie", "VerenigingsNr"), QString());

    typeInto(credid, QStringLiteral("nl57 zzz 999999999999"));
    QTest::mouseClick(child<QPushButton>(&dlg, QStringLiteral("OkPB")), Qt::LeftButton);
    QVERIFY(!dlg.isVisible());
    QCOMPARE(setting("Licentie", "VerenigingsNr"), QStringLiteral("12345"));
    // Typed in lower case with spaces, stored in upper case without them.
    QCOMPARE(setting("Licentie", "credID"), QStringLiteral("NL57ZZZ999999999999"));
    QCOMPARE(setting("Licentie", "Postcode"), QStringLiteral("3701 AB"));
    // The town also goes to the configuration record and Tolvane.ini.
    QCOMPARE(m_session->config().vestigingsPlaats, QStringLiteral("Zeist"));
    // Reads the ini file from disk again instead of relying on the configuration record.
    IniFile ini(m_session->config().iniPath);
    QVERIFY(ini.load());
    QCOMPARE(ini.value(QStringLiteral("Vereniging"), QStringLiteral("VestigingsPlaats")),
             QStringLiteral("Zeist"));
}

// Switching to the second tab changes the window title to that page. An IBAN is refused on leaving
// the box, then a corrected one is accepted and normalised. The other widgets are set directly
// rather than clicked, and one OK then stores the values of every page.
void TestGuiSettings::generalDialogStoresEveryPage()
{
    TDivInstDlg dlg(m_session->systeem(), m_session->config(), TDivInstDlg::Mode::Algemeen);
    activate(&dlg);
    child<QTabWidget>(&dlg, QStringLiteral("PageControl"))->setCurrentIndex(1);
    QCOMPARE(dlg.windowTitle(), QStringLiteral("SEPA-informatie"));
    auto* iban = child<QLineEdit>(&dlg, QStringLiteral("RekNrLicSLE"));
    auto* bic = child<QLineEdit>(&dlg, QStringLiteral("BIC1SLE"));
    typeInto(iban, QStringLiteral("nl91 abna 0417 1643 01"));
    leave(iban, bic);
    QCOMPARE(m_messages->lastText(),
             QStringLiteral("Het rekeningnummer is geen geldig IBAN-nummer."));
    typeInto(iban, QStringLiteral("nl91 abna 0417 1643 00"));
    leave(iban, bic);
    // "nl91 abna 0417 1643 00" is stored as "NL91ABNA0417164300".
    QCOMPARE(iban->text(), QStringLiteral("NL91ABNA0417164300"));
    child<QCheckBox>(&dlg, QStringLiteral("BondsLidCB"))->setChecked(true);
    child<QLineEdit>(&dlg, QStringLiteral("BondsNaamSLE"))->setText(QStringLiteral("KNLTB"));
    child<QCheckBox>(&dlg, QStringLiteral("LijstCB"))->setChecked(true);
    // The radio button is looked up inside the BestandIncRBG group.
    child<QRadioButton>(child<QWidget>(&dlg, QStringLiteral("BestandIncRBG")),
                        QStringLiteral("TestRB"))
        ->setChecked(true);
    QTest::mouseClick(child<QPushButton>(&dlg, QStringLiteral("OkPB")), Qt::LeftButton);
    QVERIFY(!dlg.isVisible());
    QCOMPARE(setting("Licentie", "RekNrLic"), QStringLiteral("NL91ABNA0417164300"));
    QCOMPARE(setting("Diversen", "Lijst"), QStringLiteral("1"));
    // With TestRB checked, TestProductieInc is stored as "0".
    QCOMPARE(setting("Diversen", "TestProductieInc"), QStringLiteral("0"));
    QVERIFY(m_session->config().bondsLid);
    QCOMPARE(m_session->config().bondsNaam, QStringLiteral("KNLTB"));
}

void TestGuiSettings::paymentPeriods()
{
    tpclsysteemvar& s = m_session->systeem().systeemvar();
    {
        TDivInstDlg dlg(m_session->systeem(), m_session->config(),
                        TDivInstDlg::Mode::Betaalperioden);
        activate(&dlg);
        QCOMPARE(dlg.windowTitle(), QStringLiteral("Betaalperioden"));
        auto* letter = child<QLineEdit>(&dlg, QStringLiteral("PeriodeLetterME3"));
        // The letter of the third period is fixed at "K". Typing X shows a message and leaves the
        // text unchanged.
        QCOMPARE(letter->text(), QStringLiteral("K"));
        letter->setFocus();
        QTest::keyClick(letter, Qt::Key_X);
        QCOMPARE(m_messages->lastText(),
                 QStringLiteral("Het is niet mogelijk om de letter van de betaalperiode te "
                                "wijzigen"));
        QCOMPARE(letter->text(), QStringLiteral("K"));
        typeInto(child<QLineEdit>(&dlg, QStringLiteral("PeriodeNaamSLE3")),
                 QStringLiteral("Kwartalen"));
        // Set directly on the spin box; the value 10 is stored as the text "10".
        child<QSpinBox>(&dlg, QStringLiteral("PeriodeAantSpE4"))->setValue(10);
        QTest::mouseClick(child<QPushButton>(&dlg, QStringLiteral("OkPB")), Qt::LeftButton);
        QVERIFY(!dlg.isVisible());
    }
    QCOMPARE(setting("Diversen", "PeriodeNaam3"), QStringLiteral("Kwartalen"));
    QCOMPARE(setting("Diversen", "PeriodeAant4"), QStringLiteral("10"));

    // Two periods with one letter (only the settings table can do that) keep the window open.
    QVERIFY(
        s.write(QStringLiteral("Diversen"), QStringLiteral("PeriodeLetter2"), QStringLiteral("J")));
    m_messages->clear();
    TDivInstDlg dlg(m_session->systeem(), m_session->config(), TDivInstDlg::Mode::Betaalperioden);
    // Only shown, not activated, because this run needs just a click and no focus.
    dlg.show();
    QTest::mouseClick(child<QPushButton>(&dlg, QStringLiteral("OkPB")), Qt::LeftButton);
    QVERIFY(dlg.isVisible());
    QCOMPARE(m_messages->lastText(), QStringLiteral("Er mogen niet dezelfde letters gebruikt "
                                                    "worden voor verschillende periodes."));
}

// The stored payment period "K" shows as Periode3RB, labelled Kwartaal, being checked. Choosing
// Periode4RB stores "M", while the payment method "I", which was not touched, keeps its value.
void TestGuiSettings::memberDefaults()
{
    tpclsysteemvar& s = m_session->systeem().systeemvar();
    QVERIFY(s.write(QStringLiteral("Standaardwaarden"), QStringLiteral("betaalperiode"),
                    QStringLiteral("K")));
    QVERIFY(s.write(QStringLiteral("Standaardwaarden"), QStringLiteral("betaalwijze"),
                    QStringLiteral("I")));
    TStandardDlg dlg(m_session->leden(), s);
    dlg.show();
    QCOMPARE(dlg.windowTitle(), QStringLiteral("Standaardwaarden"));
    auto* kwartaal = child<QRadioButton>(&dlg, QStringLiteral("Periode3RB"));
    QCOMPARE(kwartaal->text(), QStringLiteral("Kwartaal"));
    QVERIFY(kwartaal->isChecked());
    child<QRadioButton>(&dlg, QStringLiteral("Periode4RB"))->setChecked(true);
    QTest::mouseClick(child<QPushButton>(&dlg, QStringLiteral("OkPB")), Qt::LeftButton);
    QCOMPARE(setting("Standaardwaarden", "betaalperiode"), QStringLiteral("M"));
    QCOMPARE(setting("Standaardwaarden", "betaalwijze"), QStringLiteral("I"));
}

// openTables must succeed before the dialog is shown. While not editing, the OK button reads
// "&Sluiten" and closes the dialog; while editing a row it reads "&OK" and posts the row.
void TestGuiSettings::codeTableDialog()
{
    TMultInstDlg dlg(m_session->leden(), TMultInstDlg::Mode::Bedragcodes);
    QVERIFY(dlg.openTables().ok());
    activate(&dlg);
    QCOMPARE(dlg.windowTitle(), QStringLiteral("Bedragcodes"));
    auto* ok = child<QPushButton>(&dlg, QStringLiteral("OkPB"));
    auto* add = child<QPushButton>(&dlg, QStringLiteral("AddPB"));
    auto* edit = child<QPushButton>(&dlg, QStringLiteral("EditPB"));
    auto* code = child<QLineEdit>(&dlg, QStringLiteral("EditBEDRAGCODE"));
    auto* contrib = child<QLineEdit>(&dlg, QStringLiteral("EditCONTRIB"));
    QVERIFY(!edit->isEnabled());
    QCOMPARE(ok->text(), QStringLiteral("&Sluiten"));

    // The same code is added twice on purpose: the first ABC is stored, and the second one
    // exercises the duplicate-key refusal.
    for (const char* c : {"ABC", "ABC"}) {
        QTest::mouseClick(add, Qt::LeftButton);
        QVERIFY(dlg.editing());
        QCOMPARE(ok->text(), QStringLiteral("&OK"));
        QVERIFY(!add->isEnabled());
        // Polled, because focus reaches the code box only after the add has been processed.
        QTRY_COMPARE(QApplication::focusWidget(), code);
        QTest::keyClicks(code, QLatin1String(c));
        // The comma is the decimal sign: "120,5" becomes 12050 cents, checked below.
        typeInto(contrib, QStringLiteral("120,5"));
        QTest::mouseClick(ok, Qt::LeftButton);
    }
    // The second ABC is refused by the key: the row stays in edit with what was typed.
    QCOMPARE(m_messages->lastText(), QStringLiteral("Dit gegeven bestaat al."));
    QVERIFY(dlg.editing());
    QCOMPARE(code->text(), QStringLiteral("ABC"));
    // Escape on the dialog cancels the pending row but does not close the dialog.
    QTest::keyClick(&dlg, Qt::Key_Escape);
    QVERIFY(!dlg.editing());
    QVERIFY(dlg.isVisible());
    CachedDataset& cache = m_session->leden().BedragCode();
    // Only the first ABC reached the cache.
    QCOMPARE(cache.recordCount(), 1);
    QCOMPARE(cache.value(QStringLiteral("CONTRIB")).value<Money>(), Money::fromCents(12050));

    // Delete asks first; No keeps the row.
    m_messages->clear();
    m_messages->setNextAnswer(MessageService::Answer::No);
    QTest::mouseClick(child<QPushButton>(&dlg, QStringLiteral("DelPB")), Qt::LeftButton);
    QVERIFY(m_messages->lastText().startsWith(QStringLiteral("Bij verwijderen wordt")));
    QCOMPARE(cache.recordCount(), 1);
    m_messages->setNextAnswer(MessageService::Answer::Yes);
    QTest::mouseClick(child<QPushButton>(&dlg, QStringLiteral("DelPB")), Qt::LeftButton);
    QCOMPARE(cache.recordCount(), 0);
    // Back out of edit mode, the same button closes the dialog.
    QTest::mouseClick(ok, Qt::LeftButton);
    QVERIFY(!dlg.isVisible());
}

// Finds the DIVERSEN/ZOOMFACTOR row by its category and field columns; the last match wins. A
// value changed in column 3 makes the window ask whether to save it. After a stored change,
// closing the window shows a notice.
void TestGuiSettings::applicationSettings()
{
    TfrmAppInstellingen dlg(m_session->systeem());
    dlg.show();
    QCOMPARE(dlg.windowTitle(), QStringLiteral("Applicatie-instellingen"));
    QTableView* grid = dlg.grid();
    QAbstractItemModel* model = grid->model();
    int row = -1;
    for (int r = 0; r < model->rowCount(); ++r)
        if (model->index(r, 1).data().toString() == u"DIVERSEN" &&
            model->index(r, 2).data().toString() == u"ZOOMFACTOR")
            row = r;
    QVERIFY(row >= 0);
    // The category and field columns have fixed widths of 130 and 170.
    QCOMPARE(grid->columnWidth(1), 130);
    QCOMPARE(grid->columnWidth(2), 170);

    // A changed value asks; No leaves it as it was, Yes stores it.
    m_messages->setNextAnswer(MessageService::Answer::No);
    QVERIFY(model->setData(model->index(row, 3), QStringLiteral("120")));
    // Polled, because the question need not be asked inside setData itself.
    QTRY_VERIFY(!m_messages->shown().empty());
    QCOMPARE(m_messages->lastText(), QStringLiteral("Systeeminstelling gewijzigd, opslaan?"));
    // "100" is the value the scratch database starts with; the No left it in place.
    QCOMPARE(setting("Diversen", "Zoomfactor"), QStringLiteral("100"));
    QVERIFY(!dlg.restartRequired());
    m_messages->clear();
    m_messages->setNextAnswer(MessageService::Answer::Yes);
    QVERIFY(model->setData(model->index(row, 3), QStringLiteral("120")));
    QTRY_VERIFY(!m_messages->shown().empty());
    // Polled until the write lands, because the Yes is handled after setData returns.
    QTRY_COMPARE(setting("Diversen", "Zoomfactor"), QStringLiteral("120"));
    QVERIFY(dlg.restartRequired());

    m_messages->clear();
    // Because restartRequired is set, closing the window shows a notice with the caption
    // Mededeling.
    dlg.close();
    QCOMPARE(m_messages->shown().back().caption, QStringLiteral("Mededeling"));
    QVERIFY(m_messages->lastText().startsWith(QStringLiteral("U heeft de systeeminstellingen")));
}

QTEST_MAIN(TestGuiSettings)
#include "test_gui_settings.moc"
