// Recommended settings per face: the core's defaults (class levels, the
// face-shape forest, eye openness, skin texture, the analysis mask) and the
// engine's entry point that takes edited points back, classifies faces never
// analysed and converts the records; with the data behind them (the eye
// enlargement curves and the forest's form).

#include <QtTest>

#include <array>
#include <cmath>
#include <cstring>
#include <set>
#include <vector>

#include "countingallocator.h"
#include "faceengine/analysis/bfblandmarkgeometry.h"
#include "faceengine/core/bfbcore.h"
#include "faceengine/core/sfbengineops.h"
#include "faceengine/image/bfbimage.h"
#include "faceengine/pipeline/bfbdefaultparams.h"
#include "faceengine/util/bfbdefaultstables.h"
#include "faceplanes.h"
#include "faceshape.h"
#include "scriptedkit.h"
#include "syntheticface.h"

namespace
{

// An engine over a counting allocator and a flat grey photo; per-face analysis
// entries placed by the test are taken back before the engine goes.
struct Bench {
    CountingAllocator alloc;
    SFBEngine *engine = nullptr;
    EnginePlanes img;
    // The core borrows a pointer into this vector once analysed() has run, so the vector has to
    // live as long as the engine uses it.
    std::vector<BFBFaceData> data;
    // Three bytes of 128 per pixel give a flat grey photo without texture, which puts the
    // smoothing measure at its lowest level.
    Bench(int w = 1000, int h = 1000, SFBPixelFormat format = SFB_FORMAT_YCBCR420_PLANAR)
        : img(std::vector<uint8_t>(size_t(w) * size_t(h) * 3, 128), w, h, format)
    {
        SFB_CreateWithAllocator(alloc.get(), &engine);
    }
    Bench(const SyntheticPortrait &p, SFBPixelFormat format = SFB_FORMAT_YCBCR420_PLANAR)
        : img(p.rgb(), p.width(), p.height(), format)
    {
        SFB_CreateWithAllocator(alloc.get(), &engine);
    }
    ~Bench()
    {
        // Entries placed by the test are its own; those an analysis made go with the engine.
        if (!data.empty() && engine->core->faceData == data.data()) {
            // Memory of a std::vector must not reach the engine's own clean-up. If a real analysis
            // has replaced the entries, the pointers differ and the engine keeps what it made.
            engine->core->faceData = nullptr;
            engine->core->faceDataCount = 0;
        }
        SFB_Destroy(engine);
    }
    BFBCore *core() { return engine->core; }
    // As if an analysis had run and found these features for the face.
    void analysed(int32_t id, uint32_t features)
    {
        // Defaults for a face look at these features under its id, so the id has to be that of the
        // face handed in later.
        BFBFaceData d{};
        d.faceId = id;
        d.preparedFeatures = features;
        data.push_back(d);
        // Pointer and count are set again after each addition, because a growing vector may move
        // its entries.
        core()->faceData = data.data();
        core()->faceDataCount = int32_t(data.size());
        // The usage bit goes with the entries: it tells the core that an analysis has taken place.
        core()->usageBits |= BFB_USAGE_ANALYSE;
    }
    // Runs the defaults for a single face. The record starts zeroed, so levels read 0 if the call
    // refuses before filling it, and callers who care about the code pass a result pointer.
    BFBParams defaults(BFBFace face, SFBResult *result = nullptr)
    {
        BFBParams p{};
        const SFBResult r = BFB_DefaultParams(core(), img.image(), &face, 1, &p);
        if (result)
            *result = r;
        return p;
    }
};

// A face laid out by faceshape.h: eye distance e pixels, eyes' midpoint at
// (cx, cy), turned by roll degrees (clockwise), its box the points' bounds
// grown by a tenth, the class pair after the 250 landmark entries.
struct LaidFace {
    std::vector<BFBPoint> block = std::vector<BFBPoint>(251, BFBPoint{0, 0});
    SFBFaceRecord record{};

