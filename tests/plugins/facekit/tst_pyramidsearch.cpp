// The face search over the detector's pyramid, its levels scanned at once:
// exactly the hits of dlib's own detector, boxes and confidences, on a photo
// with one face, on a group of small faces and on one without.

#include "base/rowbands.h"
#include "plugins/facekit/pyramidsearch.h"

#include <QImage>
#include <QPainter>
#include <QtTest>

#include <dlib/image_processing/frontal_face_detector.h>
#include <dlib/image_transforms/interpolation.h>

using facekit::GreyImage;

namespace
{

GreyImage greyOf(const QImage &picture)
{
    const QImage grey = picture.convertToFormat(QImage::Format_Grayscale8);
    GreyImage g;
    g.set_size(grey.height(), grey.width());
    for (long y = 0; y < g.nr(); ++y)
        std::memcpy(&g[y][0], grey.constScanLine(int(y)), size_t(g.nc()));
    return g;
}

QImage photo(const char *name)
{
    return QImage(QStringLiteral(LUMETTA_TEST_DATA_DIR "/photos/") + QLatin1String(name));
}

} // namespace

class TestPyramidSearch : public QObject
{
    Q_OBJECT

  private slots:
    void initTestCase()
    {
        // The detector the build decoded into the plug-in's data folder.
        qputenv("LUMETTA_FACE_DETECTOR", LUMETTA_PLUGIN_DIR "/facekit-data/frontal_face_detector.dat");
    }

    // Run first: nothing before it has searched. Preparing reads the detector
    // and leaves the threads a search spreads over started.
    void prepareStartsWhatTheSearchWaitsFor()
    {
        QCOMPARE(lumetta::px::BandPool::shared().workerCount(), 0);
        QVERIFY(facekit::prepareSearch());
        QCOMPARE(lumetta::px::BandPool::shared().workerCount(), lumetta::px::defaultThreadCount() - 1);
        QVERIFY(facekit::prepareSearch()); // once is enough; a second call changes nothing
        QCOMPARE(lumetta::px::BandPool::shared().workerCount(), lumetta::px::defaultThreadCount() - 1);
    }

    void sameHitsAsDlibsDetector_data()
    {
        QTest::addColumn<QImage>("picture");
        QTest::addColumn<int>("least"); // hits at the least
        QTest::newRow("one face") << photo("astronaut.png") << 1;
        // Twelve small heads, enlarged as the kit enlarges a group's copy.
        const QImage head = photo("astronaut.png").copy(QRect(140, 40, 170, 170)).scaled(70, 70);
        QImage group(6 * 75, 2 * 75 + 40, QImage::Format_RGB888);
        group.fill(QColor(96, 104, 112));
        {
            QPainter p(&group);
            for (int i = 0; i < 12; ++i)
                p.drawImage(2 + (i % 6) * 75, 20 + (i / 6) * 75, i % 2 ? head.mirrored(true, false) : head);
        }
        QTest::newRow("a group") << group.scaled(group.size() * 3, Qt::IgnoreAspectRatio,
                                                 Qt::SmoothTransformation)
                                 << 10;
        QTest::newRow("no face") << photo("coffee.png") << 0;
    }

    void sameHitsAsDlibsDetector()
    {
        QFETCH(QImage, picture);
        QFETCH(int, least);
        const GreyImage grey = greyOf(picture);
        dlib::frontal_face_detector detector = dlib::get_frontal_face_detector();
        std::vector<dlib::rect_detection> want;
        detector(grey, want, 0.25);
        const std::vector<dlib::rect_detection> got = facekit::pyramidSearch(grey, 0.25);
        QVERIFY(int(want.size()) >= least);
        QCOMPARE(got.size(), want.size());
        // The same hits; ties in confidence may come in either order.
        for (const dlib::rect_detection &w : want) {
            const auto same = std::find_if(got.begin(), got.end(), [&](const dlib::rect_detection &g) {
                return g.rect == w.rect && g.weight_index == w.weight_index;
            });
            QVERIFY(same != got.end());
            QCOMPARE(same->detection_confidence, w.detection_confidence);
        }
        for (size_t i = 1; i < got.size(); ++i)
            QVERIFY(got[i - 1].detection_confidence >= got[i].detection_confidence);
    }
};

QTEST_GUILESS_MAIN(TestPyramidSearch)
#include "tst_pyramidsearch.moc"
