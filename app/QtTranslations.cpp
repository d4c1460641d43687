/*
 * Installs Qt's Dutch base translation once per process; later calls return true without loading
 * again.
 */
#include "app/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

bool installDutchQtTranslations()
{
    static QTranslator* installed = nullptr;
    if (installed)
        return true;
    // Parented to the application so it lives as long as the application does; deleted at once
    // when loading or installing fails.
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(QStringLiteral("qtbase_nl"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return false;
    }
    installed = translator;
    return true;
}
