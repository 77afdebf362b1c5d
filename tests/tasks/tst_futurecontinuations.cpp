/*
 * Checks how futures, deferred handles, combinations and chained continuations settle, on which
 * thread callbacks run and whether anything stays alive afterwards. A case typically builds a
 * source from a pool task, a completed future or a Deferred, subscribes to it, then turns the
 * event loop through settles() until the resulting future finishes. The pool has one thread and is
 * made anew for each test, so a PoolGate can hold a task in the queue while its cancel flag is
 * set. Cases about lifetime ask FutureHolders whether the test's own handle is the last one on the
 * shared state.
 */
#include "futureholders.h"
#include "poolgate.h"
#include "tasks/asyncfuture.h"
#include "tasks/executor.h"

#include <QCoreApplication>
#include <QImage>
#include <QPointer>
#include <QTest>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <memory>

using namespace AsyncFuture;

namespace
{

// Runs the event loop until the future settles; continuations settle futures
// only from the event loop, so a blocking wait would never return.
template <typename T> bool settles(const QFuture<T> &future)
{
    // Returns as soon as the future finishes, or false after 10 seconds, so callers wrap it in
    // QVERIFY. A canceled future has to be finished as well to end the wait.
    return QTest::qWaitFor([&future] { return future.isFinished(); }, 10000);
}

bool onApplicationThread()
{
    // The application object lives on the thread that runs the tests, so this holds inside a
    // callback that the event loop delivered there.
    return QThread::currentThread() == QCoreApplication::instance()->thread();
}

} // namespace

class FutureContinuationsTest : public QObject
{
    Q_OBJECT

  private slots:
    // QtTest calls this before each test function and each data row, so no task or held thread
    // carries over from the row before.
    void init() { pool = makeOneThreadPool(); }

