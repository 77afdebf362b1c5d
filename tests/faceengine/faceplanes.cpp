/*
 * Builds a test image in one of several YCbCr layouts from packed RGB and reads it back pixel by
 * pixel. The constructor picks the layout and calls addPlane once per plane before writing
 * samples, with chroma taken from one pixel and not averaged. The readers luma, cb and cr go
 * through the stored format, strides and pointers, so they see what the engine has written since.
 * chromaBytes and lumaPlane are built on them, which makes their results independent of the
 * layout, and highFrequencyEnergy works on such a packed luma plane.
 */
#include "faceplanes.h"

#include <algorithm>

#include "faceengine/core/bfbparams.h"

// The block holds stride * rows bytes plus a guard at each end, and the plane pointer starts just
// past the front guard. Moving the block into the list keeps its heap buffer, so the pointer stays
// valid.
uint8_t *EnginePlanes::addPlane(int index, int stride, int rows)
{
    Block b;
    b.bytes.assign(size_t(stride) * size_t(rows) + 2 * kGuard, kGuardByte);
    m_blocks.push_back(std::move(b));
    m_rows.push_back(rows);
    m_image.planes[index] = {stride, m_blocks.back().data()};
    return m_image.planes[index].data;
}

EnginePlanes::EnginePlanes(const std::vector<uint8_t> &rgb, int w, int h, SFBPixelFormat format)
{
    m_blocks.reserve(4);
    m_image.format = format;
    m_image.width = w;
    m_image.height = h;
    // Rounded up so that an odd last column or row gets its own chroma sample: w = 5 gives cw = 3,
    // and the last sample reads column 4.
    const int cw = (w + 1) / 2, ch = (h + 1) / 2;
    auto px = [&](int x, int y) {
        return &rgb[(size_t(std::min(y, h - 1)) * size_t(w) + size_t(std::min(x, w - 1))) * 3];
    };
    auto Y = [&](int x, int y) {
        const uint8_t *p = px(x, y);
        return BFB_ColourY(p[0], p[1], p[2]);
    };
    auto U = [&](int x, int y) {
        const uint8_t *p = px(x, y);
        return BFB_ColourCb(p[0], p[1], p[2]);
    };
    auto V = [&](int x, int y) {
        const uint8_t *p = px(x, y);
        return BFB_ColourCr(p[0], p[1], p[2]);
    };
    switch (format) {
    case SFB_FORMAT_YCBCR444_PLANAR: {
        uint8_t *y0 = addPlane(0, w, h), *u = addPlane(1, w, h), *v = addPlane(2, w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                y0[y * w + x] = Y(x, y);
                u[y * w + x] = U(x, y);
                v[y * w + x] = V(x, y);
            }
        break;
    }
    case SFB_FORMAT_YCBCR422_PLANAR:
    case SFB_FORMAT_YCBCR420_PLANAR: {
        const int rows = format == SFB_FORMAT_YCBCR420_PLANAR ? ch : h;
        // Picture rows per chroma row: chroma row 3 reads picture row 6 in 4:2:0 but row 3 in
        // 4:2:2, where only the width is halved.
        const int step = format == SFB_FORMAT_YCBCR420_PLANAR ? 2 : 1;
        uint8_t *y0 = addPlane(0, w, h), *u = addPlane(1, cw, rows), *v = addPlane(2, cw, rows);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                y0[y * w + x] = Y(x, y);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cw; ++c) {
                u[r * cw + c] = U(2 * c, r * step);
                v[r * cw + c] = V(2 * c, r * step);
            }
        break;
    }
    case SFB_FORMAT_NV12:
    case SFB_FORMAT_NV21: {
        uint8_t *y0 = addPlane(0, w, h), *c = addPlane(1, 2 * cw, ch);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                y0[y * w + x] = Y(x, y);
        const bool swapped = format == SFB_FORMAT_NV21;
        for (int r = 0; r < ch; ++r)
            for (int k = 0; k < cw; ++k) {
                c[r * 2 * cw + 2 * k + (swapped ? 1 : 0)] = U(2 * k, 2 * r);
                c[r * 2 * cw + 2 * k + (swapped ? 0 : 1)] = V(2 * k, 2 * r);
            }
        break;
    }
    case SFB_FORMAT_YUYV:
    case SFB_FORMAT_UYVY: {
        // Whole groups of four bytes, each covering two pixels: w = 5 gives 10 + 2 = 12 bytes,
        // three groups.
        const int stride = 2 * w + (w & 1) * 2;
        uint8_t *p = addPlane(0, stride, h);
        const bool lumaFirst = format == SFB_FORMAT_YUYV;
        for (int y = 0; y < h; ++y)
            for (int k = 0; k < cw; ++k) {
                uint8_t *g = p + y * stride + 4 * k;
                // With an odd width the last group has no second pixel, so it repeats the last
                // column's luma.
                const uint8_t y0 = Y(2 * k, y), y1 = Y(std::min(2 * k + 1, w - 1), y);
                if (lumaFirst) {
                    g[0] = y0, g[1] = U(2 * k, y), g[2] = y1, g[3] = V(2 * k, y);
                } else {
                    g[0] = U(2 * k, y), g[1] = y0, g[2] = V(2 * k, y), g[3] = y1;
                }
            }
        break;
    }
    // Any other format gets no plane, so guardsIntact has nothing to check and returns true.
    default:
        break;
    }
}

