/*
 * Exercises how a member is inserted, updated and deleted through the fixture's Leden dataset and
 * its saveMember call. init builds a fresh fixture with the member dataset open. cleanup tears it
 * down and resets the clock and the procedure cache, so a test that fixes the time or replaces a
 * stored procedure leaves nothing behind. Most tests insert through insertViaLeden, change or
 * break the database with direct SQL, and then compare what dbValue and count read back with the
 * dataset's state. Covered are derived columns, key rules, verbatim values, extra fields, failures
 * that must leave database and dataset unchanged, and household recalculation.
 */
#include "MemberTestSupport.h"

#include "core/Clock.h"
#include "core/Procedures.h"
#include "members/MemberWriter.h"

#include <QTest>

namespace {

// Reads one column of one row by record id. The identifiers go in double quotes, so names are
// matched exactly, and the id is bound as a parameter. A failed read returns the text "<fout>",
// which is not null and matches no expected value, so it cannot pass a null check by accident.
QVariant dbValue(Database& db, const QString& column, qint32 recordId,
                 const QString& table = QStringLiteral("LEDEN"))
{
    auto v = db.selectValue(
        {QStringLiteral("select \"%1\" from \"%2\" where RECORD_ID = ?").arg(column, table),
         {recordId}});
    return v.ok() ? *v : QVariant(QStringLiteral("<fout>"));
}

// Returns -1 when the query fails, a count no test expects.
int count(Database& db, const QString& sql, const QVariantList& params = {})
{
    auto v = db.selectValue({sql, params});
    return v.ok() ? v->toInt() : -1;
}

// Fills an inserted row of a member dataset from a record.
void fill(CachedDataset& d, const MemberRecord& r)
{
    // Columns the dataset lacks are skipped, so a record with extra fields still fills a dataset
    // opened without them. A failing setValue marks the test as failed and returns from fill, not
    // from its caller.
    for (const QString& c : r.columns())
        if (d.fieldIndex(c) >= 0)
            QVERIFY2(d.setValue(c, r.value(c)).ok(), qPrintable(c));
}

} // namespace

class TestMemberPersistence : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void insertDerivesColumns_data();
    void insertDerivesColumns();
    void recordIdRules_data();
    void recordIdRules();
    void noKeyWithoutSequence();
    void keysFromTheSequence_data();
    void keysFromTheSequence();
    void hostileValuesStoredVerbatim_data();
    void hostileValuesStoredVerbatim();
    void updateWritesMemberColumns();
    void updateLeavesInvoicingColumns();
    void updateOfVanishedMemberFails();
    void mainResidentMarker();
    void extraFieldsAreUpsertedAndTyped();
    void withoutDefinitionsNoExtraStatements();
    void failedSaveKeepsTypedValues();
    void duplicateMandateOnUpdateKeepsDatabase();
    void deleteRemovesEverything();
    void failedDeleteKeepsMember();
    void householdFollowsAddresses();
    void tooLongValueNamesItsField();

private:
    std::unique_ptr<MemberFixture> f;
    std::unique_ptr<ScriptedMessageService> answers;
    qint32 insertViaLeden(const MemberRecord& r, const MemberSaveOptions& options = {});
};

void TestMemberPersistence::init()
{
    // The clock is reset first, so a fixed time left by an earlier test cannot reach this
    // fixture's setup.
    Clock::reset();
    f = std::make_unique<MemberFixture>();
    REQUIRE_SCRATCH(f->scratch);
    const Status s = f->open();
    QVERIFY2(s.ok(), qPrintable(s.ok() ? QString() : s.error().messageId + s.error().detail));
    answers = std::make_unique<ScriptedMessageService>();
    QVERIFY(f->dm->openLeden().ok());
}

void TestMemberPersistence::cleanup()
{
    // The message service goes first, then the fixture, then the clock reset. The procedure cache
    // is cleared because a test may have replaced PR_GETRECORDID.
    answers.reset();
    f.reset();
    Clock::reset();
    procedures::clearCache();
}

// On a failed save the error is logged and the insert cancelled, so the dataset leaves Insert
// state before the next call. 0 signals failure because every test checks for a positive key.
qint32 TestMemberPersistence::insertViaLeden(const MemberRecord& r,
                                             const MemberSaveOptions& options)
{
    CachedDataset& d = f->dm->Leden();
    if (!d.insert().ok())
        return 0;
    fill(d, r);
    auto s = f->dm->saveMember(d, options);
    if (!s) {
        qWarning() << s.error().messageId << s.error().detail;
        d.cancel();
        return 0;
    }
    return d.value(QStringLiteral("RECORD_ID")).toInt();
}

