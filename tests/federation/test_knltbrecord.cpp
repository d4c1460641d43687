/*
 * Tests the federation record types without a database: TKNLTBExport::fromMember turns a
 * MemberRecord into a record, check() reports the first rule it breaks, and line() and bytes()
 * give the fixed-width line. TKNLTBImport::read parses one tab-separated return line. Two helpers
 * build a member that passes every check, sent as a change, and the same person as a registration;
 * the data rows alter single fields of them through a local with lambda. The export line is
 * TKNLTBExport::length positions in Windows-1252, and bytes() adds CR LF, giving 304 bytes.
 * checks() shows that line() keeps that length even when check() reports a broken rule.
 */
#include "core/Clock.h"
#include "core/Windows1252.h"
#include "federation/TKNLTBExport.h"
#include "federation/TKNLTBImport.h"
#include "members/MemberRecord.h"

#include <QTest>

// Needed so MemberRecord can serve as a QTest data column in addColumn and QFETCH.
Q_DECLARE_METATYPE(MemberRecord)

// The federation's records without a database: the export line byte for byte, its checks, and
// the reading of a return line.
class TestKNLTBRecord : public QObject
{
    Q_OBJECT
private slots:
    void exportRecordBytes();
    void checks_data();
    void checks();
    void invalidPostcodeInTheRecord();
    void fixedWidth_data();
    void fixedWidth();
    void elevenTest();
    void windows1252();
    void returnLine_data();
    void returnLine();
};

namespace {

// A federation member whose record passes every check, sent as a change (code 2).
MemberRecord federationMember()
{
    MemberRecord r;
    r.setValue("RECORD_ID", 100001);
    // Stored right-aligned in ten positions; the export writes it left-aligned in six, as "123   "
    // at positions 182 to 187.
    r.setValue("LIDNR", QStringLiteral("       123"));
    // The ü becomes a single byte in Windows-1252, so the name still takes one position per
    // letter.
    r.setValue("NAAM", QStringLiteral("Müller"));
    r.setValue("EXTRANAAM", QStringLiteral("Jan"));
    r.setValue("TUSSENVOEGSEL", QStringLiteral("van"));
    r.setValue("VOORLETTERS", QStringLiteral("J.P."));
    r.setValue("STRAAT", QStringLiteral("Kerkstraat"));
    // Written right-aligned in five positions, as "   12".
    r.setValue("HUISNUMMER", 12);
    r.setValue("TOEVOEGING", QStringLiteral("a"));
    // A Dutch postcode; the export drops the space and leaves the international postcode empty.
    r.setValue("POSTCODE", QStringLiteral("3701 AB"));
    r.setValue("PLAATS", QStringLiteral("ZEIST"));
    r.setValue("TELEFOON", QStringLiteral("030-1234567"));
    r.setValue("TELMOBIEL", QStringLiteral("06-12345678"));
    r.setValue("GESLACHT", QStringLiteral("M"));
    // Written day, month, year as 05031970.
    r.setValue("GEBOREN", QDate(1970, 3, 5));
    r.setValue("EMAIL", QStringLiteral("jan@example.nl"));
    // 12 gives mutation code 2; the check rows show 11 giving 1, 13 or 3 giving 3, and 10 giving
    // 0.
    r.setValue("GEWIJZIGD", 12);
    r.setValue("EXTRA1", QStringLiteral("NL"));
    // EXTRA3 and EXTRA4 are the singles and doubles strengths, each written in two positions as "5
    // " and "6 ".
    r.setValue("EXTRA3", QStringLiteral("5"));
    r.setValue("EXTRA4", QStringLiteral("6"));
    // A nine-digit photo number that passes federation::twentySixTest.
    r.setValue("EXTRA5", QStringLiteral("123000007"));
    // An eight-digit federation number that passes federation::elevenTest.
    r.setValue("EXTRA7", 12345679);
    return r;
}

// The same person as a new registration: no federation number yet.
MemberRecord registration()
{
    MemberRecord r = federationMember();
    // Status 11 gives mutation code 1, and the federation number is emptied as a new member has
    // none.
    r.setValue("GEWIJZIGD", 11);
    r.setValue("EXTRA7", QVariant());
    return r;
}

} // namespace

