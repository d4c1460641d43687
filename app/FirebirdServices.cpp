#include "app/FirebirdServices.h"

#include <QFile>
#include <QStringList>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <firebird/Interface.h>
#include <iberror.h>
#include <mutex>
#include <vector>

using namespace Firebird;

namespace fbservices {

namespace {

// A service thread of the embedded engine may still be winding down after it reported its end;
// if the process exits under it, the engine crashes. Shutting the client down at exit waits
// for it.
void shutdownClientAtExit()
{
    static std::once_flag once;
    std::call_once(once, [] { std::atexit([] { fb_shutdown(0, fb_shutrsn_app_stopped); }); });
}

QString serviceManager(const ConnectionString& database)
{
    if (!database.isServer())
        return QStringLiteral("service_mgr");
    return database.host +
           (database.port > 0 ? QStringLiteral("/%1").arg(database.port) : QString()) +
           QStringLiteral(":service_mgr");
}

Failure describe(IUtil* util, IStatus* status)
{
    Failure f;
    char buffer[2048];
    util->formatStatus(buffer, sizeof(buffer), status);
    // The server's lines, the later ones marked with "-", as one sentence.
    QStringList lines;
    for (QString line : QString::fromLocal8Bit(buffer).split(u'\n', Qt::SkipEmptyParts)) {
        line = line.trimmed();
        if (line.startsWith(u'-'))
            line.remove(0, 1);
        if (!line.isEmpty())
            lines << line;
    }
    f.serverText = lines.join(QStringLiteral("; "));
    const intptr_t* v = status->getErrors();
    while (v && v[0] != isc_arg_end) {
        if (v[0] == isc_arg_gds) {
            switch (v[1]) {
            case isc_gbak_db_in_use:
            case isc_already_opened:
            case isc_obj_in_use:
            case isc_lock_timeout:
                f.inUse = true;
                break;
            default:
                break;
            }
        }
        v += v[0] == isc_arg_cstring ? 3 : 2;
    }
    return f;
}

unsigned readLength(const unsigned char*& p, int bytes)
{
    unsigned value = 0;
    for (int i = 0; i < bytes; ++i)
        value |= static_cast<unsigned>(p[i]) << (8 * i);
    p += bytes;
    return value;
}

// The send block of one query: a poll timeout of one second and, when the service asked for
// input, the next piece of the backup file.
std::vector<unsigned char> sendBlock(const QByteArray& input, bool withInput)
{
    std::vector<unsigned char> send = {isc_info_svc_timeout, 4, 0, 1, 0, 0, 0};
    if (withInput) {
        const auto n = static_cast<unsigned>(input.size());
        send.push_back(isc_info_svc_line);
        send.push_back(static_cast<unsigned char>(n & 0xff));
        send.push_back(static_cast<unsigned char>(n >> 8));
        send.insert(send.end(), input.begin(), input.end());
    }
    send.push_back(isc_info_end);
    return send;
}

// An answer that does not add up must not pass for a finished service.
void malformed(QString& error)
{
    error = QStringLiteral("Onverwacht antwoord van de databaseserver.");
}

// Runs one started service to its end: writes what it sends (backup) into `file`, feeds it
// `file` when it asks (restore). The service always runs to its end, so a failing disk never
// leaves it waiting; the first file error is reported afterwards.
void pump(IService* service, ThrowStatusWrapper& status, QFile& file, bool backup,
          QString& localError)
{
    const std::vector<unsigned char> items =
        backup ? std::vector<unsigned char>{isc_info_svc_to_eof}
               : std::vector<unsigned char>{isc_info_svc_line, isc_info_svc_stdin};
    std::vector<unsigned char> response(32768);
    // One input piece must fit a two-byte length together with the rest of the send block.
    constexpr unsigned maxPiece = 32000;
    unsigned requested = 0;
    for (;;) {
        QByteArray input;
        if (requested > 0) {
            input = file.read(std::min(requested, maxPiece));
            // An unreadable file ends the input; the service then reports the backup as cut off.
            if (input.isNull() && file.error() != QFileDevice::NoError && localError.isEmpty())
                localError = file.errorString();
        }
        const std::vector<unsigned char> send = sendBlock(input, requested > 0);
        service->query(&status, static_cast<unsigned>(send.size()), send.data(),
                       static_cast<unsigned>(items.size()), items.data(),
                       static_cast<unsigned>(response.size()), response.data());
        requested = 0;
        bool more = false;
        const unsigned char* p = response.data();
        const unsigned char* const end = p + response.size();
        while (p < end && *p != isc_info_end) {
            const unsigned char tag = *p++;
            switch (tag) {
            case isc_info_svc_to_eof:
            case isc_info_svc_line: {
                if (end - p < 2)
                    return malformed(localError);
                const unsigned length = readLength(p, 2);
                if (length > static_cast<unsigned>(end - p))
                    return malformed(localError);
                if (tag == isc_info_svc_to_eof && length > 0 && localError.isEmpty() &&
                    file.write(reinterpret_cast<const char*>(p), length) != length)
                    localError = file.errorString();
                p += length;
                if (length > 0)
                    more = true;
                break;
            }
            case isc_info_svc_stdin:
                if (end - p < 4)
                    return malformed(localError);
                requested = readLength(p, 4);
                if (requested > 0)
                    more = true;
                break;
            case isc_info_truncated:
            case isc_info_svc_timeout:
            case isc_info_data_not_ready:
                more = true;
                break;
            default:
                // Nothing else was asked for; stop reading rather than misread the rest.
                p = end;
                break;
            }
        }
        if (!more)
            return;
    }
}

std::optional<Failure> run(const ConnectionString& database, const Credentials& credentials,
                           QFile& file, bool backup, bool replace)
{
    shutdownClientAtExit();
    IMaster* master = fb_get_master_interface();
    IUtil* util = master->getUtilInterface();
    ThrowStatusWrapper status(master->getStatus());
    IProvider* provider = master->getDispatcher();
    IXpbBuilder* attach = nullptr;
    IXpbBuilder* start = nullptr;
    IService* service = nullptr;
    std::optional<Failure> failure;
    QString localError;
    try {
        attach = util->getXpbBuilder(&status, IXpbBuilder::SPB_ATTACH, nullptr, 0);
        // An embedded engine needs no account; a server gets the configured one.
        if (database.isServer()) {
            attach->insertString(&status, isc_spb_user_name, credentials.user.toUtf8().constData());
            attach->insertString(&status, isc_spb_password,
                                 credentials.password.toUtf8().constData());
        }
        const QByteArray manager = serviceManager(database).toLocal8Bit();
        service = provider->attachServiceManager(&status, manager.constData(),
                                                 attach->getBufferLength(&status),
                                                 attach->getBuffer(&status));
        start = util->getXpbBuilder(&status, IXpbBuilder::SPB_START, nullptr, 0);
        start->insertTag(&status, backup ? isc_action_svc_backup : isc_action_svc_restore);
        start->insertString(&status, isc_spb_dbname, database.path.toLocal8Bit().constData());
        start->insertString(&status, isc_spb_bkp_file, backup ? "stdout" : "stdin");
        if (!backup) {
            start->insertInt(&status, isc_spb_options,
                             replace ? isc_spb_res_replace : isc_spb_res_create);
            start->insertInt(&status, isc_spb_res_buffers, 3000);
        }
        service->start(&status, start->getBufferLength(&status), start->getBuffer(&status));
        pump(service, status, file, backup, localError);
    } catch (const FbException& e) {
        failure = describe(util, e.getStatus());
    }
    if (service) {
        try {
            service->detach(&status);
        } catch (const FbException&) {
            service->release();
        }
    }
    if (start)
        start->dispose();
    if (attach)
        attach->dispose();
    provider->release();
    status.dispose();
    if (!failure && !localError.isEmpty())
        failure = Failure{false, localError};
    return failure;
}

} // namespace

std::optional<Failure> backup(const ConnectionString& database, const Credentials& credentials,
                              const QString& target)
{
    QFile file(target);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return Failure{false, file.errorString()};
    // The members' personal data: readable by the owner and his group, like the database.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                        QFileDevice::WriteGroup);
    auto failure = run(database, credentials, file, true, false);
    if (!file.flush() && !failure)
        failure = Failure{false, file.errorString()};
    file.close();
    return failure;
}

std::optional<Failure> restore(const QString& source, const ConnectionString& database,
                               const Credentials& credentials, bool replace)
{
    QFile file(source);
    if (!file.open(QIODevice::ReadOnly))
        return Failure{false, file.errorString()};
    return run(database, credentials, file, false, replace);
}

namespace {

// Other user attachments of the database `attachment` is attached to (not the engine's own).
qint64 otherAttachments(ThrowStatusWrapper& status, IAttachment* attachment)
{
    static const char sql[] = "select count(*) from mon$attachments "
                              "where mon$attachment_id <> current_connection "
                              "and mon$system_flag = 0";
    ITransaction* transaction = attachment->startTransaction(&status, 0, nullptr);
    IStatement* statement = nullptr;
    IResultSet* cursor = nullptr;
    IMessageMetadata* metadata = nullptr;
    qint64 count = 0;
    try {
        statement = attachment->prepare(&status, transaction, 0, sql, 3,
                                        IStatement::PREPARE_PREFETCH_METADATA);
        metadata = statement->getOutputMetadata(&status);
        std::vector<unsigned char> row(metadata->getMessageLength(&status));
        cursor = statement->openCursor(&status, transaction, nullptr, nullptr, metadata, 0);
        if (cursor->fetchNext(&status, row.data()) == IStatus::RESULT_OK) {
            const unsigned offset = metadata->getOffset(&status, 0);
            if (metadata->getType(&status, 0) == SQL_INT64) {
                qint64 value = 0;
                std::memcpy(&value, row.data() + offset, sizeof(value));
                count = value;
            } else {
                ISC_LONG value = 0;
                std::memcpy(&value, row.data() + offset, sizeof(value));
                count = value;
            }
        }
        cursor->close(&status);
        cursor = nullptr;
        statement->free(&status);
        statement = nullptr;
        metadata->release();
        metadata = nullptr;
        transaction->commit(&status);
        transaction = nullptr;
    } catch (...) {
        if (cursor)
            cursor->release();
        if (statement)
            statement->release();
        if (metadata)
            metadata->release();
        if (transaction)
            transaction->release();
        throw;
    }
    return count;
}

} // namespace

std::optional<Failure> replaceFile(const QString& restored, const QString& live)
{
    shutdownClientAtExit();
    IMaster* master = fb_get_master_interface();
    IUtil* util = master->getUtilInterface();
    ThrowStatusWrapper status(master->getStatus());
    IProvider* provider = master->getDispatcher();
    IXpbBuilder* dpb = nullptr;
    IAttachment* attachment = nullptr;
    std::optional<Failure> failure;
    if (QFile::exists(live)) {
        try {
            dpb = util->getXpbBuilder(&status, IXpbBuilder::DPB, nullptr, 0);
            const QByteArray path = live.toLocal8Bit();
            attachment = provider->attachDatabase(
                &status, path.constData(), dpb->getBufferLength(&status), dpb->getBuffer(&status));
            if (otherAttachments(status, attachment) > 0)
                failure = Failure{true, QStringLiteral("%1 is in use").arg(live)};
        } catch (const FbException& e) {
            const Failure f = describe(util, e.getStatus());
            if (f.inUse)
                failure = f;
        }
    }
    if (!failure) {
        // rename() swaps the file in one step: whoever opens the path next finds either the
        // old database or the new one, never a half-written file.
        const QByteArray from = restored.toLocal8Bit();
        const QByteArray to = live.toLocal8Bit();
        if (std::rename(from.constData(), to.constData()) != 0)
            failure = Failure{false, QString::fromLocal8Bit(std::strerror(errno))};
    }
    if (attachment) {
        try {
            attachment->detach(&status);
        } catch (const FbException&) {
            attachment->release();
        }
    }
    if (dpb)
        dpb->dispose();
    provider->release();
    status.dispose();
    return failure;
}

} // namespace fbservices
