#ifndef LUMETTA_BASE_LARGEBLOCK_H
#define LUMETTA_BASE_LARGEBLOCK_H

// Memory for pixels and other large working data. Fresh memory is faulted in
// on its first touch, one 4 KB page at a time, and on a virtual machine each
// such fault costs microseconds: a few megabytes of them cost an image step
// more than its arithmetic. Blocks from `hugeFrom` bytes on are therefore
// whole 2 MB pages, aligned and marked for the kernel's transparent huge
// pages, and cost one fault per 2 MB; smaller ones come from the heap. Every
// block is let go with freeLargeBlock (std::free), so a block may be freed by
// another library than the one that made it.
//
// Header-only so the plug-ins may use it without linking the application.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <type_traits>

#include <sys/mman.h>

namespace lumetta::px
{

constexpr std::size_t kHugePage = std::size_t(2) << 20;

// `bytes` bytes, not cleared; null when memory runs out.
inline void *allocateLargeBlock(std::size_t bytes, std::size_t hugeFrom = kHugePage)
{
    if (bytes < hugeFrom || bytes < 1)
        return std::malloc(bytes > 0 ? bytes : 1);
    if (bytes > SIZE_MAX - kHugePage)
        return nullptr;
    const std::size_t rounded = (bytes + kHugePage - 1) & ~(kHugePage - 1);
    void *p = std::aligned_alloc(kHugePage, rounded);
#ifdef MADV_HUGEPAGE
    if (p)
        madvise(p, rounded, MADV_HUGEPAGE);
#endif
    return p;
}

inline void freeLargeBlock(void *p)
{
    std::free(p);
}

// Working memory of many rows or values (a batch of converted rows, a list
// that may grow to megabytes) is whole huge pages from half a megabyte on.
constexpr std::size_t kWorkingHugeFrom = std::size_t(1) << 19;

// Owns a block of bytes taken by allocateLargeBlock.
struct LargeBlockDeleter {
    void operator()(std::uint8_t *p) const { freeLargeBlock(p); }
};
using LargeBytes = std::unique_ptr<std::uint8_t[], LargeBlockDeleter>;

inline LargeBytes largeBytes(std::size_t bytes)
{
    return LargeBytes(static_cast<std::uint8_t *>(allocateLargeBlock(bytes, kWorkingHugeFrom)));
}

// A standard allocator over large blocks, for a std::vector of plain values
// that may grow to megabytes.
template <typename T> struct LargeBlockAllocator {
    static_assert(std::is_trivially_destructible<T>::value, "plain values only");
    using value_type = T;

    LargeBlockAllocator() = default;
    template <typename U> LargeBlockAllocator(const LargeBlockAllocator<U> &) {}

    T *allocate(std::size_t n)
    {
        if (n > SIZE_MAX / sizeof(T))
            throw std::bad_alloc();
        void *p = allocateLargeBlock(n * sizeof(T), kWorkingHugeFrom);
        if (!p)
            throw std::bad_alloc();
        return static_cast<T *>(p);
    }
    void deallocate(T *p, std::size_t) { freeLargeBlock(p); }
};

template <typename T, typename U>
bool operator==(const LargeBlockAllocator<T> &, const LargeBlockAllocator<U> &)
{
    return true;
}
template <typename T, typename U>
bool operator!=(const LargeBlockAllocator<T> &, const LargeBlockAllocator<U> &)
{
    return false;
}

} // namespace lumetta::px

#endif // LUMETTA_BASE_LARGEBLOCK_H
