#pragma once

#include "faceengine/sfbengine.h"
#include "platform/faces/faceimage.h"

#include <memory>
#include <mutex>

// Makes a face engine (the engine's own SFB_Create, or a stand-in); without
// one no face is ever found and face retouching does nothing.
using FaceEngineCreator = SFBResult (*)(SFBEngine **engine);

// The face-engine part of a photo's analysis context: the engine, its face
// list, one recommended configuration per face and the 4:2:0 image the faces
// were found on.
struct FaceEngineState {
    FaceEngineCreator create = nullptr;
    SFBEngine *engine = nullptr;
    SFBFaceRecord *faces = nullptr; // the engine's list, released through the engine
    int32_t faceCount = 0;
    std::unique_ptr<SFBConfiguration[]> recommendations;
    int32_t analysisSide = 0; // longer side of the analysed image: the unit of face coordinates
    std::unique_ptr<FaceImage> faceImage;
    // The last analysis searched the photo's reduced copy and found no face.
    bool searchedFaceless = false;
    bool faceRetouchingEnabled = false;
    std::mutex mutex; // held while the engine works

    FaceEngineState() = default;
    FaceEngineState(const FaceEngineState &) = delete;
    FaceEngineState &operator=(const FaceEngineState &) = delete;
    ~FaceEngineState();
};
