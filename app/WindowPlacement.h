#pragma once

#include "core/Result.h"

#include <QRect>
#include <QSize>
#include <QString>
#include <optional>

// Where windows were left: an INI file with one section per window (its component name) and the
// keys left, top, width, height and state. Sizes are Qt's device-independent pixels, so a screen
// with another scale factor gets the same window.
namespace placement {

enum class WindowState { Normal, Minimized, Maximized };

struct Saved
{
    std::optional<int> left;
    std::optional<int> top;
    std::optional<int> width;
    std::optional<int> height;
    WindowState state = WindowState::Normal;
    bool found = false; // the section exists
};

struct Placement
{
    QRect rect;
    WindowState state = WindowState::Normal;
};

// The file: beside the program (its path with ".frm" for an extension) when that folder is
// writable, else in the user's configuration folder.
QString defaultFile();
QString fileFor(const QString& programPath, bool programFolderWritable,
                const QString& configFolder);
// Another file for this process (tests).
void setFile(const QString& path);
QString file();

// "Normal", "Minimized" or "Maximized" in any case; anything else is normal.
WindowState parseState(const QString& text);
QString stateText(WindowState state);

// Reads a section; a missing or unreadable file reads as nothing saved.
Saved read(const QString& file, const QString& section);
Status write(const QString& file, const QString& section, const QRect& rect, WindowState state);

// The place for a window of size `own` inside a parent of size `parent`: the saved values, but a
// window whose left or top is missing, negative or beyond the parent is centred at its own size.
Placement resolve(const Saved& saved, const QSize& own, const QSize& parent);

} // namespace placement
