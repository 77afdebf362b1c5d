// No exception leaves the red-eye library's exported functions: with a fault
// injected on the way in (skip 0) or inside the kernel (skip 1), each returns
// its failure result. The façade is built into this test so the seam can be armed.

#include <QtTest>

#include "base/exportguard.h"
#include "plugins/redeye/redeyeapi.h"
#include "tests/plugins/testimage.h"

using lumetta::px::KernelFault;
using lumetta::test::TestImage;

// Each row arms a KernelFault, makes one call through call(), then repeats it with the fault gone.
// The image, descriptor and lists are members so that m_desc.pixels and the listed region outlive
// both calls; QtTest runs init() before each row and cleanup() after it.
class TestRedEyeFaults : public QObject
{
    Q_OBJECT

    TestImage m_image;
    RedEyeImageDesc m_desc{};
    ReListHead m_list{};
    ReRegion m_region{};
    ReListHead m_found{};

    long long call(const QString &name)
    {
        if (name == "ReDetectAutoEx")
            return ReDetectAutoEx(&m_desc, nullptr, nullptr, nullptr, nullptr, 0x7000000, &m_found);
        if (name == "ReCorrectRegions")
            return ReCorrectRegions(&m_desc, &m_list, 0, 0, 0);
        // The pointer is reduced to 0 or 1 so that it fits the same result type as the status
        // codes; a null pointer becomes 0, the failure value its row lists.
        if (name == "ReListNext")
            return ReListNext(&m_list, nullptr) != nullptr;
        if (name == "ReListInsert")
            return ReListInsert(&m_list, &m_region);
        if (name == "ReListEmpty")
            return ReListEmpty(&m_list);
        qFatal("no such export");
        return 0;
    }

  private slots:
    void init()
    {
        // Grey with a red disc, one listed region over it.
        m_image = TestImage(80, 60);
        // A squared distance of up to 16 gives a disc of radius 4 about (40, 30). It spans x 36 to
        // 44 and y 26 to 34, just the 9 x 9 region set below.
        m_image.fill([](int x, int y, float &r, float &g, float &b) {
            const bool disc = (x - 40) * (x - 40) + (y - 30) * (y - 30) <= 16;
            r = disc ? 0.8f : 0.5f;
            g = disc ? 0.1f : 0.5f;
            b = disc ? 0.1f : 0.5f;
        });
        m_desc.size = sizeof(RedEyeImageDesc);
        m_desc.width = m_image.width;
        m_desc.height = m_image.height;
        m_desc.format = RE_FORMAT_BGR24;
        m_desc.stride = int32_t(m_image.stride);
        m_desc.pixels = m_image.data();
        m_region.x = 36;
        m_region.y = 26;
        m_region.width = m_region.height = 9;
        m_region.centreX = 40;
        m_region.centreY = 30;
        m_region.radius = 4;
        m_region.score = 90;
        ReListInit(&m_list);
        ReListInit(&m_found);
        QCOMPARE(ReListInsert(&m_list, &m_region), int(RE_OK));
    }

    void cleanup()
    {
        ReListEmpty(&m_list);
        ReListEmpty(&m_found);
    }

    void everyExportReturnsItsFailure_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("skip");
        QTest::addColumn<long long>("failure");
        QTest::newRow("ReDetectAutoEx entry") << "ReDetectAutoEx" << 0 << (long long)RE_ERR_MEMORY;
        QTest::newRow("ReDetectAutoEx kernel") << "ReDetectAutoEx" << 1 << (long long)RE_ERR_MEMORY;
        QTest::newRow("ReCorrectRegions entry") << "ReCorrectRegions" << 0 << (long long)RE_ERR_MEMORY;
        QTest::newRow("ReCorrectRegions kernel") << "ReCorrectRegions" << 1 << (long long)RE_ERR_MEMORY;
        QTest::newRow("ReListNext") << "ReListNext" << 0 << 0LL;
        QTest::newRow("ReListInsert") << "ReListInsert" << 0 << (long long)RE_ERR_MEMORY;
        QTest::newRow("ReListEmpty") << "ReListEmpty" << 0 << (long long)RE_ERR_MEMORY;
    }

    void everyExportReturnsItsFailure()
    {
        QFETCH(QString, name);
        QFETCH(int, skip);
        QFETCH(long long, failure);
        long long faulty = 0;
        int thrown = 0;
        {
            // The inner scope ends the fault before the second call, and thrown() is read while
            // the fault still lives. The results are compared only afterwards, since a failing
            // QCOMPARE returns at once.
            KernelFault fault(skip);
            faulty = call(name);
            thrown = KernelFault::thrown();
        }
        QCOMPARE(thrown, 1); // the fault was met, and caught
        QCOMPARE(faulty, failure);
        // Without a fault the same call must give another result; otherwise a function that fails
        // on these arguments anyway would pass the check above.
        QVERIFY(call(name) != failure);
    }
};

QTEST_GUILESS_MAIN(TestRedEyeFaults)
#include "tst_redeyefaults.moc"
