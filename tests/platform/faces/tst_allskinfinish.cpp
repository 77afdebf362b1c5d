// The end of an all-skin retouch as one pass over the photo gives exactly the
// pixels of its steps run one after the other over the whole image:
// smoothing's texture and hue rule, the skin gate, each face laid over it, the
// changes written back into the RGB photo.

#include "base/rowbands.h"
#include "faceengine/sfbengine.h"
#include "platform/facade/platformimage.h"
#include "platform/faces/allskinfinish.h"
#include "platform/faces/faceimage.h"
#include "platform/faces/facepasses.h"
#include "platform/faces/facezonemask.h"
#include "platform/faces/sampleblend.h"
#include "platform/faces/skingate.h"
#include "tests/platform/faces/drawnface.h"

#include <QtTest>

#include <cmath>
#include <cstring>
#include <vector>

namespace
{

// A small deterministic noise source.
struct Noise {
    uint32_t state;
    int next(int n)
    {
        state = state * 1664525u + 1013904223u;
        return int((state >> 8) % uint32_t(n));
    }
};

// An interleaved 8- or 16-bit photo: the drawn face's skin on the left, a
// wall on the right, both grainy, so the skin gate's weights run from 0 to 255.
struct Photo {
    std::vector<uint8_t> bytes;
    PlatformImage view;

    Photo(int w, int h, bool sixteen, bool bgr, Noise &noise)
    {
        const int sample = sixteen ? 2 : 1, pixel = 3 * sample;
        view.depth = sixteen ? 1 : 0;
        view.width = w;
        view.height = h;
        view.stride = w * pixel + 4;
        view.bytesPerPixel = pixel;
        view.bgr = bgr;
        bytes.assign(size_t(view.stride) * size_t(h), 0);
        for (int c = 0; c < 3; ++c)
            view.channels[c] = bytes.data() + c * sample;
        const int skin[3] = {200, 150, 130}, wall[3] = {90, 110, 150};
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const int *rgb = x < w * 2 / 3 ? skin : wall;
                for (int c = 0; c < 3; ++c) {
                    const int v = std::clamp(rgb[bgr ? 2 - c : c] + noise.next(31) - 15, 0, 255);
                    uint8_t *p =
                        bytes.data() + size_t(y) * size_t(view.stride) + size_t(x * pixel + c * sample);
                    if (sixteen) {
                        const uint16_t s = uint16_t(v << 8 | noise.next(256));
                        std::memcpy(p, &s, 2);
                    } else {
                        *p = uint8_t(v);
                    }
                }
            }
    }
};

// Moves some samples of a plane by up to `reach` either way, and by `bias`.
void disturb(uint8_t *plane, int stride, int w, int h, int reach, int bias, Noise &noise)
{
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (noise.next(10) < 7) {
                uint8_t &s = plane[size_t(y) * size_t(stride) + size_t(x)];
                s = uint8_t(std::clamp(int(s) + noise.next(2 * reach + 1) - reach + bias, 0, 255));
            }
}

void disturb(FaceImage &image, Noise &noise)
{
    const int cw = (image.width() + 1) / 2, ch = (image.height() + 1) / 2;
    disturb(image.plane(0), image.stride(0), image.width(), image.height(), 20, 0, noise);
    disturb(image.plane(1), image.stride(1), cw, ch, 8, 3, noise);
    disturb(image.plane(2), image.stride(2), cw, ch, 8, -2, noise);
}

// A face's own retouching: an area of the photo, changed, and its mask.
struct Face {
    FaceImage part;
    QPoint at;
    FaceZoneMask mask;
};

} // namespace

class TestAllSkinFinish : public QObject
{
    Q_OBJECT

  private slots:
    void blendsRoundToTheNearest()
    {
        // Every pair of samples at every weight: moved by weight / 255 or
        // keep / 256 of the change, to the nearest level, halves away from `was`.
        for (int was = 0; was < 256; ++was)
            for (int now = 0; now < 256; ++now) {
                const int d = now - was;
                for (int weight = 0; weight <= 255; ++weight) {
                    const int want = was + int(std::lround(d * weight / 255.0));
                    if (SampleBlend::toward(uint8_t(was), uint8_t(now), weight) != want)
                        QFAIL(qPrintable(QStringLiteral("toward %1 %2 %3").arg(was).arg(now).arg(weight)));
                }
                for (int keep = 0; keep <= 256; ++keep) {
                    const int want = was + int(std::lround(d * keep / 256.0));
                    if (SampleBlend::scaled(uint8_t(was), uint8_t(now), keep) != want)
                        QFAIL(qPrintable(QStringLiteral("scaled %1 %2 %3").arg(was).arg(now).arg(keep)));
                }
            }
    }

