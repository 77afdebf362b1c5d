#pragma once

#include "model/params/qvekparams.h"
#include "tasks/deferred.h"

#include <QFuture>

#include <memory>

// One render of a photo's corrections under way, at one resolution.
struct PendingApply {
    // What an unload of the photo waits for.
    QFuture<void> future;
    // A full-resolution render's own end, finished by its last progress report
    // (`future` is its future); a working-resolution render does not use it.
    AsyncFuture::Deferred<void> deferred;
    // The parameters being rendered: compared with the photo's then current ones
    // when the render ends, to decide on one follow-up.
    std::shared_ptr<QVEKParams> params;
};
