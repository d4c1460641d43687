/*
 * Data-driven Qt Test checks of the member rules: member-number and postcode normalisation, the
 * field validators that return a Status with a message id, the name and mandate-reference
 * builders, the KIX code, derived display fields, choice of correspondence address, and the
 * change-status computation. QtTest pairs each `*_data` slot with the slot of the same name: the
 * data slot declares columns and rows, and the test slot then runs once per row, reading the
 * values with QFETCH. Only the birth-date check fixes the Clock, and `cleanup` resets it after
 * every test function so the fixed time does not leak into later tests.
 */
#include "core/Clock.h"
#include "members/ChangeStatus.h"
#include "members/MemberRecord.h"
#include "members/MemberRules.h"

#include <QTest>

using namespace members;

// Private slots are the test functions. A slot named `cleanup` is run by QtTest after each one,
// and a slot ending in `_data` supplies rows for the slot with the matching name.
class TestMemberRules : public QObject
{
    Q_OBJECT
private slots:
    void cleanup() { Clock::reset(); }

    void lidnummers_data();
    void lidnummers();
    void postcodes_data();
    void postcodes();
    void huisnummers_data();
    void huisnummers();
    void geslacht_data();
    void geslacht();
    void geboren();
    void email_data();
    void email();
    void contributie_data();
    void contributie();
    void betaalwijzeEnPeriode_data();
    void betaalwijzeEnPeriode();
    void iban_data();
    void iban();
    void namen_data();
    void namen();
    void machtigingskenmerk_data();
    void machtigingskenmerk();
    void kixcode_data();
    void kixcode();
    void afgeleideVelden();
    void correspondentieadres_data();
    void correspondentieadres();
    void wijzigstatusTabel_data();
    void wijzigstatusTabel();
    void wijzigstatusUitRecords();
};

void TestMemberRules::lidnummers_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("alfanumeriek");
    QTest::addColumn<QString>("stored");
    // Stored member numbers are ten characters, right-aligned with spaces. Numeric mode drops
    // non-digits ("12a" becomes "12"), alphanumeric mode uppercases, input longer than ten keeps
    // the first ten, and empty or letters-only numeric input becomes ten spaces.
    QTest::newRow("numeric") << "12" << false << "        12";
    QTest::newRow("numeric drops letters") << "12a" << false << "        12";
    QTest::newRow("numeric spaces") << "  7 " << false << "         7";
    QTest::newRow("alphanumeric upper") << "ab12" << true << "      AB12";
    QTest::newRow("empty numeric") << "" << false << "          ";
    QTest::newRow("empty alphanumeric") << "   " << true << "          ";
    QTest::newRow("eleven keeps ten") << "12345678901" << false << "1234567890";
    QTest::newRow("eleven alphanumeric") << "ABCDEFGHIJK" << true << "ABCDEFGHIJ";
    QTest::newRow("only letters numeric") << "abc" << false << "          ";
}

void TestMemberRules::lidnummers()
{
    QFETCH(QString, typed);
    QFETCH(bool, alfanumeriek);
    QFETCH(QString, stored);
    // The bool column only selects the Lidnummers mode passed to the normaliser.
    QCOMPARE(
        normaliseerlidnummer(typed, alfanumeriek ? Lidnummers::Alfanumeriek : Lidnummers::Numeriek),
        stored);
}

