/*
 * Keeps the association's details as one fixed list of items, each joining a Licentie field to its
 * settings key, dialog caption and maximum length. check turns typed text into the stored form or
 * a message, write stores it under Licentie, and applyToConfig mirrors name and town into the
 * configuration record and the main connection.
 */
#include "app/Organisation.h"

#include "app/Config.h"
#include "core/CreditorId.h"
#include "core/Iban.h"
#include "members/MemberRules.h"

namespace organisation {

namespace {

using L = TdmSysteem::Licentie;

Item make(L which, const char* label, int maxLength)
{
    return {which, TdmSysteem::licentieVeld(which), QString::fromUtf8(label), maxLength};
}

QString tooLong(const Item& i)
{
    return QStringLiteral("%1 mag niet meer dan %2 tekens bevatten.").arg(i.label).arg(i.maxLength);
}

QString withoutBlanks(const QString& text)
{
    QString out;
    for (const QChar c : text)
        if (!c.isSpace())
            out += c;
    return out;
}

} // namespace

const QList<Item>& items()
{
    // Built once on the first call; the order here is the dialog's order and the order in which
    // find() searches.
    static const QList<Item> all = {
        make(L::Naam, "Naam organisatie", 40),
        make(L::Plaats, "Vestigingsplaats", 24),
        make(L::Straat, "Straat", 30),
        make(L::Huisnummer, "Huisnr", 30),
        make(L::Huisnummertoevoeging, "Huisnr toev", 30),
        make(L::Postcode, "Postcode", 7),
        make(L::VerenigingsNr, "Ver.nr.", 6),
        make(L::BTWnr, "BTW-nr.", 15),
        make(L::Regnr, "Reg.nr.", 7),
        make(L::CredID, "Incassant ID", 35),
        make(L::RekNrLic, "IBAN (incasso)", 34),
        make(L::BIC1, "BIC (incasso)", 34),
        make(L::RekNrLic1, "IBAN (betalingen)", 34),
        make(L::BIC2, "BIC (betalingen)", 34),
        make(L::Adres, "Adres (oud)", 60),
    };
    return all;
}

const Item& item(L which)
{
    for (const Item& i : items())
        if (i.item == which)
            return i;
    // Precondition: every Licentie passed in must have an entry in the list above.
    Q_UNREACHABLE();
}

const Item* find(const QString& key)
{
    // Matches key or caption without regard to case after trimming, so " ver.nr. " finds the
    // Ver.nr. item; the first match wins.
    const QString k = key.trimmed();
    for (const Item& i : items())
        if (i.key.compare(k, Qt::CaseInsensitive) == 0 ||
            i.label.compare(k, Qt::CaseInsensitive) == 0)
            return &i;
    return nullptr;
}

Result<QString> check(L which, const QString& typed)
{
    const Item& i = item(which);
    QString v = typed.trimmed();
    switch (which) {
    // Name and town return here with their own messages and skip the shared length check below.
    case L::Naam:
        if (v.size() > 40)
            return UserError::text(
                QStringLiteral("De verenigingsnaam mag niet meer dan 40 tekens bevatten"));
        return v;
    case L::Plaats:
        if (v.size() > 24)
            return UserError::text(QStringLiteral(
                "De vestigindplaats van de vereniging mag niet meer dan 24 tekens bevatten"));
        return v;
    case L::Postcode:
        v = members::postcodeVoorOpslag(v);
        break;
    // Keeps only the digits: "12-34a" becomes "1234", and then the six-character limit applies.
    case L::VerenigingsNr: {
        QString digits;
        for (const QChar c : v)
            if (c >= u'0' && c <= u'9')
                digits += c;
        v = digits;
        break;
    }
    // Any non-digit is refused; a length over seven is left to the shared check, and empty text
    // passes.
    case L::Regnr:
        for (const QChar c : v)
            if (c < u'0' || c > u'9')
                return UserError::text(
                    QStringLiteral("Het registratienummer bestaat uit hoogstens 7 cijfers."));
        break;
    // Checked in the typed form, then kept in normalised form, which must still fit 35 characters.
    case L::CredID:
        if (const Status s = sepa::checkCreditorId(v); !s)
            return s.error();
        v = sepa::normalisedCreditorId(v);
        break;
    case L::RekNrLic:
    case L::RekNrLic1:
        // Blanks are removed and letters put in capitals before the account check, so a number
        // typed in groups is checked as one run.
        v = withoutBlanks(v).toUpper();
        if (const Status s = iban::checkAccount(v); !s)
            return s.error();
        break;
    default:
        break;
    }
    if (v.size() > i.maxLength)
        return UserError::text(tooLong(i));
    return v;
}

QString read(TdmSysteem& systeem, L which)
{
    return systeem.licentie(which).trimmed();
}

Status write(TdmSysteem& systeem, L which, const QString& value)
{
    return systeem.systeemvar().write(QStringLiteral("Licentie"), TdmSysteem::licentieVeld(which),
                                      value);
}

void applyToConfig(TdmSysteem& systeem, TolvaneConfig& config, L which, const QString& value)
{
    // Both fields go to setVereniging, so the one not being changed comes from the configuration
    // record.
    if (which != L::Naam && which != L::Plaats)
        return;
    if (which == L::Naam)
        config.verenigingsNaam = value;
    else
        config.vestigingsPlaats = value;
    systeem.setVereniging(config.verenigingsNaam, config.vestigingsPlaats);
}

} // namespace organisation
