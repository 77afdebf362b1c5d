#include "model/presets/paramsexport.h"

#include "model/params/qvekparams.h"
#include "model/presets/paramsgating.h"
#include "model/presets/preset.h"

namespace
{

const char *const kZeroId = "00000000000000000000000000000000";

QString b(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

QString f42(double value)
{
    return QString::asprintf("%4.2f", value);
}

QString f8(double value)
{
    return QString::asprintf("%.8f", value);
}

QString n(int value)
{
    return QString::number(value);
}

// Enumerator names; a value outside the list writes its number.
QString pick(int value, std::initializer_list<const char *> names)
{
    if (value >= 0 && value < static_cast<int>(names.size()))
        return QLatin1String(names.begin()[value]);
    return QString::number(value);
}

QString tintMode(int v)
{
    return pick(v, {"TINTCORRECT_AGGRESSIVE", "TINTCORRECT_DEFAULT", "TINTCORRECT_CONSERVATIVE",
                    "TINTCORRECT_STRONGEST"});
}

QString biasMode(const VEKParams &g)
{
    if (!g.skinDepthOn)
        return QStringLiteral("BIAS_NONE");
    return pick(g.skinDepthBias, {"BIAS_NONE", "BIAS_ASIAN_PREFERENCE", "BIAS_AVERAGE_PREFERENCE",
                                  "BIAS_BRIGHTER_PREFERENCE"});
}

QString catchlight61(const VEKParams &g)
{
    const double level = g.fbCatchlightOn ? static_cast<double>(g.fbCatchlight) * 255.0 / 100.0 : 0.0;
    return QString::number(level, 'g', 6);
}

QString lutHex(const LutId &id, bool on)
{
    return on ? QString::fromLatin1(guidToHex(id)) : QLatin1String(kZeroId);
}

// Builds the 7.x statements in one of its two syntaxes.
class Api7Text
{
  public:
    explicit Api7Text(bool memberSyntax)
        : m_member(memberSyntax),
          m_prefix(memberSyntax ? QStringLiteral("Vek.m_Param.") : QStringLiteral("param."))
    {
    }

    void raw(const QString &text) { m_text += text; }
    // prefix + key + value + ";\n"
    void set(const QString &key, const QString &value)
    {
        m_text += m_prefix + key + value + QLatin1String(";\n");
    }
    // prefix + key + (type prefix in the C# text) + enumerator + ";\n"
    void setEnum(const QString &key, const char *typePrefix, const QString &name)
    {
        m_text += m_prefix + key + (m_member ? QLatin1String(typePrefix) : QLatin1String("")) + name +
                  QLatin1String(";\n");
    }
    // An enumerator whose name carries its own ";\n".
    void setEnumLine(const QString &key, const char *typePrefix, const QString &nameLine)
    {
        m_text += m_prefix + key + (m_member ? QLatin1String(typePrefix) : QLatin1String("")) + nameLine;
    }
    // A float statement in the "%4.2f" form with the "f" suffix.
    void setFloat(const QString &key, double value)
    {
        m_text += m_prefix + key + f42(value) + QLatin1String("f;\n");
    }
    void lut(const QString &path, const QString &hex)
    {
        if (m_member)
            m_text += path + QLatin1String(" = \"") + hex + QLatin1String("\";\n");
        else
            m_text += QLatin1String("strcpy(") + path + QLatin1String(",\"") + hex + QLatin1String("\");\n");
    }

    bool member() const { return m_member; }
    const QString &prefix() const { return m_prefix; }
    QString text() const { return m_text; }

  private:
    bool m_member;
    QString m_prefix;
    QString m_text;
};

QString lineName(bool body, const char *face, const char *other)
{
    return QLatin1String(body ? other : face) + QLatin1String(";\n");
}

void writeLayerZero(Api7Text &out, const VEKParams &g)
{
    const QString P = out.prefix();
    out.raw(QStringLiteral("; VEKCOREPARAM\n"));
    out.set(QStringLiteral("core.bEnabled="),
            b(g.tintOn || g.exposureOn || g.contrastOn || g.TCCOn || g.DCFOn || g.sharpenOn ||
              g.lightDiffusionOn || g.skinToneCorrectionOn || g.skinDepthOn));
    out.set(QStringLiteral("core.bAbnormalTintRemoval="), b(g.tintOn));
    out.setEnum(QStringLiteral("core.eTintMode="), "TINTCORRECTION.", tintMode(g.tintMethod));
    out.setFloat(QStringLiteral("core.fTintScale="), static_cast<double>(g.tintScale));
    out.set(QStringLiteral("core.bVibrancy="), b(g.TCCOn));
    out.set(QStringLiteral("core.iVibrancy="), n(g.TCC));
    out.set(QStringLiteral("core.bUseAutomaticStrengthSelection="), b(g.exposureOn && g.ASSOn));
    const QString aggressiveness =
        out.member()
            ? pick(g.aggressive,
                   {"AGGRESSIVENESS.CONSERVATIVE", "AGGRESSIVENESS.MODERATE", "AGGRESSIVENESS.AGGRESSIVE"})
            : pick(g.aggressive,
                   {"AGGRESSIVENESS_CONSERVATIVE", "AGGRESSIVENESS_MODERATE", "AGGRESSIVENESS_AGGRESSIVE"});
    out.set(QStringLiteral("core.eAggressiveness="), aggressiveness);
    out.set(QStringLiteral("core.iMaxStrength="), n(g.governor));
    out.set(QStringLiteral("core.iStrength="), n(g.exposureOn ? g.strength : 0));
    out.set(QStringLiteral("core.bContrast="), b(g.contrastOn));
    out.set(QStringLiteral("core.iContrast="), n(static_cast<int>(g.contrast * 100.0f)));
    out.setEnum(QStringLiteral("core.eContrastMode="), "CONTRASTMODE.",
                QLatin1String(g.contrastMode == 0 ? "HIGH_CONTRAST" : "HIGH_DEFINITION"));
    out.set(QStringLiteral("core.iBlackEnhancement="), QStringLiteral("12"));
    out.setEnum(QStringLiteral("core.eBiasMode="), "BIASMODE.", biasMode(g));
    if (g.skinDepthOn)
        out.setFloat(QStringLiteral("core.fBiasScale="), g.skinDepth / 100.0);
    else
        out.raw(P + QLatin1String("core.fBiasScale=0.0f;\n"));
    out.set(QStringLiteral("core.bSharpen="), b(g.sharpenOn));
    if (g.sharpenOn)
        out.setFloat(QStringLiteral("core.fSharpenScale="), static_cast<double>(g.shrp_scal_1));
    else
        out.raw(P + QLatin1String("core.fSharpenScale=0.0f;\n"));
    out.set(QStringLiteral("core.bInfrared="), b(g.skinToneCorrectionOn));
    if (g.skinToneCorrectionOn)
        out.setFloat(QStringLiteral("core.fInfrared="), static_cast<double>(g.skinToneScale));
    else
        out.raw(P + QLatin1String("core.fInfrared=0.0f;\n"));
    out.set(QStringLiteral("core.bDCF="), b(g.DCFOn));
    const QString dcf =
        out.member() ? QLatin1String(g.DCF == 0 ? "DCFMODE.FIDELITY_STANDARD" : "DCFMODE.FIDELITY_VIVID")
                     : QLatin1String(g.DCF == 0 ? "DCF_STANDARD" : "DCF_VIVID");
    out.set(QStringLiteral("core.eDCFMode="), dcf);
    out.setFloat(QStringLiteral("core.fDCF="), g.iFidelity / 100.0);
    out.set(QStringLiteral("core.bLightDiffusion="), b(g.lightDiffusionOn));
    out.setFloat(QStringLiteral("core.fLightDiffusion="), g.iLightDiffusion / 100.0);
    out.set(QStringLiteral("core.bUseFAE="), b(g.bFAE));
    const bool dynamicRange =
        g.iDynamicRangeMode == 1 ? (g.exposureOn || g.contrastOn) : g.iDynamicRangeMode != 2;
    out.set(QStringLiteral("core.bDynamicRange="), b(dynamicRange));
    out.raw(QStringLiteral("\n; VEKNRPARAM\n"));
    out.set(QStringLiteral("nr.bEnabled="), b(g.noiseRemovalOn));
    out.set(QStringLiteral("nr.iPreset="), n(g.presetNumber));
    out.set(QStringLiteral("nr.iStrengthOffset="), n(g.noiseStrength));
    out.set(QStringLiteral("nr.iDetailOffset="), n(g.noiseDetail));
    out.raw(QStringLiteral("\niOpacity=%1;\n").arg(g.lxOpacity));
    out.raw(QStringLiteral(
        "; NOTE: iOpacity defines fading applied to Lumetta Core and Noise processing in Tessaro\n"));
    out.raw(QStringLiteral("\n; VEKREPARAM\n"));
    out.set(QStringLiteral("re.bEnabled="), b(g.redeye == 1));
    out.raw(QStringLiteral(
        "\n; VEKFBPARAM\n"
        "; Using auto config. Parameters are applied as a correction to automatically calculated "
        "recommended values for each detected face\n"
        "; Parameter value 50 corresponds to a recommended value, values below and over are "
        "linearly mapped\n"
        "; Exception: iCatchLight uses absolute parameter value\n"
        "\n"));
    out.set(QStringLiteral("fb.bEnabled="), b(faceFeaturesActive(g)));
    out.set(QStringLiteral("fb.bSmooth="), b(g.fbSmoothOn));
    out.set(QStringLiteral("fb.iSmoothLevel="), n(g.fbSmoothOn ? g.fbSmooth : 0));
    out.setEnumLine(QStringLiteral("fb.eSmoothMode="), "SKINMODE.",
                    lineName(g.fbSmoothMode != 0, "SKINMODE_FACE", "SKINMODE_BODY"));
    out.setEnumLine(QStringLiteral("fb.eSmoothType="), "SKINSMOOTHTYPE.",
                    QLatin1String(g.fbSmoothType == 0   ? "SKINSMOOTHTYPE_SUBTLE"
                                  : g.fbSmoothType == 1 ? "SKINSMOOTHTYPE_DEFAULT"
                                                        : "SKINSMOOTHTYPE_SUPERSMOOTH") +
                        QLatin1String(";\n"));
    out.set(QStringLiteral("fb.bEnlarge="), b(g.fbEyeEnlargeOn));
    out.set(QStringLiteral("fb.iEnlargeLevel="), n(g.fbEyeEnlargeOn ? g.fbEyeEnlarge : 0));
    out.set(QStringLiteral("fb.bEnhance="), b(g.fbEyeEnhanceOn));
    out.set(QStringLiteral("fb.iEnhanceLevel="), n(g.fbEyeEnhanceOn ? g.fbEyeEnhance : 0));
    out.set(QStringLiteral("fb.bEyeCirc="), b(g.fbEyeCirclesOn));
    out.set(QStringLiteral("fb.iEyeCirc="), n(g.fbEyeCirclesOn ? g.fbEyeCircles : 0));
    out.set(QStringLiteral("fb.bTeeth="), b(g.fbTeethOn));
    out.set(QStringLiteral("fb.iTeethLevel="), n(g.fbTeethOn ? g.fbTeeth : 0));
    out.set(QStringLiteral("fb.bBlemish="), b(g.fbBlemishOn));
    out.set(QStringLiteral("fb.iBlemish="), n(g.fbBlemishOn ? g.fbBlemish : 0));
    out.set(QStringLiteral("fb.bSlim="), b(g.fbFaceSlimOn));
    out.set(QStringLiteral("fb.iSlim="), n(g.fbFaceSlimOn ? g.fbFaceSlim : 0));
    out.set(QStringLiteral("fb.bDeFlash="), b(g.fbDeflashOn));
    out.set(QStringLiteral("fb.iDeFlash="), n(g.fbDeflashOn ? g.fbDeflash : 0));
    out.set(QStringLiteral("fb.bCatchLight="), b(g.fbCatchlightOn));
    out.set(QStringLiteral("fb.iCatchLight="), n(g.fbCatchlightOn ? g.fbCatchlight : 0));
    out.set(QStringLiteral("fb.iCatchLightMode="), n(g.fbCatchlightMode));
    out.set(QStringLiteral("fb.bSkinToning="), b(g.fbSkinToningOn));
    out.set(QStringLiteral("fb.iSkinToning="), n(g.fbSkinToningOn ? g.fbSkinToning : 0));
    out.setEnumLine(QStringLiteral("fb.eSkinToningMode="), "SKINMODE.",
                    lineName(g.fbSkinToningMode != 0, "SKINMODE_FACE", "SKINMODE_BODY"));
    out.setEnumLine(QStringLiteral("fb.eSkinToningType="), "SKINTONINGTYPE.",
                    (g.fbSkinToningType >= 0 && g.fbSkinToningType <= 3
                         ? pick(g.fbSkinToningType, {"SKINTONINGTYPE_WHITE", "SKINTONINGTYPE_PALE",
                                                     "SKINTONINGTYPE_WARM", "SKINTONINGTYPE_TAN"})
                         : QStringLiteral("SKINTONINGTYPE_FOUNDATION")) +
                        QLatin1String(";\n"));
    out.set(QStringLiteral("fb.bLipSharpen="), b(g.fbLipSharpOn));
    out.set(QStringLiteral("fb.iLipSharpen="), n(g.fbLipSharpOn ? g.fbLipSharp : 0));
    out.setEnumLine(QStringLiteral("fb.eLipSharpenType="), "LIPSHARPENTYPE.",
                    QLatin1String(g.fbLipSharpType == 0   ? "LIPSHARPENTYPE_FINE"
                                  : g.fbLipSharpType == 1 ? "LIPSHARPENTYPE_MEDIUM"
                                                          : "LIPSHARPENTYPE_COARSE") +
                        QLatin1String(";\n"));
    out.set(QStringLiteral("fb.bBlush="), b(g.fbBlushOn));
    out.set(QStringLiteral("fb.iBlush="), n(g.fbBlushOn ? g.fbBlush : 0));

    out.raw(QStringLiteral("\n[LXC V3 ADDITIONS]\n\n"));
    out.set(QStringLiteral("v3.bPreprocessEV="), b(g.bPreprocessEV));
    out.set(QStringLiteral("v3.iPreprocessEV="), n(g.bPreprocessEV ? g.iPreprocessEV : 0));
    out.set(QStringLiteral("v3.iNeutralDensity="), n(g.bNeutralDensity ? g.iNeutralDensity : 0));
    out.set(QStringLiteral("v3.iColorVibrancy="), n(g.bBuiltinOutLutVibrancy ? g.iBuiltinOutLutVibrancy : 0));
    out.lut(P + QLatin1String("v3.lutInputCorrective.guid"), lutHex(g.inLUT, g.binLUT));
    out.set(QStringLiteral("v3.lutInputCorrective.strength="), n(g.binLUT ? g.iInLUTstrength : 0));
    out.lut(P + QLatin1String("v3.lutInputSky.guid"), lutHex(g.guidBuiltinInlutSky, g.bBuiltinInLutSky));
    out.set(QStringLiteral("v3.lutInputSky.strength="), n(g.bBuiltinInLutSky ? g.iBuiltinInLutSky : 0));
    out.lut(P + QLatin1String("v3.lutInputFoliageGreen.guid"),
            lutHex(g.guidBuiltinInlutFoliageGreen, g.bBuiltinInLutFoliage));
    out.set(QStringLiteral("v3.lutInputFoliageGreen.strength="),
            n(g.bBuiltinInLutFoliage ? g.iBuiltinInLutFoliageGreen : 0));
    out.lut(P + QLatin1String("v3.lutInputFoliageBrown.guid"),
            lutHex(g.guidBuiltinInlutFoliageBrown, g.bBuiltinInLutFoliage));
    out.set(QStringLiteral("v3.lutInputFoliageBrown.strength="),
            n(g.bBuiltinInLutFoliage ? g.iBuiltinInLutFoliageBrown : 0));
    out.lut(P + QLatin1String("v3.lutOutput.guid"), lutHex(g.outLUT, g.boutLUT));
    out.set(QStringLiteral("v3.lutOutput.strength="), n(g.boutLUT ? g.iOutLUTstrength : 0));
}

void writeLayerSection(Api7Text &out, int index, const VEKParams &g, const VEKLayerMask &mask)
{
    const QString L =
        out.prefix() + (out.member() ? QStringLiteral("layer%1") : QStringLiteral("layer[%1]")).arg(index);
    const QString M =
        out.prefix() + (out.member() ? QStringLiteral("mask%1") : QStringLiteral("mask[%1]")).arg(index);
    const bool enabled = g.bGroupFinishing;
    out.raw(QStringLiteral("\n;This layer is %1\n\n")
                .arg(enabled ? QStringLiteral("ENABLED")
                             : QStringLiteral("DISABLED.  Ignore this set of params if you wish")));
    const std::pair<const char *, int> finishing[] = {
        {".iFinishTemp=", g.iFinishTemp},         {".iFinishTint=", g.iFinishTint},
        {".iFinishExposure=", g.iFinishExposure}, {".iFinishBlacks=", g.iFinishBlacks},
        {".iFinishShadows=", g.iFinishShadows},   {".iFinishHighlights=", g.iFinishHighlights},
        {".iFinishWhites=", g.iFinishWhites},     {".iFinishSaturation=", g.iFinishSaturation},
        {".iFinishVibrancy=", g.iFinishVibrancy}, {".iFinishContrast=", g.iFinishContrast},
    };
    for (const auto &row : finishing)
        out.raw(L + QLatin1String(row.first) + n(row.second) + QLatin1String(";\n"));
    if (index < 2) {
        out.lut(L + QLatin1String(".lutInputSky.guid"), lutHex(g.guidBuiltinInlutSky, g.bBuiltinInLutSky));
        out.raw(L + QLatin1String(".lutInputSky.strength=") + n(g.bBuiltinInLutSky ? g.iBuiltinInLutSky : 0) +
                QLatin1String(";\n"));
        out.lut(L + QLatin1String(".lutInputFoliageGreen.guid"),
                lutHex(g.guidBuiltinInlutFoliageGreen, g.bBuiltinInLutFoliage));
        out.raw(L + QLatin1String(".lutInputFoliageGreen.strength=") +
                n(g.bBuiltinInLutFoliage ? g.iBuiltinInLutFoliageGreen : 0) + QLatin1String(";\n"));
        out.lut(L + QLatin1String(".lutInputFoliageBrown.guid"),
                lutHex(g.guidBuiltinInlutFoliageBrown, g.bBuiltinInLutFoliage));
        out.raw(L + QLatin1String(".lutInputFoliageBrown.strength=") +
                n(g.bBuiltinInLutFoliage ? g.iBuiltinInLutFoliageBrown : 0) + QLatin1String(";\n"));
    }
    const QString typePrefix = out.member() ? QStringLiteral("VEKCORE_MASK_TYPE.VEKCORE_") : QString();
    if (mask.type == MASK_NONE || !enabled) {
        out.raw(M + QLatin1String(".type=") + typePrefix + QLatin1String("MASK_NONE;\n"));
    } else if (mask.type >= MASK_ALL && mask.type <= MASK_ROUNDRECT) {
        const QString type = pick(
            mask.type, {"MASK_NONE", "MASK_ALL", "MASK_RADIAL", "MASK_TOP", "MASK_BOTTOM", "MASK_ROUNDRECT"});
        out.raw(M + QLatin1String(".type=") + typePrefix + type + QLatin1String(";\n"));
    } // an unknown shape writes no type line
    const std::pair<const char *, float> geometry[] = {
        {".centerX=", mask.centerX}, {".centerY=", mask.centerY},
        {".width=", mask.width},     {".height=", mask.height},
        {".radius=", mask.radius},   {".feather=", mask.feather},
        {".angle=", mask.angle},     {".transparency=", mask.transparency},
    };
    for (const auto &row : geometry)
        out.raw(M + QLatin1String(row.first) + f8(static_cast<double>(row.second)) + QLatin1String("f;\n"));
    out.raw(M + QLatin1String(".invert=") + b(mask.invert) + QLatin1String(";\n"));
}

} // namespace

QString exportParamsApi61(const VEKParams &params)
{
    VEKParams g;
    const bool plain = apiGatedParams(g, params);
    QString t;
    auto key = [&t](const char *name, const QString &value) {
        t += QLatin1String(name) + value + QLatin1Char('\n');
    };
    if (!plain)
        t +=
            QLatin1String("[Warning: original preset contains parameters not available through VEK API]\n\n");
    t += QLatin1String("[API v.6.1]\n");
    key("bTintCorrection=", b(g.tintOn));
    key("eTintMethod=", tintMode(g.tintMethod));
    key("fTintScale=", f42(static_cast<double>(g.tintScale)));
    key("bVibrancy=", b(g.TCCOn));
    key("iVibrancy=", n(g.TCC));
    key("bASS=", b(g.exposureOn && g.ASSOn));
    key("eAggressive=", pick(g.aggressive, {"AGGRESSIVENESS_CONSERVATIVE", "AGGRESSIVENESS_MODERATE",
                                            "AGGRESSIVENESS_AGGRESSIVE"}));
    key("iGovernor=", n(g.governor));
    key("piExposureStrength=", n(g.exposureOn ? g.strength : 0));
    key("bDepth=", b(g.contrastOn));
    key("fDepth=", f42(static_cast<double>(g.contrast)));
    key("eDepthMode=", QLatin1String(g.contrastMode == 0 ? "HIGH_CONTRAST" : "HIGH_DEFINITION"));
    t += QLatin1String("iBlackEnhance=12\n");
    key("eBias=", biasMode(g));
    key("fBiasScale=", g.skinDepthOn ? f42(g.skinDepth / 100.0) : QStringLiteral("0.0"));
    key("bSharpen=", b(g.sharpenOn));
    key("fSharpen=", g.sharpenOn ? f42(static_cast<double>(g.shrp_scal_1)) : QStringLiteral("0.0"));
    key("bSkinToneCorr=", b(g.skinToneCorrectionOn));
    t += QLatin1String("eSkinToneVersion=SKINTONE_VER1\n");
    key("fSkinToneScale=",
        (g.skinToneCorrectionOn ? f42(static_cast<double>(g.skinToneScale)) : QStringLiteral("0.0")) +
            QLatin1Char('f'));
    key("bFidelity=", b(g.DCFOn));
    key("eFidelityMode=", QLatin1String(g.DCF == 0 ? "DCF_STANDARD" : "DCF_VIVID"));
    key("bLightDiffusion=", b(g.lightDiffusionOn));
    t += QLatin1Char('\n');
    key("bNoiseRemoval=", b(g.noiseRemovalOn));
    key("iPreset=", n(g.presetNumber));
    key("iStrengthOffset=", n(g.noiseStrength));
    key("iDetailOffset=", n(g.noiseDetail));
    t += QLatin1String("; iSensitivity=<auto from preset>\n"
                       "; iISO=<value from EXIF>\n"
                       "; pCameraModel=<value from EXIF>\n\n"
                       "\n");
    key("iOpacity=", n(g.lxOpacity));
    t += QLatin1Char('\n');
    key("eRedEye=", n(g.redeye == 1 ? 1 : 0));
    t += QLatin1String(
        "\n"
        "; SFB API v 2.0\n"
        "; Using auto config. Parameters are applied as a correction to recommended values for each "
        "detected face suing SFB Engine's GetRecommendedConfigurations()\n"
        "; Parameter value 50 corresponds to a recommended value, values below and over are linearly "
        "mapped\n"
        "; Exception: cacthlightLevel uses absolute parameter value\n");
    key("catchlightLevel=", catchlight61(g));
    key("eyeCirclesLevel=", n(g.fbEyeCirclesOn ? g.fbEyeCircles : 0));
    key("eyesEnhancementLevel=", n(g.fbEyeEnhanceOn ? g.fbEyeEnhance : 0));
    key("eyesEnlargementLevel=", n(g.fbEyeEnlargeOn ? g.fbEyeEnlarge : 0));
    key("faceSlimmingLevel=", n(g.fbFaceSlimOn ? g.fbFaceSlim : 0));
    key("skinSmoothingLevel=", n(g.fbSmoothOn ? g.fbSmooth : 0));
    key("teethWhiteningLevel=", n(g.fbTeethOn ? g.fbTeeth : 0));
    key("blemishLevel=", n(g.fbBlemishOn ? g.fbBlemish : 0));
    key("deflashLevel=", n(g.fbDeflashOn ? g.fbDeflash : 0));
    t += QLatin1String("skinToningLevel=0\n"
                       "eyelinerLevel=0\n"
                       "skinToningLevel=0\n"
                       "skinSmoothingType=SFB_SKIN_SMOOTHING_EVEN\n");
    return t;
}

QString exportParamsApi7(const QVEKParams &params, bool memberSyntax)
{
    VEKParams g;
    const bool plain = apiGatedParams(g, params.layerParams(0));
    Api7Text out(memberSyntax);
    if (!plain)
        out.raw(QStringLiteral(
            "[Warning: original preset contains parameters not available in v.7 VEK API]\n\n"));
    out.raw(QStringLiteral("[API v.7.x with 8.0 additions]\n"));
    out.raw(memberSyntax ? QStringLiteral("C# version\n") : QStringLiteral("C++ version\n"));
    writeLayerZero(out, g);
    // The layer sections number the layers from 0 (layer 1 of the correction).
    for (int index = 0; index < 3 && index + 1 < params.layerCount(); ++index) {
        VEKParams layer;
        apiGatedParams(layer, params.layerParams(index + 1));
        writeLayerSection(out, index, layer, params.layerMask(index + 1));
    }
    return out.text();
}

QByteArray parameterExportFileContent(const Preset &preset)
{
    QString text = exportParamsApi7(*preset.params(), false);
    text += QLatin1Char('\n');
    text += exportParamsApi7(*preset.params(), true);
    text += QLatin1Char('\n');
    text += exportParamsApi61(*preset.layerParams(0));
    text += QLatin1String("\n\n"); // the stream ends its last line with one more
    text.replace(QLatin1String("\n"), QLatin1String("\r\n"));
    return text.toLatin1();
}
