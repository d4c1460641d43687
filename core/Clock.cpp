/*
 * Gives the system's current date and time unless a fixed moment has been set. One mutex guards
 * that moment for every reader and writer.
 */
#include "core/Clock.h"

#include <atomic>
#include <mutex>

namespace {
std::mutex g_lock;
QDateTime g_fixed;
} // namespace

namespace Clock {

QDateTime now()
{
    std::lock_guard guard(g_lock);
    return g_fixed.isValid() ? g_fixed : QDateTime::currentDateTime();
}

QDate today()
{
    return now().date();
}

void setFixed(const QDateTime& moment)
{
    std::lock_guard guard(g_lock);
    g_fixed = moment;
}

void reset()
{
    setFixed({});
}

} // namespace Clock
