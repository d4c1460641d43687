#pragma once

#include <QString>
#include <optional>

// The program's own version: 7.9.0, compared as 790.
namespace version {

int major();
int minor();
int release();
QString text(); // "7.9.0"
int number();   // major × 100 + minor × 10 + release
// A stored version text read as a number: "." removed, empty gives 0, anything else nullopt.
std::optional<int> parseNumber(const QString& text);

} // namespace version
