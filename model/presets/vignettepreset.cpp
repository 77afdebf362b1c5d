/*
 * Builds the vignette and gradient presets from a table and recognises which of them a parameter
 * set holds. entries() describes the presets; vignettePresets() turns each entry, once, into a
 * translated name and a function that runs applyEntry. That function sets masks and values of
 * layers 1 and 2 and carries layer 0 over from the caller. findVignettePreset works by trial: it
 * applies a preset to a new set and compares those two layers, so a change to the table or to
 * setMaskGeometry also changes which existing settings are recognised.
 */
#include "model/presets/vignettepreset.h"

#include <QCoreApplication>

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace
{

// The ten finishing adjustments, in the order of their switches and values.
enum Finish { Temp, Tint, Exposure, Blacks, Shadows, Highlights, Whites, Saturation, Vibrancy, Contrast };

// This table and the next are indexed by Finish, so all three must keep the same order; otherwise
// an adjustment would land in another one's field.
int VEKParams::*const kFinishValues[] = {
    &VEKParams::iFinishTemp,     &VEKParams::iFinishTint,       &VEKParams::iFinishExposure,
    &VEKParams::iFinishBlacks,   &VEKParams::iFinishShadows,    &VEKParams::iFinishHighlights,
    &VEKParams::iFinishWhites,   &VEKParams::iFinishSaturation, &VEKParams::iFinishVibrancy,
    &VEKParams::iFinishContrast,
};
bool VEKParams::*const kFinishSwitches[] = {
    &VEKParams::bFinishTemp,     &VEKParams::bFinishTint,       &VEKParams::bFinishExposure,
    &VEKParams::bFinishBlacks,   &VEKParams::bFinishShadows,    &VEKParams::bFinishHighlights,
    &VEKParams::bFinishWhites,   &VEKParams::bFinishSaturation, &VEKParams::bFinishVibrancy,
    &VEKParams::bFinishContrast,
};

struct Adjust {
    Finish which;
    int value;
    // False stores the value with its switch off: {Highlights, -75, false} leaves -75 in the field
    // but not active.
    bool on = true;
};

// What an entry sets in one layer beyond the cleared block.
struct LayerSettings {
    std::vector<Adjust> finishing;
    bool colorGroup = false;
    int skyStrength = -1; // -1: no sky LUT
    const char *skyLut = "";
    // Decides for both foliage LUTs. Zero counts as set: the desert entry has green 0 and brown
    // 40, and both are written.
    int foliageGreen = -1; // -1: no foliage LUTs
    int foliageBrown = 0;
    const char *foliageGreenLut = "";
    const char *foliageBrownLut = "";
};

// One preset before translation. For a radial entry layer1 acts inside the ellipse and layer2
// outside it; for a linear one they belong to the top and the bottom gradient. The shape numbers
// are shared by both layers and are turned into mask units by setMaskGeometry.
struct Entry {
    const char *name;
    bool radial;
    int aspect;
    int size;
    int feather;
    LayerSettings layer1;
    LayerSettings layer2;
};

LayerSettings finishingOnly(std::initializer_list<Adjust> adjustments)
{
    LayerSettings s;
    s.finishing = adjustments;
    return s;
}

// Takes the settings by value and returns the extended copy, so calls can be nested around
// finishingOnly inside the table.
LayerSettings withSky(LayerSettings s, int strength, const char *lut)
{
    s.colorGroup = true;
    s.skyStrength = strength;
    s.skyLut = lut;
    return s;
}

LayerSettings withFoliage(LayerSettings s, int green, int brown, const char *greenLut, const char *brownLut)
{
    s.colorGroup = true;
    s.foliageGreen = green;
    s.foliageBrown = brown;
    s.foliageGreenLut = greenLut;
    s.foliageBrownLut = brownLut;
    return s;
}

constexpr const char *kSkyBlue = "9b898c586addc5d7f27a03b2790523f4";

const std::vector<Entry> &entries()
{
    // Static because the functions made in buildVignettePresets keep pointers to these entries;
    // the list must not be changed or rebuilt once they exist.
    static const std::vector<Entry> list = {
        {QT_TRANSLATE_NOOP("QObject", "Heavy Portrait Vignette"), true, 0, 165, 80, LayerSettings(),
         finishingOnly(
             {{Exposure, -50}, {Contrast, -50}, {Highlights, 25}, {Shadows, -50}, {Saturation, -40}})},
        {QT_TRANSLATE_NOOP("QObject", "Light Portrait Vignette"), true, 0, 165, 80, LayerSettings(),
         finishingOnly({{Exposure, -25},
                        {Contrast, -25},
                        {Highlights, 15},
                        {Shadows, 0},
                        {Whites, 0},
                        {Saturation, -20}})},
        {QT_TRANSLATE_NOOP("QObject", "Brighten Edges Vignette"), true, -25, 160, 75, LayerSettings(),
         finishingOnly({{Exposure, 30},
                        {Contrast, -40},
                        {Highlights, 70},
                        {Shadows, -60},
                        {Whites, 70},
                        {Blacks, -30},
                        {Vibrancy, -30},
                        {Saturation, -25}})},
        {QT_TRANSLATE_NOOP("QObject", "Edge Depth Vignette"), true, -30, 190, 70, LayerSettings(),
         finishingOnly({{Exposure, -100},
                        {Contrast, 100},
                        {Highlights, -75, false},
                        {Shadows, 50},
                        {Whites, -40},
                        {Vibrancy, -100},
                        {Saturation, -20}})},
        {QT_TRANSLATE_NOOP("QObject", "Center Boost Vignette"), true, 0, 140, 60,
         finishingOnly({{Contrast, 30}, {Highlights, -15}, {Whites, 70}, {Vibrancy, 50}, {Saturation, 25}}),
         LayerSettings()},
        {QT_TRANSLATE_NOOP("QObject", "Reset Vignette"), true, 0, 150, 30, LayerSettings(), LayerSettings()},
        {QT_TRANSLATE_NOOP("QObject", "Blue Sky Field Gradient"), false, 0, 100, 75,
         withSky(finishingOnly(
                     {{Exposure, -15}, {Contrast, 20}, {Highlights, -20}, {Whites, 20}, {Vibrancy, -25}}),
                 51, kSkyBlue),
         withFoliage(finishingOnly({{Exposure, -5}, {Highlights, -10}, {Vibrancy, 20}}), 100, 0,
                     "acbcb87325e4eeab427daab1ddb6bda3", "")},
        {QT_TRANSLATE_NOOP("QObject", "Desert Landscape Gradient"), false, 0, 100, 100,
         withSky(finishingOnly({{Exposure, -10}}), 50, "1e4b9d7a94e52ea08ee4114e99cd5b2f"),
         withFoliage(finishingOnly({{Contrast, 30}, {Vibrancy, -25}, {Saturation, 5}}), 0, 40, "",
                     "c38430dc8256b608db843e07b649dd98")},
        {QT_TRANSLATE_NOOP("QObject", "Amber Field Gradient"), false, 0, 200, 50,
         withSky(finishingOnly({{Exposure, -30},
                                {Contrast, 35},
                                {Highlights, -50},
                                {Shadows, -100, false},
                                {Whites, -25},
                                {Blacks, 100, false},
                                {Vibrancy, 50},
                                {Saturation, 25}}),
                 60, kSkyBlue),
         withFoliage(finishingOnly({{Contrast, 25}, {Highlights, 10}, {Saturation, -15}}), 30, 60,
                     "a150dd7b4dd12da3fa540df95dde938f", "a5dc5b180d3e730407cdf780dd7e3a8c")},
        {QT_TRANSLATE_NOOP("QObject", "Waterfront Gradient"), false, 0, 100, 80,
         finishingOnly(
             {{Temp, -20}, {Exposure, -15}, {Contrast, 25}, {Shadows, 30}, {Whites, 30}, {Blacks, -10}}),
         withSky(finishingOnly({{Exposure, -5}, {Highlights, -30}, {Whites, 30}}), 75, kSkyBlue)},
        {QT_TRANSLATE_NOOP("QObject", "Shadow Floor Gradient"), false, 0, 30, 100, LayerSettings(),
         finishingOnly({{Exposure, -20},
                        {Contrast, 40},
                        {Highlights, 35},
                        {Shadows, -10},
                        {Whites, 30},
                        {Blacks, -30},
                        {Vibrancy, -60}})},
        {QT_TRANSLATE_NOOP("QObject", "Reset Linear Gradient"), false, 0, 200, 40, LayerSettings(),
         LayerSettings()},
    };
    return list;
}

void applyLayerSettings(VEKParams &block, const LayerSettings &s)
{
    // Writes only what the entry names, so the block must have been cleared before; any other
    // field would keep its earlier value and the preset would no longer compare equal.
    for (const Adjust &a : s.finishing) {
        block.*kFinishValues[a.which] = a.value;
        block.*kFinishSwitches[a.which] = a.on;
    }
    if (s.colorGroup)
        block.bGroupColor = true;
    if (s.skyStrength >= 0) {
        block.bBuiltinInLutSky = true;
        block.iBuiltinInLutSky = s.skyStrength;
        block.guidBuiltinInlutSky = guidFromHex(QByteArray(s.skyLut));
    }
    if (s.foliageGreen >= 0) {
        block.bBuiltinInLutFoliage = true;
        block.iBuiltinInLutFoliageGreen = s.foliageGreen;
        block.iBuiltinInLutFoliageBrown = s.foliageBrown;
        block.guidBuiltinInlutFoliageGreen = guidFromHex(QByteArray(s.foliageGreenLut));
        block.guidBuiltinInlutFoliageBrown = guidFromHex(QByteArray(s.foliageBrownLut));
    }
    // Switched on even without adjustments, so an empty LayerSettings, as in the reset entries,
    // still differs from a merely cleared block.
    block.bGroupFinishing = true;
}

void applyEntry(const Entry &entry, QVEKParams &params)
{
    // Built aside and assigned at the end, because layer 0 still has to be read from params.
    // Whatever else params held is replaced.
    QVEKParams t(QVEKParams::kLayerCount);
    // resetVignetteLayers: empty gradient blocks, layers on, P's layer 0 kept
    clearParamBlock(t.layerParams(1));
    clearParamBlock(t.layerParams(2));
    t.setLayersEnabled(true);
    t.layerMask(0) = params.layerMask(0);
    t.layerParams(0) = params.layerParams(0);

    // Both layers get the same numbers, centred at 0.5, 0.5 with angle 0 and full strength; the
    // layer number alone makes them differ, by inversion or by top and bottom.
    setMaskGeometry(t.layerMask(1), 1, entry.radial, entry.aspect, entry.size, entry.feather, 0, 0.5f, 0.5f,
                    100);
    setMaskGeometry(t.layerMask(2), 2, entry.radial, entry.aspect, entry.size, entry.feather, 0, 0.5f, 0.5f,
                    100);
    applyLayerSettings(t.layerParams(1), entry.layer1);
    applyLayerSettings(t.layerParams(2), entry.layer2);
    params = t;
}

QList<VignettePreset> buildVignettePresets()
{
    QList<VignettePreset> list;
    for (const Entry &entry : entries()) {
        // The function holds the address of the table entry, not of the loop variable's own
        // storage; entry is a reference, so the address outlives the loop.
        const Entry *e = &entry;
        // Translated when the list is built, so a translator has to be installed before the first
        // vignettePresets() call; the names do not follow a later language change.
        list.append({QCoreApplication::translate("QObject", entry.name),
                     [e](QVEKParams &params) { applyEntry(*e, params); }});
    }
    return list;
}

} // namespace

