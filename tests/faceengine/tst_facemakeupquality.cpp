// The six make-up features through the engine's apply at level 200, on the
// synthetic portrait (whose regions are known) and on the astronaut (whose
// landmarks the face kit finds): each feature changes what it should, the eyes
// themselves and everything outside the feature's reach stay within one level.

#include <QtTest>

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <array>
#include <cmath>
#include <vector>

#include "faceengine/analysis/bfbeyerings.h"
#include "faceengine/analysis/bfbsplines.h"
#include "faceengine/core/bfbcore.h"
#include "faceengine/image/bfbmeshrender.h"
#include "faceengine/pipeline/bfbfacedata.h"
#include "faceengine/pipeline/bfbmakeuprecords.h"
#include "faceengine/pipeline/bfbpipeline.h"
#include "faceplanes.h"
#include "faceshotimages.h"
#include "syntheticface.h"

namespace
{

// The engine's landmark slots from the drawn 68 points (eyes 12..23, lips
// 32..43, inner lips 62..67).
std::vector<BFBPoint> engineLandmarks(const std::vector<BFBPoint> &p68)
{
    static const int kSource[62] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 39, 40, 41, 36,
                                    37, 38, 42, 43, 44, 45, 46, 47, 12, 13, 14, 15, 16, 17, 18, 19,
                                    48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 20, 21, 22, 23,
                                    24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 8,  30};
    std::vector<BFBPoint> L(251, BFBPoint{0, 0});
    for (int i = 0; i < 62; ++i)
        L[size_t(i)] = p68[size_t(kSource[i])];
    // A closed mouth: the inner lips meet on the line between the drawn inner points.
    const int upper[3] = {61, 62, 63}, lower[3] = {67, 66, 65};
    for (int i = 0; i < 3; ++i) {
        const BFBPoint a = p68[size_t(upper[i])], b = p68[size_t(lower[i])];
        L[size_t(62 + i)] = L[size_t(65 + i)] = {(a.x + b.x) / 2, (a.y + b.y) / 2};
    }
    return L;
}

// A photo with one face, its landmarks and its regions (1 = member).
struct Subject {
    QString name;
    std::vector<uint8_t> rgb;
    int w = 0, h = 0;
    SFBFaceRecord face{};
    std::vector<BFBPoint> L;
    std::vector<uint8_t> eyes, lips, cheeks;
    bool synthetic = false;
};

