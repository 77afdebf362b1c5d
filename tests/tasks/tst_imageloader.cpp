// The image loader driven against the fake platform: loading and unloading
// chains, their bookkeeping, and the withdrawn and failed paths.

#include "loadertesting.h"

#include "model/document/imagemodel.h"
#include "model/document/sfbfacesmodel.h"
#include "model/document/vekdetector.h"
#include "model/params/vekrawparams.h"
#include "tasks/executor.h"
#include "tasks/freedmemory.h"
#include "tasks/racedetector.h"

#include <QSignalSpy>
#include <QtTest>

#include <memory>

using namespace LoaderTesting;

class ImageLoaderTest : public QObject
{
    Q_OBJECT

  private slots:
    // Qt Test calls this before each test function and each data row. The tests compare exact call
    // counts and platform indexes, so they depend on the hub and the loader being set up anew
    // here.
    void init()
    {
        m_hub = FakePlatformHub::install();
        m_loader = std::make_unique<ImageLoader>(true);
    }
    // Runs even after a failed check, which returns from the test at once and may leave a gate
    // closed and loads unfinished.
    void cleanup() { finish(m_hub, m_loader); }

    void loadsToCorrectedWithSizesLevelsAndModels()
    {
        FakePlatformHub::Settings s;
        s.fullSize = QSize(2400, 1600);
        m_hub->setSettings(s);
        SharedVekImage photo = makePhoto(QStringLiteral("/photos/a.jpg"), 120);
        // Connected before load() so that the first status change is counted too.
        QSignalSpy statuses(photo.data(), &VekImage::requestLoadStatusChange);

        QVERIFY(settle(m_loader->load(photo)));

        QCOMPARE(photo->loadStatus(), VekImage::CorrectionsStarted);
        QCOMPARE(statuses.count(), 2); // 1, then 2
        QCOMPARE(photo->fullResSize(), QSize(2400, 1600));
        // The low resolution is half of the full one in each direction: 2400x1600 gives 1200x800.
        QCOMPARE(photo->lowResSize(), QSize(1200, 800));
        QCOMPARE(photo->availableImages(), VekImage::UncorrectedLowRes | VekImage::CorrectedLowRes);
        QCOMPARE(levelValue(photo, VekImage::UncorrectedLowRes), 100);
        // The 120 given to makePhoto comes back 50 higher, as 170. setStrength(photo, 130) gives
        // 180 in the same way in the raw test, while the uncorrected level stays at 100.
        QCOMPARE(levelValue(photo, VekImage::CorrectedLowRes), 170);
        QVERIFY(photo->imageModel());
        QVERIFY(photo->sfbFacesModel());
        // The faces model must point at the photo's own image model, not at another instance.
        QCOMPARE(photo->sfbFacesModel()->imageModel(), photo->imageModel());
        QVERIFY(photo->detector() && photo->detector()->processed);
        QCOMPARE(m_hub->modesOf(0), int(QVEKPlatform::LOWRES_ONLY));
        QVERIFY(m_loader->loadedImages().contains(photo));
        // The open ran on a pool thread, never on the interface thread.
        QVERIFY(m_hub->calls(FakeOp::Open).at(0).thread != std::this_thread::get_id());
    }

    void twoLoadsShareOneTask()
    {
        SharedVekImage photo = makePhoto(QStringLiteral("/photos/a.jpg"));
        // Holds the first open, so the second load() is sure to arrive while the first is still
        // running.
        m_hub->gate(FakeOp::Open).close();
        const QFuture<void> first = m_loader->load(photo);
        const QFuture<void> second = m_loader->load(photo);
        // Two QFuture objects are equal only if they share the same state, so this proves that the
        // second call joined the first load and did not start a chain of its own.
        QVERIFY(first == second);
        QCOMPARE(m_loader->activeLoadCount(), 1);
        m_hub->gate(FakeOp::Open).open();
        QVERIFY(settle(second));
        QCOMPARE(m_hub->count(FakeOp::Open), 1);
        QCOMPARE(m_loader->activeLoadCount(), 0);
    }

