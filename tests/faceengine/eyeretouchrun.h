#pragma once
// One eye feature run through the engine on a 4:2:0 image with known faces, and
// the checks a photographer would make of its result. The faces are analysed
// first so that the test reads the same irises, lids and catchlight records the
// steps use; then the configuration is applied. Shared by the synthetic-face and
// the photo tests.

#include <QtTest>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "countingallocator.h"
#include "faceengine/analysis/bfblandmarkgeometry.h"
#include "faceengine/core/bfbcore.h"
#include "faceengine/core/bfbface.h"
#include "faceengine/core/sfbengineops.h"
#include "faceengine/pipeline/bfbeyecircles.h"
#include "faceengine/pipeline/bfbeyelens.h"
#include "faceengine/pipeline/bfbfacedata.h"
#include "faceengine/pipeline/bfbpipeline.h"

// What the analysis kept for one face, in image coordinates.
struct AnalysedFace {
    BFBFace face{};
    bool eyesFound = false, catchReady = false;
    BFBEyeRecord iris[2]{};      // the eye step's records
    BFBEyeRecord catchIris[2]{}; // the catchlight check's records
};

// The three planes of a 4:2:0 image, copied.
struct PlaneCopy {
    int w = 0, h = 0;
    std::vector<uint8_t> y, cb, cr;
    explicit PlaneCopy(const SFBImage &img) : w(img.width), h(img.height)
    {
        const int cw = (w + 1) / 2, ch = (h + 1) / 2;
        for (int row = 0; row < h; ++row)
            y.insert(y.end(), img.planes[0].data + size_t(row) * img.planes[0].stride,
                     img.planes[0].data + size_t(row) * img.planes[0].stride + w);
        for (int row = 0; row < ch; ++row) {
            cb.insert(cb.end(), img.planes[1].data + size_t(row) * img.planes[1].stride,
                      img.planes[1].data + size_t(row) * img.planes[1].stride + cw);
            cr.insert(cr.end(), img.planes[2].data + size_t(row) * img.planes[2].stride,
                      img.planes[2].data + size_t(row) * img.planes[2].stride + cw);
        }
    }
    int luma(int x, int yy) const { return y[size_t(yy) * size_t(w) + size_t(x)]; }
    int chroma(int plane, int x, int yy) const
    {
        const std::vector<uint8_t> &p = plane == 1 ? cb : cr;
        return p[size_t(yy / 2) * size_t((w + 1) / 2) + size_t(x / 2)];
    }
};

struct EyeRun {
    SFBResult result = SFB_ERROR;
    bool leaked = true;
    std::vector<AnalysedFace> faces;
    PlaneCopy before, after;
    explicit EyeRun(const SFBImage &img) : before(img), after(img) {}
};

// A configuration with nothing on and every mode valid.
inline SFBConfiguration noRetouching()
{
    SFBConfiguration c{};
    c.skinSmoothingMode = 1;
    c.skinSmoothingType = 1;
    c.skinToningMode = 1;
    c.skinToningType = 1;
    c.catchlightMode = 1;
    return c;
}

inline BFBEyeRecord inImage(const BFBEyeRecord &e, const BFBRect &box, int32_t width)
{
    const int32_t s = width ? int32_t(int64_t(box.width) * 1024 / width) : 0;
    auto sc = [s](int32_t v) { return int32_t(std::lround(double(v) * s / 1024.0)); };
    BFBEyeRecord o = e;
    o.centreX = box.x + sc(e.centreX);
    o.centreY = box.y + sc(e.centreY);
    o.radius = sc(e.radius);
    return o;
}

inline EyeRun runEyeFeature(SFBImage *img, std::vector<SFBFaceRecord> records, const SFBConfiguration &config)
{
    EyeRun run(*img);
    CountingAllocator alloc;
    {
        SFBEngine *e = nullptr;
        SFB_CreateWithAllocator(alloc.get(), &e);
        std::vector<BFBFace> faces(records.size());
        for (size_t i = 0; i < records.size(); ++i)
            BFB_FaceFromRecord(&records[i], img->width, img->height, &faces[i]);
        BFB_Analyse(e->core, img, faces.data(), int32_t(faces.size()), nullptr);
        for (const BFBFace &f : faces) {
            AnalysedFace a;
            a.face = f;
            const BFBFaceData *d = BFB_FindFaceEntry(e->core, f.id);
            a.eyesFound = d && BFB_EyesForFace(d, &f.rect, &a.iris[0], &a.iris[1]);
            if (d && d->catchReady == 1) {
                a.catchReady = true;
                a.catchIris[0] = inImage(d->catchLeftEye, f.rect, d->catchFaceWidth);
                a.catchIris[1] = inImage(d->catchRightEye, f.rect, d->catchFaceWidth);
            }
            run.faces.push_back(a);
        }
        run.before = PlaneCopy(*img);
        run.result = e->ops->applyConfigurations(e, img, records.data(), int32_t(records.size()), &config);
        run.after = PlaneCopy(*img);
        e->ops->destroy(e);
    }
    run.leaked = alloc.liveBlocks() != 0;
    return run;
}

