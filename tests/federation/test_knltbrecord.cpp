#include "core/Clock.h"
#include "core/Windows1252.h"
#include "federation/TKNLTBExport.h"
#include "federation/TKNLTBImport.h"
#include "members/MemberRecord.h"

#include <QTest>

Q_DECLARE_METATYPE(MemberRecord)

// The federation's records without a database: the export line byte for byte, its checks, and
// the reading of a return line.
class TestKNLTBRecord : public QObject
{
    Q_OBJECT
private slots:
    void exportRecordBytes();
    void controles_data();
    void controles();
    void ongeldigePostcodeInHetRecord();
    void vasteBreedte_data();
    void vasteBreedte();
    void elfproef();
    void windows1252();
    void retourregel_data();
    void retourregel();
};

namespace {

// A federation member whose record passes every check, sent as a change (code 2).
MemberRecord bondslid()
{
    MemberRecord r;
    r.setValue("RECORD_ID", 100001);
    r.setValue("LIDNR", QStringLiteral("       123"));
    r.setValue("NAAM", QStringLiteral("Müller"));
    r.setValue("EXTRANAAM", QStringLiteral("Jan"));
    r.setValue("TUSSENVOEGSEL", QStringLiteral("van"));
    r.setValue("VOORLETTERS", QStringLiteral("J.P."));
    r.setValue("STRAAT", QStringLiteral("Kerkstraat"));
    r.setValue("HUISNUMMER", 12);
    r.setValue("TOEVOEGING", QStringLiteral("a"));
    r.setValue("POSTCODE", QStringLiteral("3701 AB"));
    r.setValue("PLAATS", QStringLiteral("ZEIST"));
    r.setValue("TELEFOON", QStringLiteral("030-1234567"));
    r.setValue("TELMOBIEL", QStringLiteral("06-12345678"));
    r.setValue("GESLACHT", QStringLiteral("M"));
    r.setValue("GEBOREN", QDate(1970, 3, 5));
    r.setValue("EMAIL", QStringLiteral("jan@example.nl"));
    r.setValue("GEWIJZIGD", 12);
    r.setValue("EXTRA1", QStringLiteral("NL"));
    r.setValue("EXTRA3", QStringLiteral("5"));
    r.setValue("EXTRA4", QStringLiteral("6"));
    r.setValue("EXTRA5", QStringLiteral("123000007"));
    r.setValue("EXTRA7", 12345679);
    return r;
}

// The same person as a new registration: no federation number yet.
MemberRecord aanmelding()
{
    MemberRecord r = bondslid();
    r.setValue("GEWIJZIGD", 11);
    r.setValue("EXTRA7", QVariant());
    return r;
}

} // namespace

void TestKNLTBRecord::exportRecordBytes()
{
    const QByteArray verwacht = QByteArray("01234") // 1-5 association number
                                + "12345679"        // 6-13 federation number
                                + "2"               // 14 mutation code (changed)
                                + "M\xFC" + "ller" + QByteArray(19, ' ') // 15-39 surname
                                + "Jan" + QByteArray(12, ' ')            // 40-54 first name
                                + "van" + QByteArray(7, ' ')             // 55-64 prefix
                                + "J.P.    "                             // 65-72 initials
                                + "Kerkstraat" + QByteArray(15, ' ')     // 73-97 street
                                + "   12"                                // 98-102 house number
                                + "a    "                                // 103-107 suffix
                                + "3701AB"                               // 108-113 postcode
                                + "ZEIST" + QByteArray(20, ' ')          // 114-138 place
                                + "NL"                                   // 139-140 country
                                + "030-1234567"                          // 141-151 telephone
                                + "       "         // 152-158 international postcode
                                + " "               // 159
                                + "M"               // 160 sex
                                + "05031970"        // 161-168 date of birth
                                + "5 " + "6 "       // 169-172 playing strengths
                                + "123000007"       // 173-181 photo number
                                + "123   "          // 182-187 member number
                                + "06-12345678    " // 188-202 mobile
                                + "jan@example.nl" + QByteArray(86, ' ') // 203-302 e-mail
                                + "\r\n";
    const TKNLTBExport record = TKNLTBExport::van(bondslid(), QStringLiteral("01234"));
    QCOMPARE(record.controle(), std::optional<QString>());
    QCOMPARE(record.bytes(), verwacht);
    QCOMPARE(verwacht.size(), 304);
}