    // Builds a chain of three: a held render keeps the unload waiting, and the unload keeps the
    // new load waiting. Opening the render gate must release them in that order.
    void loadWaitsForRunningUnload()
    {
        SharedVekImage photo = makePhoto(QStringLiteral("/photos/a.jpg"));
        QVERIFY(settle(m_loader->load(photo)));
        FakeGate &render = m_hub->gate(FakeOp::Process);
        render.close();
        m_loader->applyLowResCorrections(photo);
        QVERIFY(render.waitForArrivals(2)); // the load's render, then this one

        const QFuture<void> unloaded = m_loader->unload(photo);
        // The first load has already passed this gate. Closing it now stops the second open on
        // arrival, so the state at that moment can be checked before the load goes on.
        m_hub->gate(FakeOp::Open).close();
        const QFuture<void> loaded = m_loader->load(photo);
        spin();
        // With the render still held, the unload may not finish, and the count of one open shows
        // that the new load has not overtaken it.
        QVERIFY(!unloaded.isFinished());
        QCOMPARE(m_hub->count(FakeOp::Open), 1);

        render.open();
        QVERIFY(waitUntil([&] { return m_hub->gate(FakeOp::Open).arrivals() >= 2; }));
        QVERIFY(unloaded.isFinished()); // the second open began only after the release
        // Index 1 is the second platform made: the reload does not use the one the unload
        // released.
        QCOMPARE(m_hub->calls(FakeOp::Open).at(1).platform, 1);
        m_hub->gate(FakeOp::Open).open();
        QVERIFY(settle(loaded));
        QCOMPARE(photo->loadStatus(), VekImage::CorrectionsStarted);
        QVERIFY(photo->loadFailure().isEmpty());
        drainAll();
        // Two platforms were made, and only the reloaded photo's is left.
        QCOMPARE(m_hub->alive(), 1);
    }

    void loadOfCorrectedPhotoOnlyRefreshesLevel4()
    {
        SharedVekImage photo = makePhoto(QStringLiteral("/photos/a.jpg"));
        QVERIFY(settle(m_loader->load(photo)));
        const int renders = m_hub->count(FakeOp::Process);
        // Created after the first load, so it counts only what the second load announces.
        QSignalSpy images(photo.data(), &VekImage::requestImageChange);

        QVERIFY(settle(m_loader->load(photo)));

        QCOMPARE(m_hub->count(FakeOp::Open), 1);
        QCOMPARE(m_hub->count(FakeOp::Process), renders);
        QCOMPARE(images.count(), 1);
        QCOMPARE(images.at(0).at(0).value<VekImage::ImageTypes>(),
                 VekImage::ImageTypes(VekImage::CorrectedLowRes));
        QVERIFY(m_loader->loadedImages().contains(photo));
    }

    // After the unload the photo holds no platform, detector, models or images, and the loader no
    // longer lists it.
    void unloadReleasesEverything()
    {
        SharedVekImage photo = makePhoto(QStringLiteral("/photos/a.jpg"));
        QVERIFY(settle(m_loader->load(photo)));
        QVERIFY(settle(m_loader->unload(photo)));
        QCOMPARE(photo->loadStatus(), VekImage::Unloaded);
        QVERIFY(!photo->platform());
        QVERIFY(!photo->detector());
        QVERIFY(!photo->imageModel());
        QVERIFY(!photo->sfbFacesModel());
        QCOMPARE(int(photo->availableImages()), 0);
        QVERIFY(photo->image(VekImage::CorrectedLowRes).isNull());
        QVERIFY(!m_loader->loadedImages().contains(photo));
        drainAll();
        QCOMPARE(m_hub->alive(), 0);
        // Its connections went with it: an edit renders nothing.
        setStrength(photo, 140);
        spin();
        // The one render is the load's own; the edit after the unload added none.
        QCOMPARE(m_hub->count(FakeOp::Process), 1);
    }

    // The memory unloaded photos held goes back to the system once the loader
    // rests: once for a burst of unloads (Close All), and not while another
    // photo still loads, which would soon take it again.
    void unloadsGiveFreedMemoryBackOnceIdle()
    {
        QList<SharedVekImage> photos;
        for (int i = 0; i < 3; ++i) {
            photos << makePhoto(QStringLiteral("/photos/%1.jpg").arg(i));
            QVERIFY(settle(m_loader->load(photos.last())));
        }
        // Lets a give-back still due from the earlier loads happen before the count is read.
        spin(500);
        // The counter belongs to the class, not to this loader, so the test compares against a
        // starting value and not against zero.
        const int before = FreedMemory::givenBackCount();
        const SharedVekImage late = makePhoto(QStringLiteral("/photos/late.jpg"));
        // The held open keeps one load active during all three unloads, so the loader is not at
        // rest until the gate opens.
        m_hub->gate(FakeOp::Open).close();
        const QFuture<void> loading = m_loader->load(late);
        for (const SharedVekImage &photo : photos)
            QVERIFY(settle(m_loader->unload(photo)));
        spin(1000);
        QCOMPARE(FreedMemory::givenBackCount(), before);
        m_hub->gate(FakeOp::Open).open();
        QVERIFY(settle(loading));
        QVERIFY(waitUntil([&] { return FreedMemory::givenBackCount() == before + 1; }));
        // Waiting for the first give-back is not enough: three unloads could still cause two more.
        // The extra time shows that the count stays at one.
        spin(1000);
        QCOMPARE(FreedMemory::givenBackCount(), before + 1);
    }

