#pragma once

#include <json/value.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

class KVApp;

// Writes the usage events still in the tracker's store, with a description of
// this machine, as one JSON session file per call ("<client id>_<ts>.json" in
// the output folder), then deletes the written sessions from the store. The
// file is written under a temporary name, flushed to disk and renamed into
// place; only then do sessions leave the store, so a full disk or an
// unwritable folder loses nothing. Main thread only.
class AppTrackWriter
{
  public:
    AppTrackWriter(const std::string &folder, const std::string &appName, const std::string &appVersion,
                   const std::string &appBuild);

    // Writes the session file; with removeWritten, then deletes the written
    // sessions from the tracker's store. Returns true only when the file is
    // complete on disk under its final name.
    bool persist(KVApp *tracker, bool removeWritten);

    // Collects the system information again and makes the "SysInfo" object.
    Json::Value buildSysInfo(KVApp &tracker);
    // Reads the store into the "Events" array (null when the store is
    // empty) and adds each event's session to the written sessions. A row
    // that is not a JSON object is left out of the array and noted in
    // skippedRows, by its stored session, so that it stays in the store.
    Json::Value collectEvents(KVApp &tracker,
                              std::map<std::string, std::vector<std::int64_t>> *skippedRows = nullptr);

    // Every session met while collecting events, over the writer's life.
    const std::set<std::string> &writtenSessions() const { return writtenSessions_; }
    // The session file's full name: folder, client id, "_", ts, ".json".
    std::string sessionFilePath(const std::string &clientId, const std::string &ts) const;

  private:
    std::string folder_;
    std::string appName_;
    std::string appVersion_;
    std::string appBuild_;
    std::set<std::string> writtenSessions_;
};
