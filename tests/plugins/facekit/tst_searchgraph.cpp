// The face search's task graph: a task runs once, after what it needs, the
// lowest rank first among those ready; a dropped group's tasks and what
// needs them never run; a failure stops the graph and reaches the caller.

#include "plugins/facekit/searchgraph.h"

#include <QtTest>

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

using facekit::SearchGraph;

class TestSearchGraph : public QObject
{
    Q_OBJECT

  private slots:
    // On one thread the order is the ranks' among the ready tasks.
    void readyTasksRunLowestRankFirst()
    {
        SearchGraph graph;
        std::string order;
        const size_t a = graph.add(5, 0, [&] { order += 'a'; });
        graph.add(1, 0, [&] { order += 'b'; }, {a});
        const size_t c = graph.add(3, 0, [&] { order += 'c'; });
        graph.add(0, 0, [&] { order += 'd'; }, {c});
        graph.add(3, 0, [&] { order += 'e'; });
        graph.run(1);
        QCOMPARE(QString::fromStdString(order), QStringLiteral("cdeab"));
    }

    void aDroppedGroupsTasksNeverRun()
    {
        SearchGraph graph;
        std::vector<int> ran;
        const size_t first = graph.add(0, 0, [&] {
            ran.push_back(0);
            graph.drop(1);
        });
        const size_t later = graph.add(1, 1, [&] { ran.push_back(1); });
        graph.add(1, 1, [&] { ran.push_back(2); }, {later});
        graph.add(2, 0, [&] { ran.push_back(3); }, {first});
        graph.run(1);
        QCOMPARE(ran, std::vector<int>({0, 3}));
        QVERIFY(graph.dropped(1));
        QVERIFY(!graph.dropped(0));
    }

    // Chains of tasks over every thread: each task once, and only after the
    // one it needs has ended.
    void everyTaskRunsOnceAfterWhatItNeeds()
    {
        SearchGraph graph;
        constexpr int chains = 40, length = 50;
        std::vector<std::atomic<int>> runs(chains * length);
        std::atomic<int> outOfOrder{0};
        for (int c = 0; c < chains; ++c)
            for (int i = 0; i < length; ++i) {
                const int me = c * length + i;
                std::vector<size_t> needs;
                if (i > 0)
                    needs.push_back(size_t(me - 1));
                graph.add((c * 7 + i) % 5, 0,
                          [&, me, i] {
                              if (i > 0 && runs[size_t(me - 1)].load() != 1)
                                  ++outOfOrder;
                              ++runs[size_t(me)];
                          },
                          needs);
            }
        graph.run(8);
        QCOMPARE(outOfOrder.load(), 0);
        for (const std::atomic<int> &r : runs)
            QCOMPARE(r.load(), 1);
    }

    void aFailureStopsTheGraphAndReachesTheCaller()
    {
        SearchGraph graph;
        std::atomic<bool> afterRan{false};
        const size_t failing = graph.add(0, 0, [] { throw std::runtime_error("out of memory"); });
        graph.add(0, 0, [&] { afterRan = true; }, {failing});
        for (int i = 0; i < 100; ++i)
            graph.add(1, 0, [] {});
        bool thrown = false;
        try {
            graph.run(4);
        } catch (const std::runtime_error &e) {
            thrown = std::string(e.what()) == "out of memory";
        }
        QVERIFY(thrown);
        QVERIFY(!afterRan);
    }

    void anEmptyGraphReturns()
    {
        SearchGraph graph;
        graph.run(8);
    }
};

QTEST_GUILESS_MAIN(TestSearchGraph)
#include "tst_searchgraph.moc"
