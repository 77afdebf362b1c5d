/*
 * Tests the tone curves, the notice for a narrow frame, the crop conversion and the folding panel
 * around them. The test fills the fake engine's bins, updateHistogram reads them through the
 * photo's platform, and the outcome is checked in bins() or in a rendered shot. The crop goes the
 * other way: the fake keeps the rectangle it was asked for.
 */
#include "../testphoto.h"
#include "model/params/vekcropparams.h"
#include "ui/display/histogram.h"
#include "ui/display/histogramwidget.h"
#include "ui_histogramwidget.h"

#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

class TestHistogram : public QObject
{
    Q_OBJECT

  private slots:
    // QSettings() without arguments takes its format, folder and names from these statics, so they
    // are set before a test or widget creates one. setPath covers only IniFormat here, so another
    // default format would go past the temporary folder.
    void initTestCase()
    {
        QVERIFY(m_settings.isValid());
        QSettings::setDefaultFormat(QSettings::IniFormat);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_settings.path());
        QCoreApplication::setOrganizationName(QStringLiteral("LumettaTests"));
        QCoreApplication::setApplicationName(QStringLiteral("tst_histogram"));
    }

    void curvesReachFromBottomToTop()
    {
        TestPhoto photo;
        photo.load(QSize(400, 300), QSize(400, 300), TestPhoto::plain(QSize(400, 300)),
                   TestPhoto::plain(QSize(400, 300)), TestPhoto::plain(QSize(400, 300)));
        photo.fake->histogramBins.assign(1024, 0);
        photo.fake->histogramBins[128] = 255; // red, the middle bin
        Histogram histogram;
        histogram.setFrameShape(QFrame::NoFrame);
        histogram.resize(512, 100);
        histogram.updateHistogram(photo.platform.get(), false, nullptr);
        QCOMPARE(int(histogram.bins()[128]), 255);
        QImage shot(histogram.size(), QImage::Format_RGB32);
        histogram.render(&shot);
        // The grey ground inside its black outline.
        QCOMPARE(QColor(shot.pixel(300, 20)), QColor(61, 61, 61));
        // The full bin's edge on the top row, drawn in red.
        bool redOnTop = false;
        // Bin 128 of 256 falls near x = 128 * 512 / 256 = 256, and the range leaves a few pixels
        // on both sides.
        for (int x = 250; x < 262; ++x)
            redOnTop = redOnTop || qRed(shot.pixel(x, 0)) > 200;
        QVERIFY(redOnTop);
        QVERIFY(qRed(shot.pixel(400, 1)) < 100);
    }

    void failedCountKeepsTheCurves()
    {
        TestPhoto photo;
        photo.load(QSize(400, 300), QSize(400, 300), TestPhoto::plain(QSize(400, 300)),
                   TestPhoto::plain(QSize(400, 300)), TestPhoto::plain(QSize(400, 300)));
        photo.fake->histogramBins.assign(1024, 9);
        Histogram histogram;
        histogram.updateHistogram(photo.platform.get(), true, nullptr);
        // With the bins gone, and then with a null platform, there is nothing to count, and both
        // times the earlier 9 has to stay.
        photo.fake->histogramBins.clear();
        histogram.updateHistogram(photo.platform.get(), true, nullptr);
        histogram.updateHistogram(nullptr, true, nullptr);
        QCOMPARE(int(histogram.bins()[700]), 9);
        histogram.clear();
        QCOMPARE(int(histogram.bins()[700]), 0);
    }

    void narrowFrameSaysSo()
    {
        Histogram histogram;
        histogram.resize(255, 100);
        QImage shot(histogram.size(), QImage::Format_RGB32);
        histogram.render(&shot);
        bool text = false;
        // The notice is found by its grey: a red value from 88 to 146 counts, which leaves out the
        // ground's 61.
        for (int y = 30; y < 70 && !text; ++y)
            for (int x = 20; x < 235 && !text; ++x)
                text = qAbs(qRed(shot.pixel(x, y)) - 117) < 30 && qRed(shot.pixel(x, y)) != 61;
        QVERIFY(text);
        QCOMPARE(QColor(shot.pixel(5, 5)), QColor(61, 61, 61));
    }

    void cropBecomesUnturnedPreviewPixels_data()
    {
        QTest::addColumn<float>("angle");
        QTest::addColumn<bool>("flip");
        QTest::addColumn<QRect>("rect");
        // The left half of the oriented 400 x 200 preview.
        QTest::newRow("upright") << 0.0f << false << QRect(0, 0, 200, 200);
        QTest::newRow("mirrored") << 0.0f << true << QRect(200, 0, 200, 200);
        // Turned a quarter clockwise, the oriented photo is 200 x 400; its
        // upper half is the unturned photo's left half.
        QTest::newRow("quarter turn") << 90.0f << false << QRect(0, 0, 200, 200);
    }

    // A crop is a centre and a size in fractions of the oriented photo. Centre 0.25 and width 0.5
    // span 0 to 0.5, so 0 to 200 of 400; mirrored, that span becomes 0.5 to 1 and starts at x =
    // 200.
    void cropBecomesUnturnedPreviewPixels()
    {
        QFETCH(float, angle);
        QFETCH(bool, flip);
        QFETCH(QRect, rect);
        VEKCropParams crop;
        crop.angle = angle;
        crop.flipHorizontal = flip;
        if (qFuzzyIsNull(angle)) {
            crop.centerX = 0.25f;
            crop.width = 0.5f;
        } else {
            crop.centerY = 0.25f;
            crop.height = 0.5f;
        }
        QCOMPARE(Histogram::previewRect(crop, QSize(400, 200)), rect);
    }

    void cropReachesThePlatformAsPreviewPixels()
    {
        TestPhoto photo;
        photo.load(QSize(4000, 2000), QSize(400, 200), TestPhoto::plain(QSize(400, 200)),
                   TestPhoto::plain(QSize(400, 200)), TestPhoto::plain(QSize(40, 20)));
        photo.fake->histogramBins.assign(1024, 1);
        Histogram histogram;
        VEKCropParams crop;
        crop.centerX = 0.25f;
        crop.width = 0.5f;
        // Half of the 400 pixel wide preview is 200; measured on the 4000 pixel wide photo it
        // would be 2000.
        histogram.updateHistogram(photo.platform.get(), false, &crop);
        QCOMPARE(photo.fake->lastHistogramRect.width, 200);
        QCOMPARE(photo.fake->lastHistogramRect.height, 200);
    }

    void clippingBoxesSayWhitesFirst()
    {
        HistogramWidget widget;
        QSignalSpy changed(&widget, &HistogramWidget::changed);
        // The boxes change one after the other and both changes are said, so a listener sees
        // whites alone before it sees both.
        widget.setClipping(true, true);
        QCOMPARE(changed.count(), 2);
        QCOMPARE(changed.at(0), QVariantList({true, false}));
        QCOMPARE(changed.at(1), QVariantList({true, true}));
        widget.form()->checkBoxBlacks->toggle();
        QCOMPARE(changed.last(), QVariantList({true, false}));
    }

    void foldingIsRemembered()
    {
        QSettings().remove(QStringLiteral("ShowHistogram"));
        {
            HistogramWidget widget;
            widget.show();
            QVERIFY(widget.form()->content->isVisible());
            QTest::mouseClick(widget.form()->pushButton, Qt::LeftButton);
            QVERIFY(!widget.form()->content->isVisible());
            QCOMPARE(QSettings().value(QStringLiteral("ShowHistogram")).toBool(), false);
        }
        // The first widget is destroyed by now, so the folded state can reach this one only
        // through the stored setting.
        HistogramWidget next;
        next.show();
        QVERIFY(!next.form()->showButton->isChecked());
        QCOMPARE(next.form()->showButton->arrowType(), Qt::LeftArrow);
        QVERIFY(!next.form()->content->isVisible());
    }

  private:
    // A member, because the folder is removed with this object and has to outlast the tests.
    QTemporaryDir m_settings;
};

QTEST_MAIN(TestHistogram)
#include "tst_histogram.moc"
