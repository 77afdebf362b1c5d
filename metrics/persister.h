#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

// One stored usage event as it is read back for a session file.
struct StoredEvent {
    std::int64_t rowId = 0;
    std::string sessionId;
    std::string eventdata;
};

// The local event store of the usage metrics: one SQLite file ("metrics.db")
// holding every usage event not yet written to a session file, and the
// client identifier. Main thread only. No operation throws; failures are
// written to standard error as "DEBUG: " lines and the store goes on, so a
// store whose file cannot be opened is still a usable object that keeps
// nothing.
class Persister
{
  public:
    // About this many events are kept; older sessions are dropped to make room.
    static constexpr int kEventCap = 1000;

    // Opens or creates the database at path (UTF-8) and makes sure the tables exist.
    explicit Persister(const std::string &path);
    // Compacts the file and closes it.
    ~Persister();

    Persister(const Persister &) = delete;
    Persister &operator=(const Persister &) = delete;

    // Stores one event of the given session; returns the SQLite result of
    // the insert (SQLITE_DONE, 101, when the event is stored). When the store
    // is full, whole older sessions are dropped, oldest first; the events of
    // sessionId itself are never dropped, so when it alone fills the store
    // the new event is refused with SQLITE_FULL.
    int storeEvent(const std::string &eventdata, const std::string &sessionId);

    // Every stored event, in row order.
    std::vector<StoredEvent> readAllEvents();

    // The stored client identifier, or empty when there is none.
    std::string getClientId();
    void setClientId(const std::string &id);

    // Deletes every event of sessionId except the rows listed in keepRows.
    void removeSession(const std::string &sessionId, const std::vector<std::int64_t> &keepRows = {});

    // Deletes every event of the oldest session other than sparedSession;
    // returns false when there was no such session.
    bool removeOldestSession(const std::string &sparedSession);

    // The number of stored events as last counted or updated.
    int eventCount() const { return eventCount_; }

  private:
    void refreshCount();

    sqlite3 *db_ = nullptr;
    std::string schemaError_;
    sqlite3_stmt *insertStmt_ = nullptr;
    sqlite3_stmt *readAllStmt_ = nullptr;
    sqlite3_stmt *countStmt_ = nullptr;
    std::int32_t eventCount_ = 0;
};
