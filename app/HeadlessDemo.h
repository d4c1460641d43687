#pragma once

#include "core/Result.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class Session;

// What the demonstration does without a display: each step runs a batch job of the program on
// the demonstration database and leaves its output in a folder.
namespace headlessdemo {

struct Step
{
    QString title;
    // Runs the step; gives the files it wrote (may be none) and one line to tell.
    std::function<Result<QStringList>(Session& session, const QString& outputFolder)> run;
};

// The steps in the order they run. Each area adds its own here.
QList<Step> steps();

// Writes the lines of a step's output file in the folder; gives its path.
Result<QString> writeText(const QString& folder, const QString& name, const QStringList& lines);

} // namespace headlessdemo
