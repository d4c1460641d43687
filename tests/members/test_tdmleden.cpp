/*
 * Exercises the member data module reached through the fixture's dm: generating and validating
 * member numbers, field and record rules, completeness and duplicate checks, postcode-to-place
 * lookup, correspondence addresses, payment periods, code tables, the AfwAdres dataset, bookmarks
 * and list display formats. Qt Test calls init before and cleanup after every test function, so
 * each test starts with a fresh fixture, a fresh scripted message service, a reset clock and an
 * empty procedure cache. Members are seeded through add, which goes through MemberWriter, and
 * settings through setting. Most rule checks open MutatieLeden, put it in insert or edit state,
 * call one rule with a QVariant the rule may rewrite, compare the result and cancel.
 */
#include "MemberTestSupport.h"

#include "core/Clock.h"
#include "core/Procedures.h"
#include "members/MemberColumns.h"
#include "members/MemberGenerator.h"
#include "members/MemberWriter.h"

#include <QTest>

namespace {

// Runs a single-value query and returns it as an int. A failed query yields -1, so it can never
// pass for an expected count of 0 or 1.
int count(Database& db, const QString& sql, const QVariantList& params = {})
{
    auto v = db.selectValue({sql, params});
    return v.ok() ? v->toInt() : -1;
}

} // namespace

// Every private slot runs as a test function, and each slot ending in _data supplies the table
// rows for the slot of the same name without that suffix.
class TestTdmLeden : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void numbering_data();
    void numbering();
    void numberingSkipsTakenNumbers();
    void newRecordDefaults();
    void memberNumberRule_data();
    void memberNumberRule();
    void rulesOnlyWhileEditing();
    void requiredField();
    void postcodeRule_data();
    void postcodeRule();
    void otherFieldRules_data();
    void otherFieldRules();
    void recordRules_data();
    void recordRules();
    void completeness_data();
    void completeness();
    void possibleDuplicate();
    void placeByPostcode_data();
    void placeByPostcode();
    void nameByRecordId();
    void correspondenceAddress();
    void paymentPeriods();
    void codeTablesWriteThroughProcedures();
    void codeTableFailureKeepsRow();
    void deviatingAddress();
    void bookmarks();
    void displayFormats();

private:
    // Recreated in init for every test; the tests reach the database, the settings store and the
    // module under test (dm) through it.
    std::unique_ptr<MemberFixture> f;
    // Scripted replies to prompts. Tests queue one answer with setNextAnswer and afterwards
    // inspect shown() and lastText() to see what was asked.
    std::unique_ptr<ScriptedMessageService> answers;
    // Seeds one sample member with the given LIDNR and name, returning its RECORD_ID, or 0 on
    // failure so that QVERIFY(add(...)) fails.
    qint32 add(const QString& lidnr, const QString& naam = QStringLiteral("Jansen"));
    // Writes one setting in the fixture's settings store; categorie and veld are Latin-1 literals.
    void setting(const char* categorie, const char* veld, const QString& waarde);
};

void TestTdmLeden::init()
{
    // A fixed time left over from an earlier test would otherwise shift date defaults and date
    // rules here.
    Clock::reset();
    f = std::make_unique<MemberFixture>();
    REQUIRE_SCRATCH(f->scratch);
    // Every test uses the open fixture, so nothing may run if opening fails.
    QVERIFY(f->open().ok());
    answers = std::make_unique<ScriptedMessageService>();
}

void TestTdmLeden::cleanup()
{
    answers.reset();
    f.reset();
    Clock::reset();
    // Some tests redefine procedures (numberingSkipsTakenNumbers), and clearing the cache keeps
    // those definitions from being reused by the next test.
    procedures::clearCache();
}

qint32 TestTdmLeden::add(const QString& lidnr, const QString& naam)
{
    MemberWriter w(f->db);
    MemberRecord r = voorbeeldlid(naam);
    r.setValue(QStringLiteral("LIDNR"), lidnr);
    // The insert's message id and detail are logged, and 0 is returned as the failure value
    // callers check.
    if (auto s = w.insert(r); !s) {
        qWarning() << s.error().messageId << s.error().detail;
        return 0;
    }
    // RECORD_ID is read back from r, so the insert is what fills it into the record.
    return r.integer(QStringLiteral("RECORD_ID"));
}

void TestTdmLeden::setting(const char* categorie, const char* veld, const QString& waarde)
{
    // A failing write is recorded as a test failure, but QVERIFY only returns from this helper, so
    // the calling test keeps running.
    QVERIFY(
        f->settings->write(QString::fromLatin1(categorie), QString::fromLatin1(veld), waarde).ok());
}

void TestTdmLeden::numbering_data()
{
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("next");
    // Stored numbers are right-aligned to ten characters. The next number is the highest purely
    // numeric one plus one: with "12" and "3" it is 13, while "AB99", "0" and "12-40" are ignored,
    // unpadded "41" still counts (giving 42), and no numeric number at all gives 1.
    QTest::newRow("none") << QStringList() << "1";
    QTest::newRow("after 12") << QStringList{"        12", "         3"} << "13";
    QTest::newRow("letters and zero do not count")
        << QStringList{"        12", "      AB99", "         0", "     12-40"} << "13";
    QTest::newRow("unpadded numbers count") << QStringList{"41", "        12"} << "42";
    QTest::newRow("only blanks") << QStringList{"          ", ""} << "1";
}

void TestTdmLeden::numbering()
{
    QFETCH(QStringList, existing);
    QFETCH(QString, next);
    int i = 0;
    // Names Lid1, Lid2, ... give every seeded member a distinct name.
    for (const QString& n : existing)
        QVERIFY(add(n, QStringLiteral("Lid%1").arg(++i)));
    QCOMPARE(f->dm->volgendlidnummer(), next);
    // With Lidnummers set to 1 (the same switch memberNumberRule uses for alphanumeric numbers),
    // volgendlidnummer returns an empty string instead of a number.
    setting("Basis", "Lidnummers", QStringLiteral("1"));
    QCOMPARE(f->dm->volgendlidnummer(), QString());
}

