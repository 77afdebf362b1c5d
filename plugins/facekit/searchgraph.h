#pragma once
// The tasks of a face search and what each needs done first, run over the
// threads so that no thread waits while a task is ready: the ready task of the
// lowest rank runs next. A search of several images (the photo upright and
// turned) is one graph, so the threads the upright search leaves idle while
// its largest level is being measured take the turned images' work. Tasks of
// a group can be dropped (a turned search is not needed once the upright one
// has found a face): those not yet started never run, nor what needs them.
// The order tasks run in never changes what they compute.

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <queue>
#include <vector>

namespace facekit
{

class SearchGraph
{
  public:
    using Work = std::function<void()>;

    // Adds a task that runs once every task in `needs` (added before it) has
    // run; returns its number. Lower ranks run first among the ready tasks,
    // tasks of one rank in the order they were added.
    size_t add(int rank, int group, Work work, const std::vector<size_t> &needs = {});

    // Tasks of the group that have not started are skipped, and with them
    // every task that needs one of them. May be called from a task.
    void drop(int group);
    // True once drop(group) was called.
    bool dropped(int group);

    // Runs the graph on up to `threads` threads, the caller's among them, and
    // returns when every task has run or been skipped. A task that throws
    // stops the rest (none is started after it) and its exception is passed
    // on here. Runs once.
    void run(int threads);

  private:
    struct Task {
        int rank = 0, group = 0;
        Work work;
        size_t waitingFor = 0;        // tasks it needs that have not ended
        std::vector<size_t> neededBy; // tasks that need it
    };
    struct Ready {
        int rank;
        size_t task;
        bool operator>(const Ready &o) const { return rank != o.rank ? rank > o.rank : task > o.task; }
    };

    void work();
    // Counts the task as ended and readies the tasks that needed only it;
    // returns how many it readied. Under m_lock.
    int ended(size_t task);

    std::vector<Task> m_tasks;         // built before run(), then read-only but for waitingFor
    std::mutex m_lock;                 // guards everything below and Task::waitingFor
    std::condition_variable m_changed; // a task ended, was readied or the search failed
    std::priority_queue<Ready, std::vector<Ready>, std::greater<Ready>> m_ready;
    std::vector<char> m_droppedGroups;
    size_t m_left = 0; // tasks neither ended nor skipped
    std::exception_ptr m_failure;
};

} // namespace facekit
