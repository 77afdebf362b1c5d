// The face kit's memory of its last searches: a search is given back only for
// exactly the same grey copy and angles, the least recently used goes first,
// several threads may search and keep at once, and a search under way is
// waited for rather than run again.

#include "plugins/facekit/recentsearches.h"

#include <QtTest>

#include <atomic>
#include <chrono>
#include <thread>

using facekit::FoundFace;
using facekit::GreyImage;
using facekit::RecentSearches;

namespace
{

GreyImage greyOf(long rows, long cols, int seed)
{
    GreyImage g;
    g.set_size(rows, cols);
    for (long y = 0; y < rows; ++y)
        for (long x = 0; x < cols; ++x)
            g[y][x] = static_cast<unsigned char>((x * 7 + y * 13 + seed * 31) & 0xff);
    return g;
}

std::vector<FoundFace> facesAt(double x)
{
    FoundFace f;
    f.centreX = x;
    f.centreY = 2 * x;
    f.side = 80;
    f.points[30] = {int32_t(x), 5};
    return {f};
}

const std::vector<int> kAngles = {0, 90, -90};

} // namespace

class TestRecentSearches : public QObject
{
    Q_OBJECT

  private slots:
    void onlyTheSameCopyAndAnglesAreFound_data()
    {
        QTest::addColumn<int>("change");
        QTest::addColumn<bool>("found");
        QTest::newRow("the same copy") << 0 << true;
        QTest::newRow("one pixel changed") << 1 << false;
        QTest::newRow("other angles") << 2 << false;
        QTest::newRow("same pixels, other shape") << 3 << false;
    }

    void onlyTheSameCopyAndAnglesAreFound()
    {
        QFETCH(int, change);
        QFETCH(bool, found);
        RecentSearches recent(4);
        const GreyImage kept = greyOf(40, 60, 1);
        recent.keep(kept, kAngles, facesAt(17));
        GreyImage asked = greyOf(40, 60, 1);
        std::vector<int> angles = kAngles;
        if (change == 1)
            asked[39][59] ^= 1; // the last pixel: the whole copy is compared
        if (change == 2)
            angles.push_back(180);
        if (change == 3) {
            asked.set_size(60, 40);
            for (long i = 0; i < 2400; ++i)
                asked[i / 40][i % 40] = kept[i / 60][i % 60];
        }
        std::vector<FoundFace> faces;
        QCOMPARE(recent.find(asked, angles, &faces), found);
        if (found) {
            QCOMPARE(int(faces.size()), 1);
            QCOMPARE(faces[0].centreX, 17.0);
            QCOMPARE(faces[0].points[30].x, 17);
        }
    }

    void aSearchWithoutFacesIsKeptToo()
    {
        RecentSearches recent(2);
        recent.keep(greyOf(30, 30, 2), kAngles, {});
        std::vector<FoundFace> faces = facesAt(1);
        QVERIFY(recent.find(greyOf(30, 30, 2), kAngles, &faces));
        QVERIFY(faces.empty());
    }

    void theLeastRecentlyUsedGoesFirst()
    {
        RecentSearches recent(2);
        recent.keep(greyOf(20, 20, 1), kAngles, facesAt(1));
        recent.keep(greyOf(20, 20, 2), kAngles, facesAt(2));
        std::vector<FoundFace> faces;
        QVERIFY(recent.find(greyOf(20, 20, 1), kAngles, &faces)); // now the most recent
        recent.keep(greyOf(20, 20, 3), kAngles, facesAt(3));
        QVERIFY(recent.find(greyOf(20, 20, 1), kAngles, &faces));
        QCOMPARE(faces[0].centreX, 1.0);
        QVERIFY(!recent.find(greyOf(20, 20, 2), kAngles, &faces));
        QVERIFY(recent.find(greyOf(20, 20, 3), kAngles, &faces));
        QCOMPARE(faces[0].centreX, 3.0);
    }

    // One analysis searches the same copy twice at once (the face step beside
    // the correction engine): the later search waits for the first's answer
    // instead of running the detector too, and searches itself only when the
    // first gave up.
    void aSearchUnderWayIsWaitedFor_data()
    {
        QTest::addColumn<bool>("givenUp");
        QTest::newRow("kept") << false;
        QTest::newRow("given up") << true;
    }

    void aSearchUnderWayIsWaitedFor()
    {
        QFETCH(bool, givenUp);
        RecentSearches recent(4);
        const GreyImage g = greyOf(24, 32, 7);
        std::vector<FoundFace> faces;
        QVERIFY(!recent.findOrStart(g, kAngles, &faces)); // this thread searches
        std::atomic<int> answer{-1};                      // 1 the faces, 0 told to search
        std::vector<FoundFace> theirs;
        std::thread later([&] { answer = recent.findOrStart(g, kAngles, &theirs) ? 1 : 0; });
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        QCOMPARE(answer.load(), -1);
        QVERIFY(!recent.find(g, kAngles, &faces)); // a plain look-up does not wait
        if (givenUp)
            recent.abandon(g, kAngles);
        else
            recent.keep(g, kAngles, facesAt(5));
        later.join();
        QCOMPARE(answer.load(), givenUp ? 0 : 1);
        if (givenUp) {
            QVERIFY(theirs.empty());
            recent.keep(g, kAngles, facesAt(6)); // the later search's own answer
        } else {
            QCOMPARE(int(theirs.size()), 1);
            QCOMPARE(theirs[0].centreX, 5.0);
        }
        QVERIFY(recent.find(g, kAngles, &faces));
        QCOMPARE(faces[0].centreX, givenUp ? 6.0 : 5.0);
    }

    void threadsKeepAndFindAtOnce()
    {
        RecentSearches recent(8);
        std::vector<std::thread> threads;
        std::atomic<int> wrong{0};
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([&, t] {
                for (int i = 0; i < 200; ++i) {
                    const int seed = t * 1000 + i % 5;
                    const GreyImage g = greyOf(24, 32, seed);
                    std::vector<FoundFace> faces;
                    if (recent.find(g, kAngles, &faces)) {
                        if (faces.size() != 1 || faces[0].centreX != double(seed))
                            ++wrong;
                    } else {
                        recent.keep(g, kAngles, facesAt(seed));
                    }
                }
            });
        for (std::thread &t : threads)
            t.join();
        QCOMPARE(wrong.load(), 0);
    }
};

QTEST_APPLESS_MAIN(TestRecentSearches)
#include "tst_recentsearches.moc"
