/*
 * Translates correction parameters to and from the "correction" element of layer 0 and the
 * "correctionLayer" elements of the other layers. Tables pair element names with value codes, and
 * fieldByName links those names to the block's fields, so writers and readers are loops over the
 * same lists. The version-2 writer has its own table, whose renamed elements also feed the list of
 * older names that readCorrection accepts. Readers change only what the elements mention and leave
 * the preset's other values alone. Group switches are derived at the end when a file names no
 * group.
 */
#include "model/presets/presetcorrectionxml.h"

#include "model/presets/preset.h"
#include "model/presets/presetvaluecodec.h"

#include <QDebug>
#include <QHash>
#include <QSet>
#include <QVector>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <cstring>

namespace
{

using Code = PresetValueCode;

// The name serves three ends: as the XML tag, as the key of the read table and as the key into the
// field table. Changing one therefore breaks files already written as well as the lookup.
struct Element {
    const char *name; // element name, also the field name
    Code code;
};

// The version-3 "correction" element, in writing order. bGroupGradfilter is the
// layers switch of the layered parameters, not a field of the block.
const Element kCorrectionV3[] = {
    {"tintOn", Code::Bool},
    {"tintScale", Code::X100},
    {"TCCOn", Code::Bool},
    {"TCC", Code::Int},
    {"exposureOn", Code::Bool},
    {"ASSOn", Code::Bool},
    {"aggressive", Code::Int},
    {"governor", Code::Int},
    {"contrastOn", Code::Bool},
    {"strength", Code::Int},
    {"contrast", Code::X100},
    {"sharpenOn", Code::Bool},
    {"shrp_scal_1", Code::Real},
    {"skinToneCorrectionOn", Code::Bool},
    {"skinToneScale", Code::Real},
    {"DCFOn", Code::Bool},
    {"DCF", Code::Int},
    {"noiseRemovalOn", Code::Bool},
    {"presetNumber", Code::Int},
    {"noiseStrength", Code::Int},
    {"noiseDetail", Code::Int},
    {"tintMethod", Code::Int},
    {"contrastMode", Code::Int},
    {"skinDepthOn", Code::Bool},
    {"skinDepth", Code::Int},
    {"skinDepthBias", Code::Int},
    {"fbSmoothOn", Code::Bool},
    {"fbSmooth", Code::Int},
    {"fbSmoothMode", Code::PlusOne},
    {"fbEyeEnlargeOn", Code::Bool},
    {"fbEyeEnlarge", Code::Int},
    {"fbEyeEnhanceOn", Code::Bool},
    {"fbEyeEnhance", Code::Int},
    {"fbTeethOn", Code::Bool},
    {"fbTeeth", Code::Int},
    {"bComplexionAdjustment", Code::Bool},
    {"lxOpacity", Code::Int},
    {"fbEyeCirclesOn", Code::Bool},
    {"fbEyeCircles", Code::Int},
    {"fbCatchlightOn", Code::Bool},
    {"fbCatchlight", Code::Int},
    {"fbFaceSlimOn", Code::Bool},
    {"fbFaceSlim", Code::Int},
    {"fbBlemishOn", Code::Bool},
    {"fbBlemish", Code::Int},
    {"fbDeflashOn", Code::Bool},
    {"fbDeflash", Code::Int},
    {"fbCatchlightMode", Code::Int},
    {"iDynamicRangeMode", Code::Int},
    {"fbEyeCircles", Code::Int}, // a second time, same value: older readers expect it here
    {"fbSkinToningOn", Code::Bool},
    {"fbSkinToning", Code::Int},
    {"fbSkinToningMode", Code::PlusOne},
    {"fbSkinToningType", Code::PlusOne},
    {"fbSmoothType", Code::PlusOne},
    {"fbLipSharpOn", Code::Bool},
    {"fbLipSharp", Code::Int},
    {"fbLipSharpType", Code::PlusOne},
    {"fbBlushOn", Code::Bool},
    {"fbBlush", Code::Int},
    {"lightDiffusionOn", Code::Bool},
    {"colorSkinToning", Code::Colour},
    {"colorBlush", Code::Colour},
    {"iBlackEnhance", Code::Int},
    {"inLUT", Code::Id},
    {"binLUT", Code::Bool},
    {"outLUT", Code::Id},
    {"boutLUT", Code::Bool},
    {"iOutLUTstrength", Code::Int},
    {"iInLUTstrength", Code::Int},
    {"bFAE", Code::Bool},
    {"bPreprocessEV", Code::Bool},
    {"iPreprocessEV", Code::Int},
    {"bNeutralDensity", Code::Bool},
    {"iNeutralDensity", Code::Int},
    {"bBuiltinOutLutVibrancy", Code::Bool},
    {"iBuiltinOutLutVibrancy", Code::Int},
    {"bBuiltinInLutSky", Code::Bool},
    {"guidBuiltinInlutSky", Code::Id},
    {"iBuiltinInLutSky", Code::Int},
    {"bBuiltinInLutFoliage", Code::Bool},
    {"guidBuiltinInlutFoliageGreen", Code::Id},
    {"iBuiltinInLutFoliageGreen", Code::Int},
    {"guidBuiltinInlutFoliageBrown", Code::Id},
    {"iBuiltinInLutFoliageBrown", Code::Int},
    {"iLightDiffusion", Code::Int},
    {"iFidelity", Code::Int},
    {"iDeltaR", Code::Int},
    {"iDeltaG", Code::Int},
    {"iDeltaB", Code::Int},
    {"bGroupTone", Code::Bool},
    {"bGroupColor", Code::Bool},
    {"bGroupDetails", Code::Bool},
    {"bGroupFace", Code::Bool},
    {"bGroupEyes", Code::Bool},
    {"bGroupSkin", Code::Bool},
    {"bGroupMakeup", Code::Bool},
    {"bGroupLooks", Code::Bool},
    {"bGroupPreprocess", Code::Bool},
    {"bGroupGradfilter", Code::Bool},
    {"bGroupQuickCorrect", Code::Bool},
};
// Writer and reader both have to catch this name before calling fieldByName, which finds fields of
// the block only.
constexpr const char *kGradfilter = "bGroupGradfilter";

// How a version-2 element takes its value from the block.
enum class V2 { Plain, Gated, CappedAt1, PercentAsReal };
// Gated combines a switch with its tool group, CappedAt1 limits a real value to 1, and
// PercentAsReal writes a whole number as its hundredth. An entry with a field name of its own is
// also picked up by olderNameTable, so it can be read back under its version-2 name.
struct ElementV2 {
    const char *name;
    Code code;
    V2 kind;
    const char *field; // nullptr: the element name
};

// The table has no tool-group elements. The Gated switches carry the groups' effect instead, and
// readCorrection works the groups out again from the switches.
const ElementV2 kCorrectionV2[] = {
    {"tintOn", Code::Bool, V2::Gated, nullptr},
    {"tintScale", Code::X100, V2::CappedAt1, nullptr},
    {"TCCOn", Code::Bool, V2::Gated, nullptr},
    {"TCC", Code::Int, V2::Plain, nullptr},
    {"exposureOn", Code::Bool, V2::Gated, nullptr},
    {"ASSOn", Code::Bool, V2::Plain, nullptr},
    {"aggressive", Code::Int, V2::Plain, nullptr},
    {"governor", Code::Int, V2::Plain, nullptr},
    {"contrastOn", Code::Bool, V2::Gated, nullptr},
    {"strength", Code::Int, V2::Plain, nullptr},
    {"contrast", Code::X100, V2::Plain, nullptr},
    {"sharpenOn", Code::Bool, V2::Gated, nullptr},
    {"shrp_scal_1", Code::Real, V2::Plain, nullptr},
    {"skinToneCorrectionOn", Code::Bool, V2::Gated, nullptr},
    {"skinToneScale", Code::Real, V2::Plain, nullptr},
    {"DCFOn", Code::Bool, V2::Gated, nullptr},
    {"DCF", Code::Int, V2::Plain, nullptr},
    {"DCFLevel", Code::Real, V2::PercentAsReal, "iFidelity"},
    {"noiseRemovalOn", Code::Bool, V2::Gated, nullptr},
    {"presetNumber", Code::Int, V2::Plain, nullptr},
    {"noiseStrength", Code::Int, V2::Plain, nullptr},
    {"noiseDetail", Code::Int, V2::Plain, nullptr},
    {"tintMethod", Code::Int, V2::Plain, nullptr},
    {"contrastMode", Code::Int, V2::Plain, nullptr},
    {"skinDepthOn", Code::Bool, V2::Gated, nullptr},
    {"skinDepth", Code::Int, V2::Plain, nullptr},
    {"skinDepthBias", Code::Int, V2::Plain, nullptr},
    {"fbSmoothOn", Code::Bool, V2::Gated, nullptr},
    {"fbSmooth", Code::Int, V2::Plain, nullptr},
    {"fbSmoothMode", Code::PlusOne, V2::Plain, nullptr},
    {"fbEyeEnlargeOn", Code::Bool, V2::Gated, nullptr},
    {"fbEyeEnlarge", Code::Int, V2::Plain, nullptr},
    {"fbEyeEnhanceOn", Code::Bool, V2::Gated, nullptr},
    {"fbEyeEnhance", Code::Int, V2::Plain, nullptr},
    {"fbTeethOn", Code::Bool, V2::Gated, nullptr},
    {"fbTeeth", Code::Int, V2::Plain, nullptr},
    {"bComplexionAdjustment", Code::Bool, V2::Plain, nullptr},
    {"lxOpacity", Code::Int, V2::Plain, nullptr},
    {"fbEyeCirclesOn", Code::Bool, V2::Gated, nullptr},
    {"fbEyeCircles", Code::Int, V2::Plain, nullptr},
    {"fbCatchlightOn", Code::Bool, V2::Gated, nullptr},
    {"fbCatchlight", Code::Int, V2::Plain, nullptr},
    {"fbCatchlightMode", Code::Int, V2::Plain, nullptr},
    {"fbFaceSlimOn", Code::Bool, V2::Gated, nullptr},
    {"fbFaceSlim", Code::Int, V2::Plain, nullptr},
    {"fbBlemishOn", Code::Bool, V2::Gated, nullptr},
    {"fbBlemish", Code::Int, V2::Plain, nullptr},
    {"fbDeflashOn", Code::Bool, V2::Gated, nullptr},
    {"fbDeflash", Code::Int, V2::Plain, nullptr},
    {"iDynamicRangeMode", Code::Int, V2::Plain, nullptr},
    {"fbSkinToningOn", Code::Bool, V2::Gated, nullptr},
    {"fbSkinToning", Code::Int, V2::Plain, nullptr},
    {"fbSkinToningMode", Code::PlusOne, V2::Plain, nullptr},
    {"fbSkinToningType", Code::PlusOne, V2::Plain, nullptr},
    {"fbSmoothType", Code::PlusOne, V2::Plain, nullptr},
    {"fbLipSharpOn", Code::Bool, V2::Gated, nullptr},
    {"fbLipSharp", Code::Int, V2::Plain, nullptr},
    {"fbLipSharpType", Code::PlusOne, V2::Plain, nullptr},
    {"fbBlushOn", Code::Bool, V2::Gated, nullptr},
    {"fbBlush", Code::Int, V2::Plain, nullptr},
    {"lightDiffusionOn", Code::Bool, V2::Gated, nullptr},
    {"lightDiffusionLevel", Code::Real, V2::PercentAsReal, "iLightDiffusion"},
    {"blackEnhance", Code::Int, V2::Plain, "iBlackEnhance"},
    {"FAEOn", Code::Bool, V2::Plain, "bFAE"},
};

// The finishing pairs, the local LUTs (layers 1 and 2 only when written) and
// the layer's own finishing switch.
const Element kLayerFinishing[] = {
    {"bFinishTemp", Code::Bool},      {"iFinishTemp", Code::Int},        {"bFinishTint", Code::Bool},
    {"iFinishTint", Code::Int},       {"bFinishExposure", Code::Bool},   {"iFinishExposure", Code::Int},
    {"bFinishBlacks", Code::Bool},    {"iFinishBlacks", Code::Int},      {"bFinishShadows", Code::Bool},
    {"iFinishShadows", Code::Int},    {"bFinishHighlights", Code::Bool}, {"iFinishHighlights", Code::Int},
    {"bFinishWhites", Code::Bool},    {"iFinishWhites", Code::Int},      {"bFinishSaturation", Code::Bool},
    {"iFinishSaturation", Code::Int}, {"bFinishVibrancy", Code::Bool},   {"iFinishVibrancy", Code::Int},
    {"bFinishContrast", Code::Bool},  {"iFinishContrast", Code::Int},
};
// Written for layers 1 and 2 only, but layerReadTable accepts these names in any layer element.
const Element kLayerLuts[] = {
    {"bBuiltinInLutSky", Code::Bool},         {"iBuiltinInLutSky", Code::Int},
    {"guidBuiltinInlutSky", Code::Id},        {"bBuiltinInLutFoliage", Code::Bool},
    {"iBuiltinInLutFoliageGreen", Code::Int}, {"guidBuiltinInlutFoliageGreen", Code::Id},
    {"iBuiltinInLutFoliageBrown", Code::Int}, {"guidBuiltinInlutFoliageBrown", Code::Id},
};
// Kept apart from the finishing pairs because it is written last, after the mask.
const Element kLayerGroup = {"bGroupFinishing", Code::Bool};

struct MaskFloat {
    const char *name;
    float VEKLayerMask::*field;
};
// Mask values are not fields of the parameter block, so they are reached through member pointers
// and not through the field table.
const MaskFloat kMaskFloats[] = {
    {"mask.centerX", &VEKLayerMask::centerX}, {"mask.centerY", &VEKLayerMask::centerY},
    {"mask.width", &VEKLayerMask::width},     {"mask.height", &VEKLayerMask::height},
    {"mask.radius", &VEKLayerMask::radius},   {"mask.feather", &VEKLayerMask::feather},
    {"mask.angle", &VEKLayerMask::angle},     {"mask.transparency", &VEKLayerMask::transparency},
};

// The field table by field name.
const VekFieldInfo *fieldByName(const char *name)
{
    // Built once, on the first call. The keys are QByteArray so that names are compared by their
    // text; plain char pointers would be compared by address.
    static const QHash<QByteArray, const VekFieldInfo *> byName = [] {
        QHash<QByteArray, const VekFieldInfo *> hash;
        const VekFieldInfo *fields = vekParamsFields();
        for (int i = 0; i < vekParamsFieldCount(); ++i)
            hash.insert(QByteArray(fields[i].name), &fields[i]);
        return hash;
    }();
    const VekFieldInfo *info = byName.value(QByteArray(name), nullptr);
    // Callers dereference the result at once, so a name entered in one of the tables above must
    // exist in the field table. The assertion stops on a misspelt one in debug builds only.
    Q_ASSERT_X(info, "presetcorrectionxml", name);
    return info;
}

// The elements the correction reader takes, by element name.
const QHash<QByteArray, Code> &correctionReadTable()
{
    static const QHash<QByteArray, Code> table = [] {
        QHash<QByteArray, Code> hash;
        // "fbEyeCircles" stands twice in the list. The second insert replaces the first with the
        // same code, so the table is not affected.
        for (const Element &e : kCorrectionV3)
            hash.insert(QByteArray(e.name), e.code);
        return hash;
    }();
    return table;
}

const QHash<QByteArray, Code> &layerReadTable()
{
    // The mask elements are not in this table; readCorrectionLayer recognises them by itself. A
    // new mask element therefore has to be added there or to kMaskFloats.
    static const QHash<QByteArray, Code> table = [] {
        QHash<QByteArray, Code> hash;
        for (const Element &e : kLayerFinishing)
            hash.insert(QByteArray(e.name), e.code);
        for (const Element &e : kLayerLuts)
            hash.insert(QByteArray(e.name), e.code);
        hash.insert(QByteArray(kLayerGroup.name), kLayerGroup.code);
        return hash;
    }();
    return table;
}

void writeField(QXmlStreamWriter &writer, const VEKParams &block, const Element &e)
{
    writer.writeTextElement(QLatin1String(e.name), encodePresetValue(block, *fieldByName(e.name), e.code));
}

// The tool text has two uses: it is the argument of toolGroupActive, and with "bGroup" in front it
// is the element name, so "Tone" stands for "bGroupTone".
struct ToolGroup {
    const char *tool;
    bool VEKParams::*groupSwitch;
};
// In the order the reader derives them.
const ToolGroup kDerivedGroups[] = {
    {"Tone", &VEKParams::bGroupTone},
    {"Color", &VEKParams::bGroupColor},
    {"Details", &VEKParams::bGroupDetails},
    {"Face", &VEKParams::bGroupFace},
    {"Eyes", &VEKParams::bGroupEyes},
    {"Skin", &VEKParams::bGroupSkin},
    {"Makeup", &VEKParams::bGroupMakeup},
    {"Looks", &VEKParams::bGroupLooks},
    {"Preprocess", &VEKParams::bGroupPreprocess},
    {"QuickCorrect", &VEKParams::bGroupQuickCorrect},
};

// Any of the ten tool-group elements or the layers switch.
bool isGroupElement(const QByteArray &name)
{
    // Asked for every element of every preset read: the names are built once.
    static const QSet<QByteArray> names = [] {
        QSet<QByteArray> set{QByteArray(kGradfilter)};
        // Derived from the group table, so a group added there is recognised as a group element
        // without a second list to keep in step.
        for (const ToolGroup &g : kDerivedGroups)
            set.insert(QByteArray("bGroup") + g.tool);
        return set;
    }();
    return names.contains(name);
}

// A field's older element name and how its text reads.
struct OlderName {
    QByteArray current;
    bool percent; // written as the hundredth of the field's whole number
};

// The names older files give some fields: the version-2 form's names of the
// fields it writes under another name (so a version-2 preset keeps them when
// read and written again), and two earlier names.
const QHash<QByteArray, OlderName> &olderNameTable()
{
    // Only the version-2 entries with a field name of their own are taken: "DCFLevel" leads to
    // "iFidelity" as a percentage, "blackEnhance" to "iBlackEnhance" as it stands. The target must
    // also be in kCorrectionV3, because readCorrection looks the resolved name up in the table
    // built from it.
    static const QHash<QByteArray, OlderName> table = [] {
        QHash<QByteArray, OlderName> hash;
        for (const ElementV2 &e : kCorrectionV2) {
            if (e.field)
                hash.insert(QByteArray(e.name), {QByteArray(e.field), e.kind == V2::PercentAsReal});
        }
        hash.insert(QByteArrayLiteral("noiseDetails"), {QByteArrayLiteral("noiseDetail"), false});
        hash.insert(QByteArrayLiteral("whiteBalanceType"), {QByteArrayLiteral("tintMethod"), false});
        return hash;
    }();
    return table;
}

// The reverse question to olderNameTable: whether a current name has an older one at all. Only
// such names need to be remembered while reading.
bool hasOlderName(const QByteArray &current)
{
    static const QSet<QByteArray> names = [] {
        QSet<QByteArray> set;
        for (const OlderName &older : olderNameTable())
            set.insert(older.current);
        return set;
    }();
    return names.contains(current);
}

// Whether a new preset's layer has a mask.
bool newPresetMasksLayer(int layer)
{
    // Asks a real new preset, so the answer follows the constructor if its defaults change. The
    // result is kept for the rest of the run, which saves building a preset for every layer
    // written. A layer out of range counts as unmasked.
    static const QVector<bool> masked = [] {
        const Preset fresh;
        QVector<bool> out;
        for (int i = 0; i < fresh.params()->layerCount(); ++i)
            out.append(fresh.params()->layerMask(i).type != MASK_NONE);
        return out;
    }();
    return layer >= 0 && layer < masked.size() && masked.at(layer);
}

} // namespace

