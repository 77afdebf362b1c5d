/*
 * Checks the threads that run applies and analyses: which requests run, which are replaced, how
 * they are cancelled and what shutting down waits for. Jobs are plain functions that sleep in
 * place of real work, and many of them poll the busy flag or the progress callback to give up
 * early. The tests learn what happened on other threads through atomics or data under a mutex, and
 * wait for it with the QTRY macros. Objects that a job captures by reference have to outlive the
 * job.
 */
#include "platform/apply/platformworkers.h"

#include <QElapsedTimer>
#include <QtTest>

#include <chrono>
#include <map>
#include <mutex>
#include <set>
#include <thread>

using namespace std::chrono_literals;

namespace
{

// Records which requests ran to their end. A request carries its number in
// layer 0's opacity; each apply passes 20 checks a few milliseconds apart.
struct Recorder {
    // Guards both lists: the jobs append on worker threads while the test reads on its own.
    std::mutex mutex;
    std::vector<int> started;
    std::vector<int> completed;

    // The returned job keeps a pointer to this Recorder, so declare the Recorder before the
    // PlatformWorkers; it is then destroyed after them.
    PlatformWorkers::ApplyJob job(std::chrono::milliseconds step = 2ms)
    {
        return [this, step](const ParamSet &set, const ApplyPipeline::Progress &progress,
                            const std::atomic<bool> &busy) {
            const int id = set.block(0).iOpacity;
            {
                std::lock_guard<std::mutex> lock(mutex);
                started.push_back(id);
            }
            for (int i = 0; i < 20; ++i) {
                std::this_thread::sleep_for(step);
                // Either signal ends the job before the id reaches completed, so an id that is in
                // started but not in completed was given up or is still running.
                if (busy.load() || (progress && progress(i, 20)))
                    return;
            }
            std::lock_guard<std::mutex> lock(mutex);
            completed.push_back(id);
        };
    }

    // Returns a copy made under the lock, so the caller can examine it while jobs go on appending.
    std::vector<int> begun()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return started;
    }

    std::vector<int> done()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return completed;
    }
};

ParamSet request(int id)
{
    ParamSet set(4);
    set.block(0).iOpacity = id;
    return set;
}

} // namespace

class PlatformWorkersTest : public QObject
{
    Q_OBJECT

  private slots:
    void tenRapidRequestsRunOnlyTheFirstAndTheLast()
    {
        Recorder rec;
        {
            // An apply takes at least 20 x 5 ms = 100 ms, long enough for the other nine requests
            // to arrive during the first. The inner scope destroys the workers before the lists
            // are checked for the last time.
            PlatformWorkers workers(rec.job(5ms));
            for (int id = 1; id <= 10; ++id) {
                // The set dies at the end of each pass while its job may start later, so the
                // workers cannot rely on this pointer after the call returns.
                const ParamSet set = request(id);
                workers.processAsync(&set, nullptr);
            }
            QTRY_VERIFY_WITH_TIMEOUT(!rec.done().empty() && rec.done().back() == 10, 5000);
        }
        for (int id : rec.done())
            QVERIFY2(id == 1 || id == 10, qPrintable(QString::number(id)));
        // Each request replaced the one before while the first ran: at most a few
        // of those in between start (when the caller is held up), none finishes.
        QVERIFY(rec.begun().size() < 10);
    }

    // Each request ends with exactly one report at or above total: a request
    // replaced before it began gets (1, 0), so nobody waits for it for ever.
    void everyRequestEndsWithOneLastReport()
    {
        std::mutex mutex;
        std::map<int, int> lastReports; // request -> reports at or above total
        // This job ignores the busy flag, so a request that has begun runs to its end and reports
        // (20, 20).
        auto job = [](const ParamSet &, const ApplyPipeline::Progress &progress, const std::atomic<bool> &) {
            std::this_thread::sleep_for(20ms);
            if (progress)
                progress(20, 20);
        };
        {
            PlatformWorkers workers(job);
            for (int id = 1; id <= 3; ++id) {
                const ParamSet set = request(id);
                // id is captured by value because the loop variable changes while reports are
                // still coming in. Returning false lets the apply go on.
                workers.processAsync(&set, [&, id](int current, int total) {
                    std::lock_guard<std::mutex> lock(mutex);
                    // True for both kinds of last report: 20 >= 20 from the job and 1 >= 0 for a
                    // replaced request.
                    if (current >= total)
                        ++lastReports[id];
                    return false;
                });
            }
            // QTRY evaluates its expression again and again. The lambda takes the lock for one
            // look at a time, so the callbacks can get in between.
            QTRY_VERIFY_WITH_TIMEOUT(
                [&] {
                    std::lock_guard<std::mutex> lock(mutex);
                    return lastReports.size() == 3;
                }(),
                5000);
        }
        std::lock_guard<std::mutex> lock(mutex);
        for (const auto &entry : lastReports)
            QCOMPARE(entry.second, 1);
    }

