// How unsure the kit says it is of each eye: its placings of an eye the photo
// shows agree, while over an eye it cannot see (covered, or reduced to a blur)
// they scatter, and the kit says so for that eye alone. Skipped where the
// landmark model is not installed.

#include "plugins/facekit/faceshape.h"

#include <QImage>
#include <QPainter>
#include <QtTest>

#include <cstring>

using facekit::GreyImage;

namespace
{

const char kModel[] = "/usr/share/dlib/shape_predictor_68_face_landmarks.dat";

// The astronaut (512 x 512) as the detector frames her face, her eyes at
// (203, 102) on the image's left and (247, 102).
FKLandmarkFace astronautFace()
{
    FKLandmarkFace f{};
    f.size = int32_t(sizeof(FKLandmarkFace));
    f.x = 172, f.y = 68, f.width = 106, f.height = 118;
    f.firstEyeX = 203, f.firstEyeY = 102, f.secondEyeX = 247, f.secondEyeY = 102;
    f.mouthX = 225, f.mouthY = 160;
    return f;
}

// The photo in grey; with `covered` (0 the eye on the image's left, 1 the
// other) that eye painted over with the skin under it.
GreyImage astronaut(int covered)
{
    QImage photo = QImage(QStringLiteral(LUMETTA_TEST_DATA_DIR "/photos/astronaut.png"))
                       .convertToFormat(QImage::Format_Grayscale8);
    if (covered >= 0) {
        const QRgb skin = photo.pixel(225, 125); // the cheek beside the nose
        QPainter p(&photo);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(skin));
        p.drawEllipse(QPointF(covered == 0 ? 203 : 247, 102), 16, 10);
    }
    GreyImage g;
    g.set_size(photo.height(), photo.width());
    for (long y = 0; y < g.nr(); ++y)
        std::memcpy(&g[y][0], photo.constScanLine(int(y)), size_t(g.nc()));
    return g;
}

std::array<int32_t, 2> spreadsOf(int covered)
{
    facekit::SlotPoints points{};
    std::array<int32_t, 2> spreads{-1, -1};
    if (!facekit::faceShape(astronaut(covered), astronautFace(), points, &spreads))
        return {-1, -1};
    return spreads;
}

} // namespace

class TestFaceShape : public QObject
{
    Q_OBJECT

  private slots:
    void initTestCase()
    {
        if (!QFileInfo::exists(QString::fromLatin1(kModel)))
            QSKIP("the landmark model (libdlib-data) is not installed");
    }

    void theKitIsUnsureOfAnEyeItCannotSee_data()
    {
        QTest::addColumn<int>("covered");
        QTest::newRow("the eye on the image's left covered") << 0;
        QTest::newRow("the eye on the image's right covered") << 1;
    }
    void theKitIsUnsureOfAnEyeItCannotSee()
    {
        QFETCH(int, covered);
        const std::array<int32_t, 2> seen = spreadsOf(-1), hidden = spreadsOf(covered);
        qInfo("spreads (1/1024 of the eye's width): both eyes seen %d %d; one covered %d %d", seen[0],
              seen[1], hidden[0], hidden[1]);
        QVERIFY(seen[0] >= 0 && seen[1] >= 0);
        // A sharp portrait's eyes: the placings agree within 3 % of the eye.
        QVERIFY(seen[0] < 31 && seen[1] < 31);
        QVERIFY(hidden[covered] > 2 * seen[covered]);
        QVERIFY(hidden[covered] > hidden[1 - covered]);
    }
};

QTEST_GUILESS_MAIN(TestFaceShape)
#include "tst_faceshape.moc"
