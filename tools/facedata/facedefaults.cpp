// Writes the data behind the face engine's recommended settings:
//
// Eye enlargement curves by eye openness J (0..1024, lid distances over eye
// width in 1/1024): A exp(-(J - 512)^2 / (2 s^2)) rounded, A = 100 (class 1) or
// 150 (class 2), s = 114.6 or 161.8 below 512 and 229 from 512 on; curve 1
// stays 0 below 140 (the formula's 0.5 there rounds either way).
//
// The face-shape forest: 20 decision trees grown on synthetic landmark sets
// (faceshape.h lays them out as the face kit fills its slots and labels them by
// its rule: a jaw wide for its eye distance at the mouth's height asks for the
// stronger slimming). Each tree sees a bootstrap draw of the faces, tries 8 of
// the 24 features at each split (Gini impurity) and grows best split first to
// its node count; a leaf votes 4096 times the share of its faces that ask for
// slimming. The features are computed as the engine computes them: positions
// from the landmarks' bounding corner in Q20 units of the eye distance.
//
// Usage: lumetta_facedefaults <output .cpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "faceshape.h"

namespace
{

using namespace faceshape;

// ---- Eye enlargement curves ------------------------------------------------------

double bell(double amplitude, double spreadBelow, int j)
{
    const double s = j < 512 ? spreadBelow : 229.0;
    const double d = j - 512.0;
    return amplitude * std::exp(-d * d / (2 * s * s));
}

std::vector<int> enlargeCurve(int which)
{
    const double amplitude = which == 1 ? 100.0 : 150.0, spread = which == 1 ? 114.6 : 161.8;
    std::vector<int> c(1025);
    for (int j = 0; j <= 1024; ++j)
        c[size_t(j)] = int(std::lround(bell(amplitude, spread, j)));
    if (which == 1)
        std::fill(c.begin(), c.begin() + 140, 0);
    return c;
}

// The listed rows, the plateaus and the ends; every entry within 1 of the formula.
bool checkCurve(int which, const std::vector<int> &c)
{
    const int rows[11] = {0, 128, 256, 384, 448, 512, 576, 640, 768, 896, 1024};
    const int one[11] = {0, 0, 8, 54, 86, 100, 96, 86, 54, 25, 8};
    const int two[11] = {1, 9, 43, 110, 139, 150, 144, 128, 80, 37, 12};
    for (int k = 0; k < 11; ++k)
        if (c[size_t(rows[k])] != (which == 1 ? one : two)[k])
            return false;
    const double amplitude = which == 1 ? 100.0 : 150.0, spread = which == 1 ? 114.6 : 161.8;
    const int top = which == 1 ? 100 : 150, from = which == 1 ? 501 : 499, to = which == 1 ? 534 : 530;
    for (int j = 0; j <= 1024; ++j) {
        if (std::fabs(c[size_t(j)] - bell(amplitude, spread, j)) > 1.0)
            return false;
        if ((j >= from && j <= to) != (c[size_t(j)] == top))
            return false;
    }
    return which != 1 || std::all_of(c.begin(), c.begin() + 140, [](int v) { return v == 0; });
}

// ---- Training faces ----------------------------------------------------------------

struct Sample {
    int32_t f[kFeatureCount];
    bool slim;
};

uint32_t isqrt(uint64_t v)
{
    uint64_t r = uint64_t(std::sqrt(double(v)));
    while (r * r > v)
        --r;
    while ((r + 1) * (r + 1) <= v)
        ++r;
    return uint32_t(r);
}

struct IntPoint {
    int32_t x, y;
};

std::vector<Sample> trainingFaces(Random &r, int count)
{
    std::vector<Sample> out;
    out.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        const Shape s = drawShape(r);
        const double e = r.between(40.0, 260.0);
        const double cx = r.between(300.0, 900.0), cy = r.between(300.0, 900.0);
        const std::array<IntPoint, 62> p = placeFace<IntPoint>(layFace(s), e, cx, cy, &r, 0.03);
        // The eye boxes sit on the eye points the face record carries.
        const int32_t lx = int32_t(std::lround(cx - 0.5 * e)), rx = int32_t(std::lround(cx + 0.5 * e));
        const int32_t d = int32_t(isqrt(uint64_t(int64_t(rx - lx) * (rx - lx))));
        const int32_t q = 1048576 / d;
        int32_t minX = 0x7FFFFFFF, minY = 0x7FFFFFFF;
        for (const IntPoint &pt : p) {
            minX = std::min(minX, pt.x);
            minY = std::min(minY, pt.y);
        }
        Sample smp{};
        for (int k = 0; k < kFeatureCount; ++k) {
            const IntPoint &pt = p[kFeatureIndex[k].point];
            smp.f[k] = kFeatureIndex[k].axis == 0 ? (pt.x - minX) * q : (pt.y - minY) * q;
        }
        smp.slim = asksForSlimming(s);
        out.push_back(smp);
    }
    return out;
}