    void cleanup()
    {
        // The pool goes first because its tasks may still refer to the test's objects or post
        // further work. Deletions scheduled up to then are carried out next, before another test
        // starts.
        pool.reset(); // waits for its tasks
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void continuationOfFinishedFutureRunsOnALaterTurn()
    {
        bool ran = false;
        const QFuture<void> next = observe(completed()).subscribe([&ran] { ran = true; }).future();
        // The source had already finished when it was subscribed to, so a callback run directly
        // inside subscribe() would show here. Both checks must come before settles(), which turns
        // the event loop.
        QVERIFY(!ran);
        QVERIFY(!next.isFinished());
        QVERIFY(settles(next));
        QVERIFY(ran);
        QVERIFY(!next.isCanceled());
    }

    void canceledFutureTakesTheCancelBranch_data()
    {
        QTest::addColumn<bool>("withdrawnTask");
        QTest::newRow("default future") << false;
        QTest::newRow("task withdrawn through its flag") << true;
    }

    void canceledFutureTakesTheCancelBranch()
    {
        QFETCH(bool, withdrawnTask);
        // A default-constructed QFuture counts as both canceled and finished, so the first row
        // needs no task at all.
        QFuture<int> source;
        if (withdrawnTask) {
            const CancelFlag flag = makeCancelFlag();
            // The gate occupies the pool's single thread, so the task is still queued when the
            // flag is set. The gate opens in its destructor at the closing brace, after the store;
            // setting the flag later would let the task run and deliver 1.
            PoolGate gate(*pool);
            source = Executor::run(pool.get(), 0, flag, [] { return 1; });
            flag->store(true);
        }
        bool finished = false;
        bool canceled = false;
        const QFuture<void> next =
            observe(source)
                .subscribe([&finished](int) { finished = true; }, [&canceled] { canceled = true; })
                .future();
        QVERIFY(settles(next));
        QVERIFY(!finished);
        QVERIFY(canceled);
        // Handling the cancellation in a callback does not turn it into success: the resulting
        // future is canceled too.
        QVERIFY(next.isCanceled());
    }

    void continuationReturningAFutureIsFollowed_data()
    {
        QTest::addColumn<bool>("returnCanceled");
        QTest::newRow("completed") << false;
        QTest::newRow("canceled") << true;
    }

    void continuationReturningAFutureIsFollowed()
    {
        QFETCH(bool, returnCanceled);
        // The inner future has already settled in both rows, as QFuture<void>() is canceled and
        // completed() is finished. The outer future must take over that outcome instead of
        // finishing normally just because the callback returned.
        const QFuture<void> next =
            observe(completed())
                .subscribe([returnCanceled] { return returnCanceled ? QFuture<void>() : completed(); })
                .future();
        QVERIFY(!next.isFinished());
        QVERIFY(settles(next));
        QCOMPARE(next.isCanceled(), returnCanceled);
    }

    // Three links on a pool task: each runs on the application thread, in order,
    // with the value of the link before it, each on a turn of its own: an event
    // posted by one link is handled before the next link runs, even when the
    // future handed on has already finished.
    void chainOfThreeDeliversInOrderOnTheApplicationThread()
    {
        QList<int> seen;
        bool allOnApplicationThread = true;
        bool postedEventHandled = false;
        bool thirdRanOnALaterTurn = false;
        // Notes the value and keeps the thread flag true only while each link so far ran on the
        // application thread, so one stray link is enough to fail the final check.
        auto record = [&](int value) {
            seen.append(value);
            allOnApplicationThread = allOnApplicationThread && onApplicationThread();
        };
        const QFuture<void> last =
            observe(Executor::run(pool.get(), 0, makeCancelFlag(), [] { return 1; }))
                .subscribe([&](int value) {
                    record(value);
                    return Executor::run(pool.get(), 0, makeCancelFlag(), [value] { return value + 1; });
                })
                .subscribe([&](int value) {
                    record(value);
                    // Queued before the deferred below is completed. If the third link were called
                    // directly on completion, or within the same turn, the flag would still be
                    // false when it is read there.
                    QMetaObject::invokeMethod(
                        this, [&postedEventHandled] { postedEventHandled = true; }, Qt::QueuedConnection);
                    Deferred<int> handOver = deferred<int>();
                    handOver.complete(value + 1);
                    return handOver.future();
                })
                .subscribe([&](int value) {
                    record(value);
                    thirdRanOnALaterTurn = postedEventHandled;
                })
                .future();
        QVERIFY(seen.isEmpty());
        QVERIFY(settles(last));
        QVERIFY(!last.isCanceled());
        // The pool task yields 1, the first link's task makes it 2 and the second link's deferred
        // makes it 3, so a lost, repeated or reordered link changes this list.
        QCOMPARE(seen, (QList<int>{1, 2, 3}));
        QVERIFY(allOnApplicationThread);
        QVERIFY(thirdRanOnALaterTurn);
    }

    void taskWithdrawnBeforeItRunsCancelsTheWholeChain()
    {
        const CancelFlag flag = makeCancelFlag();
        int finishedCalls = 0;
        int canceledCalls = 0;
        QList<QFuture<void>> links;
        {
            PoolGate gate(*pool);
            // All three links are attached while the gate still holds the task in the queue, so
            // the cancellation has to travel through the chain from its start.
            const Observable<int> task = observe(Executor::run(pool.get(), 0, flag, [] { return 1; }));
            const auto first = task.subscribe([&](int) { ++finishedCalls; }, [&] { ++canceledCalls; });
            const auto second = first.subscribe([&] { ++finishedCalls; }, [&] { ++canceledCalls; });
            const auto third = second.subscribe([&] { ++finishedCalls; }, [&] { ++canceledCalls; });
            links = {first.future(), second.future(), third.future()};
            flag->store(true);
        }
        // The last link settles after the ones it depends on, so waiting for it is enough before
        // the counters are read.
        QVERIFY(settles(links.last()));
        QCOMPARE(finishedCalls, 0);
        // Each link's cancel callback runs once, 1 + 1 + 1, which shows that a link with its own
        // cancel callback still passes the cancellation on.
        QCOMPARE(canceledCalls, 3);
        for (const QFuture<void> &link : links)
            QVERIFY(link.isCanceled() && link.isFinished());
    }

    void secondSettlingOfADeferredIsIgnored_data()
    {
        QTest::addColumn<bool>("thenCancel");
        QTest::newRow("complete twice") << false;
        QTest::newRow("cancel after complete") << true;
    }

    void secondSettlingOfADeferredIsIgnored()
    {
        QFETCH(bool, thenCancel);
        Deferred<int> handle = deferred<int>();
        handle.complete(5);
        if (thenCancel)
            handle.cancel();
        else
            handle.complete(6);
        const QFuture<int> future = handle.future();
        QVERIFY(future.isFinished());
        QVERIFY(!future.isCanceled());
        // The first settling wins: after complete(5), neither complete(6) nor cancel() may add a
        // second result, replace the 5 or mark the future canceled. No event loop turn is needed
        // for this.
        QCOMPARE(future.resultCount(), 1);
        QCOMPARE(future.result(), 5);
    }

    void deferredDroppedUnsettledEndsCanceled()
    {
        QFuture<void> future;
        {
            Deferred<void> handle = deferred<void>();
            future = handle.future();
            // Running while the handle exists. The closing brace destroys the handle without
            // settling it, which must cancel and finish the future at once, or whoever waits on it
            // would wait for ever.
            QVERIFY(future.isRunning());
        }
        QVERIFY(future.isCanceled());
        QVERIFY(future.isFinished());
    }

    void deferredDroppedWhileFollowingSettlesWithTheFollowedFuture()
    {
        Deferred<int> source = deferred<int>();
        QFuture<int> future;
        {
            Deferred<int> handle = deferred<int>();
            // Completing with a future makes the handle follow it rather than settle. Dropping the
            // handle at the closing brace must therefore not cancel, unlike dropping one that
            // follows nothing.
            handle.complete(source.future());
            future = handle.future();
        }
        // Carries out deletions the dropped handle may have scheduled, so that a cancellation
        // caused by them would show in the next check.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!future.isFinished());
        source.complete(9);
        QVERIFY(settles(future));
        QVERIFY(!future.isCanceled());
        QCOMPARE(future.result(), 9);
        // Retried because helper objects may let go of the state on a later turn of the event
        // loop, after the future has already finished.
        QTRY_VERIFY(FutureHolders<int>::onlyTheCaller(future));
    }

    void combinationWithoutMembersDroppedEndsCanceled()
    {
        QFuture<void> future;
        {
            Combinator combination = combine();
            future = combination.future();
        }
        QVERIFY(future.isCanceled());
        QVERIFY(future.isFinished());
    }

    void combinationSettlesAfterItsLastMember_data()
    {
        QTest::addColumn<bool>("firstCanceled");
        QTest::addColumn<bool>("expectCanceled");
        QTest::newRow("all finish") << false << false;
        QTest::newRow("one canceled") << true << true;
    }

    void combinationSettlesAfterItsLastMember()
    {
        QFETCH(bool, firstCanceled);
        QFETCH(bool, expectCanceled);
        Deferred<void> first = deferred<void>();
        Deferred<void> second = deferred<void>();
        Combinator combination = combine();
        combination << first.future() << second.future();
        const QFuture<void> combined = combination.future();

        if (firstCanceled)
            first.cancel();
        else
            first.complete();
        // Gives the combination turns in which it could settle too early. It must stay open even
        // when its first member is canceled, because the second is still pending.
        QTest::qWait(0);
        QCoreApplication::processEvents();
        QVERIFY(!combined.isFinished());

        second.complete();
        QVERIFY(settles(combined));
        QCOMPARE(combined.isCanceled(), expectCanceled);
    }

    void memberAddedAfterTheCombinationSettledIsIgnored()
    {
        Combinator combination = combine();
        combination << completed();
        const QFuture<void> combined = combination.future();
        QVERIFY(settles(combined));
        Deferred<void> late = deferred<void>();
        // The late member is still unsettled when the checks run, so a combination that took it in
        // could not remain finished and uncanceled.
        combination << late.future();
        QVERIFY(combined.isFinished());
        QVERIFY(!combined.isCanceled());
    }

    // The photo whose loader owned the continuation is gone before the load
    // finishes: nothing runs on its behalf and nothing it held stays alive.
    void contextDestroyedBeforeSettlingRunsNothingAndLeaksNothing()
    {
        auto source = std::make_unique<Deferred<int>>(deferred<int>());
        const QFuture<int> observed = source->future();
        auto sentinel = std::make_shared<int>(0);
        // Watches the captured int without owning it. Once the test resets its own pointer, only
        // copies of the callback keep the int alive, so expiry proves that the callback was
        // destroyed.
        const std::weak_ptr<int> watch = sentinel;
        bool ran = false;
        auto *context = new QObject;
        const QFuture<int> next = observe(observed)
                                      .subscribe(context,
                                                 [&ran, sentinel](int value) {
                                                     ran = true;
                                                     Deferred<int> passOn = deferred<int>();
                                                     passOn.complete(value);
                                                     return passOn.future();
                                                 })
                                      .future();
        sentinel.reset();

        delete context;
        // Checked without turning the event loop: deleting the context must cancel the resulting
        // future right there.
        QVERIFY(next.isCanceled());
        QVERIFY(next.isFinished());

        source->complete(1);
        // The deferred holds the observed state too, so it has to go before the test can expect to
        // be the last holder.
        source.reset();
        QTest::qWait(0);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!ran);
        QTRY_VERIFY(watch.expired());
        QTRY_VERIFY(FutureHolders<int>::onlyTheCaller(observed));
        QTRY_VERIFY(FutureHolders<int>::onlyTheCaller(next));
    }

