/*
 * Turns a preset into one line of text for usage reporting. Levels are reduced to coarse buckets,
 * and a switch counts together with its tool group for most tools. The fields are appended in a
 * fixed order to a small text builder and carry no names, so position is their only identity:
 * inserting, removing or moving a call shifts the meaning of what follows.
 */
#include "model/params/metricspayload.h"

#include "model/presets/preset.h"

namespace
{

// The noise sensitivity is no field of its own: the payload derives it from the
// carried noise value and measures it against the engine's top level.
constexpr float kMaxNoiseSensitivity = 6.0f;

// g(x): a switch counts only while its tool group is on too.
bool g(const VEKParams &p, bool on, VekGroup group)
{
    return on && groupSwitch(p, group);
}

// Collects the fields in call order. The typed helpers all end in text(), which adds the separator
// after each field, so the result ends with one too. A field must not contain the separator
// itself.
class Payload
{
  public:
    void text(const QByteArray &field) { m_text += field + '|'; }
    void number(int value) { text(QByteArray::number(value)); }
    // Measured against the upper end of the named field's range.
    void bucket(float level, bool on, const char *fieldName)
    {
        // The name is a plain string that the compiler cannot check; in debug builds the assertion
        // catches a misspelt or renamed field.
        Q_ASSERT(vekParamsField(fieldName));
        text(strengthBucket(level, on, vekParamsMaximum(fieldName)));
    }
    void bucket(float level, bool on, float reference) { text(strengthBucket(level, on, reference)); }
    void id(const LutId &lut, bool on) { text(on ? guidToHex(lut) : QByteArray("off")); }
    void onOff(bool on) { text(on ? "on" : "off"); }
    QByteArray result() const { return m_text; }

  private:
    QByteArray m_text;
};

} // namespace

// Sorts a level into a coarse share of the reference. The switch and a zero level are tested
// first, so both read as "off" whatever the reference is.
QByteArray strengthBucket(float level, bool on, float reference)
{
    if (!on || level == 0.0f)
        return "off";
    // The boundaries belong to the upper bucket: 33 of 100 gives "33-66" and 67 of 100 gives
    // "67-99". A level at or above the reference, such as 150 of 100, gives "100".
    const double share = static_cast<double>(level / reference);
    if (share < 0.33)
        return "1-32";
    if (share < 0.67)
        return "33-66";
    if (share < 1.0)
        return "67-99";
    return "100";
}

