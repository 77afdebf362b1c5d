/*
 * Counts members in and out, settling the combined future when the two counts meet.
 */
#include "tasks/combinedfuture.h"

namespace AsyncFuture
{
namespace Private
{

void CombinedFuture::add(const QFuture<void> &member)
{
    if (resolved)
        return;
    ++count;
    ++refCount;
    watchFuture<void>(
        member, this, nullptr, [this] { memberSettled(false); }, [this] { memberSettled(true); });
}

void CombinedFuture::memberSettled(bool canceled)
{
    ++settledCount;
    if (canceled)
        anyCanceled = true;
    if (!resolved && settledCount == count) {
        if (anyCanceled)
            cancel();
        else
            finish();
    }
    // Gives back the reference add() took; it must come last, since this may delete the object.
    release();
}

} // namespace Private
} // namespace AsyncFuture
