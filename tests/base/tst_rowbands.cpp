#include "base/rowbands.h"

#include <QtTest>

#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace lumetta::px;

namespace
{

struct Band {
    int band, begin, end;
    bool operator<(const Band &o) const { return band < o.band; }
};

// The bands runRowBands hands out, and the threads they ran on.
struct Seen {
    std::mutex lock;
    std::vector<Band> bands;
    std::set<std::thread::id> threads;

    void note(int band, int begin, int end)
    {
        std::lock_guard<std::mutex> g(lock);
        bands.push_back({band, begin, end});
        threads.insert(std::this_thread::get_id());
    }
    std::vector<Band> sorted()
    {
        std::sort(bands.begin(), bands.end());
        return bands;
    }
};

} // namespace

class TestRowBands : public QObject
{
    Q_OBJECT

  private slots:
    void bandsCoverTheRowsOnce_data();
    void bandsCoverTheRowsOnce();
    void bandsDependOnlyOnRowsAndCount();
    void aFailingBandIsPassedOnAfterEveryBandEnded();
    void lowestBandsFailureWins();
    void refusedThreadsRunTheirBandsOnTheCaller();
    void refusedThreadsLeaveChunksToTheCaller();
    void chunkFailureIsPassedOn();
    void eachRowBandTakesSizes();
    void bandsRunOnThreadsStartedOnce();
    void nestedCallsFromEveryBandEnd();
    void manyCallersAtOnceEachGetTheirOwnBands();
    void besideRunsTheJobOnceAndPassesOnItsFailure();
    void besideWithoutThreadsRunsInTheWait();
};

void TestRowBands::bandsCoverTheRowsOnce_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("maxBands");
    QTest::addColumn<int>("minRows");
    QTest::addColumn<int>("bands");
    QTest::newRow("none") << 0 << 8 << 16 << 0;
    QTest::newRow("fewer rows than a band") << 10 << 8 << 16 << 1;
    QTest::newRow("limited by rows") << 50 << 8 << 16 << 3;
    QTest::newRow("limited by bands") << 1000 << 8 << 16 << 8;
    QTest::newRow("uneven") << 1001 << 7 << 1 << 7;
    QTest::newRow("zero minimum") << 5 << 8 << 0 << 5;
}

void TestRowBands::bandsCoverTheRowsOnce()
{
    QFETCH(int, rows);
    QFETCH(int, maxBands);
    QFETCH(int, minRows);
    QFETCH(int, bands);
    Seen seen;
    runRowBands(rows, maxBands, minRows, [&](int b, int begin, int end) { seen.note(b, begin, end); });
    const std::vector<Band> got = seen.sorted();
    QCOMPARE(int(got.size()), bands);
    int next = 0;
    for (int i = 0; i < int(got.size()); ++i) {
        QCOMPARE(got[i].band, i);
        QCOMPARE(got[i].begin, next);
        QVERIFY(got[i].end > got[i].begin);
        QVERIFY(got[i].end - got[i].begin >= rows / bands); // heights differ by one row at most
        QVERIFY(got[i].end - got[i].begin <= rows / bands + 1);
        next = got[i].end;
    }
    QCOMPARE(next, rows);
}

void TestRowBands::bandsDependOnlyOnRowsAndCount()
{
    Seen free, refused;
    runRowBands(997, 6, 10, [&](int b, int begin, int end) { free.note(b, begin, end); });
    {
        RefuseThreadStarts refuse;
        runRowBands(997, 6, 10, [&](int b, int begin, int end) { refused.note(b, begin, end); });
    }
    const auto a = free.sorted(), b = refused.sorted();
    QCOMPARE(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        QCOMPARE(a[i].begin, b[i].begin);
        QCOMPARE(a[i].end, b[i].end);
    }
}

