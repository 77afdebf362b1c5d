/*
 * Runs the thumbnail processor against a fake platform. start() opens a photo, imageLoaded asks
 * its receiver for jobs, and each job rendered comes back through setThumbnailAsync with its uid,
 * image and path. Gates in the fake hold an open or a render at a known point, so a test can
 * queue, cancel or drop the processor while work is under way. The fake's hub counts the calls; it
 * is new for each test, and cleanup waits until no platform is left before letting it go.
 */
#include "tests/fakes/fakevekplatform.h"
#include "ui/presets/thumbnailprocessor.h"

#include <QSignalSpy>
#include <QTest>

#include <thread>

namespace
{
struct Result {
    QVariant uid;
    QImage image;
    QString path;
};

// The deleter uses deleteLater(), so dropping the last reference does not destroy the processor at
// once; that takes a turn of the event loop.
QSharedPointer<ThumbnailProcessor> makeProcessor()
{
    return QSharedPointer<ThumbnailProcessor>(new ThumbnailProcessor(nullptr),
                                              [](ThumbnailProcessor *p) { p->deleteLater(); });
}

// Each job gets a parameter set of its own. The strength shows up in the fake's render as red = 50
// + strength, so a picture can be traced to its job: 10 gives 60 and 40 gives 90.
ThumbnailInfo job(int uid, int strength)
{
    ThumbnailInfo info;
    info.uid = uid;
    info.params.reset(new QVEKParams);
    info.params->layerParams(0).strength = strength;
    return info;
}

// Collects results on the main thread, as the models receive them.
struct Collector : QObject {
    QList<Result> results;
    int loadedCalls = 0;
    // The jobs handed over when a photo has loaded; left empty, the load by itself renders
    // nothing.
    QList<ThumbnailInfo> answer;
    void attach(ThumbnailProcessor *p)
    {
        // With the collector as context, an emission from a pool thread is queued to the main
        // thread, so the list needs no lock but fills only while events are processed.
        connect(p, &ThumbnailProcessor::setThumbnailAsync, this,
                [this](QVariant uid, QImage image, QString path, bool) {
                    results.append({uid, image, path});
                });
        // This slot returns a value to the emitter. That works over a direct call but not a queued
        // one, so the signal has to be emitted on the collector's own thread.
        connect(p, &ThumbnailProcessor::imageLoaded, this, [this] {
            ++loadedCalls;
            return answer;
        });
    }
};

const QString kPath = QStringLiteral("/photos/one.jpg");

// Waits, running the event loop (the load's continuation needs it), until
// `count` calls have reached the gate.
bool arrived(FakeGate &gate, int count)
{
    return QTest::qWaitFor([&] { return gate.arrivals() >= count; }, 10000);
}
} // namespace

class TestThumbnailProcessor : public QObject
{
    Q_OBJECT

    std::shared_ptr<FakePlatformHub> m_hub;

  private slots:
    void init()
    {
        m_hub = FakePlatformHub::install();
        FakePlatformHub::Settings s;
        // A 3:2 photo: scaled to a longest side of 240, the height is 240 * 2000 / 3000 = 160, the
        // size the tests expect.
        s.fullSize = QSize(3000, 2000);
        m_hub->setSettings(s);
    }
    void cleanup()
    {
        // One turn of the event loop, which also carries out pending deleteLater() calls, so
        // processors dropped at the end of the test are destroyed here.
        QTest::qWait(0);
        // A render on a pool thread may still hold its platform for a moment. Waiting keeps it
        // from running on into the next test's hub.
        QTRY_COMPARE(m_hub->alive(), 0);
        m_hub.reset();
    }

