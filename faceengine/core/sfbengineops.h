#pragma once
// The engine's own operations, reached by the application through the table
// in SFBEngine; declared here for the engine's other parts and its tests.

#include "faceengine/sfbengine.h"

void SFB_Destroy(SFBEngine *engine);
void SFB_FreeFaces(SFBEngine *engine, SFBFaceRecord *faces, int32_t count);
// Face detection with the face kit's detector (core/sfbdetect.cpp).
SFBResult SFB_DetectFaces(SFBEngine *engine, const SFBImage *image, SFBFaceRecord **faces, int32_t *count);
// Face analysis with the face kit's landmarks and classifier (core/sfbanalyse.cpp).
SFBResult SFB_AnalyseFaces(SFBEngine *engine, const SFBImage *image, SFBFaceRecord *faces, int32_t count);
// The whole-image passes for a face list (core/sfbprocessimage.cpp): tone and
// colour corrected in place with two strengths (slot 3), or two scores 1..5 (slot 8).
SFBResult SFB_ProcessImageA(SFBEngine *engine, const SFBImage *image, SFBFaceRecord *faces, int32_t count,
                            int32_t *options);
SFBResult SFB_ProcessImageB(SFBEngine *engine, const SFBImage *image, SFBFaceRecord *faces, int32_t count,
                            int32_t *values);
// The face kit's classifier on the faces alone: each class value goes into the
// entry `landmarkCount` of the face's analysis block. 0, 97 or the failure's code.
int SFB_ClassifyFaces(SFBAllocator *allocator, const SFBImage *image, SFBFaceRecord *faces, int32_t count);
// One recommended configuration per face (engine slot 5, core/sfbrecommend.cpp).
SFBResult SFB_GetRecommendedConfigurations(SFBEngine *engine, const SFBImage *image, SFBFaceRecord *faces,
                                           int32_t count, SFBConfiguration *configurations);
// A parameter record as a configuration: the inverse of SFB_ParamsFromConfiguration.
SFBConfiguration SFB_ConfigurationFromParams(const BFBParams *params);
SFBResult SFB_SetRotationAngle(SFBEngine *engine, int32_t degrees);
// Retouches the image in place for the faces with one configuration (engine slot 6).
SFBResult SFB_ApplyConfigurations(SFBEngine *engine, const SFBImage *image, SFBFaceRecord *faces,
                                  int32_t count, const SFBConfiguration *configuration);
// Settings of a configuration as the core's 200-byte parameter record.
BFBParams SFB_ParamsFromConfiguration(const SFBConfiguration *configuration);
SFBResult SFB_SetImage(SFBEngine *engine, const SFBImage *image, uint32_t mode);
int32_t SFB_GetFaceClassValue(SFBEngine *engine, const SFBFaceRecord *face);
SFBResult SFB_ReplaceFace(SFBEngine *engine, const SFBFaceRecord *face, SFBFaceRecord *faces, int32_t count);
SFBResult SFB_AddFaces(SFBEngine *engine, const SFBFaceRecord *newFaces, int32_t newCount,
                       SFBFaceRecord **faces, int32_t *count);

// An image the entry points accept: present and at least 64 x 64.
bool SFB_ImageLargeEnough(const SFBImage *image);
constexpr int32_t SFB_MIN_IMAGE_SIDE = 64;
constexpr int32_t SFB_MAX_APPLY_FACES = 100;
