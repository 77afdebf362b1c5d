#pragma once

#include "platform/apply/applypipeline.h"
#include "platform/apply/paramset.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

// The worker threads of one platform object: the analysis, which runs after a
// photo is opened; the apply, which runs one asynchronous apply; and the
// dispatcher, which waits for a running apply to end and starts the newest request.
// A newer request or a stop sets the busy flag, and the running apply gives up at
// its next check. Everything the threads share is atomic or locked.
class PlatformWorkers
{
  public:
    // Runs one asynchronous apply; it polls `busy` and `progress` at its checks.
    using ApplyJob = std::function<void(const ParamSet &set, const ApplyPipeline::Progress &progress,
                                        const std::atomic<bool> &busy)>;

    // `analysisStop` (may be null), read by the analysis at its steps, is set
    // when endAll asks the analysis to give up.
    explicit PlatformWorkers(ApplyJob job, std::atomic<bool> *analysisStop = nullptr);
    // Waits for every worker (as waitForWorkers does).
    ~PlatformWorkers();
    PlatformWorkers(const PlatformWorkers &) = delete;
    PlatformWorkers &operator=(const PlatformWorkers &) = delete;

    // Replaces the pending request and returns at once. Null asks only that the
    // running apply give up. The dispatcher starts the apply for the newest
    // request once the running one has ended.
    void processAsync(const ParamSet *set, ApplyPipeline::Progress progress);

    // Runs the analysis: in the background when called on the process's first
    // thread (the user interface must not wait), else on the calling thread
    // before returning.
    void startAnalysis(std::function<void()> analysis);
    // Returns once no analysis is running (at once when none ever ran).
    void waitForAnalysis();

    // Sets the busy flag and waits for the analysis, the dispatcher and the apply.
    void waitForWorkers();

    bool busy() const { return m_busy.load(); }
    // True on the thread that started the process.
    static bool isFirstThread();

    // For the application's exit, over the workers of every platform alive:
    // asks each running analysis and apply to give up and waits, at most
    // `bound`, until none of their threads runs. False when one still runs
    // then. A platform its owner never destroyed keeps its threads too, so
    // the exit cannot rely on the destructors alone.
    static bool endAll(std::chrono::milliseconds bound);
    // Threads of the workers of every platform that are running now.
    static int runningThreads();

  private:
    void dispatch();
    // A thread that counts among runningThreads until its body has returned.
    template <typename Body> static std::thread startCounted(Body body);

    ApplyJob m_job;
    std::atomic<bool> m_busy{false};

    std::mutex m_mutex; // the pending request, its progress, the dispatcher state
    std::unique_ptr<ParamSet> m_pending;
    ApplyPipeline::Progress m_progress;
    bool m_dispatcherRunning = false;
    std::thread m_dispatcher;
    std::thread m_apply; // started and joined by the dispatcher only (and by the final wait)

    std::mutex m_analysisMutex;
    std::condition_variable m_analysisDone;
    bool m_analysisRunning = false;
    std::thread m_analysis;
    std::atomic<bool> *const m_analysisStop;
};
