// The two RAW panels drawn by a real X server with the application style
// sheet: beside a DNG developed through the real RAW engine both panels draw
// the camera the engine read; beside a PNG the main window's panel draws its
// note that the photo cannot be developed. The grabs are written for a person
// to look at.

#include "paneltestsupport.h"
#include "platform/facade/ivekplatform.h"
#include "platform/facade/qvekplatform.h"
#include "rawpaneltestsupport.h"
#include "resources/styleresources.h"
#include "screentestsupport.h"
#include "tests/platform/fixturewriter.h"
#include "ui/panels/rawadjustmentswidget.h"
#include "ui/panels/rawwidget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLibrary>
#include <QScreen>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWindow>

namespace
{
// Reads the pixels back from the screen the window is on, so the picture holds what the X server
// drew, style sheet and child widgets included. The assertions work on the returned image.
QImage grabWindow(QWidget &window, const QString &name)
{
    // Pending paint and layout events run first; without them the grab could catch the window
    // before its last repaint.
    QCoreApplication::processEvents();
    const QImage image = window.windowHandle()->screen()->grabWindow(window.winId()).toImage();
    image.save(QStringLiteral(LUMETTA_SCREENSHOT_DIR "/") + name);
    return image;
}

// How many pixels of a label's text area stand out from the label's own
// background (its first column of pixels): drawn text makes many.
int textPixels(const QImage &grab, QWidget &window, QLabel *label)
{
    // The grab is indexed with window coordinates, which only fits when one window unit is one
    // grabbed pixel. The DNG test compares the two sizes before it measures any text.
    const QRect area(label->mapTo(&window, QPoint(0, 0)), label->size());
    // The sample sits one pixel inside the left edge at mid height, so the count means something
    // only while no text is drawn at that spot.
    const QColor background = grab.pixelColor(area.left() + 1, area.center().y());
    int count = 0;
    // QRect's bottom and right are the last row and column inside the area, hence <= in both
    // loops.
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (!near(grab.pixelColor(x, y), background, 40))
                ++count;
        }
    }
    return count;
}

// The brightest grey of a label's area: light text on the dark panel.
int brightest(const QImage &grab, QWidget &window, QLabel *label)
{
    const QRect area(label->mapTo(&window, QPoint(0, 0)), label->size());
    // qGray runs from 0 to 255, so 0 is a floor that the first pixel can replace.
    int most = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            most = qMax(most, qGray(grab.pixel(x, y)));
    }
    return most;
}

// The photo is scaled to 480 wide with its proportions kept, so the tests can sample x = 240 as
// its middle column. The parent owns the label.
QLabel *photoLabel(QWidget *parent, const QImage &image)
{
    auto *photo = new QLabel(parent);
    photo->setPixmap(QPixmap::fromImage(image.scaledToWidth(480, Qt::SmoothTransformation)));
    return photo;
}
} // namespace

class TestRawPanelsScreen : public QObject
{
    Q_OBJECT

  private slots:
    // When this function fails, QtTest runs none of the tests below, so they may rely on the style
    // sheet and on a usable directory.
    void initTestCase()
    {
        QVERIFY2(installApplicationLook(), "this test draws on a real X server (run it under xvfb-run)");
        QVERIFY(m_dir.isValid());
    }