void TestKNLTBRecord::controles_data()
{
    QTest::addColumn<MemberRecord>("lid");
    QTest::addColumn<QString>("vereniging");
    QTest::addColumn<QString>("code");    // the mutation code the line carries
    QTest::addColumn<QString>("melding"); // empty: the record passes

    const auto met = [](MemberRecord r, const char* veld, const QVariant& waarde) {
        r.setValue(QString::fromLatin1(veld), waarde);
        return r;
    };
    const QString nr = QStringLiteral("01234");
    QTest::newRow("wijziging") << bondslid() << nr << "2"
                               << "";
    QTest::newRow("aanmelding") << aanmelding() << nr << "1"
                                << "";
    QTest::newRow("beëindiging") << met(bondslid(), "GEWIJZIGD", 13) << nr << "3"
                                 << "";

    // 1 and 2: the mutation code and the association number.
    QTest::newRow("code 0") << met(bondslid(), "GEWIJZIGD", 10) << nr << "0"
                            << "De Mutatiecode moet 1, 2 of 3 zijn";
    QTest::newRow("vereniging kort") << bondslid() << "1234"
                                     << "2"
                                     << "Het Verenigingsnummer moet 5 posities lang zijn";
    QTest::newRow("vereniging letters") << bondslid() << "12a45"
                                        << "2"
                                        << "Het Verenigingsnummer moet numeriek zijn";

    // 3: the federation number of a change or an ending.
    QTest::newRow("wijziging zonder bondsnummer wordt aanmelding")
        << met(bondslid(), "EXTRA7", QVariant()) << nr << "1"
        << "";
    QTest::newRow("wijziging met kort bondsnummer wordt aanmelding")
        << met(bondslid(), "EXTRA7", 1234567) << nr << "1"
        << "";
    QTest::newRow("beëindiging zonder bondsnummer")
        << met(met(bondslid(), "GEWIJZIGD", 3), "EXTRA7", QVariant()) << nr << "3"
        << "Het Bondsnummer moet 8 posities lang zijn";
    QTest::newRow("bondsnummer letters")
        << met(bondslid(), "EXTRA7", QStringLiteral("1234567A")) << nr << "2"
        << "Het Bondsnummer moet numeriek zijn";
    QTest::newRow("bondsnummer 10000000") << met(bondslid(), "EXTRA7", 10000000) << nr << "2"
                                          << "Het Bondsnummer moet groter dan 10000000 zijn";
    QTest::newRow("bondsnummer niet 11-proef") << met(bondslid(), "EXTRA7", 12345678) << nr << "2"
                                               << "Het Bondsnummer moet 11-proof zijn";
    QTest::newRow("bondsnummer 11-proef 10000003")
        << met(bondslid(), "EXTRA7", 10000003) << nr << "2"
        << "";

    // 4 and 5: names of a registration, and the initials.
    QTest::newRow("aanmelding zonder achternaam")
        << met(aanmelding(), "NAAM", QString()) << nr << "1"
        << "Achternaam is verplicht bij het aanmelden van een nieuw lid";
    QTest::newRow("aanmelding zonder voorletters")
        << met(aanmelding(), "VOORLETTERS", QString()) << nr << "1"
        << "Voorletters is verplicht bij het aanmelden van een nieuw lid";
    QTest::newRow("wijziging zonder voorletters")
        << met(bondslid(), "VOORLETTERS", QString()) << nr << "2"
        << "";
    const QString voorletters =
        QStringLiteral("Maximaal 4 voorletters gescheiden- en afgesloten door een punt.");
    QTest::newRow("voorletters JP")
        << met(bondslid(), "VOORLETTERS", "JP") << nr << "2" << voorletters;
    QTest::newRow("voorletters J.P")
        << met(bondslid(), "VOORLETTERS", "J.P") << nr << "2" << voorletters;
    QTest::newRow("vijf voorletters")
        << met(bondslid(), "VOORLETTERS", "A.B.C.D.E.") << nr << "2" << voorletters;
    QTest::newRow("vier voorletters") << met(bondslid(), "VOORLETTERS", "A.B.C.D.") << nr << "2"
                                      << "";

    // 6: the house number.
    QTest::newRow("aanmelding zonder huisnummer")
        << met(aanmelding(), "HUISNUMMER", QVariant()) << nr << "1"
        << "Huisnummer is verplicht bij aanmeldingen";
    QTest::newRow("wijziging zonder huisnummer")
        << met(bondslid(), "HUISNUMMER", QVariant()) << nr << "2"
        << "Huisnummer moet numeriek zijn";

    // 7 to 9: Dutch and foreign postcodes.
    QTest::newRow("aanmelding buitenland zonder landcode")
        << met(met(aanmelding(), "POSTCODE", "B-1000"), "EXTRA1", QString()) << nr << "1"
        << "Bij buitenlandse adressen is landcode verplicht";
    QTest::newRow("aanmelding buitenland met NL")
        << met(aanmelding(), "POSTCODE", "B-1000") << nr << "1"
        << "Bij buitenlandse adressen is landcode verplicht";
    QTest::newRow("aanmelding buitenland met BE")
        << met(met(aanmelding(), "POSTCODE", "B-1000"), "EXTRA1", "BE") << nr << "1"
        << "";
    QTest::newRow("wijziging buitenland met NL")
        << met(bondslid(), "POSTCODE", "B-1000") << nr << "2"
        << "Internationale postcode mag alleen ingevuld worden bij een niet Nederlands adres";

    // 10: the sex of a registration.
    const QString geslacht = QStringLiteral(
        "Geslacht is verplicht bij aanmeldingen en moet de waarde 'M' of 'V' hebben");
    QTest::newRow("aanmelding geslacht onbekend")
        << met(aanmelding(), "GESLACHT", " ") << nr << "1" << geslacht;
    QTest::newRow("aanmelding geslacht X")
        << met(aanmelding(), "GESLACHT", "X") << nr << "1" << geslacht;
    QTest::newRow("aanmelding vrouw") << met(aanmelding(), "GESLACHT", "V") << nr << "1"
                                      << "";
    QTest::newRow("wijziging geslacht onbekend")
        << met(bondslid(), "GESLACHT", QString()) << nr << "2"
        << "";

    // 11: the playing strengths, for every code.
    const QString enkel =
        QStringLiteral("Speelsterkte enkel moet numeriek zijn en kan de waarden 1 t/m 9 bevatten.");
    const QString dubbel = QStringLiteral(
        "Speelsterkte dubbel moet numeriek zijn en kan de waarden 1 t/m 9 bevatten.");
    QTest::newRow("enkel leeg bij wijziging")
        << met(bondslid(), "EXTRA3", QString()) << nr << "2" << enkel;
    QTest::newRow("enkel leeg bij beëindiging")
        << met(met(bondslid(), "GEWIJZIGD", 13), "EXTRA3", QString()) << nr << "3" << enkel;
    QTest::newRow("enkel 0") << met(bondslid(), "EXTRA3", "0") << nr << "2" << enkel;
    QTest::newRow("enkel 10") << met(bondslid(), "EXTRA3", "10") << nr << "2" << enkel;
    QTest::newRow("enkel letter") << met(bondslid(), "EXTRA3", "a") << nr << "2" << enkel;
    QTest::newRow("dubbel 9") << met(bondslid(), "EXTRA4", "9") << nr << "2"
                              << "";
    QTest::newRow("dubbel leeg") << met(bondslid(), "EXTRA4", QString()) << nr << "2" << dubbel;

    // 12: the photo number.
    const QString foto =
        QStringLiteral("Fotonummer moet exact 9 posities lang zijn en voldoen aan de 26-proof.");
    QTest::newRow("foto leeg") << met(bondslid(), "EXTRA5", QString()) << nr << "2"
                               << "";
    QTest::newRow("foto 26-proef fout")
        << met(bondslid(), "EXTRA5", "123000008") << nr << "2" << foto;
    QTest::newRow("foto te kort") << met(bondslid(), "EXTRA5", "12300007") << nr << "2" << foto;
    QTest::newRow("foto letters") << met(bondslid(), "EXTRA5", "12300000A") << nr << "2" << foto;

    // What does not fit its positions is refused rather than cut.
    QTest::newRow("e-mail te lang")
        << met(bondslid(), "EMAIL", QString(QString(96, u'a') + "@x.nl")) << nr << "2"
        << "Emailadres mag niet langer zijn dan 100 posities";
    QTest::newRow("telefoon te lang") << met(bondslid(), "TELEFOON", "+31 30 1234567") << nr << "2"
                                      << "Telefoonnummer mag niet langer zijn dan 11 posities";
    QTest::newRow("mobiel te lang")
        << met(bondslid(), "TELMOBIEL", "+31 (0)6 12345678") << nr << "2"
        << "Telefoonnummer mobiel mag niet langer zijn dan 15 posities";
    QTest::newRow("landcode te lang") << met(bondslid(), "EXTRA1", "NLD") << nr << "2"
                                      << "Landcode mag niet langer zijn dan 2 posities";
    QTest::newRow("huisnummer te lang") << met(bondslid(), "HUISNUMMER", 123456) << nr << "2"
                                        << "Huisnummer mag niet langer zijn dan 5 posities";
    QTest::newRow("buitenlandse postcode te lang")
        << met(met(bondslid(), "POSTCODE", "D-12345 X"), "EXTRA1", "DE") << nr << "2"
        << "Internationale postcode mag niet langer zijn dan 7 posities";
}

