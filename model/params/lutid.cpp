#include "model/params/lutid.h"

#include <QString>

#include <cstdio>
#include <cstring>

bool guidEqual(const LutId &a, const LutId &b)
{
    return std::memcmp(a.bytes, b.bytes, sizeof a.bytes) == 0;
}

QByteArray guidToHex(const LutId &id)
{
    static const char digits[] = "0123456789abcdef";
    QByteArray text(32, '0');
    for (int i = 0; i < 16; ++i) {
        text[2 * i] = digits[id.bytes[i] >> 4];
        text[2 * i + 1] = digits[id.bytes[i] & 0x0f];
    }
    return text;
}

LutId guidFromHex(const QByteArray &text)
{
    // The stored form has always been read with a formatted scan; keep its exact
    // rules (leading white space, optional sign) so old presets read the same.
    unsigned int v[16];
    const QByteArray terminated = text; // QByteArray data is always null-terminated
    const int converted = std::sscanf(terminated.constData(),
                                      "%02x%02x%02x%02x%02x%02x%02x%02x%02x%02x%02x%02x%02x%02x%02x%02x",
                                      &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9],
                                      &v[10], &v[11], &v[12], &v[13], &v[14], &v[15]);
    LutId id;
    if (converted != 16)
        return id;
    for (int i = 0; i < 16; ++i)
        id.bytes[i] = static_cast<std::uint8_t>(v[i]);
    return id;
}

LutId guidFromHex(const QString &text)
{
    return guidFromHex(text.toLatin1());
}
