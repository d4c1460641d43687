/*
 * Gives the build's version as text and as one comparable number, and reads stored version texts
 * back into that number.
 */
#include "app/ProgramVersion.h"

namespace version {

int major()
{
    return TOLVANE_VERSION_MAJOR;
}
int minor()
{
    return TOLVANE_VERSION_MINOR;
}
int release()
{
    return TOLVANE_VERSION_PATCH;
}

QString text()
{
    return QStringLiteral("%1.%2.%3").arg(major()).arg(minor()).arg(release());
}

int number()
{
    return major() * 100 + minor() * 10 + release();
}

std::optional<int> parseNumber(const QString& text)
{
    QString t = text;
    // Dots go before trimming: " 7.9.0 " becomes "790" and reads 790; "abc" gives nullopt.
    t.remove(u'.');
    t = t.trimmed();
    if (t.isEmpty())
        return 0;
    bool ok = false;
    const int n = t.toInt(&ok);
    if (!ok)
        return std::nullopt;
    return n;
}

} // namespace version
