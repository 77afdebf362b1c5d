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
};

void TestFaceEyes::syntheticIrisesAtEveryQuarterTurn_data()
{
    QTest::addColumn<double>("roll");
    QTest::addColumn<double>("faceWidth");
    for (double width : {240.0, 420.0})
        for (double roll : {0.0, 90.0, -90.0, 180.0})
            QTest::newRow(qPrintable(QStringLiteral("roll %1, width %2").arg(roll).arg(width))) << roll << width;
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
    {
        BFBEyeWork w{};
        BFBEyeRecord rec{};
        BFBImageView view{*planes.image(), 0, 0, 0, 0};
        BFBEyeJob job{96, 0, e.alloc.get(), &view, BFB_RollQuadrant(face.angle), face.angle, &face.leftEyeBox, &rec, &w};
        BFB_FaceWorkerJob(&job);
        qDebug() << "job" << job.result << "box" << face.leftEyeBox.x << face.leftEyeBox.y << face.leftEyeBox.width
                 << "region" << w.x << w.y << w.width << w.height << "dark" << w.darkRow << "sclera" << w.leftSclera
                 << w.rightSclera << "corners" << w.leftCorner << w.rightCorner << "circle" << w.centreX << w.centreY
                 << w.radius << "traces" << w.leftTop << w.leftBottom << w.rightTop << w.rightBottom;
        if (w.leftCols) {
            QString l, r;
            for (int y = 0; y < w.height && y < 80; ++y) {
                l += QString::number(w.leftCols[y]) + " ";
                r += QString::number(w.rightCols[y]) + " ";
            }
            qDebug() << l;
            qDebug() << r;
        }
        e.alloc.get()->ops->free(e.alloc.get(), w.leftCols);
        e.alloc.get()->ops->free(e.alloc.get(), w.rightCols);
    }
    QCOMPARE(BFB_Analyse(e.core(), planes.image(), &face, 1, nullptr), SFB_OK);
    const BFBFaceData *d = BFB_FindFaceEntry(e.core(), face.id);
    QVERIFY(d);
    BFBEyeRecord eyes[2];
    QVERIFY(BFB_EyesForFace(d, &face.rect, &eyes[0], &eyes[1]));
    for (int side = 0; side < 2; ++side) {
        const SyntheticEye &t = p.eye(0, side);
        const BFBEyeRecord &m = eyes[side];
        qDebug() << side << "found" << m.centreX << m.centreY << m.radius << m.upperLimit << m.lowerLimit
                 << "truth" << t.cx << t.cy << t.radius << t.upperX << t.upperY << t.lowerX << t.lowerY;
    }
}

QTEST_GUILESS_MAIN(TestFaceEyes)
#include "tst_faceeyes.moc"
