// Writes the face engine's tables that are given only by their shape and a few
// exact rows, so the numbers come from one rule instead of being typed in.
//
// Level table T of skin smoothing (256 entries, by smoothing level): 0 up to
// level 4, non-decreasing, within 1 of 2048 (level / 255)^2, and the listed
// rows exactly.
//
// Eye enlargement's radius factor table (256 entries) from its formula.
//
// Usage: lumetta_facedata <output .cpp>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace
{

std::vector<int> levelTable()
{
    const std::map<int, int> exact = {{5, 1},      {8, 3},      {16, 8},     {32, 32},   {48, 73},
                                      {64, 129},   {100, 315},  {128, 516},  {160, 806}, {192, 1161},
                                      {224, 1581}, {240, 1814}, {254, 2031}, {255, 2048}};
    std::vector<int> t(256);
    for (int l = 0; l < 256; ++l) {
        const double ideal = 2048.0 * (l / 255.0) * (l / 255.0);
        t[l] = l <= 4 ? 0 : int(std::lround(ideal));
        const auto row = exact.find(l);
        if (row != exact.end())
            t[l] = row->second;
    }
    // Rounding next to a pinned row may step back by one: lift it, staying within 1.
    for (int l = 1; l < 256; ++l)
        if (t[l] < t[l - 1])
            t[l] = t[l - 1];
    return t;
}

bool check(const std::vector<int> &t)
{
    for (int l = 0; l < 256; ++l) {
        const double ideal = 2048.0 * (l / 255.0) * (l / 255.0);
        if ((l <= 4 && t[l] != 0) || (l > 0 && t[l] < t[l - 1]) || std::fabs(t[l] - ideal) > 1.0)
            return false;
    }
    return true;
}

// Radius factor of eye enlargement by level - 1, in 1/40960: F = 1 + (49x - 9x^3) / 20
// with x = i / 255, rounded to three decimals (halves upward), then to the nearest unit.
std::vector<int> enlargeTable()
{
    std::vector<int> t(256);
    for (int i = 0; i < 256; ++i) {
        const double x = i / 255.0;
        const double F =
            std::floor((1.0 + (49.0 * x - 9.0 * x * x * x) / 20.0) * 1000.0 + 0.5 + 1e-9) / 1000.0;
        t[i] = int(std::lround(40960.0 * F));
    }
    return t;
}

void writeTable(std::FILE *f, const char *declaration, const std::vector<int> &t)
{
    std::fprintf(f, "%s = {\n", declaration);
    for (size_t l = 0; l < t.size(); ++l)
        std::fprintf(f, "%s%d,%s", l % 16 == 0 ? "    " : " ", t[l], l % 16 == 15 ? "\n" : "");
    std::fprintf(f, "};\n\n");
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output .cpp>\n", argv[0]);
        return 2;
    }
    const std::vector<int> t = levelTable();
    if (!check(t)) {
        std::fprintf(stderr, "facedata: the level table breaks its own rule\n");
        return 1;
    }
    const std::string tmp = std::string(argv[1]) + ".tmp";
    std::FILE *f = std::fopen(tmp.c_str(), "w");
    if (!f)
        return 1;
    std::fprintf(f,
                 "// Written by tools/facedata; do not edit.\n#include \"faceengine/util/bfbtables.h\"\n\n");
    writeTable(f, "const int32_t BFB_SmoothLevelTable[256]", t);
    writeTable(f, "const int32_t BFB_EnlargeFactorTable[256]", enlargeTable());
    const bool ok = std::fclose(f) == 0;
    return ok && std::rename(tmp.c_str(), argv[1]) == 0 ? 0 : 1;
}
