#pragma once
// A core set up by hand over an engine image for the retouching steps called on
// their own: image and analysis sizes equal, faces with their entries and kept
// analysis placed by the test.

#include <random>
#include <vector>

#include "countingallocator.h"
#include "faceengine/core/bfbcore.h"
#include "faceengine/core/sfbengineops.h"
#include "faceplanes.h"

// A core over an image for the steps called on their own (image and analysis
// sizes equal), with faces and their kept analysis placed by hand.
struct Rig {
    CountingAllocator alloc;
    SFBEngine *engine = nullptr;
    EnginePlanes img;
    std::vector<BFBFaceEntry> entries;
    std::vector<BFBFaceData> data;
    std::vector<BFBFace> faces;
    std::vector<std::vector<BFBPoint>> landmarks; // 250 points a face, all 0 until the test sets them
    int engineBlocks = 0;
    Rig(const std::vector<uint8_t> &rgb, int w, int h, SFBPixelFormat format) : img(rgb, w, h, format)
    {
        SFB_CreateWithAllocator(alloc.get(), &engine);
        engineBlocks = alloc.liveBlocks();
        BFBCore *c = engine->core;
        c->image = *img.image();
        c->width = c->imageWidth = w;
        c->height = c->imageHeight = h;
        c->analysisWidth = uint32_t(w);
        c->analysisHeight = uint32_t(h);
        c->scale[0] = c->scale[1] = 1024;
        c->noAnalysisImage = 1;
        entries.reserve(8);
        data.reserve(8);
        faces.reserve(8);
        landmarks.reserve(8);
    }
    Rig(int w, int h, SFBPixelFormat format, uint8_t value = 120)
        : Rig(std::vector<uint8_t>(size_t(w) * size_t(h) * 3, value), w, h, format)
    {
    }
    ~Rig()
    {
        BFBCore *c = engine->core;
        c->entries = nullptr;
        c->entryCount = 0;
        c->faceData = nullptr;
        c->faceDataCount = 0;
        c->runFaces = nullptr;
        SFB_Destroy(engine);
    }
    BFBCore *core() { return engine->core; }
    // A face with its eye records relative to its box (measured at its width).
    BFBFaceData &addFace(BFBRect box, BFBRect leftEye, BFBRect rightEye)
    {
        BFBFace f{};
        f.size = BFB_FACE_SIZE;
        f.id = int32_t(faces.size()) + 1;
        f.rect = box;
        f.leftEyeBox = leftEye;
        f.rightEyeBox = rightEye;
        landmarks.emplace_back(250, BFBPoint{0, 0});
        f.landmarks = landmarks.back().data();
        f.landmarkCount = 250;
        faces.push_back(f);
        BFBFaceEntry e{};
        e.face = f;
        e.valid = 1;
        e.landmarksValid = 1;
        entries.push_back(e);
        BFBFaceData d{};
        d.faceId = f.id;
        d.eyeFaceWidth = d.catchFaceWidth = box.width;
        data.push_back(d);
        BFBCore *c = engine->core;
        c->entries = entries.data();
        c->entryCount = int32_t(entries.size());
        c->faceData = data.data();
        c->faceDataCount = int32_t(data.size());
        c->runFaces = faces.data();
        c->runFaceCount = int32_t(faces.size());
        return data.back();
    }
};

// An eye record around a centre relative to the face box; lids at the radius.
inline BFBEyeRecord iris(int cx, int cy, int radius)
{
    BFBEyeRecord e{};
    e.x = cx - radius;
    e.y = cy - radius;
    e.width = e.height = 2 * radius + 1;
    e.found = 1;
    e.centreX = cx;
    e.centreY = cy;
    e.radius = radius;
    e.upperLimit = cy - radius;
    e.lowerLimit = cy + radius;
    return e;
}

inline std::vector<uint8_t> noise(int w, int h, uint32_t seed)
{
    std::vector<uint8_t> rgb(size_t(w) * size_t(h) * 3);
    std::mt19937 rng(seed);
    for (uint8_t &v : rgb)
        v = uint8_t(60 + rng() % 120);
    return rgb;
}
