#pragma once

// Continuations on futures: observe a future and subscribe to it, settle futures
// by hand (deferred), start from an already finished one (completed), and wait
// for several at once (combine).
#include "tasks/combinator.h"
#include "tasks/deferred.h"
#include "tasks/observable.h"

#include <QFuture>

namespace AsyncFuture
{

// A future that has already finished, for chains that have nothing to wait for.
QFuture<void> completed();

// A future that finishes once `future` has settled, whether it finished or was
// canceled: for waits that must go on after a withdrawn step.
QFuture<void> settled(const QFuture<void> &future);

} // namespace AsyncFuture
