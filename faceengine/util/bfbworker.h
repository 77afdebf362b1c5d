#pragma once
// The engine's worker facility: single-job workers and a pool of four threads
// fed from a queue. The steps that split work (per-face eye analysis, warp
// bands, the whole-image pass) hand each job rows or records of its own and
// wait for all of them; the caller's thread blocks until the work is done.
// Worker and pool objects, queue entries and job argument copies come from the
// engine's allocator, which must be safe to call from the worker threads.

#include <cstdint>
#include <thread>

#include "faceengine/sfbengine.h"

using BFBJobRoutine = void (*)(void *argument);

// How worker threads are started. The default one uses std::thread; a failure
// to start is answered with a code instead of an exception.
struct BFBThreadStarter {
    SFBResult (*start)(BFBThreadStarter *self, std::thread *thread, void (*body)(void *), void *arg);
};
BFBThreadStarter *BFB_DefaultThreadStarter();

// ---- Single-job worker ---------------------------------------------------------------
struct BFBWorker;

// 0; -4 for null arguments; -3 out of memory; the starter's code when the thread
// cannot start (nothing is left allocated or running).
SFBResult BFB_WorkerCreate(SFBAllocator *allocator, BFBWorker **out, BFBThreadStarter *starter = nullptr);
// Hands the worker its one job; -4 for a null worker or routine or while a job is pending.
SFBResult BFB_WorkerPost(BFBWorker *worker, BFBJobRoutine routine, void *argument);
// Returns once the posted job has finished (at once when none is pending).
void BFB_WorkerWait(BFBWorker *worker);
// Waits for a pending job, ends the thread and frees the worker.
void BFB_WorkerStop(BFBWorker *worker);

// ---- Pool of four threads ------------------------------------------------------------------
constexpr int BFB_POOL_THREADS = 4;
struct BFBWorkerPool;

// Creates the pool with its four threads (or `threads`, 1..4), which take no job
// until the pool is started. On a thread that cannot start, the threads already
// made are ended and joined, everything is freed and the starter's code is returned.
SFBResult BFB_PoolCreate(SFBAllocator *allocator, BFBWorkerPool **out, BFBThreadStarter *starter = nullptr,
                         int threads = BFB_POOL_THREADS);
// Queues a job with its own copy of the argument record (size bytes). -4 without a
// pool or routine, -3 when the entry or the copy cannot be allocated (nothing queued).
SFBResult BFB_QueueJobCopy(BFBWorkerPool *pool, BFBJobRoutine routine, const void *argument, uint32_t size);
void BFB_PoolStart(BFBWorkerPool *pool);
// Returns once the queue is empty and every thread is idle.
void BFB_PoolWait(BFBWorkerPool *pool);
// Ends the threads (jobs still queued are dropped), frees the queue and the pool.
void BFB_PoolDestroy(BFBWorkerPool *pool);
