/*
 * Moves the general settings between the system variables, Tolvane.ini and the dialog's
 * GeneralSettings value. load gathers the organisation items, the Diversen values and the payment
 * periods from the database, and the federation details from the config. check validates only what
 * the user changed. store runs check, writes the Diversen values, the organisation items and the
 * periods inside one transaction on the members database, and only after its commit copies name,
 * place and federation into the config and writes that file.
 */
#include "app/GeneralSettings.h"

#include "app/Config.h"
#include "app/Organisation.h"
#include "core/tpclsysteemvar.h"
#include "members/ExtraFields.h"

#include <optional>

namespace generalsettings {

namespace {

// Category under which all values other than the organisation items and periods are stored.
const QString kDiversen = QStringLiteral("Diversen");

// Booleans are stored as the text "1" or "0"; load reads them back with readsysbool.
QString boolText(bool b)
{
    return b ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace

GeneralSettings load(TdmSysteem& systeem, const TolvaneConfig& config)
{
    const tpclsysteemvar& v = systeem.systeemvar();
    GeneralSettings s;
    for (const organisation::Item& i : organisation::items())
        s.organisation.insert(i.item, organisation::read(systeem, i.item));
    // A missing value keeps the struct's default, INCAS or BETAL; the test/production switches
    // fall back to 0, meaning a test file.
    s.inzenderIdInc = v.readsysstring(kDiversen, QStringLiteral("InzenderIDInc"), s.inzenderIdInc);
    s.inzenderIdBet = v.readsysstring(kDiversen, QStringLiteral("InzenderIDBet"), s.inzenderIdBet);
    s.testProductieInc = v.readsysinteger(kDiversen, QStringLiteral("TestProductieInc"), 0);
    s.testProductieBet = v.readsysinteger(kDiversen, QStringLiteral("TestProductieBet"), 0);
    s.afwijkendKenmerkVeld = v.getsysvar(kDiversen, QStringLiteral("AfwijkendKenmerkVeld"));
    s.afwijkendKenmerkOms = v.getsysvar(kDiversen, QStringLiteral("AfwijkendKenmerkOms"));
    // The federation fields come from Tolvane.ini, not from the database, and store writes them
    // back there.
    s.bondsLid = config.bondsLid;
    s.bondsNaam = config.bondsNaam;
    s.bondsNummer = config.bondsNummer;
    s.ledenscherm = v.readsysbool(kDiversen, QStringLiteral("Ledenscherm"));
    s.lijst = v.readsysbool(kDiversen, QStringLiteral("Lijst"));
    s.notas = v.readsysbool(kDiversen, QStringLiteral("Nota's"));
    s.preview = v.readsysbool(kDiversen, QStringLiteral("Preview"));
    s.zoeken = v.readsysbool(kDiversen, QStringLiteral("Zoeken"));
    s.leeftijdsContributie = v.readsysbool(kDiversen, QStringLiteral("LeeftijdsContributie"));
    s.groepenContributie = v.readsysbool(kDiversen, QStringLiteral("GroepenContributie"));
    s.groepenBContributie = v.readsysbool(kDiversen, QStringLiteral("GroepenBContributie"));
    s.periods = PaymentPeriods::load(v);
    return s;
}

QList<ReferenceField> alternativeReferences(Database& db)
{
    // The empty first entry stands for no alternative reference and is present even when the extra
    // fields cannot be read.
    QList<ReferenceField> out = {{QString(), QString()}};
    // Without the definitions the list offers only the empty entry.
    auto velden = members::leesExtraVelden(db);
    if (!velden)
        return out;
    // A field is kept only when its trimmed description is non-empty and differs from the field
    // name ignoring case: description " extra1 " on field EXTRA1 is dropped, while "Oud lidnummer"
    // on EXTRA1 gives the entry (Oud lidnummer, EXTRA1).
    for (const members::ExtraVeld& v : *velden)
        if (!v.omschrijving.trimmed().isEmpty() &&
            v.omschrijving.trimmed().toUpper() != v.veldnaam.toUpper())
            out.append({v.omschrijving.trimmed(), v.veldnaam});
    return out;
}

Status check(const GeneralSettings& s, const GeneralSettings& before, bool periodsShown,
             std::optional<TdmSysteem::Licentie>* failed)
{
    // Items are checked in organisation::items() order, and the first changed value that fails
    // stops the loop, so only that item's message is returned.
    for (const organisation::Item& i : organisation::items()) {
        const QString value = s.organisation.value(i.item);
        if (value == before.organisation.value(i.item))
            continue;
        auto r = organisation::check(i.item, value);
        if (!r) {
            if (failed)
                *failed = i.item;
            return r.error();
        }
    }
    // Period letters are checked only when the caller says that page is shown; otherwise the
    // result is success.
    if (periodsShown)
        return s.periods.checkLetters();
    return {};
}

Status store(TdmSysteem& systeem, TolvaneConfig& config, const GeneralSettings& s,
             const GeneralSettings& before)
{
    tpclsysteemvar& v = systeem.systeemvar();
    // The values are taken from s here, with the sender ids trimmed, and are written in this order
    // inside the transaction below.
    const QList<std::pair<const char*, QString>> diversen = {
        {"InzenderIDInc", s.inzenderIdInc.trimmed()},
        {"InzenderIDBet", s.inzenderIdBet.trimmed()},
        {"TestProductieInc", QString::number(s.testProductieInc)},
        {"TestProductieBet", QString::number(s.testProductieBet)},
        {"AfwijkendKenmerkVeld", s.afwijkendKenmerkVeld},
        {"AfwijkendKenmerkOms", s.afwijkendKenmerkOms},
        {"Ledenscherm", boolText(s.ledenscherm)},
        {"Lijst", boolText(s.lijst)},
        {"Nota's", boolText(s.notas)},
        {"Preview", boolText(s.preview)},
        {"Zoeken", boolText(s.zoeken)},
        {"LeeftijdsContributie", boolText(s.leeftijdsContributie)},
        {"GroepenContributie", boolText(s.groepenContributie)},
        {"GroepenBContributie", boolText(s.groepenBContributie)},
    };
    // With periodsShown false only the changed organisation values are checked here; a failure
    // returns before anything is written.
    if (const Status st = check(s, before, false); !st)
        return st;
    QMap<TdmSysteem::Licentie, QString> checked;
    for (const organisation::Item& i : organisation::items()) {
        const QString value = s.organisation.value(i.item);
        // A changed value is stored in the form organisation::check hands back rather than as
        // typed.
        auto c = organisation::check(i.item, value);
        // What the user left as it was is kept as it was.
        checked.insert(i.item, value == before.organisation.value(i.item) || !c ? value : *c);
    }
    {
        // Every database write below shares this transaction; any error returns before the commit,
        // and the ini file is not touched unless the commit succeeds.
        Transaction transaction(systeem.dbleden());
        for (const auto& [veld, waarde] : diversen)
            if (const Status st = v.write(kDiversen, QString::fromLatin1(veld), waarde); !st)
                return st;
        for (const organisation::Item& i : organisation::items())
            if (const Status st = organisation::write(systeem, i.item, checked.value(i.item)); !st)
                return st;
        // The periods go last and are given the values the dialog opened with for comparison.
        if (const Status st = s.periods.save(v, before.periods); !st)
            return st;
        if (const Status st = transaction.commit(); !st)
            return st;
    }
    // Only the association's name and place are also kept in the config, and they come from the
    // checked values so the ini matches what was stored.
    for (const TdmSysteem::Licentie l : {TdmSysteem::Licentie::Naam, TdmSysteem::Licentie::Plaats})
        organisation::applyToConfig(systeem, config, l, checked.value(l));
    config.bondsLid = s.bondsLid;
    config.bondsNaam = s.bondsNaam.trimmed();
    config.bondsNummer = s.bondsNummer.trimmed();
    // The ini file is written after the database commit, so a failure here leaves the database
    // changes in place.
    return config::write(config);
}

} // namespace generalsettings