void TestRowBands::aFailingBandIsPassedOnAfterEveryBandEnded()
{
    std::atomic<int> ended{0};
    bool caught = false;
    try {
        runRowBands(800, 8, 1, [&](int b, int, int) {
            if (b == 5)
                throw std::runtime_error("band 5");
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            ++ended;
        });
    } catch (const std::runtime_error &e) {
        caught = QByteArray(e.what()) == "band 5";
        QCOMPARE(ended.load(), 7); // the others ran to their end before the failure came back
    }
    QVERIFY(caught);
}

void TestRowBands::lowestBandsFailureWins()
{
    try {
        runBands(4, [](int b) {
            if (b >= 2)
                throw std::runtime_error(std::to_string(b));
        });
        QFAIL("no failure passed on");
    } catch (const std::runtime_error &e) {
        QCOMPARE(QByteArray(e.what()), QByteArray("2"));
    }
}

void TestRowBands::refusedThreadsRunTheirBandsOnTheCaller()
{
    Seen seen;
    RefuseThreadStarts refuse;
    runRowBands(800, 8, 1, [&](int b, int begin, int end) { seen.note(b, begin, end); });
    QCOMPARE(RefuseThreadStarts::refusals(), 7);
    QCOMPARE(int(seen.bands.size()), 8);
    QCOMPARE(int(seen.threads.size()), 1);
    QVERIFY(*seen.threads.begin() == std::this_thread::get_id());
    // A band that fails on the caller's thread is passed on like any other.
    QVERIFY_EXCEPTION_THROWN(runBands(3,
                                      [](int b) {
                                          if (b == 2)
                                              throw std::runtime_error("last");
                                      }),
                             std::runtime_error);
}

void TestRowBands::refusedThreadsLeaveChunksToTheCaller()
{
    std::vector<int> rowsDone(500, 0);
    std::set<std::thread::id> threads;
    std::mutex lock;
    RefuseThreadStarts refuse;
    runRowChunks(500, 4, 7, [&](int worker, int begin, int end) {
        std::lock_guard<std::mutex> g(lock);
        QCOMPARE(worker, 0);
        threads.insert(std::this_thread::get_id());
        for (int r = begin; r < end; ++r)
            ++rowsDone[size_t(r)];
    });
    QVERIFY(RefuseThreadStarts::refusals() >= 1);
    QCOMPARE(int(threads.size()), 1);
    for (int n : rowsDone)
        QCOMPARE(n, 1);
}

void TestRowBands::chunkFailureIsPassedOn()
{
    std::atomic<int> chunks{0};
    QVERIFY_EXCEPTION_THROWN(runRowChunks(400, 4, 10,
                                          [&](int, int begin, int) {
                                              ++chunks;
                                              if (begin == 100)
                                                  throw std::bad_alloc();
                                          }),
                             std::bad_alloc);
    QVERIFY(chunks.load() <= 40);
}

void TestRowBands::eachRowBandTakesSizes()
{
    std::vector<int> rowsDone(300, 0);
    std::mutex lock;
    forEachRowBand(size_t(300), [&](size_t first, size_t end) {
        std::lock_guard<std::mutex> g(lock);
        for (size_t r = first; r < end; ++r)
            ++rowsDone[r];
    });
    for (int n : rowsDone)
        QCOMPARE(n, 1);
    bool called = false;
    forEachRowBand(size_t(0), [&](size_t, size_t) { called = true; });
    QVERIFY(!called);
}

namespace
{
// Threads that ran a band for the first time in their life.
std::atomic<int> g_newThreads{0};
void noteThread()
{
    thread_local bool seen = false;
    if (!seen) {
        seen = true;
        ++g_newThreads;
    }
}
} // namespace

void TestRowBands::bandsRunOnThreadsStartedOnce()
{
    // Starting threads for every call costs a stack, its unmapping and a
    // loader record each time: after the first calls, no band may need a
    // thread that has never run one.
    auto call = [] {
        runBands(8, [](int) {
            noteThread();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        });
    };
    // On a busy machine a pool thread may first get a band in a later call, so
    // what holds is that the calls together never ran on more threads than the
    // pool and the caller: threads started per call would pass that at once.
    for (int i = 0; i < 33; ++i) {
        call();
        QVERIFY2(g_newThreads.load() <= defaultThreadCount(),
                 qPrintable(QString::number(g_newThreads.load())));
    }
}

