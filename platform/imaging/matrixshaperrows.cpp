#include "platform/imaging/matrixshaperrows.h"

#include <lcms2.h>
#include <lcms2_plugin.h>

#include <cmath>
#include <cstring>
#include <immintrin.h>
#include <memory>
#include <new>

// lcms2 optimises a pipeline with this function before it picks a transform
// worker; it is exported by the library though its header keeps it for itself.
extern "C" cmsBool _cmsOptimizePipeline(cmsContext ContextID, cmsPipeline **PtrLut, cmsUInt32Number Intent,
                                        cmsUInt32Number *InputFormat, cmsUInt32Number *OutputFormat,
                                        cmsUInt32Number *dwFlags);

namespace
{

// lcms2's 8-bit matrix-shaper: the input curves into 1.14 fixed point, the
// matrix in 1.14, and the output curves from 1.14 straight to bytes.
struct Tables {
    int32_t in[3][256];
    int32_t matrix[3][3];
    int32_t offset[3];
    uint8_t out[3][16385];
    int inRed, inBlue;   // byte positions of red and blue in an input pixel
    int outRed, outBlue; // and in an output pixel
};

// lcms2's quick floor (a double with a magic offset, read as 16.16 fixed
// point), which the values below must follow to the last bit.
int quickFloor(double value)
{
    const double magic = 68719476736.0 * 1.5;
    const double shifted = value + magic;
    int32_t halves[2];
    std::memcpy(halves, &shifted, sizeof halves);
    return halves[0] >> 16;
}

uint16_t quickSaturateWord(double d)
{
    d += 0.5;
    if (d <= 0)
        return 0;
    if (d >= 65535.0)
        return 0xffff;
    return uint16_t(quickFloor(d - 32767.0) + 32767);
}

int32_t toFixed14(double x)
{
    return int32_t(std::floor(x * 16384.0 + 0.5));
}

void fillInputCurve(int32_t *table, const cmsToneCurve *curve)
{
    for (int i = 0; i < 256; ++i) {
        const float r = float(i / 255.0);
        const float y = cmsEvalToneCurveFloat(curve, r);
        table[i] = y < 131072.0 ? toFixed14(y) : 0x7fffffff;
    }
}

void fillOutputCurve(uint8_t *table, const cmsToneCurve *curve)
{
    for (int i = 0; i < 16385; ++i) {
        const float r = float(i / 16384.0);
        float v = cmsEvalToneCurveFloat(curve, r);
        v = v < 0 ? 0.0f : (v > 1.0f ? 1.0f : v);
        const uint32_t w = quickSaturateWord(v * 65535.0);
        table[i] = uint8_t(((w * 65281u + 8388608u) >> 24) & 0xffu);
    }
}

// Plain 8-bit three-channel pixels: no extra channel, plane, padding or
// reversed order other than B, G, R.
bool plainEightBitRgb(cmsUInt32Number format)
{
    return T_CHANNELS(format) == 3 && T_BYTES(format) == 1 && T_EXTRA(format) == 0 && T_PLANAR(format) == 0 &&
           T_FLAVOR(format) == 0 && T_SWAPFIRST(format) == 0 && T_PREMUL(format) == 0;
}

// One pixel, as lcms2's matrix-shaper evaluates it.
inline void convertPixel(const Tables &t, const uint8_t *s, uint8_t *d)
{
    const uint32_t r = uint32_t(t.in[0][s[t.inRed]]);
    const uint32_t g = uint32_t(t.in[1][s[1]]);
    const uint32_t b = uint32_t(t.in[2][s[t.inBlue]]);
    uint8_t result[3];
    for (int c = 0; c < 3; ++c) {
        // In 32-bit wrapping arithmetic, as lcms2 computes it.
        const uint32_t sum = uint32_t(t.matrix[c][0]) * r + uint32_t(t.matrix[c][1]) * g +
                             uint32_t(t.matrix[c][2]) * b + uint32_t(t.offset[c]) + 0x2000u;
        const int32_t level = int32_t(sum) >> 14;
        result[c] = t.out[c][level < 0 ? 0 : (level > 16384 ? 16384 : level)];
    }
    d[t.outRed] = result[0];
    d[1] = result[1];
    d[t.outBlue] = result[2];
}

#define LUMETTA_AVX2 __attribute__((target("avx2")))

// Eight pixels at a time: the same integer steps, lane by lane (mullo wraps
// as the scalar products do, the shift is arithmetic). Returns how many
// pixels of the row it converted.
LUMETTA_AVX2 size_t convertEights(const Tables &t, const uint8_t *s, uint8_t *d, size_t width)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i top = _mm256_set1_epi32(16384);
    __m256i m[3][3], off[3];
    for (int c = 0; c < 3; ++c) {
        for (int k = 0; k < 3; ++k)
            m[c][k] = _mm256_set1_epi32(t.matrix[c][k]);
        off[c] = _mm256_set1_epi32(int32_t(uint32_t(t.offset[c]) + 0x2000u));
    }
    size_t x = 0;
    alignas(32) int32_t in[3][8];
    alignas(32) int32_t level[3][8];
    // The table reads are plain loads (gathers are slow on many processors);
    // the matrix, its rounding and the clamp run eight lanes at a time.
    for (; x + 8 <= width; x += 8, s += 24, d += 24) {
        for (int i = 0; i < 8; ++i) {
            in[0][i] = t.in[0][s[i * 3 + t.inRed]];
            in[1][i] = t.in[1][s[i * 3 + 1]];
            in[2][i] = t.in[2][s[i * 3 + t.inBlue]];
        }
        const __m256i r = _mm256_load_si256(reinterpret_cast<const __m256i *>(in[0]));
        const __m256i g = _mm256_load_si256(reinterpret_cast<const __m256i *>(in[1]));
        const __m256i b = _mm256_load_si256(reinterpret_cast<const __m256i *>(in[2]));
        for (int c = 0; c < 3; ++c) {
            __m256i sum = _mm256_add_epi32(_mm256_mullo_epi32(m[c][0], r), _mm256_mullo_epi32(m[c][1], g));
            sum = _mm256_add_epi32(sum, _mm256_mullo_epi32(m[c][2], b));
            sum = _mm256_srai_epi32(_mm256_add_epi32(sum, off[c]), 14);
            sum = _mm256_min_epi32(_mm256_max_epi32(sum, zero), top);
            _mm256_store_si256(reinterpret_cast<__m256i *>(level[c]), sum);
        }
        for (int i = 0; i < 8; ++i) {
            d[i * 3 + t.outRed] = t.out[0][level[0][i]];
            d[i * 3 + 1] = t.out[1][level[1][i]];
            d[i * 3 + t.outBlue] = t.out[2][level[2][i]];
        }
    }
    return x;
}

