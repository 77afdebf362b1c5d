#pragma once

#include "faceengine/sfbengine.h"
#include "platform/faces/pixelblock.h"

#include <QPoint>
#include <QRect>

#include <cstdint>
#include <memory>

struct PlatformImage;

// The face engine's planar YCbCr 4:2:0 copy of an image: Y with stride w, Cb
// and Cr with stride (w+1)/2 and (h+1)/2 rows, in one block. Full-range BT.601
// both ways, with the engine's own formulas (white is 255, 128, 128).
class FaceImage
{
  public:
    // How the chroma of a 2 x 2 block is made: from its pixel at even column
    // and row, or from the mean of its pixels (no colour of a thin edge is lost).
    enum class Chroma { Sampled, Averaged };

    // Converts an interleaved 8- or 16-bit RGB view (channel order by `bgr`;
    // a fourth channel is skipped), into `twin` as well when given (a working
    // copy made in the same read of the view). False for a bad view or when
    // memory runs out.
    bool fromRgb(const PlatformImage &source, bool bgr, Chroma chroma = Chroma::Sampled,
                 FaceImage *twin = nullptr);
    // The sampled copy of the whole view reduced to width x height (no larger
    // than the view) by taking the pixel at each whole step, as the engine
    // reduces an image: made from those pixels only, never the whole photo.
    bool reducedFromRgb(const PlatformImage &source, bool bgr, int width, int height);
    // A copy of another face image; false when memory runs out.
    bool copyOf(const FaceImage &other);
    // A copy of `area` of another face image (x and y even, inside it); false
    // for another area or when memory runs out.
    bool copyOf(const FaceImage &other, const QRect &area);
    // A view of `area` of another face image (x and y even, inside it): its
    // planes are the other's, rows the other's strides apart, so nothing is
    // copied. Only to be read, and only while the other lives unchanged.
    // False for another area.
    bool viewOf(const FaceImage &other, const QRect &area);
    // Writes `part` (a copy of an area at `at`, x and y even) back over this
    // image where `mask` (in the part's pixels) weighs it: weight 255 takes the
    // part's pixel, 0 keeps this image's, chroma by each block's top-left weight.
    void blendFrom(const FaceImage &part, const QPoint &at, const class FaceZoneMask &mask);
    // Writes the planes back into the view from row 6 on. 16-bit samples change
    // only where the 8-bit value changed, so untouched pixels keep every bit.
    void toRgb(const PlatformImage &destination, bool bgr) const;
    // Writes back only what changed since `before` (this image as it was
    // converted from `destination`): a pixel whose luma and chroma are as they
    // were keeps every bit; a changed one gets the difference of the two
    // conversions added to its own samples, so its detail and colour stay.
    // Rows above `firstRow` are left alone.
    void addChanges(const FaceImage &before, const PlatformImage &destination, bool bgr, int firstRow) const;
    // The samples one row of pixels is converted from: its luma row and its
    // blocks' chroma rows.
    struct Rows {
        const uint8_t *y, *cb, *cr;
    };
    // addChanges for row `y` of `destination` (a valid view) alone, from two
    // conversions of that row.
    static void addRowChanges(const Rows &was, const Rows &now, const PlatformImage &destination, bool bgr,
                              int y);

    bool isNull() const { return !m_image.planes[0].data; }
    int width() const { return m_image.width; }
    int height() const { return m_image.height; }
    const SFBImage *descriptor() const { return &m_image; }
    uint8_t *plane(int i) const { return m_image.planes[i].data; }
    int stride(int i) const { return m_image.planes[i].stride; }

    // Bytes per pixel of a view: its own field, or from the stride rule (a
    // fourth channel when the stride holds four samples per pixel).
    static int pixelBytes(const PlatformImage &view);

  private:
    bool allocate(int width, int height);
    size_t byteCount() const;

    SFBImage m_image{};
    PixelBlock m_pixels;
};