void TestRowBands::nestedCallsFromEveryBandEnd()
{
    // Each band splits its rows again, two levels deep, while every thread of
    // the pool is busy with an outer band: a caller that waited for bands
    // nobody had started would never return.
    constexpr int kOuter = 16, kMiddle = 6, kInner = 5;
    std::vector<std::atomic<int>> hits(kOuter * kMiddle * kInner);
    runBands(kOuter, [&](int a) {
        runBands(kMiddle, [&](int b) {
            runRowBands(kInner * 10, kInner, 10, [&](int c, int begin, int end) {
                hits[size_t((a * kMiddle + b) * kInner + c)] += end - begin == 10 ? 1 : 100;
            });
        });
    });
    for (const auto &h : hits)
        QCOMPARE(h.load(), 1);
}

void TestRowBands::manyCallersAtOnceEachGetTheirOwnBands()
{
    // Twelve threads split their own images at once, over and over: every
    // band of every call runs once, for its own caller.
    constexpr int kCallers = 12, kRounds = 40, kRows = 997;
    std::vector<std::vector<int>> rows(kCallers, std::vector<int>(kRows, 0));
    std::vector<std::thread> callers;
    std::atomic<int> wrongBand{0};
    for (int c = 0; c < kCallers; ++c)
        callers.emplace_back([&, c] {
            for (int r = 0; r < kRounds; ++r)
                runRowBands(kRows, 3 + (c + r) % 6, 8, [&](int band, int begin, int end) {
                    if (begin >= end || band < 0)
                        ++wrongBand;
                    for (int y = begin; y < end; ++y)
                        rows[size_t(c)][size_t(y)] += 1 + c; // bands of one call never overlap
                });
        });
    for (auto &t : callers)
        t.join();
    QCOMPARE(wrongBand.load(), 0);
    for (int c = 0; c < kCallers; ++c)
        for (int y = 0; y < kRows; ++y)
            QCOMPARE(rows[size_t(c)][size_t(y)], kRounds * (1 + c));
}

void TestRowBands::besideRunsTheJobOnceAndPassesOnItsFailure()
{
    std::atomic<int> runs{0};
    auto job = [&] { ++runs; };
    {
        Beside beside;
        beside.start(job);
        // The caller's own work, long enough for a pool thread to take the job
        // on a busy machine: it runs without the caller waiting for it.
        for (int i = 0; i < 1000 && runs.load() == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        QCOMPARE(runs.load(), 1);
        beside.wait();
        QCOMPARE(runs.load(), 1);
        beside.wait(); // nothing more to wait for
        QCOMPARE(runs.load(), 1);
        beside.start(job); // again, then left to the destructor
    }
    QCOMPARE(runs.load(), 2);
    Beside failing;
    auto fail = [] { throw std::runtime_error("beside"); };
    failing.start(fail);
    QVERIFY_EXCEPTION_THROWN(failing.wait(), std::runtime_error);
    failing.wait(); // the failure is passed on once
}

void TestRowBands::besideWithoutThreadsRunsInTheWait()
{
    std::thread::id ranOn;
    int runs = 0;
    auto job = [&] {
        ranOn = std::this_thread::get_id();
        ++runs;
    };
    RefuseThreadStarts refuse;
    Beside beside;
    beside.start(job);
    QCOMPARE(runs, 0);
    beside.wait();
    QCOMPARE(runs, 1);
    QVERIFY(ranOn == std::this_thread::get_id());
    QCOMPARE(RefuseThreadStarts::refusals(), 1);
}

QTEST_GUILESS_MAIN(TestRowBands)
#include "tst_rowbands.moc"
