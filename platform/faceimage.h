#pragma once

#include "faceengine/sfbengine.h"

#include <cstdint>
#include <memory>

struct PlatformImage;

// The face engine's planar YCbCr 4:2:0 copy of an image: Y with stride w, Cb
// and Cr with stride (w+1)/2 and (h+1)/2 rows, in one block.
class FaceImage
{
public:
    // Converts an interleaved 8- or 16-bit RGB view (channel order by `bgr`;
    // a fourth channel is skipped). Chroma comes from the pixel at even column
    // and row of each 2 x 2 block. False for a bad view or when memory runs out.
    bool fromRgb(const PlatformImage &source, bool bgr);
    // Writes the planes back into the view from row 6 on. 16-bit samples change
    // only where the 8-bit value changed, so untouched pixels keep every bit.
    void toRgb(const PlatformImage &destination, bool bgr) const;

    bool isNull() const { return !m_pixels; }
    int width() const { return m_image.width; }
    int height() const { return m_image.height; }
    const SFBImage *descriptor() const { return &m_image; }
    uint8_t *plane(int i) const { return m_image.planes[i].data; }
    int stride(int i) const { return m_image.planes[i].stride; }

    // Bytes per pixel of a view: its own field, or from the stride rule (a
    // fourth channel when the stride holds four samples per pixel).
    static int pixelBytes(const PlatformImage &view);

private:
    SFBImage m_image{};
    std::unique_ptr<uint8_t[]> m_pixels;
};
