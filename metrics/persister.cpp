/*
 * Keeps usage events and a client identifier in an SQLite database and limits how many events pile
 * up. The constructor opens the database, creates the tables and prepares the statements that live
 * as long as the object; rarer queries are prepared for one call and finalized on leaving scope.
 * Storing an event compares a cached row count with the cap, removes whole older sessions while
 * the cap is reached, then inserts. Each removal counts the rows again, and that count decides
 * whether the loop goes on.
 */
#include "metrics/persister.h"

#include "metrics/debuglog.h"

#include <sqlite3.h>

namespace
{

// The schema as it has always been created; older stores were made by this
// very text, so it stays as it is, odd type words included.
const char kSchema[] = "CREATE TABLE IF NOT EXISTS metrics(id INTEGER PRIMARY KEY, session_id TEXT NOT NULL, "
                       "eventdata TEXT NOT_NULL);"
                       "                                     "
                       "CREATE TABLE IF NOT EXISTS config(id INTEGER PRIMARY KEY, client_id TEST NOT NULL);";

const char kInsertEvent[] = "INSERT INTO metrics (session_id, eventdata) VALUES (?,?);";
static_assert(sizeof(kInsertEvent) - 1 == 57, "the insert is prepared with its exact length");
// The row id and session travel with each event so that a row the session
// file could not take is left in the store rather than deleted with its session.
const char kReadAllEvents[] = "SELECT id, session_id, eventdata FROM metrics;";
const char kCountEvents[] = "SELECT COUNT(*) FROM metrics;";
// The id column is an INTEGER PRIMARY KEY and so an alias of ROWID: the lowest one left after
// excluding the bound session marks the session to remove first.
const char kOldestSession[] =
    "SELECT session_id FROM metrics WHERE session_id<>(?) ORDER BY ROWID ASC LIMIT 1;";
const char kDeleteSession[] = "DELETE FROM metrics WHERE session_id=(?);";
const char kReadClientId[] = "SELECT client_id FROM config LIMIT 1;";
// The fixed id 1 makes a later write replace the earlier row instead of adding another.
const char kWriteClientId[] = "INSERT OR REPLACE INTO config (id, client_id) VALUES (1,?);";

// SQLite copies the text (SQLITE_TRANSIENT): the caller's string need not
// outlive the statement.
int bindText(sqlite3_stmt *stmt, int index, const std::string &text)
{
    return sqlite3_bind_text64(stmt, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

std::string columnText(sqlite3_stmt *stmt, int column)
{
    const unsigned char *text = sqlite3_column_text(stmt, column);
    // An SQL NULL comes back as a null pointer, from which a std::string must not be built.
    if (!text)
        return {};
    // The length is asked for after the text, because fetching the text may convert the value and
    // change its size. Passing it explicitly also keeps embedded zero bytes.
    return std::string(reinterpret_cast<const char *>(text),
                       static_cast<std::size_t>(sqlite3_column_bytes(stmt, column)));
}

// A statement prepared for one use and finalized when it goes out of scope.
class OneUseStatement
{
  public:
    OneUseStatement(sqlite3 *db, const std::string &sql)
    {
        // Without a database, or when preparing fails, stmt_ stays null; the destructor can still
        // run, since SQLite ignores a null statement. Callers must look at prepareResult() before
        // using get().
        result_ = db ? sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &stmt_, nullptr)
                     : SQLITE_MISUSE;
    }
    ~OneUseStatement() { sqlite3_finalize(stmt_); }
    OneUseStatement(const OneUseStatement &) = delete;
    OneUseStatement &operator=(const OneUseStatement &) = delete;

    int prepareResult() const { return result_; }
    sqlite3_stmt *get() const { return stmt_; }

  private:
    sqlite3_stmt *stmt_ = nullptr;
    int result_ = SQLITE_OK;
};

} // namespace

Persister::Persister(const std::string &path)
{
    // SQLite normally hands back a connection even when opening fails, so db_ is kept and closed
    // later whatever the result.
    const int openResult =
        sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (openResult != SQLITE_OK)
        debugLog("Persister", "Database creation failed", openResult);
    if (!db_)
        return; // out of memory: a store that keeps nothing

    // SQLite allocates the message, so it is copied into schemaError_ and then released with
    // sqlite3_free.
    char *error = nullptr;
    const int schemaResult = sqlite3_exec(db_, kSchema, nullptr, nullptr, &error);
    if (error) {
        schemaError_ = error;
        sqlite3_free(error);
    }
    if (schemaResult != SQLITE_OK)
        debugLog("Persister", "Table creation failed", schemaResult);

    // These come after the schema, because preparing a statement against a table that does not
    // exist fails and leaves the pointer null. The methods using them check for null first.
    sqlite3_prepare_v2(db_, kInsertEvent, sizeof(kInsertEvent) - 1, &insertStmt_, nullptr);
    sqlite3_prepare_v2(db_, kReadAllEvents, -1, &readAllStmt_, nullptr);
    sqlite3_prepare_v2(db_, kCountEvents, -1, &countStmt_, nullptr);
    refreshCount();
}

Persister::~Persister()
{
    // Statements go before the connection: sqlite3_close refuses to close while one is still
    // unfinalized. Finalizing null does nothing, which covers a constructor that returned early.
    sqlite3_finalize(insertStmt_);
    sqlite3_finalize(readAllStmt_);
    sqlite3_finalize(countStmt_);
    if (!db_)
        return;
    sqlite3_exec(db_, "VACUUM", nullptr, nullptr, nullptr);
    sqlite3_close(db_);
}

void Persister::refreshCount()
{
    // The count falls back to 0 when the statement was never prepared or gives no row.
    int count = 0;
    if (countStmt_) {
        sqlite3_reset(countStmt_);
        while (sqlite3_step(countStmt_) == SQLITE_ROW)
            count = sqlite3_column_int(countStmt_, 0);
        sqlite3_reset(countStmt_);
    }
    eventCount_ = count;
}

int Persister::storeEvent(const std::string &eventdata, const std::string &sessionId)
{
    // With 1000 events, 400 of them in the oldest other session, one pass leaves 600 and the
    // insert goes ahead. When all 1000 belong to sessionId, no session is found and the event is
    // refused.
    if (eventCount_ >= kEventCap) {
        debugLog("storeEvent", "Event cache limit reached");
        // Older sessions make room; the running session's own events are
        // never given up for a newer one of its own.
        while (eventCount_ >= kEventCap) {
            // A removal that fails may leave the count as it was; comparing with the earlier count
            // ends the loop instead of repeating it forever.
            const int before = eventCount_;
            if (!removeOldestSession(sessionId) || eventCount_ >= before)
                break;
        }
        if (eventCount_ >= kEventCap) {
            debugLog("storeEvent", "Event dropped", SQLITE_FULL);
            return SQLITE_FULL;
        }
    }

    if (!insertStmt_) {
        debugLog("storeEvent", "step failed", SQLITE_MISUSE);
        return SQLITE_MISUSE;
    }
    // SQLite rejects new bindings on a statement that has been stepped and not reset.
    sqlite3_reset(insertStmt_);
    const int sessionBind = bindText(insertStmt_, 1, sessionId);
    if (sessionBind != SQLITE_OK)
        debugLog("storeEvent", "bind failed", sessionBind);
    const int eventBind = bindText(insertStmt_, 2, eventdata);
    if (eventBind != SQLITE_OK)
        debugLog("storeEvent", "bind failed", eventBind);

    const int result = sqlite3_step(insertStmt_);
    if (result == SQLITE_DONE)
        ++eventCount_; // the cap holds within a run, not only from the next start
    else
        debugLog("storeEvent", "step failed", result);
    // Resetting ends this run of the statement, and clearing the bindings releases the copies of
    // both texts until the next event.
    sqlite3_reset(insertStmt_);
    sqlite3_clear_bindings(insertStmt_);
    return result;
}

std::vector<StoredEvent> Persister::readAllEvents()
{
    std::vector<StoredEvent> events;
    if (!readAllStmt_)
        return events;
    sqlite3_reset(readAllStmt_);
    while (sqlite3_step(readAllStmt_) == SQLITE_ROW) {
        StoredEvent event;
        event.rowId = sqlite3_column_int64(readAllStmt_, 0);
        event.sessionId = columnText(readAllStmt_, 1);
        event.eventdata = columnText(readAllStmt_, 2);
        events.push_back(std::move(event));
    }
    sqlite3_reset(readAllStmt_);
    return events;
}

std::string Persister::getClientId()
{
    // A failed prepare and an empty table look the same to the caller: both give an empty string.
    std::string id;
    OneUseStatement read(db_, kReadClientId);
    if (read.prepareResult() != SQLITE_OK)
        return id;
    while (sqlite3_step(read.get()) == SQLITE_ROW) {
        debugLog("getClientId", "Found client id");
        id = columnText(read.get(), 0);
    }
    return id;
}

void Persister::setClientId(const std::string &id)
{
    debugLog("setClientId", "Set client id to", id);
    OneUseStatement write(db_, kWriteClientId);
    if (write.prepareResult() != SQLITE_OK) {
        debugLog("setClientId", "Prepare failed", write.prepareResult());
        return;
    }
    const int bindResult = bindText(write.get(), 1, id);
    if (bindResult != SQLITE_OK)
        debugLog("setClientId", "Failed to bind client id to statement", bindResult);
    const int result = sqlite3_step(write.get());
    if (result != SQLITE_DONE)
        debugLog("setClientId", "failed to insert client id", result);
}

void Persister::removeSession(const std::string &sessionId, const std::vector<std::int64_t> &keepRows)
{
    debugLog("removeSession", "Remove session for id", sessionId);

    // The final semicolon is cut off before the extra condition is added. With two kept rows the
    // text ends in "WHERE session_id=(?) AND id NOT IN (?,?);".
    std::string sql = kDeleteSession;
    if (!keepRows.empty()) {
        // One placeholder per kept row; every value is bound, never spliced in.
        sql.pop_back();
        sql += " AND id NOT IN (";
        for (std::size_t i = 0; i < keepRows.size(); ++i)
            sql += i ? ",?" : "?";
        sql += ");";
    }
    OneUseStatement remove(db_, sql);
    int result = remove.prepareResult();
    if (result == SQLITE_OK) {
        bindText(remove.get(), 1, sessionId);
        // Placeholders are numbered from 1 and the session takes the first, so keepRows[0] is
        // bound at 2.
        for (std::size_t i = 0; i < keepRows.size(); ++i)
            sqlite3_bind_int64(remove.get(), static_cast<int>(i) + 2, keepRows[i]);
        result = sqlite3_step(remove.get());
    }
    if (result != SQLITE_DONE)
        debugLog("removeSession", "DELETE failed", result);
    // The cached count is read again even after a failed delete, so it follows the table rather
    // than an assumed number of removed rows.
    refreshCount();
}

bool Persister::removeOldestSession(const std::string &sparedSession)
{
    debugLog("removeOldestSession", "Cleanup");
    std::string oldest;
    // Kept apart from the text because an empty session identifier in a row is still a session
    // that can be removed.
    bool found = false;
    {
        // The enclosing block finalizes this query before removeSession deletes from the same
        // table.
        OneUseStatement query(db_, kOldestSession);
        if (query.prepareResult() == SQLITE_OK) {
            bindText(query.get(), 1, sparedSession);
            while (sqlite3_step(query.get()) == SQLITE_ROW) {
                debugLog("removeOldestSession", "Result found");
                oldest = columnText(query.get(), 0);
                found = true;
            }
        }
    }
    debugLog("removeOldestSession", "Oldest session id", oldest);
    if (!found) {
        refreshCount();
        return false;
    }
    // No rows are listed to keep, so the whole session goes. The recount inside removeSession
    // gives storeEvent the new total.
    removeSession(oldest);
    return true;
}
