/*
 * Moves a scaled decimal between scales: raising the scale multiplies by a power of ten, and
 * lowering it divides under one of three rounding rules.
 */
#include "core/Rounding.h"

#include "core/Money.h"

namespace rounding {

namespace {
qint64 pow10(int n)
{
    qint64 p = 1;
    for (int i = 0; i < n; ++i)
        p *= 10;
    return p;
}
} // namespace

qint64 halfEven(qint64 units, int fromScale, int toScale)
{
    if (toScale >= fromScale)
        return units * pow10(toScale - fromScale);
    return money::divideHalfEven(units, pow10(fromScale - toScale));
}

qint64 truncate(qint64 units, int fromScale, int toScale)
{
    if (toScale >= fromScale)
        return units * pow10(toScale - fromScale);
    return units / pow10(fromScale - toScale);
}

qint64 up(qint64 units, int fromScale, int toScale)
{
    if (toScale >= fromScale)
        return units * pow10(toScale - fromScale);
    const qint64 t = units / pow10(fromScale - toScale);
    // Adds one whenever truncation dropped digits: up(121, 2, 1) gives 13, and up(-121, 2, 1)
    // truncates to -12 and then gives -11.
    return t * pow10(fromScale - toScale) != units ? t + 1 : t;
}

std::optional<qint64> power(qint64 a, int n)
{
    if (n < 0 || n > 30)
        return 0;
    qint64 r = 1;
    // Each step checks the multiplication for overflow: power(10, 19) exceeds qint64 and gives
    // nullopt.
    for (int i = 0; i < n; ++i)
        if (__builtin_mul_overflow(r, a, &r))
            return std::nullopt;
    return r;
}

} // namespace rounding