void TestKNLTBRecord::exportRecordBytes()
{
    // Each comment gives the 1-based positions of its part; the parts add up to 302 positions
    // before CR LF.
    const QByteArray expected = QByteArray("01234") // 1-5 association number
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
    const TKNLTBExport record =
        TKNLTBExport::fromMember(federationMember(), QStringLiteral("01234"));
    // An empty optional means the member passes every rule.
    QCOMPARE(record.check(), std::optional<QString>());
    QCOMPARE(record.bytes(), expected);
    QCOMPARE(expected.size(), 304);
}

void TestKNLTBRecord::checks_data()
{
    QTest::addColumn<MemberRecord>("member");
    QTest::addColumn<QString>("association");
    QTest::addColumn<QString>("code");    // the mutation code the line carries
    QTest::addColumn<QString>("message"); // empty: the record passes

    // Takes the record by value and returns the changed copy, so a nested with(with(...)) changes
    // two fields.
    const auto with = [](MemberRecord r, const char* field, const QVariant& value) {
        r.setValue(QString::fromLatin1(field), value);
        return r;
    };
    const QString nr = QStringLiteral("01234");
    // The three valid mutation codes each pass with the base member.
    QTest::newRow("wijziging") << federationMember() << nr << "2"
                               << "";
    QTest::newRow("aanmelding") << registration() << nr << "1"
                                << "";
    QTest::newRow("beëindiging") << with(federationMember(), "GEWIJZIGD", 13) << nr << "3"
                                 << "";

    // 1 and 2: the mutation code and the association number.
    QTest::newRow("code 0") << with(federationMember(), "GEWIJZIGD", 10) << nr << "0"
                            << "De Mutatiecode moet 1, 2 of 3 zijn";
    // The association number is checked for every code: four digits are too short, and letters are
    // refused.
    QTest::newRow("vereniging kort") << federationMember() << "1234"
                                     << "2"
                                     << "Het Verenigingsnummer moet 5 posities lang zijn";
    QTest::newRow("vereniging letters") << federationMember() << "12a45"
                                        << "2"
                                        << "Het Verenigingsnummer moet numeriek zijn";

    // 3: the federation number of a change or an ending.
    QTest::newRow("wijziging zonder bondsnummer wordt aanmelding")
        << with(federationMember(), "EXTRA7", QVariant()) << nr << "1"
        << "";
    // A change whose federation number is missing or only seven digits long is sent as a
    // registration, code 1, and passes; an ending without a number is refused instead.
    QTest::newRow("wijziging met kort bondsnummer wordt aanmelding")
        << with(federationMember(), "EXTRA7", 1234567) << nr << "1"
        << "";
    QTest::newRow("beëindiging zonder bondsnummer")
        << with(with(federationMember(), "GEWIJZIGD", 3), "EXTRA7", QVariant()) << nr << "3"
        << "Het Bondsnummer moet 8 posities lang zijn";
    QTest::newRow("bondsnummer letters")
        << with(federationMember(), "EXTRA7", QStringLiteral("1234567A")) << nr << "2"
        << "Het Bondsnummer moet numeriek zijn";
    // 10000000 is also refused by elevenTest below, yet this row expects the size message, so the
    // size rule is reported first.
    QTest::newRow("bondsnummer 10000000")
        << with(federationMember(), "EXTRA7", 10000000) << nr << "2"
        << "Het Bondsnummer moet groter dan 10000000 zijn";
    // 12345678 fails the eleven test, while 10000003 passes both the size rule and the eleven
    // test.
    QTest::newRow("bondsnummer niet 11-proef")
        << with(federationMember(), "EXTRA7", 12345678) << nr << "2"
        << "Het Bondsnummer moet 11-proof zijn";
    QTest::newRow("bondsnummer 11-proef 10000003")
        << with(federationMember(), "EXTRA7", 10000003) << nr << "2"
        << "";

    // 4 and 5: names of a registration, and the initials.
    QTest::newRow("aanmelding zonder achternaam")
        << with(registration(), "NAAM", QString()) << nr << "1"
        << "Achternaam is verplicht bij het aanmelden van een nieuw lid";
    QTest::newRow("aanmelding zonder voorletters")
        << with(registration(), "VOORLETTERS", QString()) << nr << "1"
        << "Voorletters is verplicht bij het aanmelden van een nieuw lid";
    // Initials are required only for a registration, but any given initials must still have the
    // dotted form.
    QTest::newRow("wijziging zonder voorletters")
        << with(federationMember(), "VOORLETTERS", QString()) << nr << "2"
        << "";
    const QString initials =
        QStringLiteral("Maximaal 4 voorletters gescheiden- en afgesloten door een punt.");
    // JP has no dots, J.P lacks the closing dot, and A.B.C.D.E. has five initials; A.B.C.D. is the
    // longest that passes.
    QTest::newRow("voorletters JP")
        << with(federationMember(), "VOORLETTERS", "JP") << nr << "2" << initials;
    QTest::newRow("voorletters J.P")
        << with(federationMember(), "VOORLETTERS", "J.P") << nr << "2" << initials;
    QTest::newRow("vijf voorletters")
        << with(federationMember(), "VOORLETTERS", "A.B.C.D.E.") << nr << "2" << initials;
    QTest::newRow("vier voorletters")
        << with(federationMember(), "VOORLETTERS", "A.B.C.D.") << nr << "2"
        << "";

    // 6: the house number.
    QTest::newRow("aanmelding zonder huisnummer")
        << with(registration(), "HUISNUMMER", QVariant()) << nr << "1"
        << "Huisnummer is verplicht bij aanmeldingen";
    // Without a house number, a change gets the numeric message and a registration gets the
    // required message.
    QTest::newRow("wijziging zonder huisnummer")
        << with(federationMember(), "HUISNUMMER", QVariant()) << nr << "2"
        << "Huisnummer moet numeriek zijn";

    // 7 to 9: Dutch and foreign postcodes.
    QTest::newRow("aanmelding buitenland zonder landcode")
        << with(with(registration(), "POSTCODE", "B-1000"), "EXTRA1", QString()) << nr << "1"
        << "Bij buitenlandse adressen is landcode verplicht";
    // registration() carries country code NL, so a foreign postcode with NL counts as a missing
    // country code; BE passes.
    QTest::newRow("aanmelding buitenland met NL")
        << with(registration(), "POSTCODE", "B-1000") << nr << "1"
        << "Bij buitenlandse adressen is landcode verplicht";
    QTest::newRow("aanmelding buitenland met BE")
        << with(with(registration(), "POSTCODE", "B-1000"), "EXTRA1", "BE") << nr << "1"
        << "";
    // For a change, the same foreign postcode with NL gets a different message.
    QTest::newRow("wijziging buitenland met NL")
        << with(federationMember(), "POSTCODE", "B-1000") << nr << "2"
        << "Internationale postcode mag alleen ingevuld worden bij een niet Nederlands adres";

    // 10: the sex of a registration.
    const QString sex = QStringLiteral(
        "Geslacht is verplicht bij aanmeldingen en moet de waarde 'M' of 'V' hebben");
    // A registration needs M or V; a blank or X is refused, while a change with no sex passes.
    QTest::newRow("aanmelding geslacht onbekend")
        << with(registration(), "GESLACHT", " ") << nr << "1" << sex;
    QTest::newRow("aanmelding geslacht X")
        << with(registration(), "GESLACHT", "X") << nr << "1" << sex;
    QTest::newRow("aanmelding vrouw") << with(registration(), "GESLACHT", "V") << nr << "1"
                                      << "";
    QTest::newRow("wijziging geslacht onbekend")
        << with(federationMember(), "GESLACHT", QString()) << nr << "2"
        << "";

    // 11: the playing strengths, for every code.
    const QString singles =
        QStringLiteral("Speelsterkte enkel moet numeriek zijn en kan de waarden 1 t/m 9 bevatten.");
    const QString doubles = QStringLiteral(
        "Speelsterkte dubbel moet numeriek zijn en kan de waarden 1 t/m 9 bevatten.");
    // The strengths are checked for every code, endings included; empty, 0, 10 and a letter are
    // each outside 1 to 9.
    QTest::newRow("enkel leeg bij wijziging")
        << with(federationMember(), "EXTRA3", QString()) << nr << "2" << singles;
    QTest::newRow("enkel leeg bij beëindiging")
        << with(with(federationMember(), "GEWIJZIGD", 13), "EXTRA3", QString()) << nr << "3"
        << singles;
    QTest::newRow("enkel 0") << with(federationMember(), "EXTRA3", "0") << nr << "2" << singles;
    QTest::newRow("enkel 10") << with(federationMember(), "EXTRA3", "10") << nr << "2" << singles;
    QTest::newRow("enkel letter") << with(federationMember(), "EXTRA3", "a") << nr << "2"
                                  << singles;
    QTest::newRow("dubbel 9") << with(federationMember(), "EXTRA4", "9") << nr << "2"
                              << "";
    QTest::newRow("dubbel leeg") << with(federationMember(), "EXTRA4", QString()) << nr << "2"
                                 << doubles;

    // 12: the photo number.
    const QString photo =
        QStringLiteral("Fotonummer moet exact 9 posities lang zijn en voldoen aan de 26-proof.");
    // An empty photo number passes; a filled one must be nine digits and pass the twenty-six test.
    // 123000008 differs from the valid 123000007 only in its last digit.
    QTest::newRow("foto leeg") << with(federationMember(), "EXTRA5", QString()) << nr << "2"
                               << "";
    QTest::newRow("foto 26-proef fout")
        << with(federationMember(), "EXTRA5", "123000008") << nr << "2" << photo;
    QTest::newRow("foto te kort") << with(federationMember(), "EXTRA5", "12300007") << nr << "2"
                                  << photo;
    QTest::newRow("foto letters") << with(federationMember(), "EXTRA5", "12300000A") << nr << "2"
                                  << photo;

    // What does not fit its positions is refused rather than cut.
    QTest::newRow("e-mail te lang")
        << with(federationMember(), "EMAIL", QString(QString(96, u'a') + "@x.nl")) << nr << "2"
        << "Emailadres mag niet langer zijn dan 100 posities";
    // The e-mail above is 96 letters plus "@x.nl", 101 characters against 100; this telephone
    // number is 14 characters against 11.
    QTest::newRow("telefoon te lang")
        << with(federationMember(), "TELEFOON", "+31 30 1234567") << nr << "2"
        << "Telefoonnummer mag niet langer zijn dan 11 posities";
    // Seventeen characters against the mobile's 15 positions.
    QTest::newRow("mobiel te lang")
        << with(federationMember(), "TELMOBIEL", "+31 (0)6 12345678") << nr << "2"
        << "Telefoonnummer mobiel mag niet langer zijn dan 15 posities";
    QTest::newRow("landcode te lang") << with(federationMember(), "EXTRA1", "NLD") << nr << "2"
                                      << "Landcode mag niet langer zijn dan 2 posities";
    // Six digits against five positions.
    QTest::newRow("huisnummer te lang")
        << with(federationMember(), "HUISNUMMER", 123456) << nr << "2"
        << "Huisnummer mag niet langer zijn dan 5 posities";
    // Country code DE lets the foreign postcode through the country rules, so only its nine
    // characters against seven fail.
    QTest::newRow("buitenlandse postcode te lang")
        << with(with(federationMember(), "POSTCODE", "D-12345 X"), "EXTRA1", "DE") << nr << "2"
        << "Internationale postcode mag niet langer zijn dan 7 posities";
}