    void unloadOfNeverLoadedPhotoChangesNothing()
    {
        SharedVekImage photo = makePhoto(QStringLiteral("/photos/never.jpg"));
        // Qt Test fails the test if this exact message does not appear, so the line also checks
        // that the unload was logged.
        QTest::ignoreMessage(QtDebugMsg, "Unloading: /photos/never.jpg");
        QVERIFY(settle(m_loader->unload(photo)));
        // The status stays NotLoaded and does not become Unloaded, and no platform is made just to
        // be released.
        QCOMPARE(photo->loadStatus(), VekImage::NotLoaded);
        QCOMPARE(m_hub->made(), 0);
    }

    void twoUnloadsShareOneFuture()
    {
        SharedVekImage photo = makePhoto(QStringLiteral("/photos/a.jpg"));
        QVERIFY(settle(m_loader->load(photo)));
        // The held render keeps the first unload unfinished, so the second call finds it still
        // running.
        m_hub->gate(FakeOp::Process).close();
        m_loader->applyLowResCorrections(photo);
        const QFuture<void> first = m_loader->unload(photo);
        const QFuture<void> second = m_loader->unload(photo);
        QVERIFY(first == second);
        m_hub->gate(FakeOp::Process).open();
        QVERIFY(settle(second));
        QCOMPARE(photo->loadStatus(), VekImage::Unloaded);
    }

    void queueUnloadKeepsAtMostTheLimit_data()
    {
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("queued");
        QTest::addColumn<int>("unloaded"); // the oldest ones
        // With limit 0 a queued photo has no place to wait, so the single one is unloaded.
        QTest::newRow("limit 0: at once") << 0 << 1 << 1;
        QTest::newRow("limit 2, two queued") << 2 << 2 << 0;
        QTest::newRow("limit 2, three queued: the oldest goes") << 2 << 3 << 1;
    }
    // Loads all photos first and queues them afterwards in index order, so index 0 is the oldest
    // entry in the queue.
    void queueUnloadKeepsAtMostTheLimit()
    {
        QFETCH(int, limit);
        QFETCH(int, queued);
        QFETCH(int, unloaded);
        m_loader->setMaxQueuedUnloads(limit);
        QList<SharedVekImage> photos;
        for (int i = 0; i < queued; ++i) {
            photos << makePhoto(QStringLiteral("/photos/%1.jpg").arg(i));
            QVERIFY(settle(m_loader->load(photos.last())));
        }
        for (const SharedVekImage &photo : photos)
            m_loader->queueUnload(photo);
        spin();
        for (int i = 0; i < queued; ++i) {
            // For limit 2 with three queued, photo 0 must be Unloaded while photos 1 and 2 keep
            // CorrectionsStarted.
            const bool gone = i < unloaded;
            // Queued photos leave loadedImages() even when they stay loaded, so only the status
            // tells a waiting photo from an unloaded one.
            QVERIFY(waitUntil([&] { return !m_loader->loadedImages().contains(photos[i]); }));
            QCOMPARE(photos[i]->loadStatus(), gone ? VekImage::Unloaded : VekImage::CorrectionsStarted);
        }
    }

    void loadingTakesAPhotoOffTheQueue()
    {
        m_loader->setMaxQueuedUnloads(1);
        SharedVekImage a = makePhoto(QStringLiteral("/photos/a.jpg"));
        SharedVekImage b = makePhoto(QStringLiteral("/photos/b.jpg"));
        QVERIFY(settle(m_loader->load(a)));
        QVERIFY(settle(m_loader->load(b)));
        m_loader->queueUnload(a);
        // Loading a queued photo takes it out of the queue and lists it as loaded again. If its
        // entry stayed, queueing b would make two entries against a limit of 1, and a would be
        // unloaded.
        QVERIFY(settle(m_loader->load(a)));
        QVERIFY(m_loader->loadedImages().contains(a));
        m_loader->queueUnload(b); // a is no longer queued: b stays
        spin();
        QCOMPARE(a->loadStatus(), VekImage::CorrectionsStarted);
        QCOMPARE(b->loadStatus(), VekImage::CorrectionsStarted);
        // One open for each photo: loading a again did not reopen its file.
        QCOMPARE(m_hub->count(FakeOp::Open), 2);
    }

