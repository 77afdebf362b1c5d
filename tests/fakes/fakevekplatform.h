#pragma once

// The one platform object of the tests. Two ways to use it:
// - Through the factory: install a FakePlatformHub and every QVEKPlatform made
//   from then on wraps a FakeVekPlatform that reports to the hub: its calls
//   (with the thread they ran on), its gates (a closed gate holds every call of
//   that kind until it is opened), its failures on command, and whether two
//   calls ever ran on one object at the same time.
// - By hand (widget tests): `new FakeVekPlatform` has a hub of its own; a test
//   puts images into `images`, which getImage then serves as views of their
//   own pixels, and reads what the mask and histogram calls were asked.
//
// Pixels: an opened photo is grey 100; a render fills the corrected image
// with the first three bytes of layer 0's `outLUT` when it names a look, else
// with grey min(255, 50 + strength of layer 0), so a test reads which
// parameters an image shows. Every render writes a fresh buffer and the old
// ones stay until the object goes, so views handed out earlier never change
// under a reader.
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
#include "plugins/engine/vekengineapi.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSize>
#include <QString>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

enum class FakeOp {
    Open,
    GetImage,
    Process,
    ProcessAsync,
    ProcessFile,
    RefreshAfterImage,
    MaskOverlays,
    Destroy
};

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
    QByteArray outLut;       // layer 0's outLUT as 32 hex digits, empty without parameters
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
    // True once a call began on an object while another call of that object
    // was still running (getImage, openImage, process, maskOverlays, processFile).
    bool overlapped() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_overlapped;
    }

    // For the objects: brackets one call of an object.
    void enter(int platform)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_busy[platform]++ > 0)
            m_overlapped = true;
    }
    void leave(int platform)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        --m_busy[platform];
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
    std::map<int, int> m_busy;
    bool m_overlapped = false;
    int m_alive = 0;
};

class FakeVekPlatform : public IVEKPlatform
{
  public:
    // An object made by hand, reporting to a hub of its own that no factory uses.
    FakeVekPlatform() : FakeVekPlatform(std::make_shared<FakePlatformHub>(), 0) {}
    FakeVekPlatform(std::shared_ptr<FakePlatformHub> hub, int modes)
        : m_hub(std::move(hub)), m_lowResOnly((modes & QVEKPlatform::LOWRES_ONLY) != 0)
    {
        m_id = m_hub->registerPlatform(modes);
    }

    int id() const { return m_id; }
    FakePlatformHub &hub() const { return *m_hub; }

    // Images a test serves: [before][fullSize], in Format_RGBA8888_Premultiplied
    // or Format_RGB888. A non-null one is what getImage hands out for its kind.
    // Set them before the object is shared with another thread.
    QImage images[2][2];
    // What the mask calls were asked.
    std::atomic<int> maskCalls{0};
    std::atomic<int> lastMaskWidth{0};
    std::atomic<int> lastMaskHeight{0};
    // Set to true when the object is destroyed.
    std::atomic<bool> *destroyed = nullptr;
    // The curves the histogram hands out (1024 values, else it fails), and the
    // last rectangle asked for (-1 wide: none).
    std::vector<uint8_t> histogramBins;
    PlatformRect lastHistogramRect{0, 0, -1, 0};

    // The mask calls of this object wait while the gate is closed.
    void closeGate() { m_hub->gate(FakeOp::MaskOverlays, m_id).close(); }
    void openGate() { m_hub->gate(FakeOp::MaskOverlays, m_id).open(); }
    // How many mask calls have begun, held at the gate or not.
    int maskCallsBegun() const { return m_hub->gate(FakeOp::MaskOverlays, m_id).arrivals(); }

