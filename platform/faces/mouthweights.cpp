#include "platform/faces/mouthweights.h"

#include "platform/faces/faceimage.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <utility>
#include <vector>

namespace
{

float smoothstep(float t)
{
    t = std::clamp(t, 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

float percentile(std::vector<uint8_t> &v, double q)
{
    auto at = v.begin() + ptrdiff_t(q * double(v.size() - 1));
    std::nth_element(v.begin(), at, v.end());
    return float(*at);
}

// The lips' colour read in a zone: the red of its reddest pixels and a step
// of red below it, and the lips' own luma (the typical luma of the red
// pixels, teeth and the mouth's inside left out).
struct LipTone {
    float red = 0, step = 0, luma = 0;
};

bool learnLipTone(const FaceZoneMask &mask, const FaceImage &image, LipTone &tone)
{
    const QRect &b = mask.bounds();
    std::vector<uint8_t> reds, lumas;
    for (int y = b.top(); y <= b.bottom(); ++y) {
        const uint8_t *w = mask.row(y);
        const uint8_t *Y = image.plane(0) + size_t(y) * size_t(image.stride(0));
        const uint8_t *Cr = image.plane(2) + size_t(y / 2) * size_t(image.stride(2));
        for (int x = b.left(); x <= b.right(); ++x)
            if (w[x - b.left()] >= 200) {
                reds.push_back(Cr[x / 2]);
                lumas.push_back(Y[x]);
            }
    }
    if (reds.size() < 8)
        return false;
    std::vector<uint8_t> sorted = reds;
    tone.red = percentile(sorted, 0.7);
    tone.step = std::max(4.0f, (tone.red - 128.0f) / 3.0f);
    std::vector<uint8_t> lipLumas;
    for (size_t i = 0; i < reds.size(); ++i)
        if (float(reds[i]) >= tone.red - tone.step)
            lipLumas.push_back(lumas[i]);
    tone.luma = std::max(lipLumas.empty() ? percentile(lumas, 0.5) : percentile(lipLumas, 0.5), 16.0f);
    return true;
}

// The y at x of the polyline through the points `chain`; false where no
// segment spans x.
bool lineAt(const VEK_POINT *p, std::initializer_list<int> chain, int x, double &y)
{
    for (auto k = chain.begin(); k + 1 != chain.end(); ++k) {
        const VEK_POINT a = p[*k], c = p[*(k + 1)];
        if (a.x == c.x || x < std::min(a.x, c.x) || x > std::max(a.x, c.x))
            continue;
        y = a.y + double(c.y - a.y) * (x - a.x) / double(c.x - a.x);
        return true;
    }
    return false;
}

// A column's lift kept within a pixel of its neighbours' and brought
// down to nothing past the ends (no column stands above the next as a
// step), then averaged over the two columns on each side (no corner).
void softenLift(std::vector<float> &lift)
{
    constexpr float kSlope = 1.0f;
    constexpr int kSide = 2;
    const size_t n = lift.size();
    float prev = 0.0f;
    for (size_t i = 0; i < n; ++i)
        prev = lift[i] = std::min(lift[i], prev + kSlope);
    prev = 0.0f;
    for (size_t i = n; i-- > 0;)
        prev = lift[i] = std::min(lift[i], prev + kSlope);
    std::vector<float> sums(n + 1, 0.0f);
    for (size_t i = 0; i < n; ++i)
        sums[i + 1] = sums[i] + lift[i];
    for (size_t i = 0; i < n; ++i) {
        const size_t from = i >= size_t(kSide) ? i - size_t(kSide) : 0,
                     to = std::min(n, i + size_t(kSide) + 1);
        lift[i] = (sums[to] - sums[from]) / float(2 * kSide + 1);
    }
}

} // namespace

void MouthWeights::lips(FaceZoneMask &mask, const FaceImage &image)
{
    LipTone tone;
    if (!learnLipTone(mask, image, tone))
        return;
    const QRect &b = mask.bounds();
    for (int y = b.top(); y <= b.bottom(); ++y) {
        uint8_t *w = mask.row(y);
        const uint8_t *Y = image.plane(0) + size_t(y) * size_t(image.stride(0));
        const uint8_t *Cr = image.plane(2) + size_t(y / 2) * size_t(image.stride(2));
        for (int x = b.left(); x <= b.right(); ++x) {
            uint8_t &weight = w[x - b.left()];
            if (!weight)
                continue;
            const float red = smoothstep((float(Cr[x / 2]) - (tone.red - 2.0f * tone.step)) / tone.step);
            // Neither the mouth's dark inside nor teeth, much lighter than lips even when pink.
            const float lit = smoothstep((float(Y[x]) - 0.45f * tone.luma) / (0.2f * tone.luma)) *
                              smoothstep((1.45f * tone.luma - float(Y[x])) / (0.2f * tone.luma));
            weight = uint8_t(std::lround(float(weight) * red * lit));
        }
    }
}

void MouthWeights::teethOverUpperLip(FaceZoneMask &mask, const FaceImage &image, const FaceImage &changed,
                                     const VEK_POINT *p)
{
    LipTone tone;
    if (!learnLipTone(mask, image, tone))
        return;
    // Only a mouth of one colour, its lips no redder than the skin round
    // them (by an eighth): there the teeth whitening follows the teeth up
    // past the kit's lip. Elsewhere a pale run above that lip is the lip's
    // own highlight.
    std::vector<uint8_t> skinReds;
    const QRect &box = mask.bounds();
    for (int y = box.top(); y <= box.bottom(); y += 2) {
        const uint8_t *w = mask.row(y);
        const uint8_t *Cr = image.plane(2) + size_t(y / 2) * size_t(image.stride(2));
        for (int x = box.left(); x <= box.right(); x += 2)
            if (!w[x - box.left()])
                skinReds.push_back(Cr[x / 2]);
    }
    if (skinReds.size() < 8 || 8.0f * (tone.red - 128.0f) > 9.0f * (percentile(skinReds, 0.5) - 128.0f))
        return;
    // The teeth's light: the lightest tenth of the zone.
    std::vector<uint8_t> lumas;
    for (int y = box.top(); y <= box.bottom(); ++y) {
        const uint8_t *w = mask.row(y);
        const uint8_t *L = image.plane(0) + size_t(y) * size_t(image.stride(0));
        for (int x = box.left(); x <= box.right(); ++x)
            if (w[x - box.left()] >= 200)
                lumas.push_back(L[x]);
    }
    const float teethLight = percentile(lumas, 0.9);
    int top = p[32].y, bottom = p[32].y;
    for (int k = 33; k <= 43; ++k)
        top = std::min(top, p[k].y), bottom = std::max(bottom, p[k].y);
    const double height = bottom - top;
    const QRect &b = mask.bounds();
    const uint8_t *luma = image.plane(0);
    const size_t stride = size_t(image.stride(0));
    auto Y = [&](int x, int y) { return float(luma[size_t(y) * stride + size_t(x)]); };
    auto pale = [&](int x, int y) { return 10.0f * Y(x, y) > 11.0f * tone.luma; };
    const uint8_t *Cr = image.plane(2);
    const size_t crStride = size_t(image.stride(2));
    const uint8_t *lumaAfter = changed.plane(0);
    const size_t strideAfter = size_t(changed.stride(0));
    auto change = [&](int x, int y) {
        return std::abs(int(lumaAfter[size_t(y) * strideAfter + size_t(x)]) - int(Y(x, y)));
    };
    // From corner to corner: the side teeth lie under the same lip past its
    // points next to the corners, and with the columns ending there the
    // lift's taper toward their ends left those teeth dull.
    const int left = std::max(b.left(), std::min(p[32].x, p[38].x) + 1);
    const int right = std::min(b.right(), std::max(p[32].x, p[38].x) - 1);
    if (right < left)
        return;
    // Each column's run of teeth above the line: its top and the line's row,
    // empty where none, and the line itself.
    const size_t columns = size_t(right - left + 1);
    std::vector<std::pair<int, int>> runs(columns, {1, 0});
    std::vector<double> lines(columns, 0.0);
    std::vector<bool> onLine(columns, false);
    for (int x = left; x <= right; ++x)
        onLine[size_t(x - left)] = lineAt(p, {32, 33, 34, 35, 36, 37, 38}, x, lines[size_t(x - left)]);
    auto redAt = [&](int x, int y) { return float(Cr[size_t(y / 2) * crStride + size_t(x / 2)]); };
    // Column x's run, no higher than `ceiling`, a pixel no redder than
    // `redLimit` taken for a shaded tooth and one redder for a lip; the reds
    // of its teeth into `reds`.
    auto findRun = [&](int x, float redLimit, int ceiling, std::vector<uint8_t> *reds) -> bool {
        const double line = lines[size_t(x - left)];
        if (!onLine[size_t(x - left)])
            return false;
        const int from = int(std::lround(line));
        const int highest = std::max({b.top(), ceiling, int(std::ceil(line - height / 4))});
        if (from > b.bottom() || from <= highest)
            return false;
        // The engine's change on the teeth about the line (a quarter of the
        // lips' height on each side): the run above it, as light as the
        // mouth's teeth to a tenth (no pale lip or skin), keeps three
        // quarters of it at least (the engine followed the teeth up, no mere
        // fade off their edge). Where the kit's line lies low, under the end
        // teeth in the mouth's dark inside, the engine's teeth lie above it:
        // its change there is the teeth's, what reaches under the line only
        // their fade.
        int teeth = 0;
        for (int y = highest; y <= std::min(b.bottom(), from + int(height / 4)); ++y)
            teeth = std::max(teeth, change(x, y));
        // The side teeth lie in the mouth's shade, dimmer than the lit ones:
        // judged by the lips' light and the lit teeth's alone they were cut
        // off at the kit's line, dull beside the whitened middle. In the
        // shade a tooth is lighter by a tenth than the lip right above it
        // (the darkest pixel of the column up to half the lips' height), as
        // light as the mouth's teeth to a fifth, and less red than the lips
        // by half their step of red (a lit lip above the teeth is as red as
        // the lips).
        const int reach = std::max(0, int(std::floor(line - height / 2)));
        float lipOver = 255.0f;
        for (int y = reach; y < from; ++y)
            lipOver = std::min(lipOver, Y(x, y));
        auto tooth = [&](int y) {
            const float l = Y(x, y);
            const bool lit =
                (pale(x, y) && 10.0f * l >= 9.0f * teethLight) ||
                (10.0f * l > 11.0f * lipOver && 10.0f * l >= 8.0f * teethLight && redAt(x, y) <= redLimit);
            return lit && 4 * change(x, y) >= 3 * teeth;
        };
        // The teeth's lowest row at or above the line: up across that gap,
        // never across a lip (redder than a shaded tooth), whose teeth above
        // would be no part of this mouth's opening.
        int start = from;
        while (start > highest && !tooth(start) && redAt(x, start) <= redLimit)
            --start;
        if (teeth < 2 || !tooth(start))
            return false;
        int last = start;
        while (last - 1 >= highest && tooth(last - 1))
            --last;
        // The real upper lip above the run: a pixel no lighter than the lips
        // by a tenth. Blurred into the lit teeth under it, a small mouth's
        // lip reads a few levels lighter than the lips' typical light; held
        // to that light, the side teeth under such a lip were cut off at the
        // kit's line, dull beside the whitened middle. The skin above a lip
        // laid where it is is lighter still.
        bool lipAbove = false;
        for (int y = last - 1; y >= reach && !lipAbove; --y)
            lipAbove = !pale(x, y);
        if (last >= from || !lipAbove)
            return false;
        runs[size_t(x - left)] = {last, from};
        if (reds)
            for (int y = last; y <= start; ++y)
                reds->push_back(uint8_t(redAt(x, y)));
        return true;
    };
    // The columns on each side of a run it is taken as high as (below).
    constexpr int kSide = 2;
    // A shaded tooth is less red than the lips by half their step.
    const float shadedRed = tone.red - tone.step / 2.0f;
    std::vector<uint8_t> teethReds;
    for (int x = left; x <= right; ++x)
        findRun(x, shadedRed, b.top(), &teethReds);
    // A small, soft mouth's end teeth, blurred into the lip across them,
    // read nearly as red as the lips and were cut off where the row went on
    // (dull ends beside the whitened front). Beside a run already found, a
    // tooth is judged against the red of the teeth found: nearer it than
    // the lips'. Each column carries on from the one next to it, no higher
    // than that one's teeth (a pale streak up into the lip above is no
    // tooth), so the run ends where its teeth do: where no pixel over the
    // line is lighter than the lip above or followed by the engine. Only
    // where the teeth found are less red than the lips: as red, their red
    // tells no tooth from the lip, and what was found may be the lip's own
    // highlight.
    if (!teethReds.empty()) {
        const float teethRed = percentile(teethReds, 0.5), nearTeeth = (teethRed + tone.red) / 2.0f;
        if (teethRed < tone.red && nearTeeth > shadedRed) {
            auto found = [&](int x) { return runs[size_t(x - left)].first <= runs[size_t(x - left)].second; };
            // Carried on only from a row of runs as wide as a tooth (the
            // columns a run is taken as high as below), never from a lone
            // pale streak up into a lip.
            std::vector<bool> firm(columns, false);
            for (int x = left; x <= right;) {
                int end = x;
                while (end <= right && found(end))
                    ++end;
                if (end - x >= 2 * kSide + 1)
                    std::fill(firm.begin() + (x - left), firm.begin() + (end - left), true);
                x = std::max(end, x + 1);
            }
            for (int x = left + 1; x <= right; ++x)
                if (!found(x) && firm[size_t(x - 1 - left)] &&
                    findRun(x, nearTeeth, runs[size_t(x - 1 - left)].first, nullptr))
                    firm[size_t(x - left)] = true;
            for (int x = right - 1; x >= left; --x)
                if (!found(x) && firm[size_t(x + 1 - left)] &&
                    findRun(x, nearTeeth, runs[size_t(x + 1 - left)].first, nullptr))
                    firm[size_t(x - left)] = true;
        }
    }
    // How far each column's edge is taken up past the line, to the top of
    // its teeth. A run is taken as high as the runs of the two columns on
    // each side: a tooth is wider than that, and a lone pale streak up into
    // a lip is not.
    std::vector<float> lift(columns, 0.0f);
    for (int x = left + kSide; x + kSide <= right; ++x) {
        int top = runs[size_t(x - left)].first;
        for (int n = x - kSide; n <= x + kSide; ++n) {
            const auto &run = runs[size_t(n - left)];
            top = run.first > run.second ? INT32_MAX : std::max(top, run.first);
            if (top == INT32_MAX)
                break;
        }
        if (top != INT32_MAX)
            lift[size_t(x - left)] = std::max(0.0f, float(lines[size_t(x - left)] - (top - 0.5)));
    }
    softenLift(lift);
    // Each column's feathered edge moved up by its lift: the zone's weights
    // read that far below, so the raised part fades into the lip above the
    // teeth as the rest of the zone does, and meets the zone unchanged
    // where the lift comes down to nothing. Top down, each weight is read
    // before it is written.
    for (int y = b.top(); y <= b.bottom(); ++y) {
        uint8_t *w = mask.row(y);
        for (int x = left; x <= right; ++x) {
            const float up = lift[size_t(x - left)];
            if (up <= 0.0f)
                continue;
            const int whole = int(up);
            const float part = up - float(whole);
            const int y0 = std::min(b.bottom(), y + whole), y1 = std::min(b.bottom(), y0 + 1);
            const float moved =
                float(mask.row(y0)[x - b.left()]) * (1.0f - part) + float(mask.row(y1)[x - b.left()]) * part;
            uint8_t &weight = w[x - b.left()];
            weight = std::max(weight, uint8_t(std::lround(moved)));
        }
    }
}