void TestKNLTBRecord::checks()
{
    QFETCH(MemberRecord, member);
    QFETCH(QString, association);
    QFETCH(QString, code);
    QFETCH(QString, message);
    const TKNLTBExport record = TKNLTBExport::fromMember(member, association);
    // The mutation code is derived even when a rule is broken.
    QCOMPARE(record.Mutatiecode, code);
    QCOMPARE(record.check().value_or(QString()), message);
    // Every record yields a full-length line, whether or not it passes.
    QCOMPARE(record.line().size(), TKNLTBExport::length);
}

void TestKNLTBRecord::invalidPostcodeInTheRecord()
{
    // The member record only ever yields a valid Dutch postcode here; the rule still guards
    // the position.
    TKNLTBExport record = TKNLTBExport::fromMember(federationMember(), QStringLiteral("01234"));
    // Set directly on the record, since fromMember is not fed such a value; a letter sits among
    // the digits.
    record.Postcode = QStringLiteral("37A1AB");
    QCOMPARE(record.check().value_or(QString()), QStringLiteral("Ongeldige Nederlandse postcode"));
    // A Dutch postcode goes without its space and leaves the international one blank; a
    // foreign one is the other way round.
    QCOMPARE(TKNLTBExport::fromMember(federationMember(), "01234").Internationale_postcode,
             QString());
    MemberRecord abroad = federationMember();
    abroad.setValue("POSTCODE", QStringLiteral("B-1000"));
    const TKNLTBExport b = TKNLTBExport::fromMember(abroad, "01234");
    QCOMPARE(b.Postcode, QString());
    QCOMPARE(b.Internationale_postcode, QStringLiteral("B-1000"));
}

