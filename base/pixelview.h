#ifndef LUMETTA_BASE_PIXELVIEW_H
#define LUMETTA_BASE_PIXELVIEW_H

// A view of interleaved 8- or 16-bit pixels that image code works on without
// owning them: three samples per pixel (four with alpha, the fourth never
// changed), rows `stride` bytes apart. The plug-ins turn their records into
// this once, at the C façade, after checking their arguments; the platform's
// apply steps pass it between them. Owners are few and obvious (ImageBuffer,
// QImage). Header-only so the plug-ins may use it without linking anything.

#include <cstddef>
#include <cstdint>

namespace lumetta::px
{

struct PixelView {
    std::uint8_t *data = nullptr;
    int width = 0;
    int height = 0;
    std::ptrdiff_t stride = 0; // bytes from one row to the next
    int channels = 3;          // 3 or 4; a fourth sample is never changed
    bool sixteenBit = false;
    bool rgbOrder = false; // samples R G B (else B G R)

    int bytesPerSample() const { return sixteenBit ? 2 : 1; }
    int pixelBytes() const { return channels * bytesPerSample(); }
    bool hasAlpha() const { return channels == 4; }
    int redIndex() const { return rgbOrder ? 0 : 2; }
    int blueIndex() const { return rgbOrder ? 2 : 0; }
    std::uint8_t *row(int y) const { return data + stride * static_cast<std::ptrdiff_t>(y); }
    // Bytes from the first row to the end of the last.
    std::size_t byteCount() const
    {
        return static_cast<std::size_t>(stride) * static_cast<std::size_t>(height);
    }
    bool isNull() const { return !data || width <= 0 || height <= 0; }

    // The rows [begin, end) of this view as a view of their own.
    PixelView rows(int begin, int end) const
    {
        PixelView v = *this;
        v.data = row(begin);
        v.height = end - begin;
        return v;
    }
};

// True when the view can be read and written in full without touching memory
// outside it: pixels present, a positive size within the limits, and a stride
// that holds a row. The caller vouches only for the memory behind the pointer.
inline bool isUsable(const PixelView &v, int maxSide, long long maxPixels)
{
    if (!v.data || v.width <= 0 || v.height <= 0)
        return false;
    if (v.width > maxSide || v.height > maxSide)
        return false;
    if (static_cast<long long>(v.width) * v.height > maxPixels)
        return false;
    if (v.channels != 3 && v.channels != 4)
        return false;
    if (v.stride < static_cast<std::ptrdiff_t>(v.width) * v.pixelBytes())
        return false;
    // Rows of 16-bit samples must be aligned for 16-bit access.
    if (v.sixteenBit &&
        ((reinterpret_cast<std::uintptr_t>(v.data) | static_cast<std::uintptr_t>(v.stride)) & 1))
        return false;
    return true;
}

} // namespace lumetta::px

#endif
