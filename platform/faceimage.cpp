/*
 * Converts interleaved RGB views to planar 4:2:0 YCbCr and back with 8-bit fixed-point arithmetic.
 * fromRgb allocates and fills the planes, and toRgb reads them into a view of the same size. Both
 * check the view first, then pick the template for 8- or 16-bit samples and share the rows among
 * threads.
 */
#include "platform/faceimage.h"

#include "platform/imaging/parallelrows.h"
#include "platform/platformimage.h"

#include <algorithm>
#include <new>

namespace {

inline uint8_t clampByte(int v)
{
    return uint8_t(std::clamp(v, 0, 255));
}

// The high byte of each sample: 8-bit views as they are, 16-bit ones shifted.
template <typename Sample>
inline int high(Sample s)
{
    // Shifting an 8-bit sample as well would turn each value into 0.
    return sizeof(Sample) == 1 ? int(s) : int(s >> 8);
}

template <typename Sample>
void toPlanes(const PlatformImage &src, bool bgr, int pixelSamples, SFBImage &img)
{
    const int w = img.width;
    const int ri = bgr ? 2 : 0, bi = bgr ? 0 : 2;
    parallelRows(size_t(img.height), [&](size_t first, size_t end) {
        for (size_t y = first; y < end; ++y) {
            const Sample *p = reinterpret_cast<const Sample *>(src.channels[0] + y * size_t(src.stride));
            uint8_t *yRow = img.planes[0].data + y * size_t(img.planes[0].stride);
            // Only even rows write chroma, so each chroma row has a single writer even when a
            // thread's range starts on an odd row.
            const bool chromaRow = (y & 1) == 0;
            uint8_t *cbRow = img.planes[1].data + (y / 2) * size_t(img.planes[1].stride);
            uint8_t *crRow = img.planes[2].data + (y / 2) * size_t(img.planes[2].stride);
            for (int x = 0; x < w; ++x, p += pixelSamples) {
                const int r = high(p[ri]), g = high(p[1]), b = high(p[bi]);
                // The weights sum to 220, so white gives (56100 + 128 >> 8) + 16 = 235 and black
                // gives 16; no clamp is needed.
                yRow[x] = uint8_t(((66 * r + 129 * g + 25 * b + 128) >> 8) + 16);
                if (chromaRow && (x & 1) == 0) {
                    // The weights cancel for grey, which gives 128, and the extremes are 16 and
                    // 240, so this fits a byte too.
                    cbRow[x / 2] = uint8_t(((112 * b - 74 * g - 38 * r + 128) >> 8) + 128);
                    crRow[x / 2] = uint8_t(((112 * r - 94 * g - 18 * b + 128) >> 8) + 128);
                }
            }
        }
    });
}

inline void store(uint8_t &sample, int value)
{
    sample = uint8_t(value);
}

inline void store(uint16_t &sample, int value)
{
    // An equal high byte leaves the low byte alone: 0x12ab stays for 0x12 but becomes 0x1300 for
    // 0x13.
    if ((sample >> 8) != value)
        sample = uint16_t(value << 8);
}

template <typename Sample>
void fromPlanes(const SFBImage &img, const PlatformImage &dst, bool bgr, int pixelSamples)
{
    const int w = img.width, h = img.height;
    const int ri = bgr ? 2 : 0, bi = bgr ? 0 : 2;
    // Without this return, h - 6 would wrap to a huge row count for smaller heights.
    if (h <= 6)
        return;
    // The first six rows are never written back.
    parallelRows(size_t(h - 6), [&](size_t first, size_t end) {
        for (size_t row = first; row < end; ++row) {
            const size_t y = row + 6;
            Sample *p = reinterpret_cast<Sample *>(dst.channels[0] + y * size_t(dst.stride));
            const uint8_t *yRow = img.planes[0].data + y * size_t(img.planes[0].stride);
            const uint8_t *cbRow = img.planes[1].data + (y / 2) * size_t(img.planes[1].stride);
            const uint8_t *crRow = img.planes[2].data + (y / 2) * size_t(img.planes[2].stride);
            for (int x = 0; x < w; ++x, p += pixelSamples) {
                const int yy = yRow[x] - 16, u = cbRow[x / 2] - 128, v = crRow[x / 2] - 128;
                // Rounding and saturated chroma can leave 0..255, hence the clamp. White comes
                // back whole: (298 * 219 + 128) >> 8 = 255.
                store(p[ri], clampByte((298 * yy + 409 * v + 128) >> 8));
                store(p[1], clampByte((298 * yy - 100 * u - 208 * v + 128) >> 8));
                store(p[bi], clampByte((298 * yy + 516 * u + 128) >> 8));
            }
        }
    });
}

// Depth 0 means 8-bit samples and 1 means 16-bit. The row length is compared in 64 bits, so a
// large width cannot overflow, and a negative stride fails.
bool validView(const PlatformImage &v)
{
    if (!v.channels[0] || v.width <= 0 || v.height <= 0 || (v.depth != 0 && v.depth != 1))
        return false;
    const int bytes = FaceImage::pixelBytes(v);
    return int64_t(v.stride) >= int64_t(v.width) * bytes;
}

} // namespace