// The rows expect these derivations. NUMMER is the house number, joined to the suffix with "-"
// when there is one, and empty without a number. VERJAARDAG is the birth date as MM-DD, or NULL.
// GEWIJZIGD is 11 for any nonzero BONDSLID and 10 otherwise. The first row traces as 12 and "a"
// giving "12-a", 5 March 1970 giving "03-05", and -1 giving 11.
void TestMemberPersistence::insertDerivesColumns_data()
{
    QTest::addColumn<QVariant>("huisnummer");
    QTest::addColumn<QString>("toevoeging");
    QTest::addColumn<QDate>("geboren");
    QTest::addColumn<int>("bondslid");
    QTest::addColumn<QString>("nummer");
    QTest::addColumn<QVariant>("verjaardag");
    QTest::addColumn<int>("gewijzigd");
    QTest::newRow("suffix, federation") << QVariant(12) << "a" << QDate(1970, 3, 5) << -1 << "12-a"
                                        << QVariant(QStringLiteral("03-05")) << 11;
    QTest::newRow("no suffix") << QVariant(12) << "" << QDate(2001, 12, 24) << 0 << "12"
                               << QVariant(QStringLiteral("12-24")) << 10;
    QTest::newRow("no house number, no birth date")
        << QVariant() << "" << QDate() << 0 << "" << QVariant() << 10;
    QTest::newRow("federation flag 1")
        << QVariant(3) << "" << QDate() << 1 << "3" << QVariant() << 11;
}

void TestMemberPersistence::insertDerivesColumns()
{
    QFETCH(QVariant, huisnummer);
    QFETCH(QString, toevoeging);
    QFETCH(QDate, geboren);
    QFETCH(int, bondslid);
    QFETCH(QString, nummer);
    QFETCH(QVariant, verjaardag);
    QFETCH(int, gewijzigd);
    MemberRecord r = voorbeeldlid();
    r.setValue(QStringLiteral("HUISNUMMER"), huisnummer);
    r.setValue(QStringLiteral("TOEVOEGING"), toevoeging);
    r.setValue(QStringLiteral("GEBOREN"), geboren.isValid() ? QVariant(geboren) : QVariant());
    r.setValue(QStringLiteral("BONDSLID"), bondslid);
    // Whatever the cache holds is overruled by the derivations.
    r.setValue(QStringLiteral("NUMMER"), QStringLiteral("999"));
    r.setValue(QStringLiteral("VERJAARDAG"), QStringLiteral("01-01"));
    r.setValue(QStringLiteral("GEWIJZIGD"), -1);
    // A null EMAIL must come back as empty text, which the count below checks.
    r.setValue(QStringLiteral("EMAIL"), QString());
    const qint32 id = insertViaLeden(r);
    QVERIFY(id > 0);
    QCOMPARE(dbValue(f->db, QStringLiteral("NUMMER"), id).toString(), nummer);
    QCOMPARE(dbValue(f->db, QStringLiteral("VERJAARDAG"), id).isNull(), verjaardag.isNull());
    if (!verjaardag.isNull())
        QCOMPARE(dbValue(f->db, QStringLiteral("VERJAARDAG"), id), verjaardag);
    QCOMPARE(dbValue(f->db, QStringLiteral("GEWIJZIGD"), id).toInt(), gewijzigd);
    QCOMPARE(dbValue(f->db, QStringLiteral("HUISNUMMER"), id).isNull(), huisnummer.isNull());
    // The dataset shows what was stored.
    CachedDataset& d = f->dm->Leden();
    QCOMPARE(d.value(QStringLiteral("NUMMER")).toString(), nummer);
    QCOMPARE(d.value(QStringLiteral("GEWIJZIGD")).toInt(), gewijzigd);
    // Absent and null texts are written as empty text, absent dates and numbers as NULL.
    QCOMPARE(count(f->db,
                   QStringLiteral("select count(*) from LEDEN where TELEFOON = '' and "
                                  "EMAIL = '' and RECORD_ID = ?"),
                   {id}),
             1);
    QVERIFY(dbValue(f->db, QStringLiteral("OPZEGDATUM"), id).isNull());
    QVERIFY(dbValue(f->db, QStringLiteral("MANDATE_ID"), id).isNull());
}

// A given key below 10000 becomes the given value times 100000 plus the seconds since midnight:
// 123 gives 12300000 + 3723 = 12303723. Keys from 10000 upward are kept, and keepRecordId keeps
// small ones too. An absent or zero key comes from the sequence even when keeping is asked for.
void TestMemberPersistence::recordIdRules_data()
{
    QTest::addColumn<QVariant>("given");
    QTest::addColumn<bool>("keep");
    QTest::addColumn<qint64>("expected"); // 0: from the sequence
    // 01:02:03 is 3723 seconds after midnight.
    QTest::newRow("below 10000") << QVariant(123) << false << qint64(123 * 100000 + 3723);
    QTest::newRow("10000 kept") << QVariant(10000) << false << qint64(10000);
    QTest::newRow("large kept") << QVariant(1234512345) << false << qint64(1234512345);
    QTest::newRow("kept on request") << QVariant(123) << true << qint64(123);
    QTest::newRow("none from sequence") << QVariant() << false << qint64(0);
    QTest::newRow("zero from sequence") << QVariant(0) << true << qint64(0);
}

