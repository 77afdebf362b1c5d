/*
 * Converts interleaved 8- or 16-bit RGB views to planar YCbCr 4:2:0 and carries edits of those
 * planes back to the pixels. The planes are filled from a view, at full or reduced size, or from
 * another image; callers change them through plane() and write them back whole, or as the
 * difference between two conversions. An area can also be cut out, worked on and blended back
 * under a mask. Where rows are split into bands, no two bands write the same row of a plane. An
 * image that borrows its planes through viewOf() owns no block, and m_pixels tells the two kinds
 * apart.
 */
#include "platform/faces/faceimage.h"

#include "base/facesearchcopy.h"
#include "base/rowbands.h"
#include "platform/facade/platformimage.h"
#include "platform/faces/facezonemask.h"
#include "platform/faces/sampleblend.h"

#include <algorithm>
#include <cstring>

namespace
{

inline uint8_t clampByte(int v)
{
    return uint8_t(std::clamp(v, 0, 255));
}

// The engine's own full-range BT.601 (as JPEG): its skin thresholds are set for
// these values, so the copy it is handed must use them too. Written out in
// facesearchcopy.h, so the loop over a whole photo inlines and vectorises.
using lumetta::px::faceLuma;
using lumetta::px::highByte;

// v / 65536 to the nearest integer, halves away from zero (the engine's rounding).
inline int roundQ16(int v)
{
    // Taking 1 from a negative v sends its halves down: -32768 becomes -32769, shifts to -2 and
    // ends as -1, while 32768 gives (1 + 1) >> 1 = 1. Without that term -32768 would end as 0.
    return (((v + (v >> 31)) >> 15) + 1) >> 1;
}

// The engine's BFB_ColourCb and BFB_ColourCr written out here, so the loops
// over a whole photo inline them.
inline uint8_t blueDifference(int r, int g, int b)
{
    // The two negative weights add up to 32768, so a grey pixel gives exactly 128. Pure blue gives
    // 127.5, rounded to 128, and 128 + 128 = 256 no longer fits a byte, hence the clamp.
    return clampByte(roundQ16(32768 * b - 11059 * r - 21709 * g) + 128);
}

inline uint8_t redDifference(int r, int g, int b)
{
    return clampByte(roundQ16(32768 * r - 27439 * g - 5329 * b) + 128);
}

// R, G, B (8 bits) of one luma and chroma sample.
struct Rgb {
    int r, g, b;
};

// Not clamped: a difference of two conversions is then the engine's change
// even where a colour lies outside what 8 bits can hold.
inline Rgb unclampedRgbOf(int luma, int cb, int cr)
{
    // The constants take the 128 offset out of Cb and Cr in one step: 91881 * 128 = 11760768. With
    // both chromas at 128, all three channels equal the luma.
    return {roundQ16(luma * 65536 + 91881 * cr - 11760768),
            roundQ16(luma * 65536 - 22554 * cb - 46802 * cr + 8877568),
            roundQ16(luma * 65536 + 116130 * cb - 14864640)};
}

inline Rgb rgbOf(int luma, int cb, int cr)
{
    const Rgb c = unclampedRgbOf(luma, cb, cr);
    return {clampByte(c.r), clampByte(c.g), clampByte(c.b)};
}

// Luma of every pixel and the chroma of each 2 x 2 block from the mean of the
// block's pixels (one or two of them at an odd right or bottom edge), in one
// read of the view: each band takes whole pairs of rows. Each pair of rows
// and its chroma also go to `twin` (the same size) when given, while they are
// still in the cache.
template <typename Sample>
void averagedPlanes(const PlatformImage &src, bool bgr, int pixelSamples, SFBImage &img, const SFBImage *twin)
{
    const int w = img.width, h = img.height;
    const int ri = bgr ? 2 : 0, bi = bgr ? 0 : 2;
    // Bands count pairs of rows, so a block's two luma rows and its chroma row are made together.
    // A height of 5 gives 3 pairs, the last with a single row.
    lumetta::px::forEachRowBand(
        size_t((h + 1) / 2),
        [&](size_t first, size_t end) {
            for (size_t cy = first; cy < end; ++cy) {
                const int y0 = int(cy) * 2, rows = std::min(2, h - y0);
                for (int dy = 0; dy < rows; ++dy) {
                    const Sample *p = reinterpret_cast<const Sample *>(src.channels[0] +
                                                                       size_t(y0 + dy) * size_t(src.stride));
                    uint8_t *yRow = img.planes[0].data + size_t(y0 + dy) * size_t(img.planes[0].stride);
                    for (int x = 0; x < w; ++x, p += pixelSamples)
                        yRow[x] = faceLuma(highByte(p[ri]), highByte(p[1]), highByte(p[bi]));
                }
                uint8_t *cbRow = img.planes[1].data + cy * size_t(img.planes[1].stride);
                uint8_t *crRow = img.planes[2].data + cy * size_t(img.planes[2].stride);
                const Sample *top =
                    reinterpret_cast<const Sample *>(src.channels[0] + size_t(y0) * size_t(src.stride));
                // Whole 2 x 2 blocks first, without a count to divide by.
                int cx = 0;
                if (rows == 2) {
                    const Sample *bottom = reinterpret_cast<const Sample *>(
                        reinterpret_cast<const uint8_t *>(top) + size_t(src.stride));
                    // The test asks whether the block's right pixel exists. With w = 5 it passes
                    // for cx 0 and 1 and stops at 2, leaving column 4 to the loop below, which
                    // also does every block when there is a single row. The + 2 rounds the mean of
                    // four to the nearest.
                    for (; 2 * cx + 1 < w; ++cx) {
                        const Sample *p = top + size_t(2 * cx) * size_t(pixelSamples),
                                     *q = bottom + size_t(2 * cx) * size_t(pixelSamples);
                        const Sample *p1 = p + pixelSamples, *q1 = q + pixelSamples;
                        const int r =
                            (highByte(p[ri]) + highByte(p1[ri]) + highByte(q[ri]) + highByte(q1[ri]) + 2) >>
                            2;
                        const int g =
                            (highByte(p[1]) + highByte(p1[1]) + highByte(q[1]) + highByte(q1[1]) + 2) >> 2;
                        const int b =
                            (highByte(p[bi]) + highByte(p1[bi]) + highByte(q[bi]) + highByte(q1[bi]) + 2) >>
                            2;
                        cbRow[cx] = blueDifference(r, g, b);
                        crRow[cx] = redDifference(r, g, b);
                    }
                }
                // One or two pixels at an odd right or bottom edge.
                for (; cx < (w + 1) / 2; ++cx) {
                    const int x0 = cx * 2, cols = std::min(2, w - x0);
                    int r = 0, g = 0, b = 0;
                    for (int dy = 0; dy < rows; ++dy) {
                        const Sample *p = reinterpret_cast<const Sample *>(
                                              src.channels[0] + size_t(y0 + dy) * size_t(src.stride)) +
                                          size_t(x0) * size_t(pixelSamples);
                        for (int dx = 0; dx < cols; ++dx, p += pixelSamples) {
                            r += highByte(p[ri]);
                            g += highByte(p[1]);
                            b += highByte(p[bi]);
                        }
                    }
                    const int n = rows * cols;
                    r = (r + n / 2) / n;
                    g = (g + n / 2) / n;
                    b = (b + n / 2) / n;
                    cbRow[cx] = blueDifference(r, g, b);
                    crRow[cx] = redDifference(r, g, b);
                }
                // The chroma rows are complete only after the edge loop, so the twin is filled
                // here, row by row at its own strides.
                if (!twin)
                    continue;
                for (int dy = 0; dy < rows; ++dy)
                    std::memcpy(twin->planes[0].data + size_t(y0 + dy) * size_t(twin->planes[0].stride),
                                img.planes[0].data + size_t(y0 + dy) * size_t(img.planes[0].stride),
                                size_t(w));
                std::memcpy(twin->planes[1].data + cy * size_t(twin->planes[1].stride), cbRow,
                            size_t((w + 1) / 2));
                std::memcpy(twin->planes[2].data + cy * size_t(twin->planes[2].stride), crRow,
                            size_t((w + 1) / 2));
            }
        },
        32);
}

// Takes each block's chroma from its top-left pixel. Bands may split a pair of rows here, because
// only the even row of a pair writes the chroma row.
template <typename Sample> void toPlanes(const PlatformImage &src, bool bgr, int pixelSamples, SFBImage &img)
{
    const int w = img.width;
    const int ri = bgr ? 2 : 0, bi = bgr ? 0 : 2;
    lumetta::px::forEachRowBand(size_t(img.height), [&](size_t first, size_t end) {
        for (size_t y = first; y < end; ++y) {
            const Sample *row = reinterpret_cast<const Sample *>(src.channels[0] + y * size_t(src.stride));
            uint8_t *yRow = img.planes[0].data + y * size_t(img.planes[0].stride);
            // Luma alone in its loop: no branch, so it vectorises.
            const Sample *p = row;
            for (int x = 0; x < w; ++x, p += pixelSamples)
                yRow[x] = faceLuma(highByte(p[ri]), highByte(p[1]), highByte(p[bi]));
            if ((y & 1) != 0)
                continue;
            uint8_t *cbRow = img.planes[1].data + (y / 2) * size_t(img.planes[1].stride);
            uint8_t *crRow = img.planes[2].data + (y / 2) * size_t(img.planes[2].stride);
            p = row;
            for (int x = 0; x < w; x += 2, p += 2 * pixelSamples) {
                const int r = highByte(p[ri]), g = highByte(p[1]), b = highByte(p[bi]);
                cbRow[x / 2] = blueDifference(r, g, b);
                crRow[x / 2] = redDifference(r, g, b);
            }
        }
    });
}

// The copy the engine's detector works on: the 4:2:0 image of the whole view
// reduced to w x h as the engine reduces it for its search: the luma the mean
// of the pixels under each copy pixel, the chroma taken at each whole step.
template <typename Sample>
void reducedPlanes(const PlatformImage &src, bool bgr, int pixelSamples, SFBImage &img)
{
    const int ri = bgr ? 2 : 0, bi = bgr ? 0 : 2;
    const uint32_t hx = lumetta::px::faceSearchStep(src.width, img.width);
    const uint32_t vy = lumetta::px::faceSearchStep(src.height, img.height);
    auto pixel = [&](size_t x, size_t y) {
        return reinterpret_cast<const Sample *>(src.channels[0] + y * size_t(src.stride)) +
               x * size_t(pixelSamples);
    };
    // The luma is the face search's copy, made as the engine's own search makes it.
    // Each of its rows averages a band of the view's rows: the bands run at once.
    auto rowAt = [&](size_t y) { return pixel(0, y); };
    lumetta::px::forEachRowBand(
        size_t(img.height),
        [&](size_t first, size_t end) {
            for (size_t j = first; j < end; ++j)
                lumetta::px::faceLumaRow<Sample>(rowAt, src.width, src.height, pixelSamples, ri, bi,
                                                 img.planes[0].data + j * size_t(img.planes[0].stride),
                                                 img.width, img.height, int(j));
        },
        16);
    // Chroma row i is the full image's chroma row at step i: the pixel at twice
    // that row and column.
    for (int j = 0; j < img.height / 2; ++j) {
        // The step has 16 fraction bits and is cut to a whole number before the doubling, so the
        // pixel lies at an even row, as in toPlanes(). A step of 2.5 (163840) takes j = 3 to 7 and
        // so to row 14. The product needs 64 bits once the position reaches 65536.
        const size_t sy = 2 * size_t((uint64_t(uint32_t(j)) * vy) >> 16);
        uint8_t *cbRow = img.planes[1].data + size_t(j) * size_t(img.planes[1].stride);
        uint8_t *crRow = img.planes[2].data + size_t(j) * size_t(img.planes[2].stride);
        for (int i = 0; i < img.width / 2; ++i) {
            const Sample *p = pixel(2 * size_t((uint64_t(uint32_t(i)) * hx) >> 16), sy);
            const int r = highByte(p[ri]), g = highByte(p[1]), b = highByte(p[bi]);
            cbRow[i] = blueDifference(r, g, b);
            crRow[i] = redDifference(r, g, b);
        }
    }
}

inline void store(uint8_t &sample, int value)
{
    sample = uint8_t(value);
}

// The low byte is given up only where the high byte changes: 0x7F80 stays as it is for the value
// 0x7F and becomes 0x8000 for 0x80.
inline void store(uint16_t &sample, int value)
{
    if ((sample >> 8) != value)
        sample = uint16_t(value << 8);
}

template <typename Sample>
void fromPlanes(const SFBImage &img, const PlatformImage &dst, bool bgr, int pixelSamples)
{
    const int w = img.width, h = img.height;
    const int ri = bgr ? 2 : 0, bi = bgr ? 0 : 2;
    // For a shorter image h - 6 would be negative and turn into a huge row count when cast to
    // size_t.
    if (h <= 6)
        return;
    // The first six rows are never written back.
    lumetta::px::forEachRowBand(size_t(h - 6), [&](size_t first, size_t end) {
        for (size_t row = first; row < end; ++row) {
            const size_t y = row + 6;
            Sample *p = reinterpret_cast<Sample *>(dst.channels[0] + y * size_t(dst.stride));
            const uint8_t *yRow = img.planes[0].data + y * size_t(img.planes[0].stride);
            const uint8_t *cbRow = img.planes[1].data + (y / 2) * size_t(img.planes[1].stride);
            const uint8_t *crRow = img.planes[2].data + (y / 2) * size_t(img.planes[2].stride);
            for (int x = 0; x < w; ++x, p += pixelSamples) {
                const Rgb c = rgbOf(yRow[x], cbRow[x / 2], crRow[x / 2]);
                store(p[ri], c.r);
                store(p[1], c.g);
                store(p[bi], c.b);
            }
        }
    });
}

inline void addDifference(uint8_t &sample, int difference)
{
    sample = clampByte(sample + difference);
}

// One 8-bit step is 256 of the 16-bit ones: a change of 3 takes 32640 to 33408 and leaves the low
// byte alone. At either end the sum is clamped instead of wrapping round.
inline void addDifference(uint16_t &sample, int difference)
{
    sample = uint16_t(std::clamp(int(sample) + difference * 256, 0, 65535));
}

// Adds to one row of pixels what changed between two conversions of it.
template <typename Sample>
void changedRow(const FaceImage::Rows &was, const FaceImage::Rows &now, Sample *p, int w, int pixelSamples,
                int ri, int bi)
{
    for (int x = 0; x < w; ++x, p += pixelSamples) {
        const int c = x / 2;
        // Eight pixels unchanged in luma and in their four chroma blocks are passed at once.
        if (!(x & 7) && x + 8 <= w && std::memcmp(was.y + x, now.y + x, 8) == 0 &&
            std::memcmp(was.cb + c, now.cb + c, 4) == 0 && std::memcmp(was.cr + c, now.cr + c, 4) == 0) {
            // The loop's own step adds the eighth pixel to x and p. As x is a multiple of 8 here,
            // the eight pixels cover exactly four chroma blocks.
            x += 7;
            p += 7 * pixelSamples;
            continue;
        }
        if (was.y[x] == now.y[x] && was.cb[c] == now.cb[c] && was.cr[c] == now.cr[c])
            continue;
        // Applying only the difference leaves in the sample what the planes never held, such as
        // the pixel's own colour within its block. If the luma goes from 100 to 104 with both
        // chromas at 128, each channel rises by 4.
        const Rgb a = unclampedRgbOf(was.y[x], was.cb[c], was.cr[c]),
                  b = unclampedRgbOf(now.y[x], now.cb[c], now.cr[c]);
        addDifference(p[ri], b.r - a.r);
        addDifference(p[1], b.g - a.g);
        addDifference(p[bi], b.b - a.b);
    }
}

FaceImage::Rows rowsOf(const SFBImage &img, size_t y)
{
    auto planeRow = [&](int plane, size_t r) {
        return img.planes[plane].data + r * size_t(img.planes[plane].stride);
    };
    return {planeRow(0, y), planeRow(1, y / 2), planeRow(2, y / 2)};
}

// Copies a block of `bytes` bytes in chunks split over threads.
void copyBytes(uint8_t *to, const uint8_t *from, size_t bytes)
{
    // The last chunk may be shorter: 1048577 bytes make 2 chunks, and min() cuts the second to one
    // byte.
    constexpr size_t kChunk = size_t(1) << 20;
    const size_t chunks = (bytes + kChunk - 1) / kChunk;
    lumetta::px::forEachRowBand(
        chunks,
        [&](size_t first, size_t end) {
            const size_t begin = first * kChunk, stop = std::min(bytes, end * kChunk);
            std::memcpy(to + begin, from + begin, stop - begin);
        },
        1);
}

// A view passes when each row's pixels fit in its stride, which also turns away a negative stride.
// The product is taken in 64 bits so that a wide view cannot overflow it. Whether the buffer
// really holds `height` rows is up to the caller.
bool validView(const PlatformImage &v)
{
    if (!v.channels[0] || v.width <= 0 || v.height <= 0 || (v.depth != 0 && v.depth != 1))
        return false;
    const int bytes = FaceImage::pixelBytes(v);
    return int64_t(v.stride) >= int64_t(v.width) * bytes;
}

} // namespace

