// Face retouching held to where each feature belongs, judged from the face's
// landmarks: an engine that changes far more than it should (this fake
// darkens the whole face box, or the whole photo) must not reach the teeth
// with lipstick, nor walls and fabric with all-skin smoothing.

#include "base/rowbands.h"
#include "model/params/vekparams.h"
#include "platform/facade/platformimage.h"
#include "platform/faces/faceconfiguration.h"
#include "platform/faces/faceretouching.h"
#include "tests/platform/faces/drawnface.h"
#include "tests/platform/faces/fakefaceengine.h"

#include <QtTest>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace
{

struct Rgb {
    int r, g, b;
};

constexpr Rgb kSkin{200, 150, 130}, kLips{170, 60, 70}, kTeeth{235, 232, 225};
// The lips of a soft mouth of one colour: the skin's hue, darker.
constexpr Rgb kSoftLips{150, 112, 97};
constexpr Rgb kWall{90, 110, 150}, kFabric{60, 120, 70}, kBeigeWall{150, 145, 135};
constexpr Rgb kShadedSkin[2] = {{215, 140, 105}, {185, 160, 150}};

// An 8-bit B, G, R image and its view.
struct Photo {
    std::vector<uint8_t> bytes;
    PlatformImage view;
    Photo(int w, int h)
    {
        bytes.assign(size_t(w) * size_t(h) * 3, 0);
        view.width = w;
        view.height = h;
        view.stride = w * 3;
        view.bytesPerPixel = 3;
        view.bgr = 1;
        for (int c = 0; c < 3; ++c)
            view.channels[c] = bytes.data() + c;
    }
    uint8_t *px(int x, int y) { return bytes.data() + (size_t(y) * size_t(view.width) + size_t(x)) * 3; }
    void set(int x, int y, const Rgb &c)
    {
        uint8_t *p = px(x, y);
        p[0] = uint8_t(c.b);
        p[1] = uint8_t(c.g);
        p[2] = uint8_t(c.r);
    }
    bool sameAt(const std::vector<uint8_t> &before, int x, int y)
    {
        return std::memcmp(px(x, y), before.data() + (size_t(y) * size_t(view.width) + size_t(x)) * 3, 3) ==
               0;
    }
    // The largest change of the pixel's three channels.
    int changeAt(const std::vector<uint8_t> &before, int x, int y)
    {
        const uint8_t *now = px(x, y),
                      *was = before.data() + (size_t(y) * size_t(view.width) + size_t(x)) * 3;
        int most = 0;
        for (int c = 0; c < 3; ++c)
            most = std::max(most, std::abs(int(now[c]) - int(was[c])));
        return most;
    }
};

// Inside the outer lip contour of faceSlots(0, 0), as a polygon test.
bool inMouth(int x, int y)
{
    const std::vector<BFBPoint> s = faceSlots(0, 0);
    bool inside = false;
    for (int i = 32, j = 43; i <= 43; j = i++) {
        const BFBPoint &a = s[size_t(i)], &b = s[size_t(j)];
        if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * double(y - a.y) / double(b.y - a.y) + a.x)
            inside = !inside;
    }
    return inside;
}

bool onTeeth(int x, int y)
{
    return x >= 80 && x <= 120 && y >= 135 && y <= 145;
}

// Gives the analysed face the landmark points in its analysis block, the
// editable eyes and mouth with them.
void placeSlots(SFBFaceRecord &f, const std::vector<BFBPoint> &points)
{
    for (size_t k = 0; k < points.size(); ++k) {
        f.analysis[k] = points[k];
        if (f.landmarks && k < f.landmarkCount)
            f.landmarks[k] = points[k];
    }
}

// The face of faceSlots(0, 0) as the detector reports it.
SFBFaceRecord faceBox()
{
    SFBFaceRecord box{};
    box.x = box.y = 40;
    box.width = box.height = 120;
    return box;
}