int VignettePreset::gradientKind() const
{
    if (!apply)
        return 0;
    // The kind is not stored, so the preset is run on a throwaway set and the resulting mask types
    // are read: 1 for radial, 2 for a top and bottom pair, 0 for anything else or an empty
    // function.
    QVEKParams probe(QVEKParams::kLayerCount);
    apply(probe);
    if (probe.layerMask(1).type == MASK_RADIAL)
        return 1;
    if (probe.layerMask(1).type == MASK_TOP && probe.layerMask(2).type == MASK_BOTTOM)
        return 2;
    return 0;
}

const QList<VignettePreset> &vignettePresets()
{
    static const QList<VignettePreset> list = buildVignettePresets();
    return list;
}

bool applyVignettePreset(const QList<VignettePreset> &list, QVEKParams &params, const QString &name)
{
    // The name must be the translated one, exactly as it stands in the list. The first match is
    // applied; without a match params stays as it was.
    for (const VignettePreset &entry : list) {
        if (entry.name == name) {
            entry.apply(params);
            return true;
        }
    }
    return false;
}

const VignettePreset *findVignettePreset(const QList<VignettePreset> &list, const QVEKParams &params)
{
    for (const VignettePreset &entry : list) {
        // Layer 0 is copied in so that the trial starts from the same base the preset would find
        // in params. The result points into list and is valid only as long as that list is
        // unchanged.
        QVEKParams t(QVEKParams::kLayerCount);
        t.layerParams(0) = params.layerParams(0);
        t.layerMask(0) = params.layerMask(0);
        entry.apply(t);
        if (vignetteParamsEqual(t, params))
            return &entry;
    }
    return nullptr;
}

