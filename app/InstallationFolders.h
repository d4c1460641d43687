#pragma once

#include <QString>

// The folders of an installation. The installation folder holds bin/, script/ and help/; the
// data root holds the exchange folders.
namespace folders {

// The folder of the running program, with a trailing separator.
QString programFolder();
// The program folder cut just before its first "bin/" (found without regard to case); without
// one, the program folder itself. No trailing separator.
QString installationFolder(const QString& programFolder = folders::programFolder());
// DatabaseMap cut just before its first "/data" (without regard to case); else DatabaseMap.
QString dataRoot(const QString& databaseMap);
QString scriptFolder(); // installation folder + "/script/"
QString helpFolder();   // installation folder + "/help/"

// For tests and the command-line tool: take scripts and help from another installation.
void setInstallationFolder(const QString& folder);

} // namespace folders
