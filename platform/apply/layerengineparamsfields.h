// The one declaration of every converted field of LayerEngineParams, in block
// order. Conversion from VEKParams, the defaults and block equality all expand
// this list, so a field's rule stands here beside it.
//
// Columns:
//   name     member name (the engine-side name, shortened)
//   type     int32_t, float, uint8_t, uint32_t (ARGB) or LutId
//   rule     how the VEKParams field converts (LayerRule):
//              Copy            the source value unchanged
//              NonZero         1 when the source is non-zero
//              And             1 when the group switch and the source switch are both on
//              AndNotNegative  And, and the paired level (TCC) is not negative
//              AndExactlyOne   1 when the group is on and the source is exactly 1
//              LutWhen         the source identifier when the `gate` switch and the group are on, else zero
//              GroupValue      the source value when the group is on, else 0
//   source   the VEKParams field it is converted from
//   group    the VEKParams group switch that gates it (none: ungated)
//   gate     the VEKParams switch a LutWhen identifier waits for (none otherwise)
//   default  the value of a fresh block

#define LAYER_ENGINE_FIELDS(X)                                                                               \
    X(bUseAutomaticStrengthSelection, int32_t, NonZero, ASSOn, none, none, 0)                                \
    X(bAbnormalTintRemoval, int32_t, And, tintOn, bGroupColor, none, 0)                                      \
    X(eTintMode, int32_t, Copy, tintMethod, none, none, 1)                                                   \
    X(fTintScale, float, Copy, tintScale, none, none, 1.0f)                                                  \
    X(bVibrancy, int32_t, AndNotNegative, TCCOn, bGroupColor, none, 1)                                       \
    X(iVibrancy, int32_t, Copy, TCC, none, none, 5)                                                          \
    X(bEnabled, int32_t, And, exposureOn, bGroupTone, none, 1)                                               \
    X(eAggressiveness, int32_t, Copy, aggressive, none, none, 1)                                             \
    X(iMaxStrength, int32_t, Copy, governor, none, none, 100)                                                \
    X(iStrength, int32_t, Copy, strength, none, none, 0)                                                     \
    X(bContrast, int32_t, And, contrastOn, bGroupTone, none, 1)                                              \
    X(fContrast, float, Copy, contrast, none, none, 0.0f)                                                    \
    X(bSharpen, int32_t, And, sharpenOn, bGroupDetails, none, 1)                                             \
    X(fSharpenScale, float, Copy, shrp_scal_1, none, none, 1.0f)                                             \
    X(bInfrared, int32_t, And, skinToneCorrectionOn, bGroupSkin, none, 1)                                    \
    X(skinToneReserved, int32_t, Copy, skinToneReserved, none, none, 0)                                      \
    X(fInfrared, float, Copy, skinToneScale, none, none, 1.0f)                                               \
    X(bDCF, int32_t, And, DCFOn, bGroupColor, none, 0)                                                       \
    X(eDCFMode, int32_t, Copy, DCF, none, none, 0)                                                           \
    X(bLightDiffusion, int32_t, And, lightDiffusionOn, bGroupTone, none, 0)                                  \
    X(nrEnabled, int32_t, And, noiseRemovalOn, bGroupDetails, none, 1)                                       \
    X(nrPreset, int32_t, Copy, presetNumber, none, none, 0)                                                  \
    X(nrStrengthOffset, int32_t, Copy, noiseStrength, none, none, 0)                                         \
    X(nrDetailOffset, int32_t, Copy, noiseDetail, none, none, 0)                                             \
    X(noiseReserved, int32_t, Copy, noiseReserved, none, none, -1)                                           \
    X(reEnabled, int32_t, AndExactlyOne, redeye, bGroupEyes, none, 1)                                        \
    X(iOpacity, int32_t, Copy, lxOpacity, none, none, 100)                                                   \
    X(eContrastMode, int32_t, Copy, contrastMode, none, none, 0)                                             \
    X(bBias, uint8_t, And, skinDepthOn, bGroupTone, none, 0)                                                 \
    X(fBiasScale, int32_t, Copy, skinDepth, none, none, 50)                                                  \
    X(eBiasMode, int32_t, Copy, skinDepthBias, none, none, 2)                                                \
    X(fbSmooth, uint8_t, And, fbSmoothOn, bGroupSkin, none, 0)                                               \
    X(fbSmoothLevel, int32_t, Copy, fbSmooth, none, none, 50)                                                \
    X(fbSmoothMode, int32_t, Copy, fbSmoothMode, none, none, 0)                                              \
    X(fbSmoothType, int32_t, Copy, fbSmoothType, none, none, 2)                                              \
    X(fbTeeth, uint8_t, And, fbTeethOn, bGroupFace, none, 0)                                                 \
    X(fbTeethLevel, int32_t, Copy, fbTeeth, none, none, 50)                                                  \
    X(fbSlim, uint8_t, And, fbFaceSlimOn, bGroupFace, none, 0)                                               \
    X(fbSlimLevel, int32_t, Copy, fbFaceSlim, none, none, 50)                                                \
    X(fbEnhance, uint8_t, And, fbEyeEnhanceOn, bGroupEyes, none, 0)                                          \
    X(fbEnhanceLevel, int32_t, Copy, fbEyeEnhance, none, none, 50)                                           \
    X(fbEnlarge, uint8_t, And, fbEyeEnlargeOn, bGroupEyes, none, 0)                                          \
    X(fbEnlargeLevel, int32_t, Copy, fbEyeEnlarge, none, none, 50)                                           \
    X(fbEyeCirc, uint8_t, And, fbEyeCirclesOn, bGroupEyes, none, 0)                                          \
    X(fbEyeCircLevel, int32_t, Copy, fbEyeCircles, none, none, 50)                                           \
    X(fbCatchLight, uint8_t, And, fbCatchlightOn, bGroupEyes, none, 0)                                       \
    X(fbCatchLightLevel, int32_t, Copy, fbCatchlight, none, none, 50)                                        \
    X(complexionAdjustment, uint8_t, Copy, bComplexionAdjustment, none, none, 0)                             \
    X(fbBlemish, uint8_t, And, fbBlemishOn, bGroupSkin, none, 0)                                             \
    X(fbBlemishLevel, int32_t, Copy, fbBlemish, none, none, 50)                                              \
    X(fbDeFlash, uint8_t, And, fbDeflashOn, bGroupSkin, none, 0)                                             \
    X(fbDeFlashLevel, int32_t, Copy, fbDeflash, none, none, 50)                                              \
    X(fbCatchLightMode, int32_t, Copy, fbCatchlightMode, none, none, 1)                                      \
    X(dynamicRangeMode, int32_t, Copy, iDynamicRangeMode, none, none, 0)                                     \
    X(fbSkinToning, uint8_t, And, fbSkinToningOn, bGroupMakeup, none, 0)                                     \
    X(fbSkinToningLevel, int32_t, Copy, fbSkinToning, none, none, 20)                                        \
    X(fbSkinToningMode, int32_t, Copy, fbSkinToningMode, none, none, 0)                                      \
    X(fbSkinToningType, int32_t, Copy, fbSkinToningType, none, none, 2)                                      \
    X(fbBlush, uint8_t, And, fbBlushOn, bGroupMakeup, none, 0)                                               \
    X(fbBlushLevel, int32_t, Copy, fbBlush, none, none, 20)                                                  \
    X(fbLipSharpen, uint8_t, And, fbLipSharpOn, bGroupFace, none, 0)                                         \
    X(fbLipSharpenLevel, int32_t, Copy, fbLipSharp, none, none, 20)                                          \
    X(fbLipSharpenType, int32_t, Copy, fbLipSharpType, none, none, 1)                                        \
    X(mascaraOn, uint8_t, Copy, bMascara, none, none, 0)                                                     \
    X(mascaraLevel, int32_t, Copy, iMascara, none, none, 50)                                                 \
    X(eyeshadowOn, uint8_t, Copy, bEyeshadow, none, none, 0)                                                 \
    X(eyeshadowLevel, int32_t, Copy, iEyeshadow, none, none, 50)                                             \
    X(eyelinerOn, uint8_t, Copy, bEyeliner, none, none, 0)                                                   \
    X(eyelinerLevel, int32_t, Copy, iEyeliner, none, none, 50)                                               \
    X(lipstickOn, uint8_t, Copy, bLipstick, none, none, 0)                                                   \
    X(lipstickLevel, int32_t, Copy, iLipstick, none, none, 50)                                               \
    X(liplinerOn, uint8_t, Copy, bLipliner, none, none, 0)                                                   \
    X(liplinerLevel, int32_t, Copy, iLipliner, none, none, 50)                                               \
    X(makeupMode1, int32_t, Copy, iMascaraOption1, none, none, 1)                                            \
    X(makeupMode2, int32_t, Copy, iMascaraOption2, none, none, 1)                                            \
    X(makeupMode3, int32_t, Copy, iEyeshadowStyle, none, none, 1)                                            \
    X(makeupMode4, int32_t, Copy, iEyelinerOption, none, none, 1)                                            \
    X(makeupColour1, uint32_t, Copy, colorEyeshadow1, none, none, 0xFFFACBACu)                               \
    X(makeupColour2, uint32_t, Copy, colorEyeshadow2, none, none, 0xFFFF8284u)                               \
    X(makeupColour3, uint32_t, Copy, colorEyeshadow3, none, none, 0xFF401F1Au)                               \
    X(makeupColour4, uint32_t, Copy, colorLipstick, none, none, 0xFFFF5655u)                                 \
    X(makeupColour5, uint32_t, Copy, colorLipliner, none, none, 0xFF960000u)                                 \
    X(lutInputCorrective, LutId, LutWhen, inLUT, bGroupPreprocess, binLUT, LutId{})                          \
    X(lutOutput, LutId, LutWhen, outLUT, bGroupLooks, boutLUT, LutId{})                                      \
    X(lutOutputStrength, int32_t, Copy, iOutLUTstrength, none, none, 100)                                    \
    X(lutInputCorrectiveStrength, int32_t, Copy, iInLUTstrength, none, none, 100)                            \
    X(skinToningColour, uint32_t, Copy, colorSkinToning, none, none, 0xFFF5BCA9u)                            \
    X(blushColour, uint32_t, Copy, colorBlush, none, none, 0xFFFD7171u)                                      \
    X(iBlackEnhancement, int32_t, Copy, iBlackEnhance, none, none, 12)                                       \
    X(bUseFAE, uint8_t, Copy, bFAE, none, none, 0)                                                           \
    X(bPreprocessEV, uint8_t, And, bPreprocessEV, bGroupPreprocess, none, 0)                                 \
    X(iPreprocessEV, int32_t, Copy, iPreprocessEV, none, none, 0)                                            \
    X(builtinOutVibrancyOn, uint8_t, And, bBuiltinOutLutVibrancy, bGroupColor, none, 0)                      \
    X(iColorVibrancy, int32_t, Copy, iBuiltinOutLutVibrancy, none, none, 0)                                  \
    X(skyOn, uint8_t, And, bBuiltinInLutSky, bGroupColor, none, 0)                                           \
    X(lutInputSky, LutId, Copy, guidBuiltinInlutSky, none, none, LutId{})                                    \
    X(lutInputSkyStrength, int32_t, Copy, iBuiltinInLutSky, none, none, 0)                                   \
    X(foliageOn, uint8_t, And, bBuiltinInLutFoliage, bGroupColor, none, 0)                                   \
    X(lutInputFoliageGreen, LutId, Copy, guidBuiltinInlutFoliageGreen, none, none, LutId{})                  \
    X(lutInputFoliageGreenStrength, int32_t, Copy, iBuiltinInLutFoliageGreen, none, none, 0)                 \
    X(lutInputFoliageBrown, LutId, Copy, guidBuiltinInlutFoliageBrown, none, none, LutId{})                  \
    X(lutInputFoliageBrownStrength, int32_t, Copy, iBuiltinInLutFoliageBrown, none, none, 0)                 \
    X(lightDiffusionAmount, int32_t, Copy, iLightDiffusion, none, none, 0)                                   \
    X(fidelity, int32_t, Copy, iFidelity, none, none, 0)                                                     \
    X(neutralDensityOn, uint8_t, And, bNeutralDensity, bGroupPreprocess, none, 0)                            \
    X(iNeutralDensity, int32_t, Copy, iNeutralDensity, none, none, 0)                                        \
    X(deltaR, int32_t, GroupValue, iDeltaR, bGroupQuickCorrect, none, 0)                                     \
    X(deltaG, int32_t, GroupValue, iDeltaG, bGroupQuickCorrect, none, 0)                                     \
    X(deltaB, int32_t, GroupValue, iDeltaB, bGroupQuickCorrect, none, 0)                                     \
    X(finishTemp, int32_t, GroupValue, iFinishTemp, bGroupFinishing, none, 0)                                \
    X(finishTint, int32_t, GroupValue, iFinishTint, bGroupFinishing, none, 0)                                \
    X(finishExposure, int32_t, GroupValue, iFinishExposure, bGroupFinishing, none, 0)                        \
    X(finishBlacks, int32_t, GroupValue, iFinishBlacks, bGroupFinishing, none, 0)                            \
    X(finishShadows, int32_t, GroupValue, iFinishShadows, bGroupFinishing, none, 0)                          \
    X(finishHighlights, int32_t, GroupValue, iFinishHighlights, bGroupFinishing, none, 0)                    \
    X(finishWhites, int32_t, GroupValue, iFinishWhites, bGroupFinishing, none, 0)                            \
    X(finishSaturation, int32_t, GroupValue, iFinishSaturation, bGroupFinishing, none, 0)                    \
    X(finishVibrancy, int32_t, GroupValue, iFinishVibrancy, bGroupFinishing, none, 0)                        \
    X(finishContrast, int32_t, GroupValue, iFinishContrast, bGroupFinishing, none, 0)                        \
    X(finishTempOn, uint8_t, GroupValue, bFinishTemp, bGroupFinishing, none, 0)                              \
    X(finishTintOn, uint8_t, GroupValue, bFinishTint, bGroupFinishing, none, 0)                              \
    X(finishExposureOn, uint8_t, GroupValue, bFinishExposure, bGroupFinishing, none, 0)                      \
    X(finishBlacksOn, uint8_t, GroupValue, bFinishBlacks, bGroupFinishing, none, 0)                          \
    X(finishShadowsOn, uint8_t, GroupValue, bFinishShadows, bGroupFinishing, none, 0)                        \
    X(finishHighlightsOn, uint8_t, GroupValue, bFinishHighlights, bGroupFinishing, none, 0)                  \
    X(finishWhitesOn, uint8_t, GroupValue, bFinishWhites, bGroupFinishing, none, 0)                          \
    X(finishSaturationOn, uint8_t, GroupValue, bFinishSaturation, bGroupFinishing, none, 0)                  \
    X(finishVibrancyOn, uint8_t, GroupValue, bFinishVibrancy, bGroupFinishing, none, 0)                      \
    X(finishContrastOn, uint8_t, GroupValue, bFinishContrast, bGroupFinishing, none, 0)
