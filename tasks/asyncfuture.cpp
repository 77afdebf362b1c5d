#include "tasks/asyncfuture.h"

namespace AsyncFuture
{

QFuture<void> completed()
{
    Deferred<void> done;
    done.complete();
    return done.future();
}

} // namespace AsyncFuture
