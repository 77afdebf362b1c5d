// The one declaration of every field of VEKParams, in record order. Every walk
// over the block (defaults, equality, the tool-group rule, the overall-strength
// scaling, and later the preset XML, the text export and the engine conversion)
// expands this list, so a field's exceptions stand here beside the field.
//
// Columns:
//   name     member name, also the preset XML element name where one exists
//   type     bool, int, float, VekArgb (32-bit ARGB) or LutId
//   default  value written by initDefaultParams (group switches: derived there)
//   group    tool group whose switch gates the field (VekGroup::None: ungated)
//   compare  how paramsEqual compares it (VekCompare)
//   scale    how the overall strength moves it (VekScale)
//   xml      preset XML element name, nullptr where the field has none
//   engine   engine-side parameter name of the text export, nullptr where none
//
// The makeup fields have no XML element: the face retouching glue reads them.

#define VEKPARAMS_FIELDS(X)                                                                                  \
    X(ASSOn, bool, true, None, Raw, none(), "ASSOn", "core.bUseAutomaticStrengthSelection")                  \
    X(tintOn, bool, false, Color, Gated, none(), "tintOn", "core.bAbnormalTintRemoval")                      \
    X(tintMethod, int, 1, None, Raw, none(), "tintMethod", "core.eTintMode")                                 \
    X(tintScale, float, 0.0f, None, Raw, upTo(kMaxTintScale), "tintScale", "core.fTintScale")                \
    X(TCCOn, bool, false, Color, Gated, none(), "TCCOn", "core.bVibrancy")                                   \
    X(TCC, int, 0, None, Raw, upTo(kMaxTCC), "TCC", "core.iVibrancy")                                        \
    X(exposureOn, bool, true, Tone, Gated, none(), "exposureOn", nullptr)                                    \
    X(aggressive, int, 0, None, WhenAsso, none(), "aggressive", "core.eAggressiveness")                      \
    X(governor, int, 50, None, WhenAsso, none(), "governor", "core.iMaxStrength")                            \
    X(strength, int, 100, None, WhenNotAsso, upTo(kMaxStrength), "strength", "core.iStrength")               \
    X(contrastOn, bool, true, Tone, Gated, none(), "contrastOn", "core.bContrast")                           \
    X(contrast, float, 0.5f, None, Raw, upTo(kMaxContrast), "contrast", "core.iContrast")                    \
    X(sharpenOn, bool, true, Details, Gated, none(), "sharpenOn", "core.bSharpen")                           \
    X(shrp_scal_1, float, 0.5f, None, Raw, upTo(kMaxSharpenScale), "shrp_scal_1", "core.fSharpenScale")      \
    X(skinToneCorrectionOn, bool, false, Skin, Gated, none(), "skinToneCorrectionOn", "core.bInfrared")      \
    X(skinToneReserved, int, 0, None, Raw, none(), nullptr, nullptr)                                         \
    X(skinToneScale, float, 1.0f, None, Raw, upTo(kMaxSkinToneScale), "skinToneScale", "core.fInfrared")     \
    X(DCFOn, bool, false, Color, Gated, none(), "DCFOn", "core.bDCF")                                        \
    X(DCF, int, 0, None, Raw, none(), "DCF", "core.eDCFMode")                                                \
    X(lightDiffusionOn, bool, false, Tone, Gated, none(), "lightDiffusionOn", "core.bLightDiffusion")        \
    X(noiseRemovalOn, bool, true, Details, Gated, none(), "noiseRemovalOn", "nr.bEnabled")                   \
    X(presetNumber, int, 0, None, Raw, none(), "presetNumber", "nr.iPreset")                                 \
    X(noiseStrength, int, 0, None, Raw, range(-30, 30), "noiseStrength", "nr.iStrengthOffset")               \
    /* a stronger overall correction keeps less noise detail */                                              \
    X(noiseDetail, int, 0, None, Raw, reversed(-5, 5), "noiseDetail", "nr.iDetailOffset")                    \
    X(noiseReserved, int, -1, None, Ignored, none(), nullptr, nullptr)                                       \
    /* counts as on only when exactly 1 */                                                                   \
    X(redeye, int, 1, Eyes, GatedOne, none(), "redeye", "re.bEnabled")                                       \
    X(lxOpacity, int, 100, None, Raw, none(), "lxOpacity", "iOpacity")                                       \
    X(contrastMode, int, 0, None, Raw, none(), "contrastMode", "core.eContrastMode")                         \
    X(skinDepthOn, bool, false, Tone, Gated, none(), "skinDepthOn", nullptr)                                 \
    X(skinDepth, int, 100, None, Raw, upTo(100), "skinDepth", "core.fBiasScale")                             \
    X(skinDepthBias, int, 2, None, Raw, none(), "skinDepthBias", "core.eBiasMode")                           \
    X(fbSmoothOn, bool, true, Skin, Gated, none(), "fbSmoothOn", "fb.bSmooth")                               \
    X(fbSmooth, int, 50, None, Raw, upTo(100), "fbSmooth", "fb.iSmoothLevel")                                \
    X(fbSmoothMode, int, 1, None, Raw, none(), "fbSmoothMode", "fb.eSmoothMode")                             \
    X(fbTeethOn, bool, false, Face, Gated, none(), "fbTeethOn", "fb.bTeeth")                                 \
    X(fbTeeth, int, 50, None, Raw, upTo(100), "fbTeeth", "fb.iTeethLevel")                                   \
    X(fbFaceSlimOn, bool, false, Face, Gated, none(), "fbFaceSlimOn", "fb.bSlim")                            \
    X(fbFaceSlim, int, 50, None, Raw, upTo(100), "fbFaceSlim", "fb.iSlim")                                   \
    X(fbEyeEnhanceOn, bool, false, Eyes, Gated, none(), "fbEyeEnhanceOn", "fb.bEnhance")                     \
    X(fbEyeEnhance, int, 50, None, Raw, upTo(100), "fbEyeEnhance", "fb.iEnhanceLevel")                       \
    X(fbEyeEnlargeOn, bool, false, Eyes, Gated, none(), "fbEyeEnlargeOn", "fb.bEnlarge")                     \
    X(fbEyeEnlarge, int, 50, None, Raw, upTo(100), "fbEyeEnlarge", "fb.iEnlargeLevel")                       \
    X(fbEyeCirclesOn, bool, false, Eyes, Gated, none(), "fbEyeCirclesOn", "fb.bEyeCirc")                     \
    X(fbEyeCircles, int, 50, None, Raw, upTo(100), "fbEyeCircles", "fb.iEyeCirc")                            \
    X(fbCatchlightOn, bool, false, Eyes, Gated, none(), "fbCatchlightOn", "fb.bCatchLight")                  \
    X(fbCatchlight, int, 50, None, Raw, upTo(100), "fbCatchlight", "fb.iCatchLight")                         \
    X(fbBlemishOn, bool, false, Skin, Gated, none(), "fbBlemishOn", "fb.bBlemish")                           \
    X(fbBlemish, int, 50, None, Raw, upTo(100), "fbBlemish", "fb.iBlemish")                                  \
    X(fbDeflashOn, bool, false, Skin, Gated, none(), "fbDeflashOn", "fb.bDeFlash")                           \
    X(fbDeflash, int, 50, None, Raw, upTo(100), "fbDeflash", "fb.iDeFlash")                                  \
    X(fbCatchlightMode, int, 1, None, Raw, none(), "fbCatchlightMode", "fb.iCatchLightMode")                 \
    X(fbSmoothType, int, 1, None, Raw, none(), "fbSmoothType", "fb.eSmoothType")                             \
    X(fbSkinToningOn, bool, false, Makeup, Gated, none(), "fbSkinToningOn", "fb.bSkinToning")                \
    X(fbSkinToning, int, 50, None, Raw, upTo(100), "fbSkinToning", "fb.iSkinToning")                         \
    X(fbSkinToningMode, int, 1, None, Raw, none(), "fbSkinToningMode", "fb.eSkinToningMode")                 \
    X(fbSkinToningType, int, 2, None, Raw, none(), "fbSkinToningType", "fb.eSkinToningType")                 \
    X(fbBlushOn, bool, false, Makeup, Gated, none(), "fbBlushOn", "fb.bBlush")                               \
    X(fbBlush, int, 50, None, Raw, upTo(100), "fbBlush", "fb.iBlush")                                        \
    X(fbLipSharpOn, bool, false, Face, Gated, none(), "fbLipSharpOn", "fb.bLipSharpen")                      \
    X(fbLipSharp, int, 50, None, Raw, upTo(100), "fbLipSharp", "fb.iLipSharpen")                             \
    X(fbLipSharpType, int, 1, None, Raw, none(), "fbLipSharpType", "fb.eLipSharpenType")                     \
    X(bComplexionAdjustment, bool, false, None, Raw, none(), "bComplexionAdjustment", nullptr)               \
    X(iDynamicRangeMode, int, 1, None, Raw, none(), "iDynamicRangeMode", "core.bDynamicRange")               \
    X(inLUT, LutId, LutId{}, None, Raw, none(), "inLUT", "v3.lutInputCorrective.guid")                       \
    X(binLUT, bool, false, Preprocess, Gated, none(), "binLUT", nullptr)                                     \
    X(outLUT, LutId, LutId{}, None, Raw, none(), "outLUT", "v3.lutOutput.guid")                              \
    X(boutLUT, bool, false, Looks, Gated, none(), "boutLUT", nullptr)                                        \
    X(iOutLUTstrength, int, 100, None, Raw, none(), "iOutLUTstrength", "v3.lutOutput.strength")              \
    X(iInLUTstrength, int, 100, None, Raw, none(), "iInLUTstrength", "v3.lutInputCorrective.strength")       \
    X(colorSkinToning, VekArgb, 0xFFF5BCA9u, None, Raw, none(), "colorSkinToning", nullptr)                  \
    X(colorBlush, VekArgb, 0xFFFD7171u, None, Raw, none(), "colorBlush", nullptr)                            \
    X(iBlackEnhance, int, 12, None, Raw, upTo(kMaxBlackEnhance), "iBlackEnhance", "core.iBlackEnhancement")  \
    X(bMascara, bool, false, None, Raw, none(), nullptr, nullptr)                                            \
    X(iMascara, int, 50, None, Raw, upTo(100), nullptr, nullptr)                                             \
    X(bEyeshadow, bool, false, None, Raw, none(), nullptr, nullptr)                                          \
    X(iEyeshadow, int, 50, None, Raw, upTo(100), nullptr, nullptr)                                           \
    X(bEyeliner, bool, false, None, Raw, none(), nullptr, nullptr)                                           \
    X(iEyeliner, int, 50, None, Raw, upTo(100), nullptr, nullptr)                                            \
    X(bLipstick, bool, false, None, Raw, none(), nullptr, nullptr)                                           \
    X(iLipstick, int, 50, None, Raw, upTo(100), nullptr, nullptr)                                            \
    X(bLipliner, bool, false, None, Raw, none(), nullptr, nullptr)                                           \
    X(iLipliner, int, 50, None, Raw, upTo(100), nullptr, nullptr)                                            \
    X(iMascaraOption1, int, 1, None, Raw, none(), nullptr, nullptr)                                          \
    X(iMascaraOption2, int, 1, None, Raw, none(), nullptr, nullptr)                                          \
    X(iEyeshadowStyle, int, 1, None, Raw, none(), nullptr, nullptr)                                          \
    X(iEyelinerOption, int, 1, None, Raw, none(), nullptr, nullptr)                                          \
    X(colorEyeshadow1, VekArgb, 0xFFFACBACu, None, Raw, none(), nullptr, nullptr)                            \
    X(colorEyeshadow2, VekArgb, 0xFFFF8284u, None, Raw, none(), nullptr, nullptr)                            \
    X(colorEyeshadow3, VekArgb, 0xFF401F1Au, None, Raw, none(), nullptr, nullptr)                            \
    X(colorLipstick, VekArgb, 0xFFFF5655u, None, Raw, none(), nullptr, nullptr)                              \
    X(colorLipliner, VekArgb, 0xFF960000u, None, Raw, none(), nullptr, nullptr)                              \
    /* the group switches: Tone to QuickCorrect take their derived state */                                  \
    X(bGroupTone, bool, false, None, Raw, none(), "bGroupTone", nullptr)                                     \
    X(bGroupColor, bool, false, None, Raw, none(), "bGroupColor", nullptr)                                   \
    X(bGroupDetails, bool, false, None, Raw, none(), "bGroupDetails", nullptr)                               \
    X(bGroupFace, bool, false, None, Raw, none(), "bGroupFace", nullptr)                                     \
    X(bGroupEyes, bool, false, None, Raw, none(), "bGroupEyes", nullptr)                                     \
    X(bGroupSkin, bool, false, None, Raw, none(), "bGroupSkin", nullptr)                                     \
    X(bGroupMakeup, bool, false, None, Raw, none(), "bGroupMakeup", nullptr)                                 \
    X(bGroupLooks, bool, false, None, Raw, none(), "bGroupLooks", nullptr)                                   \
    X(bGroupPreprocess, bool, false, None, Raw, none(), "bGroupPreprocess", nullptr)                         \
    X(bGroupQuickCorrect, bool, false, None, Raw, none(), "bGroupQuickCorrect", nullptr)                     \
    X(bGroupFinishing, bool, false, None, Raw, none(), "bGroupFinishing", nullptr)                           \
    X(bFAE, bool, true, None, Raw, none(), "bFAE", "core.bUseFAE")                                           \
    X(bPreprocessEV, bool, false, Preprocess, Gated, none(), "bPreprocessEV", "v3.bPreprocessEV")            \
    X(iPreprocessEV, int, 0, None, Raw, none(), "iPreprocessEV", "v3.iPreprocessEV")                         \
    X(bBuiltinOutLutVibrancy, bool, false, Color, Gated, none(), "bBuiltinOutLutVibrancy", nullptr)          \
    X(iBuiltinOutLutVibrancy, int, 10, None, Raw, upTo(100), "iBuiltinOutLutVibrancy", "v3.iColorVibrancy")  \
    X(bBuiltinInLutSky, bool, false, Color, Gated, none(), "bBuiltinInLutSky", nullptr)                      \
    X(guidBuiltinInlutSky, LutId, LutId{}, None, Raw, none(), "guidBuiltinInlutSky", "v3.lutInputSky.guid")  \
    X(iBuiltinInLutSky, int, 50, None, Raw, none(), "iBuiltinInLutSky", "v3.lutInputSky.strength")           \
    X(bNeutralDensity, bool, false, Preprocess, Gated, none(), "bNeutralDensity", nullptr)                   \
    X(iNeutralDensity, int, 70, None, Raw, none(), "iNeutralDensity", "v3.iNeutralDensity")                  \
    X(bBuiltinInLutFoliage, bool, false, Color, Gated, none(), "bBuiltinInLutFoliage", nullptr)              \
    /* the two foliage identifiers only count while a's foliage switch is on */                              \
    X(guidBuiltinInlutFoliageGreen, LutId, lutIdLiteral("7215dd55be396c262099798f7d37f084"), None,           \
      WhenFoliage, none(), "guidBuiltinInlutFoliageGreen", "v3.lutInputFoliageGreen.guid")                   \
    X(iBuiltinInLutFoliageGreen, int, 10, None, Raw, none(), "iBuiltinInLutFoliageGreen",                    \
      "v3.lutInputFoliageGreen.strength")                                                                    \
    X(guidBuiltinInlutFoliageBrown, LutId, lutIdLiteral("a5dc5b180d3e730407cdf780dd7e3a8c"), None,           \
      WhenFoliage, none(), "guidBuiltinInlutFoliageBrown", "v3.lutInputFoliageBrown.guid")                   \
    X(iBuiltinInLutFoliageBrown, int, 10, None, Raw, none(), "iBuiltinInLutFoliageBrown",                    \
      "v3.lutInputFoliageBrown.strength")                                                                    \
    X(iLightDiffusion, int, 50, None, Raw, upTo(100), "iLightDiffusion", "core.fLightDiffusion")             \
    X(iFidelity, int, 50, None, Raw, upTo(100), "iFidelity", "core.fDCF")                                    \
    /* the deltas are values: they count as 0 while Quick-correct is off, and compare raw */                 \
    X(iDeltaR, int, 0, QuickCorrect, Raw, none(), "iDeltaR", nullptr)                                        \
    X(iDeltaG, int, 0, QuickCorrect, Raw, none(), "iDeltaG", nullptr)                                        \
    X(iDeltaB, int, 0, QuickCorrect, Raw, none(), "iDeltaB", nullptr)                                        \
    /* finishing values and switches compare raw; the XML carries them for layers 1 to 3 only */             \
    X(iFinishTemp, int, 0, Finishing, Raw, none(), "iFinishTemp", nullptr)                                   \
    X(iFinishTint, int, 0, Finishing, Raw, none(), "iFinishTint", nullptr)                                   \
    X(iFinishExposure, int, 0, Finishing, Raw, none(), "iFinishExposure", nullptr)                           \
    X(iFinishBlacks, int, 0, Finishing, Raw, none(), "iFinishBlacks", nullptr)                               \
    X(iFinishShadows, int, 0, Finishing, Raw, none(), "iFinishShadows", nullptr)                             \
    X(iFinishHighlights, int, 0, Finishing, Raw, none(), "iFinishHighlights", nullptr)                       \
    X(iFinishWhites, int, 0, Finishing, Raw, none(), "iFinishWhites", nullptr)                               \
    X(iFinishSaturation, int, 0, Finishing, Raw, none(), "iFinishSaturation", nullptr)                       \
    X(iFinishVibrancy, int, 0, Finishing, Raw, none(), "iFinishVibrancy", nullptr)                           \
    X(iFinishContrast, int, 0, Finishing, Raw, none(), "iFinishContrast", nullptr)                           \
    X(bFinishTemp, bool, false, Finishing, Raw, none(), "bFinishTemp", nullptr)                              \
    X(bFinishTint, bool, false, Finishing, Raw, none(), "bFinishTint", nullptr)                              \
    X(bFinishExposure, bool, false, Finishing, Raw, none(), "bFinishExposure", nullptr)                      \
    X(bFinishBlacks, bool, false, Finishing, Raw, none(), "bFinishBlacks", nullptr)                          \
    X(bFinishShadows, bool, false, Finishing, Raw, none(), "bFinishShadows", nullptr)                        \
    X(bFinishHighlights, bool, false, Finishing, Raw, none(), "bFinishHighlights", nullptr)                  \
    X(bFinishWhites, bool, false, Finishing, Raw, none(), "bFinishWhites", nullptr)                          \
    X(bFinishSaturation, bool, false, Finishing, Raw, none(), "bFinishSaturation", nullptr)                  \
    X(bFinishVibrancy, bool, false, Finishing, Raw, none(), "bFinishVibrancy", nullptr)                      \
    X(bFinishContrast, bool, false, Finishing, Raw, none(), "bFinishContrast", nullptr)