    void requestAfterARunningApplyEndsIsNotLost()
    {
        Recorder rec;
        PlatformWorkers workers(rec.job(1ms));
        // The id is recorded inside the job, so done() can show it before the worker has wound up.
        // The next request then arrives just as the previous apply is ending.
        for (int round = 1; round <= 5; ++round) {
            const ParamSet set = request(round);
            workers.processAsync(&set, nullptr);
            QTRY_VERIFY_WITH_TIMEOUT(!rec.done().empty() && rec.done().back() == round, 5000);
        }
        QCOMPARE(rec.done(), (std::vector<int>{1, 2, 3, 4, 5}));
    }

    void nullRequestOnlyStopsTheRunningApply()
    {
        Recorder rec;
        // A full apply takes 20 x 20 ms = 400 ms, which leaves time for the null request to arrive
        // while it runs.
        PlatformWorkers workers(rec.job(20ms));
        const ParamSet first = request(1);
        workers.processAsync(&first, nullptr);
        QTRY_VERIFY_WITH_TIMEOUT(!rec.begun().empty(), 5000);
        workers.processAsync(nullptr, nullptr);
        QVERIFY(workers.busy());
        std::this_thread::sleep_for(100ms);
        QVERIFY(rec.done().empty()); // given up, and nothing new started
        const ParamSet second = request(2);
        workers.processAsync(&second, nullptr);
        // The exact list matters: it holds 2 alone, so request 1 never completed.
        QTRY_COMPARE_WITH_TIMEOUT(rec.done(), std::vector<int>{2}, 5000);
        QVERIFY(!workers.busy());
    }

    void progressCanCancel()
    {
        Recorder rec;
        PlatformWorkers workers(rec.job(1ms));
        std::atomic<int> calls{0};
        const ParamSet set = request(1);
        // The fifth call returns true, which ends the job in its fifth of 20 steps.
        workers.processAsync(&set, [&](int, int) { return ++calls == 5; });
        QTRY_COMPARE(calls.load(), 5);
        // Besides ending the job before done() is read, this keeps calls valid: it is declared
        // after workers and so is destroyed before them.
        workers.waitForWorkers();
        QVERIFY(rec.done().empty());
    }

    void destroyingDuringAnApplyWaitsForIt()
    {
        std::atomic<bool> finished{false};
        std::atomic<bool> running{false};
        auto *workers = new PlatformWorkers(
            [&](const ParamSet &, const ApplyPipeline::Progress &, const std::atomic<bool> &) {
                running = true;
                std::this_thread::sleep_for(200ms); // no checks: it cannot give up early
                finished = true;
            });
        const ParamSet set = request(1);
        workers->processAsync(&set, nullptr);
        // Without this wait the delete could come before the job has begun, and finished would
        // stay false.
        QTRY_VERIFY_WITH_TIMEOUT(running.load(), 5000);
        delete workers;
        QVERIFY(finished.load());
    }

    void openingOnTheFirstThreadAnalysesInTheBackground()
    {
        QVERIFY(PlatformWorkers::isFirstThread());
        Recorder rec;
        PlatformWorkers workers(rec.job());
        std::atomic<bool> analysed{false};
        workers.startAnalysis([&] {
            std::this_thread::sleep_for(150ms);
            analysed = true;
        });
        QVERIFY(!analysed.load()); // returned before the analysis ended
        // An apply waits for the analysis before it reads its results.
        std::atomic<bool> secondAnalysed{false};
        std::atomic<bool> analysedBeforeApply{false};
        PlatformWorkers::ApplyJob job = [&](const ParamSet &, const ApplyPipeline::Progress &,
                                            const std::atomic<bool> &) {
            analysedBeforeApply = secondAnalysed.load();
        };
        // The request follows at once on an analysis of 100 ms, so an apply that did not wait
        // would find secondAnalysed still false.
        PlatformWorkers second(job);
        second.startAnalysis([&] {
            std::this_thread::sleep_for(100ms);
            secondAnalysed = true;
        });
        const ParamSet set = request(1);
        second.processAsync(&set, nullptr);
        workers.waitForAnalysis();
        QVERIFY(analysed.load());
        QTRY_VERIFY(analysedBeforeApply.load());
    }