// The view's own field wins when it fits three or four samples, so padding at the row ends is not
// taken for a fourth channel. Otherwise the stride decides: at width 100 with 8-bit samples, 400
// bytes give 4 and 304 give 3.
int FaceImage::pixelBytes(const PlatformImage &view)
{
    const int sample = view.depth == 1 ? 2 : 1;
    if (view.bytesPerPixel == 3 * sample || view.bytesPerPixel == 4 * sample)
        return view.bytesPerPixel;
    return int64_t(view.stride) >= int64_t(view.width) * 4 * sample ? 4 * sample : 3 * sample;
}

// Lays out luma, Cb and Cr one after the other. The chroma sides are rounded up so that an odd
// last column or row has its samples: 5 x 3 needs 15 + 2 * 3 * 2 = 27 bytes. byteCount() must
// follow the same sizes.
bool FaceImage::allocate(int width, int height)
{
    const size_t w = size_t(width), h = size_t(height);
    const size_t cw = (w + 1) / 2, ch = (h + 1) / 2;
    m_pixels = PixelBlock(w * h + 2 * cw * ch);
    if (!m_pixels)
        return false;
    m_image.format = SFB_FORMAT_YCBCR420_PLANAR;
    m_image.width = width;
    m_image.height = height;
    m_image.planes[0] = {int32_t(w), m_pixels.get()};
    m_image.planes[1] = {int32_t(cw), m_pixels.get() + w * h};
    m_image.planes[2] = {int32_t(cw), m_pixels.get() + w * h + cw * ch};
    return true;
}

