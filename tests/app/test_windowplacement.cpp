/*
 * Tests the window placement helpers, one at a time. The resolve rows turn a Saved record into a
 * rectangle for a window of 400x300 in a parent of 1000x800. The states rows turn text into a
 * WindowState. A file is written with write, read back with read and then checked as raw text.
 * Broken input is also tried, along with the path that fileFor chooses for the placement file. The
 * placement calls share no state, so any test runs on its own.
 */
#include "app/WindowPlacement.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using placement::Saved;
using placement::WindowState;

class TestWindowPlacement : public QObject
{
    Q_OBJECT
private slots:
    void resolve_data();
    void resolve();
    void states_data();
    void states();
    void writeThenRead();
    void missingOrBrokenFile();
    void fileLocation();
};

// Saved has to be registered as a metatype, or addColumn<Saved> and QFETCH cannot carry it as a
// test data column.
Q_DECLARE_METATYPE(Saved)

void TestWindowPlacement::resolve_data()
{
    QTest::addColumn<Saved>("saved");
    QTest::addColumn<QRect>("expected");
    // Each row sets found to true, so only the four optional fields decide how resolve places the
    // window.
    const auto saved = [](std::optional<int> l, std::optional<int> t, std::optional<int> w,
                          std::optional<int> h) {
        Saved s;
        s.left = l;
        s.top = t;
        s.width = w;
        s.height = h;
        s.found = true;
        return s;
    };
    // Own size 400x300 in a parent of 1000x800.
    QTest::newRow("as saved") << saved(10, 20, 500, 350) << QRect(10, 20, 500, 350);
    // Whenever the position is unusable, the saved size is dropped as well. The window is centred
    // at its own size: (1000-400)/2 = 300 and (800-300)/2 = 250.
    QTest::newRow("negative left centres at own size")
        << saved(-5, 20, 500, 350) << QRect(300, 250, 400, 300);
    QTest::newRow("negative top") << saved(10, -1, 500, 350) << QRect(300, 250, 400, 300);
    QTest::newRow("left beyond the parent")
        << saved(1001, 20, 500, 350) << QRect(300, 250, 400, 300);
    QTest::newRow("top beyond the parent") << saved(10, 801, 500, 350) << QRect(300, 250, 400, 300);
    // The bound is inclusive. A left of exactly 1000 (the parent width) is kept, while 1001 in the
    // row above is rejected.
    QTest::newRow("left at the parent's edge stays")
        << saved(1000, 0, 500, 350) << QRect(1000, 0, 500, 350);
    QTest::newRow("left missing") << saved({}, 20, 500, 350) << QRect(300, 250, 400, 300);
    QTest::newRow("top missing") << saved(10, {}, 500, 350) << QRect(300, 250, 400, 300);
    // A missing size does not reject the position. The saved 10,20 stays and only the size falls
    // back to 400x300.
    QTest::newRow("size missing keeps own size")
        << saved(10, 20, {}, {}) << QRect(10, 20, 400, 300);
    // A default Saved has no fields set, so it takes the same centred result as a rejected
    // position.
    QTest::newRow("nothing saved") << Saved{} << QRect(300, 250, 400, 300);
}

void TestWindowPlacement::resolve()
{
    QFETCH(Saved, saved);
    QFETCH(QRect, expected);
    // Own size and parent size are the same in every row, so the expected rectangles above can be
    // checked against the numbers 400x300 and 1000x800.
    QCOMPARE(placement::resolve(saved, QSize(400, 300), QSize(1000, 800)).rect, expected);
}

void TestWindowPlacement::states_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("state");
    QTest::newRow("Normal") << "Normal" << int(WindowState::Normal);
    // Matching ignores case, as this row and the next one show.
    QTest::newRow("maximized lower case") << "maximized" << int(WindowState::Maximized);
    QTest::newRow("MINIMIZED") << "MINIMIZED" << int(WindowState::Minimized);
    // Unknown text and a null string both fall back to Normal and do not fail.
    QTest::newRow("anything else") << "groot" << int(WindowState::Normal);
    QTest::newRow("empty") << QString() << int(WindowState::Normal);
}

