#include "faceengine/pipeline/bfbeyeball.h"

#include <algorithm>
#include <cmath>

#include "faceengine/image/bfbyuvaccess.h"

namespace
{

// The eyeball is looked for this share of the eye's width round the
// outline's box across it (an outline laid small ends short of the white's
// corners, and a white cut straight there showed), and this share over and
// under it: a kit sure of a wrong placing lays the outline up to about a
// fifth of the width low, or a quarter small.
constexpr double kAcross = 0.1, kUpDown = 0.3;
// The white is this many levels of luma lighter than the lid's skin at
// least, and its chroma under this share of the skin's; on skin nearer grey
// than kGreySkin chroma levels, where chroma tells nothing, it is this share
// lighter than the skin's light parts.
constexpr double kLighter = 8, kPaler = 0.5, kGreySkin = 4, kGreyLighter = 1.15;
// A run of white is this share of the eye's width long at least (and two
// pixels): a lone light pixel is grain.
constexpr double kLeastRun = 0.03;
// An iris between two runs of white along a row is this share of the eye's
// width long at most, and darker than the white beside it by this many
// levels on average.
constexpr double kWidestIris = 0.6, kIrisDarker = 15;
// The iris's radius is about a fifth of the eye's width: these shares are
// tried. Its middle rows are darker by this many levels than the box beside
// it across, of which this share at least is white.
constexpr double kIrisRadii[] = {0.14, 0.17, 0.2, 0.23};
constexpr double kLeastDiscContrast = 15, kWhiteBeside = 0.25;
// The iris is darker than the lid's skin by this many levels of luma at least.
// A lens glare on glasses is a near-white patch beside which the skin reads
// as dark as an iris beside the white, but nothing there is darker than the
// skin: taken for the eyeball, it said the photo showed where the lids lie.
constexpr double kIrisUnderSkin = 8;
// A white and its iris together centre in the middle of the corners' span,
// past this share of it from either corner, however far the eye looks aside.
constexpr double kBallFromCorner = 0.2;

// The mean of the box [c0, c1) x [r0, r1) of the summed-area table S (rows
// W + 1 wide), -1 when it lies off the table.
double boxMean(const std::vector<double> &S, size_t W, size_t H, long c0, long r0, long c1, long r1)
{
    c0 = std::max(c0, 0L), r0 = std::max(r0, 0L);
    c1 = std::min(c1, long(W)), r1 = std::min(r1, long(H));
    if (c1 <= c0 || r1 <= r0)
        return -1;
    const size_t w = W + 1;
    const double sum = S[size_t(r1) * w + size_t(c1)] - S[size_t(r0) * w + size_t(c1)] -
                       S[size_t(r1) * w + size_t(c0)] + S[size_t(r0) * w + size_t(c0)];
    return sum / double((c1 - c0) * (r1 - r0));
}

// Looks for the iris as the disc darker than what lies beside it across
// (the white on one side at least) and than the lid's skin of luma
// `skinLuma`, among radii about a fifth of the eye's width; marks (2) the
// rows of it beside which the white (1) lies. True when one was marked.
bool markDisc(const std::vector<uint8_t> &Y, std::vector<uint8_t> &mask, size_t W, size_t H, double width,
              double skinLuma)
{
    std::vector<double> S((W + 1) * (H + 1), 0), white((W + 1) * (H + 1), 0);
    for (size_t r = 0; r < H; ++r)
        for (size_t c = 0; c < W; ++c) {
            const size_t i = (r + 1) * (W + 1) + c + 1;
            S[i] = Y[r * W + c] + S[i - 1] + S[i - W - 1] - S[i - W - 2];
            white[i] = (mask[r * W + c] == 1) + white[i - 1] + white[i - W - 1] - white[i - W - 2];
        }
    double best = kLeastDiscContrast;
    long bx = -1, by = -1, br = 0;
    for (double share : kIrisRadii) {
        const long r = std::max(2L, long(std::lround(share * width)));
        const long step = std::max(1L, r / 5);
        const long h = std::max(1L, long(0.4 * r)), in = std::max(1L, long(0.6 * r));
        for (long y = 0; y < long(H); y += step)
            for (long x = 0; x < long(W); x += step) {
                const double inside = boxMean(S, W, H, x - in, y - h, x + in + 1, y + h + 1);
                if (inside < 0 || inside > skinLuma - kIrisUnderSkin)
                    continue;
                double side = -1;
                for (int s : {-1, 1}) {
                    const long a = s < 0 ? x - long(1.6 * r) : x + long(1.1 * r) + 1;
                    const long b = s < 0 ? x - long(1.1 * r) : x + long(1.6 * r) + 1;
                    const double m = boxMean(S, W, H, a, y - h, b, y + h + 1);
                    const double wm = boxMean(white, W, H, a, y - h, b, y + h + 1);
                    if (m >= 0 && wm >= kWhiteBeside)
                        side = std::max(side, m);
                }
                if (side - inside > best)
                    best = side - inside, bx = x, by = y, br = r;
            }
    }
    if (bx < 0)
        return false;
    // The rows the white beside it spans (the opening's height there).
    const long reach = std::max(2L, long(0.3 * br));
    long top = long(H), bottom = -1;
    for (long dy = -br; dy <= br; ++dy) {
        const long y = by + dy;
        if (y < 0 || y >= long(H))
            continue;
        const long half = long(std::sqrt(double(br * br - dy * dy)));
        const long left = bx - half, right = bx + half;
        for (long x = std::max(0L, left - reach); x <= std::min(long(W) - 1, right + reach); ++x)
            if ((x <= left + 1 || x >= right - 1) && mask[size_t(y) * W + size_t(x)] == 1)
                top = std::min(top, y), bottom = std::max(bottom, y);
    }
    // Each of those rows of the disc is iris, and so are the few pixels
    // between it and the white beside it (the iris's blurred edge), so the
    // white joins it.
    bool any = false;
    for (long y = std::max(0L, top); y <= bottom; ++y) {
        uint8_t *row = mask.data() + size_t(y) * W;
        const long dy = y - by, half = long(std::sqrt(double(br * br - dy * dy)));
        long left = std::max(0L, bx - half), right = std::min(long(W) - 1, bx + half);
        for (long x = left - 1; x >= std::max(0L, left - reach); --x)
            if (row[x] == 1) {
                left = x + 1;
                break;
            }
        for (long x = right + 1; x <= std::min(long(W) - 1, right + reach); ++x)
            if (row[x] == 1) {
                right = x - 1;
                break;
            }
        for (long x = left; x <= right; ++x)
            if (row[x] != 1) {
                row[x] = 2;
                any = true;
            }
    }
    return any;
}

} // namespace

