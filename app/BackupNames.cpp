#include "app/BackupNames.h"

#include <QRegularExpression>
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
    if (existing.isEmpty()) {
        result.fileName = QStringLiteral("Tolvane") + todayText + QStringLiteral("001.fbk");
    } else {
        const QString& newest = existing.last();
        const QString extension = newest.mid(newest.lastIndexOf(u'.'));
        const QString base = newest.left(newest.indexOf(u'.'));
        QString sequence = base.right(3);
        QString date = base.chopped(3).right(8);
        const QString prefix = base.chopped(11);
        if (date != todayText) {
            date = todayText;
            sequence = QStringLiteral("001");
        } else {
            sequence = QStringLiteral("%1").arg(sequence.toInt() + 1, 3, 10, QLatin1Char('0'));
        }
        result.fileName = prefix + date + sequence + extension;
    }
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
