// lumetta_lutgen <folder>: writes every built-in table as a .cube file of 17
// points per axis, and manifest.txt with the fixed identifiers.
#include "lutrecipes.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>

namespace
{

// The header line and the grid loops share this size, so they cannot disagree: 17 points lie 1/16
// = 0.0625 apart and give 17 * 17 * 17 = 4913 rows.
constexpr int kSize = 17;

// Fills a .part file beside the target and renames it only once complete, so a failed write leaves
// an earlier table at `path` as it was.
bool writeCube(const std::filesystem::path &path, const LutRecipe &recipe)
{
    std::filesystem::create_directories(path.parent_path());
    const std::filesystem::path temp = path.string() + ".part";
    {
        std::ofstream out(temp, std::ios::trunc);
        if (!out)
            return false;
        out << "TITLE \"" << path.stem().string() << "\"\n";
        out << "# Lumetta built-in table, computed by lumetta_lutgen\n";
        out << "LUT_3D_SIZE " << kSize << "\n";
        char line[96];
        // The .cube format has red changing fastest and blue slowest, so the nesting order of
        // these loops carries meaning.
        for (int b = 0; b < kSize; ++b)
            for (int g = 0; g < kSize; ++g)
                for (int r = 0; r < kSize; ++r) {
                    const double in[3] = {r / double(kSize - 1), g / double(kSize - 1),
                                          b / double(kSize - 1)};
                    double o[3];
                    recipe.transform(in, o);
                    for (double &v : o)
                        v = v < 0 ? 0 : (v > 1 ? 1 : v);
                    std::snprintf(line, sizeof line, "%.6f %.6f %.6f\n", o[0], o[1], o[2]);
                    out << line;
                }
        // Brings out late write errors, such as a full disk, before the rename; the end of the
        // block then closes the stream, so no open file is moved.
        if (!out.flush())
            return false;
    }
    std::error_code ec;
    std::filesystem::rename(temp, path, ec);
    return !ec;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::cerr << "usage: lumetta_lutgen <lut folder>\n";
        return 2;
    }
    const std::filesystem::path root = argv[1];
    std::string manifest = "# Fixed identifiers of the built-in tables: <identifier> <relative name>\n";
    for (const LutRecipe &recipe : lutRecipes()) {
        if (!writeCube(root / recipe.relativeName, recipe)) {
            std::cerr << "lumetta_lutgen: cannot write " << (root / recipe.relativeName) << "\n";
            return 1;
        }
        if (!recipe.fixedId.empty())
            manifest += recipe.fixedId + " " + recipe.relativeName + "\n";
    }
    // Reached only when every table has been written; a failed run leaves the old manifest alone.
    std::ofstream out(root / "manifest.txt", std::ios::trunc);
    out << manifest;
    return out.flush() ? 0 : 1;
}
