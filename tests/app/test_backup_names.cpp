// Backup names, rotation, the header check and the restore list's text: pure functions over
// folder contents, dates and bytes.

#include "app/Backup.h"
#include "app/BackupFile.h"
#include "app/BackupNames.h"
#include "tests/support/ScratchDatabase.h"

#include <QFile>
#include <QtTest>

namespace {

// Builds backup names for one date with a three-digit zero-padded counter, so seq("20240101", 1,
// 3) gives Tolvane20240101001.fbk through Tolvane20240101003.fbk.
QStringList seq(const QString& date, int from, int to)
{
    QStringList out;
    for (int i = from; i <= to; ++i)
        out << QStringLiteral("Tolvane%1%2.fbk").arg(date).arg(i, 3, 10, QLatin1Char('0'));
    return out;
}

// A header as the backup service starts it: the database name of `nameLength` bytes at 33,
// then the backup date attribute (1) and the length of its text (24).
QByteArray makeHeader(int nameLength, int size = backupfile::headerSize)
{
    QByteArray h(size, '\0');
    // The name length goes in byte 32, and the name's bytes follow from byte 33; the loop stops at
    // the buffer end, so a long length can point past the bytes actually written.
    h[32] = static_cast<char>(nameLength);
    for (int i = 0; i < nameLength && 33 + i < size; ++i)
        h[33 + i] = 'x';
    // The attribute and its length are written only when both fit; otherwise they stay zero. With
    // nameLength 16 they land at bytes 49 and 50, which the wrong-attribute and wrong-length rows
    // then overwrite.
    if (nameLength + 34 < size) {
        h[nameLength + 33] = 1;
        h[nameLength + 34] = 24;
    }
    return h;
}

} // namespace

// Each slot ending in _data fills a table, and QtTest runs the slot of the same name once per row,
// fetching the columns with QFETCH.
class TestBackupNames : public QObject
{
    Q_OBJECT

private slots:
    void next_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<bool>("rotate");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("removed");

