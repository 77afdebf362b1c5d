#include "platform/apply/platformworkers.h"

#include <set>

namespace
{

// Static initialisation runs on the process's first thread.
const std::thread::id kFirstThread = std::this_thread::get_id();

// The workers alive, and the count of their running threads. Never destroyed:
// a thread that outlives the exit's wait still counts itself out safely.
struct Census {
    std::mutex registryMutex; // taken before any worker's own mutex
    std::set<PlatformWorkers *> alive;
    std::mutex countMutex; // taken after any worker's own mutex
    std::condition_variable countChanged;
    int running = 0;
};

Census &census()
{
    static Census *const c = new Census;
    return *c;
}

void countOut()
{
    Census &c = census();
    std::lock_guard<std::mutex> lock(c.countMutex);
    --c.running;
    c.countChanged.notify_all();
}

} // namespace

template <typename Body> std::thread PlatformWorkers::startCounted(Body body)
{
    {
        Census &c = census();
        std::lock_guard<std::mutex> lock(c.countMutex);
        ++c.running;
    }
    try {
        return std::thread([body = std::move(body)]() mutable {
            body();
            countOut();
        });
    } catch (...) {
        countOut();
        throw;
    }
}

PlatformWorkers::PlatformWorkers(ApplyJob job, std::atomic<bool> *analysisStop)
    : m_job(std::move(job)), m_analysisStop(analysisStop)
{
    Census &c = census();
    std::lock_guard<std::mutex> lock(c.registryMutex);
    c.alive.insert(this);
}

PlatformWorkers::~PlatformWorkers()
{
    {
        Census &c = census();
        std::lock_guard<std::mutex> lock(c.registryMutex);
        c.alive.erase(this);
    }
    waitForWorkers();
    std::lock_guard<std::mutex> lock(m_analysisMutex);
    if (m_analysis.joinable())
        m_analysis.join();
}

bool PlatformWorkers::isFirstThread()
{
    return std::this_thread::get_id() == kFirstThread;
}

void PlatformWorkers::processAsync(const ParamSet *set, ApplyPipeline::Progress progress)
{
    m_busy = true;
    ApplyPipeline::Progress replaced;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_pending)
            replaced = std::move(m_progress);
        m_pending.reset();
        m_progress = nullptr;
        if (set) {
            m_pending = std::make_unique<ParamSet>(*set);
            m_progress = std::move(progress);
            if (!m_dispatcherRunning) {
                if (m_dispatcher.joinable())
                    m_dispatcher.join(); // it has left its loop; nothing of ours is held by it
                m_dispatcherRunning = true;
                m_dispatcher = startCounted([this] { dispatch(); });
            }
        }
    }
    // A request replaced before it began still ends with its one last report
    // (nothing rendered: current above total), so whoever waits for it goes on.
    if (replaced)
        replaced(1, 0);
}

void PlatformWorkers::dispatch()
{
    for (;;) {
        if (m_apply.joinable())
            m_apply.join();
        std::unique_ptr<ParamSet> set;
        ApplyPipeline::Progress progress;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (!m_pending) {
                // Leaving under the lock: a request after this starts a new dispatcher.
                m_dispatcherRunning = false;
                return;
            }
            set = std::move(m_pending);
            progress = m_progress;
            m_busy = false;
        }
        m_apply = startCounted([this, s = std::shared_ptr<ParamSet>(std::move(set)), progress] {
            waitForAnalysis();
            m_job(*s, progress, m_busy);
        });
    }
}

void PlatformWorkers::startAnalysis(std::function<void()> analysis)
{
    if (!isFirstThread()) {
        waitForAnalysis();
        analysis();
        return;
    }
    std::unique_lock<std::mutex> lock(m_analysisMutex);
    m_analysisDone.wait(lock, [this] { return !m_analysisRunning; });
    if (m_analysis.joinable())
        m_analysis.join();
    m_analysisRunning = true;
    m_analysis = startCounted([this, analysis = std::move(analysis)] {
        analysis();
        std::lock_guard<std::mutex> done(m_analysisMutex);
        m_analysisRunning = false;
        m_analysisDone.notify_all();
    });
}

void PlatformWorkers::waitForAnalysis()
{
    std::unique_lock<std::mutex> lock(m_analysisMutex);
    m_analysisDone.wait(lock, [this] { return !m_analysisRunning; });
}

void PlatformWorkers::waitForWorkers()
{
    m_busy = true;
    waitForAnalysis();
    std::thread dispatcher;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_pending.reset();
        dispatcher = std::move(m_dispatcher);
    }
    // The dispatcher waits for the running apply, finds nothing pending and ends.
    if (dispatcher.joinable())
        dispatcher.join();
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_dispatcherRunning && m_apply.joinable())
        m_apply.join();
}

bool PlatformWorkers::endAll(std::chrono::milliseconds bound)
{
    Census &c = census();
    {
        std::lock_guard<std::mutex> lock(c.registryMutex);
        for (PlatformWorkers *workers : c.alive) {
            if (workers->m_analysisStop)
                workers->m_analysisStop->store(true);
            workers->processAsync(nullptr, {});
        }
    }
    std::unique_lock<std::mutex> lock(c.countMutex);
    return c.countChanged.wait_for(lock, bound, [&c] { return c.running == 0; });
}

int PlatformWorkers::runningThreads()
{
    Census &c = census();
    std::lock_guard<std::mutex> lock(c.countMutex);
    return c.running;
}