void TestKNLTBRecord::controles()
{
    QFETCH(MemberRecord, lid);
    QFETCH(QString, vereniging);
    QFETCH(QString, code);
    QFETCH(QString, melding);
    const TKNLTBExport record = TKNLTBExport::van(lid, vereniging);
    QCOMPARE(record.Mutatiecode, code);
    QCOMPARE(record.controle().value_or(QString()), melding);
    QCOMPARE(record.regel().size(), TKNLTBExport::lengte);
}

void TestKNLTBRecord::ongeldigePostcodeInHetRecord()
{
    // The member record only ever yields a valid Dutch postcode here; the rule still guards
    // the position.
    TKNLTBExport record = TKNLTBExport::van(bondslid(), QStringLiteral("01234"));
    record.Postcode = QStringLiteral("37A1AB");
    QCOMPARE(record.controle().value_or(QString()),
             QStringLiteral("Ongeldige Nederlandse postcode"));
    // A Dutch postcode goes without its space and leaves the international one blank; a
    // foreign one is the other way round.
    QCOMPARE(TKNLTBExport::van(bondslid(), "01234").Internationale_postcode, QString());
    MemberRecord buitenland = bondslid();
    buitenland.setValue("POSTCODE", QStringLiteral("B-1000"));
    const TKNLTBExport b = TKNLTBExport::van(buitenland, "01234");
    QCOMPARE(b.Postcode, QString());
    QCOMPARE(b.Internationale_postcode, QStringLiteral("B-1000"));
}

