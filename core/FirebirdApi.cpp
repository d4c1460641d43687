#include "core/FirebirdApi.h"

#include <firebird/Interface.h>

using namespace Firebird;

namespace firebird {

namespace {

QString statusText(IUtil* util, IStatus* status)
{
    char buffer[1024];
    util->formatStatus(buffer, sizeof(buffer), status);
    return QString::fromUtf8(buffer).replace(u'\n', u' ').trimmed();
}

IXpbBuilder* connectionBuilder(IUtil* util, ThrowStatusWrapper& status,
                               const ConnectionString& where, const Credentials& credentials)
{
    IXpbBuilder* dpb = util->getXpbBuilder(&status, IXpbBuilder::DPB, nullptr, 0);
    if (where.isServer()) {
        dpb->insertString(&status, isc_dpb_user_name, credentials.user.toUtf8().constData());
        dpb->insertString(&status, isc_dpb_password, credentials.password.toUtf8().constData());
    }
    dpb->insertString(&status, isc_dpb_lc_ctype, "UTF8");
    return dpb;
}

} // namespace

Status createDatabase(const ConnectionString& where, const Credentials& credentials, int pageSize)
{
    IMaster* master = fb_get_master_interface();
    IUtil* util = master->getUtilInterface();
    ThrowStatusWrapper status(master->getStatus());
    IProvider* provider = master->getDispatcher();
    IXpbBuilder* dpb = nullptr;
    Status result;
    try {
        dpb = connectionBuilder(util, status, where, credentials);
        dpb->insertInt(&status, isc_dpb_page_size, pageSize);
        dpb->insertString(&status, isc_dpb_set_db_charset, "UTF8");
        dpb->insertInt(&status, isc_dpb_sql_dialect, 3);
        const QByteArray target = where.toString().toLocal8Bit();
        IAttachment* attachment = provider->createDatabase(
            &status, target.constData(), dpb->getBufferLength(&status), dpb->getBuffer(&status));
        attachment->detach(&status);
    } catch (const FbException& e) {
        result = UserError::text(
            QStringLiteral("De database %1 kan niet worden aangemaakt.").arg(where.toString()),
            statusText(util, e.getStatus()));
    }
    if (dpb)
        dpb->dispose();
    provider->release();
    status.dispose();
    return result;
}

Status dropDatabase(const ConnectionString& where, const Credentials& credentials)
{
    IMaster* master = fb_get_master_interface();
    IUtil* util = master->getUtilInterface();
    ThrowStatusWrapper status(master->getStatus());
    IProvider* provider = master->getDispatcher();
    IXpbBuilder* dpb = nullptr;
    Status result;
    try {
        dpb = connectionBuilder(util, status, where, credentials);
        const QByteArray target = where.toString().toLocal8Bit();
        IAttachment* attachment = provider->attachDatabase(
            &status, target.constData(), dpb->getBufferLength(&status), dpb->getBuffer(&status));
        attachment->dropDatabase(&status);
    } catch (const FbException& e) {
        result = UserError::text(
            QStringLiteral("De database %1 kan niet worden verwijderd.").arg(where.toString()),
            statusText(util, e.getStatus()));
    }
    if (dpb)
        dpb->dispose();
    provider->release();
    status.dispose();
    return result;
}

} // namespace firebird
