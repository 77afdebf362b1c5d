// The one declaration of every field of VEKParams, in record order. Every walk
// over the block (defaults, equality, the tool-group rule, the overall-strength
// scaling, the preset XML, the text export, the usage payload and the panels'
// controls) expands this list, so a field's exceptions stand here beside it.
//
// Columns:
//   name     member name, also the preset XML element name where one exists
//   type     bool, int, float, VekArgb (32-bit ARGB) or LutId
//   default  value written by initDefaultParams (group switches: derived there)
//   group    tool group whose switch gates the field (VekGroup::None: ungated)
//   compare  how paramsEqual compares it (VekCompare)
//   range    the values the field takes, how the overall strength moves it and
//            what a panel's control shows for it (VekRange)
//   xml      preset XML element name, nullptr where the field has none
//   engine   engine-side parameter name of the text export, nullptr where none
//   label    the name a panel shows beside the field's control, nullptr where
//            no panel of the correction column shows it
//
// The makeup fields have no XML element: the face retouching glue reads them.

// clang-format off
#define VEKPARAMS_FIELDS(X) \
    X(ASSOn,                         bool,     true,         None,          Raw,          none(),                      "ASSOn",                         "core.bUseAutomaticStrengthSelection",  nullptr) \
    X(tintOn,                        bool,     false,        Color,         Gated,        none(),                      "tintOn",                        "core.bAbnormalTintRemoval",            nullptr) \
    X(tintMethod,                    int,      1,            None,          Raw,          span(0, 3),                  "tintMethod",                    "core.eTintMode",                       nullptr) \
    X(tintScale,                     float,    0.0f,         None,          Raw,          upTo(1.5f).shownAs(0, 100),  "tintScale",                     "core.fTintScale",                      QT_TRANSLATE_NOOP("VEKParams", "Tint Correction")) \
    X(TCCOn,                         bool,     false,        Color,         Gated,        none(),                      "TCCOn",                         "core.bVibrancy",                       nullptr) \
    X(TCC,                           int,      0,            None,          Raw,          upTo(200),                   "TCC",                           "core.iVibrancy",                       QT_TRANSLATE_NOOP("VEKParams", "Color Restore")) \
    X(exposureOn,                    bool,     true,         Tone,          Gated,        none(),                      "exposureOn",                    nullptr,                                nullptr) \
    X(aggressive,                    int,      0,            None,          WhenAsso,     span(0, 2),                  "aggressive",                    "core.eAggressiveness",                 nullptr) \
    X(governor,                      int,      50,           None,          WhenAsso,     span(0, 150),                "governor",                      "core.iMaxStrength",                    nullptr) \
    X(strength,                      int,      100,          None,          WhenNotAsso,  upTo(150),                   "strength",                      "core.iStrength",                       QT_TRANSLATE_NOOP("VEKParams", "Exposure")) \
    X(contrastOn,                    bool,     true,         Tone,          Gated,        none(),                      "contrastOn",                    "core.bContrast",                       nullptr) \
    X(contrast,                      float,    0.5f,         None,          Raw,          upTo(1).shownAs(0, 100),     "contrast",                      "core.iContrast",                       QT_TRANSLATE_NOOP("VEKParams", "Depth")) \
    X(sharpenOn,                     bool,     true,         Details,       Gated,        none(),                      "sharpenOn",                     "core.bSharpen",                        nullptr) \
    X(shrp_scal_1,                   float,    0.5f,         None,          Raw,          upTo(2).shownAs(0, 200),     "shrp_scal_1",                   "core.fSharpenScale",                   QT_TRANSLATE_NOOP("VEKParams", "Sharpening")) \
    X(skinToneCorrectionOn,          bool,     false,        Skin,          Gated,        none(),                      "skinToneCorrectionOn",          "core.bInfrared",                       nullptr) \
    X(skinToneReserved,              int,      0,            None,          Raw,          none(),                      nullptr,                         nullptr,                                nullptr) \
    X(skinToneScale,                 float,    1.0f,         None,          Raw,          upTo(1).shownAs(0, 100),     "skinToneScale",                 "core.fInfrared",                       nullptr) \
    X(DCFOn,                         bool,     false,        Color,         Gated,        none(),                      "DCFOn",                         "core.bDCF",                            nullptr) \
    X(DCF,                           int,      0,            None,          Raw,          none(),                      "DCF",                           "core.eDCFMode",                        nullptr) \
    X(lightDiffusionOn,              bool,     false,        Tone,          Gated,        none(),                      "lightDiffusionOn",              "core.bLightDiffusion",                 nullptr) \
    X(noiseRemovalOn,                bool,     true,         Details,       Gated,        none(),                      "noiseRemovalOn",                "nr.bEnabled",                          nullptr) \
    X(presetNumber,                  int,      0,            None,          Raw,          span(0, 4),                  "presetNumber",                  "nr.iPreset",                           nullptr) \
    X(noiseStrength,                 int,      0,            None,          Raw,          level(-30, 30),              "noiseStrength",                 "nr.iStrengthOffset",                   QT_TRANSLATE_NOOP("VEKParams", "Strength")) \
    /* a stronger overall correction keeps less noise detail */ \
    X(noiseDetail,                   int,      0,            None,          Raw,          reversed(-5, 5),             "noiseDetail",                   "nr.iDetailOffset",                     QT_TRANSLATE_NOOP("VEKParams", "Details")) \
    X(noiseReserved,                 int,      -1,           None,          Ignored,      none(),                      nullptr,                         nullptr,                                nullptr) \
    /* counts as on only when exactly 1 */ \
    X(redeye,                        int,      1,            Eyes,          GatedOne,     none(),                      "redeye",                        "re.bEnabled",                          nullptr) \
    X(lxOpacity,                     int,      100,          None,          Raw,          span(0, 100),                "lxOpacity",                     "iOpacity",                             nullptr) \
    X(contrastMode,                  int,      0,            None,          Raw,          none(),                      "contrastMode",                  "core.eContrastMode",                   nullptr) \
    X(skinDepthOn,                   bool,     false,        Tone,          Gated,        none(),                      "skinDepthOn",                   nullptr,                                nullptr) \
    X(skinDepth,                     int,      100,          None,          Raw,          upTo(100),                   "skinDepth",                     "core.fBiasScale",                      QT_TRANSLATE_NOOP("VEKParams", "Skin && Depth Bias")) \
    X(skinDepthBias,                 int,      2,            None,          Raw,          span(0, 3),                  "skinDepthBias",                 "core.eBiasMode",                       nullptr) \
    X(fbSmoothOn,                    bool,     true,         Skin,          Gated,        none(),                      "fbSmoothOn",                    "fb.bSmooth",                           nullptr) \
    X(fbSmooth,                      int,      50,           None,          Raw,          upTo(100),                   "fbSmooth",                      "fb.iSmoothLevel",                      nullptr) \
    X(fbSmoothMode,                  int,      1,            None,          Raw,          none(),                      "fbSmoothMode",                  "fb.eSmoothMode",                       nullptr) \
    X(fbTeethOn,                     bool,     false,        Face,          Gated,        none(),                      "fbTeethOn",                     "fb.bTeeth",                            nullptr) \
    X(fbTeeth,                       int,      50,           None,          Raw,          upTo(100),                   "fbTeeth",                       "fb.iTeethLevel",                       nullptr) \
    X(fbFaceSlimOn,                  bool,     false,        Face,          Gated,        none(),                      "fbFaceSlimOn",                  "fb.bSlim",                             nullptr) \
    X(fbFaceSlim,                    int,      50,           None,          Raw,          upTo(100),                   "fbFaceSlim",                    "fb.iSlim",                             nullptr) \
    X(fbEyeEnhanceOn,                bool,     false,        Eyes,          Gated,        none(),                      "fbEyeEnhanceOn",                "fb.bEnhance",                          nullptr) \
    X(fbEyeEnhance,                  int,      50,           None,          Raw,          upTo(100),                   "fbEyeEnhance",                  "fb.iEnhanceLevel",                     nullptr) \
    X(fbEyeEnlargeOn,                bool,     false,        Eyes,          Gated,        none(),                      "fbEyeEnlargeOn",                "fb.bEnlarge",                          nullptr) \
    X(fbEyeEnlarge,                  int,      50,           None,          Raw,          upTo(100),                   "fbEyeEnlarge",                  "fb.iEnlargeLevel",                     nullptr) \
    X(fbEyeCirclesOn,                bool,     false,        Eyes,          Gated,        none(),                      "fbEyeCirclesOn",                "fb.bEyeCirc",                          nullptr) \
    X(fbEyeCircles,                  int,      50,           None,          Raw,          upTo(100),                   "fbEyeCircles",                  "fb.iEyeCirc",                          nullptr) \
    X(fbCatchlightOn,                bool,     false,        Eyes,          Gated,        none(),                      "fbCatchlightOn",                "fb.bCatchLight",                       nullptr) \
    X(fbCatchlight,                  int,      50,           None,          Raw,          upTo(100),                   "fbCatchlight",                  "fb.iCatchLight",                       nullptr) \
    X(fbBlemishOn,                   bool,     false,        Skin,          Gated,        none(),                      "fbBlemishOn",                   "fb.bBlemish",                          nullptr) \
    X(fbBlemish,                     int,      50,           None,          Raw,          upTo(100),                   "fbBlemish",                     "fb.iBlemish",                          nullptr) \
    X(fbDeflashOn,                   bool,     false,        Skin,          Gated,        none(),                      "fbDeflashOn",                   "fb.bDeFlash",                          nullptr) \
    X(fbDeflash,                     int,      50,           None,          Raw,          upTo(100),                   "fbDeflash",                     "fb.iDeFlash",                          nullptr) \
    X(fbCatchlightMode,              int,      1,            None,          Raw,          none(),                      "fbCatchlightMode",              "fb.iCatchLightMode",                   nullptr) \
    X(fbSmoothType,                  int,      1,            None,          Raw,          none(),                      "fbSmoothType",                  "fb.eSmoothType",                       nullptr) \
    X(fbSkinToningOn,                bool,     false,        Makeup,        Gated,        none(),                      "fbSkinToningOn",                "fb.bSkinToning",                       nullptr) \
    X(fbSkinToning,                  int,      50,           None,          Raw,          upTo(100),                   "fbSkinToning",                  "fb.iSkinToning",                       nullptr) \
    X(fbSkinToningMode,              int,      1,            None,          Raw,          none(),                      "fbSkinToningMode",              "fb.eSkinToningMode",                   nullptr) \
    X(fbSkinToningType,              int,      2,            None,          Raw,          none(),                      "fbSkinToningType",              "fb.eSkinToningType",                   nullptr) \
    X(fbBlushOn,                     bool,     false,        Makeup,        Gated,        none(),                      "fbBlushOn",                     "fb.bBlush",                            nullptr) \
    X(fbBlush,                       int,      50,           None,          Raw,          upTo(100),                   "fbBlush",                       "fb.iBlush",                            nullptr) \
    X(fbLipSharpOn,                  bool,     false,        Face,          Gated,        none(),                      "fbLipSharpOn",                  "fb.bLipSharpen",                       nullptr) \
    X(fbLipSharp,                    int,      50,           None,          Raw,          upTo(100),                   "fbLipSharp",                    "fb.iLipSharpen",                       nullptr) \
    X(fbLipSharpType,                int,      1,            None,          Raw,          none(),                      "fbLipSharpType",                "fb.eLipSharpenType",                   nullptr) \
    X(bComplexionAdjustment,         bool,     false,        None,          Raw,          none(),                      "bComplexionAdjustment",         nullptr,                                nullptr) \
    X(iDynamicRangeMode,             int,      1,            None,          Raw,          none(),                      "iDynamicRangeMode",             "core.bDynamicRange",                   nullptr) \
    X(inLUT,                         LutId,    LutId{},      None,          Raw,          none(),                      "inLUT",                         "v3.lutInputCorrective.guid",           nullptr) \
    X(binLUT,                        bool,     false,        Preprocess,    Gated,        none(),                      "binLUT",                        nullptr,                                nullptr) \
    X(outLUT,                        LutId,    LutId{},      None,          Raw,          none(),                      "outLUT",                        "v3.lutOutput.guid",                    nullptr) \
    X(boutLUT,                       bool,     false,        Looks,         Gated,        none(),                      "boutLUT",                       nullptr,                                nullptr) \
    X(iOutLUTstrength,               int,      100,          None,          Raw,          span(0, 200),                "iOutLUTstrength",               "v3.lutOutput.strength",                nullptr) \
    X(iInLUTstrength,                int,      100,          None,          Raw,          span(0, 200),                "iInLUTstrength",                "v3.lutInputCorrective.strength",       QT_TRANSLATE_NOOP("VEKParams", "Strength")) \
    X(colorSkinToning,               VekArgb,  0xFFF5BCA9u,  None,          Raw,          none(),                      "colorSkinToning",               nullptr,                                nullptr) \
    X(colorBlush,                    VekArgb,  0xFFFD7171u,  None,          Raw,          none(),                      "colorBlush",                    nullptr,                                nullptr) \
    X(iBlackEnhance,                 int,      12,           None,          Raw,          upTo(25),                    "iBlackEnhance",                 "core.iBlackEnhancement",               QT_TRANSLATE_NOOP("VEKParams", "Black Point")) \
    X(bMascara,                      bool,     false,        None,          Raw,          none(),                      nullptr,                         nullptr,                                nullptr) \
    X(iMascara,                      int,      50,           None,          Raw,          upTo(100),                   nullptr,                         nullptr,                                nullptr) \
    X(bEyeshadow,                    bool,     false,        None,          Raw,          none(),                      nullptr,                         nullptr,                                nullptr) \
    X(iEyeshadow,                    int,      50,           None,          Raw,          upTo(100),                   nullptr,                         nullptr,                                nullptr) \
    X(bEyeliner,                     bool,     false,        None,          Raw,          none(),                      nullptr,                         nullptr,                                nullptr) \
    X(iEyeliner,                     int,      50,           None,          Raw,          upTo(100),                   nullptr,                         nullptr,                                nullptr) \
    X(bLipstick,                     bool,     false,        None,          Raw,          none(),                      nullptr,                         nullptr,                                nullptr) \
    X(iLipstick,                     int,      50,           None,          Raw,          upTo(100),                   nullptr,                         nullptr,                                nullptr) \
    X(bLipliner,                     bool,     false,        None,          Raw,          none(),                      nullptr,                         nullptr,                                nullptr) \
    X(iLipliner,                     int,      50,           None,          Raw,          upTo(100),                   nullptr,                         nullptr,                                nullptr) \
    X(iMascaraOption1,               int,      1,            None,          Raw,          none(),                      nullptr,                         nullptr,                                nullptr) \
    X(iMascaraOption2,               int,      1,            None,          Raw,          none(),                      nullptr,                         nullptr,                                nullptr) \
    X(iEyeshadowStyle,               int,      1,            None,          Raw,          none(),                      nullptr,                         nullptr,                                nullptr) \
    X(iEyelinerOption,               int,      1,            None,          Raw,          none(),                      nullptr,                         nullptr,                                nullptr) \
    X(colorEyeshadow1,               VekArgb,  0xFFFACBACu,  None,          Raw,          none(),                      nullptr,                         nullptr,                                nullptr) \
    X(colorEyeshadow2,               VekArgb,  0xFFFF8284u,  None,          Raw,          none(),                      nullptr,                         nullptr,                                nullptr) \
    X(colorEyeshadow3,               VekArgb,  0xFF401F1Au,  None,          Raw,          none(),                      nullptr,                         nullptr,                                nullptr) \
    X(colorLipstick,                 VekArgb,  0xFFFF5655u,  None,          Raw,          none(),                      nullptr,                         nullptr,                                nullptr) \
    X(colorLipliner,                 VekArgb,  0xFF960000u,  None,          Raw,          none(),                      nullptr,                         nullptr,                                nullptr) \
    /* the group switches: Tone to QuickCorrect take their derived state */ \
    X(bGroupTone,                    bool,     false,        None,          Raw,          none(),                      "bGroupTone",                    nullptr,                                nullptr) \
    X(bGroupColor,                   bool,     false,        None,          Raw,          none(),                      "bGroupColor",                   nullptr,                                nullptr) \
    X(bGroupDetails,                 bool,     false,        None,          Raw,          none(),                      "bGroupDetails",                 nullptr,                                nullptr) \
    X(bGroupFace,                    bool,     false,        None,          Raw,          none(),                      "bGroupFace",                    nullptr,                                nullptr) \
    X(bGroupEyes,                    bool,     false,        None,          Raw,          none(),                      "bGroupEyes",                    nullptr,                                nullptr) \
    X(bGroupSkin,                    bool,     false,        None,          Raw,          none(),                      "bGroupSkin",                    nullptr,                                nullptr) \
    X(bGroupMakeup,                  bool,     false,        None,          Raw,          none(),                      "bGroupMakeup",                  nullptr,                                nullptr) \
    X(bGroupLooks,                   bool,     false,        None,          Raw,          none(),                      "bGroupLooks",                   nullptr,                                nullptr) \
    X(bGroupPreprocess,              bool,     false,        None,          Raw,          none(),                      "bGroupPreprocess",              nullptr,                                nullptr) \
    X(bGroupQuickCorrect,            bool,     false,        None,          Raw,          none(),                      "bGroupQuickCorrect",            nullptr,                                nullptr) \
    X(bGroupFinishing,               bool,     false,        None,          Raw,          none(),                      "bGroupFinishing",               nullptr,                                nullptr) \
    X(bFAE,                          bool,     true,         None,          Raw,          none(),                      "bFAE",                          "core.bUseFAE",                         nullptr) \
    X(bPreprocessEV,                 bool,     false,        Preprocess,    Gated,        none(),                      "bPreprocessEV",                 "v3.bPreprocessEV",                     nullptr) \
    X(iPreprocessEV,                 int,      0,            None,          Raw,          none(),                      "iPreprocessEV",                 "v3.iPreprocessEV",                     QT_TRANSLATE_NOOP("VEKParams", "Exposure Value")) \
    X(bBuiltinOutLutVibrancy,        bool,     false,        Color,         Gated,        none(),                      "bBuiltinOutLutVibrancy",        nullptr,                                nullptr) \
    X(iBuiltinOutLutVibrancy,        int,      10,           None,          Raw,          upTo(100),                   "iBuiltinOutLutVibrancy",        "v3.iColorVibrancy",                    QT_TRANSLATE_NOOP("VEKParams", "Color Vibrancy")) \
    X(bBuiltinInLutSky,              bool,     false,        Color,         Gated,        none(),                      "bBuiltinInLutSky",              nullptr,                                nullptr) \
    X(guidBuiltinInlutSky,           LutId,    LutId{},      None,          Raw,          none(),                      "guidBuiltinInlutSky",           "v3.lutInputSky.guid",                  nullptr) \
    X(iBuiltinInLutSky,              int,      50,           None,          Raw,          span(0, 100),                "iBuiltinInLutSky",              "v3.lutInputSky.strength",              QT_TRANSLATE_NOOP("VEKParams", "Strength")) \
    X(bNeutralDensity,               bool,     false,        Preprocess,    Gated,        none(),                      "bNeutralDensity",               nullptr,                                nullptr) \
    X(iNeutralDensity,               int,      70,           None,          Raw,          span(0, 200),                "iNeutralDensity",               "v3.iNeutralDensity",                   QT_TRANSLATE_NOOP("VEKParams", "Neutral Density")) \
    X(bBuiltinInLutFoliage,          bool,     false,        Color,         Gated,        none(),                      "bBuiltinInLutFoliage",          nullptr,                                nullptr) \
    /* the two foliage identifiers only count while a's foliage switch is on */ \
    X(guidBuiltinInlutFoliageGreen,  LutId,    lutIdLiteral("7215dd55be396c262099798f7d37f084"), None,          WhenFoliage,  none(),                      "guidBuiltinInlutFoliageGreen",  "v3.lutInputFoliageGreen.guid",         nullptr) \
    X(iBuiltinInLutFoliageGreen,     int,      10,           None,          Raw,          span(0, 100),                "iBuiltinInLutFoliageGreen",     "v3.lutInputFoliageGreen.strength",     QT_TRANSLATE_NOOP("VEKParams", "Strength")) \
    X(guidBuiltinInlutFoliageBrown,  LutId,    lutIdLiteral("a5dc5b180d3e730407cdf780dd7e3a8c"), None,          WhenFoliage,  none(),                      "guidBuiltinInlutFoliageBrown",  "v3.lutInputFoliageBrown.guid",         nullptr) \
    X(iBuiltinInLutFoliageBrown,     int,      10,           None,          Raw,          span(0, 100),                "iBuiltinInLutFoliageBrown",     "v3.lutInputFoliageBrown.strength",     QT_TRANSLATE_NOOP("VEKParams", "Strength")) \
    X(iLightDiffusion,               int,      50,           None,          Raw,          upTo(100),                   "iLightDiffusion",               "core.fLightDiffusion",                 QT_TRANSLATE_NOOP("VEKParams", "Light Diffusion")) \
    X(iFidelity,                     int,      50,           None,          Raw,          upTo(100),                   "iFidelity",                     "core.fDCF",                            QT_TRANSLATE_NOOP("VEKParams", "Fidelity")) \
    /* the deltas are values: they count as 0 while Quick-correct is off, and compare raw */ \
    X(iDeltaR,                       int,      0,            QuickCorrect,  Raw,          span(-255, 255),             "iDeltaR",                       nullptr,                                QT_TRANSLATE_NOOP("VEKParams", "R")) \
    X(iDeltaG,                       int,      0,            QuickCorrect,  Raw,          span(-255, 255),             "iDeltaG",                       nullptr,                                QT_TRANSLATE_NOOP("VEKParams", "G")) \
    X(iDeltaB,                       int,      0,            QuickCorrect,  Raw,          span(-255, 255),             "iDeltaB",                       nullptr,                                QT_TRANSLATE_NOOP("VEKParams", "B")) \
    /* finishing values and switches compare raw; the XML carries them for layers 1 to 3 only */ \
    X(iFinishTemp,                   int,      0,            Finishing,     Raw,          span(-100, 100),             "iFinishTemp",                   nullptr,                                QT_TRANSLATE_NOOP("VEKParams", "Color Temp")) \
    X(iFinishTint,                   int,      0,            Finishing,     Raw,          span(-100, 100),             "iFinishTint",                   nullptr,                                QT_TRANSLATE_NOOP("VEKParams", "Tint")) \
    X(iFinishExposure,               int,      0,            Finishing,     Raw,          span(-100, 100),             "iFinishExposure",               nullptr,                                QT_TRANSLATE_NOOP("VEKParams", "Exposure")) \
    X(iFinishBlacks,                 int,      0,            Finishing,     Raw,          span(-100, 100),             "iFinishBlacks",                 nullptr,                                QT_TRANSLATE_NOOP("VEKParams", "Blacks")) \
    X(iFinishShadows,                int,      0,            Finishing,     Raw,          span(-100, 100),             "iFinishShadows",                nullptr,                                QT_TRANSLATE_NOOP("VEKParams", "Shadows")) \
    X(iFinishHighlights,             int,      0,            Finishing,     Raw,          span(-100, 100),             "iFinishHighlights",             nullptr,                                QT_TRANSLATE_NOOP("VEKParams", "Highlights")) \
    X(iFinishWhites,                 int,      0,            Finishing,     Raw,          span(-100, 100),             "iFinishWhites",                 nullptr,                                QT_TRANSLATE_NOOP("VEKParams", "Whites")) \
    X(iFinishSaturation,             int,      0,            Finishing,     Raw,          span(-100, 100),             "iFinishSaturation",             nullptr,                                QT_TRANSLATE_NOOP("VEKParams", "Saturation")) \
    X(iFinishVibrancy,               int,      0,            Finishing,     Raw,          span(-100, 100),             "iFinishVibrancy",               nullptr,                                QT_TRANSLATE_NOOP("VEKParams", "Vibrance")) \
    X(iFinishContrast,               int,      0,            Finishing,     Raw,          span(-100, 100),             "iFinishContrast",               nullptr,                                QT_TRANSLATE_NOOP("VEKParams", "Contrast")) \
    X(bFinishTemp,                   bool,     false,        Finishing,     Raw,          none(),                      "bFinishTemp",                   nullptr,                                nullptr) \
    X(bFinishTint,                   bool,     false,        Finishing,     Raw,          none(),                      "bFinishTint",                   nullptr,                                nullptr) \
    X(bFinishExposure,               bool,     false,        Finishing,     Raw,          none(),                      "bFinishExposure",               nullptr,                                nullptr) \
    X(bFinishBlacks,                 bool,     false,        Finishing,     Raw,          none(),                      "bFinishBlacks",                 nullptr,                                nullptr) \
    X(bFinishShadows,                bool,     false,        Finishing,     Raw,          none(),                      "bFinishShadows",                nullptr,                                nullptr) \
    X(bFinishHighlights,             bool,     false,        Finishing,     Raw,          none(),                      "bFinishHighlights",             nullptr,                                nullptr) \
    X(bFinishWhites,                 bool,     false,        Finishing,     Raw,          none(),                      "bFinishWhites",                 nullptr,                                nullptr) \
    X(bFinishSaturation,             bool,     false,        Finishing,     Raw,          none(),                      "bFinishSaturation",             nullptr,                                nullptr) \
    X(bFinishVibrancy,               bool,     false,        Finishing,     Raw,          none(),                      "bFinishVibrancy",               nullptr,                                nullptr) \
    X(bFinishContrast,               bool,     false,        Finishing,     Raw,          none(),                      "bFinishContrast",               nullptr,                                nullptr)
// clang-format on
