#pragma once

#include "tasks/racedetector.h"

#include <QCoreApplication>
#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QThread>

#include <functional>

namespace AsyncFuture
{
namespace Private
{

// Hands an object made on a worker thread over to the application thread, where
// every continuation runs and where its deferred deletion will be carried out.
inline void moveToApplicationThread(QObject *object)
{
    const QCoreApplication *app = QCoreApplication::instance();
    if (app && object->thread() != app->thread() && object->thread() == QThread::currentThread())
        object->moveToThread(app->thread());
}

// A watcher whose owner went before its future settled is destroyed without a
// handler having run; if it holds the last reference to the future's state, its
// destructor frees the result the task wrote on its thread. The task handed its
// writes over before finishing; this takes them over first.
template <typename T> class SettlingWatcher : public QFutureWatcher<T>
{
  public:
    ~SettlingWatcher() override { RaceDetector::takeOver(RaceDetector::keyOf(this->future())); }
};

// Calls onFinished or onCanceled (exactly one of them) once the future settles.
// Delivery always goes through the receiving thread's event loop, so a future
// that has already settled is reported on a later turn, never inside this call.
// The watcher goes with the owner, if one is given; the handlers go with the
// context (or, failing that, with the owner), so they never run on behalf of a
// destroyed object.
template <typename T>
void watchFuture(const QFuture<T> &future, QObject *owner, QObject *context, std::function<void()> onFinished,
                 std::function<void()> onCanceled)
{
    auto *watcher = new SettlingWatcher<T>();
    if (owner)
        QObject::connect(owner, &QObject::destroyed, watcher, &QObject::deleteLater);

    QObject *receiver = context ? context : owner ? owner : watcher;
    auto settleWith = [watcher, key = RaceDetector::keyOf(future)](std::function<void()> handler) {
        RaceDetector::takeOver(watcher);
        RaceDetector::takeOver(key);
        // A canceled future reports Finished afterwards; disconnecting first
        // makes sure only one handler runs.
        watcher->disconnect();
        watcher->deleteLater();
        if (handler)
            handler();
        // Whoever lets go of the future's state last frees the result the
        // handler read, on a pool thread as often as not.
        RaceDetector::handOver(key);
    };
    QObject::connect(watcher, &QFutureWatcherBase::finished, receiver,
                     [settleWith, onFinished] { settleWith(onFinished); });
    QObject::connect(watcher, &QFutureWatcherBase::canceled, receiver,
                     [settleWith, onCanceled] { settleWith(onCanceled); });

    const bool contextHere = context && context->thread() == QThread::currentThread();
    if (!contextHere)
        moveToApplicationThread(watcher);
    // The handlers may run on another thread than the one that set them up.
    RaceDetector::handOver(watcher);
    watcher->setFuture(future);
}

} // namespace Private
} // namespace AsyncFuture
