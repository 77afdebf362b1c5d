// The face panels beside a real photo, with the application style sheet,
// drawn by a real X server: FACE SELECTION shows the face of the photo as its
// thumbnail, and MAKEUP with its blush swatches open shows the twelve colours.
// The grabs are written for a person to look at.

#include "../../model/document/scriptedfaceplatform.h"
#include "model/document/sfbfacesmodel.h"
#include "model/document/vekimage.h"
#include "model/params/qvekparams.h"
#include "paneltestsupport.h"
#include "screentestsupport.h"
#include "ui/panels/blushwidget.h"
#include "ui/panels/eyeswidget.h"
#include "ui/panels/faceselectionwidget.h"
#include "ui/panels/facewidget.h"
#include "ui/panels/makeupwidget.h"
#include "ui/panels/skinwidget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

namespace
{
QImage grabWindow(QWidget &window, const QString &name)
{
    // Pending paint events run first, then the pixels are read from the X screen instead of from
    // the widget, so the picture holds what the server really drew. RGB32 gives the grabs and the
    // expected images the same layout.
    QCoreApplication::processEvents();
    const QImage image = window.windowHandle()
                             ->screen()
                             ->grabWindow(window.winId())
                             .toImage()
                             .convertToFormat(QImage::Format_RGB32);
    image.save(QStringLiteral(LUMETTA_SCREENSHOT_DIR "/") + name);
    return image;
}

// The mean channel difference of `part` placed at `at` in `image`.
double meanDifference(const QImage &image, const QImage &part, const QPoint &at)
{
    double sum = 0;
    for (int y = 0; y < part.height(); ++y)
        for (int x = 0; x < part.width(); ++x) {
            // The caller has to keep the whole of `part` inside `image`, since QImage::pixel needs
            // valid coordinates.
            const QRgb a = image.pixel(at.x() + x, at.y() + y);
            const QRgb b = part.pixel(x, y);
            sum += qAbs(qRed(a) - qRed(b)) + qAbs(qGreen(a) - qGreen(b)) + qAbs(qBlue(a) - qBlue(b));
        }
    // Averages over three channels and all pixels: if each pixel differs by 6 in red alone, the
    // result is 2.0. `part` must not be empty, or this divides zero by zero.
    return sum / (3.0 * part.width() * part.height());
}
} // namespace

class TestFacePanelsScreen : public QObject
{
    Q_OBJECT

  private slots:
    void initTestCase()
    {
        // A failure in initTestCase() keeps Qt Test from running the test functions, so without a
        // real X server nothing is compared with meaningless pixels.
        QVERIFY2(installApplicationLook(), "this test draws on a real X server (run it under xvfb-run)");
        qRegisterMetaType<SFBFace>();
    }

