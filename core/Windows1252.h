#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

// The 8-bit code page of the files that banks and the federation read and write: Latin-1 with
// the euro sign, typographic quotes, dashes and a few letters in 0x80..0x9F.
namespace cp1252 {

// Whether the character has a byte in the code page.
bool canEncode(char32_t codePoint);
// The text with every character that has no byte (a letter from another script, an emoji, a
// combining mark that does not compose) replaced by "?", so that its length in characters is
// its length in bytes. Composed forms are taken first: "e" with a combining acute becomes "é".
QString fold(QStringView text);
// One byte per character; a character without a byte becomes "?".
QByteArray encode(QStringView text);
// Every byte to its character; the five unassigned bytes map to the control characters of the
// same number, as Windows does.
QString decode(const QByteArray& bytes);

} // namespace cp1252
