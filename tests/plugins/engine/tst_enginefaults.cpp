// No exception leaves the engine's exported functions: with a fault injected
// on the way in (skip 0) or inside the kernel (skip 1), each returns its
// failure result. The façade is built into this test so the seam can be armed.

#include <QtTest>

#include <functional>

#include "base/exportguard.h"
#include "base/rowbands.h"
#include "plugins/engine/vekengineapi.h"
#include "tests/plugins/engine/defaultblock.h"
#include "tests/plugins/testimage.h"

using lumetta::px::KernelFault;
using lumetta::test::TestImage;

// Each run starts from a fresh scene, engine and profile set up by init(), and cleanup() frees
// them along with whatever the run made. The data-driven test passes an export's name to call(),
// which invokes it with those fixtures and turns the outcome into one number, first while a
// KernelFault is alive and then, where a row asks for it, without one. The other two tests check
// that engine and profile survive a faulted release, and that a correction gives identical bytes
// when no worker thread can start.
class TestEngineFaults : public QObject
{
    Q_OBJECT

    VEKEngineHandle m_engine = nullptr;
    VEKProfile *m_profile = nullptr;
    TestImage m_image;
    EngineImageDesc m_desc{};
    // What a call made, released once the fault is gone.
    VEKEngineHandle m_madeEngine = nullptr;
    VEKProfile *m_madeProfile = nullptr;

    // Pointer results become 1 or 0 and void exports give 0, so one long long column can hold
    // every expected failure.
    long long call(const QString &name);

  private slots:
    void init();
    void cleanup();
    void everyExportReturnsItsFailure_data();
    void everyExportReturnsItsFailure();
    void destroyingFunctionsStillWorkAfterAFault();
    void correctionWithoutThreadsMatches();
};

void TestEngineFaults::init()
{
    m_image = TestImage(96, 64);
    m_image.fill([](int x, int y, float &r, float &g, float &b) {
        lumetta::test::scene(x, y, 96, 64, 0.4f, r, g, b);
    });
    // The descriptor borrows the pixels of m_image, so the image must not be replaced or resized
    // while m_desc is in use.
    m_desc = {m_image.width, m_image.height, int32_t(m_image.stride), VEK_FORMAT_BGR24, m_image.data()};
    m_engine = VEK_CreateEngine();
    QVERIFY(m_engine);
    m_profile = VEK_Calc(&m_desc, nullptr, m_engine, 65, -1, nullptr, nullptr, nullptr, 0);
    QVERIFY(m_profile);
}

void TestEngineFaults::cleanup()
{
    // Most runs leave the made handles null, so cleanup relies on both release functions accepting
    // null.
    VEK_ReleaseProfile(m_madeProfile);
    VEK_DestroyEngine(m_madeEngine);
    m_madeProfile = nullptr;
    m_madeEngine = nullptr;
    VEK_ReleaseProfile(m_profile);
    VEK_DestroyEngine(m_engine);
    m_profile = nullptr;
    m_engine = nullptr;
}

long long TestEngineFaults::call(const QString &name)
{
    if (name == "VEK_CreateEngine") {
        m_madeEngine = VEK_CreateEngine();
        return m_madeEngine != nullptr;
    }
    if (name == "VEK_Calc") {
        m_madeProfile = VEK_Calc(&m_desc, nullptr, m_engine, 65, -1, nullptr, nullptr, nullptr, 0);
        return m_madeProfile != nullptr;
    }
    if (name == "VEK_Apply") {
        VEKApplyBlock block = lumetta::test::defaultApplyBlock();
        // The correction is written into m_image itself; init() draws the scene anew for the next
        // row.
        return VEK_Apply(&m_desc, m_engine, m_profile, &block, nullptr, 100);
    }
    if (name == "VEK_AbnormalTintDetected")
        return VEK_AbnormalTintDetected(m_profile, VEK_TINT_DEFAULT);
    if (name == "VEK_FAEFaceCount")
        return VEK_FAEFaceCount(m_profile);
    if (name == "VEK_EnumFAEFaceRect")
        return VEK_EnumFAEFaceRect(m_profile, nullptr) != nullptr;
    if (name == "VEK_ReleaseProfile") {
        // The pointer is kept because the faulted call releases nothing. Without a fault,
        // cleanup() would release the same profile a second time, so this row and the one for
        // VEK_DestroyEngine must keep succeedsOtherwise false.
        VEK_ReleaseProfile(m_profile);
        return 0;
    }
    if (name == "VEK_DestroyEngine") {
        VEK_DestroyEngine(m_engine);
        return 0;
    }
    qFatal("no such export");
    return 0;
}

