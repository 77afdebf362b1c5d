#include "plugins/redeye/eyepupil.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "base/exportguard.h"
#include "plugins/redeye/arcdisc.h"
#include "plugins/redeye/filledpupil.h"
#include "plugins/redeye/pixelrgb.h"

namespace lumetta::redeye
{

namespace
{

// A pupil stands this many levels redder than the eye's typical pixel, and
// never less than the floor below; its soft edge counts from half as far.
constexpr float kAboveEye = 20.0f;
constexpr float kLeastLead = 25.0f;
// Red this many times green and blue: a pink pupil at 1.3 times is a pupil.
constexpr float kPupilRatio = 1.3f;
constexpr float kEdgeRatio = 1.15f;
// The least red level, of 255, a pupil the flash lit shows on average.
constexpr float kLitRed = 70.0f;
// A pupil under this radius, in pixels, is more than half soft rim (a pixel
// and a half wide) and catchlight.
constexpr float kSmallPupil = 5.0f;

struct Cell {
    // lead: red over green and blue in a pupil's hue (0 in others); raw: the
    // same whatever the hue, as ruddy skin and lids have it.
    float lead = 0, raw = 0, ratio = 0, luma = 0, red = 0;
    // sat: how far the pixel's colour is from a grey, as a share of its
    // brightest channel; grey: little enough colour for the eye's white.
    float sat = 0;
    // inside: within the searched ellipse (the opening and its slack);
    // opening: within the opening itself.
    bool inside = false, grey = false, opening = false;
};

struct Blob {
    int area = 0;
    double sx = 0, sy = 0;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;