void TestTdmLeden::numberingSkipsTakenNumbers()
{
    QVERIFY(add(QStringLiteral("        12")));
    // Redefines SP_LIDNUMMER_BESTAAT so that 13 and 14 report as taken. With 12 the highest stored
    // number, the generator has to skip both and return 15, which shows it checks each candidate
    // against this procedure.
    QVERIFY(f->db
                .execute({"CREATE OR ALTER PROCEDURE SP_LIDNUMMER_BESTAAT (LIDNR VARCHAR(10)) "
                          "RETURNS (BESTAAT INTEGER) AS BEGIN "
                          "BESTAAT = IIF(TRIM(:LIDNR) IN ('13', '14'), 1, 0); END"})
                .ok());
    // The redefinition is only seen after the cache is cleared.
    procedures::clearCache();
    QCOMPARE(f->dm->volgendlidnummer(), QStringLiteral("15"));
}

void TestTdmLeden::newRecordDefaults()
{
    QVERIFY(add(QStringLiteral("        12")));
    // Fixing the clock makes the LID_SINDS default checkable.
    Clock::setFixed(QDateTime(QDate(2024, 2, 29), QTime(9, 0)));
    setting("Standaardwaarden", "betaalperiode", QStringLiteral("K"));
    setting("Standaardwaarden", "cat", QStringLiteral("Senior"));
    QVERIFY(f->dm->openMutatieLeden().ok());
    CachedDataset& d = f->dm->MutatieLeden();
    // The insert fills the defaults: LIDNR is the next number padded to ten characters ("
    // 13" after 12), LID_SINDS is the clock's date, BETAALPER and CATEGORIE come from the
    // Standaardwaarden settings, BETAALWIJZE is "A" with no setting given, BEDRAGCODE is empty and
    // HISTORIE is 0.
    QVERIFY(d.insert().ok());
    QCOMPARE(d.value(QStringLiteral("LIDNR")).toString(), QStringLiteral("        13"));
    QCOMPARE(d.value(QStringLiteral("LID_SINDS")).toDate(), QDate(2024, 2, 29));
    QCOMPARE(d.value(QStringLiteral("BETAALPER")).toString(), QStringLiteral("K"));
    QCOMPARE(d.value(QStringLiteral("BETAALWIJZE")).toString(), QStringLiteral("A"));
    QCOMPARE(d.value(QStringLiteral("CATEGORIE")).toString(), QStringLiteral("Senior"));
    QCOMPARE(d.value(QStringLiteral("BEDRAGCODE")).toString(), QString());
    QCOMPARE(d.value(QStringLiteral("HISTORIE")).toInt(), 0);
    // For a record being inserted, oldlidnr reports "0".
    QCOMPARE(f->dm->oldlidnr(), QStringLiteral("0"));
    d.cancel();
    // In alphanumeric mode a new record gets ten spaces rather than a generated number.
    setting("Basis", "Lidnummers", QStringLiteral("1"));
    QVERIFY(d.insert().ok());
    QCOMPARE(d.value(QStringLiteral("LIDNR")).toString(), QStringLiteral("          "));
    d.cancel();
}

void TestTdmLeden::memberNumberRule_data()
{
    QTest::addColumn<bool>("alfanumeriek");
    QTest::addColumn<QString>("editing"); // "new", or the number of the member being edited
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("ok");
    // stored is the value after lidnrvalidate has rewritten it: right-aligned to ten characters,
    // uppercased in alphanumeric mode, letters dropped in numeric mode ("12a" becomes "        12"
    // and then collides with member 12), cut to the first ten characters when longer, and left as
    // typed when blank. The seeded numbers are 12, 20, X7 and blank.
    QTest::newRow("new, free") << false << "new"
                               << "13"
                               << "        13" << true;
    QTest::newRow("new, numeric drops letters") << false << "new"
                                                << "12a"
                                                << "        12" << false;
    QTest::newRow("new, taken") << false << "new"
                                << "12"
                                << "        12" << false;
    QTest::newRow("new, empty") << false << "new"
                                << "  "
                                << "  " << true;
    QTest::newRow("alphanumeric") << true << "new"
                                  << "ab12"
                                  << "      AB12" << true;
    QTest::newRow("alphanumeric taken") << true << "new"
                                        << "x7"
                                        << "        X7" << false;
    QTest::newRow("eleven keeps ten") << false << "new"
                                      << "12345678901"
                                      << "1234567890" << true;
    // Edit rows start from the member whose LIDNR is in editing. Keeping one's own number passes,
    // while taking another member's fails, including for the member that had no number.
    QTest::newRow("edit unchanged") << false << "        12"
                                    << "12"
                                    << "        12" << true;
    QTest::newRow("edit to other's number") << false << "        12"
                                            << "20"
                                            << "        20" << false;
    QTest::newRow("edit to free number") << false << "        12"
                                         << "21"
                                         << "        21" << true;
    QTest::newRow("had none, gets taken one") << false << "          "
                                              << "20"
                                              << "        20" << false;
    QTest::newRow("had none, gets free one") << false << "          "
                                             << "30"
                                             << "        30" << true;
}

void TestTdmLeden::memberNumberRule()
{
    QFETCH(bool, alfanumeriek);
    QFETCH(QString, editing);
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    QFETCH(bool, ok);
    // Four members are seeded for every row, including one with a blank number that the "had none"
    // rows edit.
    QVERIFY(add(QStringLiteral("        12"), QStringLiteral("Twaalf")));
    QVERIFY(add(QStringLiteral("        20"), QStringLiteral("Twintig")));
    QVERIFY(add(QStringLiteral("        X7"), QStringLiteral("Letter")));
    QVERIFY(add(QStringLiteral("          "), QStringLiteral("Zonder")));
    if (alfanumeriek)
        setting("Basis", "Lidnummers", QStringLiteral("1"));
    QVERIFY(f->dm->openMutatieLeden().ok());
    CachedDataset& d = f->dm->MutatieLeden();
    // New rows go through insert; edit rows locate the member by its padded number and edit it, so
    // the rule sees the record's own number.
    if (editing == u"new") {
        QVERIFY(d.insert().ok());
    } else {
        QVERIFY(d.locate(QStringLiteral("LIDNR"), editing));
        QVERIFY(d.edit().ok());
    }
    // lidnrvalidate takes the value by reference and rewrites it, and the rewritten value is
    // compared even when the rule fails.
    QVariant value = typed;
    const Status s = f->dm->lidnrvalidate(d, value);
    QCOMPARE(s.ok(), ok);
    QCOMPARE(value.toString(), stored);
    if (!ok)
        QCOMPARE(s.error().messageId, QStringLiteral("Lidnummer komt al voor."));
    d.cancel();
}

