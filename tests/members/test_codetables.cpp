/*
 * Drives the code-table layer through its public calls. fieldChecks runs single typed values
 * through checkValue and compares either the displayed value or the message id and parameter. The
 * other tests change the tables with add, change and remove on a fresh fixture. They then inspect
 * the table's cached dataset with locate and the LEDEN rows with memberValue. locate moves the
 * cached dataset, so its field values are read only after a successful locate.
 */
#include "MemberTestSupport.h"

#include "core/Procedures.h"
#include "members/CodeTables.h"
#include "members/MemberWriter.h"

#include <QTest>

using codetables::Table;

// The code tables as the dialog and the command-line tool change them: through the procedures
// of each table, with the checks of its boxes and the messages of the database.
class TestCodeTables : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void fieldChecks_data();
    void fieldChecks();
    void addChangeDeleteEveryTable_data();
    void addChangeDeleteEveryTable();
    void duplicateKeyIsBestaatAl();
    void renamesReachTheMembers();
    void deleteQuestions();

private:
    std::unique_ptr<MemberFixture> f;
    QString memberValue(qint32 id, const char* column);
};

void TestCodeTables::init()
{
    f = std::make_unique<MemberFixture>();
    REQUIRE_SCRATCH(f->scratch);
    QVERIFY(f->open().ok());
}

void TestCodeTables::cleanup()
{
    f.reset();
    // Runs after the fixture is released, so the next test starts with an empty procedure cache.
    procedures::clearCache();
}

// The column name is pasted into the SQL, so only fixed literal names are passed. The value is
// trimmed so that padding does not affect comparisons, and a failed query yields "<fout>", which
// no expectation matches.
QString TestCodeTables::memberValue(qint32 id, const char* column)
{
    auto v = f->db.selectValue(
        {QStringLiteral("select %1 from LEDEN where RECORD_ID = ?").arg(QLatin1String(column)),
         {id}});
    return v.ok() ? v->toString().trimmed() : QStringLiteral("<fout>");
}

void TestCodeTables::fieldChecks_data()
{
    QTest::addColumn<int>("table");
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("value"); // the value as shown, or the message
    QTest::addColumn<QString>("param");

    // In Leeftijden, field 0 takes at most two digits, and fields 1 and 2 are amounts from 0 to
    // 999999,99.
    const int lft = int(Table::Leeftijden);
    // On failure, value holds the message id and param holds its parameter: empty or negative
    // input gives GetalFout with a placeholder, and text gives GetalFout with the typed text.
    QTest::newRow("age empty") << lft << 0 << ""
                               << "GetalFout"
                               << "<leeg>";
    QTest::newRow("age negative") << lft << 0 << "-3"
                                  << "GetalFout"
                                  << "<negatief>";
    QTest::newRow("age not a number") << lft << 0 << "1a"
                                      << "GetalFout"
                                      << "1a";
    QTest::newRow("age three digits") << lft << 0 << "100"
                                      << "Vanaf leeftijd heeft hoogstens 2 "
                                         "cijfers."
                                      << "";
    QTest::newRow("age") << lft << 0 << "18"
                         << "18"
                         << "";
    // Amounts are typed in Dutch notation: the thousands point is dropped and the decimal comma is
    // kept, so 1.234,50 is shown as 1234,50.
    QTest::newRow("amount in Dutch") << lft << 1 << "1.234,50"
                                     << "1234,50"
                                     << "";
    QTest::newRow("amount too large") << lft << 1 << "1000000"
                                      << "Getal moet tussen 0 en 999999,99 liggen."
                                      << "";
    QTest::newRow("amount negative") << lft << 2 << "-1"
                                     << "Getal moet tussen 0 en 999999,99 liggen."
                                     << "";
    QTest::newRow("amount not a number") << lft << 2 << "veel"
                                         << "GetalFout"
                                         << "veel";
    // Postcode place names are shown in capitals; titles take at most 26 characters, so 27 are
    // refused.
    QTest::newRow("place name in capitals") << int(Table::Postcodes) << 1 << "Zeist"
                                            << "ZEIST"
                                            << "";
    QTest::newRow("title too long") << int(Table::Titels) << 0 << QString(27, u'x')
                                    << "Titel mag niet meer dan 26 tekens bevatten."
                                    << "";
}

void TestCodeTables::fieldChecks()
{
    QFETCH(int, table);
    QFETCH(int, field);
    QFETCH(QString, typed);
    QFETCH(QString, value);
    QFETCH(QString, param);
    // checkValue yields either the converted value, shown through displayValue, or an error that
    // carries messageId and param.
    const codetables::Field& fd = codetables::definition(Table(table)).fields[field];
    auto r = codetables::checkValue(fd, typed);
    if (r)
        QCOMPARE(codetables::displayValue(fd, *r), value);
    else {
        QCOMPARE(r.error().messageId, value);
        QCOMPARE(r.error().param, param);
    }
}

