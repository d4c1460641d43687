/*
 * Provides the organisation command, which shows or sets the association's details stored in the
 * system data. Arguments are checked against the organisation::items table before a session is
 * opened. show prints every item through organisation::read. set first runs organisation::check on
 * the new value and then stores it with organisation::write. For the name and place items it also
 * copies the value into the configuration and writes that file back.
 */
#include "app/Config.h"
#include "app/Organisation.h"
#include "app/Session.h"
#include "cli/Cli.h"

namespace {

// Built at call time from organisation::items, so a key added there appears in the error text and
// the help text without changes here.
QString usage()
{
    QStringList keys;
    for (const organisation::Item& i : organisation::items())
        keys << i.key;
    return QStringLiteral("Gebruik: tolvane-cli [--ini BESTAND | --database VERBINDING] "
                          "organisation show\n"
                          "       tolvane-cli organisation set SLEUTEL WAARDE\n"
                          "SLEUTEL is een van: %1.")
        .arg(keys.join(QStringLiteral(", ")));
}

int runOrganisation(CliContext& ctx, const QStringList& args)
{
    // Only two shapes are accepted: 'show' alone, or 'set KEY VALUE'. Input such as 'show x' or
    // 'set KEY' gets the usage message.
    const bool show = args.size() == 1 && args[0] == u"show";
    const bool set = args.size() == 3 && args[0] == u"set";
    if (!show && !set)
        return ctx.usage(usage());
    const organisation::Item* item = set ? organisation::find(args[1]) : nullptr;
    if (set && !item)
        return ctx.usage(QStringLiteral("Onbekende sleutel '%1'.\n%2").arg(args[1], usage()));

    auto session = ctx.session();
    if (!session)
        return ctx.fail(session.error());
    TdmSysteem& sys = (*session)->systeem();
    if (show) {
        for (const organisation::Item& i : organisation::items())
            ctx.out() << QStringLiteral("%1 %2 %3")
                             .arg(i.key.leftJustified(21), i.label.leftJustified(18),
                                  organisation::read(sys, i.item))
                      << Qt::endl;
        return 0;
    }
    // check returns the value to store, and that value, not the raw argument, is used for the
    // write, the config and the echo below.
    auto value = organisation::check(item->item, args[2]);
    if (!value)
        return ctx.fail(value.error());
    if (const Status s = organisation::write(sys, item->item, *value); !s)
        return ctx.fail(s.error());
    // Only these two items are mirrored into the configuration, and this happens after the
    // database write has already succeeded.
    if (item->item == TdmSysteem::Licentie::Naam || item->item == TdmSysteem::Licentie::Plaats) {
        TolvaneConfig& config = (*session)->config();
        organisation::applyToConfig(sys, config, item->item, *value);
        if (const Status s = config::write(config); !s)
            return ctx.fail(s.error());
    }
    ctx.out() << QStringLiteral("%1 = %2").arg(item->label, *value) << Qt::endl;
    return 0;
}

} // namespace

QList<CliCommand> organisationCommands()
{
    return {
        {QStringLiteral("organisation"),
         QStringLiteral("toont en wijzigt de gegevens van de vereniging"),
         usage() + QStringLiteral(
                       "\n\n"
                       "Met de controles van het venster Diverse instellingen: de naam hoogstens "
                       "40 tekens,\nde vestigingsplaats hoogstens 24, de postcode in de vorm "
                       "1234 AB, het verenigings-\nnummer alleen cijfers, een geldig IBAN en een "
                       "geldig incassant-ID. Naam en plaats\ngaan ook naar Tolvane.ini."),
         runOrganisation},
    };
}
