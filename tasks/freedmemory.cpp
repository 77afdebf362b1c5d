/*
 * Caps glibc's arenas and trims its heap on request, counting the requests on every platform.
 */
#include "tasks/freedmemory.h"

#include <cstdlib> // defines __GLIBC__ on glibc

#include <algorithm>
#include <atomic>
#include <thread>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void FreedMemory::keepFewArenas()
{
#if defined(__GLIBC__)
    // hardware_concurrency() may return 0 when the core count is unknown, hence the minimum.
    mallopt(M_ARENA_MAX, int(std::max(2u, std::thread::hardware_concurrency())));
#endif
}

namespace
{
std::atomic<int> g_givenBack{0};
} // namespace

void FreedMemory::giveBack()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
    ++g_givenBack;
}

int FreedMemory::givenBackCount()
{
    return g_givenBack.load();
}
