// No exception leaves the RAW engine's exported functions: with a fault
// injected on the way in (skip 0) or inside the work over LibRaw (skip 1),
// each returns its failure result (or, without one, simply returns). The
// façade is built into this test so the seam can be armed.

#include "base/exportguard.h"
#include "base/rowbands.h"
#include "plugins/rawengine/zendleapi.h"
#include "tests/platform/fixturewriter.h"

#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <map>
#include <vector>

using lumetta::px::KernelFault;

// The interface names the functions' types only; the façade is linked in.
#define ZENDLE_DECLARE(ret, name, args) extern "C" ret name args;
// This list also produces the test rows further down, so a function added to it is declared here
// and gets a row; without an entry in m_calls that row fails at its lookup.
ZENDLE_FUNCTIONS(ZENDLE_DECLARE)
#undef ZENDLE_DECLARE

class TestRawFaults : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Must not change after initTestCase, because two of the stored calls hold a pointer into its
    // characters.
    std::wstring m_path;
    // Opened anew for every row. The stored calls capture `this` and read the handle when they
    // run, so they see the current one.
    ZendleFile m_file = 0;
    std::wstring m_tallPath;
    // Filled without a fault in init, so that the release call has an item to work on; m_askedItem
    // stays apart from it for the call under test.
    ZendleExifItem m_item{};
    ZendleLensInfo *m_lens = nullptr;
    ZendleExifItem m_askedItem{};          // what zendleGetExif filled
    ZendleLensInfo *m_askedLens = nullptr; // what zendleGetLensInfo made
    ZendleFile m_opened = 0;               // what zendleOpenFileW made, closed once the fault is gone
    // One callable for each exported function, keyed by its name, with results widened to long
    // long so that a single test body can compare handles, counts and flags alike.
    std::map<QString, std::function<long long()>> m_calls;

  private slots:
    void initTestCase();
    void init();
    void cleanup();
    void everyExportReturnsItsFailure_data();
    void everyExportReturnsItsFailure();
    void developWithoutThreadsMatches();
};

void TestRawFaults::initTestCase()
{
    QVERIFY(m_dir.isValid());
    const QString path = m_dir.filePath("faults.dng");
    QVERIFY(FixtureWriter::writeDng(path, 64, 48, FixtureWriter::gradient(64, 48), "Lumetta", "Test Body"));
    m_path = path.toStdWString();
    // Tall enough for the develop's row loops to split into bands.
    const QString tall = m_dir.filePath("tall.dng");
    QVERIFY(FixtureWriter::writeDng(tall, 96, 400, FixtureWriter::gradient(96, 400), "Lumetta", "Test Body"));
    m_tallPath = tall.toStdWString();

    // Captured by value in the calls that take a path; it stays valid because m_path is a member
    // and outlives them.
    const wchar_t *p = m_path.c_str();
    auto &c = m_calls;
    c["zendleInitLibraryExW"] = [] { return zendleInitLibraryExW(L"", L"", L"", 0); };
    // The comma turns a function without a result into one that yields 0, the value expected for
    // names the failures table doesn't list.
    c["zendleSetCallBack"] = [] { return zendleSetCallBack(nullptr, nullptr), 0LL; };
    c["zendleTerminateLibrary"] = [] { return zendleTerminateLibrary(), 0LL; };
    c["zendleHandlesFileW"] = [p] { return zendleHandlesFileW(p); };
    // The call under the fault is expected to give 0, so the handle that stays here for cleanup to
    // close is the one from the second, plain call.
    c["zendleOpenFileW"] = [this, p] { return m_opened = zendleOpenFileW(p); };
    c["zendleCloseFile"] = [this] { return zendleCloseFile(m_file), 0LL; };
    c["zendleGetExifCount"] = [this] { return zendleGetExifCount(m_file); };
    c["zendleGetFirstExifIndex"] = [this] { return zendleGetFirstExifIndex(m_file); };
    c["zendleGetExif"] = [this] { return zendleGetExif(m_file, 0, &m_askedItem); };
    c["zendleReleaseTagItem"] = [this] { return zendleReleaseTagItem(&m_item), 0LL; };
    // The pointer is kept for cleanup and reduced to 0 or 1, so a null result compares equal to
    // the failure value 0.
    c["zendleGetLensInfo"] = [this] { return (m_askedLens = zendleGetLensInfo(m_file)) != nullptr; };
    c["zendleDestroyLensInfo"] = [this] { return zendleDestroyLensInfo(m_lens), 0LL; };
    c["zendleSetLensCorrectionEnabled"] = [this] { return zendleSetLensCorrectionEnabled(m_file, 1), 0LL; };
    c["zendleSetBlacks"] = [this] { return zendleSetBlacks(m_file, 2.0), 0LL; };
    c["zendleSetExposure"] = [this] { return zendleSetExposure(m_file, 0.5f), 0LL; };
    c["zendleSetHighlights"] = [this] { return zendleSetHighlights(m_file, 1), 0LL; };
    c["zendleSetHighlightRange"] = [this] { return zendleSetHighlightRange(m_file, 50), 0LL; };
    c["zendleSetFillLight"] = [this] { return zendleSetFillLight(m_file, 10.0), 0LL; };
    c["zendleSetFillRange"] = [this] { return zendleSetFillRange(m_file, 50.0), 0LL; };
    c["zendleSetContrast"] = [this] { return zendleSetContrast(m_file, 10), 0LL; };
    c["zendleSetSharpen"] = [this] { return zendleSetSharpen(m_file, 10), 0LL; };
    c["zendleSetWB"] = [this] { return zendleSetWB(m_file, 1), 0LL; };
    c["zendleSetProfile"] = [this] { return zendleSetProfile(m_file, 1), 0LL; };
    c["zendleSetCustomWB"] = [this] { return zendleSetCustomWB(m_file, 100, 100), 0LL; };
    c["zendleSetWB_Tint_and_Temperature"] = [this] {
        return zendleSetWB_Tint_and_Temperature(m_file, 0, 5500), 0LL;
    };
    c["zendlePrepareFinalImage"] = [this] { return zendlePrepareFinalImage(m_file); };
    c["zendlePreparePreviewImage"] = [this] { return zendlePreparePreviewImage(m_file, 1); };
    c["zendlePrepareThumbnailImage"] = [this] { return zendlePrepareThumbnailImage(m_file, 0, 32); };
    c["zendleDeliverImage"] = [this] {
        ZendleDelivery d{};
        // The record is all zero and names no planes. That is enough here: the function isn't in
        // the succeeding list, so it is called only with the fault armed.
        return zendleDeliverImage(m_file, &d);
    };
    c["zendleGetWB"] = [this] {
        int known = 0, mode = 0, tint = 0, temperature = 0;
        return zendleGetWB(m_file, &known, &mode, &tint, &temperature);
    };
    c["zendleGetImageWidth"] = [this] { return zendleGetImageWidth(m_file); };
    c["zendleGetImageHeight"] = [this] { return zendleGetImageHeight(m_file); };
    c["zendleGetFinalWidth"] = [this] { return zendleGetFinalWidth(m_file); };
    c["zendleGetFinalHeight"] = [this] { return zendleGetFinalHeight(m_file); };
    c["zendleSetPreviewLongSide"] = [this] { return zendleSetPreviewLongSide(m_file, 600), 0LL; };
    c["zendleForgetFile"] = [this] { return zendleForgetFile(m_file), 0LL; };
}

