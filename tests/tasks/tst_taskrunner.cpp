/*
 * Checks how Executor::run() queues, orders, cancels and finishes tasks, and what the returned
 * QFuture reports at each stage. Most tests use a fresh pool with one thread, so tasks run one
 * after another and their order can be compared. A PoolGate holds that thread while a test queues
 * or withdraws tasks, and Latch pairs fix the order of steps when a function is already running.
 * Tests then wait for the pool before they look at results.
 */
#include "poolgate.h"
#include "tasks/executor.h"

#include <QImage>
#include <QTest>
#include <QThread>
#include <QThreadPool>
#include <QVector>

#include <atomic>
#include <memory>
#include <mutex>

class TaskRunnerTest : public QObject
{
    Q_OBJECT

  private slots:
    void init() { pool = makeOneThreadPool(); }

    void cleanup()
    {
        pool.reset(); // waits for its tasks
    }

    void futureIsStartedAndRunningWhileQueued()
    {
        // The gate occupies the only thread, so the checks up to release() see a task that is
        // certain to be still queued.
        PoolGate gate(*pool);
        const QFuture<int> future = Executor::run(pool.get(), 0, makeCancelFlag(), [] { return 7; });
        QVERIFY(future.isStarted());
        QVERIFY(future.isRunning());
        QVERIFY(!future.isFinished());
        QCOMPARE(future.resultCount(), 0);

        gate.release();
        drain(*pool, future);
        QVERIFY(future.isFinished());
        QVERIFY(!future.isCanceled());
        QCOMPARE(future.resultCount(), 1);
        QCOMPARE(future.result(), 7);
    }

    void queuedTasksRunByPriorityThenStartOrder_data()
    {
        QTest::addColumn<QList<int>>("priorities");
        QTest::addColumn<QList<int>>("expectedOrder");
        // Expected values are indexes into the priorities: 2000 stands at index 3 and runs first,
        // then 500, 499 and 498 at 0, 1 and 2.
        QTest::newRow("page load overtakes preloads")
            << QList<int>{500, 499, 498, 2000} << QList<int>{3, 0, 1, 2};
        QTest::newRow("equal priorities in start order") << QList<int>{7, 7, 7, 7} << QList<int>{0, 1, 2, 3};
        // 1050 at index 2 leads, the two 220s follow in start order (1, 4), then 100 (3), then the
        // two zeros (0, 5).
        QTest::newRow("saves, thumbnails, film strip, display")
            << QList<int>{0, 220, 1050, 100, 220, 0} << QList<int>{2, 1, 4, 3, 0, 5};
    }

    void queuedTasksRunByPriorityThenStartOrder()
    {
        QFETCH(QList<int>, priorities);
        QFETCH(QList<int>, expectedOrder);

        std::mutex mutex;
        QList<int> order;
        {
            // The block's end opens the gate, after the whole set is queued. Without it the first
            // task could start before a more urgent one had been added.
            PoolGate gate(*pool);
            for (int i = 0; i < priorities.size(); ++i) {
                // The index is captured by value because the loop changes it; mutex and order are
                // captured by reference and must live until waitForDone() returns. Dropping the
                // returned future does not cancel the task.
                Executor::run(pool.get(), priorities.at(i), makeCancelFlag(), [&mutex, &order, i] {
                    std::lock_guard<std::mutex> lock(mutex);
                    order.append(i);
                });
            }
        }
        pool->waitForDone(-1);
        std::lock_guard<std::mutex> lock(mutex);
        QCOMPARE(order, expectedOrder);
    }

    void taskWithdrawnBeforeItRunsNeverCallsItsFunction_data()
    {
        QTest::addColumn<bool>("throughFlag");
        QTest::newRow("shared cancel flag") << true;
        QTest::newRow("future canceled") << false;
    }

    void taskWithdrawnBeforeItRunsNeverCallsItsFunction()
    {
        QFETCH(bool, throughFlag);
        std::atomic<int> calls{0};
        const CancelFlag flag = makeCancelFlag();
        QFuture<int> future;
        {
            PoolGate gate(*pool);
            // The gate keeps the task queued until one of the two withdrawals below has happened,
            // so calls can stay 0. Both ways must end alike: canceled, finished and without a
            // result.
            future = Executor::run(pool.get(), 1000, flag, [&calls] { return ++calls; });
            if (throughFlag)
                flag->store(true);
            else
                future.cancel();
        }
        drain(*pool, future);
        QCOMPARE(calls.load(), 0);
        QVERIFY(future.isCanceled());
        QVERIFY(future.isFinished());
        QCOMPARE(future.resultCount(), 0);
    }