// ---- Checks ---------------------------------------------------------------------

// Distance from (X, Y) along the row to the iris's outer edge in direction dir:
// walking in from `start` (on the white of the eye), the first distance whose
// pixel and all beyond it up to `start` lie above the threshold (a highlight
// inside the iris does not count).
inline int edgeDistance(const PlaneCopy &p, int X, int Y, int dir, int threshold, int start)
{
    int d = start;
    while (d > 0) {
        const int x = X + dir * (d - 1);
        if (x < 0 || x >= p.w || p.luma(x, Y) <= threshold)
            break;
        --d;
    }
    return d;
}

// The lens's inverse: the output distance (pixels) at which a source distance appears.
inline double lensOutputDistance(int32_t r, int32_t level, double source)
{
    double lo = 0, hi = r;
    for (int i = 0; i < 40; ++i) {
        const double mid = (lo + hi) / 2;
        if (double(BFB_EyeLensSource(r, level, int64_t(mid * 4096))) / 4096.0 < source)
            lo = mid;
        else
            hi = mid;
    }
    return lo;
}

// Enlargement at `level`: each iris grows as the lens predicts (within a pixel),
// the lens centre keeps its value, luma outside the discs is unchanged.
inline void checkEnlargement(const EyeRun &run, int level)
{
    std::vector<std::array<int, 3>> discs;
    for (const AnalysedFace &f : run.faces) {
        QVERIFY(f.eyesFound);
        for (const BFBEyeRecord &e : f.iris) {
            const int r = BFB_EyeLensRadius(e.radius, level), X = (e.centreX + 1) & ~3, Y = e.centreY & ~1;
            discs.push_back({X, Y, r});
            QCOMPARE(run.after.luma(X, Y), run.before.luma(X, Y));
            // The iris edge on the lens's middle row, both sides.
            int lo = 255, hi = 0;
            for (int x = X - 2 * e.radius; x <= X + 2 * e.radius; ++x) {
                lo = std::min(lo, run.before.luma(x, Y));
                hi = std::max(hi, run.before.luma(x, Y));
            }
            const int threshold = (lo + hi) / 2;
            for (int dir : {-1, 1}) {
                const int start = std::min(r - 1, 2 * e.radius);
                const int was = edgeDistance(run.before, X, Y, dir, threshold, start);
                const int now = edgeDistance(run.after, X, Y, dir, threshold, start);
                const double predicted = lensOutputDistance(r, level, was - 0.5) + 0.5;
                qInfo("iris edge %d: %d -> %d (predicted %.2f, x%.2f)", dir, was, now, predicted,
                      predicted / was);
                QVERIFY(std::abs(now - predicted) <= 1.0);
            }
        }
    }
    for (int y = 0; y < run.before.h; ++y)
        for (int x = 0; x < run.before.w; ++x) {
            bool inDisc = false;
            for (const auto &d : discs)
                inDisc |= (x - d[0]) * (x - d[0]) + (y - d[1]) * (y - d[1]) <= d[2] * d[2];
            if (!inDisc && run.after.luma(x, y) != run.before.luma(x, y))
                QFAIL(qPrintable(QStringLiteral("luma changed outside the discs at %1,%2").arg(x).arg(y)));
        }
}

// Catchlight: each iris's brightest pixel rises by at least `lift` (or, for a
// photo whose irises already hold a highlight, some pixel of each iris does);
// nothing darkens; nothing changes outside the iris squares.
inline void checkCatchlight(const EyeRun &run, int lift, bool brightest = true)
{
    std::vector<QRect> squares;
    for (const AnalysedFace &f : run.faces) {
        QVERIFY(f.catchReady);
        const int half = (f.catchIris[0].radius + f.catchIris[1].radius) / 2;
        for (const BFBEyeRecord &e : f.catchIris) {
            squares.push_back(QRect(e.centreX - half - 1, e.centreY - half - 1, 2 * half + 3, 2 * half + 3));
            int before = 0, after = 0, rise = 0;
            for (int y = e.centreY - e.radius; y <= e.centreY + e.radius; ++y)
                for (int x = e.centreX - e.radius; x <= e.centreX + e.radius; ++x)
                    if ((x - e.centreX) * (x - e.centreX) + (y - e.centreY) * (y - e.centreY) <=
                        e.radius * e.radius) {
                        before = std::max(before, run.before.luma(x, y));
                        after = std::max(after, run.after.luma(x, y));
                        rise = std::max(rise, run.after.luma(x, y) - run.before.luma(x, y));
                    }
            qInfo("brightest iris pixel %d -> %d, largest rise %d", before, after, rise);
            QVERIFY(brightest ? after >= before + lift : rise >= lift);
        }
    }
    for (int y = 0; y < run.before.h; ++y)
        for (int x = 0; x < run.before.w; ++x) {
            const int b = run.before.luma(x, y), a = run.after.luma(x, y);
            QVERIFY(a >= b);
            if (a != b && std::none_of(squares.begin(), squares.end(),
                                       [&](const QRect &q) { return q.contains(x, y); }))
                QFAIL(qPrintable(
                    QStringLiteral("luma changed outside the iris squares at %1,%2").arg(x).arg(y)));
        }
    QCOMPARE(run.after.cb, run.before.cb);
    QCOMPARE(run.after.cr, run.before.cr);
}