void writeCorrection(QXmlStreamWriter &writer, const Preset &preset)
{
    const QVEKParams &params = *preset.params();
    const VEKParams &block = params.layerParams(0);
    writer.writeStartElement(QStringLiteral("correction"));
    for (const Element &e : kCorrectionV3) {
        // The layers switch belongs to the layered parameters, so its value comes from params and
        // not from the block. strcmp compares the text, as equal names need not share an address.
        if (std::strcmp(e.name, kGradfilter) == 0)
            writer.writeTextElement(QLatin1String(e.name), boolText(params.layersEnabled()));
        else
            writeField(writer, block, e);
    }
    writer.writeEndElement();
}

void writeCorrectionLayer(QXmlStreamWriter &writer, const Preset &preset, int layer)
{
    const QVEKParams &params = *preset.params();
    // Layer 0 is refused because writeCorrection stores it in another form. With four layers, 1 to
    // 3 are accepted.
    if (layer < 1 || layer > params.layerCount() - 1)
        return;
    // A layer without a mask is left out, unless reading would then give it
    // one: a preset read starts from a new preset, whose gradient layers carry
    // the vignette's masks, so an unmasked gradient layer left out would come
    // back masked on the next start.
    if (params.layerMask(layer).type == MASK_NONE && !newPresetMasksLayer(layer))
        return;
    const VEKParams &block = params.layerParams(layer);
    const VEKLayerMask &mask = params.layerMask(layer);
    writer.writeStartElement(QStringLiteral("correctionLayer%1").arg(layer));
    for (const Element &e : kLayerFinishing)
        writeField(writer, block, e);
    // Layer 3 gets no LUT elements; only the gradient layers 1 and 2 do.
    if (layer <= 2) {
        for (const Element &e : kLayerLuts)
            writeField(writer, block, e);
    }
    // The type is written even when it is MASK_NONE. For a gradient layer this is the element that
    // removes the new preset's mask when the file is read.
    writer.writeTextElement(QStringLiteral("mask.type"), QString::number(mask.type));
    writer.writeTextElement(QStringLiteral("mask.invert"), boolText(mask.invert));
    for (const MaskFloat &f : kMaskFloats)
        writer.writeTextElement(QLatin1String(f.name), encodePresetReal(mask.*f.field));
    writeField(writer, block, kLayerGroup);
    writer.writeEndElement();
}

