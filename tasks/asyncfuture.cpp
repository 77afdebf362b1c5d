/*
 * Builds void futures settled by hand through a Deferred.
 */
#include "tasks/asyncfuture.h"

namespace AsyncFuture
{

QFuture<void> completed()
{
    Deferred<void> done;
    done.complete();
    return done.future();
}

QFuture<void> settled(const QFuture<void> &future)
{
    Deferred<void> done;
    // Both outcomes complete it, so a cancellation goes no further.
    observe(future).subscribe([done]() mutable { done.complete(); }, [done]() mutable { done.complete(); });
    return done.future();
}

} // namespace AsyncFuture
