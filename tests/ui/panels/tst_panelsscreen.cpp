// The Tone and Quick corrections panels beside a real photo, with the
// application style sheet, drawn by a real X server: the quick buttons carry
// their colours, a switched-off panel's body is drawn disabled and turns
// enabled with its switch. The grabs are written for a person to look at.

#include "model/params/qvekparams.h"
#include "paneltestsupport.h"
#include "resources/styleresources.h"
#include "ui/panels/modifierbutton.h"
#include "ui/panels/quickcorrectwidget.h"
#include "ui/panels/sliderwrapper.h"
#include "ui/panels/tonewidget.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

namespace
{
// Shows two panels next to a photo, grabs the window from the screen and compares averaged pixel
// patches with expected colours. The Tone group starts switched off and is then switched on, and
// the same handle position is sampled in both grabs. Patches are used instead of single pixels to
// even out noise: a radius of 1 averages 9 pixels, a radius of 2 averages 25. The caller must keep
// the whole patch inside the image. Style, font and output folder are set up once before the test,
// since the colours depend on them.
QColor averageAround(const QImage &image, const QPoint &centre, int radius = 1)
{
    int r = 0, g = 0, b = 0, n = 0;
    for (int y = centre.y() - radius; y <= centre.y() + radius; ++y) {
        for (int x = centre.x() - radius; x <= centre.x() + radius; ++x) {
            const QColor c = image.pixelColor(x, y);
            r += c.red();
            g += c.green();
            b += c.blue();
            ++n;
        }
    }
    return QColor(r / n, g / n, b / n);
}

// Compares channel by channel, so one channel beyond the tolerance is enough to fail. With the
// default 3, a red of 94 still matches 91, but 95 does not.
bool near(const QColor &a, const QColor &b, int tolerance = 3)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance &&
           qAbs(a.blue() - b.blue()) <= tolerance;
}

// Puts the measured colour into the failure message, so a mismatch can be judged without opening
// the image.
QString describe(const QColor &c)
{
    return QStringLiteral("(%1, %2, %3)").arg(c.red()).arg(c.green()).arg(c.blue());
}
} // namespace

class TestPanelsScreen : public QObject
{
    Q_OBJECT

  private slots:
    void initTestCase()
    {
        // A failure here makes Qt Test skip the test function, so no colours are compared on
        // another platform plugin.
        QVERIFY2(QGuiApplication::platformName() == QLatin1String("xcb"),
                 "this test draws on a real X server (run it under xvfb-run)");
        // Must come before the style sheet is read, because the `:/Style` path exists only once
        // the resources are registered.
        registerStyleResources();
        qApp->setFont(QFont(QStringLiteral("Open Sans"), 12));
        qApp->setStyleSheet(readStyleSheet(QStringLiteral(":/Style/stylesheet.css")));
        // `QImage::save` does not create missing folders.
        QDir().mkpath(QStringLiteral(LUMETTA_SCREENSHOT_DIR));
    }

