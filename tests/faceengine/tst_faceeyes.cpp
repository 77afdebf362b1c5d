// The eye analysis the retouching steps read: the iris edge trace and circle
// fit, the eye job's crop, sclera and lid measurements, and the whole job on a
// synthetic face whose irises and lids are known, at every quarter turn.

#include <QtTest>

#include <cmath>
#include <cstring>
#include <vector>

#include "countingallocator.h"
#include "faceengine/core/bfbcore.h"
#include "faceengine/core/bfbface.h"
#include "faceengine/core/sfbengineops.h"
#include "faceengine/image/bfbimage.h"
#include "faceengine/pipeline/bfbeyejob.h"
#include "faceengine/pipeline/bfbfacedata.h"
#include "faceengine/pipeline/bfbpipeline.h"
#include "faceplanes.h"
#include "syntheticface.h"

namespace
{

struct Engine {
    CountingAllocator alloc;
    SFBEngine *engine = nullptr;
    Engine() { SFB_CreateWithAllocator(alloc.get(), &engine); }
    ~Engine() { SFB_Destroy(engine); }
    BFBCore *core() { return engine->core; }
};

// A grey image owned by the test.
struct Grey {
    std::vector<uint8_t> px;
    SFBImage image{};
    Grey(int w, int h, uint8_t fill) : px(size_t(w) * size_t(h), fill)
    {
        image.format = SFB_FORMAT_GREY;
        image.width = w;
        image.height = h;
        image.planes[0] = {w, px.data()};
    }
    uint8_t &at(int x, int y) { return px[size_t(y) * size_t(image.width) + size_t(x)]; }
};

} // namespace

class TestFaceEyes : public QObject
{
    Q_OBJECT

  private slots:
    void syntheticIrisesAtEveryQuarterTurn_data();
    void syntheticIrisesAtEveryQuarterTurn();
    void irisFitFindsACircle();
    void irisFitRefusals_data();
    void irisFitRefusals();
    void circleFit();
    void irisFitSamplesSixRowsBelowTheDarkRow();
    void irisFitReleasesOnFailedAllocations();
    void rowEdgeResponseMatchesItsDefinition();
    void cropHeightAndDarkRow_data();
    void cropHeightAndDarkRow();
    void jobRefusals_data();
    void jobRefusals();
    void boxesOnTheImageEdgeStayInside_data();
    void boxesOnTheImageEdgeStayInside();
    void scleraColumns_data();
    void scleraColumns();
    void partnerSearchRanges();
    void pairTest_data();
    void pairTest();
    void quadrants_data();
    void quadrants();
};

void TestFaceEyes::syntheticIrisesAtEveryQuarterTurn_data()
{
    QTest::addColumn<double>("roll");
    QTest::addColumn<double>("faceWidth");
    for (double width : {240.0, 420.0})
        for (double roll : {0.0, 90.0, -90.0, 180.0})
            QTest::newRow(qPrintable(QStringLiteral("roll %1, width %2").arg(roll).arg(width)))
                << roll << width;
}

