#include "plugins/redeye/pupilfinder.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "base/exportguard.h"

namespace lumetta::redeye
{

namespace
{

void readRgb(const px::PixelView &v, int x, int y, float &r, float &g, float &b)
{
    const size_t i = static_cast<size_t>(x) * static_cast<size_t>(v.channels);
    if (v.sixteenBit) {
        const std::uint16_t *p = reinterpret_cast<const std::uint16_t *>(v.row(y)) + i;
        r = p[v.redIndex()] / 257.0f;
        g = p[1] / 257.0f;
        b = p[v.blueIndex()] / 257.0f;
    } else {
        const std::uint8_t *p = v.row(y) + i;
        r = p[v.redIndex()];
        g = p[1];
        b = p[v.blueIndex()];
    }
}

// Green above blue by this share of red's lead over green or more is an
// orange hue: a pupil only when red stands far above both (a flash can light a
// pupil orange-red), never the duller orange of brown and amber irises or skin.
constexpr float kOrangeShare = 0.4f;

bool isOrange(float r, float g, float b)
{
    return g - b > kOrangeShare * (r - g);
}

bool isPupilRed(float r, float g, float b, const FinderOptions &o)
{
    const float m = std::max(g, b);
    if (o.red && r >= 70.0f && r - m >= 50.0f && r >= 1.8f * m)
        return true;
    // A pink pupil is bright: ruddy skin at the corner of an eye is not.
    return o.pink && !isOrange(r, g, b) && r >= 150.0f && r - m >= 60.0f && r >= 1.6f * m;
}

float smoothstep(float t)
{
    t = std::clamp(t, 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

struct Blob {
    int area = 0;
    double sx = 0, sy = 0;
    int x0, y0, x1, y1;
};

} // namespace

float pupilRedness(float r, float g, float b)
{
    const float m = std::max(g, b);
    if (r - m <= 0.0f)
        return 0.0f;
    const float ratio = r / std::max(m, 1.0f);
    // Red more than 1.65 times green and blue, fully from 1.77 times.
    const float lead = smoothstep((ratio - 1.65f) / 0.12f) * smoothstep((r - m - 40.0f) / 20.0f);
    // An orange hue counts only where red stands far above both.
    const float hue = std::max(smoothstep((kOrangeShare - (g - b) / std::max(r - g, 1.0f)) / 0.2f),
                               smoothstep((ratio - 1.75f) / 0.15f));
    return lead * hue;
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
    for (const Blob &b : blobs) {
        const int bw = b.x1 - b.x0 + 1, bh = b.y1 - b.y0 + 1;
        const float radius = std::sqrt(static_cast<float>(b.area) / 3.14159265f);
        if (b.area < 5 || radius > maxRadius)
            continue;
        const float aspect = static_cast<float>(bw) / static_cast<float>(bh);
        const float fill = static_cast<float>(b.area) / static_cast<float>(bw * bh);
        if (aspect < 0.5f || aspect > 2.0f || fill < 0.55f)
            continue;
        const float cx = static_cast<float>(b.sx / b.area), cy = static_cast<float>(b.sy / b.area);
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
        p.centreX = cx;
        p.centreY = cy;
        p.radius = std::max(radius, 0.5f * static_cast<float>(std::max(bw, bh)));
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
