/*
 * Computes a 16-byte digest with MD5's rounds but big-endian words. SFB_FaceListDigest feeds full
 * 64-byte chunks to block, then one or two padded chunks with the length, and writes the four
 * state words out. block updates that state in place, so chunks must come in order. Because of the
 * byte order a standard MD5 routine gives different results and cannot replace it.
 */
#include "faceengine/core/sfbdigest.h"

#include <cstring>

namespace
{

constexpr uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};
// Four rotations per round, repeated four times. They lie between 4 and 23, which rotl relies on:
// a count of 0 would shift by 32, which is undefined.
constexpr int kShift[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                            5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                            4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                            6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

inline uint32_t rotl(uint32_t x, int c)
{
    return (x << c) | (x >> (32 - c));
}

inline uint32_t bigEndian(const uint8_t *p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

inline void putBigEndian(uint8_t *p, uint32_t v)
{
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

void block(uint32_t state[4], const uint8_t *bytes)
{
    uint32_t M[16];
    for (int i = 0; i < 16; ++i)
        M[i] = bigEndian(bytes + 4 * i);
    uint32_t A = state[0], B = state[1], C = state[2], D = state[3];
    for (int i = 0; i < 64; ++i) {
        uint32_t F;
        int g;
        if (i < 16) {
            F = (B & C) | (~B & D);
            // Each round takes the sixteen message words in another order: round one starts at
            // word 0, round two at 1 (81 % 16), round three at 5 (101 % 16) and round four at 0.
            g = i;
        } else if (i < 32) {
            F = (D & B) | (~D & C);
            g = (5 * i + 1) % 16;
        } else if (i < 48) {
            F = B ^ C ^ D;
            g = (3 * i + 5) % 16;
        } else {
            F = C ^ (B | ~D);
            g = (7 * i) % 16;
        }
        // The old A must be added before the registers move. B is updated last, after its old
        // value has gone to C.
        F += A + kSine[i] + M[g];
        A = D;
        D = C;
        C = B;
        B += rotl(F, kShift[i]);
    }
    // Adding to the earlier state chains the chunks; plain assignment would lose what came before.
    state[0] += A;
    state[1] += B;
    state[2] += C;
    state[3] += D;
}

} // namespace

void SFB_FaceListDigest(const uint8_t *data, uint32_t size, uint8_t out[16])
{
    uint32_t state[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
    uint32_t done = 0;
    // Comparing the remainder avoids done + 64, which could wrap for sizes close to 4 GB.
    for (; size - done >= 64; done += 64)
        block(state, data + done);
    // The tail, the 0x80 byte, zeros up to 56 modulo 64 and the bit count.
    uint8_t tail[128] = {};
    const uint32_t rest = size - done;
    if (rest)
        std::memcpy(tail, data + done, rest);
    tail[rest] = 0x80;
    // The marker and the length need nine bytes. With 55 left over they just fit in one chunk;
    // with 56 a second is needed.
    const uint32_t end = rest < 56 ? 64 : 128;
    const uint64_t bits = uint64_t(size) * 8;
    // The low length word comes first, each word big-endian: for 3 bytes (24 bits) the last eight
    // bytes are 00 00 00 18 00 00 00 00.
    putBigEndian(tail + end - 8, uint32_t(bits));
    putBigEndian(tail + end - 4, uint32_t(bits >> 32));
    block(state, tail);
    if (end == 128)
        block(state, tail + 64);
    for (int i = 0; i < 4; ++i)
        putBigEndian(out + 4 * i, state[i]);
}