void TestMemberRules::postcodes_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("normal");
    QTest::addColumn<QString>("kept");
    // Three different views of the same input. `isgeldigepostcode` rejects lowercase letters, a
    // first digit of 0, a digit among the letters and a single letter, but accepts a missing
    // space, a blank field and extra text after the two letters. `normaliseerpostcode` trims,
    // uppercases and lays the text out as four characters, a space and two more, padding to seven;
    // "47533" becomes "4753 3 ".
    QTest::newRow("lower without space") << "1234ab" << false << "1234 AB"
                                         << "1234 AB";
    QTest::newRow("proper") << "1234 AB" << true << "1234 AB"
                            << "1234 AB";
    QTest::newRow("no space") << "1234AB" << true << "1234 AB"
                              << "1234 AB";
    QTest::newRow("two spaces") << " 1234  ab " << false << "1234 AB"
                                << "1234 AB";
    QTest::newRow("below 1000") << "0123 AB" << false << "0123 AB"
                                << "0123 AB";
    QTest::newRow("digit in letters") << "1234 A1" << false << "1234 A1"
                                      << "1234 A1";
    // In this row the normal form is padded to seven characters ("1234 A ") but the storage form
    // is not.
    QTest::newRow("one letter") << "1234 A" << false << "1234 A "
                                << "1234 A";
    // Input that does not fit the Dutch pattern keeps its typed form for storage, while the normal
    // form still gets the four-plus-two layout ("B-10 00").
    QTest::newRow("foreign stays") << "B-1000" << false << "B-10 00"
                                   << "B-1000";
    QTest::newRow("german stays") << "47533" << false << "4753 3 "
                                  << "47533";
    QTest::newRow("blank is valid") << "" << true << "       "
                                    << "";
    QTest::newRow("trailing ignored") << "1234 ABX" << true << "1234 AB"
                                      << "1234 AB";
}

void TestMemberRules::postcodes()
{
    QFETCH(QString, typed);
    QFETCH(bool, valid);
    QFETCH(QString, normal);
    QFETCH(QString, kept);
    QCOMPARE(isgeldigepostcode(typed), valid);
    QCOMPARE(normaliseerpostcode(typed), normal);
    QCOMPARE(postcodeVoorOpslag(typed), kept);
}

void TestMemberRules::huisnummers_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("ok");
    // A leading zero is rejected, and this includes a bare "0". An empty house number passes.
    QTest::newRow("normal") << "12" << true;
    QTest::newRow("leading zero") << "012" << false;
    QTest::newRow("zero") << "0" << false;
    QTest::newRow("empty") << "" << true;
}

void TestMemberRules::huisnummers()
{
    QFETCH(QString, typed);
    QFETCH(bool, ok);
    const Status s = huisnummerregel(typed);
    QCOMPARE(s.ok(), ok);
    // The message id is only checked on rows expected to fail, so `error()` is never read on a
    // passing Status.
    if (!ok)
        QCOMPARE(s.error().messageId,
                 QStringLiteral("Eerste positie van Huisnummer mag geen 0 zijn."));
}

void TestMemberRules::geslacht_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("ok");
    // Only the first character is checked, and the check is case-sensitive: "MX" passes while "m"
    // fails. Space and empty also pass.
    QTest::newRow("M") << "M" << true;
    QTest::newRow("V") << "V" << true;
    QTest::newRow("space") << " " << true;
    QTest::newRow("empty") << "" << true;
    QTest::newRow("X") << "X" << false;
    QTest::newRow("only first counts") << "MX" << true;
    QTest::newRow("lower m") << "m" << false;
}

void TestMemberRules::geslacht()
{
    QFETCH(QString, typed);
    QFETCH(bool, ok);
    const Status s = geslachtregel(typed);
    QCOMPARE(s.ok(), ok);
    if (!ok)
        QCOMPARE(s.error().messageId, QStringLiteral("Alleen (M)an, (V)rouw of spatie."));
}

void TestMemberRules::geboren()
{
    // Fixing the clock at 2024-06-15 10:00 makes "today" deterministic. The same day passes, the
    // next day fails, and an invalid QDate (no date entered) passes.
    Clock::setFixed(QDateTime(QDate(2024, 6, 15), QTime(10, 0)));
    QVERIFY(geborenregel(QDate(2024, 6, 15)).ok());
    QVERIFY(geborenregel(QDate()).ok());
    const Status s = geborenregel(QDate(2024, 6, 16));
    QVERIFY(!s.ok());
    QCOMPARE(s.error().messageId, QStringLiteral("Geboortedatum ligt in de toekomst!"));
}

