#pragma once

#include "platform/facade/ivekplatform.h"
#include "platform/facade/platformimage.h"
#include "plugins/engine/vekengineapi.h"

#include <QImage>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <vector>

// A platform object for widget tests: serves the four images a test puts in
// (as views of their own pixels, which stay valid while the fake lives), draws
// mask overlays of a fixed colour, and can hold mask calls at a gate so a test
// sees a job while it runs. Everything else succeeds doing nothing or fails
// where the real one would without a photo. Owned by the QVEKPlatform it is
// handed to, which destroys it.
class FakeVEKPlatform : public IVEKPlatform
{
  public:
    // [before][fullSize], in Format_RGBA8888_Premultiplied or Format_RGB888.
    QImage images[2][2];
    std::atomic<int> maskCalls{0};
    std::atomic<int> lastMaskWidth{0};
    std::atomic<int> lastMaskHeight{0};
    std::atomic<bool> *destroyed = nullptr;

    // While closed, maskOverlays waits until the gate opens.
    void closeGate()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open = false;
    }
    // Notifies under the lock: the job woken may end and release the fake as
    // soon as the lock is free.
    void openGate()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }
    // How many mask calls have begun, held at the gate or not.
    int maskCallsBegun()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_entered;
    }

    int32_t getImage(PlatformImage *out, bool before, bool fullSize) override
    {
        QImage &image = images[before ? 1 : 0][fullSize ? 1 : 0];
        if (image.isNull())
            return -1;
        *out = PlatformImage();
        out->width = image.width();
        out->height = image.height();
        out->stride = int32_t(image.bytesPerLine());
        out->hasAlpha = image.format() == QImage::Format_RGB888 ? 0 : 1;
        out->bytesPerPixel = out->hasAlpha ? 4 : 3;
        uchar *bits = image.bits();
        for (int c = 0; c < 3; ++c)
            out->channels[c] = bits + c;
        return 0;
    }

    int32_t maskOverlays(PlatformImage *first, PlatformImage *second, const PlatformParams *, int, int,
                         float aspect, int size, int) override
    {
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            ++m_entered;
            m_changed.notify_all();
            m_changed.wait(lock, [&] { return m_open; });
        }
        ++maskCalls;
        const int w = size;
        const int h = std::max(1, int(size / aspect));
        lastMaskWidth = w;
        lastMaskHeight = h;
        fill(first, w, h, 0x80800000u);
        fill(second, w, h, 0x80000080u);
        return 0;
    }
    int32_t releaseImage(PlatformImage *image) override
    {
        for (auto it = m_blocks.begin(); it != m_blocks.end(); ++it)
            if (!it->empty() && it->data() == image->channels[0]) {
                m_blocks.erase(it);
                return 0;
            }
        return -1;
    }
    void destroy() override
    {
        if (destroyed)
            *destroyed = true;
        delete this;
    }

    int32_t openImage(const char *, const PlatformParams *, int, const float *, QLibrary *,
                      VEKRAWParams *) override
    {
        return 0;
    }
    int32_t openHostImage(void *, const PlatformParams *) override { return -1; }
    int32_t process(const PlatformParams *, VEKDetector *, bool) override { return 0; }
    int32_t processAsync(const PlatformParams *, PlatformProgress, void *) override { return 0; }
    int32_t refreshAfterImage(bool) override { return 0; }
    int32_t processFile(const char *, const char *, const PlatformParams *, const SaveImageOptions *,
                        const VEKCropParams *, const char *, PlatformProgress, void *, QLibrary *,
                        VEKRAWParams *) override
    {
        return -1;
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
    // The curves handed out, and the last rectangle asked for (-1 wide: none).
    std::vector<uint8_t> histogramBins;
    PlatformRect lastHistogramRect{0, 0, -1, 0};
    int32_t histogram(uint8_t *out1024, const PlatformRect *rect, bool, int) override
    {
        lastHistogramRect = rect ? *rect : PlatformRect{0, 0, -1, 0};
        if (histogramBins.size() != 1024)
            return -1;
        std::memcpy(out1024, histogramBins.data(), 1024);
        return 0;
    }
    int32_t rawInfo(bool *, QByteArray *, QByteArray *, int *, int *) override { return -1; }
    int32_t loadThumbnail(const char *, int, PlatformImage *, int *, QLibrary *) override { return -1; }
    int32_t toneCurve(uint8_t *, const VEKParams *, int, int, int) override { return -1; }
    int32_t imageSignature(QByteArray *) override { return -1; }
    int32_t unloadImage() override { return 0; }
    int32_t reloadImage(QLibrary *, VEKRAWParams *) override { return -1; }

  protected:
    ~FakeVEKPlatform() override = default;

  private:
    void fill(PlatformImage *out, int w, int h, uint32_t argb)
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

    std::mutex m_mutex; // guards m_open and m_entered
    std::condition_variable m_changed;
    bool m_open = true;
    int m_entered = 0;
    std::vector<std::vector<uint8_t>> m_blocks;
};
