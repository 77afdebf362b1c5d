#pragma once

#include "faceengine/sfbengine.h"
#include "platform/faces/facezonemask.h"
#include "platform/faces/sampleblend.h"

#include <algorithm>
#include <cstdint>

#include <vector>

class FaceImage;

// One face's retouching split into passes that run the engine's steps in the
// engine's own order (make-up on the face as it was analysed, then
// enlargement and the skin, blush, and slimming's warp last), each pass a run
// of neighbouring features treated alike, so that what a pass changes can be
// held to the part of the face it belongs to: lipstick, lip liner and lip
// sharpening to the lips (never the teeth or the mouth's dark inside), teeth
// whitening to the mouth, eyeliner, mascara and eyeshadow to the eyes and
// lids, blush to the cheeks. Skin smoothing keeps part of the skin's fine
// texture and the skin's hue; every other feature's change is kept as made.
class FacePasses
{
  public:
    enum class Kind { Smoothing, Face, Part };
    struct Pass {
        Kind kind;
        SFBConfiguration config;                            // the features of this pass only
        FaceZoneMask::Zone zone = FaceZoneMask::Zone::Face; // where a Part pass's change is held
    };

    // The passes of a configuration in the order they run, without those
    // that have no feature on; one pass with the whole configuration when
    // none has.
    static std::vector<Pass> split(const SFBConfiguration &config);

    // Holds the change a pass made (from `before` to `after`, the same size)
    // to where it belongs on the face whose kit points are given in the
    // images' pixels: outside, `after` gets `before` back. A face without
    // usable points keeps the change as it is.
    // Whether confine() does anything for this pass on this face (and so
    // reads what the image was before the pass): a pass that changes the
    // whole face, or a face without usable points, keeps its change as made.
    static bool confines(const Pass &pass, const VEK_POINT *points, uint32_t pointCount);
    static void confine(const Pass &pass, const FaceImage &before, FaceImage &after, const VEK_POINT *points,
                        uint32_t pointCount);

    // Smoothing's rule for keeping the skin's texture and hue, as numbers: of
    // a luma change `keep` / 256 is kept, and a chroma block the pass changed
    // has `shift` (the mean change of all changed blocks) taken off, Cb
    // first, Cr then only where the block still differs.
    struct TextureRule {
        int keep = 256;
        int shift[2] = {0, 0};

        uint8_t luma(uint8_t was, uint8_t now) const { return SampleBlend::scaled(was, now, keep); }
        void chroma(uint8_t wasCb, uint8_t wasCr, uint8_t &cb, uint8_t &cr) const
        {
            if (cb != wasCb || cr != wasCr)
                cb = uint8_t(std::clamp(int(cb) - shift[0], 0, 255));
            if (cb != wasCb || cr != wasCr)
                cr = uint8_t(std::clamp(int(cr) - shift[1], 0, 255));
        }
    };
    // The share of smoothing's luma change kept at this level and type, of 256.
    static int textureKeep(const SFBConfiguration &config);
    // The rule for smoothing's change from `before` to `after` (the same
    // size); reads only their chroma.
    static TextureRule textureRule(const SFBConfiguration &config, const FaceImage &before,
                                   const FaceImage &after);

    // Blends `after` toward `before` by 255 - weight on every pixel of the
    // mask (luma per pixel, chroma by the mask at each block's top-left pixel);
    // pixels outside the mask get `before` back when `outside` is set.
    static void keepWhere(const FaceZoneMask &mask, const FaceImage &before, FaceImage &after, bool outside);
};
