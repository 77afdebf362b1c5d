#ifndef LUMETTA_TESTS_PLUGINS_REDEYE_REDEYECALLS_H
#define LUMETTA_TESTS_PLUGINS_REDEYE_REDEYECALLS_H

// What the red-eye tests that drive the library through its exported calls
// share: the image record of a test image, the correction of every region a
// search found, how red a pixel still is, a changed pixel for a failure's
// message, and the colours of a drawn face.

#include <QString>

#include <algorithm>
#include <cstdint>

#include "plugins/redeye/redeyeapi.h"
#include "tests/plugins/testimage.h"

namespace lumetta::test
{

// A drawn colour, in levels of 255.
struct Rgb {
    float r, g, b;
};

// The skin and the eye's white every drawn face shares.
constexpr Rgb kSkin{222, 171, 140};
constexpr Rgb kWhite{235, 232, 228};

// The library's record of a test image (BGR, 8 bits a channel).
inline RedEyeImageDesc describe(TestImage &img)
{
    RedEyeImageDesc d = {};
    d.size = sizeof d;
    d.width = img.width;
    d.height = img.height;
    d.format = RE_FORMAT_BGR24;
    d.stride = int32_t(img.stride);
    d.pixels = img.data();
    return d;
}

// Every region in `found` corrected in the image, the list emptied; returns
// how many regions there were.
inline int correctEveryRegion(const RedEyeImageDesc &d, ReListHead *found)
{
    int n = 0;
    for (const ReRegion *r = ReListNext(found, nullptr); r; r = ReListNext(found, r))
        ++n;
    ReCorrectRegions(&d, found, 0, 0, 0);
    ReListEmpty(found);
    return n;
}

// How far red stands above green and blue, in levels.
inline float redLead(const TestImage &img, int x, int y)
{
    return 255 * (img.get(x, y, 0) - std::max(img.get(x, y, 1), img.get(x, y, 2)));
}

// A pixel for a failure's message: where it is, and its colour before and
// after the correction.
inline QString pixelChange(const TestImage &before, const TestImage &after, int x, int y)
{
    return QStringLiteral("%1,%2 was %3,%4,%5 is %6,%7,%8")
        .arg(x)
        .arg(y)
        .arg(255 * before.get(x, y, 0))
        .arg(255 * before.get(x, y, 1))
        .arg(255 * before.get(x, y, 2))
        .arg(255 * after.get(x, y, 0))
        .arg(255 * after.get(x, y, 1))
        .arg(255 * after.get(x, y, 2));
}

} // namespace lumetta::test

#endif