    void openingOnAnotherThreadAnalysesBeforeReturning()
    {
        Recorder rec;
        PlatformWorkers workers(rec.job());
        // A plain bool is enough, because join() orders the write in the thread before the read
        // here.
        bool analysedOnReturn = false;
        std::thread pool([&] {
            QVERIFY(!PlatformWorkers::isFirstThread());
            std::atomic<bool> analysed{false};
            workers.startAnalysis([&] {
                std::this_thread::sleep_for(50ms);
                analysed = true;
            });
            analysedOnReturn = analysed.load();
        });
        pool.join();
        QVERIFY(analysedOnReturn);
    }

    // The application's exit: every platform's running apply and analysis is
    // asked to give up and waited for, also of a platform nobody destroys.
    void endAllStopsTheJobsOfEveryPlatformAndWaitsForThem()
    {
        std::atomic<bool> applyCompleted{false}, analysisCompleted{false}, applyRunning{false};
        std::atomic<bool> analysisStop{false};
        auto *left = new PlatformWorkers(
            [&](const ParamSet &, const ApplyPipeline::Progress &, const std::atomic<bool> &busy) {
                applyRunning = true;
                // Left alone, this loop and the one in the analysis would each run for about 500 x
                // 10 ms = 5 s. Ending in under 3 s therefore shows that both were stopped early.
                for (int i = 0; i < 500; ++i) {
                    if (busy.load())
                        return;
                    std::this_thread::sleep_for(10ms);
                }
                applyCompleted = true;
            });
        PlatformWorkers analysing(
            [](const ParamSet &, const ApplyPipeline::Progress &, const std::atomic<bool> &) {},
            &analysisStop);
        analysing.startAnalysis([&] {
            for (int i = 0; i < 500; ++i) {
                if (analysisStop.load())
                    return;
                std::this_thread::sleep_for(10ms);
            }
            analysisCompleted = true;
        });
        const ParamSet set = request(1);
        left->processAsync(&set, nullptr);
        QTRY_VERIFY_WITH_TIMEOUT(applyRunning.load(), 5000);
        // The analysis thread, the dispatcher and the apply.
        QCOMPARE(PlatformWorkers::runningThreads(), 3);

        QElapsedTimer clock;
        clock.start();
        // The 20 s are an upper bound, not a delay. endAll() raises the busy flag of the apply and
        // analysisStop, then returns true once no thread is left.
        QVERIFY(PlatformWorkers::endAll(20s));
        QCOMPARE(PlatformWorkers::runningThreads(), 0);
        QVERIFY(!applyCompleted.load());
        QVERIFY(!analysisCompleted.load());
        QVERIFY(analysisStop.load());
        QVERIFY2(clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));
        // Deleting the workers after endAll() has already ended their threads must still work.
        delete left;
    }

    // A job that never checks whether to give up is waited for only as long
    // as the exit allows, and counts as running until it has ended.
    void endAllGivesUpWaitingAtItsBound()
    {
        std::atomic<bool> running{false}, release{false};
        PlatformWorkers workers(
            [&](const ParamSet &, const ApplyPipeline::Progress &, const std::atomic<bool> &) {
                running = true;
                while (!release.load())
                    std::this_thread::sleep_for(5ms);
            });
        const ParamSet set = request(1);
        workers.processAsync(&set, nullptr);
        QTRY_VERIFY_WITH_TIMEOUT(running.load(), 5000);
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!PlatformWorkers::endAll(200ms));
        // The 10 ms below the bound leave room for differences between clocks.
        QVERIFY(clock.elapsed() >= 190);
        QCOMPARE(PlatformWorkers::runningThreads(), 2); // the dispatcher and the apply
        // The job loops until this is set, and destroying the workers waits for a running apply.
        release = true;
        QVERIFY(PlatformWorkers::endAll(20s));
        QCOMPARE(PlatformWorkers::runningThreads(), 0);
    }

    void requestsFromManyThreads()
    {
        Recorder rec;
        {
            PlatformWorkers workers(rec.job(1ms));
            std::vector<std::thread> callers;
            for (int t = 0; t < 4; ++t)
                callers.emplace_back([&, t] {
                    for (int i = 0; i < 25; ++i) {
                        // Gives every request its own number: 0 to 24, 100 to 124, 200 to 224 and
                        // 300 to 324.
                        const ParamSet set = request(t * 100 + i);
                        workers.processAsync(&set, nullptr);
                        std::this_thread::sleep_for(std::chrono::microseconds(300));
                    }
                });
            for (auto &c : callers)
                c.join();
            // The last request of all completes.
            QTRY_VERIFY_WITH_TIMEOUT(
                !rec.done().empty() && !workers.busy() && rec.done().back() == rec.begun().back(), 5000);
        }
        QVERIFY(rec.done().size() <= rec.begun().size());
    }
};

QTEST_GUILESS_MAIN(PlatformWorkersTest)
#include "tst_platformworkers.moc"