bool vectorUnitsWanted = true;

void runRows(struct _cmstransform_struct *transform, const void *input, void *output, cmsUInt32Number width,
             cmsUInt32Number lines, const cmsStride *stride)
{
    const Tables &t = *static_cast<const Tables *>(_cmsGetTransformUserData(transform));
    static const bool avx2 = __builtin_cpu_supports("avx2");
    const bool vector = avx2 && vectorUnitsWanted;
    for (cmsUInt32Number y = 0; y < lines; ++y) {
        const uint8_t *s = static_cast<const uint8_t *>(input) + size_t(y) * stride->BytesPerLineIn;
        uint8_t *d = static_cast<uint8_t *>(output) + size_t(y) * stride->BytesPerLineOut;
        // In place, a pixel is read whole before it is written; the vector
        // loop reads eight before it writes them.
        const size_t done = vector ? convertEights(t, s, d, width) : 0;
        for (size_t x = done; x < width; ++x)
            convertPixel(t, s + x * 3, d + x * 3);
    }
}

void freeTables(cmsContext, void *data)
{
    delete static_cast<Tables *>(data);
}

// Takes a transform lcms2 would make an 8-bit matrix-shaper: the pipeline is
// optimised exactly as lcms2 would (on a copy, so that any other outcome
// leaves lcms2 its own untouched pipeline), and the tables are those lcms2
// would fill from the resulting curves and matrix.
cmsBool factory(_cmsTransform2Fn *worker, void **userData, _cmsFreeUserDataFn *freeData, cmsPipeline **lut,
                cmsUInt32Number *inputFormat, cmsUInt32Number *outputFormat, cmsUInt32Number *flags)
{
    if (!plainEightBitRgb(*inputFormat) || !plainEightBitRgb(*outputFormat) ||
        (*flags & (cmsFLAGS_GAMUTCHECK | cmsFLAGS_NULLTRANSFORM)))
        return FALSE;
    cmsPipeline *copy = cmsPipelineDup(*lut);
    if (!copy)
        return FALSE;
    cmsUInt32Number in = *inputFormat, out = *outputFormat, optimiseFlags = *flags;
    cmsStage *curves1 = nullptr, *matrix = nullptr, *curves2 = nullptr;
    // The intent plays no part in the matrix-shaper optimisation.
    if (!_cmsOptimizePipeline(cmsGetPipelineContextID(copy), &copy, INTENT_PERCEPTUAL, &in, &out,
                              &optimiseFlags) ||
        !cmsPipelineCheckAndRetreiveStages(copy, 3, cmsSigCurveSetElemType, cmsSigMatrixElemType,
                                           cmsSigCurveSetElemType, &curves1, &matrix, &curves2) ||
        cmsPipelineInputChannels(copy) != 3 || cmsPipelineOutputChannels(copy) != 3) {
        cmsPipelineFree(copy);
        return FALSE;
    }
    const auto *first = static_cast<const _cmsStageToneCurvesData *>(cmsStageData(curves1));
    const auto *last = static_cast<const _cmsStageToneCurvesData *>(cmsStageData(curves2));
    const auto *m = static_cast<const _cmsStageMatrixData *>(cmsStageData(matrix));
    if (!first || !last || !m || first->nCurves != 3 || last->nCurves != 3) {
        cmsPipelineFree(copy);
        return FALSE;
    }
    std::unique_ptr<Tables> tables(new (std::nothrow) Tables);
    if (!tables) {
        cmsPipelineFree(copy);
        return FALSE;
    }
    for (int c = 0; c < 3; ++c) {
        fillInputCurve(tables->in[c], first->TheCurves[c]);
        fillOutputCurve(tables->out[c], last->TheCurves[c]);
        for (int k = 0; k < 3; ++k)
            tables->matrix[c][k] = toFixed14(m->Double[c * 3 + k]);
        tables->offset[c] = m->Offset ? toFixed14(m->Offset[c]) : 0;
    }
    tables->inRed = T_DOSWAP(*inputFormat) ? 2 : 0;
    tables->inBlue = 2 - tables->inRed;
    tables->outRed = T_DOSWAP(*outputFormat) ? 2 : 0;
    tables->outBlue = 2 - tables->outRed;
    cmsPipelineFree(*lut);
    *lut = copy;
    *worker = runRows;
    *userData = tables.release();
    *freeData = freeTables;
    *flags |= cmsFLAGS_NOCACHE;
    return TRUE;
}

