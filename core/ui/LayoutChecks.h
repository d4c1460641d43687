#pragma once

#include <QStringList>

class QWidget;

// Checks of a laid-out window that a user would otherwise find by looking: texts that do not fit
// their widget and accelerator letters used twice. The window tour prints them, the layout tests
// require them empty.
namespace layoutchecks {

// Labels, buttons and column headings narrower or lower than their text needs, one line each.
QStringList cutTexts(QWidget* top);
// Accelerator letters ("&Opslaan") that more than one visible text of the window uses.
QStringList doubleAccelerators(QWidget* top);
// Steps of the Tab key that go back against the reading order: to a widget above and to the left
// of the one before, or to the left on the same line. The ring is read from the widget at the top
// left; the wrap from the last widget back to it is not counted.
QStringList tabOrderJumps(QWidget* top);

} // namespace layoutchecks
