#pragma once

#include "core/Database.h"
#include "members/MemberRules.h"

#include <QString>

// Member numbers as the database holds them.
namespace members {

// Whether a member with exactly this stored LIDNR exists.
bool dubbellidnummer(Database& db, const QString& lidnr);

// The next free number as plain decimal text: one above the highest numeric number (numbers
// with any other sign, and "0", do not count), skipping numbers that are taken. Empty text in
// alphanumeric mode.
QString volgendlidnummer(Database& db, Lidnummers mode);

} // namespace members