        const QDate jan5(2024, 1, 5);
        QTest::newRow("empty folder")
            << QStringList{} << jan5 << true << "Tolvane20240105001.fbk" << QStringList{};
        QTest::newRow("same day counts on")
            << QStringList{"Tolvane20240105003.fbk", "Tolvane20240104001.fbk"} << jan5 << true
            << "Tolvane20240105004.fbk" << QStringList{};
        QTest::newRow("next day starts at 001")
            << QStringList{"Tolvane20240105003.fbk"} << QDate(2024, 1, 6) << true
            << "Tolvane20240106001.fbk" << QStringList{};
        QTest::newRow("listing order does not matter")
            << QStringList{"Tolvane20240105002.fbk", "Tolvane20240105009.fbk",
                           "Tolvane20240105004.fbk"}
            << jan5 << false << "Tolvane20240105010.fbk" << QStringList{};
        // Six old backups plus the new one make seven, so nothing is removed. The next two rows
        // need one removal (7+1) and three removals (9+1) to get back to seven.
        QTest::newRow("six kept: nothing goes")
            << seq("20240101", 1, 6) << jan5 << true << "Tolvane20240105001.fbk" << QStringList{};
        QTest::newRow("seven kept: the oldest goes")
            << seq("20240101", 1, 7) << jan5 << true << "Tolvane20240105001.fbk"
            << QStringList{"Tolvane20240101001.fbk"};
        QTest::newRow("nine kept: oldest go until seven remain")
            << seq("20240101", 1, 9) << jan5 << true << "Tolvane20240105001.fbk"
            << QStringList{"Tolvane20240101001.fbk", "Tolvane20240101002.fbk",
                           "Tolvane20240101003.fbk"};
        // With rotate false the same nine files stay, even though that leaves ten of our backups.
        QTest::newRow("backup window never removes")
            << seq("20240101", 1, 9) << jan5 << false << "Tolvane20240105001.fbk" << QStringList{};
        // None of these matches the exact form: a wrong prefix, case or digit count, a trailing
        // suffix, or a different extension. So the folder counts as empty and numbering starts at
        // 001.
        QTest::newRow("other fbk files are ignored")
            << QStringList{"Tolvane-copy.fbk",
                           "Tolvane-voor-ALV12.fbk",
                           "XTolvane2024010500.fbk",
                           "tolvane20240105005.fbk",
                           "Tolvane20240105005.fbk.deel",
                           "notes.txt"}
            << jan5 << true << "Tolvane20240105001.fbk" << QStringList{};
        QTest::newRow("a user's copy is never rotated away")
            << (seq("20240101", 1, 7) << "Tolvane-voor-ALV12.fbk") << jan5 << true
            << "Tolvane20240105001.fbk" << QStringList{"Tolvane20240101001.fbk"};
        // The new name copies the extension's case from the existing backup of that day.
        QTest::newRow("extension keeps its case")
            << QStringList{"Tolvane20240105002.FBK"} << jan5 << true << "Tolvane20240105003.FBK"
            << QStringList{};
        // Number 999 is taken, so the counter does not go to 1000; it falls back to the first gap,
        // 002.
        QTest::newRow("past 999 the lowest free number of the day")
            << QStringList{"Tolvane20240105001.fbk", "Tolvane20240105999.fbk"} << jan5 << false
            << "Tolvane20240105002.fbk" << QStringList{};
        QTest::newRow("a later-dated backup does not block today's numbers")
            << QStringList{"Tolvane20240105001.fbk", "Tolvane20240110001.fbk"} << jan5 << false
            << "Tolvane20240105002.fbk" << QStringList{};
        // When all of 001 to 999 exist for today, next returns an empty file name.
        QTest::newRow("every number of the day taken")
            << seq("20240105", 1, 999) << jan5 << false << "" << QStringList{};
        // The later-dated file sorts after the new one, so the new name could look like the one to
        // remove; only the oldest of 20240101 goes.
        QTest::newRow("newest dated later than today is never the new one removed")
            << (seq("20240101", 1, 6) << "Tolvane20240110001.fbk") << jan5 << true
            << "Tolvane20240105001.fbk" << QStringList{"Tolvane20240101001.fbk"};
    }

    void next()
    {
        QFETCH(QStringList, files);
        QFETCH(QDate, today);
        QFETCH(bool, rotate);
        QFETCH(QString, name);
        QFETCH(QStringList, removed);
        // next returns the name to write and the recognised backups to delete, oldest first.
        const auto n = backupnames::next(files, today, rotate);
        QCOMPARE(n.fileName, name);
        QCOMPARE(n.remove, removed);
        // Whatever the folder held, a rotation leaves at most seven of our backups.
        if (rotate) {
            // Rebuild the folder as it would be after writing the new file and deleting the listed
            // ones, then count only recognised names.
            QStringList after = files;
            after << n.fileName;
            for (const QString& r : n.remove)
                after.removeAll(r);
            QVERIFY(backupnames::recognised(after).size() <= backupnames::kept);
        }
    }

    void recognisedIsSortedOldestFirst()
    {
        // Non-matching names are dropped, and the rest sort by date and counter, so 2023 comes
        // before 2024.
        const QStringList r =
            backupnames::recognised({"Tolvane20240105002.fbk", "Tolvane-copy.fbk",
                                     "Tolvane20231231009.fbk", "Tolvane20240105001.fbk"});
        QCOMPARE(r, (QStringList{"Tolvane20231231009.fbk", "Tolvane20240105001.fbk",
                                 "Tolvane20240105002.fbk"}));
    }

    void header_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("accepted");

        QTest::newRow("usual name") << makeHeader(16) << true;
        QTest::newRow("empty name") << makeHeader(0) << true;
        // 253 is the largest name length for which makeHeader still fits the attribute bytes
        // inside the header; at 254 they are left zero.
        QTest::newRow("longest name that fits") << makeHeader(253) << true;
        QTest::newRow("name length points beyond the bytes read") << makeHeader(254) << false;
        // A buffer one byte under the header size is rejected even though every byte before that
        // point is valid.
        QTest::newRow("one byte short") << makeHeader(16).left(backupfile::headerSize - 1) << false;
        QTest::newRow("empty file") << QByteArray() << false;
        QByteArray wrongAttribute = makeHeader(16);
        wrongAttribute[49] = 2;
        QTest::newRow("no date attribute after the name") << wrongAttribute << false;
        QByteArray wrongLength = makeHeader(16);
        wrongLength[50] = 23;
        QTest::newRow("date text of another length") << wrongLength << false;
        // Plain text padded with spaces to 300 bytes, so no byte is zero.
        QTest::newRow("text") << QByteArray("Dit is geen backup.").leftJustified(300, ' ') << false;
    }

    void header()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, accepted);
        QCOMPARE(backupfile::hasBackupHeader(bytes), accepted);
    }

    void brokenFixturesAreNoBackups_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("text") << "geen-backup.fbk";
        QTest::newRow("cut off inside the header") << "te-kort.fbk";
        QTest::newRow("name length beyond the header") << "lengte-te-groot.fbk";
        QTest::newRow("missing") << "bestaat-niet.fbk";
    }

    void brokenFixturesAreNoBackups()
    {
        QFETCH(QString, file);
        // Each fixture path is under the test data's backup folder; a missing file is also
        // expected to give false rather than fail.
        QVERIFY(!backupfile::isBackup(testsupport::dataDir() + QStringLiteral("/backup/") + file));
    }

    void restoreListText()
    {
        // The file name is followed by exactly ten dots whatever its length (22 characters here, 5
        // below), then the Dutch weekday, day, month and year, and the time.
        const QDateTime when(QDate(2024, 1, 5), QTime(14, 3, 22));
        QCOMPARE(
            backup::listText(QStringLiteral("Tolvane20240105001.fbk"), when),
            QStringLiteral("Tolvane20240105001.fbk..........vrijdag 05 januari 2024 - 14:03:22"));
        // Single-digit hour, minute and second are zero-padded: 9:05:07 becomes 09:05:07.
        QCOMPARE(backup::listText(QStringLiteral("x.fbk"),
                                  QDateTime(QDate(2024, 3, 10), QTime(9, 5, 7))),
                 QStringLiteral("x.fbk..........zondag 10 maart 2024 - 09:05:07"));
    }
};

// Runs the tests with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestBackupNames)
#include "test_backup_names.moc"
