#pragma once

#include "core/Result.h"

#include <QList>
#include <QString>

// A Windows-style INI file: [sections] of key=value lines. Sections and keys are found without
// regard to case, backslashes are plain characters, and writing keeps every other line, the
// order of the keys and the file's line ends as they were.
class IniFile
{
public:
    IniFile() = default;
    explicit IniFile(QString path) : m_path(std::move(path)) {}

    // Reads the file; a missing file reads as empty (and is reported).
    Status load();
    Status save() const;
    bool exists() const;
    const QString& path() const { return m_path; }

    QString value(const QString& section, const QString& key, const QString& fallback = {}) const;
    bool contains(const QString& section, const QString& key) const;
    void setValue(const QString& section, const QString& key, const QString& value);
    QStringList keys(const QString& section) const;

    QString toText() const;
    void fromText(const QString& text);

private:
    struct Line
    {
        QString raw;     // the line as read (comments, blank lines)
        QString section; // for a section header
        QString key;     // for a key line
        QString value;
    };
    int sectionLine(const QString& section) const;
    int keyLine(const QString& section, const QString& key) const;

    QString m_path;
    QList<Line> m_lines;
    bool m_crlf = false;
};