// The old block and descriptor go first, so a refused view leaves a null image and not the former
// photo.
bool FaceImage::reducedFromRgb(const PlatformImage &source, bool bgr, int width, int height)
{
    m_pixels.reset();
    m_image = SFBImage{};
    if (!validView(source) || width <= 0 || height <= 0 || width > source.width || height > source.height ||
        !allocate(width, height))
        return false;
    // pixelBytes() counts bytes but the templates step in samples: 8 bytes per pixel at depth 1
    // are 4 samples.
    const int samples = pixelBytes(source) / (source.depth == 1 ? 2 : 1);
    if (source.depth == 1)
        reducedPlanes<uint16_t>(source, bgr, samples, m_image);
    else
        reducedPlanes<uint8_t>(source, bgr, samples, m_image);
    return true;
}

bool FaceImage::fromRgb(const PlatformImage &source, bool bgr, Chroma chroma, FaceImage *twin)
{
    m_pixels.reset();
    m_image = SFBImage{};
    if (!validView(source) || !allocate(source.width, source.height))
        return false;
    if (twin && twin != this && !twin->allocate(source.width, source.height))
        return false;
    const SFBImage *both = twin && twin != this ? &twin->m_image : nullptr;
    const int samples = pixelBytes(source) / (source.depth == 1 ? 2 : 1);
    if (chroma == Chroma::Averaged && source.depth == 1)
        averagedPlanes<uint16_t>(source, bgr, samples, m_image, both);
    else if (chroma == Chroma::Averaged)
        averagedPlanes<uint8_t>(source, bgr, samples, m_image, both);
    else if (source.depth == 1)
        toPlanes<uint16_t>(source, bgr, samples, m_image);
    else
        toPlanes<uint8_t>(source, bgr, samples, m_image);
    // The averaged path has already filled the twin band by band. The sampled path has not, so the
    // twin is copied here, into the block allocated above, as the byte counts match.
    return !both || chroma == Chroma::Averaged || twin->copyOf(*this);
}