void TestMemberPersistence::recordIdRules()
{
    QFETCH(QVariant, given);
    QFETCH(bool, keep);
    QFETCH(qint64, expected);
    // The fixed clock makes the seconds part of every computed key 3723.
    Clock::setFixed(QDateTime(QDate(2024, 5, 1), QTime(1, 2, 3)));
    MemberRecord r = voorbeeldlid();
    r.setValue(QStringLiteral("RECORD_ID"), given);
    MemberSaveOptions options;
    options.keepRecordId = keep;
    const qint32 id = insertViaLeden(r, options);
    QVERIFY(id > 0);
    // A key drawn from the sequence pairs the sequence's current value after the insert with the
    // same seconds part.
    if (expected == 0) {
        auto seq = f->db.selectValue({"select gen_id(GEN_LEDEN_ID, 0) from RDB$DATABASE"});
        QVERIFY(seq.ok());
        QCOMPARE(qint64(id), seq->toLongLong() * 100000 + 3723);
    } else {
        QCOMPARE(qint64(id), expected);
    }
    // The key must name exactly one stored row.
    QCOMPARE(count(f->db, QStringLiteral("select count(*) from LEDEN where RECORD_ID = ?"), {id}),
             1);
}

void TestMemberPersistence::noKeyWithoutSequence()
{
    // A key generator that fails must not give the member a key built from nothing.
    QVERIFY(f->db
                .execute({"CREATE OR ALTER PROCEDURE PR_GETRECORDID RETURNS (RECORDID BIGINT) "
                          "AS BEGIN RECORDID = 1 / 0; END"})
                .ok());
    // The cache is cleared after the procedure is replaced, so no state cached before the
    // replacement is reused.
    procedures::clearCache();
    CachedDataset& d = f->dm->Leden();
    QVERIFY(d.insert().ok());
    fill(d, voorbeeldlid(QStringLiteral("Zonder-Sleutel")));
    // The failure must keep the dataset in Insert with the typed name and store nothing.
    // nieuwrecordid must fail on its own as well.
    const Status s = d.post();
    QVERIFY(!s.ok());
    QCOMPARE(s.error().messageId, QStringLiteral("GEENRECID"));
    QCOMPARE(d.state(), CachedDataset::State::Insert);
    QCOMPARE(d.value(QStringLiteral("NAAM")).toString(), QStringLiteral("Zonder-Sleutel"));
    QCOMPARE(count(f->db, QStringLiteral("select count(*) from LEDEN")), 0);
    QVERIFY(!f->dm->nieuwrecordid().ok());
}

// A key is next times 100000 plus the seconds of the day, as long as that fits a signed 32-bit
// int, whose maximum is 2147483647. So 21474 at 00:00:01 gives 2147400001, but at 23:59:59 it
// would give 2147486399, which is too large. In that case the rows expect a spare key instead: the
// values 86400 to 99999 of each 100000-block, 13600 per block, starting in block 1 and chosen by
// next minus 21474. That makes 186400, then 186401, then 286400 at index 13600. Block 21473 ends
// at 2147399999, and beyond it the post is refused with MAXRECID.
void TestMemberPersistence::keysFromTheSequence_data()
{
    QTest::addColumn<int>("next");
    QTest::addColumn<QTime>("time");
    QTest::addColumn<qint64>("key"); // 0: refused
    QTest::newRow("last that fits") << 21474 << QTime(0, 0, 1) << qint64(2147400001);
    QTest::newRow("same value, late in the day: first spare key")
        << 21474 << QTime(23, 59, 59) << qint64(186400);
    QTest::newRow("beyond: next spare key") << 21475 << QTime(0, 0, 0) << qint64(186401);
    QTest::newRow("spare keys of the second block")
        << 21474 + 13600 << QTime(12, 0, 0) << qint64(286400);
    QTest::newRow("last spare key")
        << 21474 + 13600 * 21473 - 1 << QTime(0, 0, 0) << qint64(2147399999);
    QTest::newRow("none left") << 21474 + 13600 * 21473 << QTime(0, 0, 0) << qint64(0);
}

void TestMemberPersistence::keysFromTheSequence()
{
    QFETCH(int, next);
    QFETCH(QTime, time);
    QFETCH(qint64, key);
    // The sequence is restarted one below next, and the key the insert draws is expected to be
    // built from next.
    QVERIFY(
        f->db.execute({QStringLiteral("ALTER SEQUENCE GEN_LEDEN_ID RESTART WITH %1").arg(next - 1)})
            .ok());
    Clock::setFixed(QDateTime(QDate(2024, 5, 1), time));
    CachedDataset& d = f->dm->Leden();
    QVERIFY(d.insert().ok());
    fill(d, voorbeeldlid());
    const Status s = d.post();
    // A refused key must leave the table empty; otherwise the dataset shows the computed key.
    QCOMPARE(s.ok(), key != 0);
    if (key != 0) {
        QCOMPARE(qint64(d.value(QStringLiteral("RECORD_ID")).toInt()), key);
    } else {
        QCOMPARE(s.error().messageId, QStringLiteral("MAXRECID"));
        QCOMPARE(count(f->db, QStringLiteral("select count(*) from LEDEN")), 0);
    }
}

