/*
 * Loads, checks and stores the basic system settings in the Basis section: bookkeeping, VAT,
 * balance printing, book year, member numbering, postcode options and the payment reference. The
 * reference is picked from a list built from the member columns, and its position, column and
 * label are stored together. Storing compares the chosen settings with the previous ones.
 * Switching bookkeeping or VAT on needs either no financial data or a confirmed reset, and
 * switching either off asks for confirmation. All writes share one transaction.
 */
#include "app/BasicSettings.h"

#include "core/Database.h"
#include "core/Messages.h"
#include "core/tpclsysteemvar.h"
#include "members/MemberColumns.h"

namespace basicsettings {

namespace {

const QString kBasis = QStringLiteral("Basis");
const QString kGeen = QStringLiteral("GEEN");
const QString kUniek = QStringLiteral("UNIEK NUMMER");

bool btwInUse(const BasicSettings& s)
{
    // VAT counts only while bookkeeping is on, so both flags decide the VAT switches below.
    return s.btw && s.boekhouding;
}

QString boolText(bool b)
{
    return b ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace

BasicSettings load(const tpclsysteemvar& settings)
{
    BasicSettings s;
    s.boekhouding = settings.readsysbool(kBasis, QStringLiteral("Boekhouding"), true);
    // Loaded VAT is forced off when bookkeeping is off, matching what store writes.
    s.btw = settings.readsysbool(kBasis, QStringLiteral("BTW")) && s.boekhouding;
    s.balansAfdruk = settings.readsysbool(kBasis, QStringLiteral("BalansAfdruk"));
    s.boekjaar = settings.getsysvar(kBasis, QStringLiteral("Boekjaar"));
    s.lidnummers = settings.readsysinteger(kBasis, QStringLiteral("Lidnummers"), 0);
    s.postcodeControle = settings.readsysbool(kBasis, QStringLiteral("PostcodeControle"), true);
    s.postcodeLaden = settings.readsysbool(kBasis, QStringLiteral("PostcodeLaden"), true);
    s.kenmerk = settings.readsysinteger(kBasis, QStringLiteral("Kenmerk"), 0);
    s.kenmerkVeld =
        settings.readsysstring(kBasis, QStringLiteral("KenmerkVeld"), QStringLiteral("LIDNR"));
    s.kenmerkOms =
        settings.readsysstring(kBasis, QStringLiteral("KenmerkOms"), QStringLiteral("Lidnr."));
    return s;
}

QList<ReferenceChoice> referenceChoices()
{
    // The first two entries are fixed: none, with an empty field, and a unique number whose field
    // equals its label.
    QList<ReferenceChoice> out = {{kGeen, QString()}, {kUniek, kUniek}};
    for (const members::MemberColumn& c : members::ledenColumns())
        // The key and the memo can never stand on a payment slip.
        if (!c.hidden && c.name != u"RECORD_ID" && c.name != u"MEMO")
            out.append({c.label, c.name});
    return out;
}

int referencePosition(const QList<ReferenceChoice>& choices, const BasicSettings& s)
{
    // The column is what the collection uses; the stored position only decides when the column
    // names no entry (a position shifts when the member fields change).
    const QString veld = s.kenmerkVeld.trimmed();
    for (int i = 0; i < choices.size(); ++i)
        if (choices[i].field.compare(veld, Qt::CaseInsensitive) == 0)
            return i;
    // Falls back to the stored index when it is in range, otherwise to 0, the GEEN entry. For
    // example, a column no longer among the choices with kenmerk 3 and five choices gives 3.
    return s.kenmerk >= 0 && s.kenmerk < choices.size() ? s.kenmerk : 0;
}

void chooseReference(BasicSettings& s, const QList<ReferenceChoice>& choices, int position)
{
    // An out-of-range position falls back to entry 0.
    if (position < 0 || position >= choices.size())
        position = 0;
    s.kenmerk = position;
    s.kenmerkVeld = choices[position].field;
    s.kenmerkOms = choices[position].text;
}

Status checkBookYear(const QString& text)
{
    bool ok = false;
    const int year = text.trimmed().toInt(&ok);
    // Accepts any whole number from 2000 up after trimming. Text with other characters fails toInt
    // and is refused.
    if (!ok || year < 2000)
        return UserError::text(
            QStringLiteral("Geef een geldig jaar op voor het huidige boekjaar."));
    return {};
}

Result<bool> hasFinancialData(Database& db)
{
    // Stops at the first table that has a row. Missing tables are skipped, so a database without
    // any of them counts as having no financial data.
    for (const char* table : {"DEBITMUT", "NOTA", "CREDNOTA"}) {
        const QString name = QString::fromLatin1(table);
        if (!db.tableExists(name))
            continue;
        // The names come from the list above, never from outside.
        auto row = db.selectFirst({QStringLiteral("select first 1 1 from ") + name});
        if (!row)
            return row.error();
        if (row->has_value())
            return true;
    }
    return false;
}

Result<StoreOutcome> store(Database& db, tpclsysteemvar& settings, const BasicSettings& before,
                           const BasicSettings& chosen, const BookkeepingReset& reset)
{
    StoreOutcome out;
    // Each flag looks at bookkeeping and at effective VAT, so both can be true when one is turned
    // on and the other off.
    const bool switchingOn =
        (chosen.boekhouding && !before.boekhouding) || (btwInUse(chosen) && !btwInUse(before));
    const bool switchingOff =
        (!chosen.boekhouding && before.boekhouding) || (!btwInUse(chosen) && btwInUse(before));

    bool accepted = true;
    if (switchingOn) {
        auto data = hasFinancialData(db);
        if (!data)
            return data.error();
        // With financial data present, the switch is accepted only when the user agrees and the
        // reset returns true. A failed reset is shown and the switch is refused.
        accepted = !*data;
        if (!accepted &&
            messages::ask(QStringLiteral("Het systeem bevat al financiële gegevens\rzoals nota's "
                                         "en mutaties.\rDie gegevens zullen worden verwijderd "
                                         "m.b.v.\rde functie \"Boekhouding op nul stellen\".\r"
                                         "Maak eerst een backup, of druk alle lijsten\ren "
                                         "verslagen af.\rDoorgaan"))) {
            auto done = reset();
            if (!done)
                messages::show(done.error());
            accepted = done.ok() && *done;
        }
    }
    // Asked only when the change was not already refused.
    if (accepted && switchingOff &&
        !messages::ask(QStringLiteral("Denk er aan dat u de boekhouding en/of\rde BTW-plicht "
                                      "alleen weer aan kunt zetten\rals eerst de boekhouding op "
                                      "nul wordt gesteld\rAccoord"))) {
        accepted = false;
        messages::show(QStringLiteral("NotSaved"));
    }

    // commit is reached only when every write has succeeded; each write error returns before it.
    Transaction transaction(db);
    if (accepted) {
        // These are written only when the change is accepted. BTW and BalansAfdruk are stored
        // already gated by bookkeeping.
        const QList<std::pair<const char*, QString>> values = {
            {"Boekhouding", boolText(chosen.boekhouding)},
            {"BTW", boolText(btwInUse(chosen))},
            {"BalansAfdruk", boolText(chosen.balansAfdruk && chosen.boekhouding)},
            {"Boekjaar", chosen.boekjaar.trimmed()},
            {"Kenmerk", QString::number(chosen.kenmerk)},
            {"KenmerkVeld", chosen.kenmerkVeld},
            {"KenmerkOms", chosen.kenmerkOms},
        };
        for (const auto& [veld, waarde] : values)
            if (const Status s = settings.write(kBasis, QString::fromLatin1(veld), waarde); !s)
                return s.error();
        out.accepted = true;
        // True when either effective switch changed, for the caller to act on.
        out.switchesChanged =
            chosen.boekhouding != before.boekhouding || btwInUse(chosen) != btwInUse(before);
    }

    // Member numbering and postcode options are written whether or not the switch change was
    // accepted.
    for (const auto& [veld, waarde] :
         {std::pair{"Lidnummers", QString::number(chosen.lidnummers)},
          std::pair{"PostcodeControle", boolText(chosen.postcodeControle)},
          std::pair{"PostcodeLaden", boolText(chosen.postcodeLaden)}})
        if (const Status s = settings.write(kBasis, QString::fromLatin1(veld), waarde); !s)
            return s.error();
    if (const Status s = transaction.commit(); !s)
        return s.error();
    // The VAT reminder shows only after a successful commit that newly turned VAT on.
    if (out.accepted && btwInUse(chosen) && !btwInUse(before))
        messages::information(QStringLiteral("BTW-plichtig"),
                              QStringLiteral("Zorg er voor dat de Opbrengstrekeningen\rzijn "
                                             "voorzien van de juiste BTW-code"));
    return out;
}

} // namespace basicsettings