// QtTest runs this before each data row, so whatever one row closes or releases doesn't carry over
// to the next.
void TestRawFaults::init()
{
    m_file = zendleOpenFileW(m_path.c_str());
    QVERIFY(m_file != 0);
    // A result of -1 is accepted only when the file reports no items at all.
    QCOMPARE(zendleGetExif(m_file, 0, &m_item) != -1 || zendleGetExifCount(m_file) == 0, true);
    m_lens = zendleGetLensInfo(m_file);
}

// Runs after each row, failed ones included, when the fault's scope has ended. On rows that made
// no second handle or lens record, the close and destroy calls are passed 0 and null.
void TestRawFaults::cleanup()
{
    zendleReleaseTagItem(&m_item);
    zendleReleaseTagItem(&m_askedItem);
    zendleDestroyLensInfo(m_lens);
    zendleDestroyLensInfo(m_askedLens);
    // Most rows never set m_askedLens again, so a pointer left here would be destroyed a second
    // time by the next cleanup. The handles below are zeroed for the same reason.
    m_lens = m_askedLens = nullptr;
    zendleCloseFile(m_opened);
    zendleCloseFile(m_file);
    m_opened = m_file = 0;
}

void TestRawFaults::everyExportReturnsItsFailure_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("skip");
    QTest::addColumn<long long>("failure");
    QTest::addColumn<bool>("succeedsOtherwise"); // whether a call without the fault gives another result
    // Names not found here are the functions without a result, which get 0. The two Exif lookups
    // fail with -1, since 0 is a usable index.
    const std::map<QString, long long> failures = {
        {"zendleInitLibraryExW", 0},        {"zendleHandlesFileW", 0},       {"zendleOpenFileW", 0},
        {"zendleGetExifCount", 0},          {"zendleGetFirstExifIndex", -1}, {"zendleGetExif", -1},
        {"zendleGetLensInfo", 0},           {"zendlePrepareFinalImage", 0},  {"zendlePreparePreviewImage", 0},
        {"zendlePrepareThumbnailImage", 0}, {"zendleDeliverImage", 0},       {"zendleGetWB", 0},
        {"zendleGetImageWidth", 0},         {"zendleGetImageHeight", 0},     {"zendleGetFinalWidth", 0},
        {"zendleGetFinalHeight", 0},
    };
    // Only these are called a second time. A setter, say, yields 0 with or without the fault, so
    // asking it for a different result would fail its row.
    const QStringList succeeding = {
        "zendleInitLibraryExW",
        "zendleHandlesFileW",
        "zendleOpenFileW",
        "zendlePrepareFinalImage",
        "zendlePreparePreviewImage",
        "zendlePrepareThumbnailImage",
        "zendleGetWB",
    };
    // Every export of the interface, from its own list.