void TestFaceEyes::syntheticIrisesAtEveryQuarterTurn()
{
    QFETCH(double, roll);
    QFETCH(double, faceWidth);
    SyntheticPortrait p(900, 900);
    SyntheticFaceOptions o;
    o.cx = 450;
    o.cy = 450;
    o.faceWidth = faceWidth;
    o.rollDegrees = roll;
    p.addFace(o);
    EnginePlanes planes(p.rgb(), p.width(), p.height(), SFB_FORMAT_YCBCR420_PLANAR);
    Engine e;
    BFBFace face;
    BFB_FaceFromRecord(&p.faces()[0], p.width(), p.height(), &face);
    QCOMPARE(BFB_Analyse(e.core(), planes.image(), &face, 1, nullptr), SFB_OK);
    const BFBFaceData *d = BFB_FindFaceEntry(e.core(), face.id);
    QVERIFY(d);
    BFBEyeRecord eyes[2];
    QVERIFY(BFB_EyesForFace(d, &face.rect, &eyes[0], &eyes[1]));
    QCOMPARE(d->eyesFound, 1);
    QVERIFY(BFB_EyePairPasses(&d->leftEye, &d->rightEye));
    const int quadrant = BFB_RollQuadrant(face.angle);
    const bool turned = quadrant == 90 || quadrant == -90;
    for (int side = 0; side < 2; ++side) {
        const SyntheticEye &t = p.eye(0, side);
        const BFBEyeRecord &m = eyes[side];
        // The engine answers whole pixels of a pixel-drawn eye: compared with the
        // truth's nearest pixel.
        QVERIFY2(std::abs(m.centreX - std::lround(t.cx)) <= 1, qPrintable(QString::number(m.centreX)));
        QVERIFY2(std::abs(m.centreY - std::lround(t.cy)) <= 1, qPrintable(QString::number(m.centreY)));
        QVERIFY2(std::abs(m.radius - std::lround(t.radius)) <= 1, qPrintable(QString::number(m.radius)));
        // Lid limits are rows, or columns for a face lying on its side.
        const double upper = turned ? t.upperX : t.upperY, lower = turned ? t.lowerX : t.lowerY;
        QVERIFY2(std::abs(m.upperLimit - std::lround(upper)) <= 2, qPrintable(QString::number(m.upperLimit)));
        QVERIFY2(std::abs(m.lowerLimit - std::lround(lower)) <= 2, qPrintable(QString::number(m.lowerLimit)));
    }
    // Cheeks: 0.6 eye distances down the face from each eye and a quarter outward.
    BFBRect cheeks[2];
    QVERIFY(BFB_CheeksForFace(d, &face.rect, &cheeks[0], &cheeks[1]));
    const double r = roll * M_PI / 180;
    const double downX = -std::sin(r), downY = std::cos(r), rightX = std::cos(r), rightY = std::sin(r);
    const BFBRect *eyeBoxes[2] = {&face.leftEyeBox, &face.rightEyeBox};
    const double dist = std::hypot(double(face.rightEyeBox.x - face.leftEyeBox.x),
                                   double(face.rightEyeBox.y - face.leftEyeBox.y));
    for (int side = 0; side < 2; ++side) {
        const BFBRect &b = *eyeBoxes[side];
        const double out = side == 0 ? -1 : 1;
        const double ex = b.x + b.width / 2.0 + 0.6 * dist * downX + out * 0.25 * dist * rightX;
        const double ey = b.y + b.height / 2.0 + 0.6 * dist * downY + out * 0.25 * dist * rightY;
        QCOMPARE(cheeks[side].width, b.width);
        QCOMPARE(cheeks[side].height, b.height);
        QVERIFY(std::abs(cheeks[side].x + cheeks[side].width / 2.0 - ex) <= 1.5);
        QVERIFY(std::abs(cheeks[side].y + cheeks[side].height / 2.0 - ey) <= 1.5);
    }
}

void TestFaceEyes::irisFitFindsACircle()
{
    // A dark disk of radius 10 about (50, 30) on a bright crop.
    Grey E(100, 60, 220);
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 100; ++x)
            if ((x - 50) * (x - 50) + (y - 30) * (y - 30) <= 100)
                E.at(x, y) = 40;
    CountingAllocator alloc;
    std::vector<int32_t> left(60), right(60);
    BFBEyeWork w{};
    w.darkRow = 30;
    w.leftSclera = 30;
    w.rightSclera = 70;
    w.leftCols = left.data();
    w.rightCols = right.data();
    QCOMPARE(BFB_IrisFit(alloc.get(), &w, &E.image), SFB_OK);
    QVERIFY(std::abs(w.centreX - 50) <= 1);
    QVERIFY(std::abs(w.centreY - 30) <= 1);
    QVERIFY(std::abs(w.radius - 10) <= 1);
    // The traces follow the disk's edges above and below the measured row.
    QVERIFY(w.leftTop < 27 && w.leftBottom > 33);
    QVERIFY(w.rightTop < 27 && w.rightBottom > 33);
    QCOMPARE(alloc.liveBlocks(), 0);
}