    void eachJobEmitsOnceWithThePath()
    {
        auto p = makeProcessor();
        Collector c;
        c.attach(p.data());
        c.answer = {job(1, 10), job(2, 40), job(1, 10)}; // uid 1 twice: rendered twice
        p->start(kPath);
        QTRY_COMPARE(c.results.size(), 3);
        // Three results have arrived; the extra wait would reveal a fourth, such as a job emitted
        // twice.
        QTest::qWait(50);
        QCOMPARE(c.results.size(), 3);
        QCOMPARE(c.loadedCalls, 1);
        // 50 plus the strengths 10, 40 and 10. Results are checked by position, so the order of
        // the jobs has to be kept too.
        const int expected[] = {60, 90, 60};
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(c.results[i].path, kPath);
            QCOMPARE(c.results[i].uid.toInt(), i == 1 ? 2 : 1);
            // Scaled on the pool thread: the longest side is the thumbnail size.
            QCOMPARE(c.results[i].image.size(), QSize(240, 160));
            QCOMPARE(qRed(c.results[i].image.pixel(5, 5)), expected[i]);
        }
        QCOMPARE(p->sourceImage().size(), QSize(240, 160));
        // 100 matches none of the rendered values above, so the source image is the photo as it
        // was opened and not one of the renders.
        QCOMPARE(qRed(p->sourceImage().pixel(3, 3)), 100);
        // Opened at preview size, never at full size, on a low-resolution platform.
        QCOMPARE(m_hub->modesOf(0), int(QVEKPlatform::LOWRES_ONLY | QVEKPlatform::LOWRES_PRECALC));
        QCOMPARE(m_hub->calls(FakeOp::Open).front().path, kPath);
        for (const FakeCall &call : m_hub->calls(FakeOp::Process))
            QVERIFY(!call.fullSize);
    }

    void anEmptyAnswerRendersNothing()
    {
        auto p = makeProcessor();
        Collector c;
        c.attach(p.data());
        p->start(kPath);
        QTRY_COMPARE(c.loadedCalls, 1);
        // Waits for work in hand, and the next line delivers results already queued. After both,
        // an empty list really means that nothing was rendered.
        p->cancel(true);
        QCoreApplication::processEvents();
        QVERIFY(c.results.isEmpty());
        QCOMPARE(m_hub->count(FakeOp::Process), 0);
    }

    void jobsQueuedWhileLoadingWaitForTheLoad()
    {
        auto p = makeProcessor();
        Collector c;
        c.attach(p.data());
        // Closed before start(), so the open is certain to stop at the gate and the jobs below are
        // queued during the load.
        m_hub->gate(FakeOp::Open).close();
        p->start(kPath);
        QVERIFY(arrived(m_hub->gate(FakeOp::Open), 1));
        p->enqueue({job(7, 0), job(8, 5)});
        QTest::qWait(50);
        QCOMPARE(m_hub->count(FakeOp::Process), 0); // nothing renders into a photo still opening
        m_hub->gate(FakeOp::Open).open();
        QTRY_COMPARE(c.results.size(), 2);
        QVERIFY(!m_hub->overlapped());
        QCOMPARE(qRed(c.results[0].image.pixel(0, 0)), 50);
    }

    void cancelWithoutWaitEmitsTheJobInHandOnly()
    {
        auto p = makeProcessor();
        Collector c;
        c.attach(p.data());
        c.answer = {job(1, 1), job(2, 2), job(3, 3)};
        m_hub->gate(FakeOp::Process).close();
        p->start(kPath);
        QVERIFY(arrived(m_hub->gate(FakeOp::Process), 1));
        // Job 1 is held inside its render at this point, while jobs 2 and 3 have not begun. The
        // first finishes and is emitted; the others are dropped.
        p->cancel(false);
        m_hub->gate(FakeOp::Process).open();
        QTRY_COMPARE(c.results.size(), 1);
        QTest::qWait(100);
        QCOMPARE(c.results.size(), 1);
        QCOMPARE(c.results[0].uid.toInt(), 1);
        // Jobs queued after a cancel stay unrendered.
        p->enqueue({job(4, 4)});
        QTest::qWait(50);
        QCOMPARE(m_hub->count(FakeOp::Process), 1);
    }

    void cancelWithWaitReturnsAfterTheRender()
    {
        auto p = makeProcessor();
        Collector c;
        c.attach(p.data());
        c.answer = {job(1, 1), job(2, 2)};
        m_hub->gate(FakeOp::Process).close();
        p->start(kPath);
        QVERIFY(arrived(m_hub->gate(FakeOp::Process), 1));
        // cancel(true) blocks the main thread until the render ends, so the gate has to be opened
        // from another thread or the test would hang. The delay gives cancel() time to be waiting
        // by then.
        std::thread opener([this] {
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            m_hub->gate(FakeOp::Process).open();
        });
        p->cancel(true);
        // A std::thread that is still joinable when destroyed ends the program, so it is joined
        // before the checks, which can return early.
        opener.join();
        // The job in hand was emitted before cancel returned: its queued result is already posted.
        QCoreApplication::sendPostedEvents();
        QCOMPARE(c.results.size(), 1);
        QCOMPARE(m_hub->count(FakeOp::Process), 1);
    }

    void cancelBeforeTheLoadEndsLoadsNothing()
    {
        auto p = makeProcessor();
        Collector c;
        c.attach(p.data());
        c.answer = {job(1, 1)};
        m_hub->gate(FakeOp::Open).close();
        p->start(kPath);
        QVERIFY(arrived(m_hub->gate(FakeOp::Open), 1));
        // Cancels while the open is held at the gate. The second cancel, after the gate opens,
        // waits for the load to run out, so the checks below do not race with it.
        p->cancel(false);
        m_hub->gate(FakeOp::Open).open();
        p->cancel(true);
        QTest::qWait(50);
        QCOMPARE(c.loadedCalls, 0);
        QVERIFY(p->sourceImage().isNull());
        QVERIFY(c.results.isEmpty());
    }

    void aDroppedProcessorEmitsNothingMore()
    {
        auto p = makeProcessor();
        Collector c;
        c.attach(p.data());
        c.answer = {job(1, 1), job(2, 2)};
        m_hub->gate(FakeOp::Process).close();
        p->start(kPath);
        QVERIFY(arrived(m_hub->gate(FakeOp::Process), 1));
        // Drops the processor while its first render is held on a pool thread. The render has to
        // finish without the object that started it.
        p.reset();
        QTest::qWait(20); // the deleteLater runs
        m_hub->gate(FakeOp::Process).open();
        // Until the render returns it keeps the platform alive, so zero shows that the render is
        // over; just then does an empty result list prove something.
        QTRY_COMPARE(m_hub->alive(), 0); // the render let go of the platform
        QTest::qWait(20);
        QVERIFY(c.results.isEmpty());
        QCOMPARE(m_hub->count(FakeOp::Process), 1);
    }

    void failuresGiveNullImages()
    {
        // A failed open: no source, no imageLoaded; queued jobs come back null.
        {
            m_hub->failOn(FakeOp::Open, -1);
            auto p = makeProcessor();
            Collector c;
            c.attach(p.data());
            m_hub->gate(FakeOp::Open).close();
            p->start(kPath);
            // Queued while the open is held, as imageLoaded never fires after a failed open and
            // the collector's answer is not asked for. The job is still answered, with a null
            // image, so its receiver is not left waiting.
            p->enqueue({job(5, 5)});
            m_hub->gate(FakeOp::Open).open();
            QTRY_COMPARE(c.results.size(), 1);
            QCOMPARE(c.loadedCalls, 0);
            QVERIFY(p->sourceImage().isNull());
            QVERIFY(c.results[0].image.isNull());
            // The hub is shared by both halves of the test, so the failure is switched off again
            // before the next one.
            m_hub->failOn(FakeOp::Open, 0);
        }
        // A failed render: a null image, still emitted.
        {
            m_hub->failOn(FakeOp::Process, -1);
            auto p = makeProcessor();
            Collector c;
            c.attach(p.data());
            c.answer = {job(6, 6)};
            p->start(kPath);
            QTRY_COMPARE(c.results.size(), 1);
            QVERIFY(c.results[0].image.isNull());
            m_hub->failOn(FakeOp::Process, 0);
        }
    }

    void jobsBeforeTheFirstStartDoNotBlockLaterOnes()
    {
        auto p = makeProcessor();
        Collector c;
        c.attach(p.data());
        p->enqueue({job(1, 1)}); // no platform yet: nothing can start
        // The early job has uid 1 and this one uid 2, so the single result tells which survived.
        // If the early job left the processor marked as busy, no result would arrive.
        c.answer = {job(2, 20)};
        p->start(kPath); // drops the early job
        QTRY_COMPARE(c.results.size(), 1);
        QCOMPARE(c.results[0].uid.toInt(), 2);
    }

    void withoutPathOrPlatformThereIsNoPhoto()
    {
        auto p = makeProcessor();
        Collector c;
        c.attach(p.data());
        // An empty path opens nothing, yet the processor still counts as started: the job queued
        // next is answered with a null image rather than kept back.
        p->start(QString());
        p->enqueue({job(3, 3)});
        QTRY_COMPARE(c.results.size(), 1);
        QCOMPARE(c.loadedCalls, 0);
        QVERIFY(p->sourceImage().isNull());
        QVERIFY(c.results[0].image.isNull());
        QCOMPARE(m_hub->count(FakeOp::Open), 0);
    }
};

QTEST_MAIN(TestThumbnailProcessor)
#include "tst_thumbnailprocessor.moc"
