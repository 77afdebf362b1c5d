#pragma once

// A platform object for tests of the loader, the save tasks and everything else
// that makes its facades through PlatformFactory. Install a FakePlatformHub and
// every QVEKPlatform made from then on wraps a FakeVekPlatform that reports to
// the hub: its calls (with the thread they ran on), its gates (a closed gate
// holds every call of that kind until it is opened) and its failures on command.
//
// Pixels: the uncorrected image is grey 100; a render fills the corrected image
// with min(255, 50 + strength of layer 0), so a test reads which parameters it
// shows. Every render writes a fresh buffer and the old ones stay until the
// object goes, so views handed out earlier never change under a reader.
//
// Thread-safe: the loader calls from pool threads, processAsync reports from a
// thread of its own (joined when the object is destroyed).

#include "model/document/vekdetector.h"
#include "model/params/platformparams.h"
#include "model/params/vekparams.h"
#include "model/params/vekrawparams.h"
#include "platform/facade/ivekplatform.h"
#include "platform/facade/platformfactory.h"
#include "platform/facade/platformimage.h"
#include "platform/facade/qvekplatform.h"

#include <QFile>
#include <QFileInfo>
#include <QSize>
#include <QString>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

enum class FakeOp { Open, Process, ProcessAsync, ProcessFile, RefreshAfterImage, Destroy };

// Holds the calls that pass it while closed. Open by default.
class FakeGate
{
  public:
    void close()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_closed = true;
    }
    void open()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_closed = false;
        m_changed.notify_all();
    }
    // The platform's side: counts the call and waits while the gate is closed.
    void pass()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        ++m_arrivals;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return !m_closed; });
    }
    int arrivals() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_arrivals;
    }
    // The test's side: true once `count` calls have arrived (within 10 s).
    bool waitForArrivals(int count)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(10), [&] { return m_arrivals >= count; });
    }

  private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_closed = false;
    int m_arrivals = 0;
};

struct FakeCall {
    FakeCall(FakeOp kind, int number) : op(kind), platform(number) {}

    FakeOp op;
    int platform = 0; // the object's number, in the order they were made
    std::thread::id thread;
    bool fullSize = false;
    int strength = -1;       // layer 0's strength, -1 without parameters
    bool v3On = false;       // a V3 adjustment (exposure pre-correction or looks) is on in layer 0
    QString path;            // Open: the file; ProcessFile: the destination
    int rawOutputDepth = -1; // ProcessFile: the RAW settings' output depth, -1 without
};

class FakePlatformHub
{
  public:
    // What every object does from now on (read under the lock: pool threads read them).
    struct Settings {
        QSize fullSize = QSize(80, 60); // what openImage finds
        int asyncTotal = 10;            // the steps processAsync reports
        bool asyncUnchanged = false;    // processAsync reports total + 1 and renders nothing
        bool writeSavedFiles = true;    // processFile writes a small file at the destination
    };
    Settings settings() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_settings;
    }
    void setSettings(const Settings &settings)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_settings = settings;
    }

    // Installs the hub as the factory's maker; the destructor restores real platforms.
    static std::shared_ptr<FakePlatformHub> install();
    ~FakePlatformHub() = default;

    // The gate of every call of that kind, or (platform >= 0) of that object's only.
    FakeGate &gate(FakeOp op, int platform = -1)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto &g = m_gates[{op, platform}];
        if (!g)
            g = std::make_shared<FakeGate>();
        return *g;
    }
    // The gate of the saves to files of that name (ProcessFile).
    FakeGate &fileGate(const QString &fileName)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto &g = m_fileGates[fileName];
        if (!g)
            g = std::make_shared<FakeGate>();
        return *g;
    }
    // The platform's side: through the gate of the kind, then the object's own.
    void pass(FakeOp op, int platform)
    {
        gate(op).pass();
        gate(op, platform).pass();
    }
    // Calls of that kind return `code` (0 restores success) and give `reason`.
    void failOn(FakeOp op, int code, const QString &reason = QStringLiteral("fake failure"))
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_results[op] = code;
        m_reason = reason.toUtf8();
    }
    int result(FakeOp op) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_results.find(op);
        return it == m_results.end() ? 0 : it->second;
    }
    QByteArray reason() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_reason;
    }

    std::vector<FakeCall> calls() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_calls;
    }
    std::vector<FakeCall> calls(FakeOp op) const
    {
        std::vector<FakeCall> all = calls(), some;
        std::copy_if(all.begin(), all.end(), std::back_inserter(some),
                     [op](const FakeCall &c) { return c.op == op; });
        return some;
    }
    int count(FakeOp op) const { return int(calls(op).size()); }
    int made() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return int(m_modes.size());
    }
    int modesOf(int platform) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_modes.at(size_t(platform));
    }
    int alive() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_alive;
    }

    // For the objects.
    int registerPlatform(int modes)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_modes.push_back(modes);
        ++m_alive;
        return int(m_modes.size()) - 1;
    }
    void record(FakeCall call)
    {
        call.thread = std::this_thread::get_id();
        std::lock_guard<std::mutex> lock(m_mutex);
        if (call.op == FakeOp::Destroy)
            --m_alive;
        m_calls.push_back(std::move(call));
    }

  private:
    mutable std::mutex m_mutex; // everything below
    Settings m_settings;
    std::map<std::pair<FakeOp, int>, std::shared_ptr<FakeGate>> m_gates;
    std::map<QString, std::shared_ptr<FakeGate>> m_fileGates;
    std::map<FakeOp, int> m_results;
    QByteArray m_reason;
    std::vector<FakeCall> m_calls;
    std::vector<int> m_modes;
    int m_alive = 0;
};

