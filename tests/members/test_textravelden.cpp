/*
 * Drives the TExtraVelden dialog with mouse and key events and checks the results both in the
 * ExtInst() dataset and in the stored V_EXTINST rows. init builds a new MemberFixture for every
 * test function, writes one sample member whose EXTRA2 value is "S-12", then shows the dialog and
 * waits until it is the active window. cleanup destroys the dialog first, while the fixture it was
 * built from still exists. gaNaar moves the current row by clicking the grid, and definitie reads
 * one stored column back, so each test can compare what the dialog shows with what it saved.
 */
#include "MemberTestSupport.h"

#include "members/MemberWriter.h"
#include "members/ui/TExtraVelden.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTest>
#include <QToolButton>

class TestTExtraVelden : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void opensOnFirstFieldInEdit();
    void entryBoxesFollowTheFieldType_data();
    void entryBoxesFollowTheFieldType();
    void emptyDescriptionBecomesColumnName();
    void toggleAndCloseApplyToMemberDatasets();

private:
    // Both are rebuilt in init and released in cleanup, so no test function sees edits made by
    // another.
    std::unique_ptr<MemberFixture> f;
    std::unique_ptr<TExtraVelden> dlg;
    // Returns one column of the V_EXTINST row for the given field name, or an invalid QVariant
    // when the query fails. kolom is pasted into the SQL text, while veld is passed as a bound
    // parameter.
    QVariant definitie(const QString& veld, const char* kolom);
    // Makes row the current record by clicking its grid cell. A failed QVERIFY or QCOMPARE here
    // records the failure and returns from this helper only, not from the calling test.
    void gaNaar(int row);
};

void TestTExtraVelden::init()
{
    f = std::make_unique<MemberFixture>();
    REQUIRE_SCRATCH(f->scratch);
    QVERIFY(f->open().ok());
    MemberRecord r = voorbeeldlid();
    // EXTRA2 holds a value before any definition is edited. The last test checks that the value is
    // still there after the field is relabelled and shown.
    r.setValue(QStringLiteral("EXTRA2"), QStringLiteral("S-12"));
    MemberWriter w(f->db);
    QVERIFY(w.insert(r).ok());
    dlg = std::make_unique<TExtraVelden>(*f->dm);
    dlg->show();
    dlg->activateWindow();
    // The dialog must be active before later setFocus and keyClick calls can reach its child
    // widgets.
    QVERIFY(QTest::qWaitForWindowActive(dlg.get()));
}

void TestTExtraVelden::cleanup()
{
    dlg.reset();
    f.reset();
}

QVariant TestTExtraVelden::definitie(const QString& veld, const char* kolom)
{
    auto v = f->db.selectValue({QStringLiteral("select %1 from V_EXTINST where VELDNAAM = ?")
                                    .arg(QString::fromLatin1(kolom)),
                                {veld}});
    return v.ok() ? *v : QVariant();
}

void TestTExtraVelden::gaNaar(int row)
{
    auto* grid = dlg->findChild<QTableView*>(QStringLiteral("ExtraGrid"));
    QVERIFY(grid);
    // The click goes to column 1, the "Omschrijving" column in the header list checked below.
    // scrollTo brings lower rows into view so that visualRect gives a point inside the viewport.
    const QModelIndex index = grid->model()->index(row, 1);
    grid->scrollTo(index);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(index).center());
    QCOMPARE(f->dm->ExtInst().currentIndex(), row);
}