std::vector<uint8_t> polygonMask(int w, int h, const std::vector<BFBPoint> &L, std::initializer_list<int> ids,
                                 double shrink)
{
    QImage img(w, h, QImage::Format_Grayscale8);
    img.fill(0);
    QPolygonF poly;
    for (int i : ids)
        poly << QPointF(L[size_t(i)].x + 0.5, L[size_t(i)].y + 0.5);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(shrink > 0 ? QPen(Qt::black, 2 * shrink) : Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawPolygon(poly);
    p.end();
    std::vector<uint8_t> m(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            m[size_t(y * w + x)] = img.constScanLine(y)[x] > 128;
    return m;
}

Subject synthetic()
{
    SyntheticPortrait p(400, 400);
    SyntheticFaceOptions o;
    o.cx = o.cy = 200;
    o.faceWidth = 260;
    p.addFace(o);
    Subject s;
    s.name = "synthetic";
    s.synthetic = true;
    s.rgb = p.rgb();
    s.w = p.width();
    s.h = p.height();
    s.face = p.faces()[0];
    s.L = engineLandmarks(p.points(0));
    // The sclera and irises: the eye without the lid line drawn along its rim.
    std::vector<uint8_t> around(p.masks().eyes.size());
    for (size_t i = 0; i < around.size(); ++i)
        around[i] = !p.masks().eyes[i];
    const std::vector<uint8_t> rim = grownMask(around, p.width(), p.height(), 2);
    s.eyes.resize(around.size());
    for (size_t i = 0; i < around.size(); ++i)
        s.eyes[i] = p.masks().eyes[i] && !rim[i];
    s.lips = p.masks().lips;
    s.cheeks = p.masks().cheeks;
    return s;
}

// The astronaut with the landmarks the face kit finds; the eye openings and
// lips from the landmark outlines, the cheeks below the eyes beside the nose.
Subject astronaut()
{
    Subject s;
    s.name = "astronaut";
    // At twice its size, as in the every-feature test: her lips, boxed at their
    // size, are 3 to 5 pixels thick at 512, thinner than the paint's soft edge.
    const QImage photo = QImage(QStringLiteral(LUMETTA_TEST_DATA_DIR "/photos/astronaut.png"))
                             .scaled(1024, 1024, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    s.rgb = rgbOf(photo);
    s.w = photo.width();
    s.h = photo.height();
    SFBEngine *e = nullptr;
    SFB_Create(&e);
    EnginePlanes img(s.rgb, s.w, s.h, SFB_FORMAT_YCBCR420_PLANAR);
    SFBFaceRecord *found = nullptr;
    int32_t count = 0;
    if (e->ops->detectFaces(e, img.image(), &found, &count) == SFB_OK && count >= 1 &&
        e->ops->analyseFaces(e, img.image(), found, 1) == SFB_OK && found[0].analysis &&
        found[0].landmarkCount >= 68) {
        s.L.assign(found[0].analysis, found[0].analysis + 251);
        s.face = found[0];
        s.face.analysis = s.face.landmarks = nullptr;
        s.face.landmarkCount = 0;
    }
    e->ops->freeFaces(e, found, count);
    e->ops->destroy(e);
    if (s.L.empty())
        return s;
    s.eyes = polygonMask(s.w, s.h, s.L, {15, 16, 17, 12, 13, 14}, 1.0);
    const std::vector<uint8_t> second = polygonMask(s.w, s.h, s.L, {18, 19, 20, 21, 22, 23}, 1.0);
    for (size_t i = 0; i < s.eyes.size(); ++i)
        s.eyes[i] |= second[i];
    // The lips: between the outer outline and the inner one.
    s.lips = polygonMask(s.w, s.h, s.L, {32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43}, 0);
    const std::vector<uint8_t> opening = polygonMask(s.w, s.h, s.L, {32, 62, 63, 64, 38, 67, 66, 65}, 0);
    for (size_t i = 0; i < s.lips.size(); ++i)
        s.lips[i] &= !opening[i];
    s.cheeks.assign(size_t(s.w) * size_t(s.h), 0);
    const int eyeLow = std::max(s.L[13].y, s.L[22].y) + 4, mouthTop = std::min(s.L[32].y, s.L[38].y);
    const int half = (std::abs(s.L[12].x - s.L[15].x) + 1) / 2;
    const int left = std::min(s.L[15].x, s.L[21].x) - half, right = std::max(s.L[15].x, s.L[21].x) + half;
    for (int y = eyeLow; y < mouthTop; ++y)
        for (int x = std::max(left, 0); x <= std::min(right, s.w - 1); ++x) {
            const bool beside = x < s.L[12].x - 2 || x > s.L[18].x + 2;
            s.cheeks[size_t(y * s.w + x)] = beside;
        }
    return s;
}

// The image planes before and after one apply of the configuration.
struct Run {
    SFBResult result = -1000;
    EnginePlanes before, after;
    Run(const Subject &s, const SFBConfiguration &c)
        : before(s.rgb, s.w, s.h, SFB_FORMAT_YCBCR444_PLANAR),
          after(s.rgb, s.w, s.h, SFB_FORMAT_YCBCR444_PLANAR)
    {
        SFBEngine *e = nullptr;
        SFB_Create(&e);
        SFBFaceRecord r = s.face;
        std::vector<BFBPoint> block = s.L;
        r.analysis = r.landmarks = block.data();
        r.landmarkCount = 250;
        result = e->ops->applyConfigurations(e, after.image(), &r, 1, &c);
        r.analysis = r.landmarks = nullptr;
        e->ops->destroy(e);
    }
    int dY(int x, int y) const { return after.luma(x, y) - before.luma(x, y); }
    int most(int x, int y) const
    {
        return std::max({std::abs(dY(x, y)), std::abs(after.cb(x, y) - before.cb(x, y)),
                         std::abs(after.cr(x, y) - before.cr(x, y))});
    }
};

SFBConfiguration off()
{
    SFBConfiguration c{};
    c.skinSmoothingType = 1;
    c.skinSmoothingMode = 1;
    return c;
}

// The image mask of the lash-type records (mascara upper and lower, or the liner)
// painted with full weight on the face's own ring.
std::vector<uint8_t> lashMask(const Subject &s, const BFBTemplateSet *set,
                              std::initializer_list<uint32_t> idx)
{
    SFBEngine *e = nullptr;
    SFB_Create(&e);
    SFBAllocator *a = e->allocator;
    std::vector<BFBPoint> L = s.L;
    BFB_SetupEyeLineGeometry(L.data());
    BFB_BuildEyeCurve(&a, L.data(), 15, 16, 17, 12, 100);
    BFB_BuildEyeCurve(&a, L.data(), 15, 14, 13, 12, 106);
    BFB_BuildEyeCurve(&a, L.data(), 18, 19, 20, 21, 150);
    BFB_BuildEyeCurve(&a, L.data(), 18, 23, 22, 21, 156);
    SFBImage m{};
    BFB_AllocGrayImage(a, &m, s.w, s.h);
    std::memset(m.planes[0].data, 0, size_t(s.w) * size_t(s.h));
    for (uint32_t i : idx)
        for (bool second : {false, true}) {
            BFBMakeupTemplate r{};
            BFB_LashRecord(e->core, set, i, second, &r);
            BFB_RenderMeshTemplate(&a, &m, &r, L.data(), 255, 256);
            BFB_FreeMakeupTemplate(&a, &r);
        }
    std::vector<uint8_t> out(m.planes[0].data, m.planes[0].data + size_t(s.w) * size_t(s.h));
    BFB_FreeImage(a, &m);
    e->ops->destroy(e);
    return out;
}

double chromaDistance(const EnginePlanes &p, int x, int y, double cb, double cr)
{
    return std::hypot(p.cb(x, y) - cb, p.cr(x, y) - cr);
}

// Chroma of an RGB colour with the engine's own rule.
void chromaOf(int r, int g, int b, double *cb, double *cr)
{
    *cb = 128 + (-0.168736 * r - 0.331264 * g + 0.5 * b);
    *cr = 128 + (0.5 * r - 0.418688 * g - 0.081312 * b);
}

// The largest change over the member pixels of a mask (or its complement).
int largestChange(const Run &run, const std::vector<uint8_t> &mask, bool inside, int w, int h)
{
    int most = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (bool(mask[size_t(y * w + x)]) == inside)
                most = std::max(most, run.most(x, y));
    return most;
}

// The subject's eye reach: boxes around each eye as wide as the eyeshadow's frame.
std::vector<uint8_t> eyeReach(const Subject &s)
{
    std::vector<uint8_t> m(size_t(s.w) * size_t(s.h), 0);
    for (const auto &eye : {std::pair<int, int>{15, 12}, std::pair<int, int>{18, 21}}) {
        const BFBPoint a = s.L[size_t(eye.first)], b = s.L[size_t(eye.second)];
        const int L = std::abs(b.x - a.x), x0 = std::min(a.x, b.x) - L, x1 = std::max(a.x, b.x) + L;
        const int yc = (a.y + b.y) / 2, y0 = yc - 11 * L / 10, y1 = yc + 7 * L / 10;
        for (int y = std::max(0, y0); y <= std::min(s.h - 1, y1); ++y)
            for (int x = std::max(0, x0); x <= std::min(s.w - 1, x1); ++x)
                m[size_t(y * s.w + x)] = 1;
    }
    return m;
}

// The face before and after, side by side and magnified, into the shots folder.
void shot(const Run &run, const Subject &s, const char *feature)
{
    const QRect face =
        QRect(s.face.x, s.face.y, s.face.width, s.face.height)
            .adjusted(-s.face.width / 8, -s.face.height / 8, s.face.width / 8, s.face.height / 8)
            .intersected(QRect(0, 0, s.w, s.h));
    const int zoom = s.synthetic ? 2 : 4;
    QImage out(face.width() * zoom * 2 + 8, face.height() * zoom, QImage::Format_RGB888);
    out.fill(Qt::white);
    QPainter p(&out);
    p.drawImage(0, 0, imageOf(run.before).copy(face).scaled(face.size() * zoom));
    p.drawImage(face.width() * zoom + 8, 0, imageOf(run.after).copy(face).scaled(face.size() * zoom));
    p.end();
    QDir().mkpath(kOut);
    out.save(kOut + QStringLiteral("/makeup-%1-%2.png").arg(feature, s.name));
}

} // namespace

class FaceMakeupQualityTest : public QObject
{
    Q_OBJECT

    Subject m_subjects[2];

    const Subject &subject(int i) const { return m_subjects[i]; }
    // Eyeliner (option 4) or mascara (options 4 and 2) alone at `level`.
    static SFBConfiguration lashes(bool liner, uint32_t level)
    {
        SFBConfiguration c = off();
        if (liner) {
            c.eyelinerLevel = level;
            c.eyelinerOption = 4;
        } else {
            c.mascaraLevel = level;
            c.mascaraOption1 = 4;
            c.mascaraOption2 = 2;
        }
        return c;
    }

  private slots:
    void initTestCase()
    {
        m_subjects[0] = synthetic();
        m_subjects[1] = astronaut();
        QVERIFY2(!m_subjects[1].L.empty(), "the face kit found no landmarks on the astronaut");
    }

    void features_data()
    {
        QTest::addColumn<int>("subject");
        for (int s = 0; s < 2; ++s)
            QTest::addRow("%s", s == 0 ? "synthetic" : "astronaut") << s;
    }

    void eyeshadowColoursTheLids_data() { features_data(); }
    void eyeshadowColoursTheLids()
    {
        QFETCH(int, subject);
        const Subject &s = this->subject(subject);
        SFBConfiguration c = off();
        c.eyeshadowLevel = 200;
        c.eyeshadowStyle = 2;
        const int colours[3][3] = {{150, 70, 170}, {110, 50, 150}, {80, 40, 120}};
        double cb = 0, cr = 0;
        for (int k = 0; k < 3; ++k) {
            for (int j = 0; j < 3; ++j)
                c.eyeshadowColors[k][j] = uint8_t(colours[k][j]);
            double b, r;
            chromaOf(colours[k][0], colours[k][1], colours[k][2], &b, &r);
            cb += b / 3, cr += r / 3;
        }
        const Run run(s, c);
        shot(run, s, "eyeshadow");
        QCOMPARE(run.result, SFB_OK);
        // The lids: between the upper lid and 0.4 eye widths above it, over each eye.
        double before = 0, after = 0;
        int n = 0;
        for (const auto &eye : {std::tuple<int, int, int, int>{15, 12, 16, 17},
                                std::tuple<int, int, int, int>{18, 21, 19, 20}}) {
            const BFBPoint a = s.L[size_t(std::get<0>(eye))], b = s.L[size_t(std::get<1>(eye))];
            const int lid = std::min(s.L[size_t(std::get<2>(eye))].y, s.L[size_t(std::get<3>(eye))].y);
            const int L = std::abs(b.x - a.x);
            for (int y = lid - L / 4; y < lid - 1; ++y)
                for (int x = std::min(a.x, b.x) + L / 5; x < std::max(a.x, b.x) - L / 5; ++x) {
                    if (s.eyes[size_t(y * s.w + x)])
                        continue;
                    before += chromaDistance(run.before, x, y, cb, cr);
                    after += chromaDistance(run.after, x, y, cb, cr);
                    ++n;
                }
        }
        qInfo("%s: lid chroma distance to the shadow %.1f -> %.1f over %d pixels", qPrintable(s.name),
              before / n, after / n, n);
        QVERIFY(n > 50);
        QVERIFY(after < 0.75 * before);
        QVERIFY2(largestChange(run, s.eyes, true, s.w, s.h) <= 1, "the eyes took eyeshadow");
        QVERIFY(largestChange(run, eyeReach(s), false, s.w, s.h) <= 1);
    }

    void lashesAndLinerDarkenUnderTheirStrokes_data()
    {
        QTest::addColumn<int>("subject");
        QTest::addColumn<bool>("liner");
        for (int s = 0; s < 2; ++s)
            for (bool liner : {false, true})
                QTest::addRow("%s %s", s == 0 ? "synthetic" : "astronaut", liner ? "eyeliner" : "mascara")
                    << s << liner;
    }
    void lashesAndLinerDarkenUnderTheirStrokes()
    {
        QFETCH(int, subject);
        QFETCH(bool, liner);
        const Subject &s = this->subject(subject);
        // At the middle of the slider the templates are painted as drawn.
        const Run run(s, lashes(liner, 128));
        shot(run, s, liner ? "eyeliner" : "mascara");
        QCOMPARE(run.result, SFB_OK);
        const std::vector<uint8_t> mask =
            liner ? lashMask(s, &BFB_EyelinerTemplates, {3}) : lashMask(s, &BFB_MascaraTemplates, {3, 7});
        int strokes = 0, darkened = 0;
        double sum = 0;
        std::vector<uint8_t> reach(mask.size());
        for (size_t i = 0; i < mask.size(); ++i)
            reach[i] = mask[i] > 0;
        reach = grownMask(reach, s.w, s.h, 1);
        for (int y = 0; y < s.h; ++y)
            for (int x = 0; x < s.w; ++x)
                if (mask[size_t(y * s.w + x)] > 128) {
                    ++strokes;
                    darkened += run.dY(x, y) <= -6; // half strength: 6 where level 200 gave 10
                    sum += run.dY(x, y);
                }
        qInfo("%s: %d stroke pixels, %d darkened by 6 or more, mean %.1f", qPrintable(s.name), strokes,
              darkened, strokes ? sum / strokes : 0.0);
        QVERIFY(strokes > 10);
        QVERIFY(darkened * 100 >= strokes * 95);
        QVERIFY2(largestChange(run, s.eyes, true, s.w, s.h) <= 1, "the eyes were painted");
        QVERIFY(largestChange(run, reach, false, s.w, s.h) <= 1);
    }

    // Past the middle of the slider the strokes grow: at the top they change
    // several times the pixels they change in the middle, still none on the eyes.
    void lashesAndLinerGrowWithTheLevel_data() { lashesAndLinerDarkenUnderTheirStrokes_data(); }
    void lashesAndLinerGrowWithTheLevel()
    {
        QFETCH(int, subject);
        QFETCH(bool, liner);
        const Subject &s = this->subject(subject);
        auto changed = [&](const Run &run) {
            int n = 0;
            for (int y = 0; y < s.h; ++y)
                for (int x = 0; x < s.w; ++x)
                    n += std::abs(run.dY(x, y)) >= 3;
            return n;
        };
        const Run middle(s, lashes(liner, 128)), top(s, lashes(liner, 255));
        const int atMiddle = changed(middle), atTop = changed(top);
        qInfo("%s: %d pixels changed at 128, %d at 255", qPrintable(s.name), atMiddle, atTop);
        QVERIFY(atMiddle > 10);
        QVERIFY(atTop >= 3 * atMiddle);
        QVERIFY2(largestChange(top, s.eyes, true, s.w, s.h) <= 1, "the eyes were painted");
    }

    // At the top of the slider the strokes are plainly there: they change at
    // least as many pixels as bands of a fifth of the eye's width round both
    // lids would hold, line the lower lid as well as the upper one (the liner,
    // drawn on the upper lid only, grew upward and left it bare), and still
    // leave the eyes and everything beyond the eye's reach alone: nothing
    // changes farther from the eye's contour than 0.5 of its width, nor than
    // 0.3 more than a tenth of its width below the line through its corners
    // (the records' meshes, straight cut, reached past both).
    // The synthetic face once more, its landmarks those of wide-open eyes (the
    // upper lids a seventh of the eye's width higher): the mesh stretches the
    // records over a taller opening, so less of their reach is left above it.
    void lashesAndLinerCoverTheLidBandsAtTheTop_data()
    {
        lashesAndLinerDarkenUnderTheirStrokes_data();
        for (bool liner : {false, true})
            QTest::addRow("wide-open %s", liner ? "eyeliner" : "mascara") << 2 << liner;
    }
    void lashesAndLinerCoverTheLidBandsAtTheTop()
    {
        QFETCH(int, subject);
        QFETCH(bool, liner);
        Subject wide;
        if (subject == 2) {
            wide = this->subject(0);
            wide.name = "wide-open";
            for (const auto &eye :
                 {std::array<int, 6>{15, 16, 17, 12, 13, 14}, std::array<int, 6>{18, 19, 20, 21, 22, 23}}) {
                const int raised = std::abs(wide.L[size_t(eye[3])].x - wide.L[size_t(eye[0])].x) / 7;
                wide.L[size_t(eye[1])].y -= raised;
                wide.L[size_t(eye[2])].y -= raised;
            }
        }
        const Subject &s = subject == 2 ? wide : this->subject(subject);
        QImage bands(s.w, s.h, QImage::Format_Grayscale8), lower(s.w, s.h, QImage::Format_Grayscale8);
        bands.fill(0);
        lower.fill(0);
        // Where lashes and liner may reach: up to 0.5 of the eye's width from
        // its contour, 0.3 more than a tenth of its width below the line
        // through its corners.
        QImage reach(s.w, s.h, QImage::Format_Grayscale8);
        reach.fill(0);
        for (const auto &eye :
             {std::array<int, 6>{15, 16, 17, 12, 13, 14}, std::array<int, 6>{18, 19, 20, 21, 22, 23}}) {
            QPolygonF contour, lowerLid;
            for (int i : eye)
                contour << QPointF(s.L[size_t(i)].x + 0.5, s.L[size_t(i)].y + 0.5);
            const double width = std::hypot(contour[0].x() - contour[3].x(), contour[0].y() - contour[3].y());
            QPainter p(&bands);
            p.setPen(QPen(Qt::white, 0.4 * width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.setBrush(Qt::white);
            p.drawPolygon(contour);
            p.setPen(Qt::NoPen);
            p.setBrush(Qt::black);
            p.drawPolygon(contour);
            p.end();
            // Below the lower lid: its band between the corners, the eye left out.
            lowerLid << contour[3] << contour[4] << contour[5] << contour[0]
                     << contour[0] + QPointF(0, 0.2 * width) << contour[5] + QPointF(0, 0.2 * width)
                     << contour[4] + QPointF(0, 0.2 * width) << contour[3] + QPointF(0, 0.2 * width);
            QPainter q(&lower);
            q.setPen(Qt::NoPen);
            q.setBrush(Qt::white);
            q.drawPolygon(lowerLid);
            q.setBrush(Qt::black);
            q.drawPolygon(contour);
            q.end();
            QPainter r(&reach);
            r.setBrush(Qt::white);
            for (const double part : {0.5, 0.3}) {
                if (part < 0.5) { // below the corners' line only the nearer reach
                    const QPointF along = (contour[3] - contour[0]) / 2, down(0, width), turn(0, 0.1 * width);
                    QPainterPath below;
                    below.addPolygon(QPolygonF() << contour[0] - along + turn << contour[3] + along + turn
                                                 << contour[3] + along + down << contour[0] - along + down);
                    r.setClipPath(below);
                    r.fillRect(reach.rect(), Qt::black);
                }
                r.setPen(QPen(Qt::white, 2 * part * width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                r.drawPolygon(contour);
            }
        }
        const Run top(s, lashes(liner, 255));
        shot(top, s, liner ? "eyeliner-top" : "mascara-top");
        QCOMPARE(top.result, SFB_OK);
        int area = 0, changed = 0, lowerArea = 0, lowerChanged = 0, covered = 0, beyond = 0;
        for (int y = 0; y < s.h; ++y)
            for (int x = 0; x < s.w; ++x) {
                const bool moved = top.most(x, y) >= 3, under = lower.constScanLine(y)[x] > 127;
                beyond += moved && reach.constScanLine(y)[x] < 128;
                area += bands.constScanLine(y)[x] > 127;
                covered += moved && bands.constScanLine(y)[x] > 127;
                changed += moved;
                lowerArea += under;
                lowerChanged += under && moved;
            }
        qInfo("%s: %d pixels changed at the top, lid bands %d (%d of them changed); below the lower lid %d "
              "of %d; beyond the lids' reach %d",
              qPrintable(s.name), changed, area, covered, lowerChanged, lowerArea, beyond);
        QVERIFY(area > 200);
        QVERIFY(changed >= area);
        QVERIFY(lowerChanged * 2 >= lowerArea);
        QCOMPARE(beyond, 0);
        QVERIFY2(largestChange(top, s.eyes, true, s.w, s.h) <= 1, "the eyes were painted");
        QVERIFY(largestChange(top, eyeReach(s), false, s.w, s.h) <= 1);
    }

    void lipstickTintsTheLips_data() { features_data(); }
    void lipstickTintsTheLips()
    {
        QFETCH(int, subject);
        const Subject &s = this->subject(subject);
        SFBConfiguration c = off();
        c.lipstickLevel = 200;
        c.lipstickColor = {200, 30, 90, 0};
        double cb = 0, cr = 0;
        chromaOf(200, 30, 90, &cb, &cr);
        const Run run(s, c);
        shot(run, s, "lipstick");
        QCOMPARE(run.result, SFB_OK);
        const std::vector<uint8_t> inner = [&] {
            std::vector<uint8_t> outside(s.lips.size());
            for (size_t i = 0; i < s.lips.size(); ++i)
                outside[i] = !s.lips[i];
            std::vector<uint8_t> edge = grownMask(outside, s.w, s.h, 1), m(s.lips.size());
            for (size_t i = 0; i < s.lips.size(); ++i)
                m[i] = s.lips[i] && !edge[i];
            return m;
        }();
        // At full mask the chroma moves 2925 / 4096 of the way, weighted by the
        // pixel's min(Y + 50, 255) / 256.
        double moved = 0, full = 0;
        int n = 0;
        for (int y = 0; y < s.h; ++y)
            for (int x = 0; x < s.w; ++x)
                if (inner[size_t(y * s.w + x)]) {
                    const double d0 = chromaDistance(run.before, x, y, cb, cr);
                    moved += (d0 - chromaDistance(run.after, x, y, cb, cr)) / std::max(d0, 1.0);
                    full += 2925.0 / 4096 * std::min(run.before.luma(x, y) + 50, 255) / 256;
                    ++n;
                }
        qInfo("%s: lips' chroma moved %.0f %% of the way over %d pixels (%.0f %% at full mask)",
              qPrintable(s.name), 100 * moved / n, n, 100 * full / n);
        QVERIFY(n > 40);
        QVERIFY(moved >= 0.6 * full);
        QVERIFY(largestChange(run, s.eyes, true, s.w, s.h) <= 1);
        QVERIFY(largestChange(run, grownMask(s.lips, s.w, s.h, 6), false, s.w, s.h) <= 1);
    }

    void liplinerLinesTheOutline_data() { features_data(); }
    void liplinerLinesTheOutline()
    {
        QFETCH(int, subject);
        const Subject &s = this->subject(subject);
        SFBConfiguration c = off();
        c.liplinerLevel = 200;
        c.liplinerColor = {90, 30, 160, 0};
        double cb = 0, cr = 0;
        chromaOf(90, 30, 160, &cb, &cr);
        const Run run(s, c);
        shot(run, s, "lipliner");
        QCOMPARE(run.result, SFB_OK);
        // The band: lip pixels within 2 of the outline; the centre: at the mouth's
        // middle column, the row halfway between the outline's top and bottom.
        std::vector<uint8_t> outside(s.lips.size());
        for (size_t i = 0; i < s.lips.size(); ++i)
            outside[i] = !s.lips[i];
        const std::vector<uint8_t> edge = grownMask(outside, s.w, s.h, 2);
        double moved = 0;
        int n = 0;
        for (int y = 0; y < s.h; ++y)
            for (int x = 0; x < s.w; ++x)
                if (s.lips[size_t(y * s.w + x)] && edge[size_t(y * s.w + x)]) {
                    moved +=
                        chromaDistance(run.before, x, y, cb, cr) - chromaDistance(run.after, x, y, cb, cr);
                    ++n;
                }
        const int mx = (s.L[32].x + s.L[38].x) / 2;
        int top = s.h, bottom = 0;
        for (int y = 0; y < s.h; ++y)
            if (s.lips[size_t(y * s.w + mx)])
                top = std::min(top, y), bottom = std::max(bottom, y);
        const int middle = (top + bottom) / 2;
        qInfo("%s: band moved %.1f toward the liner over %d pixels; centre (%d, %d) changed by %d",
              qPrintable(s.name), moved / n, n, mx, middle, run.most(mx, middle));
        QVERIFY(n > 30);
        QVERIFY(moved / n > 2);
        QVERIFY(run.most(mx, middle) <= 1);
        QVERIFY(largestChange(run, s.eyes, true, s.w, s.h) <= 1);
        QVERIFY(largestChange(run, grownMask(s.lips, s.w, s.h, 6), false, s.w, s.h) <= 1);
    }

    void blushWarmsTheCheeks_data() { features_data(); }
    void blushWarmsTheCheeks()
    {
        QFETCH(int, subject);
        const Subject &s = this->subject(subject);
        SFBConfiguration c = off();
        c.blushLevel = 200;
        c.blushColor = {230, 90, 110, 0};
        const Run run(s, c);
        shot(run, s, "blush");
        QCOMPARE(run.result, SFB_OK);
        // The change's centre on each side of the face, weighted by the added red.
        const int mid = (s.L[12].x + s.L[18].x) / 2;
        double wx[2] = {0, 0}, wy[2] = {0, 0}, wsum[2] = {0, 0}, cheekRise = 0;
        int cheekPixels = 0;
        for (int y = 0; y < s.h; ++y)
            for (int x = 0; x < s.w; ++x) {
                const int d = run.after.cr(x, y) - run.before.cr(x, y);
                if (s.cheeks[size_t(y * s.w + x)]) {
                    cheekRise += d;
                    ++cheekPixels;
                }
                if (d > 0) {
                    const int side = x < mid ? 0 : 1;
                    wx[side] += double(d) * x, wy[side] += double(d) * y, wsum[side] += d;
                }
            }
        qInfo("%s: cheeks' Cr %+.1f; change centred at (%.0f, %.0f) and (%.0f, %.0f)", qPrintable(s.name),
              cheekRise / cheekPixels, wx[0] / wsum[0], wy[0] / wsum[0], wx[1] / wsum[1], wy[1] / wsum[1]);
        QVERIFY(cheekRise / cheekPixels >= 2);
        for (int side = 0; side < 2; ++side) {
            QVERIFY(wsum[side] > 0);
            const int cx = int(std::lround(wx[side] / wsum[side])),
                      cy = int(std::lround(wy[side] / wsum[side]));
            // Centred within the true cheeks: the centre lies inside their box on its side.
            int x0 = s.w, x1 = 0, y0 = s.h, y1 = 0;
            for (int y = 0; y < s.h; ++y)
                for (int x = side ? mid : 0; x < (side ? s.w : mid); ++x)
                    if (s.cheeks[size_t(y * s.w + x)])
                        x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y),
                        y1 = std::max(y1, y);
            QVERIFY2(cx >= x0 && cx <= x1 && cy >= y0 && cy <= y1,
                     qPrintable(QString("(%1, %2) outside %3..%4 x %5..%6")
                                    .arg(cx)
                                    .arg(cy)
                                    .arg(x0)
                                    .arg(x1)
                                    .arg(y0)
                                    .arg(y1)));
        }
        QVERIFY(largestChange(run, s.eyes, true, s.w, s.h) <= 1);
    }

    // The thirty masks as the eye records carry them (the first eye), each with
    // its eye points and lid curves drawn over it; none paints inside the eye
    // opening between the lid curves.
    void templatesLeaveTheEyeOpeningAndArePictured()
    {
        SFBEngine *e = nullptr;
        SFB_CreateWithAllocator(nullptr, &e);
        SFBAllocator *a = e->allocator;
        const int cell = 210, cols = 6;
        QImage sheet(cols * cell, 5 * cell, QImage::Format_RGB888);
        sheet.fill(Qt::white);
        QPainter painter(&sheet);
        int n = 0;
        for (int kind = 0; kind < 3; ++kind)
            for (uint32_t i = 0; i < (kind == 2 ? 6u : 12u); ++i, ++n) {
                BFBMakeupTemplate r{};
                if (kind == 0)
                    BFB_EyeshadowTemplateLeft(e->core, &r, i);
                else
                    BFB_LashRecord(e->core, kind == 1 ? &BFB_MascaraTemplates : &BFB_EyelinerTemplates, i,
                                   false, &r);
                QVERIFY(BFB_MakeupRecordComplete(&r));
                const int w = r.image.width, h = r.image.height;
                QImage mask(r.image.planes[0].data, w, h, r.image.planes[0].stride,
                            QImage::Format_Grayscale8);
                // The opening: corner 15, the upper lid, corner 12, the lower lid back.
                const bool shadow = kind == 0;
                const int upper = 100, lower = shadow ? 103 : 106, count = shadow ? 3 : 6;
                QPolygonF opening;
                opening << QPointF(r.points[15].x, r.points[15].y);
                for (int k = 0; k < count; ++k)
                    opening << QPointF(r.points[upper + k].x, r.points[upper + k].y);
                opening << QPointF(r.points[12].x, r.points[12].y);
                for (int k = count - 1; k >= 0; --k)
                    opening << QPointF(r.points[lower + k].x, r.points[lower + k].y);
                int painted = 0, inside = 0;
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x) {
                        const int v = mask.constScanLine(y)[x];
                        painted += v > 128;
                        if (opening.containsPoint(QPointF(x + 0.5, y + 0.5), Qt::OddEvenFill)) {
                            ++inside;
                            QVERIFY2(v == 0, qPrintable(QString("template %1/%2 paints (%3, %4)")
                                                            .arg(kind)
                                                            .arg(i)
                                                            .arg(x)
                                                            .arg(y)));
                        }
                    }
                QVERIFY(inside > 100);
                QVERIFY(painted > 50);
                const double f = double(cell - 10) / std::max(w, h);
                const QRectF place((n % cols) * cell + 5, (n / cols) * cell + 5, w * f, h * f);
                painter.drawImage(place, mask.convertToFormat(QImage::Format_RGB888));
                painter.setPen(QPen(Qt::green, 1));
                painter.drawPolygon(QPolygonF(opening).translated(0, 0).toPolygon() *
                                    QTransform(f, 0, 0, f, place.x(), place.y()));
                painter.setPen(QPen(Qt::red, 3));
                for (int k = 12; k <= 17; ++k)
                    painter.drawPoint(QPointF(place.x() + r.points[k].x * f, place.y() + r.points[k].y * f));
                BFB_FreeMakeupTemplate(&a, &r);
            }
        painter.end();
        e->ops->destroy(e);
        QDir().mkpath(kOut);
        QVERIFY(sheet.save(kOut + QStringLiteral("/makeup-templates.png")));
    }

    void darkBlushPullsLumaTowardFifty()
    {
        // Two blush colours darker than luma 50 pull the luma alike (toward 50).
        const Subject &s = subject(0);
        SFBConfiguration c = off();
        c.blushLevel = 255;
        c.blushColor = {12, 0, 0, 0}; // luma 4
        const Run darker(s, c);
        c.blushColor = {0, 0, 0, 0};
        const Run black(s, c);
        QCOMPARE(darker.result, SFB_OK);
        QVERIFY(darker.after.lumaPlane() == black.after.lumaPlane());
        int darkened = 0;
        for (int y = 0; y < s.h; ++y)
            for (int x = 0; x < s.w; ++x)
                darkened += darker.dY(x, y) < 0;
        QVERIFY(darkened > 100);
    }
};

QTEST_APPLESS_MAIN(FaceMakeupQualityTest)
#include "tst_facemakeupquality.moc"
