/*
 * Creates photo states in three ways: fresh, as an independent copy, or as a copy that shares the
 * preset and RAW record. The uber block is duplicated in both kinds of copy, and a missing one is
 * replaced by a new block.
 */
#include "model/document/vekimagestate.h"

#include "model/params/vekrawparams.h"
#include "model/presets/preset.h"

VekImageState::VekImageState()
    : preset(QSharedPointer<Preset>::create()), uberParams(QSharedPointer<UberParams>::create()),
      rawParams(QSharedPointer<VEKRAWParams>::create())
{
}

VekImageState::VekImageState(const VekImageState &other)
    : preset(QSharedPointer<Preset>::create()),
      uberParams(other.uberParams ? QSharedPointer<UberParams>::create(*other.uberParams)
                                  : QSharedPointer<UberParams>::create()),
      rawParams(other.rawParams ? QSharedPointer<VEKRAWParams>::create(*other.rawParams) : nullptr),
      crop(other.crop)
{
    // Without a source preset the new default one stays, so a deep copy always has a preset, while
    // a null RAW record stays null.
    if (other.preset)
        preset->copyFrom(other.preset);
}

VekImageState::VekImageState(const VekImageState &other, Shallow)
    : preset(other.preset),
      uberParams(other.uberParams ? QSharedPointer<UberParams>::create(*other.uberParams)
                                  : QSharedPointer<UberParams>::create()),
      rawParams(other.rawParams), crop(other.crop)
{
}

VekImageState::~VekImageState() = default;

QSharedPointer<VekImageState> VekImageState::sharingWithOwnUber() const
{
    // Uses new because the shallow constructor is private and QSharedPointer::create() could not
    // reach it.
    return QSharedPointer<VekImageState>(new VekImageState(*this, Shallow()));
}