#define ZENDLE_ROW(ret, name, args)                                                                          \
    {                                                                                                        \
        const QString n = QStringLiteral(#name);                                                             \
        const auto f = failures.find(n);                                                                     \
        QTest::newRow(#name) << n << 0 << (f == failures.end() ? 0LL : f->second) << succeeding.contains(n); \
    }
    // Gives each function a row with skip 0: zendleOpenFileW becomes 0, 0, true and zendleGetExif
    // becomes 0, -1, false.
    ZENDLE_FUNCTIONS(ZENDLE_ROW)
#undef ZENDLE_ROW
    // Faults inside the work itself: opening a file, developing it.
    for (const char *n :
         {"zendleHandlesFileW", "zendleOpenFileW", "zendlePrepareFinalImage", "zendlePreparePreviewImage"})
        QTest::newRow(qPrintable(QString(n) + " kernel")) << QString(n) << 1 << 0LL << true;
}

void TestRawFaults::everyExportReturnsItsFailure()
{
    QFETCH(QString, name);
    QFETCH(int, skip);
    QFETCH(long long, failure);
    QFETCH(bool, succeedsOtherwise);
    const auto call = m_calls.find(name);
    QVERIFY2(call != m_calls.end(), qPrintable(name));
    long long faulty = 0;
    int thrown = 0;
    {
        // The fault lasts for this block only, so the count of throws is read before the block
        // closes and the later plain call runs without it.
        KernelFault fault(skip);
        faulty = call->second();
        thrown = KernelFault::thrown();
    }
    // Without this check, a function that never reached the fault but happened to return its
    // failure value would pass.
    QCOMPARE(thrown, 1); // the fault was met, and caught
    QCOMPARE(faulty, failure);
    if (succeedsOtherwise) {
        // The same call on the same open file must now give something else, which shows that the
        // fault caused the failure and that the engine still works after it.
        const long long fine = call->second();
        QVERIFY(fine != failure);
    }
}

void TestRawFaults::developWithoutThreadsMatches()
{
    // The develop's row loops go through the shared splitter: refused every
    // thread, they run on this one and give the same picture.
    if (lumetta::px::defaultThreadCount() < 2)
        QSKIP("one core: the splitter asks for no thread");
    const ZendleFile tall = zendleOpenFileW(m_tallPath.c_str());
    QVERIFY(tall != 0);
    // Both runs use the same open file and set the same values before preparing, so the only
    // difference between them is whether threads may start.
    auto develop = [tall](std::vector<uint8_t> &pixels) {
        zendleSetWB(tall, 1);
        zendleSetContrast(tall, 30);
        zendleSetFillLight(tall, 20.0);
        zendleSetSharpen(tall, 40);
        if (!zendlePrepareFinalImage(tall))
            return false;
        // Read after the prepare, since the buffer and the row length are derived from them.
        const int w = zendleGetFinalWidth(tall), h = zendleGetFinalHeight(tall);
        pixels.assign(size_t(w) * size_t(h) * 3, 0);
        // Tightly packed blue, green, red bytes: red starts at offset 2 and blue at 0, and a width
        // of 96 would give rows of 288 bytes.
        ZendleDelivery d{w * 3, 3, 0, h, pixels.data() + 2, pixels.data() + 1, pixels.data(), 8};
        // The size checks come first, so nothing is delivered for an empty or unexpectedly short
        // picture.
        return w > 0 && h >= 128 && zendleDeliverImage(tall, &d) == 1;
    };
    std::vector<uint8_t> free, alone;
    QVERIFY(develop(free));
    {
        lumetta::px::RefuseThreadStarts refuse;
        QVERIFY(develop(alone));
        // Proves that the splitter did ask for threads and was refused; otherwise the comparison
        // would set two ordinary runs side by side.
        QVERIFY(lumetta::px::RefuseThreadStarts::refusals() > 0);
    }
    // The pixels are in the test's own vectors, so the file can be closed before the comparison,
    // and a mismatch doesn't leave it open.
    zendleCloseFile(tall);
    QVERIFY(free == alone);
}

QTEST_GUILESS_MAIN(TestRawFaults)
#include "tst_rawfaults.moc"