void TestTExtraVelden::opensOnFirstFieldInEdit()
{
    CachedDataset& ext = f->dm->ExtInst();
    QCOMPARE(dlg->windowTitle(), QStringLiteral("Extra velden"));
    // The fixture holds 20 definitions and the first is EXTRA1, so NavLaatste below lands on index
    // 19.
    QCOMPARE(ext.recordCount(), 20);
    QCOMPARE(ext.currentIndex(), 0);
    // The dialog puts the current row into Edit state as soon as it opens. The checks after
    // navigation show that it stays in Edit after moving to another row.
    QCOMPARE(ext.state(), CachedDataset::State::Edit);
    QCOMPARE(ext.value(QStringLiteral("VELDNAAM")).toString(), QStringLiteral("EXTRA1"));
    auto* grid = dlg->findChild<QTableView*>(QStringLiteral("ExtraGrid"));
    QStringList headers;
    for (int c = 0; c < grid->model()->columnCount(); ++c)
        headers << grid->model()->headerData(c, Qt::Horizontal).toString();
    QCOMPARE(headers, (QStringList{"Veldnaam", "Omschrijving", "Veldtype", "Lengte", "Max Lengte",
                                   "Decimalen", "Max Decimalen", "Tonen"}));
    // Column 1 is the only column pinned to an exact width. Column 0 is not checked, and the later
    // columns only have a lower bound.
    QCOMPARE(grid->columnWidth(1), 160);
    // At least the original widths, and never narrower than a heading.
    for (int c = 2; c < grid->model()->columnCount(); ++c)
        QVERIFY2(grid->columnWidth(c) >= grid->fontMetrics().horizontalAdvance(headers[c]) + 8,
                 qPrintable(headers[c]));
    auto* toon = dlg->findChild<QToolButton*>(QStringLiteral("ToonSpB"));
    QCOMPARE(toon->toolTip(), QStringLiteral("Toon"));
    QCOMPARE(dlg->findChild<QToolButton*>(QStringLiteral("NavVolgende"))->toolTip(),
             QStringLiteral("Volgende"));
    QCOMPARE(dlg->findChild<QLineEdit*>(QStringLiteral("EditOmschr"))->text(),
             QStringLiteral("Landcode bond"));
    QTest::mouseClick(dlg->findChild<QToolButton*>(QStringLiteral("NavLaatste")), Qt::LeftButton);
    QCOMPARE(ext.currentIndex(), 19);
    QCOMPARE(ext.state(), CachedDataset::State::Edit);
    QCOMPARE(dlg->findChild<QLineEdit*>(QStringLiteral("EditOmschr"))->text(),
             QStringLiteral("Extra20"));
    QTest::mouseClick(dlg->findChild<QToolButton*>(QStringLiteral("NavVorige")), Qt::LeftButton);
    // One step back from index 19 is index 18, whose VELDNAAM is EXTRA19.
    QCOMPARE(ext.value(QStringLiteral("VELDNAAM")).toString(), QStringLiteral("EXTRA19"));
}

// Each data row gives a grid row to visit, whether the length box should show, its expected
// maximum, and whether the decimals box should show. For example, row 7 expects both boxes, with a
// length maximum of 9; the test itself expects a decimals maximum of 2. Row 8 hides both boxes, so
// its maxLengte of 0 is never compared.
void TestTExtraVelden::entryBoxesFollowTheFieldType_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("lengte");
    QTest::addColumn<int>("maxLengte");
    QTest::addColumn<bool>("decimalen");
    QTest::newRow("text") << 1 << true << 40 << false;
    QTest::newRow("whole number") << 6 << true << 9 << false;
    QTest::newRow("amount") << 7 << true << 9 << true;
    QTest::newRow("date") << 8 << false << 0 << false;
}

void TestTExtraVelden::entryBoxesFollowTheFieldType()
{
    QFETCH(int, row);
    QFETCH(bool, lengte);
    QFETCH(int, maxLengte);
    QFETCH(bool, decimalen);
    gaNaar(row);
    auto* l = dlg->findChild<QSpinBox*>(QStringLiteral("EditLengte"));
    auto* d = dlg->findChild<QSpinBox*>(QStringLiteral("EditDecimalen"));
    // isVisible gives a meaningful answer here only because init showed the dialog; with a hidden
    // parent every box would report false.
    QCOMPARE(l->isVisible(), lengte);
    QCOMPARE(d->isVisible(), decimalen);
    if (lengte)
        QCOMPARE(l->maximum(), maxLengte);
    if (decimalen)
        QCOMPARE(d->maximum(), 2);
    // Switching the boxes for another field type must not take the dataset out of Edit state.
    QCOMPARE(f->dm->ExtInst().state(), CachedDataset::State::Edit);
}

void TestTExtraVelden::emptyDescriptionBecomesColumnName()
{
    // Row 8 is EXTRA9, which is also the date row in the data table above.
    gaNaar(8);
    auto* omschr = dlg->findChild<QLineEdit*>(QStringLiteral("EditOmschr"));
    omschr->setFocus();
    QTRY_VERIFY(omschr->hasFocus());
    omschr->selectAll();
    // Delete clears the selected text and Tab moves focus out of the box. The dialog then fills
    // the empty description with a default built from the field name. QTRY_COMPARE waits for that
    // default to appear.
    QTest::keyClick(omschr, Qt::Key_Delete);
    QTest::keyClick(omschr, Qt::Key_Tab);
    QTRY_COMPARE(omschr->text(), QStringLiteral("Extra9"));
    // Moving on stores the row.
    gaNaar(9);
    // Reading the value through definitie shows that the default was written to the database, not
    // only displayed in the box.
    QCOMPARE(definitie(QStringLiteral("EXTRA9"), "VELDOMSCHR").toString(),
             QStringLiteral("Extra9"));
}