// ---- Trees ----------------------------------------------------------------------------

struct Node {
    int32_t index, feature, threshold, left, right, value;
};

struct Split {
    double gain = 0;
    int feature = -1;
    int32_t threshold = 0;
};

double gini(double positives, double n)
{
    if (n <= 0)
        return 0;
    const double p = positives / n;
    return 2 * p * (1 - p);
}

int32_t vote(const std::vector<Sample> &s, const std::vector<uint32_t> &at)
{
    size_t positives = 0;
    for (uint32_t i : at)
        positives += s[i].slim ? 1 : 0;
    return int32_t((positives * kVoteScale + at.size() / 2) / at.size());
}

Split bestSplit(const std::vector<Sample> &s, std::vector<uint32_t> at, Random &r)
{
    Split best;
    double positives = 0;
    for (uint32_t i : at)
        positives += s[i].slim ? 1 : 0;
    const double n = double(at.size());
    const double parent = n * gini(positives, n);
    if (parent <= 0)
        return best;
    int order[kFeatureCount];
    for (int k = 0; k < kFeatureCount; ++k)
        order[k] = k;
    for (int k = 0; k < 8; ++k) // 8 features, drawn without repeats
        std::swap(order[k], order[k + int(r.below(uint32_t(kFeatureCount - k)))]);
    for (int t = 0; t < 8; ++t) {
        const int k = order[t];
        std::sort(at.begin(), at.end(), [&](uint32_t a, uint32_t b) {
            return s[a].f[k] != s[b].f[k] ? s[a].f[k] < s[b].f[k] : a < b;
        });
        double leftPositives = 0;
        for (size_t i = 1; i < at.size(); ++i) {
            leftPositives += s[at[i - 1]].slim ? 1 : 0;
            if (s[at[i]].f[k] == s[at[i - 1]].f[k])
                continue;
            const double nl = double(i), nr = n - nl;
            const double gain =
                parent - nl * gini(leftPositives, nl) - nr * gini(positives - leftPositives, nr);
            if (gain > best.gain + 1e-9) {
                best.gain = gain;
                best.feature = k;
                // Right when threshold <= feature: the first value of the right side.
                best.threshold = s[at[i]].f[k];
            }
        }
    }
    return best;
}

// Grows one tree best split first until it has `size` nodes; empty when the
// faces run out of splits first.
std::vector<Node> growTree(const std::vector<Sample> &s, int size, Random &r)
{
    std::vector<uint32_t> root(s.size());
    for (uint32_t &i : root)
        i = r.below(uint32_t(s.size())); // bootstrap draw
    std::vector<Node> nodes;
    std::vector<std::vector<uint32_t>> members;
    std::vector<Split> splits;
    auto add = [&](std::vector<uint32_t> at) {
        const int32_t index = int32_t(nodes.size());
        nodes.push_back({index, 0, 0, -1, -1, vote(s, at)});
        splits.push_back(bestSplit(s, at, r));
        members.push_back(std::move(at));
        return index;
    };
    add(root);
    while (int(nodes.size()) < size) {
        int pick = -1;
        for (size_t i = 0; i < nodes.size(); ++i)
            if (nodes[i].left < 0 && splits[i].feature >= 0 &&
                (pick < 0 || splits[i].gain > splits[size_t(pick)].gain))
                pick = int(i);
        if (pick < 0) {
            std::fprintf(stderr, "facedefaults: %zu nodes\n", nodes.size());
            return {};
        }
        const Split sp = splits[size_t(pick)];
        std::vector<uint32_t> left, right;
        for (uint32_t i : members[size_t(pick)])
            (sp.threshold <= s[i].f[sp.feature] ? right : left).push_back(i);
        members[size_t(pick)].clear();
        const int32_t l = add(std::move(left));
        const int32_t rr = add(std::move(right));
        Node &n = nodes[size_t(pick)];
        n.feature = sp.feature;
        n.threshold = sp.threshold;
        n.left = l;
        n.right = rr;
    }
    return nodes;
}

