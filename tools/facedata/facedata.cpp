// Writes the face engine's tables that are given only by their shape and a few
// exact rows, so the numbers come from one rule instead of being typed in.
//
// Level table T of skin smoothing (256 entries, by smoothing level): 0 up to
// level 4, non-decreasing, within 1 of 2048 (level / 255)^2, and the listed
// rows exactly.
//
// Eye enlargement's radius factor table (256 entries) from its formula.
//
// Skin toning's twelve curves and deflash's four tone curves, monotone
// through their listed points.
//
// Usage: lumetta_facedata <output .cpp>

#include <algorithm>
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

// A non-decreasing curve of 256 entries through the given points (inputs
// rising, first at 0 and last at 255): monotone cubic interpolation
// (Fritsch-Carlson), rounded, so every listed point is met exactly.
std::vector<int> monotoneCurve(const std::vector<std::pair<int, int>> &pts)
{
    const size_t n = pts.size();
    std::vector<double> delta(n - 1), m(n);
    for (size_t k = 0; k + 1 < n; ++k)
        delta[k] = double(pts[k + 1].second - pts[k].second) / double(pts[k + 1].first - pts[k].first);
    m[0] = delta[0];
    m[n - 1] = delta[n - 2];
    for (size_t k = 1; k + 1 < n; ++k)
        m[k] = delta[k - 1] * delta[k] <= 0 ? 0.0 : (delta[k - 1] + delta[k]) / 2;
    for (size_t k = 0; k + 1 < n; ++k) {
        if (delta[k] == 0) {
            m[k] = m[k + 1] = 0;
            continue;
        }
        const double a = m[k] / delta[k], b = m[k + 1] / delta[k];
        const double r = a * a + b * b;
        if (r > 9) {
            m[k] = 3 * a / std::sqrt(r) * delta[k];
            m[k + 1] = 3 * b / std::sqrt(r) * delta[k];
        }
    }
    std::vector<int> t(256);
    size_t k = 0;
    for (int v = 0; v < 256; ++v) {
        while (k + 2 < n && v > pts[k + 1].first)
            ++k;
        const double h = pts[k + 1].first - pts[k].first, u = (v - pts[k].first) / h;
        const double h00 = 2 * u * u * u - 3 * u * u + 1, h10 = u * u * u - 2 * u * u + u;
        const double h01 = -2 * u * u * u + 3 * u * u, h11 = u * u * u - u * u;
        const double y = h00 * pts[k].second + h10 * h * m[k] + h01 * pts[k + 1].second + h11 * h * m[k + 1];
        t[v] = std::max(0, std::min(255, int(std::lround(y))));
    }
    for (int v = 1; v < 256; ++v)
        t[v] = std::max(t[v], t[v - 1]);
    return t;
}

// The twelve skin-toning curves C0..C11, each through (0, 0), its values at 64,
// 128 and 192, and (255, 255); C3 is the identity.
std::vector<std::vector<int>> toningCurves()
{
    const int rows[12][3] = {{97, 156, 225}, {31, 111, 159}, {60, 128, 196}, {64, 128, 192},
                             {34, 76, 137},  {54, 128, 202}, {56, 128, 200}, {61, 123, 187},
                             {75, 128, 181}, {77, 128, 179}, {73, 137, 198}, {111, 181, 226}};
    std::vector<std::vector<int>> curves;
    for (const auto &r : rows)
        curves.push_back(monotoneCurve({{0, 0}, {64, r[0]}, {128, r[1]}, {192, r[2]}, {255, 255}}));
    return curves;
}

// Deflash's tone curves through their listed rows: the two luma curves are the
// identity up to 25 (93) and compress above; the two Cr curves are S curves.
std::vector<std::vector<int>> shineCurves()
{
    std::vector<std::vector<int>> c;
    std::vector<int> low = monotoneCurve({{0, 0},
                                          {25, 25},
                                          {32, 33},
                                          {64, 64},
                                          {96, 95},
                                          {128, 123},
                                          {160, 149},
                                          {192, 171},
                                          {224, 190},
                                          {255, 206}});
    for (int v = 0; v <= 25; ++v)
        low[v] = v;
    c.push_back(low);
    std::vector<int> mid = monotoneCurve(
        {{0, 0}, {93, 93}, {96, 95}, {128, 125}, {160, 154}, {192, 180}, {224, 204}, {255, 224}});
    for (int v = 0; v <= 93; ++v)
        mid[v] = v;
    c.push_back(mid);
    c.push_back(monotoneCurve(
        {{0, 0}, {32, 23}, {64, 50}, {96, 86}, {128, 128}, {160, 170}, {192, 206}, {224, 233}, {255, 255}}));
    c.push_back(monotoneCurve(
        {{0, 0}, {32, 19}, {64, 44}, {96, 82}, {128, 128}, {160, 175}, {192, 212}, {224, 237}, {255, 255}}));
    return c;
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
    std::fprintf(f, "#include \"faceengine/util/bfbtonecurves.h\"\n\n");
    const std::vector<std::vector<int>> toning = toningCurves();
    for (size_t k = 0; k < toning.size(); ++k)
        writeTable(f, ("const uint8_t BFB_ToningCurve" + std::to_string(k) + "[256]").c_str(), toning[k]);
    const char *shineNames[4] = {"BFB_ShineLumaCurveLow", "BFB_ShineLumaCurveMid", "BFB_ShineCrCurveLow",
                                 "BFB_ShineCrCurveMid"};
    const std::vector<std::vector<int>> shine = shineCurves();
    for (size_t k = 0; k < shine.size(); ++k)
        writeTable(f, (std::string("const uint8_t ") + shineNames[k] + "[256]").c_str(), shine[k]);
    const bool ok = std::fclose(f) == 0;
    return ok && std::rename(tmp.c_str(), argv[1]) == 0 ? 0 : 1;
}
