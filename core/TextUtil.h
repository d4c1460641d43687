#pragma once

#include <QString>

namespace text {

// "&" "'" "\"" "<" ">" as XML entities, in that order.
QString xmlEscape(const QString& s);
// Replaces every occurrence of `what`, matched without regard to case, by `with` as given.
QString replaceIgnoreCase(const QString& s, const QString& what, const QString& with);
// Folds a text to the character set that SEPA files accept: letters without accents, digits,
// space and / - ? : ( ) . , ' +; every other character (control characters, punctuation, signs,
// letters of other scripts) becomes a space. A letter with an accent typed as two characters
// counts as one; otherwise the length stays.
QString foldToSepa(const QString& s);
// Text of a file from a bank or another program: UTF-8 when the bytes are valid UTF-8 (a
// byte-order mark dropped), otherwise Windows-1252, the 8-bit set of older bank files.
QString fromUtf8OrWindows1252(QByteArrayView bytes);
// Removes one pair of surrounding double quotes.
QString unquote(const QString& s);
// First letter upper case, the rest lower case.
QString capitalize(const QString& s);
// A menu caption without its accelerator "&".
QString stripAccelerator(const QString& caption);
int countChar(const QString& s, QChar c);
// The n-th piece (from 1) of s split at c; empty when there is none.
QString piece(const QString& s, QChar c, int n);
// Cut or padded with spaces to exactly `width` characters.
QString fixedWidth(const QString& s, int width);

} // namespace text