    // Counts the cell (x, y) in: its area, its middle, its bounds.
    void take(int x, int y)
    {
        if (area == 0) {
            x0 = x1 = x;
            y0 = y1 = y;
        }
        ++area;
        sx += x;
        sy += y;
        x0 = std::min(x0, x);
        x1 = std::max(x1, x);
        y0 = std::min(y0, y);
        y1 = std::max(y1, y);
    }
};

// Whether the thin ring just beyond a pupil of `radius` about (cx, cy) is,
// to its left and to its right, mostly iris (darker than irisLuma, or as red
// as the pupil's soft edge) or, on one side at most, the white (a red spot on
// the white has white on both sides, no iris), unless the pupil fills its
// iris (fillsIris: the white and the lids lie right beside it); and whether,
// past that soft edge, each side is either far darker than the pupil (at most shadeLuma for
// half of it: a dark iris, however reddish its brown) or, for its less red
// quarter, no redder than sideLead in plain red lead. A flash's red stops at
// its iris, while a lid's crease is as red and as light beside its reddest
// spot as in it; a catchlight's spill or the soft edge may cover the rest.
// Above and below, the lids may cover the iris.
bool ringedByIris(const std::vector<Cell> &cells, int x0, int y0, int x1, int y1, float cx, float cy,
                  float radius, float irisLuma, float edgeLead, float sideLead, float shadeLuma,
                  bool fillsIris)
{
    const int bw = x1 - x0 + 1;
    const float inner = radius + 0.5f, outer = radius + 1.5f + 0.4f * radius;
    // The iris is judged nearest the pupil (within two pixels of its edge):
    // a pupil dilated in the dark leaves only a thin ring of it.
    int count[4] = {}, near[4] = {}, iris[4] = {}, open[4] = {};
    std::vector<float> beyond[2], shade[2];
    for (int y = static_cast<int>(std::floor(cy - outer)); y <= static_cast<int>(std::ceil(cy + outer)); ++y)
        for (int x = static_cast<int>(std::floor(cx - outer)); x <= static_cast<int>(std::ceil(cx + outer));
             ++x) {
            const float dx = static_cast<float>(x) - cx, dy = static_cast<float>(y) - cy;
            const float d = std::hypot(dx, dy);
            if (d < inner || d > outer)
                continue;
            const int quarter = std::fabs(dx) >= std::fabs(dy) ? (dx < 0 ? 0 : 1) : (dy < 0 ? 2 : 3);
            ++count[quarter];
            near[quarter] += d <= radius + 2.0f;
            if (x < x0 || y < y0 || x > x1 || y > y1)
                continue;
            const Cell &c = cells[static_cast<size_t>(y - y0) * static_cast<size_t>(bw) + (x - x0)];
            const bool dark = c.luma < irisLuma || c.lead >= edgeLead;
            iris[quarter] += dark && d <= radius + 2.0f;
            open[quarter] += dark || c.grey;
            if (quarter < 2 && d >= radius + 1.5f) {
                beyond[quarter].push_back(c.raw);
                shade[quarter].push_back(c.luma);
            }
        }
    if (!fillsIris && 2 * iris[0] < near[0] && 2 * iris[1] < near[1])
        return false;
    for (int q = 0; q < 2; ++q) {
        if (count[q] == 0 || (!fillsIris && 2 * open[q] < count[q]))
            return false;
        if (!beyond[q].empty()) {
            const auto low = beyond[q].begin() + static_cast<std::ptrdiff_t>(beyond[q].size() / 4);
            std::nth_element(beyond[q].begin(), low, beyond[q].end());
            const auto middle = shade[q].begin() + static_cast<std::ptrdiff_t>(shade[q].size() / 2);
            std::nth_element(shade[q].begin(), middle, shade[q].end());
            if (*low > sideLead && *middle > shadeLuma)
                return false;
        }
    }
    return true;
}

// Whether the blob labelled id, grown through cells of at least `lead` in a
// pupil's hue, stays within `reach` of (cx, cy) and off the searched
// ellipse's rim.
bool staysWithin(const std::vector<Cell> &cells, const std::vector<int> &label, int id, int x0, int y0,
                 int bw, int bh, float cx, float cy, float reach, float lead)
{
    std::vector<std::uint8_t> seen(cells.size(), 0);
    std::vector<int> stack;
    for (size_t i = 0; i < cells.size(); ++i)
        if (label[i] == id) {
            seen[i] = 1;
            stack.push_back(static_cast<int>(i));
        }
    while (!stack.empty()) {
        const int i = stack.back();
        stack.pop_back();
        const int x = i % bw, y = i / bw;
        if (std::hypot(static_cast<float>(x0 + x) - cx, static_cast<float>(y0 + y) - cy) > reach)
            return false;
        const int next[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
        for (const auto &n : next) {
            const bool beyond = n[0] < 0 || n[1] < 0 || n[0] >= bw || n[1] >= bh;
            const size_t j = beyond ? 0 : static_cast<size_t>(n[1]) * static_cast<size_t>(bw) + n[0];
            // A red cell next to the searched ellipse's edge: the red goes on beyond it.
            if (beyond || !cells[j].inside)
                return false;
            if (seen[j] || cells[j].lead < lead || cells[j].ratio < kEdgeRatio)
                continue;
            seen[j] = 1;
            stack.push_back(static_cast<int>(j));
        }
    }
    return true;
}

// The mean of the reddest half of `leads` (not empty; reordered).
double reddestHalfMean(std::vector<float> &leads)
{
    const auto half = leads.begin() + static_cast<std::ptrdiff_t>(leads.size() / 2);
    std::nth_element(leads.begin(), half, leads.end());
    double sum = 0;
    for (auto it = half; it != leads.end(); ++it)
        sum += *it;
    return sum / static_cast<double>(leads.end() - half);
}

// The red a candidate pupil of `radius` stands by, from its cells' leads
// (reordered) and their mean: a small pupil's soft rim and catchlight dilute
// its mean well below the red the flash gave it, so it is judged by its
// reddest half.
double coreLead(std::vector<float> &leads, float radius, double mean)
{
    if (radius >= kSmallPupil || leads.size() < 2)
        return mean;
    return reddestHalfMean(leads);
}

} // namespace

float quantileWithout(const std::vector<float> &all, const std::vector<float> &taken, size_t num, size_t den)
{
    const size_t left = all.size() - taken.size();
    if (left == 0)
        return 0.0f;
    const size_t wanted = num * left / den;
    // How many of what is left are at or below `value`.
    auto atOrBelow = [&](float value) {
        return static_cast<size_t>(std::upper_bound(all.begin(), all.end(), value) - all.begin()) -
               static_cast<size_t>(std::upper_bound(taken.begin(), taken.end(), value) - taken.begin());
    };
    // The first of `all` with more than `wanted` of what is left at or below it.
    size_t low = 0, high = all.size() - 1;
    while (low < high) {
        const size_t middle = low + (high - low) / 2;
        if (atOrBelow(all[middle]) > wanted)
            high = middle;
        else
            low = middle + 1;
    }
    return all[low];
}

namespace
{

// The search in one eye's opening: its cells, the blobs of pupil red in them
// and the candidate judged the pupil so far. The blobs are parted where a
// pupil may have joined a lid's line, its own soft rim or a lower lid, and
// each part is judged as a candidate of its own.
struct EyeSearch {
    const EyeOpening &eye;
    // Half the searched ellipse's width and height: the opening and its slack.
    float a = 0, b = 0;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0, bw = 0, bh = 0;
    std::vector<Cell> cells;
    // The skin around the opening: its lightness, its red in a pupil's hue
    // and its plain red.
    float skinLuma = 0, skinLead = 0, skinRaw = 0;
    // The least lead of a pupil's cell, and the eye's own red below which
    // the correction changes nothing.
    float pupilLead = 0, eyeFloor = 0;
    // An iris's radius by the opening alone, and with the landmarks' error.
    float irisOwn = 0, irisRadius = 0;
    std::vector<int> label, stack;
    std::vector<Blob> blobs;
    // Per blob: refused for no iris beside it, or as larger than an iris
    // or running on past one (each is judged again by its parts).
    enum Refusal : std::uint8_t { kNotParted, kNoIrisBeside, kRunsOn };
    std::vector<std::uint8_t> refused;
    // The opening's leads in order, for floorAround.
    std::vector<float> openingLeads, discLeads, blobLeads, own;
    bool ordered = false;
    float aroundHigh = 0;
    // The pupil so far: its blob, middle, radius, correction floor and red,
    // and whether its disc is the one its rim's arc implies.
    int best = -1;
    float bestX = 0, bestY = 0, bestRadius = 0, bestFloor = 0, bestLead = 0;
    bool bestArc = false;