void TestFaceEyes::irisFitRefusals_data()
{
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("darkRow");
    QTest::addColumn<int>("band"); // first column of a dark vertical band 29 wide
    QTest::addColumn<int>("leftSclera");
    QTest::addColumn<int>("result");
    QTest::addColumn<bool>("circle");
    // 9 h / 10 below darkRow - 3: the sampled rows would start too low.
    QTest::newRow("rows start too low") << 10 << 13 << 40 << 30 << 97 << false;
    // Straight edges (at columns 33 and 62, inside both searches): a wide circle
    // through both lines.
    QTest::newRow("straight band") << 60 << 20 << 34 << 30 << 0 << true;
    // The band reaches column 0: the left trace runs off the crop.
    QTest::newRow("trace runs off") << 60 << 20 << 0 << 0 << 97 << false;
    // The first sampled row is row 0: no room for an upward trace.
    QTest::newRow("dark row 3: no room") << 60 << 3 << 40 << 30 << 0 << false;
}

void TestFaceEyes::irisFitRefusals()
{
    QFETCH(int, height);
    QFETCH(int, darkRow);
    QFETCH(int, band);
    QFETCH(int, leftSclera);
    QFETCH(int, result);
    QFETCH(bool, circle);
    Grey E(100, height, 220);
    for (int y = 0; y < height; ++y)
        for (int x = band; x < band + 29; ++x)
            E.at(x, y) = 40;
    CountingAllocator alloc;
    std::vector<int32_t> left(static_cast<size_t>(height)), right(static_cast<size_t>(height));
    BFBEyeWork w{};
    w.darkRow = darkRow;
    w.leftSclera = leftSclera;
    w.rightSclera = 70;
    w.leftCols = left.data();
    w.rightCols = right.data();
    QCOMPARE(BFB_IrisFit(alloc.get(), &w, &E.image), result);
    QCOMPARE(w.radius != 0, circle);
    QCOMPARE(alloc.liveBlocks(), 0);
}

void TestFaceEyes::circleFit()
{
    // Points of an exact circle of radius 10 about (50, 30).
    std::vector<int32_t> pts;
    for (auto p :
         {std::pair<int, int>{60, 30}, {40, 30}, {50, 40}, {50, 20}, {56, 38}, {44, 22}, {56, 22}, {44, 38}})
        pts.insert(pts.end(), {p.first, p.second});
    int32_t cx = 0, cy = 0, r = 0;
    QVERIFY(BFB_FitCircle(pts.data(), int64_t(pts.size() / 2), &cx, &cy, &r));
    QCOMPARE(cx, 50);
    QCOMPARE(cy, 30);
    QCOMPARE(r, 10);
    // Points on one line give no circle instead of a division by zero.
    const int32_t line[] = {10, 10, 20, 20, 30, 30, 40, 40};
    QVERIFY(!BFB_FitCircle(line, 4, &cx, &cy, &r));
    const int32_t column[] = {33, 10, 33, 11, 33, 12};
    QVERIFY(!BFB_FitCircle(column, 3, &cx, &cy, &r));
    QVERIFY(!BFB_FitCircle(pts.data(), 2, &cx, &cy, &r));
}

void TestFaceEyes::irisFitSamplesSixRowsBelowTheDarkRow()
{
    // Edges only on rows 17, 22, ..., 42, stronger further down: with darkRow 20
    // those are the sampled rows, the last is chosen, and the traces stop on the
    // flat rows next to it.
    Grey E(100, 60, 220);
    for (int k = 0; k < 6; ++k)
        for (int x = 34; x < 63; ++x)
            E.at(x, 17 + 5 * k) = uint8_t(150 - 20 * k);
    CountingAllocator alloc;
    std::vector<int32_t> left(60), right(60);
    BFBEyeWork w{};
    w.darkRow = 20;
    w.leftSclera = 30;
    w.rightSclera = 70;
    w.leftCols = left.data();
    w.rightCols = right.data();
    QCOMPARE(BFB_IrisFit(alloc.get(), &w, &E.image), SFB_OK);
    QCOMPARE(w.leftTop, 41);
    QCOMPARE(w.leftBottom, 43);
    QCOMPARE(left[42], 33);  // the step from bright to dark, sought in columns 30..37
    QCOMPARE(right[42], 62); // the step back to bright, sought in columns 62..70
    // One row lower the sampled rows miss every edge row but row 42's neighbour.
    w = BFBEyeWork{};
    w.darkRow = 21;
    w.leftSclera = 30;
    w.rightSclera = 70;
    w.leftCols = left.data();
    w.rightCols = right.data();
    BFB_IrisFit(alloc.get(), &w, &E.image);
    QVERIFY(w.leftTop != 41);
}