// Eye circles: under each eye the mean luma of the dark circle rises by at
// least `lift`; nothing changes outside the placed patches; chroma is untouched.
inline void checkEyeCircles(const EyeRun &run, double lift)
{
    CountingAllocator alloc;
    std::vector<QRect> patches;
    for (const AnalysedFace &f : run.faces) {
        int32_t angle = 0;
        BFB_EyeLineAngle(&f.face.leftEyeBox, &f.face.rightEyeBox, f.face.angle, &angle, nullptr);
        for (const BFBRect *box : {&f.face.leftEyeBox, &f.face.rightEyeBox}) {
            SFBImage block{};
            BFBRect rect{};
            BFB_RotatedEyeRegion(alloc.get(), box, angle, &block, &rect);
            QVERIFY(BFB_ImageIsValid(&block));
            BFB_FreeImage(alloc.get(), &block);
            const QRect q = QRect(rect.x, rect.y, rect.width, rect.height)
                                .intersected(QRect(0, 0, run.before.w, run.before.h));
            patches.push_back(q);
            // The dark circle: the pixels of the middle half of the patch (where the
            // template paints fully) darker than that middle's mean.
            const QRect m =
                QRect(rect.x + rect.width / 4, rect.y + rect.height / 4, rect.width / 2, rect.height / 2)
                    .intersected(q);
            double mean = 0;
            for (int y = m.top(); y <= m.bottom(); ++y)
                for (int x = m.left(); x <= m.right(); ++x)
                    mean += run.before.luma(x, y);
            mean /= double(m.width()) * m.height();
            double sb = 0, sa = 0, n = 0;
            for (int y = m.top(); y <= m.bottom(); ++y)
                for (int x = m.left(); x <= m.right(); ++x)
                    if (run.before.luma(x, y) < mean) {
                        sb += run.before.luma(x, y);
                        sa += run.after.luma(x, y);
                        ++n;
                    }
            qInfo("mean of the dark circle under the eye %.2f -> %.2f", sb / n, sa / n);
            QVERIFY(sa / n >= sb / n + lift);
        }
    }
    QCOMPARE(alloc.liveBlocks(), 0);
    for (int y = 0; y < run.before.h; ++y)
        for (int x = 0; x < run.before.w; ++x)
            if (run.after.luma(x, y) != run.before.luma(x, y) &&
                std::none_of(patches.begin(), patches.end(),
                             [&](const QRect &q) { return q.contains(x, y); }))
                QFAIL(qPrintable(QStringLiteral("luma changed outside the patches at %1,%2").arg(x).arg(y)));
    QCOMPARE(run.after.cb, run.before.cb);
    QCOMPARE(run.after.cr, run.before.cr);
}

// Sum over a disc of (luma minus its 3 x 3 mean) squared: the iris's local contrast.
inline double localContrast(const PlaneCopy &p, int cx, int cy, int r)
{
    double e = 0;
    for (int y = cy - r; y <= cy + r; ++y)
        for (int x = cx - r; x <= cx + r; ++x) {
            if ((x - cx) * (x - cx) + (y - cy) * (y - cy) > r * r)
                continue;
            double m = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    m += p.luma(x + dx, y + dy);
            const double d = p.luma(x, y) - m / 9;
            e += d * d;
        }
    return e;
}

// Eye enhancement: each iris gains local contrast; outside the eye boxes grown
// by their margin (a quarter of the larger side, at least 4) nothing changes.
inline void checkEnhancement(const EyeRun &run)
{
    std::vector<QRect> regions;
    for (const AnalysedFace &f : run.faces) {
        for (int side = 0; side < 2; ++side) {
            const BFBRect &b = side ? f.face.rightEyeBox : f.face.leftEyeBox;
            const int m = std::max(4, std::max(b.width, b.height) / 4) + 2;
            regions.push_back(QRect(b.x - m, b.y - m, b.width + 2 * m, b.height + 2 * m));
            if (f.eyesFound) {
                const BFBEyeRecord &e = f.iris[side];
                const double before = localContrast(run.before, e.centreX, e.centreY, e.radius);
                const double after = localContrast(run.after, e.centreX, e.centreY, e.radius);
                qInfo("iris contrast %.0f -> %.0f", before, after);
                QVERIFY(after > 1.1 * before);
            }
        }
    }
    for (int y = 0; y < run.before.h; ++y)
        for (int x = 0; x < run.before.w; ++x) {
            if (std::any_of(regions.begin(), regions.end(), [&](const QRect &q) { return q.contains(x, y); }))
                continue;
            if (run.after.luma(x, y) != run.before.luma(x, y) ||
                run.after.chroma(1, x, y) != run.before.chroma(1, x, y) ||
                run.after.chroma(2, x, y) != run.before.chroma(2, x, y))
                QFAIL(qPrintable(QStringLiteral("changed beyond the eye boxes at %1,%2").arg(x).arg(y)));
        }
}