void writeCorrectionV2(QXmlStreamWriter &writer, const Preset &preset)
{
    const VEKParams &block = preset.params()->layerParams(0);
    writer.writeStartElement(QStringLiteral("correction"));
    for (const ElementV2 &e : kCorrectionV2) {
        // Looked up under the field's own name where it differs from the element's: "FAEOn" takes
        // its value from "bFAE".
        const VekFieldInfo &field = *fieldByName(e.field ? e.field : e.name);
        QString text;
        switch (e.kind) {
        case V2::Plain:
            text = encodePresetValue(block, field, e.code);
            break;
        case V2::Gated:
            // A switch that is on while its group is off is written as off. The switch's own state
            // is lost in this form, but the correction in effect stays the same.
            text = boolText(presetFieldBool(block, field) && groupSwitch(block, field.group));
            break;
        case V2::CappedAt1: {
            // The limit is applied to a copy of the block, because encodePresetValue reads the
            // value from a block and the preset itself must not change. A tintScale of 1.3 is
            // written as 1.0, one of 0.8 stays.
            VEKParams capped = block;
            float &v = presetFieldRef<float>(capped, field);
            v = qMin(v, 1.0f);
            text = encodePresetValue(capped, field, e.code);
            break;
        }
        case V2::PercentAsReal:
            // The cast comes before the division so that the fraction survives: 75 gives 0.75,
            // where whole-number division would give 0. readCorrection turns it back through the
            // percent flag.
            text = encodePresetReal(static_cast<float>(presetFieldRef<int>(block, field)) / 100.0f);
            break;
        }
        writer.writeTextElement(QLatin1String(e.name), text);
    }
    writer.writeEndElement();
}

