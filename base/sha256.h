/*
 * Hashes bytes that arrive in pieces of whatever size: add() compresses whole 64-byte blocks at
 * once and keeps the rest in a buffer, and hex() pads, formats the digest and resets the object
 * for the next stream. Blocks go either to the processor's SHA instructions or to portable code, a
 * choice made once at construction. Both work on the same eight-word state. An object has no
 * locking, so calls on it must not overlap.
 */
#ifndef LUMETTA_BASE_SHA256_H
#define LUMETTA_BASE_SHA256_H

// SHA-256 (FIPS 180-4) of a byte stream, for telling a plug-in library from a
// damaged copy of it. Header-only so the plug-ins may use it without linking
// anything.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <immintrin.h>
#endif

namespace lumetta::library
{

namespace detail
{

// The alignment is required by the aligned load in shaBlocks(), which takes these constants four
// at a time.
alignas(16) inline constexpr uint32_t kSha256Rounds[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

#if defined(__x86_64__) || defined(__i386__)
// The processor's SHA extensions (with the SSSE3 and SSE4.1 they build on):
// several times the portable code's speed, which a start that checks every
// plug-in library notices.
inline bool processorHasShaExtensions()
{
    unsigned a = 0, b = 0, c = 0, d = 0;
    // The bits of leaf 7 and leaf 1 are tested separately because the SHA flag alone does not
    // report SSSE3 and SSE4.1. A processor without leaf 7 makes the call return 0, which counts as
    // no support.
    if (!__get_cpuid_count(7, 0, &a, &b, &c, &d) || !(b & (1u << 29)))
        return false;
    return __get_cpuid(1, &a, &b, &c, &d) && (c & (1u << 9)) && (c & (1u << 19));
}

// The target attribute lets the compiler emit these instructions without raising the requirements
// of the whole program, so a caller must check processorHasShaExtensions() first. With `blocks` 0
// the state is only rearranged and put back.
__attribute__((target("sha,sse4.1,ssse3"))) inline void shaBlocks(uint32_t state[8], const uint8_t *data,
                                                                  size_t blocks)
{
    // Reverses the bytes within each 32-bit word, as the message words are big-endian and the
    // processor is little-endian.
    const __m128i bigEndian = _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);
    // The round instruction wants the state as a, b, e, f and c, d, g, h rather than in array
    // order. The variable names list the words from the highest lane to the lowest.
    __m128i cdab = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i *>(&state[0])), 0xB1);
    __m128i efgh = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i *>(&state[4])), 0x1B);
    __m128i abef = _mm_alignr_epi8(cdab, efgh, 8);
    __m128i cdgh = _mm_blend_epi16(efgh, cdab, 0xF0);
    for (; blocks > 0; --blocks, data += 64) {
        const __m128i abefBefore = abef, cdghBefore = cdgh;
        // w[g % 4] holds the schedule's words 4g .. 4g + 3 of the last four groups.
        __m128i w[4];
        for (int i = 0; i < 4; ++i)
            w[i] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(data + 16 * i)),
                                    bigEndian);
        for (int g = 0; g < 16; ++g) {
            // From the fifth group on, w[g % 4] still holds the group four back and is replaced by
            // the new one. For g = 4 that makes words 16 to 19 from words 0 to 15; the alignr
            // picks words 9 to 12, those seven places back.
            if (g >= 4) {
                __m128i x = _mm_sha256msg1_epu32(w[g % 4], w[(g + 1) % 4]);
                x = _mm_add_epi32(x, _mm_alignr_epi8(w[(g + 3) % 4], w[(g + 2) % 4], 4));
                w[g % 4] = _mm_sha256msg2_epu32(x, w[(g + 3) % 4]);
            }
            __m128i message = _mm_add_epi32(
                w[g % 4], _mm_load_si128(reinterpret_cast<const __m128i *>(kSha256Rounds + 4 * g)));
            // Each instruction does two rounds with the two low message words, and its result
            // takes the place of the older half. The shuffle brings down the two high words, and
            // after the second call both names fit their contents again.
            cdgh = _mm_sha256rnds2_epu32(cdgh, abef, message);
            message = _mm_shuffle_epi32(message, 0x0E);
            abef = _mm_sha256rnds2_epu32(abef, cdgh, message);
        }
        abef = _mm_add_epi32(abef, abefBefore);
        cdgh = _mm_add_epi32(cdgh, cdghBefore);
    }
    // Undoes the rearrangement from the start, so that state[0] to state[7] are a to h again, as
    // hex() and the portable code expect.
    const __m128i feba = _mm_shuffle_epi32(abef, 0x1B);
    const __m128i dchg = _mm_shuffle_epi32(cdgh, 0xB1);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(&state[0]), _mm_blend_epi16(feba, dchg, 0xF0));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(&state[4]), _mm_alignr_epi8(dchg, feba, 8));
}
#else
inline bool processorHasShaExtensions()
{
    return false;
}