void TestTdmLeden::rulesOnlyWhileEditing()
{
    QVERIFY(add(QStringLiteral("        12")));
    QVERIFY(f->dm->openMutatieLeden().ok());
    CachedDataset& d = f->dm->MutatieLeden();
    // The dataset is only open, not in insert or edit state. In that state a taken number and an
    // invalid GESLACHT both pass, and the same GESLACHT is rejected once edit starts.
    QVariant v = QStringLiteral("12");
    QVERIFY(f->dm->lidnrvalidate(d, v).ok());
    QVariant g = QStringLiteral("X");
    QVERIFY(f->dm->veldregel(d, QStringLiteral("GESLACHT"), g).ok());
    QVERIFY(d.edit().ok());
    QVERIFY(!f->dm->veldregel(d, QStringLiteral("GESLACHT"), g).ok());
    d.cancel();
}

void TestTdmLeden::requiredField()
{
    QVERIFY(f->dm->openMutatieLeden().ok());
    CachedDataset& d = f->dm->MutatieLeden();
    QVERIFY(d.insert().ok());
    // NAAM is listed as required. A value of only spaces counts as empty, while the same value in
    // TELEFOON, which is not required, passes.
    QVERIFY(f->dm->verplichteVelden().contains(QStringLiteral("NAAM")));
    QVariant empty = QStringLiteral("   ");
    const Status s = f->dm->veldregel(d, QStringLiteral("NAAM"), empty);
    QVERIFY(!s.ok());
    // The message id itself contains the "\n\r" break and the Ctrl-Z hint, so it must match
    // exactly.
    QCOMPARE(s.error().messageId,
             QStringLiteral("Naam moet ingevuld worden.\n\rGebruik Ctrl-Z om te herstellen"));
    QVERIFY(f->dm->veldregel(d, QStringLiteral("TELEFOON"), empty).ok());
    d.cancel();
}

void TestTdmLeden::postcodeRule_data()
{
    QTest::addColumn<bool>("controle");
    QTest::addColumn<QString>("typed");
    // answer -1 means no prompt may appear. "1234ab" is normalised to "1234 AB" silently, a
    // foreign code passes silently with the check off, and with the check on it prompts and the
    // answer decides. "0123 AB" prompts as well, and an empty code passes without a prompt.
    QTest::addColumn<int>("answer"); // -1 none expected, 0 No, 1 Yes
    QTest::addColumn<QString>("kept");
    QTest::addColumn<bool>("ok");
    QTest::newRow("normalised") << true << "1234ab" << -1 << "1234 AB" << true;
    QTest::newRow("foreign, check off") << false << "B-1000" << -1 << "B-1000" << true;
    QTest::newRow("foreign, check on, yes") << true << "B-1000" << 1 << "B-1000" << true;
    QTest::newRow("foreign, check on, no") << true << "B-1000" << 0 << "B-1000" << false;
    QTest::newRow("below 1000, no") << true << "0123 AB" << 0 << "0123 AB" << false;
    QTest::newRow("empty") << true << "" << -1 << "" << true;
}

void TestTdmLeden::postcodeRule()
{
    QFETCH(bool, controle);
    QFETCH(QString, typed);
    QFETCH(int, answer);
    QFETCH(QString, kept);
    QFETCH(bool, ok);
    // PostcodeControle is stored as "1" or "0".
    setting("Basis", "PostcodeControle", controle ? QStringLiteral("1") : QStringLiteral("0"));
    QVERIFY(f->dm->openMutatieLeden().ok());
    CachedDataset& d = f->dm->MutatieLeden();
    QVERIFY(d.insert().ok());
    // The answer must be queued before the call, because the prompt is shown while
    // postcodevalidate runs.
    if (answer >= 0)
        answers->setNextAnswer(answer ? MessageService::Answer::Yes : MessageService::Answer::No);
    QVariant v = typed;
    const Status s = f->dm->postcodevalidate(d, v);
    QCOMPARE(s.ok(), ok);
    QCOMPARE(v.toString(), kept);
    if (!ok)
        QCOMPARE(s.error().messageId, QStringLiteral("Postcode ongeldig."));
    // Exactly one prompt when an answer was scripted, none otherwise, and its text is checked.
    QCOMPARE(int(answers->shown().size()), answer >= 0 ? 1 : 0);
    if (answer >= 0)
        QCOMPARE(answers->lastText(),
                 QStringLiteral("Ongeldige Nederlandse postcode ingegeven. Doorgaan?"));
    d.cancel();
}