    void maxLoadPriorityOfQueuedLoads_data()
    {
        QTest::addColumn<QList<int>>("priorities");
        QTest::addColumn<int>("expected");
        QTest::newRow("none") << QList<int>() << 0;
        // Zero is the lower bound: loads of priority -5 and -2 report 0, the same as no loads.
        QTest::newRow("only negative") << QList<int>{-5, -2} << 0;
        QTest::newRow("highest") << QList<int>{1003, 500, 1004} << 1004;
    }
    void maxLoadPriorityOfQueuedLoads()
    {
        QFETCH(QList<int>, priorities);
        QFETCH(int, expected);
        // Keeps the loads unfinished, so that they all still count when the maximum is read.
        m_hub->gate(FakeOp::Open).close();
        for (int p : priorities) {
            SharedVekImage photo = makePhoto(QStringLiteral("/photos/%1.jpg").arg(p));
            photo->setLoadPriority(p);
            m_loader->load(photo);
        }
        QCOMPARE(m_loader->maxLoadPriority(), expected);
        QCOMPARE(m_loader->activeLoadCount(), priorities.size());
    }

    void cancelTaskOfUnknownIdChangesNothing()
    {
        QVERIFY(!m_loader->cancelTask(QStringLiteral("{not-a-task}")));
        // A task started after the refused cancel must still run to its result.
        const CancellableTask task = m_loader->startCancellableTask(0, [] { return 7; });
        QVERIFY(waitUntil([&] { return task.future.isFinished(); }));
        RaceDetector::takeOver(RaceDetector::keyOf(task.future)); // read as a continuation would
        QCOMPARE(task.future.result(), 7);
    }

    // Setting new raw parameters starts a reload without a call to load(). The file is opened
    // again, but the platform and both models stay the same objects, so pointers held elsewhere
    // remain valid.
    void rawChangeReloadsIntoTheSamePlatform()
    {
        SharedVekImage photo = makePhoto(QStringLiteral("/photos/a.cr2"));
        QVERIFY(settle(m_loader->load(photo)));
        QVEKPlatform *platform = ImageLoader::platformOf(photo);
        ImageModel *model = photo->imageModel();
        SFBFacesModel *faces = photo->sfbFacesModel();
        QSignalSpy statuses(photo.data(), &VekImage::requestLoadStatusChange);

        auto raw = QSharedPointer<VEKRAWParams>::create();
        raw->exposure = 1.5f;
        photo->setCorrectionParamsRaw(raw);
        // The reload starts from a signal and hands the test no future, so the test waits for the
        // fourth status change.
        QVERIFY(waitUntil([&] { return statuses.count() == 4; }));

        QList<int> seen;
        for (const QList<QVariant> &args : statuses)
            seen << int(args.at(0).value<VekImage::LoadStatus>());
        // The last two, 1 and 2, are the same steps as in a first load.
        QCOMPARE(seen, (QList<int>{1, 3, 1, 2}));
        QCOMPARE(ImageLoader::platformOf(photo), platform);
        QCOMPARE(photo->imageModel(), model);
        QCOMPARE(photo->sfbFacesModel(), faces);
        QCOMPARE(m_hub->count(FakeOp::Open), 2);
        QCOMPARE(m_hub->made(), 1);

        // One new set of connections: an edit renders exactly once.
        const int renders = m_hub->count(FakeOp::Process);
        setStrength(photo, 130);
        QVERIFY(waitUntil([&] { return levelValue(photo, VekImage::CorrectedLowRes) == 180; }));
        // The level reaches 180 after the first render; a doubled connection would show only in a
        // later one, so more time passes before counting.
        spin();
        QCOMPARE(m_hub->count(FakeOp::Process), renders + 1);
    }

    void cropAloneUpdatesTheModelWithoutRendering()
    {
        SharedVekImage photo = makePhoto(QStringLiteral("/photos/a.jpg"));
        QVERIFY(settle(m_loader->load(photo)));
        const int renders = m_hub->count(FakeOp::Process);
        CropSettings crop;
        crop.active = true;
        crop.rect = QRectF(0.25, 0.25, 0.5, 0.5);
        photo->setCropSettings(crop);
        // The crop watch is direct: the model follows at once.
        QCOMPARE(photo->imageModel()->fullResCropRect(), QRectF(20, 15, 40, 30));
        spin();
        QCOMPARE(m_hub->count(FakeOp::Process), renders);
    }

