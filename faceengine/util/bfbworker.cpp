/*
 * Runs jobs on background threads in two forms: a worker that holds one job at a time, and a pool
 * whose threads drain a shared first-in, first-out queue. Each object keeps its state under one
 * mutex, with one condition variable to wake its threads and another to tell a waiting caller that
 * work has ended. Routines run with the mutex released, so other threads can use the object
 * meanwhile. Both objects live in allocator memory and are freed only after their threads have
 * been joined.
 */
#include "faceengine/util/bfbworker.h"

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>
#include <system_error>

namespace
{

SFBResult startStdThread(BFBThreadStarter *, std::thread *thread, void (*body)(void *), void *arg)
{
    try {
        *thread = std::thread(body, arg);
    } catch (const std::system_error &) {
        return SFB_ERROR;
    } catch (const std::bad_alloc &) {
        return SFB_OUT_OF_MEMORY;
    }
    return SFB_OK;
}

BFBThreadStarter defaultStarter = {startStdThread};

// Constructs T in the raw block, since the mutexes and condition variables inside need their
// constructors run; null when the allocator has no memory.
template <typename T> T *allocateObject(SFBAllocator *a)
{
    void *block = a->ops->allocate(a, uint32_t(sizeof(T)));
    return block ? new (block) T() : nullptr;
}

// Threads held by the object must be joined first: destroying a joinable std::thread ends the
// program.
template <typename T> void freeObject(SFBAllocator *a, T *object)
{
    object->~T();
    a->ops->free(a, object);
}

} // namespace

BFBThreadStarter *BFB_DefaultThreadStarter()
{
    return &defaultStarter;
}

// ---- Single-job worker -------------------------------------------------------------------

struct BFBWorker {
    SFBAllocator *allocator = nullptr;
    std::thread thread;
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable done;
    BFBJobRoutine routine = nullptr;
    void *argument = nullptr;
    // Covers a job both waiting and running, as it is cleared only after the routine returns.
    bool pending = false;
    bool stopping = false;
};

static void workerLoop(void *self)
{
    auto *w = static_cast<BFBWorker *>(self);
    std::unique_lock<std::mutex> lock(w->mutex);
    for (;;) {
        // The predicate catches a job posted before this thread first waits, as well as spurious
        // wakeups.
        w->wake.wait(lock, [w] { return w->pending || w->stopping; });
        // Tested before stopping, so a job already accepted is run before the thread ends.
        if (w->pending) {
            const BFBJobRoutine routine = w->routine;
            void *argument = w->argument;
            lock.unlock();
            routine(argument);
            lock.lock();
            w->pending = false;
            w->done.notify_all();
            continue;
        }
        return;
    }
}

SFBResult BFB_WorkerCreate(SFBAllocator *allocator, BFBWorker **out, BFBThreadStarter *starter)
{
    if (!allocator || !out)
        return SFB_INVALID_ARGUMENT;
    *out = nullptr;
    if (!starter)
        starter = BFB_DefaultThreadStarter();
    BFBWorker *w = allocateObject<BFBWorker>(allocator);
    if (!w)
        return SFB_OUT_OF_MEMORY;
    w->allocator = allocator;
    // The thread may enter workerLoop before this call returns, so the worker must be complete by
    // now.
    const SFBResult r = starter->start(starter, &w->thread, workerLoop, w);
    if (r != SFB_OK) {
        freeObject(allocator, w);
        return r;
    }
    *out = w;
    return SFB_OK;
}

SFBResult BFB_WorkerPost(BFBWorker *worker, BFBJobRoutine routine, void *argument)
{
    if (!worker || !routine)
        return SFB_INVALID_ARGUMENT;
    std::lock_guard<std::mutex> lock(worker->mutex);
    // A second job is refused, not queued, even while the first is running; call BFB_WorkerWait
    // between posts.
    if (worker->pending || worker->stopping)
        return SFB_INVALID_ARGUMENT;
    worker->routine = routine;
    worker->argument = argument;
    worker->pending = true;
    worker->wake.notify_one();
    return SFB_OK;
}

void BFB_WorkerWait(BFBWorker *worker)
{
    if (!worker)
        return;
    std::unique_lock<std::mutex> lock(worker->mutex);
    worker->done.wait(lock, [worker] { return !worker->pending; });
}

void BFB_WorkerStop(BFBWorker *worker)
{
    if (!worker)
        return;
    // Returns at once if no job is pending, so an unused worker can be stopped too.
    BFB_WorkerWait(worker);
    {
        std::lock_guard<std::mutex> lock(worker->mutex);
        worker->stopping = true;
        worker->wake.notify_one();
    }
    if (worker->thread.joinable())
        worker->thread.join();
    freeObject(worker->allocator, worker);
}

// ---- Pool ------------------------------------------------------------------------------------

namespace
{

struct QueueEntry {
    QueueEntry *next;
    BFBJobRoutine routine;
    void *argument; // the job's private copy
};

} // namespace

struct BFBWorkerPool {
    SFBAllocator *allocator = nullptr;
    std::thread threads[BFB_POOL_THREADS];
    int threadCount = 0;
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable idle;
    // head and tail are both null when the queue is empty; jobs are taken at head and added at
    // tail.
    QueueEntry *head = nullptr;
    QueueEntry *tail = nullptr;
    // Jobs taken off the queue but not yet finished. Work is complete only when this is 0 and head
    // is null.
    int busy = 0;
    bool started = false;
    bool stopping = false;
};