    int32_t openImage(const char *path, const PlatformParams *, int previewSize, const float *, QLibrary *,
                      VEKRAWParams *) override
    {
        Busy busy(this);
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
        // As the real one, a fresh photo shows uncorrected in the corrected buffers too.
        for (bool before : {true, false}) {
            m_buffers[slot(before, false)] = fill(m_preview, Colour{100, 100, 100});
            if (!m_lowResOnly)
                m_buffers[slot(before, true)] = fill(m_full, Colour{100, 100, 100});
        }
        return 0;
    }
    int32_t openHostImage(void *, const PlatformParams *) override { return -1; }
    int32_t getImage(PlatformImage *out, bool before, bool fullSize) override
    {
        Busy busy(this);
        m_hub->pass(FakeOp::GetImage, m_id);
        if (const int code = m_hub->result(FakeOp::GetImage))
            return fail(code);
        if (!out)
            return -1;
        QImage &served = images[before ? 1 : 0][fullSize ? 1 : 0];
        if (!served.isNull()) {
            *out = PlatformImage();
            out->width = served.width();
            out->height = served.height();
            out->stride = int32_t(served.bytesPerLine());
            out->hasAlpha = served.format() == QImage::Format_RGB888 ? 0 : 1;
            out->bytesPerPixel = out->hasAlpha ? 4 : 3;
            uchar *bits = served.bits();
            for (int c = 0; c < 3; ++c)
                out->channels[c] = bits + c;
            return 0;
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        const std::shared_ptr<Buffer> &b = m_buffers[slot(before, fullSize && !m_lowResOnly)];
        if (!b)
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
        Busy busy(this);
        m_hub->record(callFor(FakeOp::Process, params, fullSize));
        m_hub->pass(FakeOp::Process, m_id);
        if (detector)
            detector->reset();
        if (const int code = m_hub->result(FakeOp::Process))
            return fail(code);
        if (!renderColour(colourOf(params), fullSize && !m_lowResOnly))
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
        const Colour colour = colourOf(params);
        const FakePlatformHub::Settings settings = m_hub->settings();
        const int total = settings.asyncTotal;
        const bool unchanged = settings.asyncUnchanged;
        std::lock_guard<std::mutex> lock(m_threadsMutex);
        m_threads.emplace_back([this, colour, total, unchanged, progress, context] {
            m_hub->pass(FakeOp::ProcessAsync, m_id);
            if (unchanged) {
                if (progress)
                    progress(total + 1, total, context);
                return;
            }
            for (int i = 0; i < total; ++i)
                if (progress)
                    progress(i, total, context);
            renderColour(colour, !m_lowResOnly);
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
        Busy busy(this);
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
    // The engine's face records handed out while engineFacesResult is 0.
    std::vector<FAEFaceRect> engineFaces;
    int32_t engineFacesResult = -1;
    int32_t getEngineFaces(std::vector<FAEFaceRect> *faces) override
    {
        if (engineFacesResult == 0 && faces)
            *faces = engineFaces;
        return engineFacesResult;
    }
    int32_t updateFace(const VEK_FACE &) override { return -1; }
    int32_t addFaces(const VEK_FACE *, int) override { return -1; }
    int32_t redetectFaces() override { return -1; }
    int32_t histogram(uint8_t *out1024, const PlatformRect *rect, bool, int) override
    {
        lastHistogramRect = rect ? *rect : PlatformRect{0, 0, -1, 0};
        if (histogramBins.size() != 1024)
            return -1;
        std::memcpy(out1024, histogramBins.data(), 1024);
        return 0;
    }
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
    // Fills the first overlay with translucent red and the second with
    // translucent blue, `size` wide and size / aspect high.
    int32_t maskOverlays(PlatformImage *first, PlatformImage *second, const PlatformParams *, int, int,
                         float aspect, int size, int) override
    {
        Busy busy(this);
        m_hub->pass(FakeOp::MaskOverlays, m_id);
        ++maskCalls;
        const int w = size;
        const int h = std::max(1, int(size / aspect));
        lastMaskWidth = w;
        lastMaskHeight = h;
        std::lock_guard<std::mutex> lock(m_mutex);
        fillOverlay(first, w, h, 0x80800000u);
        fillOverlay(second, w, h, 0x80000080u);
        return 0;
    }
    // Frees an overlay handed out by maskOverlays; views of the images are no blocks of their own.
    int32_t releaseImage(PlatformImage *image) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (auto it = m_blocks.begin(); it != m_blocks.end(); ++it)
            if (!it->empty() && image && it->data() == image->channels[0]) {
                m_blocks.erase(it);
                return 0;
            }
        return 0;
    }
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
        if (destroyed)
            *destroyed = true;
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

  protected:
    ~FakeVekPlatform() override = default;

  private:
    struct Buffer {
        QSize size;
        std::vector<uint8_t> pixels;
    };
    struct Colour {
        uint8_t r, g, b;
    };
    // Marks one call as running, for the hub's overlap flag.
    struct Busy {
        explicit Busy(const FakeVekPlatform *p) : platform(p) { platform->m_hub->enter(platform->m_id); }
        ~Busy() { platform->m_hub->leave(platform->m_id); }
        const FakeVekPlatform *platform;
    };

    static int slot(bool before, bool fullSize) { return (before ? 0 : 2) + (fullSize ? 1 : 0); }

    static std::shared_ptr<Buffer> fill(QSize size, Colour colour)
    {
        auto b = std::make_shared<Buffer>();
        b->size = size;
        b->pixels.resize(size_t(size.width()) * size_t(size.height()) * 3);
        for (size_t i = 0; i < b->pixels.size(); i += 3) {
            b->pixels[i] = colour.r;
            b->pixels[i + 1] = colour.g;
            b->pixels[i + 2] = colour.b;
        }
        return b;
    }

    // Layer 0's look colour, or its strength as grey.
    static Colour colourOf(const PlatformParams *params)
    {
        if (!params || !params->layers)
            return Colour{150, 150, 150};
        const VEKParams &block = params->layers[0];
        if (!guidEqual(block.outLUT, zeroGuid()))
            return Colour{block.outLUT.bytes[0], block.outLUT.bytes[1], block.outLUT.bytes[2]};
        const uint8_t grey = uint8_t(std::min(255, 50 + std::max(0, block.strength)));
        return Colour{grey, grey, grey};
    }

    FakeCall callFor(FakeOp op, const PlatformParams *params, bool fullSize) const
    {
        FakeCall call{op, m_id};
        call.fullSize = fullSize;
        if (params && params->layers) {
            call.strength = params->layers[0].strength;
            call.outLut = guidToHex(params->layers[0].outLUT);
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

    bool renderColour(Colour colour, bool fullSize)
    {
        QSize size;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            size = fullSize ? m_full : m_preview;
        }
        if (size.isEmpty())
            return false;
        std::shared_ptr<Buffer> fresh = fill(size, colour);
        std::lock_guard<std::mutex> lock(m_mutex);
        std::shared_ptr<Buffer> &target = m_buffers[slot(false, fullSize)];
        if (target)
            m_retired.push_back(target); // views of it may still be shown
        target = std::move(fresh);
        return true;
    }

    // An overlay block of one colour, kept until releaseImage (or the object) frees it.
    void fillOverlay(PlatformImage *out, int w, int h, uint32_t argb)
    {
        std::vector<uint8_t> block(size_t(w) * size_t(h) * 4);
        for (size_t i = 0; i < block.size(); i += 4)
            std::memcpy(&block[i], &argb, 4);
        *out = PlatformImage();
        out->width = w;
        out->height = h;
        out->stride = w * 4;
        out->bytesPerPixel = 4;
        out->hasAlpha = 1;
        for (int c = 0; c < 3; ++c)
            out->channels[c] = block.data() + c;
        m_blocks.push_back(std::move(block));
    }

    std::shared_ptr<FakePlatformHub> m_hub;
    const bool m_lowResOnly;
    int m_id = 0;

    mutable std::mutex m_mutex; // sizes, buffers, overlay blocks, the failure reason
    QSize m_full;
    QSize m_preview;
    std::shared_ptr<Buffer> m_buffers[4];
    std::vector<std::shared_ptr<Buffer>> m_retired;
    std::vector<std::vector<uint8_t>> m_blocks;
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
