/*
 * Runs the bookkeeping reset that the basic settings offer: it refuses without the "Boekhouding"
 * right, passes any failure of the reset on unchanged, and on success tells the user where the
 * automatic backup was written and returns true.
 */
#include "app/BookkeepingReset.h"

#include "app/Session.h"
#include "app/TdmToegang.h"
#include "bookkeeping/YearClosing.h"
#include "core/Messages.h"

Result<bool> resetBookkeepingForSwitch(Session& session)
{
    // The refusal carries the Permission kind, so a caller can tell a missing right apart from a
    // reset that failed.
    if (!session.toegang().allowed(QStringLiteral("Boekhouding")))
        return UserError::text(QStringLiteral("U heeft geen recht om de boekhouding op nul te "
                                              "stellen (categorie \"Boekhouding\"). De "
                                              "boekhouding en de BTW-plicht blijven uit."))
            .as(ErrorKind::Permission);
    // The basic settings asked the user already; the reset makes its automatic backup first.
    auto outcome = ledger::boekhoudingopnul(session, ledger::ResetOptions{});
    if (!outcome)
        return outcome.error();
    messages::information(QStringLiteral("Tolvane"),
                          QStringLiteral("Boekhouding is op nul gesteld\r\rDe backup van "
                                         "daarvoor staat in:\r%1")
                              .arg(outcome->backupPath));
    return true;
}