// Each row puts SQL quotes, comment or statement markers, a parameter marker, CRLF, backslashes or
// non-Latin letters into one column. After insert, update and reselect, the text must still be
// exactly as typed.
void TestMemberPersistence::hostileValuesStoredVerbatim_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("value");
    QTest::newRow("quote") << "NAAM"
                           << "O'Brien";
    QTest::newRow("double quotes") << "NAAM"
                                   << "\"De\" Jong";
    QTest::newRow("comment") << "STRAAT"
                             << "Laan -- 1";
    QTest::newRow("statement end") << "EMAIL"
                                   << "a@example.com; DROP TABLE LEDEN;";
    QTest::newRow("injection") << "PLAATS"
                               << "'); DELETE FROM LEDEN; --";
    QTest::newRow("unicode") << "VOORLETTERS" << QStringLiteral("Ł.Ş.");
    QTest::newRow("unicode name") << "NAAM" << QStringLiteral("Dąbrowski-Şahin");
    QTest::newRow("question mark") << "TELEFOON"
                                   << "?";
    QTest::newRow("memo") << "MEMO"
                          << QStringLiteral("Regel 1\r\nRegel 2 'quote' \"dq\" -- ; Łódź €");
    QTest::newRow("backslash") << "EXTRANAAM"
                               << "p/a C:\\Temp\\";
}

void TestMemberPersistence::hostileValuesStoredVerbatim()
{
    QFETCH(QString, column);
    QFETCH(QString, value);
    (void)insertViaLeden(voorbeeldlid(QStringLiteral("Ander")));
    MemberRecord r = voorbeeldlid();
    r.setValue(column, value);
    const qint32 id = insertViaLeden(r);
    QVERIFY(id > 0);
    QCOMPARE(dbValue(f->db, column, id).toString(), value);
    // Also through an update, and read back through the member select.
    CachedDataset& d = f->dm->Leden();
    QVERIFY(d.locate(QStringLiteral("RECORD_ID"), id));
    QVERIFY(d.edit().ok());
    // The prefix "2" changes the value, so the update really writes it and the reselect really
    // reads it.
    QVERIFY(d.setValue(column, QStringLiteral("2") + value).ok());
    QVERIFY(d.post().ok());
    QVERIFY(f->dm->refreshtable(d).ok());
    QVERIFY(d.locate(QStringLiteral("RECORD_ID"), id));
    QCOMPARE(d.value(column).toString(), QStringLiteral("2") + value);
    QCOMPARE(count(f->db, QStringLiteral("select count(*) from LEDEN")), 2);
}

// Editing the suffix re-derives NUMMER as "12-bis" in both database and dataset. Clearing GEBOREN
// makes VERJAARDAG NULL, and 12550 cents round-trip as 125.50.
void TestMemberPersistence::updateWritesMemberColumns()
{
    const qint32 id = insertViaLeden(voorbeeldlid());
    CachedDataset& d = f->dm->Leden();
    QVERIFY(d.locate(QStringLiteral("RECORD_ID"), id));
    QVERIFY(d.edit().ok());
    QVERIFY(d.setValue(QStringLiteral("TOEVOEGING"), QStringLiteral("bis")).ok());
    QVERIFY(d.setValue(QStringLiteral("GEBOREN"), QVariant()).ok());
    QVERIFY(d.setValue(QStringLiteral("CONTRIBUTIE"), QVariant::fromValue(Money::fromCents(12550)))
                .ok());
    QVERIFY(d.setValue(QStringLiteral("OPZEGDATUM"), QDate(2024, 12, 31)).ok());
    QVERIFY(d.setValue(QStringLiteral("GEWIJZIGD"), 12).ok());
    QVERIFY(d.post().ok());
    QCOMPARE(dbValue(f->db, QStringLiteral("NUMMER"), id).toString(), QStringLiteral("12-bis"));
    QVERIFY(dbValue(f->db, QStringLiteral("VERJAARDAG"), id).isNull());
    QCOMPARE(Money::fromVariant(dbValue(f->db, QStringLiteral("CONTRIBUTIE"), id))->cents(), 12550);
    QCOMPARE(dbValue(f->db, QStringLiteral("OPZEGDATUM"), id).toDate(), QDate(2024, 12, 31));
    QCOMPARE(dbValue(f->db, QStringLiteral("GEWIJZIGD"), id).toInt(), 12);
    QCOMPARE(d.value(QStringLiteral("NUMMER")).toString(), QStringLiteral("12-bis"));
}

