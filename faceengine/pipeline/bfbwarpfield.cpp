/*
 * Builds the grid of source positions the warp fetches pixels from, pushing sources outward on
 * both sides of a face's midline below the eyes so that the face comes out narrower.
 * BFBWarp_BuildField lays an identity grid in 8.8 pixels, has BFB_SlimmingDisplacement move the
 * nodes inside the faces, then extrapolates the border ring and stores the pixel-to-cell factors.
 * BFBWarp_EvalDisplacement samples that grid to find the source rectangle an output rectangle
 * needs. The displacement also sets core->warpReach, from which the apply step sizes its bands, so
 * the field must be built first.
 */
#include "faceengine/pipeline/bfbwarpfield.h"

#include <algorithm>
#include <cstdlib>

#include "faceengine/analysis/bfblandmarkgeometry.h"
#include "faceengine/pipeline/bfbfacedata.h"
#include "faceengine/pipeline/bfbpipeline.h"
#include "faceengine/util/bfbmath.h"
#include "faceengine/util/bfbtables.h"

namespace
{

// The vertical ease: 16 knots, entry i at 60 i / 1024 of the way through them.
struct EaseTable {
    int32_t v[256];
    EaseTable()
    {
        static const int32_t K[16] = {0,   61,  123, 184, 246, 358,  492,  645,
                                      768, 840, 891, 942, 983, 1004, 1014, 1024};
        for (int i = 0; i < 256; ++i) {
            // Position in 1024ths of a knot interval. The last entry has p = 15300, so j = 14 and
            // K[j + 1] is still the last knot; it evaluates to 1023, just short of full scale.
            const int32_t p = 60 * i, j = p >> 10, f = p & 1023;
            v[i] = K[j] + (((K[j + 1] - K[j]) * f) >> 10);
        }
    }
};
// Filled by a constructor at static initialisation, so initialisers of globals in other source
// files must not rely on BFB_SlimmingEase.
const EaseTable ease;

// Tests that the point has a positive cross product with all four edges. The corners must
// therefore run clockwise on screen (y down); points on an edge count as outside, and a quad wound
// the other way contains nothing.
bool strictlyInside(const BFBPoint P[4], int64_t px, int64_t py)
{
    for (int e = 0; e < 4; ++e) {
        const BFBPoint &a = P[e], &b = P[(e + 1) & 3];
        if (int64_t(b.x - a.x) * (py - a.y) - int64_t(b.y - a.y) * (px - a.x) <= 0)
            return false;
    }
    return true;
}

struct FaceFrame {
    BFBFace face;         // boxes in working-image pixels
    BFBFaceGeometry quad; // the geometry mapped onto that face
};

// The face's boxes in working pixels and its mapped geometry; false when the
// face has no entry with a geometry of valid 1.
bool frameOf(BFBCore *core, const BFBFaceEntry &e, FaceFrame &f)
{
    const BFBFaceData *d = BFB_FindFaceEntry(core, e.face.id);
    if (!d)
        return false;
    // Working size over analysis size in 1024ths, so 1024 means equal sizes; the max keeps an
    // unset analysis size from dividing by zero.
    const int32_t kx = int32_t(uint32_t(core->width) * 1024u / std::max(core->analysisWidth, 1u));
    const int32_t ky = int32_t(uint32_t(core->height) * 1024u / std::max(core->analysisHeight, 1u));
    BFB_MakeCoreFace(&e.face, &f.face, kx, ky);
    if (d->geometry.valid != 1)
        return false;
    const BFBRect &r = f.face.rect;
    f.quad = BFBFaceGeometry{};
    f.quad.boxWidth = r.width;
    f.quad.boxHeight = r.height;
    f.quad.centreX = r.x + r.width / 2;
    f.quad.centreY = r.y + r.height / 2;
    BFB_ScaleGeometry(&d->geometry, &f.quad);
    return true;
}

int32_t sinPercentAt(int32_t theta)
{
    // Negates the angle, rounds it to the nearest 5 degrees and wraps it into entries 0 to 71: 12
    // gives 350 / 5 = 70, 13 gives 349 / 5 = 69. The negation does not matter because only the
    // magnitude is returned.
    const int k = int((((362 - int64_t(theta)) % 360) + 360) % 360 / 5);
    return std::abs(BFB_SinTable5Percent[k]);
}

// Cubic window over four node values with the edge repeats of the object: p3
// repeats p2 past the table's end.
int64_t cubic(const BFBWarp *w, int64_t p0, int64_t p1, int64_t p2, int64_t p3, int32_t f)
{
    return p1 +
           ((int64_t(w->T1[f]) * (p2 - p0) + int64_t(w->T2[f]) * (p1 - p3) + int64_t(w->T3[f]) * (p2 - p1)) >>
            8);
}

// The source position (8.8) of pixel (px, py) by the object's cell lookup, bilinear
// or cubic; node indices are held inside the table.
void sampleAt(const BFBWarp *w, int32_t px, int32_t py, bool cubicMode, int64_t &X, int64_t &Y)
{
    // The factors make the product a cell number with 20 fraction bits, of which the top 8 are
    // used. With 10-pixel cells the factor is 104857, so px = 25 gives 2621425: cell 2, fraction
    // 127 of 256.
    const int64_t ex = int64_t(px) * w->xCellFactor, ey = int64_t(py) * w->yCellFactor;
    const int32_t c = int32_t(ex >> 20), r = int32_t(ey >> 20);
    const int32_t fx = int32_t((ex >> 12) & 255), fy = int32_t((ey >> 12) & 255);
    const int32_t cols = w->columns, rows = w->rows;
    auto at = [&](const int32_t *N, int32_t i, int32_t j) -> int64_t {
        return N[int64_t(std::clamp(i, 0, rows - 1)) * cols + std::clamp(j, 0, cols - 1)];
    };
    for (int t = 0; t < 2; ++t) {
        const int32_t *N = t == 0 ? w->xNodes : w->yNodes;
        int64_t v;
        if (!cubicMode) {
            // Cell c lies between node columns c + 1 and c + 2, because column 0 and row 0 hold
            // the border ring one cell outside the image.
            const int64_t A = at(N, r + 1, c + 1) + (((at(N, r + 2, c + 1) - at(N, r + 1, c + 1)) * fy) >> 8);
            const int64_t B = at(N, r + 1, c + 2) + (((at(N, r + 2, c + 2) - at(N, r + 1, c + 2)) * fy) >> 8);
            v = A + (((B - A) * fx) >> 8);
        } else {
            int64_t col[4];
            for (int k = 0; k < 4; ++k) {
                const int32_t j = std::min(c + k, cols - 1);
                const int32_t i3 = r + 3 <= rows - 1 ? r + 3 : r + 2;
                col[k] = cubic(w, at(N, r, j), at(N, r + 1, j), at(N, r + 2, j), at(N, i3, j), fy);
            }
            v = cubic(w, col[0], col[1], col[2], c + 3 <= cols - 1 ? col[3] : col[2], fx);
        }
        (t == 0 ? X : Y) = v;
    }
}

} // namespace