QByteArray metricsPresetPayload(const QSharedPointer<Preset> &preset, bool cropOn)
{
    // No preset gives an empty payload, without even the leading field.
    if (!preset)
        return QByteArray();
    // All levels and modes below come from layer 0; the other layers show only through the two
    // switches at the end.
    const VEKParams &b = *preset->layerParams(0);
    using G = VekGroup;
    Payload out;
    out.text("file");
    // 0 stands for a preset without a group. A grouped preset whose uid is 0 is sent as 1, so that
    // it stays distinct from that case.
    out.number(!preset->hasGroup() ? 0 : (preset->uid != 0 ? preset->uid : 1));
    out.bucket(float(b.strength), g(b, b.exposureOn, G::Tone), "strength");
    out.bucket(float(b.TCC), g(b, b.TCCOn, G::Color), "TCC");
    out.bucket(b.tintScale, g(b, b.tintOn, G::Color), "tintScale");
    // The stored value is one below the sensitivity: a stored 2 becomes 3 of 6, a share of 0.5,
    // and is sent as "33-66". A stored -1 becomes level 0 and reads as "off".
    out.bucket(float(b.noiseReserved + 1), g(b, b.noiseRemovalOn, G::Details), kMaxNoiseSensitivity);
    out.bucket(b.skinToneScale, g(b, b.skinToneCorrectionOn, G::Skin), "skinToneScale");
    out.bucket(float(b.fbSmooth), g(b, b.fbSmoothOn, G::Skin), "fbSmooth");
    out.bucket(float(b.fbBlemish), g(b, b.fbBlemishOn, G::Skin), "fbBlemish");
    out.bucket(float(b.fbFaceSlim), g(b, b.fbFaceSlimOn, G::Face), "fbFaceSlim");
    out.bucket(float(b.fbTeeth), g(b, b.fbTeethOn, G::Face), "fbTeeth");
    out.bucket(float(b.fbEyeEnhance), g(b, b.fbEyeEnhanceOn, G::Eyes), "fbEyeEnhance");
    out.bucket(float(b.fbEyeCircles), g(b, b.fbEyeCirclesOn, G::Eyes), "fbEyeCircles");
    // There is no separate switch here, so a value above 0 serves as one. With a reference of 1, a
    // value of 1 or more gives "100".
    out.bucket(float(b.redeye), b.redeye > 0 && b.bGroupEyes, 1.0f);
    out.bucket(b.contrast, g(b, b.contrastOn, G::Tone), "contrast");
    out.number(b.contrastMode);
    out.bucket(float(b.skinDepth), g(b, b.skinDepthOn, G::Tone), "skinDepth");
    out.number(b.skinDepthBias);
    out.bucket(float(b.iFidelity), g(b, b.DCFOn, G::Color), "iFidelity");
    // Shifted by one to keep 0 free for "off": mode 0 is sent as 1.
    out.number(b.DCFOn ? b.DCF + 1 : 0);
    out.bucket(float(b.fbDeflash), g(b, b.fbDeflashOn, G::Skin), "fbDeflash");
    out.bucket(float(b.iLightDiffusion), g(b, b.lightDiffusionOn, G::Tone), "iLightDiffusion");
    out.bucket(float(b.fbEyeEnlarge), g(b, b.fbEyeEnlargeOn, G::Eyes), "fbEyeEnlarge");
    out.bucket(float(b.fbCatchlight), g(b, b.fbCatchlightOn, G::Eyes), "fbCatchlight");
    out.number(b.fbCatchlightMode);
    out.number(b.iDynamicRangeMode);
    out.bucket(b.shrp_scal_1, g(b, b.sharpenOn, G::Details), "shrp_scal_1");
    out.bucket(float(b.fbLipSharp), g(b, b.fbLipSharpOn, G::Face), "fbLipSharp");
    out.bucket(float(b.fbSkinToning), g(b, b.fbSkinToningOn, G::Makeup), "fbSkinToning");
    out.number(b.fbSkinToningMode);
    out.number(b.fbSkinToningType);
    out.bucket(float(b.fbBlush), g(b, b.fbBlushOn, G::Makeup), "fbBlush");
    out.bucket(float(b.iBuiltinOutLutVibrancy), g(b, b.bBuiltinOutLutVibrancy, G::Color),
               "iBuiltinOutLutVibrancy");
    const bool sky = g(b, b.bBuiltinInLutSky, G::Color);
    out.bucket(float(b.iBuiltinInLutSky), sky, "iBuiltinInLutSky");
    out.id(b.guidBuiltinInlutSky, sky);
    // One switch governs both foliage tables, so the green and brown levels and identifiers go off
    // together.
    const bool foliage = g(b, b.bBuiltinInLutFoliage, G::Color);
    out.bucket(float(b.iBuiltinInLutFoliageGreen), foliage, "iBuiltinInLutFoliageGreen");
    out.bucket(float(b.iBuiltinInLutFoliageBrown), foliage, "iBuiltinInLutFoliageBrown");
    out.id(b.guidBuiltinInlutFoliageGreen, foliage);
    out.id(b.guidBuiltinInlutFoliageBrown, foliage);
    const bool look = g(b, b.boutLUT, G::Looks);
    // Shares are of the plain strength, though a look may be pushed to 200.
    out.bucket(float(b.iOutLUTstrength), look, 100.0f);
    out.id(b.outLUT, look);
    const bool input = g(b, b.binLUT, G::Preprocess);
    out.bucket(float(b.iInLUTstrength), input, "iInLUTstrength");
    out.id(b.inLUT, input);
    out.bucket(float(b.iPreprocessEV), g(b, b.bPreprocessEV, G::Preprocess), "iPreprocessEV");
    out.bucket(float(b.iNeutralDensity), b.bNeutralDensity && b.bGroupPreprocess, "iNeutralDensity");
    // The crop state is handed in by the caller; it is not read from the preset.
    out.onOff(cropOn);
    out.onOff(preset->params()->finishingEnabled());
    out.onOff(preset->params()->layersEnabled());
    return out.result();
}