void TestFaceEyes::irisFitReleasesOnFailedAllocations()
{
    Grey E(100, 60, 220);
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 100; ++x)
            if ((x - 50) * (x - 50) + (y - 30) * (y - 30) <= 100)
                E.at(x, y) = 40;
    std::vector<int32_t> left(60), right(60);
    for (int n = 1; n <= 3; ++n) {
        CountingAllocator alloc;
        alloc.failAt(n);
        BFBEyeWork w{};
        w.darkRow = 30;
        w.leftSclera = 30;
        w.rightSclera = 70;
        w.leftCols = left.data();
        w.rightCols = right.data();
        QCOMPARE(BFB_IrisFit(alloc.get(), &w, &E.image), SFB_OUT_OF_MEMORY);
        QCOMPARE(w.radius, 0);
        QCOMPARE(alloc.liveBlocks(), 0);
    }
    BFBEyeWork w{};
    QCOMPARE(BFB_IrisFit(nullptr, &w, &E.image), SFB_INVALID_ARGUMENT);
}

void TestFaceEyes::rowEdgeResponseMatchesItsDefinition()
{
    std::vector<uint8_t> row(30);
    for (int i = 0; i < 30; ++i)
        row[size_t(i)] = uint8_t((i * 37 + 11) % 251);
    for (int k : {4, 5}) {
        int32_t table[30];
        QCOMPARE(BFB_RowEdgeResponse(row.data(), row.data() + 30, table, 0, 30, k), SFB_OK);
        for (int x = 0; x < 30; ++x) {
            int expected = 0;
            for (int i = 1; i <= k; ++i)
                expected += row[size_t(std::min(x + i, 29))] - row[size_t(std::max(x - i, 0))];
            QCOMPARE(table[x], expected);
        }
    }
    int32_t table[4] = {7, 7, 7, 7};
    QCOMPARE(BFB_RowEdgeResponse(row.data(), row.data() + 30, table, 28, 31, 4), SFB_NOTHING_TO_DO);
    QCOMPARE(table[0], 7);
    QCOMPARE(BFB_RowEdgeResponse(nullptr, row.data(), table, 0, 2, 4), SFB_NOTHING_TO_DO);
}

void TestFaceEyes::cropHeightAndDarkRow_data()
{
    QTest::addColumn<int>("boxWidth");
    QTest::addColumn<int>("boxHeight");
    QTest::addColumn<int>("regionHeight"); // the box rows the crop's E covers
    QTest::addColumn<int>("darkRow");
    // 40 x 40: Hg = 100, E = 99 rows of 0.4 pixels; the flat dark-row range starts at 40.
    QTest::newRow("40 x 40") << 40 << 40 << 40 << 40;
    // 40 x 30: 768 x 100 >> 10 = 75, made even: Hg = 74.
    QTest::newRow("40 x 30") << 40 << 30 << 29 << 29;
}

void TestFaceEyes::cropHeightAndDarkRow()
{
    QFETCH(int, boxWidth);
    QFETCH(int, boxHeight);
    QFETCH(int, regionHeight);
    QFETCH(int, darkRow);
    EnginePlanes planes(std::vector<uint8_t>(200 * 200 * 3, 128), 200, 200, SFB_FORMAT_YCBCR420_PLANAR);
    CountingAllocator alloc;
    BFBImageView view{*planes.image(), 0, 0, 0, 0};
    const BFBRect box{60, 60, boxWidth, boxHeight};
    BFBEyeRecord rec{};
    BFBEyeWork w{};
    BFBEyeJob job{SFB_NOT_REQUESTED, 0, alloc.get(), &view, 0, 0, &box, &rec, &w};
    BFB_FaceWorkerJob(&job);
    QVERIFY(job.result != SFB_NOT_REQUESTED);
    QCOMPARE(w.height, regionHeight);
    QCOMPARE(w.darkRow, darkRow);
    QCOMPARE(job.result, SFB_NOTHING_TO_DO); // a flat box has no iris edges
    QCOMPARE(rec.radius, 0);
    alloc.get()->ops->free(alloc.get(), w.leftCols);
    alloc.get()->ops->free(alloc.get(), w.rightCols);
    QCOMPARE(alloc.liveBlocks(), 0);
}

