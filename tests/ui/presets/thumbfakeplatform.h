#pragma once

// A platform whose file thumbnails a test controls: it decodes the file with
// Qt and fits it into the asked side, counts every call, holds calls at a gate
// while the test keeps it closed and fails for files that do not decode. All
// other calls are FakeVekPlatform's. Install a ThumbFakeHub and every facade the
// factory makes wraps one of these.

#include "../../fakes/fakevekplatform.h"

#include <QImage>

#include <atomic>
#include <list>
#include <memory>
#include <mutex>

struct ThumbFakeHub {
    std::shared_ptr<FakePlatformHub> base = std::make_shared<FakePlatformHub>();
    FakeGate gate;
    std::atomic<int> calls{0};

    static std::shared_ptr<ThumbFakeHub> install();
};

class ThumbFakePlatform : public FakeVekPlatform
{
  public:
    ThumbFakePlatform(std::shared_ptr<ThumbFakeHub> hub, int modes)
        : FakeVekPlatform(hub->base, modes), m_thumbHub(std::move(hub))
    {
    }

    int32_t loadThumbnail(const char *path, int longestSide, PlatformImage *out, int *orientation,
                          QLibrary *) override
    {
        ++m_thumbHub->calls;
        m_thumbHub->gate.pass();
        QImage image(QString::fromUtf8(path));
        if (image.isNull() || !out)
            return -1;
        image = image.scaled(longestSide, longestSide, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                    .convertToFormat(QImage::Format_RGB888);
        std::lock_guard<std::mutex> lock(m_mutex);
        m_handedOut.push_back(image);
        const QImage &kept = m_handedOut.back();
        *out = PlatformImage();
        out->width = kept.width();
        out->height = kept.height();
        out->stride = int32_t(kept.bytesPerLine());
        out->bytesPerPixel = 3;
        for (int c = 0; c < 3; ++c)
            out->channels[c] = const_cast<uint8_t *>(kept.constBits()) + c;
        if (orientation)
            *orientation = 1;
        return 0;
    }

  private:
    std::shared_ptr<ThumbFakeHub> m_thumbHub;
    std::mutex m_mutex; // the images handed out, kept until the object goes
    std::list<QImage> m_handedOut;
};

inline std::shared_ptr<ThumbFakeHub> ThumbFakeHub::install()
{
    std::shared_ptr<ThumbFakeHub> hub(new ThumbFakeHub, [](ThumbFakeHub *h) {
        PlatformFactory::setMaker({});
        delete h;
    });
    std::weak_ptr<ThumbFakeHub> weak = hub;
    PlatformFactory::setMaker([weak](int modes) -> IVEKPlatform * {
        std::shared_ptr<ThumbFakeHub> h = weak.lock();
        return h ? new ThumbFakePlatform(h, modes) : nullptr;
    });
    return hub;
}
