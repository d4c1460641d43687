/*
 * Keeps an INI file as a list of parsed lines so that writing it back changes only the lines that
 * were set. fromText splits text into Line records holding the raw text plus either a section name
 * or a key and value; toText joins the raw texts again with the file's own line end. Lookups go
 * through sectionLine and keyLine, which compare without regard to case and take the first match;
 * setValue edits or inserts raw lines in place. load decodes the bytes and calls fromText, and
 * save writes toText through a QSaveFile.
 */
#include "core/IniFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

void IniFile::fromText(const QString& text)
{
    m_lines.clear();
    // One CRLF anywhere in the text makes the whole file be written back with CRLF.
    m_crlf = text.contains(QStringLiteral("\r\n"));
    QString all = text;
    all.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // Dropping one final line end keeps a file that ends in a newline from gaining an empty last
    // line; toText adds the line end back.
    if (all.endsWith(u'\n'))
        all.chop(1);
    if (all.isEmpty())
        return;
    for (const QString& raw : all.split(u'\n')) {
        Line line;
        line.raw = raw;
        const QString t = raw.trimmed();
        if (t.startsWith(u'[') && t.endsWith(u']')) {
            // A "[]" header gives an empty section name, which the lookups treat like an ordinary
            // line, so it does not end the section above it.
            line.section = t.mid(1, t.size() - 2).trimmed();
        } else if (!t.isEmpty() && !t.startsWith(u';') && !t.startsWith(u'#')) {
            // The "=" is searched in the raw line and must have at least one character before it;
            // a line without "=" keeps only its raw text and is never a key.
            const qsizetype eq = raw.indexOf(u'=');
            if (eq > 0) {
                line.key = raw.left(eq).trimmed();
                QString v = raw.mid(eq + 1).trimmed();
                // Like the Windows reader: one pair of surrounding quotes is not part of the value.
                if (v.size() >= 2 && ((v.startsWith(u'"') && v.endsWith(u'"')) ||
                                      (v.startsWith(u'\'') && v.endsWith(u'\''))))
                    v = v.mid(1, v.size() - 2);
                line.value = v;
            }
        }
        m_lines.append(line);
    }
}

QString IniFile::toText() const
{
    QStringList out;
    for (const Line& l : m_lines)
        out << l.raw;
    const QString eol = m_crlf ? QStringLiteral("\r\n") : QStringLiteral("\n");
    // Example: lines "a" and "b" read with CRLF give "a\r\nb\r\n"; no lines at all give empty
    // text.
    return out.isEmpty() ? QString() : out.join(eol) + eol;
}

bool IniFile::exists() const
{
    return QFileInfo(m_path).isFile();
}

Status IniFile::load()
{
    // Cleared first, so a missing or unreadable file leaves the object empty.
    m_lines.clear();
    QFile f(m_path);
    if (!f.exists())
        return UserError::text(QStringLiteral("Het bestand %1 bestaat niet.").arg(m_path));
    if (!f.open(QIODevice::ReadOnly))
        return UserError::text(
            QStringLiteral("Het bestand %1 kan niet worden gelezen.").arg(m_path), f.errorString());
    const QByteArray bytes = f.readAll();
    auto utf8 = QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoder is stateless and decodes the whole buffer at once; any invalid sequence switches
    // the entire file to Latin-1.
    QString text = utf8.decode(bytes);
    // Files written on older Windows installations are Latin-1.
    if (utf8.hasError())
        text = QString::fromLatin1(bytes);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    fromText(text);
    return {};
}

Status IniFile::save() const
{
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves the old file; the text is always written as UTF-8, even when it was read as
    // Latin-1.
    QSaveFile f(m_path);
    if (!f.open(QIODevice::WriteOnly))
        return UserError::text(
            QStringLiteral("Het bestand %1 kan niet worden geschreven.").arg(m_path),
            f.errorString());
    f.write(toText().toUtf8());
    if (!f.commit())
        return UserError::text(
            QStringLiteral("Het bestand %1 kan niet worden geschreven.").arg(m_path),
            f.errorString());
    return {};
}

int IniFile::sectionLine(const QString& section) const
{
    for (int i = 0; i < m_lines.size(); ++i)
        if (!m_lines[i].section.isEmpty() &&
            m_lines[i].section.compare(section, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int IniFile::keyLine(const QString& section, const QString& key) const
{
    const int start = sectionLine(section);
    if (start < 0)
        return -1;
    // Only the first section of that name is searched, so keys under a later header with the same
    // name are not found; within it the first matching key line wins.
    for (int i = start + 1; i < m_lines.size() && m_lines[i].section.isEmpty(); ++i)
        if (m_lines[i].key.compare(key, Qt::CaseInsensitive) == 0 && !m_lines[i].key.isEmpty())
            return i;
    return -1;
}

QString IniFile::value(const QString& section, const QString& key, const QString& fallback) const
{
    const int i = keyLine(section, key);
    return i < 0 ? fallback : m_lines[i].value;
}

bool IniFile::contains(const QString& section, const QString& key) const
{
    return keyLine(section, key) >= 0;
}

QStringList IniFile::keys(const QString& section) const
{
    QStringList out;
    const int start = sectionLine(section);
    if (start < 0)
        return out;
    for (int i = start + 1; i < m_lines.size() && m_lines[i].section.isEmpty(); ++i)
        if (!m_lines[i].key.isEmpty())
            out << m_lines[i].key;
    return out;
}

void IniFile::setValue(const QString& section, const QString& key, const QString& value)
{
    const int existing = keyLine(section, key);
    if (existing >= 0) {
        Line& l = m_lines[existing];
        l.value = value;
        // The raw line is rebuilt as key=value with the key spelled as stored, so its original
        // spacing, quotes and any surrounding text are lost.
        l.raw = l.key + u'=' + value;
        return;
    }
    Line line;
    line.key = key;
    line.value = value;
    line.raw = key + u'=' + value;
    int start = sectionLine(section);
    if (start < 0) {
        // A missing section is appended at the end of the file, after one blank line unless the
        // file is empty or already ends with a blank line.
        if (!m_lines.isEmpty() && !m_lines.last().raw.trimmed().isEmpty()) {
            Line blank;
            m_lines.append(blank);
        }
        Line header;
        header.section = section;
        header.raw = u'[' + section + u']';
        m_lines.append(header);
        m_lines.append(line);
        return;
    }
    // After the section's last key (before trailing blank lines and the next section).
    int insertAt = start + 1;
    // Example: [A], x=1, blank, [B] leaves insertAt at 2, so the new key goes between x=1 and the
    // blank line; comment lines count as non-blank, so a trailing comment stays above the new key.
    for (int i = start + 1; i < m_lines.size() && m_lines[i].section.isEmpty(); ++i)
        if (!m_lines[i].raw.trimmed().isEmpty())
            insertAt = i + 1;
    m_lines.insert(insertAt, line);
}
