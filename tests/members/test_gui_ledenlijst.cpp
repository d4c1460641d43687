/*
 * Drives the member list window TLedenBrowse and its dialogs (column settings, free order and
 * group management) against a scratch database. Each test checks both what the widgets show and
 * what ends up in the database or the settings. The ScriptedMessageService made in init supplies
 * the answers and file paths the tests script and records the last message text; cleanup releases
 * it before the fixture, then clears the procedures cache. Buttons are found by object name and
 * clicked with QTest, so the tests depend on those names.
 */
#include "MemberTestSupport.h"

#include "core/Procedures.h"
#include "members/Groepen.h"
#include "members/MemberWriter.h"
#include "members/Zoekframe.h"
#include "members/ui/TGroepenDlg.h"
#include "members/ui/TInstColumns.h"
#include "members/ui/TKiesVolgordeDlg.h"
#include "members/ui/TLedenBrowse.h"
#include "members/ui/TfraFind.h"
#include "spreadsheet/XlsReader.h"
#include "tests/app/GuiHelpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>

class TestGuiLedenlijst : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void markingAndInvalidIban();
    void exportWritesWhatTheListShows();
    void untickedColumnLeavesTheOpenList();
    void standardForTheExport();
    void freeOrder();
    void keepingGroups();

private:
    std::unique_ptr<MemberFixture> f;
    std::unique_ptr<ScriptedMessageService> answers;
    qint32 lid(const QString& naam, const QString& iban = {});
};

void TestGuiLedenlijst::init()
{
    f = std::make_unique<MemberFixture>();
    REQUIRE_SCRATCH(f->scratch);
    QVERIFY(f->open().ok());
    answers = std::make_unique<ScriptedMessageService>();
}

void TestGuiLedenlijst::cleanup()
{
    answers.reset();
    f.reset();
    procedures::clearCache();
}

// The IBAN goes into BGNUMMER; the default empty string gives a member without one, as with
// Claassen.
qint32 TestGuiLedenlijst::lid(const QString& naam, const QString& iban)
{
    MemberWriter w(f->db);
    MemberRecord r = voorbeeldlid(naam);
    r.setValue(QStringLiteral("BGNUMMER"), iban);
    if (!w.insert(r).ok())
        return 0;
    return r.integer(QStringLiteral("RECORD_ID"));
}

void TestGuiLedenlijst::markingAndInvalidIban()
{
    lid(QStringLiteral("Aarts"), QStringLiteral("NL91ABNA0417164300"));
    const qint32 b = lid(QStringLiteral("Bakker"), QStringLiteral("NL00FOUT123"));
    lid(QStringLiteral("Claassen"));
    // The IBAN is a column of the list here.
    QVERIFY(
        f->db.execute({"update INSTELKOLOM set OPLIJST = -1 where VELDNAAM = 'BGNUMMER'"}).ok());
    TLedenBrowse lijst(*f->dm, *f->settings);
    lijst.show();
    QVERIFY(QTest::qWaitForWindowExposed(&lijst));
    QTableView* grid = lijst.grid();
    QAbstractItemModel* m = grid->model();
    QCOMPARE(m->rowCount(), 3);
    // The grid has one column more than kolommen because column 0 holds the mark, as the
    // AccessibleTextRole check below reads. If BGNUMMER is at index 2 of kolommen, its grid column
    // is 3.
    const int iban = int(lijst.kolommen().indexOf(QStringLiteral("BGNUMMER"))) + 1;
    QVERIFY(iban > 0);
    // Finds a member's row by scanning every cell for the name, so it does not depend on the sort
    // order; it returns -1 when the name is absent.
    const auto rij = [m](const QString& naam) {
        for (int r = 0; r < m->rowCount(); ++r)
            for (int c = 0; c < m->columnCount(); ++c)
                if (m->data(m->index(r, c)).toString() == naam)
                    return r;
        return -1;
    };
    // The invalid IBAN is shown with a red background and bold text. A valid IBAN and an empty one
    // both give no background value at all.
    QCOMPARE(
        m->data(m->index(rij(QStringLiteral("Bakker")), iban), Qt::BackgroundRole).value<QColor>(),
        QColor(Qt::red));
    QVERIFY(
        m->data(m->index(rij(QStringLiteral("Bakker")), iban), Qt::FontRole).value<QFont>().bold());
    QVERIFY(!m->data(m->index(rij(QStringLiteral("Aarts")), iban), Qt::BackgroundRole).isValid());
    QVERIFY(
        !m->data(m->index(rij(QStringLiteral("Claassen")), iban), Qt::BackgroundRole).isValid());

    // A double click marks and stores at once; the mark column shows it.
    const QModelIndex cel = m->index(rij(QStringLiteral("Bakker")), 1);
    // Emits the view's signal directly instead of simulating a mouse double click. GEMERKT then
    // reads -1, which is how a marked member is stored.
    emit grid->doubleClicked(cel);
    auto v = f->db.selectValue({"select GEMERKT from LEDEN where RECORD_ID = ?", {b}});
    QCOMPARE(v->toInt(), -1);
    QCOMPARE(m->data(m->index(rij(QStringLiteral("Bakker")), 0), Qt::AccessibleTextRole).toString(),
             QStringLiteral("Gemerkt"));
    // The mark tool button turns Bakker's mark back to 0 in the database.
    QTest::mouseClick(lijst.findChild<QToolButton*>(QStringLiteral("MerkSpB")), Qt::LeftButton);
    v = f->db.selectValue({"select GEMERKT from LEDEN where RECORD_ID = ?", {b}});
    QCOMPARE(v->toInt(), 0);
    // The label is hidden because the list holds members.
    QCOMPARE(lijst.findChild<QLabel*>(QStringLiteral("GeenLedenFT"))->isVisible(), false);
}