bool BFB_LooksWhite(const BFBLidSkinColour &skin, int luma, int cb, int cr)
{
    if (skin.luma <= 0)
        return false;
    const double skinChroma = std::hypot(skin.u, skin.v);
    return skinChroma >= kGreySkin
               ? luma >= skin.luma + kLighter && std::hypot(cb - 128.0, cr - 128.0) < kPaler * skinChroma
               : luma >= kGreyLighter * skin.light;
}

BFBEyeball::BFBEyeball(const SFBImage &img, const BFBPoint *contour, int32_t n, const BFBLidSkinColour &skin,
                       const BFBRect &within)
{
    BFBYuvAccess yuv;
    if (n < 4 || skin.luma <= 0 || !yuv.bind(&img))
        return;
    const int32_t inner = n / 2;
    const double width =
        std::hypot(double(contour[inner].x - contour[0].x), double(contour[inner].y - contour[0].y));
    if (width < 4)
        return;
    int32_t x0 = contour[0].x, x1 = x0, y0 = contour[0].y, y1 = y0;
    for (int32_t i = 0; i < n; ++i) {
        x0 = std::min(x0, contour[i].x), x1 = std::max(x1, contour[i].x);
        y0 = std::min(y0, contour[i].y), y1 = std::max(y1, contour[i].y);
    }
    const int32_t across = int32_t(std::ceil(kAcross * width)), upDown = int32_t(std::ceil(kUpDown * width));
    x0 = std::max({x0 - across, within.x, 0});
    y0 = std::max({y0 - upDown, within.y, 0});
    x1 = std::min({x1 + across, within.x + within.width - 1, img.width - 1});
    y1 = std::min({y1 + upDown, within.y + within.height - 1, img.height - 1});
    if (x1 < x0 || y1 < y0)
        return;
    m_box = BFBRect{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
    const size_t W = size_t(m_box.width), H = size_t(m_box.height);
    // 1: white; 2: iris; 3: the eyeball (white joined to an iris, or iris).
    m_mask.assign(W * H, 0);
    std::vector<uint8_t> Y(W * H);
    for (size_t r = 0; r < H; ++r) {
        const int32_t y = m_box.y + int32_t(r);
        for (size_t c = 0; c < W; ++c) {
            const int32_t x = m_box.x + int32_t(c);
            int l = 0, cb = 0, cr = 0;
            yuv.read(x, y, l, cb, cr);
            Y[r * W + c] = uint8_t(l);
            m_mask[r * W + c] = BFB_LooksWhite(skin, l, cb, cr) ? 1 : 0;
        }
    }
    // Runs of white along each row; what lies between two of them, short and
    // darker than they are, is the iris the photo shows.
    const size_t leastRun = size_t(std::max(2.0, std::ceil(kLeastRun * width)));
    const size_t widest = size_t(kWidestIris * width);
    bool any = false;
    for (size_t r = 0; r < H; ++r) {
        uint8_t *row = m_mask.data() + r * W;
        const uint8_t *l = Y.data() + r * W;
        size_t c = 0;
        long lastEnd = -1;   // one past the last long run of white
        double lastMean = 0; // its mean luma
        while (c < W) {
            if (row[c] != 1) {
                ++c;
                continue;
            }
            size_t e = c;
            double sum = 0;
            while (e < W && row[e] == 1)
                sum += l[e++];
            if (e - c < leastRun) {
                c = e;
                continue;
            }
            const double mean = sum / double(e - c);
            if (lastEnd >= 0 && size_t(lastEnd) < c && c - size_t(lastEnd) <= widest) {
                double gap = 0;
                for (size_t k = size_t(lastEnd); k < c; ++k)
                    gap += l[k];
                gap /= double(c - size_t(lastEnd));
                if (gap + kIrisDarker <= std::min(mean, lastMean)) {
                    for (size_t k = size_t(lastEnd); k < c; ++k)
                        row[k] = 2;
                    any = true;
                }
            }
            lastEnd = long(e), lastMean = mean;
            c = e;
        }
    }
    // The iris as a dark disc with white beside it on one side at least (an
    // eye looking aside, a squint): its rows with white next to them.
    any = markDisc(Y, m_mask, W, H, width, skin.luma) || any;
    if (!any) {
        m_mask.clear();
        m_box = BFBRect{};
        return;
    }
    // The white joined to an iris, through white or iris.
    std::vector<size_t> stack;
    for (size_t i = 0; i < W * H; ++i)
        if (m_mask[i] == 2) {
            m_mask[i] = 3;
            stack.push_back(i);
        }
    while (!stack.empty()) {
        const size_t i = stack.back();
        stack.pop_back();
        const long r = long(i / W), c = long(i % W);
        for (long dr = -1; dr <= 1; ++dr)
            for (long dc = -1; dc <= 1; ++dc) {
                const long rr = r + dr, cc = c + dc;
                if (rr < 0 || cc < 0 || rr >= long(H) || cc >= long(W))
                    continue;
                const size_t j = size_t(rr) * W + size_t(cc);
                if (m_mask[j] == 1 || m_mask[j] == 2) {
                    m_mask[j] = 3;
                    stack.push_back(j);
                }
            }
    }
    for (uint8_t &m : m_mask)
        m = m == 3 ? 1 : 0;
    m_empty = false;
}

bool BFB_EyeballWithinOutline(const BFBEyeballMask &ball, const BFBPoint *contour, int32_t n)
{
    if (!ball.mask || n < 4)
        return false;
    const BFBPoint outer = contour[0], inner = contour[n / 2];
    const double ux = inner.x - outer.x, uy = inner.y - outer.y, span = ux * ux + uy * uy;
    if (span <= 0)
        return false;
    double sx = 0, sy = 0, count = 0;
    for (int32_t y = 0; y < ball.box.height; ++y) {
        const uint8_t *row = ball.mask + size_t(y) * size_t(ball.box.width);
        for (int32_t x = 0; x < ball.box.width; ++x)
            if (row[x])
                sx += x, sy += y, ++count;
    }
    if (count == 0)
        return false;
    const double cx = ball.box.x + sx / count, cy = ball.box.y + sy / count;
    const double along = ((cx - outer.x) * ux + (cy - outer.y) * uy) / span;
    return along >= kBallFromCorner && along <= 1 - kBallFromCorner;
}
