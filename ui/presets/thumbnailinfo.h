#pragma once

#include "model/params/qvekparams.h"

#include <QMetaType>
#include <QSharedPointer>
#include <QVariant>

// One thumbnail job: the item it belongs to (opaque to the processor, handed
// back with the result) and the correction to render.
struct ThumbnailInfo {
    QVariant uid;
    QSharedPointer<QVEKParams> params;
};

Q_DECLARE_METATYPE(ThumbnailInfo)