void TestTdmLeden::otherFieldRules_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QVariant>("kept");
    // An empty message means accepted; otherwise the error is compared after messages::resolve. A
    // grouped lowercase IBAN is normalised to uppercase without spaces. "NL92..." differs from the
    // valid one only in its check digits and is rejected unchanged. Birth dates are relative to
    // the fixed 2024-06-15, email addresses may be split by ';' but not ',', and contribution is
    // limited to 999999,99.
    QTest::addColumn<QString>("message"); // empty: accepted
    QTest::newRow("iban grouped") << "BGNUMMER" << QVariant("nl91 abna 0417 1643 00")
                                  << QVariant("NL91ABNA0417164300") << "";
    QTest::newRow("iban wrong") << "BGNUMMER" << QVariant("NL92ABNA0417164300")
                                << QVariant("NL92ABNA0417164300")
                                << "Het rekeningnummer is geen geldig IBAN-nummer.";
    QTest::newRow("house number zero") << "HUISNUMMER" << QVariant("012") << QVariant("012")
                                       << "Eerste positie van Huisnummer mag geen 0 zijn.";
    QTest::newRow("birth tomorrow")
        << "GEBOREN" << QVariant(QDate(2024, 6, 16)) << QVariant(QDate(2024, 6, 16))
        << "Geboortedatum ligt in de toekomst!";
    QTest::newRow("birth today") << "GEBOREN" << QVariant(QDate(2024, 6, 15))
                                 << QVariant(QDate(2024, 6, 15)) << "";
    QTest::newRow("email two") << "EMAIL" << QVariant("a@example.com;b@example.net")
                               << QVariant("a@example.com;b@example.net") << "";
    QTest::newRow("email comma") << "EMAIL" << QVariant("a@example.com, b@example.net")
                                 << QVariant("a@example.com, b@example.net")
                                 << "Ongeldig emailadres.";
    QTest::newRow("contribution") << "CONTRIBUTIE" << QVariant("1.234,50") << QVariant("1.234,50")
                                  << "";
    QTest::newRow("contribution too high")
        << "CONTRIBUTIE" << QVariant::fromValue(Money::fromEuros(1000000))
        << QVariant::fromValue(Money::fromEuros(1000000))
        << "Getal moet tussen 0 en 999999,99 liggen.";
    // BETAALPER must be one of the period letters (see paymentPeriods) and BETAALWIJZE one of K, A
    // or I.
    QTest::newRow("period letter") << "BETAALPER" << QVariant("Q") << QVariant("Q")
                                   << "De betaalperiode moet J, H, K of M zijn.";
    QTest::newRow("payment method")
        << "BETAALWIJZE" << QVariant("X") << QVariant("X") << "De betaalwijze moet K, A of I zijn.";
}

void TestTdmLeden::otherFieldRules()
{
    QFETCH(QString, field);
    QFETCH(QVariant, value);
    QFETCH(QVariant, kept);
    QFETCH(QString, message);
    // The birth-date rows depend on this fixed day: 2024-06-16 is in the future, 2024-06-15 is
    // not.
    Clock::setFixed(QDateTime(QDate(2024, 6, 15), QTime(12, 0)));
    QVERIFY(f->dm->openMutatieLeden().ok());
    CachedDataset& d = f->dm->MutatieLeden();
    QVERIFY(d.insert().ok());
    QVariant v = value;
    const Status s = f->dm->veldregel(d, field, v);
    QCOMPARE(s.ok(), message.isEmpty());
    if (!s)
        QCOMPARE(messages::resolve(s.error()), message);
    // On success v holds the normalised value; rejected values come back unchanged.
    QCOMPARE(v, kept);
    d.cancel();
}

void TestTdmLeden::recordRules_data()
{
    QTest::addColumn<QString>("betaalwijze");
    QTest::addColumn<QString>("iban");
    QTest::addColumn<QString>("kenmerk");
    QTest::addColumn<QDate>("getekend");
    QTest::addColumn<QDate>("opzeg");
    QTest::addColumn<QString>("message");
    // d is the signing date used by the rows that need one.
    const QDate d(2020, 1, 1);
    const QString iban = QStringLiteral("NL91ABNA0417164300");
    QTest::newRow("direct debit complete")
        << "I" << iban << "Mndt-5-1-1-2020" << d << QDate() << "";
    // For direct debit ("I") with a blank IBAN, the IBAN message comes first, even though the
    // mandate and the signing date are empty too.
    QTest::newRow("direct debit without IBAN, before mandate check")
        << "I"
        << " "
        << "" << QDate() << QDate()
        << "Bij deze betaalwijze is het rekeningnummer (IBAN) verplicht.";
    QTest::newRow("cash without IBAN") << "K"
                                       << ""
                                       << "" << QDate() << QDate() << "";
    // The two cancellation rows bracket the sample member's join date: 2009-12-31 is rejected and
    // 2010-01-01 accepted.
    QTest::newRow("cancelled before joining") << "K"
                                              << ""
                                              << "" << QDate() << QDate(2009, 12, 31)
                                              << "Opzegdatum mag niet voor inschrijfdatum liggen.";
    QTest::newRow("cancelled on joining day") << "K"
                                              << ""
                                              << "" << QDate() << QDate(2010, 1, 1) << "";
    // A blank mandate is rejected, and so is the other member's mandate. Keeping the member's own
    // stored mandate passes, so the uniqueness check leaves out the record itself.
    QTest::newRow("no mandate") << "I" << iban << " " << d << QDate()
                                << "Het machtigingskenmerk mag niet leeg zijn.";
    QTest::newRow("mandate of another") << "I" << iban << "Mndt-1-1-1-2020" << d << QDate()
                                        << "Het machtigingskenmerk moet uniek zijn.";
    QTest::newRow("no signing date")
        << "I" << iban << "Mndt-5-1-1-2020" << QDate() << QDate()
        << "De ondertekeningsdatum van de machtiging mag niet leeg zijn.";
    // A signing date of 1899-12-30 is treated the same as no date.
    QTest::newRow("zero date") << "I" << iban << "Mndt-5-1-1-2020" << QDate(1899, 12, 30) << QDate()
                               << "De ondertekeningsdatum van de machtiging mag niet leeg zijn.";
}