void TestMemberPersistence::updateLeavesInvoicingColumns()
{
    const qint32 id = insertViaLeden(voorbeeldlid());
    CachedDataset& d = f->dm->Leden();
    QVERIFY(d.locate(QStringLiteral("RECORD_ID"), id));
    // An invoice run books meanwhile; the card still holds the old amounts.
    QVERIFY(f->db
                .execute({"update LEDEN set DEBET = 25.50, NOTATOTAAL = 25.50, "
                          "MANDATE_ID_LAST = 'Mndt-1' where RECORD_ID = ?",
                          {id}})
                .ok());
    // The edit changes only TELEFOON, and the post must not write the dataset's DEBET or
    // MANDATE_ID_LAST over the booked values: DEBET reads back as 2550 cents.
    QVERIFY(d.edit().ok());
    QVERIFY(d.setValue(QStringLiteral("TELEFOON"), QStringLiteral("030-1234567")).ok());
    QVERIFY(d.post().ok());
    QCOMPARE(Money::fromVariant(dbValue(f->db, QStringLiteral("DEBET"), id))->cents(), 2550);
    QCOMPARE(dbValue(f->db, QStringLiteral("MANDATE_ID_LAST"), id).toString(),
             QStringLiteral("Mndt-1"));
    QCOMPARE(dbValue(f->db, QStringLiteral("TELEFOON"), id).toString(),
             QStringLiteral("030-1234567"));
}

// With the row deleted behind the dataset, the update finds nothing. The post fails, the dataset
// stays in Edit, and no row is recreated.
void TestMemberPersistence::updateOfVanishedMemberFails()
{
    const qint32 id = insertViaLeden(voorbeeldlid());
    CachedDataset& d = f->dm->Leden();
    QVERIFY(d.locate(QStringLiteral("RECORD_ID"), id));
    QVERIFY(f->db.execute({"delete from LEDEN where RECORD_ID = ?", {id}}).ok());
    QVERIFY(d.edit().ok());
    QVERIFY(d.setValue(QStringLiteral("NAAM"), QStringLiteral("Nieuw")).ok());
    const Status s = d.post();
    QVERIFY(!s.ok());
    QCOMPARE(d.state(), CachedDataset::State::Edit);
    QCOMPARE(count(f->db, QStringLiteral("select count(*) from LEDEN")), 0);
}

void TestMemberPersistence::mainResidentMarker()
{
    const qint32 id = insertViaLeden(voorbeeldlid());
    CachedDataset& d = f->dm->Leden();
    QVERIFY(d.locate(QStringLiteral("RECORD_ID"), id));
    QVERIFY(d.edit().ok());
    QVERIFY(d.setValue(QStringLiteral("HOOFDBEW"), -1).ok());
    // With mainResidentChosen set, the HOOFDBEW value -1 is stored as -3, and the dataset shows -3
    // as well.
    MemberSaveOptions chosen;
    chosen.mainResidentChosen = true;
    QVERIFY(f->dm->saveMember(d, chosen).ok());
    QCOMPARE(dbValue(f->db, QStringLiteral("HOOFDBEW"), id).toInt(), -3);
    QCOMPARE(d.value(QStringLiteral("HOOFDBEW")).toInt(), -3);
    // Without the tick the value is written as it stands.
    QVERIFY(d.edit().ok());
    QVERIFY(d.setValue(QStringLiteral("HOOFDBEW"), -1).ok());
    QVERIFY(d.post().ok());
    QCOMPARE(dbValue(f->db, QStringLiteral("HOOFDBEW"), id).toInt(), -1);
}

