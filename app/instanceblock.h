#pragma once

#include <QtGlobal>

// The 24-byte block every instance of one identity shares: whether a primary
// runs, how many secondaries have started, and the primary's process id, sealed
// by a CRC-16 (ISO 3309) over the first 16 bytes. Little-endian:
//   0 primary present (0/1), 1..3 zero, 4 secondary count (u32),
//   8 primary pid (i64, -1 for none), 16 checksum (u16), 18..23 zero.
// Every writer rewrites the checksum under the block's lock.
struct InstanceBlock {
    static constexpr int kSize = 24;

    bool primary = false;
    quint32 secondaryCount = 0;
    qint64 primaryPid = -1;

    // Reads the fields; the checksum is not looked at.
    static InstanceBlock read(const void *data);
    // True when the stored checksum matches bytes 0 to 15.
    static bool consistent(const void *data);
    // Writes all 24 bytes, checksum included.
    void write(void *data) const;
};