    explicit EyeSearch(const EyeOpening &e) : eye(e) {}

    size_t at(int x, int y) const { return static_cast<size_t>(y - y0) * static_cast<size_t>(bw) + (x - x0); }

    bool isPupil(const Cell &c) const { return c.inside && c.lead >= pupilLead && c.ratio >= kPupilRatio; }

    // Blobs of pupil red (4-neighbourhood): each cell reached from `seed`
    // through cells that canJoin(index) admits gets the label id.
    template <typename CanJoin> Blob flood(size_t seed, int id, const CanJoin &canJoin)
    {
        Blob blob;
        label[seed] = id;
        stack.assign(1, static_cast<int>(seed));
        while (!stack.empty()) {
            const int i = stack.back();
            stack.pop_back();
            const int cx = x0 + i % bw, cy = y0 + i / bw;
            blob.take(cx, cy);
            const int next[4][2] = {{cx - 1, cy}, {cx + 1, cy}, {cx, cy - 1}, {cx, cy + 1}};
            for (const auto &n : next) {
                if (n[0] < x0 || n[1] < y0 || n[0] > x1 || n[1] > y1)
                    continue;
                const size_t j = at(n[0], n[1]);
                if (label[j] != id && canJoin(j)) {
                    label[j] = id;
                    stack.push_back(static_cast<int>(j));
                }
            }
        }
        return blob;
    }