    // Turns the layout first, then scales and places it, then derives box and eyes from the placed
    // points. The record points into this object's block, so the object must outlive its use, and
    // a copy would still point at the first one's block.
    LaidFace(const faceshape::Shape &s, int32_t cls, double e = 100, double cx = 500, double cy = 400,
             double roll = 0)
    {
        const double a = roll * M_PI / 180, c = std::cos(a), sn = std::sin(a);
        faceshape::Layout l = faceshape::layFace(s);
        for (faceshape::Point &p : l)
            p = {p.x * c - p.y * sn, p.x * sn + p.y * c};
        const auto pts = faceshape::placeFace<BFBPoint>(l, e, cx, cy);
        // Starting from the opposite extremes lets the first point set all four bounds.
        int32_t x0 = INT32_MAX, y0 = INT32_MAX, x1 = INT32_MIN, y1 = INT32_MIN;
        for (int i = 0; i < 62; ++i) {
            block[size_t(i)] = pts[size_t(i)];
            x0 = std::min(x0, pts[size_t(i)].x);
            y0 = std::min(y0, pts[size_t(i)].y);
            x1 = std::max(x1, pts[size_t(i)].x);
            y1 = std::max(y1, pts[size_t(i)].y);
        }
        // The class is the pair's second number, in the entry right after the landmarks.
        block[250] = {0, cls};
        // The margin is added on both sides, so a span of 200 becomes a box of 240 starting 20
        // earlier.
        const int32_t gx = (x1 - x0) / 10, gy = (y1 - y0) / 10;
        record.id = 1;
        record.x = x0 - gx;
        record.y = y0 - gy;
        record.width = x1 - x0 + 2 * gx;
        record.height = y1 - y0 + 2 * gy;
        record.angle = int32_t(roll);
        // Each eye centre is half the distance from the midpoint along the turned eye line. With e
        // = 100 around (500, 400) they lie at x 450 and 550 when upright, and at y 350 and 450
        // when turned by 90 degrees.
        record.leftEyeX = int32_t(std::lround(cx - 0.5 * e * c));
        record.leftEyeY = int32_t(std::lround(cy - 0.5 * e * sn));
        record.rightEyeX = int32_t(std::lround(cx + 0.5 * e * c));
        record.rightEyeY = int32_t(std::lround(cy + 0.5 * e * sn));
        record.analysis = block.data();
        record.landmarkCount = 250;
    }
    // The photo's size must be the one the face is later used with; the default fits the default
    // Bench.
    BFBFace face(int w = 1000, int h = 1000) const
    {
        BFBFace f{};
        BFB_FaceFromRecord(&record, w, h, &f);
        return f;
    }
};

faceshape::Shape withJaw(double jaw)
{
    faceshape::Shape s;
    s.jawAtMouth = jaw;
    s.cheeks = std::max(s.cheeks, jaw);
    s.temples = std::max(s.temples, jaw);
    return s;
}

// Changes the opening alone; the eye width stays, so the measured openness grows in proportion.
faceshape::Shape withEyes(double opening)
{
    faceshape::Shape s;
    s.eyeOpening = opening;
    return s;
}

// A face record without landmarks, of the given class (its pair in entry 0 of
// a block that holds nothing else), box and eyes inside a 1000 x 1000 photo.
struct BareFace {
    std::vector<BFBPoint> block = std::vector<BFBPoint>(251, BFBPoint{0, 0});
    BFBFace face{};
    explicit BareFace(int32_t cls, BFBRect box = {400, 300, 240, 280})
    {
        // The class pair follows the landmarks, and with a landmark count of 0 that is entry 0.
        block[0] = {0, cls};
        SFBFaceRecord r{};
        r.id = 1;
        r.x = box.x;
        r.y = box.y;
        r.width = box.width;
        r.height = box.height;
        // Multiplying before dividing keeps the integer result exact: for the default box the eyes
        // lie at x 472 and 568 and at y 412.
        r.leftEyeX = box.x + box.width * 3 / 10;
        r.rightEyeX = box.x + box.width * 7 / 10;
        r.leftEyeY = r.rightEyeY = box.y + box.height * 2 / 5;
        r.analysis = block.data();
        r.landmarkCount = 0;
        BFB_FaceFromRecord(&r, 1000, 1000, &face);
    }
};

// A face record as a detector reports it, never analysed: box, eyes a third down.
SFBFaceRecord plainFace(int32_t id, int32_t x, int32_t y, int32_t side)
{
    // Landmarks, analysis block and landmark count stay zero, which is what marks the record as
    // never analysed. For side 200 at (200, 100) the eyes are at (250, 166) and (350, 166) and the
    // mouth at (300, 250).
    SFBFaceRecord f{};
    f.id = id;
    f.x = x;
    f.y = y;
    f.width = f.height = side;
    f.leftEyeX = x + side / 4;
    f.rightEyeX = x + 3 * side / 4;
    f.leftEyeY = f.rightEyeY = y + side / 3;
    f.mouthX = x + side / 2;
    f.mouthY = y + 3 * side / 4;
    return f;
}

// A bell with its top at 512 and a different width on each side. At 1024 the amplitude 100 has
// sunk to 100 exp(-512² / (2 · 229²)) = 8.2, where the table holds 8.
double bell(double amplitude, double below, int j)
{
    const double s = j < 512 ? below : 229.0, d = j - 512.0;
    return amplitude * std::exp(-d * d / (2 * s * s));
}

// The texture measure's level of the face as the defaults see it.
int32_t textureLevel(Bench &b, const BFBFace &f)
{
    // A failed measurement comes back as -1, which fails the comparisons it is used in.
    int32_t level = -1;
    return BFB_SkinTextureLevel(b.core(), b.img.image(), &f, &level) == SFB_OK ? level : -1;
}

} // namespace

class TestFaceRecommend : public QObject
{
    Q_OBJECT

  private slots:
    void enlargeCurvesMeetTheirRows();
    void forestHasItsForm();
    void faceShapeDecidesTheSlimming_data();
    void faceShapeDecidesTheSlimming();
    void eyeOpennessSetsTheEnlargement_data();
    void eyeOpennessSetsTheEnlargement();
    void poresAskForMoreSmoothing();
    void textureLevelTable_data();
    void textureLevelTable();
    void facesWithoutLandmarksByClass_data();
    void facesWithoutLandmarksByClass();
    void theAnalysisMaskSwitchesFeaturesOff_data();
    void theAnalysisMaskSwitchesFeaturesOff();
    void eyeBoxesOf15And16();
    void closeEyesSkipTheFaceShape();
    void theLastFaceGivesTheResult();
    void refusedArguments();
    void clearRectOnlyTouchesGreyImages();
    void recommendedConfigurationEdges();
    void editedPointsAreUsed();
    void aFaceNeverAnalysedIsClassified();
    void configurationIsTheInverseOfTheApply();
    void everyAllocationFailureIsReported();
};

void TestFaceRecommend::enlargeCurvesMeetTheirRows()
{
    // Fixed positions with their exact table values, which catch a shift that the looser
    // comparison with the formula would let through.
    const int rows[11] = {0, 128, 256, 384, 448, 512, 576, 640, 768, 896, 1024};
    const int one[11] = {0, 0, 8, 54, 86, 100, 96, 86, 54, 25, 8};
    const int two[11] = {1, 9, 43, 110, 139, 150, 144, 128, 80, 37, 12};
    for (int k = 0; k < 11; ++k) {
        QCOMPARE(int(BFB_EnlargeCurve1[rows[k]]), one[k]);
        QCOMPARE(int(BFB_EnlargeCurve2[rows[k]]), two[k]);
    }
    // Both tables have 1025 entries, since openness 1024 itself is a valid index.
    for (int j = 0; j <= 1024; ++j) {
        QVERIFY2(std::fabs(BFB_EnlargeCurve1[j] - bell(100, 114.6, j)) <= 1.0,
                 qPrintable(QString::number(j)));
        QVERIFY2(std::fabs(BFB_EnlargeCurve2[j] - bell(150, 161.8, j)) <= 1.0,
                 qPrintable(QString::number(j)));
        // The top is flat because the bell is rounded to whole numbers: at 534 it is 99.54 and
        // becomes 100, at 535 it is 99.497 and becomes 99. The second curve's narrower range up to
        // 530 follows the same way from its amplitude 150.
        QCOMPARE(BFB_EnlargeCurve1[j] == 100, j >= 501 && j <= 534);
        QCOMPARE(BFB_EnlargeCurve2[j] == 150, j >= 499 && j <= 530);
        if (j < 140)
            QCOMPARE(int(BFB_EnlargeCurve1[j]), 0);
        // Bell-shaped: rising to the top, falling after it.
        if (j > 0 && j <= 512) {
            // The slopes are checked up to 512 and again from 535; between them the flat top and
            // the tolerance above have to do.
            QVERIFY(BFB_EnlargeCurve1[j] >= BFB_EnlargeCurve1[j - 1]);
            QVERIFY(BFB_EnlargeCurve2[j] >= BFB_EnlargeCurve2[j - 1]);
        } else if (j > 534) {
            QVERIFY(BFB_EnlargeCurve1[j] <= BFB_EnlargeCurve1[j - 1]);
            QVERIFY(BFB_EnlargeCurve2[j] <= BFB_EnlargeCurve2[j - 1]);
        }
    }
}

