/*
 * Keeps the four payment periods in the settings under the category Diversen, one key per field
 * and period number. `defaults` gives the built-in year, half year, quarter and month, and `load`
 * starts from these so that any key that is absent keeps its default. `save` writes every field of
 * every period. When the letter string differs from `before`, it also moves the screens' standard
 * period to the letter at the same position. The lookups and checks (`numberOf`, `perYear`,
 * `checkCounts`, `checkLetters`) work on the loaded copy only and do not touch the settings.
 */
#include "invoicing/PaymentPeriods.h"

#include "core/tpclsysteemvar.h"

namespace {

const QString kDiversen = QStringLiteral("Diversen");

// Builds a numbered settings key, e.g. ("PeriodeNaam", 3) gives "PeriodeNaam3".
QString key(const char* prefix, int number)
{
    return QString::fromLatin1(prefix) + QString::number(number);
}

} // namespace

PaymentPeriods PaymentPeriods::defaults()
{
    PaymentPeriods p;
    p.m_periods = {Period{QStringLiteral("J"), QStringLiteral("Jaar"), QStringLiteral("1")},
                   Period{QStringLiteral("H"), QStringLiteral("Half jaar"), QStringLiteral("2")},
                   Period{QStringLiteral("K"), QStringLiteral("Kwartaal"), QStringLiteral("4")},
                   Period{QStringLiteral("M"), QStringLiteral("Maand"), QStringLiteral("12")}};
    return p;
}

PaymentPeriods PaymentPeriods::load(const tpclsysteemvar& settings)
{
    PaymentPeriods p = defaults();
    // Each field is read with its default as the fallback, so a settings store that has only some
    // keys still yields four complete periods.
    for (int n = 1; n <= count; ++n) {
        Period& d = p.period(n);
        d.letter = settings.readsysstring(kDiversen, key("PeriodeLetter", n), d.letter);
        d.name = settings.readsysstring(kDiversen, key("PeriodeNaam", n), d.name);
        d.perYear = settings.readsysstring(kDiversen, key("PeriodeAant", n), d.perYear);
    }
    return p;
}

Status PaymentPeriods::save(tpclsysteemvar& settings, const PaymentPeriods& before) const
{
    // Stops at the first write that fails and returns it. Keys written before that stay written,
    // and the standard period is then not moved.
    for (int n = 1; n <= count; ++n) {
        const Period& d = period(n);
        for (const auto& [prefix, value] :
             {std::pair{"PeriodeLetter", d.letter}, std::pair{"PeriodeNaam", d.name},
              std::pair{"PeriodeAant", d.perYear}})
            if (const Status s = settings.write(kDiversen, key(prefix, n), value); !s)
                return s;
    }
    // Example: before "JHKM", now "JHQM", stored "\"K\"". The inner "K" sits at position 2 of the
    // old letters, so period 3's new letter is written as "\"Q\"".
    const QString oldLetters = before.letterString();
    if (oldLetters == letterString())
        return {};
    const QString categorie = QStringLiteral("SchermStandaard");
    const QString veld = QStringLiteral("BETAALPER_STANDAARD");
    const QString stored = settings.readsysstring(categorie, veld, QStringLiteral("\"J\""));
    const QString inner = QString(stored).remove(u'"');
    // The empty case is caught first because indexOf of an empty string returns 0, which would
    // move the standard to period 1.
    const qsizetype position = inner.isEmpty() ? -1 : oldLetters.indexOf(inner);
    // A stored letter that was not among the old letters, or that was found past the fourth
    // position, leaves the standard as it is.
    if (position < 0 || position >= count)
        return {};
    return settings.write(categorie, veld, u'"' + period(int(position) + 1).letter + u'"');
}

QString PaymentPeriods::letterString() const
{
    QString s;
    for (const Period& p : m_periods)
        s += p.letter;
    return s;
}

int PaymentPeriods::numberOf(const QString& letter) const
{
    // An empty letter is in no period: a member without a period is never billed as if it
    // paid per year.
    if (letter.isEmpty())
        return 0;
    // Returns the first period with that letter; `checkLetters` is what keeps two periods from
    // sharing one.
    for (int n = 1; n <= count; ++n)
        if (period(n).letter == letter)
            return n;
    return 0;
}

Result<int> PaymentPeriods::perYear(int number) const
{
    if (number < 1 || number > count)
        return UserError::text(QStringLiteral("Er is geen betaalperiode %1.").arg(number));
    const Period& p = period(number);
    bool ok = false;
    // The text is trimmed before parsing, so " 4 " reads as 4; "x" fails the parse and "0" fails
    // the minimum.
    const int n = p.perYear.trimmed().toInt(&ok);
    if (!ok || n < 1)
        return UserError::text(
                   QStringLiteral(
                       "Het aantal perioden per jaar van de betaalperiode %1 (%2) is '%3'; "
                       "dat moet een geheel getal van minstens 1 zijn. Pas het aan bij "
                       "Contributieberekening, Betaalperioden.")
                       .arg(p.name, p.letter, p.perYear))
            .as(ErrorKind::Validation);
    return n;
}

Status PaymentPeriods::checkCounts(const QString& letters) const
{
    for (int n = 1; n <= count; ++n) {
        // The check is a substring test: with "JM", only periods 1 and 4 are checked, and the
        // first refusal is returned.
        if (!letters.isEmpty() && !letters.contains(period(n).letter))
            continue;
        if (auto r = perYear(n); !r)
            return r.error();
    }
    return {};
}

Status PaymentPeriods::checkLetters() const
{
    // Compares each pair once, which is six comparisons for four periods; two empty letters also
    // count as the same.
    for (int a = 1; a <= count; ++a)
        for (int b = a + 1; b <= count; ++b)
            if (period(a).letter == period(b).letter)
                return UserError::text(QStringLiteral("Er mogen niet dezelfde letters gebruikt "
                                                      "worden voor verschillende periodes."));
    return {};
}
