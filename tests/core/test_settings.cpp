/*
 * Exercises the settings store behind systeemvar(), the editable settings dataset and the message
 * lookup, all against a scratch database. init gives every test a fresh scratch database and a
 * newly connected TdmSysteem, so writes never carry over from one test to the next, and cleanup
 * releases them again. The store tests write through the writesys* calls and then check the typed
 * reads and the rows left in the instellingen table. The editor test posts through CachedDataset
 * and then asks the store. The message tests go through messages::resolve and messages::show, and
 * the scripted message service records what show produced.
 */
#include "core/CachedDataset.h"
#include "core/MessageService.h"
#include "core/Messages.h"
#include "core/Procedures.h"
#include "core/TdmSysteem.h"
#include "tests/support/ScratchDatabase.h"

#include <QTest>

// The settings store, the generic settings editor and the message table.
class TestSettings : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void typedReadsAndDefaults();
    void writesOnlyWhenChanged();
    void caseOfCategoryAndField();
    void genericEditor();
    void organisationDetails();
    void messageLookup();
    void everyIdentifierHasAText();

private:
    int updateCount();

    std::unique_ptr<testsupport::ScratchDatabase> m_scratch;
    std::unique_ptr<TdmSysteem> m_sys;
    // Created last in init; messageLookup reads back from it what messages::show put on screen,
    // through lastText and shown.
    std::unique_ptr<ScriptedMessageService> m_messages;
};

void TestSettings::init()
{
    m_scratch = std::make_unique<testsupport::ScratchDatabase>();
    // Checked before any connection is tried, so a test without a usable scratch database stops
    // here rather than at connect.
    REQUIRE_SCRATCH(*m_scratch);
    m_sys = std::make_unique<TdmSysteem>();
    QVERIFY(m_sys->connect(m_scratch->where(), m_scratch->credentials()));
    m_messages = std::make_unique<ScriptedMessageService>();
}

void TestSettings::cleanup()
{
    // Released in the reverse order of init, so the connection goes before the scratch database it
    // was opened on.
    m_messages.reset();
    m_sys.reset();
    m_scratch.reset();
}

int TestSettings::updateCount()
{
    // Every write that reaches the database bumps the generator only when it inserts; count the
    // rows of a marker category instead.
    return m_sys->dbleden()
        .selectValue({"select count(*) from instellingen where categorie = 'TELLER'"})
        ->toInt();
}

void TestSettings::typedReadsAndDefaults()
{
    tpclsysteemvar& s = m_sys->systeemvar();
    // A stored value wins over the default. The default "x" comes back only for the field that has
    // no row, as the next comparison shows.
    QCOMPARE(s.readsysstring(QStringLiteral("Basis"), QStringLiteral("KenmerkVeld"),
                             QStringLiteral("x")),
             QStringLiteral("LIDNR"));
    QCOMPARE(
        s.readsysstring(QStringLiteral("Basis"), QStringLiteral("Onbekend"), QStringLiteral("x")),
        QStringLiteral("x"));
    QCOMPARE(s.readsysinteger(QStringLiteral("Diversen"), QStringLiteral("Zoomfactor"), 1), 100);
    QVERIFY(
        s.writesysstring(QStringLiteral("Test"), QStringLiteral("Getal"), QStringLiteral("12a")));
    // "12a" is not a whole number, so the integer read gives the default 7 rather than the leading
    // 12.
    QCOMPARE(s.readsysinteger(QStringLiteral("Test"), QStringLiteral("Getal"), 7), 7);
    // Booleans are true only as "1"; an absent one reads false whatever the default.
    for (const char* stored : {"True", "-1", "ja", "0"}) {
        QVERIFY(s.writesysstring(QStringLiteral("Test"), QStringLiteral("Vlag"),
                                 QLatin1String(stored)));
        QVERIFY(!s.readsysbool(QStringLiteral("Test"), QStringLiteral("Vlag"), true));
    }
    // Written through writesysbool, true is stored in the one form readsysbool accepts, so it
    // reads back true without a default.
    QVERIFY(s.writesysbool(QStringLiteral("Test"), QStringLiteral("Vlag"), true));
    QVERIFY(s.readsysbool(QStringLiteral("Test"), QStringLiteral("Vlag")));
    QVERIFY(!s.readsysbool(QStringLiteral("Basis"), QStringLiteral("BestaatNiet"), true));
}

void TestSettings::writesOnlyWhenChanged()
{
    tpclsysteemvar& s = m_sys->systeemvar();
    QVERIFY(s.writesysbool(QStringLiteral("Teller"), QStringLiteral("A"), true));
    // "Teller" is written, yet updateCount finds it under 'TELLER', so the store keeps categories
    // in capitals.
    QCOMPARE(updateCount(), 1);
    // The same value again: no procedure call, so a row deleted behind its back stays deleted.
    QVERIFY(m_sys->dbleden().execute({"delete from instellingen where categorie = 'TELLER'"}));
    QVERIFY(s.writesysstring(QStringLiteral("Teller"), QStringLiteral("A"), QString()));
    QCOMPARE(updateCount(), 0);
    // 5 differs from the value the store holds, so this write does reach the database. Reading it
    // back through lower-case names shows that lookups ignore the case of category and field.
    QVERIFY(s.writesysinteger(QStringLiteral("Teller"), QStringLiteral("A"), 5));
    QCOMPARE(s.getsysvar(QStringLiteral("teller"), QStringLiteral("a")), QStringLiteral("5"));
}