    void imageResultsReachTheContinuation()
    {
        QSize received;
        const QFuture<void> next =
            observe(Executor::run(pool.get(), 0, makeCancelFlag(),
                                  [] { return QVector<QImage>{QImage(3, 5, QImage::Format_ARGB32)}; }))
                .subscribe([&received](const QVector<QImage> &images) { received = images.value(0).size(); })
                .future();
        QVERIFY(settles(next));
        // An empty vector would give value(0) a null image of size 0 x 0, so a lost result fails
        // this comparison instead of crashing.
        QCOMPARE(received, QSize(3, 5));
    }

    void continuationWithLivingContextRuns()
    {
        QTimer context; // any QObject-derived owner, as the image loader is
        int received = 0;
        const QFuture<void> next = observe(Executor::run(pool.get(), 0, makeCancelFlag(), [] { return 4; }))
                                       .subscribe(&context, [&received](int value) { received = value; })
                                       .future();
        QVERIFY(settles(next));
        QVERIFY(!next.isCanceled());
        QCOMPARE(received, 4);
    }

    void subscriptionMadeOnAPoolThreadRunsOnTheApplicationThread()
    {
        Latch subscribed;
        bool ran = false;
        bool onApp = false;
        QFuture<void> next;
        Executor::run(pool.get(), 0, makeCancelFlag(), [&] {
            next = observe(completed())
                       .subscribe([&] {
                           ran = true;
                           onApp = onApplicationThread();
                       })
                       .future();
            subscribed.open();
        });
        // Waits until the pool thread has assigned next. The latch's mutex orders that write
        // before the reads below, and the event loop cannot run the callback until settles() turns
        // it.
        subscribed.wait();
        QVERIFY(settles(next));
        QVERIFY(ran);
        QVERIFY(onApp);
    }

    // Every watcher and deferred object of a finished chain is released.
    void settledChainHoldsNothing()
    {
        Deferred<int> source = deferred<int>();
        const QFuture<int> last = observe(source.future())
                                      .subscribe([](int value) {
                                          Deferred<int> next = deferred<int>();
                                          next.complete(value * 2);
                                          return next.future();
                                      })
                                      .future();
        source.complete(21);
        QVERIFY(settles(last));
        QCOMPARE(last.result(), 42);
        // The source deferred is still alive here, but it holds its own state, not that of last,
        // whose remaining holders would be leftovers of the chain.
        QTRY_VERIFY(FutureHolders<int>::onlyTheCaller(last));
    }

  private:
    std::unique_ptr<QThreadPool> pool;
};

// A QCoreApplication is enough: the tests need an event loop, and QImage works without a GUI
// application.
QTEST_GUILESS_MAIN(FutureContinuationsTest)
#include "tst_futurecontinuations.moc"