// Not reached through Sha256: the check above returns false here, so blocks() takes the portable
// path.
inline void shaBlocks(uint32_t *, const uint8_t *, size_t) {}
#endif

} // namespace detail

class Sha256
{
  public:
    // `processorExtensions` false: the portable code even where the
    // processor has SHA extensions (to compare the two).
    explicit Sha256(bool processorExtensions = true) : m_hardware(processorExtensions && hardwareAvailable())
    {
        reset();
    }

    // The buffer's bytes need no clearing, as m_buffered says how many of them count.
    void reset()
    {
        static const uint32_t initial[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                            0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
        std::memcpy(m_state, initial, sizeof m_state);
        m_length = 0;
        m_buffered = 0;
    }

    // Leaves fewer than 64 bytes buffered. With 10 buffered and 150 added, 54 complete the
    // buffer's block, 64 of the remaining 96 are hashed straight from the input and 32 are kept.
    void add(const void *data, size_t size)
    {
        const auto *bytes = static_cast<const uint8_t *>(data);
        m_length += size;
        if (m_buffered > 0) {
            const size_t take = std::min(size, sizeof m_buffer - m_buffered);
            std::memcpy(m_buffer + m_buffered, bytes, take);
            m_buffered += take;
            bytes += take;
            size -= take;
            // Must return here: the code below would reset m_buffered and lose the bytes collected
            // so far.
            if (m_buffered < sizeof m_buffer)
                return;
            blocks(m_buffer, 1);
            m_buffered = 0;
        }
        blocks(bytes, size / 64);
        bytes += size / 64 * 64;
        size %= 64;
        std::memcpy(m_buffer, bytes, size);
        m_buffered = size;
    }

    // The digest as 64 lower-case hexadecimal digits; the object is reset.
    std::string hex()
    {
        // Taken before the padding, since add() counts the padding bytes into m_length too.
        const uint64_t bits = m_length * 8;
        const uint8_t one = 0x80;
        add(&one, 1);
        const uint8_t zero = 0;
        // Stops at 56 to leave eight bytes for the length. A 3-byte message gets 0x80 and 52
        // zeros; with 60 bytes buffered, the zeros first finish that block and then run on into a
        // further one.
        while (m_buffered != 56)
            add(&zero, 1);
        uint8_t length[8];
        for (int i = 0; i < 8; ++i)
            length[i] = uint8_t(bits >> (56 - 8 * i));
        // These eight bytes fill the buffer to 64, so add() compresses the last block and m_state
        // is final.
        add(length, 8);
        static const char digits[] = "0123456789abcdef";
        std::string out;
        for (uint32_t word : m_state)
            for (int shift = 28; shift >= 0; shift -= 4)
                out += digits[(word >> shift) & 0xf];
        reset();
        return out;
    }

  private:
    static bool hardwareAvailable()
    {
        // The processor is asked once per process; later objects reuse the answer.
        static const bool available = detail::processorHasShaExtensions();
        return available;
    }

    // `n` must lie between 1 and 31, as a shift by 32 is undefined.
    static uint32_t rotr(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

    void blocks(const uint8_t *p, size_t count)
    {
        if (m_hardware) {
            detail::shaBlocks(m_state, p, count);
            return;
        }
        for (; count > 0; --count, p += 64)
            block(p);
    }

    void block(const uint8_t *p)
    {

        // The portable path for one block. The sums rely on uint32_t wrapping modulo 2^32, so
        // wider types would give another digest.
        uint32_t w[64];
        for (int i = 0; i < 16; ++i)
            w[i] = uint32_t(p[4 * i]) << 24 | uint32_t(p[4 * i + 1]) << 16 | uint32_t(p[4 * i + 2]) << 8 |
                   uint32_t(p[4 * i + 3]);
        for (int i = 16; i < 64; ++i) {
            const uint32_t s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
            const uint32_t s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
            w[i] = w[i - 16] + s0 + w[i - 7] + s1;
        }
        uint32_t a = m_state[0], b = m_state[1], c = m_state[2], d = m_state[3], e = m_state[4],
                 f = m_state[5], g = m_state[6], h = m_state[7];
        for (int i = 0; i < 64; ++i) {
            const uint32_t t1 = h + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + ((e & f) ^ (~e & g)) +
                                detail::kSha256Rounds[i] + w[i];
            const uint32_t t2 = (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
            h = g;
            g = f;
            f = e;
            e = d + t1;
            d = c;
            c = b;
            b = a;
            a = t1 + t2;
        }
        m_state[0] += a;
        m_state[1] += b;
        m_state[2] += c;
        m_state[3] += d;
        m_state[4] += e;
        m_state[5] += f;
        m_state[6] += g;
        m_state[7] += h;
    }

    bool m_hardware;
    uint32_t m_state[8];
    // Bytes added since the last reset.
    uint64_t m_length;
    uint8_t m_buffer[64];
    // Valid bytes at the start of m_buffer, below 64 between calls.
    size_t m_buffered;
};

} // namespace lumetta::library

#endif