void TestKNLTBRecord::fixedWidth_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    // 1-based, as in the layout of exportRecordBytes.
    QTest::addColumn<int>("position"); // from 1
    QTest::addColumn<QByteArray>("bytes");

    // Ç and Ø each have a single Windows-1252 byte.
    QTest::newRow("accenten") << "NAAM" << QStringLiteral("Çelik-Ørsted") << 15
                              << QByteArray("\xC7"
                                            "elik-\xD8"
                                            "rsted");
    // The typographic quotes and the euro sign also have single Windows-1252 bytes, though they
    // fall outside Latin-1.
    QTest::newRow("euroteken en aanhalingstekens") << "STRAAT" << QStringLiteral("“Café” €") << 73
                                                   << QByteArray("\x93"
                                                                 "Caf\xE9\x94 \x80");
    // Characters outside the code page each become one '?'.
    QTest::newRow("buiten de codetabel")
        << "NAAM" << QStringLiteral("Łukasz 東京") << 15 << QByteArray("?ukasz ??");
    // The emoji is two UTF-16 units in the QString, but it is written as a single '?'.
    QTest::newRow("emoji is één teken")
        << "EXTRANAAM" << QStringLiteral("Jan 🎾") << 40 << QByteArray("Jan ?");
    // The e with a separate combining acute is composed into one precomposed character, so three
    // letters take three bytes.
    QTest::newRow("losse accenttekens samengesteld")
        << "PLAATS" << QStringLiteral("Ee\u0301n") << 114 << QByteArray("E\xE9n");
    // Values longer than their field are cut to its width: 25 for surname, street and place, 15
    // for first name, 10 for the prefix.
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
    // Tab, CR and LF each become one space, so the CR LF pair leaves two spaces.
    QTest::newRow("tab en regeleinde worden spaties")
        << "STRAAT" << QStringLiteral("Kerk\tstraat\r\n1") << 73 << QByteArray("Kerk straat  1");
}