static void releaseEntry(SFBAllocator *a, QueueEntry *e)
{
    a->ops->free(a, e->argument);
    a->ops->free(a, e);
}

static void poolLoop(void *self)
{
    auto *p = static_cast<BFBWorkerPool *>(self);
    std::unique_lock<std::mutex> lock(p->mutex);
    for (;;) {
        p->wake.wait(lock, [p] { return p->stopping || (p->started && p->head); });
        // Tested before the queue, so stopping leaves the remaining entries for BFB_PoolDestroy to
        // free.
        if (p->stopping)
            return;
        QueueEntry *e = p->head;
        p->head = e->next;
        if (!p->head)
            p->tail = nullptr;
        // Raised under the same lock that removed the entry; otherwise BFB_PoolWait could see an
        // empty queue and no busy thread while this job had yet to run.
        ++p->busy;
        lock.unlock();
        e->routine(e->argument);
        // Freed before busy drops, so once BFB_PoolWait returns the finished jobs' copies are
        // already back with the allocator.
        releaseEntry(p->allocator, e);
        lock.lock();
        --p->busy;
        if (p->busy == 0 && !p->head)
            p->idle.notify_all();
    }
}

// A thread in the middle of a job finishes it before it sees the flag, so the joins can take as
// long as the longest running job.
static void stopThreads(BFBWorkerPool *p)
{
    {
        std::lock_guard<std::mutex> lock(p->mutex);
        p->stopping = true;
        p->wake.notify_all();
    }
    for (int i = 0; i < p->threadCount; ++i)
        if (p->threads[i].joinable())
            p->threads[i].join();
    p->threadCount = 0;
}

SFBResult BFB_PoolCreate(SFBAllocator *allocator, BFBWorkerPool **out, BFBThreadStarter *starter, int threads)
{
    if (!allocator || !out)
        return SFB_INVALID_ARGUMENT;
    *out = nullptr;
    if (!starter)
        starter = BFB_DefaultThreadStarter();
    BFBWorkerPool *p = allocateObject<BFBWorkerPool>(allocator);
    if (!p)
        return SFB_OUT_OF_MEMORY;
    p->allocator = allocator;
    // A count outside 1..4 becomes 4, so 0 and 9 both give the full pool.
    threads = threads < 1 || threads > BFB_POOL_THREADS ? BFB_POOL_THREADS : threads;
    for (int i = 0; i < threads; ++i) {
        const SFBResult r = starter->start(starter, &p->threads[i], poolLoop, p);
        if (r != SFB_OK) {
            // threadCount holds only the threads that did start: if the third fails, i is 2 and
            // threads 0 and 1 are joined.
            stopThreads(p);
            freeObject(allocator, p);
            return r;
        }
        p->threadCount = i + 1;
    }
    *out = p;
    return SFB_OK;
}

SFBResult BFB_QueueJobCopy(BFBWorkerPool *pool, BFBJobRoutine routine, const void *argument, uint32_t size)
{
    if (!pool || !routine || (size > 0 && !argument))
        return SFB_INVALID_ARGUMENT;
    SFBAllocator *a = pool->allocator;
    // Entry and copy are made before the lock is taken, so a failed allocation leaves the queue
    // untouched and the threads are not held up by the copying.
    auto *e = static_cast<QueueEntry *>(a->ops->allocate(a, uint32_t(sizeof(QueueEntry))));
    if (!e)
        return SFB_OUT_OF_MEMORY;
    e->next = nullptr;
    e->routine = routine;
    e->argument = nullptr;
    if (size > 0) {
        e->argument = a->ops->allocate(a, size);
        if (!e->argument) {
            a->ops->free(a, e);
            return SFB_OUT_OF_MEMORY;
        }
        std::memcpy(e->argument, argument, size);
    }
    std::lock_guard<std::mutex> lock(pool->mutex);
    if (pool->tail)
        pool->tail->next = e;
    else
        pool->head = e;
    pool->tail = e;
    // Before the start no thread would pass its wait condition; BFB_PoolStart wakes them all for
    // the jobs queued until then.
    if (pool->started)
        pool->wake.notify_one();
    return SFB_OK;
}

void BFB_PoolStart(BFBWorkerPool *pool)
{
    if (!pool)
        return;
    std::lock_guard<std::mutex> lock(pool->mutex);
    pool->started = true;
    pool->wake.notify_all();
}

void BFB_PoolWait(BFBWorkerPool *pool)
{
    if (!pool)
        return;
    std::unique_lock<std::mutex> lock(pool->mutex);
    if (!pool->started)
        return; // nothing would ever run
    pool->idle.wait(lock, [pool] { return pool->busy == 0 && !pool->head; });
}

void BFB_PoolDestroy(BFBWorkerPool *pool)
{
    if (!pool)
        return;
    stopThreads(pool);
    // No lock is needed, as the threads that shared the queue have been joined.
    for (QueueEntry *e = pool->head; e;) {
        QueueEntry *next = e->next;
        releaseEntry(pool->allocator, e);
        e = next;
    }
    pool->head = pool->tail = nullptr;
    freeObject(pool->allocator, pool);
}
