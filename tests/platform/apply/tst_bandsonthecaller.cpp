// Every former owner of a row splitter of its own now goes through the shared
// one (base/rowbands.h). With every thread start refused, each still does all
// of its work, on the caller's thread, with the same result.

#include "base/rowbands.h"
#include "platform/apply/noisebands.h"
#include "platform/apply/strengthblend.h"
#include "platform/imaging/imagebuffer.h"
#include "platform/imaging/resampler.h"
#include "platform/looks/tonecurve.h"

#include <QtTest>

#include <mutex>
#include <set>
#include <thread>
#include <vector>

using lumetta::px::PixelView;
using lumetta::px::RefuseThreadStarts;

namespace
{

// A photo whose rows end in five spare bytes; 41 pixels make a stride of 128. The seed shifts the
// pattern, so two photos of the same size differ. The tests return bytes with the padding, so a
// band that wrote beyond its pixels differently in the two runs would show too.
struct Image {
    std::vector<uint8_t> bytes;
    PixelView view;

    Image(int width, int height, int seed)
    {
        const size_t stride = size_t(width) * 3 + 5;
        bytes.resize(stride * size_t(height));
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = uint8_t((i * 31 + size_t(seed) * 7 + i / stride * 3) % 251);
        view = PixelView{bytes.data(), width, height, std::ptrdiff_t(stride), 3, false, false};
    }
    // A copy needs its view on its own bytes; the default copy would leave it on those of the
    // original.
    Image(const Image &o) : bytes(o.bytes), view(o.view) { view.data = bytes.data(); }
};

// Runs `work` freely, then with every thread start refused; both results must
// agree, and the splitter must have been asked for threads. Returns the result.
template <typename Work> auto compareWithoutThreads(Work work)
{
    // The work runs twice, so it has to build its input anew each time and must not depend on what
    // the first run left behind. Its result type needs a default constructor and a comparison.
    const auto free = work();
    int refusals = 0;
    decltype(work()) alone;
    {
        RefuseThreadStarts refuse;
        alone = work();
        // Read while the refusing object still lives, as the count belongs to its scope. A count
        // of 0 would make the comparison worthless: both runs would have gone the same way.
        refusals = RefuseThreadStarts::refusals();
    }
    if (refusals == 0)
        QTest::qFail("the work did not go through the shared splitter", __FILE__, __LINE__);
    else if (!(free == alone))
        QTest::qFail("the result differs when no thread can be had", __FILE__, __LINE__);
    // Reached after a failure too, since qFail records it without leaving the function.
    return free;
}

} // namespace

class TestBandsOnTheCaller : public QObject
{
    Q_OBJECT

  private slots:
    void strengthBlend();
    void noiseBands();
    void noiseBandsAllOnTheCallersThread();
    void toneCurve();
    void resampler();
};

void TestBandsOnTheCaller::strengthBlend()
{
    compareWithoutThreads([] {
        const Image source(41, 2100, 1);
        Image destination(41, 2100, 2);
        // The mask has one byte per pixel and runs through 0 to 255. As 256 is not a multiple of
        // 41, neighbouring rows begin at different values, and a band that started in the wrong
        // mask row would give other samples.
        std::vector<uint8_t> mask(41 * 2100);
        for (size_t i = 0; i < mask.size(); ++i)
            mask[i] = uint8_t(i % 256);
        StrengthBlend::blend(source.view, destination.view, 60, mask.data(), false);
        return destination.bytes;
    });
}

void TestBandsOnTheCaller::noiseBands()
{
    compareWithoutThreads([] {
        Image image(16, 1280, 3);
        // A re-entrant "filter": each sample becomes the mean of itself and the one below.
        const int result = NoiseBands::run(image.view, [](uint8_t *p, int rows, size_t stride) {
            // Goes from the top down, so the row below is still unfiltered when it is read. The
            // last row handed over has none below it and stays as it is, which keeps the filter
            // inside its band.
            for (int r = 0; r + 1 < rows; ++r)
                for (size_t i = 0; i < 16 * 3; ++i)
                    p[size_t(r) * stride + i] =
                        uint8_t((p[size_t(r) * stride + i] + p[size_t(r + 1) * stride + i]) / 2);
            return 0;
        });
        return std::make_pair(result, image.bytes);
    });
}

void TestBandsOnTheCaller::noiseBandsAllOnTheCallersThread()
{
    Image image(8, 1280, 4);
    std::mutex lock;
    std::set<std::thread::id> threads;
    int calls = 0;
    RefuseThreadStarts refuse;
    const int result = NoiseBands::run(image.view, [&](uint8_t *, int, size_t) {
        // The filter may be called from several threads in general. Without the lock, a splitter
        // that did start threads would corrupt the set and the count instead of failing the checks
        // below.
        std::lock_guard<std::mutex> g(lock);
        threads.insert(std::this_thread::get_id());
        ++calls;
        return 0;
    });
    QCOMPARE(result, 0);
    QCOMPARE(size_t(calls), NoiseBands::layout(1280).size());
    // One refusal fewer than there are bands: the caller takes one band itself without asking for
    // a thread, and is left with the others once their threads are refused.
    QCOMPARE(RefuseThreadStarts::refusals(), calls - 1);
    QCOMPARE(int(threads.size()), 1);
    QVERIFY(*threads.begin() == std::this_thread::get_id());
}

void TestBandsOnTheCaller::toneCurve()
{
    // With a single core no thread is asked for, so the count of refusals would stay 0 and
    // compareWithoutThreads would report a failure that is none.
    if (lumetta::px::defaultThreadCount() < 2)
        QSKIP("one core: the splitter asks for no thread");
    compareWithoutThreads([] {
        Image image(64, 1024, 5);
        const ToneImage tone{image.view.data, size_t(image.view.stride), 64, 1024, false, false};
        const bool ok = ToneCurves::applyExposureCurve(tone, 40);
        return std::make_pair(ok, image.bytes);
    });
}

void TestBandsOnTheCaller::resampler()
{
    if (lumetta::px::defaultThreadCount() < 2)
        QSKIP("one core: the splitter asks for no thread");
    const auto resized = compareWithoutThreads([] {
        ImageBuffer source, out;
        QString error;
        std::vector<uint8_t> bytes;
        // A failed step returns an empty list. Two failing runs would agree with each other, which
        // is why the size is checked at the end: 120 * 700 * 3 = 252000 bytes.
        if (!source.allocate(300, 900, 8, &error))
            return bytes;
        for (size_t y = 0; y < 900; ++y)
            for (size_t x = 0; x < 300 * 3; ++x)
                source.row(y)[x] = uint8_t((x * 5 + y * 3) % 256);
        if (!Resampler::resize(source, 120, 700, out, &error))
            return bytes;
        // Copies the pixels row by row and leaves out any padding, so the comparison covers
        // samples alone.
        for (size_t y = 0; y < out.height(); ++y)
            bytes.insert(bytes.end(), out.row(y), out.row(y) + out.width() * 3);
        return bytes;
    });
    QCOMPARE(resized.size(), size_t(120 * 700 * 3));
}

QTEST_GUILESS_MAIN(TestBandsOnTheCaller)
#include "tst_bandsonthecaller.moc"