int32_t BFB_SlimmingEase(int32_t index)
{
    // Out-of-range indices take the end values, so the result stays within 0 to 1023.
    return ease.v[std::clamp(index, 0, 255)];
}

SFBResult BFB_SlimmingDisplacement(BFBCore *core, int32_t *X, int32_t *Y, int32_t columns, int32_t rows)
{
    // Cleared before the early return, so that a frame without faces does not keep the reach of an
    // earlier one.
    core->warpReach = 0;
    if (!core->entries || core->entryCount <= 0)
        return SFB_OK;
    SFBAllocator *a = core->allocator;
    const int32_t Ww = core->width, Wh = core->height;
    int32_t reach = 0;
    for (int32_t i = 0; i < core->entryCount; ++i) {
        const BFBFaceEntry &e = core->entries[i];
        if (!e.valid)
            continue;
        FaceFrame fr;
        if (!frameOf(core, e, fr))
            continue;
        const BFBFace &f = fr.face;
        if (!BFB_CheckRect(&f.rect, &f.leftEyeBox, &f.rightEyeBox, Ww, Wh) || !f.leftEyeBox.width ||
            !f.leftEyeBox.height)
            continue;
        int32_t theta = 0;
        BFB_EyeLineAngle(&f.leftEyeBox, &f.rightEyeBox, f.angle, &theta, nullptr);
        const BFBPoint F{f.rect.x + f.rect.width / 2, f.rect.y + f.rect.height / 2};
        auto centreOf = [](const BFBRect &b) { return BFBPoint{b.x + b.width / 2, b.y + b.height / 2}; };
        BFBPoint L, R;
        // Both eyes are turned about the face centre by the eye-line angle. In this upright frame
        // the slimming is purely horizontal, and one y value serves as the eye line.
        BFB_RotatePoint(centreOf(f.leftEyeBox), F, &L, theta);
        BFB_RotatePoint(centreOf(f.rightEyeBox), F, &R, theta);
        const int64_t ddx = int64_t(R.x) - L.x, ddy = int64_t(R.y) - L.y;
        const int32_t D = int32_t(BFB_ISqrt64(ddx * ddx + ddy * ddy));
        if (D <= 0)
            continue; // coincident eyes: no band to fall off over
        const int32_t eyeLine = L.y, m = (L.x + R.x) / 2;
        const int32_t g0 = fr.quad.extentX, g1 = fr.quad.extentY;
        // Each side extends to the mapped face extent but at least three quarters of the eye
        // distance from the midline. With D = 100, m = 300 and g0 = -120, the limit is min(225,
        // 180) = 180 and wl is 121, which covers distances 0 to 120.
        const int32_t leftLimit = std::max(2, std::min(m - (3 * D) / 4, m + g0));
        const int32_t rightLimit = std::max(std::max(2, m + g1), m + (3 * D) / 4);
        const int32_t wl = m - leftLimit + 1, wr = rightLimit - m + 1;
        // The amplitude in 64 bits: eye distance x level x 160 passes 32 bits for large faces.
        const int64_t A64 = (int64_t(D) * core->slimmingLevel * 160) >> 8;
        const int32_t A = int32_t(std::min<int64_t>(A64, INT32_MAX));
        // Each face's own reach, the largest of them serving every band: the peak's
        // vertical part rounded up, and the pixel nodes may move by storing whole
        // pixels turned back and forth, to even (rounded down, a tilted face's
        // band would repeat its border rows: a seam where bands meet).
        const int64_t rise = (int64_t(BFB_RoundShift(A, 10)) * sinPercentAt(theta) + 99) / 100;
        // Adds 2 and rounds up to even: a rise of 1 or 2 gives 4, and an untilted face with no
        // rise still gives 2. The cap is INT32_MAX - 1 so that it is even as well.
        reach = std::max(reach, int32_t(std::min<int64_t>((rise + 2 + 1) & ~int64_t(1), INT32_MAX - 1)));
        // Weights indexed by distance from the midline, in 1024ths of a pixel. Both tables belong
        // to this loop pass and must be freed on every way out of it.
        int32_t *WL = BFB_BuildWeightTable(a, wl, A);
        int32_t *WR = WL ? BFB_BuildWeightTable(a, wr, A) : nullptr;
        if (!WL || !WR) {
            a->ops->free(a, WL);
            core->warpReach = reach;
            return SFB_OUT_OF_MEMORY;
        }
        // The narrower side is weakened in proportion to its width while the wider one keeps 1024.
        // For wl = 121 and wr = 91, q is 1361 and sR becomes 91 * 1024 / 121 = 770.
        int64_t sL = 1024, sR = 1024;
        const int64_t q = int64_t(wl) * 1024 / wr;
        if (q > 1024)
            sR = int64_t(wr) * 1024 / wl;
        else
            sL = q;
        const int64_t hb = (5 * int64_t(D)) / 2;
        for (int64_t n = 0; n < int64_t(columns) * rows; ++n) {
            // Reads the node's current position, not its grid position, so where faces overlap a
            // later face works on what an earlier one moved.
            const int32_t px = BFB_RoundShift(X[n], 8), py = BFB_RoundShift(Y[n], 8);
            if (px < 0 || px >= Ww || py < 0 || py >= Wh || !strictlyInside(fr.quad.points, px, py))
                continue;
            BFBPoint qp;
            BFB_RotatePoint({px, py}, F, &qp, theta);
            if (qp.y <= eyeLine)
                continue;
            // Strength grows from the eye line to a peak two thirds of the way down a span of 2.5
            // eye distances, then falls to zero at its end; the clamp holds it at zero below that.
            // With D = 100, a node 100 pixels below the eyes has t = 409, v = 614, index 153 and
            // ease 837, about 82 percent.
            const int64_t t = (int64_t(qp.y - eyeLine) * 1024) / hb;
            int64_t v = t <= 681 ? (t * 1024) / 682 : ((1024 - t) * 1024) / 342;
            v = std::clamp<int64_t>(v, 0, 1024);
            const int64_t es = BFB_SlimmingEase(int32_t((((v * 255) >> 9) + 1) >> 1));
            const int64_t d = int64_t(qp.x) - m;
            // Sources move away from the midline, which draws the picture in towards it. The shift
            // by 20 removes the 1024 scales of the ease and the weight, leaving whole pixels; a
            // node exactly on the midline gets no push.
            if (d < 0 && -d < wl)
                qp.x -= int32_t(BFB_RoundShift64(((sL * WL[-d]) >> 10) * es, 20));
            else if (d > 0 && d < wr)
                qp.x += int32_t(BFB_RoundShift64(((sR * WR[d]) >> 10) * es, 20));
            BFBPoint back;
            BFB_RotatePoint(qp, F, &back, -theta);
            // Stored as whole pixels in 8.8. Nodes that got no push are also rewritten here, so
            // they lose their fraction and may shift slightly from the two rotations.
            X[n] = back.x * 256;
            Y[n] = back.y * 256;
        }
        a->ops->free(a, WL);
        a->ops->free(a, WR);
    }
    core->warpReach = reach;
    return SFB_OK;
}

