// Writes the face engine's tables that are given only by their shape and a few
// exact rows, so the numbers come from one rule instead of being typed in.
//
// Level table T of skin smoothing (256 entries, by smoothing level): 0 up to
// level 4, non-decreasing, within 1 of 2048 (level / 255)^2, and the listed
// rows exactly.
//
// Eye enlargement's radius factor table (256 entries) from its formula, and its
// lens arcs (256 rows, one per five levels): the slope of the lens at the eye
// centre interpolated monotonically through the ten listed rows, each row the
// circle through (0, 0) and (4096, 4096) with that slope; listed rows exact.
//
// Skin toning's twelve curves and deflash's four tone curves, monotone
// through their listed points.
//
// The whole-image passes' gamma table, colour bands and targets.
//
// The hand-drawn mask templates (eye circle, five catchlights, the make-up
// masks: 12 eyeshadow layers, 12 mascara lash sets, 6 eyeliner lines),
// compressed with our LZW encoder into a second source file.
//
// Usage: lumetta_facedata <tables .cpp> <templates .cpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "lzwencode.h"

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

struct ArcRow {
    long long cx, cy, radius;
};

// Row r covers levels 5r + 1 .. 5r + 5 (row 51: level 256 alone).
std::vector<ArcRow> arcRows()
{
    const std::map<int, ArcRow> listed = {{0, {-2825871, 2829967, 3999293}}, {1, {-285478, 289575, 406651}},
                                          {2, {-144728, 148824, 207585}},    {5, {-60424, 64520, 88392}},
                                          {10, {-32563, 36659, 49029}},      {20, {-19021, 23118, 29942}},
                                          {30, {-14622, 18719, 23757}},      {40, {-12070, 16167, 20193}},
                                          {50, {-9797, 13894, 16998}},       {51, {-9568, 13664, 16671}}};
    std::vector<double> xs, ys;
    for (const auto &[row, a] : listed) {
        xs.push_back(row);
        ys.push_back(-double(a.cx) / double(a.cy));
    }
    // Monotone cubic (Fritsch-Carlson) through the listed slopes.
    const size_t n = xs.size();
    std::vector<double> delta(n - 1), m(n);
    for (size_t i = 0; i + 1 < n; ++i)
        delta[i] = (ys[i + 1] - ys[i]) / (xs[i + 1] - xs[i]);
    m[0] = delta[0];
    m[n - 1] = delta[n - 2];
    for (size_t i = 1; i + 1 < n; ++i)
        m[i] = delta[i - 1] * delta[i] <= 0 ? 0 : (delta[i - 1] + delta[i]) / 2;
    for (size_t i = 0; i + 1 < n; ++i) {
        if (delta[i] == 0) {
            m[i] = m[i + 1] = 0;
            continue;
        }
        const double a = m[i] / delta[i], b = m[i + 1] / delta[i], h = a * a + b * b;
        if (h > 9) {
            const double t = 3 / std::sqrt(h);
            m[i] = t * a * delta[i];
            m[i + 1] = t * b * delta[i];
        }
    }
    std::vector<ArcRow> rows(52);
    for (int r = 0; r < 52; ++r) {
        const auto found = listed.find(r);
        if (found != listed.end()) {
            rows[size_t(r)] = found->second;
            continue;
        }
        size_t i = 0;
        while (xs[i + 1] < r)
            ++i;
        const double h = xs[i + 1] - xs[i], t = (r - xs[i]) / h;
        const double slope = (2 * t * t * t - 3 * t * t + 1) * ys[i] +
                             (t * t * t - 2 * t * t + t) * h * m[i] +
                             (-2 * t * t * t + 3 * t * t) * ys[i + 1] + (t * t * t - t * t) * h * m[i + 1];
        const long long cx = std::llround(-4096.0 * slope / (1.0 - slope));
        const long long cy = 4096 - cx;
        rows[size_t(r)] = {cx, cy, std::llround(std::sqrt(double(cx) * cx + double(cy) * cy))};
    }
    return rows;
}

bool checkArcs(const std::vector<ArcRow> &rows)
{
    for (size_t r = 0; r < rows.size(); ++r) {
        const ArcRow &a = rows[r];
        const double ideal = std::sqrt(double(a.cx) * a.cx + double(a.cy) * a.cy);
        const double slope = -double(a.cx) / double(a.cy);
        if (a.cx >= 0 || (a.cy != 4096 - a.cx && a.cy != 4097 - a.cx) ||
            std::fabs(a.radius - ideal) > 0.0012 * ideal)
            return false;
        // The lens weakens toward the higher levels: the slope at the centre falls.
        if (r > 0 && slope >= -double(rows[r - 1].cx) / double(rows[r - 1].cy))
            return false;
    }
    return true;
}