void TestFaceRecommend::forestHasItsForm()
{
    // Each pair is a landmark and an axis, 0 for x and 1 for y. The order matters, because the
    // tree nodes name a coordinate by its place in this list. Point 47 is the one that appears
    // with both axes.
    const std::array<std::array<int, 2>, 24> features = {
        {{48, 0}, {49, 0}, {50, 0}, {47, 0}, {51, 0}, {52, 0}, {9, 0},  {19, 0},
         {24, 0}, {6, 0},  {18, 0}, {7, 0},  {58, 0}, {27, 0}, {59, 0}, {20, 0},
         {11, 0}, {47, 1}, {23, 0}, {8, 0},  {2, 0},  {10, 0}, {25, 0}, {4, 0}}};
    for (int k = 0; k < 24; ++k) {
        QCOMPARE(int(BFB_FaceShapeFeatureIndex[k].point), features[size_t(k)][0]);
        QCOMPARE(int(BFB_FaceShapeFeatureIndex[k].axis), features[size_t(k)][1]);
    }
    uint32_t total = 0;
    std::set<int> used;
    for (const BFBForestTree &tree : BFB_FaceShapeForest) {
        QVERIFY(tree.count >= 265 && tree.count <= 275);
        total += tree.count;
        // Every node reached exactly once from the root: a tree, not a graph.
        std::vector<int> reached(tree.count, 0);
        // An explicit stack of node numbers, starting at the root, node 0.
        std::vector<int32_t> todo = {0};
        int leaves = 0;
        while (!todo.empty()) {
            const int32_t i = todo.back();
            todo.pop_back();
            // Checked before the number is used as an index, so a bad child link fails the test
            // without reading outside the tree.
            QVERIFY(i >= 0 && uint32_t(i) < tree.count);
            // A second visit makes the counter 2 and ends the test at once, which also keeps a
            // loop among the nodes from running for ever.
            QCOMPARE(++reached[size_t(i)], 1);
            const BFBTreeNode &n = tree.nodes[i];
            QCOMPARE(n.index, i);
            if (n.left == -1 && n.right == -1) {
                // A leaf has no child on either side and carries the tree's vote, from 0 to 4096.
                QVERIFY(n.value >= 0 && n.value <= 4096);
                ++leaves;
                continue;
            }
            // A node with just one child is not allowed, since the leaf count below relies on each
            // inner node having two.
            QVERIFY(n.left != -1 && n.right != -1);
            QVERIFY(n.feature >= 0 && n.feature < 24);
            used.insert(n.feature);
            todo.push_back(n.left);
            todo.push_back(n.right);
        }
        // Visiting no node twice is not enough: one that the root cannot reach would still be 0
        // here.
        QVERIFY(std::all_of(reached.begin(), reached.end(), [](int r) { return r == 1; }));
        // A tree whose inner nodes all have two children has one leaf more than inner nodes, so
        // 136 leaves mean 271 nodes.
        QCOMPARE(uint32_t(2 * leaves - 1), tree.count);
    }
    // With 265 to 275 nodes per tree this total fits 20 trees and no other number.
    QCOMPARE(total, 5428u);
    // The forest looks at more than one coordinate.
    QVERIFY(used.size() >= 8);
}

// A jaw of 1.8 keeps the class's own level, 35 or 25, while 2.5 raises both to 68. The small and
// turned rows check that size and rotation do not sway the vote.
void TestFaceRecommend::faceShapeDecidesTheSlimming_data()
{
    QTest::addColumn<double>("jaw");
    QTest::addColumn<int>("cls");
    QTest::addColumn<double>("eyes");
    QTest::addColumn<double>("roll");
    QTest::addColumn<int>("slimming");
    QTest::newRow("narrow, class 1") << 1.8 << 1 << 100.0 << 0.0 << 35;
    QTest::newRow("narrow, class 2") << 1.8 << 2 << 100.0 << 0.0 << 25;
    QTest::newRow("wide, class 1") << 2.5 << 1 << 100.0 << 0.0 << 68;
    QTest::newRow("wide, class 2") << 2.5 << 2 << 100.0 << 0.0 << 68;
    QTest::newRow("wide, class 2, small") << 2.5 << 2 << 40.0 << 0.0 << 68;
    QTest::newRow("wide, class 2, turned 30 degrees") << 2.5 << 2 << 140.0 << 30.0 << 68;
    QTest::newRow("narrow, class 1, turned -90 degrees") << 1.8 << 1 << 140.0 << -90.0 << 35;
    // Only men and women get the stronger slimming.
    QTest::newRow("wide, class 4") << 2.5 << 4 << 100.0 << 0.0 << 0;
    QTest::newRow("wide, class 0") << 2.5 << 0 << 100.0 << 0.0 << 0;
}

void TestFaceRecommend::faceShapeDecidesTheSlimming()
{
    QFETCH(double, jaw);
    QFETCH(int, cls);
    QFETCH(double, eyes);
    QFETCH(double, roll);
    QFETCH(int, slimming);
    Bench b;
    LaidFace laid(withJaw(jaw), cls, eyes, 500, 400, roll);
    const BFBFace f = laid.face();
    // The complete way through the defaults comes first; the steps below repeat its measuring part
    // to look at the votes behind the level.
    QCOMPARE(int(b.defaults(f).faceSlimming.level), slimming);

    // The votes themselves: far apart on either side of the threshold.
    BFBPoint P[62];
    QCOMPARE(BFB_UprightLandmarksInto(f.rect.width, &f, P), SFB_OK);
    // The votes are taken relative to the eye distance in pixels, which for a laid face is the
    // distance it was drawn with.
    const int32_t d = int32_t(std::lround(eyes));
    const int32_t sum = BFB_FaceShapeSum(P, d);
    qInfo("sum of votes %d", sum);
    // The drawn faces must be clear cases: a narrow one stays under half the threshold, so a small
    // change in the landmarks cannot tip the expected level.
    if (jaw > faceshape::kWideJaw)
        QVERIFY(sum > BFB_FACE_SHAPE_THRESHOLD);
    else
        QVERIFY(sum < BFB_FACE_SHAPE_THRESHOLD / 2);
}