void TestEngineFaults::everyExportReturnsItsFailure_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("skip");
    QTest::addColumn<long long>("failure");
    QTest::addColumn<bool>("succeedsOtherwise"); // whether a call without the fault gives another result
    QTest::newRow("VEK_CreateEngine") << "VEK_CreateEngine" << 0 << 0LL << true;
    QTest::newRow("VEK_Calc entry") << "VEK_Calc" << 0 << 0LL << true;
    QTest::newRow("VEK_Calc kernel") << "VEK_Calc" << 1 << 0LL << true;
    // The cast is needed because a value's type must match its column's exactly, and the column
    // holds long long.
    QTest::newRow("VEK_Apply entry") << "VEK_Apply" << 0 << (long long)VEK_ERR_MEMORY << true;
    QTest::newRow("VEK_Apply kernel") << "VEK_Apply" << 1 << (long long)VEK_ERR_MEMORY << true;
    QTest::newRow("VEK_AbnormalTintDetected") << "VEK_AbnormalTintDetected" << 0 << 0LL << false;
    QTest::newRow("VEK_FAEFaceCount") << "VEK_FAEFaceCount" << 0 << 0LL << false;
    QTest::newRow("VEK_EnumFAEFaceRect") << "VEK_EnumFAEFaceRect" << 0 << 0LL << false;
    QTest::newRow("VEK_ReleaseProfile") << "VEK_ReleaseProfile" << 0 << 0LL << false;
    QTest::newRow("VEK_DestroyEngine") << "VEK_DestroyEngine" << 0 << 0LL << false;
}

void TestEngineFaults::everyExportReturnsItsFailure()
{
    QFETCH(QString, name);
    QFETCH(int, skip);
    QFETCH(long long, failure);
    QFETCH(bool, succeedsOtherwise);
    long long faulty = 0;
    int thrown = 0;
    {
        KernelFault fault(skip);
        faulty = call(name);
        thrown = KernelFault::thrown();
    }
    // Checked first because 0 is also what some exports return without a fault; for those rows
    // only this count proves that the fault was reached.
    QCOMPARE(thrown, 1); // the fault was met, and caught
    QCOMPARE(faulty, failure);
    if (succeedsOtherwise) {
        // Reached only if the faulted call gave its failure result, so a made handle is still null
        // here and overwriting it leaks nothing.
        const long long fine = call(name);
        QVERIFY(fine != failure);
    }
}

void TestEngineFaults::destroyingFunctionsStillWorkAfterAFault()
{
    {
        KernelFault fault;
        VEK_ReleaseProfile(m_profile);
        VEK_DestroyEngine(m_engine);
        // The fault is not used up by its first throw: one object makes both calls throw, hence 2.
        QCOMPARE(KernelFault::thrown(), 2);
    }
    // Nothing was released: both are still whole and usable.
    QCOMPARE(VEK_FAEFaceCount(m_profile), VEK_FAEFaceCount(m_profile));
    VEKProfile *again = VEK_Calc(&m_desc, nullptr, m_engine, 65, -1, nullptr, nullptr, nullptr, 0);
    QVERIFY(again);
    VEK_ReleaseProfile(again);
}

void TestEngineFaults::correctionWithoutThreadsMatches()
{
    // The kernels split rows through the shared splitter: refused every
    // thread, analysis and apply run on this one and give the same photo.
    auto correct = [this](std::vector<uint8_t> &bytes) {
        // Each run draws its own image, since VEK_Apply changes the pixels in place and both runs
        // must start from the same ones.
        TestImage img(640, 480);
        img.fill([](int x, int y, float &r, float &g, float &b) {
            lumetta::test::scene(x, y, 640, 480, 0.3f, r, g, b);
        });
        EngineImageDesc desc{img.width, img.height, int32_t(img.stride), VEK_FORMAT_BGR24, img.data()};
        VEKProfile *profile = VEK_Calc(&desc, nullptr, m_engine, 65, -1, nullptr, nullptr, nullptr, 0);
        VEKApplyBlock block = lumetta::test::defaultApplyBlock();
        block.tintScale = 1.0f;
        // Without a profile the result is -100, which fails the comparison with VEK_OK.
        const int result = profile ? VEK_Apply(&desc, m_engine, profile, &block, nullptr, 100) : -100;
        VEK_ReleaseProfile(profile);
        bytes = img.bytes;
        return result;
    };
    std::vector<uint8_t> free, alone;
    QCOMPARE(correct(free), int(VEK_OK));
    {
        lumetta::px::RefuseThreadStarts refuse;
        QCOMPARE(correct(alone), int(VEK_OK));
        // With a default of one thread there may be no start to refuse, so refusals are demanded
        // only above that.
        if (lumetta::px::defaultThreadCount() > 1)
            QVERIFY(lumetta::px::RefuseThreadStarts::refusals() > 0);
    }
    QVERIFY(free == alone);
}

QTEST_GUILESS_MAIN(TestEngineFaults)
#include "tst_enginefaults.moc"
