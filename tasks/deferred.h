#pragma once

#include "tasks/deferredfuture.h"
#include "tasks/observable.h"

#include <QSharedPointer>

#include <type_traits>

namespace AsyncFuture
{

// A future settled by hand. Copies share one state. When the last copy is gone
// an unsettled future is canceled, unless it still follows another future, in
// which case it settles with that one and then goes away.
template <typename T> class Deferred : public Observable<T>
{
  public:
    Deferred() : d(new Private::DeferredFuture<T>(), &Deferred::releaseLastCopy)
    {
        this->m_future = d->future();
    }

    template <typename U = T, typename = std::enable_if_t<std::is_void_v<U>>> void complete() { d->finish(); }

    template <typename U = T> void complete(const std::enable_if_t<!std::is_void_v<U>, U> &value)
    {
        d->finish(value);
    }

    // Settles as the other future settles.
    void complete(const QFuture<T> &other) { d->follow(other); }

    void cancel() { d->cancel(); }

  private:
    static void releaseLastCopy(Private::DeferredFuture<T> *state)
    {
        if (state->resolved) {
            state->dispose();
            return;
        }
        state->autoDelete = true;
        state->release();
    }

    QSharedPointer<Private::DeferredFuture<T>> d;
};

template <typename T = void> Deferred<T> deferred()
{
    return Deferred<T>();
}

} // namespace AsyncFuture
