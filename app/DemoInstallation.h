#pragma once

#include "core/Result.h"

#include <QString>

// A ready-to-use installation for trying the program: its own folder with Tolvane.ini, an
// embedded database holding a sample association's details, and backup and exchange folders.
namespace demo {

struct Installation
{
    QString folder;
    QString iniPath;
    QString database;
};

// The number of generated members a new demonstration database gets.
inline constexpr int demoLeden = 250;

// Creates the installation in `folder` unless it is there already; gives its paths either way.
Result<Installation> install(const QString& folder, const QString& scriptFolder);

} // namespace demo