// Openings are fractions of the eye distance. With an eye width of 0.6, openings of 0.08, 0.12,
// 0.15 and 0.2 come to an openness of about 273, 410, 512 and 683, which covers both slopes and
// the top of the curves.
void TestFaceRecommend::eyeOpennessSetsTheEnlargement_data()
{
    QTest::addColumn<double>("opening");
    QTest::addColumn<double>("roll");
    QTest::addColumn<double>("eyes");
    QTest::newRow("half shut") << 0.08 << 0.0 << 150.0;
    QTest::newRow("open") << 0.12 << 0.0 << 150.0;
    QTest::newRow("wide open") << 0.2 << 0.0 << 150.0;
    QTest::newRow("open, turned 20 degrees") << 0.15 << 20.0 << 280.0;
    QTest::newRow("half shut, lying on the side") << 0.08 << 90.0 << 150.0;
}

void TestFaceRecommend::eyeOpennessSetsTheEnlargement()
{
    QFETCH(double, opening);
    QFETCH(double, roll);
    QFETCH(double, eyes);
    const faceshape::Shape s = withEyes(opening);
    // Per eye both lid distances are the opening; over the eye's width.
    const double truth = 2 * opening / s.eyeWidth * 1024;
    for (int cls : {0, 1, 2, 4}) {
        Bench b;
        LaidFace laid(s, cls, eyes, 500, 350, roll);
        const BFBFace f = laid.face();
        BFBPoint P[62];
        QCOMPARE(BFB_UprightLandmarksInto(f.rect.width, &f, P), SFB_OK);
        const int32_t J = BFB_EyeOpenness(P);
        // Points are rounded to whole pixels when the face is placed, so the measured value may be
        // off by up to 2 percent.
        QVERIFY2(std::fabs(J - truth) <= 0.02 * truth,
                 qPrintable(QStringLiteral("J %1, drawn %2").arg(J).arg(truth)));
        // The lookup uses the measured openness, not the drawn one, so rounding in the landmarks
        // cannot fail the level check. At 512 class 1 gets 100 / 2 = 50 and class 2 gets 150 / 2 =
        // 75; the other classes are not enlarged.
        const int expected = cls == 1 ? BFB_EnlargeCurve1[J] / 2 : cls == 2 ? BFB_EnlargeCurve2[J] / 2 : 0;
        QCOMPARE(int(b.defaults(f).eyeEnlargement.level), expected);
    }
}

void TestFaceRecommend::poresAskForMoreSmoothing()
{
    int32_t levels[2] = {0, 0};
    int32_t smoothing[2][3] = {};
    // Two portraits that differ just in skin noise, each tried with three classes.
    for (int strong : {0, 1}) {
        SyntheticPortrait p(640, 600);
        SyntheticFaceOptions o;
        o.skinNoise = strong ? 12 : 2; // 12: pores of 3 to 17 levels after the filters
        p.addFace(o);
        Bench b(p);
        for (int k = 0; k < 3; ++k) {
            // Slot 0 holds class 2, slot 1 class 1 and slot 2 no class, the order in which the
            // results are compared at the end.
            const int32_t cls = k == 0 ? 2 : k == 1 ? 1 : 0;
            std::vector<BFBPoint> block(251, BFBPoint{0, 0});
            block[0] = {0, cls};
            SFBFaceRecord r = p.faces()[0];
            r.analysis = block.data();
            // Taking the landmarks away moves the class pair to entry 0, where it was just
            // written.
            r.landmarkCount = 0;
            BFBFace f{};
            BFB_FaceFromRecord(&r, p.width(), p.height(), &f);
            // Not one of the expected codes, so a result that was never filled in would be
            // noticed.
            SFBResult result = -100;
            smoothing[strong][k] = b.defaults(f, &result).smoothing.level;
            QCOMPARE(result, SFB_OK);
            if (k == 0)
                levels[strong] = textureLevel(b, f);
        }
    }
    qInfo("texture levels: smooth skin %d, pores %d", levels[0], levels[1]);
    QVERIFY(levels[1] > levels[0]);
    // 50 is the lowest level the measure gives, so the nearly smooth skin has reached the floor.
    QCOMPARE(levels[0], 50);
    QVERIFY(levels[1] >= 100);
    // Women take the level, men half of it, faces without a class keep 56.
    for (int strong : {0, 1}) {
        QCOMPARE(smoothing[strong][0], levels[strong]);
        QCOMPARE(smoothing[strong][1], levels[strong] >> 1);
        QCOMPARE(smoothing[strong][2], 56);
    }
}

// The level runs in a straight line from 50 at Z = 50 n to 150 at Z = 200 n and is held at those
// ends. Z = 110 n gives 50 + 60 · 100 / 150 = 90, and Z = 51 n gives 50.67, cut to 50.
void TestFaceRecommend::textureLevelTable_data()
{
    QTest::addColumn<qint64>("n");
    QTest::addColumn<qint64>("Z"); // in units of n
    QTest::addColumn<int>("level");
    // S is chosen so that 150 X is exactly Z: X = Z n / 150, S = X + 0.73 n.
    QTest::newRow("no texture") << qint64(300) << qint64(0) << 50;
    QTest::newRow("Z = 50 n") << qint64(300) << qint64(50) << 50;
    QTest::newRow("Z = 51 n") << qint64(300) << qint64(51) << 50;
    QTest::newRow("Z = 125 n") << qint64(300) << qint64(125) << 100;
    QTest::newRow("Z = 200 n") << qint64(300) << qint64(200) << 150;
    QTest::newRow("Z = 201 n") << qint64(300) << qint64(201) << 150;
    QTest::newRow("Z = 200 n, 200 x 200") << qint64(40000) << qint64(200) << 150;
    QTest::newRow("Z = 110 n, 200 x 200") << qint64(40000) << qint64(110) << 90;
}

void TestFaceRecommend::textureLevelTable()
{
    QFETCH(qint64, n);
    QFETCH(qint64, Z);
    QFETCH(int, level);
    // Rounded up, because a quotient cut short would land just below the wanted step. For n =
    // 40000 and Z = 110 n, 29333.3 becomes 29334; with 73 n / 100 = 29200 that makes S = 58534,
    // and the level is 90 and not 89.
    const qint64 S = (Z * n + 149) / 150 + 73 * n / 100;
    QCOMPARE(BFB_TextureSmoothingLevel(S, n), level);
}