void TestFaceEyes::jobRefusals_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("boxWidth");
    QTest::addColumn<int>("boxHeight");
    QTest::addColumn<int>("result");
    QTest::newRow("empty box") << int(SFB_FORMAT_YCBCR420_PLANAR) << 0 << 40 << -4;
    QTest::newRow("grey is not a photo format") << int(SFB_FORMAT_GREY) << 40 << 40 << -6;
    // 100 x 50: Hg = 50, the dark-row range starts at row 20, within the top 21 rows.
    QTest::newRow("dark row in the top rows") << int(SFB_FORMAT_YCBCR420_PLANAR) << 100 << 50 << 97;
}

void TestFaceEyes::jobRefusals()
{
    QFETCH(int, format);
    QFETCH(int, boxWidth);
    QFETCH(int, boxHeight);
    QFETCH(int, result);
    // Brighter row by row: the darkest row is the first of the dark-row range.
    std::vector<uint8_t> rgb(400 * 400 * 3);
    for (size_t i = 0; i < rgb.size(); ++i)
        rgb[i] = uint8_t(60 + (i / (400 * 3)) / 3);
    EnginePlanes planes(rgb, 400, 400, SFB_FORMAT_YCBCR420_PLANAR);
    BFBImageView view{*planes.image(), 0, 0, 0, 0};
    view.image.format = SFBPixelFormat(format);
    CountingAllocator alloc;
    const BFBRect box{150, 110, boxWidth, boxHeight};
    BFBEyeRecord rec{};
    BFBEyeWork w{};
    BFBEyeJob job{SFB_NOT_REQUESTED, 0, alloc.get(), &view, 0, 0, &box, &rec, &w};
    BFB_FaceWorkerJob(&job);
    QCOMPARE(job.result, result);
    QCOMPARE(rec.radius, 0);
    QCOMPARE(alloc.liveBlocks(), 0);
}

void TestFaceEyes::boxesOnTheImageEdgeStayInside_data()
{
    QTest::addColumn<int>("quadrant");
    for (int q : {0, 90, -90, 180})
        QTest::newRow(qPrintable(QString::number(q))) << q;
}

void TestFaceEyes::boxesOnTheImageEdgeStayInside()
{
    // An eye box touching the right and bottom edges, on planes with guard bytes:
    // no quarter turn reads or writes past them (the sanitizers see reads).
    QFETCH(int, quadrant);
    SyntheticPortrait p(120, 120);
    SyntheticFaceOptions o;
    o.cx = 70;
    o.cy = 110;
    o.faceWidth = 200;
    p.addFace(o);
    EnginePlanes planes(p.rgb(), 120, 120, SFB_FORMAT_YCBCR420_PLANAR);
    BFBImageView view{*planes.image(), 0, 0, 0, 0};
    CountingAllocator alloc;
    const BFBRect box{72, 72, 48, 48};
    BFBEyeRecord rec{};
    BFBEyeWork w{};
    BFBEyeJob job{SFB_NOT_REQUESTED, 0, alloc.get(), &view, quadrant, quadrant, &box, &rec, &w};
    BFB_FaceWorkerJob(&job);
    QVERIFY(job.result != SFB_NOT_REQUESTED);
    QVERIFY(planes.guardsIntact());
    alloc.get()->ops->free(alloc.get(), w.leftCols);
    alloc.get()->ops->free(alloc.get(), w.rightCols);
    QCOMPARE(alloc.liveBlocks(), 0);
}

void TestFaceEyes::scleraColumns_data()
{
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("second");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("right");
    // A rising profile has no peaks but the two spikes; no partner qualifies in
    // either search, so the other spike is the partner.
    QTest::newRow("24 apart") << 40 << 64 << 97 << 40 << 64;
    QTest::newRow("25 apart") << 40 << 65 << 0 << 40 << 65;
    QTest::newRow("one spike") << 40 << -1 << 97 << -1 << -1;
}

