// The backup window, the restore window and the switch for the backup at shutdown, opened
// offscreen and worked by their buttons.

#include "app/Backup.h"
#include "app/BackupFile.h"
#include "app/Config.h"
#include "app/Session.h"
#include "app/TdmToegang.h"
#include "app/ui/TdlgOnOffAutoBackup.h"
#include "app/ui/TfrmBackup.h"
#include "app/ui/TfrmRestore.h"
#include "core/Clock.h"
#include "core/MessageService.h"
#include "core/TdmSysteem.h"
#include "tests/app/Installation.h"
#include "tests/support/ScratchDatabase.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

namespace {

using testsupport::Installation;

// Looks a widget up by object name anywhere under w. Q_ASSERT stops only debug builds. Every
// caller dereferences the result at once, so a widget renamed in the window shows up here.
template <typename T> T* child(QWidget& w, const char* name)
{
    T* found = w.findChild<T*>(QString::fromLatin1(name));
    Q_ASSERT(found);
    return found;
}

} // namespace

class TestBackupUi : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls cleanup after each test function. Resetting Clock here keeps the fixed date of
    // one test out of the next.
    void cleanup() { Clock::reset(); }

    // With the date fixed, the window proposes a name in the configured backup folder. One click
    // on start makes that backup and shows exactly the ready text as information. The start button
    // is then disabled while Sluiten stays usable, and inst.bothOpen() still holds afterwards.
    void backupWindowMakesOneBackup()
    {
        Installation inst;
        REQUIRE_INSTALLATION(inst);
        Clock::setFixed(QDateTime(QDate(2024, 1, 5), QTime(10, 0)));
        // Records every message the window shows and hands out scripted answers, so no real dialog
        // waits for input. It must exist before the window is clicked.
        ScriptedMessageService answers;
        TfrmBackup w(inst.session);
        w.show();
        QCOMPARE(w.windowTitle(), QStringLiteral("Tolvane - Database Backup"));
        QCOMPARE(child<QLineEdit>(w, "DatabaseSLE")->text(), inst.db.connectionString());
        const QString expected = inst.backupDir + QStringLiteral("/Tolvane20240105001.fbk");
        QCOMPARE(child<QLineEdit>(w, "BackupSLE")->text(), expected);

        auto* start = child<QPushButton>(w, "StartPB");
        QTest::mouseClick(start, Qt::LeftButton);
        QCOMPARE(answers.texts(), QStringList{backup::readyText()});
        QCOMPARE(answers.shown().back().kind, MessageService::Kind::Information);
        // The window must produce a real backup file, not just report success.
        QVERIFY(backupfile::isBackup(expected));
        QVERIFY(!start->isEnabled());
        QVERIFY(child<QPushButton>(w, "SluitenPB")->isEnabled());
        QVERIFY(inst.bothOpen());
    }

    // setNextPath scripts the folder the search button receives. The proposed file keeps its name
    // but moves into that folder. Reading Tolvane.ini back from disk proves the choice was stored
    // while the window is still open.
    void backupWindowFolderButtonChangesTheFolder()
    {
        Installation inst;
        REQUIRE_INSTALLATION(inst);
        Clock::setFixed(QDateTime(QDate(2024, 1, 5), QTime(10, 0)));
        const QString other = inst.db.folder() + QStringLiteral("/elders");
        // The folder is made on disk before the window is opened.
        QDir().mkpath(other);
        ScriptedMessageService answers;
        answers.setNextPath(other);
        TfrmBackup w(inst.session);
        w.show();
        QTest::mouseClick(child<QPushButton>(w, "ZoekPB"), Qt::LeftButton);
        QCOMPARE(child<QLineEdit>(w, "BackupSLE")->text(),
                 other + QStringLiteral("/Tolvane20240105001.fbk"));
        // Written to Tolvane.ini at once.
        auto reread = config::read(inst.session.config().iniPath);
        QVERIFY(reread);
        QCOMPARE(reread->backupMap, other);
    }

    // Clearing backupMap in the in-memory config before the window opens leaves the file field
    // empty. Start then gives exactly one error naming the missing folder. The default backup
    // folder stays empty, so nothing was written.
    void backupWindowWithoutFolderSaysSo()
    {
        Installation inst;
        REQUIRE_INSTALLATION(inst);
        inst.session.config().backupMap.clear();
        ScriptedMessageService answers;
        TfrmBackup w(inst.session);
        w.show();
        QVERIFY(child<QLineEdit>(w, "BackupSLE")->text().isEmpty());
        QTest::mouseClick(child<QPushButton>(w, "StartPB"), Qt::LeftButton);
        QCOMPARE(answers.shown().size(), size_t(1));
        QCOMPARE(answers.shown().back().kind, MessageService::Kind::Error);
        QVERIFY(answers.lastText().contains(QStringLiteral("Er is geen backupmap ingesteld")));
        QVERIFY(QDir(inst.backupDir).isEmpty());
    }

    // One real backup and one copied file that is not a backup. The list holds both, ordered by
    // name: '-' sorts before '2' in ASCII, so Tolvane-copy.fbk is item 0. Restoring item 0 fails
    // with an error and leaves the button enabled. Item 1 with a Yes answer asks the overwrite
    // question, restores and reports ready.
    void restoreWindowListsAndRestores()
    {
        Installation inst;
        REQUIRE_INSTALLATION(inst);
        const QString first = inst.backupDir + QStringLiteral("/Tolvane20240105001.fbk");
        QVERIFY(backup::makeAt(inst.session, first));
        QFile::copy(testsupport::dataDir() + QStringLiteral("/backup/geen-backup.fbk"),
                    inst.backupDir + QStringLiteral("/Tolvane-copy.fbk"));

        // Counts the session's replaced notifications. The failed attempt on the copy must not
        // raise one; the successful restore raises exactly one.
        int replaced = 0;
        inst.session.addReplacedHandler([&replaced] { ++replaced; });
        ScriptedMessageService answers;
        TfrmRestore w(inst.session);
        w.show();
        QCOMPARE(w.windowTitle(), QStringLiteral("Tolvane - Backup terugzetten"));
        // The database field is shown but cannot be edited here.
        QVERIFY(!child<QLineEdit>(w, "DatabaseSLE")->isEnabled());
        auto* list = child<QComboBox>(w, "BackupCB");
        QCOMPARE(list->count(), 2);
        // Every .fbk is listed; the last one is chosen.
        QVERIFY(list->itemText(0).startsWith(QStringLiteral("Tolvane-copy.fbk..........")));
        QVERIFY(list->itemText(1).startsWith(QStringLiteral("Tolvane20240105001.fbk..........")));
        QCOMPARE(list->currentIndex(), 1);

        auto* restore = child<QPushButton>(w, "TerugzettenPB");
        list->setCurrentIndex(0);
        QTest::mouseClick(restore, Qt::LeftButton);
        QCOMPARE(answers.lastText(), backup::notABackupText());
        QCOMPARE(answers.shown().back().kind, MessageService::Kind::Error);
        QVERIFY(restore->isEnabled());

        answers.clear();
        list->setCurrentIndex(1);
        // The answer is scripted before the click because the overwrite question is asked during
        // it.
        answers.setNextAnswer(MessageService::Answer::Yes);
        QTest::mouseClick(restore, Qt::LeftButton);
        QCOMPARE(answers.texts(),
                 (QStringList{backup::overwriteQuestion() + u'?', backup::restoreReadyText()}));
        QVERIFY(!restore->isEnabled());
        QVERIFY(child<QPushButton>(w, "SluitenPB")->isEnabled());
        QVERIFY(inst.bothOpen());
        QCOMPARE(replaced, 1);
        // No override cursor may be left on the application's stack once the restore is done.
        QVERIFY(QGuiApplication::overrideCursor() == nullptr);
    }

    // Answering No to the overwrite question ends the attempt. No further message follows, the
    // button stays enabled for another try, and inst.bothOpen() still holds.
    void restoreWindowDeclinedKeepsTheButton()
    {
        Installation inst;
        REQUIRE_INSTALLATION(inst);
        QVERIFY(backup::makeAt(inst.session,
                               inst.backupDir + QStringLiteral("/Tolvane20240105001.fbk")));
        ScriptedMessageService answers;
        answers.setNextAnswer(MessageService::Answer::No);
        TfrmRestore w(inst.session);
        w.show();
        QTest::mouseClick(child<QPushButton>(w, "TerugzettenPB"), Qt::LeftButton);
        QCOMPARE(answers.texts(), QStringList{backup::overwriteQuestion() + u'?'});
        QVERIFY(child<QPushButton>(w, "TerugzettenPB")->isEnabled());
        QVERIFY(inst.bothOpen());
    }

    // The setting starts off. Choosing Ja and closing with Sluiten rejects the dialog and stores
    // nothing. Choosing Ja and pressing OK accepts and stores it. A fresh dialog then starts with
    // Ja checked.
    void switchWindowStoresOnlyOnOk()
    {
        Installation inst;
        REQUIRE_INSTALLATION(inst);
        // A reference into the session's settings, so each later check sees what the dialogs wrote
        // without reading anything again.
        tpclsysteemvar& settings = inst.session.systeem().systeemvar();
        QVERIFY(!backup::automaticAtShutdown(settings));
        {
            TdlgOnOffAutoBackup d(inst.session);
            d.show();
            QCOMPARE(d.windowTitle(), QStringLiteral("Automatische backup"));
            QVERIFY(child<QRadioButton>(d, "NeeRB")->isChecked());
            child<QRadioButton>(d, "JaRB")->click();
            QTest::mouseClick(child<QPushButton>(d, "SluitenPB"), Qt::LeftButton);
            QCOMPARE(d.result(), int(QDialog::Rejected));
        }
        QVERIFY(!backup::automaticAtShutdown(settings));
        {
            TdlgOnOffAutoBackup d(inst.session);
            d.show();
            child<QRadioButton>(d, "JaRB")->click();
            QTest::mouseClick(child<QPushButton>(d, "OkPB"), Qt::LeftButton);
            QCOMPARE(d.result(), int(QDialog::Accepted));
        }
        QVERIFY(backup::automaticAtShutdown(settings));
        // Never shown: the radio button's state must already be set when the dialog is
        // constructed.
        TdlgOnOffAutoBackup d(inst.session);
        QVERIFY(child<QRadioButton>(d, "JaRB")->isChecked());
    }
};

QTEST_MAIN(TestBackupUi)
#include "test_backup_ui.moc"