size_t FaceImage::byteCount() const
{
    const size_t w = size_t(m_image.width), h = size_t(m_image.height);
    return m_pixels ? w * h + 2 * ((w + 1) / 2) * ((h + 1) / 2) : 0;
}

// `other` must own its block: a null image or one made by viewOf() leaves this image null and
// returns false.
bool FaceImage::copyOf(const FaceImage &other)
{
    if (!other.m_pixels) {
        m_pixels.reset();
        m_image = SFBImage{};
        return false;
    }
    // Only byte counts are compared below, not shapes: 4 x 2 and 2 x 4 both take 12 bytes and can
    // reuse each other's block, because the descriptor is taken from `other` afterwards.
    const size_t bytes = other.byteCount();
    // A copy of the same size reuses this image's block.
    if (!m_pixels || byteCount() != bytes) {
        m_pixels.reset();
        m_image = SFBImage{};
        m_pixels = PixelBlock(bytes);
    }
    if (!m_pixels)
        return false;
    copyBytes(m_pixels.get(), other.m_pixels.get(), bytes);
    m_image = other.m_image;
    // The descriptor just copied still points into the other's block, so each plane pointer is
    // rebuilt from its offset there. Without this, edits of the copy would land in `other`.
    uint8_t *const base = other.m_pixels.get();
    for (int i = 0; i < 3; ++i)
        m_image.planes[i].data = m_pixels.get() + (other.m_image.planes[i].data - base);
    return true;
}

