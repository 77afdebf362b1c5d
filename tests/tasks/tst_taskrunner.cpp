#include "poolgate.h"
#include "tasks/executor.h"

#include <QImage>
#include <QMutex>
#include <QMutexLocker>
#include <QSemaphore>
#include <QTest>
#include <QThread>
#include <QThreadPool>
#include <QVector>

#include <atomic>
#include <memory>

class TaskRunnerTest : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        pool = std::make_unique<QThreadPool>();
        pool->setMaxThreadCount(1);
    }

    void cleanup()
    {
        pool->waitForDone(-1);
        pool.reset();
    }

    void futureIsStartedAndRunningWhileQueued()
    {
        PoolGate gate(*pool);
        const QFuture<int> future = Executor::run(pool.get(), 0, makeCancelFlag(), [] { return 7; });
        QVERIFY(future.isStarted());
        QVERIFY(future.isRunning());
        QVERIFY(!future.isFinished());
        QCOMPARE(future.resultCount(), 0);

        gate.release();
        pool->waitForDone(-1);
        QVERIFY(future.isFinished());
        QVERIFY(!future.isCanceled());
        QCOMPARE(future.resultCount(), 1);
        QCOMPARE(future.result(), 7);
    }

    void queuedTasksRunByPriorityThenStartOrder_data()
    {
        QTest::addColumn<QList<int>>("priorities");
        QTest::addColumn<QList<int>>("expectedOrder");
        QTest::newRow("page load overtakes preloads") << QList<int>{500, 499, 498, 2000} << QList<int>{3, 0, 1, 2};
        QTest::newRow("equal priorities in start order") << QList<int>{7, 7, 7, 7} << QList<int>{0, 1, 2, 3};
        QTest::newRow("saves, thumbnails, film strip, display")
            << QList<int>{0, 220, 1050, 100, 220, 0} << QList<int>{2, 1, 4, 3, 0, 5};
    }

    void queuedTasksRunByPriorityThenStartOrder()
    {
        QFETCH(QList<int>, priorities);
        QFETCH(QList<int>, expectedOrder);

        QMutex mutex;
        QList<int> order;
        {
            PoolGate gate(*pool);
            for (int i = 0; i < priorities.size(); ++i) {
                Executor::run(pool.get(), priorities.at(i), makeCancelFlag(), [&mutex, &order, i] {
                    QMutexLocker lock(&mutex);
                    order.append(i);
                });
            }
        }
        pool->waitForDone(-1);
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
            future = Executor::run(pool.get(), 1000, flag, [&calls] { return ++calls; });
            if (throughFlag)
                flag->store(true);
            else
                future.cancel();
        }
        pool->waitForDone(-1);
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
        QSemaphore running;
        QSemaphore flagSet;
        const QFuture<int> future = Executor::run(pool.get(), 0, flag, [&running, &flagSet, flag] {
            running.release();
            flagSet.acquire();
            return flag->load() ? 1 : -1;
        });
        running.acquire();
        flag->store(true);
        flagSet.release();
        pool->waitForDone(-1);

        QVERIFY(future.isFinished());
        QVERIFY(!future.isCanceled());
        QCOMPARE(future.resultCount(), 1);
        QCOMPARE(future.result(), 1);
    }

    void futureCanceledWhileRunningDropsResult()
    {
        QSemaphore running;
        QSemaphore canceled;
        std::atomic<bool> returned{false};
        QFuture<int> future = Executor::run(pool.get(), 0, makeCancelFlag(), [&] {
            running.release();
            canceled.acquire();
            returned = true;
            return 5;
        });
        running.acquire();
        future.cancel();
        canceled.release();
        pool->waitForDone(-1);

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
        const QFuture<QVector<QImage>> images = Executor::run(0, makeCancelFlag(), [] {
            return QVector<QImage>{QImage(4, 2, QImage::Format_RGB32)};
        });
        std::atomic<bool> voidRan{false};
        const QFuture<void> nothing = Executor::run([&voidRan] { voidRan = true; });

        QThreadPool::globalInstance()->waitForDone(-1);
        QCOMPARE(plain.result(), 3);
        QCOMPARE(prioritised.result(), 4);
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
            PoolGate gate(*pool);
            for (int i = 0; i < 5; ++i)
                Executor::run(pool.get(), i, makeCancelFlag(), [&ran] { ++ran; });
        }
        pool->waitForDone(-1);
        QCOMPARE(ran.load(), 5);
    }

private:
    std::unique_ptr<QThreadPool> pool;
};

QTEST_GUILESS_MAIN(TaskRunnerTest)
#include "tst_taskrunner.moc"
