/*
 * Records usage events as JSON in the store, each tagged with the session id drawn when the object
 * was made. The public calls all end in storeEvent, which stamps, builds and saves the event at
 * once.
 */
#include "metrics/kvapp.h"

#include "metrics/debuglog.h"
#include "metrics/metricsvalues.h"

#include <json/json.h>

KVApp::KVApp(const std::string &storePath) : store_(storePath)
{
    debugLog("KVApp", "construct");
    sessionId_ = newMetricsIdentifier();
    clientId_ = store_.getClientId();
    // The client id outlives the session: it is created on the first run with this store and read
    // back afterwards.
    if (clientId_.empty()) {
        clientId_ = newMetricsIdentifier();
        store_.setClientId(clientId_);
    }
    sysInfo_.collect();
}

void KVApp::Start()
{
    debugLog("Start", "track start event");
    EventTrack("session", "session_start");
}

void KVApp::Stop()
{
    debugLog("Stop", "track stop event");
    EventTrack("session", "session_stop");
}

void KVApp::EventTrack(const std::string &category, const std::string &name)
{
    storeEvent(Plain, category, name, 0.0, std::string(), true);
}

void KVApp::EventTrack(const std::string &category, const std::string &name, double value)
{
    storeEvent(WithValue, category, name, value, std::string(), false);
}

void KVApp::EventTrack(const std::string &category, const std::string &name, const std::string &text)
{
    storeEvent(WithText, category, name, 0.0, text, false);
}

// Only the field matching type is written, so value and text are ignored for a plain event. Step
// lines are logged for plain events alone.
void KVApp::storeEvent(EventType type, const std::string &category, const std::string &name, double value,
                       const std::string &text, bool logSteps)
{
    const auto step = [logSteps](const char *what) {
        if (logSteps)
            debugLog("EventTrack", what);
    };
    step("get ts");
    const std::uint64_t ts = metricsTimestampNs();

    step("build json");
    Json::Value event(Json::objectValue);
    event["EventType"] = static_cast<int>(type);
    step("cat");
    event["category"] = validUtf8(category);
    step("name");
    event["name"] = validUtf8(name);
    step("session id");
    event["sessionID"] = sessionId_;
    if (type == WithValue)
        event["value"] = value;
    if (type == WithText)
        event["text"] = validUtf8(text);
    step("ts");
    event["ts"] = std::to_string(ts);

    step("persist json");
    const Json::StreamWriterBuilder writer;
    // The session id goes in twice, and both must agree: AppTrackWriter collects sessions from the
    // JSON but files unreadable rows under the stored one.
    store_.storeEvent(Json::writeString(writer, event), sessionId_);
}