    void failedOpenGivesStatus4AndTheNextLoadOpensAgain()
    {
        SharedVekImage photo = makePhoto(QStringLiteral("/photos/broken.jpg"));
        m_hub->failOn(FakeOp::Open, -1, QStringLiteral("the header is damaged"));
        // The text must match exactly, double spaces included.
        QTest::ignoreMessage(QtWarningMsg,
                             "vekplatform can't load image from  /photos/broken.jpg  with ret code  -1");
        // The reason is in place when the failure is announced.
        QString announced;
        connect(photo.data(), &VekImage::requestLoadStatusChange, this, [&](VekImage::LoadStatus status) {
            if (status == VekImage::LoadFailed)
                announced = photo->loadFailure();
        });
        QVERIFY(settle(m_loader->load(photo)));
        QCOMPARE(photo->loadStatus(), VekImage::LoadFailed);
        QCOMPARE(announced, QStringLiteral("the header is damaged"));
        QCOMPARE(photo->loadFailure(), announced);
        QVERIFY(!photo->platform());
        // A failed photo still counts among the loaded images, unlike one whose load was
        // withdrawn.
        QVERIFY(m_loader->loadedImages().contains(photo));

        // A code of 0 lets opens succeed again.
        m_hub->failOn(FakeOp::Open, 0);
        QVERIFY(settle(m_loader->load(photo)));
        QCOMPARE(m_hub->count(FakeOp::Open), 2);
        QCOMPARE(photo->loadStatus(), VekImage::CorrectionsStarted);
        QVERIFY(photo->loadFailure().isEmpty());
        drainAll();
        QCOMPARE(m_hub->alive(), 1);
    }

    // An unload that withdraws a queued load finishes, and nothing of either
    // chain sticks: the next load opens the file.
    void unloadWithdrawingAQueuedLoadLeavesNothingBehind()
    {
        QThreadPool *pool = QThreadPool::globalInstance();
        const int threads = pool->maxThreadCount();
        // With a single thread, the blocking job below keeps the load in the queue, where it can
        // still be withdrawn.
        pool->setMaxThreadCount(1);
        auto hold = std::make_shared<FakeGate>();
        hold->close();
        // The job holds its own shared pointer to the gate, so the gate lives as long as the job
        // needs it.
        Executor::run(9999, [hold] { hold->pass(); });
        // The load may be queued only after the blocker has taken the thread; otherwise it could
        // start first.
        QVERIFY(hold->waitForArrivals(1));

        SharedVekImage photo = makePhoto(QStringLiteral("/photos/a.jpg"));
        const QFuture<void> loaded = m_loader->load(photo);
        const QFuture<void> unloaded = m_loader->unload(photo);
        QVERIFY(settle(unloaded));
        QVERIFY(loaded.isCanceled());
        // A withdrawn load ends as LoadFailed, not as Unloaded, since nothing had been loaded.
        QCOMPARE(photo->loadStatus(), VekImage::LoadFailed);
        QVERIFY(!photo->platform());
        QVERIFY(!m_loader->loadedImages().contains(photo));
        QCOMPARE(m_loader->activeLoadCount(), 0);

        hold->open();
        drainAll();
        // This is the pool of the whole process, so the later tests need the old size back.
        pool->setMaxThreadCount(threads);
        QCOMPARE(m_hub->count(FakeOp::Open), 0); // withdrawn before it began

        const QFuture<void> again = m_loader->load(photo);
        // A new future is required: handing out the cancelled one would leave the photo unable to
        // load.
        QVERIFY(again != loaded);
        QVERIFY(settle(again));
        QVERIFY(!again.isCanceled());
        QCOMPARE(photo->loadStatus(), VekImage::CorrectionsStarted);
        QCOMPARE(m_hub->count(FakeOp::Open), 1);
    }

  private:
    // Declared before the loader, so if both are still set at destruction the loader goes first.
    std::shared_ptr<FakePlatformHub> m_hub;
    std::unique_ptr<ImageLoader> m_loader;
};

// The class is declared in a .cpp file, so the moc output has to be included below it.
QTEST_MAIN(ImageLoaderTest)
#include "tst_imageloader.moc"