void TestTdmLeden::recordRules()
{
    QFETCH(QString, betaalwijze);
    QFETCH(QString, iban);
    QFETCH(QString, kenmerk);
    QFETCH(QDate, getekend);
    QFETCH(QDate, opzeg);
    QFETCH(QString, message);
    // Seeds "Ander" with Mndt-1-1-1-2020 so a uniqueness clash can be tested, and the edited
    // member with Mndt-5-1-1-2020.
    MemberWriter w(f->db);
    MemberRecord other = voorbeeldlid(QStringLiteral("Ander"));
    other.setValue(QStringLiteral("MANDATE_ID"), QStringLiteral("Mndt-1-1-1-2020"));
    QVERIFY(w.insert(other).ok());
    MemberRecord self = voorbeeldlid();
    self.setValue(QStringLiteral("MANDATE_ID"), QStringLiteral("Mndt-5-1-1-2020"));
    const auto inserted = w.insert(self);
    QVERIFY2(inserted.ok(), qPrintable(inserted.ok() ? QString() : inserted.error().messageId));

    QVERIFY(f->dm->openMutatieLeden().ok());
    CachedDataset& d = f->dm->MutatieLeden();
    // RECORD_ID was filled into self by the insert, and it is used to find the member in
    // MutatieLeden.
    QVERIFY(d.locate(QStringLiteral("RECORD_ID"), self.value(QStringLiteral("RECORD_ID"))));
    QVERIFY(d.edit().ok());
    QVERIFY(d.setValue(QStringLiteral("BETAALWIJZE"), betaalwijze).ok());
    QVERIFY(d.setValue(QStringLiteral("BGNUMMER"), iban).ok());
    QVERIFY(d.setValue(QStringLiteral("MANDATE_ID"), kenmerk).ok());
    // An invalid QDate in the row becomes a null QVariant, so the field is stored empty.
    QVERIFY(
        d.setValue(QStringLiteral("DATE_SGN"), getekend.isValid() ? QVariant(getekend) : QVariant())
            .ok());
    QVERIFY(d.setValue(QStringLiteral("OPZEGDATUM"), opzeg.isValid() ? QVariant(opzeg) : QVariant())
                .ok());
    // controlesrecordniveau returns only a bool and reports the failed check through the message
    // service, so the message is read from the last shown text, and success must show nothing.
    const bool accepted = f->dm->controlesrecordniveau(d);
    QCOMPARE(accepted, message.isEmpty());
    if (!accepted)
        QCOMPARE(answers->lastText(), message);
    else
        QCOMPARE(int(answers->shown().size()), 0);
    d.cancel();
}

void TestTdmLeden::completeness_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("bondslid");
    QTest::addColumn<bool>("complete");
    // Each row blanks one field of a complete sample member. A blank TELEFOON does not matter.
    // Blank STRAAT or PLAATS and a house number of 0 make the record incomplete, while VOORLETTERS
    // and GESLACHT are required only when BONDSLID is set.
    QTest::newRow("complete") << "TELEFOON" << QVariant("") << false << true;
    QTest::newRow("no street") << "STRAAT" << QVariant(" ") << false << false;
    QTest::newRow("no place") << "PLAATS" << QVariant() << false << false;
    QTest::newRow("house number 0") << "HUISNUMMER" << QVariant(0) << false << false;
    QTest::newRow("federation without initials") << "VOORLETTERS" << QVariant("") << true << false;
    QTest::newRow("federation without sex") << "GESLACHT" << QVariant(" ") << true << false;
    QTest::newRow("no initials, no federation") << "VOORLETTERS" << QVariant("") << false << true;
    QTest::newRow("federation complete") << "TELEFOON" << QVariant("") << true << true;
}

void TestTdmLeden::completeness()
{
    QFETCH(QString, field);
    QFETCH(QVariant, value);
    QFETCH(bool, bondslid);
    QFETCH(bool, complete);
    MemberRecord r = voorbeeldlid();
    r.setValue(field, value);
    // BONDSLID is stored as -1 for set and 0 for not set.
    r.setValue(QStringLiteral("BONDSLID"), bondslid ? -1 : 0);
    QString missing;
    // On failure volledigheidsregel writes the empty field's name into missing, and the status
    // carries NotEmpty with that column's label as parameter.
    const Status s = f->dm->volledigheidsregel(r, &missing);
    QCOMPARE(s.ok(), complete);
    if (!complete) {
        // The message and the focus name the field that is empty, not always the name.
        QCOMPARE(s.error().messageId, QStringLiteral("NotEmpty"));
        QCOMPARE(missing, field);
        QCOMPARE(s.error().param, members::ledenColumn(field)->label);
    }
}

void TestTdmLeden::possibleDuplicate()
{
    // A name with an apostrophe is stored and looked up again, and the suffix "a" against "A"
    // still counts as a possible duplicate.
    MemberRecord r = voorbeeldlid(QStringLiteral("O'Brien"));
    r.setValue(QStringLiteral("TOEVOEGING"), QStringLiteral("a"));
    MemberWriter w(f->db);
    QVERIFY(w.insert(r).ok());
    MemberRecord same = voorbeeldlid(QStringLiteral("O'Brien"));
    same.setValue(QStringLiteral("TOEVOEGING"), QStringLiteral("A"));
    QCOMPARE(*f->dm->mogelijkdubbel(same), true);
    // With only the house number changed, the record is no longer a possible duplicate.
    same.setValue(QStringLiteral("HUISNUMMER"), 14);
    QCOMPARE(*f->dm->mogelijkdubbel(same), false);
}

void TestTdmLeden::placeByPostcode_data()
{
    QTest::addColumn<QString>("postcode");
    QTest::addColumn<QString>("plaats");
    // plaatsbijpostcode looks up the four-digit part in the postcode ranges. The first and last
    // code of a range both match, "2514" without letters works, and a gap between ranges, a blank
    // code or a non-numeric code give an empty place.
    QTest::newRow("utrecht") << "3512 AB"
                             << "UTRECHT";
    QTest::newRow("zeist, last of range") << "3709 XZ"
                                          << "ZEIST";
    QTest::newRow("amsterdam, first of range") << "1000 AA"
                                               << "AMSTERDAM";
    QTest::newRow("the hague") << "2514"
                               << "'S-GRAVENHAGE";
    QTest::newRow("between known ranges") << "3710 AA"
                                          << "";
    QTest::newRow("blank") << "  "
                           << "";
    QTest::newRow("not numeric") << "AB12 CD"
                                 << "";
    QTest::newRow("user's own range") << "1150 AB"
                                      << "ABCOUDE";
}

void TestTdmLeden::placeByPostcode()
{
    QFETCH(QString, postcode);
    QFETCH(QString, plaats);
    // Adds 1150 for ABCOUDE through SP_PCTABEL_ADD before every row, for the "user's own range"
    // row; the other rows must still resolve as before.
    QVERIFY(
        procedures::call(f->db, QStringLiteral("SP_PCTABEL_ADD"), {1150, QStringLiteral("ABCOUDE")})
            .ok());
    QCOMPARE(f->dm->plaatsbijpostcode(postcode), plaats);
}

