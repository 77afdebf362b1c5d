#pragma once

#include "model/params/cropsettings.h"
#include "model/params/uberparams.h"

#include <QMetaType>
#include <QSharedPointer>

class Preset;
struct VEKRAWParams;

// Everything one undo step of a photo captures: the preset whose parameters are
// the correction applied, the base block of the overall strength, the RAW
// development settings and the crop. A state is replaced whole on every edit and
// never changed once it is current, so the undo history and background tasks
// can share it without locks.
struct VekImageState {
    QSharedPointer<Preset> preset;
    QSharedPointer<UberParams> uberParams;
    QSharedPointer<VEKRAWParams> rawParams;
    CropSettings crop;

    // A new default preset, an all-zero uber block at strength 100 and offset 0,
    // a zeroed RAW record (the photo fills in the defaults) and the default crop.
    VekImageState();
    // Deep: a copy of the preset (all fields, group included), of the uber block
    // and of the RAW record, and the crop.
    VekImageState(const VekImageState &other);
    VekImageState &operator=(const VekImageState &) = delete;
    ~VekImageState();

    // A new state that shares this one's preset and RAW record but has its own
    // copy of the uber block, for making a recorded state current again without
    // touching the recorded one.
    QSharedPointer<VekImageState> sharingWithOwnUber() const;

  private:
    struct Shallow {
    };
    VekImageState(const VekImageState &other, Shallow);
};

using SharedVekImageState = QSharedPointer<VekImageState>;
Q_DECLARE_METATYPE(SharedVekImageState)