void FaceImage::addChanges(const FaceImage &before, const PlatformImage &destination, bool bgr,
                           int firstRow) const
{
    if (!m_pixels || !before.m_pixels || before.width() != width() || before.height() != height() ||
        !validView(destination) || destination.width != m_image.width || destination.height != m_image.height)
        return;
    // A negative firstRow takes in the whole image, and one past the end leaves no rows to do.
    const int h = height(), top = std::clamp(firstRow, 0, h);
    lumetta::px::forEachRowBand(size_t(h - top), [&](size_t first, size_t end) {
        for (size_t row = first; row < end; ++row) {
            const size_t y = row + size_t(top);
            addRowChanges(rowsOf(before.m_image, y), rowsOf(m_image, y), destination, bgr, int(y));
        }
    });
}

// Checks nothing itself: `y` must be a row of the destination, and both sets of rows must cover
// its width. It touches that one row only, which lets addChanges() run it from several bands.
void FaceImage::addRowChanges(const Rows &was, const Rows &now, const PlatformImage &destination, bool bgr,
                              int y)
{
    const int samples = pixelBytes(destination) / (destination.depth == 1 ? 2 : 1);
    const int ri = bgr ? 2 : 0, bi = bgr ? 0 : 2;
    uint8_t *row = destination.channels[0] + size_t(y) * size_t(destination.stride);
    if (destination.depth == 1)
        changedRow(was, now, reinterpret_cast<uint16_t *>(row), destination.width, samples, ri, bi);
    else
        changedRow(was, now, row, destination.width, samples, ri, bi);
}

