/*
 * Generates a demo association. VerenigingGenerator draws from a generator seeded with seed and
 * works against a fixed "today". Each volgendHuishouden call returns one household: a reserved
 * address, its residents, a shared payment setup and group memberships. vulVereniging makes sure
 * the codes, groups and extra fields exist, reserves every existing address, then writes
 * households in batches through MemberWriter, with block-allocated keys, GROEPREL rows and
 * deviating addresses. vulLedenKaal is a faster bare insert of twenty columns with every member
 * active. Both set the final household statuses with huishoudstatussen once the keys are known.
 * ledensamenvatting counts what the tables hold.
 */
#include "members/MemberGenerator.h"

#include "core/Clock.h"
#include "core/Iban.h"
#include "core/Procedures.h"
#include "core/TextUtil.h"
#include "core/tpclsysteemvar.h"
#include "members/Bewoners.h"
#include "members/Groepen.h"
#include "members/MemberNumbering.h"
#include "members/MemberRules.h"
#include "members/MemberWriter.h"

#include <QTime>

namespace members {

namespace {

// geslacht is 'M' or 'V' and is written as GESLACHT for the member who draws this name.
struct Naam
{
    const char* voornaam;
    char geslacht;
};

// First names with their sex; a few from elsewhere keep their own letters.
const Naam kVoornamen[] = {
    {"Jan", 'M'},        {"Pieter", 'M'}, {"Kees", 'M'},     {"Henk", 'M'},     {"Willem", 'M'},
    {"Gerrit", 'M'},     {"Hans", 'M'},   {"Peter", 'M'},    {"Marco", 'M'},    {"Erik", 'M'},
    {"Bas", 'M'},        {"Thijs", 'M'},  {"Daan", 'M'},     {"Sem", 'M'},      {"Lucas", 'M'},
    {"Finn", 'M'},       {"Jesse", 'M'},  {"Bram", 'M'},     {"Ruben", 'M'},    {"Joost", 'M'},
    {"Martijn", 'M'},    {"Sander", 'M'}, {"Rob", 'M'},      {"Frank", 'M'},    {"René", 'M'},
    {"Łukasz", 'M'},     {"Ömer", 'M'},   {"Mohammed", 'M'}, {"François", 'M'}, {"Jürgen", 'M'},
    {"Maria", 'V'},      {"Anna", 'V'},   {"Johanna", 'V'},  {"Els", 'V'},      {"Ingrid", 'V'},
    {"Monique", 'V'},    {"Sandra", 'V'}, {"Linda", 'V'},    {"Marieke", 'V'},  {"Anouk", 'V'},
    {"Sanne", 'V'},      {"Lotte", 'V'},  {"Emma", 'V'},     {"Julia", 'V'},    {"Sophie", 'V'},
    {"Tess", 'V'},       {"Fleur", 'V'},  {"Noor", 'V'},     {"Eva", 'V'},      {"Ilse", 'V'},
    {"Karin", 'V'},      {"Wilma", 'V'},  {"Zoë", 'V'},      {"Anaïs", 'V'},    {"Ayşe", 'V'},
    {"Małgorzata", 'V'}, {"Fatima", 'V'}, {"Chloë", 'V'},    {"Renée", 'V'},    {"Loïs", 'V'},
};

// Surnames with their prefix as written in front of the name.
const char* const kAchternamen[] = {
    "de Jong",        "Jansen",       "de Vries",      "van den Berg", "van Dijk",
    "Bakker",         "Janssen",      "Visser",        "Smit",         "Meijer",
    "de Boer",        "Mulder",       "de Groot",      "Bos",          "Vos",
    "Peters",         "Hendriks",     "van Leeuwen",   "Dekker",       "Brouwer",
    "de Wit",         "Dijkstra",     "Smits",         "de Graaf",     "van der Meer",
    "van der Linden", "Kok",          "Jacobs",        "de Haan",      "Vermeulen",
    "van den Heuvel", "van der Veen", "van den Broek", "de Bruijn",    "van der Heijden",
    "Schouten",       "van Beek",     "Willems",       "van Vliet",    "van de Ven",
    "Hoekstra",       "Maas",         "Verhoeven",     "Koster",       "van Dam",
    "van der Wal",    "Prins",        "Blom",          "Huisman",      "ten Have",
    "in 't Veld",     "van 't Hof",   "O'Neill",       "Kuipers",      "Postma",
    "Dąbrowski",      "Şahin",        "Yılmaz",        "Nowak",        "El Amrani",
    "Nguyen",         "Müller",       "Öztürk",        "d'Ancona",     "van der Zee-Bakker",
};

const char* const kStraten[] = {
    "Dorpsstraat",
    "Kerkstraat",
    "Molenweg",
    "Stationsweg",
    "Schoolstraat",
    "Julianalaan",
    "Beatrixlaan",
    "Wilhelminastraat",
    "Kastanjelaan",
    "Eikenlaan",
    "Lindenlaan",
    "Beukenlaan",
    "Hoofdstraat",
    "Nieuwstraat",
    "Marktplein",
    "Prinses Irenestraat",
    "Van Goghstraat",
    "Rembrandtlaan",
    "Vondelstraat",
    "Meidoornlaan",
    "Populierenlaan",
    "Esdoornstraat",
    "Zonnebloemstraat",
    "Tulpstraat",
    "Rozenlaan",
    "Sportlaan",
    "Burgemeester de Withstraat",
    "Slotlaan",
    "Parkweg",
    "Jagerslaan",
    "Oranje Nassaulaan",
    "Van Reenenweg",
    "Laan van Vollenhove",
    "Wittelaan",
    "Steynlaan",
    "Thorbeckelaan",
};

// van to tot is the inclusive range of four-digit postcode numbers drawn for the place. netnummer
// prefixes landline numbers. gewicht is a relative weight: the weights add up to 98, so a
// home-town address comes up about 60 times in 98.
struct PlaatsInfo
{
    const char* naam;
    int van;
    int tot;
    const char* netnummer;
    int gewicht;
};

// The home town of the association and its surroundings, then places further away. The ranges
// lie within those of the postcode table.
const PlaatsInfo kPlaatsen[] = {
    {"ZEIST", 3701, 3709, "030", 60},      {"UTRECHT", 3511, 3585, "030", 12},
    {"AMERSFOORT", 3811, 3829, "033", 5},  {"HOUTEN", 3991, 3997, "030", 3},
    {"NIEUWEGEIN", 3431, 3439, "030", 3},  {"SOEST", 3761, 3769, "035", 3},
    {"BAARN", 3741, 3744, "035", 2},       {"HILVERSUM", 1211, 1223, "035", 2},
    {"VEENENDAAL", 3901, 3907, "0318", 2}, {"AMSTERDAM", 1011, 1109, "020", 2},
    {"ROTTERDAM", 3011, 3089, "010", 1},   {"'S-GRAVENHAGE", 2511, 2599, "070", 1},
    {"ARNHEM", 6811, 6846, "026", 1},      {"GRONINGEN", 9711, 9747, "050", 1},
};

// The postcode is used exactly as written, with no letter pair added.
struct BuitenlandsAdres
{
    const char* postcode;
    const char* plaats;
    const char* land;
};
const BuitenlandsAdres kBuitenland[] = {
    {"2000", "ANTWERPEN", "België"},
    {"9000", "GENT", "België"},
    {"47533", "KLEVE", "Duitsland"},
    {"B-3000", "LEUVEN", "België"},
};

// code is the four-letter bank code placed inside the generated IBAN, and bic goes to
// BICCODES_CODE. The weights add up to exactly 100, which matches the getal(100) draw in
// volgendHuishouden.
struct Bank
{
    const char* code;
    const char* bic;
    int gewicht;
};
const Bank kBanken[] = {
    {"INGB", "INGBNL2A", 35}, {"RABO", "RABONL2U", 28}, {"ABNA", "ABNANL2A", 20},
    {"SNSB", "SNSBNL2A", 6},  {"ASNB", "ASNBNL21", 4},  {"TRIO", "TRIONL2U", 3},
    {"KNAB", "KNABNL2H", 2},  {"BUNQ", "BUNQNL2A", 2},
};

// Additions differ in case on purpose: the address key upper-cases them, so "a" and "A" at the
// same number count as one address.
const char* const kToevoegingen[] = {"A", "B", "a", "bis", "2", "hs", "1 hoog", "II", "3B"};

const char* const kNotities[] = {
    "Heeft een sleutel van het clubhuis.",
    "Wil de nieuwsbrief op papier ontvangen.",
    "Barvrijwilliger op zaterdag.",
    "Lid van de kascommissie.",
    "Let op: schrijft zich elk jaar in voor de zomercompetitie; \"vaste\" partner.",
    "Betaalt soms contant aan de bar -- navragen; ook voor de jeugd.",
};

const char* const kMailDomeinen[] = {"example.com", "example.net", "example.org"};

// Keeps only ASCII letters and digits after SEPA folding and lower-casing, so a mail address stays
// plain ASCII. For example, "d'" plus "Ancona" gives "dancona".
QString fold(const QString& s)
{
    QString out;
    for (QChar c : text::foldToSepa(s).toLower())
        if ((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'))
            out += c;
    return out;
}

// "de Jong" → prefix "de", surname "Jong"; "van der Zee-Bakker" → "van der", "Zee-Bakker".
void splitsNaam(const QString& full, QString& tussenvoegsel, QString& naam)
{
    // Multi-word prefixes come before "van", because "van der Meer" would otherwise split as "van"
    // and "der Meer". "d'" is matched without a following space. A name that is nothing but a
    // prefix is not split.
    static const QStringList prefixes = {
        QStringLiteral("van der"), QStringLiteral("van den"), QStringLiteral("van de"),
        QStringLiteral("van 't"),  QStringLiteral("in 't"),   QStringLiteral("van"),
        QStringLiteral("de"),      QStringLiteral("ten"),     QStringLiteral("d'")};
    for (const QString& p : prefixes) {
        const QString lead = p.endsWith(u'\'') ? p : p + u' ';
        if (full.startsWith(lead) && full.size() > lead.size()) {
            tussenvoegsel = p;
            naam = full.mid(lead.size());
            return;
        }
    }
    tussenvoegsel.clear();
    naam = full;
}

// Completed years: the result drops by one while this year's birthday is still ahead. Someone born
// on 15 June who is checked on 14 June thirty years later is 29.
int leeftijd(const QDate& geboren, const QDate& op)
{
    int jaren = op.year() - geboren.year();
    if (op.month() < geboren.month() || (op.month() == geboren.month() && op.day() < geboren.day()))
        --jaren;
    return jaren;
}

} // namespace

VerenigingGenerator::VerenigingGenerator(quint64 seed, const QDate& vandaag)
    : m_rng(seed), m_vandaag(vandaag)
{
}

// Returns 0 to below minus 1. A below of 0 or 1 gives 0 without drawing, so it does not advance
// the generator.
int VerenigingGenerator::getal(int below)
{
    return below <= 1 ? 0 : int(m_rng() % quint64(below));
}

// Both ends are included: tussen(1, 9) gives 1 to 9.
int VerenigingGenerator::tussen(int low, int high)
{
    return low + getal(high - low + 1);
}

// kans(0) is never true and kans(100) always is.
bool VerenigingGenerator::kans(int percent)
{
    return getal(100) < percent;
}

QDate VerenigingGenerator::datumTussen(const QDate& from, const QDate& to)
{
    // Both dates are included. A reversed or empty range returns from without drawing.
    if (to <= from)
        return from;
    return from.addDays(getal(int(from.daysTo(to)) + 1));
}

void VerenigingGenerator::reserveer(const QString& postcode, int huisnummer,
                                    const QString& toevoeging)
{
    // The key has the same shape as the one volgendHuishouden builds, so existing members'
    // addresses are skipped when new ones are drawn.
    m_adressen.insert(postcode + u'|' + QString::number(huisnummer) + u'|' + toevoeging.toUpper());
}

QString VerenigingGenerator::nieuwIban(const QString& bankcode)
{
    QString rekening;
    // Draws nine digits, the first non-zero, with weights 10 down to 2, then appends a check digit
    // that makes the weighted sum divisible by 11. A needed check digit of 10 is impossible, so
    // the whole account is drawn again. Example: a weighted sum of 100 leaves remainder 1, so the
    // check digit is 10, which is impossible, and the draw repeats.
    for (;;) {
        rekening.clear();
        int som = 0;
        for (int i = 0; i < 9; ++i) {
            const int d = i == 0 ? tussen(1, 9) : getal(10);
            rekening += QChar(u'0' + d);
            som += d * (10 - i);
        }
        const int laatste = (11 - som % 11) % 11;
        if (laatste == 10)
            continue;
        rekening += QChar(u'0' + laatste);
        break;
    }
    // The standard IBAN mod-97 check is done on the rearranged digits with "00" as placeholder.
    // The remainder is computed one digit at a time, so it never exceeds 969. The check digits are
    // 98 minus the remainder, padded to two digits.
    const QString digits = iban::lettersToDigits(bankcode + rekening + QStringLiteral("NL00"));
    int rest = 0;
    for (QChar c : digits)
        rest = (rest * 10 + (c.unicode() - u'0')) % 97;
    return QStringLiteral("NL%1").arg(98 - rest, 2, 10, QLatin1Char('0')) + bankcode + rekening;
}

// The amount codes the generator assigns as BEDRAGCODE. ensureCodes adds the missing ones with
// their contribution and entry fee.
QList<GegenereerdeBedragcode> VerenigingGenerator::bedragcodes()
{
    return {{QStringLiteral("SENIOR"), Money::fromCents(16500), Money::fromCents(2500)},
            {QStringLiteral("STUDENT"), Money::fromCents(9500), Money::fromCents(1500)},
            {QStringLiteral("JEUGD"), Money::fromCents(6500), Money::fromCents(1000)},
            {QStringLiteral("SLAPEND"), Money::fromCents(2500), Money()},
            {QStringLiteral("ERELID"), Money(), Money()}};
}

QStringList VerenigingGenerator::categorieen()
{
    return {QStringLiteral("Jeugd"), QStringLiteral("Senior"), QStringLiteral("Veteraan"),
            QStringLiteral("Erelid")};
}

// volgendHuishouden picks a title with getal(5), so this list must keep exactly five entries.
QStringList VerenigingGenerator::titels()
{
    return {QStringLiteral("Dr."), QStringLiteral("Drs."), QStringLiteral("Ir."),
            QStringLiteral("Mr."), QStringLiteral("Prof.")};
}

// The group codes match those assigned to members in volgendHuishouden. ensureCodes writes these
// values over any existing rows with the same code.
QList<GegenereerdeGroep> VerenigingGenerator::groepen()
{
    return {
        {QStringLiteral("COMPETITIE"), QStringLiteral("M. de Vries"), QString(),
         QStringLiteral("030-6912345"), QStringLiteral("Park De Kastanjes"), QString(),
         QStringLiteral("za 10:00-17:00"), Money()},
        {QStringLiteral("TRAINING"), QStringLiteral("S. Jansen"), QStringLiteral("R. Bakker"),
         QStringLiteral("06-12345678"), QStringLiteral("Baan 1-4"), QString(),
         QStringLiteral("di en do 19:00-21:00"), Money::fromCents(12000)},
        {QStringLiteral("ZAAL"), QStringLiteral("K. Visser"), QString(),
         QStringLiteral("030-6954321"), QStringLiteral("Sporthal Dijnselburg"), QString(),
         QStringLiteral("wo 20:00-22:00 (winter)"), Money::fromCents(4500)},
        {QStringLiteral("JEUGD-A"), QStringLiteral("L. Smit"), QStringLiteral("T. de Boer"),
         QStringLiteral("06-23456789"), QStringLiteral("Baan 5-6"), QString(),
         QStringLiteral("wo 14:00-16:00"), Money::fromCents(3500)},
        {QStringLiteral("JEUGD-B"), QStringLiteral("L. Smit"), QStringLiteral("E. Mulder"),
         QStringLiteral("06-23456789"), QStringLiteral("Baan 5-6"), QStringLiteral("Baan 7"),
         QStringLiteral("za 09:00-10:30"), Money::fromCents(3500)},
        {QStringLiteral("VETERANEN"), QStringLiteral("H. Dekker"), QString(),
         QStringLiteral("030-6923456"), QStringLiteral("Park De Kastanjes"), QString(),
         QStringLiteral("ma 09:30-12:00"), Money()},
        {QStringLiteral("BESTUUR"), QStringLiteral("J. Kok"), QString(),
         QStringLiteral("030-6934567"), QStringLiteral("Clubhuis"), QString(),
         QStringLiteral("eerste maandag van de maand"), Money::fromCents(-2500)},
    };
}

// Field name, the description to give it, and whether it is shown. ensureCodes applies these
// unless the user has already named the field.
QList<VerenigingGenerator::ExtraVeldGebruik> VerenigingGenerator::extraVelden()
{
    return {{QStringLiteral("EXTRA1"), QStringLiteral("Landcode bond"), false},
            {QStringLiteral("EXTRA2"), QStringLiteral("Sleutelnummer"), true},
            {QStringLiteral("EXTRA3"), QStringLiteral("Speelsterkte enkel"), true},
            {QStringLiteral("EXTRA4"), QStringLiteral("Speelsterkte dubbel"), true},
            {QStringLiteral("EXTRA7"), QStringLiteral("Bondsnummer"), false},
            {QStringLiteral("EXTRA8"), QStringLiteral("Borg sleutel"), false},
            {QStringLiteral("EXTRA9"), QStringLiteral("Bondslid vanaf"), false}};
}

GegenereerdHuishouden VerenigingGenerator::volgendHuishouden()
{
    GegenereerdHuishouden h;

    // The address: mostly the home town and around it, now and then abroad.
    QString postcode;
    QString plaats;
    QString land;
    QString netnummer = QStringLiteral("030");
    QString straat;
    int huisnummer = 0;
    QString toevoeging;
    // Whether the address is abroad is decided once, so every retry below stays domestic or stays
    // abroad.
    const bool buitenland = kans(2);
    // Retries until the postcode, number and addition are unused. After more than 50 attempts the
    // address is taken anyway, so the loop always ends, at worst with a shared address.
    for (int poging = 0;; ++poging) {
        if (buitenland) {
            const BuitenlandsAdres& b = kBuitenland[getal(std::size(kBuitenland))];
            postcode = QString::fromUtf8(b.postcode);
            plaats = QString::fromUtf8(b.plaats);
            land = QString::fromUtf8(b.land);
        } else {
            int totaal = 0;
            for (const PlaatsInfo& p : kPlaatsen)
                totaal += p.gewicht;
            // Weighted pick: keuze falls in 0 to 97 and each place's weight is subtracted until
            // keuze falls below one. For example, 65 is not below 60, so it becomes 5, which is
            // below 12 and picks UTRECHT.
            int keuze = getal(totaal);
            const PlaatsInfo* gekozen = &kPlaatsen[0];
            for (const PlaatsInfo& p : kPlaatsen) {
                if (keuze < p.gewicht) {
                    gekozen = &p;
                    break;
                }
                keuze -= p.gewicht;
            }
            static const QString letters = QStringLiteral("ABCDEGHJKLMNPRSTVWXZ");
            QString paar;
            do {
                paar = QString(letters[getal(int(letters.size()))]) +
                       letters[getal(int(letters.size()))];
            } while (paar == u"SA" || paar == u"SD" || paar == u"SS");
            // For example, "3705 KL". The letter pair comes from the restricted alphabet, and SA,
            // SD and SS are excluded. Abroad, netnummer stays "030" and land is filled in; at
            // home, land stays empty.
            postcode = QString::number(tussen(gekozen->van, gekozen->tot)) + u' ' + paar;
            plaats = QString::fromUtf8(gekozen->naam);
            netnummer = QString::fromLatin1(gekozen->netnummer);
        }
        straat = QString::fromUtf8(kStraten[getal(std::size(kStraten))]);
        // Seventy percent of houses are numbered 1 to 60, the rest 61 to 240.
        huisnummer = kans(70) ? tussen(1, 60) : tussen(61, 240);
        toevoeging = kans(10) ? QString::fromUtf8(kToevoegingen[getal(std::size(kToevoegingen))])
                              : QString();
        const QString key =
            postcode + u'|' + QString::number(huisnummer) + u'|' + toevoeging.toUpper();
        if (!m_adressen.contains(key) || poging > 50) {
            m_adressen.insert(key);
            break;
        }
    }
    QString telefoon;
    if (kans(55)) {
        QString nummer;
        // The digits after the area code fill the number to ten digits, with the first digit 2 to
        // 9. "030" gets seven digits (030-6912345) and "0318" gets six.
        const int lengte = 10 - int(netnummer.size());
        for (int i = 0; i < lengte; ++i)
            nummer += QChar(u'0' + (i == 0 ? tussen(2, 9) : getal(10)));
        telefoon = netnummer + u'-' + nummer;
    }

    // Who lives there.
    struct Persoon
    {
        bool kind;
        QString achternaam;
        QDate geboren;
    };
    QList<Persoon> personen;
    const QString familienaam = QString::fromUtf8(kAchternamen[getal(std::size(kAchternamen))]);
    auto volwassene = [&](const QString& achternaam) {
        personen.append(
            {false, achternaam, datumTussen(m_vandaag.addYears(-82), m_vandaag.addYears(-26))});
    };
    // Household kinds: 0 to 39 is one adult; 40 to 67 is a couple; 68 to 93 is one or two adults
    // with one to three children aged 6 to 17 who carry the family name; 94 to 99 is two or three
    // students aged 18 to 25, each with their own surname.
    const int soort = getal(100);
    if (soort < 40) {
        volwassene(familienaam);
    } else if (soort < 68) {
        volwassene(familienaam);
        volwassene(kans(50) ? familienaam
                            : QString::fromUtf8(kAchternamen[getal(std::size(kAchternamen))]));
    } else if (soort < 94) {
        volwassene(familienaam);
        if (kans(75))
            volwassene(kans(50) ? familienaam
                                : QString::fromUtf8(kAchternamen[getal(std::size(kAchternamen))]));
        const int kinderen = tussen(1, 3);
        for (int i = 0; i < kinderen; ++i)
            personen.append(
                {true, familienaam, datumTussen(m_vandaag.addYears(-17), m_vandaag.addYears(-6))});
    } else {
        // Students sharing a house.
        const int aantal = tussen(2, 3);
        for (int i = 0; i < aantal; ++i)
            personen.append({false, QString::fromUtf8(kAchternamen[getal(std::size(kAchternamen))]),
                             datumTussen(m_vandaag.addYears(-25), m_vandaag.addYears(-18))});
    }

    // How the household pays: one account for all, mostly by direct debit.
    const int bankKeuze = getal(100);
    int acc = 0;
    const Bank* bank = &kBanken[0];
    for (const Bank& b : kBanken) {
        if (bankKeuze < acc + b.gewicht) {
            bank = &b;
            break;
        }
        acc += b.gewicht;
    }
    const QString iban = nieuwIban(QString::fromLatin1(bank->code));
    const int wijze = getal(100);
    const QString betaalwijze =
        wijze < 72 ? QStringLiteral("I") : (wijze < 95 ? QStringLiteral("K") : QStringLiteral("A"));
    const bool metIban = betaalwijze == u"I" || kans(50);
    // Only direct-debit households, 5 percent of them, get this address. Its key is the household
    // IBAN. The name is cut to 28 characters and the place to 19. The place is drawn without
    // weights, and the postcode letters are always AB.
    if (betaalwijze == u"I" && kans(5)) {
        // A grandparent pays: mail about the payments goes to another address.
        GegenereerdAfwijkendAdres a;
        a.bgnummer = iban;
        QString tv;
        QString nm;
        splitsNaam(QString::fromUtf8(kAchternamen[getal(std::size(kAchternamen))]), tv, nm);
        const QString initiaal =
            QString::fromUtf8(kVoornamen[getal(std::size(kVoornamen))].voornaam).left(1);
        a.naam = maaknaam(2, nm, initiaal + u'.', QString(), tv).left(28);
        a.straat = QString::fromUtf8(kStraten[getal(std::size(kStraten))]);
        a.huisnummer = tussen(1, 120);
        const PlaatsInfo& p = kPlaatsen[getal(std::size(kPlaatsen))];
        a.postcode = QString::number(tussen(p.van, p.tot)) + QStringLiteral(" AB");
        a.plaats = QString::fromUtf8(p.naam).left(19);
        h.afwijkend = a;
    }
    // J for 80 percent, H and K for 10 and 5, M for the rest. It is drawn once and shared by the
    // household.
    const QString periode = [&] {
        const int p = getal(100);
        return p < 80   ? QStringLiteral("J")
               : p < 90 ? QStringLiteral("H")
               : p < 95 ? QStringLiteral("K")
                        : QStringLiteral("M");
    }();

    for (int i = 0; i < personen.size(); ++i) {
        const Persoon& p = personen[i];
        GegenereerdLid lid;
        MemberRecord& r = lid.record;
        const Naam& voornaam = kVoornamen[getal(std::size(kVoornamen))];
        const QString eerste = QString::fromUtf8(voornaam.voornaam);
        // The first letter of the first name, and in 45 percent of cases one or two random
        // capitals after it.
        QString voorletters = eerste.left(1) + u'.';
        for (int extra = kans(45) ? tussen(1, 2) : 0; extra > 0; --extra)
            voorletters += QString(QChar(u'A' + getal(26))) + u'.';
        QString tussenvoegsel;
        QString naam;
        splitsNaam(p.achternaam, tussenvoegsel, naam);
        const int jaren = leeftijd(p.geboren, m_vandaag);

        r.setValue(QStringLiteral("NAAM"), naam);
        r.setValue(QStringLiteral("VOORLETTERS"), voorletters);
        r.setValue(QStringLiteral("TUSSENVOEGSEL"), tussenvoegsel);
        r.setValue(QStringLiteral("STRAAT"), straat);
        r.setValue(QStringLiteral("HUISNUMMER"), huisnummer);
        r.setValue(QStringLiteral("TOEVOEGING"), toevoeging);
        r.setValue(QStringLiteral("POSTCODE"), postcode);
        r.setValue(QStringLiteral("PLAATS"), plaats);
        r.setValue(QStringLiteral("LAND"), land);
        r.setValue(QStringLiteral("TELEFOON"), telefoon);
        // Adults, and children of 12 or older, get a mobile number 85 percent of the time: "06-"
        // followed by eight digits starting 1 to 6.
        r.setValue(QStringLiteral("TELMOBIEL"),
                   (!p.kind || jaren >= 12) && kans(85)
                       ? QStringLiteral("06-%1").arg(tussen(10000000, 69999999))
                       : QString());
        r.setValue(QStringLiteral("GEBOREN"), p.geboren);
        r.setValue(QStringLiteral("TITEL"), !p.kind && kans(4) ? titels()[getal(5)] : QString());
        QString email;
        // Adults get an address 88 percent of the time and children 30 percent, built as folded
        // first name, a dot, then folded prefix and surname. Four percent of those get a second
        // address after a semicolon.
        if (!p.kind ? kans(88) : kans(30)) {
            email = fold(eerste) + u'.' + fold(tussenvoegsel + naam) + u'@' +
                    QString::fromLatin1(kMailDomeinen[getal(std::size(kMailDomeinen))]);
            if (kans(4))
                email += QStringLiteral(";") + fold(naam) + QStringLiteral("@example.org");
        }
        r.setValue(QStringLiteral("EMAIL"), email);
        r.setValue(QStringLiteral("MEMO"),
                   kans(3) ? QString::fromUtf8(kNotities[getal(std::size(kNotities))]) : QString());

        // Members join no earlier than their sixth birthday and no earlier than a fixed earliest
        // date. The lower bound is clamped to today so the range is never reversed.
        const QDate vroegst = std::max(p.geboren.addYears(6), QDate(1985, 1, 1));
        const QDate sinds = datumTussen(std::min(vroegst, m_vandaag), m_vandaag);
        r.setValue(QStringLiteral("LID_SINDS"), sinds);
        // History needs a membership of over 60 days, so the cancellation range from 30 days after
        // joining to yesterday is always valid. Of the remaining members, 2 percent stay active
        // with a cancellation at the end of this year.
        const bool historie = kans(6) && sinds < m_vandaag.addDays(-60);
        QDate opzeg;
        if (historie)
            opzeg = datumTussen(sinds.addDays(30), m_vandaag.addDays(-1));
        else if (kans(2))
            opzeg = QDate(m_vandaag.year(), 12, 31);
        r.setValue(QStringLiteral("OPZEGDATUM"), opzeg.isValid() ? QVariant(opzeg) : QVariant());
        r.setValue(QStringLiteral("HISTORIE"), historie ? -1 : 0);
        r.setValue(QStringLiteral("GEMERKT"), 0);

        // Children get JEUGD, adults under 26 STUDENT and others SENIOR. A sleeping adult, 8
        // percent, gets SLAPEND, and an honorary member over 60, 3 percent, gets ERELID, which
        // wins over both. The category does not follow SLAPEND.
        const bool slapend = !p.kind && kans(8);
        const bool erelid = !p.kind && jaren >= 60 && kans(3);
        QString code = p.kind       ? QStringLiteral("JEUGD")
                       : jaren < 26 ? QStringLiteral("STUDENT")
                                    : QStringLiteral("SENIOR");
        if (slapend)
            code = QStringLiteral("SLAPEND");
        if (erelid)
            code = QStringLiteral("ERELID");
        r.setValue(QStringLiteral("BEDRAGCODE"), code);
        r.setValue(QStringLiteral("CATEGORIE"), erelid        ? QStringLiteral("Erelid")
                                                : p.kind      ? QStringLiteral("Jeugd")
                                                : jaren >= 50 ? QStringLiteral("Veteraan")
                                                              : QStringLiteral("Senior"));
        // Five percent get their own contribution in whole euros from 50 to 150, sometimes plus 50
        // cents: 80 and 1 give 8050 cents. Everyone else gets null, meaning no override.
        r.setValue(
            QStringLiteral("CONTRIBUTIE"),
            kans(5) ? QVariant::fromValue(Money::fromCents(tussen(50, 150) * 100 + 50 * getal(2)))
                    : QVariant());
        r.setValue(QStringLiteral("BETAALPER"), periode);
        r.setValue(QStringLiteral("BETAALWIJZE"), betaalwijze);
        r.setValue(QStringLiteral("BGNUMMER"), metIban ? iban : QString());
        // Mandate data exists only for direct debit. The signature falls between the later of
        // joining and a fixed start date, and today, clamped to today. A signature under 60 days
        // old gives sequence type F, an older one R.
        if (betaalwijze == u"I") {
            const QDate getekend = datumTussen(std::max(sinds, QDate(2014, 2, 1)),
                                               std::max(m_vandaag, QDate(2014, 2, 1)));
            r.setValue(QStringLiteral("DATE_SGN"), std::min(getekend, m_vandaag));
            r.setValue(QStringLiteral("SEQUENCE_TP"),
                       getekend.daysTo(m_vandaag) < 60 ? QStringLiteral("F") : QStringLiteral("R"));
            r.setValue(QStringLiteral("LANDCODE_ID"), QStringLiteral("NL"));
            r.setValue(QStringLiteral("BICCODES_CODE"), QString::fromLatin1(bank->bic));
        }
        r.setValue(QStringLiteral("PB_STATUS"), QString());
        r.setValue(QStringLiteral("EXTRANAAM"), QString());

        // Sleeping members are never federation members; 85 percent of the others are. EXTRA7
        // repeats the federation number as an integer and EXTRA9 the joining date.
        const bool bond = !slapend && kans(85);
        r.setValue(QStringLiteral("BONDSLID"), bond ? -1 : 0);
        // The federation needs the sex of its members; others sometimes leave it open.
        r.setValue(QStringLiteral("GESLACHT"), !bond && kans(5)
                                                   ? QStringLiteral(" ")
                                                   : QString(QChar::fromLatin1(voornaam.geslacht)));
        if (bond) {
            const int bondsnummer = tussen(10000000, 39999999);
            r.setValue(QStringLiteral("BONDSNUMMER"), QString::number(bondsnummer));
            r.setValue(QStringLiteral("EXTRA1"), QStringLiteral("NL"));
            r.setValue(QStringLiteral("EXTRA3"), QString::number(tussen(3, 9)));
            r.setValue(QStringLiteral("EXTRA4"), QString::number(tussen(3, 9)));
            r.setValue(QStringLiteral("EXTRA7"), bondsnummer);
            r.setValue(QStringLiteral("EXTRA9"), sinds);
        } else {
            r.setValue(QStringLiteral("BONDSNUMMER"), QString());
        }
        // Ten percent of adults hold a key, with a deposit of 25.00 in EXTRA8.
        if (!p.kind && kans(10)) {
            r.setValue(QStringLiteral("EXTRA2"), QStringLiteral("S-%1").arg(tussen(100, 999)));
            r.setValue(QStringLiteral("EXTRA8"), QVariant::fromValue(Money::fromCents(2500)));
        }
        // The invoicing columns start at zero. vulVereniging writes them because it sets
        // invoicingColumns.
        r.setValue(QStringLiteral("DEBET"), QVariant::fromValue(Money()));
        r.setValue(QStringLiteral("NOTATOTAAL"), QVariant::fromValue(Money()));
        r.setValue(QStringLiteral("BETAALD"), QVariant::fromValue(Money()));

        // Only active members get groups. Children go to JEUGD-B under 12 and to JEUGD-A from 12.
        if (!historie) {
            if (p.kind)
                lid.groepen << (jaren < 12 ? QStringLiteral("JEUGD-B") : QStringLiteral("JEUGD-A"));
            if (!p.kind && !slapend && kans(30))
                lid.groepen << QStringLiteral("COMPETITIE");
            if (!slapend && kans(20))
                lid.groepen << QStringLiteral("TRAINING");
            if (!slapend && kans(15))
                lid.groepen << QStringLiteral("ZAAL");
            if (jaren >= 50 && kans(30))
                lid.groepen << QStringLiteral("VETERANEN");
            if (!p.kind && kans(1))
                lid.groepen << QStringLiteral("BESTUUR");
        }
        h.leden.append(lid);
    }

    // The household statuses, per history state: one main resident, and co-residents where two
    // or more live together.
    for (int state : {0, -1}) {
        // Provisional statuses per history state: the first member listed is the main resident,
        // and everyone is a co-resident when two or more share the state. Both fill functions
        // replace these through huishoudstatussen once keys exist.
        QList<int> at;
        for (int i = 0; i < h.leden.size(); ++i)
            if (h.leden[i].record.integer(QStringLiteral("HISTORIE")) == state)
                at << i;
        for (int k = 0; k < at.size(); ++k) {
            MemberRecord& r = h.leden[at[k]].record;
            r.setValue(QStringLiteral("HOOFDBEW"), k == 0 ? -1 : 0);
            r.setValue(QStringLiteral("MEDEBEW"), at.size() >= 2 ? -1 : 0);
        }
    }
    return h;
}

// ---------------------------------------------------------------------------------------------

namespace {

Status ensureCodes(Database& db)
{
    // Each code, category and title is added through its procedure only when a count finds none,
    // so repeated runs add nothing twice.
    for (const GegenereerdeBedragcode& b : VerenigingGenerator::bedragcodes()) {
        auto n =
            db.selectValue({"select count(*) from BEDRAGCODES where BEDRAGCODE = ?", {b.code}});
        if (!n)
            return n.error();
        if (n->toInt() == 0)
            if (auto r = procedures::call(db, QStringLiteral("SP_BEDRCODE_ADD"),
                                          {b.code, QVariant::fromValue(b.contributie),
                                           QVariant::fromValue(b.inschrijfgeld)});
                !r)
                return r.error();
    }
    for (const QString& c : VerenigingGenerator::categorieen()) {
        auto n = db.selectValue({"select count(*) from CATEGORIEEN where CAT = ?", {c}});
        if (!n)
            return n.error();
        if (n->toInt() == 0)
            if (auto r = procedures::call(db, QStringLiteral("SP_CATS_ADD"), {c}); !r)
                return r.error();
    }
    for (const QString& t : VerenigingGenerator::titels()) {
        auto n = db.selectValue({"select count(*) from TITELS where TITEL = ?", {t}});
        if (!n)
            return n.error();
        if (n->toInt() == 0)
            if (auto r = procedures::call(db, QStringLiteral("SP_TITELS_ADD"), {t}); !r)
                return r.error();
    }
    for (const GegenereerdeGroep& g : VerenigingGenerator::groepen()) {
        // Groups are upserted on GROEPSCODE, so an existing group's details are overwritten with
        // the generator's values, with an empty VRIJVELD and CHECKED 0.
        auto r = db.execute(
            {"update or insert into GROEPEN (GROEPSCODE, CONTACTPRS, TRAINER, TELEFOON, LOCATIE1, "
             "LOCATIE2, TIJDEN, CONTRIB, VRIJVELD, CHECKED) values (?, ?, ?, ?, ?, ?, ?, ?, '', 0) "
             "matching (GROEPSCODE)",
             {g.code, g.contactpersoon, g.trainer, g.telefoon, g.locatie1, g.locatie2, g.tijden,
              g.contributie.toVariant()}});
        if (!r)
            return r.error();
    }
    // Name and show the extra fields the members get, unless the user named them already.
    auto velden = leesExtraVelden(db);
    if (!velden)
        return velden.error();
    for (const auto& gebruik : VerenigingGenerator::extraVelden()) {
        for (const ExtraVeld& v : *velden) {
            if (v.veldnaam != gebruik.veldnaam)
                continue;
            // A field is renamed only when its description is empty, is still the standard one, or
            // already equals the generator's. Type, lengths and decimals are passed back
            // unchanged; only the description and visibility change.
            const bool standaard =
                v.omschrijving.isEmpty() || v.omschrijving == standaardomschrijving(v.veldnaam);
            const bool naam = standaard || v.omschrijving == gebruik.omschrijving;
            if (!naam)
                continue;
            if (auto r = procedures::call(db, QStringLiteral("SP_EXTINST_UPD"),
                                          {v.veldnaam, gebruik.omschrijving, v.type, v.lengte,
                                           v.maxLengte, v.decimalen, v.maxDecimalen,
                                           gebruik.zichtbaar ? 1 : 0});
                !r)
                return r.error();
        }
    }
    return {};
}

// The household statuses of the members of one generated household, once their keys are known:
// exactly what the household rule of the program gives them (a household cut short at the end
// of a run included), so that a recalculation right after changes nothing.
void huishoudstatussen(QList<GegenereerdLid>& leden, const QList<qint32>& sleutels)
{
    // Each history state is handled separately, and keys are matched by index, so sleutels must
    // line up with leden. The statuses come back in the order of the list given to bewonersstatus.
    // On an incomplete address every member becomes a main resident without co-residents.
    for (int state : {0, -1}) {
        QList<Bewoner> bewoners;
        QList<int> index;
        for (int i = 0; i < leden.size(); ++i) {
            const MemberRecord& r = leden[i].record;
            if ((r.flag(QStringLiteral("HISTORIE")) ? -1 : 0) != state)
                continue;
            Bewoner b;
            b.recordId = sleutels.value(i);
            b.opzegdatum = r.date(QStringLiteral("OPZEGDATUM"));
            b.geboren = r.date(QStringLiteral("GEBOREN"));
            bewoners << b;
            index << i;
        }
        if (bewoners.isEmpty())
            continue;
        const bool volledig = bewonersadresVan(leden[index.first()].record).isVolledig();
        const QList<Bewonersstatus> statussen = bewonersstatus(bewoners, state);
        for (int k = 0; k < index.size(); ++k) {
            MemberRecord& r = leden[index[k]].record;
            r.setValue(QStringLiteral("HOOFDBEW"), volledig ? statussen[k].hoofdbew : -1);
            r.setValue(QStringLiteral("MEDEBEW"), volledig ? statussen[k].medebew : 0);
        }
    }
}

} // namespace

// A bare fill: twenty columns, one prepared insert, transactions of about 5000 members, and keys
// from 100000 upwards. Every member is written as active.
Status vulLedenKaal(Database& db, int aantal, quint64 seed)
{
    VerenigingGenerator gen(seed, Clock::today());
    const QStringList kolommen = {"RECORD_ID",     "LIDNR",     "NAAM",       "VOORLETTERS",
                                  "TUSSENVOEGSEL", "STRAAT",    "HUISNUMMER", "TOEVOEGING",
                                  "NUMMER",        "POSTCODE",  "PLAATS",     "GEBOREN",
                                  "HISTORIE",      "GEMERKT",   "HOOFDBEW",   "MEDEBEW",
                                  "BGNUMMER",      "GEWIJZIGD", "EMAIL",      "TELEFOON"};
    const QStringList vragen(kolommen.size(), QStringLiteral("?"));
    auto st = PreparedStatement::prepare(db, QStringLiteral("insert into LEDEN (%1) values (%2)")
                                                 .arg(kolommen.join(u','), vragen.join(u',')));
    if (!st)
        return st.error();
    int n = 0;
    while (n < aantal) {
        Transaction tx(db);
        // A household is never split over two batches; only the run's last one may be cut short.
        const int tot = std::min(aantal, n + 5000);
        while (n < tot) {
            QList<GegenereerdLid> leden = gen.volgendHuishouden().leden;
            if (leden.size() > aantal - n)
                leden.resize(aantal - n);
            QList<qint32> sleutels;
            for (int i = 0; i < leden.size(); ++i) {
                // This fill writes every member as active and without a cancellation date.
                leden[i].record.setValue(QStringLiteral("HISTORIE"), 0);
                leden[i].record.setValue(QStringLiteral("OPZEGDATUM"), QVariant());
                // The key equals the one the insert below writes, 100000 plus the running count,
                // because n rises by one per member inserted.
                sleutels << 100000 + n + i;
            }
            huishoudstatussen(leden, sleutels);
            for (const GegenereerdLid& lid : leden) {
                const MemberRecord& r = lid.record;
                const QVariant nr = r.value(QStringLiteral("HUISNUMMER"));
                const QString toevoeging = r.text(QStringLiteral("TOEVOEGING"));
                auto x = (*st)->execute(
                    {100000 + n,
                     normaliseerlidnummer(QString::number(n + 1), Lidnummers::Numeriek),
                     r.text(QStringLiteral("NAAM")),
                     r.text(QStringLiteral("VOORLETTERS")),
                     r.text(QStringLiteral("TUSSENVOEGSEL")),
                     r.text(QStringLiteral("STRAAT")),
                     nr,
                     toevoeging,
                     huisnummertekst(nr, toevoeging),
                     r.text(QStringLiteral("POSTCODE")),
                     r.text(QStringLiteral("PLAATS")),
                     r.value(QStringLiteral("GEBOREN")),
                     0,
                     0,
                     r.value(QStringLiteral("HOOFDBEW")),
                     r.value(QStringLiteral("MEDEBEW")),
                     r.text(QStringLiteral("BGNUMMER")),
                     10,
                     r.text(QStringLiteral("EMAIL")),
                     r.text(QStringLiteral("TELEFOON"))});
                if (!x)
                    return x.error();
                ++n;
            }
        }
        if (const Status s = tx.commit(); !s)
            return s;
    }
    // The keys took the sequence's first blocks (value x 100000 + seconds): move the sequence
    // past them, so that members added later never get one of these keys.
    const qint64 blocks = (100000LL + aantal - 1) / 100000;
    auto now = db.selectValue({"select gen_id(GEN_LEDEN_ID, 0) from RDB$DATABASE"});
    if (!now)
        return now.error();
    if (now->toLongLong() < blocks)
        if (auto moved =
                db.selectValue({"select gen_id(GEN_LEDEN_ID, cast(? as bigint)) from RDB$DATABASE",
                                {blocks - now->toLongLong()}});
            !moved)
            return moved.error();
    return {};
}

Result<DemoVerslag> vulVereniging(Database& db, int aantal, quint64 seed, Progress& progress)
{
    DemoVerslag verslag;
    // A count of zero or less returns an empty report without touching the database.
    if (aantal <= 0)
        return verslag;
    if (const Status s = ensureCodes(db); !s)
        return s.error();

    const QDate vandaag = Clock::today();
    VerenigingGenerator gen(seed, vandaag);
    auto bestaand = db.select({"select POSTCODE, HUISNUMMER, TOEVOEGING from LEDEN"});
    if (!bestaand)
        return bestaand.error();
    // Every existing address is reserved, so new households avoid addresses that members already
    // use.
    for (const QSqlRecord& r : *bestaand)
        gen.reserveer(r.value(0).toString(), r.value(1).toInt(), r.value(2).toString());

    tpclsysteemvar settings(db);
    const auto mode =
        settings.readsysinteger(QStringLiteral("Basis"), QStringLiteral("Lidnummers"), 0) == 1
            ? Lidnummers::Alfanumeriek
            : Lidnummers::Numeriek;
    // The next number is read once and then counted up locally for each member, before being
    // normalised to the configured numbering mode.
    qint64 volgend = volgendlidnummer(db, Lidnummers::Numeriek).toLongLong();

    // Keys come in blocks: one sequence value serves up to 86400 members (value × 100000 plus
    // a counter below 86400), so a large association does not exhaust the 32-bit keys.
    qint64 reeks = 0;
    // Starting at the limit makes the first key fetch a sequence value. Keys 0 to 86399 of a block
    // share that value and are given as seconds after midnight, 00:00:00 to 23:59:59.
    int inBlok = 86400;
    auto volgendeSleutel = [&]() -> Result<qint32> {
        if (inBlok >= 86400) {
            auto row = procedures::call(db, QStringLiteral("PR_GETRECORDID"), {});
            if (!row)
                return row.error();
            reeks = row->value(QStringLiteral("RECORDID")).toLongLong();
            inBlok = 0;
        }
        return MemberWriter::recordIdVan(reeks, QTime(0, 0).addSecs(inBlok++));
    };

    MemberWriter writer(db);
    auto groeprel = PreparedStatement::prepare(
        db, QStringLiteral("insert into GROEPREL (RECORD_ID, GROEPSCODE) values (?, ?)"));
    if (!groeprel)
        return groeprel.error();

    // Cancelling is checked only between batches, so a cancelled run keeps every committed batch.
    progress.start(QStringLiteral("Leden aanmaken"), aantal, true);
    const int batch = 500;
    while (verslag.leden < aantal && !progress.cancelled()) {
        Transaction tx(db);
        if (!tx.isActive())
            return tx.startStatus().error();
        const int doel = std::min(aantal, verslag.leden + batch);
        // A household is never split between batches, so a batch may end past its 500 target.
        while (verslag.leden < doel) {
            GegenereerdHuishouden h = gen.volgendHuishouden();
            // A household stays in one batch; only the run's last one may be cut short.
            if (h.leden.size() > aantal - verslag.leden)
                h.leden.resize(aantal - verslag.leden);
            ++verslag.huishoudens;
            // An address counts as shared when two or more members are active after any cut of the
            // household.
            int actief = 0;
            for (const GegenereerdLid& l : h.leden)
                actief += l.record.integer(QStringLiteral("HISTORIE")) == 0 ? 1 : 0;
            if (actief >= 2)
                ++verslag.gedeeldeAdressen;
            QList<qint32> sleutels;
            // Every key of the household is fetched before statuses are set, because
            // bewonersstatus needs them.
            for (int i = 0; i < h.leden.size(); ++i) {
                auto sleutel = volgendeSleutel();
                if (!sleutel)
                    return sleutel.error();
                sleutels << *sleutel;
            }
            huishoudstatussen(h.leden, sleutels);
            for (int i = 0; i < h.leden.size(); ++i) {
                GegenereerdLid& lid = h.leden[i];
                const qint32* sleutel = &sleutels[i];
                MemberRecord& r = lid.record;
                const QString lidnr = QString::number(volgend++);
                r.setValue(QStringLiteral("RECORD_ID"), *sleutel);
                r.setValue(QStringLiteral("LIDNR"), normaliseerlidnummer(lidnr, mode));
                // Direct-debit members get a mandate reference built from member number, key and
                // signature date.
                if (r.text(QStringLiteral("BETAALWIJZE")) == u"I")
                    r.setValue(QStringLiteral("MANDATE_ID"),
                               maakmachtigingskenmerk(lidnr, QString::number(*sleutel),
                                                      r.date(QStringLiteral("DATE_SGN"))));
                // keepRecordId makes the writer store the generated key, which the GROEPREL rows
                // and statuses already use.
                MemberSaveOptions how;
                how.keepRecordId = true;
                how.invoicingColumns = true;
                // The generator gives each household its statuses itself.
                how.households = HouseholdUpdate::LeaveToCaller;
                if (auto stored = writer.insert(r, how); !stored)
                    return stored.error();
                for (const QString& g : lid.groepen)
                    if (auto done = (*groeprel)->execute({*sleutel, g}); !done)
                        return done.error();
                ++verslag.leden;
                verslag.groepslidmaatschappen += int(lid.groepen.size());
                verslag.incasso += r.text(QStringLiteral("BETAALWIJZE")) == u"I" ? 1 : 0;
                verslag.bondsleden += r.flag(QStringLiteral("BONDSLID")) ? 1 : 0;
                verslag.historie += r.flag(QStringLiteral("HISTORIE")) ? 1 : 0;
            }
            if (h.afwijkend) {
                const GegenereerdAfwijkendAdres& a = *h.afwijkend;
                auto r = procedures::call(db, QStringLiteral("SP_AFWADRES_ADD"),
                                          {a.bgnummer, a.straat, a.huisnummer, a.toevoeging,
                                           huisnummertekst(a.huisnummer, a.toevoeging), a.postcode,
                                           a.plaats, a.naam});
                if (!r)
                    return r.error();
                ++verslag.afwijkendeAdressen;
            }
        }
        // Each batch is committed on its own, and progress reports the running member count.
        if (const Status s = tx.commit(); !s)
            return s.error();
        progress.step(verslag.leden);
    }
    progress.finish();
    // The generated members are in groups: the program's screens must know that groups are in
    // use without a card being opened first.
    if (const Status s = schrijfUseGroepen(db, settings); !s)
        return s.error();
    return verslag;
}

Result<Ledensamenvatting> ledensamenvatting(Database& db)
{
    // A member whose HISTORIE is null counts as active. On an empty table the sums come back null
    // and turn into 0.
    auto row = db.selectFirst({"select count(*), "
                               "sum(iif(coalesce(HISTORIE, 0) = 0, 1, 0)), "
                               "sum(iif(coalesce(HISTORIE, 0) <> 0, 1, 0)), "
                               "sum(iif(BETAALWIJZE = 'I', 1, 0)), "
                               "sum(iif(coalesce(BONDSLID, 0) <> 0, 1, 0)) "
                               "from LEDEN"});
    if (!row)
        return row.error();
    Ledensamenvatting s;
    if (row->has_value()) {
        const QSqlRecord& r = **row;
        s.leden = r.value(0).toInt();
        s.actief = r.value(1).toInt();
        s.historie = r.value(2).toInt();
        s.incasso = r.value(3).toInt();
        s.bondsleden = r.value(4).toInt();
    }
    // Counts addresses, not members: postcode, number and upper-cased addition that two or more
    // members share within the same history state.
    auto gedeeld = db.selectValue({"select count(*) from (select POSTCODE, HUISNUMMER, "
                                   "upper(TOEVOEGING) as TOEV, HISTORIE from LEDEN "
                                   "group by 1, 2, 3, 4 having count(*) > 1)"});
    if (!gedeeld)
        return gedeeld.error();
    s.gedeeldeAdressen = gedeeld->toInt();
    // Counts members with at least one group, not group rows.
    auto groep = db.selectValue({"select count(distinct RECORD_ID) from GROEPREL"});
    if (!groep)
        return groep.error();
    s.metGroep = groep->toInt();
    auto extra = db.selectValue({"select count(*) from EXTLEDEN"});
    if (!extra)
        return extra.error();
    s.metExtraVelden = extra->toInt();
    return s;
}

} // namespace members
