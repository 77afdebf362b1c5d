#pragma once
// Synthetic landmark sets for the face-shape forest, and the rule that labels
// them. A face is laid out in units of its eye distance (eye centres at
// (-0.5, 0) and (0.5, 0), y downward) with the face kit's 62 slots:
//    0..11  jaw 0..11, from the image-left temple down past the chin
//   12..23  the two eye contours (inner corner, lids, outer corner)
//   24..28  jaw 12..16, up to the image-right temple
//   29..31  brow 17..19; 44..50 brows 20..26
//   32..43  the outer mouth contour
//   51..59  nose 27..35 (bridge 27..30, nostrils 31..35)
//   60, 61  the chin and the nose tip again
// Used by the forest's tool and by the engine's tests, so both draw the same
// faces. Standard C++ only.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace faceshape
{

// The rule a maintainer reads: a jaw that is wide for its eye distance at the
// height of the mouth asks for the stronger slimming.
constexpr double kWideJaw = 2.15; // jaw width at the mouth's height, in eye distances

struct Shape {
    double jawAtMouth = 2.0;  // jaw width at the mouth's height (jaw points 4 and 12)
    double temples = 2.2;     // width at the temples (jaw points 0 and 16)
    double cheeks = 2.15;     // width just under the eyes (jaw points 2 and 14)
    double chin = 0.7;        // width of the chin (jaw points 7 and 9)
    double chinDrop = 1.75;   // chin below the eye line
    double browRise = 0.38;   // brows above the eye line
    double noseWidth = 0.5;   // nostril to nostril
    double eyeOpening = 0.12; // lid to lid at the middle of each eye
    double eyeWidth = 0.6;    // corner to corner of each eye
    double mouthWidth = 0.95; // corner to corner
    double mouthDrop = 1.12;  // mouth corners below the eye line
};

inline bool asksForSlimming(const Shape &s)
{
    return s.jawAtMouth >= kWideJaw;
}

struct Point {
    double x, y;
};
using Layout = std::array<Point, 62>;

// The 62 slots of a face of this shape, in eye distances about the eyes' midpoint.
inline Layout layFace(const Shape &s)
{
    Layout p{};
    // Jaw 0..8 on the image's left, from the temple to the chin: heights and
    // half-widths through the shape's widths.
    const double drop = s.chinDrop;
    const double heights[9] = {0.02,        0.28 * drop,  0.52 * drop,  0.73 * drop, s.mouthDrop,
                               0.76 * drop, 0.875 * drop, 0.955 * drop, drop};
    const double mouthHalf = s.jawAtMouth / 2, chinHalf = s.chin / 2;
    const double halves[9] = {s.temples / 2,
                              (s.temples + s.cheeks) / 4,
                              s.cheeks / 2,
                              (s.cheeks / 2 + mouthHalf) / 2,
                              mouthHalf,
                              mouthHalf * 0.86 + chinHalf * 0.14,
                              mouthHalf * 0.55 + chinHalf * 0.45,
                              chinHalf,
                              0.0};
    // Jaw point 4 sits at the mouth's height only when the mouth lies between
    // jaw points 3 and 5; keep the heights rising.
    double h[9];
    for (int i = 0; i < 9; ++i)
        h[i] = i == 0 ? heights[0] : std::max(heights[i], h[i - 1] + 0.02);
    auto jaw = [&](int k) -> Point {
        const int i = k <= 8 ? k : 16 - k;
        const double x = k <= 8 ? -halves[i] : halves[i];
        return {x, h[i]};
    };
    for (int k = 0; k <= 11; ++k)
        p[size_t(k)] = jaw(k);
    for (int k = 12; k <= 16; ++k)
        p[size_t(24 + k - 12)] = jaw(k);

    // Eyes: the image-left eye 12..17, the image-right eye 18..23.
    const double half = s.eyeWidth / 2, lid = s.eyeOpening / 2, step = s.eyeWidth / 6;
    const double lx = -0.5, rx = 0.5;
    p[12] = {lx + half, 0};
    p[13] = {lx + step, lid};
    p[14] = {lx - step, lid};
    p[15] = {lx - half, 0};
    p[16] = {lx - step, -lid};
    p[17] = {lx + step, -lid};
    p[18] = {rx - half, 0};
    p[19] = {rx - step, -lid};
    p[20] = {rx + step, -lid};
    p[21] = {rx + half, 0};
    p[22] = {rx + step, lid};
    p[23] = {rx - step, lid};

    // Brows 17..21 over the left eye, 22..26 over the right, each an arch.
    const double arch[5] = {0.0, 0.07, 0.1, 0.08, 0.03};
    Point brows[10];
    for (int i = 0; i < 5; ++i) {
        const double x = -0.98 + 0.2 * i;
        brows[i] = {x, -s.browRise - arch[i]};
        brows[9 - i] = {-x, -s.browRise - arch[i]};
    }
    for (int i = 0; i < 3; ++i)
        p[size_t(29 + i)] = brows[i];
    for (int i = 3; i < 10; ++i)
        p[size_t(44 + i - 3)] = brows[i];

    // Nose: the bridge 27..30 down the middle, the nostrils 31..35 across.
    const double noseBottom = 0.82 * s.mouthDrop;
    for (int i = 0; i < 4; ++i)
        p[size_t(51 + i)] = {0.0, 0.1 + i * (noseBottom - 0.25) / 3};
    for (int i = 0; i < 5; ++i)
        p[size_t(55 + i)] = {-s.noseWidth / 2 + i * s.noseWidth / 4, noseBottom + (i == 2 ? 0.05 : 0.0)};

    // Mouth: corners 32 and 38, upper lip 33..37, lower lip 39..43 back from 38.
    const double mh = s.mouthWidth / 2, y = s.mouthDrop;
    p[32] = {-mh, y};
    p[38] = {mh, y};
    for (int i = 0; i < 5; ++i) {
        const double x = -mh + (i + 1) * s.mouthWidth / 6;
        p[size_t(33 + i)] = {x, y - 0.08 - (i == 2 ? 0.0 : 0.02)};
        p[size_t(39 + i)] = {-x, y + 0.14};
    }
    p[60] = p[8];
    p[61] = p[54];
    return p;
}

// A small deterministic generator (splitmix64) and the draws the tool and the
// tests use: the forest must come out the same on every build.
struct Random {
    uint64_t state;
    explicit Random(uint64_t seed) : state(seed) {}
    uint64_t next()
    {
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    double uniform() { return double(next() >> 11) * (1.0 / 9007199254740992.0); } // [0, 1)
    double between(double a, double b) { return a + (b - a) * uniform(); }
    // Roughly normal with the given spread (sum of four uniforms).
    double jitter(double spread)
    {
        return (uniform() + uniform() + uniform() + uniform() - 2.0) * spread * 1.7320508;
    }
    uint32_t below(uint32_t n) { return uint32_t(next() % n); }
};

// A face shape of the training set: every proportion drawn in a range that
// real faces span, the jaw at the mouth from clearly narrow to clearly wide.
inline Shape drawShape(Random &r)
{
    Shape s;
    // Half the faces near the rule's edge, where the trees need most of their nodes.
    s.jawAtMouth = r.uniform() < 0.5 ? r.between(1.6, 2.7) : r.between(kWideJaw - 0.2, kWideJaw + 0.2);
    s.cheeks = std::max(s.jawAtMouth, r.between(1.95, 2.5));
    s.temples = std::max(s.cheeks - 0.1, r.between(2.0, 2.5));
    s.chin = r.between(0.45, 0.95);
    s.chinDrop = r.between(1.55, 2.05);
    s.browRise = r.between(0.3, 0.48);
    s.noseWidth = r.between(0.4, 0.62);
    s.eyeOpening = r.between(0.06, 0.2);
    s.eyeWidth = r.between(0.5, 0.68);
    s.mouthWidth = r.between(0.75, 1.1);
    s.mouthDrop = r.between(1.0, 1.22);
    return s;
}

// Image pixels of a layout: eye distance e pixels, eyes' midpoint at (cx, cy),
// each point moved by up to `spread` eye distances the way landmark finders
// err, rounded to whole pixels.
template <typename P>
std::array<P, 62> placeFace(const Layout &l, double e, double cx, double cy, Random *r = nullptr,
                            double spread = 0.0)
{
    std::array<P, 62> out{};
    for (size_t i = 0; i < l.size(); ++i) {
        const double dx = r ? r->jitter(spread) : 0.0, dy = r ? r->jitter(spread) : 0.0;
        out[i].x = int32_t(std::lround(cx + (l[i].x + dx) * e));
        out[i].y = int32_t(std::lround(cy + (l[i].y + dy) * e));
    }
    return out;
}

// The features the forest votes on: coordinate `axis` (0 x, 1 y) of landmark
// `point` of the levelled landmarks.
struct Feature {
    uint8_t point;
    uint8_t axis;
};
constexpr int kFeatureCount = 24;
constexpr Feature kFeatureIndex[kFeatureCount] = {{48, 0}, {49, 0}, {50, 0}, {47, 0}, {51, 0}, {52, 0},
                                                  {9, 0},  {19, 0}, {24, 0}, {6, 0},  {18, 0}, {7, 0},
                                                  {58, 0}, {27, 0}, {59, 0}, {20, 0}, {11, 0}, {47, 1},
                                                  {23, 0}, {8, 0},  {2, 0},  {10, 0}, {25, 0}, {4, 0}};

// The forest's form.
constexpr int kTrees = 20;
constexpr int kForestNodes = 5428;
constexpr int kVoteScale = 4096;        // a leaf's vote when all its faces ask for slimming
constexpr int32_t kSlimmingSum = 58979; // the sum over the trees above which a face is slimmed

} // namespace faceshape
