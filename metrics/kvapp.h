#pragma once

#include "metrics/persister.h"
#include "metrics/sysinfo.h"

#include <string>

// The usage tracker: gives each run a new session identifier, keeps a client
// identifier across runs in the event store, and stores every usage event at
// once as a small JSON document. Sends nothing anywhere. Main thread only.
class KVApp
{
  public:
    // Opens the store at storePath (UTF-8), makes the identifiers and
    // collects the system information. A store that cannot be opened leaves
    // a working tracker whose events are dropped.
    explicit KVApp(const std::string &storePath);

    KVApp(const KVApp &) = delete;
    KVApp &operator=(const KVApp &) = delete;

    // Records "session"/"session_start" and "session"/"session_stop".
    void Start();
    void Stop();

    // A plain event, an event with a number and an event with a text.
    void EventTrack(const std::string &category, const std::string &name);
    void EventTrack(const std::string &category, const std::string &name, double value);
    void EventTrack(const std::string &category, const std::string &name, const std::string &text);

    const std::string &sessionId() const { return sessionId_; }
    const std::string &clientId() const { return clientId_; }
    const SysInfo &sysInfo() const { return sysInfo_; }
    // Collects the system information again, for a session file.
    void collectSysInfo() { sysInfo_.collect(); }
    Persister &store() { return store_; }

  private:
    enum EventType { Plain = 1, WithValue = 2, WithText = 3 };
    void storeEvent(EventType type, const std::string &category, const std::string &name, double value,
                    const std::string &text, bool logSteps);

    Persister store_;
    std::string sessionId_;
    std::string clientId_;
    SysInfo sysInfo_;
};
