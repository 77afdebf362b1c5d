// The loader's correction renders against the fake platform: folding changes
// into one follow-up, the V3 switch, full-resolution progress, the upgrade to a
// full-resolution platform, and renders that fail.

#include "loadertesting.h"

#include "model/document/vekdetector.h"
#include "model/params/vekrawparams.h"
#include "platform/facade/platformfactory.h"
#include "platform/facade/qvekplatform.h"

#include <QSignalSpy>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

using namespace LoaderTesting;

namespace
{

// Gives the strength of each call in call order, so that one comparison checks both how many
// renders ran and which parameters each one used.
QList<int> strengths(const std::vector<FakeCall> &calls)
{
    QList<int> values;
    for (const FakeCall &c : calls)
        values << c.strength;
    return values;
}

// Matches the whole set of levels, not single flags: a signal carrying 2, 4 and 8 together is not
// counted when only 8 is asked for. Each match adds 1 through the bool.
int countLevels(const QSignalSpy &spy, VekImage::ImageTypes levels)
{
    int n = 0;
    for (const QList<QVariant> &args : spy)
        n += args.at(0).value<VekImage::ImageTypes>() == levels;
    return n;
}

} // namespace

// Each test makes its own loader, because the constructor's flag and the hub's settings differ
// from test to test and have to be in place before the load. In these tests a corrected level
// reads as the strength it was rendered with plus 50: strength 130 gives 180. Platform ids count
// up from 0, so the platform of a photo's first load is 0.
class LoaderAppliesTest : public QObject
{
    Q_OBJECT

  private slots:
    void init() { m_hub = FakePlatformHub::install(); }
    // A failing QVERIFY leaves the test function at once, so the teardown cannot stand at the end
    // of a test body. Qt Test calls this in either case.
    void cleanup() { finish(m_hub, m_loader); }

    // The load renders at strength 100, and the first apply renders at 100 again and is held at
    // the gate. Three changes and a second apply arrive meanwhile and end in a single render with
    // the last value, hence 100, 100, 130.
    void changesDuringARenderFoldIntoOneFollowUp()
    {
        m_loader = std::make_unique<ImageLoader>(true);
        SharedVekImage photo = makePhoto(QStringLiteral("/photos/a.jpg"));
        QVERIFY(settle(m_loader->load(photo)));
        FakeGate &render = m_hub->gate(FakeOp::Process);
        render.close();

        const QFuture<void> first = m_loader->applyLowResCorrections(photo);
        // The gate has already counted the load's render, so the second arrival is the held one.
        // Changes made before it could still get into that render and would test nothing.
        QVERIFY(waitUntil([&] { return render.arrivals() >= 2; }));
        setStrength(photo, 110);
        setStrength(photo, 120);
        setStrength(photo, 130);
        const QFuture<void> second = m_loader->applyLowResCorrections(photo);
        spin(); // the queued change handlers run and return at once
        // The second call does not wait for the newest parameters. It leaves them to the render
        // under way, whose future stays open for them.
        QVERIFY(second.isFinished());
        QVERIFY(!first.isFinished());

        render.open();
        QVERIFY(settle(first));
        // The first call's future ended only once the newest parameters were in.
        QCOMPARE(levelValue(photo, VekImage::CorrectedLowRes), 180);
        // Gives a surplus follow-up the time to show itself before the calls are counted.
        spin();
        QCOMPARE(strengths(m_hub->calls(FakeOp::Process)), (QList<int>{100, 100, 130}));
    }

    // The end of a render compares what was rendered with what the photo holds now, not whether
    // something changed in between. Going from 140 to 90 and back to 140 therefore needs no
    // further render.
    void changeBackBeforeTheEndRendersNoFollowUp()
    {
        m_loader = std::make_unique<ImageLoader>(true);
        SharedVekImage photo = makePhoto(QStringLiteral("/photos/a.jpg"));
        QVERIFY(settle(m_loader->load(photo)));
        FakeGate &render = m_hub->gate(FakeOp::Process);
        render.close();
        setStrength(photo, 140);
        QVERIFY(waitUntil([&] { return render.arrivals() >= 2; }));
        setStrength(photo, 90);
        setStrength(photo, 140);
        spin();
        render.open();
        QVERIFY(waitUntil([&] { return levelValue(photo, VekImage::CorrectedLowRes) == 190; }));
        // The level's value cannot reveal a repeated render, since that would give 190 again. Only
        // the list of calls can, after some time for a late one.
        spin(60);
        QCOMPARE(strengths(m_hub->calls(FakeOp::Process)), (QList<int>{100, 140}));
    }