// Each pass checks one byte from the front and its mirror from the back. Rows have no padding, so
// the back guard begins right after the last row's final byte.
bool EnginePlanes::guardsIntact() const
{
    for (const Block &b : m_blocks) {
        for (size_t i = 0; i < kGuard; ++i)
            if (b.bytes[i] != kGuardByte || b.bytes[b.bytes.size() - 1 - i] != kGuardByte)
                return false;
    }
    return true;
}

int EnginePlanes::luma(int x, int y) const
{
    const SFBPlane &p = m_image.planes[0];
    switch (m_image.format) {
    case SFB_FORMAT_YUYV:
        return p.data[y * p.stride + 2 * x];
    case SFB_FORMAT_UYVY:
        return p.data[y * p.stride + 2 * x + 1];
    default:
        return p.data[y * p.stride + x];
    }
}

// Pixels that share a sample get the same value. The division must come before the multiplication:
// in NV21, pixel (5, 3) uses row 1 and pair 2, so Cb is byte 5 and Cr byte 4.
int EnginePlanes::cb(int x, int y) const
{
    const SFBPlane *p = m_image.planes;
    switch (m_image.format) {
    case SFB_FORMAT_YCBCR444_PLANAR:
        return p[1].data[y * p[1].stride + x];
    case SFB_FORMAT_YCBCR422_PLANAR:
        return p[1].data[y * p[1].stride + x / 2];
    case SFB_FORMAT_YCBCR420_PLANAR:
        return p[1].data[(y / 2) * p[1].stride + x / 2];
    case SFB_FORMAT_NV12:
        return p[1].data[(y / 2) * p[1].stride + (x / 2) * 2];
    case SFB_FORMAT_NV21:
        return p[1].data[(y / 2) * p[1].stride + (x / 2) * 2 + 1];
    case SFB_FORMAT_YUYV:
        return p[0].data[y * p[0].stride + (x / 2) * 4 + 1];
    case SFB_FORMAT_UYVY:
        return p[0].data[y * p[0].stride + (x / 2) * 4];
    default:
        return 0;
    }
}

int EnginePlanes::cr(int x, int y) const
{
    const SFBPlane *p = m_image.planes;
    switch (m_image.format) {
    case SFB_FORMAT_YCBCR444_PLANAR:
        return p[2].data[y * p[2].stride + x];
    case SFB_FORMAT_YCBCR422_PLANAR:
        return p[2].data[y * p[2].stride + x / 2];
    case SFB_FORMAT_YCBCR420_PLANAR:
        return p[2].data[(y / 2) * p[2].stride + x / 2];
    case SFB_FORMAT_NV12:
        return p[1].data[(y / 2) * p[1].stride + (x / 2) * 2 + 1];
    case SFB_FORMAT_NV21:
        return p[1].data[(y / 2) * p[1].stride + (x / 2) * 2];
    case SFB_FORMAT_YUYV:
        return p[0].data[y * p[0].stride + (x / 2) * 4 + 3];
    case SFB_FORMAT_UYVY:
        return p[0].data[y * p[0].stride + (x / 2) * 4 + 2];
    default:
        return 0;
    }
}

// Goes by pixel, Cb then Cr, giving 2 * width * height bytes; a 4:2:0 sample appears up to four
// times.
std::vector<uint8_t> EnginePlanes::chromaBytes() const
{
    std::vector<uint8_t> out;
    for (int y = 0; y < m_image.height; ++y)
        for (int x = 0; x < m_image.width; ++x) {
            out.push_back(uint8_t(cb(x, y)));
            out.push_back(uint8_t(cr(x, y)));
        }
    return out;
}

std::vector<uint8_t> EnginePlanes::lumaPlane() const
{
    std::vector<uint8_t> out(size_t(m_image.width) * size_t(m_image.height));
    for (int y = 0; y < m_image.height; ++y)
        for (int x = 0; x < m_image.width; ++x)
            out[size_t(y) * size_t(m_image.width) + size_t(x)] = uint8_t(luma(x, y));
    return out;
}

// The mask selects centre pixels only; their windows may reach outside it. The two-pixel border is
// skipped so that windows fit, and a side below 5 gives 0. The sum is not divided by the mask's
// area, so compare results over the same mask. A lone 125 on flat 100 has mean 101 and adds 24 *
// 24 = 576.
double highFrequencyEnergy(const std::vector<uint8_t> &luma, int w, int h, const std::vector<uint8_t> &mask)
{
    double e = 0;
    for (int y = 2; y < h - 2; ++y)
        for (int x = 2; x < w - 2; ++x) {
            if (!mask[size_t(y) * size_t(w) + size_t(x)])
                continue;
            int s = 0;
            for (int dy = -2; dy <= 2; ++dy)
                for (int dx = -2; dx <= 2; ++dx)
                    s += luma[size_t(y + dy) * size_t(w) + size_t(x + dx)];
            const double d = luma[size_t(y) * size_t(w) + size_t(x)] - s / 25.0;
            e += d * d;
        }
    return e;
}