void TestMemberRules::email_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("ok");
    // Several addresses may be separated by a semicolon or by whitespace, and a trailing semicolon
    // is accepted. Text without an @ passes. A double @, angle brackets, "!", control characters,
    // and a comma followed by a space fail, while non-ASCII letters pass.
    QTest::newRow("one") << "jan@example.com" << true;
    QTest::newRow("two with semicolon") << "jan@example.com;piet@example.net" << true;
    QTest::newRow("two with space") << "jan@example.com piet@example.net" << true;
    QTest::newRow("two at signs") << "jan@@example.com" << false;
    QTest::newRow("comma and space") << "jan@example.com, piet@example.net" << false;
    QTest::newRow("without at") << "janexample" << true;
    QTest::newRow("empty") << "   " << true;
    QTest::newRow("angle bracket") << "<jan@example.com>" << false;
    QTest::newRow("exclamation") << "jan!@example.com" << false;
    QTest::newRow("control char") << QStringLiteral("jan\x01@example.com") << false;
    QTest::newRow("unicode") << QStringLiteral("łukasz@example.com") << true;
    QTest::newRow("quoted part stays whole") << "\"jan piet\"@example.com" << false;
    QTest::newRow("trailing semicolon") << "jan@example.com;" << true;
}

void TestMemberRules::email()
{
    QFETCH(QString, typed);
    QFETCH(bool, ok);
    QCOMPARE(isgeldigemail(typed), ok);
    // `isgeldigemail` gives the bool and `emailregel` gives the Status, so the two forms are
    // checked against the same rows.
    if (!ok)
        QCOMPARE(emailregel(typed).error().messageId, QStringLiteral("Ongeldig emailadres."));
}

void TestMemberRules::contributie_data()
{
    // Amounts are in cents. The valid range runs inclusively from 0 to 99999999 cents, shown to
    // the user as 999999,99; 100000000 and -1 fail.
    QTest::addColumn<qint64>("cents");
    QTest::addColumn<bool>("ok");
    QTest::newRow("zero") << qint64(0) << true;
    QTest::newRow("normal") << qint64(16500) << true;
    QTest::newRow("upper bound") << qint64(99999999) << true;
    QTest::newRow("above") << qint64(100000000) << false;
    QTest::newRow("negative") << qint64(-1) << false;
}

void TestMemberRules::contributie()
{
    QFETCH(qint64, cents);
    QFETCH(bool, ok);
    const Status s = contributieregel(Money::fromCents(cents));
    QCOMPARE(s.ok(), ok);
    if (!ok)
        QCOMPARE(s.error().messageId, QStringLiteral("Getal moet tussen 0 en 999999,99 liggen."));
    // A missing amount is checked on every row and must always pass.
    QVERIFY(contributieregel(std::nullopt).ok());
}

void TestMemberRules::betaalwijzeEnPeriode_data()
{
    QTest::addColumn<QString>("wijze");
    QTest::addColumn<bool>("wijzeOk");
    QTest::addColumn<QString>("periode");
    QTest::addColumn<bool>("periodeOk");
    // The payment method must be K, A or I, and empty passes. An empty period fails, as does a
    // two-letter period such as "JH".
    QTest::newRow("incasso jaar") << "I" << true << "J" << true;
    QTest::newRow("kas maand") << "K" << true << "M" << true;
    QTest::newRow("A kwartaal") << "A" << true << "K" << true;
    QTest::newRow("empty") << "" << true << "" << false;
    QTest::newRow("wrong") << "X" << false << "X" << false;
    QTest::newRow("two letters") << "I" << true << "JH" << false;
}

void TestMemberRules::betaalwijzeEnPeriode()
{
    QFETCH(QString, wijze);
    QFETCH(bool, wijzeOk);
    QFETCH(QString, periode);
    QFETCH(bool, periodeOk);
    QCOMPARE(betaalwijzeregel(wijze).ok(), wijzeOk);
    if (!wijzeOk)
        QCOMPARE(betaalwijzeregel(wijze).error().messageId,
                 QStringLiteral("De betaalwijze moet K, A of I zijn."));
    // The allowed period letters are passed in by the caller; these rows use "JHKM".
    QCOMPARE(betaalperregel(periode, QStringLiteral("JHKM")).ok(), periodeOk);
    if (!periodeOk)
        QCOMPARE(betaalperregel(periode, QStringLiteral("JHKM")).error().messageId,
                 QStringLiteral("De betaalperiode moet J, H, K of M zijn."));
}

