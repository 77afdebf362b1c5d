#include "plugins/redeye/pupilfinder.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "base/exportguard.h"
#include "plugins/redeye/eyelayout.h"
#include "plugins/redeye/eyepupil.h"
#include "plugins/redeye/pupilcandidate.h"
#include "plugins/redeye/redruns.h"

namespace lumetta::redeye
{

namespace
{

using namespace redruns;
using namespace finder;

// How many of its radii a pupil's red blob lies from the other eye's at
// most: eyes are some 63 mm apart, and a pupil narrowed to 2.5 mm across
// still shows a flash's red, 50 of its radii from the other; its soft rim
// leaves the blob a little narrower than the pupil.
constexpr float kMostRadiiApart = 56.0f;
// The smallest blobs looked at are those of a pupil 45 of its radii from
// the other: most of a field of red flowers is smaller still.
constexpr float kLeastBlobRadii = 45.0f;

} // namespace

std::vector<Pupil> findPupils(const px::PixelView &v, const FinderOptions &o)
{
    px::kernelFaultPoint();
    RedRuns strict, joined;
    pupilRedRuns(v, strict, joined);
    // A close-up of the eyes makes its pupils large: up to a tenth of the
    // photo's longer side. Eyes a tenth of it apart at least (below) have
    // pupils no smaller than kLeastBlobRadii's share of that distance, the
    // smaller of two alike a little less; smaller blobs (most of a field of
    // red flowers) are not looked at.
    const float longer = static_cast<float>(std::max(v.width, v.height));
    const float leastDistance = 0.1f * longer, maxRadius = 0.1f * longer;
    const float minRadius = o.pairs ? leastDistance / (kLeastBlobRadii * 1.45f) : 0.0f;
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
    // a pink lower lid it rests on. The smaller lies in a broad iris, its
    // ring all iris, which the flash leaves well darker than the pupil (a
    // large pupil's ring may reach the white): a red dot on a light metal or
    // label is ringed nearly as light as itself.
    auto unlikeYetEyes = [](const Candidate &a, const Candidate &b) {
        const Candidate &larger = a.radius >= b.radius ? a : b, &smaller = a.radius >= b.radius ? b : a;
        return larger.height <= larger.width && smaller.ringLuma <= kIrisShade * smaller.luma;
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
            // A pupil raised under the upper lid is judged where its red
            // set it: the raise moves its disc, not what the search found.
            whole = std::hypot(p.centreX - c.cx, p.centreY + p.raisedBy - c.cy) <= 1.0f &&
                    p.radius <= c.radius + 0.5f;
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
    // catchlight or a lash split off. The tiles of a pattern are alike in
    // what rings them too: beside a pupil its iris rings far darker than
    // itself, a red speck on the skin, ringed by skin lighter than itself,
    // is none of its like.
    auto inAPattern = [&](size_t i, size_t j, float d) {
        for (const size_t self : {i, j}) {
            std::vector<size_t> near;
            for (size_t k = 0; k < found.size(); ++k) {
                const float dk = std::hypot(found[k].cx - found[self].cx, found[k].cy - found[self].cy);
                if (thing[k] != thing[i] && thing[k] != thing[j] && dk < d &&
                    dk > 3.0f * found[self].radius && alike(found[k], found[self]) &&
                    alikeInSize(found[k], found[self]) &&
                    (found[k].ringLuma <= found[k].luma ||
                     found[self].ringLuma > kIrisShade * found[self].luma))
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
    // candidate whole, the larger is no taller than wide and the smaller is
    // ringed by an iris well darker than itself: the lids cover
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
                                !unlikeYetEyes(found[i], found[j]))))
                    continue;
                const float dx = found[j].cx - found[i].cx, dy = found[j].cy - found[i].cy,
                            d = std::hypot(dx, dy);
                if (inAPattern(i, j, d) || !oneSkinAround(v, found[i], found[j]))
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
            if (inAPattern(i, j, d) || !oneSkinAround(v, found[i], found[j]))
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
            // Their red is read over a disc the smaller's size round each
            // middle: the larger disc takes in its pupil's soft rim, duller
            // than the middle, where the flash lit the two pupils alike (the
            // search may find a pupil by its reddest middle alone).
            Pupil pMiddle = p, qMiddle = q;
            pMiddle.radius = qMiddle.radius = std::min(p.radius, q.radius);
            if (!partners(a, b) || !alikeInSize(a, b) ||
                !alike(withinPupil(v, found[i], pMiddle), withinPupil(v, found[j], qMiddle)))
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
