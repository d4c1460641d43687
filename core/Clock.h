#pragma once

#include <QDate>
#include <QDateTime>

// The one source of "today" and "now", so that tests can fix the date.
namespace Clock {
QDate today();
QDateTime now();
// Fixes the clock at a moment (tests); an invalid moment returns to the system clock.
void setFixed(const QDateTime& moment);
void reset();
} // namespace Clock