void writeTable(std::FILE *f, const char *declaration, const std::vector<int> &t)
{
    std::fprintf(f, "%s = {\n", declaration);
    for (size_t l = 0; l < t.size(); ++l)
        std::fprintf(f, "%s%d,%s", l % 16 == 0 ? "    " : " ", t[l], l % 16 == 15 ? "\n" : "");
    std::fprintf(f, "};\n\n");
}

void writeTable64(std::FILE *f, const char *declaration, const std::vector<long long> &t)
{
    std::fprintf(f, "%s = {\n", declaration);
    for (size_t l = 0; l < t.size(); ++l)
        std::fprintf(f, "%s%lldll,%s", l % 8 == 0 ? "    " : " ", t[l], l % 8 == 7 ? "\n" : "");
    std::fprintf(f, "};\n\n");
}

// The whole-image passes' fixed data: the gamma table of the level stretch,
// 255 (i / 255)^0.8 rounded, meeting its listed first and last rows; the six
// brightness bands of the colour fit (equal sixths of the mean level); the
// ratio a band with too few pixels takes (1024: no correction); and the target
// ratio of every band and channel (1024: near-neutral tones end neutral).
bool writePassTables(std::FILE *f)
{
    std::vector<int> gamma(256);
    for (int i = 0; i < 256; ++i)
        gamma[size_t(i)] = int(std::lround(255.0 * std::pow(i / 255.0, 0.8)));
    const int first[] = {0, 3, 5, 7, 9, 11, 13, 14, 16};
    for (int i = 0; i < 9; ++i)
        if (gamma[size_t(i)] != first[i])
            return false;
    if (gamma[253] != 253 || gamma[254] != 254 || gamma[255] != 255)
        return false;
    std::vector<int> limits(7);
    for (int b = 0; b <= 6; ++b)
        limits[size_t(b)] = (256 * b + 3) / 6;
    std::fprintf(f, "#include \"faceengine/util/bfbpasstables.h\"\n\n");
    writeTable(f, "const uint8_t BFB_PassGamma[256]", gamma);
    writeTable(f, "const int32_t BFB_PassBandLimits[7]", limits);
    writeTable(f, "const int32_t BFB_PassBandTargets[18]", std::vector<int>(18, 1024));
    std::fprintf(f, "const int32_t BFB_PassSparseRatio = 1024;\n\n");
    return true;
}

// ---- Templates ---------------------------------------------------------------