void readCorrection(QXmlStreamReader &reader, Preset &preset)
{
    QVEKParams &params = *preset.params();
    VEKParams &block = params.layerParams(0);
    const QHash<QByteArray, Code> &table = correctionReadTable();
    const QHash<QByteArray, OlderName> &olderNames = olderNameTable();
    // Set by any group element, the layers switch included. One of them is enough to turn off the
    // derivation at the end; groups the file does not name then keep the values the preset came
    // with.
    bool groupSeen = false;
    QSet<QByteArray> currentNamesSeen;
    PresetValueReport report(QStringLiteral("correction"));

    while (reader.readNextStartElement()) {
        QByteArray name = reader.name().toLatin1();
        // Older files name some fields differently; the current name wins,
        // whichever comes first.
        bool percent = false;
        const auto older = olderNames.constFind(name);
        if (older != olderNames.constEnd()) {
            // With "noiseDetail" 20 first and "noiseDetails" 5 after it, the 5 is skipped here. In
            // the other order the 5 is stored and the 20 overwrites it, so the result is 20 both
            // times.
            if (currentNamesSeen.contains(older->current)) {
                reader.skipCurrentElement();
                continue;
            }
            // From here on the element is treated as if it had the current name; only the percent
            // flag still tells that its text is a fraction.
            name = older->current;
            percent = older->percent;
        } else if (hasOlderName(name)) {
            // Noted before the value is read, so an older name that follows is ignored even if
            // this value turns out not to be usable.
            currentNamesSeen.insert(name);
        }

        const auto it = table.constFind(name);
        if (it == table.constEnd()) {
            reader.skipCurrentElement();
            continue;
        }
        const QString text = reader.readElementText();
        // Leaves the error in the reader for the caller. Values read so far stay in the block,
        // which is why the caller has to drop the preset.
        if (reader.hasError())
            break;
        if (isGroupElement(name))
            groupSeen = true;
        // Handled before the field lookup below, since the block has no field of this name.
        if (name == kGradfilter) {
            params.setLayersEnabled(decodePresetBool(text));
            continue;
        }
        const VekFieldInfo &field = *fieldByName(name.constData());
        // Smoothing text that is not a whole number becomes 1 without passing through the decoder
        // or the report.
        if (name == "fbSmooth" && !isPresetInteger(text)) {
            block.fbSmooth = 1;
            continue;
        }
        if (percent)
            decodePresetPercent(block, field, text, report);
        else
            decodePresetValue(block, field, it.value(), text, report);
    }

    // A version-2 file names no groups, so each group is set by what toolGroupActive finds in the
    // block. This has to wait for the end of the loop, because the elements may come in any order
    // and a switch read later could still turn a group on.
    if (!groupSeen) {
        for (const ToolGroup &g : kDerivedGroups)
            block.*g.groupSwitch = toolGroupActive(g.tool, block);
    }
}

