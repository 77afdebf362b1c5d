#pragma once
// The data behind the recommended settings (written by tools/facedata): eye
// enlargement levels by eye openness and the face-shape forest that decides the
// stronger face slimming.

#include <cstdint>

// Eye enlargement level before halving by eye openness J (0..1024), for class 1
// and class 2 faces: bell-shaped around 512, 100 resp. 150 at the top.
extern const uint8_t BFB_EnlargeCurve1[1025];
extern const uint8_t BFB_EnlargeCurve2[1025];

// One node of a decision tree: a leaf has both children -1 and votes its value
// (0..4096); an inner node sends a face right when threshold <= its feature.
struct BFBTreeNode {
    int32_t index;
    int32_t feature; // 0..23, into BFB_FaceShapeFeatureIndex
    int32_t threshold;
    int32_t left;
    int32_t right;
    int32_t value;
};
struct BFBForestTree {
    const BFBTreeNode *nodes;
    uint32_t count;
};
constexpr int BFB_FACE_SHAPE_TREES = 20;
constexpr int BFB_FACE_SHAPE_FEATURES = 24;
// Above this sum of the twenty votes a face asks for the stronger slimming.
constexpr int32_t BFB_FACE_SHAPE_THRESHOLD = 58979;
extern const BFBForestTree BFB_FaceShapeForest[BFB_FACE_SHAPE_TREES];

// A feature: one coordinate (axis 0 x, 1 y) of one levelled landmark, in Q20
// units of the eye distance from the landmarks' bounding corner.
struct BFBShapeFeature {
    uint8_t point;
    uint8_t axis;
};
extern const BFBShapeFeature BFB_FaceShapeFeatureIndex[BFB_FACE_SHAPE_FEATURES];
