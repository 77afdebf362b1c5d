#pragma once

// Small helpers shared by the loader's tests: photos with a known strength,
// edits, waits that keep the event loop turning, and the fake behind a photo.

#include "model/document/vekimage.h"
#include "model/presets/preset.h"
#include "tasks/imageloader.h"
#include "tests/fakes/fakevekplatform.h"

#include <QCoreApplication>
#include <QFuture>
#include <QTest>
#include <QThreadPool>

#include <functional>
#include <memory>

namespace LoaderTesting
{

inline SharedVekImage makePhoto(const QString &path, int strength = 100)
{
    SharedVekImage photo(new VekImage(path), &QObject::deleteLater);
    auto preset = QSharedPointer<Preset>::create();
    // The strength counts only while automatic strength selection is off.
    preset->layerParams(0)->ASSOn = false;
    preset->layerParams(0)->strength = strength;
    photo->setPreset(preset, QString(), PushNoRecord);
    return photo;
}

// An edit of the panels: layer 0 with another strength.
inline void setStrength(const SharedVekImage &photo, int strength)
{
    VEKParams params = *photo->preset()->layerParams(0);
    params.strength = strength;
    photo->setCorrectionParams(params, QStringLiteral("settings"), PushRecord);
}

// Turns the event loop until the condition holds (a minute at most: it returns
// as soon as the condition holds, and the thread-checking build on a busy
// machine took over ten seconds for a full-resolution upgrade that takes well
// under one alone).
inline bool waitUntil(const std::function<bool()> &condition)
{
    return QTest::qWaitFor(condition, 60000);
}

inline bool settle(const QFuture<void> &future)
{
    return waitUntil([&] { return future.isFinished(); });
}

// Lets queued calls and continuations run without waiting for anything.
inline void spin(int ms = 30)
{
    QTest::qWait(ms);
}

// The fake object behind the photo's platform, or null.
inline FakeVekPlatform *fakeOf(const SharedVekImage &photo)
{
    QVEKPlatform *platform = ImageLoader::platformOf(photo);
    return platform ? dynamic_cast<FakeVekPlatform *>(platform->platform()) : nullptr;
}

inline int fakeIdOf(const SharedVekImage &photo)
{
    FakeVekPlatform *fake = fakeOf(photo);
    return fake ? fake->id() : -1;
}

// The red value of the photo's image of that level (the fake writes 50 + strength).
inline int levelValue(const SharedVekImage &photo, VekImage::ImageType level)
{
    const QImage image = photo->image(level);
    return image.isNull() ? -1 : qRed(image.pixel(0, 0));
}

// Drains the pool and carries out the deletions scheduled meanwhile. Polls
// rather than waitForDone, which also retires the pool's idle threads: the race
// detector cannot see the pool's own lock around that.
inline void drainAll()
{
    if (!QTest::qWaitFor([] { return QThreadPool::globalInstance()->activeThreadCount() == 0; }, 30000))
        qWarning("the thread pool still runs after 30 s");
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

// The end of a loader test: whatever it left closed opens, so nothing waits for
// ever; the loader goes after its work, the fake after everything it made.
inline void finish(std::shared_ptr<FakePlatformHub> &hub, std::unique_ptr<ImageLoader> &loader)
{
    for (FakeOp op : {FakeOp::Open, FakeOp::Process, FakeOp::ProcessAsync})
        for (int id = -1; id < hub->made(); ++id)
            hub->gate(op, id).open();
    drainAll();
    loader.reset();
    drainAll();
    hub.reset();
}

} // namespace LoaderTesting