// Node counts of the twenty trees: 265..275 each, 5428 in all.
constexpr int kTreeSizes[kTrees] = {269, 273, 271, 275, 267, 271, 273, 269, 271, 275,
                                    269, 273, 271, 271, 273, 271, 267, 275, 271, 273};

// ---- Output ---------------------------------------------------------------------------

void writeBytes(std::FILE *f, const char *declaration, const std::vector<int> &t)
{
    std::fprintf(f, "%s = {\n", declaration);
    for (size_t l = 0; l < t.size(); ++l)
        std::fprintf(f, "%s%d,%s", l % 16 == 0 ? "    " : " ", t[l], l % 16 == 15 ? "\n" : "");
    std::fprintf(f, "\n};\n\n");
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output .cpp>\n", argv[0]);
        return 2;
    }
    int total = 0;
    for (int n : kTreeSizes)
        total += n;
    if (total != kForestNodes) {
        std::fprintf(stderr, "facedefaults: the trees hold %d nodes, not %d\n", total, kForestNodes);
        return 1;
    }
    const std::vector<int> curve1 = enlargeCurve(1), curve2 = enlargeCurve(2);
    if (!checkCurve(1, curve1) || !checkCurve(2, curve2)) {
        std::fprintf(stderr, "facedefaults: an eye enlargement curve breaks its own rule\n");
        return 1;
    }
    Random r(20261213);
    const std::vector<Sample> faces = trainingFaces(r, 10000);
    std::vector<std::vector<Node>> forest;
    for (int t = 0; t < kTrees; ++t) {
        forest.push_back(growTree(faces, kTreeSizes[t], r));
        if (forest.back().empty()) {
            std::fprintf(stderr, "facedefaults: tree %d ran out of splits\n", t);
            return 1;
        }
    }

    const std::string tmp = std::string(argv[1]) + ".tmp";
    std::FILE *f = std::fopen(tmp.c_str(), "w");
    if (!f)
        return 1;
    std::fprintf(f, "// Written by tools/facedata (lumetta_facedefaults); do not edit.\n"
                    "#include \"faceengine/util/bfbdefaultstables.h\"\n\n");
    writeBytes(f, "const uint8_t BFB_EnlargeCurve1[1025]", curve1);
    writeBytes(f, "const uint8_t BFB_EnlargeCurve2[1025]", curve2);
    std::fprintf(f, "const BFBShapeFeature BFB_FaceShapeFeatureIndex[%d] = {\n", kFeatureCount);
    for (const Feature &k : kFeatureIndex)
        std::fprintf(f, "    {%d, %d},\n", k.point, k.axis);
    std::fprintf(f, "};\n\nnamespace\n{\n\n");
    for (int t = 0; t < kTrees; ++t) {
        std::fprintf(f, "const BFBTreeNode tree%d[%zu] = {\n", t, forest[size_t(t)].size());
        for (const Node &n : forest[size_t(t)])
            std::fprintf(f, "    {%d, %d, %d, %d, %d, %d},\n", n.index, n.feature, n.threshold, n.left,
                         n.right, n.value);
        std::fprintf(f, "};\n\n");
    }
    std::fprintf(f, "} // namespace\n\nconst BFBForestTree BFB_FaceShapeForest[%d] = {\n", kTrees);
    for (int t = 0; t < kTrees; ++t)
        std::fprintf(f, "    {tree%d, %zu},\n", t, forest[size_t(t)].size());
    std::fprintf(f, "};\n");
    const bool ok = std::fclose(f) == 0;
    return ok && std::rename(tmp.c_str(), argv[1]) == 0 ? 0 : 1;
}