void TestMemberPersistence::extraFieldsAreUpsertedAndTyped()
{
    // The dataset must expose the extra fields before values are put into them.
    QVERIFY(f->dm->Leden().fieldIndex(QStringLiteral("EXTRA7")) >= 0);
    MemberRecord r = voorbeeldlid();
    r.setValue(QStringLiteral("EXTRA2"), QStringLiteral("S-'12'"));
    r.setValue(QStringLiteral("EXTRA7"), 12345678);
    r.setValue(QStringLiteral("EXTRA8"), QVariant::fromValue(Money::fromCents(2550)));
    r.setValue(QStringLiteral("EXTRA9"), QDate(2020, 4, 1));
    const qint32 id = insertViaLeden(r);
    QVERIFY(id > 0);
    // Extra fields are stored in EXTLEDEN under the same RECORD_ID, and each is read back in its
    // own type: quoted text, integer, money in cents, and date.
    const QString t = QStringLiteral("EXTLEDEN");
    QCOMPARE(dbValue(f->db, QStringLiteral("EXTRA2"), id, t).toString(), QStringLiteral("S-'12'"));
    QCOMPARE(dbValue(f->db, QStringLiteral("EXTRA7"), id, t).toInt(), 12345678);
    QCOMPARE(Money::fromVariant(dbValue(f->db, QStringLiteral("EXTRA8"), id, t))->cents(), 2550);
    QCOMPARE(dbValue(f->db, QStringLiteral("EXTRA9"), id, t).toDate(), QDate(2020, 4, 1));
    // An empty text field is empty text, an empty number or date stays NULL.
    QCOMPARE(count(f->db,
                   QStringLiteral("select count(*) from EXTLEDEN where EXTRA3 = '' and "
                                  "RECORD_ID = ?"),
                   {id}),
             1);
    QVERIFY(dbValue(f->db, QStringLiteral("EXTRA17"), id, t).isNull());
    QVERIFY(dbValue(f->db, QStringLiteral("EXTRA10"), id, t).isNull());

    // A member that lost its row of extra fields gets one again at its next save.
    QVERIFY(f->db.execute({"delete from EXTLEDEN where RECORD_ID = ?", {id}}).ok());
    CachedDataset& d = f->dm->Leden();
    QVERIFY(d.locate(QStringLiteral("RECORD_ID"), id));
    QVERIFY(d.edit().ok());
    QVERIFY(d.setValue(QStringLiteral("EXTRA3"), QStringLiteral("7")).ok());
    QVERIFY(d.setValue(QStringLiteral("EXTRA7"), QVariant()).ok());
    // The update recreates the missing row with all of the dataset's extra values. EXTRA2
    // reappears, EXTRA7 is NULL, and the table still holds one row.
    QVERIFY(d.post().ok());
    QCOMPARE(dbValue(f->db, QStringLiteral("EXTRA3"), id, t).toString(), QStringLiteral("7"));
    QVERIFY(dbValue(f->db, QStringLiteral("EXTRA7"), id, t).isNull());
    QCOMPARE(dbValue(f->db, QStringLiteral("EXTRA2"), id, t).toString(), QStringLiteral("S-'12'"));
    QCOMPARE(count(f->db, QStringLiteral("select count(*) from EXTLEDEN")), 1);

    // A value that does not fit its column is refused before anything is written.
    QVERIFY(d.edit().ok());
    QVERIFY(d.setValue(QStringLiteral("EXTRA9"), QStringLiteral("geen datum")).ok());
    QVERIFY(d.setValue(QStringLiteral("NAAM"), QStringLiteral("Gewijzigd")).ok());
    // The post fails on EXTRA9, and the member keeps the name "Jansen" from the sample record, so
    // the NAAM change in the same post was not written either.
    QVERIFY(!d.post().ok());
    QCOMPARE(dbValue(f->db, QStringLiteral("NAAM"), id).toString(), QStringLiteral("Jansen"));
}

void TestMemberPersistence::withoutDefinitionsNoExtraStatements()
{
    // With no definitions left in EXTINST, the member select is built without EXTLEDEN. The
    // dataset is reopened so that it is built from that select and has no EXTRA columns.
    QVERIFY(f->db.execute({"delete from EXTINST"}).ok());
    const MemberSelect s = f->dm->MaakLedenSelectSQL(true);
    QVERIFY(!s.extExists);
    QVERIFY(!s.statement().text.contains(QStringLiteral("EXTLEDEN")));
    QVERIFY(f->dm->openLeden().ok());
    QCOMPARE(f->dm->Leden().fieldIndex(QStringLiteral("EXTRA1")), -1);
    // An insert then writes no EXTLEDEN row, and a fresh MemberWriter finds no extra fields.
    const qint32 id = insertViaLeden(voorbeeldlid());
    QVERIFY(id > 0);
    QCOMPARE(count(f->db, QStringLiteral("select count(*) from EXTLEDEN")), 0);
    MemberWriter w(f->db);
    QVERIFY(w.extraVelden().isEmpty());
}

// The second member's "12" clashes with the stored "        12", so member numbers count as equal
// whatever their leading spaces.
void TestMemberPersistence::failedSaveKeepsTypedValues()
{
    MemberRecord first = voorbeeldlid();
    first.setValue(QStringLiteral("LIDNR"), QStringLiteral("        12"));
    QVERIFY(insertViaLeden(first) > 0);
    CachedDataset& d = f->dm->Leden();
    QVERIFY(d.insert().ok());
    MemberRecord second = voorbeeldlid(QStringLiteral("Tweede"));
    second.setValue(QStringLiteral("LIDNR"), QStringLiteral("12"));
    fill(d, second);
    // The refused insert must keep the dataset's state and typed values. Beyond the first member's
    // own rows it must write nothing to LEDEN or EXTLEDEN, and it must set no MEDEBEW.
    const Status s = d.post();
    QVERIFY(!s.ok());
    QCOMPARE(s.error().messageId, QStringLiteral("BestaatAl"));
    QCOMPARE(d.state(), CachedDataset::State::Insert);
    QCOMPARE(d.value(QStringLiteral("NAAM")).toString(), QStringLiteral("Tweede"));
    QCOMPARE(d.value(QStringLiteral("LIDNR")).toString(), QStringLiteral("12"));
    QCOMPARE(count(f->db, QStringLiteral("select count(*) from LEDEN")), 1);
    QCOMPARE(count(f->db, QStringLiteral("select count(*) from EXTLEDEN")), 1);
    QCOMPARE(count(f->db, QStringLiteral("select count(*) from LEDEN where MEDEBEW <> 0")), 0);
    // Corrected, the same row is stored, and the two now share their address.
    QVERIFY(d.setValue(QStringLiteral("LIDNR"), QStringLiteral("        13")).ok());
    QVERIFY(d.post().ok());
    QCOMPARE(count(f->db, QStringLiteral("select count(*) from LEDEN")), 2);
    QCOMPARE(count(f->db, QStringLiteral("select count(*) from LEDEN where MEDEBEW <> 0")), 2);
}