int FaceImage::pixelBytes(const PlatformImage &view)
{
    const int sample = view.depth == 1 ? 2 : 1;
    // The view's own field counts only when it fits three or four samples. Otherwise the stride
    // decides: 100 pixels of 8 bits with stride 400 give 4, with stride 304 they give 3.
    if (view.bytesPerPixel == 3 * sample || view.bytesPerPixel == 4 * sample)
        return view.bytesPerPixel;
    return int64_t(view.stride) >= int64_t(view.width) * 4 * sample ? 4 * sample : 3 * sample;
}

bool FaceImage::fromRgb(const PlatformImage &source, bool bgr)
{
    // The old image goes first, so a failed conversion leaves a null image and not the previous
    // one.
    m_pixels.reset();
    m_image = SFBImage{};
    if (!validView(source))
        return false;
    const size_t w = size_t(source.width), h = size_t(source.height);
    // Rounding up gives an odd last column or row its own chroma: 5 x 3 pixels need 15 + 2 * 3 * 2
    // = 27 bytes.
    const size_t cw = (w + 1) / 2, ch = (h + 1) / 2;
    m_pixels.reset(new (std::nothrow) uint8_t[w * h + 2 * cw * ch]);
    if (!m_pixels)
        return false;
    m_image.format = SFB_FORMAT_YCBCR420_PLANAR;
    m_image.width = source.width;
    m_image.height = source.height;
    m_image.planes[0] = {int32_t(w), m_pixels.get()};
    m_image.planes[1] = {int32_t(cw), m_pixels.get() + w * h};
    m_image.planes[2] = {int32_t(cw), m_pixels.get() + w * h + cw * ch};
    // The step from pixel to pixel in samples, not bytes: 8 bytes at 16 bits make 4.
    const int samples = pixelBytes(source) / (source.depth == 1 ? 2 : 1);
    if (source.depth == 1)
        toPlanes<uint16_t>(source, bgr, samples, m_image);
    else
        toPlanes<uint8_t>(source, bgr, samples, m_image);
    return true;
}

void FaceImage::toRgb(const PlatformImage &destination, bool bgr) const
{
    // A mismatch in size leaves the view as it was, and the caller gets no sign of it.
    if (!m_pixels || !validView(destination) || destination.width != m_image.width
        || destination.height != m_image.height)
        return;
    const int samples = pixelBytes(destination) / (destination.depth == 1 ? 2 : 1);
    if (destination.depth == 1)
        fromPlanes<uint16_t>(m_image, destination, bgr, samples);
    else
        fromPlanes<uint8_t>(m_image, destination, bgr, samples);
}