    // Reads the opening and the skin around it into cells; false when too
    // little of either shows.
    bool read(const px::PixelView &v);
    // Labels the blobs of pupil red, each a candidate.
    void labelBlobs();
    void partThinBlobs();
    void partBy(const Blob &bl, int id, float least);
    void splitSoftRims(size_t unsplit);
    float floorAround(float cx, float cy, float radius);
    bool judge(size_t k, float &radius, double &blobLead, float &blobFloor, float &cx, float &cy, bool &arc);
    // A pixel's lightness, as light as white off the searched box.
    float lumaAt(int x, int y) const
    {
        return x < x0 || y < y0 || x > x1 || y > y1 ? 255.0f : cells[at(x, y)].luma;
    }
    void pick(size_t first);
    bool partFromLid(int joined);
};

bool EyeSearch::read(const px::PixelView &v)
{
    a = eye.halfWidth + eye.slack;
    b = eye.halfHeight + eye.slack;
    x0 = std::max(0, static_cast<int>(std::floor(eye.centreX - a)));
    x1 = std::min(v.width - 1, static_cast<int>(std::ceil(eye.centreX + a)));
    y0 = std::max(0, static_cast<int>(std::floor(eye.centreY - b)));
    y1 = std::min(v.height - 1, static_cast<int>(std::ceil(eye.centreY + b)));
    if (x1 < x0 || y1 < y0)
        return false;
    bw = x1 - x0 + 1;
    bh = y1 - y0 + 1;
    auto ellipse = [&](float x, float y, float scale) {
        const float dx = (x - eye.centreX) / (a * scale), dy = (y - eye.centreY) / (b * scale);
        return dx * dx + dy * dy;
    };

    // The eye's own red in a pupil's hue: what a quarter of its opening stays
    // under (a red pupil, the pink inner corner and any lid the landmarks let
    // in are the redder part of an opening). Ruddy skin and lids, whose green
    // stands above their blue, have none, so a pink pupil in a ruddy face is
    // judged against its eye, not against the skin's plain red.
    cells.assign(static_cast<size_t>(bw) * static_cast<size_t>(bh), Cell());
    std::vector<float> leads, skin, skinLeads, skinSats, skinRaws;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            Cell &c = cells[at(x, y)];
            c.inside = ellipse(static_cast<float>(x), static_cast<float>(y), 1.0f) <= 1.0f;
            float r, g, bl;
            readRgb(v, x, y, r, g, bl);
            c.luma = 0.299f * r + 0.587f * g + 0.114f * bl;
            c.red = r;
            c.sat = (std::max({r, g, bl}) - std::min({r, g, bl})) / std::max({r, g, bl, 1.0f});
            const float dx = (static_cast<float>(x) - eye.centreX) / eye.halfWidth;
            const float dy = (static_cast<float>(y) - eye.centreY) / std::max(eye.halfHeight, 1.0f);
            c.opening = dx * dx + dy * dy <= 1.0f;
            if (!c.inside) {
                skin.push_back(c.luma);
                skinSats.push_back(c.sat);
                skinLeads.push_back(pupilHueLead(r, g, bl));
                skinRaws.push_back(r - std::max(g, bl));
                continue;
            }
            c.lead = pupilHueLead(r, g, bl);
            c.raw = r - std::max(g, bl);
            c.ratio = r / std::max({g, bl, 1.0f});
            if (c.opening)
                leads.push_back(c.lead);
        }
    if (leads.size() < 4 || skin.size() < 4)
        return false;
    // The skin and lids around the opening, lit as the eye is.
    const auto middle = skin.begin() + static_cast<std::ptrdiff_t>(skin.size() / 2);
    std::nth_element(skin.begin(), middle, skin.end());
    skinLuma = *middle;
    // The white of an eye is seldom a pure grey: in shadow or under a warm
    // light it takes some of the light's colour, but it stays well less
    // coloured than the skin around it (half as much).
    const auto satMiddle = skinSats.begin() + static_cast<std::ptrdiff_t>(skinSats.size() / 2);
    std::nth_element(skinSats.begin(), satMiddle, skinSats.end());
    const float whiteSat = std::max(0.12f, 0.5f * *satMiddle);
    for (Cell &c : cells)
        c.grey = c.sat < whiteSat;
    // The skin's own red in a pupil's hue: none for most skin, whose green
    // stands above its blue, but much under a red light.
    const auto skinMiddle = skinLeads.begin() + static_cast<std::ptrdiff_t>(skinLeads.size() / 2);
    std::nth_element(skinLeads.begin(), skinMiddle, skinLeads.end());
    skinLead = *skinMiddle;
    // And its plain red, whatever the hue: a lid or a blush is about as red
    // as the skin around the eye, never twice as red.
    const auto rawMiddle = skinRaws.begin() + static_cast<std::ptrdiff_t>(skinRaws.size() / 2);
    std::nth_element(skinRaws.begin(), rawMiddle, skinRaws.end());
    skinRaw = *rawMiddle;
    const auto quarter = leads.begin() + static_cast<std::ptrdiff_t>(leads.size() / 4);
    std::nth_element(leads.begin(), quarter, leads.end());
    const float eyeLead = std::max(0.0f, *quarter);
    pupilLead = std::max(kLeastLead, eyeLead + kAboveEye);
    eyeFloor = std::max(0.5f * kLeastLead, eyeLead + 0.5f * kAboveEye);
    bestFloor = eyeFloor;
    // An iris is about two fifths of the opening's width across; a pupil is
    // no wider than its iris.
    irisOwn = 0.45f * eye.halfWidth;
    irisRadius = irisOwn + 0.5f * eye.slack + 1.0f;
    return true;
}

void EyeSearch::labelBlobs()
{
    label.assign(cells.size(), 0);
    for (size_t i = 0; i < cells.size(); ++i)
        if (!label[i] && isPupil(cells[i]))
            blobs.push_back(flood(i, static_cast<int>(blobs.size()) + 1,
                                  [&](size_t j) { return !label[j] && isPupil(cells[j]); }));
}

// A pupil partly under a reddish lid or lash line joins it in one long
// blob. Such a blob is parted where it is thin: its cells whose four
// neighbours all belong to it, each part then taking back its own rim.
void EyeSearch::partThinBlobs()
{
    const size_t found = blobs.size();
    for (size_t k = 0; k < found; ++k) {
        const Blob bl = blobs[k];
        const int id = static_cast<int>(k) + 1;
        const int w = bl.x1 - bl.x0 + 1, h = bl.y1 - bl.y0 + 1;
        // Only a blob stretched along the opening, as a lid's line runs.
        if (w < 2 * h || (w <= 2.0f * irisRadius && bl.area * 5 >= 2 * w * h))
            continue;
        std::vector<std::uint8_t> inner(cells.size(), 0);
        for (int y = bl.y0 + 1; y < bl.y1; ++y)
            for (int x = bl.x0 + 1; x < bl.x1; ++x)
                inner[at(x, y)] = label[at(x, y)] == id && label[at(x - 1, y)] == id &&
                                  label[at(x + 1, y)] == id && label[at(x, y - 1)] == id &&
                                  label[at(x, y + 1)] == id;
        for (size_t i = 0; i < cells.size(); ++i)
            if (label[i] == id)
                label[i] = -id;
        for (size_t i = 0; i < cells.size(); ++i) {
            if (!inner[i] || label[i] != -id)
                continue;
            const int part = static_cast<int>(blobs.size()) + 1;
            Blob core = flood(i, part, [&](size_t j) { return inner[j] && label[j] == -id; });
            // Its rim: the parted blob's cells beside the core.
            for (int y = core.y0 - 1; y <= core.y1 + 1; ++y)
                for (int x = core.x0 - 1; x <= core.x1 + 1; ++x) {
                    if (x < x0 || y < y0 || x > x1 || y > y1 || label[at(x, y)] != -id)
                        continue;
                    const bool beside = (x > x0 && label[at(x - 1, y)] == part && inner[at(x - 1, y)]) ||
                                        (x < x1 && label[at(x + 1, y)] == part && inner[at(x + 1, y)]) ||
                                        (y > y0 && label[at(x, y - 1)] == part && inner[at(x, y - 1)]) ||
                                        (y < y1 && label[at(x, y + 1)] == part && inner[at(x, y + 1)]);
                    if (!beside)
                        continue;
                    label[at(x, y)] = part;
                    core.take(x, y);
                }
            blobs.push_back(core);
        }
    }
}

// A pupil's red fades into its iris over its soft rim, which a blurred
// or enlarged photo spreads over several pixels, all of them redder than
// the eye: such a blob is a ring of iris wider than the pupil, and no
// iris shows beside it. The pupil is the part of the blob at least half
// as red as its reddest half; the rim beyond is taken back when the
// pupil found is grown (below). Only when no blob as it is passed for
// a pupil, and only a blob refused for lacking an iris beside it, or for
// being larger than an iris or running on past one (a pupil joined to a
// reddish lid; a red spot refused for its shape, place or colour is
// refused for what it is): each part then gets its own label and its turn.
// The blob labelled id, bounded by bl, is marked -id and its parts of
// at least `least` in lead become candidates of their own.
void EyeSearch::partBy(const Blob &bl, int id, float least)
{
    for (int y = bl.y0; y <= bl.y1; ++y)
        for (int x = bl.x0; x <= bl.x1; ++x)
            if (label[at(x, y)] == id)
                label[at(x, y)] = -id;
    for (int y = bl.y0; y <= bl.y1; ++y)
        for (int x = bl.x0; x <= bl.x1; ++x) {
            const size_t i = at(x, y);
            if (label[i] == -id && cells[i].lead >= least)
                blobs.push_back(flood(i, static_cast<int>(blobs.size()) + 1,
                                      [&](size_t j) { return label[j] == -id && cells[j].lead >= least; }));
        }
}

void EyeSearch::splitSoftRims(size_t unsplit)
{
    for (size_t k = 0; k < unsplit; ++k) {
        if (refused[k] == kNotParted)
            continue;
        const Blob bl = blobs[k];
        const int id = static_cast<int>(k) + 1;
        own.clear();
        for (int y = bl.y0; y <= bl.y1; ++y)
            for (int x = bl.x0; x <= bl.x1; ++x)
                if (label[at(x, y)] == id)
                    own.push_back(cells[at(x, y)].lead);
        if (own.size() < 8)
            continue;
        // A blob too large for an iris, or whose red runs on past one, is a
        // pupil joined to a reddish lid or corner: its parts are those well
        // above the skin's plain red too, as a lid is about as red as the
        // skin around the eye.
        float least = 0.5f * static_cast<float>(reddestHalfMean(own));
        if (refused[k] == kRunsOn)
            least = std::max(least, skinRaw + kAboveEye);
        if (*std::min_element(own.begin(), own.end()) >= least)
            continue;
        partBy(bl, id, least);
    }
}

// The red of the eye around a candidate (its white, its iris, the pink
// corner): what three quarters of the opening beyond the candidate's
// rim stay under. The correction changes only what is redder than that
// by a margin, so neither a pinkish white nor the corner goes grey.
// The opening's leads are put in order once, for the first candidate
// that gets this far: each candidate's value is then found among them
// with its own disc left out, instead of the opening being ordered again
// for each of the many candidates a large one holds.
float EyeSearch::floorAround(float cx, float cy, float radius)
{
    if (!ordered) {
        for (const Cell &c : cells)
            if (c.opening)
                openingLeads.push_back(c.lead);
        std::sort(openingLeads.begin(), openingLeads.end());
        ordered = true;
    }
    discLeads.clear();
    const float reach = radius + 2.0f;
    const int dx0 = std::max(x0, static_cast<int>(std::floor(cx - reach)) - 1);
    const int dx1 = std::min(x1, static_cast<int>(std::ceil(cx + reach)) + 1);
    const int dy0 = std::max(y0, static_cast<int>(std::floor(cy - reach)) - 1);
    const int dy1 = std::min(y1, static_cast<int>(std::ceil(cy + reach)) + 1);
    for (int y = dy0; y <= dy1; ++y)
        for (int x = dx0; x <= dx1; ++x)
            if (cells[at(x, y)].opening &&
                !(std::hypot(static_cast<float>(x) - cx, static_cast<float>(y) - cy) > reach))
                discLeads.push_back(cells[at(x, y)].lead);
    std::sort(discLeads.begin(), discLeads.end());
    aroundHigh = quantileWithout(openingLeads, discLeads, 3, 4);
    return std::max(eyeFloor, aroundHigh + 0.5f * kAboveEye);
}

// Judges blob k as a pupil: its radius, the red it stands by and the
// correction's floor around it when it passes.
bool EyeSearch::judge(size_t k, float &radius, double &blobLead, float &blobFloor, float &cx, float &cy,
                      bool &arc)
{
    const Blob &bl = blobs[k];
    const int w = bl.x1 - bl.x0 + 1, h = bl.y1 - bl.y0 + 1;
    radius = std::max(std::sqrt(static_cast<float>(bl.area) / 3.14159265f),
                      0.5f * static_cast<float>(std::max(w, h)));
    cx = static_cast<float>(bl.sx / bl.area);
    cy = static_cast<float>(bl.sy / bl.area);
    float fill = static_cast<float>(bl.area) / static_cast<float>(w * h);
    float aspect = static_cast<float>(w) / static_cast<float>(h);
    // A blob filling under half its bounds may be a crescent of a pupil
    // under the lid: its middle and size are then those of the disc its
    // rim implies, and it is as round as that disc.
    ArcDisc disc;
    arc = fill < 0.5f && discOfArc(
                             bl.x0, bl.y0, bl.x1, bl.y1,
                             [&](int x, int y) { return label[at(x, y)] == static_cast<int>(k) + 1; },
                             [&](int x, int y) { return lumaAt(x, y); }, disc);
    if (arc) {
        cx = disc.centreX;
        cy = disc.centreY;
        radius = disc.radius;
        fill = aspect = 1.0f;
    }
    // Round, no larger than an iris, and where an iris can be, which a
    // sideways gaze and the landmarks' error take well off the opening's
    // middle: red at the opening's rim (a lid, a lash's edge) or in its
    // corners (the pink inner corner) is no pupil.
    const float across = (cx - eye.centreX) / (0.75f * a), down = (cy - eye.centreY) / (0.9f * b);
    if (bl.area < 3 || fill < 0.4f || aspect < 0.4f || aspect > 2.5f || across * across + down * down > 1.0f)
        return false;
    if (radius > irisRadius) {
        refused[k] = kRunsOn;
        return false;
    }
    // What rings a pupil (its iris) is not pupil red, and its plain red
    // lead is well under the pupil's: a flash's red stops at the iris,
    // while a patch of red skin (a lid the landmarks let in) fades into
    // more of the same. And a pupil is redder than the skin around the
    // eye, however a red light colours that skin.
    int ring = 0, ringRed = 0;
    double ringLead = 0, blobLuma = 0, blobRed = 0;
    blobLead = 0;
    blobLeads.clear();
    const float inner = radius + 1.0f, outer = 2.0f * radius + 2.0f;
    for (int y = static_cast<int>(std::floor(cy - outer)); y <= static_cast<int>(std::ceil(cy + outer)); ++y)
        for (int x = static_cast<int>(std::floor(cx - outer)); x <= static_cast<int>(std::ceil(cx + outer));
             ++x) {
            if (x < x0 || y < y0 || x > x1 || y > y1 || !cells[at(x, y)].inside)
                continue;
            if (label[at(x, y)] == static_cast<int>(k) + 1) {
                blobLeads.push_back(cells[at(x, y)].lead);
                blobLead += cells[at(x, y)].lead;
                blobLuma += cells[at(x, y)].luma;
                blobRed += cells[at(x, y)].red;
            }
            const float d = std::hypot(static_cast<float>(x) - cx, static_cast<float>(y) - cy);
            if (d < inner || d > outer)
                continue;
            ++ring;
            ringRed += isPupil(cells[at(x, y)]);
            ringLead += cells[at(x, y)].lead;
        }
    // The sides beyond the soft edge are judged against the mean, rim
    // and all: a lid's pink fades into its sides as a pupil's rim does,
    // and beside its own reddest half it would pass for a pupil.
    const double meanLead = blobLead / bl.area;
    blobLead = coreLead(blobLeads, radius, meanLead);
    blobLuma /= bl.area;
    blobRed /= bl.area;
    ringLead /= std::max(ring, 1);
    if (ring == 0 || ringRed * 2 > ring || blobLead - ringLead < kAboveEye || blobLead < skinLead + kAboveEye)
        return false;
    // A pupil sits inside its iris, wherever the gaze turned it: just
    // beyond its edge, to each side, lies iris (darker than the skin),
    // the pupil's own soft edge or on one side the white, never skin.
    blobFloor = floorAround(cx, cy, radius);
    // And it stands well above the red of the eye around it (the white,
    // the iris, the pink corner), not just above a fixed level, and is
    // lit: a red too dark to show (a lid's shadowed margin) is no flash's.
    // The margin counts from that red itself, not from the correction's
    // floor above it: where part of the white lies in the face's shadow
    // it is a dull pink, and a pink pupil stands less far above it.
    if (blobLead < std::max(eyeFloor, aroundHigh) + kAboveEye || blobRed < kLitRed)
        return false;
    // The iris is darker than the skin around the eye, or, in a face in
    // shadow, than the pupil the flash lit.
    const float irisLuma = std::max(0.85f * skinLuma, 0.7f * static_cast<float>(blobLuma));
    // A pupil dilated to fill its iris (at least half as wide as an iris
    // proper) has no iris beside it, only the white and the lids. Where
    // its red is more than twice the skin's plain red, and a margin, it
    // is no lid or skin, and its red stopping at its edge is enough.
    const bool fillsIris =
        radius >= 0.5f * irisOwn && blobLead >= 2.0f * std::max(0.0f, skinRaw) + 0.5f * kAboveEye;
    if (!ringedByIris(cells, x0, y0, x1, y1, cx, cy, radius, irisLuma, blobFloor,
                      0.7f * static_cast<float>(meanLead), 0.6f * static_cast<float>(blobLuma), fillsIris)) {
        refused[k] = kNoIrisBeside;
        return false;
    }
    // A pupil's red is bounded by its iris: grown through what is at
    // least halfway as red, it stays within an iris of its middle and
    // inside the opening. Red that runs on (a lid's crease, the skin at
    // the inner corner) is skin, however round the part that showed.
    if (!staysWithin(cells, label, static_cast<int>(k) + 1, x0, y0, bw, bh, cx, cy, irisRadius,
                     std::max(0.5f * (blobFloor + std::max(pupilLead, blobFloor)),
                              0.5f * static_cast<float>(blobLead)))) {
        refused[k] = kRunsOn;
        return false;
    }
    return true;
}

// Judges the blobs from `first` on: the reddest that passes is the pupil,
// when it is redder than the pupil so far.
void EyeSearch::pick(size_t first)
{
    refused.resize(blobs.size(), kNotParted);
    for (size_t k = first; k < blobs.size(); ++k) {
        float radius = 0, blobFloor = 0, cx = 0, cy = 0;
        double blobLead = 0;
        bool arc = false;
        if (!judge(k, radius, blobLead, blobFloor, cx, cy, arc))
            continue;
        // Of several candidates the reddest is the pupil: the flash lights
        // it more than any pinkish lid margin or corner that also passed.
        if (best < 0 || blobLead > bestLead) {
            best = static_cast<int>(k);
            bestLead = static_cast<float>(blobLead);
            bestX = cx;
            bestY = cy;
            bestRadius = radius;
            bestFloor = blobFloor;
            bestArc = arc;
        }
    }
}

// Parts the blob judged the pupil (`joined`) from a lower lid it rests on;
// true when its part well above the skin's plain red passed on its own and
// is now the pupil, false when the blob stays as it was.
bool EyeSearch::partFromLid(int joined)
{
    const int id = joined + 1;
    const Blob whole = blobs[static_cast<size_t>(joined)];
    const float redder = skinRaw + kAboveEye;
    double rx = 0, ry = 0;
    int count = 0;
    for (int y = whole.y0; y <= whole.y1; ++y)
        for (int x = whole.x0; x <= whole.x1; ++x)
            if (label[at(x, y)] == id && cells[at(x, y)].lead >= redder) {
                rx += x;
                ry += y;
                ++count;
            }
    if (count == 0 || !(std::hypot(rx / count - whole.sx / whole.area, ry / count - whole.sy / whole.area) >
                        0.2 * bestRadius))
        return false;
    const size_t unsplit = blobs.size();
    partBy(whole, id, redder);
    const float joinedX = bestX, joinedY = bestY, joinedRadius = bestRadius, joinedFloor = bestFloor,
                joinedLead = bestLead;
    const bool joinedArc = bestArc;
    best = -1;
    pick(unsplit);
    if (best >= 0)
        return true;
    for (int y = whole.y0; y <= whole.y1; ++y)
        for (int x = whole.x0; x <= whole.x1; ++x)
            if (label[at(x, y)] == -id || label[at(x, y)] > static_cast<int>(unsplit))
                label[at(x, y)] = id;
    best = joined;
    bestX = joinedX;
    bestY = joinedY;
    bestArc = joinedArc;
    bestRadius = joinedRadius;
    bestFloor = joinedFloor;
    bestLead = joinedLead;
    return false;
}

} // namespace

bool findPupilInEye(const px::PixelView &v, const EyeOpening &eye, Pupil &pupil, float &floorLead)
{
    px::kernelFaultPoint();
    // An eye less than eight pixels wide shows no pupil worth correcting.
    if (!(eye.halfWidth >= 4.0f) || !(eye.halfHeight >= 0.5f) || !std::isfinite(eye.centreX) ||
        !std::isfinite(eye.centreY) || !(eye.slack >= 0.0f))
        return false;
    EyeSearch s(eye);
    if (!s.read(v))
        return false;
    s.labelBlobs();
    s.partThinBlobs();
    bool softRim = false, offLid = false;
    s.pick(0);
    // A pupil resting on a lower lid as red as the skin around the eye (a
    // ruddy face, a photo's wide blur) joins it in one blob, round and ringed
    // well enough to pass, and the pupil grown from it takes the lid in.
    // A pupil's own soft rim rings its redder part evenly, while such a lid
    // lies on one side: where the blob's part standing well above the skin's
    // plain red lies off the blob's middle by over a fifth of its radius,
    // that part is the pupil and keeps its own size, as a pupil parted from
    // its soft rim does. When no such part passes on its own the blob stays.
    if (s.best >= 0)
        softRim = offLid = s.partFromLid(s.best);
    if (s.best < 0) {
        const size_t unsplit = s.blobs.size();
        s.splitSoftRims(unsplit);
        s.pick(unsplit);
        softRim = s.best >= 0;
    }
    floorLead = s.eyeFloor;
    if (s.best < 0)
        return false;
    floorLead = s.bestFloor;

    const std::vector<Cell> &cells = s.cells;
    const std::vector<int> &label = s.label;
    const int best = s.best, x0 = s.x0, y0 = s.y0, x1 = s.x1, y1 = s.y1, bw = s.bw;
    const float bestRadius = s.bestRadius, irisRadius = s.irisRadius;
    auto at = [&](int x, int y) { return s.at(x, y); };
    std::vector<int> &stack = s.stack;
    // The whole pupil: the blob grown through its duller soft edge and the
    // darker red beside a catchlight, as far as a soft edge reaches (a
    // reddish lash line beside a raised pupil is as red as that edge).
    const float bx = s.bestX, by = s.bestY;
    const float edgeReach = std::min(irisRadius, bestRadius + std::max(2.0f, 0.4f * bestRadius));
    std::vector<std::uint8_t> grown(cells.size(), 0);
    stack.clear();
    for (size_t i = 0; i < cells.size(); ++i)
        if (label[i] == best + 1) {
            grown[i] = 1;
            stack.push_back(static_cast<int>(i));
        }
    while (!stack.empty()) {
        const int i = stack.back();
        stack.pop_back();
        const int cx = x0 + i % bw, cy = y0 + i / bw;
        const int next[4][2] = {{cx - 1, cy}, {cx + 1, cy}, {cx, cy - 1}, {cx, cy + 1}};
        for (const auto &n : next) {
            if (n[0] < x0 || n[1] < y0 || n[0] > x1 || n[1] > y1)
                continue;
            const size_t j = at(n[0], n[1]);
            const Cell &c = cells[j];
            if (grown[j] || !c.inside || c.lead < floorLead || c.ratio < kEdgeRatio ||
                std::hypot(static_cast<float>(n[0]) - bx, static_cast<float>(n[1]) - by) > edgeReach)
                continue;
            grown[j] = 1;
            stack.push_back(static_cast<int>(j));
        }
    }
    const FilledPupil whole = fillRows(x0, y0, x1, y1, [&](int x, int y) { return grown[at(x, y)] != 0; });
    // A pupil parted from a lid keeps its own middle too: grown, it takes
    // in the lid's cells near it, on one side.
    pupil.centreX = offLid ? bx : whole.centreX;
    pupil.centreY = offLid ? by : whole.centreY;
    // Its size by its area: a thin run of lid red taken in at its rim would
    // stretch its bounds, not its area. A pupil parted from its wide soft
    // rim keeps its own size: the correction's soft edge takes that rim in,
    // and a disc grown to the rim's end would reach the lids with its own.
    pupil.radius =
        softRim ? bestRadius
                : std::min(edgeReach,
                           std::max(bestRadius, static_cast<float>(std::sqrt(whole.area / 3.14159265))));
    pupil.x0 = whole.x0;
    pupil.y0 = whole.y0;
    pupil.x1 = whole.x1;
    pupil.y1 = whole.y1;
    // A crescent's pupil is the disc its rim implies: the blob grown and
    // filled across would set its middle low, among the red of its lower
    // rim, and leave out the glow under the lid.
    if (s.bestArc) {
        pupil.centreX = bx;
        pupil.centreY = by;
        pupil.radius = bestRadius;
        pupil.x0 = std::min(whole.x0, static_cast<int>(std::floor(bx - bestRadius)));
        pupil.y0 = std::min(whole.y0, static_cast<int>(std::floor(by - bestRadius)));
        pupil.x1 = std::max(whole.x1, static_cast<int>(std::ceil(bx + bestRadius)));
        pupil.y1 = std::max(whole.y1, static_cast<int>(std::ceil(by + bestRadius)));
    }
    pupil.arc = s.bestArc;
    pupil.score = 90;
    return true;
}

} // namespace lumetta::redeye