    void toneAndQuickBesideAPhoto()
    {
        // Created before the panels and destroyed after them, so the temporary settings cover
        // their whole life.
        TemporarySettings settings;
        QWidget window;
        window.setObjectName(QStringLiteral("panelsWindow"));
        auto *layout = new QHBoxLayout(&window);
        auto *photo = new QLabel(&window);
        const QImage source(QStringLiteral(LUMETTA_TEST_DATA_DIR "/photos/coffee.png"));
        QVERIFY(!source.isNull());
        photo->setPixmap(QPixmap::fromImage(source.scaledToWidth(480, Qt::SmoothTransformation)));
        layout->addWidget(photo, 0, Qt::AlignTop);
        auto *column = new QVBoxLayout;
        auto *tone = new ToneWidget(&window);
        auto *quick = new QuickCorrectWidget(&window);
        column->addWidget(tone);
        column->addWidget(quick);
        column->addStretch();
        layout->addLayout(column);

        QVEKParams params;
        // A reference into `params`, not a copy. Changing `p` later changes what the panels read
        // at their next `setParams`.
        VEKParams &p = params.layerParams(0);
        p.bGroupTone = false;
        p.bGroupQuickCorrect = true;
        p.iDeltaR = 12;
        p.iDeltaG = -5;
        tone->setParams(&params);
        quick->setParams(&params);
        quick->setActionValue(QuickCorrectStrength, 100);

        window.resize(900, 640);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Exposure says only that the window may paint; the extra wait gives the server time to
        // show the finished drawing.
        QTest::qWait(200);

        // Takes the pixels from the screen instead of rendering the widget again, so the result is
        // what the X server really shows. Pending events are handled first so that queued repaints
        // are included.
        const auto grab = [&window](const QString &name) {
            QCoreApplication::processEvents();
            const QImage image = window.windowHandle()->screen()->grabWindow(window.winId()).toImage();
            image.save(QStringLiteral(LUMETTA_SCREENSHOT_DIR "/") + name);
            return image;
        };
        const auto at = [&window](QWidget *widget, const QPoint &point) {
            return widget->mapTo(&window, point);
        };

        const QImage off = grab(QStringLiteral("panels-tone-off-quick.png"));
        // Equal sizes mean one image pixel per widget unit. The mapped widget positions below rely
        // on this to serve directly as pixel coordinates.
        QCOMPARE(off.size(), window.size());

        // The photo is drawn, not the background.
        const QColor photoPixel = averageAround(off, at(photo, QPoint(240, 150)), 2);
        QVERIFY2(!near(photoPixel, QColor(42, 42, 42), 8), qPrintable(describe(photoPixel)));

        auto *red = quick->findChild<ModifierButton *>(QStringLiteral("redChannelButton"));
        auto *strength = quick->findChild<ModifierButton *>(QStringLiteral("strengthBigButton"));
        // Four pixels in from the left edge, the patch covers columns 3 to 5, which keeps it on
        // the button's background and away from centred text.
        const QColor redPixel = averageAround(off, at(red, QPoint(4, red->height() / 2)));
        const QColor strengthPixel = averageAround(off, at(strength, QPoint(4, strength->height() / 2)));
        QVERIFY2(near(redPixel, QColor(91, 46, 46)), qPrintable(describe(redPixel)));
        QVERIFY2(near(strengthPixel, QColor(70, 210, 242)), qPrintable(describe(strengthPixel)));

        // Header frames carry the group colour.
        auto *header = tone->findChild<QFrame *>(QStringLiteral("frame"));
        // Near the top edge at half the width, the patch covers rows 2 to 4 of the header.
        const QColor headerPixel = averageAround(off, at(header, QPoint(header->width() / 2, 3)));
        QVERIFY2(near(headerPixel, QColor(61, 61, 61)), qPrintable(describe(headerPixel)));

        // The switched-off Tone body draws its black point handle disabled.
        auto *blackPoint = tone->findChild<SliderWrapper *>(QStringLiteral("blackPointSlider"));
        // Worked out once and used for both grabs, so the two colours belong to the same spot and
        // differ only by the switch.
        const QPoint handle = at(blackPoint, sliderHandleRect(blackPoint).center());
        const QColor offHandle = averageAround(off, handle);
        QVERIFY2(near(offHandle, QColor(110, 110, 110), 6), qPrintable(describe(offHandle)));

        p.bGroupTone = true;
        // Changing the flag does not reach the widget by itself; the panel has to be given the
        // parameters again.
        tone->setParams(&params);
        QTest::qWait(100);
        const QImage on = grab(QStringLiteral("panels-tone-on-quick.png"));
        const QColor onHandle = averageAround(on, handle);
        // The handle goes from about 110 when disabled to about 222 when enabled. The tolerance of
        // 6 is far smaller than that gap, so neither state can pass for the other.
        QVERIFY2(near(onHandle, QColor(222, 222, 222), 6), qPrintable(describe(onHandle)));
    }
};

QTEST_MAIN(TestPanelsScreen)
#include "tst_panelsscreen.moc"
