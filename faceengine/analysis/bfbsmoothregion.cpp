/*
 * Computes a local luma mean for each pixel of a region and the strength of the pull toward it.
 * Luma, resampled to the processing grid, feeds running sums of values and squares in two 64-row
 * rings, so the mean and variance of a square window cost four lookups each. Variance becomes a
 * deviation, the deviation a strength, and busy pixels are tried again with paired half windows.
 * The skin mask then gates or weakens the strength. Rows must be built in order and ahead of the
 * row being filtered; the borders are filled last.
 */
#include "faceengine/analysis/bfbsmoothregion.h"

#include <algorithm>
#include <cstdlib>

#include "faceengine/image/bfbpixel.h"
#include "faceengine/util/bfbmath.h"
#include "faceengine/util/bfbtables.h"

namespace
{

// Integer approximation of the square root of a variance: a table below 256, straight lines above.
// V = 400 gives (2000 >> 8) + 12 = 19, where the true root is 20.
uint32_t deviation(uint32_t V)
{
    if (V < 256)
        return (uint32_t(BFB_SqrtSeedTable[V]) + 8) >> 4;
    if (V < 1024)
        return ((5 * V) >> 8) + 12;
    if (V < 6000)
        return ((5 * V) >> 9) + 25;
    return ((5 * V) >> 10) + 49;
}

struct Window {
    uint32_t sum, squares;
};

uint32_t meanOf(Window w, int n)
{
    return w.sum >> (2 * n);
}

// Variance over 4^n pixels, (q - s * s / 4^n) / 4^n, with s split into h * 2^n and a remainder
// whose own square is dropped. For n = 2 with eight pixels of 10 and eight of 20, s = 240, q =
// 4000 and h = 60, giving (4000 - 3600) >> 4 = 25.
uint32_t varianceOf(Window w, int n)
{
    const uint32_t s = w.sum, q = w.squares;
    const uint32_t h = s >> n;
    return (q - h * h - (((s & ((1u << n) - 1)) * h) >> (n - 1))) >> (2 * n);
}

// Bytes between neighbouring luma samples; 0 marks a format the filter refuses.
int lumaStep(SFBPixelFormat f)
{
    switch (f) {
    case SFB_FORMAT_YCBCR444_PACKED:
        return 3;
    case SFB_FORMAT_YUYV:
    case SFB_FORMAT_UYVY:
    case SFB_FORMAT_YVYU:
        return 2;
    case SFB_FORMAT_YCBCR444_PLANAR:
    case SFB_FORMAT_YCBCR422_PLANAR:
    case SFB_FORMAT_NV12:
    case SFB_FORMAT_YCBCR420_PLANAR:
        return 1;
    default:
        return 0;
    }
}

bool near(const BFBRect &b, int32_t X, int32_t Y)
{
    return X >= b.x - 3 && X < b.x + b.width + 6 && Y >= b.y - 3 && Y < b.y + b.height + 6;
}

bool holds(const BFBRect &b, int32_t X, int32_t Y)
{
    return X >= b.x && X < b.x + b.width && Y >= b.y && Y < b.y + b.height;
}

} // namespace

