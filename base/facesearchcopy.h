#ifndef LUMETTA_BASE_FACESEARCHCOPY_H
#define LUMETTA_BASE_FACESEARCHCOPY_H

// The luma copy of a photo that its faces are searched on. The face step and
// the correction engine's own face search both hand the face kit this copy,
// made by these functions alone: the kit keeps its recent searches by their
// exact pixels, so one analysis searches a photo once, not once per step.
// Header-only so the plug-ins may use it without linking anything.

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace lumetta::px
{

// The longer side of the reduced copy. A group photo's faces, a twentieth of
// the long side, keep 32 of its pixels: enough eyes and mouth for the
// detector once the copy is enlarged to its window, where 16 pixels of a
// 320-pixel copy enlarged as far are a blur. The copy's cost is reading the
// photo, the same at any side; the search decides which of its scales read
// the copy at this size.
constexpr std::uint32_t kFaceSearchSide = 640;

// The reduced copy's size: the longer side 640, the other in proportion
// (truncated), both made even. False when the photo is no larger than that
// (it is searched at its own size) or a side would be 63 pixels or less.
inline bool faceSearchCopySize(int width, int height, int *copyWidth, int *copyHeight)
{
    if (width <= 0 || height <= 0)
        return false;
    const std::uint32_t w = std::uint32_t(width), h = std::uint32_t(height);
    if (kFaceSearchSide >= std::max(w, h))
        return false;
    std::uint32_t rw = w > h ? kFaceSearchSide : std::uint32_t(std::uint64_t(w) * kFaceSearchSide / h);
    std::uint32_t rh = w > h ? std::uint32_t(std::uint64_t(h) * kFaceSearchSide / w) : kFaceSearchSide;
    rw += rw & 1;
    rh += rh & 1;
    if (rw <= 63 || rh <= 63)
        return false;
    *copyWidth = int(rw);
    *copyHeight = int(rh);
    return true;
}

// The high byte of each sample: 8-bit pixels as they are, 16-bit ones shifted.
template <typename Sample> inline int highByte(Sample s)
{
    return sizeof(Sample) == 1 ? int(s) : int(s >> 8);
}

// Full-range BT.601 luma (as JPEG) in the face engine's fixed point: the
// weights add up to 65595, so no clamp is needed.
inline std::uint8_t faceLuma(int r, int g, int b)
{
    return std::uint8_t((((19654 * r + 38470 * g + 7471 * b) >> 15) + 1) >> 1);
}

// Step in 16.16 from a copy's pixel to the source's along one side.
inline std::uint32_t faceSearchStep(int sourceSide, int copySide)
{
    return std::uint32_t((std::uint64_t(std::uint32_t(sourceSide)) << 16) / std::uint32_t(copySide));
}

// The source pixels under copy pixel i along one side: [first, end), at least
// one. The boxes tile the side (each ends where the next begins) up to the
// last whole step.
inline void faceSearchBox(int sourceSide, int copySide, int i, int &first, int &end)
{
    const std::uint64_t step = faceSearchStep(sourceSide, copySide);
    first = int((std::uint64_t(std::uint32_t(i)) * step) >> 16);
    end = std::min(sourceSide, std::max(first + 1, int((std::uint64_t(std::uint32_t(i) + 1) * step) >> 16)));
}

// Row j of a reduced copy: each pixel the rounded mean of the source values
// its box covers (a box filter). sumRow(y, x0, x1) gives the sum of source
// row y's values over [x0, x1). Averaging, not picking one pixel per step,
// keeps a small face's eyes and mouth, which a picked copy loses to aliasing.
// The boxes take whole pixels, one here and two there where the step is
// under two. A copy weighing the pixels a box's edges cut by the part of
// them under it was measured on the marked photos made over with small
// faces, each at four placings: it moved single faces' margins by up to half
// either way and found no more faces (a few fewer held out), so the boxes
// stay whole.
template <typename SumRow>
void faceBoxRow(SumRow &&sumRow, int sourceWidth, int sourceHeight, std::uint8_t *out, int copyWidth,
                int copyHeight, int j)
{
    int y0 = 0, y1 = 0;
    faceSearchBox(sourceHeight, copyHeight, j, y0, y1);
    for (int i = 0; i < copyWidth; ++i) {
        int x0 = 0, x1 = 0;
        faceSearchBox(sourceWidth, copyWidth, i, x0, x1);
        std::uint32_t total = 0;
        for (int y = y0; y < y1; ++y)
            total += sumRow(y, x0, x1);
        const std::uint32_t n = std::uint32_t(x1 - x0) * std::uint32_t(y1 - y0);
        out[i] = std::uint8_t((total + n / 2) / n);
    }
}

// Row j of the copy: the mean luma of the source pixels each copy pixel
// covers. rowAt(y) gives source row y's first sample; pixelSamples samples a
// pixel, red and blue at ri and bi, green at 1.
template <typename Sample, typename RowAt>
void faceLumaRow(RowAt &&rowAt, int sourceWidth, int sourceHeight, int pixelSamples, int ri, int bi,
                 std::uint8_t *out, int copyWidth, int copyHeight, int j)
{
    faceBoxRow(
        [&](int y, int x0, int x1) {
            const Sample *p = rowAt(std::size_t(y)) + std::size_t(x0) * std::size_t(pixelSamples);
            std::uint32_t sum = 0;
            for (int x = x0; x < x1; ++x, p += pixelSamples)
                sum += faceLuma(highByte(p[ri]), highByte(p[1]), highByte(p[bi]));
            return sum;
        },
        sourceWidth, sourceHeight, out, copyWidth, copyHeight, j);
}

} // namespace lumetta::px

#endif