// Landmarks are absent, so neither the face shape nor the eyes can be measured and the class
// levels show as they are. Just the smoothing still depends on the picture.
void TestFaceRecommend::facesWithoutLandmarksByClass_data()
{
    QTest::addColumn<int>("cls");
    QTest::addColumn<int>("smoothingType");
    QTest::addColumn<int>("eyeEnhancement");
    QTest::addColumn<int>("toning");
    QTest::addColumn<int>("slimming");
    QTest::addColumn<int>("blemish");
    QTest::addColumn<int>("teeth");
    QTest::addColumn<int>("smoothing"); // -1: the texture level, -2: half of it
    QTest::newRow("no class") << 0 << 1 << 100 << 0 << 0 << 96 << 0 << 56;
    QTest::newRow("class 1") << 1 << 1 << 150 << 36 << 35 << 96 << 0 << -2;
    QTest::newRow("class 2") << 2 << 3 << 100 << 36 << 25 << 190 << 0 << -1;
    QTest::newRow("class 4") << 4 << 1 << 100 << 0 << 0 << 96 << 50 << -2;
    // A class without rules of its own gets the same values as no class.
    QTest::newRow("unknown class 3") << 3 << 1 << 100 << 0 << 0 << 96 << 0 << 56;
}

// On a core where nothing was analysed, faces without landmarks.
void TestFaceRecommend::facesWithoutLandmarksByClass()
{
    QFETCH(int, cls);
    QFETCH(int, smoothingType);
    QFETCH(int, eyeEnhancement);
    QFETCH(int, toning);
    QFETCH(int, slimming);
    QFETCH(int, blemish);
    QFETCH(int, teeth);
    QFETCH(int, smoothing);
    SyntheticPortrait portrait(640, 600);
    SyntheticFaceOptions o;
    o.skinNoise = 12;
    portrait.addFace(o);
    Bench b(portrait);
    std::vector<BFBPoint> block(251, BFBPoint{0, 0});
    block[0] = {0, cls};
    // A copy of the portrait's record, so that changing its block and landmark count leaves the
    // portrait alone.
    SFBFaceRecord r = portrait.faces()[0];
    r.analysis = block.data();
    r.landmarkCount = 0;
    BFBFace f{};
    BFB_FaceFromRecord(&r, portrait.width(), portrait.height(), &f);
    SFBResult result = -100;
    const BFBParams p = b.defaults(f, &result);
    QCOMPARE(result, SFB_OK);
    QCOMPARE(int(p.smoothing.type), smoothingType);
    QCOMPARE(int(p.eyeEnhancement.level), eyeEnhancement);
    QCOMPARE(int(p.toning.level), toning);
    QCOMPARE(int(p.toning.toningMode), 2);
    QCOMPARE(int(p.toning.type), 1);
    QCOMPARE(int(p.faceSlimming.level), slimming);
    QCOMPARE(int(p.blemishRemoval.level), blemish);
    QCOMPARE(int(p.teethWhitening.level), teeth);
    QCOMPARE(int(p.eyeCircles.level), 120);
    QCOMPARE(int(p.deflash.level), 0);
    // The upright copy cannot be made without landmarks.
    QCOMPARE(int(p.eyeEnlargement.level), 30);
    // Measured apart from the defaults, so the expected smoothing follows the picture and need not
    // be a fixed number.
    const int32_t texture = textureLevel(b, f);
    QVERIFY(texture > 56); // the pores, so the class rules show
    const int expected = smoothing == -1 ? texture : smoothing == -2 ? texture >> 1 : smoothing;
    QCOMPARE(int(p.smoothing.level), expected);
    // The base record around the levels.
    QCOMPARE(p.header.size, 200u);
    // Flag value 2 is part of the defaults, so small faces are kept unless someone clears it.
    QCOMPARE(p.header.flags, 3u);
    QCOMPARE(p.header.mode, 3u);
    // One size per feature, in the order in which BFB_PARAMS_FEATURES lists them. The macro below
    // takes the next entry for each feature, so a change to that list needs the same change here.
    const uint32_t sizes[17] = {16, 20, 8, 8, 8, 8, 8, 12, 8, 8, 16, 12, 8, 12, 8, 8, 8};
    int k = 0;
#define CHECK_SIZE(name, type, offset, bit) QCOMPARE(p.name.size, sizes[k++]);
    BFB_PARAMS_FEATURES(CHECK_SIZE)
#undef CHECK_SIZE
    QCOMPARE(p.smoothing.smoothingMode, 1u);
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(p.toning.rgb), 3), QByteArray("\xfe\x8c\x6b", 3));
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(p.blush.rgb), 3), QByteArray("\xfe\x8c\x6b", 3));
    // Three eyeshadow colours of three bytes each, checked in one go.
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(p.eyeshadow.rgb), 9),
             QByteArray("\xfe\x6b\x8c\xfe\x6b\x8c\xfe\x6b\x8c", 9));
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(p.lipstick.rgb), 3), QByteArray("\xfe\x6b\x8c", 3));
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(p.lipliner.rgb), 3), QByteArray("\xfe\x8c\x6b", 3));
    QCOMPARE(p.catchlight.mode, 1u);
    // These features start at level 0 for each class in the table, so they act only once somebody
    // raises them.
    QCOMPARE(int(p.catchlight.level) + p.blush.level + p.mascara.level + p.eyeshadow.level +
                 p.lipstick.level + p.eyeliner.level + p.lipliner.level + p.lipSharpening.level,
             0);
}

// The masks clear single features: 0x40 is slimming, 0x8001 is smoothing and eye circles together.
// A cleared feature must come out as 0 even where the class or the forest would give it a level.
void TestFaceRecommend::theAnalysisMaskSwitchesFeaturesOff_data()
{
    QTest::addColumn<uint32_t>("mask");
    QTest::addColumn<uint32_t>("flags");
    QTest::addColumn<double>("eyes");
    QTest::addColumn<int>("slimming");
    QTest::addColumn<int>("smoothing"); // 0, or -1 for the class level
    QTest::addColumn<int>("eyeCircles");
    QTest::addColumn<int>("toning");
    // The forest votes 68 for this wide face, but the analysis found no room for slimming.
    QTest::newRow("mask without slimming")
        << (BFB_FEATURE_ALL & ~0x40u) << 3u << 100.0 << 0 << -1 << 120 << 36;
    QTest::newRow("mask with slimming") << BFB_FEATURE_ALL << 3u << 100.0 << 68 << -1 << 120 << 36;
    QTest::newRow("mask without smoothing and circles")
        << (BFB_FEATURE_ALL & ~0x8001u) << 3u << 100.0 << 68 << 0 << 0 << 36;
    // Eyes 20 pixels apart: the face is under 1/16 of the photo's 1000 pixels, its
    // eye boxes under 16 (the eye features go either way).
    QTest::newRow("small face kept") << BFB_FEATURE_ALL << 3u << 20.0 << 0 << -1 << 0 << 36;
    // With flag value 2 clear the face falls under the stricter size limit, and even toning, which
    // needs no eyes, goes to 0.
    QTest::newRow("small face dropped") << BFB_FEATURE_ALL << 1u << 20.0 << 0 << 0 << 0 << 0;
    // Clearing the flag does no harm to a face above a fifth of the longer side, here 200 pixels.
    QTest::newRow("large face, flag clear") << BFB_FEATURE_ALL << 1u << 100.0 << 68 << -1 << 120 << 36;
}

