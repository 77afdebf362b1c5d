/*
 * Checks the worker and pool threads by comparing their output and their leftovers with known
 * values. Row jobs transform a generated image in place, and the result must equal a run made row
 * by row on the calling thread. A starter that counts running threads and refuses a chosen start,
 * together with a counting allocator, shows that failed creation, failed queueing and teardown
 * leave no thread or block behind. Jobs are queued before the pool starts, waited for before
 * results are read, and the pool is destroyed before blocks are counted.
 */
#include <QtTest>

#include <atomic>
#include <cstring>
#include <vector>

#include "countingallocator.h"
#include "faceengine/core/bfbcore.h"
#include "faceengine/util/bfbworker.h"

namespace
{

constexpr int rows = 1000;
constexpr int width = 257;

// A row job as the retouching steps have them: it writes its own row of the
// image and only reads the shared table.
struct RowJob {
    // Both pointers are borrowed: the vectors behind them must outlive each job that holds them.
    uint8_t *image;
    const uint8_t *table;
    int row;
    // The rows are half open, firstRow up to but not including endRow, so equal values mean no
    // work.
    int firstRow;
    int endRow;
};

// Each new byte depends on the old one, so a skipped row, or one run twice, generally shows in the
// comparison. Rows don't read each other, so their order doesn't matter. For r = 1, x = 2 the
// start byte is (259 * 31 + 7) mod 256 = 100, the index 7 + 6 + (100 ^ 1) = 114, and the byte
// written table[114] = 90.
void writeRows(void *argument)
{
    const RowJob *job = static_cast<const RowJob *>(argument);
    for (int r = job->firstRow; r < job->endRow; ++r) {
        uint8_t *out = job->image + size_t(r) * width;
        for (int x = 0; x < width; ++x)
            out[x] = job->table[(r * 7 + x * 3 + (out[x] ^ r)) & 255];
    }
}

std::vector<uint8_t> startImage()
{
    std::vector<uint8_t> img(size_t(rows) * width);
    for (size_t i = 0; i < img.size(); ++i)
        img[i] = uint8_t(i * 31 + 7);
    return img;
}

// The 256 entries match the & 255 in writeRows, which keeps each index in range.
std::vector<uint8_t> table()
{
    std::vector<uint8_t> t(256);
    for (int i = 0; i < 256; ++i)
        t[i] = uint8_t((i * i + 13) >> 3);
    return t;
}

std::vector<uint8_t> serialRun()
{
    std::vector<uint8_t> img = startImage();
    const std::vector<uint8_t> t = table();
    for (int r = 0; r < rows; ++r) {
        RowJob job = {img.data(), t.data(), r, r, r + 1};
        writeRows(&job);
    }
    return img;
}

// Starts threads through std::thread but refuses the n-th start, and counts the
// threads that are running.
struct CountingStarter {
    // Must stay the first member: start() casts the BFBThreadStarter pointer it is given back to
    // the whole CountingStarter.
    BFBThreadStarter base = {start};
    // Calls count from 1, so the default 0 refuses none.
    int failAt = 0;
    std::atomic<int> calls{0};
    std::atomic<int> running{0};

    struct Launch {
        CountingStarter *owner;
        void (*body)(void *);
        void *arg;
    };

    // Lowers the count only after the body has returned, so once the threads are joined it reads
    // 0. The starter must outlive them.
    static void run(Launch launch)
    {
        launch.body(launch.arg);
        --launch.owner->running;
    }

    static SFBResult start(BFBThreadStarter *self, std::thread *thread, void (*body)(void *), void *arg)
    {
        auto *s = reinterpret_cast<CountingStarter *>(self);
        if (++s->calls == s->failAt)
            return SFB_ERROR;
        // Raised before the thread exists, so a body that ends at once can't take the count below
        // zero, and the creator sees the full count as soon as the starts return.
        ++s->running;
        *thread = std::thread(run, Launch{s, body, arg});
        return SFB_OK;
    }
};

// The argument points to a pointer to the counter. Copying the argument therefore copies just that
// pointer, and all jobs still add to the one counter.
void countJob(void *argument)
{
    ++*static_cast<std::atomic<int> *>(*static_cast<void **>(argument));
}

} // namespace

class TestFaceWorker : public QObject
{
    Q_OBJECT

  private slots:
    void poolRunsAThousandRowJobsLikeASerialRun();
    void fourSingleJobWorkersMatchTheSerialRun();
    void workerTakesOneJobAtATime();
    void poolThreadThatCannotStartLeavesNothingRunning_data();
    void poolThreadThatCannotStartLeavesNothingRunning();
    void workerThreadThatCannotStartLeavesNothing();
    void queueingFailsCleanly_data();
    void queueingFailsCleanly();
    void unstartedPoolDropsItsQueue();
    void enginesOnSeveralThreadsShareTheDefaultAllocator();
};

