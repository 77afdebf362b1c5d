#include "plugins/facekit/searchgraph.h"

#include <algorithm>

#include "base/rowbands.h"

namespace facekit
{

size_t SearchGraph::add(int rank, int group, Work work, const std::vector<size_t> &needs)
{
    const size_t number = m_tasks.size();
    Task task;
    task.rank = rank;
    task.group = group;
    task.work = std::move(work);
    task.waitingFor = needs.size();
    m_tasks.push_back(std::move(task));
    for (size_t n : needs)
        m_tasks[n].neededBy.push_back(number);
    return number;
}

void SearchGraph::drop(int group)
{
    std::lock_guard<std::mutex> g(m_lock);
    if (size_t(group) >= m_droppedGroups.size())
        m_droppedGroups.resize(size_t(group) + 1, 0);
    m_droppedGroups[size_t(group)] = 1;
}

bool SearchGraph::dropped(int group)
{
    std::lock_guard<std::mutex> g(m_lock);
    return size_t(group) < m_droppedGroups.size() && m_droppedGroups[size_t(group)];
}

void SearchGraph::run(int threads)
{
    {
        std::lock_guard<std::mutex> g(m_lock);
        m_left = m_tasks.size();
        for (size_t t = 0; t < m_tasks.size(); ++t)
            if (m_tasks[t].waitingFor == 0)
                m_ready.push({m_tasks[t].rank, t});
    }
    if (m_tasks.empty())
        return;
    lumetta::px::runBands(std::clamp(threads, 1, int(m_tasks.size())), [this](int) { work(); });
    if (m_failure)
        std::rethrow_exception(m_failure);
}

int SearchGraph::ended(size_t task)
{
    --m_left;
    int readied = 0;
    for (size_t n : m_tasks[task].neededBy)
        if (--m_tasks[n].waitingFor == 0) {
            m_ready.push({m_tasks[n].rank, n});
            ++readied;
        }
    return readied;
}

void SearchGraph::work()
{
    std::unique_lock<std::mutex> g(m_lock);
    for (;;) {
        // Every task not yet ended either is ready or needs one that runs now
        // (the graph has no cycle), so a wait always ends.
        m_changed.wait(g, [this] { return m_failure || m_left == 0 || !m_ready.empty(); });
        if (m_failure || m_left == 0)
            return;
        const size_t task = m_ready.top().task;
        m_ready.pop();
        const int group = m_tasks[task].group;
        const bool skip = size_t(group) < m_droppedGroups.size() && m_droppedGroups[size_t(group)];
        if (!skip) {
            g.unlock();
            try {
                m_tasks[task].work();
            } catch (...) {
                g.lock();
                if (!m_failure)
                    m_failure = std::current_exception();
                m_changed.notify_all();
                return;
            }
            g.lock();
        }
        // A skipped task readies what needs it, which is skipped in turn:
        // every task of a dropped group is of that group.
        const int readied = ended(task);
        // This thread takes one of the tasks it readied; another thread is
        // woken for each of the others (waking them all for every task that
        // ends costs more than many of the tasks).
        if (m_left == 0)
            m_changed.notify_all();
        else
            for (int i = 1; i < readied; ++i)
                m_changed.notify_one();
    }
}

} // namespace facekit