SFBResult BFB_SmoothRegion(BFBCore *core, SFBImage *strengthMap, const BFBRect *region,
                           const BFBFaceEntry *face, int32_t variant)
{
    if (!core || !strengthMap || !region || !strengthMap->planes[0].data || !core->scratch[1].planes[0].data)
        return SFB_INVALID_ARGUMENT;
    const SFBImage &src = core->image;
    const int step = lumaStep(src.format);
    if (step == 0)
        return SFB_INVALID_ARGUMENT;
    const SFBImage &mask = core->scratch[0];
    if (!mask.planes[0].data || core->processWidth <= 0 || core->processHeight <= 0)
        return SFB_INVALID_ARGUMENT;

    const int32_t PW = core->processWidth, PH = core->processHeight;
    const uint32_t sx = core->processScaleX, sy = core->processScaleY;
    const int32_t x0 = std::max(0, region->x) & ~1, y0 = std::max(0, region->y);
    // The region is cut to the processing grid and to its own maps.
    const int32_t W = std::max(0, std::min({region->width, PW - x0, strengthMap->width})) & ~1;
    const int32_t N = std::max(0, std::min({region->height, PH - y0, strengthMap->height}));
    // A region that is empty after the cut counts as success, and the maps keep what they held.
    if (W == 0 || N == 0)
        return SFB_OK;
    // Q10 factors from processing to mask coordinates: a 160-wide mask under a 640-wide grid gives
    // 256, so X = 100 reads mask column 25.
    const uint32_t mx = uint32_t(uint64_t(mask.width) * 1024 / uint32_t(PW));
    const uint32_t my = uint32_t(uint64_t(mask.height) * 1024 / uint32_t(PH));
    const int32_t K = core->smoothingStrength[0];
    // Deviations up to about K / 128 get full strength. With K = 1280 the limit is 10, and a
    // deviation of 20 gets 1280 / 20 = 64.
    const uint32_t sigmaMin = uint32_t(BFB_RoundShift(K, 7));
    const int32_t A = core->skinCoefficients[0], B = core->skinCoefficients[1];

    SFBAllocator *al = core->allocator;
    const uint32_t ringBytes = uint32_t(size_t(W) * 64 * sizeof(uint32_t));
    auto *ringI = static_cast<uint32_t *>(al->ops->allocate(al, ringBytes));
    if (!ringI)
        return SFB_OUT_OF_MEMORY;
    auto *ringQ = static_cast<uint32_t *>(al->ops->allocate(al, ringBytes));
    if (!ringQ) {
        al->ops->free(al, ringI);
        return SFB_OUT_OF_MEMORY;
    }
    auto freeRings = [&]() {
        al->ops->free(al, ringI);
        al->ops->free(al, ringQ);
    };

    const int32_t c0 = int32_t(BFB_RoundShift64(int64_t(x0) * sx, 10)) & ~1;
    const int64_t rowBase = (int64_t(y0) * sy) >> 10;
    // In UYVY the luma is the second byte of each pair.
    const uint8_t *plane = src.planes[0].data + (src.format == SFB_FORMAT_UYVY ? 1 : 0);
    // Adds row r to the running sums by nearest-neighbour sampling. It continues from row r - 1 in
    // the ring, so rows must come in ascending order without gaps. The sums may wrap at 32 bits:
    // the unsigned differences taken in window are still exact, because the total of one window
    // fits.
    auto build = [&](int32_t r) {
        const int64_t srow = std::min<int64_t>(rowBase + ((int64_t(r) * sy) >> 10), src.height - 1);
        const uint8_t *line = plane + size_t(srow) * size_t(src.planes[0].stride);
        uint32_t *I = ringI + size_t(r & 63) * size_t(W), *Q = ringQ + size_t(r & 63) * size_t(W);
        const uint32_t *Ia = r > 0 ? ringI + size_t((r - 1) & 63) * size_t(W) : nullptr;
        const uint32_t *Qa = r > 0 ? ringQ + size_t((r - 1) & 63) * size_t(W) : nullptr;
        uint32_t s = 0, q = 0;
        for (int32_t i = 0; i < W; ++i) {
            const int64_t col = std::min<int64_t>(c0 + ((int64_t(i) * sx) >> 10), src.width - 1);
            const uint32_t v = line[size_t(col) * size_t(step)];
            s += v;
            q += v * v;
            I[i] = (Ia ? Ia[i] : 0) + s;
            Q[i] = (Qa ? Qa[i] : 0) + q;
        }
    };
    // Rows top+1..bottom, columns left+1..right of the running sums.
    auto window = [&](int32_t top, int32_t bottom, int32_t left, int32_t right) {
        const uint32_t *Ib = ringI + size_t(bottom & 63) * size_t(W),
                       *It = ringI + size_t(top & 63) * size_t(W);
        const uint32_t *Qb = ringQ + size_t(bottom & 63) * size_t(W),
                       *Qt = ringQ + size_t(top & 63) * size_t(W);
        return Window{Ib[right] - It[right] - Ib[left] + It[left],
                      Qb[right] - Qt[right] - Qb[left] + Qt[left]};
    };

    // Up to 32 rows are built ahead. At row j the ring then reaches back to j - 31, while the
    // largest window reads only j - 8 to j + 8.
    const int32_t L = std::min(N, 32);
    for (int32_t r = 0; r < L; ++r)
        build(r);
    const int a = variant ? 8 : 4;
    const int n = variant ? 4 : 3;  // main window 2^n
    const int nh = variant ? 3 : 2; // half windows 2^nh
    // A half window is a x a pixels, a quarter of the main window, so this shift turns a sum over
    // it into a mean.
    const int halfShift = 2 * nh;   // log2(a^2)
    uint8_t *strength = strengthMap->planes[0].data;
    uint8_t *means = core->scratch[1].planes[0].data;
    const size_t pitchS = size_t(strengthMap->width), pitchM = size_t(core->scratch[1].width);
    const uint8_t *maskPlane = mask.planes[0].data;
    // Rounding can step past the last cell: with a factor of 256, X = 639 gives 160 in a 160-wide
    // mask and is pulled back to 159.
    auto maskAt = [&](int64_t mxI, int64_t myI) {
        mxI = std::clamp<int64_t>(mxI, 0, mask.width - 1);
        myI = std::clamp<int64_t>(myI, 0, mask.height - 1);
        return maskPlane[size_t(myI) * size_t(mask.planes[0].stride) + size_t(mxI)];
    };
    const uint32_t faces = uint32_t(std::max(1, core->entryCount));
    const uint32_t rowsOfSource = std::max<uint32_t>(1, uint32_t((uint64_t(N) * sy) >> 10));
    // When neither eye box has a width, nothing is trimmed, not even at the mouth.
    const bool trims = face && (face->face.leftEyeBox.width != 0 || face->face.rightEyeBox.width != 0);

    for (int32_t j = 0; j < N; ++j) {
        if (j < N - L)
            build(j + L);
        // Filtering stays where the windows fit inside the running sums; the outer rows and
        // columns are left to the border fill.
        if (j >= 9 && j <= N - 9) {
            for (int32_t k = 9; k <= W - 9; ++k) {
                const int32_t X = x0 + k, Y = y0 + j;
                uint8_t m =
                    maskAt(BFB_RoundShift64(int64_t(X) * mx, 10), BFB_RoundShift64(int64_t(Y) * my, 10));
                const Window main = window(j - a, j + a, k - a, k + a);
                // The mean is stored even where the mask is 0; only the strength stays 0 there.
                uint32_t M = meanOf(main, n);
                uint32_t s = 0;
                if (m != 0) {
                    uint8_t p[3];
                    const int64_t px =
                        std::min<int64_t>(BFB_RoundShift64(int64_t(X) * sx, 10), src.width - 1);
                    const int64_t py =
                        std::min<int64_t>(BFB_RoundShift64(int64_t(Y) * sy, 10), src.height - 1);
                    BFB_ReadPixel(&src, int32_t(px), int32_t(py), p);
                    const int32_t y = p[0], cb = p[1], cr = p[2];
                    // A colour that meets any of these conditions counts as weak skin for this
                    // pixel only; the mask itself is not changed. A and B move the two linear
                    // limits.
                    if (cr * 65536 + cb * 10656 - 9752818 <= A || cr * 65536 <= cb * 82831 + B ||
                        (cb >= 104 && cb <= 152 && cr > 168) || cb < 90 || y < 40)
                        m = 1;
                    uint32_t V = varianceOf(main, n);
                    // Averaging with the 4 x 4 centre gives the nearest pixels more weight where
                    // the 8 x 8 window is very uneven.
                    if (!variant && V > 1024) {
                        const Window centre = window(j - 2, j + 2, k - 2, k + 2);
                        M = (M + meanOf(centre, 2)) >> 1;
                        V = (V + varianceOf(centre, 2)) >> 1;
                    }
                    const uint32_t sigma = deviation(V);
                    // sigmaMin is unsigned, so a deviation of 0 always ends here and never becomes
                    // the divisor below.
                    if (sigma <= sigmaMin) {
                        s = 128;
                    } else {
                        s = (uint32_t(K) / sigma) & 0xFF;
                        // A low strength means high variance, often from an edge. Four pairs of
                        // half windows are tried: left and right, above and below, and the two
                        // diagonals. The pair whose means differ least tends to lie along the edge
                        // rather than across it.
                        if (s >= 1 && s <= 82) {
                            const int h = a / 2;
                            const Window pairs[4][2] = {
                                {window(j - h, j + h, k - a, k), window(j - h, j + h, k, k + a)},
                                {window(j - a, j, k - h, k + h), window(j, j + a, k - h, k + h)},
                                {window(j - a, j, k - a, k), window(j, j + a, k, k + a)},
                                {window(j, j + a, k - a, k), window(j - a, j, k, k + a)},
                            };
                            auto diff = [&](int i) {
                                const int64_t d = int64_t(pairs[i][0].sum) - int64_t(pairs[i][1].sum);
                                return uint32_t(std::llabs(d)) >> halfShift;
                            };
                            // On a tie the earlier pair stays.
                            int chosen = diff(0) <= diff(1) ? 0 : 1;
                            if (diff(2) < diff(chosen))
                                chosen = 2;
                            if (diff(3) < diff(chosen))
                                chosen = 3;
                            const uint32_t mA = meanOf(pairs[chosen][0], nh),
                                           mB = meanOf(pairs[chosen][1], nh);
                            const uint32_t VA = varianceOf(pairs[chosen][0], nh),
                                           VB = varianceOf(pairs[chosen][1], nh);
                            const int32_t dm = int32_t(mA) - int32_t(mB);
                            // Variance of two equal halves taken together: the mean of their
                            // variances plus a quarter of the squared gap between their means.
                            // Variances of 20 and 20 with means 6 apart give 20 + 9 = 29.
                            const uint32_t sigmaP = deviation(((VA + VB) >> 1) + (uint32_t(dm * dm) >> 2));
                            // The pair wins only when it is more uniform than the window before
                            // it. Mean and strength change together so that both describe the same
                            // pixels.
                            if (sigmaP < sigma) {
                                M = (mA + mB) >> 1;
                                s = sigmaP > sigmaMin ? (uint32_t(K) / sigmaP) & 0xFF : 128;
                            }
                        }
                    }
                    // At most one of these cuts applies, weak skin first. A strength of 80 becomes
                    // 40 for weak skin, 70 for type 1 at mask 254 and 60 for type 3.
                    if (m == 1)
                        s >>= 1;
                    else if (core->smoothingType == 1 && m == 254)
                        s -= s >> 3;
                    else if (core->smoothingType == 3)
                        s -= s >> 2;
                    if (trims) {
                        const BFBRect *boxes[3] = {&face->face.mouthBox, &face->face.leftEyeBox,
                                                   &face->face.rightEyeBox};
                        bool isNear = false, inside = false;
                        for (const BFBRect *b : boxes) {
                            isNear |= near(*b, X, Y);
                            inside |= holds(*b, X, Y);
                        }
                        // The loss is an eighth with a ceiling: 128 drops to 115 inside a box and
                        // to 122 near one. Inside is tested first because a pixel in a box is also
                        // near it.
                        if (inside)
                            s -= std::min<uint32_t>(s >> 3, 13);
                        else if (isNear)
                            s -= std::min<uint32_t>(s >> 3, 6);
                    }
                }
                strength[size_t(j) * pitchS + size_t(k)] = uint8_t(std::min<uint32_t>(s, 128));
                means[size_t(j) * pitchM + size_t(k)] = uint8_t(std::min<uint32_t>(M, 255));
            }
        }
        const uint32_t amount = uint32_t(j) * 90u / (rowsOfSource * faces);
        // Asked once per row. A nonzero answer frees both rings and leaves the maps partly
        // written, with no border fill.
        if (core->progress(core->progressUser, 1, int32_t(amount)) != 0) {
            freeRings();
            return SFB_CANCELLED;
        }
    }

    // Border fill: strengths spread outward fading by a sixteenth per pixel and
    // end at the mask; means are copied. Small regions clip every run.
    auto fade = [](uint8_t v) { return uint8_t(v - (v >> 4)); };
    auto at = [&](uint8_t *p, size_t pitch, int32_t c, int32_t r) -> uint8_t & {
        return p[size_t(r) * pitch + size_t(c)];
    };
    auto maskDown = [&](int32_t c, int32_t r) {
        return maskAt((int64_t(x0 + c) * mx) >> 10, (int64_t(y0 + r) * my) >> 10);
    };
    if (W >= 18) {
        // Row N - 9 is the last filtered one; each row below copies the row just written. 128
        // fades to 120, 113, 106, and values under 16 no longer fade. Where the mask is 0 the
        // strength becomes 0, which then carries to the rows beyond.
        for (int32_t r = std::max(1, N - 8); r < N; ++r)
            for (int32_t c = 9; c <= W - 9; ++c) {
                at(strength, pitchS, c, r) = maskDown(c, r - 1) ? fade(at(strength, pitchS, c, r - 1)) : 0;
                at(means, pitchM, c, r) = at(means, pitchM, c, r - 1);
            }
        // Starting at N - 2 or less keeps r + 1 inside the map; with N = 1 the loop does not run.
        for (int32_t r = std::min(8, N - 2); r >= 0; --r)
            for (int32_t c = 9; c <= W - 9; ++c) {
                at(strength, pitchS, c, r) = maskDown(c, r) ? fade(at(strength, pitchS, c, r + 1)) : 0;
                at(means, pitchM, c, r) = at(means, pitchM, c, r + 1);
            }
    }
    // The columns follow the rows and cover the full height, so the corners take values the row
    // passes have already written.
    for (int32_t c = std::max(1, W - 8); c < W; ++c)
        for (int32_t r = 0; r < N; ++r) {
            at(strength, pitchS, c, r) = maskDown(c - 1, r) ? fade(at(strength, pitchS, c - 1, r)) : 0;
            at(means, pitchM, c, r) = at(means, pitchM, c - 1, r);
        }
    for (int32_t c = std::min(8, W - 2); c >= 0; --c)
        for (int32_t r = 0; r < N; ++r) {
            at(strength, pitchS, c, r) = maskDown(c, r) ? fade(at(strength, pitchS, c + 1, r)) : 0;
            at(means, pitchM, c, r) = at(means, pitchM, c + 1, r);
        }
    freeRings();
    return SFB_OK;
}