void TestCodeTables::addChangeDeleteEveryTable_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QStringList>("added");
    QTest::addColumn<QStringList>("changed");
    // Each row gives the table name as codetables::find knows it, the values typed for a new row
    // in field order, and the values that replace them; the first value serves as the key.
    QTest::newRow("titles") << "titles" << QStringList{"Prof."} << QStringList{"Prof. dr."};
    QTest::newRow("categories") << "categories" << QStringList{"JUN"} << QStringList{"SEN"};
    QTest::newRow("postcodes") << "postcodes" << QStringList{"3701", "zeist"}
                               << QStringList{"3702", "ZEIST-WEST"};
    QTest::newRow("bic") << "bic" << QStringList{"testnl2a", "Testbank"}
                         << QStringList{"TESTNL2B", "Testbank B"};
    QTest::newRow("countries") << "countries" << QStringList{"xx", "Verweggistan"}
                               << QStringList{"XY", "Verweggistan"};
    QTest::newRow("amount codes") << "Bedragcodes" << QStringList{"SEN", "120,00", "25"}
                                  << QStringList{"SENIOR", "130,00", "0"};
    QTest::newRow("age groups") << "agegroups" << QStringList{"18", "150", "25"}
                                << QStringList{"21", "160", "10"};
}

void TestCodeTables::addChangeDeleteEveryTable()
{
    QFETCH(QString, table);
    QFETCH(QStringList, added);
    QFETCH(QStringList, changed);
    const codetables::Definition* d = codetables::find(table);
    QVERIFY(d);
    TdmLeden& dm = *f->dm;
    CachedDataset& cache = codetables::cacheOf(dm, d->table);
    // Reads every field from the cache's current row, so it is called only after locate has found
    // the row; typed is unused.
    const auto shown = [&](const QStringList& typed) {
        QStringList out;
        for (int i = 0; i < d->fields.size(); ++i)
            out << codetables::displayValue(d->fields[i], cache.value(d->fields[i].name));
        Q_UNUSED(typed);
        return out;
    };
    // Sends each typed value through the same check and display, so the comparison is against the
    // checked form of the input rather than the raw text; the check result is dereferenced, so
    // every typed value here must pass.
    const auto expected = [&](const QStringList& typed) {
        QStringList out;
        for (int i = 0; i < d->fields.size(); ++i)
            out << codetables::displayValue(d->fields[i],
                                            *codetables::checkValue(d->fields[i], typed[i]));
        return out;
    };

    // add must finish its edit on the cache and make the new key locatable, and the locate also
    // positions the cache for shown.
    QVERIFY(codetables::add(dm, *d, added).ok());
    QVERIFY(!cache.isEditing());
    QVERIFY(codetables::locate(cache, *d, added.first()));
    QCOMPARE(shown(added), expected(added));

    // The change names the row by its old key; the key changes with it.
    const Status s = codetables::change(dm, *d, added.first(), changed);
    QVERIFY2(s.ok(), qPrintable(s.ok() ? QString() : messages::resolve(s.error())));
    QVERIFY(!codetables::locate(cache, *d, added.first()));
    QVERIFY(codetables::locate(cache, *d, changed.first()));
    QCOMPARE(shown(changed), expected(changed));

    QVERIFY(codetables::remove(dm, *d, changed.first()).ok());
    QVERIFY(!codetables::locate(cache, *d, changed.first()));
    // A second removal must fail with NotFound rather than succeed silently.
    const Status gone = codetables::remove(dm, *d, changed.first());
    QVERIFY(!gone.ok());
    QCOMPARE(gone.error().kind, ErrorKind::NotFound);
}

void TestCodeTables::duplicateKeyIsBestaatAl()
{
    const codetables::Definition& d = codetables::definition(Table::Bedragcodes);
    // Only two of the table's three values are given, so add accepts a shorter list.
    QVERIFY(codetables::add(*f->dm, d, {QStringLiteral("ABC"), QStringLiteral("10")}).ok());
    const Status twice = codetables::add(*f->dm, d, {QStringLiteral("ABC"), QStringLiteral("20")});
    QVERIFY(!twice.ok());
    QCOMPARE(twice.error().messageId, QStringLiteral("BestaatAl"));
    QCOMPARE(messages::resolve(twice.error()), QStringLiteral("Dit gegeven bestaat al."));
    // The failed second add must leave no edit pending and must keep the first row intact: ABC is
    // still found with a contribution of 10 euros, not 20.
    CachedDataset& cache = f->dm->BedragCode();
    QVERIFY(!cache.isEditing());
    QVERIFY(codetables::locate(cache, d, QStringLiteral("ABC")));
    QCOMPARE(cache.value(QStringLiteral("CONTRIB")).value<Money>(), Money::fromEuros(10));
    // A blank key is refused before the database sees it.
    const Status blank = codetables::add(*f->dm, d, {QStringLiteral("  ")});
    QVERIFY(!blank.ok());
    QCOMPARE(blank.error().messageId, QStringLiteral("NotEmpty"));
}

