#pragma once

#include "tasks/callbacktraits.h"
#include "tasks/deferredfuture.h"
#include "tasks/futurewatch.h"

#include <QFuture>
#include <QObject>

#include <functional>
#include <utility>

namespace AsyncFuture
{

// A future to which continuations are attached. Every continuation runs on the
// application thread from its event loop, on a turn after the observed future
// settled; subscribe returns the future of what the continuation produces, which
// is canceled when the observed one is, so cancellation runs down a whole chain.
template <typename T> class Observable
{
  public:
    Observable() = default;
    explicit Observable(QFuture<T> future) : m_future(std::move(future)) {}

    QFuture<T> future() const { return m_future; }

    // onFinished takes nothing or the observed result, and returns nothing or a
    // QFuture to follow; onCanceled runs instead when the observed future is
    // canceled.
    template <typename F, typename Traits = Private::CallbackTraits<F, T>,
              typename = std::enable_if_t<Traits::valid>>
    Observable<typename Traits::Value> subscribe(F onFinished, std::function<void()> onCanceled = {}) const
    {
        return subscribeTo<Traits>(nullptr, std::move(onFinished), std::move(onCanceled));
    }

    // As above, tied to the context object: once it is destroyed the continuation
    // never runs and the returned future ends canceled.
    template <typename F, typename Traits = Private::CallbackTraits<F, T>,
              typename = std::enable_if_t<Traits::valid>>
    Observable<typename Traits::Value> subscribe(QObject *context, F onFinished) const
    {
        return subscribeTo<Traits>(context, std::move(onFinished), {});
    }

  protected:
    QFuture<T> m_future;

  private:
    template <typename Traits, typename F>
    Observable<typename Traits::Value> subscribeTo(QObject *context, F onFinished,
                                                   std::function<void()> onCanceled) const
    {
        using R = typename Traits::Value;
        auto *next = new Private::DeferredFuture<R>();
        next->autoDelete = true;
        const QFuture<R> result = next->future();
        const QFuture<T> source = m_future;

        auto finished = [next, source, fn = std::move(onFinished)]() mutable {
            continueWith<Traits>(next, source, fn);
        };
        auto canceled = [next, onCanceled] {
            if (onCanceled)
                onCanceled();
            next->cancel();
        };
        Private::watchFuture<T>(source, context, context, std::move(finished), std::move(canceled));
        if (context)
            QObject::connect(context, &QObject::destroyed, next, [next] { next->cancel(); });
        return Observable<R>(result);
    }

    template <typename Traits, typename F>
    static void continueWith(Private::DeferredFuture<typename Traits::Value> *next, const QFuture<T> &source,
                             F &fn)
    {
        if constexpr (Traits::takesValue) {
            // A future finished without a result cannot feed the continuation.
            if (source.resultCount() < 1) {
                next->cancel();
                return;
            }
            if constexpr (Traits::isFuture)
                next->follow(fn(source.result()));
            else {
                fn(source.result());
                next->finish();
            }
        } else {
            if constexpr (Traits::isFuture)
                next->follow(fn());
            else {
                fn();
                next->finish();
            }
        }
    }
};

// Starts a chain on a future.
template <typename T> Observable<T> observe(QFuture<T> future)
{
    return Observable<T>(std::move(future));
}

} // namespace AsyncFuture