void TestFaceWorker::poolRunsAThousandRowJobsLikeASerialRun()
{
    const std::vector<uint8_t> expected = serialRun();
    std::vector<uint8_t> img = startImage();
    const std::vector<uint8_t> t = table();

    CountingAllocator alloc;
    BFBWorkerPool *pool = nullptr;
    QCOMPARE(BFB_PoolCreate(alloc.get(), &pool), SFB_OK);
    // One argument record reused for every job: each queue entry keeps its own copy.
    RowJob job = {img.data(), t.data(), 0, 0, 0};
    for (int r = 0; r < rows; ++r) {
        job.row = job.firstRow = r;
        job.endRow = r + 1;
        QCOMPARE(BFB_QueueJobCopy(pool, writeRows, &job, sizeof job), SFB_OK);
    }
    // A job still reading this record instead of its copy would now find the empty range 0 to 0
    // and leave its row unchanged, failing the comparison.
    std::memset(&job, 0, sizeof job);
    BFB_PoolStart(pool);
    BFB_PoolWait(pool);
    QVERIFY(img == expected);
    BFB_PoolDestroy(pool);
    QCOMPARE(alloc.liveBlocks(), 0);
    QCOMPARE(alloc.foreignFrees(), 0);
}

void TestFaceWorker::fourSingleJobWorkersMatchTheSerialRun()
{
    const std::vector<uint8_t> expected = serialRun();
    std::vector<uint8_t> img = startImage();
    const std::vector<uint8_t> t = table();
    CountingAllocator alloc;
    BFBWorker *workers[4] = {};
    RowJob jobs[4];
    for (int k = 0; k < 4; ++k) {
        QCOMPARE(BFB_WorkerCreate(alloc.get(), &workers[k]), SFB_OK);
        // Four adjoining ranges without overlap: 0-250, 250-500, 500-750 and 750-1000. The post
        // takes an address and no size, so jobs must live until the waits below are done.
        jobs[k] = {img.data(), t.data(), 0, k * rows / 4, (k + 1) * rows / 4};
        QCOMPARE(BFB_WorkerPost(workers[k], writeRows, &jobs[k]), SFB_OK);
    }
    for (BFBWorker *w : workers)
        BFB_WorkerWait(w);
    QVERIFY(img == expected);
    for (BFBWorker *w : workers)
        BFB_WorkerStop(w);
    QCOMPARE(alloc.liveBlocks(), 0);
}

void TestFaceWorker::workerTakesOneJobAtATime()
{
    CountingAllocator alloc;
    BFBWorker *w = nullptr;
    QCOMPARE(BFB_WorkerCreate(alloc.get(), &w), SFB_OK);
    std::atomic<int> counter{0};
    void *arg = &counter;
    for (int i = 0; i < 50; ++i) {
        QCOMPARE(BFB_WorkerPost(w, countJob, &arg), SFB_OK);
        // Waiting after each post keeps at most one job outstanding on the worker.
        BFB_WorkerWait(w);
    }
    QCOMPARE(counter.load(), 50);
    QCOMPARE(BFB_WorkerPost(w, nullptr, &arg), SFB_INVALID_ARGUMENT);
    QCOMPARE(BFB_WorkerPost(nullptr, countJob, &arg), SFB_INVALID_ARGUMENT);
    BFB_WorkerWait(w); // nothing pending: returns at once
    BFB_WorkerStop(w);
    QCOMPARE(alloc.liveBlocks(), 0);
}

void TestFaceWorker::poolThreadThatCannotStartLeavesNothingRunning_data()
{
    QTest::addColumn<int>("failAt");
    for (int n = 1; n <= BFB_POOL_THREADS; ++n)
        QTest::addRow("thread %d", n) << n;
}

void TestFaceWorker::poolThreadThatCannotStartLeavesNothingRunning()
{
    QFETCH(int, failAt);
    CountingAllocator alloc;
    CountingStarter starter;
    starter.failAt = failAt;
    // A non-null start value, so the null check below proves that the failed creation cleared the
    // pointer.
    BFBWorkerPool *pool = reinterpret_cast<BFBWorkerPool *>(1);
    QCOMPARE(BFB_PoolCreate(alloc.get(), &pool, &starter.base), SFB_ERROR);
    QVERIFY(!pool);
    // Creation stops at the first refused start; no later thread is tried.
    QCOMPARE(starter.calls.load(), failAt);
    QCOMPARE(starter.running.load(), 0); // the threads already started were ended and joined
    QCOMPARE(alloc.liveBlocks(), 0);

    // The same starter without a failure gives a working pool.
    CountingStarter fine;
    QCOMPARE(BFB_PoolCreate(alloc.get(), &pool, &fine.base), SFB_OK);
    QCOMPARE(fine.running.load(), BFB_POOL_THREADS);
    BFB_PoolDestroy(pool);
    QCOMPARE(fine.running.load(), 0);
    QCOMPARE(alloc.liveBlocks(), 0);
}

