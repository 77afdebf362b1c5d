#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "plugins/redeye/arcdisc.h"
#include "plugins/redeye/eyesearch.h"

namespace lumetta::redeye::ineye
{

namespace
{

// A pale pink pupil the flash lit is this little coloured at most (sat, as a
// cell's: red about 1.4 times its green and blue), and under this share of
// the skin's colour.
constexpr float kPaleSat = 0.3f, kPalerThanSkin = 0.85f;
// And lit at least this share of the skin around the eye.
constexpr float kPaleLit = 0.8f;
// A pupil the flash lit stands, in its lighter quarter, at least this many
// levels above the skin around the eye; a lid's sheen, lit as that skin is,
// stays within them.
constexpr float kFlashLit = 10.0f;

// Whether the thin ring just beyond a pupil of `radius` about (cx, cy) is,
// to its left and to its right, mostly iris (darker than irisLuma, or as red
// as the pupil's soft edge) or, on one side at most, the white (a red spot on
// the white has white on both sides, no iris), unless the pupil fills its
// iris (fillsIris: the white and the lids lie right beside it); and whether,
// past that soft edge, each side is either far darker than the pupil (at most shadeLuma for
// half of it: a dark iris, however reddish its brown) or, for its less red
// quarter, no redder than sideLead in plain red lead (byHue: in red lead in
// a pupil's hue). A flash's red stops at
// its iris, while a lid's crease is as red and as light beside its reddest
// spot as in it; a catchlight's spill or the soft edge may cover the rest.
// Above and below, the lids may cover the iris.
bool ringedByIris(const std::vector<Cell> &cells, int x0, int y0, int x1, int y1, float cx, float cy,
                  float radius, float irisLuma, float edgeLead, float sideLead, float shadeLuma,
                  bool fillsIris, bool byHue)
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
                beyond[quarter].push_back(byHue ? c.lead : c.raw);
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

// A part lies off its blob's middle by over a fifth of the pupil's radius:
// a pupil's own soft rim rings it evenly, a lid lies on one side.
bool offMiddle(const Blob &part, const Blob &whole, float radius)
{
    return part.area > 0 && std::hypot(part.sx / part.area - whole.sx / whole.area,
                                       part.sy / part.area - whole.sy / whole.area) > 0.2 * radius;
}

} // namespace

// The reddest lead, in a pupil's hue, of the lid skin (eyeOwnLead) past
// `from` and within `reach` of (cx, cy), blob k's own cells left out: what
// lies beyond a candidate's soft rim but within the correction's soft edge.
float EyeSearch::lidLeadNear(size_t k, float cx, float cy, float from, float reach) const
{
    float reddest = 0.0f;
    for (int y = std::max(y0, static_cast<int>(std::floor(cy - reach)));
         y <= std::min(y1, static_cast<int>(std::ceil(cy + reach))); ++y)
        for (int x = std::max(x0, static_cast<int>(std::floor(cx - reach)));
             x <= std::min(x1, static_cast<int>(std::ceil(cx + reach))); ++x) {
            const Cell &c = cells[at(x, y)];
            const float d = std::hypot(static_cast<float>(x) - cx, static_cast<float>(y) - cy);
            if (c.inside && label[at(x, y)] != static_cast<int>(k) + 1 && eyeOwnLead(c) < c.lead &&
                d > from && !(d > reach))
                reddest = std::max(reddest, c.lead);
        }
    return reddest;
}

// Blob k (about (cx, cy), of `radius`, its mean lightness and red given)
// with the glow of a catchlight beside it: the cells next to it, within
// two pixels of its rim, at least as red as the pupil, warm (no white of
// the eye, which is grey beside its skin, unless it leads on to more of the
// pupil's red) and lit well above both it and the skin around the eye (a
// lid is lit as the skin is). True
// when such glow lies beside it and pupil and glow together stay a small
// pupil, round and within an iris: their middle and radius are then set.
bool EyeSearch::withGlow(size_t k, float cx, float cy, float radius, float blobLuma, float blobRed, float &gx,
                         float &gy, float &gr) const
{
    if (!(radius < kSmallPupil))
        return false;
    const int id = static_cast<int>(k) + 1;
    const float reach = radius + 2.0f, lit = 1.25f * std::max(blobLuma, skinLuma);
    // paleToo: the glow's palest cells, as grey as the white, count too.
    bool paleToo = true;
    auto glow = [&](int x, int y) {
        if (x < x0 || y < y0 || x > x1 || y > y1)
            return false;
        const Cell &c = cells[at(x, y)];
        return c.inside && label[at(x, y)] != id && (paleToo || !c.grey) && c.raw >= 0.5f * kAboveEye &&
               c.luma >= lit && c.red >= blobRed &&
               !(std::hypot(static_cast<float>(x) - cx, static_cast<float>(y) - cy) > reach);
    };
    // The blob, grown through the glow beside it. A catchlight near a
    // small pupil's middle may part its red in two, the glow next to the
    // catchlight as pale as the white: grown through that pale glow, the
    // blob reaches the pupil's red on the far side, which no white has.
    // Where it reaches no such red, the pale cells are the white, and the
    // blob is grown again without them.
    std::vector<std::uint8_t> taken(cells.size(), 0);
    std::vector<int> todo;
    Blob both;
    int blobArea = 0;
    for (int round = 0; round < 2; ++round) {
        std::fill(taken.begin(), taken.end(), 0);
        both = Blob();
        bool pale = false, redBeyond = false;
        for (int y = std::max(y0, static_cast<int>(std::floor(cy - radius - 1.0f)));
             y <= std::min(y1, static_cast<int>(std::ceil(cy + radius + 1.0f))); ++y)
            for (int x = std::max(x0, static_cast<int>(std::floor(cx - radius - 1.0f)));
                 x <= std::min(x1, static_cast<int>(std::ceil(cx + radius + 1.0f))); ++x)
                if (label[at(x, y)] == id) {
                    taken[at(x, y)] = 1;
                    todo.push_back(static_cast<int>(at(x, y)));
                    both.take(x, y);
                }
        blobArea = both.area;
        while (!todo.empty()) {
            const int i = todo.back();
            todo.pop_back();
            const int x = x0 + i % bw, y = y0 + i / bw;
            const int next[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
            for (const auto &n : next) {
                if (!glow(n[0], n[1]) || taken[at(n[0], n[1])])
                    continue;
                const size_t j = at(n[0], n[1]);
                pale = pale || cells[j].grey;
                redBeyond = redBeyond || (label[j] > 0 && isPupil(cells[j]));
                taken[j] = 1;
                todo.push_back(static_cast<int>(j));
                both.take(n[0], n[1]);
            }
        }
        if (!pale || redBeyond)
            break;
        paleToo = false;
    }
    const int glowCells = both.area - blobArea;
    if (glowCells == 0)
        return false;
    const int w = both.x1 - both.x0 + 1, h = both.y1 - both.y0 + 1;
    gx = static_cast<float>(both.sx / both.area);
    gy = static_cast<float>(both.sy / both.area);
    gr = std::max(std::sqrt(static_cast<float>(both.area) / 3.14159265f),
                  0.5f * static_cast<float>(std::max(w, h)));
    const float fill = static_cast<float>(both.area) / static_cast<float>(w * h);
    const float aspect = static_cast<float>(w) / static_cast<float>(h);
    return gr < kSmallPupil && !(gr > irisOwn) && fill >= 0.4f && aspect >= 0.4f && aspect <= 2.5f;
}

// Whether blob `id` (bounded by bl) holds cells past the opening below its
// middle: the lower lid the outline left out.
bool EyeSearch::reachesBelowOpening(const Blob &bl, int id) const
{
    for (int y = std::max(bl.y0, static_cast<int>(std::ceil(eye.centreY))); y <= bl.y1; ++y)
        for (int x = bl.x0; x <= bl.x1; ++x)
            if (label[at(x, y)] == id && !cells[at(x, y)].opening)
                return true;
    return false;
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
    double ringLead = 0, blobLuma = 0, blobRed = 0, blobSat = 0;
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
                blobSat += cells[at(x, y)].sat;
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
    blobSat /= bl.area;
    ringLead /= std::max(ring, 1);
    if (ring == 0 || ringRed * 2 > ring || blobLead - ringLead < kAboveEye || blobLead < skinLead + kAboveEye)
        return false;
    // A pupil sits inside its iris, wherever the gaze turned it: just
    // beyond its edge, to each side, lies iris (darker than the skin),
    // the pupil's own soft edge or on one side the white, never skin.
    blobFloor = floorAround(cx, cy, radius, false);
    // And it stands well above the red of the eye around it (the white,
    // the iris, the pink corner), not just above a fixed level, and is
    // lit: a red too dark to show (a lid's shadowed margin) is no flash's.
    // The margin counts from that red itself, not from the correction's
    // floor above it: where part of the white lies in the face's shadow
    // it is a dull pink, and a pink pupil stands less far above it.
    // An outline drawn wider than the eye takes in lid skin whose red, in
    // a pupil's hue, sets that red above a pink pupil's own. A candidate
    // in the opening's middle, where the pupil lies and no lid or corner
    // reaches, is then judged against the eye's own red, with the lid
    // counted as the skin it is. Its floor lies halfway from that red up
    // to the candidate's, and above the red of any lid skin the
    // correction's soft edge reaches, so that skin keeps its colour; a
    // candidate no redder than that skin is no pupil the lid can be told
    // from.
    if (blobLead < std::max(eyeFloor, aroundHigh) + kAboveEye && across * across + down * down <= 0.25f) {
        const float lidNear = lidLeadNear(k, cx, cy, radius + 1.0f, radius + 3.0f);
        if (lidNear + 0.5f * kAboveEye <= blobLead) {
            const float eyeOwnFloor = floorAround(cx, cy, radius, true);
            blobFloor = std::max({eyeOwnFloor, 0.5f * (static_cast<float>(blobLead) + aroundHigh), lidNear});
        }
    }
    if (blobLead < std::max(eyeFloor, aroundHigh) + kAboveEye || blobRed < kLitRed) {
        // A pale pupil resting on a lower lid the outline left out joins it
        // in one blob, the iris between them taken in, and the blob's red
        // stands too little above the eye's: a blob running on below the
        // opening is judged again by its parts.
        if (reachesBelowOpening(bl, static_cast<int>(k) + 1))
            refused[k] = kDullOnLid;
        return false;
    }
    // The iris is darker than the skin around the eye, or, in a face in
    // shadow, than the pupil the flash lit.
    const float irisLuma = std::max(0.85f * skinLuma, 0.7f * static_cast<float>(blobLuma));
    // A pupil dilated to fill its iris (at least half as wide as an iris
    // proper) has no iris beside it, only the white and the lids. Where
    // its red is more than twice the skin's plain red, and a margin, it
    // is no lid or skin, and its red stopping at its edge is enough; when
    // the eye is searched again for want of a pupil (lidBound), a red well
    // above the reddest lid skin is.
    const float skinRed = std::max(0.0f, skinRaw);
    const bool dilated = radius >= 0.5f * irisOwn;
    const bool aboveLids = dilated && blobLead >= kLidRaw * skinRed + kAboveEye;
    // In a ruddy face a pale pink pupil's red stands under the skin's plain
    // red, yet it is a pale pupil's: in a pupil's hue where the skin shows
    // none, far less coloured than the skin (the flash's white in it) and
    // lit about as the skin is. Lid skin and corners that pass for pupil
    // red are as deep a red as the skin or deeper, or lie in shadow. Such a
    // pupil fills its iris too, and the skin and lids beyond it, whose red
    // is the skin's plain red, are judged by their red in a pupil's hue.
    const bool pale = dilated && skinLead <= 0.0f && blobSat <= kPaleSat &&
                      blobSat <= kPalerThanSkin * skinSat && blobLuma >= kPaleLit * skinLuma;
    const bool fillsIris =
        lidBound ? aboveLids : pale || (dilated && blobLead >= 2.0f * skinRed + 0.5f * kAboveEye);
    auto ringed = [&](float x, float y, float r) {
        return ringedByIris(cells, x0, y0, x1, y1, x, y, r, irisLuma, blobFloor,
                            0.7f * static_cast<float>(meanLead), 0.6f * static_cast<float>(blobLuma),
                            fillsIris, pale);
    };
    // A small pupil's catchlight may spill its glow over part of the pupil,
    // too pale and orange for a pupil's red: the blob is then the pupil's
    // other part, off its middle, and the ring just past it lies partly on
    // the glow. The pupil is judged again as blob and glow together, and
    // where those together are ringed by iris they are the pupil, even
    // when the red alone passed too (its ring half on the glow): a disc of
    // the red alone would leave the glow's side red.
    float glowX = cx, glowY = cy, glowRadius = radius;
    const bool ringedAlone = ringed(cx, cy, radius);
    const bool ringedWithGlow = withGlow(k, cx, cy, radius, static_cast<float>(blobLuma),
                                         static_cast<float>(blobRed), glowX, glowY, glowRadius) &&
                                ringed(glowX, glowY, glowRadius);
    if (!ringedAlone && !ringedWithGlow) {
        fillsAboveLids = fillsAboveLids || (!fillsIris && aboveLids);
        refused[k] = kNoIrisBeside;
        return false;
    }
    glowDisc.resize(blobs.size());
    glowDisc[k] = ringedWithGlow ? GlowDisc{glowX, glowY, glowRadius} : GlowDisc{};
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
    // Its size reaches no further than its core (what is at least three
    // quarters as red as its reddest tenth) and the soft edge such a core
    // has: a dark red-brown iris or a lower lid lit like the pupil's rim
    // joins the blob, and the blob's widest side would set a disc past the
    // iris, on skin.
    if (!arc && radius >= kSmallPupil)
        radius = std::min(radius, withSoftEdge(k));
    return true;
}

float EyeSearch::withSoftEdge(size_t k)
{
    const Blob &bl = blobs[k];
    const int id = static_cast<int>(k) + 1;
    const float core = 0.75f * shareOf(bl, id, &Cell::lead, 9, 10);
    int area = 0, cx0 = bl.x1, cy0 = bl.y1, cx1 = bl.x0, cy1 = bl.y0;
    for (int y = bl.y0; y <= bl.y1; ++y)
        for (int x = bl.x0; x <= bl.x1; ++x)
            if (label[at(x, y)] == id && cells[at(x, y)].lead >= core) {
                ++area;
                cx0 = std::min(cx0, x);
                cx1 = std::max(cx1, x);
                cy0 = std::min(cy0, y);
                cy1 = std::max(cy1, y);
            }
    const float coreRadius = std::max(std::sqrt(static_cast<float>(area) / 3.14159265f),
                                      0.5f * static_cast<float>(std::max(cx1 - cx0 + 1, cy1 - cy0 + 1)));
    return coreRadius + std::max(2.0f, 0.4f * coreRadius);
}

// Blob k's red (of a candidate of `radius`, standing by blobLead) as its
// cells within the opening show it: blobLead where it lies all within, 0
// where none of it does.
float EyeSearch::leadInOpening(size_t k, float radius, double blobLead) const
{
    const Blob &bl = blobs[k];
    std::vector<float> within;
    double sum = 0;
    bool beyond = false;
    for (int y = bl.y0; y <= bl.y1; ++y)
        for (int x = bl.x0; x <= bl.x1; ++x) {
            const size_t i = at(x, y);
            if (label[i] != static_cast<int>(k) + 1)
                continue;
            if (!cells[i].opening) {
                beyond = true;
                continue;
            }
            within.push_back(cells[i].lead);
            sum += cells[i].lead;
        }
    if (!beyond)
        return static_cast<float>(blobLead);
    if (within.empty())
        return 0.0f;
    return static_cast<float>(coreLead(within, radius, sum / static_cast<double>(within.size())));
}

// Judges the blobs from `first` on: the reddest that passes is the pupil,
// when it is redder than the pupil so far.
void EyeSearch::pick(size_t first)
{
    refused.resize(blobs.size(), kNotParted);
    const int bestBefore = best;
    std::vector<size_t> lidCells;
    for (int pass = 0; pass < 2; ++pass) {
        for (size_t k = first; k < blobs.size(); ++k) {
            float radius = 0, blobFloor = 0, cx = 0, cy = 0;
            double blobLead = 0;
            bool arc = false;
            if (!judge(k, radius, blobLead, blobFloor, cx, cy, arc))
                continue;
            // A lid cuts a pupil from above or below, and what shows of it
            // still fills most of its bounds: a blob far wider than tall
            // that fills under half of them, whose rim implies no disc, is a
            // line of red along a lid, however red, never the pupil. Where
            // no other candidate passed, its red was taken for the eye's
            // own: it is left out of the opening and the candidates judged
            // again, so that a pale pupil above the lid stands against its
            // white and iris, not against the lid.
            const Blob &bl = blobs[k];
            const int w = bl.x1 - bl.x0 + 1, h = bl.y1 - bl.y0 + 1;
            if (!arc && 2 * bl.area < w * h && 2 * w > 3 * h) {
                for (int y = bl.y0; y <= bl.y1; ++y)
                    for (int x = bl.x0; x <= bl.x1; ++x)
                        if (label[at(x, y)] == static_cast<int>(k) + 1 && cells[at(x, y)].opening) {
                            cells[at(x, y)].opening = false;
                            lidCells.push_back(at(x, y));
                        }
                continue;
            }
            // Of several candidates the reddest is the pupil: the flash lights
            // it more than any pinkish lid margin or corner that also passed.
            // Each stands by its red within the opening: a lower lid at the
            // outer corner, darker and more saturated than a pale pink pupil,
            // leads further where the outline leaves it out, past the
            // opening, while a pupil the landmarks placed off its middle is
            // as red in the opening as beyond it.
            const float shown = leadInOpening(k, radius, blobLead);
            if (best < 0 || shown > bestLead) {
                best = static_cast<int>(k);
                bestLead = shown;
                bestX = cx;
                bestY = cy;
                bestRadius = radius;
                bestFloor = blobFloor;
                bestArc = arc;
            }
        }
        // A pupil that passed with the lid counted keeps the floor it was
        // judged with, above that lid's red, which its correction leaves.
        if (lidCells.empty() || pass > 0 || best != bestBefore) {
            if (pass == 0)
                for (const size_t i : lidCells)
                    cells[i].opening = true;
            return;
        }
        ordered = false;
        openingLeads.clear();
        eyeLeads.clear();
    }
}

float EyeSearch::shareOf(const Blob &whole, int id, float Cell::*field, size_t num, size_t den)
{
    own.clear();
    for (int y = whole.y0; y <= whole.y1; ++y)
        for (int x = whole.x0; x <= whole.x1; ++x)
            if (label[at(x, y)] == id)
                own.push_back(cells[at(x, y)].*field);
    // A blob parted into others keeps its bounds but may hold no cell of its
    // own: it shows no light and no red, and what `own` held for the blob
    // read before it is not its reading.
    if (own.empty())
        return 0.0f;
    const auto nth = own.begin() + static_cast<std::ptrdiff_t>(own.size() * num / den);
    std::nth_element(own.begin(), nth, own.end());
    return *nth;
}

EyeSearch::LitReading EyeSearch::readLit(const Blob &whole, int id)
{
    const float lighter = shareOf(whole, id, &Cell::luma, 3, 4);
    return {lighter, 0.5f * (skinLuma + lighter)};
}

// Parts the blob judged the pupil (`joined`) from a lower lid it rests on;
// true when its part well above the skin's plain red and half as red as
// its reddest tenth, or else its part the flash lit well above the skin, or
// else the hill of red its reddest tenth tops, passed on its own and is now
// the pupil, false when the blob stays as it was.
bool EyeSearch::partFromLid(int joined)
{
    const int id = joined + 1;
    const Blob whole = blobs[static_cast<size_t>(joined)];
    // A lid in warm shadow can stand well above the skin's plain red yet
    // hold half the red the flash gives the pupil: the pupil's part is
    // also at least half as red as the blob's reddest tenth (the pupil's
    // middle, however much lid the blob took in).
    const float top = shareOf(whole, id, &Cell::lead, 9, 10),
                redder = std::max(skinRaw + kAboveEye, 0.5f * top);
    Blob above;
    for (int y = whole.y0; y <= whole.y1; ++y)
        for (int x = whole.x0; x <= whole.x1; ++x)
            if (label[at(x, y)] == id && cells[at(x, y)].lead >= redder)
                above.take(x, y);
    if (offMiddle(above, whole, bestRadius)) {
        const size_t unsplit = blobs.size();
        partBy(whole, id, redder);
        if (pickPart(joined, unsplit))
            return true;
    }
    if (partByLight(joined, whole, top))
        return true;
    return partByHills(joined, whole, top);
}

// Blob `id`'s (within `whole`) cells at least as red as `top`, and their
// mean light (0 when there are none).
Blob EyeSearch::reddestOf(const Blob &whole, int id, float top, float &light) const
{
    Blob reddest;
    double sum = 0;
    for (int y = whole.y0; y <= whole.y1; ++y)
        for (int x = whole.x0; x <= whole.x1; ++x)
            if (label[at(x, y)] == id && cells[at(x, y)].lead >= top) {
                reddest.take(x, y);
                sum += cells[at(x, y)].luma;
            }
    light = reddest.area > 0 ? static_cast<float>(sum / reddest.area) : 0.0f;
    return reddest;
}

// Whether blob `id`'s (within `whole`) cells at least as red as `top` lie
// off its middle and are, on average, no lighter than the skin around the eye.
bool EyeSearch::reddestUnlit(const Blob &whole, int id, float top) const
{
    float light = 0;
    const Blob reddest = reddestOf(whole, id, top, light);
    return reddest.area > 0 && light <= skinLuma && offMiddle(reddest, whole, bestRadius);
}

bool EyeSearch::paleAboveRedderLid(const Blob &whole, int id, const LitReading &lit)
{
    if (!(lit.lighter >= skinLuma + kFlashLit))
        return false;
    float light = 0;
    const Blob reddest = reddestOf(whole, id, shareOf(whole, id, &Cell::lead, 9, 10), light);
    const int w = whole.x1 - whole.x0 + 1, h = whole.y1 - whole.y0 + 1;
    const float radius = std::max(std::sqrt(static_cast<float>(whole.area) / 3.14159265f),
                                  0.5f * static_cast<float>(std::max(w, h)));
    return reddest.area > 0 && light < lit.halfway && reddest.sy / reddest.area > whole.sy / whole.area &&
           offMiddle(reddest, whole, radius);
}

// Parts the blob `joined` (as it was, `whole`) by its light: true when its
// part the flash lit well above the skin around the eye passed on its own
// and is now the pupil, false when the blob stays as it was. `top`:
// its reddest tenth's red.
bool EyeSearch::partByLight(int joined, const Blob &whole, float top)
{
    const int id = joined + 1;
    // A lower lid in the face's shadow, its brown dark enough that its green
    // hardly stands above its blue, reads as red in a pupil's hue as a pale
    // pupil does, and as red as that pupil's soft rim all the way to it: no
    // trough of red parts the two. Yet the lid stays lit as the skin around
    // the eye is, while the flash lights the pupil it reflects from. Where
    // the blob's lighter quarter stands half as light again as the skin,
    // its part lit above halfway from the skin's light to that quarter's,
    // when it lies off the blob's middle (the lid on one side), is the
    // pupil. (Its lightest tenth may be a catchlight's glow, off the
    // middle of a pupil with no lid joined.)
    // A pink lower lid the flash lit less than the pupil can also stand
    // redder than a pale pupil: then the blob's reddest tenth lies off its
    // middle, on one side, no lighter than the skin around the eye, while
    // its lighter quarter stands above that skin, and the lit part is the
    // pupil as well.
    const LitReading lit = readLit(whole, id);
    if (!(lit.lighter >= 1.5f * skinLuma) && !(lit.lighter > skinLuma && reddestUnlit(whole, id, top)))
        return false;
    Blob litPart;
    for (int y = whole.y0; y <= whole.y1; ++y)
        for (int x = whole.x0; x <= whole.x1; ++x)
            if (label[at(x, y)] == id && cells[at(x, y)].luma >= lit.halfway)
                litPart.take(x, y);
    if (!offMiddle(litPart, whole, bestRadius))
        return false;
    const size_t unsplit = blobs.size();
    partWhere(whole, id, [&](size_t i) { return cells[i].luma >= lit.halfway; });
    return pickPart(joined, unsplit);
}

// Parts the blob `joined` (as it was, `whole`, its reddest tenth at `top`)
// into hills of red and judges the hill of its reddest cell as the pupil;
// true when that passed, false when the blob stays as it was.
bool EyeSearch::partByHills(int joined, const Blob &whole, float top)
{
    const int id = joined + 1;
    // A lid as red as the pupil's soft rim (a warm, shadowed or ruddy face)
    // keeps to that level too, yet its red is a hill of its own: from the
    // pupil's plateau the red falls into a trough and rises again onto the
    // lid. Each cell, taken from the reddest down, joins the hill of its
    // redder neighbours; two hills meeting stay apart when the lower one's
    // top stands over a tenth of the reddest red above where they meet (a
    // photo's noise and a pupil's uneven red make lower bumps). The pupil
    // is the hill of the reddest cell, its soft rim down to the trough
    // included, when that lies off the blob's middle or leaves an eighth of
    // the blob or more to other hills.
    const float rise = std::max(3.0f, 0.1f * top);
    const int w = whole.x1 - whole.x0 + 1, h = whole.y1 - whole.y0 + 1;
    auto leadOf = [&](int i) { return cells[at(whole.x0 + i % w, whole.y0 + i / w)].lead; };
    std::vector<int> order, hillOf(static_cast<size_t>(w) * static_cast<size_t>(h), -1);
    std::vector<float> peak(hillOf.size(), 0.0f);
    for (int y = whole.y0; y <= whole.y1; ++y)
        for (int x = whole.x0; x <= whole.x1; ++x)
            if (label[at(x, y)] == id)
                order.push_back((y - whole.y0) * w + (x - whole.x0));
    std::sort(order.begin(), order.end(), [&](int i, int j) { return leadOf(i) > leadOf(j); });
    auto hillAt = [&](int i) {
        while (hillOf[static_cast<size_t>(i)] != i)
            i = hillOf[static_cast<size_t>(i)] = hillOf[static_cast<size_t>(hillOf[static_cast<size_t>(i)])];
        return i;
    };
    for (const int i : order) {
        const int x = i % w, y = i / w;
        const float lead = leadOf(i);
        int joins = -1;
        const int next[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
        for (const auto &n : next) {
            if (n[0] < 0 || n[1] < 0 || n[0] >= w || n[1] >= h ||
                hillOf[static_cast<size_t>(n[1] * w + n[0])] < 0)
                continue;
            const int other = hillAt(n[1] * w + n[0]);
            if (joins < 0 || other == joins) {
                joins = other;
                continue;
            }
            const bool otherLower = peak[static_cast<size_t>(other)] < peak[static_cast<size_t>(joins)];
            const int lower = otherLower ? other : joins, higher = otherLower ? joins : other;
            if (peak[static_cast<size_t>(lower)] - lead < rise)
                hillOf[static_cast<size_t>(lower)] = higher;
            joins = higher;
        }
        hillOf[static_cast<size_t>(i)] = joins < 0 ? i : joins;
        if (joins < 0)
            peak[static_cast<size_t>(i)] = lead;
    }
    const int pupilHill = hillAt(order.front());
    Blob hill;
    for (const int i : order)
        if (hillAt(i) == pupilHill)
            hill.take(whole.x0 + i % w, whole.y0 + i / w);
    if (hill.area == whole.area ||
        (!offMiddle(hill, whole, bestRadius) && 8 * (whole.area - hill.area) < whole.area))
        return false;
    const size_t unsplit = blobs.size();
    for (const int i : order)
        label[at(whole.x0 + i % w, whole.y0 + i / w)] =
            hillAt(i) == pupilHill ? static_cast<int>(unsplit) + 1 : -id;
    blobs.push_back(hill);
    return pickPart(joined, unsplit);
}

// Judges the parts of the blob `joined` from `unsplit` on: true when one
// passed and is now the pupil; otherwise the blob is whole again and stays
// the pupil.
bool EyeSearch::pickPart(int joined, size_t unsplit)
{
    const int id = joined + 1;
    const Blob whole = blobs[static_cast<size_t>(joined)];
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

} // namespace lumetta::redeye::ineye
