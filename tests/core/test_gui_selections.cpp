/*
 * Drives the selection editor and the selection chooser dialogs offscreen against a scratch
 * database. Buttons are clicked, list items picked and keys typed by widget object name, and the
 * test then checks the on-screen text, the selections stored in the database and the chooser's
 * result. init gives every test function a freshly opened Database, points the messages module at
 * it, and installs a ScriptedMessageService whose last text the refusal test reads back. cleanup
 * undoes this in reverse order. m_fields is the set of fields both dialogs offer.
 */
#include "core/Database.h"
#include "core/MessageService.h"
#include "core/Messages.h"
#include "core/Selections.h"
#include "core/ui/TGetSelDlg.h"
#include "core/ui/TSelectieDlg.h"
#include "tests/support/ScratchDatabase.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

// The selection editor and chooser, driven offscreen like a user would.
class TestGuiSelections : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void editorBuildsAndSavesASelection();
    void editorRefusesSystemSelections();
    void chooserAsksTheOpenValue();

private:
    // Finds a child widget by its object name. On a miss it logs a warning naming the widget and
    // returns null, so a renamed widget shows up in the log before the null pointer is used.
    template <typename T> T* find(QWidget* w, const char* name)
    {
        auto* child = w->findChild<T*>(QLatin1String(name));
        if (!child)
            qWarning() << "geen" << name;
        return child;
    }
    // Makes the item with exactly this text the current one. A missing text fails the QVERIFY
    // instead of selecting anything.
    static void pick(QListWidget* list, const QString& text)
    {
        const auto items = list->findItems(text, Qt::MatchExactly);
        QVERIFY(!items.isEmpty());
        list->setCurrentItem(items.first());
    }

    // Owns the scratch database; it is reset last in cleanup, after the Database that was opened
    // on it.
    std::unique_ptr<testsupport::ScratchDatabase> m_scratch;
    std::unique_ptr<Database> m_db;
    // Records the messages the dialogs show, so a refusal can be checked through lastText().
    std::unique_ptr<ScriptedMessageService> m_messages;
    // Each field is a column name, a label shown to the user and a type letter; the letter decides
    // which comparisons the editor offers.
    QList<selections::Field> m_fields;
};

void TestGuiSelections::init()
{
    m_scratch = std::make_unique<testsupport::ScratchDatabase>();
    REQUIRE_SCRATCH(*m_scratch);
    m_db = std::make_unique<Database>(QStringLiteral("gui"));
    QVERIFY(m_db->open(m_scratch->where(), m_scratch->credentials()));
    // The messages module keeps this pointer, which is why cleanup clears it before m_db is
    // destroyed.
    messages::setDatabase(m_db.get());
    m_messages = std::make_unique<ScriptedMessageService>();
    m_fields = {{"NAAM", "Naam", u'C'},
                {"PLAATS", "Woonplaats", u'C'},
                {"CONTRIBUTIE", "Contributie", u'N'},
                {"GEBOREN", "Geboren", u'D'}};
}

void TestGuiSelections::cleanup()
{
    // Reverse order of init: the message service and the module's database pointer go first, then
    // the Database, then the scratch files it used.
    m_messages.reset();
    messages::setDatabase(nullptr);
    m_db.reset();
    m_scratch.reset();
}

