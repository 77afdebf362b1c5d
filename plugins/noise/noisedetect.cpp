/*
 * Estimates the noise of a photo and writes it into a profile. Bands of block rows are measured in
 * parallel, each block giving one record of brightness, luma spread and a residual per channel.
 * The bands' lists are then joined, and two selections draw on the joined list: one over the whole
 * photo for the overall sigmas, one per brightness bin. Both rank blocks by luma spread and take
 * medians of the residuals, so the joined list has to stay complete until the bins are done.
 */
#include "plugins/noise/noisedetect.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "base/exportguard.h"
#include "base/largeblock.h"
#include "base/rowbands.h"
#include "plugins/noise/noiseplanes.h"

namespace lumetta::noise
{

namespace
{

constexpr int kBlock = 8;
constexpr long long kMaxBlocks = 40000;

// One visited block: spread ranks it by flatness, meanY picks its brightness bin, and the
// residuals are the values the medians are taken from.
struct BlockStat {
    float meanY;
    float spread;      // standard deviation of luma in the block
    float residual[3]; // noise estimate per channel
};
// Up to kMaxBlocks of them, joined, copied and sorted twice over: their blocks
// are huge pages from half a megabyte on, not fresh pages one by one.
using BlockStats = std::vector<BlockStat, px::LargeBlockAllocator<BlockStat>>;

// Reorders v, so callers refill it for each channel. With an even count it returns the upper of
// the two middle values: 1, 2, 3, 4 gives 3.
float median(std::vector<float> &v)
{
    if (v.empty())
        return 0.0f;
    const size_t k = v.size() / 2;
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(k), v.end());
    return v[k];
}

} // namespace