class FakeVekPlatform : public IVEKPlatform
{
  public:
    FakeVekPlatform(std::shared_ptr<FakePlatformHub> hub, int modes)
        : m_hub(std::move(hub)), m_lowResOnly((modes & QVEKPlatform::LOWRES_ONLY) != 0)
    {
        m_id = m_hub->registerPlatform(modes);
    }

    int id() const { return m_id; }

    int32_t openImage(const char *path, const PlatformParams *, int previewSize, const float *, QLibrary *,
                      VEKRAWParams *) override
    {
        FakeCall call{FakeOp::Open, m_id};
        call.path = QString::fromUtf8(path ? path : "");
        m_hub->record(call);
        m_hub->pass(FakeOp::Open, m_id);
        if (const int code = m_hub->result(FakeOp::Open))
            return fail(code);
        const QSize full = m_hub->settings().fullSize;
        const QSize preview = full.scaled(QSize(previewSize, previewSize), Qt::KeepAspectRatio);
        std::lock_guard<std::mutex> lock(m_mutex);
        m_full = full;
        m_preview = full.width() > previewSize || full.height() > previewSize ? preview : full;
        m_buffers[slot(true, false)] = fill(m_preview, 100);
        if (!m_lowResOnly)
            m_buffers[slot(true, true)] = fill(m_full, 100);
        return 0;
    }
    int32_t openHostImage(void *, const PlatformParams *) override { return -1; }
    int32_t getImage(PlatformImage *out, bool before, bool fullSize) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const std::shared_ptr<Buffer> &b = m_buffers[slot(before, fullSize && !m_lowResOnly)];
        if (!b || !out)
            return -1;
        *out = PlatformImage();
        out->width = b->size.width();
        out->height = b->size.height();
        out->stride = b->size.width() * 3;
        out->bytesPerPixel = 3;
        for (int c = 0; c < 3; ++c)
            out->channels[c] = b->pixels.data() + c;
        return 0;
    }
    int32_t process(const PlatformParams *params, VEKDetector *detector, bool fullSize) override
    {
        m_hub->record(callFor(FakeOp::Process, params, fullSize));
        m_hub->pass(FakeOp::Process, m_id);
        if (detector)
            detector->reset();
        if (const int code = m_hub->result(FakeOp::Process))
            return fail(code);
        if (!render(params, fullSize && !m_lowResOnly))
            return fail(-1);
        if (detector)
            detector->processed = true;
        return 0;
    }
    int32_t processAsync(const PlatformParams *params, PlatformProgress progress, void *context) override
    {
        m_hub->record(callFor(FakeOp::ProcessAsync, params, true));
        if (const int code = m_hub->result(FakeOp::ProcessAsync))
            return fail(code);
        const int strength = params && params->layers ? params->layers[0].strength : 100;
        const FakePlatformHub::Settings settings = m_hub->settings();
        const int total = settings.asyncTotal;
        const bool unchanged = settings.asyncUnchanged;
        std::lock_guard<std::mutex> lock(m_threadsMutex);
        m_threads.emplace_back([this, strength, total, unchanged, progress, context] {
            m_hub->pass(FakeOp::ProcessAsync, m_id);
            if (unchanged) {
                if (progress)
                    progress(total + 1, total, context);
                return;
            }
            for (int i = 0; i < total; ++i)
                if (progress)
                    progress(i, total, context);
            renderStrength(strength, !m_lowResOnly);
            if (progress)
                progress(total, total, context);
        });
        return 0;
    }
    int32_t refreshAfterImage(bool fullSize) override
    {
        FakeCall call{FakeOp::RefreshAfterImage, m_id};
        call.fullSize = fullSize;
        m_hub->record(call);
        return 0;
    }
    int32_t processFile(const char *, const char *destination, const PlatformParams *params,
                        const SaveImageOptions *, const VEKCropParams *, const char *, PlatformProgress,
                        void *, QLibrary *, VEKRAWParams *raw) override
    {
        FakeCall call = callFor(FakeOp::ProcessFile, params, true);
        call.path = QString::fromUtf8(destination ? destination : "");
        call.rawOutputDepth = raw ? raw->outputDepth : -1;
        m_hub->record(call);
        m_hub->pass(FakeOp::ProcessFile, m_id);
        m_hub->fileGate(QFileInfo(call.path).fileName()).pass();
        if (const int code = m_hub->result(FakeOp::ProcessFile))
            return fail(code);
        if (m_hub->settings().writeSavedFiles) {
            QFile file(call.path);
            if (!file.open(QIODevice::WriteOnly) || file.write("fake") != 4)
                return fail(-1);
        }
        return 0;
    }
    int32_t processHostImage(void *, const PlatformParams *) override { return -1; }
    std::vector<std::string> lutNames() override { return {}; }
    int32_t getFaces(FaceList *) override { return -1; }
    int32_t getEngineFaces(std::vector<FAEFaceRect> *) override { return -1; }
    int32_t updateFace(const VEK_FACE &) override { return -1; }
    int32_t addFaces(const VEK_FACE *, int) override { return -1; }
    int32_t redetectFaces() override { return -1; }
    int32_t histogram(uint8_t *, const PlatformRect *, bool, int) override { return -1; }
    int32_t rawInfo(bool *, QByteArray *, QByteArray *, int *width, int *height) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_full.isEmpty())
            return -1;
        if (width)
            *width = m_full.width();
        if (height)
            *height = m_full.height();
        return 0;
    }
    int32_t loadThumbnail(const char *, int, PlatformImage *, int *, QLibrary *) override { return -1; }
    int32_t maskOverlays(PlatformImage *, PlatformImage *, const PlatformParams *, int, int, float, int,
                         int) override
    {
        return -1;
    }
    int32_t releaseImage(PlatformImage *) override { return 0; }
    int32_t toneCurve(uint8_t *, const VEKParams *, int, int, int) override { return -1; }
    int32_t imageSignature(QByteArray *) override { return -1; }
    int32_t unloadImage() override { return 0; }
    int32_t reloadImage(QLibrary *, VEKRAWParams *) override { return -1; }
    void destroy() override
    {
        std::vector<std::thread> threads;
        {
            std::lock_guard<std::mutex> lock(m_threadsMutex);
            threads.swap(m_threads);
        }
        for (std::thread &t : threads)
            t.join();
        m_hub->record(FakeCall{FakeOp::Destroy, m_id});
        {
            // Under the lock the renders took: the object may go on another
            // thread than the one that rendered last.
            std::lock_guard<std::mutex> lock(m_mutex);
            for (std::shared_ptr<Buffer> &b : m_buffers)
                b.reset();
            m_retired.clear();
        }
        delete this;
    }
    QString lastError() const override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return QString::fromUtf8(m_failure);
    }

  private:
    struct Buffer {
        QSize size;
        std::vector<uint8_t> pixels;
    };

    static int slot(bool before, bool fullSize) { return (before ? 0 : 2) + (fullSize ? 1 : 0); }

    static std::shared_ptr<Buffer> fill(QSize size, int value)
    {
        auto b = std::make_shared<Buffer>();
        b->size = size;
        b->pixels.assign(size_t(size.width()) * size_t(size.height()) * 3, uint8_t(value));
        return b;
    }

    FakeCall callFor(FakeOp op, const PlatformParams *params, bool fullSize) const
    {
        FakeCall call{op, m_id};
        call.fullSize = fullSize;
        if (params && params->layers) {
            call.strength = params->layers[0].strength;
            call.v3On = params->layers[0].bPreprocessEV || params->layers[0].bGroupLooks;
        }
        return call;
    }

    int fail(int code)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_failure = m_hub->reason();
        return code;
    }

    bool render(const PlatformParams *params, bool fullSize)
    {
        return renderStrength(params && params->layers ? params->layers[0].strength : 100, fullSize);
    }

    bool renderStrength(int strength, bool fullSize)
    {
        QSize size;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            size = fullSize ? m_full : m_preview;
        }
        if (size.isEmpty())
            return false;
        std::shared_ptr<Buffer> fresh = fill(size, std::min(255, 50 + std::max(0, strength)));
        std::lock_guard<std::mutex> lock(m_mutex);
        std::shared_ptr<Buffer> &target = m_buffers[slot(false, fullSize)];
        if (target)
            m_retired.push_back(target); // views of it may still be shown
        target = std::move(fresh);
        return true;
    }

    std::shared_ptr<FakePlatformHub> m_hub;
    const bool m_lowResOnly;
    int m_id = 0;

    mutable std::mutex m_mutex; // sizes, buffers, the failure reason
    QSize m_full;
    QSize m_preview;
    std::shared_ptr<Buffer> m_buffers[4];
    std::vector<std::shared_ptr<Buffer>> m_retired;
    QByteArray m_failure;

    std::mutex m_threadsMutex; // the asynchronous renders
    std::vector<std::thread> m_threads;
};

inline std::shared_ptr<FakePlatformHub> FakePlatformHub::install()
{
    // The maker holds the hub weakly: uninstalled when the test lets go of it.
    std::shared_ptr<FakePlatformHub> hub(new FakePlatformHub, [](FakePlatformHub *h) {
        PlatformFactory::setMaker({});
        delete h;
    });
    std::weak_ptr<FakePlatformHub> weak = hub;
    PlatformFactory::setMaker([weak](int modes) -> IVEKPlatform * {
        std::shared_ptr<FakePlatformHub> h = weak.lock();
        return h ? new FakeVekPlatform(h, modes) : nullptr;
    });
    return hub;
}
