#include "core/FirebirdApi.h"

#include <QDeadlineTimer>
#include <firebird/Interface.h>
#include <iberror.h>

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
        job(status, provider, dpb, where.toString().toLocal8Bit());
    } catch (const FbException& e) {
        result = UserError::text(failure, statusText(util, e.getStatus()));
    }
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
            dpb->insertInt(&status, isc_dpb_page_size, pageSize);
            dpb->insertString(&status, isc_dpb_set_db_charset, "UTF8");
            dpb->insertInt(&status, isc_dpb_sql_dialect, 3);
            IAttachment* attachment =
                provider->createDatabase(&status, target.constData(), dpb->getBufferLength(&status),
                                         dpb->getBuffer(&status));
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
            IAttachment* attachment =
                provider->attachDatabase(&status, target.constData(), dpb->getBufferLength(&status),
                                         dpb->getBuffer(&status));
            attachment->dropDatabase(&status);
        });
}

struct RowLock::Handles
{
    IMaster* master = nullptr;
    IProvider* provider = nullptr;
    IAttachment* attachment = nullptr;
    ITransaction* transaction = nullptr;
};

namespace {

bool hasCode(IStatus* status, ISC_STATUS code)
{
    const intptr_t* v = status->getErrors();
    while (v && v[0] != isc_arg_end) {
        if (v[0] == isc_arg_gds && v[1] == code)
            return true;
        v += v[0] == isc_arg_cstring ? 3 : 2;
    }
    return false;
}

void release(RowLock::Handles& h, bool commit)
{
    ThrowStatusWrapper status(h.master->getStatus());
    try {
        if (h.transaction) {
            if (commit)
                h.transaction->commit(&status);
            else
                h.transaction->rollback(&status);
            h.transaction = nullptr;
        }
    } catch (const FbException&) {
        // A lock whose transaction cannot end ends with its attachment below.
        if (h.transaction)
            h.transaction->release();
        h.transaction = nullptr;
    }
    try {
        if (h.attachment) {
            h.attachment->detach(&status);
            h.attachment = nullptr;
        }
    } catch (const FbException&) {
        if (h.attachment)
            h.attachment->release();
        h.attachment = nullptr;
    }
    if (h.provider)
        h.provider->release();
    h.provider = nullptr;
    status.dispose();
}

} // namespace

RowLock::RowLock(std::unique_ptr<Handles> handles) : m_handles(std::move(handles)) {}

RowLock::~RowLock()
{
    if (m_handles)
        release(*m_handles, true);
}

Result<std::unique_ptr<RowLock>> RowLock::take(const ConnectionString& where,
                                               const Credentials& credentials,
                                               const QString& updateStatement, int waitSeconds)
{
    auto h = std::make_unique<Handles>();
    h->master = fb_get_master_interface();
    IUtil* util = h->master->getUtilInterface();
    ThrowStatusWrapper status(h->master->getStatus());
    h->provider = h->master->getDispatcher();
    IXpbBuilder* dpb = nullptr;
    IXpbBuilder* tpb = nullptr;
    const QByteArray sql = updateStatement.toUtf8();
    const QByteArray target = where.toString().toLocal8Bit();
    const QDeadlineTimer deadline{std::chrono::seconds(waitSeconds)};
    Result<std::unique_ptr<RowLock>> result =
        UserError::text(QStringLiteral("De database kan niet worden vergrendeld."));
    try {
        dpb = connectionBuilder(util, status, where, credentials);
        h->attachment = h->provider->attachDatabase(
            &status, target.constData(), dpb->getBufferLength(&status), dpb->getBuffer(&status));
        tpb = util->getXpbBuilder(&status, IXpbBuilder::TPB, nullptr, 0);
        tpb->insertTag(&status, isc_tpb_write);
        tpb->insertTag(&status, isc_tpb_read_committed);
        tpb->insertTag(&status, isc_tpb_rec_version);
        tpb->insertTag(&status, isc_tpb_wait);
        tpb->insertInt(&status, isc_tpb_lock_timeout, std::max(1, waitSeconds));
        for (;;) {
            h->transaction = h->attachment->startTransaction(&status, tpb->getBufferLength(&status),
                                                             tpb->getBuffer(&status));
            try {
                h->attachment->execute(&status, h->transaction, 0, sql.constData(), 3, nullptr,
                                       nullptr, nullptr, nullptr);
                break;
            } catch (const FbException& e) {
                // The holder committed while this one waited: the row is free now.
                const bool conflict = hasCode(e.getStatus(), isc_update_conflict) ||
                                      hasCode(e.getStatus(), isc_deadlock);
                const bool timedOut = hasCode(e.getStatus(), isc_lock_timeout);
                ThrowStatusWrapper quiet(h->master->getStatus());
                try {
                    h->transaction->rollback(&quiet);
                } catch (const FbException&) {
                    h->transaction->release();
                }
                h->transaction = nullptr;
                quiet.dispose();
                if (timedOut || !conflict || deadline.hasExpired())
                    throw;
            }
        }
        result = std::unique_ptr<RowLock>(new RowLock(std::move(h)));
    } catch (const FbException& e) {
        const bool timedOut = hasCode(e.getStatus(), isc_lock_timeout) ||
                              hasCode(e.getStatus(), isc_update_conflict) ||
                              hasCode(e.getStatus(), isc_deadlock);
        UserError error = UserError::text(
            timedOut ? QStringLiteral("Een andere werkplek houdt de database te lang bezet.")
                     : QStringLiteral("De database kan niet worden vergrendeld."),
            statusText(util, e.getStatus()));
        error.kind = timedOut ? ErrorKind::Conflict : ErrorKind::Unavailable;
        result = error;
    }
    if (dpb)
        dpb->dispose();
    if (tpb)
        tpb->dispose();
    status.dispose();
    if (h)
        release(*h, false);
    return result;
}

} // namespace firebird