void TestFaceRecommend::theAnalysisMaskSwitchesFeaturesOff()
{
    QFETCH(uint32_t, mask);
    QFETCH(uint32_t, flags);
    QFETCH(double, eyes);
    QFETCH(int, slimming);
    QFETCH(int, smoothing);
    QFETCH(int, eyeCircles);
    QFETCH(int, toning);
    Bench b;
    LaidFace laid(withJaw(2.5), 2, eyes);
    const BFBFace f = laid.face();
    // The mask takes effect through the entry with this face's id; on a core where nothing was
    // analysed there would be no mask to test.
    b.analysed(f.id, mask);
    b.core()->flags = flags;
    const BFBParams p = b.defaults(f);
    QCOMPARE(int(p.faceSlimming.level), slimming);
    QCOMPARE(int(p.eyeCircles.level), eyeCircles);
    // The row's -1 stands for whatever the texture measure gives class 2, and that is never under
    // 50.
    if (smoothing == 0)
        QCOMPARE(int(p.smoothing.level), 0);
    else
        QVERIFY(p.smoothing.level >= 50);
    QCOMPARE(int(p.toning.level), toning);
}

// Eye boxes of 15 pixels (eyes 30 apart) make the eye features drop out; 16 keep them.
void TestFaceRecommend::eyeBoxesOf15And16()
{
    for (int side : {15, 16}) {
        Bench b;
        LaidFace laid(withJaw(2.5), 2, 100);
        BFBFace f = laid.face();
        // The sizes are changed after the conversion, on the core's face, so the landmarks stay
        // those of a large face and just the box test can switch features off.
        f.leftEyeBox.width = f.leftEyeBox.height = side;
        f.rightEyeBox.width = f.rightEyeBox.height = side;
        b.analysed(f.id, BFB_FEATURE_ALL);
        const BFBParams p = b.defaults(f);
        const bool kept = side == 16;
        QCOMPARE(int(p.eyeEnhancement.level), kept ? 100 : 0);
        QCOMPARE(int(p.eyeCircles.level), kept ? 120 : 0);
        // Blemish removal and slimming drop out together with the eye features when the boxes are
        // too small.
        QCOMPARE(int(p.blemishRemoval.level), kept ? 190 : 0);
        QCOMPARE(p.faceSlimming.level != 0, kept);
        QCOMPARE(p.eyeEnlargement.level != 0, kept);
        QCOMPARE(int(p.toning.level), 36);  // not an eye feature
        QCOMPARE(int(p.smoothing.type), 3); // type and levels of the rest stay
    }
}

// Eye centres closer than 8 pixels leave the face shape alone instead of
// overflowing its 2^20 / d arithmetic.
void TestFaceRecommend::closeEyesSkipTheFaceShape()
{
    BFBPoint P[62];
    // Any spread-out points will do, as this part is about the distance argument.
    for (int i = 0; i < 62; ++i)
        P[i] = {i * 40, i * 3};
    // -1 says that no votes were taken. It differs from each real sum, since the votes are not
    // negative.
    QCOMPARE(BFB_FaceShapeSum(P, 7), -1);
    QCOMPARE(BFB_FaceShapeSum(P, 0), -1);
    QVERIFY(BFB_FaceShapeSum(P, 8) >= 0);
    Bench b;
    LaidFace laid(withJaw(2.5), 1, 100);
    BFBFace f = laid.face();
    const BFBRect eye = f.leftEyeBox;
    // Both boxes have the same size, so their centres are as far apart as their corners: 7 pixels.
    // The slimming then stays at class 1's own 35, though the jaw is wide.
    f.rightEyeBox = {eye.x + 7, eye.y, eye.width, eye.height};
    QCOMPARE(int(b.defaults(f).faceSlimming.level), 35);
    // At 100 pixels the votes count again and the same face gets 68.
    f.rightEyeBox = {eye.x + 100, eye.y, eye.width, eye.height};
    QCOMPARE(int(b.defaults(f).faceSlimming.level), 68);
}

// The faces are worked through one after another and the code of the last one is returned, so an
// earlier face's refusal does not show in the result.
void TestFaceRecommend::theLastFaceGivesTheResult()
{
    Bench b;
    BareFace inside(2);
    // 900 + 240 = 1140 lies past the photo's 1000 pixels, and the conversion leaves the box that
    // way for the defaults to refuse.
    BareFace outside(2, {900, 300, 240, 280}); // past the right edge
    outside.face.id = 2;
    for (bool outsideLast : {false, true}) {
        BFBFace faces[2] = {outsideLast ? inside.face : outside.face,
                            outsideLast ? outside.face : inside.face};
        BFBParams p[2];
        QCOMPARE(BFB_DefaultParams(b.core(), b.img.image(), faces, 2, p),
                 outsideLast ? SFB_INVALID_ARGUMENT : SFB_OK);
        // Both records are filled either way.
        QCOMPARE(int(p[0].smoothing.type), 3);
        QCOMPARE(int(p[1].smoothing.type), 3);
    }
}

void TestFaceRecommend::refusedArguments()
{
    Bench b;
    BareFace one(2);
    BFBParams p;
    QCOMPARE(BFB_DefaultParams(nullptr, b.img.image(), &one.face, 1, &p), SFB_INVALID_ARGUMENT);
    // Cleared so that the bit found below can come from nothing but the refused call: the use is
    // noted before the arguments are checked.
    b.core()->usageBits = 0;
    QCOMPARE(BFB_DefaultParams(b.core(), b.img.image(), nullptr, 1, &p), SFB_INVALID_ARGUMENT);
    QCOMPARE(b.core()->usageBits, BFB_USAGE_DEFAULT_PARAMS);
    QCOMPARE(BFB_DefaultParams(b.core(), b.img.image(), &one.face, 0, &p), SFB_INVALID_ARGUMENT);
    QCOMPARE(BFB_DefaultParams(b.core(), b.img.image(), &one.face, -1, &p), SFB_INVALID_ARGUMENT);
    // An image without a usable plane: the records are filled, the texture step refuses.
    SFBImage bare = *b.img.image();
    for (SFBPlane &pl : bare.planes)
        pl = {0, nullptr};
    QCOMPARE(BFB_DefaultParams(b.core(), &bare, &one.face, 1, &p), SFB_INVALID_ARGUMENT);
    QCOMPARE(int(p.blemishRemoval.level), 190);
    // 90 is the class 2 smoothing from before the texture step, which would have replaced it with
    // the measured level.
    QCOMPARE(int(p.smoothing.level), 90);
}