    // With the switch on, a render equal to the current parameters less their V3
    // adjustments is not repeated, at either resolution.
    void v3SwitchRendersWithoutV3AndDoesNotRepeat()
    {
        m_loader = std::make_unique<ImageLoader>(false);
        // Set before the load, so that no render with V3 adjustments can have started.
        m_loader->setDisableV3Adjustments(true);
        SharedVekImage photo = makePhoto(QStringLiteral("/photos/a.jpg"));
        photo->setShouldComputeFullRes(true);
        // Works on a copy of the layer's parameters and hands it back through the setter, which
        // gives the photo a V3 adjustment for the switch to leave out.
        VEKParams params = *photo->preset()->layerParams(0);
        params.bPreprocessEV = true;
        photo->setCorrectionParams(params, QStringLiteral("settings"), PushRecord);
        QVERIFY(settle(m_loader->load(photo)));
        QVERIFY(waitUntil([&] { return photo->availableImages().testFlag(VekImage::CorrectedFullRes); }));
        spin(60);
        // A comparison with the photo's full parameters would find a difference after every render
        // and start another, so one call at each resolution is the proof.
        QCOMPARE(m_hub->count(FakeOp::Process), 1);
        QCOMPARE(m_hub->count(FakeOp::ProcessAsync), 1);
        // The hub's list also holds other operations, such as Open, so only the two kinds of
        // render are looked at.
        for (const FakeCall &c : m_hub->calls())
            if (c.op == FakeOp::Process || c.op == FakeOp::ProcessAsync)
                QVERIFY(!c.v3On);
    }

    // The total is 10 in each row, so the rows lie just below, on and just above it. Level 8 is
    // CorrectedFullRes, as level 2 is UncorrectedFullRes and level 4 CorrectedLowRes.
    void fullResProgress_data()
    {
        QTest::addColumn<int>("current");
        QTest::addColumn<bool>("refreshed");
        QTest::addColumn<bool>("level8");
        QTest::newRow("below total: nothing") << 9 << false << false;
        QTest::newRow("equal: refreshed and fetched") << 10 << true << true;
        QTest::newRow("above: fetched, not refreshed") << 11 << false << true;
    }
    // Calls the progress handler directly. The photo never asks for full resolution, so level 8
    // can come only from this call and the result depends on the two numbers alone.
    void fullResProgress()
    {
        QFETCH(int, current);
        QFETCH(bool, refreshed);
        QFETCH(bool, level8);
        m_loader = std::make_unique<ImageLoader>(false);
        SharedVekImage photo = makePhoto(QStringLiteral("/photos/a.jpg"));
        QVERIFY(settle(m_loader->load(photo)));
        // Created after the load, so that the load's own announcements are not counted.
        QSignalSpy images(photo.data(), &VekImage::requestImageChange);

        m_loader->onFullResProgress(photo, current, 10);

        int refreshes = 0;
        // Refreshes at low resolution are recorded under the same operation; adding fullSize
        // counts only those at full size.
        for (const FakeCall &c : m_hub->calls(FakeOp::RefreshAfterImage))
            refreshes += c.fullSize;
        QCOMPARE(refreshes, refreshed ? 1 : 0);
        QCOMPARE(photo->availableImages().testFlag(VekImage::CorrectedFullRes), level8);
        QCOMPARE(countLevels(images, VekImage::CorrectedFullRes), level8 ? 1 : 0);
    }