cmsContext fastContext()
{
    static cmsPluginTransform plugin = [] {
        cmsPluginTransform p;
        std::memset(&p, 0, sizeof p);
        p.base.Magic = cmsPluginMagicNumber;
        p.base.ExpectedVersion = 2080; // the row-block worker
        p.base.Type = cmsPluginTransformSig;
        p.factories.xform = factory;
        return p;
    }();
    // Made once and kept for the process; null (plain lcms2) if it cannot be made.
    static const cmsContext context = cmsCreateContext(&plugin, nullptr);
    return context;
}

} // namespace

void *MatrixShaperRows::createTransform(void *inProfile, uint32_t inFormat, void *outProfile,
                                        uint32_t outFormat, uint32_t intent, uint32_t flags)
{
    return cmsCreateTransformTHR(fastContext(), inProfile, inFormat, outProfile, outFormat, intent, flags);
}

void MatrixShaperRows::useVectorUnits(bool use)
{
    vectorUnitsWanted = use;
}

bool MatrixShaperRows::runsHere(void *transform)
{
    // Only this file's factory gives a transform of this context its data.
    return transform && cmsGetTransformContextID(transform) == fastContext() &&
           _cmsGetTransformUserData(static_cast<struct _cmstransform_struct *>(transform)) != nullptr;
}