    // The caller's flag is shared, not copied: a running function that holds the
    // same flag sees it set. Setting it no longer withdraws the task, which
    // finishes with its function's result.
    void flagSetWhileRunningIsSeenAndTaskFinishesWithResult()
    {
        const CancelFlag flag = makeCancelFlag();
        // The first latch proves that the function has begun, the second holds it until the flag
        // is set. If the flag were set before running.wait() returned, the task might still be
        // queued and would be withdrawn instead.
        Latch running;
        Latch flagSet;
        const QFuture<int> future = Executor::run(pool.get(), 0, flag, [&running, &flagSet, flag] {
            running.open();
            flagSet.wait();
            // A result of 1 means the function saw the caller's store; -1 would mean it looked at
            // a different flag.
            return flag->load() ? 1 : -1;
        });
        running.wait();
        flag->store(true);
        flagSet.open();
        drain(*pool, future);

        QVERIFY(future.isFinished());
        QVERIFY(!future.isCanceled());
        QCOMPARE(future.resultCount(), 1);
        QCOMPARE(future.result(), 1);
    }

    void futureCanceledWhileRunningDropsResult()
    {
        Latch running;
        Latch canceled;
        // Shows that cancelling did not cut the function short: it runs to its end, and only its
        // result 5 is discarded.
        std::atomic<bool> returned{false};
        QFuture<int> future = Executor::run(pool.get(), 0, makeCancelFlag(), [&] {
            running.open();
            canceled.wait();
            returned = true;
            return 5;
        });
        running.wait();
        future.cancel();
        canceled.open();
        drain(*pool, future);

        QVERIFY(returned.load());
        QVERIFY(future.isCanceled());
        QVERIFY(future.isFinished());
        QCOMPARE(future.resultCount(), 0);
    }

    // Only the caller holds the flag of the short overloads, so such a task can
    // be withdrawn through its future alone; each overload's result arrives.
    void globalPoolOverloadsDeliverTheirResults()
    {
        const QFuture<int> plain = Executor::run([] { return 3; });
        const QFuture<int> prioritised = Executor::run(1050, [] { return 4; });
        const QFuture<QVector<QImage>> images = Executor::run(
            0, makeCancelFlag(), [] { return QVector<QImage>{QImage(4, 2, QImage::Format_RGB32)}; });
        // A void future carries no value to compare, so this flag is the proof that the function
        // ran.
        std::atomic<bool> voidRan{false};
        const QFuture<void> nothing = Executor::run([&voidRan] { voidRan = true; });

        QThreadPool &global = *QThreadPool::globalInstance();
        drain(global, plain);
        drain(global, prioritised);
        drain(global, images);
        drain(global, nothing);
        QCOMPARE(plain.result(), 3);
        QCOMPARE(prioritised.result(), 4);
        // The vector counts as a single result, however many images it holds.
        QCOMPARE(images.resultCount(), 1);
        QCOMPARE(images.result().size(), 1);
        QCOMPARE(images.result().first().size(), QSize(4, 2));
        QVERIFY(nothing.isFinished());
        QVERIFY(voidRan.load());
    }

    // The drain at exit waits for queued tasks as well as running ones.
    void drainingThePoolRunsQueuedTasks()
    {
        std::atomic<int> ran{0};
        {
            // With the thread held, all five tasks are still queued when the block ends, so
            // waitForDone() has to cover work that had not started.
            PoolGate gate(*pool);
            for (int i = 0; i < 5; ++i)
                Executor::run(pool.get(), i, makeCancelFlag(), [&ran] { ++ran; });
        }
        pool->waitForDone(-1);
        QCOMPARE(ran.load(), 5);
    }

  private:
    // Made anew by init() and destroyed by cleanup(), so no task or queue state carries over from
    // one test to the next.
    std::unique_ptr<QThreadPool> pool;
};

// QImage needs no GUI application, so a QCoreApplication is enough for these tests.
QTEST_GUILESS_MAIN(TaskRunnerTest)
#include "tst_taskrunner.moc"