// Unlike addChanges(), this replaces samples with the converted planes, so an 8-bit pixel takes
// its block's chroma even where nothing was edited.
void FaceImage::toRgb(const PlatformImage &destination, bool bgr) const
{
    if (!m_pixels || !validView(destination) || destination.width != m_image.width ||
        destination.height != m_image.height)
        return;
    const int samples = pixelBytes(destination) / (destination.depth == 1 ? 2 : 1);
    if (destination.depth == 1)
        fromPlanes<uint16_t>(m_image, destination, bgr, samples);
    else
        fromPlanes<uint8_t>(m_image, destination, bgr, samples);
}

// Even x and y put the corner on a chroma block, so the copy's blocks are the other's: an area at
// (4, 2) starts at chroma column 2, row 1. Width and height may be odd. `other` must be a
// different image that owns its block, as this one's pixels are dropped first.
bool FaceImage::copyOf(const FaceImage &other, const QRect &area)
{
    m_pixels.reset();
    m_image = SFBImage{};
    if (!other.m_pixels || (area.x() & 1) || (area.y() & 1) || area.isEmpty() ||
        !QRect(0, 0, other.width(), other.height()).contains(area) || !allocate(area.width(), area.height()))
        return false;
    PixelBlock::copyRows(plane(0), stride(0),
                         other.plane(0) + size_t(area.y()) * size_t(other.stride(0)) + size_t(area.x()),
                         other.stride(0), size_t(area.height()), size_t(area.width()));
    const int cw = (area.width() + 1) / 2, ch = (area.height() + 1) / 2;
    for (int p = 1; p <= 2; ++p)
        PixelBlock::copyRows(plane(p), stride(p),
                             other.plane(p) + size_t(area.y() / 2) * size_t(other.stride(p)) +
                                 size_t(area.x() / 2),
                             other.stride(p), size_t(ch), size_t(cw));
    return true;
}