void TestFaceRecommend::clearRectOnlyTouchesGreyImages()
{
    CountingAllocator alloc;
    SFBImage grey{}, colour{};
    QCOMPARE(BFB_AllocGrayImage(alloc.get(), &grey, 20, 10), SFB_OK);
    QCOMPARE(BFB_AllocImage(alloc.get(), &colour, 20, 10, SFB_FORMAT_YCBCR420_PLANAR), SFB_OK);
    // Filled row by row, since the stride may be larger than the 20 visible pixels.
    for (SFBImage *img : {&grey, &colour})
        for (int y = 0; y < 10; ++y)
            std::memset(img->planes[0].data + y * img->planes[0].stride, 77, 20);
    // Covers x 3 to 7 and y 2 to 5; the right and bottom ends are not part of it.
    const BFBRect r = {3, 2, 5, 4};
    BFB_ClearRect(&grey, &r);
    BFB_ClearRect(&colour, &r);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x) {
            const bool in = x >= 3 && x < 8 && y >= 2 && y < 6;
            QCOMPARE(int(grey.planes[0].data[y * grey.planes[0].stride + x]), in ? 0 : 77);
            // The colour image got the same call and must keep its 77 everywhere in the first
            // plane.
            QCOMPARE(int(colour.planes[0].data[y * colour.planes[0].stride + x]), 77);
        }
    BFB_FreeImage(alloc.get(), &grey);
    BFB_FreeImage(alloc.get(), &colour);
    QCOMPARE(alloc.liveBlocks(), 0);
}

// The entry point's edges: count 0, the smallest photo, missing arrays.
void TestFaceRecommend::recommendedConfigurationEdges()
{
    // The kit answers in place of the real face module: the next classification yields class 2.
    ScriptedKit kit;
    kit.classes = {2};
    struct Row {
        int w, h, count;
        bool faces, configurations;
        SFBResult result;
    };
    // 64 pixels is the smallest side allowed, and one pixel less in either direction is refused. A
    // count of 0 is fine, a negative one is not.
    const Row rows[] = {
        {640, 480, 0, true, true, SFB_OK}, {64, 64, 1, true, true, SFB_OK}, {63, 64, 1, true, true, -4},
        {64, 63, 1, true, true, -4},       {640, 480, -1, true, true, -4},  {640, 480, 1, false, true, -4},
        {640, 480, 1, true, false, -4},
    };
    for (const Row &row : rows) {
        Bench b(row.w, row.h);
        // Four pixels of margin on each side keep the box inside even the smallest photo: 64 gives
        // a box of 56.
        SFBFaceRecord face = plainFace(1, 4, 4, std::min(row.w, row.h) - 8);
        SFBConfiguration config;
        // A fill pattern makes an untouched configuration recognisable afterwards.
        std::memset(&config, 0xAB, sizeof config);
        const SFBResult r =
            b.engine->ops->getRecommendedConfigurations(b.engine, b.img.image(), row.faces ? &face : nullptr,
                                                        row.count, row.configurations ? &config : nullptr);
        QCOMPARE(r, row.result);
        // A written type would not be four bytes of 0xAB, so this one field tells whether the
        // configuration was filled.
        const bool written = config.skinSmoothingType != 0xABABABABu;
        QCOMPARE(written, row.result == SFB_OK && row.count > 0);
        if (written) {
            QCOMPARE(config.skinSmoothingType, 3u); // the classifier's woman
            QCOMPARE(config.blemishLevel, 190u);
        }
        // The engine makes both blocks for the record and leaves them to the caller, who returns
        // them through the same allocator.
        b.alloc.get()->ops->free(b.alloc.get(), face.analysis);
        b.alloc.get()->ops->free(b.alloc.get(), face.landmarks);
    }
}

// Points moved in the editable array are what the defaults measure.
void TestFaceRecommend::editedPointsAreUsed()
{
    Bench b;
    LaidFace laid(withEyes(0.12), 2, 150, 500, 450);
    SFBFaceRecord face = laid.record;
    std::vector<BFBPoint> editable(250, BFBPoint{0, 0});
    // The editable array starts equal to the analysed points, so the first call measures the face
    // as drawn.
    for (int k = 0; k < 250; ++k)
        editable[size_t(k)] = laid.block[size_t(k)];
    face.landmarks = editable.data();
    SFBConfiguration before{}, after{};
    QCOMPARE(b.engine->ops->getRecommendedConfigurations(b.engine, b.img.image(), &face, 1, &before), SFB_OK);
    // Open both eyes wider: upper lids up, lower lids down by 12 pixels.
    for (int k : {16, 17, 19, 20})
        editable[size_t(k)].y -= 6;
    // Image y grows downwards, so adding moves the lower lids down; the upper lids were raised by
    // the subtraction before.
    for (int k : {13, 14, 22, 23})
        editable[size_t(k)].y += 6;
    QCOMPARE(b.engine->ops->getRecommendedConfigurations(b.engine, b.img.image(), &face, 1, &after), SFB_OK);
    // The edits reached the analysis block.
    QCOMPARE(laid.block[16].y, editable[16].y);
    // The width of one eye in pixels: 0.6 of the eye distance of 150, which is 90.
    const double s = 150 * 0.6;
    // Each eye has two lid distances. They are 0.12 · 150 = 18 pixels as drawn and 30 after the
    // edit, so the openness goes from 409 to 682, on the other side of the curve's top.
    const int openBefore = int(2 * 18 * 1024 / s), openAfter = int(2 * 30 * 1024 / s);
    QCOMPARE(int(before.eyesEnlargementLevel), BFB_EnlargeCurve2[openBefore] / 2);
    QCOMPARE(int(after.eyesEnlargementLevel), BFB_EnlargeCurve2[openAfter] / 2);
    QVERIFY(after.eyesEnlargementLevel != before.eyesEnlargementLevel);
}

