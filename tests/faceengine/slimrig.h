/*
 * Builds zeroed images whose single luma and chroma samples can be reached by pixel position
 * whatever the format, and fills a warp grid by hand so that its effect is known in advance.
 * SampleImage owns the plane memory and gives the engine a descriptor pointing into it, so what a
 * test writes through Y, Cb and Cr is what the engine sees. ShiftedWarp creates a real warp,
 * overwrites its nodes and marks it evaluated.
 */
#pragma once
// Small engine images whose bytes a test sets and reads one sample at a time,
// in the five formats the warp resamples, and a warp whose node grid is a plain
// translation of the identity.

#include <vector>

#include "countingallocator.h"
#include "faceengine/analysis/bfbwarp.h"
#include "faceengine/sfbengine.h"

class SampleImage
{
  public:
    SampleImage(SFBPixelFormat format, int width, int height) : m_w(width), m_h(height)
    {
        m_image.format = format;
        m_image.width = width;
        m_image.height = height;
        // Rounded up so that an odd last column or row still has chroma: width 5 gives 3 chroma
        // columns, and a packed row of 12 bytes.
        const int cw = (width + 1) / 2, ch = (height + 1) / 2;
        switch (format) {
        case SFB_FORMAT_YUYV:
        case SFB_FORMAT_UYVY:
            plane(0, 4 * cw, height);
            break;
        case SFB_FORMAT_YCBCR422_PLANAR:
            plane(0, width, height);
            plane(1, cw, height);
            plane(2, cw, height);
            break;
        case SFB_FORMAT_YCBCR420_PLANAR:
            plane(0, width, height);
            plane(1, cw, ch);
            plane(2, cw, ch);
            break;
        default: // NV12
            plane(0, width, height);
            plane(1, 2 * cw, ch);
            break;
        }
    }
    // A copy's descriptor would still point at the planes of the image it was copied from.
    SampleImage(const SampleImage &) = delete;
    SampleImage &operator=(const SampleImage &) = delete;

    SFBImage *image() { return &m_image; }
    int width() const { return m_w; }
    int height() const { return m_h; }
    // Returns a reference, so it both reads and writes. The position must lie inside the image.
    uint8_t &Y(int x, int y)
    {
        switch (m_image.format) {
        case SFB_FORMAT_YUYV:
            return at(0, 2 * x, y);
        case SFB_FORMAT_UYVY:
            return at(0, 2 * x + 1, y);
        default:
            return at(0, x, y);
        }
    }
    // Neighbouring pixels share chroma: writing at x 2 also changes x 3, and in the 4:2:0 formats
    // rows 2 and 3 share it as well.
    uint8_t &Cb(int x, int y) { return chroma(x, y, 0); }
    uint8_t &Cr(int x, int y) { return chroma(x, y, 1); }
    // A copy of the planes in order, including the unused luma byte at the end of a packed row of
    // odd width; comparing two copies shows any change.
    std::vector<uint8_t> bytes() const
    {
        std::vector<uint8_t> all;
        for (const auto &p : m_planes)
            all.insert(all.end(), p.begin(), p.end());
        return all;
    }

  private:
    void plane(int i, int stride, int rows)
    {
        m_planes[i].assign(size_t(stride) * size_t(rows), 0);
        // The address is taken after the assign, which may move the storage.
        m_image.planes[i] = {stride, m_planes[i].data()};
    }
    uint8_t &at(int p, int column, int row)
    {
        return m_planes[p][size_t(row) * size_t(m_image.planes[p].stride) + size_t(column)];
    }
    uint8_t &chroma(int x, int y, int which)
    {
        switch (m_image.format) {
        case SFB_FORMAT_YUYV:
            // Four bytes serve two pixels. For x 3 the group starts at byte 4, so Cb is byte 5 and
            // Cr byte 7.
            return at(0, 4 * (x / 2) + (which ? 3 : 1), y);
        case SFB_FORMAT_UYVY:
            return at(0, 4 * (x / 2) + (which ? 2 : 0), y);
        case SFB_FORMAT_YCBCR422_PLANAR:
            return at(1 + which, x / 2, y);
        case SFB_FORMAT_YCBCR420_PLANAR:
            return at(1 + which, x / 2, y / 2);
        default:
            // Cb and Cr alternate in one plane: pixel (3, 3) uses row 1, bytes 2 and 3.
            return at(1, 2 * (x / 2) + which, y / 2);
        }
    }
    int m_w, m_h;
    SFBImage m_image{};
    std::vector<uint8_t> m_planes[3];
};

// A warp over width x height whose nodes all take their source dx, dy (8.8) away
// from their own place; evaluated for that size.
struct ShiftedWarp {
    CountingAllocator alloc;
    BFBWarp *w = nullptr;
    ShiftedWarp(int width, int height, int dx, int dy, int longer = 4)
    {
        BFBWarp_Create(alloc.get(), width, height, longer, &w);
        const int sx = BFB_WarpSpacingX(w), sy = BFB_WarpSpacingY(w);
        for (int i = 0; i < w->rows; ++i)
            for (int j = 0; j < w->columns; ++j) {
                // Column 1 lies at x 0 and column 0 one spacing to its left, hence j - 1; rows
                // work the same way. A dx of 256 moves the source by one whole pixel, 128 by half.
                w->xNodes[i * w->columns + j] = (j - 1) * sx + dx;
                w->yNodes[i * w->columns + j] = (i - 1) * sy + dy;
            }
        w->gridWidth = width;
        w->gridHeight = height;
        // Marks the nodes as ready for this size, as they were filled in here and not by an
        // evaluation.
        w->evaluated = 1;
    }
    ~ShiftedWarp()
    {
        // Runs before alloc is destroyed, so the warp goes back to an allocator that still exists.
        if (w)
            BFBWarp_Destroy(w);
    }
};
