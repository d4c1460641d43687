/*
 * Finds help pages on disk under the help folder: a context page when its file exists, else the
 * contents page, else empty text for the caller to test.
 */
#include "app/HelpTopics.h"

#include "app/InstallationFolders.h"

#include <QFileInfo>

namespace helptopics {

QString contents()
{
    const QString page = folders::helpFolder() + QStringLiteral("index.html");
    return QFileInfo::exists(page) ? page : QString();
}

QString pageFor(int context)
{
    // Context 468 looks for "468.html"; zero, a negative number or a missing file falls back to
    // contents().
    if (context > 0) {
        const QString page =
            folders::helpFolder() + QString::number(context) + QStringLiteral(".html");
        if (QFileInfo::exists(page))
            return page;
    }
    return contents();
}

} // namespace helptopics
