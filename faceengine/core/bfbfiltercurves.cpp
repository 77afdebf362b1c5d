// The curve data of the colour filters. Identity, the constants and the ramp
// end points are fixed; the tone curves and the mode-11 remapping are our own
// looks, built once on first use.

#include <cmath>
#include <mutex>

#include "faceengine/core/bfbcolourfilter.h"

namespace
{

constexpr double kPi = 3.14159265358979323846;

struct Curves {
    uint8_t identity[256];
    uint8_t cb105[256], cr141[256], neutral[256];
    uint8_t fadedCb[256], fadedCr[256]; // 50..178 and 70..198
    uint8_t sCurve[256];                // 0..255, steeper in the middle
    uint8_t flattened[256];             // 51..204
    // Tone curves, R G B per look: warm toning, warm grey, cool, vivid, soft, golden.
    uint8_t tone[6][3][256];
    uint8_t remapCb[65536], remapCr[65536];
};

uint8_t byteOf(double v)
{
    return uint8_t(std::lround(std::fmin(255.0, std::fmax(0.0, v))));
}

// A gentle lift (or drop) of the mid-tones by amount levels, ends kept.
void lift(uint8_t *t, double amount)
{
    for (int v = 0; v < 256; ++v)
        t[v] = byteOf(v + amount * std::sin(kPi * v / 255.0));
}

// A contrast curve around the middle; amount 0 is the identity.
void contrast(uint8_t *t, double amount)
{
    for (int v = 0; v < 256; ++v)
        t[v] = byteOf(v - amount * std::sin(2 * kPi * v / 255.0));
}

void build(Curves &c)
{
    for (int v = 0; v < 256; ++v) {
        c.identity[v] = uint8_t(v);
        c.cb105[v] = 105;
        c.cr141[v] = 141;
        c.neutral[v] = 128;
        c.fadedCb[v] = byteOf(50 + v * 128.0 / 255.0);
        c.fadedCr[v] = byteOf(70 + v * 128.0 / 255.0);
        c.flattened[v] = byteOf(51 + v * 153.0 / 255.0);
    }
    contrast(c.sCurve, 14);
    const double looks[6][3] = {{10, 2, -10}, {6, 3, -6}, {-6, 0, 10}, {0, 0, 0}, {4, 4, 4}, {12, 5, -4}};
    for (int l = 0; l < 6; ++l)
        for (int ch = 0; ch < 3; ++ch)
            lift(c.tone[l][ch], looks[l][ch]);
    for (int ch = 0; ch < 3; ++ch)
        contrast(c.tone[3][ch], 10); // the vivid look adds contrast to each channel
    // A cross-processed look: chroma pulled along one line through the
    // neutral point, (128, 128) to (127, 127), (0, 0) to (73, 166),
    // (255, 255) to (181, 88).
    for (int cb = 0; cb < 256; ++cb)
        for (int cr = 0; cr < 256; ++cr) {
            const double sum = (cb + cr) / 510.0;
            c.remapCb[cb * 256 + cr] = byteOf(73 + 108 * sum);
            c.remapCr[cb * 256 + cr] = byteOf(166 - 78 * sum);
        }
}

const Curves &curves()
{
    static std::once_flag once;
    static Curves *c = nullptr;
    std::call_once(once, [] {
        static Curves storage;
        build(storage);
        c = &storage;
    });
    return *c;
}

} // namespace

BFBFilterCurves BFB_FilterCurves(uint32_t mode)
{
    const Curves &c = curves();
    const uint8_t *id = c.identity;
    BFBFilterCurves f{id, id, id, id, id, id, nullptr, nullptr};
    auto tone = [&](int look) {
        f.r = c.tone[look][0];
        f.g = c.tone[look][1];
        f.b = c.tone[look][2];
    };
    switch (mode) {
    case 2:
        tone(0);
        break;
    case 3:
        f.cb = c.cb105;
        f.cr = c.cr141;
        break;
    case 4:
        f.cb = f.cr = c.neutral;
        break;
    case 5:
        f.cb = f.cr = c.neutral;
        tone(1);
        break;
    case 6:
        f.cb = c.fadedCb;
        f.cr = c.fadedCr;
        break;
    case 7:
        tone(2);
        break;
    case 8:
        f.cb = f.cr = c.sCurve;
        tone(3);
        break;
    case 9:
        f.cb = f.cr = c.flattened;
        tone(4);
        break;
    case 10:
        tone(5);
        break;
    case 11:
        f.remapCb = c.remapCb;
        f.remapCr = c.remapCr;
        break;
    default:
        break; // 0: only the round trip through RGB
    }
    return f;
}
