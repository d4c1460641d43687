#include "app/BookkeepingReset.h"

#include "app/Session.h"
#include "app/TdmToegang.h"

Result<bool> resetBookkeepingForSwitch(Session& session)
{
    if (!session.toegang().allowed(QStringLiteral("Boekhouding")))
        return UserError::text(QStringLiteral("U heeft geen recht om de boekhouding op nul te "
                                              "stellen (categorie \"Boekhouding\"). De "
                                              "boekhouding en de BTW-plicht blijven uit."))
            .as(ErrorKind::Permission);
    // The ledger's own reset (which asks its own question) takes this place once it is part of
    // the program; until then nothing financial is removed and the switches stay off.
    return UserError::text(QStringLiteral("Boekhouding op nul stellen is in deze versie van "
                                          "Tolvane nog niet beschikbaar. De financiële gegevens "
                                          "blijven staan; de boekhouding en de BTW-plicht "
                                          "blijven uit."))
        .as(ErrorKind::Unavailable);
}