double smoothStep(double edge0, double edge1, double x)
{
    const double t = std::clamp((x - edge0) / (edge1 - edge0), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

uint8_t byteOf(double v)
{
    return uint8_t(std::clamp(std::lround(v * 255.0), 0L, 255L));
}

struct Drawn {
    int width, height;
    std::vector<uint8_t> first, second; // empty when the plane is absent
};

std::vector<uint8_t> serialise(const Drawn &t)
{
    std::vector<uint8_t> out;
    auto word = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.push_back(uint8_t(v >> (8 * i)));
    };
    word(uint32_t(t.width));
    word(uint32_t(t.height));
    word(t.first.empty() ? 0 : 1);
    word(t.second.empty() ? 0 : 1);
    out.insert(out.end(), t.first.begin(), t.first.end());
    out.insert(out.end(), t.second.begin(), t.second.end());
    return out;
}

// The dark-circle area under an eye: a soft crescent, fully painted in the
// middle of the area below the lid and fading toward the corners, the cheek and
// the lid's curve.
Drawn eyeCircle()
{
    Drawn t{150, 100, {}, std::vector<uint8_t>(150 * 100)};
    for (int y = 0; y < t.height; ++y)
        for (int x = 0; x < t.width; ++x) {
            const double px = x + 0.5, py = y + 0.5;
            const double outer = std::hypot((px - 75.0) / 72.0, (py - 48.0) / 48.0);
            const double lid = std::hypot((px - 75.0) / 62.0, (py + 5.0) / 30.0);
            const double band = (1.0 - smoothStep(0.6, 1.0, outer)) * smoothStep(0.9, 1.15, lid);
            t.second[size_t(y) * 150 + size_t(x)] = byteOf(band);
        }
    return t;
}

// A catchlight: light (brightness added) and opacity, from a shape function that
// gives the coverage of a point in pixels of a template of w x h.
Drawn catchlight(int w, int h, const std::function<double(double, double, double)> &cover)
{
    Drawn t{w, h, std::vector<uint8_t>(size_t(w) * h), std::vector<uint8_t>(size_t(w) * h)};
    const double s = std::min(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double c = cover(x + 0.5, y + 0.5, s);
            t.first[size_t(y) * w + size_t(x)] = byteOf(0.75 + 0.25 * c);
            t.second[size_t(y) * w + size_t(x)] = byteOf(c);
        }
    return t;
}

double disc(double x, double y, double cx, double cy, double r, double soft)
{
    return 1.0 - smoothStep(r - soft, r + soft, std::hypot(x - cx, y - cy));
}

double box(double x, double y, double x0, double y0, double x1, double y1, double soft)
{
    return smoothStep(x0 - soft, x0 + soft, x) * (1 - smoothStep(x1 - soft, x1 + soft, x)) *
           smoothStep(y0 - soft, y0 + soft, y) * (1 - smoothStep(y1 - soft, y1 + soft, y));
}

std::vector<Drawn> catchlights()
{
    std::vector<Drawn> v;
    // Round: one spot up and left of the middle.
    v.push_back(catchlight(81, 50, [](double x, double y, double s) {
        return disc(x, y, 0.42 * 81, 0.42 * 50, 0.2 * s, 0.06 * s);
    }));
    // Window: four panes parted by a thin cross.
    v.push_back(catchlight(180, 130, [](double x, double y, double s) {
        const double pane = box(x, y, 0.32 * 180, 0.24 * 130, 0.58 * 180, 0.6 * 130, 0.02 * s);
        const double bars = std::max(box(x, y, 0.44 * 180, 0, 0.46 * 180, 130, 0.01 * s),
                                     box(x, y, 0, 0.41 * 130, 180, 0.43 * 130, 0.01 * s));
        return pane * (1.0 - 0.7 * bars);
    }));
    // Bar: a soft strip across the upper half.
    v.push_back(catchlight(206, 100, [](double x, double y, double s) {
        return box(x, y, 0.22 * 206, 0.36 * 100, 0.72 * 206, 0.5 * 100, 0.04 * s);
    }));
    // Ring.
    v.push_back(catchlight(66, 97, [](double x, double y, double s) {
        const double d = std::hypot(x - 33.0, y - 0.46 * 97);
        return 1.0 - smoothStep(0.06 * s, 0.1 * s, std::fabs(d - 0.26 * s));
    }));
    // Double spot: a larger and a smaller one on a diagonal.
    v.push_back(catchlight(137, 129, [](double x, double y, double s) {
        return std::max(disc(x, y, 0.4 * 137, 0.38 * 129, 0.15 * s, 0.04 * s),
                        disc(x, y, 0.62 * 137, 0.6 * 129, 0.07 * s, 0.03 * s));
    }));
    return v;
}

// ---- Make-up masks -----------------------------------------------------------
// Drawn around the template eye points the engine maps onto each eye (the eye on
// the image's left: corner 15 on the outer side, 12 on the inner side, 16 and 17
// on the upper lid, 14 and 13 on the lower one). Every mask is 0 inside the eye
// opening between the lid curves, so the eye itself never takes paint.

struct P2 {
    double x, y;
};

// The lid through four points as the engine curves it (Catmull-Rom, ends
// repeated), sampled densely from the first point to the last.
std::vector<P2> lidCurve(P2 a, P2 b, P2 c, P2 d)
{
    const P2 w[6] = {a, a, b, c, d, d};
    std::vector<P2> out;
    for (int k = 0; k < 3; ++k)
        for (int i = 0; i < 64; ++i) {
            const double t = i / 64.0, t2 = t * t, t3 = t2 * t;
            const double w0 = -0.5 * t3 + t2 - 0.5 * t, w1 = 1.5 * t3 - 2.5 * t2 + 1;
            const double w2 = -1.5 * t3 + 2 * t2 + 0.5 * t, w3 = 0.5 * t3 - 0.5 * t2;
            out.push_back({w0 * w[k].x + w1 * w[k + 1].x + w2 * w[k + 2].x + w3 * w[k + 3].x,
                           w0 * w[k].y + w1 * w[k + 1].y + w2 * w[k + 2].y + w3 * w[k + 3].y});
        }
    out.push_back(d);
    return out;
}

// The curve's y at x (linear between samples; the end values beyond them).
double curveY(const std::vector<P2> &c, double x)
{
    if (x <= c.front().x)
        return c.front().y;
    for (size_t i = 1; i < c.size(); ++i)
        if (x <= c[i].x) {
            const double span = c[i].x - c[i - 1].x;
            return span > 0 ? c[i - 1].y + (c[i].y - c[i - 1].y) * (x - c[i - 1].x) / span : c[i].y;
        }
    return c.back().y;
}

struct EyeFrame {
    int width, height;
    P2 outer, inner;       // corners 15 and 12
    P2 upper[2], lower[2]; // 16, 17 and 14, 13
    std::vector<P2> up, low;
    EyeFrame(int w, int h, P2 o, P2 u1, P2 u2, P2 i, P2 l1, P2 l2)
        : width(w), height(h), outer(o), inner(i), upper{u1, u2}, lower{l1, l2}, up(lidCurve(o, u1, u2, i)),
          low(lidCurve(o, l1, l2, i))
    {
    }
    // Position along the eye: 0 at the outer corner, 1 at the inner one.
    double along(double x) const { return (x - outer.x) / (inner.x - outer.x); }
    // Height above the upper lid (negative below it) and depth below the lower lid.
    double aboveUpper(double x, double y) const { return curveY(up, x) - y; }
    double belowLower(double x, double y) const { return y - curveY(low, x); }
    // The opening with a margin of three pixels beyond the lid curves, so that the
    // engine's lid polygon (a few points on the same curves) lies inside it too.
    bool inOpening(double x, double y) const
    {
        return x > outer.x - 1 && x < inner.x + 1 && aboveUpper(x, y) < 3 && belowLower(x, y) < 3;
    }
};

EyeFrame mascaraFrame()
{
    return {415, 310, {71, 192}, {161, 149}, {300, 151}, {414, 215}, {165, 213}, {289, 215}};
}

EyeFrame shadowFrame()
{
    return {150, 102, {52, 67}, {71, 51}, {108, 49}, {131, 68}, {77, 80}, {104, 76}};
}

// Coverage of the point (px, py) by a stroke from a to b of the given half
// widths at its two ends, its paint fading from `base` to `tip`.
double stroke(double px, double py, P2 a, P2 b, double wa, double wb, double base, double tip)
{
    const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
    const double t = std::clamp(((px - a.x) * dx + (py - a.y) * dy) / len2, 0.0, 1.0);
    const double d = std::hypot(px - (a.x + t * dx), py - (a.y + t * dy));
    const double half = wa + (wb - wa) * t;
    return (1.0 - smoothStep(half - 0.7, half + 0.7, d)) * (base + (tip - base) * t);
}

// A mask drawn from a coverage function, cleared inside the eye opening.
Drawn eyeMask(const EyeFrame &e, const std::function<double(double, double)> &cover)
{
    Drawn t{e.width, e.height, {}, std::vector<uint8_t>(size_t(e.width) * size_t(e.height))};
    for (int y = 0; y < e.height; ++y)
        for (int x = 0; x < e.width; ++x) {
            const double px = x + 0.5, py = y + 0.5;
            t.second[size_t(y) * size_t(e.width) + size_t(x)] =
                e.inOpening(px, py) ? 0 : byteOf(std::clamp(cover(px, py), 0.0, 1.0));
        }
    return t;
}

// Lashes: strokes rising from the lid (upper) or hanging from it (lower), fanned
// toward the outer corner and longest in the outer half; option 0..5 makes them
// longer and denser.
Drawn lashes(int option, bool upper)
{
    const EyeFrame e = mascaraFrame();
    const std::vector<P2> &lid = upper ? e.up : e.low;
    const int count = upper ? 26 + 6 * option : 14 + 4 * option;
    const double length = upper ? 38 + 10 * option : 16 + 5 * option;
    struct Lash {
        P2 a, b;
    };
    std::vector<Lash> all;
    for (int i = 0; i < count; ++i) {
        const double u = (i + 0.5) / count; // 0 outer .. 1 inner
        const size_t k = std::min(lid.size() - 2, size_t(u * double(lid.size() - 1)));
        const P2 a = lid[k], n = lid[k + 1];
        const double tx = n.x - a.x, ty = n.y - a.y, tl = std::hypot(tx, ty);
        // The normal away from the eye, leaning outward near the outer corner.
        double nx = ty / tl, ny = -tx / tl;
        if (!upper)
            nx = -nx, ny = -ny;
        const double lean = 0.55 * (1 - u);
        const double lx = nx - lean, ly = ny, ll = std::hypot(lx, ly);
        const double len = length * (upper ? 0.55 + 0.45 * std::sin(3.14159 * (1 - 0.6 * u)) : 1.0 - 0.6 * u);
        all.push_back({a, {a.x + lx / ll * len, a.y + ly / ll * len}});
    }
    return eyeMask(e, [&](double x, double y) {
        double c = 0;
        // The lash line itself, a dense band along the lid.
        const double d = upper ? e.aboveUpper(x, y) : e.belowLower(x, y);
        const double u = e.along(x);
        if (u > -0.02 && u < 1.0)
            c = (1.0 - smoothStep(upper ? 4.0 : 2.5, upper ? 7.0 : 4.5, d)) * (d > -1.0 ? 1.0 : 0.0);
        for (const Lash &l : all)
            c = std::max(c, stroke(x, y, l.a, l.b, upper ? 2.4 : 1.8, 0.6, 1.0, 0.45));
        return c;
    });
}

// Eyeliner: a line along the upper lid, thin (option 0) to thick, the last three
// ending in a wing beyond the outer corner.
Drawn liner(int option)
{
    const EyeFrame e = mascaraFrame();
    const double thick = 7 + 3.5 * option;
    const bool winged = option >= 3;
    const P2 tip{e.outer.x - 30 - 12 * (option - 3), e.outer.y - 26 - 6 * (option - 3)};
    return eyeMask(e, [&](double x, double y) {
        double c = 0;
        const double u = e.along(x);
        if (u > -0.01 && u < 1.0) {
            // Thickest over the outer half, tapering toward the inner corner.
            const double t = thick * (0.45 + 0.55 * (1 - smoothStep(0.4, 1.0, u)));
            const double d = e.aboveUpper(x, y);
            c = d > -1.0 ? 1.0 - smoothStep(t - 1.0, t + 1.0, d) : 0.0;
        }
        if (winged)
            c = std::max(
                c, stroke(x, y, {e.outer.x + 20, e.outer.y - thick * 0.4}, tip, thick * 0.5, 0.8, 1.0, 0.9));
        return c;
    });
}

// Eyeshadow layers of a style (0..3): inner (toward corner 12), middle and outer
// (toward corner 15) parts of the lid, overlapping softly. Style 0 keeps to the
// lid, 1 reaches the crease and winged out, 2 also shades under the lower lid's
// outer half, 3 the graded lid up to the brow.
Drawn shadow(int style, int layer)
{
    const EyeFrame e = shadowFrame();
    const double reach[4] = {16, 26, 24, 34};
    const double centre = layer == 0 ? 0.85 : layer == 1 ? 0.5 : 0.12;
    return eyeMask(e, [&](double x, double y) {
        const double u = e.along(x);
        const double d = e.aboveUpper(x, y);
        // Horizontal window of the layer, with the outer layer spilling past the corner.
        const double spread = layer == 2 ? (style == 1 ? 0.5 : 0.4) : 0.3;
        const double h = std::exp(-std::pow((u - centre) / spread, 2.0));
        const double top = reach[style] * (layer == 2 && style == 1 ? 1.2 : 1.0);
        double c = 0;
        if (d > -1.0)
            c = h * (1.0 - smoothStep(top * 0.55, top, d));
        if (style == 2 && layer == 2) {
            const double b = e.belowLower(x, y);
            if (b > -1.0)
                c = std::max(c, std::exp(-std::pow(u / 0.45, 2.0)) * (1.0 - smoothStep(4.0, 9.0, b)));
        }
        return c;
    });
}

std::vector<Drawn> eyeshadows()
{
    std::vector<Drawn> v;
    for (int s = 0; s < 4; ++s)
        for (int l = 0; l < 3; ++l)
            v.push_back(shadow(s, l));
    return v;
}

std::vector<Drawn> mascaras()
{
    std::vector<Drawn> v;
    for (int i = 0; i < 6; ++i)
        v.push_back(lashes(i, true));
    for (int i = 0; i < 6; ++i)
        v.push_back(lashes(i, false));
    return v;
}

std::vector<Drawn> liners()
{
    std::vector<Drawn> v;
    for (int i = 0; i < 6; ++i)
        v.push_back(liner(i));
    return v;
}

void writeSet(std::FILE *f, const char *name, const std::vector<Drawn> &set, int &serial)
{
    std::vector<int> ids;
    for (const Drawn &t : set) {
        const std::vector<uint8_t> raw = serialise(t);
        const std::vector<uint8_t> codes = facedata::lzwEncode(raw);
        const int id = serial++;
        ids.push_back(id);
        std::fprintf(f, "const uint8_t codes%d[] = {", id);
        for (size_t i = 0; i < codes.size(); ++i)
            std::fprintf(f, "%s%u,", i % 24 == 0 ? "\n    " : "", codes[i]);
        std::fprintf(f, "\n};\nconst BFBTemplateCodes block%d = {2, uint32_t(sizeof codes%d), codes%d};\n",
                     id, id, id);
        std::fprintf(f, "const uint32_t length%d = %zu;\n\n", id, raw.size());
    }
    std::fprintf(f, "const BFBTemplate %sList[%zu] = {\n", name, set.size());
    for (int id : ids)
        std::fprintf(f, "    {length%d, 0, &block%d},\n", id, id);
    std::fprintf(f, "};\n\n");
}

bool writeTemplates(const std::string &path)
{
    const std::string tmp = path + ".tmp";
    std::FILE *f = std::fopen(tmp.c_str(), "w");
    if (!f)
        return false;
    std::fprintf(
        f, "// Written by tools/facedata; do not edit.\n#include \"faceengine/image/bfbtemplate.h\"\n\n");
    std::fprintf(f, "namespace\n{\n\n");
    int serial = 0;
    writeSet(f, "eyeCircle", {eyeCircle()}, serial);
    writeSet(f, "catchlight", catchlights(), serial);
    writeSet(f, "eyeshadow", eyeshadows(), serial);
    writeSet(f, "mascara", mascaras(), serial);
    writeSet(f, "eyeliner", liners(), serial);
    std::fprintf(f, "} // namespace\n\n");
    std::fprintf(f, "const BFBTemplateSet BFB_EyeCircleTemplates = {1, eyeCircleList};\n");
    std::fprintf(f, "const BFBTemplateSet BFB_CatchlightTemplates = {5, catchlightList};\n");
    std::fprintf(f, "const BFBTemplateSet BFB_EyeshadowTemplates = {12, eyeshadowList};\n");
    std::fprintf(f, "const BFBTemplateSet BFB_MascaraTemplates = {12, mascaraList};\n");
    std::fprintf(f, "const BFBTemplateSet BFB_EyelinerTemplates = {6, eyelinerList};\n");
    if (!writePassTables(f)) {
        std::fprintf(stderr, "facedata: the passes' gamma table breaks its listed rows\n");
        std::fclose(f);
        return 1;
    }
    const bool ok = std::fclose(f) == 0;
    return ok && std::rename(tmp.c_str(), path.c_str()) == 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <tables .cpp> <templates .cpp>\n", argv[0]);
        return 2;
    }
    const std::vector<int> t = levelTable();
    if (!check(t)) {
        std::fprintf(stderr, "facedata: the level table breaks its own rule\n");
        return 1;
    }
    const std::vector<ArcRow> arcs = arcRows();
    if (!checkArcs(arcs)) {
        std::fprintf(stderr, "facedata: the lens arcs break their own rule\n");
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
    std::vector<long long> cx(256), cy(256), radius(256);
    for (int i = 0; i < 256; ++i) {
        const ArcRow &a = arcs[size_t(i / 5)];
        cx[size_t(i)] = a.cx;
        cy[size_t(i)] = a.cy;
        radius[size_t(i)] = a.radius;
    }
    writeTable64(f, "const int64_t BFB_EyeArcCentreX[256]", cx);
    writeTable64(f, "const int64_t BFB_EyeArcCentreY[256]", cy);
    writeTable64(f, "const int64_t BFB_EyeArcRadius[256]", radius);
    const bool ok = std::fclose(f) == 0;
    if (!ok || std::rename(tmp.c_str(), argv[1]) != 0)
        return 1;
    return writeTemplates(argv[2]) ? 0 : 1;
}
