#pragma once

#include <QtGlobal>
#include <optional>

// Rounding of scaled decimals: a value is `units` / 10^scale. Money has its own half-to-even
// rounding; these serve the other decimals (percentages, depreciation terms).
namespace rounding {

qint64 halfEven(qint64 units, int fromScale, int toScale);
qint64 truncate(qint64 units, int fromScale, int toScale);
// Truncates toward zero; when that changed the value, adds one step (also for negatives).
qint64 up(qint64 units, int fromScale, int toScale);
// a to the power n for n in 0..30; nullopt on overflow; 0 for any other n.
std::optional<qint64> power(qint64 a, int n);

} // namespace rounding
