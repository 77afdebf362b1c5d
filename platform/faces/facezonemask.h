#pragma once

#include "model/document/vekface.h"
#include "platform/faces/pixelblock.h"

#include <QRect>

#include <cstddef>
#include <cstdint>
#include <vector>

// Where one kind of retouching belongs on a face, drawn from the face kit's
// landmark points: a weight 0..255 per pixel over a small rectangle of the
// image the landmarks are in, grown by a margin and feathered so a change
// cut by it shows no edge. Outside the rectangle every weight is 0.
class FaceZoneMask
{
  public:
    enum class Zone {
        Lips,   // the outer lip contour
        Mouth,  // the outer lip contour, not grown: where teeth can be
        Eyes,   // each eye from under the lower lid (its lash line) up to the brow
        Cheeks, // below each eye, between the nose, the mouth corner and the jaw
        Face,   // the jaw line up to a forehead above the brows
    };

    // True when the points hold a usable face (eyes, mouth and jaw set).
    static bool usable(const VEK_POINT *points, uint32_t count);
    // The zone of a face whose points are in pixels of an image of the given
    // size; an empty mask when the points are not usable.
    static FaceZoneMask of(Zone zone, const VEK_POINT *points, uint32_t count, int width, int height);
    // A mask the caller fills (all weights 0).
    static FaceZoneMask blank(const QRect &bounds);

    bool isNull() const { return m_bounds.isEmpty(); }
    const QRect &bounds() const { return m_bounds; }
    // Row y of the image (inside bounds()), starting at bounds().x().
    const uint8_t *row(int y) const
    {
        return m_weights.get() + size_t(y - m_bounds.y()) * size_t(m_bounds.width());
    }
    uint8_t *row(int y) { return m_weights.get() + size_t(y - m_bounds.y()) * size_t(m_bounds.width()); }
    uint8_t at(int x, int y) const { return m_bounds.contains(x, y) ? row(y)[x - m_bounds.x()] : 0; }
    // The distance between the jaw's two ends, in the image's pixels.
    static double faceWidth(const VEK_POINT *points);
    // Spreads each weight over a box of 2 * radius + 1 pixels a side, three times.
    void feather(int radius);
    // `passes` box blurs of n weights read and written `step` bytes apart, the
    // ends repeated; `scratch` is the caller's, reused between lines.
    static void blurLine(uint8_t *line, int n, ptrdiff_t step, int radius, int passes,
                         std::vector<int> &scratch);
    // The same blur down every column of a block of `columns` x `rows` weights
    // (rows `stride` bytes apart), split over threads: the result equals
    // blurLine on each column, read along the rows.
    static void blurColumns(uint8_t *first, int columns, int rows, ptrdiff_t stride, int radius, int passes);

  private:
    QRect m_bounds;
    // A face's mask at 24 MP is megabytes, redrawn on every apply: kept
    // blocks spare the fresh pages.
    PixelBlock m_weights;
};