void TestTdmLeden::nameByRecordId()
{
    const qint32 id = add(QStringLiteral("        12"));
    // Style 1 gives "surname, initials prefix" and style 2 "initials prefix surname", using the
    // sample member's initials and prefix. An unknown record id gives an empty string.
    QCOMPARE(f->dm->lidnaambijrecordid(id, 1), QStringLiteral("Jansen, J. van"));
    QCOMPARE(f->dm->lidnaambijrecordid(id, 2), QStringLiteral("J. van Jansen"));
    QCOMPARE(f->dm->lidnaambijrecordid(id + 1, 2), QString());
}

void TestTdmLeden::correspondenceAddress()
{
    MemberWriter w(f->db);
    MemberRecord eigen = voorbeeldlid(QStringLiteral("Eigen"));
    eigen.setValue(QStringLiteral("TOEVOEGING"), QStringLiteral("a"));
    QVERIFY(w.insert(eigen).ok());
    QVERIFY(f->dm->openLeden().ok());
    CachedDataset& l = f->dm->Leden();
    // Leden is positioned on "Eigen" before the call, and its address is what comes back while no
    // deviating address exists for the IBAN.
    QVERIFY(l.locate(QStringLiteral("NAAM"), QStringLiteral("Eigen")));
    members::Correspondentieadres a = f->dm->correspondentieadres(
        QStringLiteral("NL91ABNA0417164300"), QStringLiteral("J. Eigen"));
    QCOMPARE(a.naam, QStringLiteral("J. Eigen"));
    // The suffix is joined to the house number with '-'.
    QCOMPARE(a.straatregel, QStringLiteral("Kerkstraat 12-a"));
    QCOMPARE(a.plaats, QStringLiteral("ZEIST"));
    // Once a deviating address is registered for the IBAN, its name and address replace both the
    // member's and the passed-in name.
    QVERIFY(procedures::call(f->db, QStringLiteral("SP_AFWADRES_ADD"),
                             {QStringLiteral("NL91ABNA0417164300"), QStringLiteral("Laan"), 3,
                              QVariant(), QStringLiteral("3"), QStringLiteral("1011 AB"),
                              QStringLiteral("AMSTERDAM"), QStringLiteral("P. de Groot")})
                .ok());
    a = f->dm->correspondentieadres(QStringLiteral("NL91ABNA0417164300"),
                                    QStringLiteral("J. Eigen"));
    QCOMPARE(a.naam, QStringLiteral("P. de Groot"));
    // With no suffix stored, no '-' follows the house number.
    QCOMPARE(a.straatregel, QStringLiteral("Laan 3"));
    QCOMPARE(a.postcode, QStringLiteral("1011 AB"));
    QCOMPARE(a.plaats, QStringLiteral("AMSTERDAM"));
    // The suffix was stored as empty text, not NULL.
    QCOMPARE(count(f->db, QStringLiteral("select count(*) from AFWADRES where TOEVOEGING = ''")),
             1);
}

void TestTdmLeden::paymentPeriods()
{
    // Periods are numbered from 1 in the order of the letters JHKM: 3 names the quarter, 4 gives
    // 12 as the count, and 5 is past the end and gives an empty string.
    QCOMPARE(f->dm->periodeletters(), QStringLiteral("JHKM"));
    QCOMPARE(f->dm->periodegegevens(TdmLeden::Periode::Naam, 3), QStringLiteral("Kwartaal"));
    QCOMPARE(f->dm->periodegegevens(TdmLeden::Periode::Aantal, 4), QStringLiteral("12"));
    QCOMPARE(f->dm->periodegegevens(TdmLeden::Periode::Letter, 5), QString());
    // The three-argument overload stores letter "S" for period 2, and herleesperiodeletters
    // reloads the letters, giving "JSKM". After that betaalpervalidate accepts S and rejects the
    // old H.
    f->dm->periodegegevens(TdmLeden::Periode::Letter, 2, QStringLiteral("S"));
    f->dm->herleesperiodeletters();
    QCOMPARE(f->dm->periodeletters(), QStringLiteral("JSKM"));
    QVERIFY(f->dm->openMutatieLeden().ok());
    CachedDataset& d = f->dm->MutatieLeden();
    QVERIFY(d.insert().ok());
    QVERIFY(f->dm->betaalpervalidate(d, QStringLiteral("S")).ok());
    QVERIFY(!f->dm->betaalpervalidate(d, QStringLiteral("H")).ok());
    d.cancel();
}