    void onePassIsTheStepsInTurn_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("sixteen");
        QTest::addColumn<bool>("bgr");
        QTest::addColumn<bool>("texture");
        QTest::addColumn<bool>("gate");
        QTest::addColumn<int>("faces");
        QTest::addColumn<int>("firstRow");
        QTest::newRow("8-bit, every step") << 261 << 223 << false << true << true << true << 2 << 6;
        QTest::newRow("16-bit RGB, every step") << 240 << 200 << true << false << true << true << 2 << 0;
        QTest::newRow("texture alone") << 251 << 210 << false << true << true << false << 0 << 0;
        QTest::newRow("gate alone, one face") << 250 << 215 << false << false << false << true << 1 << 6;
        QTest::newRow("faces alone") << 263 << 201 << false << true << false << false << 2 << 6;
        QTest::newRow("rows from below the top") << 244 << 209 << true << true << true << true << 1 << 37;
    }

    void onePassIsTheStepsInTurn()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(bool, sixteen);
        QFETCH(bool, bgr);
        QFETCH(bool, texture);
        QFETCH(bool, gate);
        QFETCH(int, faces);
        QFETCH(int, firstRow);
        Noise noise{uint32_t(width * 31 + height)};
        Photo steps(width, height, sixteen, bgr, noise);
        const std::vector<uint8_t> original = steps.bytes;
        FaceImage before, after;
        QVERIFY(before.fromRgb(steps.view, bgr, FaceImage::Chroma::Averaged, &after));
        // The working copy is made in the same read of the photo.
        for (int p = 0; p < 3; ++p) {
            const int rows = p ? (height + 1) / 2 : height, bytes = p ? (width + 1) / 2 : width;
            for (int y = 0; y < rows; ++y)
                QVERIFY(std::memcmp(before.plane(p) + size_t(y) * size_t(before.stride(p)),
                                    after.plane(p) + size_t(y) * size_t(after.stride(p)),
                                    size_t(bytes)) == 0);
        }
        // What the engine made of the whole skin.
        disturb(after, noise);

        SFBConfiguration smoothing{};
        smoothing.skinSmoothingLevel = 230;
        smoothing.skinSmoothingType = 2;
        SkinGate skin;
        const std::vector<BFBPoint> points = faceSlots(0, 0);
        const VEK_POINT *kit = reinterpret_cast<const VEK_POINT *>(points.data());
        QVERIFY(skin.learn(before, {{kit, uint32_t(points.size())}}));
        // Faces overlapping each other, one mask starting on an odd column and
        // reaching past its part's left and top edge.
        std::vector<Face> own(static_cast<size_t>(faces));
        const QRect areas[2] = {QRect(40, 30, 150, 160), QRect(100, 60, 120, 120)};
        const QRect masks[2] = {QRect(-7, -5, 121, 150), QRect(13, 8, 90, 101)};
        for (int i = 0; i < faces; ++i) {
            Face &f = own[size_t(i)];
            f.at = areas[i].topLeft();
            QVERIFY(f.part.copyOf(before, areas[i]));
            disturb(f.part, noise);
            f.mask = FaceZoneMask::blank(masks[i]);
            for (int y = masks[i].top(); y <= masks[i].bottom(); ++y)
                for (int x = 0; x < masks[i].width(); ++x)
                    f.mask.row(y)[x] = uint8_t(x % 7 == 0 ? 255 : x % 5 == 0 ? 0 : noise.next(256));
        }
        const int feather = 3;

        // The steps one after the other, as all-skin retouching ran them.
        FaceImage work;
        QVERIFY(work.copyOf(after));
        if (texture)
            FacePasses::confine({FacePasses::Kind::Smoothing, smoothing}, before, work, nullptr, 0);
        if (gate)
            QVERIFY(skin.hold(before, work, feather));
        for (const Face &f : own)
            work.blendFrom(f.part, f.at, f.mask);
        work.addChanges(before, steps.view, bgr, firstRow);

        // The same in one pass, from a photo as it was.
        Photo merged(width, height, sixteen, bgr, noise);
        merged.bytes = original;
        for (int c = 0; c < 3; ++c)
            merged.view.channels[c] = merged.bytes.data() + c * (sixteen ? 2 : 1);
        AllSkinFinish finish;
        if (texture)
            finish.keepTexture(FacePasses::textureRule(smoothing, before, after));
        PixelBlock weights;
        if (gate) {
            weights = skin.weights(before, feather);
            finish.holdToSkin(weights.get());
        }
        for (const Face &f : own)
            finish.overlay(f.part, f.at, f.mask);
        finish.write(before, after, merged.view, bgr, firstRow);

        QVERIFY2(steps.bytes != original, "the steps changed nothing: the comparison would prove nothing");
        for (int y = 0; y < height; ++y) {
            const size_t row = size_t(y) * size_t(steps.view.stride);
            if (std::memcmp(steps.bytes.data() + row, merged.bytes.data() + row, size_t(steps.view.stride)) !=
                0)
                QFAIL(qPrintable(QStringLiteral("row %1 differs").arg(y)));
        }
    }

    void threadsChangeNoPixel()
    {
        // The one pass with its strips on the threads and on the caller's
        // thread alone gives the same pixels: no strip reads another's rows.
        auto run = [](bool alone) {
            Noise noise{7};
            Photo photo(300, 260, false, true, noise);
            FaceImage before, after;
            if (!before.fromRgb(photo.view, true, FaceImage::Chroma::Averaged, &after))
                return std::vector<uint8_t>();
            disturb(after, noise);
            SkinGate skin;
            const std::vector<BFBPoint> points = faceSlots(0, 0);
            if (!skin.learn(before,
                            {{reinterpret_cast<const VEK_POINT *>(points.data()), uint32_t(points.size())}}))
                return std::vector<uint8_t>();
            const PixelBlock weights = skin.weights(before, 3);
            SFBConfiguration smoothing{};
            smoothing.skinSmoothingLevel = 200;
            AllSkinFinish finish;
            finish.keepTexture(FacePasses::textureRule(smoothing, before, after));
            finish.holdToSkin(weights.get());
            std::unique_ptr<lumetta::px::RefuseThreadStarts> refuse;
            if (alone)
                refuse = std::make_unique<lumetta::px::RefuseThreadStarts>();
            finish.write(before, after, photo.view, true, 0);
            return photo.bytes;
        };
        const std::vector<uint8_t> split = run(false), alone = run(true);
        QVERIFY(!split.empty());
        QVERIFY(split == alone);
    }
};

QTEST_GUILESS_MAIN(TestAllSkinFinish)
#include "tst_allskinfinish.moc"