void TestKNLTBRecord::vasteBreedte_data()
{
    QTest::addColumn<QString>("veld");
    QTest::addColumn<QString>("waarde");
    QTest::addColumn<int>("positie"); // from 1
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("accenten") << "NAAM" << QStringLiteral("Çelik-Ørsted") << 15
                              << QByteArray("\xC7"
                                            "elik-\xD8"
                                            "rsted");
    QTest::newRow("euroteken en aanhalingstekens") << "STRAAT" << QStringLiteral("“Café” €") << 73
                                                   << QByteArray("\x93"
                                                                 "Caf\xE9\x94 \x80");
    QTest::newRow("buiten de codetabel")
        << "NAAM" << QStringLiteral("Łukasz 東京") << 15 << QByteArray("?ukasz ??");
    QTest::newRow("emoji is één teken")
        << "EXTRANAAM" << QStringLiteral("Jan 🎾") << 40 << QByteArray("Jan ?");
    QTest::newRow("losse accenttekens samengesteld")
        << "PLAATS" << QStringLiteral("Ee\u0301n") << 114 << QByteArray("E\xE9n");
    QTest::newRow("achternaam afgekapt")
        << "NAAM" << QString(30, u'x') << 15 << QByteArray(25, 'x');
    QTest::newRow("voornaam afgekapt") << "EXTRANAAM" << QStringLiteral("Maximiliaan-Alexander")
                                       << 40 << QByteArray("Maximiliaan-Ale");
    QTest::newRow("tussenvoegsel afgekapt")
        << "TUSSENVOEGSEL" << QStringLiteral("van der van den") << 55 << QByteArray("van der va");
    QTest::newRow("straat afgekapt")
        << "STRAAT" << QStringLiteral("Burgemeester van Roijensingel-Noord") << 73
        << QByteArray("Burgemeester van Roijensi");
    QTest::newRow("plaats afgekapt")
        << "PLAATS" << QStringLiteral("Nieuwerkerk aan den IJssel-West") << 114
        << QByteArray("Nieuwerkerk aan den IJsse");
    QTest::newRow("tab en regeleinde worden spaties")
        << "STRAAT" << QStringLiteral("Kerk\tstraat\r\n1") << 73 << QByteArray("Kerk straat  1");
}