void TestGuiSelections::editorBuildsAndSavesASelection()
{
    TSelectieDlg dlg(*m_db, selections::Mode::Leden, m_fields, false);
    dlg.show();
    QCOMPARE(dlg.windowTitle(), QStringLiteral("Selectievoorwaarden voor leden"));
    QTest::mouseClick(find<QPushButton>(&dlg, "ToevoegenPB"), Qt::LeftButton);

    auto* velden = find<QListWidget>(&dlg, "VeldenLB");
    auto* tekens = find<QListWidget>(&dlg, "TekensLB");
    auto* waarde = find<QLineEdit>(&dlg, "WaardeSLE");
    auto* voorwaarden = find<QListWidget>(&dlg, "VoorwaardenLB");
    pick(velden, QStringLiteral("Woonplaats"));
    // The text field Woonplaats offers 10 comparisons; the number field Contributie checked
    // further down offers 8.
    QCOMPARE(tekens->count(), 10);
    pick(tekens, QStringLiteral("is gelijk aan"));
    QTest::keyClicks(waarde, QStringLiteral("'s-hertogenbosch"));
    // Lower-case typing comes out upper case in the value field, and the condition list row
    // follows the typing immediately.
    QCOMPARE(waarde->text(), QStringLiteral("'S-HERTOGENBOSCH"));
    QCOMPARE(voorwaarden->item(0)->text(),
             QStringLiteral("Woonplaats is gelijk aan 'S-HERTOGENBOSCH"));
    // OfPB joins the next condition with OR, which the memo later shows as "... OF".
    QTest::mouseClick(find<QPushButton>(&dlg, "OfPB"), Qt::LeftButton);
    pick(velden, QStringLiteral("Contributie"));
    QCOMPARE(tekens->count(), 8);
    pick(tekens, QStringLiteral("is groter dan"));
    // No value is typed for Contributie, so the condition is saved with the open placeholder
    // <waarde> and the chooser will ask for it. The first OK ends the conditions, the second
    // stores them under the typed name.
    QTest::mouseClick(find<QPushButton>(&dlg, "OkPB"), Qt::LeftButton);
    QTest::keyClicks(find<QLineEdit>(&dlg, "SelNaamSLE"), QStringLiteral("Bosschenaren of rijk"));
    QTest::mouseClick(find<QPushButton>(&dlg, "OkPB"), Qt::LeftButton);

    auto* list = find<QListWidget>(&dlg, "SelectieGrid");
    // The new selection is made current in the list, and the memo shows its conditions one per
    // line.
    QCOMPARE(list->currentItem()->text(), QStringLiteral("Bosschenaren of rijk"));
    QCOMPARE(find<QPlainTextEdit>(&dlg, "TekstMemo")->toPlainText(),
             QStringLiteral(
                 "Woonplaats is gelijk aan 'S-HERTOGENBOSCH\n... OF Contributie is groter dan"));
    auto saved = selections::load(*m_db, selections::Mode::Leden, false);
    QVERIFY(saved);
    auto it = std::find_if(saved->cbegin(), saved->cend(), [](const selections::Selection& s) {
        return s.name == u"Bosschenaren of rijk";
    });
    QVERIFY(it != saved->cend());
    // The leading quote is doubled inside the SQL literal, so the stored text 'S-HERTOGENBOSCH
    // becomes '''S-HERTOGENBOSCH' within UPPER(...).
    QCOMPARE(it->parts[0].expression, QStringLiteral("UPPER(PLAATS) = UPPER('''S-HERTOGENBOSCH')"));
    // The second part carries its own leading " OR " connector, and veld records the column whose
    // value is still open.
    QCOMPARE(it->parts[1].expression, QStringLiteral(" OR CONTRIBUTIE > <waarde>"));
    QCOMPARE(it->parts[1].veld, QStringLiteral("CONTRIBUTIE"));
}

void TestGuiSelections::editorRefusesSystemSelections()
{
    TSelectieDlg dlg(*m_db, selections::Mode::Leden, m_fields, false);
    dlg.show();
    auto* list = find<QListWidget>(&dlg, "SelectieGrid");
    // Hoofdbewoners is one of the standard selections already present in the scratch database;
    // both delete and rename must be refused with a message.
    pick(list, QStringLiteral("Hoofdbewoners"));
    QTest::mouseClick(find<QPushButton>(&dlg, "VerwijderenPB"), Qt::LeftButton);
    QCOMPARE(m_messages->lastText(),
             QStringLiteral("Een standaardselectie kunt u niet verwijderen."));
    QTest::mouseClick(find<QPushButton>(&dlg, "HernoemenPB"), Qt::LeftButton);
    QCOMPARE(m_messages->lastText(), QStringLiteral("Een standaardselectie kunt u niet wijzigen."));
    // Group selections stay out of sight while groups are not kept.
    QVERIFY(list->findItems(QStringLiteral("Alle groepen"), Qt::MatchExactly).isEmpty());
}

void TestGuiSelections::chooserAsksTheOpenValue()
{
    // The chooser takes the same arguments as the editor and offers the stored selections by name
    // in a combo box.
    TGetSelDlg dlg(*m_db, selections::Mode::Leden, m_fields, false);
    dlg.show();
    auto* names = find<QComboBox>(&dlg, "SelectieCB");
    names->setCurrentIndex(names->findText(QStringLiteral("Leden uit plaats")));
    auto* prompt = find<QLabel>(&dlg, "Prompt1FT");
    // Leden uit plaats has one open value, so only the first prompt label is used; it shows the
    // field label and comparison.
    QCOMPARE(prompt->text(), QStringLiteral("Plaats is gelijk aan"));
    QVERIFY(!find<QLabel>(&dlg, "Prompt2FT")->isVisibleTo(&dlg));
    QTest::keyClicks(find<QLineEdit>(&dlg, "Waarde1SLE"), QStringLiteral("zeist"));
    QTest::mouseClick(find<QPushButton>(&dlg, "OkPB"), Qt::LeftButton);
    QVERIFY(dlg.hasChosen());
    // The typed value is upper-cased, appended to the name in parentheses, and filled into the SQL
    // text in place of <waarde>.
    QCOMPARE(dlg.chosen().name, QStringLiteral("Leden uit plaats (ZEIST)"));
    QCOMPARE(dlg.chosen().text(), QStringLiteral("UPPER(PLAATS) = UPPER('ZEIST')"));
}

QTEST_MAIN(TestGuiSelections)
#include "test_gui_selections.moc"