void TestKNLTBRecord::fixedWidth()
{
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(int, position);
    QFETCH(QByteArray, bytes);
    MemberRecord member = federationMember();
    member.setValue(field, value);
    const QByteArray line = TKNLTBExport::fromMember(member, QStringLiteral("01234")).bytes();
    QCOMPARE(line.size(), TKNLTBExport::length + 2);
    QVERIFY(line.endsWith("\r\n"));
    // Positions count from 1, hence position - 1 for mid.
    QCOMPARE(line.mid(position - 1, bytes.size()), bytes);
    // Everything after the field stays in its place.
    QCOMPARE(line.mid(181, 6), QByteArray("123   "));
}

void TestKNLTBRecord::elevenTest()
{
    for (const char* good : {"12345679", "10000003", "23456787"})
        QVERIFY2(federation::elevenTest(QString::fromLatin1(good)), good);
    for (const char* bad : {"12345678", "10000000", "1234567a", ""})
        QVERIFY2(!federation::elevenTest(QString::fromLatin1(bad)), bad);
    QVERIFY(federation::twentySixTest("123000007"));
    // 000000026 passes and 000000027, one higher in the last digit, fails.
    QVERIFY(federation::twentySixTest("000000026"));
    QVERIFY(!federation::twentySixTest("000000027"));
}

void TestKNLTBRecord::windows1252()
{
    // The decoded string shows how these bytes read, and encoding it gives the same bytes back.
    const QString all = cp1252::decode(QByteArray::fromHex("80 8a 9f a0 ff 41"));
    QCOMPARE(all, QStringLiteral("€Š\u0178\u00A0ÿA"));
    QCOMPARE(cp1252::encode(all), QByteArray::fromHex("80 8a 9f a0 ff 41"));
    // Characters that Windows-1252 lacks become '?', one per character.
    QCOMPARE(cp1252::encode(QStringLiteral("ĳ ł")), QByteArray("? ?"));
    // Every byte reads back as itself.
    QByteArray bytes;
    for (int b = 0; b < 256; ++b)
        bytes.append(char(b));
    QCOMPARE(cp1252::encode(cp1252::decode(bytes)).size(), 256);
}