void TestGuiLedenlijst::exportWritesWhatTheListShows()
{
    lid(QStringLiteral("Zwart"));
    lid(QStringLiteral("Aarts"));
    TLedenBrowse lijst(*f->dm, *f->settings);
    lijst.show();
    // Zwart was inserted first, but the export has Aarts in row 1, so the export follows the
    // list's order for this combo entry, not the insertion order.
    lijst.zoekframe()->cmbFieldName()->setCurrentIndex(0);
    const QString pad = f->scratch.folder() + QStringLiteral("/lijst.xls");
    // The next path request, from the export's save choice, receives this scratch file.
    answers->setNextPath(pad);
    QTest::mouseClick(lijst.findChild<QToolButton*>(QStringLiteral("ExportSpB")), Qt::LeftButton);
    auto book = XlsReader::read(pad);
    QVERIFY2(book.ok(), qPrintable(book.ok() ? QString() : book.error().messageId));
    const XlsSheet& sheet = book->sheets.first();
    // Row 0 holds the column captions, so lastRow 2 means the header plus two members. lastColumn
    // + 1 equals the size of kolommen, so the export leaves out the grid's mark column.
    QCOMPARE(sheet.value(0, 0).toString(), QStringLiteral("Lidnr."));
    QCOMPARE(sheet.lastRow(), 2);
    const int naam = int(lijst.kolommen().indexOf(QStringLiteral("NAAM")));
    QCOMPARE(sheet.value(1, naam).toString(), QStringLiteral("Aarts"));
    QCOMPARE(sheet.value(2, naam).toString(), QStringLiteral("Zwart"));
    QCOMPARE(sheet.lastColumn() + 1, lijst.kolommen().size());
}

