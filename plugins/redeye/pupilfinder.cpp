#include "plugins/redeye/pupilfinder.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "base/exportguard.h"
#include "plugins/redeye/arcdisc.h"
#include "plugins/redeye/eyepupil.h"
#include "plugins/redeye/filledpupil.h"
#include "plugins/redeye/pixelrgb.h"
#include "plugins/redeye/redruns.h"

namespace lumetta::redeye
{

namespace
{

using namespace redruns;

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

// A pupil's red stands this far above that of the iris ringing it, and is lit.
constexpr float kAboveRing = 20.0f;
constexpr float kLitRed = 70.0f;
// How many of its radii a pupil lies from the other eye's at most: eyes are
// some 63 mm apart, and a pupil narrowed to 3 mm across still shows a
// flash's red (its red blob a little narrower still, its rim soft).
constexpr float kMostRadiiApart = 45.0f;
// An iris ringing a pupil the flash lit is at most this share as light.
constexpr float kIrisShade = 0.7f;
// The flash that lights a pupil red lights the face around it: skin beside
// a pupil is at least this share as light as the pupil's red, where a warm
// near-black (a red lamp's housing at night, a red star's dark sky) is not.
constexpr float kLitSkin = 0.5f;
// Skin is coloured: its red leads its blue by this share of its red at least,
// and its green stands at most this share of the way from blue to red.
constexpr float kSkinColour = 0.15f;
constexpr float kSkinYellow = 0.6f;

bool pupilRedAt(const px::PixelView &v, int x, int y)
{
    float r, g, b;
    readRgb(v, x, y, r, g, b);
    return isPupilRed(r, g, b);
}

float lumaOf(float r, float g, float b)
{
    return 0.299f * r + 0.587f * g + 0.114f * b;
}

// A round blob of pupil red that may be a pupil: its disc (rows filled
// across, so a catchlight counts), the width and height of its bounds, its
// mean red, lead and lightness, and the lightness of the ring around it (an
// iris, if it is a pupil).
struct Candidate {
    float cx = 0, cy = 0, radius = 0;
    int width = 0, height = 0;
    float lead = 0, ratio = 0, luma = 0;
    float ringLuma = 0;
    // As tall as wide and ringed by nothing of a pupil's red: the whole of
    // a pupil an iris bounds, if it is one, never a pupil joined to a lid.
    bool bounded = false;
};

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
    // A blob filling under half its bounds may be the crescent of a pupil
    // under the lid (arcdisc.h): its middle and size are then those of
    // the disc its rim implies.
    ArcDisc arc;
    bool crescent = false;
    if (disc.area < 0.5 * bw * bh) {
        std::vector<std::uint8_t> member(static_cast<size_t>(bw) * static_cast<size_t>(bh), 0);
        for (int i : members) {
            const Run &r = runs[static_cast<size_t>(i)];
            for (int x = r.x0; x < r.x1; ++x)
                member[static_cast<size_t>(r.y - y0) * static_cast<size_t>(bw) +
                       static_cast<size_t>(x - x0)] = 1;
        }
        crescent = discOfArc(
            x0, y0, x1, y1,
            [&](int x, int y) {
                return member[static_cast<size_t>(y - y0) * static_cast<size_t>(bw) +
                              static_cast<size_t>(x - x0)] != 0;
            },
            [&](int x, int y) {
                if (x < 0 || y < 0 || x >= v.width || y >= v.height)
                    return 255.0f;
                float r, g, b;
                readRgb(v, x, y, r, g, b);
                return lumaOf(r, g, b);
            },
            arc);
    }
    if ((!crescent && disc.area < 0.5 * bw * bh) || area < 0.5 * disc.area ||
        (crescent ? arc.radius : disc.radius) > maxRadius)
        return false;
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
    c.cx = crescent ? arc.centreX : disc.centreX;
    c.cy = crescent ? arc.centreY : disc.centreY;
    c.radius = crescent ? arc.radius : disc.radius;
    c.width = bw;
    c.height = bh;
    c.lead = static_cast<float>(lead / area);
    c.ratio = static_cast<float>(ratio / area);
    c.luma = static_cast<float>(luma / area);
    if (red / area < kLitRed)
        return false;
    // The ring from half a pixel past its rim to a third of its radius
    // further: the iris, even where it is narrow, and at most a little of
    // the white beyond.
    const float inner = c.radius + 0.5f, outer = 1.35f * c.radius + 1.5f;
    int ring = 0, inside = 0, ringRed = 0;
    double ringLead = 0;
    std::vector<float> lumas;
    for (int y = static_cast<int>(std::floor(c.cy - outer)); y <= static_cast<int>(std::ceil(c.cy + outer));
         ++y)
        for (int x = static_cast<int>(std::floor(c.cx - outer));
             x <= static_cast<int>(std::ceil(c.cx + outer)); ++x) {
            const float d = std::hypot(static_cast<float>(x) - c.cx, static_cast<float>(y) - c.cy);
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
    if (inside < 8 || inside * 10 < ring * 9 || ringRed * 4 > inside ||
        ringLead / inside > c.lead - kAboveRing)
        return false;
    // The iris's lightness: its darker half, where the white may show.
    const auto quarter = lumas.begin() + static_cast<std::ptrdiff_t>(lumas.size() / 4);
    std::nth_element(lumas.begin(), quarter, lumas.end());
    c.ringLuma = *quarter;
    c.bounded = ringRed == 0 && std::abs(bw - bh) <= 1;
    return true;
}

// Whether a candidate's blob stands taller than a pupil facing the lens
// could: half as tall again as it is wide (a gaze turned far enough to
// narrow a pupil that much no longer shows the flash's red).
bool tallerThanRound(const Candidate &c)
{
    return 2 * c.height > 3 * c.width;
}

// A pixel of the view, when (x, y) rounds to one.
bool sampleAt(const px::PixelView &v, float x, float y, float &r, float &g, float &b)
{
    const int px = static_cast<int>(std::lround(x)), py = static_cast<int>(std::lround(y));
    if (px < 0 || py < 0 || px >= v.width || py >= v.height)
        return false;
    readRgb(v, px, py, r, g, b);
    return true;
}

// Whether an eye's white lies beside a candidate pupil, (ux, uy) pointing
// along the line of the eyes and `distance` the eyes' distance: along that
// line, on at least one side, lighter than the iris ring by 25 levels and
// nearly without colour, for three samples or more within a third of that
// distance.
bool whiteBeside(const px::PixelView &v, const Candidate &c, float ux, float uy, float distance)
{
    const float vx = -uy, vy = ux;
    int white = 0;
    for (const float side : {-1.0f, 1.0f}) {
        int found = 0;
        for (float t = c.radius + 1.0f; t <= std::max(c.radius + 4.0f, distance / 3.0f); t += 1.0f)
            for (const float off : {-1.0f, 0.0f, 1.0f}) {
                float r, g, b;
                if (!sampleAt(v, c.cx + side * ux * t + off * vx, c.cy + side * uy * t + off * vy, r, g, b))
                    continue;
                const float most = std::max({r, g, b}), least = std::min({r, g, b});
                const float luma = lumaOf(r, g, b);
                found += luma >= c.ringLuma + 25.0f && luma >= 90.0f && most - least <= 0.25f * most + 8.0f;
            }
        white = std::max(white, found);
    }
    return white >= 3;
}

// Whether a warm colour has skin's colour: its red well above its blue
// (a white, a cream or a grey under warm light has next to no colour) and
// its green under kSkinYellow of the way from blue to red (a yellow sign or
// straw is yellower, however warm).
bool skinColoured(float r, float g, float b)
{
    return r - b >= kSkinColour * r && g - b <= kSkinYellow * (r - b);
}

// Whether warm skin or lid (red above blue and at least green, skin's
// colour, not a pupil's red) lies across the line of the eyes from a candidate pupil,
// above or below it, a fifth of the eyes' distance away, and is lit
// (kLitSkin). A red light on dark, however warm the dark, or a berry among
// leaves has none.
bool skinAcross(const px::PixelView &v, const Candidate &c, float ux, float uy, float distance)
{
    const float vx = -uy, vy = ux;
    for (const float side : {-1.0f, 1.0f}) {
        std::vector<float> reds, greens, blues;
        for (float t = 0.18f * distance; t <= 0.25f * distance; t += 1.0f)
            for (const float along : {-1.0f, 0.0f, 1.0f}) {
                float r, g, b;
                if (!sampleAt(v, c.cx + side * vx * t + along * ux, c.cy + side * vy * t + along * uy, r, g,
                              b))
                    continue;
                reds.push_back(r);
                greens.push_back(g);
                blues.push_back(b);
            }
        if (reds.empty())
            continue;
        auto median = [](std::vector<float> &values) {
            const auto m = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
            std::nth_element(values.begin(), m, values.end());
            return *m;
        };
        const float r = median(reds), g = median(greens), b = median(blues);
        if (lumaOf(r, g, b) < kLitSkin * c.luma)
            continue;
        if (r >= g && r >= b + 8.0f && skinColoured(r, g, b) &&
            !(r >= kPupilRatio * std::max(g, b) && pupilHueLead(r, g, b) >= kLeastLead))
            return true;
    }
    return false;
}

// The eye's opening a pupil found without a face is judged in, by the eyes'
// distance (an eye is near half that wide and a fifth of it high) and at
// least a little larger than an iris about the pupil.
EyeOpening openingAround(const Candidate &c, float distance)
{
    EyeOpening e;
    e.centreX = c.cx;
    e.centreY = c.cy;
    e.halfWidth = std::max(0.22f * distance, 2.5f * c.radius + 2.0f);
    e.halfHeight = std::max(0.09f * distance, 1.2f * c.radius + 1.0f);
    e.slack = 0.05f * distance + 1.0f;
    return e;
}

// The candidate c narrowed to the pupil p the search in its eye found within
// it: p's middle and size, and the mean red of c's pupil red inside p.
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

// Makes p the disc of `radius` about (cx, cy).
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
// Adds the round blobs of `red` that may be pupils to `found`, those of
// the kinds `o` asks for; a blob whose disc is already there once.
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
    RedRuns strict, joined;
    pupilRedRuns(v, strict, joined);
    // A close-up of the eyes makes its pupils large: up to a tenth of the
    // photo's longer side. Eyes a tenth of it apart at least (below) have
    // pupils no smaller than kMostRadiiApart's share of that distance, the
    // smaller of two alike a little less; smaller blobs (most of a field of
    // red flowers) are not looked at.
    const float longer = static_cast<float>(std::max(v.width, v.height));
    const float leastDistance = 0.1f * longer, maxRadius = 0.1f * longer;
    const float minRadius = o.pairs ? leastDistance / (kMostRadiiApart * 1.45f) : 0.0f;
    // The blobs of pupil red, and those the red that joins it makes of
    // them (a faint pupil's whole disc); a blob nothing joined is one
    // candidate.
    std::vector<Candidate> found;
    for (RedRuns *kind : {&joined, &strict})
        addCandidates(v, *kind, minRadius, maxRadius, o, found);

