// The metrics store's events: the first line of the input is a session, every
// further line an event row as the store would hold it (a damaged store, or one
// another version wrote), and the whole input a text event. The writer
// collects them: every row is either written or kept back as not an object,
// and a session file is written.
#include "metrics/apptrackwriter.h"
#include "metrics/kvapp.h"
#include "tests/fuzz/fuzzcheck.h"
#include "tests/fuzz/fuzztarget.h"

#include <QDir>
#include <QTemporaryDir>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace
{

QTemporaryDir *folder = nullptr;
KVApp *tracker = nullptr;

std::vector<std::string> linesOf(const std::string &text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start <= text.size() && lines.size() < 64) {
        const size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return lines;
}

void emptyStore()
{
    std::set<std::string> sessions;
    for (const StoredEvent &row : tracker->store().readAllEvents())
        sessions.insert(row.sessionId);
    for (const std::string &session : sessions)
        tracker->store().removeSession(session);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    folder = new QTemporaryDir;
    tracker = new KVApp(folder->filePath(QStringLiteral("metrics.db")).toStdString());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string input(reinterpret_cast<const char *>(data), size);
    const std::vector<std::string> lines = linesOf(input);
    for (size_t i = 1; i < lines.size(); ++i)
        tracker->store().storeEvent(lines[i], lines[0]);
    tracker->EventTrack(lines[0], lines.size() > 1 ? lines[1] : std::string(), input);
    tracker->EventTrack(lines[0], "value", double(size) / 3.0);
    const size_t stored = tracker->store().readAllEvents().size();

    AppTrackWriter writer(folder->path().toStdString(), "Lumetta", "1.0", "v3");
    std::map<std::string, std::vector<std::int64_t>> skipped;
    const Json::Value events = writer.collectEvents(*tracker, &skipped);
    FUZZ_CHECK(events.isNull() || events.isArray());
    size_t kept = 0;
    for (const auto &session : skipped)
        kept += session.second.size();
    FUZZ_CHECK((events.isNull() ? 0 : events.size()) + kept == stored);
    writer.persist(tracker, true);
    emptyStore();
    QDir written(folder->path());
    for (const QString &name : written.entryList({QStringLiteral("*.json")}, QDir::Files))
        written.remove(name);
    return 0;
}
