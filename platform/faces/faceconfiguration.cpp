#include "platform/faces/faceconfiguration.h"

#include "model/params/vekparams.h"

#include <algorithm>
#include <cmath>

// Every level of the face engine's settings with the switch, slider and tool
// group it comes from and whether it is relative to the recommendation.
// Make-up features have no tool group: `true` stands in for the group switch.
#define FACE_LEVELS(X)                                                                                       \
    X(skinSmoothingLevel, fbSmoothOn, fbSmooth, p.bGroupSkin, Relative, Any)                                 \
    X(eyesEnhancementLevel, fbEyeEnhanceOn, fbEyeEnhance, p.bGroupEyes, Relative, Any)                       \
    X(teethWhiteningLevel, fbTeethOn, fbTeeth, p.bGroupFace, Relative, Any)                                  \
    X(skinToningLevel, fbSkinToningOn, fbSkinToning, p.bGroupMakeup, Relative, Any)                          \
    X(eyesEnlargementLevel, fbEyeEnlargeOn, fbEyeEnlarge, p.bGroupEyes, Relative, Any)                       \
    X(deflashLevel, fbDeflashOn, fbDeflash, p.bGroupSkin, Relative, Any)                                     \
    X(faceSlimmingLevel, fbFaceSlimOn, fbFaceSlim, p.bGroupFace, Relative, Any)                              \
    X(catchlightLevel, fbCatchlightOn, fbCatchlight, p.bGroupEyes, Absolute, Any)                            \
    X(blushLevel, fbBlushOn, fbBlush, p.bGroupMakeup, Absolute, Any)                                         \
    X(lipSharpeningLevel, fbLipSharpOn, fbLipSharp, p.bGroupFace, Absolute, Any)                             \
    X(eyeCirclesLevel, fbEyeCirclesOn, fbEyeCircles, p.bGroupEyes, Relative, Any)                            \
    X(blemishLevel, fbBlemishOn, fbBlemish, p.bGroupSkin, Relative, Any)                                     \
    X(mascaraLevel, bMascara, iMascara, true, Absolute, PerFace)                                             \
    X(eyeshadowLevel, bEyeshadow, iEyeshadow, true, Absolute, PerFace)                                       \
    X(eyelinerLevel, bEyeliner, iEyeliner, true, Absolute, PerFace)                                          \
    X(lipstickLevel, bLipstick, iLipstick, true, Absolute, PerFace)                                          \
    X(liplinerLevel, bLipliner, iLipliner, true, Absolute, PerFace)

namespace
{

enum Combine { Absolute, Relative };

// The least recommendation teeth whitening is combined with.
constexpr uint32_t kTeethStart = 128;
enum Scope { Any, PerFace };

// Only R, G and B: the fourth byte stays as the starting configuration has it.
void setColour(SFBColor &c, VekArgb argb)
{
    c.r = uint8_t(argb >> 16);
    c.g = uint8_t(argb >> 8);
    c.b = uint8_t(argb);
}

void setTriple(uint8_t *out, VekArgb argb)
{
    out[0] = uint8_t(argb >> 16);
    out[1] = uint8_t(argb >> 8);
    out[2] = uint8_t(argb);
}

// The choices that every configuration carries.
void setChoices(const VEKParams &p, SFBConfiguration &c)
{
    c.skinSmoothingMode = uint32_t(std::clamp(p.fbSmoothMode + 1, 1, 2));
    // The slider's order differs from the engine's: 0 -> 1, 1 -> 3, 2 -> 2.
    c.skinSmoothingType = p.fbSmoothType <= 0 ? 1u : p.fbSmoothType == 1 ? 3u : 2u;
    c.skinToningMode = uint32_t(std::clamp(p.fbSkinToningMode + 1, 1, 2));
    c.skinToningType = uint32_t(std::clamp(p.fbSkinToningType + 1, 1, 5));
    c.catchlightMode = uint32_t(p.fbCatchlightMode);
    c.lipSharpeningType = uint32_t(std::clamp(p.fbLipSharpType + 1, 1, 3));
}

} // namespace

uint32_t FaceConfiguration::level(bool on, int value)
{
    if (!on)
        return 0;
    return uint32_t(std::clamp(int(int64_t(value) * 255 / 100), 0, 255));
}

uint32_t FaceConfiguration::relativeLevel(uint32_t r, uint32_t v)
{
    const double rd = double(r), vd = double(v);
    if (v <= 128)
        return uint32_t(std::trunc(rd * vd / 128.0));
    return uint32_t(std::trunc(rd + (255.0 - rd) * (vd - 128.0) / 128.0));
}

bool FaceConfiguration::anyFeatureOn(const VEKParams &p)
{
#define FACE_ANY_ON(field, on, value, group, combine, scope)                                                 \
    if (level(p.on && (group), p.value) >= 1)                                                                \
        return true;
    FACE_LEVELS(FACE_ANY_ON)
#undef FACE_ANY_ON
    return false;
}

bool FaceConfiguration::allSkin(const VEKParams &p)
{
    const SFBConfiguration c = base(p);
    return (c.skinSmoothingLevel >= 1 && c.skinSmoothingMode == 2) ||
           (c.skinToningLevel >= 1 && c.skinToningMode == 2);
}

SFBConfiguration FaceConfiguration::base(const VEKParams &p)
{
    SFBConfiguration c{};
#define FACE_BASE(field, on, value, group, combine, scope)                                                   \
    if (scope == Any)                                                                                        \
        c.field = level(p.on && (group), p.value);
    FACE_LEVELS(FACE_BASE)
#undef FACE_BASE
    setChoices(p, c);
    return c;
}

SFBConfiguration FaceConfiguration::forFace(const VEKParams &p, const SFBConfiguration &start)
{
    SFBConfiguration c = start;
#define FACE_ONE(field, on, value, group, combine, scope)                                                    \
    c.field = combine == Relative ? relativeLevel(start.field, level(p.on && (group), p.value))              \
                                  : level(p.on && (group), p.value);
    FACE_LEVELS(FACE_ONE)
#undef FACE_ONE
    // The engine recommends no whitening for most faces (0), and relative to
    // 0 every slider level short of 100 gave none: teeth switched on at the
    // default did nothing. Switched on, teeth start from the slider's middle
    // at least, so 50 whitens as the middle level does and a recommendation
    // above it still counts.
    c.teethWhiteningLevel = relativeLevel(std::max(start.teethWhiteningLevel, kTeethStart),
                                          level(p.fbTeethOn && p.bGroupFace, p.fbTeeth));
    setChoices(p, c);
    setColour(c.skinToningColor, p.colorSkinToning);
    setColour(c.blushColor, p.colorBlush);
    c.mascaraOption1 = uint32_t(p.iMascaraOption1);
    c.mascaraOption2 = uint32_t(p.iMascaraOption2);
    c.eyeshadowStyle = uint32_t(p.iEyeshadowStyle);
    c.eyelinerOption = uint32_t(p.iEyelinerOption);
    setTriple(c.eyeshadowColors[0], p.colorEyeshadow3);
    setTriple(c.eyeshadowColors[1], p.colorEyeshadow2);
    setTriple(c.eyeshadowColors[2], p.colorEyeshadow1);
    setColour(c.lipstickColor, p.colorLipstick);
    setColour(c.liplinerColor, p.colorLipliner);
    return c;
}
