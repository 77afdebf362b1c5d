#pragma once

#include "model/document/vekface.h"

#include <QMetaType>

// One face of a photo's face list: the geometry being edited beside the one
// last accepted. A plain value, passed by copy in signals.
struct SFBFace {
    VEK_FACE currentFace{};
    VEK_FACE committedFace{};
    bool isEditing = false;
    // The platform holds this face; false for the face being created.
    bool isAccepted = false;
    int id = -1;

    // The empty entry, given for an identifier the list does not hold.
    bool isNull() const;
    // Both eyes placed: an eye at exactly (0, 0) counts as not placed.
    bool hasBothEyes() const;
};
Q_DECLARE_METATYPE(SFBFace)
