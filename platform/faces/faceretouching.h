#pragma once

#include "platform/faces/faceenginestate.h"
#include "platform/faces/facelist.h"
#include "platform/faces/faceregion.h"

#include <vector>

struct PlatformImage;
struct VEKParams;

// The glue between the platform and the face beautification engine: finding
// and analysing faces when a photo is analysed, adding and moving faces,
// re-detecting, and retouching every face during an apply.
class FaceRetouching
{
  public:
    // Rebuilds the face state from the analysed image (with the given faces,
    // or by detection). False when face retouching is disabled for the photo
    // or the faces could not be prepared. Without given faces, a photo on
    // which the built-in engine finds none gets no face image: its detector's
    // reduced copy is made from the photo directly. `searchedFaceless` says the
    // image is a copy of pixels that search found no face on (searchedFaceless
    // of their state): it is not searched again.
    static bool runFaceAnalysis(const PlatformImage &image, bool bgr, FaceEngineState &state,
                                const VEK_FACE *given = nullptr, int givenCount = 0,
                                bool searchedFaceless = false);
    static bool prepareFaces(FaceEngineState &state, const VEK_FACE *given, int givenCount);

    // A copy of the faces with their eye positions filled in; false without an engine.
    static bool getFaceList(FaceEngineState &state, FaceList *out);
    static bool addEyeFaces(FaceEngineState &state, const VEK_FACE *faces, int count);
    static bool replaceFace(FaceEngineState &state, const VEK_FACE &face);
    static bool detectFaces(FaceEngineState &state, const PlatformImage &image, bool bgr);
    static bool analyseFaces(FaceEngineState &state, const PlatformImage &image, bool bgr);
    static void freeFaceList(FaceEngineState &state);
    static void resetFaceEngine(FaceEngineState &state);
    // Drops the faces, their recommendations and the engine, and makes a new
    // engine; false when none can be made.
    static bool renewEngine(FaceEngineState &state);

    // Retouches the image in place with the face settings of `params`. True
    // also when there was nothing to do; false for a depth other than 8 or 16
    // bits or when the working copy cannot be made (the image is then unchanged).
    static bool applyFaceRetouching(const VEKParams &params, const PlatformImage &image, bool bgr,
                                    FaceEngineState &state);

    // Region by region, as the apply pipeline retouches: where each face of the
    // photo lies in an image of `width` x `height` pixels (its box scaled from
    // the analysed image and widened by half its side all round, at least
    // kMinRegion pixels a side), none when face retouching is off for the
    // photo or it has no faces.
    // With `wholePhoto` (all-skin smoothing) the one region is the whole image,
    // for every face at once.
    static std::vector<FaceRegion> faceRegions(FaceEngineState &state, int width, int height,
                                               bool wholePhoto = false);
    // Retouches one face on `region`, a copy of where.area of the image: its
    // chroma averaged over each 2 x 2 block, the face and its whole landmark
    // block moved into the region's coordinates, the features pass by pass
    // each held to its part of the face, and only what changed written back
    // (image rows 0 to 5 never). With where.face FaceRegion::kAllFaces the
    // skin of the whole region is smoothed and toned once at the first face's
    // levels and held to the faces' skin colour, then every face gets its own
    // levels and features over it. True also when there was nothing to do;
    // false for a bad view, when memory runs out (the region is then
    // unchanged) or when the engine reports a failure.
    static bool retouchFaceRegion(const VEKParams &params, const PlatformImage &region,
                                  const FaceRegion &where, bool bgr, FaceEngineState &state);

    // The longest quotient of the sides a photo may have and still get faces.
    static constexpr int kMaxAspect = 20;
    // The engine works on nothing smaller.
    static constexpr int kMinRegion = 64;
    // Rows at the top of a photo that face retouching never writes.
    static constexpr int kUntouchedRows = 6;
};
