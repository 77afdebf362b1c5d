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

// The longer side of the reduced copy.
constexpr std::uint32_t kFaceSearchSide = 320;

// The reduced copy's size: the longer side 320, the other in proportion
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

// Row j of the copy: the luma of the source pixel each copy pixel falls on
// (nearest, no averaging). rowAt(y) gives source row y's first sample;
// pixelSamples samples a pixel, red and blue at ri and bi, green at 1.
template <typename Sample, typename RowAt>
void faceLumaRow(RowAt &&rowAt, int sourceWidth, int sourceHeight, int pixelSamples, int ri, int bi,
                 std::uint8_t *out, int copyWidth, int copyHeight, int j)
{
    const std::uint32_t hx = faceSearchStep(sourceWidth, copyWidth);
    const std::size_t sy =
        std::size_t((std::uint64_t(std::uint32_t(j)) * faceSearchStep(sourceHeight, copyHeight)) >> 16);
    const Sample *row = rowAt(sy);
    for (int i = 0; i < copyWidth; ++i) {
        const Sample *p =
            row + std::size_t((std::uint64_t(std::uint32_t(i)) * hx) >> 16) * std::size_t(pixelSamples);
        out[i] = faceLuma(highByte(p[ri]), highByte(p[1]), highByte(p[bi]));
    }
}

} // namespace lumetta::px

#endif
