#include "plugins/redeye/pupilcandidate.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "plugins/redeye/arcdisc.h"
#include "plugins/redeye/eyepupil.h"
#include "plugins/redeye/filledpupil.h"
#include "plugins/redeye/pixelrgb.h"

namespace lumetta::redeye::finder
{

using namespace redruns;

namespace
{

// A pupil's red stands this far above that of the iris ringing it, and is lit.
constexpr float kAboveRing = 20.0f;
constexpr float kLitRed = 70.0f;

bool pupilRedAt(const px::PixelView &v, int x, int y)
{
    float r, g, b;
    readRgb(v, x, y, r, g, b);
    return isPupilRed(r, g, b);
}

// The glow a catchlight spills over a pupil is lit this many times above
// the pupil's red, and its red leads green and blue by this much at least
// in a pupil's hue: the flash's red lifted toward white, not the grey of an
// eye's white nor lit skin, whose green stands well above its blue.
constexpr float kGlowLit = 1.25f;
constexpr float kGlowWarm = 10.0f;
// And it is pale: its red stands above green and blue by at most this
// share of the pupil's own excess, and under the red that joins a pupil.
// Lit pink skin of a lower lid, green about blue, is as warm and as lit
// beside a deep red pupil, but as rosy as a faint pupil: no catchlight's
// white lifted it.
constexpr float kGlowPale = 0.8f;
// Between the glow and the red lies their blend, as lit as the glow and as
// rosy as the red, a pixel or two wide where the pupil's shading or the
// photo's scaling spreads it: the glow is reached across that many such
// pixels, which are no glow themselves (lit rosy skin beside a pupil has no
// pale glow past it, and the rosy alone make no glow).
constexpr int kBlendWidth = 2;

// Whether the ring about the disc (cx, cy, radius), from half a pixel past
// its rim to a third of its radius further (the iris, even where it is
// narrow, and at most a little of the white beyond), is far less red than
// `lead`, the pupil's, and mostly no pupil red; its darker quarter's light
// (the iris's, where the white may show) to ringLuma, and whether it holds
// no pupil red at all to noRed.
bool ringedByIris(const px::PixelView &v, float cx, float cy, float radius, float lead, float &ringLuma,
                  bool &noRed)
{
    const float inner = radius + 0.5f, outer = 1.35f * radius + 1.5f;
    int ring = 0, inside = 0, ringRed = 0;
    double ringLead = 0;
    std::vector<float> lumas;
    for (int y = static_cast<int>(std::floor(cy - outer)); y <= static_cast<int>(std::ceil(cy + outer)); ++y)
        for (int x = static_cast<int>(std::floor(cx - outer)); x <= static_cast<int>(std::ceil(cx + outer));
             ++x) {
            const float d = std::hypot(static_cast<float>(x) - cx, static_cast<float>(y) - cy);
            if (d < inner || d > outer)
                continue;
            ++ring;
            if (x < 0 || y < 0 || x >= v.width || y >= v.height)
                continue;
            ++inside;
            float r, g, b;
            readRgb(v, x, y, r, g, b);
            ringRed += pupilRedAt(v, x, y);
            ringLead += pupilHueLead(r, g, b);
            lumas.push_back(lumaOf(r, g, b));
        }
    // A blob cut by the photo's edge shows too little of its ring to tell.
    if (inside < 8 || inside * 10 < ring * 9 || ringRed * 4 > inside || ringLead / inside > lead - kAboveRing)
        return false;
    const auto quarter = lumas.begin() + static_cast<std::ptrdiff_t>(lumas.size() / 4);
    std::nth_element(lumas.begin(), quarter, lumas.end());
    ringLuma = *quarter;
    noRed = ringRed == 0;
    return true;
}

// Whether the few pixels just past each end of the run first..last of row y
// are darker, on the mean, than `luma`.
bool darkerPastBothEnds(const px::PixelView &v, int first, int last, int y, float luma)
{
    constexpr int kPast = 3;
    for (const bool left : {true, false}) {
        float sum = 0;
        int n = 0;
        for (int k = 1; k <= kPast; ++k) {
            const int x = left ? first - k : last + k;
            if (x < 0 || x >= v.width)
                continue;
            float r, g, b;
            readRgb(v, x, y, r, g, b);
            sum += lumaOf(r, g, b);
            ++n;
        }
        if (n == 0 || sum >= luma * static_cast<float>(n))
            return false;
    }
    return true;
}

// The blob (inBlob within x0..x1, y0..y1, its disc (cx, cy, radius), its
// mean light, red and red's ratio to green and blue given) grown through
// the glow of a catchlight beside it, within two pixels past that disc:
// pixels lit well above the blob, at least as red, in a pupil's hue yet
// paler than its red, reached from it or across their blend (kBlendWidth).
// The glow round a large catchlight, too pale for a pupil's red, may cover
// much of a pupil, its red left a crescent along the rim whose own disc sits
// off the pupil's middle. True when such glow lies beside the blob; `grown`
// is then blob, blend and glow together, their rows filled across.
template <typename InBlob>
bool grownThroughGlow(const px::PixelView &v, int x0, int y0, int x1, int y1, const InBlob &inBlob, float cx,
                      float cy, float radius, float blobLuma, float blobRed, float blobRatio,
                      FilledPupil &grown)
{
    const float reach = radius + 2.0f;
    const int gx0 = std::max(0, std::min(x0, static_cast<int>(std::floor(cx - reach))));
    const int gy0 = std::max(0, std::min(y0, static_cast<int>(std::floor(cy - reach))));
    const int gx1 = std::min(v.width - 1, std::max(x1, static_cast<int>(std::ceil(cx + reach))));
    const int gy1 = std::min(v.height - 1, std::max(y1, static_cast<int>(std::ceil(cy + reach))));
    const int gw = gx1 - gx0 + 1, gh = gy1 - gy0 + 1;
    auto at = [&](int x, int y) {
        return static_cast<size_t>(y - gy0) * static_cast<size_t>(gw) + (x - gx0);
    };
    // 1 for the blob and its glow, 2 and 3 for the blend of glow and red one
    // and two pixels past them, 0 for the rest.
    std::vector<std::uint8_t> taken(static_cast<size_t>(gw) * static_cast<size_t>(gh), 0);
    std::vector<std::pair<int, int>> todo;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            if (inBlob(x, y)) {
                taken[at(x, y)] = 1;
                todo.emplace_back(x, y);
            }
    const float lit = kGlowLit * blobLuma, pale = 1.0f + kGlowPale * (blobRatio - 1.0f);
    int glow = 0;
    while (!todo.empty()) {
        const auto [x, y] = todo.back();
        todo.pop_back();
        const int from = taken[at(x, y)];
        const int next[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
        for (const auto &n : next) {
            if (n[0] < gx0 || n[1] < gy0 || n[0] > gx1 || n[1] > gy1 || taken[at(n[0], n[1])] == 1 ||
                std::hypot(static_cast<float>(n[0]) - cx, static_cast<float>(n[1]) - cy) > reach)
                continue;
            float r, g, b;
            readRgb(v, n[0], n[1], r, g, b);
            if (lumaOf(r, g, b) < lit || r < blobRed || pupilHueLead(r, g, b) < kGlowWarm)
                continue;
            const bool blend = r > pale * std::max(g, b) || joinsPupilRed(r, g, b);
            // A blend pixel reached again by a shorter way is taken again, so
            // that the blend's width counts from its nearer side.
            const int step = blend ? from + 1 : 1;
            std::uint8_t &t = taken[at(n[0], n[1])];
            if (step > kBlendWidth + 1 || (t != 0 && t <= step))
                continue;
            t = static_cast<std::uint8_t>(step);
            todo.emplace_back(n[0], n[1]);
            glow += !blend;
        }
    }
    if (glow == 0)
        return false;
    grown = fillRows(gx0, gy0, gx1, gy1, [&](int x, int y) { return taken[at(x, y)] != 0; });
    return true;
}

// Judges the blob made of `members` (runs) as a pupil: round, lit, of a
// radius from minRadius to maxRadius, and ringed by what is not pupil red and far less red (an
// iris; a red that fades into more red is a petal, a lip or skin).
bool asCandidate(const px::PixelView &v, const Runs &runs, const std::vector<int> &members, float minRadius,
                 float maxRadius, Candidate &c)
{
    RunBounds bounds;
    for (int i : members)
        bounds.take(runs[static_cast<size_t>(i)]);
    if (!bounds.mayBeRound(minRadius, maxRadius))
        return false;
    const int x0 = bounds.x0, x1 = bounds.x1, y0 = bounds.y0, y1 = bounds.y1, area = bounds.area;
    const int bw = x1 - x0 + 1, bh = y1 - y0 + 1;
    // Each row filled from its first red to its last.
    std::vector<std::pair<int, int>> span(static_cast<size_t>(bh), {x1 + 1, x0 - 1});
    for (int i : members) {
        const Run &r = runs[static_cast<size_t>(i)];
        auto &s = span[static_cast<size_t>(r.y - y0)];
        s = {std::min(s.first, r.x0), std::max(s.second, r.x1 - 1)};
    }
    const FilledPupil disc = fillRows(x0, y0, x1, y1, [&](int x, int y) {
        const auto &s = span[static_cast<size_t>(y - y0)];
        return x >= s.first && x <= s.second;
    });
    std::vector<std::uint8_t> member(static_cast<size_t>(bw) * static_cast<size_t>(bh), 0);
    for (int i : members) {
        const Run &r = runs[static_cast<size_t>(i)];
        for (int x = r.x0; x < r.x1; ++x)
            member[static_cast<size_t>(r.y - y0) * static_cast<size_t>(bw) + static_cast<size_t>(x - x0)] = 1;
    }
    auto inBlob = [&](int x, int y) {
        return x >= x0 && x <= x1 && y >= y0 && y <= y1 &&
               member[static_cast<size_t>(y - y0) * static_cast<size_t>(bw) + static_cast<size_t>(x - x0)] !=
                   0;
    };
    // A blob filling under half its bounds may be the crescent of a pupil
    // under the lid (arcdisc.h): its middle and size are then those of
    // the disc its rim implies.
    ArcDisc arc;
    const bool crescent = !bounds.slice() && disc.area < 0.5 * bw * bh &&
                          discOfArc(
                              x0, y0, x1, y1, inBlob,
                              [&](int x, int y) {
                                  if (x < 0 || y < 0 || x >= v.width || y >= v.height)
                                      return 255.0f;
                                  float r, g, b;
                                  readRgb(v, x, y, r, g, b);
                                  return lumaOf(r, g, b);
                              },
                              arc);
    double lead = 0, ratio = 0, red = 0, luma = 0;
    for (int i : members) {
        const Run &run = runs[static_cast<size_t>(i)];
        for (int x = run.x0; x < run.x1; ++x) {
            float r, g, b;
            readRgb(v, x, run.y, r, g, b);
            lead += pupilHueLead(r, g, b);
            ratio += r / std::max({g, b, 1.0f});
            red += r;
            luma += lumaOf(r, g, b);
        }
    }
    c.lead = static_cast<float>(lead / area);
    c.ratio = static_cast<float>(ratio / area);
    c.luma = static_cast<float>(luma / area);
    if (red / area < kLitRed)
        return false;
    // A pupil the lids cut to a slice still lies in its iris: the row through
    // its middle meets iris darker than the slice at both ends, where a lid's
    // line of red runs on into lighter skin or the eye's white.
    const auto &middle = span[static_cast<size_t>((bh - 1) / 2)];
    if (bounds.slice() && !darkerPastBothEnds(v, middle.first, middle.second, y0 + (bh - 1) / 2, c.luma))
        return false;
    // The blob alone: round, or the crescent of a round rim, and ringed by iris.
    const float cx = crescent ? arc.centreX : disc.centreX, cy = crescent ? arc.centreY : disc.centreY,
                radius = crescent ? arc.radius : disc.radius;
    bool noRed = false;
    const bool alone = (crescent || disc.area >= 0.5 * bw * bh) && area >= 0.5 * disc.area &&
                       radius <= maxRadius && ringedByIris(v, cx, cy, radius, c.lead, c.ringLuma, noRed);
    // Where the blob alone is no pupil, the blob with the glow beside it, as
    // the search in an eye takes a small pupil: where blob and glow together
    // are round and ringed by an iris well darker than the pupil's red (lit
    // skin a red speck grows into is not), they are the pupil. A blob that
    // passed alone keeps its own disc.
    FilledPupil grown;
    float glowRingLuma = 0;
    bool glowNoRed = false;
    const bool withGlow =
        !alone && !bounds.slice() &&
        grownThroughGlow(v, x0, y0, x1, y1, inBlob, cx, cy, radius, c.luma, static_cast<float>(red / area),
                         c.ratio, grown) &&
        grown.area >= 0.5 * (grown.x1 - grown.x0 + 1) * (grown.y1 - grown.y0 + 1) &&
        grown.radius <= maxRadius &&
        ringedByIris(v, grown.centreX, grown.centreY, grown.radius, c.lead, glowRingLuma, glowNoRed) &&
        glowRingLuma <= kIrisShade * c.luma;
    if (!alone && !withGlow)
        return false;
    if (withGlow) {
        c.cx = grown.centreX;
        c.cy = grown.centreY;
        c.radius = grown.radius;
        c.width = grown.x1 - grown.x0 + 1;
        c.height = grown.y1 - grown.y0 + 1;
        c.ringLuma = glowRingLuma;
        noRed = glowNoRed;
    } else {
        c.cx = cx;
        c.cy = cy;
        c.radius = radius;
        c.width = bw;
        c.height = bh;
    }
    c.bounded = noRed && std::abs(c.width - c.height) <= 1;
    return true;
}

} // namespace

Candidate withinPupil(const px::PixelView &v, const Candidate &c, const Pupil &p)
{
    Candidate n = c;
    n.cx = p.centreX;
    n.cy = p.centreY;
    n.radius = p.radius;
    double lead = 0, ratio = 0;
    int area = 0;
    for (int y = static_cast<int>(std::floor(p.centreY - p.radius));
         y <= static_cast<int>(std::ceil(p.centreY + p.radius)); ++y)
        for (int x = static_cast<int>(std::floor(p.centreX - p.radius));
             x <= static_cast<int>(std::ceil(p.centreX + p.radius)); ++x) {
            if (x < 0 || y < 0 || x >= v.width || y >= v.height ||
                std::hypot(static_cast<float>(x) - p.centreX, static_cast<float>(y) - p.centreY) > p.radius)
                continue;
            float r, g, b;
            readRgb(v, x, y, r, g, b);
            if (!isPupilRed(r, g, b))
                continue;
            lead += pupilHueLead(r, g, b);
            ratio += r / std::max({g, b, 1.0f});
            ++area;
        }
    if (area > 0) {
        n.lead = static_cast<float>(lead / area);
        n.ratio = static_cast<float>(ratio / area);
    }
    return n;
}

void setDisc(Pupil &p, float cx, float cy, float radius)
{
    p.centreX = cx;
    p.centreY = cy;
    p.radius = radius;
    p.x0 = static_cast<int>(std::floor(cx - radius));
    p.y0 = static_cast<int>(std::floor(cy - radius));
    p.x1 = static_cast<int>(std::ceil(cx + radius));
    p.y1 = static_cast<int>(std::ceil(cy + radius));
    p.score = 90;
}

void addCandidates(const px::PixelView &v, RedRuns &red, float minRadius, float maxRadius,
                   const FinderOptions &o, std::vector<Candidate> &found)
{
    const Runs &runs = red.runs;
    PerRun &parent = red.parent;
    // The blobs, numbered in the order of their first runs; only those whose
    // bounds may hold a pupil get their runs listed (a warm photo has tens of
    // thousands of specks).
    PerRun blobOf(runs.size(), -1), runBlob(runs.size());
    std::vector<RunBounds> bounds;
    for (size_t i = 0; i < runs.size(); ++i) {
        int &blob = blobOf[static_cast<size_t>(rootOf(parent, static_cast<int>(i)))];
        if (blob < 0) {
            blob = static_cast<int>(bounds.size());
            bounds.emplace_back();
        }
        runBlob[i] = blob;
        bounds[static_cast<size_t>(blob)].take(runs[i]);
    }
    std::vector<int> listed(bounds.size(), -1);
    std::vector<std::vector<int>> blobs;
    for (size_t i = 0; i < runs.size(); ++i) {
        const int blob = runBlob[i];
        if (!bounds[static_cast<size_t>(blob)].mayBeRound(minRadius, maxRadius))
            continue;
        int &at = listed[static_cast<size_t>(blob)];
        if (at < 0) {
            at = static_cast<int>(blobs.size());
            blobs.emplace_back();
        }
        blobs[static_cast<size_t>(at)].push_back(static_cast<int>(i));
    }
    for (const std::vector<int> &members : blobs) {
        Candidate c;
        if (!asCandidate(v, runs, members, minRadius, maxRadius, c) ||
            std::any_of(found.begin(), found.end(), [&](const Candidate &f) {
                return std::fabs(f.cx - c.cx) < 0.5f && std::fabs(f.cy - c.cy) < 0.5f &&
                       std::fabs(f.radius - c.radius) < 0.5f;
            }))
            continue;
        // A pink pupil, a weaker flash's, has red under 1.8 times its green and blue.
        if (c.ratio < 1.8f ? o.pink : o.red)
            found.push_back(c);
    }
}

} // namespace lumetta::redeye::finder
