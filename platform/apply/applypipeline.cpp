/*
 * Runs a set of correction layers over a photo in place. applyLayers sends layer 0 straight
 * through applyLayer, then runs each masked layer on a working copy and blends that into the image
 * through its mask. Within applyLayer the LUTs are looked up first, the middle steps each end in a
 * check that can cancel, and the output steps run regardless. A failed step or look-up adds a text
 * to a list and the pass goes on; takeFailures hands that list over and empties it.
 */
#include "platform/apply/applypipeline.h"

#include "platform/apply/strengthblend.h"
#include "platform/faces/pixelblock.h"
#include "platform/looks/builtinluts.h"
#include "platform/looks/layermask.h"

#include <chrono>
#include <cstring>
#include <vector>

using lumetta::px::PixelView;

namespace
{

// An owned copy of a view's pixels, same layout.
struct OwnedPixels {
    std::vector<uint8_t> bytes;
    PixelView view;

    // The view is copied first and then pointed at bytes, so stride, size and format match while
    // the memory is its own. A copy of this struct would still point at the first one's bytes.
    explicit OwnedPixels(const PixelView &from) : bytes(from.data, from.data + from.byteCount()), view(from)
    {
        view.data = bytes.data();
    }
    // Copies as many bytes as this buffer holds, so from must have the same stride and height.
    void copyFrom(const PixelView &from) { std::memcpy(bytes.data(), from.data, bytes.size()); }
};

LutImage lutImageOf(const PixelView &v)
{
    return LutImage{v.data,      size_t(v.stride), v.width, v.height, v.sixteenBit ? 16 : 8,
                    !v.rgbOrder, v.hasAlpha()};
}

ToneImage toneImageOf(const PixelView &v)
{
    return ToneImage{v.data, size_t(v.stride), v.width, v.height, v.sixteenBit, v.hasAlpha()};
}

bool isZero(const LutId &id)
{
    return guidEqual(id, zeroGuid());
}

} // namespace

ApplyPipeline::ApplyPipeline(LutLibrary &luts, ApplySteps &steps) : m_luts(luts), m_steps(steps) {}

QStringList ApplyPipeline::takeFailures()
{
    QStringList out = m_failures + m_luts.takeErrors();
    m_failures.clear();
    return out;
}

void ApplyPipeline::fail(const QString &what)
{
    m_failures << what;
}

int ApplyPipeline::activeLayerCount(const LayerApplySet &set)
{
    // Layer 0 counts whatever its mask says; with masks on layers 1 and 3 the result is 3.
    int n = 1;
    for (int i = 1; i < 4; ++i)
        n += set.masks[i].type != MASK_NONE;
    return n;
}

// Returns true to go on. A synchronous apply neither reports nor stops; otherwise the callback
// gets the counter before it goes up, and either its true or a set busy flag cancels.
bool ApplyPipeline::check(Control &control)
{
    if (!control.asynchronous)
        return true;
    const bool cancel = control.progress && control.progress(control.counter, control.total);
    ++control.counter;
    return !cancel && !(control.busy && control.busy->load());
}

// A zero id stands for no LUT and gives a null handle without a failure; an id that is not found
// also gives null, but is recorded.
Lut3DHandle ApplyPipeline::lut(const LutId &id, bool builtin)
{
    if (isZero(id))
        return nullptr;
    // A look the user picked may come from either library: the user's first.
    Lut3DHandle found = m_luts.findLutById(id, builtin);
    if (!found && !builtin)
        found = m_luts.findLutById(id, true);
    if (!found)
        fail(QStringLiteral("LUT %1 is not available").arg(QString::fromLatin1(guidToHex(id))));
    return found;
}

Lut3DHandle ApplyPipeline::lut(const char *idText)
{
    Lut3DHandle found = m_luts.loadLut(QByteArray(idText), true);
    if (!found)
        fail(QStringLiteral("built-in LUT %1 is not available").arg(QLatin1String(idText)));
    return found;
}

void ApplyPipeline::applyChain(const PixelView &image, const std::vector<std::pair<Lut3DHandle, int>> &chain)
{
    // The composite already carries each link's strength, so it is applied at 100 and the pixels
    // are interpolated only once. The image is still untouched when composing fails, so the
    // one-by-one fallback starts from the same pixels.
    Lut3D composite;
    bool composed = true;
    for (const auto &link : chain)
        composed = composed && composeLut3D(composite, link.first.get(), link.second);
    if (composed) {
        applyLut3D(&composite, lutImageOf(image), LutInterpolation::Tetrahedral, 100);
        return;
    }
    for (const auto &link : chain)
        applyLut3D(link.first.get(), lutImageOf(image), LutInterpolation::Tetrahedral, link.second);
}

