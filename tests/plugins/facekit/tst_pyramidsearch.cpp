// The face search over the detector's pyramid, its levels scanned at once:
// exactly the hits of dlib's own detector, boxes and confidences, on a photo
// with one face, on a group of small faces and on one without, with the
// search's arithmetic built for every processor and built for AVX2.

#include "base/rowbands.h"
#include "plugins/facekit/pyramidsearch.h"
#include "plugins/facekit/searchkernels.h"

#include <QFile>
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

const char kAvx2Library[] = LUMETTA_PLUGIN_DIR "/facekit-data/libfacekit-avx2.so";

// The build of the search's arithmetic a row names; skips the row where this
// processor or build has no AVX2 one.
const facekit::SearchKernels *kernelsNamed(const QString &name)
{
    if (name == QLatin1String("portable"))
        return &facekit::portableKernels();
    if (!facekit::processorHasAvx2() || !QFile::exists(QString::fromLatin1(kAvx2Library)))
        return nullptr;
    std::string reason;
    const facekit::SearchKernels *k = facekit::avx2KernelsFrom(kAvx2Library, &reason);
    if (!k)
        qWarning("%s: %s", kAvx2Library, reason.c_str());
    return k;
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
        QTest::addColumn<QString>("kernels");
        QTest::addColumn<QImage>("picture");
        QTest::addColumn<int>("least"); // hits at the least
        // Twelve small heads, enlarged as the kit enlarges a group's copy.
        const QImage head = photo("astronaut.png").copy(QRect(140, 40, 170, 170)).scaled(70, 70);
        QImage group(6 * 75, 2 * 75 + 40, QImage::Format_RGB888);
        group.fill(QColor(96, 104, 112));
        {
            QPainter p(&group);
            for (int i = 0; i < 12; ++i)
                p.drawImage(2 + (i % 6) * 75, 20 + (i / 6) * 75, i % 2 ? head.mirrored(true, false) : head);
        }
        const QImage bigGroup =
            group.scaled(group.size() * 3, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        for (const char *kernels : {"portable", "avx2"}) {
            const QString k = QLatin1String(kernels);
            QTest::addRow("one face, %s", kernels) << k << photo("astronaut.png") << 1;
            QTest::addRow("a group, %s", kernels) << k << bigGroup << 10;
            QTest::addRow("no face, %s", kernels) << k << photo("coffee.png") << 0;
        }
    }

    void sameHitsAsDlibsDetector()
    {
        QFETCH(QString, kernels);
        QFETCH(QImage, picture);
        QFETCH(int, least);
        const facekit::SearchKernels *k = kernelsNamed(kernels);
        if (!k && facekit::processorHasAvx2() && QFile::exists(QString::fromLatin1(kAvx2Library)))
            QFAIL("the AVX2 build is there but cannot be used");
        if (!k)
            QSKIP("no AVX2 on this processor or in this build");
        const GreyImage grey = greyOf(picture);
        dlib::frontal_face_detector detector = dlib::get_frontal_face_detector();
        std::vector<dlib::rect_detection> want;
        detector(grey, want, 0.25);
        const std::vector<dlib::rect_detection> got = facekit::pyramidSearch(grey, 0.25, *k);
        QVERIFY(int(want.size()) >= least);
        QCOMPARE(got.size(), want.size());
        // The same hits; ties in confidence may come in either order.
        for (const dlib::rect_detection &w : want) {
            const auto same = std::find_if(got.begin(), got.end(), [&](const dlib::rect_detection &g) {
                return g.rect == w.rect && g.weight_index == w.weight_index;
            });
            QVERIFY(same != got.end());
            QVERIFY2(same->detection_confidence == w.detection_confidence,
                     qPrintable(QStringLiteral("%1 against %2")
                                    .arg(same->detection_confidence, 0, 'g', 17)
                                    .arg(w.detection_confidence, 0, 'g', 17)));
        }
        for (size_t i = 1; i < got.size(); ++i)
            QVERIFY(got[i - 1].detection_confidence >= got[i].detection_confidence);
    }

    // Images searched at once in stages: the earliest stage with a sure face,
    // and those before it, answer as each searched alone; later stages are dropped.
    void stagesAnswerAsSearchesOfTheirOwn_data()
    {
        QTest::addColumn<QStringList>("photos"); // one per stage, in order
        QTest::addColumn<double>("sure");        // the margin a hit needs to settle the search
        QTest::addColumn<int>("answering"); // the earliest stage with a sure face; later ones are dropped
        QTest::newRow("a face upright")
            << QStringList{"astronaut.png", "coffee.png", "astronaut.png"} << 0.25 << 0;
        QTest::newRow("a face in the second stage")
            << QStringList{"coffee.png", "astronaut.png", "astronaut.png"} << 0.25 << 1;
        QTest::newRow("no face anywhere")
            << QStringList{"coffee.png", "chelsea.png", "coffee.png"} << 0.25 << 3;
        // The astronaut scores above 0.25 and far below 100: its hits settle nothing.
        QTest::newRow("faces not sure enough")
            << QStringList{"astronaut.png", "coffee.png", "astronaut.png"} << 100.0 << 3;
    }

    void stagesAnswerAsSearchesOfTheirOwn()
    {
        QFETCH(QStringList, photos);
        QFETCH(double, sure);
        QFETCH(int, answering);
        std::vector<GreyImage> greys;
        for (const QString &name : photos)
            greys.push_back(greyOf(photo(qPrintable(name))));
        // Three images a stage: one given, one enlarged and one enlarged and
        // turned on the search's threads; each answers as the same image
        // made beforehand and searched alone.
        std::vector<GreyImage> alone(3 * greys.size());
        std::vector<facekit::StagedImage> images;
        for (size_t s = 0; s < greys.size(); ++s) {
            facekit::StagedImage given, enlarged, turned;
            given.stage = enlarged.stage = turned.stage = int(s);
            given.image = &greys[s];
            dlib::assign_image(alone[3 * s], greys[s]);
            enlarged.source = turned.source = &greys[s];
            enlarged.rows = turned.rows = greys[s].nr() * 3 / 2;
            enlarged.cols = turned.cols = greys[s].nc() * 3 / 2;
            alone[3 * s + 1].set_size(enlarged.rows, enlarged.cols);
            dlib::resize_image(greys[s], alone[3 * s + 1], dlib::interpolate_bilinear());
            turned.turn = [](const GreyImage &from, GreyImage &to) {
                dlib::rotate_image(from, to, 3.14159265358979323846, dlib::interpolate_nearest_neighbor());
            };
            turned.sideBound = std::max(turned.rows, turned.cols);
            turned.turn(alone[3 * s + 1], alone[3 * s + 2]);
            images.push_back(given);
            images.push_back(enlarged);
            images.push_back(turned);
        }
        const std::vector<facekit::StagedHits> staged =
            facekit::stagedSearch(images, 0.25, sure, facekit::searchKernels());
        QCOMPARE(staged.size(), images.size());
        for (size_t i = 0; i < images.size(); ++i) {
            const int stage = images[i].stage;
            QCOMPARE(staged[i].searched, stage <= answering);
            if (stage > answering) {
                QVERIFY(staged[i].hits.empty());
                continue;
            }
            const std::vector<dlib::rect_detection> want = facekit::pyramidSearch(alone[i], 0.25);
            if (i % 3 != 0)
                QVERIFY(dlib::equal(dlib::mat(staged[i].made), dlib::mat(alone[i])));
            QCOMPARE(staged[i].hits.size(), want.size());
            if (i % 3 == 0) // the photo as it is: the face upright
                QCOMPARE(staged[i].hits.empty(), photos[stage] != QLatin1String("astronaut.png"));
            for (size_t h = 0; h < want.size(); ++h) {
                QCOMPARE(staged[i].hits[h].rect, want[h].rect);
                QVERIFY(staged[i].hits[h].detection_confidence == want[h].detection_confidence);
            }
        }
    }

    void deeperNearMissesComeFromTheLargestLevelOnly_data()
    {
        QTest::addColumn<int>("firstLevel"); // the largest level the image searches
        QTest::newRow("the whole pyramid") << 0;
        QTest::newRow("from its third level") << 2;
    }

    // Windows far under the threshold are kept from the largest level searched
    // alone, and keeping them changes no hit and no other near miss.
    void deeperNearMissesComeFromTheLargestLevelOnly()
    {
        QFETCH(int, firstLevel);
        const GreyImage grey = greyOf(photo("coffee.png"));
        std::vector<facekit::StagedImage> images(2);
        for (facekit::StagedImage &image : images) {
            image.source = &grey;
            image.rows = grey.nr() * 5 / 2;
            image.cols = grey.nc() * 5 / 2;
            image.firstLevel = size_t(firstLevel);
            image.nearConfidence = -0.7;
            image.nearLevels = 3;
        }
        images[1].largestNearConfidence = -1.6;
        const std::vector<facekit::StagedHits> staged =
            facekit::stagedSearch(images, 0.25, 0.6, facekit::searchKernels());
        const facekit::StagedHits &usual = staged[0], &deeper = staged[1];
        QCOMPARE(deeper.hits.size(), usual.hits.size());
        std::vector<facekit::LevelHit> rest;
        int deep = 0;
        for (const facekit::LevelHit &miss : deeper.near) {
            QVERIFY(miss.window.detection_confidence >= -1.6);
            if (miss.window.detection_confidence >= -0.7)
                rest.push_back(miss);
            else {
                QCOMPARE(miss.level, size_t(firstLevel));
                ++deep;
            }
        }
        // coffee.png holds several such windows at either level.
        QVERIFY(deep > 0);
        QCOMPARE(rest.size(), usual.near.size());
        for (size_t i = 0; i < rest.size(); ++i) {
            QCOMPARE(rest[i].window.rect, usual.near[i].window.rect);
            QCOMPARE(rest[i].level, usual.near[i].level);
        }
    }

    // A large level is enlarged, shrunk and measured in bands of rows: every
    // band holds dlib's numbers for those rows of the whole image.
    void bandsHoldTheWholeImagesNumbers_data()
    {
        QTest::addColumn<QString>("kernels");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("bands");
        for (const char *kernels : {"portable", "avx2"}) {
            const QString k = QLatin1String(kernels);
            QTest::addRow("%s, 1120 x 749 in 3", kernels) << k << 1120 << 749 << 3;
            QTest::addRow("%s, 641 x 997 in 4", kernels) << k << 641 << 997 << 4;
            QTest::addRow("%s, 803 x 203 in 2", kernels) << k << 803 << 203 << 2;
            QTest::addRow("%s, 333 x 487 in 7", kernels) << k << 333 << 487 << 7;
        }
    }

    void bandsHoldTheWholeImagesNumbers()
    {
        QFETCH(QString, kernels);
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, bands);
        const facekit::SearchKernels *k = kernelsNamed(kernels);
        if (!k)
            QSKIP("no AVX2 on this processor or in this build");
        // A photo's texture and edges at the size asked for, from a copy a
        // fifth as large, as the search enlarges the engine's copy.
        const GreyImage small = greyOf(photo("astronaut.png").scaled(width / 5, height / 5));
        GreyImage whole(height, width), banded(height, width);
        dlib::resize_image(small, whole, dlib::interpolate_bilinear());
        for (int b = 0; b < bands; ++b)
            k->resizeRows(small, banded, long(height) * b / bands, long(height) * (b + 1) / bands);
        QVERIFY(dlib::equal(dlib::mat(banded), dlib::mat(whole)));

        GreyImage shrunk, shrunkBanded;
        dlib::pyramid_down<6>()(whole, shrunk);
        long rows = 0, cols = 0;
        facekit::shrunkSize(whole.nr(), whole.nc(), &rows, &cols);
        QCOMPARE(rows, shrunk.nr());
        QCOMPARE(cols, shrunk.nc());
        shrunkBanded.set_size(rows, cols);
        for (int b = 0; b < bands; ++b)
            k->resizeRows(whole, shrunkBanded, rows * b / bands, rows * (b + 1) / bands);
        QVERIFY(dlib::equal(dlib::mat(shrunkBanded), dlib::mat(shrunk)));

        const dlib::frontal_face_detector detector = dlib::get_frontal_face_detector();
        const facekit::SearchWindow window(detector.get_scanner());
        facekit::FeaturePlanes want, got;
        dlib::extract_fhog_features(whole, want, window.cellSize, window.rowsPadding, window.colsPadding);
        // Planes of the size already, holding what an earlier level left:
        // shaping and the bands leave no stale value in any row.
        window.shapePlanes(whole.nr(), whole.nc(), got);
        for (unsigned long p = 0; p < got.size(); ++p)
            dlib::assign_all_pixels(got[p], 7.0f);
        window.shapePlanes(whole.nr(), whole.nc(), got);
        const long featureRows = window.featureRows(whole.nr());
        for (int b = 0; b < bands; ++b)
            k->featureRows(whole, window, featureRows * b / bands, featureRows * (b + 1) / bands, got);
        QCOMPARE(got.size(), want.size());
        for (unsigned long p = 0; p < want.size(); ++p) {
            QCOMPARE(got[p].nr(), want[p].nr());
            QCOMPARE(got[p].nc(), want[p].nc());
            for (long r = 0; r < want[p].nr(); ++r)
                QVERIFY2(std::memcmp(&got[p][r][0], &want[p][r][0], sizeof(float) * size_t(want[p].nc())) ==
                             0,
                         qPrintable(QStringLiteral("plane %1, row %2").arg(p).arg(r)));
        }
    }

    // Far below the detector's threshold nearly every window of every level
    // is a hit: each score of the AVX2 build must be the portable one's.
    void avx2ScoresEveryWindowAsThePortableBuild()
    {
        const facekit::SearchKernels *fast = kernelsNamed(QStringLiteral("avx2"));
        if (!fast)
            QSKIP("no AVX2 on this processor or in this build");
        const dlib::frontal_face_detector detector = dlib::get_frontal_face_detector();
        const facekit::Scanner &scanner = detector.get_scanner();
        const facekit::SearchWindow window(scanner);
        std::vector<facekit::Scanner::fhog_filterbank> filters;
        for (unsigned long w = 0; w < detector.num_detectors(); ++w)
            filters.push_back(scanner.build_fhog_filterbank(detector.get_w(w)));
        for (const char *name : {"coffee.png", "astronaut.png"}) {
            std::vector<facekit::FilterHits> scores;
            for (const facekit::SearchKernels *k : {&facekit::portableKernels(), fast}) {
                // Each level scored by each filter, as the search does, without the suppression.
                facekit::FilterHits all;
                GreyImage level = greyOf(photo(name)), next;
                while (level.nc() >= 80 && level.nr() >= 80) {
                    facekit::LevelFeatures features;
                    features.resize(1);
                    k->featureRows(level, window, 0, window.featureRows(level.nr()), features[0]);
                    for (const facekit::Scanner::fhog_filterbank &filter : filters) {
                        facekit::FilterHits hits;
                        k->filter(features, window, filter, hits, -3.0);
                        all.insert(all.end(), hits.begin(), hits.end());
                    }
                    long rows = 0, cols = 0;
                    facekit::shrunkSize(level.nr(), level.nc(), &rows, &cols);
                    next.set_size(rows, cols);
                    k->resizeRows(level, next, 0, rows);
                    dlib::swap(level, next);
                }
                scores.push_back(std::move(all));
            }
            QVERIFY2(scores[0].size() > 1000, name);
            QCOMPARE(scores[1].size(), scores[0].size());
            for (size_t i = 0; i < scores[0].size(); ++i) {
                QVERIFY2(scores[1][i].first == scores[0][i].first &&
                             scores[1][i].second == scores[0][i].second,
                         qPrintable(QStringLiteral("%1: window %2 scored %3 against %4")
                                        .arg(QLatin1String(name))
                                        .arg(i)
                                        .arg(scores[1][i].first, 0, 'g', 17)
                                        .arg(scores[0][i].first, 0, 'g', 17)));
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestPyramidSearch)
#include "tst_pyramidsearch.moc"