    // Each row lacks one of the two things a full-resolution render needs: a loader that works at
    // full resolution, or a photo that asks for it.
    void fullResApplyOnlyDropsLevel8WithoutFullResolution_data()
    {
        QTest::addColumn<bool>("lowResOnly");
        QTest::addColumn<bool>("asks");
        QTest::newRow("main window's loader before an upgrade") << true << true;
        QTest::newRow("photo that does not ask") << false << false;
    }
    void fullResApplyOnlyDropsLevel8WithoutFullResolution()
    {
        QFETCH(bool, lowResOnly);
        QFETCH(bool, asks);
        m_loader = std::make_unique<ImageLoader>(lowResOnly);
        SharedVekImage photo = makePhoto(QStringLiteral("/photos/a.jpg"));
        QVERIFY(settle(m_loader->load(photo)));
        // Sets level 8 by hand as the leftover of an earlier render. Without it the check that the
        // apply drops the level would pass with nothing done.
        photo->setAvailableImages(photo->availableImages() | VekImage::CorrectedFullRes);
        if (asks) {
            const QSignalBlocker quiet(photo.data()); // no upgrade: only the apply is under test
            photo->setShouldComputeFullRes(true);
        }
        m_loader->applyFullResCorrections(photo);
        QVERIFY(!photo->availableImages().testFlag(VekImage::CorrectedFullRes));
        QCOMPARE(m_hub->count(FakeOp::ProcessAsync), 0);
    }

    // Every full-resolution render, also one that renders nothing, settles, so
    // the photo's unload goes through.
    void fullResRenderThatChangesNothingStillSettles()
    {
        FakePlatformHub::Settings s;
        // Has to be set before the load, because the load is what starts the full-resolution
        // render.
        s.asyncUnchanged = true;
        m_hub->setSettings(s);
        m_loader = std::make_unique<ImageLoader>(false);
        SharedVekImage photo = makePhoto(QStringLiteral("/photos/a.jpg"));
        photo->setShouldComputeFullRes(true);
        QVERIFY(settle(m_loader->load(photo)));
        QVERIFY(waitUntil([&] { return photo->availableImages().testFlag(VekImage::CorrectedFullRes); }));
        // The unload waits for the photo's renders, so one that was never settled would keep this
        // future from finishing.
        QVERIFY(settle(m_loader->unload(photo)));
        QCOMPARE(photo->loadStatus(), VekImage::Unloaded);
    }

    // ProcessAsync fails right at the start, so no progress will ever arrive to end the render.
    // The loader has to report it once and settle it itself; the unload at the end shows that
    // nothing is still counted as running.
    void fullResRenderThatCannotStartIsReportedAndSettles()
    {
        m_hub->failOn(FakeOp::ProcessAsync, -1, QStringLiteral("no worker"));
        m_loader = std::make_unique<ImageLoader>(false);
        QSignalSpy failures(m_loader.get(), &ImageLoader::correctionFailed);
        SharedVekImage photo = makePhoto(QStringLiteral("/photos/a.jpg"));
        photo->setShouldComputeFullRes(true);
        // The load finishes all the same: a failure at full resolution does not hold it up.
        QVERIFY(settle(m_loader->load(photo)));
        QCOMPARE(failures.count(), 1);
        QCOMPARE(failures.at(0).at(1).toString(), QStringLiteral("no worker"));
        QVERIFY(settle(m_loader->unload(photo)));
    }

    // A failed render is said, with the platform's reason, and not passed off as
    // corrected; the display still gets level 4.
    void failedWorkingRenderIsReported()
    {
        m_hub->failOn(FakeOp::Process, -1, QStringLiteral("the engine gave up"));
        m_loader = std::make_unique<ImageLoader>(true);
        QSignalSpy failures(m_loader.get(), &ImageLoader::correctionFailed);
        SharedVekImage photo = makePhoto(QStringLiteral("/photos/a.jpg"));
        // This is a check as well as a silencer: Qt Test fails the test if the announced message
        // does not come.
        QTest::ignoreMessage(QtWarningMsg,
                             "ImageLoader: the correction of /photos/a.jpg failed: the engine gave up");
        QVERIFY(settle(m_loader->load(photo)));
        QCOMPARE(failures.count(), 1);
        QCOMPARE(failures.at(0).at(0).value<SharedVekImage>(), photo);
        QCOMPARE(failures.at(0).at(1).toString(), QStringLiteral("the engine gave up"));
        // The load goes on to CorrectionsStarted as after a good render. That the parameters were
        // not applied shows only in this flag and in the signal.
        QVERIFY(!photo->detector()->processed);
        QCOMPARE(photo->loadStatus(), VekImage::CorrectionsStarted);
        QVERIFY(photo->availableImages().testFlag(VekImage::CorrectedLowRes));
    }