// The photo's one face (faceBox()) found and analysed, with the slots of faceSlots(0, 0).
bool analyseWithSlots(Photo &photo, FaceEngineState &state)
{
    FakeFaceEngine::script().detected = {faceBox()};
    FakeFaceEngine::script().landmarks = SFB_LANDMARK_COUNT;
    state.create = FakeFaceEngine::create;
    state.faceRetouchingEnabled = true;
    if (!FaceRetouching::runFaceAnalysis(photo.view, true, state) || state.faceCount != 1)
        return false;
    placeSlots(state.faces[0], faceSlots(0, 0));
    return true;
}

// The photo's one face analysed as above, for an engine that darkens the
// whole photo at a smoothing level of its own.
bool analyseForAllSkin(Photo &photo, FaceEngineState &state)
{
    FakeFaceEngine::script().recommendation.skinSmoothingLevel = 120;
    FakeFaceEngine::script().darkenEverywhere = true;
    return analyseWithSlots(photo, state);
}

// Every face feature off.
VEKParams noFeature()
{
    VEKParams p = defaultParams();
    p.bGroupSkin = p.bGroupEyes = p.bGroupFace = p.bGroupMakeup = true;
    p.fbSmoothOn = false;
    return p;
}

// Retouches the photo as the apply pipeline does, region by region.
void retouch(Photo &photo, const VEKParams &params, FaceEngineState &state)
{
    for (const FaceRegion &where : FaceRetouching::faceRegions(state, photo.view.width, photo.view.height,
                                                               FaceConfiguration::allSkin(params))) {
        const QRect &a = where.area;
        Photo region(a.width(), a.height());
        for (int y = 0; y < a.height(); ++y)
            std::memcpy(region.px(0, y), photo.px(a.x(), a.y() + y), size_t(a.width()) * 3);
        QVERIFY(FaceRetouching::retouchFaceRegion(params, region.view, where, true, state));
        for (int y = 0; y < a.height(); ++y)
            std::memcpy(photo.px(a.x(), a.y() + y), region.px(0, y), size_t(a.width()) * 3);
    }
}

// The photo's teeth whitened at 100 on its one face (faceBox(), the slots of
// faceSlots(0, 0)), `before` the photo as it was; false when no face is
// analysed.
bool whitenTeeth(Photo &photo, std::vector<uint8_t> &before)
{
    FaceEngineState state;
    if (!analyseWithSlots(photo, state))
        return false;
    before = photo.bytes;
    VEKParams params = noFeature();
    params.fbTeethOn = true;
    params.fbTeeth = 100;
    retouch(photo, params, state);
    return true;
}

} // namespace

class TestFaceConfinement : public QObject
{
    Q_OBJECT

  private slots:
    void init() { FakeFaceEngine::reset(); }

    void lipstickStaysOnTheLipsOfAnOpenMouth()
    {
        Photo photo(200, 200);
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 200; ++x)
                photo.set(x, y, onTeeth(x, y) ? kTeeth : inMouth(x, y) ? kLips : kSkin);
        FaceEngineState state;
        QVERIFY(analyseWithSlots(photo, state));