void TestKNLTBRecord::vasteBreedte()
{
    QFETCH(QString, veld);
    QFETCH(QString, waarde);
    QFETCH(int, positie);
    QFETCH(QByteArray, bytes);
    MemberRecord lid = bondslid();
    lid.setValue(veld, waarde);
    const QByteArray regel = TKNLTBExport::van(lid, QStringLiteral("01234")).bytes();
    QCOMPARE(regel.size(), TKNLTBExport::lengte + 2);
    QVERIFY(regel.endsWith("\r\n"));
    QCOMPARE(regel.mid(positie - 1, bytes.size()), bytes);
    // Everything after the field stays in its place.
    QCOMPARE(regel.mid(181, 6), QByteArray("123   "));
}

void TestKNLTBRecord::elfproef()
{
    for (const char* goed : {"12345679", "10000003", "23456787"})
        QVERIFY2(federation::elfproef(QString::fromLatin1(goed)), goed);
    for (const char* fout : {"12345678", "10000000", "1234567a", ""})
        QVERIFY2(!federation::elfproef(QString::fromLatin1(fout)), fout);
    QVERIFY(federation::zesentwintigproef("123000007"));
    QVERIFY(federation::zesentwintigproef("000000026"));
    QVERIFY(!federation::zesentwintigproef("000000027"));
}

void TestKNLTBRecord::windows1252()
{
    const QString alles = cp1252::decode(QByteArray::fromHex("80 8a 9f a0 ff 41"));
    QCOMPARE(alles, QStringLiteral("€Š\u0178\u00A0ÿA"));
    QCOMPARE(cp1252::encode(alles), QByteArray::fromHex("80 8a 9f a0 ff 41"));
    QCOMPARE(cp1252::encode(QStringLiteral("ĳ ł")), QByteArray("? ?"));
    // Every byte reads back as itself.
    QByteArray bytes;
    for (int b = 0; b < 256; ++b)
        bytes.append(char(b));
    QCOMPARE(cp1252::encode(cp1252::decode(bytes)).size(), 256);
}

