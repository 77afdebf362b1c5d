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

namespace facekit
{

namespace
{

void shrink(const GreyImage &from, GreyImage &to)
{
    dlib::pyramid_down<6>()(from, to);
}

void load(Scanner &level, const GreyImage &image)
{
    level.load(image);
}

void filter(const Scanner &level, const Scanner::fhog_filterbank &bank, FilterHits &hits, double threshold)
{
    level.detect(bank, hits, threshold);
}

constexpr SearchKernels kKernels = {&shrink, &load, &filter};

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
#endif

} // namespace facekit
