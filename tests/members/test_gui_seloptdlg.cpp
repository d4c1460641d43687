#include "MemberTestSupport.h"

#include "core/Clock.h"
#include "core/MessageService.h"
#include "members/MemberWriter.h"
#include "members/ui/TDatumEdit.h"
#include "members/ui/TDelOpzegDlg.h"
#include "members/ui/TSelOptDlg.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

// The bulk window driven as a user drives it: the field picker and the export it starts, the
// collective change, and the refusal of a future date when removing cancellations.
class TestGuiSelOptDlg : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void exportPageWritesTheChosenFields();
    void collectiveChangeAsksAndWrites();
    void removingCancellationsRefusesAFutureDate();

private:
    std::unique_ptr<MemberFixture> f;
    std::unique_ptr<ScriptedMessageService> messages;
    QTemporaryDir folder;
    qint32 member = 0;
};

void TestGuiSelOptDlg::init()
{
    f = std::make_unique<MemberFixture>();
    REQUIRE_SCRATCH(f->scratch);
    QVERIFY(f->open().ok());
    messages = std::make_unique<ScriptedMessageService>();
    MemberRecord r = voorbeeldlid(QStringLiteral("Jansen"));
    r.setValue(QStringLiteral("LIDNR"), QStringLiteral("12").rightJustified(10));
    MemberWriter w(f->db);
    QVERIFY(w.insert(r).ok());
    member = r.integer(QStringLiteral("RECORD_ID"));
}

void TestGuiSelOptDlg::cleanup()
{
    messages.reset();
    f.reset();
}

void TestGuiSelOptDlg::exportPageWritesTheChosenFields()
{
    TSelOptDlg dlg(*f->dm, *f->settings, TSelOptDlg::Mode::soexporteren);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    QCOMPARE(dlg.windowTitle(), QStringLiteral("Exporteren Leden"));
    auto* ok = dlg.findChild<QPushButton*>("btnOK");
    auto* file = dlg.findChild<QLineEdit*>("edtBestand");
    auto* available = dlg.findChild<QListWidget*>("lbBeschikbaar");
    auto* chosen = dlg.findChild<QListWidget*>("lbExportvelden");
    QVERIFY(ok && file && available && chosen);
    QVERIFY(!ok->isEnabled());
    QVERIFY(!dlg.findChild<QPushButton*>("btnTerug")->isEnabled());

    const QString path = folder.filePath("leden.csv");
    QTest::keyClicks(file, path);
    QVERIFY(!ok->isEnabled()); // no field yet
    // Changing the format changes the extension.
    QTest::mouseClick(dlg.findChild<QRadioButton*>("rbXLS"), Qt::LeftButton);
    QCOMPARE(file->text(), folder.filePath("leden.xls"));
    QTest::mouseClick(dlg.findChild<QRadioButton*>("rbCSV"), Qt::LeftButton);
    QCOMPARE(file->text(), path);

    const auto pick = [&](const QString& label) {
        const auto items = available->findItems(label, Qt::MatchExactly);
        QVERIFY(!items.isEmpty());
        available->clearSelection();
        items.first()->setSelected(true);
        QTest::mouseClick(dlg.findChild<QPushButton*>("btnNaar"), Qt::LeftButton);
    };
    pick(QStringLiteral("Lidnr."));
    pick(QStringLiteral("Naam"));
    QCOMPARE(chosen->count(), 2);
    QVERIFY(available->hasFocus());
    QVERIFY(ok->isEnabled());

    messages->setNextAnswer(MessageService::Answer::Yes);
    QTest::mouseClick(ok, Qt::LeftButton);
    QTRY_VERIFY(!dlg.isVisible());
    QFile csv(path);
    QVERIFY(csv.open(QIODevice::ReadOnly));
    QCOMPARE(csv.readAll(), QByteArray("12;Jansen\r\n"));
    QVERIFY2(messages->lastText().contains(QStringLiteral("Aantal geëxporteerde records: 1")),
             qPrintable(messages->texts().join(u'|')));

    // A picture to look at.
    TSelOptDlg shot(*f->dm, *f->settings, TSelOptDlg::Mode::soExportNotas);
    shot.show();
    QVERIFY(QTest::qWaitForWindowExposed(&shot));
    shot.grab().save(folder.filePath("export.png"));
    if (qEnvironmentVariableIsSet("TOLVANE_SHOTS"))
        shot.grab().save(qEnvironmentVariable("TOLVANE_SHOTS") + "/TSelOptDlg-export.png");
}

void TestGuiSelOptDlg::collectiveChangeAsksAndWrites()
{
    TSelOptDlg dlg(*f->dm, *f->settings, TSelOptDlg::Mode::socollectiefwijzigen);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    auto* fields = dlg.findChild<QListWidget*>("VeldenLB");
    auto* ok = dlg.findChild<QPushButton*>("btnOK");
    QVERIFY(fields && ok);
    QVERIFY(!ok->isEnabled());
    // The payment method is a choice between cash and direct debit.
    for (int i = 0; i < fields->count(); ++i)
        if (fields->item(i)->text().startsWith(QStringLiteral("Betaalw")))
            fields->setCurrentRow(i);
    QVERIFY(ok->isEnabled());
    QVERIFY(dlg.findChild<QWidget*>("rgWaarde")->isVisible());
    if (qEnvironmentVariableIsSet("TOLVANE_SHOTS"))
        dlg.grab().save(qEnvironmentVariable("TOLVANE_SHOTS") + "/TSelOptDlg-wijzigen.png");
    messages->setNextAnswer(MessageService::Answer::Yes);
    QTest::mouseClick(ok, Qt::LeftButton);
    QTRY_VERIFY(!dlg.isVisible());
    QVERIFY2(messages->texts().join(u'|').contains(QStringLiteral("Collectief wijzigen van ")),
             qPrintable(messages->texts().join(u'|')));
    auto v = f->db.selectValue({"select BETAALWIJZE from LEDEN where RECORD_ID = ?", {member}});
    QVERIFY(v.ok());
    QCOMPARE(v->toString(), QStringLiteral("K"));
}

void TestGuiSelOptDlg::removingCancellationsRefusesAFutureDate()
{
    TDelOpzegDlg dlg(*f->dm);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    auto* history = dlg.findChild<QCheckBox*>("chkHistorie");
    QVERIFY(history && history->isChecked() && history->isVisible());
    if (qEnvironmentVariableIsSet("TOLVANE_SHOTS"))
        dlg.grab().save(qEnvironmentVariable("TOLVANE_SHOTS") + "/TDelOpzegDlg.png");
    dlg.findChild<TDatumEdit*>("edtDatum")->setWaarde(Clock::today().addDays(3));
    QTest::mouseClick(dlg.findChild<QPushButton*>("btnOK"), Qt::LeftButton);
    QCOMPARE(messages->lastText(), QStringLiteral("Datum mag niet in de toekomst liggen."));
    QVERIFY(dlg.isVisible());
}

QTEST_MAIN(TestGuiSelOptDlg)
#include "test_gui_seloptdlg.moc"
