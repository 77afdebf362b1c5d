#pragma once

#include "model/params/qvekparams.h"

#include <QList>
#include <QString>

#include <functional>

// One of the shipped settings of the two gradient layers: six vignettes
// (elliptical masks, layer 1 inside, layer 2 outside) and six linear gradients
// (layer 1 towards the top, layer 2 towards the bottom).
struct VignettePreset {
    QString name; // translated when the list is built
    // Rewrites layers 1 and 2 of the parameters, keeps layer 0 and resets
    // layer 3, the crop record and the layers switch (on).
    std::function<void(QVEKParams &)> apply;

    // What the entry draws, found by applying it to default parameters: 1 a
    // radial vignette (mask 1 elliptical), 2 a linear gradient (masks 1 and 2
    // top and bottom), 0 anything else.
    int gradientKind() const;
};

// The twelve entries, built once on first use (thread-safe) and never changed.
const QList<VignettePreset> &vignettePresets();

// Applies the first entry called name (exact, with case); false and P untouched
// when there is none.
bool applyVignettePreset(const QList<VignettePreset> &list, QVEKParams &params, const QString &name);

// The first entry that, applied to P's layer 0, reproduces P's layers 1 and 2;
// nullptr when none does.
const VignettePreset *findVignettePreset(const QList<VignettePreset> &list, const QVEKParams &params);

// Fills a gradient layer's mask from the panel's settings: layer 1 or 2,
// elliptical or linear, aspect -100..100, size 0..200, feather 0..100, angle in
// degrees, centre 0..1, strength 0..100.
void setMaskGeometry(VEKLayerMask &mask, int layer, bool radial, int aspect, int size, int feather, int angle,
                     float centerX, float centerY, int strength);

// Maps v from the range a..c onto b..d.
float mapRange(float a, float b, float c, float d, float v);

// Every field 0, then lxOpacity 100: the empty gradient block.
void clearParamBlock(VEKParams &params);

// Layers 1 and 2 equal (blocks by paramsEqual, masks exactly, type included,
// blend aside: a preset's row stays chosen while only Blend moves) and the same
// active and total layer counts; nothing else counts.
bool vignetteParamsEqual(const QVEKParams &a, const QVEKParams &b);
bool vignetteMasksEqual(const VEKLayerMask &a, const VEKLayerMask &b);