// A face record that never went through analysis is classified on its own; its
// class pair lands after the 250 landmark entries, and a later analysis keeps
// both its landmarks and the class.
void TestFaceRecommend::aFaceNeverAnalysedIsClassified()
{
    ScriptedKit kit;
    kit.classes = {2};
    Bench b(640, 480);
    SFBFaceRecord face = plainFace(3, 200, 100, 200);
    SFBConfiguration config{};
    QCOMPARE(b.engine->ops->getRecommendedConfigurations(b.engine, b.img.image(), &face, 1, &config), SFB_OK);
    QVERIFY(face.analysis && face.landmarks);
    QCOMPARE(face.landmarkCount, 250u);
    // Both array positions are checked because a class written as if there were no landmarks would
    // land in entry 0.
    QCOMPARE(face.analysis[250].y, 2);
    QCOMPARE(face.analysis[0].y, 0);
    QCOMPARE(b.engine->ops->getFaceClassValue(b.engine, &face), 2);
    // One face must cost one classification, even though the defaults and the class query both
    // need the class.
    QCOMPARE(kit.classified.size(), size_t(1));
    QCOMPARE(kit.classified[0].id, 3);
    // The class-2 levels, enlargement 30 (no landmarks to measure the eyes).
    QCOMPARE(config.skinSmoothingType, 3u);
    QCOMPARE(config.skinToningLevel, 36u);
    QCOMPARE(config.faceSlimmingLevel, 25u);
    QCOMPARE(config.blemishLevel, 190u);
    QCOMPARE(config.eyesEnhancementLevel, 100u);
    QCOMPARE(config.eyesEnlargementLevel, 30u);

    // Analysis now finds the landmarks: landmark 0 is the module's, the class stays found.
    ScriptedKit::Answer a;
    for (int k = 0; k < FK_LANDMARK_POINTS; ++k)
        a.points.push_back({210 + k, 110 + k});
    kit.answers = {a};
    // A different class this time, so the check below can tell a fresh answer from the earlier 2.
    kit.classes = {1};
    QCOMPARE(b.engine->ops->analyseFaces(b.engine, b.img.image(), &face, 1), SFB_OK);
    QCOMPARE(face.analysis[0].x, 210);
    QCOMPARE(face.analysis[0].y, 110);
    QCOMPARE(b.engine->ops->getFaceClassValue(b.engine, &face), 1);
    b.alloc.get()->ops->free(b.alloc.get(), face.analysis);
    b.alloc.get()->ops->free(b.alloc.get(), face.landmarks);
}

// Every field of a record reaches its configuration field and comes back
// through the apply's conversion unchanged.
void TestFaceRecommend::configurationIsTheInverseOfTheApply()
{
    SFBConfiguration c{};
    // The counter gives each level its own number, so two fields swapped on the way there or back
    // would show.
    uint32_t v = 1;
    c.skinSmoothingLevel = v++;
    c.skinSmoothingMode = 2;
    c.skinSmoothingType = 3;
    c.eyesEnhancementLevel = v++;
    c.teethWhiteningLevel = v++;
    c.skinToningLevel = v++;
    c.skinToningMode = 1;
    c.skinToningType = 4;
    // The record stores three bytes per colour, so the fourth has to be 0 here or it could not
    // come back equal.
    c.skinToningColor = {11, 12, 13, 0};
    c.eyesEnlargementLevel = v++;
    c.deflashLevel = v++;
    c.faceSlimmingLevel = v++;
    c.catchlightLevel = v++;
    c.catchlightMode = 5;
    c.blushLevel = v++;
    c.blushColor = {21, 22, 23, 0};
    c.mascaraLevel = v++;
    c.mascaraOption1 = 2;
    c.mascaraOption2 = 6;
    c.eyeshadowLevel = v++;
    c.eyeshadowStyle = 3;
    // The values 31 to 39 fill three colours of three channels, so a mix-up of colour and channel
    // order is seen.
    for (int i = 0; i < 9; ++i)
        c.eyeshadowColors[i / 3][i % 3] = uint8_t(31 + i);
    c.lipstickLevel = v++;
    c.lipstickColor = {41, 42, 43, 0};
    c.eyelinerLevel = v++;
    c.eyelinerOption = 4;
    c.liplinerLevel = v++;
    c.liplinerColor = {51, 52, 53, 0};
    c.lipSharpeningLevel = v++;
    c.lipSharpeningType = 2;
    c.eyeCirclesLevel = v++;
    c.blemishLevel = v++;
    const BFBParams p = SFB_ParamsFromConfiguration(&c);
    const SFBConfiguration back = SFB_ConfigurationFromParams(&p);
    // Comparing whole structures byte by byte also takes in any field that was not set above and
    // is 0 on both sides.
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(&back), sizeof back),
             QByteArray(reinterpret_cast<const char *>(&c), sizeof c));
}

void TestFaceRecommend::everyAllocationFailureIsReported()
{
    ScriptedKit kit;
    kit.classes = {2};
    // Fails the first allocation, then the second in a new round, and so on. There is no upper
    // limit because the loop finds the end itself.
    for (int failAt = 1;; ++failAt) {
        Bench b(640, 480);
        SFBFaceRecord face = plainFace(1, 200, 100, 200);
        // Counted after the bench is built, so its own blocks do not enter the comparison.
        const int before = b.alloc.liveBlocks();
        SFBConfiguration config;
        std::memset(&config, 0xAB, sizeof config);
        b.alloc.failAt(failAt);
        const SFBResult r =
            b.engine->ops->getRecommendedConfigurations(b.engine, b.img.image(), &face, 1, &config);
        const int calls = b.alloc.allocateCalls();
        // Failing is switched off again before the clean-up, so that the rest of the round runs as
        // usual.
        b.alloc.failAt(0);
        b.alloc.get()->ops->free(b.alloc.get(), face.analysis);
        b.alloc.get()->ops->free(b.alloc.get(), face.landmarks);
        // Nothing kept but the face's blocks; a failure reported or silent, never a
        // half-written configuration.
        QCOMPARE(b.alloc.liveBlocks(), before);
        // Success is accepted as well, because a failed allocation may concern a step that the
        // result can do without.
        QVERIFY(r == SFB_OK || r == SFB_OUT_OF_MEMORY);
        // The caller's configuration is filled exactly when success is reported.
        QCOMPARE(config.skinSmoothingType != 0xABABABABu, r == SFB_OK);
        // A position beyond the number of calls made was never reached, so this round ran without
        // a failure and later ones would only repeat it.
        if (failAt > calls)
            break;
    }
}

// As the test class is declared here and not in a header, its moc output is included after this
// line.
QTEST_APPLESS_MAIN(TestFaceRecommend)
#include "tst_facerecommend.moc"