void TestFaceEyes::scleraColumns()
{
    QFETCH(int, first);
    QFETCH(int, second);
    QFETCH(int, result);
    QFETCH(int, left);
    QFETCH(int, right);
    int64_t D[100];
    for (int x = 0; x < 100; ++x)
        D[x] = x;
    D[first] = 1000;
    if (second >= 0)
        D[second] = 900;
    int32_t l = 0, r = 0;
    QCOMPARE(BFB_ScleraColumns(D, 100, &l, &r), result);
    QCOMPARE(l, left);
    QCOMPARE(r, right);
}

void TestFaceEyes::partnerSearchRanges()
{
    int32_t ranges[4];
    BFB_PartnerSearch(50, 100, ranges);
    QCOMPARE(ranges[0], 10); // 50 - 55 raised to 10
    QCOMPARE(ranges[1], 17); // up to 50 - 33, exclusive: columns 10..16
    QCOMPARE(ranges[2], 83);
    QCOMPARE(ranges[3], 95); // ends before w - 5: columns 83..94
    // The partner is the strongest qualifying column of the searches.
    int64_t D[100];
    for (int x = 0; x < 100; ++x)
        D[x] = 0;
    D[50] = 1000;
    D[30] = 500; // 20 away: outside both searches, second peak
    D[88] = 300; // right search
    D[14] = 200; // left search, weaker
    int32_t l = 0, r = 0;
    QCOMPARE(BFB_ScleraColumns(D, 100, &l, &r), SFB_OK);
    QCOMPARE(l, 50);
    QCOMPARE(r, 88);
}

void TestFaceEyes::pairTest_data()
{
    QTest::addColumn<int>("leftRadius");
    QTest::addColumn<int>("rightRadius");
    QTest::addColumn<int>("distance");
    QTest::addColumn<bool>("passes");
    QTest::newRow("10 and 13 at 120") << 10 << 13 << 120 << true;  // 1000 x 3 / 115 = 26; 10 x 120 / 115 = 10
    QTest::newRow("10 and 13 at 80") << 10 << 13 << 80 << false;   // 6 radii apart
    QTest::newRow("10 and 13 at 160") << 10 << 13 << 160 << true;  // 10 x 160 / 115 = 13
    QTest::newRow("10 and 13 at 161") << 10 << 13 << 161 << false; // 10 x 161 / 115 = 14
    QTest::newRow("10 and 16") << 10 << 16 << 120 << true;         // 1000 x 6 / 130 = 46
    QTest::newRow("10 and 20") << 10 << 20 << 150 << false;        // 1000 x 10 / 150 = 66
    QTest::newRow("one radius 0") << 0 << 13 << 120 << false;
}

void TestFaceEyes::pairTest()
{
    QFETCH(int, leftRadius);
    QFETCH(int, rightRadius);
    QFETCH(int, distance);
    QFETCH(bool, passes);
    BFBEyeRecord l{}, r{};
    l.radius = leftRadius;
    r.radius = rightRadius;
    l.centreX = 100;
    r.centreX = 100 + distance;
    l.centreY = r.centreY = 50;
    QCOMPARE(BFB_EyePairPasses(&l, &r), passes);
}

void TestFaceEyes::quadrants_data()
{
    QTest::addColumn<int>("angle");
    QTest::addColumn<int>("quadrant");
    const int table[][2] = {{0, 0},     {45, 0},     {-45, 0},   {46, 90},    {134, 90},
                            {-46, -90}, {-134, -90}, {135, 180}, {-135, 180}, {180, 180}};
    for (const auto &row : table)
        QTest::newRow(qPrintable(QString::number(row[0]))) << row[0] << row[1];
}

void TestFaceEyes::quadrants()
{
    QFETCH(int, angle);
    QFETCH(int, quadrant);
    QCOMPARE(BFB_RollQuadrant(angle), quadrant);
}

QTEST_GUILESS_MAIN(TestFaceEyes)
#include "tst_faceeyes.moc"