    // A flash lights both eyes: two candidates side by side, 8 to
    // kMostRadiiApart radii apart, as far as eyes are for their pupils,
    // and alike in red. The eyes are a tenth of the photo's longer side
    // apart at least: the face search finds a face that large unless
    // little more than its eyes shows, and smaller red pairs are far more
    // often flowers or lights.
    auto partners = [&](const Candidate &a, const Candidate &b) {
        const float dx = b.cx - a.cx, dy = b.cy - a.cy, d = std::hypot(dx, dy);
        const float r = 0.5f * (a.radius + b.radius);
        return d >= leastDistance && d >= 8.0f * r && d <= kMostRadiiApart * r &&
               std::fabs(dy) <= 0.5f * std::fabs(dx) &&
               std::min(a.lead, b.lead) >= 0.3f * std::max(a.lead, b.lead);
    };
    // And alike in size, as a rule: red things of other sizes are no pair.
    auto alikeInSize = [](const Candidate &a, const Candidate &b) {
        return a.radius < 1.45f * b.radius && b.radius < 1.45f * a.radius;
    };
    // Of two unlike in size, the larger is a pupil whole or cut by the upper
    // lid, never taller than wide: a blob taller than that took in the red of
    // a pink lower lid it rests on.
    auto largerUncut = [](const Candidate &a, const Candidate &b) {
        const Candidate &larger = a.radius >= b.radius ? a : b;
        return larger.height <= larger.width;
    };
    // A pupil is an eye's when the skin around it shows and the search in
    // that eye's opening finds it there; `white`: an eye's white shows
    // beside it or, for a pair, beside its partner. `p` is then the pupil
    // that search found (byItsEye) or, where it found none, the candidate's
    // own disc with the eye's own red as its floor (aroundItsEye), which
    // only a partner found in its eye makes a pupil. `whole`: the search
    // in the eye found the candidate as it is, its middle and size, not a
    // part of it or more.
    enum class Confirmed { no, byItsEye, aroundItsEye };
    auto confirm = [&](const Candidate &c, float ux, float uy, float distance, bool white, Pupil &p,
                       bool &whole) {
        float floorLead = 0;
        whole = false;
        if (!white || !skinAcross(v, c, ux, uy, distance))
            return Confirmed::no;
        const bool found = findPupilInEye(v, openingAround(c, distance), p, floorLead);
        if (found && std::hypot(p.centreX - c.cx, p.centreY - c.cy) <= c.radius + 1.0f) {
            // The pupil is the candidate's disc: grown further, it took in a
            // reddish lid or the skin at the eye's corner.
            whole = std::hypot(p.centreX - c.cx, p.centreY - c.cy) <= 1.0f && p.radius <= c.radius + 0.5f;
            p.radius = std::min(p.radius, c.radius + 1.0f);
            // Of a faint pupil that search may take only the part whose
            // red stands clear of the rest, where the blob its iris bounds
            // is the whole pupil.
            if (c.bounded && p.radius < c.radius - 1.0f) {
                setDisc(p, c.cx, c.cy, c.radius);
                whole = true;
            }
            p.floorLead = floorLead;
            return Confirmed::byItsEye;
        }
        // Not found there, it may still be the pupil its partner shows it
        // to be: lit by the flash, it is well lighter than the iris ringing
        // it (a patch of warm skin is ringed by as light a skin). The
        // opening's own red, read, is its floor; a pupil found elsewhere in
        // it makes the candidate some other red thing. Its disc is then its
        // blob's own, so the blob is round as a pupil facing the lens shows
        // (a flash lights only a pupil that looks at it): lids cut such a
        // pupil from above or below, never from its sides, while a red
        // streak down an edge in shadow stands far taller than wide.
        if (floorLead <= 0.0f || found || c.ringLuma > kIrisShade * c.luma || tallerThanRound(c))
            return Confirmed::no;
        setDisc(p, c.cx, c.cy, c.radius);
        p.floorLead = floorLead;
        return Confirmed::aroundItsEye;
    };
    std::vector<Pupil> pupils;
    if (!o.pairs) {
        // Each alone, its eyes taken as level and 18 radii apart.
        for (const Candidate &c : found) {
            Pupil p;
            bool whole = false;
            const float distance = 18.0f * c.radius;
            if (confirm(c, 1.0f, 0.0f, distance, whiteBeside(v, c, 1.0f, 0.0f, distance), p, whole) ==
                Confirmed::byItsEye)
                pupils.push_back(p);
        }
        return pupils;
    }
    // Red things in a cluster (berries, lights) have partners of their own
    // red on every side; a pupil has its other eye, and at most a neighbour's.
    auto alike = [](const Candidate &a, const Candidate &b) {
        return std::min(a.lead, b.lead) >= 0.7f * std::max(a.lead, b.lead) &&
               std::min(a.ratio, b.ratio) >= 0.8f * std::max(a.ratio, b.ratio);
    };
    // (Counted among those alike in size, and among all of any size; the
    // candidates of one red thing, a faint pupil's reddest part and its
    // whole blob, count once.)
    std::vector<size_t> thing(found.size());
    for (size_t k = 0; k < found.size(); ++k) {
        thing[k] = k;
        for (size_t m = 0; m < k && thing[k] == k; ++m)
            if (std::hypot(found[k].cx - found[m].cx, found[k].cy - found[m].cy) <=
                found[k].radius + found[m].radius)
                thing[k] = thing[m];
    }
    std::vector<int> partnerCount(found.size(), 0), anySizeCount(found.size(), 0);
    for (size_t i = 0; i < found.size(); ++i) {
        std::vector<size_t> sizedThings, anyThings;
        for (size_t j = 0; j < found.size(); ++j)
            if (thing[j] != thing[i] && partners(found[i], found[j]) && alike(found[i], found[j])) {
                if (alikeInSize(found[i], found[j]))
                    sizedThings.push_back(thing[j]);
                anyThings.push_back(thing[j]);
            }
        for (std::vector<size_t> *things : {&sizedThings, &anyThings}) {
            std::sort(things->begin(), things->end());
            things->erase(std::unique(things->begin(), things->end()), things->end());
        }
        partnerCount[i] = static_cast<int>(sizedThings.size());
        anySizeCount[i] = static_cast<int>(anyThings.size());
    }
    // Nor is a pupil one of a pattern (the tiles of a window, the dots of a
    // print) whose like lie nearer to it than the other eye, too near or off
    // the line of the eyes to be counted as partners above: between two eyes
    // lie lids, skin and the nose, with one red thing like a pupil at most (a
    // pink corner); those within a few radii are the pupil's own parts a
    // catchlight or a lash split off.
    auto inAPattern = [&](size_t i, size_t j, float d) {
        for (const size_t self : {i, j}) {
            std::vector<size_t> near;
            for (size_t k = 0; k < found.size(); ++k) {
                const float dk = std::hypot(found[k].cx - found[self].cx, found[k].cy - found[self].cy);
                if (thing[k] != thing[i] && thing[k] != thing[j] && dk < d &&
                    dk > 3.0f * found[self].radius && alike(found[k], found[self]) &&
                    alikeInSize(found[k], found[self]))
                    near.push_back(thing[k]);
            }
            std::sort(near.begin(), near.end());
            if (std::unique(near.begin(), near.end()) - near.begin() >= 2)
                return true;
        }
        return false;
    };
    // Both pupils of a pair are kept when each is found in its eye; then,
    // of the pairs left, those with one found in its eye and the other
    // alike in size and red: a flash lights both eyes alike, and the search
    // in an eye may refuse a pupil for what lies beside it (a reddish-brown
    // iris beside a pink pupil reads as red as a lid's side, red skin runs
    // on from its rim) where its partner shows none of that.
    // Two pupils unlike in size are a pair only when they are alike in red,
    // neither is one of a cluster of any sizes, each eye's search finds its
    // candidate whole and the larger is no taller than wide: the lids cover
    // two pupils unequally, a gaze or the face's turn narrows one, and each
    // is then a pupil by its own eye alone; a candidate that search parts
    // or grows took in a lid or a corner, and its size is no pupil's.
    std::vector<bool> used(found.size(), false);
    // A pair kept takes its two candidates and the others of the same
    // pupils (a faint pupil's reddest part and its whole blob).
    auto keep = [&](size_t i, size_t j, const Pupil &p, const Pupil &q) {
        for (size_t k = 0; k < found.size(); ++k)
            for (const size_t own : {i, j})
                used[k] = used[k] || std::hypot(found[k].cx - found[own].cx, found[k].cy - found[own].cy) <=
                                         found[own].radius + found[k].radius;
        pupils.push_back(p);
        pupils.push_back(q);
    };
    for (const bool onePartner : {false, true})
        for (size_t i = 0; i < found.size(); ++i)
            for (size_t j = i + 1; j < found.size() && !used[i]; ++j) {
                const bool sized = alikeInSize(found[i], found[j]);
                if (used[j] || partnerCount[i] > 2 || partnerCount[j] > 2 || !partners(found[i], found[j]) ||
                    (onePartner && !(sized && alike(found[i], found[j]))) ||
                    (!sized && (anySizeCount[i] > 2 || anySizeCount[j] > 2 || !alike(found[i], found[j]) ||
                                !largerUncut(found[i], found[j]))))
                    continue;
                const float dx = found[j].cx - found[i].cx, dy = found[j].cy - found[i].cy,
                            d = std::hypot(dx, dy);
                if (inAPattern(i, j, d))
                    continue;
                // One eye's white may lie in shadow, as tinted as the skin, when
                // the face is lit from aside: the white beside either eye will do.
                const bool white = whiteBeside(v, found[i], dx / d, dy / d, d) ||
                                   whiteBeside(v, found[j], dx / d, dy / d, d);
                Pupil p, q;
                bool firstWhole = false, secondWhole = false;
                const Confirmed first = confirm(found[i], dx / d, dy / d, d, white, p, firstWhole);
                if (first == Confirmed::no || (!onePartner && first != Confirmed::byItsEye) ||
                    (!sized && !firstWhole))
                    continue;
                const Confirmed second = confirm(found[j], dx / d, dy / d, d, white, q, secondWhole);
                if (second == Confirmed::no ||
                    (second != Confirmed::byItsEye && first != Confirmed::byItsEye) ||
                    (!onePartner && second != Confirmed::byItsEye) || (!sized && !secondWhole))
                    continue;
                // A disc judged by its partner alone is no larger than that
                // partner's pupil: a larger blob took in a pinkish lid.
                if (first != Confirmed::byItsEye)
                    setDisc(p, p.centreX, p.centreY, std::min(p.radius, q.radius));
                if (second != Confirmed::byItsEye)
                    setDisc(q, q.centreX, q.centreY, std::min(q.radius, p.radius));
                keep(i, j, p, q);
            }
    // A pupil joined to a reddish lid or corner makes one blob larger than
    // the pupil and of a duller red, unlike its partner in size or red,
    // while the search in its eye parts the pupil from the lid. Of the
    // pairs left, each found in its eye (not both whole: those were judged
    // above), the pupils that search found are judged as the pair instead,
    // by their own middles, sizes and red.
    for (size_t i = 0; i < found.size(); ++i)
        for (size_t j = i + 1; j < found.size() && !used[i]; ++j) {
            if (used[j] || partnerCount[i] > 2 || partnerCount[j] > 2 || anySizeCount[i] > 2 ||
                anySizeCount[j] > 2 || !partners(found[i], found[j]))
                continue;
            const float dx = found[j].cx - found[i].cx, dy = found[j].cy - found[i].cy,
                        d = std::hypot(dx, dy);
            if (inAPattern(i, j, d))
                continue;
            const bool white =
                whiteBeside(v, found[i], dx / d, dy / d, d) || whiteBeside(v, found[j], dx / d, dy / d, d);
            Pupil p, q;
            bool firstWhole = false, secondWhole = false;
            if (confirm(found[i], dx / d, dy / d, d, white, p, firstWhole) != Confirmed::byItsEye ||
                confirm(found[j], dx / d, dy / d, d, white, q, secondWhole) != Confirmed::byItsEye ||
                (firstWhole && secondWhole))
                continue;
            const Candidate a = withinPupil(v, found[i], p), b = withinPupil(v, found[j], q);
            if (!partners(a, b) || !alike(a, b) || !alikeInSize(a, b))
                continue;
            // Each disc no taller than its blob: a pupil whose top the upper
            // lid hides shows its red lower than its middle, and a disc as
            // wide as the pupil set there reaches onto the lower lid.
            for (auto [pupil, c] : {std::pair<Pupil *, const Candidate *>{&p, &found[i]}, {&q, &found[j]}})
                if (pupil->radius > 0.5f * static_cast<float>(c->height) && !pupil->arc)
                    setDisc(*pupil, pupil->centreX, pupil->centreY, 0.5f * static_cast<float>(c->height));
            keep(i, j, p, q);
        }
    return pupils;
}

} // namespace lumetta::redeye
