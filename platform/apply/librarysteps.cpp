/*
 * Runs the noise, engine, red-eye and face corrections on the caller's pixels, drawing what they
 * need from one shared photo analysis. The three library steps fetch their exported function by
 * number, give up early when it or the analysis is lacking, describe the image in the library's
 * own terms and turn a zero or OK result into true. The face steps hand over to the face code
 * instead. The analysed flag has to be set beforehand, because it starts false and the noise and
 * engine steps then fail.
 */
#include "platform/apply/librarysteps.h"

#include "platform/apply/enginecontext.h"
#include "platform/apply/enginelibraries.h"
#include "platform/apply/libraryformats.h"
#include "platform/apply/noisebands.h"
#include "platform/facade/platformimageview.h"
#include "platform/faces/faceconfiguration.h"
#include "platform/faces/faceretouching.h"

#include <algorithm>

using lumetta::px::PixelView;

LibrarySteps::LibrarySteps(const EngineLibraries &libraries, EngineContext &analysis)
    : m_libraries(libraries), m_analysis(analysis)
{
}

bool LibrarySteps::filterNoise(const PixelView &image, const LayerApplyBlock &block)
{
    auto prefill = reinterpret_cast<PrefillParamsFn>(m_libraries.function(EngineLibraries::PrefillParams));
    auto filter = reinterpret_cast<NoiseFilterFn>(m_libraries.function(EngineLibraries::NoiseFilter));
    auto scaledown = reinterpret_cast<ScaledownNoiseProfileFn>(
        m_libraries.function(EngineLibraries::ScaledownNoiseProfile));
    if (!prefill || !filter || !scaledown)
        return true;
    // The width test also protects the division that scales the noise profile below.
    if (!m_analysed || m_analysis.analysedWidth() <= 0)
        return false;
    // Held in a local because params keeps a bare pointer into its bytes, which must stay valid
    // until the last filter call returns.
    const QByteArray camera = m_analysis.cameraName();
    NoiseParams params = {m_analysis.isoSpeed(), 0, 0, 0, camera.isEmpty() ? nullptr : camera.constData()};
    // Has to come before mode, strength and detail are used: they start at zero and are read back
    // from params after this call.
    prefill(&params, block.noisePreset);
    const bool coarse = params.mode == NOISE_MODE_COARSE;
    // A photo the analysis found clean is left as it is.
    if (!m_analysis.noiseResult(params.mode))
        return true;
    NoiseProfile scaled;
    // The profile was measured at the analysed width, so it is scaled to this image: 1500 pixels
    // against 6000 analysed gives 0.25. The cast keeps the division from truncating to 0.
    scaledown(&scaled, &m_analysis.noiseProfile(coarse), double(image.width) / m_analysis.analysedWidth());
    // The correction moves the preset's strength and detail by its own offsets.
    params.strength = std::clamp(params.strength + block.noiseStrengthOffset, 0, 100);
    // A preset detail of 8 with an offset of 5 stops at 10.
    params.detail = std::clamp(params.detail + block.noiseDetailOffset, 0, 10);
    const int32_t flags = LibraryFormats::noiseFormatFlags(PlatformImageView::of(image), !image.rgbOrder);
    const int width = image.width;
    const int preset = block.noisePreset;
    // The bands may call this lambda at the same time, sharing params and scaled. Capturing by
    // reference works because the run returns only after the bands are done. The rows passed on
    // are the band's, overlap included, not the image height.
    return NoiseBands::run(image, [&](uint8_t *pixels, int rows, size_t stride) {
               return filter(&params, preset, pixels, flags, width, rows, int(stride), 0.0, 0, nullptr,
                             &scaled);
           }) == 0;
}

bool LibrarySteps::applyEngine(const PixelView &image, const LayerApplyBlock &block, int *automaticStrength)
{
    auto apply = reinterpret_cast<VEK_ApplyFn>(m_libraries.function(EngineLibraries::Apply));
    if (!apply)
        return true;
    // Without the photo's profile the engine cannot correct it.
    if (!m_analysed || !m_analysis.profile())
        return false;
    const PlatformImage view = PlatformImageView::of(image);
    const EngineImageDesc desc{view.width, view.height, view.stride,
                               LibraryFormats::engineFormatCode(view, !image.rgbOrder), view.channels[0]};
    // The engine gets a writable copy, since the caller's block is const and the strength is read
    // back from the copy after the call.
    VEKApplyBlock engineBlock = block.engine;
    const bool ok = apply(&desc, static_cast<VEKEngineHandle>(m_libraries.engineHandle()),
                          m_analysis.profile(), &engineBlock, nullptr, 100) == 0;
    if (ok && automaticStrength)
        *automaticStrength = engineBlock.strength;
    return ok;
}

bool LibrarySteps::correctRedEye(const PixelView &image)
{
    auto correct =
        reinterpret_cast<ReCorrectRegionsFn>(m_libraries.function(EngineLibraries::ReCorrectRegions));
    // Missing red-eye lists count as nothing to correct, so this step succeeds where the noise and
    // engine steps would fail.
    if (!correct || !m_analysed || !m_analysis.redEyeListsValid())
        return true;
    const PlatformImage view = PlatformImageView::of(image);
    RedEyeImageDesc desc = {};
    desc.size = sizeof desc;
    desc.width = view.width;
    desc.height = view.height;
    desc.format = LibraryFormats::redEyeFormatCode(view, !image.rgbOrder);
    desc.stride = view.stride;
    desc.pixels = view.channels[0];
    // The library reads 16-bit four-channel pixels in R, G, B order.
    const bool swapped = !image.rgbOrder && LibraryFormats::swapRedBlue16(view);
    const bool ok = correct(&desc, m_analysis.redEyeRegions(view.width), 0, 0, 0) == RE_OK;
    // Undone whether or not the correction succeeded, so the caller gets its pixels back in the
    // order it passed them.
    if (swapped)
        LibraryFormats::swapRedBlue16(view);
    return ok;
}

std::vector<FaceRegion> LibrarySteps::faceRegions(const PixelView &image, const LayerApplyBlock &block)
{
    // With no analysis the list is empty, which leaves a caller no region to pass to retouchFace;
    // that method does not test the flag itself.
    if (!m_analysed)
        return {};
    return FaceRetouching::faceRegions(m_analysis.faceState(), image.width, image.height,
                                       FaceConfiguration::allSkin(block.faceParams));
}

bool LibrarySteps::retouchFace(const PixelView &region, const FaceRegion &where, const LayerApplyBlock &block)
{
    return FaceRetouching::retouchFaceRegion(block.faceParams, PlatformImageView::of(region), where,
                                             !region.rgbOrder, m_analysis.faceState());
}