void TestGuiLedenlijst::untickedColumnLeavesTheOpenList()
{
    lid(QStringLiteral("Aarts"));
    TLedenBrowse lijst(*f->dm, *f->settings);
    lijst.show();
    QVERIFY(lijst.kolommen().contains(QStringLiteral("GEBOREN")));
    // Opens the column settings for the list. The title comes from the second init argument,
    // column 1 is captioned "OpLijst", and column 0 is 330 wide.
    TInstColumns dlg(f->db);
    QVERIFY(dlg.init(members::KolomGebruik::Lijst,
                     QStringLiteral("Instellen kolommen in lijstscherm..."))
                .ok());
    QCOMPARE(dlg.windowTitle(), QStringLiteral("Instellen kolommen in lijstscherm..."));
    QCOMPARE(dlg.grid()->model()->headerData(1, Qt::Horizontal).toString(),
             QStringLiteral("OpLijst"));
    QCOMPARE(dlg.grid()->columnWidth(0), 330);
    int rij = -1;
    for (int r = 0; r < dlg.grid()->model()->rowCount(); ++r)
        if (dlg.grid()->model()->data(dlg.grid()->model()->index(r, 0)).toString() == u"Geb. datum")
            rij = r;
    QVERIFY(rij >= 0);
    dlg.show();
    dlg.grid()->selectRow(rij);
    // The Up button is enabled while the selected column is ticked and disabled once OpLijstSpB
    // unticks it.
    QVERIFY(dlg.findChild<QToolButton*>(QStringLiteral("UpSpB"))->isEnabled());
    QTest::mouseClick(dlg.findChild<QToolButton*>(QStringLiteral("OpLijstSpB")), Qt::LeftButton);
    QVERIFY(!dlg.findChild<QToolButton*>(QStringLiteral("UpSpB"))->isEnabled());
    // OK applies the change to the list that is already open. GEBOREN leaves kolommen, and the
    // grid still has exactly one extra column for the mark.
    QTest::mouseClick(dlg.findChild<QPushButton*>(QStringLiteral("OkPB")), Qt::LeftButton);
    QVERIFY(!lijst.kolommen().contains(QStringLiteral("GEBOREN")));
    QCOMPARE(lijst.grid()->model()->columnCount(), lijst.kolommen().size() + 1);
}