SFBResult BFBWarp_BuildField(BFBCore *core, BFBWarp *w, int32_t width, int32_t height)
{
    if (!core || !w || width <= 0 || height <= 0)
        return SFB_INVALID_ARGUMENT;
    const int32_t cols = w->columns, rows = w->rows;
    const int32_t sx = BFB_WarpSpacingX(w), sy = BFB_WarpSpacingY(w);
    int32_t *X = w->xNodes, *Y = w->yNodes;
    for (int32_t i = 0; i < rows; ++i)
        for (int32_t j = 0; j < cols; ++j) {
            // Restarting from the identity keeps displacements from adding up over repeated builds
            // and discards nodes left half moved by a failed one.
            X[i * cols + j] = (j - 1) * sx;
            Y[i * cols + j] = (i - 1) * sy;
        }
    const SFBResult r = BFB_SlimmingDisplacement(core, X, Y, cols, rows);
    for (int32_t *N : {X, Y}) {
        for (int32_t j = 1; j <= cols - 2; ++j) {
            // Continues the grid linearly past the image from the two nearest inner rows. Rows go
            // first, since the column pass below runs over all rows and takes the corners from
            // these values.
            N[j] = 2 * N[cols + j] - N[2 * cols + j];
            N[(rows - 1) * cols + j] = 2 * N[(rows - 2) * cols + j] - N[(rows - 3) * cols + j];
        }
        for (int32_t i = 0; i < rows; ++i) {
            int32_t *row = N + i * cols;
            row[0] = 2 * row[1] - row[2];
            row[cols - 1] = 2 * row[cols - 2] - row[cols - 3];
        }
    }
    w->gridWidth = width;
    w->gridHeight = height;
    // Cell size in 8.8 pixels over the cols - 3 cells that span the image, so a grid needs at
    // least four columns and four rows.
    const int32_t gx = int32_t((uint32_t(width - 1) * 256u) / uint32_t(cols - 3));
    const int32_t gy = int32_t((uint32_t(height - 1) * 256u) / uint32_t(rows - 3));
    w->xCellFactor = gx > 0 ? int32_t((int64_t(1) << 28) / gx) : 0;
    w->yCellFactor = gy > 0 ? int32_t((int64_t(1) << 28) / gy) : 0;
    // A failed displacement leaves the field marked unbuilt, so the next caller builds it again
    // even though the size already matches.
    w->evaluated = r == SFB_OK ? 1 : 0;
    return r;
}

