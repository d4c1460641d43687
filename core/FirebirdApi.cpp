/*
 * Creates and drops Firebird database files through the engine's object interface instead of SQL.
 * Both calls go through withConnection, which gets the master and util interfaces, a throwing
 * status wrapper and the dispatcher. It builds a connection parameter block and hands these, with
 * the target, to a job lambda. Any engine error the wrapper throws becomes a UserError carrying
 * the formatted status, and the block, provider and status are released on both paths.
 */
#include "core/FirebirdApi.h"

#include <firebird/Interface.h>

using namespace Firebird;

namespace firebird {

namespace {

QString statusText(IUtil* util, IStatus* status)
{
    char buffer[1024];
    util->formatStatus(buffer, sizeof(buffer), status);
    // Line breaks become spaces so that the engine's text reads as one line.
    return QString::fromUtf8(buffer).replace(u'\n', u' ').trimmed();
}

IXpbBuilder* connectionBuilder(IUtil* util, ThrowStatusWrapper& status,
                               const ConnectionString& where, const Credentials& credentials)
{
    IXpbBuilder* dpb = util->getXpbBuilder(&status, IXpbBuilder::DPB, nullptr, 0);
    // User and password go only into server connections; the UTF8 connection character set goes
    // into every block.
    if (where.isServer()) {
        dpb->insertString(&status, isc_dpb_user_name, credentials.user.toUtf8().constData());
        dpb->insertString(&status, isc_dpb_password, credentials.password.toUtf8().constData());
    }
    dpb->insertString(&status, isc_dpb_lc_ctype, "UTF8");
    return dpb;
}

// Runs one attachment job with a connection parameter block for the given place; a Firebird
// error becomes `failure` with the engine's own text as detail.
template <typename Job>
Status withConnection(const ConnectionString& where, const Credentials& credentials,
                      const QString& failure, Job job)
{
    IMaster* master = fb_get_master_interface();
    IUtil* util = master->getUtilInterface();
    ThrowStatusWrapper status(master->getStatus());
    IProvider* provider = master->getDispatcher();
    IXpbBuilder* dpb = nullptr;
    Status result;
    try {
        dpb = connectionBuilder(util, status, where, credentials);
        // The target path is passed as local 8-bit text.
        job(status, provider, dpb, where.toString().toLocal8Bit());
    } catch (const FbException& e) {
        result = UserError::text(failure, statusText(util, e.getStatus()));
    }
    // There is no early return above, so cleanup runs after success and after a caught error
    // alike; dpb stays null when building it threw.
    if (dpb)
        dpb->dispose();
    provider->release();
    status.dispose();
    return result;
}

} // namespace

Status createDatabase(const ConnectionString& where, const Credentials& credentials, int pageSize)
{
    return withConnection(
        where, credentials,
        QStringLiteral("De database %1 kan niet worden aangemaakt.").arg(where.toString()),
        [pageSize](ThrowStatusWrapper& status, IProvider* provider, IXpbBuilder* dpb,
                   const QByteArray& target) {
            // Added to the same block that already holds the user and the UTF8 connection
            // character set.
            dpb->insertInt(&status, isc_dpb_page_size, pageSize);
            dpb->insertString(&status, isc_dpb_set_db_charset, "UTF8");
            dpb->insertInt(&status, isc_dpb_sql_dialect, 3);
            IAttachment* attachment =
                provider->createDatabase(&status, target.constData(), dpb->getBufferLength(&status),
                                         dpb->getBuffer(&status));
            // The database is only being made here, so its attachment is detached at once.
            attachment->detach(&status);
        });
}

Status dropDatabase(const ConnectionString& where, const Credentials& credentials)
{
    return withConnection(
        where, credentials,
        QStringLiteral("De database %1 kan niet worden verwijderd.").arg(where.toString()),
        [](ThrowStatusWrapper& status, IProvider* provider, IXpbBuilder* dpb,
           const QByteArray& target) {
            // A database is dropped through an attachment to it, so it is attached first.
            IAttachment* attachment =
                provider->attachDatabase(&status, target.constData(), dpb->getBufferLength(&status),
                                         dpb->getBuffer(&status));
            attachment->dropDatabase(&status);
        });
}

} // namespace firebird
