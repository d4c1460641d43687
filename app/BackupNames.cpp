#include "app/BackupNames.h"

#include <QRegularExpression>
#include <QSet>
#include <algorithm>

namespace backupnames {

bool isRecognised(const QString& fileName)
{
    // The folder is listed with "*.fbk", which matches the extension in any case.
    static const QRegularExpression shape(QStringLiteral("^Tolvane[0-9]{11}\\.[Ff][Bb][Kk]$"));
    return fileName.size() == 22 && shape.match(fileName).hasMatch();
}

QStringList recognised(const QStringList& fileNames)
{
    QStringList out;
    for (const QString& name : fileNames)
        if (isRecognised(name))
            out << name;
    std::sort(out.begin(), out.end());
    out.removeDuplicates();
    return out;
}

Next next(const QStringList& fileNames, const QDate& today, bool rotate)
{
    const QStringList existing = recognised(fileNames);
    const QString todayText = today.toString(QStringLiteral("yyyyMMdd"));
    Next result;
    const QString extension = existing.isEmpty()
                                  ? QStringLiteral(".fbk")
                                  : existing.last().mid(existing.last().lastIndexOf(u'.'));
    // The next number of today after the highest one there is; past 999 the lowest number of
    // today that is free. A name of another day (a later one too) never blocks today's.
    QSet<int> taken;
    int highest = 0;
    for (const QString& name : existing) {
        if (name.mid(7, 8) != todayText)
            continue;
        const int n = name.mid(15, 3).toInt();
        taken.insert(n);
        highest = std::max(highest, n);
    }
    int sequence = highest + 1;
    if (sequence > 999) {
        sequence = 0;
        for (int n = 1; n <= 999 && sequence == 0; ++n)
            if (!taken.contains(n))
                sequence = n;
    }
    if (sequence == 0)
        return result; // every name of today is taken
    result.fileName = QStringLiteral("Tolvane") + todayText +
                      QStringLiteral("%1").arg(sequence, 3, 10, QLatin1Char('0')) + extension;
    if (!rotate)
        return result;
    // Keep the newest `kept` recognised backups, counting the new one when it is recognised.
    const bool adds = isRecognised(result.fileName) && !existing.contains(result.fileName);
    const qsizetype excess = existing.size() + (adds ? 1 : 0) - kept;
    for (qsizetype i = 0; i < excess && i < existing.size(); ++i)
        if (existing.at(i) != result.fileName)
            result.remove << existing.at(i);
    return result;
}

} // namespace backupnames