SFBResult BFBWarp_EvalDisplacement(BFBCore *core, BFBWarp *w, const int32_t size[2], const BFBRect *in,
                                   BFBRect *out)
{
    if (!core || !w || !size || !in || !out || size[0] <= 0 || size[1] <= 0)
        return SFB_INVALID_ARGUMENT;
    const int32_t W = size[0], H = size[1];
    // Nodes and cell factors hold for one image size only.
    if (W != w->gridWidth || H != w->gridHeight)
        w->evaluated = 0;
    if (!w->evaluated) {
        const SFBResult r = BFBWarp_BuildField(core, w, W, H);
        if (r != SFB_OK)
            return r;
        BFB_WarpRefreshExtents(w);
    }
    const bool cub = w->interpolation == 2;
    // Extra pixels added on sides that cross a warped region, wider for the cubic window.
    const int32_t margin = cub ? 12 : 2;
    const int32_t x = in->x, y = in->y, right = in->x + in->width, bottom = in->y + in->height;
    // Whole pixels: fraction dropped, or rounded where the cubic rule rounds.
    auto src = [&](int32_t px, int32_t py, bool roundX, bool roundY, int32_t &sxo, int32_t &syo) {
        int64_t X, Y;
        sampleAt(w, px, py, cub, X, Y);
        // In cubic mode a source of 100.5 (25728) gives 100 when floored and 101 when rounded;
        // rounding is requested for x on the right edge and for y on the bottom edge.
        sxo = int32_t(cub && roundX ? (X + 128) >> 8 : X >> 8);
        syo = int32_t(cub && roundY ? (Y + 128) >> 8 : Y >> 8);
    };
    int32_t l, t, r, b, sxv, syv;
    // Only the four edges of the rectangle are sampled, not its interior. An edge outside the
    // warped regions stands for itself and gets no margin. This first edge also initialises all
    // four bounds, so it has to come before the others.
    if (BFB_WarpInsideRegions(w, x, right, y)) {
        src(x, y, false, false, sxv, syv);
        l = r = sxv;
        t = b = syv;
        for (int32_t c = x + 1; c <= right - 2; ++c) {
            src(c, y, false, false, sxv, syv);
            t = std::min(t, syv);
        }
        src(right - 1, y, true, false, sxv, syv);
        l = std::min(l, sxv);
        r = std::max(r, sxv);
        t = std::min(t, syv);
        t -= margin;
    } else {
        l = x;
        r = right - 1;
        t = b = y;
    }
    if (BFB_WarpInsideRegionsB(w, x, y + 1, bottom)) {
        // The corner rows are left out because the top and bottom edges sample them.
        for (int32_t row = y + 1; row <= bottom - 2; ++row) {
            src(x, row, false, false, sxv, syv);
            l = std::min(l, sxv);
        }
        l -= margin;
    } else {
        l = std::min(l, x);
    }
    if (BFB_WarpInsideRegionsB(w, right - 1, y + 1, bottom)) {
        for (int32_t row = y + 1; row <= bottom - 2; ++row) {
            src(right - 1, row, true, false, sxv, syv);
            r = std::max(r, sxv);
        }
        r += margin;
    } else {
        r = std::max(r, right - 1);
    }
    if (BFB_WarpInsideRegions(w, x, right, bottom - 1)) {
        src(x, bottom - 1, false, true, sxv, syv);
        l = std::min(l, sxv);
        for (int32_t c = x; c < right; ++c) {
            src(c, bottom - 1, c == right - 1, true, sxv, syv);
            b = std::max(b, syv);
        }
        src(right - 1, bottom - 1, true, true, sxv, syv);
        r = std::max(r, sxv);
        b += margin;
    } else {
        b = std::max(b, bottom - 1);
        l = std::min(l, x);
        r = std::max(r, right - 1);
    }
    // Bounds are inclusive and held inside the image; a rectangle that falls wholly outside ends
    // with a zero size, not a negative one.
    l = std::max(l, 0);
    t = std::max(t, 0);
    r = std::min(r, W - 1);
    b = std::min(b, H - 1);
    *out = {l, t, std::max(r - l + 1, 0), std::max(b - t + 1, 0)};
    return SFB_OK;
}