void readCorrectionLayer(QXmlStreamReader &reader, Preset &preset, int layer)
{
    QVEKParams &params = *preset.params();
    // An element for a layer this preset does not have is still consumed, so that readProfile goes
    // on with the next child of "profile".
    if (layer < 1 || layer > params.layerCount() - 1) {
        reader.skipCurrentElement();
        return;
    }
    VEKParams &block = params.layerParams(layer);
    VEKLayerMask &mask = params.layerMask(layer);
    const QHash<QByteArray, Code> &table = layerReadTable();
    PresetValueReport report(QStringLiteral("correctionLayer%1").arg(layer));

    // What the element does not mention keeps the preset's value. In a new preset the gradient
    // layers already have a mask, so a file without "mask.type" leaves that mask type in place.
    while (reader.readNextStartElement()) {
        const QByteArray name = reader.name().toLatin1();
        const auto it = table.constFind(name);
        const MaskFloat *maskFloat = nullptr;
        // The comparison is by text, as name is a QByteArray. The pointer stays null for names
        // that are not mask numbers, and the branches below use it to choose the decoder.
        for (const MaskFloat &f : kMaskFloats) {
            if (name == f.name)
                maskFloat = &f;
        }
        // Past this test the name is a mask element or in the table, so the last branch below can
        // use the table entry without checking it again.
        if (it == table.constEnd() && !maskFloat && name != "mask.type" && name != "mask.invert") {
            reader.skipCurrentElement();
            continue;
        }
        const QString text = reader.readElementText();
        if (reader.hasError())
            break;
        // The arrow binds tighter than the member-pointer operator: the field pointer is fetched
        // from the table entry first and then applied to mask.
        if (maskFloat)
            mask.*maskFloat->field = decodeMaskFloat(text, name, report);
        else if (name == "mask.type")
            mask.type = decodeMaskType(text, report);
        else if (name == "mask.invert")
            mask.invert = decodePresetBool(text);
        else
            decodePresetValue(block, *fieldByName(name.constData()), it.value(), text, report);
    }
    // The element carries no colour-group switch, yet a gradient layer's sky
    // and foliage LUTs act only while it is on: a gradient layer has it on
    // exactly when one of its LUTs is on, so restore it from them.
    if (layer <= 2)
        block.bGroupColor = block.bBuiltinInLutSky || block.bBuiltinInLutFoliage;
}
