// Under a real X server: crop mode over the single image area at fit, with a
// real photo, as a person sees it. The grab is written under the build folder.

#include "../testphoto.h"
#include "model/params/qvekparams.h"
#include "model/presets/vignettepreset.h"
#include "paneltestsupport.h"
#include "screentestsupport.h"
#include "ui/display/cropoverlay.h"
#include "ui/display/singleimagearea.h"
#include "ui/panels/cropwidget.h"
#include "ui/panels/graduatedfilterwidget.h"
#include "ui/state/globaloperationsmanager.h"

#include <QComboBox>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <QtTest>

// Drives the crop and graduated filter panels by their real widgets, then judges pixels read back
// from the screen. Each test builds its own widgets, so neither needs the other's state.
class TestCropScreen : public QObject
{
    Q_OBJECT

  private slots:
    void initTestCase()
    {
        // A skip in initTestCase makes Qt Test pass over the test functions too, so without the
        // look no colour is compared.
        if (!installApplicationLook())
            QSKIP("needs a real X server (ctest runs this under xvfb-run)");
        qRegisterMetaType<CropSettings>();
    }

    void cropModeOverThePhoto()
    {
        // Declared first so that it is destroyed last, after the widgets below.
        TemporarySettings settings;
        QImage photoImage(QStringLiteral(LUMETTA_TEST_DATA_DIR "/photos/coffee.png"));
        QVERIFY(!photoImage.isNull());
        photoImage = photoImage.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
        TestPhoto photo;
        photo.load(photoImage.size(), photoImage.size(), photoImage, photoImage);

        SingleImageArea area;
        area.resize(900, 700);
        area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&area));
        area.setVekImage(photo.document);
        area.setZoomMode(AbstractImageArea::ZoomFit);

        GlobalOperationsManager manager;
        CropWidget panel;
        panel.setGlobalOperationsManager(&manager);
        panel.setImageArea(&area);
        CropSettings crop;
        crop.active = true;
        // Fractions of the photo as x, y, width and height: this one starts a fifth of the way in
        // and covers 45 % of the width and half of the height.
        crop.rect = QRectF(0.2, 0.25, 0.45, 0.5);
        panel.imageChanged(photoImage.size(), crop);
        // The click is handled before click() returns, so the overlay can be asked for on the next
        // line without running the event loop.
        panel.findChild<QPushButton *>("startCroppingButton")->click();
        CropOverlay *overlay = panel.overlay();
        QVERIFY(overlay);
        // Equal sizes let one pair of coordinates serve the overlay, the area and the grab in the
        // checks below.
        QCOMPARE(overlay->size(), area.size());

        // The grab reads what is on the screen, so the event loop has to run long enough for the
        // photo and the overlay to be painted.
        QTest::qWait(300);
        const QImage grab =
            area.screen()->grabWindow(area.winId()).toImage().convertToFormat(QImage::Format_RGB32);
        QDir().mkpath(QStringLiteral(LUMETTA_SCREENSHOT_DIR));
        grab.save(QStringLiteral(LUMETTA_SCREENSHOT_DIR "/crop-mode.png"));

        // Both rectangles are in overlay pixels: the frame is the whole photo at fit, the crop
        // area the part of it that is kept.
        const QRectF frame = overlay->geometryModel().imageFrame();
        const QRect rect = overlay->geometryModel().cropArea().toRect();
        const QImage photoRgb = photoImage.convertToFormat(QImage::Format_RGB32);
        // The overlay's frame lies where the area shows the photo at fit.
        const QRectF shown(area.mapFromScene(QPointF(0, 0)),
                           area.mapFromScene(QPointF(photoImage.width(), photoImage.height())));
        // mapFromScene rounds to whole pixels while the frame is fractional, hence the slack of
        // two pixels on each side.
        QVERIFY2(qAbs(shown.left() - frame.left()) <= 2 && qAbs(shown.right() - frame.right()) <= 2 &&
                     qAbs(shown.top() - frame.top()) <= 2 && qAbs(shown.bottom() - frame.bottom()) <= 2,
                 "the frame is not where the photo is");

        // Samples a coarse grid over the frame and sorts each point into kept, dimmed or neither.
        // The last group is a band 14 pixels to either side of the crop edge, where the frame line
        // and handles would spoil the comparison.
        int inside = 0, insideClose = 0, outside = 0, outsideHalf = 0;
        for (int y = int(frame.top()) + 4; y < frame.bottom() - 4; y += 11) {
            for (int x = int(frame.left()) + 4; x < frame.right() - 4; x += 13) {
                // Goes back from the screen to the photo's own pixel, so the expected colour comes
                // from the source image and not from a second rendering. Rounding can land just
                // outside the photo, and such points are dropped.
                const QPoint p = area.mapToScene(QPoint(x, y)).toPoint();
                if (!photoRgb.rect().contains(p))
                    continue;
                const QColor want = photoRgb.pixelColor(p);
                const QColor got = grab.pixelColor(x, y);
                if (rect.adjusted(14, 14, -14, -14).contains(x, y)) {
                    // Away from the guide lines of thirds.
                    const double u = double(x - rect.left()) / rect.width();
                    const double v = double(y - rect.top()) / rect.height();
                    if (qAbs(u - 1.0 / 3) < 0.03 || qAbs(u - 2.0 / 3) < 0.03 || qAbs(v - 1.0 / 3) < 0.04 ||
                        qAbs(v - 2.0 / 3) < 0.04)
                        continue;
                    // Inside the rectangle the photo must show unchanged. The tolerance covers the
                    // scaling to fit, which blends neighbouring pixels that the single source
                    // pixel does not reflect.
                    ++inside;
                    insideClose += near(got, want, 24);
                } else if (!rect.adjusted(-14, -14, 14, 14).contains(x, y)) {
                    ++outside;
                    // Outside, the photo must show at half brightness: a source pixel of 200, 100,
                    // 50 is expected as 100, 50, 25. Halving shrinks scaling differences as well,
                    // so the tolerance is half of the one used inside.
                    const QColor half(want.red() / 2, want.green() / 2, want.blue() / 2);
                    outsideHalf += near(got, half, 12);
                }
            }
        }
        // Makes sure the shares below rest on enough points of both kinds, and that the crop did
        // not fill the frame or vanish.
        QVERIFY(inside > 50 && outside > 50);
        // The comparison is strict: of 100 points at least 96 must match. The few misses allowed
        // are for sharp detail in the photo.
        QVERIFY2(insideClose > inside * 0.95,
                 qPrintable(QStringLiteral("%1 of %2").arg(insideClose).arg(inside)));
        QVERIFY2(outsideHalf > outside * 0.95,
                 qPrintable(QStringLiteral("%1 of %2").arg(outsideHalf).arg(outside)));
        // The frame line along the top edge, away from the handles.
        // (The rectangle's edge falls between pixels; the row nearest it carries the line.)
        const double top = overlay->geometryModel().cropArea().top();
        // Tries the row above, the row itself and the row below, and keeps the one whose grey is
        // nearest to 240. For a top of 212.6 those are rows 211, 212 and 213. The column a quarter
        // of the way along also stays clear of the guides at the thirds.
        int row = int(top);
        for (int y = int(top) - 1; y <= int(top) + 1; ++y)
            if (qAbs(qGray(grab.pixel(rect.left() + rect.width() / 4, y)) - 240) <
                qAbs(qGray(grab.pixel(rect.left() + rect.width() / 4, row)) - 240))
                row = y;
        const QColor line = grab.pixelColor(rect.left() + rect.width() / 4, row);
        QVERIFY2(near(line, QColor(240, 240, 240), 2), qPrintable(describe(line)));
    }

    void panelsInTheApplicationLook()
    {
        TemporarySettings settings;
        QWidget column;
        auto *layout = new QVBoxLayout(&column);
        layout->setContentsMargins(0, 0, 0, 0);
        // Created without a parent: adding them to the column's layout makes them its children, so
        // the column deletes them.
        auto *crop = new CropWidget;
        auto *graduated = new GraduatedFilterWidget;
        layout->addWidget(crop);
        layout->addWidget(graduated);
        layout->addStretch(); // panels stack from the top, as in the window's panel column
        column.resize(342, 1150);
        column.show();
        QVERIFY(QTest::qWaitForWindowExposed(&column));
        QVEKParams params;
        // The preset is written into the parameters before the panel gets them. The panel is not
        // told the preset's name, which the last check expects to find in its combo box.
        applyVignettePreset(vignettePresets(), params, QStringLiteral("Heavy Portrait Vignette"));
        graduated->setParams(&params);
        QTest::qWait(300);
        const QImage grab =
            column.screen()->grabWindow(column.winId()).toImage().convertToFormat(QImage::Format_RGB32);
        grab.save(QStringLiteral(LUMETTA_SCREENSHOT_DIR "/crop-and-graduated-panels.png"));

        // The chosen layer's button is painted in the accent colour, the other one dark.
        auto centreOf = [&](const char *name) {
            QWidget *w = column.findChild<QWidget *>(QLatin1String(name));
            // Gives a point four pixels in from the left edge at half height, in the column's
            // coordinates because those are the grab's. It samples the button's fill near its
            // edge, not its middle.
            return w->mapTo(&column, QPoint(4, w->height() / 2));
        };
        const QColor outside = averageAround(grab, centreOf("outsideButton"));
        const QColor inside = averageAround(grab, centreOf("insideButton"));
        QVERIFY2(near(outside, QColor(70, 210, 242), 6), qPrintable(describe(outside)));
        QVERIFY2(near(inside, QColor(61, 61, 61), 6), qPrintable(describe(inside)));
        // The radial button is checked: its accent border.
        QWidget *radial = column.findChild<QWidget *>(QStringLiteral("radialGradientButton"));
        // Row 0 at half width lies on the top border, away from the corners.
        const QColor border = grab.pixelColor(radial->mapTo(&column, QPoint(radial->width() / 2, 0)));
        QVERIFY2(near(border, QColor(70, 210, 242), 6), qPrintable(describe(border)));
        QCOMPARE(column.findChild<QComboBox *>(QStringLiteral("presetComboBox"))->currentText(),
                 QStringLiteral("Heavy Portrait Vignette"));
    }
};

// The class is declared in a .cpp file, so its generated moc code has to be included after it.
QTEST_MAIN(TestCropScreen)
#include "tst_cropscreen.moc"