void TestGuiLedenlijst::standardForTheExport()
{
    TInstColumns dlg(f->db);
    // With the Export usage, column 1 is captioned "Pers", and neither the Up button nor the
    // Standaard button is shown.
    QVERIFY(dlg.init(members::KolomGebruik::Export, QString()).ok());
    dlg.show();
    // The export has no order of its own and no standard button.
    QVERIFY(!dlg.findChild<QToolButton*>(QStringLiteral("UpSpB"))->isVisible());
    QVERIFY(!dlg.findChild<QPushButton*>(QStringLiteral("StandaardPB"))->isVisible());
    QCOMPARE(dlg.grid()->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Pers"));
    // "Standaard" in the list settings asks first.
    TInstColumns lijst(f->db);
    QVERIFY(lijst.init(members::KolomGebruik::Lijst, QString()).ok());
    lijst.show();
    // The record key is never offered; a field outside the standard set is.
    int buiten = -1;
    const QStringList standaard =
        members::KolomInstellingen::standaardset(members::KolomGebruik::Lijst);
    // Walks every settings row to confirm RECORD_ID never appears, and takes the first field
    // outside the standard set. That field starts unticked and is ticked by the click below.
    for (int i = 0; i < lijst.instellingen().aantal(); ++i) {
        const QString veld = lijst.instellingen().rij(i).veldnaam;
        QVERIFY(veld != u"RECORD_ID");
        if (buiten < 0 && !standaard.contains(veld))
            buiten = i;
    }
    QVERIFY(buiten >= 0);
    lijst.grid()->selectRow(buiten);
    QVERIFY(!lijst.instellingen().aan(buiten));
    QTest::mouseClick(lijst.findChild<QToolButton*>(QStringLiteral("OpLijstSpB")), Qt::LeftButton);
    QVERIFY(lijst.instellingen().aan(buiten));
    // Answering No leaves the ticked field as it is; answering Yes restores the standard set and
    // unticks it again.
    answers->setNextAnswer(MessageService::Answer::No);
    QTest::mouseClick(lijst.findChild<QPushButton*>(QStringLiteral("StandaardPB")), Qt::LeftButton);
    QCOMPARE(answers->lastText(), QStringLiteral("Wilt u de standaardwaarden herstellen?"));
    QVERIFY(lijst.instellingen().aan(buiten));
    answers->setNextAnswer(MessageService::Answer::Yes);
    QTest::mouseClick(lijst.findChild<QPushButton*>(QStringLiteral("StandaardPB")), Qt::LeftButton);
    QVERIFY(!lijst.instellingen().aan(buiten));
}

void TestGuiLedenlijst::freeOrder()
{
    // The stored order "PLAATS" is what the dialog shows, under the caption "Plaats".
    QVERIFY(f->settings
                ->write(QStringLiteral("Index"), QStringLiteral("IndexVelden"),
                        QStringLiteral("PLAATS"))
                .ok());
    // MutatieLeden is opened and its fields handed to the finder before the dialog is built.
    QVERIFY(f->dm->openMutatieLeden().ok());
    f->dm->ledenzoeker().addLedenvelden(&f->dm->MutatieLeden());
    TKiesVolgordeDlg dlg(*f->dm, *f->settings);
    dlg.show();
    QCOMPARE(dlg.windowTitle(), QStringLiteral("Vrije volgorde"));
    QListWidget* volgorde = dlg.volgorde();
    QListWidget* beschikbaar = dlg.beschikbaar();
    QCOMPARE(volgorde->count(), 1);
    QCOMPARE(volgorde->item(0)->text(), QStringLiteral("Plaats"));
    auto* ok = dlg.findChild<QPushButton*>(QStringLiteral("btnOK"));
    auto* herstel = dlg.findChild<QPushButton*>(QStringLiteral("btnHerstel"));
    // Herstel starts disabled and becomes enabled only after the order has been changed.
    QVERIFY(!herstel->isEnabled());
    // Emptied, the order cannot be confirmed.
    volgorde->item(0)->setSelected(true);
    QTest::mouseClick(dlg.findChild<QPushButton*>(QStringLiteral("btnExclude")), Qt::LeftButton);
    QCOMPARE(volgorde->count(), 0);
    QVERIFY(!ok->isEnabled());
    // The fields are included in this order, and OK stores their names joined by ';', giving
    // "GEBOREN;NAAM".
    for (const char* label : {"Geb. datum", "Naam"}) {
        const auto gevonden = beschikbaar->findItems(QString::fromLatin1(label), Qt::MatchExactly);
        QCOMPARE(gevonden.size(), 1);
        beschikbaar->clearSelection();
        gevonden.first()->setSelected(true);
        QTest::mouseClick(dlg.findChild<QPushButton*>(QStringLiteral("btnInclude")),
                          Qt::LeftButton);
    }
    QVERIFY(herstel->isEnabled());
    QVERIFY(ok->isEnabled());
    // The unique box is stored with the order and read back through vrijeVolgordeUniek.
    dlg.findChild<QCheckBox*>(QStringLiteral("chkUniek"))->setChecked(true);
    QTest::mouseClick(ok, Qt::LeftButton);
    QCOMPARE(f->settings->readsysstring(QStringLiteral("Index"), QStringLiteral("IndexVelden")),
             QStringLiteral("GEBOREN;NAAM"));
    QVERIFY(members::vrijeVolgordeUniek(*f->settings));
    // The find frame offers the new order at once.
    QCOMPARE(f->dm->ledenzoeker().indexfields().value(3), QStringLiteral("GEBOREN;NAAM"));
}

void TestGuiLedenlijst::keepingGroups()
{
    const qint32 a = lid(QStringLiteral("Aarts"));
    TGroepenDlg dlg(*f->dm, *f->settings);
    // beheer must succeed before showing; the dialog opens in the list view, with the code panel
    // hidden and OK captioned "&Sluiten".
    QVERIFY(dlg.beheer().ok());
    dlg.show();
    QCOMPARE(dlg.windowTitle(), QStringLiteral("Beheer van groepen"));
    auto* ok = dlg.findChild<QPushButton*>(QStringLiteral("OkPB"));
    QCOMPARE(ok->text(), QStringLiteral("&Sluiten"));
    QVERIFY(!dlg.findChild<QWidget*>(QStringLiteral("GrpCodePanel"))->isVisible());

    // A blank code stays in code entry with the message.
    QTest::mouseClick(dlg.findChild<QPushButton*>(QStringLiteral("AddPB")), Qt::LeftButton);
    // In code entry the same button reads "&OK".
    QCOMPARE(ok->text(), QStringLiteral("&OK"));
    QTest::mouseClick(ok, Qt::LeftButton);
    QCOMPARE(answers->lastText(), QStringLiteral("De groepscode mag niet leeg zijn."));
    QCOMPARE(dlg.windowTitle(), QStringLiteral("Beheer van groepen"));
    QTest::keyClicks(dlg.findChild<QLineEdit*>(QStringLiteral("EditGROEPSCODE")),
                     QStringLiteral("jeugd"));
    QTest::mouseClick(ok, Qt::LeftButton);
    // After a valid code, the dialog switches to "Groepsgegevens", and the label shows the code
    // upper-cased.
    QCOMPARE(dlg.windowTitle(), QStringLiteral("Groepsgegevens"));
    QCOMPARE(dlg.findChild<QLabel*>(QStringLiteral("GroepFT"))->text(), QStringLiteral("JEUGD"));
    QTest::keyClicks(dlg.findChild<QLineEdit*>(QStringLiteral("EditTRAINER")),
                     QStringLiteral("Mevr. Smit"));
    auto* contrib = dlg.findChild<QLineEdit*>(QStringLiteral("EditCONTRIB"));
    // The amount starts as "0,00". It is cleared first because keyClicks would otherwise append to
    // it; "-12,50" is stored as -1250 cents.
    QCOMPARE(contrib->text(), QStringLiteral("0,00"));
    contrib->clear();
    QTest::keyClicks(contrib, QStringLiteral("-12,50"));
    QTest::mouseClick(dlg.findChild<QPushButton*>(QStringLiteral("WyzigOkPB")), Qt::LeftButton);
    QCOMPARE(dlg.windowTitle(), QStringLiteral("Beheer van groepen"));
    auto groepen = members::groepen(f->db);
    QCOMPARE(groepen->size(), 1);
    QCOMPARE(groepen->first().trainer, QStringLiteral("Mevr. Smit"));
    QCOMPARE(groepen->first().contributie, Money::fromCents(-1250));

    // Renaming takes the memberships along.
    QVERIFY(f->db.execute({"insert into GROEPREL values (?, 'JEUGD')", {a}}).ok());
    // A rename takes EditPB, a new code, OK in code entry, then WyzigOkPB to confirm the details.
    QTest::mouseClick(dlg.findChild<QPushButton*>(QStringLiteral("EditPB")), Qt::LeftButton);
    auto* code = dlg.findChild<QLineEdit*>(QStringLiteral("EditGROEPSCODE"));
    code->clear();
    QTest::keyClicks(code, QStringLiteral("junior"));
    QTest::mouseClick(ok, Qt::LeftButton);
    QTest::mouseClick(dlg.findChild<QPushButton*>(QStringLiteral("WyzigOkPB")), Qt::LeftButton);
    QCOMPARE(members::groepenPerLid(f->db, a)->first().code, QStringLiteral("JUNIOR"));

    // Deleting asks once and removes the group from everyone.
    answers->setNextAnswer(MessageService::Answer::Yes);
    QTest::mouseClick(dlg.findChild<QPushButton*>(QStringLiteral("DelPB")), Qt::LeftButton);
    // The question names the group code and is split over three lines.
    QCOMPARE(answers->lastText(),
             QStringLiteral("De groep JUNIOR zal bij\niedereen worden verwijderd.\nWerkelijk "
                            "verwijderen?"));
    QVERIFY(members::groepenPerLid(f->db, a)->isEmpty());
    QVERIFY(members::groepen(f->db)->isEmpty());
    // Closing with no group left switches the groups off.
    QVERIFY(
        f->settings
            ->write(QStringLiteral("Diversen"), QStringLiteral("UseGroepen"), QStringLiteral("1"))
            .ok());
    QTest::mouseClick(ok, Qt::LeftButton);
    QVERIFY(!dlg.isVisible());
    QVERIFY(!f->settings->readsysbool(QStringLiteral("Diversen"), QStringLiteral("UseGroepen")));
}

QTEST_MAIN(TestGuiLedenlijst)
#include "test_gui_ledenlijst.moc"
