#include "reports/KixBarcode.h"

namespace kix {

namespace {

// The characters in table order: row r (0-5) of the table holds the six characters from 6r.
// The row chooses which two of the four bars reach up, the column which two reach down.
const char kTable[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
// Two of four bars, in table order: bars 3+4, 2+4, 2+3, 1+4, 1+3, 1+2.
const bool kPairs[6][4] = {{false, false, true, true}, {false, true, false, true},
                           {false, true, true, false}, {true, false, false, true},
                           {true, false, true, false}, {true, true, false, false}};

int tableIndex(QChar c)
{
    for (int i = 0; i < 36; ++i)
        if (c == QLatin1Char(kTable[i]))
            return i;
    return -1;
}

} // namespace

QList<Bar> bars(const QString& code)
{
    QList<Bar> result;
    result.reserve(code.size() * 4);
    for (QChar c : code) {
        const int index = tableIndex(c);
        if (index < 0)
            return {};
        const bool* up = kPairs[index / 6];
        const bool* down = kPairs[index % 6];
        for (int b = 0; b < 4; ++b)
            result << (up[b] ? (down[b] ? Bar::Full : Bar::Ascender)
                             : (down[b] ? Bar::Descender : Bar::Tracker));
    }
    return result;
}

QString barLetters(const QString& code)
{
    QString letters;
    for (Bar b : bars(code))
        letters += b == Bar::Full        ? u'F'
                   : b == Bar::Ascender  ? u'A'
                   : b == Bar::Descender ? u'D'
                                         : u'T';
    return letters;
}

double width(const QString& code)
{
    const qsizetype n = bars(code).size();
    return n == 0 ? 0.0 : (n - 1) * pitch + barWidth;
}

} // namespace kix