void setMaskGeometry(VEKLayerMask &mask, int layer, bool radial, int aspect, int size, int feather, int angle,
                     float centerX, float centerY, int strength)
{
    mask.centerX = centerX;
    mask.centerY = centerY;
    mask.radius = 0.0f;
    // Strength is a percentage turned round: 100 gives transparency 0, 25 gives 0.75.
    mask.transparency = 1.0f - static_cast<float>(strength) / 100.0f;
    if (radial) {
        mask.type = MASK_RADIAL;
        mask.invert = layer == 2; // layer 2 acts outside the ellipse
        const float a = static_cast<float>(aspect);
        // Width divided by height. The two halves meet at 1 for aspect 0 and reach 10 at aspect
        // 100 and 0.1 at -100, so opposite ends give mirrored shapes.
        const float g = aspect >= 0 ? 1.0f + a * 9.0f / 100.0f : 1.0f + a * 0.9f / 100.0f;
        // The length the ellipse keeps at any aspect: width and height are chosen so that the root
        // of their squares' sum equals base. Size 165 gives 1.6675, and with aspect 0 both sides
        // become about 1.179.
        const float base = static_cast<float>(size) * 1.9f / 200.0f + 0.1f;
        const double h = static_cast<double>(base) / std::sqrt(static_cast<double>(g * g + 1.0f));
        mask.height = static_cast<float>(h);
        mask.width = static_cast<float>(h * static_cast<double>(g));
    } else {
        mask.type = layer == 1 ? MASK_TOP : MASK_BOTTOM;
        mask.width = 0.0f;
        mask.invert = false;
        const float s = static_cast<float>(size);
        // Each gradient gets a share of the distance between the centre line and one edge, half of
        // it at size 100. With centerY 0.5, size 100 gives 0.25 and size 200 gives 0.5 for either
        // layer.
        mask.height = layer == 1 ? (1.0f - centerY) * s / 200.0f : centerY * s / 200.0f;
    }
    mask.feather = static_cast<float>(feather) / 100.0f;
    mask.angle = static_cast<float>(angle);
}