void TestTdmLeden::codeTablesWriteThroughProcedures()
{
    const qint32 id = add(QStringLiteral("        12"));
    // Gives every member the codes the code-table changes below must carry over to LEDEN.
    QVERIFY(
        f->db.execute({"update LEDEN set TITEL = 'Dr', CATEGORIE = 'Jeugd', BEDRAGCODE = 'JEUGD'"})
            .ok());
    QVERIFY(f->dm->openCodetabellen().ok());
    CachedDataset& titels = f->dm->Titels();
    QVERIFY(titels.insert().ok());
    QVERIFY(titels.setValue(QStringLiteral("TITEL"), QStringLiteral("Dr")).ok());
    QVERIFY(titels.post().ok());
    // Renaming a title renames it at the members.
    QVERIFY(titels.edit().ok());
    QVERIFY(titels.setValue(QStringLiteral("TITEL"), QStringLiteral("Dr.")).ok());
    QVERIFY(titels.post().ok());
    QCOMPARE(
        count(f->db,
              QStringLiteral("select count(*) from LEDEN where TITEL = 'Dr.' and RECORD_ID = ?"),
              {id}),
        1);

    CachedDataset& cats = f->dm->Cats();
    QVERIFY(cats.insert().ok());
    QVERIFY(cats.setValue(QStringLiteral("CAT"), QStringLiteral("Jeugd")).ok());
    QVERIFY(cats.post().ok());
    // Refresh reloads the table so recordCount reflects the posted row before it is removed.
    // Removing category Jeugd leaves the member with an empty string, not NULL.
    QVERIFY(cats.refresh().ok());
    QCOMPARE(cats.recordCount(), 1);
    QVERIFY(cats.remove().ok());
    QCOMPARE(count(f->db, QStringLiteral("select count(*) from LEDEN where CATEGORIE = ''")), 1);

    CachedDataset& bc = f->dm->BedragCode();
    QVERIFY(bc.insert().ok());
    // A new amount-code row starts with a zero contribution. After post and refresh the 6550 cents
    // are read back exactly, and INSCHRIJFG stays 0.
    QCOMPARE(bc.value(QStringLiteral("CONTRIB")).value<Money>(), Money());
    QVERIFY(bc.setValue(QStringLiteral("BEDRAGCODE"), QStringLiteral("JEUGD")).ok());
    QVERIFY(
        bc.setValue(QStringLiteral("CONTRIB"), QVariant::fromValue(Money::fromCents(6550))).ok());
    QVERIFY(bc.post().ok());
    QVERIFY(bc.refresh().ok());
    QCOMPARE(bc.value(QStringLiteral("CONTRIB")).value<Money>().cents(), 6550);
    QCOMPARE(bc.value(QStringLiteral("INSCHRIJFG")).value<Money>().cents(), 0);

    CachedDataset& lft = f->dm->LftGroep();
    QVERIFY(lft.insert().ok());
    QVERIFY(lft.setValue(QStringLiteral("VANAF"), 18).ok());
    QVERIFY(lft.setValue(QStringLiteral("INSCHRIJFG"), QVariant::fromValue(Money::fromCents(1000)))
                .ok());
    QVERIFY(lft.post().ok());
    // The 1000 cents set through the dataset are stored as 10 in LEEFTIJDGROEP, and the unset
    // CONTRIB as 0.
    QCOMPARE(count(f->db, QStringLiteral("select count(*) from LEEFTIJDGROEP where VANAF = 18 and "
                                         "INSCHRIJFG = 10 and CONTRIB = 0")),
             1);

    CachedDataset& bic = f->dm->BICcode();
    // BICcode is already loaded by openCodetabellen. Renaming RABONL2U renames it at every member
    // using it.
    QVERIFY(bic.locate(QStringLiteral("CODE"), QStringLiteral("RABONL2U")));
    QVERIFY(f->db.execute({"update LEDEN set BICCODES_CODE = 'RABONL2U'"}).ok());
    QVERIFY(bic.edit().ok());
    QVERIFY(bic.setValue(QStringLiteral("CODE"), QStringLiteral("RABONL2UXXX")).ok());
    QVERIFY(bic.post().ok());
    QCOMPARE(count(f->db, QStringLiteral(
                              "select count(*) from LEDEN where BICCODES_CODE = 'RABONL2UXXX'")),
             1);
    // openCodetabellen also loads the country codes and the postcode table.
    QVERIFY(f->dm->Landcode().locate(QStringLiteral("ID"), QStringLiteral("NL")));
    QVERIFY(f->dm->PCTabel().recordCount() > 50);
}

void TestTdmLeden::codeTableFailureKeepsRow()
{
    QVERIFY(f->dm->openCodetabellen().ok());
    CachedDataset& land = f->dm->Landcode();
    QVERIFY(land.insert().ok());
    QVERIFY(land.setValue(QStringLiteral("ID"), QStringLiteral("NL")).ok());
    QVERIFY(land.setValue(QStringLiteral("OMSCHRIJVING"), QStringLiteral("Nogmaals")).ok());
    // A second "NL" is rejected with BestaatAl. The dataset stays in Insert state and keeps the
    // typed OMSCHRIJVING, so the row can still be corrected or cancelled.
    const Status s = land.post();
    QVERIFY(!s.ok());
    QCOMPARE(s.error().messageId, QStringLiteral("BestaatAl"));
    QCOMPARE(land.state(), CachedDataset::State::Insert);
    QCOMPARE(land.value(QStringLiteral("OMSCHRIJVING")).toString(), QStringLiteral("Nogmaals"));
    land.cancel();
}

void TestTdmLeden::deviatingAddress()
{
    // The check is on, so the foreign postcode below prompts and uses the scripted answer.
    setting("Basis", "PostcodeControle", QStringLiteral("1"));
    // AfwAdres is opened on its own here, without openCodetabellen.
    CachedDataset& a = f->dm->AfwAdres();
    QVERIFY(a.open().ok());
    QVERIFY(a.insert().ok());
    QVERIFY(a.setValue(QStringLiteral("BGNUMMER"), QStringLiteral("NL91ABNA0417164300")).ok());
    QVERIFY(a.setValue(QStringLiteral("NAAM"), QStringLiteral("P. de Groot")).ok());
    QVERIFY(a.setValue(QStringLiteral("STRAAT"), QStringLiteral("Laan")).ok());
    QVERIFY(a.setValue(QStringLiteral("HUISNUMMER"), 3).ok());
    // NUMMER "03" is rejected for its leading zero, and "3" is accepted.
    QVERIFY(!a.setValue(QStringLiteral("NUMMER"), QStringLiteral("03")).ok());
    QVERIFY(a.setValue(QStringLiteral("NUMMER"), QStringLiteral("3")).ok());
    // A blank street is rejected with the required-field message; the street set earlier stays in
    // place.
    QCOMPARE(messages::resolve(a.setValue(QStringLiteral("STRAAT"), QStringLiteral(" ")).error()),
             QStringLiteral("Straat moet ingevuld worden.\n\rGebruik Ctrl-Z om te herstellen"));
    // A null suffix is accepted and is stored as empty text, as the count after post shows.
    QVERIFY(a.setValue(QStringLiteral("TOEVOEGING"), QVariant()).ok());
    // The postcode is normalised and the place follows it.
    QVERIFY(a.setValue(QStringLiteral("POSTCODE"), QStringLiteral("3512ab")).ok());
    QCOMPARE(a.value(QStringLiteral("POSTCODE")).toString(), QStringLiteral("3512 AB"));
    QCOMPARE(a.value(QStringLiteral("PLAATS")).toString(), QStringLiteral("UTRECHT"));
    // A place unknown to the table empties the place.
    QVERIFY(a.setValue(QStringLiteral("POSTCODE"), QStringLiteral("3710 AA")).ok());
    QCOMPARE(a.value(QStringLiteral("PLAATS")).toString(), QString());
    // Answering No to the prompt rejects "B-1000" and keeps the previous postcode.
    answers->setNextAnswer(MessageService::Answer::No);
    QVERIFY(!a.setValue(QStringLiteral("POSTCODE"), QStringLiteral("B-1000")).ok());
    QCOMPARE(a.value(QStringLiteral("POSTCODE")).toString(), QStringLiteral("3710 AA"));
    // 3701 AB resolves to ZEIST, which the count checks after posting.
    QVERIFY(a.setValue(QStringLiteral("POSTCODE"), QStringLiteral("3701 AB")).ok());
    QVERIFY(a.post().ok());
    QCOMPARE(count(f->db, QStringLiteral("select count(*) from AFWADRES where PLAATS = 'ZEIST' "
                                         "and TOEVOEGING = ''")),
             1);
    QVERIFY(a.edit().ok());
    // The name has characters outside Latin-1 and the place is long. Bound parameters compare them
    // exactly after posting, so both must come back unchanged.
    QVERIFY(a.setValue(QStringLiteral("NAAM"), QStringLiteral("Ł. Dąbrowski")).ok());
    // A place as long as a member's own place fits.
    QVERIFY(a.setValue(QStringLiteral("PLAATS"), QStringLiteral("CAPELLE AAN DEN IJSSEL")).ok());
    QVERIFY(a.post().ok());
    QCOMPARE(count(f->db, QStringLiteral("select count(*) from AFWADRES where PLAATS = ?"),
                   {QStringLiteral("CAPELLE AAN DEN IJSSEL")}),
             1);
    QCOMPARE(count(f->db, QStringLiteral("select count(*) from AFWADRES where NAAM = ?"),
                   {QStringLiteral("Ł. Dąbrowski")}),
             1);
    // Removing the only row leaves the table empty.
    QVERIFY(a.remove().ok());
    QCOMPARE(count(f->db, QStringLiteral("select count(*) from AFWADRES")), 0);
}