void TestMemberRules::iban_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("ok");
    // The "NL92" row differs from the valid one only in its check digits, so the checksum is
    // really verified. Grouping spaces and lowercase are accepted, blank passes, and a bare
    // old-style account number fails, all reported with the id "BankNrFout".
    QTest::newRow("valid") << "NL91ABNA0417164300" << true;
    QTest::newRow("valid grouped lower") << "nl91 abna 0417 1643 00" << true;
    QTest::newRow("wrong check") << "NL92ABNA0417164300" << false;
    QTest::newRow("blank") << "  " << true;
    QTest::newRow("old account") << "417164300" << false;
}

void TestMemberRules::iban()
{
    QFETCH(QString, typed);
    QFETCH(bool, ok);
    const Status s = bgnummerregel(typed);
    QCOMPARE(s.ok(), ok);
    if (!ok)
        QCOMPARE(s.error().messageId, QStringLiteral("BankNrFout"));
}

void TestMemberRules::namen_data()
{
    QTest::addColumn<int>("style");
    QTest::addColumn<QString>("naam");
    QTest::addColumn<QString>("voorletters");
    QTest::addColumn<QString>("titel");
    QTest::addColumn<QString>("tussenvoegsel");
    QTest::addColumn<QString>("result");
    // Style 1 puts the surname first: "naam, voorletters tussenvoegsel". A surname that already
    // contains a comma is returned unchanged, and missing initials leave a single space ("Jansen,
    // van").
    QTest::newRow("1") << 1 << "Jansen"
                       << "J."
                       << ""
                       << "van"
                       << "Jansen, J. van";
    QTest::newRow("1 comma kept") << 1 << "Jansen, Piet"
                                  << "J."
                                  << ""
                                  << "van"
                                  << "Jansen, Piet";
    QTest::newRow("1 no initials") << 1 << "Jansen"
                                   << ""
                                   << ""
                                   << "van"
                                   << "Jansen, van";
    // Style 2 ignores the title and gives "voorletters tussenvoegsel naam". Parts are trimmed, and
    // empty parts leave no double spaces.
    QTest::newRow("2") << 2 << "Jansen"
                       << "J."
                       << "Dr."
                       << "van"
                       << "J. van Jansen";
    QTest::newRow("2 untrimmed parts") << 2 << " Jansen "
                                       << " J. "
                                       << ""
                                       << " van "
                                       << "J. van Jansen";
    QTest::newRow("2 no prefix") << 2 << "Jansen"
                                 << "J."
                                 << ""
                                 << ""
                                 << "J. Jansen";
    // Style 3 puts the title in front of the style 2 form. Without a title it gives the same
    // result as style 2.
    QTest::newRow("3") << 3 << "Jansen"
                       << "J."
                       << "Dr."
                       << "van"
                       << "Dr. J. van Jansen";
    QTest::newRow("3 without title is 2") << 3 << "Jansen"
                                          << "J."
                                          << ""
                                          << "van"
                                          << "J. van Jansen";
    QTest::newRow("unicode") << 2 << QStringLiteral("Dąbrowski") << QStringLiteral("Ł.") << ""
                             << "" << QStringLiteral("Ł. Dąbrowski");
}

void TestMemberRules::namen()
{
    QFETCH(int, style);
    QFETCH(QString, naam);
    QFETCH(QString, voorletters);
    QFETCH(QString, titel);
    QFETCH(QString, tussenvoegsel);
    QFETCH(QString, result);
    QCOMPARE(maaknaam(style, naam, voorletters, titel, tussenvoegsel), result);
}

void TestMemberRules::machtigingskenmerk_data()
{
    QTest::addColumn<QString>("lidnr");
    QTest::addColumn<QString>("recordId");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("kenmerk");
    // The reference is "Mndt-", then the trimmed member number, then day-month-year without zero
    // padding, so 5 March 2014 gives "Mndt-12-5-3-2014". The record id is only used when the
    // member number is blank; it is then trimmed and prefixed with "z-".
    QTest::newRow("member number") << "        12"
                                   << "1234512345" << QDate(2014, 3, 5) << "Mndt-12-5-3-2014";
    QTest::newRow("no number") << "          "
                               << " 1234512345" << QDate(2014, 11, 25)
                               << "Mndt-z-1234512345-25-11-2014";
    QTest::newRow("alphanumeric") << "      AB12"
                                  << "1" << QDate(2020, 12, 31) << "Mndt-AB12-31-12-2020";
}