    // The strings steer the branches of the test body and are compared there literally, so a
    // changed spelling would silently turn a row into a different case.
    void upgradeRequestsThatDoNothing_data()
    {
        QTest::addColumn<QString>("which");
        QTest::newRow("shouldCompute false") << "false";
        QTest::newRow("RAW editor's loader") << "full loader";
        QTest::newRow("already at full resolution") << "has level 2";
        QTest::newRow("while unloading") << "unloading";
    }
    // After the load exactly one platform has been opened. A request that is ignored leaves both
    // the number of platforms made and the number of opens as they were.
    void upgradeRequestsThatDoNothing()
    {
        QFETCH(QString, which);
        // Only one row gets the loader that already works at full resolution. The others use one
        // that could upgrade, so there it is the row's own condition that must stop it.
        m_loader = std::make_unique<ImageLoader>(which != QLatin1String("full loader"));
        SharedVekImage photo = makePhoto(QStringLiteral("/photos/a.jpg"));
        QVERIFY(settle(m_loader->load(photo)));
        const int made = m_hub->made();
        if (which == QLatin1String("has level 2"))
            photo->setAvailableImages(photo->availableImages() | VekImage::UncorrectedFullRes);
        QFuture<void> unloaded;
        if (which == QLatin1String("unloading")) {
            // The held render keeps the unload from finishing, so the request below arrives in the
            // middle of it.
            m_hub->gate(FakeOp::Process).close();
            m_loader->applyLowResCorrections(photo);
            unloaded = m_loader->unload(photo);
        }
        // Emitted directly, so that the request goes out with the wanted value whatever the photo
        // itself holds.
        emit photo->requestShouldComputeFullResChange(which != QLatin1String("false"));
        spin();
        // The gate has to open before the unload is waited for, because the unload waits for the
        // render held there.
        m_hub->gate(FakeOp::Process).open();
        if (unloaded.isStarted())
            QVERIFY(settle(unloaded));
        drainAll();
        QCOMPARE(m_hub->made(), made);
        QCOMPARE(m_hub->count(FakeOp::Open), 1);
    }

    // The load fills platform 0 at low resolution. Asking for full resolution makes platform 1,
    // which replaces it once rendered, and one signal announces levels 2, 4 and 8 together: 14.
    void upgradeInstallsAFullResolutionPlatformAndAnnounces14Once()
    {
        m_loader = std::make_unique<ImageLoader>(true);
        FakePlatformHub::Settings s;
        s.fullSize = QSize(2400, 1600);
        m_hub->setSettings(s);
        // A strength other than the usual 100 shows that the upgrade renders with the photo's own
        // parameters: 120 gives 170 at full resolution.
        SharedVekImage photo = makePhoto(QStringLiteral("/photos/a.jpg"), 120);
        QVERIFY(settle(m_loader->load(photo)));
        QSignalSpy images(photo.data(), &VekImage::requestImageChange);

        photo->setShouldComputeFullRes(true);
        // The id turns to 1 at the moment of the swap, so the checks that follow see the photo
        // after it.
        QVERIFY(waitUntil([&] { return fakeIdOf(photo) == 1; }));

        const VekImage::ImageTypes all14 =
            VekImage::UncorrectedFullRes | VekImage::CorrectedLowRes | VekImage::CorrectedFullRes;
        QCOMPARE(countLevels(images, all14), 1);
        QVERIFY(photo->availableImages().testFlag(VekImage::UncorrectedFullRes));
        QVERIFY(photo->availableImages().testFlag(VekImage::CorrectedFullRes));
        QCOMPARE(m_hub->modesOf(1), 0);
        QCOMPARE(photo->image(VekImage::CorrectedFullRes).size(), QSize(2400, 1600));
        QCOMPARE(levelValue(photo, VekImage::CorrectedFullRes), 170);
        drainAll();
        QCOMPARE(m_hub->alive(), 1); // the working platform went

        // Later edits reach full resolution, with progress.
        setStrength(photo, 150);
        QVERIFY(waitUntil([&] { return levelValue(photo, VekImage::CorrectedFullRes) == 200; }));
        // The edit was rendered on the new platform, not on the one that was replaced.
        QCOMPARE(m_hub->calls(FakeOp::ProcessAsync).back().platform, 1);
        QVERIFY(settle(m_loader->unload(photo)));
    }

