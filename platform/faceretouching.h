#pragma once

#include "platform/faceenginestate.h"
#include "model/vekface.h"

#include <vector>

struct PlatformImage;
struct VEKParams;

// A caller's own copy of a photo's faces: the records and their landmark
// arrays, valid whatever the platform does to its faces later. The engine's
// analysis block is not carried into a copy.
class FaceList
{
public:
    FaceList() = default;
    FaceList(const FaceList &other);
    FaceList &operator=(const FaceList &other);
    FaceList(const SFBFaceRecord *faces, int count);

    const VEK_FACE *faces() const { return m_faces.empty() ? nullptr : m_faces.data(); }
    int count() const { return int(m_faces.size()); }
    const VEK_FACE &at(int i) const { return m_faces[size_t(i)]; }

private:
    void relink();
    std::vector<VEK_FACE> m_faces;
    std::vector<std::vector<VEK_POINT>> m_landmarks;
};

// The glue between the platform and the face beautification engine: finding
// and analysing faces when a photo is analysed, adding and moving faces,
// re-detecting, and retouching every face during an apply.
class FaceRetouching
{
public:
    // Rebuilds the face state from the analysed image (with the given faces,
    // or by detection). False when face retouching is disabled for the photo
    // or the faces could not be prepared.
    static bool runFaceAnalysis(const PlatformImage &image, bool bgr, FaceEngineState &state,
                                const VEK_FACE *given = nullptr, int givenCount = 0);
    static bool prepareFaces(FaceEngineState &state, const VEK_FACE *given, int givenCount);

    // A copy of the faces with their eye positions filled in; false without an engine.
    static bool getFaceList(FaceEngineState &state, FaceList *out);
    static bool addEyeFaces(FaceEngineState &state, const VEK_FACE *faces, int count);
    static bool replaceFace(FaceEngineState &state, const VEK_FACE &face);
    static bool detectFaces(FaceEngineState &state, const PlatformImage &image, bool bgr);
    static bool analyseFaces(FaceEngineState &state, const PlatformImage &image, bool bgr);
    static void freeFaceList(FaceEngineState &state);
    static void resetFaceEngine(FaceEngineState &state);

    // Retouches the image in place with the face settings of `params`. True
    // also when there was nothing to do; false for a depth other than 8 or 16
    // bits or when the working copy cannot be made (the image is then unchanged).
    static bool applyFaceRetouching(const VEKParams &params, const PlatformImage &image, bool bgr,
                                    FaceEngineState &state);

    // The longest quotient of the sides a photo may have and still get faces.
    static constexpr int kMaxAspect = 20;
};
