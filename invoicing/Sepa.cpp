/*
 * Builds the small pieces that the SEPA file writers share: structured addresses, texts folded and
 * cut to a field length, compacted IBAN and BIC codes, the BIC syntax check, the bank code inside
 * an IBAN, the non-EEA SEPA country test, and timestamp and amount texts. Each function stands
 * alone and keeps no state beyond its function-local static tables, which are built once on first
 * use.
 */
#include "invoicing/Sepa.h"

#include "core/Iban.h"
#include "core/TextUtil.h"

#include <QHash>
#include <QRegularExpression>

namespace sepa {

bool Address::isEmpty() const
{
    return street.isEmpty() && buildingNumber.isEmpty() && postBox.isEmpty() &&
           postcode.isEmpty() && town.isEmpty();
}

Address address(const QString& street, const QString& houseNumber, const QString& postcode,
                const QString& town, const QString& country)
{
    Address a;
    // Only the first seven characters of the trimmed street are compared, so "Postbus 12" and
    // "postbus" both count; the street text is then dropped and the house number becomes the post
    // box.
    if (street.trimmed().left(7).compare(QLatin1String("POSTBUS"), Qt::CaseInsensitive) == 0) {
        a.postBox = houseNumber.trimmed();
    } else {
        a.street = street.trimmed();
        a.buildingNumber = houseNumber.trimmed();
    }
    a.postcode = postcode.trimmed();
    a.town = town.trimmed();
    a.country = country.trimmed().toUpper();
    return a;
}

QString fold(const QString& text, int maxLength)
{
    // Trimming before the cut keeps leading blanks from using up the length; trimming after it
    // removes a blank that the cut left at the end.
    return text::foldToSepa(text).trimmed().left(maxLength).trimmed();
}

QString compactCode(const QString& code)
{
    QString r;
    r.reserve(code.size());
    for (QChar c : code)
        if (!c.isSpace())
            r += c.toUpper();
    return r;
}

bool isValidBic(const QString& bic)
{
    static const QRegularExpression pattern(
        QStringLiteral("^[A-Z0-9]{4}[A-Z]{2}[A-Z0-9]{2}([A-Z0-9]{3})?$"));
    return pattern.match(bic).hasMatch();
}

QString bankCode(const QString& ibanText)
{
    // Where the bank identifier stands in the account part of the IBAN (from 1), and its
    // length, for the countries of SEPA (the IBAN registry).
    static const QHash<QString, std::pair<int, int>> layout = [] {
        QHash<QString, std::pair<int, int>> h;
        const char* table = "AD1-4 AL1-3 AT1-5 BE1-3 BG1-4 CH1-5 CY1-3 CZ1-4 DE1-8 DK1-4 EE1-2 "
                            "ES1-4 FI1-3 FR1-5 GB1-4 GI1-4 GR1-3 HR1-7 HU1-3 IE1-4 IS1-2 IT2-6 "
                            "LI1-5 LT1-5 LU1-3 LV1-4 MC1-5 MD1-2 ME1-3 MK1-3 MT1-4 NL1-4 NO1-4 "
                            "PL1-3 PT1-4 RO1-4 RS1-3 SE1-3 SI1-5 SK1-4 SM2-6 VA1-3 "
                            "GF1-5 GP1-5 MQ1-5 RE1-5 YT1-5 PM1-5 BL1-5 MF1-5";
        for (const QString& item : QString::fromLatin1(table).split(u' ')) {
            // Each item is a country code followed by "from-to" positions; "IT2-6" gives from 2
            // and length 6 - 2 + 1 = 5.
            const int from = item.mid(2).section(u'-', 0, 0).toInt();
            const int to = item.mid(2).section(u'-', 1, 1).toInt();
            h.insert(item.left(2), {from, to - from + 1});
        }
        return h;
    }();
    const QString i = compactCode(ibanText);
    const auto it = layout.constFind(i.left(2));
    // An IBAN that fails validation and a country without a layout both give an empty result.
    if (!iban::isValid(i) || it == layout.constEnd())
        return {};
    // The account part starts after the country code and the two check digits, at index 4; with
    // "NL1-4" the result is the country code plus the characters at indexes 4 to 7.
    return i.left(2) + i.mid(4 + it->first - 1, it->second);
}

bool isNonEeaSepaCountry(const QString& countryCode)
{
    static const QStringList countries = {
        QStringLiteral("AD"), QStringLiteral("AL"), QStringLiteral("CH"), QStringLiteral("GB"),
        QStringLiteral("GG"), QStringLiteral("IM"), QStringLiteral("JE"), QStringLiteral("MC"),
        QStringLiteral("MD"), QStringLiteral("ME"), QStringLiteral("MK"), QStringLiteral("RS"),
        QStringLiteral("SM"), QStringLiteral("VA"), QStringLiteral("PM")};
    // Upper-casing makes "ch" match, but blanks around the code are not removed.
    return countries.contains(countryCode.toUpper());
}

QString creationTime(const QDateTime& t)
{
    const QString local = t.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    const int offset = t.offsetFromUtc();
    if (offset == 0)
        return local + u'Z';
    // An offset of 5400 seconds gives 90 minutes, written "+01:30"; -18000 seconds gives "-05:00".
    const int minutes = qAbs(offset) / 60;
    return local + (offset < 0 ? u'-' : u'+') +
           QStringLiteral("%1:%2")
               .arg(minutes / 60, 2, 10, QChar(u'0'))
               .arg(minutes % 60, 2, 10, QChar(u'0'));
}

QString amount(Money m)
{
    return m.toPlainString();
}

} // namespace sepa