void TestTdmLeden::bookmarks()
{
    add(QStringLiteral("        12"), QStringLiteral("Een"));
    const qint32 second = add(QStringLiteral("        13"), QStringLiteral("Twee"));
    QVERIFY(f->dm->openLeden().ok());
    CachedDataset& d = f->dm->Leden();
    QVERIFY(d.locate(QStringLiteral("RECORD_ID"), second));
    // The bookmark string is the current RECORD_ID as text.
    const QString mark = f->dm->GetCloseBookMarkString(d);
    QCOMPARE(mark, QString::number(second));
    // The bookmark is taken on the second member, then the dataset moves to the first record and
    // reloads, so finding the second member again depends on the bookmark alone. A non-numeric
    // bookmark is not found.
    d.first();
    QVERIFY(f->dm->refreshleden().ok());
    QVERIFY(f->dm->GotoCloseBookMarkString(d, mark));
    QCOMPARE(d.value(QStringLiteral("NAAM")).toString(), QStringLiteral("Twee"));
    QVERIFY(!f->dm->GotoCloseBookMarkString(d, QStringLiteral("x")));
}

// The list shows the fixed contribution without separators and empty when it is calculated,
// and the numeric extra fields in their own formats.
void TestTdmLeden::displayFormats()
{
    // After members::vulVereniging fills the tables, every contribution and every EXTRA7 and
    // EXTRA8 is set to 0, so the member added below is the only one with non-zero values.
    QVERIFY(members::vulVereniging(f->db, 4, 7).ok());
    QVERIFY(f->db.execute({"update LEDEN set CONTRIBUTIE = 0"}));
    QVERIFY(f->db.execute({"update EXTLEDEN set EXTRA7 = 0, EXTRA8 = 0"}));
    const qint32 vast = add(QStringLiteral("        90"), QStringLiteral("Vast"));
    // A fixed contribution of 1234.56 is expected to display as "1234,56": comma decimal, no
    // thousands separator.
    QVERIFY(f->db.execute({"update LEDEN set CONTRIBUTIE = 1234.56 where RECORD_ID = ?", {vast}}));
    QVERIFY(f->db.execute({"update or insert into EXTLEDEN (RECORD_ID, EXTRA7, EXTRA8) "
                           "values (?, 12345678, 25) matching (RECORD_ID)",
                           {vast}}));
    QVERIFY(f->dm->openLeden().ok());
    CachedDataset& d = f->dm->Leden();
    // Returns the DisplayRole text of the current row's column, the text a list view would show.
    const auto shown = [&d](const char* field) {
        return d
            .data(d.index(d.currentIndex(), d.fieldIndex(QString::fromLatin1(field))),
                  Qt::DisplayRole)
            .toString();
    };
    QVERIFY(d.locate(QStringLiteral("RECORD_ID"), vast));
    QCOMPARE(shown("CONTRIBUTIE"), QStringLiteral("1234,56"));
    // EXTRA7 shows as a plain integer and EXTRA8 with two decimals.
    QCOMPARE(shown("EXTRA7"), QStringLiteral("12345678"));
    QCOMPARE(shown("EXTRA8"), QStringLiteral("25,00"));
    // Moves to any member other than vast: the first record, or the next one if the first is vast.
    QVERIFY(d.first());
    if (d.value(QStringLiteral("RECORD_ID")).toInt() == vast)
        QVERIFY(d.next());
    // EXTRA7 holds 0, not NULL, yet shows empty, while EXTRA8 shows "0,00". A contribution of 0
    // shows empty and reads back as a zero Money.
    QVERIFY(!d.value(QStringLiteral("EXTRA7")).isNull());
    QCOMPARE(shown("CONTRIBUTIE"), QString());
    QCOMPARE(shown("EXTRA7"), QString());
    QCOMPARE(shown("EXTRA8"), QStringLiteral("0,00"));
    QCOMPARE(d.value(QStringLiteral("CONTRIBUTIE")).value<Money>(), Money());
}

// Generates a main that runs every slot without a GUI application. The moc include is needed
// because the Q_OBJECT class is declared in this .cpp.
QTEST_GUILESS_MAIN(TestTdmLeden)
#include "test_tdmleden.moc"