// Linear map in which a goes to b and c goes to d, so the arguments come as pairs: mapRange(0, 10,
// 100, 20, 50) is 15. Values outside a to c are extrapolated, and a must differ from c because
// their difference is the divisor.
float mapRange(float a, float b, float c, float d, float v)
{
    return (v - a) * (d - b) / (c - a) + b;
}

void clearParamBlock(VEKParams &params)
{
    // Zeroing the raw bytes needs VEKParams to stay plain data; a member with a constructor would
    // be destroyed by it. Opacity is the one field whose cleared value is not 0.
    std::memset(static_cast<void *>(&params), 0, sizeof params);
    params.lxOpacity = 100;
}

bool vignetteMasksEqual(const VEKLayerMask &a, const VEKLayerMask &b)
{
    // Floats are compared exactly, which works for masks that went through the same
    // setMaskGeometry arithmetic. Transparency is not compared, so a preset is still recognised
    // after a change of strength.
    return a.type == b.type && a.centerX == b.centerX && a.centerY == b.centerY && a.width == b.width &&
           a.height == b.height && a.radius == b.radius && a.feather == b.feather && a.angle == b.angle &&
           a.invert == b.invert;
}

bool vignetteParamsEqual(const QVEKParams &a, const QVEKParams &b)
{
    // Layers 1 and 2 are read below, hence the minimum of three. Layer 0 takes no part in the
    // comparison.
    if (a.activeLayerCount() != b.activeLayerCount() || a.layerCount() != b.layerCount() ||
        a.layerCount() < 3)
        return false;
    for (int layer = 1; layer <= 2; ++layer) {
        if (!paramsEqual(a.layerParams(layer), b.layerParams(layer)) ||
            !vignetteMasksEqual(a.layerMask(layer), b.layerMask(layer)))
            return false;
    }
    return true;
}