void TestWindowPlacement::states()
{
    QFETCH(QString, text);
    QFETCH(int, state);
    QCOMPARE(int(placement::parseState(text)), state);
}

void TestWindowPlacement::writeThenRead()
{
    QTemporaryDir dir;
    // Both writes go to the same file. The second must add its own section and leave the first in
    // place.
    const QString file = dir.filePath(QStringLiteral("tolvane.frm"));
    QVERIFY(placement::write(file, QStringLiteral("TMainForm"), QRect(5, 6, 700, 500),
                             WindowState::Maximized));
    QVERIFY(placement::write(file, QStringLiteral("TLedenBrowse"), QRect(1, 2, 3, 4),
                             WindowState::Normal));
    // The lookup uses a lower-case name for a section written as TMainForm, so section names match
    // without regard to case.
    const Saved main = placement::read(file, QStringLiteral("tmainform"));
    QVERIFY(main.found);
    QCOMPARE(*main.left, 5);
    QCOMPARE(*main.top, 6);
    QCOMPARE(*main.width, 700);
    QCOMPARE(*main.height, 500);
    QCOMPARE(main.state, WindowState::Maximized);
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    // The raw text keeps the section name as written and stores the state by name, not as a
    // number.
    QVERIFY(text.contains(QStringLiteral("[TMainForm]")));
    QVERIFY(text.contains(QStringLiteral("state=Maximized")));
    QVERIFY(text.contains(QStringLiteral("[TLedenBrowse]")));
    QCOMPARE(*placement::read(file, QStringLiteral("TLedenBrowse")).width, 3);
}

void TestWindowPlacement::missingOrBrokenFile()
{
    QTemporaryDir dir;
    // A file that does not exist gives a Saved with found false, not an error.
    QVERIFY(!placement::read(dir.filePath(QStringLiteral("none.frm")), QStringLiteral("X")).found);
    const QString file = dir.filePath(QStringLiteral("broken.frm"));
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // Left is not a number, top is empty, and a line of control bytes follows. Reading must still
    // pick up the valid width.
    f.write("[X]\nleft=abc\ntop=\nwidth=10\n\x01\x02 garbage\n");
    f.close();
    const Saved s = placement::read(file, QStringLiteral("X"));
    QVERIFY(!s.left.has_value());
    QVERIFY(!s.top.has_value());
    QCOMPARE(*s.width, 10);
    // Because left and top are absent, the window is centred at its own size despite the saved
    // width of 10: (500-100)/2 = 200 and (400-100)/2 = 150.
    QCOMPARE(placement::resolve(s, QSize(100, 100), QSize(500, 400)).rect,
             QRect(200, 150, 100, 100));
}

void TestWindowPlacement::fileLocation()
{
    // When the flag is true, the file sits beside the executable. Its name is the executable's
    // base name plus .frm, and the config folder is ignored.
    QCOMPARE(placement::fileFor(QStringLiteral("/opt/tolvane/bin/tolvane"), true,
                                QStringLiteral("/home/a/.config/Tolvane")),
             QStringLiteral("/opt/tolvane/bin/tolvane.frm"));
    QCOMPARE(placement::fileFor(QStringLiteral("/opt/tolvane/bin/tolvane"), false,
                                QStringLiteral("/home/a/.config/Tolvane")),
             QStringLiteral("/home/a/.config/Tolvane/tolvane.frm"));
    // The .exe suffix is replaced and the base name keeps its case. An empty config folder does no
    // harm when the flag is true.
    QCOMPARE(placement::fileFor(QStringLiteral("/x/Tolvane.exe"), true, QString()),
             QStringLiteral("/x/Tolvane.frm"));
}

QTEST_GUILESS_MAIN(TestWindowPlacement)
#include "test_windowplacement.moc"
