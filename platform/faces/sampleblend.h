#pragma once

#include <cstdint>

// The two ways face retouching moves a sample between what it was and what a
// pass made of it, written once so that a step run on its own and the same
// step inside a merged pass round alike. In 16-bit unsigned steps without
// branches, so that loops over whole rows vectorise; a sample equal to what
// it was stays as it is.
struct SampleBlend {
    // `was` moved toward `now` by weight / 255 (0..255) of the way, to the
    // nearest level: weight 255 gives `now`, 0 gives `was`.
    static uint8_t toward(uint8_t was, uint8_t now, int weight)
    {
        const bool up = was < now;
        const uint8_t span = up ? uint8_t(now - was) : uint8_t(was - now);
        // n / 255 as n * 257 >> 16 (n + 128 in place of n + 127 then), exact
        // for every n below 65536.
        const uint16_t n = uint16_t(uint16_t(span) * uint16_t(weight) + 128u);
        const uint8_t q = uint8_t((uint32_t(n) * 257u) >> 16);
        return up ? uint8_t(was + q) : uint8_t(was - q);
    }
    // The change from `was` to `now` scaled by keep / 256 (0..256), halves
    // rounded away from `was`: 256 gives `now`.
    static uint8_t scaled(uint8_t was, uint8_t now, int keep)
    {
        const bool up = was < now;
        const uint8_t span = up ? uint8_t(now - was) : uint8_t(was - now);
        const uint8_t q = uint8_t(uint16_t(uint16_t(span) * uint16_t(keep) + 128u) >> 8);
        return up ? uint8_t(was + q) : uint8_t(was - q);
    }

    // The same over rows of n samples that do not overlap, in loops the
    // compiler can vectorise (nothing they write can change what they read).
    // now[i] = scaled(was[i], now[i], keep)
    static void scaledRow(uint8_t *__restrict now, const uint8_t *__restrict was, int keep, int n)
    {
        for (int i = 0; i < n; ++i)
            now[i] = scaled(was[i], now[i], keep);
    }
    // now[i] = toward(was[i], now[i], weight[i])
    static void backRow(uint8_t *__restrict now, const uint8_t *__restrict was,
                        const uint8_t *__restrict weight, int n)
    {
        for (int i = 0; i < n; ++i)
            now[i] = toward(was[i], now[i], weight[i]);
    }
    // under[i] = toward(under[i], over[i], weight[i])
    static void overRow(uint8_t *__restrict under, const uint8_t *__restrict over,
                        const uint8_t *__restrict weight, int n)
    {
        for (int i = 0; i < n; ++i)
            under[i] = toward(under[i], over[i], weight[i]);
    }
};
