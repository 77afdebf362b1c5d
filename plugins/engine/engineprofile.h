#ifndef LUMETTA_PLUGINS_ENGINE_ENGINEPROFILE_H
#define LUMETTA_PLUGINS_ENGINE_ENGINEPROFILE_H

// The analysis profile behind the opaque VEKProfile handle: what VEK_Calc
// measured on the reduced copy of a photo. Nothing in it depends on the size
// the correction is later applied at.

#include <cstddef>
#include <cstdint>

#include "plugins/engine/vekengineapi.h"

namespace lumetta::engine
{

constexpr std::uint32_t kProfileMagic = 0x50454c56u; // "VLEP"
constexpr int kMaxFaces = 32;

struct ProfileStats {
    // Encoded (sRGB) luma: histogram and percentiles.
    std::uint32_t histogram[256];
    float pLow; // 0.5 %
    float p01;  // 1 %
    float p05;
    float p50;
    float p95;
    float p99;
    float pHigh; // 99.5 %
    float meanEncoded;
    float stdEncoded;
    // Linear light.
    float logAverage;    // mean log2 luminance
    float greyWorld[3];  // mean R, G, B
    float whitePatch[3]; // 99th percentile of R, G, B
    // Colour cast of the light, as ln(R/G), ln(B/G) of a neutral surface, and
    // the same cast on a mid grey in L*a*b*.
    float castU;
    float castV;
    float castA;
    float castB;
    float castChroma;
    float castSupport;    // share of pixels the cast estimate rests on
    float castGainShare;  // share of the cast that acts as the light's gain (the rest: a shift)
    float localContrast;  // mean absolute fine detail of encoded luma
    float faceShare;      // share of pixels inside the faces found (0 without faces)
    float faceLogAverage; // mean log2 luminance inside them
    // Encoded level of the smallest channel of a pixel at its 0.5 % and of
    // the largest at its 99.5 %: how far the photo's channels reach, chroma
    // included.
    float channelLow;
    float channelHigh;
    // The same low end as a stretch of luma about the mean sees it, each
    // pixel's chroma kept: a strong colour brighter than the mean is lifted
    // by the stretch and never reaches black, however dark its smallest
    // channel (see stretchedChannelLow in photostats.cpp).
    float stretchedChannelLow;
    // Mean saturation (largest channel less the smallest, over the largest,
    // in linear light) of the darkest tenth of the pixels over that of the
    // middle fifth: a photo pulled toward a mean grey (faded) has greyer
    // shadows than mid tones, one darkened keeps its colours' ratios.
    float shadowSaturation;
    // Encoded level of the largest channel of a pixel at its 99.9 %: the
    // photo's light source or brightest sky, saturated colours included.
    float channelPeak;
    // Encoded luma of a pixel at its 99.9 %: the same light's level as a
    // white balance leaves it, which moves a coloured light's largest channel
    // but keeps its luminance.
    float lumaPeak;
    // Mean saturation (as above) of the brightest hundredth of the pixels:
    // the colour of the light in a sky at dusk, near white in most daylight.
    float highlightSaturation;
    // Mean encoded level of the largest channel of the darkest and of the
    // brightest half percent of the pixels (by luma): where a photo's tones
    // end in its colours' own lightness. A photo of strong colours (a green
    // leaf in the sun) has a narrow luma as shot while these reach out.
    float valueAtLow;
    float valueAtHigh;
    // Mean saturation (as above) of the darkest half percent of the pixels:
    // with valueAtLow, whether a photo's darkest tones still reach black in
    // some channel. Darkening leaves them black or coloured; a fade, in
    // colour or in lightness alone, lifts them to a grey off black. Unlike
    // channelLow, a bright, saturated colour whose smallest channel is black
    // does not count.
    float lowSaturation;
    // Shares of the pixels (neither dark nor clipped) whose colour lies
    // within a hair of grey, and within the same of the photo's mean colour
    // (ln R/G, ln B/G of greyWorld): a photo that holds greys of its own
    // apart from its mean colour (a white clock on a wall lit yellow) shows
    // that its mean colour is its scene's, not its light's.
    float nearGreyShare;
    float nearMeanShare;
};

} // namespace lumetta::engine

struct VEKProfile {
    std::uint32_t magic;         //  0
    std::int32_t version;        //  4
    std::int32_t sourceWidth;    //  8
    std::int32_t sourceHeight;   // 12
    std::int32_t analysedWidth;  // 16
    std::int32_t analysedHeight; // 20
    std::int32_t options;        // 24
    std::int32_t faceCount;      // 28
    std::int32_t reserved[6];    // 32
    std::int32_t status;         // 56: VEK_STATUS_* bits
    std::int32_t reserved2;      // 60
    lumetta::engine::ProfileStats stats;
    VEKFaeFace faces[lumetta::engine::kMaxFaces];
};

static_assert(offsetof(VEKProfile, status) == VEK_PROFILE_STATUS_OFFSET, "status word of the profile");

namespace lumetta::engine
{

// True for a profile made by VEK_Calc and not yet released.
inline bool isProfile(const VEKProfile *p)
{
    return p && p->magic == kProfileMagic;
}

} // namespace lumetta::engine

#endif
