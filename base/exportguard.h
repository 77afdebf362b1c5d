#ifndef LUMETTA_BASE_EXPORTGUARD_H
#define LUMETTA_BASE_EXPORTGUARD_H

// No exception may cross a C boundary: the caller of a plug-in's exported
// function may not be C++, and one that escapes ends the program. Every
// exported function runs its work through guardExport, which turns any
// exception into the function's failure result.
//
// Header-only so the plug-ins may use it without linking anything.

#include <atomic>
#include <stdexcept>
#include <type_traits>

namespace lumetta::px
{

// Test seam: while an instance lives, every kernelFaultPoint() throws, as a
// kernel would that runs out of memory or meets a fault of its own. Guarded
// exports pass through one on entry, and the kernels on their way in, so a
// test can show that every export returns its failure result instead of
// letting the exception through. skip lets the first passes through, to reach
// a point deeper in. Process-wide; only one instance should live at a time.
class KernelFault
{
  public:
    explicit KernelFault(int skip = 0)
    {
        s_skip.store(skip);
        s_thrown.store(0);
        s_armed.store(true);
    }
    ~KernelFault() { s_armed.store(false); }
    KernelFault(const KernelFault &) = delete;
    KernelFault &operator=(const KernelFault &) = delete;

    // Exceptions thrown since this instance was made.
    static int thrown() { return s_thrown.load(); }

    static void point()
    {
        if (!s_armed.load(std::memory_order_relaxed))
            return;
        if (s_skip.fetch_sub(1) > 0)
            return;
        s_thrown.fetch_add(1);
        throw std::runtime_error("fault injected by a test");
    }

  private:
    static inline std::atomic<bool> s_armed{false};
    static inline std::atomic<int> s_skip{0};
    static inline std::atomic<int> s_thrown{0};
};

// A place where a kernel may fail; see KernelFault.
inline void kernelFaultPoint()
{
    KernelFault::point();
}

// Returns body(), or failure when it throws anything.
template <typename Result, typename Body> Result guardExport(Result failure, Body &&body) noexcept
{
    try {
        kernelFaultPoint();
        return body();
    } catch (...) {
        return failure;
    }
}

// For exports without a result: runs body() and swallows whatever it throws.
template <typename Body> void guardExport(Body &&body) noexcept
{
    try {
        kernelFaultPoint();
        body();
    } catch (...) {
    }
}

} // namespace lumetta::px

// The application looks every export up by name and calls it through the
// function type its header declares, name##Fn: a call through any other type
// is undefined (and stops a run under the function sanitizer). Placed after an
// export's definition, this fails the build when that type is not its own.
#define LUMETTA_EXPORT_CALLED_AS_DECLARED(name)                                                              \
    static_assert(std::is_same<decltype(&name), name##Fn>::value, #name " is called through " #name "Fn")

#endif
