#include "plugins/redeye/pupilfinder.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "base/exportguard.h"
#include "plugins/redeye/filledpupil.h"
#include "plugins/redeye/pixelrgb.h"

namespace lumetta::redeye
{

namespace
{

float smoothstep(float t)
{
    t = std::clamp(t, 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

// How much a pixel is each kind of pupil red, 0..1. The hue is green's lead
// over blue against red's lead over green: 0 for a pure red (below 0 toward
// magenta), growing toward orange. Flash red in a pupil is a pure red with
// green and blue both low; a warm brown or hazel iris, a lid's shadow and
// ruddy skin are an orange-tinged or dull red whose red stands barely twice
// above green, however dark the pixel.
struct Kinds {
    float deep = 0, orange = 0, pink = 0, crimson = 0;
};

Kinds kindsOf(float r, float g, float b)
{
    Kinds k;
    const float m = std::max(g, b);
    // Red at most 40 levels above both others is no pupil of any kind (most
    // pixels of a photo end here).
    if (r - m <= 40.0f)
        return k;
    const float lead = smoothstep((r - m - 40.0f) / 20.0f);
    const float ratio = r / std::max(m, 1.0f);
    const float hue = (g - b) / std::max(r - g, 1.0f);
    // Deep red: red near 2.5 times both others or more, a hue hardly orange.
    k.deep = lead * smoothstep((ratio - 2.2f) / 0.25f) * smoothstep((0.3f - hue) / 0.1f);
    // A flash can light a pupil orange-red: then it is bright and nearly
    // without blue, which a brown or amber iris never is.
    k.orange = lead * smoothstep((r - 170.0f) / 15.0f) * smoothstep((0.15f - std::min(g, b) / r) / 0.04f) *
               smoothstep((ratio - 1.8f) / 0.1f);
    // A pink pupil is bright and of a pure or bluish red; skin at the corner
    // of an eye is neither bright nor red enough.
    k.pink = lead * smoothstep((r - 185.0f) / 20.0f) * smoothstep((ratio - 1.6f) / 0.12f) *
             smoothstep((0.2f - hue) / 0.1f);
    // Flash red through a dark pupil, as a compressed photo keeps it: a
    // crimson, its blue at or above its green and its green under a third of
    // its red. A lid's shadow or ruddy skin has green near half its red, and a
    // brown iris more green than blue.
    k.crimson = lead * smoothstep((ratio - 1.75f) / 0.1f) *
                smoothstep((r / std::max(g, 1.0f) - 2.9f) / 0.2f) * smoothstep((0.02f - hue) / 0.08f);
    return k;
}

bool isPupilRed(float r, float g, float b, const FinderOptions &o)
{
    // A pixel belongs to a pupil's blob where it is at least half of a kind.
    const Kinds k = kindsOf(r, g, b);
    return (o.red && std::max({k.deep, k.orange, k.crimson}) >= 0.5f) || (o.pink && k.pink >= 0.5f);
}

struct Blob {
    int area = 0;
    double sx = 0, sy = 0;
    int x0, y0, x1, y1;
};

// The hue of a pupil's edge, 0..1: the pupil's own, or the orange of an
// orange-red pupil blended with a dark iris (still nearly without blue);
// never a warm brown iris's.
float rimHue(float r, float g, float b)
{
    return std::max(smoothstep((0.35f - (g - b) / std::max(r - g, 1.0f)) / 0.1f),
                    smoothstep((0.3f - std::min(g, b) / r) / 0.1f));
}

// How far red leads green and blue, 0..1, in the hue of a pupil's edge: from
// minRatio times both (fully ratioWidth above it) and more than minLead levels.
float redLeadInRimHue(float r, float g, float b, float minRatio, float ratioWidth, float minLead)
{
    const float m = std::max(g, b);
    if (r - m <= minLead)
        return 0.0f;
    const float ratio = r / std::max(m, 1.0f);
    return smoothstep((ratio - minRatio) / ratioWidth) * smoothstep((r - m - minLead) / 20.0f) *
           rimHue(r, g, b);
}

// Moves a pupil's centre and radius, first those of the blob of its clearest
// red (label id), to the whole pupil: the blob grown through its soft edge
// and the darker red around a catchlight, each row filled across so that a
// catchlight's hole counts as pupil. The growth stays within the radius of
// the blob, so a red lid or skin beyond the eye is never taken in.
void wholePupil(const px::PixelView &v, const std::vector<int> &label, int id, const Blob &b, float &cx,
                float &cy, float &radius)
{
    const int w = v.width, h = v.height;
    const int reach = std::max(2, static_cast<int>(std::ceil(radius)));
    const int x0 = std::max(0, b.x0 - reach), x1 = std::min(w - 1, b.x1 + reach);
    const int y0 = std::max(0, b.y0 - reach), y1 = std::min(h - 1, b.y1 + reach);
    const int bw = x1 - x0 + 1, bh = y1 - y0 + 1;
    std::vector<std::uint8_t> grown(static_cast<size_t>(bw) * static_cast<size_t>(bh), 0);
    auto cell = [&](int x, int y) {
        return static_cast<size_t>(y - y0) * static_cast<size_t>(bw) + static_cast<size_t>(x - x0);
    };
    std::vector<std::pair<int, int>> stack;
    for (int y = b.y0; y <= b.y1; ++y)
        for (int x = b.x0; x <= b.x1; ++x)
            if (label[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] == id) {
                grown[cell(x, y)] = 1;
                stack.emplace_back(x, y);
            }
    while (!stack.empty()) {
        const auto [x, y] = stack.back();
        stack.pop_back();
        const int next[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
        for (const auto &n : next) {
            if (n[0] < x0 || n[1] < y0 || n[0] > x1 || n[1] > y1 || grown[cell(n[0], n[1])])
                continue;
            float r, g, bl;
            readRgb(v, n[0], n[1], r, g, bl);
            if (pupilEdgeRedness(r, g, bl) > 0.25f) {
                grown[cell(n[0], n[1])] = 1;
                stack.emplace_back(n[0], n[1]);
            }
        }
    }
    const FilledPupil whole = fillRows(x0, y0, x1, y1, [&](int x, int y) { return grown[cell(x, y)] != 0; });
    if (whole.area <= b.area)
        return;
    cx = whole.centreX;
    cy = whole.centreY;
    radius = std::max(radius, whole.radius);
}

} // namespace

float pupilRedness(float r, float g, float b)
{
    const Kinds k = kindsOf(r, g, b);
    return std::max({k.deep, k.orange, k.pink, k.crimson});
}

float pupilRimRedness(float r, float g, float b)
{
    // Red more than 1.65 times green and blue, fully from 1.77 times; a faint
    // trace of red left at the very edge would show as a ring.
    return redLeadInRimHue(r, g, b, 1.65f, 0.12f, 30.0f);
}

float pupilEdgeRedness(float r, float g, float b)
{
    return std::max(redLeadInRimHue(r, g, b, 1.4f, 0.15f, 12.0f), pupilRimRedness(r, g, b));
}

std::vector<Pupil> findPupils(const px::PixelView &v, const FinderOptions &o)
{
    px::kernelFaultPoint();
    const int w = v.width, h = v.height;
    std::vector<std::uint8_t> mask(static_cast<size_t>(w) * static_cast<size_t>(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float r, g, b;
            readRgb(v, x, y, r, g, b);
            mask[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] =
                isPupilRed(r, g, b, o) ? 1 : 0;
        }

    // Connected blobs (4-neighbourhood), labelled by a stack-based fill.
    std::vector<int> label(mask.size(), 0);
    std::vector<Blob> blobs;
    std::vector<int> stack;
    for (size_t start = 0; start < mask.size(); ++start) {
        if (!mask[start] || label[start])
            continue;
        Blob blob;
        blob.x0 = blob.x1 = static_cast<int>(start % static_cast<size_t>(w));
        blob.y0 = blob.y1 = static_cast<int>(start / static_cast<size_t>(w));
        const int id = static_cast<int>(blobs.size()) + 1;
        label[start] = id;
        stack.assign(1, static_cast<int>(start));
        while (!stack.empty()) {
            const int i = stack.back();
            stack.pop_back();
            const int x = i % w, y = i / w;
            ++blob.area;
            blob.sx += x;
            blob.sy += y;
            blob.x0 = std::min(blob.x0, x);
            blob.x1 = std::max(blob.x1, x);
            blob.y0 = std::min(blob.y0, y);
            blob.y1 = std::max(blob.y1, y);
            const int next[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
            for (const auto &n : next) {
                if (n[0] < 0 || n[1] < 0 || n[0] >= w || n[1] >= h)
                    continue;
                const size_t j =
                    static_cast<size_t>(n[1]) * static_cast<size_t>(w) + static_cast<size_t>(n[0]);
                if (mask[j] && !label[j]) {
                    label[j] = id;
                    stack.push_back(static_cast<int>(j));
                }
            }
        }
        blobs.push_back(blob);
    }

    const float maxRadius = 0.04f * static_cast<float>(std::max(w, h));
    std::vector<Pupil> pupils;
    for (size_t index = 0; index < blobs.size(); ++index) {
        const Blob &b = blobs[index];
        const int bw = b.x1 - b.x0 + 1, bh = b.y1 - b.y0 + 1;
        const float radius = std::sqrt(static_cast<float>(b.area) / 3.14159265f);
        if (b.area < 5 || radius > maxRadius)
            continue;
        const float aspect = static_cast<float>(bw) / static_cast<float>(bh);
        const float fill = static_cast<float>(b.area) / static_cast<float>(bw * bh);
        if (aspect < 0.5f || aspect > 2.0f || fill < 0.55f)
            continue;
        float cx = static_cast<float>(b.sx / b.area), cy = static_cast<float>(b.sy / b.area);
        // The ring around a pupil is not red.
        int ring = 0, ringRed = 0;
        const float inner = 1.6f * radius + 1.0f, outer = 2.6f * radius + 2.0f;
        for (int y = static_cast<int>(cy - outer); y <= static_cast<int>(cy + outer); ++y) {
            for (int x = static_cast<int>(cx - outer); x <= static_cast<int>(cx + outer); ++x) {
                const float d = std::hypot(static_cast<float>(x) - cx, static_cast<float>(y) - cy);
                if (d < inner || d > outer)
                    continue;
                ++ring;
                if (x < 0 || y < 0 || x >= w || y >= h)
                    continue;
                ringRed += mask[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)];
            }
        }
        const float ringShare = ring > 0 ? static_cast<float>(ringRed) / static_cast<float>(ring) : 1.0f;
        if (ringShare > 0.2f)
            continue;
        Pupil p;
        p.radius = std::max(radius, 0.5f * static_cast<float>(std::max(bw, bh)));
        wholePupil(v, label, static_cast<int>(index) + 1, b, cx, cy, p.radius);
        p.centreX = cx;
        p.centreY = cy;
        p.x0 = b.x0;
        p.y0 = b.y0;
        p.x1 = b.x1;
        p.y1 = b.y1;
        p.score = static_cast<int>(40.0f + 30.0f * std::min(1.0f, fill / 0.785f) +
                                   20.0f * (1.0f - ringShare / 0.2f));
        pupils.push_back(p);
    }

    // Pupils come in pairs at eye distance, side by side.
    for (Pupil &p : pupils) {
        bool partner = false;
        for (const Pupil &q : pupils) {
            if (&p == &q)
                continue;
            const float ratio = p.radius / q.radius;
            const float dx = std::fabs(q.centreX - p.centreX), dy = std::fabs(q.centreY - p.centreY);
            const float d = std::hypot(dx, dy), r = std::max(p.radius, q.radius);
            if (ratio > 0.5f && ratio < 2.0f && d > 3.0f * r && d < 20.0f * r && dy < 0.6f * dx)
                partner = true;
        }
        if (o.pairs)
            p.score += partner ? 10 : -10;
        p.score = std::clamp(p.score, 0, 100);
    }
    pupils.erase(std::remove_if(pupils.begin(), pupils.end(), [](const Pupil &p) { return p.score < 50; }),
                 pupils.end());
    return pupils;
}

} // namespace lumetta::redeye
