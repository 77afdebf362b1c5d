/*
 * Turns the tracker's stored events and a fresh system description into one JSON document and
 * writes it to disk. persist drives the steps: it builds both parts, names the file from the
 * client id and the timestamp in the system part, writes it whole, and only then removes sessions
 * from the store. collectEvents links reading to removal by recording the sessions it met and the
 * rows it could not read. Failures are returned as errno values by the file helpers and end as a
 * false result.
 */
#include "metrics/apptrackwriter.h"

#include "metrics/debuglog.h"
#include "metrics/kvapp.h"
#include "metrics/metricsvalues.h"

#include <json/json.h>

#include <cerrno>
#include <filesystem>
#include <memory>

#include <fcntl.h>
#include <unistd.h>

namespace
{

// Flushes a folder's entries, so a rename into it survives a power loss
// before the store forgets what the file holds.
int syncFolderOf(const std::string &path)
{
    std::string folder = std::filesystem::path(path).parent_path().string();
    // A bare file name has no parent part, as when folder_ is empty; its entry is in the working
    // directory.
    if (folder.empty())
        folder = ".";
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    const int error = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    return error;
}

// Writes text to path + ".tmp", flushes it to the disk and renames it onto
// path. Returns 0, or the errno of the first failure, in which case the
// temporary file is gone and any earlier file at path is untouched.
int writeFileWhole(const std::string &path, const std::string &text)
{
    const std::string temporary = path + ".tmp";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return errno;
    int error = 0;
    std::size_t written = 0;
    // write may take only part of the text: of 10000 bytes it might accept 4096, and the next
    // round offers the other 5904 from that offset.
    while (written < text.size()) {
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0) {
            // Interrupted before anything was written, so the same bytes are offered again.
            if (errno == EINTR)
                continue;
            error = errno;
            break;
        }
        written += static_cast<std::size_t>(n);
    }
    // The data must reach the disk before the rename, or a power loss could leave the final name
    // on an incomplete file.
    if (!error && ::fsync(fd) != 0)
        error = errno;
    // close can still report a write failure; an earlier error is kept, as it is nearer the cause.
    if (::close(fd) != 0 && !error)
        error = errno;
    if (!error && ::rename(temporary.c_str(), path.c_str()) != 0)
        error = errno;
    if (error) {
        ::unlink(temporary.c_str());
        return error;
    }
    return syncFolderOf(path);
}

} // namespace

AppTrackWriter::AppTrackWriter(const std::string &folder, const std::string &appName,
                               const std::string &appVersion, const std::string &appBuild)
    : folder_(folder), appName_(appName), appVersion_(appVersion), appBuild_(appBuild)
{
}

std::string AppTrackWriter::sessionFilePath(const std::string &clientId, const std::string &ts) const
{
    const std::string name = clientId + "_" + ts + ".json";
    if (folder_.empty())
        return name;
    return (std::filesystem::path(folder_) / name).string();
}

Json::Value AppTrackWriter::buildSysInfo(KVApp &tracker)
{
    tracker.collectSysInfo();
    const SysInfo &info = tracker.sysInfo();

    Json::Value displays(Json::arrayValue);
    for (const DisplayGeometry &display : info.displays) {
        Json::Value geometry(Json::objectValue);
        geometry["Height"] = display.height;
        geometry["Width"] = display.width;
        displays.append(geometry);
    }

    Json::Value sysInfo(Json::objectValue);
    sysInfo["AppBuild"] = validUtf8(appBuild_);
    sysInfo["AppName"] = validUtf8(appName_);
    sysInfo["AppVersion"] = validUtf8(appVersion_);
    sysInfo["ClientID"] = validUtf8(tracker.clientId());
    sysInfo["CpuBits"] = info.cpuBits;
    sysInfo["CpuCount"] = info.cpuCount;
    sysInfo["CpuName"] = validUtf8(info.cpuName);
    sysInfo["CpuVendor"] = validUtf8(info.cpuVendor);
    sysInfo["DisplayGeometries"] = displays;
    sysInfo["LocaleCountry"] = validUtf8(info.localeCountry);
    sysInfo["LocaleLanguage"] = validUtf8(info.localeLanguage);
    sysInfo["OsBits"] = info.osBits;
    sysInfo["OsName"] = validUtf8(info.osName);
    sysInfo["OsVersion"] = validUtf8(info.osVersion);
    sysInfo["RamTotal"] = Json::UInt64(info.ramTotal);
    // Written as a string so that readers holding numbers as doubles, exact only up to 2^53, keep
    // all its digits.
    sysInfo["ts"] = std::to_string(info.ts);
    return sysInfo;
}

Json::Value AppTrackWriter::collectEvents(KVApp &tracker,
                                          std::map<std::string, std::vector<std::int64_t>> *skippedRows)
{
    Json::CharReaderBuilder builder; // comments allowed and kept
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());

    Json::Value events; // stays null when there is nothing to write
    for (const StoredEvent &row : tracker.store().readAllEvents()) {
        Json::Value event;
        std::string errors;
        const char *begin = row.eventdata.data();
        const bool parsed = reader->parse(begin, begin + row.eventdata.size(), &event, &errors);
        if (!parsed || !event.isObject()) {
            debugLog("collectEvents", "Skipped unreadable event", std::to_string(row.rowId));
            // Filed under the row's stored session, since the unreadable text cannot supply one.
            if (skippedRows)
                (*skippedRows)[row.sessionId].push_back(row.rowId);
            continue;
        }
        const Json::Value &session = event["sessionID"];
        // A missing or non-string id is entered as an empty string. The set is never cleared here,
        // so it grows over repeated calls.
        writtenSessions_.insert(session.isString() ? session.asString() : std::string());
        events.append(event);
    }
    return events;
}

bool AppTrackWriter::persist(KVApp *tracker, bool removeWritten)
{
    if (!tracker)
        return false;

    Json::Value document(Json::objectValue);
    document["SysInfo"] = buildSysInfo(*tracker);
    std::map<std::string, std::vector<std::int64_t>> skippedRows;
    document["Events"] = collectEvents(*tracker, &skippedRows);

    // Taking the timestamp from the document keeps the file name and its contents in agreement.
    const std::string path = sessionFilePath(tracker->clientId(), document["SysInfo"]["ts"].asString());
    Json::StyledWriter writer;
    const int error = writeFileWhole(path, writer.write(document));
    if (error) {
        // The sessions stay in the store and go into the next session file.
        debugLog("persist", "Session file not written", error);
        return false;
    }

    if (removeWritten) {
        // Unreadable rows are passed along to be kept. With rows 1, 2 and 3 in a session and row 2
        // unreadable, events 1 and 3 are in the file and removeSession receives the list {2}. A
        // session with no readable row never enters the set through this call.
        for (const std::string &session : writtenSessions_) {
            const auto skipped = skippedRows.find(session);
            tracker->store().removeSession(session, skipped == skippedRows.end() ? std::vector<std::int64_t>()
                                                                                 : skipped->second);
        }
    }
    return true;
}