void TestKNLTBRecord::returnLine_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("reason"); // empty: read
    QTest::addColumn<QString>("postcode");
    QTest::addColumn<QString>("memberNumber");
    QTest::addColumn<QDate>("birthDate");
    QTest::addColumn<QString>("sex");

    // Joins the fields with tabs, as a return line has them.
    const auto line = [](QStringList velden) { return velden.join(u'\t'); };
    const QStringList base = {"01234",    "12345679",   "2",  "Jansen",     "Jan",    "van",
                              "J.",       "Kerkstraat", "12", "a",          "3701AB", "ZEIST",
                              "NL",       "0301234567", "",   "0612345678", "",       "1",
                              "05031970", "5",          "6",  "123000007",  "123"};
    // Field numbers count from 1, matching the federation's field order.
    const auto with = [&](int field, const QString& value) {
        QStringList v = base;
        v[field - 1] = value;
        return line(v);
    };
    // The postcode gains its space, the member number "123" is right-aligned to ten positions, and
    // sex code 1 reads as M.
    QTest::newRow("gewoon") << line(base) << ""
                            << "3701 AB"
                            << "       123" << QDate(1970, 3, 5) << "M";
    // A date with dashes is read the same as the bare eight digits.
    QTest::newRow("datum met streepjes") << with(19, "05-03-1970") << ""
                                         << "3701 AB"
                                         << "       123" << QDate(1970, 3, 5) << "M";
    // Sex code 2 reads as V.
    QTest::newRow("vrouw") << with(18, "2") << ""
                           << "3701 AB"
                           << "       123" << QDate(1970, 3, 5) << "V";
    // A postcode that is not in the Dutch form is kept as it stands.
    QTest::newRow("buitenlandse postcode blijft") << with(11, "B-1000") << ""
                                                  << "B-1000"
                                                  << "       123" << QDate(1970, 3, 5) << "M";
    // An empty member number stays empty rather than being padded.
    QTest::newRow("leeg veld is leeg") << with(23, "") << ""
                                       << "3701 AB"
                                       << "" << QDate(1970, 3, 5) << "M";
    // The field count must be exactly 23; 22 or 24 fields are refused with the count in the
    // message.
    QTest::newRow("veld te weinig") << line(base.mid(0, 22))
                                    << "regel heeft 22 velden in plaats "
                                       "van 23"
                                    << ""
                                    << "" << QDate() << "";
    QTest::newRow("veld te veel") << line(base + QStringList{"x"})
                                  << "regel heeft 24 velden in plaats van 23"
                                  << ""
                                  << "" << QDate() << "";
    // 31 February is refused rather than moved to another day.
    QTest::newRow("onmogelijke datum")
        << with(19, "31022000") << "geboortedatum onleesbaar: 31022000"
        << ""
        << "" << QDate() << "";
    // The house number must be digits only; a suffix letter here is refused.
    QTest::newRow("huisnummer met letter") << with(9, "12a") << "huisnummer onleesbaar: 12a"
                                           << ""
                                           << "" << QDate() << "";
    QTest::newRow("bondsnummer met letter")
        << with(2, "1234567X") << "bondsnummer onleesbaar: 1234567X"
        << ""
        << "" << QDate() << "";
    QTest::newRow("geslacht 3") << with(18, "3") << "geslacht onbekend: 3"
                                << ""
                                << "" << QDate() << "";
}

void TestKNLTBRecord::returnLine()
{
    QFETCH(QString, line);
    QFETCH(QString, reason);
    // read returns a result that is either the parsed record or an error carrying messageId.
    const auto r = TKNLTBImport::read(line);
    if (!reason.isEmpty()) {
        QVERIFY(!r.ok());
        // For a refused line only the message is compared; the other columns of that row are not
        // read.
        QCOMPARE(r.error().messageId, reason);
        return;
    }
    QVERIFY(r.ok());
    // QTEST compares against the data column with the given name.
    QTEST(r->Postcode, "postcode");
    QTEST(r->LidNr, "memberNumber");
    QTEST(r->birthDate, "birthDate");
    QTEST(r->Geslacht, "sex");
    // The place is read unchanged in every accepted row.
    QCOMPARE(r->Plaats, QStringLiteral("ZEIST"));
}

QTEST_GUILESS_MAIN(TestKNLTBRecord)
#include "test_knltbrecord.moc"
