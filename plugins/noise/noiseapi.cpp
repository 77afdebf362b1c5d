// The exported C functions of the noise library: argument checks and record
// conversion only; the work is in the kernels.

#include <algorithm>
#include <cmath>
#include <new>

#include "base/exportguard.h"
#include "plugins/noise/noiseapi.h"
#include "plugins/noise/noisedetect.h"
#include "plugins/noise/noisefilter.h"
#include "plugins/noise/noisepresets.h"

using lumetta::px::guardExport;

namespace
{

// Fills v as a window onto the caller's own memory, copying no pixel. After a false return v may
// be untouched or only partly meaningful, so callers must give up without using it.
bool toView(const void *pixels, int32_t flags, int32_t width, int32_t height, int32_t stride,
            lumetta::px::PixelView &v)
{
    if ((flags & ~(NOISE_FORMAT_RGB | NOISE_FORMAT_FOUR | NOISE_FORMAT_16BIT)) != 0)
        return false;
    // The 16-bit format is two bits, 24 = 8 + 16, and counts only when both are set: flags 26 give
    // four 16-bit samples per pixel, while flags 8 or 16 alone are refused.
    const int depth = flags & NOISE_FORMAT_16BIT;
    if (depth != 0 && depth != NOISE_FORMAT_16BIT)
        return false;
    // The view type holds a writable pointer, so the const of NoiseDetect's pixels is dropped
    // here. A kernel called from there must therefore only read through the view.
    v.data = static_cast<std::uint8_t *>(const_cast<void *>(pixels));
    v.width = width;
    v.height = height;
    v.stride = stride;
    v.channels = (flags & NOISE_FORMAT_FOUR) ? 4 : 3;
    v.sixteenBit = depth != 0;
    v.rgbOrder = (flags & NOISE_FORMAT_RGB) != 0;
    return lumetta::px::isUsable(v, NOISE_MAX_SIDE, NOISE_MAX_PIXELS);
}

// The null test comes first because the magic is read through the pointer. A sigma of zero passes,
// so the zero-noise profile of an image that could not be measured is still accepted.
bool isProfile(const NoiseProfile *p)
{
    if (!p || p->magic != NOISE_PROFILE_MAGIC)
        return false;
    for (float s : p->sigma)
        if (!std::isfinite(s) || s < 0.0f)
            return false;
    return true;
}

} // namespace

extern "C" {

NOISE_API int32_t PrefillParams(NoiseParams *params, int32_t preset)
{
    return guardExport<int32_t>(NOISE_ERR_MEMORY, [&]() -> int32_t {
        if (!params)
            return NOISE_ERR_ARGUMENT;
        lumetta::noise::prefill(*params, preset);
        return NOISE_OK;
    });
}

NOISE_API int32_t NoiseDetect(const NoiseParams *params, const void *pixels, int32_t formatFlags,
                              int32_t width, int32_t height, int32_t stride, void *, void *,
                              NoiseProfile *profile)
{
    return guardExport<int32_t>(NOISE_ERR_MEMORY, [&]() -> int32_t {
        lumetta::px::PixelView view;
        if (!params || !profile || !toView(pixels, formatFlags, width, height, stride, view))
            return NOISE_ERR_ARGUMENT;
        // Detection refuses an unknown mode, whereas NoiseFilter falls back to fine. Both refusals
        // come before the kernel runs, so the caller's profile is not written.
        if (params->mode != NOISE_MODE_FINE && params->mode != NOISE_MODE_COARSE)
            return NOISE_ERR_ARGUMENT;
        return lumetta::noise::detectNoise(view, params->mode, *profile);
    });
}

NOISE_API int32_t NoiseFilter(const NoiseParams *params, int32_t, void *pixels, int32_t formatFlags,
                              int32_t width, int32_t height, int32_t stride, double, int32_t, void *,
                              const NoiseProfile *profile)
{
    return guardExport<int32_t>(NOISE_ERR_MEMORY, [&]() -> int32_t {
        lumetta::px::PixelView view;
        if (!params || !isProfile(profile) || !toView(pixels, formatFlags, width, height, stride, view))
            return NOISE_ERR_ARGUMENT;
        lumetta::noise::FilterSettings s;
        s.mode = params->mode == NOISE_MODE_COARSE ? NOISE_MODE_COARSE : NOISE_MODE_FINE;
        // Out-of-range settings are pulled in rather than refused: 150 becomes 100 and -5 becomes
        // 0, at which filterNoise returns at once and leaves the pixels as they are.
        s.strength = std::clamp(params->strength, 0, 100);
        s.detail = std::clamp(params->detail, 0, 10);
        return lumetta::noise::filterNoise(view, s, *profile) ? NOISE_OK : NOISE_ERR_MEMORY;
    });
}

NOISE_API int32_t ScaledownNoiseProfile(NoiseProfile *out, const NoiseProfile *in, double factor)
{
    return guardExport<int32_t>(NOISE_ERR_MEMORY, [&]() -> int32_t {
        // The finite test is needed beside the comparison, since NaN <= 0.0 is false and would
        // slip through. Everything is checked before out is written.
        if (!out || !isProfile(in) || !std::isfinite(factor) || factor <= 0.0)
            return NOISE_ERR_ARGUMENT;
        *out = lumetta::noise::scaleProfile(*in, factor);
        return NOISE_OK;
    });
}

} // extern "C"

// Each export has the type the application calls it through.
LUMETTA_EXPORT_CALLED_AS_DECLARED(PrefillParams);
LUMETTA_EXPORT_CALLED_AS_DECLARED(NoiseDetect);
LUMETTA_EXPORT_CALLED_AS_DECLARED(NoiseFilter);
LUMETTA_EXPORT_CALLED_AS_DECLARED(ScaledownNoiseProfile);
