#include "faceengine/core/bfbparams.h"

#include <cstring>

BFBParams BFB_DefaultParamsRecord()
{
    BFBParams p;
    std::memset(&p, 0, sizeof p);
    p.header.size = BFB_PARAMS_FULL_SIZE;
    p.header.flags = 3;
    return p;
}

int BFB_ParamsCarriedCount(uint32_t recordSize)
{
    switch (recordSize) {
    case 80:
    case 88: // the same six features, then 8 reserved bytes
        return 6;
    case 96: // face slimming as well, then 8 reserved bytes
        return 7;
    case BFB_PARAMS_FULL_SIZE:
        return BFB_PARAMS_FEATURE_COUNT;
    default:
        return -1;
    }
}

// s / 65536 rounded to nearest, halves away from zero.
static int32_t roundQ16(int32_t s)
{
    const int32_t t = (s + (s >> 31)) >> 15;
    return (t + 1) >> 1;
}

static uint8_t clampByte(int32_t v)
{
    return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
}

uint8_t BFB_ColourY(uint8_t r, uint8_t g, uint8_t b)
{
    // The weights add up to 65595, so no clamp is needed.
    return uint8_t((((19654 * r + 38470 * g + 7471 * b) >> 15) + 1) >> 1);
}

uint8_t BFB_ColourCb(uint8_t r, uint8_t g, uint8_t b)
{
    return clampByte(roundQ16(32768 * b - 11059 * r - 21709 * g) + 128);
}

uint8_t BFB_ColourCr(uint8_t r, uint8_t g, uint8_t b)
{
    return clampByte(roundQ16(32768 * r - 27439 * g - 5329 * b) + 128);
}
