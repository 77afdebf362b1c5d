/*
 * Asks the loader which library holds this very function and names the data folder beside it, or
 * one in the working directory failing that.
 */
#include "plugins/facekit/kitfolder.h"

#include <dlfcn.h>

namespace facekit
{

std::string kitDataFolder()
{
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void *>(&kitDataFolder), &info) || !info.dli_fname)
        return "./facekit-data";
    const std::string path = info.dli_fname;
    const size_t slash = path.rfind('/');
    return (slash == std::string::npos ? std::string(".") : path.substr(0, slash)) + "/facekit-data";
}

} // namespace facekit
