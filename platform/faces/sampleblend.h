#pragma once

#include <cstdint>

// The two ways face retouching moves a sample between what it was and what a
// pass made of it, written once so that a step run on its own and the same
// step inside a merged pass round alike. Without branches, so that loops over
// whole rows vectorise; a sample equal to what it was stays as it is.
struct SampleBlend {
    // `was` moved toward `now` by weight / 255 (0..255) of the way, halves
    // rounded away from `was`: weight 255 gives `now`, 0 gives `was`.
    static uint8_t toward(uint8_t was, uint8_t now, int weight)
    {
        const int d = int(now) - int(was), sign = d >> 31;
        // n / 255 as (n + 1) * 257 >> 16, exact for every n below 65536.
        const int q = ((((d ^ sign) - sign) * weight + 127 + 1) * 257) >> 16;
        return uint8_t(int(was) + ((q ^ sign) - sign));
    }
    // The change from `was` to `now` scaled by keep / 256 (0..256), halves
    // rounded away from `was`: 256 gives `now`.
    static uint8_t scaled(uint8_t was, uint8_t now, int keep)
    {
        const int d = int(now) - int(was), sign = d >> 31;
        const int q = (((d ^ sign) - sign) * keep + 128) >> 8;
        return uint8_t(int(was) + ((q ^ sign) - sign));
    }
};
