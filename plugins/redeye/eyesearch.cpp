#include "plugins/redeye/eyesearch.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "plugins/redeye/pixelrgb.h"

namespace lumetta::redeye::ineye
{

double reddestHalfMean(std::vector<float> &leads)
{
    const auto half = leads.begin() + static_cast<std::ptrdiff_t>(leads.size() / 2);
    std::nth_element(leads.begin(), half, leads.end());
    double sum = 0;
    for (auto it = half; it != leads.end(); ++it)
        sum += *it;
    return sum / static_cast<double>(leads.end() - half);
}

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
            c.heldRatio = (r + 0.5f) / std::max({g - 0.5f, bl - 0.5f, 1.0f});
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
    skinSat = *satMiddle;
    const float whiteSat = std::max(0.12f, 0.5f * skinSat);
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
    partWhere(bl, id, [&](size_t i) { return cells[i].lead >= least; });
}

void EyeSearch::splitSoftRims(size_t unsplit)
{
    for (size_t k = 0; k < unsplit; ++k) {
        if (refused[k] == kNotParted)
            continue;
        const Blob bl = blobs[k];
        const int id = static_cast<int>(k) + 1;
        // A pale pupil on a lower lid in the face's shadow: the lid is as
        // red as the pupil or redder, so no level of red parts them, yet it
        // is no lighter than the skin around the eye, while the flash lights
        // the pupil above it. Where the blob's lighter quarter stands above
        // the skin, its part lit above halfway from the skin's light to that
        // quarter's is the pupil, judged on its own red.
        if (refused[k] == kDullOnLid) {
            const LitReading lit = readLit(bl, id);
            if (lit.lighter > skinLuma)
                partWhere(bl, id, [&](size_t i) { return cells[i].luma >= lit.halfway; });
            continue;
        }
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
        const bool parts = *std::min_element(own.begin(), own.end()) < least;
        // A pale pupil the flash lit can also rest on a lower lid redder
        // than it, lit less: the two make one blob wider than the pupil,
        // whose sides past the pupil's are no iris, and no level of red
        // parts them, as the pupil's soft rim joins the lid. The lid is the
        // blob's reddest part, along its lower edge and lit as the skin is;
        // the pupil, its lit part, is judged on its own.
        if (refused[k] == kNoIrisBeside) {
            const LitReading lit = readLit(bl, id);
            if (paleAboveRedderLid(bl, id, lit)) {
                partWhere(bl, id, [&](size_t i) { return cells[i].luma >= lit.halfway; });
                continue;
            }
        }
        if (parts)
            partBy(bl, id, least);
    }
}

// The red of the eye around a candidate (its white, its iris, the pink
// corner): what three quarters of the opening beyond the candidate's
// rim stay under, each cell read as it is or, with eyeOnly, as the eye's
// own (lid skin the outline took in counted as skin). The correction
// changes only what is redder than that by a margin, so neither a
// pinkish white nor the corner goes grey.
// The opening's leads are put in order once, for the first candidate
// that gets this far: each candidate's value is then found among them
// with its own disc left out, instead of the opening being ordered again
// for each of the many candidates a large one holds.
float EyeSearch::floorAround(float cx, float cy, float radius, bool eyeOnly)
{
    if (!ordered) {
        for (const Cell &c : cells)
            if (c.opening) {
                openingLeads.push_back(c.lead);
                eyeLeads.push_back(eyeOwnLead(c));
            }
        std::sort(openingLeads.begin(), openingLeads.end());
        std::sort(eyeLeads.begin(), eyeLeads.end());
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
                discLeads.push_back(eyeOnly ? eyeOwnLead(cells[at(x, y)]) : cells[at(x, y)].lead);
    std::sort(discLeads.begin(), discLeads.end());
    aroundHigh = quantileWithout(eyeOnly ? eyeLeads : openingLeads, discLeads, 3, 4);
    return std::max(eyeFloor, aroundHigh + 0.5f * kAboveEye);
}

} // namespace lumetta::redeye::ineye
