#pragma once

#include "tasks/futurewatch.h"

#include <QFuture>
#include <QFutureInterface>
#include <QObject>

#include <type_traits>

namespace AsyncFuture
{
namespace Private
{

// The state behind a future that is settled by hand: finished (with one result
// for a non-void T) or canceled, once; later attempts do nothing. It lives on the
// application thread and is touched only there. refCount counts the holders still
// to come back (the creator, a followed future, members of a combination); when
// the last one is gone an unsettled future is canceled, so nothing is left
// running on behalf of a vanished owner.
template <typename T> class DeferredFuture : public QObject, public QFutureInterface<T>
{
  public:
    DeferredFuture() : QFutureInterface<T>(QFutureInterfaceBase::Running) { moveToApplicationThread(this); }

    ~DeferredFuture() override
    {
        if (!resolved) {
            resolved = true;
            this->reportCanceled();
            this->reportFinished();
        }
    }

    void finish()
    {
        if (resolved)
            return;
        resolved = true;
        this->reportFinished();
        disposeIfAuto();
    }

    template <typename U = T> void finish(const std::enable_if_t<!std::is_void_v<U>, U> &value)
    {
        if (resolved)
            return;
        resolved = true;
        this->reportResult(value, 0);
        this->reportFinished();
        disposeIfAuto();
    }

    void cancel()
    {
        if (resolved)
            return;
        resolved = true;
        this->reportCanceled();
        this->reportFinished();
        disposeIfAuto();
    }

    // One holder is done with this future.
    void release()
    {
        if (--refCount > 0)
            return;
        cancel();
        disposeIfAuto();
    }

    // Settles as the other future settles: with its result, or canceled.
    void follow(const QFuture<T> &other)
    {
        if (resolved)
            return;
        ++refCount;
        watchFuture<T>(
            other, this, nullptr,
            [this, other] {
                finishFrom(other);
                release();
            },
            [this] {
                cancel();
                release();
            });
    }

    // Settles with the result of a finished future. A non-void future that
    // finished without a result (its result was dropped) has nothing to pass
    // on, so the chain is canceled rather than handed an invented value.
    void finishFrom(const QFuture<T> &other)
    {
        if constexpr (std::is_void_v<T>) {
            finish();
        } else {
            if (other.resultCount() > 0)
                finish(other.result());
            else
                cancel();
        }
    }

    // Deletes the object later, once; settled futures stay valid without it.
    void dispose()
    {
        if (disposed)
            return;
        disposed = true;
        deleteLater();
    }

    bool autoDelete = false;
    bool resolved = false;
    int refCount = 1;

  private:
    void disposeIfAuto()
    {
        if (autoDelete)
            dispose();
    }

    bool disposed = false;
};

} // namespace Private
} // namespace AsyncFuture