    // The swap waits for the working render on the old platform: the old
    // platform lives until that render has returned. Runs under ThreadSanitizer.
    void upgradeDuringAWorkingRenderSwapsAfterIt()
    {
        m_loader = std::make_unique<ImageLoader>(true);
        SharedVekImage photo = makePhoto(QStringLiteral("/photos/a.jpg"));
        QVERIFY(settle(m_loader->load(photo)));
        // Only platform 0 is held. A gate for all platforms would stop the new one too, and the
        // upgrade would never get as far as waiting for the swap.
        FakeGate &oldRender = m_hub->gate(FakeOp::Process, 0);
        oldRender.close();
        setStrength(photo, 130);
        QVERIFY(waitUntil([&] { return oldRender.arrivals() >= 2; }));

        // Four calls of Process are expected: the load's and the held one on platform 0, then two
        // on platform 1.
        photo->setShouldComputeFullRes(true);
        // The new platform opens and renders at both resolutions meanwhile ...
        QVERIFY(waitUntil([&] { return m_hub->calls(FakeOp::Process).size() == 4; }));
        // Time for a swap that comes too early to show itself.
        spin(60);
        // ... but the photo keeps its old platform until the old render is back.
        QCOMPARE(fakeIdOf(photo), 0);
        QCOMPARE(m_hub->alive(), 2);

        oldRender.open();
        QVERIFY(waitUntil([&] { return fakeIdOf(photo) == 1; }));
        drainAll();
        QCOMPARE(m_hub->alive(), 1);
        // Both levels show 130 plus 50, so the new platform rendered the edit that was under way
        // and not the strength of the load.
        QCOMPARE(levelValue(photo, VekImage::CorrectedLowRes), 180);
        QCOMPARE(levelValue(photo, VekImage::CorrectedFullRes), 180);
    }

    // A failed upgrade keeps the old platform, deletes the new one, and does not
    // stand in the way of the next upgrade.
    void failedUpgradeKeepsTheWorkingPlatform()
    {
        m_loader = std::make_unique<ImageLoader>(true);
        SharedVekImage photo = makePhoto(QStringLiteral("/photos/a.jpg"));
        QVERIFY(settle(m_loader->load(photo)));
        // Set after the load, so the first open succeeds and the upgrade's fails. The failure
        // stays in force until the code is set back to 0 below.
        m_hub->failOn(FakeOp::Open, -2);
        photo->setShouldComputeFullRes(true);
        QVERIFY(waitUntil([&] { return m_hub->count(FakeOp::Open) == 2; }));
        drainAll();
        QCOMPARE(fakeIdOf(photo), 0);
        QCOMPARE(m_hub->alive(), 1);
        QVERIFY(!photo->availableImages().testFlag(VekImage::UncorrectedFullRes));

        m_hub->failOn(FakeOp::Open, 0);
        // The photo already asks for full resolution, so the wish is taken back first to make the
        // second one a change.
        photo->setShouldComputeFullRes(false);
        photo->setShouldComputeFullRes(true);
        // The failed attempt has used up id 1, so the platform of the second upgrade is 2.
        QVERIFY(waitUntil([&] { return fakeIdOf(photo) == 2; }));
        QVERIFY(photo->availableImages().testFlag(VekImage::UncorrectedFullRes));
    }

    // A working render found unloaded (the photo is being reloaded) leaves no
    // record behind: the reload's own render runs.
    void workingRenderOfUnloadedPhotoLeavesNoRecord()
    {
        m_loader = std::make_unique<ImageLoader>(true);
        // A RAW photo, because a change of its RAW parameters makes the loader open it anew.
        SharedVekImage photo = makePhoto(QStringLiteral("/photos/a.cr2"));
        QVERIFY(settle(m_loader->load(photo)));
        // Stops the reload inside Open, which leaves the photo unloaded for as long as the test
        // needs.
        m_hub->gate(FakeOp::Open).close();
        auto raw = QSharedPointer<VEKRAWParams>::create();
        raw->exposure = 1.0f;
        photo->setCorrectionParamsRaw(raw);
        QVERIFY(waitUntil([&] { return m_hub->gate(FakeOp::Open).arrivals() >= 2; }));
        QCOMPARE(photo->loadStatus(), VekImage::Unloaded);

        QTest::ignoreMessage(QtDebugMsg,
                             "ImageLoader::applyLowResCorrections callback called with an unloaded image");
        // The future finishes although nothing was rendered; the expected message shows that the
        // call did reach the unloaded photo.
        QVERIFY(settle(m_loader->applyLowResCorrections(photo)));
        // Changed while the reload is still held. A record left by the skipped render could make
        // the reload's render seem done already; 190 shows that it ran, and with this strength.
        setStrength(photo, 140);
        m_hub->gate(FakeOp::Open).open();
        QVERIFY(waitUntil([&] { return photo->loadStatus() == VekImage::CorrectionsStarted; }));
        QCOMPARE(levelValue(photo, VekImage::CorrectedLowRes), 190);
    }

