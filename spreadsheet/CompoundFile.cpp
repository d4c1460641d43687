/*
 * Reads one named stream out of an OLE compound document held in memory, and wraps a single stream
 * into a new compound document, both through libgsf. readStream and writeSingleStream first call
 * initialise, which runs gsf_init once per process. During a read, a WarningCounter installs GLib
 * log handlers that count libgsf warnings into a thread-local counter. A non-zero count after
 * opening the container, opening the stream or reading it turns the read into a failure. GObject
 * references are held in GPtr, so each early return releases them. Failures come back as an empty
 * optional plus an optional Dutch reason text.
 */
#include "spreadsheet/CompoundFile.h"

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-memory.h>
#include <gsf/gsf-utils.h>

#include <memory>
#include <mutex>

namespace compoundfile {

namespace {

// Only its first 8 bytes are compared; the literal's terminating zero is not part of the check.
constexpr char signature[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";

// libgsf reports a damaged chain (a loop, a missing terminator) or an unreadable entry as a
// warning and carries on with what it could read. A workbook read from such a container cannot
// be trusted, so while a container is read its warnings are counted, not printed, and turn the
// read into a refusal.
thread_local int t_containerWarnings = 0;

// Has the GLogFunc signature. Domain, message and user data are ignored; only the count matters.
void countWarning(const gchar*, GLogLevelFlags, const gchar*, gpointer)
{
    ++t_containerWarnings;
}

// Scope guard. Construction resets the counter and routes warnings, criticals and messages to
// countWarning; destruction removes both handlers. The counter is thread-local, so the count read
// by any() holds only what was logged on the calling thread.
class WarningCounter
{
public:
    WarningCounter()
    {
        // Reset here so that each readStream starts from zero, whatever earlier reads on this
        // thread counted.
        t_containerWarnings = 0;
        const auto levels =
            GLogLevelFlags(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_MESSAGE);
        // The container reader logs under its own domain, the generic parts under none.
        m_own = g_log_set_handler("libgsf:msole", levels, countWarning, nullptr);
        m_generic = g_log_set_handler(nullptr, levels, countWarning, nullptr);
    }
    ~WarningCounter()
    {
        // Removes exactly the two handlers the constructor installed, using the ids it got back.
        g_log_remove_handler("libgsf:msole", m_own);
        g_log_remove_handler(nullptr, m_generic);
    }
    // Not copyable, so the handlers are removed only once.
    WarningCounter(const WarningCounter&) = delete;
    WarningCounter& operator=(const WarningCounter&) = delete;
    bool any() const { return t_containerWarnings > 0; }

private:
    guint m_own;
    guint m_generic;
};

void initialise()
{
    static std::once_flag once;
    // call_once makes concurrent first callers wait until gsf_init has finished; later calls skip
    // it.
    std::call_once(once, [] { gsf_init(); });
}

struct GObjectUnref
{
    // Accepts null, so a GPtr whose constructor call returned no object can still be destroyed.
    void operator()(gpointer p) const
    {
        if (p)
            g_object_unref(p);
    }
};
template <typename T> using GPtr = std::unique_ptr<T, GObjectUnref>;

// Takes ownership of the GError: the message is copied and the error freed, so the caller must not
// free it again. A null error gives an empty string.
QString takeError(GError* error)
{
    if (!error)
        return {};
    const QString text = QString::fromUtf8(error->message);
    g_error_free(error);
    return text;
}

} // namespace

bool hasSignature(const QByteArray& file)
{
    return file.startsWith(QByteArrayView(signature, 8));
}

std::optional<Stream> readStream(const QByteArray& file, const QStringList& names, QString* problem)
{
    initialise();
    const WarningCounter warnings;
    // Stores the reason only when the caller passed a place for it, and returns an empty result.
    auto fail = [problem](const QString& why) -> std::optional<Stream> {
        if (problem)
            *problem = why;
        return std::nullopt;
    };
    if (!hasSignature(file))
        return fail(QStringLiteral("het bestand begint niet met de kenmerkende bytes van een "
                                   "samengesteld document"));

    // With FALSE the memory input reads file's bytes in place without freeing them, so file must
    // outlive input; here both live for this call.
    GPtr<GsfInput> input(gsf_input_memory_new(reinterpret_cast<const guint8*>(file.constData()),
                                              file.size(), FALSE));
    GError* error = nullptr;
    GPtr<GsfInfile> container(gsf_infile_msole_new(input.get(), &error));
    // A container that opens but logged warnings counts as damaged too.
    if (!container || warnings.any()) {
        const QString why = takeError(error);
        return fail(QStringLiteral("de opbouw van het samengestelde document klopt niet") +
                    (why.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(why)));
    }

    const int count = gsf_infile_num_children(container.get());
    // The outer loop runs over the wanted names, so the earlier name in names wins even when the
    // other entry comes first in the container.
    for (const QString& wanted : names) {
        for (int i = 0; i < count; ++i) {
            const char* childName = gsf_infile_name_by_index(container.get(), i);
            if (!childName ||
                QString::fromUtf8(childName).compare(wanted, Qt::CaseInsensitive) != 0)
                continue;
            GPtr<GsfInput> child(gsf_infile_child_by_index(container.get(), i));
            if (!child || warnings.any())
                return fail(QStringLiteral("de stroom %1 is niet te openen").arg(wanted));
            const gsf_off_t size = gsf_input_size(child.get());
            // Every sector of a stream lies in the file, so a larger stream is a lie.
            if (size < 0 || size > file.size())
                return fail(QStringLiteral("de stroom %1 is groter dan het bestand").arg(wanted));
            Stream stream;
            stream.name = QString::fromUtf8(childName);
            // The buffer is sized first so gsf_input_read writes directly into the stream's data.
            stream.data.resize(qsizetype(size));
            if (size > 0 && !gsf_input_read(child.get(), size_t(size),
                                            reinterpret_cast<guint8*>(stream.data.data())))
                return fail(QStringLiteral("de stroom %1 is niet volledig te lezen").arg(wanted));
            // Warnings can also come while the sector chain is followed during the read, so they
            // are checked again after it.
            if (warnings.any())
                return fail(
                    QStringLiteral("de sectorketen van de stroom %1 klopt niet").arg(wanted));
            // Returns at the first match; later entries with the same name are never examined.
            return stream;
        }
    }
    return fail(QStringLiteral("het bestand bevat geen werkmap"));
}

std::optional<QByteArray> writeSingleStream(const QString& name, const QByteArray& data,
                                            QString* problem)
{
    initialise();
    auto fail = [problem](const QString& why) -> std::optional<QByteArray> {
        if (problem)
            *problem = why;
        return std::nullopt;
    };
    // Memory sink that collects the finished container. It is kept outside the inner block so it
    // outlives the container and can be read afterwards.
    GPtr<GsfOutput> sink(gsf_output_memory_new());
    {
        // The container and the stream live in an inner block, so their references are dropped
        // before the sink's bytes are taken.
        GPtr<GsfOutfile> container(gsf_outfile_msole_new(sink.get()));
        if (!container)
            return fail(QStringLiteral("het samengestelde document is niet te maken"));
        // FALSE asks for a plain stream, not a storage.
        GPtr<GsfOutput> stream(
            gsf_outfile_new_child(container.get(), name.toUtf8().constData(), FALSE));
        if (!stream)
            return fail(QStringLiteral("de stroom %1 is niet te maken").arg(name));
        // The stream is closed before the container. Because && stops at a failed write, a failed
        // stream is not closed and the function returns.
        const bool written = gsf_output_write(stream.get(), size_t(data.size()),
                                              reinterpret_cast<const guint8*>(data.constData())) &&
                             gsf_output_close(stream.get());
        if (!written || !gsf_output_close(GSF_OUTPUT(container.get())))
            return fail(QStringLiteral("het samengestelde document is niet te schrijven"));
    }
    // Closing the container normally closes its sink too.
    if (!gsf_output_is_closed(sink.get()) && !gsf_output_close(sink.get()))
        return fail(QStringLiteral("het samengestelde document is niet te schrijven"));
    // Size and bytes are taken from the closed sink. The QByteArray constructor copies them, so
    // the result stays valid after sink is released on return.
    const gsf_off_t size = gsf_output_size(sink.get());
    const guint8* bytes = gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(sink.get()));
    return QByteArray(reinterpret_cast<const char*>(bytes), qsizetype(size));
}

} // namespace compoundfile
