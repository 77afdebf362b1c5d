// The face overlays drawn by a real X server over a real photo: the retouching
// face box in blue with its yellow eye handles over the corrected side of the
// split, and the engine's face box in green over the original side. The grab is
// written for a person to look at.

#include "../../model/document/scriptedfaceplatform.h"
#include "../testphoto.h"
#include "model/document/sfbfacesmodel.h"
#include "ui/display/imageitem.h"
#include "ui/display/sfbfaceslayer.h"
#include "ui/display/singleimagearea.h"

#include <QDir>
#include <QScreen>
#include <QTest>
#include <QWindow>

namespace
{
// The face box's blue, (63, 169, 245), also where a smoothed line blends it
// with the light background.
bool isBlue(const QColor &c)
{
    return c.blue() - c.red() > 50 && c.blue() > c.green();
}

bool isYellowish(const QColor &c)
{
    return c.red() > 200 && c.green() > 200 && c.blue() < 90;
}

bool isGreen(const QColor &c)
{
    return c.green() > 200 && c.red() < 60 && c.blue() < 60;
}

// Whether any pixel of the 5 x 5 square around p satisfies test.
template <class Test> bool anyAround(const QImage &image, QPoint p, Test test)
{
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx)
            if (test(image.pixelColor(p + QPoint(dx, dy))))
                return true;
    return false;
}
} // namespace

class TestFaceOverlaysScreen : public QObject
{
    Q_OBJECT

  private slots:
    void initTestCase()
    {
        QVERIFY2(QGuiApplication::platformName() == QLatin1String("xcb"),
                 "this test draws on a real X server (run it under xvfb-run)");
        QDir().mkpath(QStringLiteral(LUMETTA_SCREENSHOT_DIR));
        qRegisterMetaType<SFBFace>();
    }

    void facesOverTheAstronaut()
    {
        const QImage source = QImage(QStringLiteral(LUMETTA_TEST_DATA_DIR "/photos/astronaut.png"))
                                  .convertToFormat(QImage::Format_RGBA8888_Premultiplied);
        QVERIFY(!source.isNull());
        TestPhoto photo;
        FAEFaceRect engine{};
        const int32_t face[4] = {170, 62, 110, 118};
        std::copy(face, face + 4, engine.face);
        const int32_t eye1[4] = {193, 96, 20, 12}, eye2[4] = {236, 98, 20, 12};
        std::copy(eye1, eye1 + 4, engine.eye1);
        std::copy(eye2, eye2 + 4, engine.eye2);
        engine.eyeFlag = 1;
        engine.faceFlag = 1;
        photo.fake->engineFaces = {engine};
        photo.fake->engineFacesResult = 0;
        photo.load(source.size(), source.size(), source, source, source);

        ScriptedFacePlatform platform;
        platform.faces = {ScriptedFacePlatform::face(1, {203, 101}, {246, 103})};
        SharedVekImage faces(new VekImage(QStringLiteral("astronaut.png")));
        faces->setPlatform(&platform);
        auto *model = new SFBFacesModel(faces, faces.data());

        SingleImageArea area;
        area.resize(700, 700);
        area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&area));
        area.setVekImage(photo.document);
        area.setFacesModel(model);
        area.addSFBFacesLayers();
        area.addFDFacesLayers();
        QTRY_VERIFY(area.engineFacesLayer(false));
        QTest::qWait(200);
        QCoreApplication::processEvents();
        const QImage grab = area.windowHandle()->screen()->grabWindow(area.winId()).toImage();
        QVERIFY(grab.save(QStringLiteral(LUMETTA_SCREENSHOT_DIR "/faceoverlays-astronaut.png")));

        const auto onScreen = [&area](ImageItem *item, QPointF p) {
            return area.mapFromScene(item->mapToScene(p)) + area.viewport()->pos();
        };
        const VEK_FACE f = platform.faces.at(0);
        // The split shows the corrected side on the right: the retouching box's
        // right edge, and its right eye's handle, are drawn there.
        const QPoint rightEdge = onScreen(area.correctedItem(), QPointF(f.x + f.width, f.y + f.height / 2.0));
        QVERIFY2(anyAround(grab, rightEdge, isBlue), "no blue face box edge");
        const QPoint rightEye = onScreen(area.correctedItem(), QPointF(f.rightEye.x, f.rightEye.y));
        QVERIFY2(isYellowish(grab.pixelColor(rightEye)), "no yellow eye handle");
        // The engine's face box is green on the original side, on the left.
        const QPoint engineLeft = onScreen(area.originalItem(), QPointF(170, 62 + 59));
        QVERIFY2(anyAround(grab, engineLeft, isGreen), "no green engine face box");
        // Away from the overlays the photo itself is drawn.
        const QPoint cheek = onScreen(area.originalItem(), QPointF(60, 400));
        QVERIFY(!isBlue(grab.pixelColor(cheek)) && !isYellowish(grab.pixelColor(cheek)));
    }
};

QTEST_MAIN(TestFaceOverlaysScreen)
#include "tst_faceoverlaysscreen.moc"
