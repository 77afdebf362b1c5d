/*
 * Turns the shared instance record into 24 bytes and back; it takes no lock itself, so callers
 * hold the block's lock across check, read and write.
 */
#include "app/instanceblock.h"

#include <QtEndian>

#include <cstring>

namespace
{

quint16 headChecksum(const uchar *bytes)
{
    return qChecksum(reinterpret_cast<const char *>(bytes), 16);
}

} // namespace

InstanceBlock InstanceBlock::read(const void *data)
{
    const auto *bytes = static_cast<const uchar *>(data);
    InstanceBlock block;
    block.primary = bytes[0] != 0;
    block.secondaryCount = qFromLittleEndian<quint32>(bytes + 4);
    block.primaryPid = qFromLittleEndian<qint64>(bytes + 8);
    return block;
}

bool InstanceBlock::consistent(const void *data)
{
    const auto *bytes = static_cast<const uchar *>(data);
    // Freshly zeroed memory fails this test, because the CRC of sixteen zero bytes is not zero.
    return qFromLittleEndian<quint16>(bytes + 16) == headChecksum(bytes);
}

void InstanceBlock::write(void *data) const
{
    uchar bytes[kSize];
    std::memset(bytes, 0, sizeof bytes);
    bytes[0] = primary ? 1 : 0;
    qToLittleEndian<quint32>(secondaryCount, bytes + 4);
    qToLittleEndian<qint64>(primaryPid, bytes + 8);
    // Comes after the fields, since the checksum covers them.
    qToLittleEndian<quint16>(headChecksum(bytes), bytes + 16);
    std::memcpy(data, bytes, sizeof bytes);
}