void TestMemberRules::machtigingskenmerk()
{
    QFETCH(QString, lidnr);
    QFETCH(QString, recordId);
    QFETCH(QDate, date);
    QFETCH(QString, kenmerk);
    QCOMPARE(maakmachtigingskenmerk(lidnr, recordId, date), kenmerk);
}

void TestMemberRules::kixcode_data()
{
    QTest::addColumn<QString>("postcode");
    QTest::addColumn<QVariant>("huisnummer");
    QTest::addColumn<QString>("toevoeging");
    QTest::addColumn<QString>("kix");
    // The KIX code is the postcode without its space, uppercased, followed by the house number.
    // When the suffix still has letters or digits after other characters are dropped, an "X" and
    // the uppercased result follow, so "-1 hoog" becomes "X1HOOG".
    QTest::newRow("plain") << "3701 AB" << QVariant(12) << ""
                           << "3701AB12";
    QTest::newRow("suffix") << "3701 AB" << QVariant(12) << "a"
                            << "3701AB12XA";
    QTest::newRow("suffix cleaned") << "3701ab" << QVariant(7) << "-1 hoog"
                                    << "3701AB7X1HOOG";
    // A suffix made only of signs leaves nothing, so no "X" is added.
    QTest::newRow("only signs in suffix") << "3701 AB" << QVariant(7) << "-"
                                          << "3701AB7";
    // An invalid, foreign or empty postcode, or a missing house number, yields an empty code
    // rather than a partial one.
    QTest::newRow("invalid postcode") << "0123 AB" << QVariant(7) << ""
                                      << "";
    QTest::newRow("foreign") << "B-1000" << QVariant(7) << ""
                             << "";
    QTest::newRow("no postcode") << "" << QVariant(7) << ""
                                 << "";
    QTest::newRow("no number") << "3701 AB" << QVariant() << ""
                               << "";
    // A house number given as text is trimmed, so " 120 " becomes "120".
    QTest::newRow("number as text") << "3701 AB" << QVariant(QStringLiteral(" 120 ")) << "bis"
                                    << "3701AB120XBIS";
}

void TestMemberRules::kixcode()
{
    QFETCH(QString, postcode);
    QFETCH(QVariant, huisnummer);
    QFETCH(QString, toevoeging);
    QFETCH(QString, kix);
    QCOMPARE(members::kixcode(postcode, huisnummer, toevoeging), kix);
}

void TestMemberRules::afgeleideVelden()
{
    // `huisnummertekst` joins the number and suffix with a hyphen, gives the number alone when the
    // suffix is empty, and gives an empty string when there is no number, even if a suffix is
    // present.
    QCOMPARE(huisnummertekst(12, QStringLiteral("a")), QStringLiteral("12-a"));
    QCOMPARE(huisnummertekst(12, QString()), QStringLiteral("12"));
    QCOMPARE(huisnummertekst(QVariant(), QStringLiteral("a")), QStringLiteral(""));
    // The birthday is returned as "MM-dd" in a QVariant; an invalid date gives a null QVariant.
    // `eerstehoofdletter` uppercases the first character, including non-ASCII letters, and a null
    // string stays null.
    QCOMPARE(verjaardag(QDate(1970, 3, 5)), QVariant(QStringLiteral("03-05")));
    QVERIFY(verjaardag(QDate()).isNull());
    QCOMPARE(eerstehoofdletter(QStringLiteral("łukasz")), QStringLiteral("Łukasz"));
    QCOMPARE(eerstehoofdletter(QString()), QString());
}