void TestTExtraVelden::toggleAndCloseApplyToMemberDatasets()
{
    // The member datasets are opened before editing, so closing the dialog has to update datasets
    // that are already open. EXTRA2 starts hidden.
    QVERIFY(f->dm->openLeden().ok());
    QVERIFY(!f->dm->Leden().field(QStringLiteral("EXTRA2"))->visible);
    gaNaar(1);
    auto* omschr = dlg->findChild<QLineEdit*>(QStringLiteral("EditOmschr"));
    omschr->setFocus();
    omschr->selectAll();
    // The single quotes must survive the save unchanged, as the comparisons after closing check.
    QTest::keyClicks(omschr, QStringLiteral("Sleutel 'nr'"));
    auto* lengte = dlg->findChild<QSpinBox*>(QStringLiteral("EditLengte"));
    // Focus moves to the length box before its value changes, so the description box has already
    // lost focus when setValue runs.
    lengte->setFocus();
    lengte->setValue(12);
    auto* toon = dlg->findChild<QToolButton*>(QStringLiteral("ToonSpB"));
    // The click sets VELDVISIBLE in the current dataset row straight away, before anything is
    // saved.
    QTest::mouseClick(toon, Qt::LeftButton);
    QCOMPARE(f->dm->ExtInst().value(QStringLiteral("VELDVISIBLE")).toInt(), 1);
    // Double clicking a row shows that one too. (The test sends the second click of a double
    // click as a click of its own, since moving to another row reloads the grid.)
    gaNaar(2);
    auto* grid = dlg->findChild<QTableView*>(QStringLiteral("ExtraGrid"));
    const QRect cell = grid->visualRect(grid->model()->index(2, 0));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(f->dm->ExtInst().currentIndex(), 2);
    QCOMPARE(f->dm->ExtInst().value(QStringLiteral("VELDVISIBLE")).toInt(), 1);
    // Column 7 ("Tonen") shows an icon only for a visible field. Row 2 has just been made visible,
    // while row 3 was not touched and has no icon.
    QVERIFY(!grid->model()->index(2, 7).data(Qt::DecorationRole).isNull());
    QVERIFY(grid->model()->index(3, 7).data(Qt::DecorationRole).isNull());

    // Closing the dialog saves the current row and hides the dialog. Everything after this is read
    // back from the database or from the member datasets.
    QTest::mouseClick(dlg->findChild<QPushButton*>(QStringLiteral("SluitenPB")), Qt::LeftButton);
    QVERIFY(!dlg->isVisible());
    QCOMPARE(definitie(QStringLiteral("EXTRA2"), "VELDOMSCHR").toString(),
             QStringLiteral("Sleutel 'nr'"));
    QCOMPARE(definitie(QStringLiteral("EXTRA2"), "VELDLENGTE").toInt(), 12);
    QCOMPARE(definitie(QStringLiteral("EXTRA2"), "VELDVISIBLE").toInt(), 1);
    // EXTRA3 is row 2, the row that was shown by the double click.
    QCOMPARE(definitie(QStringLiteral("EXTRA3"), "VELDVISIBLE").toInt(), 1);
    // The member datasets show the new label and the column at once; the values stay.
    for (CachedDataset* d :
         {&f->dm->Leden(), &f->dm->MutatieLeden(), &f->dm->ibcdsGewijzigdeLeden()}) {
        QVERIFY(d->isOpen());
        QCOMPARE(d->field(QStringLiteral("EXTRA2"))->label, QStringLiteral("Sleutel 'nr'"));
        QVERIFY(d->field(QStringLiteral("EXTRA2"))->visible);
        // EXTRA5 was never touched and stays hidden in all three datasets, so only the changed
        // field becomes visible.
        QVERIFY(!d->field(QStringLiteral("EXTRA5"))->visible);
        QCOMPARE(d->headerData(d->fieldIndex(QStringLiteral("EXTRA2")), Qt::Horizontal).toString(),
                 QStringLiteral("Sleutel 'nr'"));
    }
    // "S-12" is the value written in init.
    QCOMPARE(f->dm->Leden().value(QStringLiteral("EXTRA2")).toString(), QStringLiteral("S-12"));
}

QTEST_MAIN(TestTExtraVelden)
#include "test_textravelden.moc"