void TestKNLTBRecord::retourregel_data()
{
    QTest::addColumn<QString>("regel");
    QTest::addColumn<QString>("reden"); // empty: read
    QTest::addColumn<QString>("postcode");
    QTest::addColumn<QString>("lidnr");
    QTest::addColumn<QDate>("geboren");
    QTest::addColumn<QString>("geslacht");

    const auto regel = [](QStringList velden) { return velden.join(u'\t'); };
    const QStringList basis = {"01234",    "12345679",   "2",  "Jansen",     "Jan",    "van",
                               "J.",       "Kerkstraat", "12", "a",          "3701AB", "ZEIST",
                               "NL",       "0301234567", "",   "0612345678", "",       "1",
                               "05031970", "5",          "6",  "123000007",  "123"};
    const auto met = [&](int veld, const QString& waarde) {
        QStringList v = basis;
        v[veld - 1] = waarde;
        return regel(v);
    };
    QTest::newRow("gewoon") << regel(basis) << ""
                            << "3701 AB"
                            << "       123" << QDate(1970, 3, 5) << "M";
    QTest::newRow("datum met streepjes") << met(19, "05-03-1970") << ""
                                         << "3701 AB"
                                         << "       123" << QDate(1970, 3, 5) << "M";
    QTest::newRow("vrouw") << met(18, "2") << ""
                           << "3701 AB"
                           << "       123" << QDate(1970, 3, 5) << "V";
    QTest::newRow("buitenlandse postcode blijft") << met(11, "B-1000") << ""
                                                  << "B-1000"
                                                  << "       123" << QDate(1970, 3, 5) << "M";
    QTest::newRow("leeg veld is leeg") << met(23, "") << ""
                                       << "3701 AB"
                                       << "" << QDate(1970, 3, 5) << "M";
    QTest::newRow("veld te weinig") << regel(basis.mid(0, 22))
                                    << "regel heeft 22 velden in plaats "
                                       "van 23"
                                    << ""
                                    << "" << QDate() << "";
    QTest::newRow("veld te veel") << regel(basis + QStringList{"x"})
                                  << "regel heeft 24 velden in plaats van 23"
                                  << ""
                                  << "" << QDate() << "";
    QTest::newRow("onmogelijke datum")
        << met(19, "31022000") << "geboortedatum onleesbaar: 31022000"
        << ""
        << "" << QDate() << "";
    QTest::newRow("huisnummer met letter") << met(9, "12a") << "huisnummer onleesbaar: 12a"
                                           << ""
                                           << "" << QDate() << "";
    QTest::newRow("bondsnummer met letter")
        << met(2, "1234567X") << "bondsnummer onleesbaar: 1234567X"
        << ""
        << "" << QDate() << "";
    QTest::newRow("geslacht 3") << met(18, "3") << "geslacht onbekend: 3"
                                << ""
                                << "" << QDate() << "";
}

void TestKNLTBRecord::retourregel()
{
    QFETCH(QString, regel);
    QFETCH(QString, reden);
    const auto r = TKNLTBImport::lees(regel);
    if (!reden.isEmpty()) {
        QVERIFY(!r.ok());
        QCOMPARE(r.error().messageId, reden);
        return;
    }
    QVERIFY(r.ok());
    QTEST(r->Postcode, "postcode");
    QTEST(r->LidNr, "lidnr");
    QTEST(r->geboren, "geboren");
    QTEST(r->Geslacht, "geslacht");
    QCOMPARE(r->Plaats, QStringLiteral("ZEIST"));
}

QTEST_GUILESS_MAIN(TestKNLTBRecord)
#include "test_knltbrecord.moc"
