#pragma once

#include "faceengine/sfbengine.h"

#include <vector>

// A stand-in face engine for the glue's tests: it "detects" the faces it is
// told to, records every call, and darkens the luma of each face box when it
// applies a configuration, so a test can see what reached the engine.
namespace FakeFaceEngine
{

struct ApplyCall {
    std::vector<SFBFaceRecord> faces;
    std::vector<std::vector<BFBPoint>> analyses; // each face's landmark points as the call saw them
    SFBConfiguration configuration;
    int width = 0, height = 0;
};

struct Script {
    std::vector<SFBFaceRecord> detected; // what detect reports
    SFBResult detectResult = SFB_OK;
    SFBResult analyseResult = SFB_OK;
    SFBResult recommendResult = SFB_OK;
    SFBConfiguration recommendation{};             // given to every face
    std::vector<SFBConfiguration> recommendations; // when set, face i gets entry i instead
    int landmarks = 0;                             // points attached by analyse
    bool darken = true;             // apply lowers Y inside face boxes (everywhere without faces)
    bool darkenEverywhere = false;  // apply lowers Y over the whole image, faces or not
    SFBResult applyResult = SFB_OK; // what apply answers after its change
};

struct Log {
    int created = 0;
    int destroyed = 0;
    int detects = 0;
    int analyses = 0;
    int liveLists = 0; // lists handed out and not yet freed
    std::vector<ApplyCall> applies;
};

Script &script();
Log &log();
void reset();

// The creator the glue is given.
SFBResult create(SFBEngine **engine);

} // namespace FakeFaceEngine
