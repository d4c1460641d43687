#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

// The compound document container that holds an .xls workbook's streams, through libgsf.
namespace compoundfile {

// Whether the bytes begin with the compound document signature.
bool hasSignature(const QByteArray& file);

struct Stream
{
    QString name;
    QByteArray data;
};

// The first stream of the root storage whose name is one of `names` (in any case). None when
// the container is damaged or has no such stream; `problem` then says why, in Dutch.
std::optional<Stream> readStream(const QByteArray& file, const QStringList& names,
                                 QString* problem);

// A compound document holding one stream; none when the container library fails.
std::optional<QByteArray> writeSingleStream(const QString& name, const QByteArray& data,
                                            QString* problem);

} // namespace compoundfile