void TestMemberRules::correspondentieadres_data()
{
    QTest::addColumn<bool>("afwijkend");
    QTest::addColumn<QString>("afwNaam");
    QTest::addColumn<QString>("afwStraat");
    QTest::addColumn<QString>("naam");
    QTest::addColumn<QString>("straatregel");
    QTest::addColumn<QString>("postcode");
    // Without a deviating address, the member's own name is used, with the street line built from
    // the trimmed street, a space and the house-number text. A deviating record replaces the name
    // only when its name is non-empty. It replaces the street, number, postcode and place only
    // when its street is non-empty.
    QTest::newRow("own address") << false << ""
                                 << ""
                                 << "J. Jansen"
                                 << "Kerkstraat 12-a"
                                 << "3701 AB";
    QTest::newRow("deviating name and address") << true << "P. de Groot"
                                                << "Laan 3"
                                                << "P. de Groot"
                                                << "Laan 3 5"
                                                << "1011 CD";
    QTest::newRow("deviating name only") << true << "P. de Groot"
                                         << ""
                                         << "P. de Groot"
                                         << "Kerkstraat 12-a"
                                         << "3701 AB";
    QTest::newRow("deviating address only") << true << ""
                                            << "Laan 3"
                                            << "J. Jansen"
                                            << "Laan 3 5"
                                            << "1011 CD";
}

void TestMemberRules::correspondentieadres()
{
    QFETCH(bool, afwijkend);
    QFETCH(QString, afwNaam);
    QFETCH(QString, afwStraat);
    QFETCH(QString, naam);
    QFETCH(QString, straatregel);
    QFETCH(QString, postcode);
    std::optional<Afwijkendadres> afw;
    if (afwijkend)
        afw = Afwijkendadres{afwNaam, afwStraat, QStringLiteral("  5"), QStringLiteral("1011 CD"),
                             QStringLiteral("AMSTERDAM")};
    const Correspondentieadres a = members::correspondentieadres(
        QStringLiteral("J. Jansen"), QStringLiteral(" Kerkstraat "), QStringLiteral("12-a"),
        QStringLiteral("3701 AB"), QStringLiteral("ZEIST"), afw);
    QCOMPARE(a.naam, naam);
    QCOMPARE(a.straatregel, straatregel);
    QCOMPARE(a.postcode, postcode);
    // The expected place follows from which postcode was chosen, since the place belongs to the
    // same address as the postcode.
    QCOMPARE(a.plaats,
             postcode == u"3701 AB" ? QStringLiteral("ZEIST") : QStringLiteral("AMSTERDAM"));
}

