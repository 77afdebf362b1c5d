// Built twice (searchkernels.h): into the kit, where it gives the portable
// kernels, and with FACEKIT_AVX2_KERNELS and -mavx2 into a library of its
// own, whose one export hands out the same functions built for AVX2.

#ifdef FACEKIT_AVX2_KERNELS
// dlib's four-lane code sums a vector's lanes in another order where the
// processor has SSE3 or SSE4.1, which moves a feature's last bit. The AVX2
// build keeps that code as the portable build has it; the eight-lane code,
// which works lane by lane, is where AVX2 gains.
#include <dlib/simd/simd_check.h>
#undef DLIB_HAVE_SSE3
#undef DLIB_HAVE_SSE41
#endif

#include "plugins/facekit/searchkernels.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <dlib/image_transforms/fhog.h>

namespace facekit
{

namespace
{

// dlib::resize_image's bilinear grey-to-grey arithmetic for rows [first,
// end): each row's source position is the sum of the steps before it, as
// dlib adds them up, so a band's rows are the whole image's to the last bit.
void resizeRows(const GreyImage &from, GreyImage &to, long first, long end)
{
    if (to.size() == 0 || from.size() == 0)
        return;
    const double xScale = (from.nc() - 1) / double(std::max<long>(to.nc() - 1, 1));
    const double yScale = (from.nr() - 1) / double(std::max<long>(to.nr() - 1, 1));
    double y = -yScale;
    for (long r = 0; r < first; ++r)
        y += yScale;
    for (long r = first; r < end; ++r) {
        y += yScale;
        const long top = long(std::floor(y));
        const long bottom = std::min(top + 1, from.nr() - 1);
        const double tbFrac = y - top;
        double x = -4 * xScale;

        const dlib::simd4f tb = tbFrac;
        const dlib::simd4f invTb = 1 - tbFrac;
        const dlib::simd4f step = 4 * xScale;
        dlib::simd4f xs(x, x + xScale, x + 2 * xScale, x + 3 * xScale);
        long c = 0;
        for (;; c += 4) {
            xs += step;
            const dlib::simd4i left = dlib::simd4i(xs);
            const dlib::simd4f lr = xs - left;
            const dlib::simd4f invLr = 1 - lr;
            const dlib::simd4i right = left + 1;
            const dlib::simd4f tlf = invTb * invLr, trf = invTb * lr, blf = tb * invLr, brf = tb * lr;
            dlib::int32 fl[4], fr[4];
            left.store(fl);
            right.store(fr);
            if (fr[3] >= from.nc())
                break;
            const unsigned char *above = &from[top][0], *below = &from[bottom][0];
            const dlib::simd4f tl(above[fl[0]], above[fl[1]], above[fl[2]], above[fl[3]]);
            const dlib::simd4f tr(above[fr[0]], above[fr[1]], above[fr[2]], above[fr[3]]);
            const dlib::simd4f bl(below[fl[0]], below[fl[1]], below[fl[2]], below[fl[3]]);
            const dlib::simd4f br(below[fr[0]], below[fr[1]], below[fr[2]], below[fr[3]]);
            const dlib::simd4f out = dlib::simd4f(tlf * tl + trf * tr + blf * bl + brf * br);
            float fo[4];
            out.store(fo);
            for (int i = 0; i < 4; ++i)
                to[r][c + i] = static_cast<unsigned char>(fo[i] + 0.5);
        }
        x = -xScale + c * xScale;
        for (; c < to.nc(); ++c) {
            x += xScale;
            const long left = long(std::floor(x));
            const long right = std::min(left + 1, from.nc() - 1);
            const float lrFrac = x - left;
            float tl = 0, tr = 0, bl = 0, br = 0;
            dlib::assign_pixel(tl, from[top][left]);
            dlib::assign_pixel(tr, from[top][right]);
            dlib::assign_pixel(bl, from[bottom][left]);
            dlib::assign_pixel(br, from[bottom][right]);
            const float value =
                (1 - tbFrac) * ((1 - lrFrac) * tl + lrFrac * tr) + tbFrac * ((1 - lrFrac) * bl + lrFrac * br);
            dlib::assign_pixel(to[r][c], value);
        }
    }
}

// Feature rows [first, end) of the whole image. A feature row needs the
// gradients of the cells round it: the band's pixels are taken from a cell
// above its first row (the top pixel row of a crop has no gradient) to two
// cells below its last, and, cut at whole cells, every cell the band reads is
// voted into by the same pixels in the same order as in the whole image.
void featureRows(const GreyImage &image, const SearchWindow &window, long first, long end,
                 FeaturePlanes &planes)
{
    const long rows = window.featureRows(image.nr());
    if (first == 0 && end >= rows) {
        dlib::extract_fhog_features(image, planes, window.cellSize, window.rowsPadding, window.colsPadding);
        return;
    }
    const long cell = window.cellSize;
    const long skip = first == 0 ? 0 : first - 1; // cells above the crop
    const long top = skip * cell, bottom = std::min(image.nr(), top + (end - skip + 4) * cell);
    const auto crop = dlib::sub_image(image, dlib::rectangle(0, top, image.nc() - 1, bottom - 1));
    FeaturePlanes band;
    dlib::extract_fhog_features(crop, band, window.cellSize, window.rowsPadding, window.colsPadding);
    const long offset = (window.rowsPadding - 1) / 2;
    for (unsigned long p = 0; p < planes.size(); ++p)
        for (long r = first; r < end; ++r)
            std::memcpy(&planes[p][r + offset][0], &band[p][r - skip + offset][0],
                        sizeof(float) * size_t(planes[p].nc()));
}

void filter(const LevelFeatures &level, const SearchWindow &window, const Scanner::fhog_filterbank &bank,
            FilterHits &hits, double threshold)
{
    dlib::impl::detect_from_fhog_pyramid<dlib::pyramid_down<6>>(
        level, dlib::default_fhog_feature_extractor(), bank, threshold, window.boxHeight, window.boxWidth,
        window.cellSize, window.rowsPadding, window.colsPadding, hits);
}

constexpr SearchKernels kKernels = {&resizeRows, &featureRows, &filter};

} // namespace

#ifdef FACEKIT_AVX2_KERNELS
extern "C" __attribute__((visibility("default"))) const SearchKernels *facekitAvx2Kernels()
{
    return &kKernels;
}
#else
const SearchKernels &portableKernels()
{
    return kKernels;
}

void shrunkSize(long rows, long cols, long *shrunkRows, long *shrunkCols)
{
    // pyramid_down<6>'s own sizing: five sixths, the division an integer one.
    *shrunkRows = long((5 * rows) / 6 + 0.5);
    *shrunkCols = long((5 * cols) / 6 + 0.5);
}
#endif

} // namespace facekit
