#pragma once

#include <QByteArray>
#include <QMetaType>

#include <cstdint>

// Sixteen bytes naming a LUT (the digest of its relative name); all zero means
// "no LUT". Byte-aligned so that it packs into the parameter block exactly.
struct LutId {
    std::uint8_t bytes[16] = {};
};
static_assert(sizeof(LutId) == 16 && alignof(LutId) == 1, "LutId is 16 plain bytes");

// The all-zero identifier.
constexpr LutId zeroGuid()
{
    return LutId{};
}

// True when all sixteen bytes are equal.
bool guidEqual(const LutId &a, const LutId &b);

// 32 lower-case hexadecimal digits in byte order, no separators.
QByteArray guidToHex(const LutId &id);

// Reads sixteen hexadecimal numbers of at most two digits each from the start of
// the text, like a formatted scan of "%02x" sixteen times. Fewer than sixteen
// give the zero identifier; characters after the sixteenth number are ignored.
LutId guidFromHex(const QByteArray &text);
LutId guidFromHex(const QString &text);

namespace lutid_detail
{
constexpr int hexDigit(char c)
{
    return (c >= '0' && c <= '9')   ? c - '0'
           : (c >= 'a' && c <= 'f') ? c - 'a' + 10
           : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                    : -1;
}
} // namespace lutid_detail

// Compile-time identifier from a 32-digit literal, for the defaults of the
// parameter table. A malformed literal fails to compile.
template <std::size_t N> constexpr LutId lutIdLiteral(const char (&hex)[N])
{
    static_assert(N == 33, "a LUT identifier literal has 32 hexadecimal digits");
    LutId id{};
    for (std::size_t i = 0; i < 16; ++i) {
        const int hi = lutid_detail::hexDigit(hex[2 * i]);
        const int lo = lutid_detail::hexDigit(hex[2 * i + 1]);
        if (hi < 0 || lo < 0)
            throw "not a hexadecimal digit"; // not a constant expression: compile error
        id.bytes[i] = static_cast<std::uint8_t>(hi * 16 + lo);
    }
    return id;
}

Q_DECLARE_METATYPE(LutId)