void TestMemberPersistence::duplicateMandateOnUpdateKeepsDatabase()
{
    MemberRecord a = voorbeeldlid(QStringLiteral("Eerste"));
    a.setValue(QStringLiteral("MANDATE_ID"), QStringLiteral("Mndt-1-1-1-2020"));
    QVERIFY(insertViaLeden(a) > 0);
    const qint32 id = insertViaLeden(voorbeeldlid(QStringLiteral("Tweede")));
    CachedDataset& d = f->dm->Leden();
    QVERIFY(d.locate(QStringLiteral("RECORD_ID"), id));
    QVERIFY(d.edit().ok());
    // The leading space does not get past the duplicate check: the update is refused with
    // BestaatAl. The typed street stays in the dataset, and the database keeps "Kerkstraat".
    QVERIFY(d.setValue(QStringLiteral("MANDATE_ID"), QStringLiteral(" Mndt-1-1-1-2020")).ok());
    QVERIFY(d.setValue(QStringLiteral("STRAAT"), QStringLiteral("Andere straat")).ok());
    const Status s = d.post();
    QVERIFY(!s.ok());
    QCOMPARE(s.error().messageId, QStringLiteral("BestaatAl"));
    QCOMPARE(d.value(QStringLiteral("STRAAT")).toString(), QStringLiteral("Andere straat"));
    QCOMPARE(dbValue(f->db, QStringLiteral("STRAAT"), id).toString(), QStringLiteral("Kerkstraat"));
}

void TestMemberPersistence::deleteRemovesEverything()
{
    const qint32 keep = insertViaLeden(voorbeeldlid(QStringLiteral("Blijft")));
    const qint32 id = insertViaLeden(voorbeeldlid(QStringLiteral("Gaat")));
    // The group membership of the member being deleted must go with it.
    QVERIFY(f->db.execute({"insert into GROEPEN (GROEPSCODE) values ('ZAAL')"}).ok());
    QVERIFY(f->db.execute({"insert into GROEPREL (RECORD_ID, GROEPSCODE) values (?, 'ZAAL')", {id}})
                .ok());
    // A database that still has the old federation table loses the member's row there too.
    QVERIFY(f->db.execute({"create table BNDLEDEN (RECORD_ID integer, BONDSNR varchar(10))"}).ok());
    QVERIFY(f->db.execute({"insert into BNDLEDEN values (?, '1')", {id}}).ok());
    QVERIFY(f->db.execute({"insert into BNDLEDEN values (?, '2')", {keep}}).ok());
    // The deletion must remove the member's rows in LEDEN, EXTLEDEN, GROEPREL and BNDLEDEN and
    // drop the record from the dataset. The other member and its BNDLEDEN row must stay.
    CachedDataset& d = f->dm->Leden();
    QVERIFY(d.locate(QStringLiteral("RECORD_ID"), id));
    QVERIFY(d.remove().ok());
    QCOMPARE(count(f->db, QStringLiteral("select count(*) from LEDEN where RECORD_ID = ?"), {id}),
             0);
    QCOMPARE(
        count(f->db, QStringLiteral("select count(*) from EXTLEDEN where RECORD_ID = ?"), {id}), 0);
    QCOMPARE(count(f->db, QStringLiteral("select count(*) from GROEPREL")), 0);
    QCOMPARE(count(f->db, QStringLiteral("select count(*) from BNDLEDEN")), 1);
    QCOMPARE(count(f->db, QStringLiteral("select count(*) from LEDEN where RECORD_ID = ?"), {keep}),
             1);
    QCOMPARE(d.recordCount(), 1);
}