void ApplyPipeline::retouchFaces(const PixelView &image, const LayerApplyBlock &block)
{
    const QRect bounds(0, 0, image.width, image.height);
    for (FaceRegion face : m_steps.faceRegions(image, block)) {
        // Clipping keeps the row and column offsets below inside the image; a region wholly
        // outside becomes empty and is skipped.
        face.area = face.area.intersected(bounds);
        const QRect &where = face.area;
        if (where.isEmpty())
            continue;
        // The face engine gets a copy of the face's region only: whatever it does,
        // the rest of the photo cannot change. A region that is the whole photo
        // has no rest to keep, and a retouch that fails writes nothing: it works
        // on the photo itself, without a copy of it in and out.
        if (where == bounds) {
            if (!m_steps.retouchFace(image, face, block))
                fail(QStringLiteral("face retouching failed"));
            continue;
        }
        const size_t bpp = size_t(image.pixelBytes());
        // With 4 bytes per pixel, a region at x 10 starts 40 bytes into its row.
        uint8_t *first = image.row(where.y()) + where.x() * bpp;
        FaceRegionPixels region;
        if (!region.copyOut(first, image.stride, bpp, where.width(), where.height())) {
            fail(QStringLiteral("face retouching failed: out of memory"));
            continue;
        }
        PixelView view = image;
        view.data = region.data();
        view.stride = region.stride();
        view.width = where.width();
        view.height = where.height();
        // A failed retouch skips copyBack, so the photo keeps its pixels there.
        if (!m_steps.retouchFace(view, face, block)) {
            fail(QStringLiteral("face retouching failed"));
            continue;
        }
        region.copyBack(first, image.stride);
    }
}

// Edits image in place; source is read only by the opacity fade. automaticStrength is written only
// if the engine step is reached and switched on, so the caller must give it a starting value.
ApplyPipeline::Outcome ApplyPipeline::applyLayer(const PixelView &image, const LayerApplyBlock &b,
                                                 const PixelView &source, Control &control,
                                                 int *automaticStrength)
{
    auto last = std::chrono::steady_clock::now();
    auto mark = [&](const char *step) {
        if (!control.timings)
            return;
        const auto now = std::chrono::steady_clock::now();
        control.timings->emplace_back(step, std::chrono::duration<double, std::milli>(now - last).count());
        last = now;
    };
    // 1. The LUTs of the layer.
    const Lut3DHandle inputCorrective = lut(b.inputCorrectiveLut, false);
    const Lut3DHandle output = lut(b.outputLut, false);
    // These optional LUTs are looked up only when switched on, so one that is missing but unused
    // records no failure; its null handle still takes its place in the chain.
    const Lut3DHandle sky = b.skyOn ? lut(b.skyLut, true) : nullptr;
    const Lut3DHandle green = b.foliageOn ? lut(b.foliageGreenLut, true) : nullptr;
    const Lut3DHandle brown = b.foliageOn ? lut(b.foliageBrownLut, true) : nullptr;
    const Lut3DHandle vibrancy = b.outputVibrancyOn ? lut(BuiltinLuts::kOutputVibrancy) : nullptr;
    const Lut3DHandle density = b.neutralDensityOn ? lut(BuiltinLuts::kNeutralDensity) : nullptr;

    mark("LUT look-up");
    // Once this is false the remaining cancellable steps are skipped and check is not called
    // again, so the callback is not asked any more for this layer.
    bool going = true;
    // 2-3. Exposure preprocessing.
    if (b.preprocessEvOn)
        ToneCurves::applyExposureCurve(toneImageOf(image), b.preprocessEv);
    going = check(control);
    mark("exposure preprocessing");
    // 4. Input LUTs.
    if (going) {
        applyChain(image, {{density, b.neutralDensity},
                           {inputCorrective, b.inputCorrectiveStrength},
                           {sky, b.skyStrength},
                           {green, b.foliageGreenStrength},
                           {brown, b.foliageBrownStrength}});
        going = check(control);
        mark("input LUTs");
    }
    // 5. Noise.
    if (going) {
        // Opacity 0 skips the noise filter and the engine, whose work the fade in step 7 would
        // take away again.
        if (b.noiseOn && b.opacity > 0 && !m_steps.filterNoise(image, b))
            fail(QStringLiteral("noise filter failed"));
        going = check(control);
        mark("noise filter");
    }
    // 6. Correction engine.
    if (going) {
        if (b.engineOn && b.opacity > 0) {
            int strength = 0;
            if (!m_steps.applyEngine(image, b, &strength)) {
                fail(QStringLiteral("correction engine failed"));
                // The engine may have set a strength before it failed; 0 is reported instead.
                strength = 0;
            }
            if (automaticStrength)
                *automaticStrength = strength;
        }
        going = check(control);
        mark("correction engine");
    }
    // 7. Opacity: fade back toward the untouched photo.
    if (going) {
        // The input LUTs, noise and engine results are faded here; red-eye and faces come later,
        // so opacity does not weaken them.
        StrengthBlend::blend(source, image, b.opacity, nullptr, false);
        going = check(control);
        mark("opacity fade");
    }
    // 8. Red-eye.
    if (going) {
        if (b.redEyeOn && !m_steps.correctRedEye(image))
            fail(QStringLiteral("red-eye correction failed"));
        going = check(control);
        mark("red-eye");
    }
    // 9. Faces.
    if (going) {
        if (b.faceRetouchOn)
            retouchFaces(image, b);
        going = check(control);
        mark("face retouching");
    }
    // 10-13 run even after a cancellation, so a shown image is always finished.
    applyChain(image, {{vibrancy, b.colorVibrancy}, {output, b.outputStrength}});
    mark("output LUTs");
    StrengthBlend::addChannelDeltas(image, b.deltaRed, b.deltaGreen, b.deltaBlue);
    mark("colour deltas");
    FinishingTone tone = b.finishing;
    bool anyTone = false;
    for (int i = 0; i < FinishingTone::Count; ++i)
        anyTone = anyTone || tone.on[i];
    if (anyTone) {
        // A switched-off adjustment counts as 0 even when its value is still set.
        auto v = [&](FinishingTone::Adjustment a) { return tone.on[a] ? tone.value[a] : 0; };
        ToneCurves::applyFinishingCurve(toneImageOf(image), v(FinishingTone::Exposure),
                                        v(FinishingTone::Contrast), v(FinishingTone::Shadows),
                                        v(FinishingTone::Blacks), v(FinishingTone::Whites),
                                        v(FinishingTone::Highlights));
    }
    mark("finishing tone");
    std::vector<std::pair<Lut3DHandle, int>> finishing;
    for (int c = 0; c < LayerApplyBlock::ColourCount; ++c) {
        if (!b.colourOn[c])
            continue;
        const int value = b.colourValue[c];
        // Zero and negative values take the pair's first LUT with the sign dropped, positive ones
        // the second: -30 gives LUT 0 at strength 30, and 30 gives LUT 1 at strength 30.
        const bool below = value < 1;
        finishing.emplace_back(lut(BuiltinLuts::kFinishing[c][below ? 0 : 1]), below ? -value : value);
    }
    if (!finishing.empty())
        applyChain(image, finishing);
    mark("finishing LUTs");
    return going ? Outcome::Completed : Outcome::Cancelled;
}

