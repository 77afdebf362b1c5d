/*
 * Hashes a command name into a number that is the same in every run.
 */
#include "model/document/undocommandid.h"

#include <QCryptographicHash>
#include <QString>
#include <QtEndian>

int undoCommandId(const QString &name)
{
    const QByteArray digest = QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Md5);
    return qFromBigEndian<qint32>(digest.constData());
}
