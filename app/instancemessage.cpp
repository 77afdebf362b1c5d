/*
 * Packs a list of paths into one message and unpacks it again, handing the list over only when the
 * whole message parses.
 */
#include "app/instancemessage.h"

#include <QDataStream>
#include <QDebug>
#include <QIODevice>

namespace InstanceMessage
{

QByteArray encodePaths(const QStringList &paths)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << qint32(paths.size());
    for (const QString &path : paths)
        out << path;
    return bytes;
}

namespace
{

bool corrupt(const char *why, int size)
{
    qWarning() << "Instance message dropped (" << why << "," << size << "bytes)";
    return false;
}

} // namespace

bool decodePaths(const QByteArray &message, QStringList *paths)
{
    // Cleared first, so each failing return below leaves the caller an empty list.
    paths->clear();
    QDataStream in(message);
    // A 12-byte message has room for at most (12 - 4) / 4 = 2 paths; a higher count is refused
    // before reserve allocates for it.
    qint32 count = 0;
    in >> count;
    // Each string takes at least its 4-byte length, which bounds a sane count.
    if (in.status() != QDataStream::Ok || count < 0 || count > (message.size() - 4) / 4)
        return corrupt("bad path count", message.size());
    QStringList decoded;
    decoded.reserve(count);
    for (qint32 i = 0; i < count; ++i) {
        QString path;
        in >> path;
        if (in.status() != QDataStream::Ok)
            return corrupt("unreadable path", message.size());
        decoded.append(path);
    }
    if (!in.atEnd())
        return corrupt("bytes after the last path", message.size());
    *paths = decoded;
    return true;
}

} // namespace InstanceMessage