int detectNoise(const px::PixelView &view, int mode, NoiseProfile &profile)
{
    px::kernelFaultPoint();
    // Cleared and stamped before the first early return, so an image that cannot be measured still
    // leaves a valid profile with zero noise.
    std::memset(&profile, 0, sizeof profile);
    profile.magic = NOISE_PROFILE_MAGIC;
    profile.mode = mode;
    profile.scale = 1.0f;
    profile.measuredWidth = view.width;
    profile.measuredHeight = view.height;

    // Coarse mode measures on 2 x 2 averages, so a block there covers 16 x 16 image pixels.
    const int scale = mode == NOISE_MODE_COARSE ? 2 : 1;
    const int w = view.width / scale, h = view.height / scale;
    // Only whole blocks count, and leftover columns and rows are ignored. In fine mode 100 x 60
    // pixels give 12 x 7 = 84 blocks, in coarse mode 6 x 3 = 18.
    const int bw = w / kBlock, bh = h / kBlock;
    if (bw < 1 || bh < 1 || static_cast<long long>(bw) * bh < 8)
        return NOISE_ERR_NOT_MEASURED;
    // Visit at most kMaxBlocks blocks, spread evenly.
    const long long total = static_cast<long long>(bw) * bh;
    // The step applies both across and down, hence the square root. For 6000 x 4000 in fine mode
    // there are 750 x 500 = 375000 blocks, the root of 9.375 is about 3.06 and the step 4, which
    // visits 188 x 125 = 23500 blocks.
    const int step =
        std::max(1, static_cast<int>(std::ceil(std::sqrt(static_cast<double>(total) / kMaxBlocks))));

    // Each row of blocks is measured on its own: rows of blocks are split over
    // bands and their measurements joined in order, the same list as one
    // thread makes.
    const int blockRows = (bh + step - 1) / step;
    // One list per possible band, so threads append without a lock; the length must match the
    // thread count given to runRowBands.
    std::vector<BlockStats> parts(static_cast<size_t>(px::defaultThreadCount()));
    px::runRowBands(blockRows, px::defaultThreadCount(), 4, [&](int band, int begin, int end) {
        BlockStats &part = parts[static_cast<size_t>(band)];
        std::vector<Ycc> cell(static_cast<size_t>(kBlock * kBlock));
        // begin and end count visited rows, not block rows. With bh = 10 and step 4 there are
        // three, at by = 0, 4 and 8, so by stays below bh.
        for (int by = begin * step; by < end * step; by += step) {
            for (int bx = 0; bx < bw; bx += step) {
                // The block's pixels, averaged to the measuring scale.
                for (int y = 0; y < kBlock; ++y) {
                    for (int x = 0; x < kBlock; ++x) {
                        Ycc sum{0, 0, 0};
                        for (int sy = 0; sy < scale; ++sy) {
                            // Block, cell and sub-pixel offsets combine into an image row: by = 2,
                            // y = 3 at scale 2 reads rows 38 and 39.
                            const std::uint8_t *row = view.row((by * kBlock + y) * scale + sy);
                            for (int sx = 0; sx < scale; ++sx) {
                                const Ycc c = readYcc(view, row, (bx * kBlock + x) * scale + sx);
                                sum.y += c.y;
                                sum.cb += c.cb;
                                sum.cr += c.cr;
                            }
                        }
                        const float n = 1.0f / static_cast<float>(scale * scale);
                        cell[static_cast<size_t>(y * kBlock + x)] = {sum.y * n, sum.cb * n, sum.cr * n};
                    }
                }
                BlockStat s{};
                double my = 0, my2 = 0;
                for (const Ycc &c : cell) {
                    my += c.y;
                    my2 += static_cast<double>(c.y) * c.y;
                }
                const double n = static_cast<double>(cell.size());
                s.meanY = static_cast<float>(my / n);
                // Rounding can push the variance of a perfectly even block slightly below zero;
                // the max keeps the square root from yielding NaN.
                s.spread = static_cast<float>(std::sqrt(std::max(0.0, my2 / n - (my / n) * (my / n))));
                // Residual from the 4-neighbour mean: white noise of sigma s gives
                // a residual of variance 1.25 s^2.
                double r2[3] = {0, 0, 0};
                int count = 0;
                // The outer ring is skipped because its neighbours lie outside the cell, which
                // leaves 6 x 6 = 36 residuals per block.
                for (int y = 1; y + 1 < kBlock; ++y) {
                    for (int x = 1; x + 1 < kBlock; ++x) {
                        const Ycc &c = cell[static_cast<size_t>(y * kBlock + x)];
                        const Ycc &l = cell[static_cast<size_t>(y * kBlock + x - 1)];
                        const Ycc &r = cell[static_cast<size_t>(y * kBlock + x + 1)];
                        const Ycc &u = cell[static_cast<size_t>((y - 1) * kBlock + x)];
                        const Ycc &d = cell[static_cast<size_t>((y + 1) * kBlock + x)];
                        // An even slope cancels out and is not taken for noise: 12 between 10 and
                        // 14, with 12 above and below, leaves 0.
                        const float hy = c.y - 0.25f * (l.y + r.y + u.y + d.y);
                        const float hb = c.cb - 0.25f * (l.cb + r.cb + u.cb + d.cb);
                        const float hr = c.cr - 0.25f * (l.cr + r.cr + u.cr + d.cr);
                        r2[0] += hy * hy;
                        r2[1] += hb * hb;
                        r2[2] += hr * hr;
                        ++count;
                    }
                }
                // Dividing by 1.25 turns the residual's variance back into that of the noise: a
                // sum of 180 over 36 samples gives 180 / 45 = 4, so sigma 2.
                for (int k = 0; k < 3; ++k)
                    s.residual[k] = static_cast<float>(std::sqrt(r2[k] / (count * 1.25)));
                part.push_back(s);
            }
        }
    });
    size_t measured = 0;
    for (const auto &part : parts)
        measured += part.size();
    BlockStats blocks;
    blocks.reserve(measured);
    for (const auto &part : parts)
        blocks.insert(blocks.end(), part.begin(), part.end());
    if (blocks.size() < 8)
        return NOISE_ERR_NOT_MEASURED;

    // The flattest fifth of the blocks (at least 8) speak for the noise.
    BlockStats flat = blocks;
    // 1000 blocks keep 200, while 20 keep 8 because a fifth would be only 4. The earlier check for
    // 8 blocks ensures keep never exceeds the list.
    const size_t keep = std::max<size_t>(8, flat.size() / 5);
    // A partial sort is enough: the keep flattest blocks land in front in no particular order, and
    // the resize drops the rest.
    std::nth_element(flat.begin(), flat.begin() + static_cast<std::ptrdiff_t>(keep - 1), flat.end(),
                     [](const BlockStat &a, const BlockStat &b) { return a.spread < b.spread; });
    flat.resize(keep);
    std::vector<float> values;
    for (int k = 0; k < 3; ++k) {
        values.clear();
        for (const BlockStat &s : flat)
            values.push_back(s.residual[k]);
        profile.sigma[k] = median(values);
    }
    // Per brightness bin, from that bin's flattest blocks.
    for (int bin = 0; bin < NOISE_PROFILE_BINS; ++bin) {
        BlockStats inBin;
        for (const BlockStat &s : blocks)
            if (std::min(NOISE_PROFILE_BINS - 1, std::max(0, static_cast<int>(s.meanY / 16.0f))) == bin)
                inBin.push_back(s);
        // A bin with too few blocks keeps sigma 0 from the initial clearing, which filterNoise
        // reads as a cue to use the overall luma sigma.
        if (inBin.size() < 8)
            continue;
        // A bin of 12 blocks keeps 4, one of 50 keeps 10.
        const size_t k2 = std::max<size_t>(4, inBin.size() / 5);
        std::nth_element(inBin.begin(), inBin.begin() + static_cast<std::ptrdiff_t>(k2 - 1), inBin.end(),
                         [](const BlockStat &a, const BlockStat &b) { return a.spread < b.spread; });
        inBin.resize(k2);
        for (int k = 0; k < 3; ++k) {
            values.clear();
            for (const BlockStat &s : inBin)
                values.push_back(s.residual[k]);
            profile.binSigma[k][bin] = median(values);
        }
    }
    profile.sampleCount = static_cast<int32_t>(flat.size());
    // All three channels must be within their limits: sigmas 1.5, 1.0 and 2.1 still count as
    // noisy. The bins play no part, and the profile is complete either way.
    const bool clean = profile.sigma[0] <= kCleanLumaSigma && profile.sigma[1] <= kCleanChromaSigma &&
                       profile.sigma[2] <= kCleanChromaSigma;
    return clean ? NOISE_CLEAN : NOISE_OK;
}

} // namespace lumetta::noise
