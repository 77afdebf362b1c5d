// The loader with the real platform and our own plug-ins: a real photo loads,
// is corrected and is released again.

#include "base/environment.h"
#include "model/presets/preset.h"
#include "platform/facade/qvekplatform.h"
#include "tasks/imageloader.h"

#include <QStandardPaths>
#include <QtTest>

// Takes one photo through load, correction and unload. The checks are about relations, such as
// equal sizes and a share of changed pixels, and not about exact colours.
class LoaderPluginsTest : public QObject
{
    Q_OBJECT

  private slots:
    void initTestCase()
    {
        // Test mode keeps the standard paths away from the user's own files. Both settings are
        // made before the first loader exists.
        QStandardPaths::setTestModeEnabled(true);
        Environment::setPluginPath(QStringLiteral(LUMETTA_PLUGIN_DIR));
    }

    void realPhotoLoadsCorrectsAndUnloads()
    {
        ImageLoader loader(true);
        SharedVekImage photo(new VekImage(QStringLiteral(LUMETTA_TEST_DATA_DIR "/photos/rocket.jpg")),
                             &QObject::deleteLater);
        photo->setPreset(QSharedPointer<Preset>::create(), QString(), PushNoRecord);
        const QFuture<void> loaded = loader.load(photo);
        // A minute alone under the thread sanitizer; beside other sanitized tests it takes longer.
        QVERIFY(QTest::qWaitFor([&] { return loaded.isFinished(); }, 240000));
        QCOMPARE(photo->loadStatus(), VekImage::CorrectionsStarted);

        const QImage before = photo->image(VekImage::UncorrectedLowRes);
        const QImage after = photo->image(VekImage::CorrectedLowRes);
        QVERIFY(!before.isNull());
        QCOMPARE(after.size(), before.size());
        QCOMPARE(photo->lowResSize(), before.size());
        QVERIFY(qMax(before.width(), before.height()) <= 1200);
        // Compares every fourth pixel in both directions and wants more than a tenth of them
        // changed: at 1200 by 800 that is over 6000 of 60000.
        int differing = 0;
        for (int y = 0; y < before.height(); y += 4)
            for (int x = 0; x < before.width(); x += 4)
                differing += before.pixel(x, y) != after.pixel(x, y);
        QVERIFY2(differing > (before.width() / 4) * (before.height() / 4) / 10,
                 "the corrected image is hardly the uncorrected one changed");

        // Taken before the unload, after which the photo no longer gives its platform. The pointer
        // turns null by itself when the platform is deleted.
        QPointer<QVEKPlatform> platform = ImageLoader::platformOf(photo);
        QVERIFY(platform && platform->isValid());
        const QFuture<void> unloaded = loader.unload(photo);
        QVERIFY(QTest::qWaitFor([&] { return unloaded.isFinished(); }, 30000));
        QCOMPARE(photo->loadStatus(), VekImage::Unloaded);
        QVERIFY(!photo->platform());
        // The platform may be deleted a little after the unload's future has finished, so this is
        // waited for separately.
        QVERIFY(QTest::qWaitFor([&] { return platform.isNull(); }, 5000));
    }
};

QTEST_MAIN(LoaderPluginsTest)
#include "tst_loaderplugins.moc"