void TestSettings::caseOfCategoryAndField()
{
    tpclsysteemvar& s = m_sys->systeemvar();
    QVERIFY(s.writesysstring(QStringLiteral("Basis"), QStringLiteral("PostCodeControle"),
                             QStringLiteral("0")));
    QCOMPARE(s.getsysvar(QStringLiteral("basis"), QStringLiteral("postcodecontrole")),
             QStringLiteral("0"));
    // Counting with upper(veld) catches every spelling of the field. A count of 1 shows the
    // mixed-case write did not leave rows in two spellings.
    const int rows =
        m_sys->dbleden()
            .selectValue(
                {"select count(*) from instellingen where upper(veld) = 'POSTCODECONTROLE'"})
            ->toInt();
    QCOMPARE(rows, 1);
}

void TestSettings::genericEditor()
{
    QVERIFY(m_sys->openappinstellingen());
    CachedDataset& c = m_sys->ibcdsAppInstellingen();
    // The changed flag starts false on opening and is set by the first post below.
    QVERIFY(!m_sys->fappinstellingengewijzigd);

    // A new row keeps the case it was typed in, and the store still finds it.
    QVERIFY(c.insert());
    QVERIFY(c.setValue(QStringLiteral("CATEGORIE"), QStringLiteral("Eigen")));
    QVERIFY(c.setValue(QStringLiteral("VELD"), QStringLiteral("Kleur")));
    QVERIFY(c.setValue(QStringLiteral("WAARDE"), QStringLiteral("groen")));
    QVERIFY(c.post());
    QVERIFY(m_sys->fappinstellingengewijzigd);
    // The row was typed as "Eigen" and "Kleur", but the store finds it when asked in capitals.
    QCOMPARE(m_sys->systeemvar().getsysvar(QStringLiteral("EIGEN"), QStringLiteral("KLEUR")),
             QStringLiteral("groen"));
    QCOMPARE(m_sys->dbleden()
                 .selectValue({"select categorie from instellingen where veld = 'Kleur'"})
                 ->toString(),
             QStringLiteral("Eigen"));

    // A second row for the same pair is refused as a duplicate.
    QVERIFY(c.insert());
    QVERIFY(c.setValue(QStringLiteral("CATEGORIE"), QStringLiteral("EIGEN")));
    QVERIFY(c.setValue(QStringLiteral("VELD"), QStringLiteral("kleur")));
    // This pair differs from the stored one only in case, yet post refuses it with BestaatAl, so
    // pairs are compared without regard to case.
    const Status dup = c.post();
    QVERIFY(!dup);
    QCOMPARE(dup.error().messageId, QStringLiteral("BestaatAl"));
    // Drops the refused insert so it does not linger as a pending row before the locate and edit
    // that follow.
    c.cancel();

    // Bookkeeping rows are kept on screen but never stored from here.
    QVERIFY(m_sys->systeemvar().writesysstring(
        QStringLiteral("Boekhouding"), QStringLiteral("DebiteurenRekNr"), QStringLiteral("1300")));
    // The Boekhouding row was written through the store after the dataset was opened, so the
    // dataset must be refreshed before locate can find it.
    QVERIFY(c.refresh());
    // The value is given in capitals while the field was written as DebiteurenRekNr, so locate
    // matches without regard to case.
    QVERIFY(c.locate(QStringLiteral("VELD"), QStringLiteral("DEBITEURENREKNR")));
    QVERIFY(c.edit());
    QVERIFY(c.setValue(QStringLiteral("WAARDE"), QStringLiteral("9999")));
    QVERIFY(c.post());
    QCOMPARE(c.text(QStringLiteral("WAARDE")), QStringLiteral("9999"));
    QCOMPARE(m_sys->systeemvar().getsysvar(QStringLiteral("Boekhouding"),
                                           QStringLiteral("DebiteurenRekNr")),
             QStringLiteral("1300"));

    QVERIFY(c.locate(QStringLiteral("VELD"), QStringLiteral("Kleur")));
    // Removing the row in the editor also deletes it from the store, so the lookup after it gives
    // an empty string.
    QVERIFY(c.remove());
    QCOMPARE(m_sys->systeemvar().getsysvar(QStringLiteral("EIGEN"), QStringLiteral("KLEUR")),
             QString());
    m_sys->closeappinstellingen();
    QVERIFY(!c.isOpen());
}