    // Unloaded and loaded again into a new platform, the photo's full-resolution
    // renders report to the loader again.
    void fullResRendersFollowANewPlatform()
    {
        m_loader = std::make_unique<ImageLoader>(false);
        SharedVekImage photo = makePhoto(QStringLiteral("/photos/a.jpg"));
        photo->setShouldComputeFullRes(true);
        QVERIFY(settle(m_loader->load(photo)));
        QVERIFY(settle(m_loader->unload(photo)));
        QVERIFY(settle(m_loader->load(photo)));
        setStrength(photo, 150);
        // The level reaches 200 only if the progress of the second platform gets to the loader, so
        // a connection to the first platform alone would time out here.
        QVERIFY(waitUntil([&] { return levelValue(photo, VekImage::CorrectedFullRes) == 200; }));
        QCOMPARE(fakeIdOf(photo), 1);
        QVERIFY(settle(m_loader->unload(photo)));
    }

    // Photos rendering into platforms their owner holds (as the window of a
    // single photo does with its caller's): when the loader goes, a render
    // under way is waited for and one still queued is withdrawn, so the owner
    // may delete the platforms at once.
    void theLoadersEndLeavesNoRenderBehind()
    {
        QThreadPool *pool = QThreadPool::globalInstance();
        // The global pool is shared by all tests of this program, so its size is kept and put
        // back.
        const int threads = pool->maxThreadCount();
        pool->setMaxThreadCount(1); // the second render waits behind the first
        m_loader = std::make_unique<ImageLoader>(true);
        std::unique_ptr<QVEKPlatform> platforms[2];
        QList<SharedVekImage> photos;
        for (int i = 0; i < 2; ++i) {
            platforms[i].reset(PlatformFactory::create(0));
            photos << makePhoto(QStringLiteral("/photos/%1.jpg").arg(i));
            photos.last()->setPlatform(platforms[i].get());
        }
        FakeGate &render = m_hub->gate(FakeOp::Process);
        render.close();
        m_loader->applyLowResCorrections(photos[0]);
        // These photos never went through a load, so the first arrival is already the render meant
        // here.
        QVERIFY(render.waitForArrivals(1));
        // The pool's only thread is blocked at the gate, so this render can only wait in the
        // queue.
        m_loader->applyLowResCorrections(photos[1]);

        std::atomic<bool> opened{false};
        // The loader's destructor blocks this thread while it waits, so the gate has to be opened
        // from another one.
        std::thread opener([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            // Set before the gate opens. The other way round, the loader could finish between the
            // two steps and a proper wait would look like none.
            opened = true;
            render.open();
        });
        m_loader.reset();
        // Read straight after the loader has gone: false means that it did not wait for the held
        // render.
        const bool waited = opened.load();
        opener.join();
        drainAll();
        const int renders = render.arrivals();
        // The photos let go of the platforms before these are deleted, so that none is left with a
        // dangling pointer.
        for (const SharedVekImage &photo : photos)
            photo->setPlatform(nullptr);
        for (auto &platform : platforms)
            platform.reset();
        // The clean-up comes before the checks, because a failing one returns at once and would
        // leave the pool with a single thread for the next tests.
        pool->setMaxThreadCount(threads);
        QVERIFY2(waited, "the loader went while a render ran on a platform it does not own");
        QCOMPARE(renders, 1);
    }

  private:
    // Declared before the loader, so that C++ destroys it after the loader if both still exist at
    // the end.
    std::shared_ptr<FakePlatformHub> m_hub;
    std::unique_ptr<ImageLoader> m_loader;
};

QTEST_MAIN(LoaderAppliesTest)
#include "tst_loaderapplies.moc"