void TestMemberRules::wijzigstatusTabel_data()
{
    QTest::addColumn<int>("vorige");
    QTest::addColumn<bool>("insert");
    QTest::addColumn<bool>("edit");
    QTest::addColumn<bool>("bondVoor");
    QTest::addColumn<bool>("bondNa");
    QTest::addColumn<bool>("opzegVoor");
    QTest::addColumn<bool>("opzegNa");
    QTest::addColumn<int>("nieuw");
    // previous, insert, edit, federation before/after, cancelled before/after, new
    QTest::newRow("insert federation")
        << 0 << true << false << false << true << false << false << 11;
    QTest::newRow("insert other") << 12 << true << false << false << false << false << false << 10;
    QTest::newRow("no edit keeps") << 12 << false << false << false << true << false << false << 12;
    // The previous statuses 0, 2, 10 and 12 behave alike. Joining or dropping a cancellation gives
    // 11, leaving or adding a cancellation gives 13, and any other change gives 12. The number
    // prefix keeps the row names apart across groups.
    for (int vorige : {0, 2, 10, 12}) {
        const QByteArray p = QByteArray::number(vorige);
        QTest::newRow(p + " joins")
            << vorige << false << true << false << true << false << false << 11;
        QTest::newRow(p + " leaves")
            << vorige << false << true << true << false << false << false << 13;
        QTest::newRow(p + " reopened")
            << vorige << false << true << false << false << true << false << 11;
        QTest::newRow(p + " cancelled")
            << vorige << false << true << false << false << false << true << 13;
        QTest::newRow(p + " phone only")
            << vorige << false << true << false << false << false << false << 12;
    }
    // For previous status 1 or 11, leaving gives 10 instead of 13. An edit in which membership
    // stays on gives 11, and adding a cancellation still gives 13.
    for (int vorige : {1, 11}) {
        const QByteArray p = QByteArray::number(vorige);
        QTest::newRow(p + " joins")
            << vorige << false << true << false << true << false << false << 11;
        QTest::newRow(p + " leaves")
            << vorige << false << true << true << false << false << false << 10;
        QTest::newRow(p + " reopened")
            << vorige << false << true << true << true << true << false << 11;
        QTest::newRow(p + " cancelled")
            << vorige << false << true << true << true << false << true << 13;
        QTest::newRow(p + " other")
            << vorige << false << true << true << true << false << false << 11;
    }
    // For previous status 3 or 13, joining or dropping a cancellation gives 10. Leaving, adding a
    // cancellation, or any other change gives 13.
    for (int vorige : {3, 13}) {
        const QByteArray p = QByteArray::number(vorige);
        QTest::newRow(p + " joins")
            << vorige << false << true << false << true << false << false << 10;
        QTest::newRow(p + " leaves")
            << vorige << false << true << true << false << false << false << 13;
        QTest::newRow(p + " reopened")
            << vorige << false << true << false << false << true << false << 10;
        QTest::newRow(p + " cancelled")
            << vorige << false << true << false << false << false << true << 13;
        QTest::newRow(p + " other")
            << vorige << false << true << false << false << false << false << 13;
    }
    // A previous status outside these groups is returned unchanged.
    QTest::newRow("unknown status stays")
        << 7 << false << true << false << true << false << false << 7;
    // When joining and a new cancellation happen together, joining wins: previous 0 gives 11, not
    // 13.
    QTest::newRow("federation before cancellation")
        << 0 << false << true << false << true << false << true << 11;
}

void TestMemberRules::wijzigstatusTabel()
{
    QFETCH(int, vorige);
    QFETCH(bool, insert);
    QFETCH(bool, edit);
    QFETCH(bool, bondVoor);
    QFETCH(bool, bondNa);
    QFETCH(bool, opzegVoor);
    QFETCH(bool, opzegNa);
    QFETCH(int, nieuw);
    // Wijziging is aggregate-initialised by position. The order insert, edit, bond before/after,
    // cancellation before/after, previous must match its field order, or the bools would be
    // swapped without any compile error.
    QCOMPARE(wijzigstatus(Wijziging{insert, edit, bondVoor, bondNa, opzegVoor, opzegNa, vorige}),
             nieuw);
}

void TestMemberRules::wijzigstatusUitRecords()
{
    // The record overload derives the same inputs from two MemberRecords. BONDSLID going from -1
    // to 0 with a previous GEWIJZIGD of 11 gives 10, matching the "11 leaves" table row, so -1
    // counts as a member.
    MemberRecord before;
    before.setValue(QStringLiteral("BONDSLID"), -1);
    before.setValue(QStringLiteral("GEWIJZIGD"), 11);
    MemberRecord after = before;
    after.setValue(QStringLiteral("BONDSLID"), 0);
    QCOMPARE(wijzigstatus(before, after, false, true), 10);
    // A flag written as 1 by something else still counts as a federation member.
    before.setValue(QStringLiteral("GEWIJZIGD"), 0);
    before.setValue(QStringLiteral("BONDSLID"), 1);
    after.setValue(QStringLiteral("BONDSLID"), 1);
    // With membership unchanged and a previous status of 0, a phone change gives 12, as in "0
    // phone only".
    after.setValue(QStringLiteral("TELEFOON"), QStringLiteral("030-1234567"));
    QCOMPARE(wijzigstatus(before, after, false, true), 12);
    // The phone change is still present when OPZEGDATUM is set, yet the result is 13. An added
    // cancellation date outranks the other change, as in "0 cancelled".
    after.setValue(QStringLiteral("OPZEGDATUM"), QDate(2024, 12, 31));
    QCOMPARE(wijzigstatus(before, after, false, true), 13);
}

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication. The moc include is needed because
// the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestMemberRules)
#include "test_memberrules.moc"
