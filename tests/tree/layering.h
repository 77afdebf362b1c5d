#pragma once

#include <string>
#include <vector>

// Reads the #include lines of the source tree and reports every edge that runs
// the wrong way. The application's layers, lowest first:
//   base, resources  <-  model  <-  platform, faceengine, tasks, metrics  <-  ui  <-  app
// A file may include its own layer and any layer below. A plug-in (plugins/<name>/)
// sees only base/ and its own folder; the application may include a plug-in's C
// interface header (plugins/<name>/<something>api.h) from the platform layer up,
// never its kernels. tests/, bench/ and tools/ may include anything.
//
// Only quoted includes that name a file of the tree are checked (from the root,
// or beside the including file); system and generated headers are skipped.
namespace Layering
{

struct Violation {
    std::string file;    // relative to the root, "model/params/x.h"
    std::string include; // as written, "platform/facade/y.h"
    std::string reason;

    std::string text() const;
};

// Every upward edge below `root`, in path order.
std::vector<Violation> upwardIncludes(const std::string &root);

// Whether `file` (relative to the root) may include `target` (relative to the
// root); the reason in `why` when it may not.
bool mayInclude(const std::string &file, const std::string &target, std::string *why = nullptr);

// Every plug-in CMakeLists.txt that links a library of the application (any
// lumetta_* target the same file does not define).
std::vector<Violation> pluginLinks(const std::string &root);

} // namespace Layering
