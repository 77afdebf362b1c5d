#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>

#include "base/libraryfile.h"
#include "plugins/facekit/kitfolder.h"
#include "plugins/facekit/searchkernels.h"

namespace facekit
{

bool processorHasAvx2()
{
#if defined(__x86_64__) || defined(__i386__)
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

const SearchKernels *avx2KernelsFrom(const std::string &path, std::string *reason)
{
    // A damaged file is never handed to the loader: it would kill the process.
    if (!lumetta::library::isIntactLibrary(path, reason))
        return nullptr;
    // Kept loaded for the life of the process.
    void *library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char *why = dlerror();
        *reason = why ? why : "it cannot be loaded";
        return nullptr;
    }
    using Entry = const SearchKernels *(*)();
    const auto entry = reinterpret_cast<Entry>(dlsym(library, "facekitAvx2Kernels"));
    if (!entry) {
        *reason = "it has no kernels";
        return nullptr;
    }
    return entry();
}

const SearchKernels &searchKernels()
{
    static const SearchKernels *const chosen = []() -> const SearchKernels * {
        const std::string path = kitDataFolder() + "/libfacekit-avx2.so";
        // A processor without AVX2, or a build without the library, searches
        // as it always did; only a library there that cannot be used is worth a word.
        if (!processorHasAvx2() || access(path.c_str(), F_OK) != 0)
            return &portableKernels();
        std::string reason;
        if (const SearchKernels *fast = avx2KernelsFrom(path, &reason))
            return fast;
        std::fprintf(stderr, "facekit: %s not used (%s); faces are searched more slowly\n", path.c_str(),
                     reason.c_str());
        return &portableKernels();
    }();
    return *chosen;
}

} // namespace facekit
