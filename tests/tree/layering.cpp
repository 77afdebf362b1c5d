/*
 * Finds dependencies that break the layer rules, in two separate scans of the source tree.
 * upwardIncludes() gathers source files, resolves each quoted include to a path relative to the
 * root and lets mayInclude() judge the pair by top folder and rank. pluginLinks() reads the
 * plug-ins' CMake files as text and looks for target names that the same file does not define.
 * Both return Violation records in sorted path order, and an empty vector means nothing was found.
 */
#include "tests/tree/layering.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>

namespace fs = std::filesystem;

namespace Layering
{

namespace
{

// The rank of each application layer; a file may include ranks up to its own.
const std::map<std::string, int> kRanks = {
    {"base", 0},  {"resources", 0}, {"model", 1}, {"platform", 2}, {"faceengine", 2},
    {"tasks", 2}, {"metrics", 2},   {"ui", 3},    {"app", 4},
};
const int kPluginApiRank = 2; // the platform layer drives the plug-ins
// As the including side these folders may use anything; as a target they are refused to layers and
// plug-ins alike.
const std::set<std::string> kFree = {"tests", "bench", "tools"};

// "model/params/x.h" gives "model". A path without a slash gives an empty string, which
// mayInclude() lets include anything.
std::string topFolder(const std::string &path)
{
    const size_t slash = path.find('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// "plugins/noise/x.h" -> "plugins/noise"
std::string pluginFolder(const std::string &path)
{
    // Both slashes are needed: "plugins/x.h" lies in no plug-in's folder and gives an empty
    // string.
    const size_t first = path.find('/');
    const size_t second = first == std::string::npos ? first : path.find('/', first + 1);
    return second == std::string::npos ? std::string() : path.substr(0, second);
}

// Accepts "plugins/noise/noiseapi.h" but not "plugins/noise/src/noiseapi.h", since no slash may
// follow the plug-in's folder. At least one character must stand before "api.h".
bool isPluginApiHeader(const std::string &target)
{
    const std::string name = fs::path(target).filename().string();
    return name.size() > 5 && name.compare(name.size() - 5, 5, "api.h") == 0 &&
           target.find('/', pluginFolder(target).size() + 1) == std::string::npos;
}

// The comparison is case-sensitive, and files with other extensions are not scanned for includes.
bool isSource(const fs::path &p)
{
    static const std::set<std::string> kExtensions = {".h", ".hpp", ".c", ".cc", ".cpp"};
    return kExtensions.count(p.extension().string()) > 0;
}

// Lists the layers of one rank in the map's alphabetical order: rank 2 gives "faceengine, metrics,
// platform, tasks".
std::string rankText(int rank)
{
    std::string out;
    for (const auto &[name, r] : kRanks)
        if (r == rank)
            out += (out.empty() ? "" : ", ") + name;
    return out;
}

// Works on single lines without evaluating preprocessor conditions, so an include in an inactive
// #if branch counts too. Includes in angle brackets and those behind // do not match. A file that
// cannot be opened gives an empty list.
std::vector<std::string> quotedIncludes(const fs::path &file)
{
    static const std::regex kInclude(R"(^\s*#\s*include\s*"([^"]+)\")");
    std::vector<std::string> out;
    std::ifstream in(file);
    std::string line;
    std::smatch m;
    while (std::getline(in, line))
        if (std::regex_search(line, m, kInclude))
            out.push_back(m[1]);
    return out;
}

} // namespace

std::string Violation::text() const
{
    return file + ": #include \"" + include + "\": " + reason;
}

// The order of the checks matters, because a target folder without a rank is accepted near the
// end. The text in why is written only on refusal and is otherwise left as it was.
bool mayInclude(const std::string &file, const std::string &target, std::string *why)
{
    const std::string from = topFolder(file);
    const std::string to = topFolder(target);
    auto refuse = [why](const std::string &reason) {
        if (why)
            *why = reason;
        return false;
    };
    if (kFree.count(from) || from.empty())
        return true;
    if (from == "plugins") {
        if (to == "base" || pluginFolder(target) == pluginFolder(file))
            return true;
        return refuse("a plug-in sees only base/ and its own folder");
    }
    const auto fromRank = kRanks.find(from);
    if (fromRank == kRanks.end())
        return true; // a folder outside the layers (documentation, scripts)
    // "plugins" has no entry in kRanks, so it must be handled before the rank lookup, which would
    // let it through. The same holds for the kFree folders below.
    if (to == "plugins") {
        if (!isPluginApiHeader(target))
            return refuse("only a plug-in's C interface header may be included, never its kernels");
        if (fromRank->second < kPluginApiRank)
            return refuse("plug-in interfaces are for the platform layer and above");
        return true;
    }
    if (kFree.count(to))
        return refuse("application code does not include tests, benchmarks or tools");
    const auto toRank = kRanks.find(to);
    if (toRank == kRanks.end())
        return true;
    // Equal ranks pass, so tasks (2) may include platform (2), while model (1) including ui (3) is
    // refused.
    if (toRank->second > fromRank->second)
        return refuse("upward edge: " + from + " (" + rankText(fromRank->second) + ") may not include " + to +
                      " (" + rankText(toRank->second) + ")");
    return true;
}

std::vector<Violation> upwardIncludes(const std::string &root)
{
    const fs::path base(root);
    std::vector<fs::path> files;
    // Only ranked folders, and plugins below, are walked. The is_directory() test lets a tree lack
    // some of them, as the iterator would throw on a missing folder.
    for (const auto &[folder, rank] : kRanks)
        if (fs::is_directory(base / folder))
            for (const auto &e : fs::recursive_directory_iterator(base / folder))
                if (e.is_regular_file() && isSource(e.path()))
                    files.push_back(e.path());
    if (fs::is_directory(base / "plugins"))
        for (const auto &e : fs::recursive_directory_iterator(base / "plugins"))
            if (e.is_regular_file() && isSource(e.path()))
                files.push_back(e.path());
    // Directory iteration has no defined order; sorting makes the report repeatable.
    std::sort(files.begin(), files.end());

    std::vector<Violation> out;
    for (const fs::path &path : files) {
        // generic_string() gives forward slashes on every platform, which topFolder() and
        // pluginFolder() depend on.
        const std::string file = path.lexically_relative(base).generic_string();
        for (const std::string &include : quotedIncludes(path)) {
            // From the root first (the project's form), then beside the file.
            std::string target;
            // Normalising resolves dot segments, so "ui/../app/x.h" is judged as app and not as
            // ui.
            if (fs::is_regular_file(base / include))
                target = fs::path(include).lexically_normal().generic_string();
            else if (fs::is_regular_file(path.parent_path() / include))
                target = (path.parent_path() / include)
                             .lexically_normal()
                             .lexically_relative(base)
                             .generic_string();
            else
                continue; // a system or generated header
            std::string why;
            if (!mayInclude(file, target, &why))
                out.push_back({file, include, why});
        }
    }
    return out;
}

std::vector<Violation> pluginLinks(const std::string &root)
{
    static const std::regex kTarget(R"(\blumetta_\w+)");
    // Captures the first argument of a call that creates a target, which is the name the file
    // defines.
    static const std::regex kDefined(
        R"((?:add_library|add_executable|add_custom_target|lumetta_add_plugin)\s*\(\s*(lumetta_\w+))");
    std::vector<Violation> out;
    const fs::path plugins = fs::path(root) / "plugins";
    if (!fs::is_directory(plugins))
        return out;
    std::vector<fs::path> lists;
    for (const auto &e : fs::recursive_directory_iterator(plugins))
        if (e.is_regular_file() && e.path().filename() == "CMakeLists.txt")
            lists.push_back(e.path());
    std::sort(lists.begin(), lists.end());
    for (const fs::path &list : lists) {
        std::ifstream in(list);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Comments may name anything.
        text = std::regex_replace(text, std::regex("#[^\n]*"), "");
        // Collected over the whole text before any name is judged, so a target may be used above
        // the place where it is defined.
        std::set<std::string> defined;
        for (auto it = std::sregex_iterator(text.begin(), text.end(), kDefined); it != std::sregex_iterator();
             ++it)
            defined.insert((*it)[1]);
        std::set<std::string> reported;
        for (auto it = std::sregex_iterator(text.begin(), text.end(), kTarget); it != std::sregex_iterator();
             ++it) {
            const std::string name = (*it)[0];
            // Skips the helper function's own name, the file's own targets and repeats: insert()
            // returns false in second for a name already seen, so each is reported once per file.
            // Any mention outside a comment counts, not just one in a link command.
            if (name == "lumetta_add_plugin" || defined.count(name) || !reported.insert(name).second)
                continue;
            // Here the include field carries the target's name, since no header is involved.
            out.push_back({list.lexically_relative(root).generic_string(), name,
                           "a plug-in links nothing of the application"});
        }
    }
    return out;
}

} // namespace Layering
