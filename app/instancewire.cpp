/*
 * Builds the byte sequences that InstanceStream takes apart on the receiving side.
 */
#include "app/instancewire.h"

#include <QtEndian>

namespace InstanceWire
{

QByteArray checksumText(quint16 value)
{
    QByteArray digits;
    // Runs at least once, so zero still gives a digit. 261 gives digit 5, then 1 in front: "15".
    do {
        const int d = value % 256;
        digits.prepend(char(d < 10 ? d + 48 : (d + 87) % 256));
        value /= 256;
    } while (value != 0);
    return digits;
}

QByteArray handshake(const QByteArray &name, char type, quint32 instanceNumber)
{
    QByteArray bytes = name;
    bytes.append(type);
    uchar number[4];
    qToLittleEndian<quint32>(instanceNumber, number);
    bytes.append(reinterpret_cast<const char *>(number), 4);
    // The checksum is computed before it is appended, so it covers name, type and number only.
    bytes.append(checksumText(qChecksum(bytes.constData(), uint(bytes.size()))));
    return bytes;
}

QByteArray frame(const QByteArray &message)
{
    QByteArray bytes(4, Qt::Uninitialized);
    qToBigEndian<quint32>(quint32(message.size()), bytes.data());
    bytes.append(message);
    return bytes;
}

QByteArray acknowledgement()
{
    return QByteArrayLiteral("taken");
}

} // namespace InstanceWire
