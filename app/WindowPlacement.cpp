/*
 * Stores and restores window positions in an INI file. file() picks the path: one set through
 * setFile, or else a file beside the program or in the configuration folder. read turns a section
 * into optional numbers and a state, and write stores all five keys. resolve turns what was read
 * into a rectangle inside the parent, centring the window when its saved position cannot be used.
 */
#include "app/WindowPlacement.h"

#include "core/IniFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace placement {

namespace {
// Empty means the default file is used.
QString g_file;

// A missing key or text that is not a number gives nothing, so " 120 " reads as 120 and "12px"
// counts as absent.
std::optional<int> number(const IniFile& ini, const QString& section, const char* key)
{
    if (!ini.contains(section, QString::fromLatin1(key)))
        return std::nullopt;
    bool ok = false;
    const int v = ini.value(section, QString::fromLatin1(key)).trimmed().toInt(&ok);
    return ok ? std::optional<int>(v) : std::nullopt;
}
} // namespace

QString fileFor(const QString& programPath, bool programFolderWritable, const QString& configFolder)
{
    const QFileInfo program(programPath);
    // completeBaseName keeps every part before the last dot: "a.b.exe" gives "a.b.frm".
    const QString name = program.completeBaseName() + QStringLiteral(".frm");
    if (programFolderWritable)
        return program.dir().filePath(name);
    return QDir(configFolder).filePath(name);
}

QString defaultFile()
{
    const QString program = QCoreApplication::applicationFilePath();
    // Writability is checked on the program's folder, not on the file.
    const QFileInfo folder(QFileInfo(program).absolutePath());
    return fileFor(program, folder.isWritable(),
                   QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation));
}

void setFile(const QString& path)
{
    g_file = path;
}

QString file()
{
    return g_file.isEmpty() ? defaultFile() : g_file;
}

WindowState parseState(const QString& text)
{
    const QString t = text.trimmed();
    if (t.compare(QStringLiteral("Minimized"), Qt::CaseInsensitive) == 0)
        return WindowState::Minimized;
    if (t.compare(QStringLiteral("Maximized"), Qt::CaseInsensitive) == 0)
        return WindowState::Maximized;
    return WindowState::Normal;
}

QString stateText(WindowState state)
{
    switch (state) {
    case WindowState::Minimized:
        return QStringLiteral("Minimized");
    case WindowState::Maximized:
        return QStringLiteral("Maximized");
    default:
        return QStringLiteral("Normal");
    }
}

Saved read(const QString& file, const QString& section)
{
    Saved saved;
    IniFile ini(file);
    if (!ini.exists() || !ini.load())
        return saved;
    // Found only says the section has keys; each value is still read and may be absent.
    saved.found = !ini.keys(section).isEmpty();
    saved.left = number(ini, section, "left");
    saved.top = number(ini, section, "top");
    saved.width = number(ini, section, "width");
    saved.height = number(ini, section, "height");
    saved.state = parseState(ini.value(section, QStringLiteral("state")));
    return saved;
}

Status write(const QString& file, const QString& section, const QRect& rect, WindowState state)
{
    // The folder is created first, so a fresh configuration folder can receive the file.
    QDir().mkpath(QFileInfo(file).absolutePath());
    IniFile ini(file);
    if (ini.exists())
        (void)ini.load(); // an unreadable file is written anew
    const std::pair<const char*, QString> values[] = {{"left", QString::number(rect.x())},
                                                      {"top", QString::number(rect.y())},
                                                      {"width", QString::number(rect.width())},
                                                      {"height", QString::number(rect.height())},
                                                      {"state", stateText(state)}};
    // The first key that fails stops the write before anything is saved.
    for (const auto& [key, value] : values)
        if (const Status s = ini.setValue(section, QString::fromLatin1(key), value); !s)
            return s;
    return ini.save();
}

Placement resolve(const Saved& saved, const QSize& own, const QSize& parent)
{
    // A missing left or top counts as just beyond the parent, which centres the window.
    const int left = saved.left.value_or(parent.width() + 1);
    const int top = saved.top.value_or(parent.height() + 1);
    // A missing size keeps the window's own (a size beyond the parent would make it unusable).
    const int width = saved.width.value_or(own.width());
    const int height = saved.height.value_or(own.height());
    Placement p;
    p.state = saved.state;
    // A left equal to the parent's width still counts as inside.
    if (left < 0 || top < 0 || left > parent.width() || top > parent.height()) {
        // std::max keeps the corner at 0 when the window is larger than the parent.
        p.rect =
            QRect(std::max(0, (parent.width() - own.width()) / 2),
                  std::max(0, (parent.height() - own.height()) / 2), own.width(), own.height());
        return p;
    }
    // The saved width and height are used as they are, even when they reach past the parent.
    p.rect = QRect(left, top, width, height);
    return p;
}

} // namespace placement
