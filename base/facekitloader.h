#ifndef LUMETTA_BASE_FACEKITLOADER_H
#define LUMETTA_BASE_FACEKITLOADER_H

// A plug-in that searches faces (the correction engine, the face-detection
// library) uses the face kit's detector rather than a second copy of it: the
// kit is loaded once from the folder the calling plug-in was loaded from.
// Header-only so the plug-ins may use it without linking anything.

#include <dlfcn.h>

#include <cstdio>
#include <string>

#include "base/facekitapi.h"
#include "base/libraryfile.h"

namespace lumetta::facekit
{

// The kit's detector entry, or null when the library is not beside the
// caller (logged once). anchor is any address inside the calling plug-in.
inline FKDetectorCreateFn detectorBeside(const void *anchor)
{
    static const FKDetectorCreateFn create = [anchor]() -> FKDetectorCreateFn {
        Dl_info info{};
        if (!dladdr(anchor, &info) || !info.dli_fname)
            return nullptr;
        std::string folder(info.dli_fname);
        const size_t slash = folder.rfind('/');
        folder = slash == std::string::npos ? std::string(".") : folder.substr(0, slash);
        const std::string path = folder + "/libfacekit.so";
        std::string reason;
        if (!lumetta::library::isIntactLibrary(path, &reason) && access(path.c_str(), F_OK) == 0) {
            // Never handed to the loader: a damaged file would kill the process.
            std::fprintf(stderr, "face kit %s not loaded, %s: no face search\n", path.c_str(),
                         reason.c_str());
            return nullptr;
        }
        // Kept loaded for the life of the process.
        void *kit = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!kit) {
            std::fprintf(stderr, "face kit not found beside %s: no face search\n", info.dli_fname);
            return nullptr;
        }
        return reinterpret_cast<FKDetectorCreateFn>(dlsym(kit, "FKDetectorCreate"));
    }();
    return create;
}

} // namespace lumetta::facekit

#endif