// Only the plane pointers move to the area's corner, so rows must be stepped by stride(), not
// width(). m_pixels stays empty, which makes toRgb(), addChanges(), blendFrom() and both copies
// turn a view away although isNull() is false. `other` is tested with isNull(), so a view of a
// view works.
bool FaceImage::viewOf(const FaceImage &other, const QRect &area)
{
    m_pixels.reset();
    m_image = SFBImage{};
    if (other.isNull() || (area.x() & 1) || (area.y() & 1) || area.isEmpty() ||
        !QRect(0, 0, other.width(), other.height()).contains(area))
        return false;
    m_image = other.m_image;
    m_image.width = area.width();
    m_image.height = area.height();
    m_image.planes[0].data = other.plane(0) + size_t(area.y()) * size_t(other.stride(0)) + size_t(area.x());
    for (int p = 1; p <= 2; ++p)
        m_image.planes[p].data =
            other.plane(p) + size_t(area.y() / 2) * size_t(other.stride(p)) + size_t(area.x() / 2);
    return true;
}

void FaceImage::blendFrom(const FaceImage &part, const QPoint &at, const FaceZoneMask &mask)
{
    if (!m_pixels || !part.m_pixels || (at.x() & 1) || (at.y() & 1))
        return;
    const QRect placed =
        QRect(at, QSize(part.width(), part.height())).intersected(QRect(0, 0, width(), height()));
    // The mask's bounds are in the part's pixels. Moving them by `at` and clipping to `placed`
    // keeps the loops inside both images, even when the part hangs over an edge.
    const QRect b = mask.bounds().translated(at).intersected(placed);
    if (b.isEmpty())
        return;
    lumetta::px::forEachRowBand(size_t(b.height()), [&](size_t first, size_t end) {
        for (int y = b.top() + int(first); y < b.top() + int(end); ++y) {
            uint8_t *dst = plane(0) + size_t(y) * size_t(stride(0));
            const uint8_t *src = part.plane(0) + size_t(y - at.y()) * size_t(part.stride(0));
            // Moving the row pointer back by the bounds' left edge lets the part's column index
            // it, as it does `src`. With at.x() = 10 and bounds starting at 4, x = 16 is part
            // column 6 and the row's weight 2.
            const uint8_t *m = mask.row(y - at.y()) - mask.bounds().left();
            for (int x = b.left(); x <= b.right(); ++x)
                dst[x] = SampleBlend::toward(dst[x], src[x - at.x()], m[x - at.x()]);
            // Only the even row of a pair blends chroma, so two bands cannot both do it. When `b`
            // starts on an odd row, the pair it cuts keeps its chroma.
            if (y & 1)
                continue;
            for (int p = 1; p <= 2; ++p) {
                uint8_t *cd = plane(p) + size_t(y / 2) * size_t(stride(p));
                const uint8_t *cs = part.plane(p) + size_t(y / 2 - at.y() / 2) * size_t(part.stride(p));
                // When b.left() is odd, the first block's top-left pixel lies one column left of
                // the mask's bounds, so the weight is asked of mask.at() and not read through `m`.
                for (int x = b.left() / 2; x <= b.right() / 2; ++x)
                    cd[x] =
                        SampleBlend::toward(cd[x], cs[x - at.x() / 2], mask.at(2 * x - at.x(), y - at.y()));
            }
        }
    });
}
