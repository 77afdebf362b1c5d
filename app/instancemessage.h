#pragma once

#include <QByteArray>
#include <QStringList>

// The hand-off message a second start sends to the running instance: a Qt data
// stream (big-endian) of the number of paths (32-bit) and each path as a Qt string.
namespace InstanceMessage
{

QByteArray encodePaths(const QStringList &paths);

// Strict: a short, malformed or over-long message gives false and an empty list,
// so a corrupt message is never half applied.
bool decodePaths(const QByteArray &message, QStringList *paths);

} // namespace InstanceMessage