void TestCodeTables::renamesReachTheMembers()
{
    TdmLeden& dm = *f->dm;
    // Status is used directly as a condition here; each add sets up a code that the member below
    // refers to.
    QVERIFY(codetables::add(dm, codetables::definition(Table::Titels), {QStringLiteral("Dr.")}));
    QVERIFY(codetables::add(dm, codetables::definition(Table::Biccodes),
                            {QStringLiteral("OUDENL2A"), QStringLiteral("Oude bank")}));
    QVERIFY(codetables::add(dm, codetables::definition(Table::Bedragcodes),
                            {QStringLiteral("JUN"), QStringLiteral("50")}));
    MemberRecord r = voorbeeldlid();
    r.setValue(QStringLiteral("TITEL"), QStringLiteral("Dr."));
    r.setValue(QStringLiteral("BICCODES_CODE"), QStringLiteral("OUDENL2A"));
    // The member's amount code is stored as lower-case jun, while the table key is JUN.
    r.setValue(QStringLiteral("BEDRAGCODE"), QStringLiteral("jun"));
    MemberWriter w(f->db);
    QVERIFY(w.insert(r).ok());
    const qint32 id = r.integer(QStringLiteral("RECORD_ID"));

    // The title's procedure takes the old key last, the BIC's second: both reach the member.
    QVERIFY(codetables::change(dm, codetables::definition(Table::Titels), QStringLiteral("Dr."),
                               {QStringLiteral("Drs.")}));
    QVERIFY(codetables::change(dm, codetables::definition(Table::Biccodes),
                               QStringLiteral("OUDENL2A"),
                               {QStringLiteral("NIEUNL2A"), QStringLiteral("Nieuwe bank")}));
    QCOMPARE(memberValue(id, "TITEL"), QStringLiteral("Drs."));
    QCOMPARE(memberValue(id, "BICCODES_CODE"), QStringLiteral("NIEUNL2A"));
    QVERIFY(codetables::locate(dm.BICcode(), codetables::definition(Table::Biccodes),
                               QStringLiteral("NIEUNL2A")));
    QCOMPARE(dm.BICcode().value(QStringLiteral("OMSCHRIJVING")).toString(),
             QStringLiteral("Nieuwe bank"));

    // The member wrote its amount code in lower case; the contribution finds it, and a rename
    // takes it along.
    QVERIFY(codetables::change(dm, codetables::definition(Table::Bedragcodes),
                               QStringLiteral("JUN"), {QStringLiteral("JEUGD")}));
    QCOMPARE(memberValue(id, "BEDRAGCODE"), QStringLiteral("JEUGD"));
    QVERIFY(codetables::locate(dm.BedragCode(), codetables::definition(Table::Bedragcodes),
                               QStringLiteral("JEUGD")));
    // Fields left out of a change keep their value.
    QCOMPARE(dm.BedragCode().value(QStringLiteral("CONTRIB")).value<Money>(), Money::fromEuros(50));
    // The title is removed by its lower-case key, and the member's title is cleared; comparing
    // with QString() accepts both a null and an empty value.
    QVERIFY(codetables::remove(dm, codetables::definition(Table::Titels), QStringLiteral("drs.")));
    QCOMPARE(memberValue(id, "TITEL"), QString());
}

void TestCodeTables::deleteQuestions()
{
    // Postcodes and countries get the short question. The other five tables get the longer warning
    // that the item is also removed from every member, which uses a CR LF line break.
    const QString kort = QStringLiteral("Werkelijk verwijderen?");
    const QString lang = QStringLiteral("Bij verwijderen wordt het geselecteerde item ook bij alle "
                                        "leden verwijderd!\r\nWerkelijk verwijderen?");
    QCOMPARE(codetables::deleteQuestion(codetables::definition(Table::Postcodes)), kort);
    QCOMPARE(codetables::deleteQuestion(codetables::definition(Table::Landcodes)), kort);
    for (Table t : {Table::Titels, Table::Categorieen, Table::Biccodes, Table::Bedragcodes,
                    Table::Leeftijden})
        QCOMPARE(codetables::deleteQuestion(codetables::definition(t)), lang);
}

QTEST_GUILESS_MAIN(TestCodeTables)
#include "test_codetables.moc"