void TestFaceWorker::workerThreadThatCannotStartLeavesNothing()
{
    CountingAllocator alloc;
    CountingStarter starter;
    starter.failAt = 1;
    BFBWorker *w = reinterpret_cast<BFBWorker *>(1);
    QCOMPARE(BFB_WorkerCreate(alloc.get(), &w, &starter.base), SFB_ERROR);
    QVERIFY(!w);
    QCOMPARE(starter.running.load(), 0);
    QCOMPARE(alloc.liveBlocks(), 0);
    alloc.failAt(1);
    QCOMPARE(BFB_WorkerCreate(alloc.get(), &w), SFB_OUT_OF_MEMORY);
    QCOMPARE(BFB_PoolCreate(alloc.get(), nullptr), SFB_INVALID_ARGUMENT);
}

void TestFaceWorker::queueingFailsCleanly_data()
{
    QTest::addColumn<int>("failAt");
    QTest::newRow("queue entry") << 1;
    // Here the queue entry is already allocated when the copy fails, so it has to be released
    // again; the final block count shows whether it was.
    QTest::newRow("argument copy") << 2;
}

void TestFaceWorker::queueingFailsCleanly()
{
    QFETCH(int, failAt);
    CountingAllocator alloc;
    BFBWorkerPool *pool = nullptr;
    QCOMPARE(BFB_PoolCreate(alloc.get(), &pool), SFB_OK);
    std::atomic<int> counter{0};
    void *arg = &counter;
    alloc.failAt(failAt);
    QCOMPARE(BFB_QueueJobCopy(pool, countJob, &arg, sizeof arg), SFB_OUT_OF_MEMORY);
    alloc.failAt(0);
    QCOMPARE(BFB_QueueJobCopy(pool, countJob, &arg, sizeof arg), SFB_OK);
    QCOMPARE(BFB_QueueJobCopy(nullptr, countJob, &arg, sizeof arg), SFB_INVALID_ARGUMENT);
    QCOMPARE(BFB_QueueJobCopy(pool, nullptr, &arg, sizeof arg), SFB_INVALID_ARGUMENT);
    BFB_PoolStart(pool);
    BFB_PoolWait(pool);
    QCOMPARE(counter.load(), 1); // only the job that was queued ran
    BFB_PoolDestroy(pool);
    QCOMPARE(alloc.liveBlocks(), 0);
}

void TestFaceWorker::unstartedPoolDropsItsQueue()
{
    CountingAllocator alloc;
    BFBWorkerPool *pool = nullptr;
    QCOMPARE(BFB_PoolCreate(alloc.get(), &pool), SFB_OK);
    std::atomic<int> counter{0};
    void *arg = &counter;
    for (int i = 0; i < 10; ++i)
        QCOMPARE(BFB_QueueJobCopy(pool, countJob, &arg, sizeof arg), SFB_OK);
    BFB_PoolWait(pool); // not started: returns without running anything
    BFB_PoolDestroy(pool);
    // Read after the destroy, so it also shows that destroying the pool discards the ten jobs
    // rather than running them.
    QCOMPARE(counter.load(), 0);
    QCOMPARE(alloc.liveBlocks(), 0);
}

void TestFaceWorker::enginesOnSeveralThreadsShareTheDefaultAllocator()
{
    // One engine per open photo, created and used on different threads at once:
    // nothing shared between engines may be written.
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        // t is captured by value because the loop goes on changing it while the threads run.
        threads.emplace_back([&failures, t] {
            for (int i = 0; i < 50; ++i) {
                SFBEngine *e = nullptr;
                if (SFB_Create(&e) != SFB_OK) {
                    // Failures are counted because a QCOMPARE in here would return from the lambda
                    // only.
                    ++failures;
                    continue;
                }
                BFBParams p = BFB_DefaultParamsRecord();
                // Levels 1 to 6 and angles 0 to 50 differ by thread, so a value written by another
                // thread's engine would show in the checks.
                p.smoothing = {16, uint8_t(t + 1), {}, 1, 2};
                if (e->core->ops->setParams(e->core, &p) != SFB_OK || e->core->smoothingLevel != t + 1)
                    ++failures;
                if (e->ops->setRotationAngle(e, t * 10) != SFB_OK || e->angle != t * 10)
                    ++failures;
                e->ops->destroy(e);
            }
        });
    }
    // Joining comes before the count is read, and a std::thread destroyed while joinable would end
    // the program.
    for (std::thread &th : threads)
        th.join();
    QCOMPARE(failures.load(), 0);
}

QTEST_APPLESS_MAIN(TestFaceWorker)
#include "tst_faceworker.moc"