ApplyPipeline::Outcome ApplyPipeline::applyLayers(const PixelView &image, const LayerApplySet &set,
                                                  const PixelView &source, Control &control,
                                                  int *automaticStrength)
{
    if (applyLayer(image, set.layers[0], source, control, automaticStrength) == Outcome::Cancelled)
        return Outcome::Cancelled;
    const int active = activeLayerCount(set);
    if (active < 2)
        return Outcome::Completed;
    // afterBase is not written again, so layers 1 and 2 do not see each other's corrections.
    // working starts out equal to it, which is why the first masked layer needs no copy unless it
    // is layer 3.
    OwnedPixels afterBase(image);
    OwnedPixels working(image);
    int processed = 0;
    for (int layer = 1; layer < 4; ++layer) {
        const VEKLayerMask &mask = set.masks[layer];
        if (mask.type == MASK_NONE)
            continue;
        // Layers 1 and 2 start from the photo after layer 0, layer 3 from the
        // photo as blended so far.
        if (layer == 3)
            working.copyFrom(image);
        else if (processed > 0)
            working.copyFrom(afterBase.view);
        control.counter = processed * control.total / active;
        // A cancelled layer returns before its blend, so image keeps the result of the layers
        // before it.
        if (applyLayer(working.view, set.layers[layer], source, control) == Outcome::Cancelled)
            return Outcome::Cancelled;
        const GreyRaster m = LayerMasks::renderLayerMask(mask, set.crop, image.width, image.height);
        // Radial masks blend with the flag reversed: one with invert off is passed as inverted,
        // while other types pass it as stored.
        const bool invert = mask.type == MASK_RADIAL ? !mask.invert : mask.invert;
        // Strength is 100 because applyLayer has already applied the layer's own opacity.
        StrengthBlend::blend(working.view, image, 100, m.bytes.data(), invert);
        ++processed;
    }
    return Outcome::Completed;
}
