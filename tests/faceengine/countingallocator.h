#pragma once
// An engine allocator for tests: counts allocate calls, tracks the blocks still
// held, can refuse the n-th allocate call, can fill each new block with a byte
// (so that bytes the engine reads before writing show up), and records when it
// is destroyed. Safe to use from the engine's worker threads.

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>

#include "faceengine/sfbengine.h"

class CountingAllocator
{
  public:
    CountingAllocator() { base.ops = &opsTable; }

    SFBAllocator *get() { return &base; }

    // Refuse the n-th allocate call from now on (1-based); 0 never refuses.
    void failAt(int n)
    {
        calls = 0;
        failCall = n;
    }
    // Fill every block handed out from now on with `byte`; -1 leaves them as malloc gives them.
    void fillNewBlocks(int byte) { fill = byte; }
    int allocateCalls() const { return calls; }
    int liveBlocks()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return int(blocks.size());
    }
    int destroyCalls() const { return destroyed; }
    // Live blocks at the moment destroy was called.
    int liveAtDestroy() const { return liveWhenDestroyed; }
    int foreignFrees() const { return foreign; }

  private:
    static CountingAllocator *self(SFBAllocator *a) { return reinterpret_cast<CountingAllocator *>(a); }

    static void destroyOp(SFBAllocator *a)
    {
        CountingAllocator *s = self(a);
        s->liveWhenDestroyed = s->liveBlocks();
        ++s->destroyed;
    }
    static void *allocateOp(SFBAllocator *a, uint32_t size)
    {
        CountingAllocator *s = self(a);
        const int n = ++s->calls;
        if (s->failCall != 0 && n == s->failCall)
            return nullptr;
        void *block = std::malloc(size ? size : 1);
        if (block && s->fill >= 0)
            std::memset(block, s->fill, size);
        std::lock_guard<std::mutex> lock(s->mutex);
        s->blocks.insert(block);
        return block;
    }
    static void freeOp(SFBAllocator *a, void *block)
    {
        if (!block)
            return;
        CountingAllocator *s = self(a);
        {
            std::lock_guard<std::mutex> lock(s->mutex);
            if (s->blocks.erase(block) == 0) {
                ++s->foreign; // never handed out by this allocator: do not touch it
                return;
            }
        }
        std::free(block);
    }

    static constexpr SFBAllocatorOps opsTable = {destroyOp, allocateOp, freeOp};

    SFBAllocator base; // first member: the engine sees this
    std::atomic<int> calls{0};
    std::atomic<int> failCall{0};
    std::atomic<int> fill{-1};
    std::atomic<int> destroyed{0};
    std::atomic<int> foreign{0};
    int liveWhenDestroyed = -1;
    std::mutex mutex;
    std::set<void *> blocks;
};