    void faceSelectionShowsThePhotosFace()
    {
        TemporarySettings settings;
        const QImage source(QStringLiteral(LUMETTA_TEST_DATA_DIR "/photos/astronaut.png"));
        QVERIFY(!source.isNull());
        // The document gets the address of this local object, so the platform is declared before
        // it. Locals are destroyed in reverse order: first the window with its widgets, then the
        // document, then the platform.
        ScriptedFacePlatform platform;
        platform.preview = source.convertToFormat(QImage::Format_RGB32);
        // The full width equals the preview's width, so the face box is in preview pixels and can
        // be cut straight from the preview further down.
        platform.fullWidth = source.width();
        // The face in the photo, as the detection would give it.
        platform.faces = {ScriptedFacePlatform::face(1, {203, 116}, {246, 116})};
        SharedVekImage document(new VekImage(QStringLiteral("astronaut.png")));
        document->setPlatform(&platform);
        auto *model = new SFBFacesModel(document, document.data());

        QWidget window;
        auto *layout = new QHBoxLayout(&window);
        auto *photo = new QLabel(&window);
        photo->setPixmap(QPixmap::fromImage(source));
        // Aligned to the top, the label keeps its own height and the pixmap is not centred in a
        // taller cell. A point of the photo is therefore the same point of the label, which the
        // last check relies on.
        layout->addWidget(photo, 0, Qt::AlignTop);
        auto *column = new QVBoxLayout;
        auto *faces = new FaceSelectionWidget(&window);
        column->addWidget(faces);
        column->addStretch();
        layout->addLayout(column);
        faces->setFacesModel(model);
        window.resize(880, 560);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // An exposed window may still have painting to do; the pause lets it reach the screen
        // before the grab.
        QTest::qWait(200);
        const QImage grab = grabWindow(window, QStringLiteral("faceselection-astronaut.png"));

        // The thumbnail is the face's box cut from the photo, fitted in 80 x 80:
        // find it in the list's first item and compare it pixel by pixel.
        const VEK_FACE face = platform.faces.at(0);
        // The aspect ratio is kept, so the result can be smaller than 80 on one side: a box of 40
        // x 50 becomes 64 x 80. The search below therefore uses the size of this image.
        const QImage expected = platform.preview.copy(face.x, face.y, face.width, face.height)
                                    .scaled(80, 80, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                                    .convertToFormat(QImage::Format_RGB32);
        auto *list = faces->findChild<QListWidget *>(QStringLiteral("faceListWidget"));
        QCOMPARE(list->count(), 1);
        const QRect item = list->visualItemRect(list->item(0));
        // The item's rectangle is in viewport coordinates, while the grab covers the window.
        const QPoint origin = list->viewport()->mapTo(&window, item.topLeft());
        // If the item is too small for the thumbnail, the loops never run and this start value
        // makes the check fail.
        double best = 1e9;
        // Tries each offset at which the thumbnail fits, so no margin inside the item is assumed.
        // An item of 90 x 100 with a thumbnail of 80 x 80 gives 11 x 21 = 231 positions.
        for (int dy = 0; dy + expected.height() <= item.height(); ++dy)
            for (int dx = 0; dx + expected.width() <= item.width(); ++dx)
                best = qMin(best, meanDifference(grab, expected, origin + QPoint(dx, dy)));
        QVERIFY2(best < 2.0, qPrintable(QStringLiteral("closest thumbnail differs by %1").arg(best)));
        QCOMPARE(faces->findChild<QRadioButton *>(QStringLiteral("faceRadioButton"))->text(),
                 QStringLiteral("FACE SELECTION (1 found)"));
        // The photo beside it is drawn too.
        QVERIFY(near(averageAround(grab, photo->mapTo(&window, QPoint(224, 130)), 2),
                     averageAround(source.convertToFormat(QImage::Format_RGB32), QPoint(224, 130), 2), 6));
    }

    void makeupShowsTheBlushSwatches()
    {
        TemporarySettings settings;
        QWidget window;
        auto *layout = new QHBoxLayout(&window);
        auto *left = new QVBoxLayout;
        auto *right = new QVBoxLayout;
        auto *skin = new SkinWidget(&window);
        auto *eyes = new EyesWidget(&window);
        auto *face = new FaceWidget(&window);
        auto *makeup = new MakeupWidget(&window);
        left->addWidget(skin);
        left->addWidget(eyes);
        left->addWidget(face);
        left->addStretch();
        right->addWidget(makeup);
        right->addStretch();
        layout->addLayout(left);
        layout->addLayout(right);

        QVEKParams params;
        VEKParams &p = params.layerParams(0);
        // Replaces the whole layer block, so it has to come before the switches below, which it
        // would otherwise reset.
        p = defaultParams();
        p.bGroupSkin = p.bGroupEyes = p.bGroupMakeup = true;
        // One panel stays off so that the grab shows both looks side by side.
        p.bGroupFace = false;
        p.fbBlemishOn = p.fbEyeEnhanceOn = p.fbCatchlightOn = true;
        p.fbCatchlightMode = 4;
        p.fbSkinToningOn = p.fbBlushOn = true;
        p.fbBlush = 70;
        // The four pointers have different types; naming the list's type converts them to the
        // common base class, which a plain braced list could not deduce.
        for (FaceRetouchPanel *panel : std::initializer_list<FaceRetouchPanel *>{skin, eyes, face, makeup})
            panel->setParams(&params);
        window.resize(700, 900);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        auto *blush = makeup->findChild<BlushWidget *>(QStringLiteral("blushSampler"));
        QTest::mouseClick(blush->findChild<QToolButton *>(QStringLiteral("showButton")), Qt::LeftButton);
        QTest::qWait(200);
        const QImage grab = grabWindow(window, QStringLiteral("makeup-blush-swatches.png"));

        auto *list = blush->findChild<QListView *>(QStringLiteral("colorList"));
        QVERIFY(list->isVisible());
        // Checked before the loop, which asks for rows 0 to 11 and would get invalid indexes from
        // a shorter model.
        QCOMPARE(list->model()->rowCount(), 12);
        for (int row = 0; row < 12; ++row) {
            const QModelIndex index = list->model()->index(row, 0);
            // The expected colour comes from the model, so the loop compares the drawing with the
            // data and holds no colour table of its own.
            const QColor colour = index.data(Qt::BackgroundRole).value<QBrush>().color();
            const QPoint centre = list->viewport()->mapTo(&window, list->visualRect(index).center());
            const QColor seen = averageAround(grab, centre, 3);
            QVERIFY2(near(seen, colour, 2), qPrintable(QStringLiteral("swatch %1 shows %2, not %3")
                                                           .arg(row)
                                                           .arg(describe(seen), describe(colour))));
        }
        // The blush chip shows the photo's blush colour.
        auto *chip = blush->findChild<QPushButton *>(QStringLiteral("currentColorLabel"));
        const QColor chipSeen = averageAround(grab, chip->mapTo(&window, chip->rect().center()), 2);
        // This is the blush colour of defaultParams(), which nothing above changes. A new default
        // colour has to be entered here too.
        QVERIFY2(near(chipSeen, QColor(0xFD, 0x71, 0x71), 3), qPrintable(describe(chipSeen)));
    }
};

QTEST_MAIN(TestFacePanelsScreen)
#include "tst_facepanelsscreen.moc"