    // The camera and lens texts travel from the written file through the engine's rawInfo into the
    // panels, so the label check at the end covers that whole path and not just a text handed to a
    // widget.
    void bothPanelsBesideADevelopedDng()
    {
        TemporarySettings settings;
        // A DNG made from a real photo, developed by the real RAW engine.
        QImage source(QStringLiteral(LUMETTA_TEST_DATA_DIR "/photos/rocket.jpg"));
        QVERIFY(!source.isNull());
        // The format of a decoded JPEG depends on the file; this gives the fixture writer one
        // 32-bit layout.
        source = source.convertToFormat(QImage::Format_RGB32);
        const QString path = m_dir.filePath(QStringLiteral("rocket.dng"));
        QVERIFY(FixtureWriter::writeDng(path, source.width(), source.height(), FixtureWriter::photo(source),
                                        "Lumetta", "Test Body"));
        QLibrary *raw = VEKPlatformLoadRawLibrary(LUMETTA_PLUGIN_DIR "/zendlesdk", L"", L"", nullptr);
        QVERIFY(raw);
        QImage developed;
        bool supported = false;
        QByteArray camera, lens;
        {
            // The inner block ends the platform before the RAW library it was given is unloaded.
            // What the panels need later is declared outside it.
            QVEKPlatform platform("Lumetta", QStringLiteral(LUMETTA_STUB_PLUGIN_DIR "/complete"),
                                  m_dir.filePath(QStringLiteral("temp")),
                                  m_dir.filePath(QStringLiteral("looks")), 0);
            float factor = 1.0f;
            QCOMPARE(platform.openImage(path, 1200, &factor, raw, nullptr, {}), 0);
            int width = 0, height = 0;
            QCOMPARE(platform.rawInfo(&supported, &camera, &lens, &width, &height), 0);
            QCOMPARE(platform.image(developed, true, false), 0);
            // A deep copy, so the pixels do not depend on memory that may end with the platform at
            // the closing brace.
            developed = developed.copy();
        }
        VEKPlatformUnloadRawLibrary(raw);
        QVERIFY(supported);
        QVERIFY(!developed.isNull());

        QWidget window;
        auto *layout = new QHBoxLayout(&window);
        QLabel *photo = photoLabel(&window, developed);
        layout->addWidget(photo, 0, Qt::AlignTop);
        auto *column = new QVBoxLayout;
        auto *adjustments = new RAWAdjustmentsWidget(&window);
        auto *editor = new RAWWidget(&window);
        column->addWidget(adjustments);
        column->addWidget(editor);
        column->addStretch();
        layout->addLayout(column);

        auto record = makeDefaultRawParams();
        record->exposure = 0.5f;
        record->whiteBalanceMode = RAWWidget::Sunny;
        // The list needs one common type, hence the casts to QWidget; qobject_cast then finds each
        // panel's own class again. Both panels get the same record object, not a copy each.
        for (auto *panel : {static_cast<QWidget *>(adjustments), static_cast<QWidget *>(editor)}) {
            if (auto *a = qobject_cast<RAWAdjustmentsWidget *>(panel)) {
                a->setRawInfo(supported, QString::fromUtf8(camera), QString::fromUtf8(lens));
                a->setRawParams(record);
            } else if (auto *e = qobject_cast<RAWWidget *>(panel)) {
                e->setRawInfo(supported, QString::fromUtf8(camera), QString::fromUtf8(lens));
                e->setRawParams(record);
            }
        }
        window.resize(840, 720);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Exposure only says that the window is on screen; the extra time lets the styled children
        // finish painting.
        QTest::qWait(200);
        const QImage grab = grabWindow(window, QStringLiteral("raw-panels-dng.png"));
        QCOMPARE(grab.size(), window.size());

        // The developed photo is drawn, not the window's background.
        const QColor photoPixel = averageAround(grab, photo->mapTo(&window, QPoint(240, 100)), 2);
        QVERIFY2(!near(photoPixel, QColor(42, 42, 42), 8), qPrintable(describe(photoPixel)));
        // Both camera labels carry light text; the note is not drawn.
        for (QWidget *panel : {static_cast<QWidget *>(adjustments), static_cast<QWidget *>(editor)}) {
            // Both panels use the same object names, so the search starts at the panel and not at
            // the window.
            auto *label = rawChild<QLabel>(panel, "RawCameraLabel");
            QCOMPARE(label->text(), QStringLiteral("Lumetta Test Body"));
            QVERIFY(label->isVisible());
            const int drawn = textPixels(grab, window, label);
            // isVisible tells only the widget's state; the pixel count shows that glyphs really
            // reached the screen.
            QVERIFY2(drawn > 40, qPrintable(QString::number(drawn)));
            QVERIFY2(brightest(grab, window, label) > 150,
                     qPrintable(QString::number(brightest(grab, window, label))));
            QVERIFY(!rawChild<QLabel>(panel, "RawNotSupportedLabel")->isVisible());
        }
    }

    void theMainWindowsPanelBesideAPng()
    {
        TemporarySettings settings;
        const QImage source(QStringLiteral(LUMETTA_TEST_DATA_DIR "/photos/coffee.png"));
        QVERIFY(!source.isNull());
        QWidget window;
        auto *layout = new QHBoxLayout(&window);
        QLabel *photo = photoLabel(&window, source);
        layout->addWidget(photo, 0, Qt::AlignTop);
        auto *column = new QVBoxLayout;
        auto *adjustments = new RAWAdjustmentsWidget(&window);
        column->addWidget(adjustments);
        column->addStretch();
        layout->addLayout(column);
        // With false the panel swaps its camera label for the note, and the end of the test checks
        // both halves of that swap.
        adjustments->setRawInfo(false, QString(), QString());
        adjustments->setRawParams(makeDefaultRawParams());
        window.resize(840, 400);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTest::qWait(200);
        const QImage grab = grabWindow(window, QStringLiteral("raw-adjustments-png.png"));

        const QColor photoPixel = averageAround(grab, photo->mapTo(&window, QPoint(240, 150)), 2);
        QVERIFY2(!near(photoPixel, QColor(42, 42, 42), 8), qPrintable(describe(photoPixel)));
        auto *note = rawChild<QLabel>(adjustments, "RawNotSupportedLabel");
        QVERIFY(note->isVisible());
        const int drawn = textPixels(grab, window, note);
        QVERIFY2(drawn > 100, qPrintable(QString::number(drawn)));
        QVERIFY(!rawChild<QLabel>(adjustments, "RawCameraLabel")->isVisible());
    }

  private:
    // Holds the DNG and the platform's two folder paths, and is removed together with the test
    // object.
    QTemporaryDir m_dir;
};

// The class with Q_OBJECT is defined in this .cpp, so its moc output has to be included after it.
QTEST_MAIN(TestRawPanelsScreen)
#include "tst_rawpanelsscreen.moc"