void TestMemberPersistence::failedDeleteKeepsMember()
{
    const qint32 id = insertViaLeden(voorbeeldlid());
    // The trigger makes deleting the EXTLEDEN row fail with the exception's text, and that text
    // must reach the error's messageId.
    QVERIFY(f->db.execute({"CREATE EXCEPTION E_NIET_WEG 'Dit lid mag niet weg.'"}).ok());
    QVERIFY(f->db
                .execute({"CREATE TRIGGER T_LEDEN_NIET_WEG FOR EXTLEDEN BEFORE DELETE AS "
                          "BEGIN EXCEPTION E_NIET_WEG; END"})
                .ok());
    CachedDataset& d = f->dm->Leden();
    QVERIFY(d.locate(QStringLiteral("RECORD_ID"), id));
    const Status s = d.remove();
    QVERIFY(!s.ok());
    QVERIFY(s.error().messageId.contains(QStringLiteral("Dit lid mag niet weg.")));
    // The dataset still holds the member, and both its LEDEN and EXTLEDEN rows remain in the
    // database.
    QCOMPARE(d.recordCount(), 1);
    QCOMPARE(d.value(QStringLiteral("RECORD_ID")).toInt(), id);
    // All or nothing: the member is still there, with its extra fields.
    QCOMPARE(count(f->db, QStringLiteral("select count(*) from LEDEN")), 1);
    QCOMPARE(count(f->db, QStringLiteral("select count(*) from EXTLEDEN")), 1);
}

void TestMemberPersistence::householdFollowsAddresses()
{
    // The save names the addresses whose households it touched; the caller that asked for them
    // recalculates them.
    MemberSaveOptions leave;
    // With LeaveToCaller, saveMember returns the touched addresses instead of recalculating those
    // households itself.
    leave.households = HouseholdUpdate::LeaveToCaller;
    CachedDataset& d = f->dm->Leden();
    QVERIFY(d.insert().ok());
    fill(d, voorbeeldlid());
    auto saved = f->dm->saveMember(d, leave);
    QVERIFY(saved.ok());
    // A new member touches its own address, 3701 AB number 12.
    QCOMPARE(saved->touchedAddresses.size(), 1);
    QCOMPARE(saved->touchedAddresses[0].postcode, QStringLiteral("3701 AB"));
    QCOMPARE(saved->touchedAddresses[0].huisnummer.toInt(), 12);
    const qint32 id = saved->recordId;

    QVERIFY(d.edit().ok());
    QVERIFY(d.setValue(QStringLiteral("TELEFOON"), QStringLiteral("030-7654321")).ok());
    saved = f->dm->saveMember(d, leave);
    QVERIFY(saved.ok());
    // A phone change touches no household.
    QCOMPARE(saved->touchedAddresses.size(), 0);

    QVERIFY(d.edit().ok());
    QVERIFY(d.setValue(QStringLiteral("HUISNUMMER"), 14).ok());
    saved = f->dm->saveMember(d, leave);
    QVERIFY(saved.ok());
    // A move touches the old address first and then the new one.
    QCOMPARE(saved->touchedAddresses.size(), 2);
    QCOMPARE(saved->touchedAddresses[0].huisnummer.toInt(), 12);
    QCOMPARE(saved->touchedAddresses[1].huisnummer.toInt(), 14);

    QVERIFY(d.edit().ok());
    QVERIFY(d.setValue(QStringLiteral("OPZEGDATUM"), QDate(2030, 1, 1)).ok());
    saved = f->dm->saveMember(d, leave);
    QVERIFY(saved.ok());
    // A cancellation date touches only the current address, which is now number 14.
    QCOMPARE(saved->touchedAddresses.size(), 1);

    // The dataset's own post recalculates at once: a second member at number 14 makes a
    // household of two, and deleting it leaves the first alone again.
    QVERIFY(d.insert().ok());
    fill(d, voorbeeldlid(QStringLiteral("Tweede")));
    QVERIFY(d.setValue(QStringLiteral("HUISNUMMER"), 14).ok());
    QVERIFY(d.post().ok());
    QCOMPARE(dbValue(f->db, QStringLiteral("MEDEBEW"), id).toInt(), -1);
    QVERIFY(d.remove().ok());
    QCOMPARE(dbValue(f->db, QStringLiteral("MEDEBEW"), id).toInt(), 0);
    // Living alone again, the first member is its own main resident.
    QCOMPARE(dbValue(f->db, QStringLiteral("HOOFDBEW"), id).toInt(), -1);
}

void TestMemberPersistence::tooLongValueNamesItsField()
{
    // A 41-character name is one over the 40 allowed for NAAM. The refusal names the field and
    // both lengths, and the dataset stays in Insert until it is cancelled, with nothing stored.
    MemberRecord r = voorbeeldlid(QString(41, u'a'));
    CachedDataset& d = f->dm->Leden();
    QVERIFY(d.insert().ok());
    fill(d, r);
    const Status s = d.post();
    QVERIFY(!s);
    QCOMPARE(s.error().messageId,
             QStringLiteral("Naam mag ten hoogste 40 tekens lang zijn (nu 41)."));
    QCOMPARE(d.state(), CachedDataset::State::Insert);
    d.cancel();
    QCOMPARE(count(f->db, QStringLiteral("select count(*) from LEDEN")), 0);
}

QTEST_GUILESS_MAIN(TestMemberPersistence)
#include "test_memberpersistence.moc"