        const std::vector<uint8_t> before = photo.bytes;
        VEKParams params = noFeature();
        params.bLipstick = true;
        params.iLipstick = 100;
        retouch(photo, params, state);
        // The engine painted its whole box: only the lips keep the paint.
        QVERIFY2(!photo.sameAt(before, 100, 129) && !photo.sameAt(before, 100, 151),
                 "the lips got no lipstick");
        for (int y = 136; y <= 144; y += 2)
            for (int x = 82; x <= 118; x += 4)
                QVERIFY2(photo.sameAt(before, x, y),
                         qPrintable(QStringLiteral("a tooth at %1,%2").arg(x).arg(y)));
        for (const QPoint &off : {QPoint(60, 100), QPoint(100, 185), QPoint(100, 60), QPoint(150, 120)})
            QVERIFY2(photo.sameAt(before, off.x(), off.y()),
                     qPrintable(QStringLiteral("off the lips at %1,%2").arg(off.x()).arg(off.y())));
    }

    void teethWhiteningReachesTeethAboveTheKitsUpperLip_data()
    {
        QTest::addColumn<int>("realLipR");
        QTest::addColumn<int>("realLipG");
        QTest::addColumn<int>("realLipB");
        QTest::newRow("the real lip as dark as the lips") << kSoftLips.r << kSoftLips.g << kSoftLips.b;
        // Blurred into the lit teeth under it, the real upper lip reads a
        // few levels lighter than the lips' typical light, though far from
        // as light as the teeth or the skin.
        QTest::newRow("the real lip a little lighter than the lips") << 156 << 117 << 102;
    }

    // On a small, soft mouth of one colour the kit lays its outer upper lip
    // across the upper teeth, the real lip above them: teeth whitening keeps
    // the teeth up to that lip (their top was left dull over a white strip),
    // comes on softly along their top (no column whitened to the top beside
    // one left dull, a pasted block), and still leaves the real lip, the
    // skin above it and the mouth's corners alone.
    void teethWhiteningReachesTeethAboveTheKitsUpperLip()
    {
        QFETCH(int, realLipR);
        QFETCH(int, realLipG);
        QFETCH(int, realLipB);
        const Rgb realLipColour{realLipR, realLipG, realLipB};
        // The outer lips of faceSlots(0, 0) span y 126..155; the upper lip's
        // middle point lies at (100, 127). The real upper lip lies from y 110
        // down, over teeth from y 118 down between x 88 and 112 and down to
        // the kit's lip beside them.
        Photo photo(200, 200);
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 200; ++x) {
                const bool teeth = x >= 88 && x <= 112 && y >= 118 && y <= 145;
                const bool realLip = x >= 76 && x <= 124 && y >= 110 && y < 135;
                photo.set(x, y, teeth ? kTeeth : realLip ? realLipColour : inMouth(x, y) ? kSoftLips : kSkin);
            }
        std::vector<uint8_t> before;
        QVERIFY(whitenTeeth(photo, before));
        QVERIFY2(!photo.sameAt(before, 100, 140), "the teeth between the lips were left as they were");
        // The fake engine darkens the face by 40: the teeth's middle keeps
        // most of it up to their top.
        for (int x = 96; x <= 104; x += 4)
            for (int y = 121; y <= 125; y += 2)
                QVERIFY2(
                    photo.changeAt(before, x, y) >= 20,
                    qPrintable(QStringLiteral("a tooth above the kit's upper lip at %1,%2").arg(x).arg(y)));
        for (int y = 118; y <= 126; ++y)
            for (int x = 80; x < 120; ++x) {
                const int step = std::abs(photo.changeAt(before, x + 1, y) - photo.changeAt(before, x, y));
                QVERIFY2(step <= 10,
                         qPrintable(QStringLiteral("a step of %1 between columns %2 and %3 at y %4")
                                        .arg(step)
                                        .arg(x)
                                        .arg(x + 1)
                                        .arg(y)));
            }
        for (const QPoint &off : {QPoint(100, 113), QPoint(90, 111), QPoint(100, 104), QPoint(84, 122),
                                  QPoint(116, 122), QPoint(60, 135), QPoint(140, 135)})
            QVERIFY2(photo.sameAt(before, off.x(), off.y()),
                     qPrintable(QStringLiteral("off the teeth at %1,%2").arg(off.x()).arg(off.y())));
    }

    void teethWhiteningReachesTheSideTeethInTheMouthsShade_data()
    {
        QTest::addColumn<QVector<int>>("colours"); // lips, lit teeth, shaded teeth, real lip: R, G, B each
        QTest::addColumn<int>("shadedRight");
        QTest::newRow("shaded teeth less red than the lips")
            << QVector<int>{kSoftLips.r, kSoftLips.g, kSoftLips.b, 158, 150, 140, 135, 128, 120, 135, 100, 88}
            << 126;
        // Blurred into one colour, the teeth read nearly as red as the lips,
        // the shaded ones a little redder than the lit front (out to x 127:
        // whole pairs of columns, the colour being read at half the size).
        QTest::newRow("teeth nearly as red as the lips")
            << QVector<int>{155, 110, 97, 190, 150, 138, 165, 125, 115, 140, 95, 85} << 127;
    }

    // On a small, soft mouth the side teeth lie in the mouth's shade, no
    // lighter than the lips' typical light by a tenth, out past the kit's
    // lip points next to the corners, under a real lip darker than the lips:
    // teeth whitening keeps them up to that lip as it does the lit middle
    // ones (they were cut off at the kit's line, dull beside the whitened
    // middle; where the teeth read nearly as red as the lips, the row's
    // ends were left dull beside its whitened front), and still leaves the
    // real lip and the mouth's corners alone.
    void teethWhiteningReachesTheSideTeethInTheMouthsShade()
    {
        QFETCH(QVector<int>, colours);
        QFETCH(int, shadedRight);
        auto colour = [&](int k) { return Rgb{colours[3 * k], colours[3 * k + 1], colours[3 * k + 2]}; };
        const Rgb lips = colour(0), litTeeth = colour(1), shadedTeeth = colour(2), realLipColour = colour(3);
        // The kit's lip points next to the corners lie at x 78 and 122 on
        // y 130, the corners at (70, 140) and (130, 140). Lit teeth from
        // y 118 down between x 88 and 112, shaded ones down from y 122 out
        // to x 74 and `shadedRight`, the real lip above both.
        Photo photo(200, 200);
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 200; ++x) {
                const bool lit = x >= 88 && x <= 112 && y >= 118 && y <= 138;
                const bool shaded = x >= 74 && x <= shadedRight && y >= 122 && y <= 138;
                const bool realLip = x >= 66 && x <= 134 && y >= 110 && y < 135;
                photo.set(x, y,
                          lit             ? litTeeth
                          : shaded        ? shadedTeeth
                          : realLip       ? realLipColour
                          : inMouth(x, y) ? lips
                                          : kSkin);
            }
        std::vector<uint8_t> before;
        QVERIFY(whitenTeeth(photo, before));
        // The fake engine darkens the face by 40: the shaded teeth above the
        // kit's line beside its points next to the corners keep most of it.
        for (int x : {79, 82, 118, 121})
            for (int y = 126; y <= 128; ++y)
                QVERIFY2(
                    photo.changeAt(before, x, y) >= 20,
                    qPrintable(QStringLiteral("a shaded tooth above the kit's upper lip at %1,%2 moved by %3")
                                   .arg(x)
                                   .arg(y)
                                   .arg(photo.changeAt(before, x, y))));
        for (const QPoint &off : {QPoint(76, 114), QPoint(124, 114), QPoint(100, 112), QPoint(64, 140),
                                  QPoint(136, 140), QPoint(100, 104)})
            QVERIFY2(photo.sameAt(before, off.x(), off.y()),
                     qPrintable(QStringLiteral("off the teeth at %1,%2").arg(off.x()).arg(off.y())));
    }

    // On a small, soft mouth the kit lays its outer upper lip low toward the
    // corners, under the shaded end teeth, in the mouth's dark inside below
    // them: teeth whitening reaches those teeth as it does the middle ones
    // (judged at the kit's line, which holds no tooth there, they were cut
    // off, dull beside the whitened middle), and still leaves the real lip
    // over them, the skin and the mouth's corners alone.
    void teethWhiteningReachesEndTeethAboveTheKitsLowLine()
    {
        // The kit's outer upper lip from the corner (70, 140) through
        // (78, 130) and (88, 126), and mirrored on the right. The end teeth
        // lie 3 to 7 pixels above that line, the mouth's dark inside below
        // them, the real lip above; the lit middle teeth lie across it.
        const std::vector<BFBPoint> kit = faceSlots(0, 0);
        auto lineAt = [&](int x) {
            const int m = x <= 100 ? x : 200 - x; // the mouth is mirrored about x 100
            for (int k = 32; k < 35; ++k) {
                const BFBPoint a = kit[size_t(k)], c = kit[size_t(k + 1)];
                if (m >= a.x && m <= c.x)
                    return a.y + double(c.y - a.y) * (m - a.x) / double(c.x - a.x);
            }
            return 127.0;
        };
        constexpr Rgb kLitTeeth{158, 150, 140}, kShadedTeeth{135, 128, 120}, kRealLip{135, 100, 88},
            kInside{60, 40, 42};
        Photo photo(200, 200);
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 200; ++x) {
                const double line = lineAt(x);
                const bool end = (x >= 74 && x < 88) || (x > 112 && x <= 126);
                const bool lit = x >= 88 && x <= 112 && y >= 118 && y <= 138;
                const bool shaded = end && y >= line - 7 && y < line - 3;
                const bool inside = end && y >= line - 3 && y <= 145;
                const bool realLip = x >= 66 && x <= 134 && y >= 110 && y < 135;
                photo.set(x, y,
                          lit             ? kLitTeeth
                          : shaded        ? kShadedTeeth
                          : inside        ? kInside
                          : realLip       ? kRealLip
                          : inMouth(x, y) ? kSoftLips
                                          : kSkin);
            }
        std::vector<uint8_t> before;
        QVERIFY(whitenTeeth(photo, before));
        // The fake engine darkens the face by 40: the end teeth keep most of
        // it, as the middle ones do.
        QVERIFY2(photo.changeAt(before, 100, 122) >= 20, "the middle teeth were left as they were");
        for (int x : {80, 84, 116, 120})
            for (int up = 4; up <= 5; ++up) {
                const int y = int(std::ceil(lineAt(x))) - up;
                QVERIFY2(photo.changeAt(before, x, y) >= 20,
                         qPrintable(QStringLiteral("an end tooth above the kit's line at %1,%2 moved by %3")
                                        .arg(x)
                                        .arg(y)
                                        .arg(photo.changeAt(before, x, y))));
            }
        for (const QPoint &off : {QPoint(82, 112), QPoint(118, 112), QPoint(100, 112), QPoint(100, 104),
                                  QPoint(64, 140), QPoint(136, 140)})
            QVERIFY2(photo.sameAt(before, off.x(), off.y()),
                     qPrintable(QStringLiteral("off the teeth at %1,%2").arg(off.x()).arg(off.y())));
    }

    // The lash line under the eye lies below the lower lid, and on a soft
    // photo keeps off it by the width of the photo's edges: the eyes' zone
    // keeps the engine's whole change there (the same as on the upper lid)
    // down to a third of the eye's width under the lid, not a line faded
    // where the zone's soft edge began at the lid, and still ends above the
    // cheek.
    void eyeMakeupKeepsItsLineUnderTheLowerLid()
    {
        Photo photo(200, 200);
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 200; ++x)
                photo.set(x, y, kSkin);
        FaceEngineState state;
        QVERIFY(analyseWithSlots(photo, state));

        const std::vector<uint8_t> before = photo.bytes;
        VEKParams params = noFeature();
        params.bMascara = true;
        params.iMascara = 100;
        retouch(photo, params, state);
        // faceSlots(0, 0): the eyes 20 pixels wide, their lower lids at y = 83.
        const uint8_t *lid = photo.px(75, 72);
        QVERIFY2(!photo.sameAt(before, 75, 72), "the upper lid got no make-up");
        for (int eye : {75, 125})
            for (int y = 84; y <= 83 + 20 / 3; ++y)
                for (int x = eye - 5; x <= eye + 5; ++x)
                    QVERIFY2(std::memcmp(photo.px(x, y), lid, 3) == 0,
                             qPrintable(QStringLiteral("under the lid at %1,%2").arg(x).arg(y)));
        for (int x : {75, 125})
            QVERIFY2(photo.sameAt(before, x, 112), qPrintable(QStringLiteral("the cheek at %1,112").arg(x)));
    }

    void landmarksFollowTheFaceIntoItsRegion()
    {
        // Analysed at 100 x 50, retouched at 200 x 100 on the face's region: every
        // landmark the engine reads (the jaw, brows and nose too, not only the
        // eyes and mouth of the editable copy) is scaled and moved with the box;
        // how unsure the kit was of the eyes, a share of their width, is not.
        SFBFaceRecord box{};
        box.x = 30;
        box.y = 10;
        box.width = box.height = 30;
        FakeFaceEngine::script().detected = {box};
        FakeFaceEngine::script().landmarks = SFB_LANDMARK_COUNT;
        Photo analysed(100, 50);
        FaceEngineState state;
        state.create = FakeFaceEngine::create;
        state.faceRetouchingEnabled = true;
        QVERIFY(FaceRetouching::runFaceAnalysis(analysed.view, true, state));
        std::vector<BFBPoint> points(60);
        for (size_t k = 0; k < points.size(); ++k)
            points[k] = {int32_t(31 + k % 28), int32_t(12 + k / 3)};
        placeSlots(state.faces[0], points);
        state.faces[0].analysis[SFB_EYE_SPREAD_ENTRY] = {150, 40};
        const std::vector<FaceRegion> regions = FaceRetouching::faceRegions(state, 200, 100);
        QCOMPARE(int(regions.size()), 1);
        const QRect &a = regions[0].area;
        Photo region(a.width(), a.height());
        VEKParams params = noFeature();
        params.fbTeethOn = true;
        QVERIFY(FaceRetouching::retouchFaceRegion(params, region.view, regions[0], true, state));
        const auto &applies = FakeFaceEngine::log().applies;
        QVERIFY(!applies.empty());
        for (const FakeFaceEngine::ApplyCall &call : applies) {
            QCOMPARE(int(call.analyses.size()), 1);
            QVERIFY(call.analyses[0].size() >= points.size());
            for (size_t k = 0; k < points.size(); ++k) {
                const QPoint expected(2 * points[k].x - a.x(), 2 * points[k].y - a.y());
                QCOMPARE(QPoint(call.analyses[0][k].x, call.analyses[0][k].y), expected);
            }
            const BFBPoint spread = call.analyses[0][SFB_EYE_SPREAD_ENTRY];
            QCOMPARE(QPoint(spread.x, spread.y), QPoint(150, 40));
        }
        // The face list itself keeps the analysed image's coordinates.
        QCOMPARE(state.faces[0].analysis[0].x, points[0].x);
        QCOMPARE(state.faces[0].analysis[59].y, points[59].y);
    }

    void allSkinLeavesWhatIsNotSkinAlone_data()
    {
        QTest::addColumn<bool>("beige");
        QTest::addColumn<bool>("shaded");
        QTest::newRow("blue wall, even skin") << false << false;
        // Skin in light and shade spreads its chroma toward grey: a beige wall
        // lies within that spread, but far nearer grey than any skin.
        QTest::newRow("beige wall, shaded skin") << true << true;
    }
    void allSkinLeavesWhatIsNotSkinAlone()
    {
        QFETCH(bool, beige);
        QFETCH(bool, shaded);
        // A face and a bare arm on the left, a wall and a sofa's fabric on the
        // right; shaded skin in stripes four pixels wide, saturated and paler.
        const Rgb wall = beige ? kBeigeWall : kWall;
        Photo photo(320, 200);
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x) {
                const Rgb skin = !shaded ? kSkin : (x / 4) % 2 ? kShadedSkin[0] : kShadedSkin[1];
                photo.set(x, y,
                          x < 200 || (y >= 150 && x < 300 && x >= 230) ? skin
                          : y < 100                                    ? wall
                                                                       : kFabric);
            }
        FaceEngineState state;
        QVERIFY(analyseForAllSkin(photo, state));

        const std::vector<uint8_t> before = photo.bytes;
        VEKParams params = noFeature();
        params.fbSmoothOn = true;
        params.fbSmooth = 50;
        params.fbSmoothMode = 1; // Full Body
        QVERIFY(FaceConfiguration::allSkin(params));
        retouch(photo, params, state);
        // The engine changed every pixel: skin keeps the change, the rest not.
        QVERIFY2(!photo.sameAt(before, 260, 180), "the arm was not smoothed");
        QVERIFY2(!photo.sameAt(before, 60, 100), "the face was not smoothed");
        for (int y = 4; y < 200; y += 6)
            for (int x = 215; x < 320; x += 5) {
                const bool nearSkin = y >= 135 && x >= 215 && x < 315;
                if (!nearSkin)
                    QVERIFY2(photo.sameAt(before, x, y),
                             qPrintable(QStringLiteral("not skin, changed at %1,%2").arg(x).arg(y)));
            }
    }

    void allSkinFollowsTheEditedEyesAndMouth()
    {
        // The eyes and mouth moved in the editable copy: the skin gate (learnt
        // from the cheeks, which the eyes and mouth bound) and the face's mask
        // are drawn beside the engine's passes, from the points as the engine
        // reads them, so the result is that of a face analysed with them.
        auto run = [](bool analysedEdited, bool edited) {
            FakeFaceEngine::reset();
            Photo photo(320, 200);
            // Skin whose colour drifts down the photo, so cheeks elsewhere learn another skin.
            for (int y = 0; y < 200; ++y)
                for (int x = 0; x < 320; ++x)
                    photo.set(x, y, x < 240 ? Rgb{200, 170 - y / 3, 150 - y / 2} : kWall);
            FaceEngineState state;
            if (!analyseForAllSkin(photo, state))
                return std::vector<uint8_t>();
            std::vector<BFBPoint> moved = faceSlots(0, 0);
            for (int k : {12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23,
                          32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43})
                moved[size_t(k)].y += 22;
            if (analysedEdited)
                placeSlots(state.faces[0], moved);
            for (size_t k = 0; edited && k < moved.size(); ++k)
                state.faces[0].landmarks[k] = moved[k];
            VEKParams params = noFeature();
            params.fbSmoothOn = params.fbSkinToningOn = true;
            params.fbSmoothMode = params.fbSkinToningMode = 1; // Full Body
            retouch(photo, params, state);
            return photo.bytes;
        };
        const std::vector<uint8_t> edited = run(false, true), analysed = run(true, true),
                                   plain = run(false, false);
        QVERIFY(!edited.empty() && !analysed.empty());
        QVERIFY2(plain != analysed, "the moved points change nothing: the comparison would prove nothing");
        QVERIFY(edited == analysed);
    }

    void threadsChangeNoPixel()
    {
        // The same retouching with its bands on the threads and with every band
        // on the caller's thread gives the same pixels: no band of the
        // conversions, copies, confinement, texture sums and skin gate reads
        // what another band writes.
        auto run = [](bool oneThread) {
            FakeFaceEngine::reset();
            Photo photo(360, 640);
            for (int y = 0; y < 640; ++y)
                for (int x = 0; x < 360; ++x) {
                    const int grain = int((x * 7 + y * 13) % 11) - 5;
                    const Rgb &c = y > 400 && x > 200 ? kWall : inMouth(x, y) ? kLips : kSkin;
                    photo.set(x, y, {c.r + grain, c.g + grain, c.b + grain});
                }
            FaceEngineState state;
            if (!analyseForAllSkin(photo, state))
                return std::vector<uint8_t>();
            VEKParams params = noFeature();
            params.fbSmoothOn = true;
            params.fbSmooth = 100;
            params.fbSmoothMode = 1; // Full Body
            params.bLipstick = params.bEyeliner = true;
            std::unique_ptr<lumetta::px::RefuseThreadStarts> alone;
            if (oneThread)
                alone = std::make_unique<lumetta::px::RefuseThreadStarts>();
            retouch(photo, params, state);
            return photo.bytes;
        };
        const std::vector<uint8_t> split = run(false), alone = run(true);
        QVERIFY(!split.empty());
        QVERIFY(split == alone);
    }
};

QTEST_GUILESS_MAIN(TestFaceConfinement)
#include "tst_faceconfinement.moc"