void TestSettings::organisationDetails()
{
    // The organisation name given here is the one licentie reports for Naam.
    m_sys->setVereniging(QStringLiteral("LTC Het Net"), QStringLiteral("Ede"));
    QCOMPARE(m_sys->licentie(TdmSysteem::Licentie::Naam), QStringLiteral("LTC Het Net"));
    QVERIFY(
        m_sys->setLicentie(TdmSysteem::Licentie::CredID, QStringLiteral("NL69ZZZ123456780000")));
    // setLicentie keeps CredID as field credID in category Licentie, so the value reads back both
    // through the store and through licentie.
    QCOMPARE(m_sys->systeemvar().getsysvar(QStringLiteral("Licentie"), QStringLiteral("credID")),
             QStringLiteral("NL69ZZZ123456780000"));
    QCOMPARE(m_sys->licentie(TdmSysteem::Licentie::CredID), QStringLiteral("NL69ZZZ123456780000"));
}

void TestSettings::messageLookup()
{
    // "getalfout" finds the text listed as GetalFout, so identifiers are matched without regard to
    // case, and @ takes the parameter.
    QCOMPARE(messages::resolve(QStringLiteral("getalfout"), QStringLiteral("12a")),
             QStringLiteral("12a is geen geldig getal."));
    QVERIFY(m_sys->dbleden().execute({"insert into dbfouten (foutid, fouttekst, titel) values "
                                      "('PROEF', 'Regel @|tweede', 'programmafout ')"}));
    // Traced from the inserted row: @ becomes "een", each | becomes a carriage return, and the
    // title 'programmafout ' (with its trailing space) adds a last line asking for the error to be
    // passed to the helpdesk.
    QCOMPARE(messages::resolve(QStringLiteral("Proef"), QStringLiteral("een")),
             QStringLiteral("Regel een\rtweede\rGeef deze fout door aan de helpdesk"));
    QCOMPARE(messages::resolve(QStringLiteral("XYZ")), QStringLiteral("Onbekende fout"));
    // A blank identifier gives an empty string, not the unknown-error text.
    QCOMPARE(messages::resolve(QStringLiteral("  ")), QString());
    // Longer than ten characters: the text itself, still with its parameter and breaks.
    QCOMPARE(messages::resolve(QStringLiteral("Geen geldige maand: @|x"), QStringLiteral("13")),
             QStringLiteral("Geen geldige maand: 13\rx"));
    messages::show(QStringLiteral("DatumMoet"));
    QCOMPARE(m_messages->lastText(), QStringLiteral("Er moet een datum worden ingevuld."));
    // The message reaches the scripted service as a warning.
    QCOMPARE(m_messages->shown().back().kind, MessageService::Kind::Warning);
    // Without a connection the identifier itself is shown.
    messages::setDatabase(nullptr);
    // Kept last, because from here on the module has no database to look in.
    QCOMPARE(messages::resolve(QStringLiteral("DatumMoet")), QStringLiteral("DatumMoet"));
}

void TestSettings::everyIdentifierHasAText()
{
    // Every identifier here is at most ten characters, so resolve looks each one up instead of
    // returning it as text. Pairs that differ only in case, such as InValid and Invalid, are both
    // listed.
    const QStringList ids = {
        "AfwAdresFT", "AlBetaald",  "AlGeboekt",  "AlVerwerkt", "AnderReknr", "BGNRVERPL",
        "BTWInUse",   "GeenBTW",    "BaanRyFout", "BaanTeSmal", "BreedFout",  "HoogteFout",
        "KixNotFree", "BankNrFout", "Bedrag<=0",  "BestaatAl",  "BoekFout",   "CombiFT1",
        "CombiFT2",   "CombiFT3",   "CreateFout", "CredNoDel",  "EmptyTable", "NAAMVERPL",
        "DatumFout",  "DatumMoet",  "FloatFout",  "GetalFout",  "HDfout",     "MkDirFout",
        "NoSpace",    "InValid",    "Invalid",    "LeegBgNr",   "LeesWyzFt",  "OpenError",
        "MaxKenmerk", "MaxLines",   "NaamVerpl",  "NoLicRekNr", "NoBetReknr", "NotFoundX",
        "ReadFout",   "TestFile",   "TotalFout",  "NoDonReknr", "NoRekNrInc", "NoExePath",
        "NoFDD",      "NoNegPost",  "NoNotaDel",  "NotEmpty",   "NotFound",   "NotPaid",
        "NotaDelFt",  "PayFailed",  "NotSaved",   "PrintFout",  "RekNrFout",  "ReknrFout",
        "RekNrInUse", "SelFout",    "SelNoEdit",  "StackLeeg",  "SuppNameFT", "TermIsNul",
        "WrongPass",  "WrongUser"};
    // QVERIFY2 names the identifier that lacks a text, so a failure points straight at its entry.
    for (const QString& id : ids)
        QVERIFY2(messages::resolve(id) != u"Onbekende fout", qPrintable(id));
}

QTEST_GUILESS_MAIN(TestSettings)
#include "test_settings.moc"
