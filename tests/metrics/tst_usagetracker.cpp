/*
 * Checks what KVApp records, from the ids it hands out to the rows in its store. A client id is
 * kept in the database and shared by later runs, while each tracker gets a session id of its own.
 * Events are tracked, read back through store().readAllEvents() and parsed, so the tests see the
 * stored JSON text and not just the values passed in. Other tests pin down the exact log on
 * standard error and show that a tracker whose database cannot be opened still works, though it
 * keeps nothing.
 */
#include "metrics/kvapp.h"

#include "metricstestsupport.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <json/json.h>

#include <memory>

using metricstest::StderrCapture;

namespace
{

// On failure the result is a string holding the parser's message, so a later isObject() check
// fails instead of passing on half-read data.
Json::Value parse(const std::string &text)
{
    Json::CharReaderBuilder builder;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value value;
    std::string errors;
    if (!reader->parse(text.data(), text.data() + text.size(), &value, &errors))
        return Json::Value("<unparsable: " + errors + ">");
    return value;
}

bool isIdentifier(const std::string &id)
{
    // Lower-case hex digits in groups of 8, 4, 4, 4 and 12, which with four hyphens makes 36
    // characters. The expression is static, so it is built only once.
    static const QRegularExpression form(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"));
    return form.match(QString::fromStdString(id)).hasMatch();
}

// Where each name first appears in text, in the order given.
QList<int> positionsOf(const std::string &text, const QStringList &names)
{
    // A name that is missing gives -1, which callers must rule out before they check the order.
    // The quotes keep a name from matching inside a longer one.
    QList<int> positions;
    const QString all = QString::fromStdString(text);
    for (const QString &name : names)
        positions << all.indexOf(QLatin1Char('"') + name + QLatin1Char('"'));
    return positions;
}

} // namespace

class UsageTrackerTest : public QObject
{
    Q_OBJECT

  private:
    std::string dbPath(const QTemporaryDir &dir) const
    {
        return dir.filePath(QStringLiteral("metrics.db")).toStdString();
    }

  private slots:
    void clientIdLastsAcrossRunsSessionIdDoesNot()
    {
        QTemporaryDir dir;
        // The ids are copied out because the first tracker must be gone before the second opens
        // the same database, as happens between two real runs.
        std::string firstClient, firstSession;
        {
            KVApp run(dbPath(dir));
            firstClient = run.clientId();
            firstSession = run.sessionId();
        }
        KVApp second(dbPath(dir));
        QVERIFY(isIdentifier(firstClient));
        QVERIFY(isIdentifier(firstSession));
        QVERIFY(isIdentifier(second.sessionId()));
        QCOMPARE(second.clientId(), firstClient);
        QVERIFY(second.sessionId() != firstSession);
        QVERIFY(firstClient != firstSession);
    }

    void deletedStoreMakesNewClientId()
    {
        QTemporaryDir dir;
        std::string firstClient;
        {
            // The temporary tracker is destroyed at the end of this statement, so the database is
            // no longer in use by it when the file is removed.
            firstClient = KVApp(dbPath(dir)).clientId();
        }
        QVERIFY(QFile::remove(QString::fromStdString(dbPath(dir))));
        KVApp again(dbPath(dir));
        QVERIFY(isIdentifier(again.clientId()));
        QVERIFY(again.clientId() != firstClient);
    }

    void eventDocuments_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QStringList>("members");
        // Member names are listed in byte order, with the capital of EventType first and "text"
        // before "ts". Types 2 and 3 each add one member to the plain five.
        QTest::newRow("plain") << 1 << QStringList({"EventType", "category", "name", "sessionID", "ts"});
        QTest::newRow("number") << 2
                                << QStringList({"EventType", "category", "name", "sessionID", "ts", "value"});
        QTest::newRow("text") << 3
                              << QStringList({"EventType", "category", "name", "sessionID", "text", "ts"});
    }

    void eventDocuments()
    {
        QFETCH(int, type);
        QFETCH(QStringList, members);
        QTemporaryDir dir;
        KVApp tracker(dbPath(dir));
        {
            StderrCapture quiet;
            // The type number selects the overload to call. The empty string in the last case is
            // deliberate: an empty text must still be stored as a text event.
            if (type == 1)
                tracker.EventTrack("presets", "created");
            else if (type == 2)
                tracker.EventTrack("presets", "created", 2.5);
            else
                tracker.EventTrack("presets", "created", std::string());
        }
        const std::vector<StoredEvent> rows = tracker.store().readAllEvents();
        // Start() is not called, so the tracked event is the only row.
        QCOMPARE(int(rows.size()), 1);
        QCOMPARE(rows[0].sessionId, tracker.sessionId());

        const Json::Value event = parse(rows[0].eventdata);
        QVERIFY(event.isObject());
        QStringList names;
        for (const std::string &name : event.getMemberNames())
            names << QString::fromStdString(name);
        // JsonCpp returns the names sorted, so this proves only which members exist. Their order
        // in the stored text needs the separate check below.
        QCOMPARE(names, members);
        // The stored text lists its members in that same order.
        const QList<int> positions = positionsOf(rows[0].eventdata, members);
        QVERIFY(!positions.contains(-1));
        QVERIFY(std::is_sorted(positions.begin(), positions.end()));

        QVERIFY(event["EventType"].isInt());
        QCOMPARE(event["EventType"].asInt(), type);
        QCOMPARE(event["category"].asString(), std::string("presets"));
        QCOMPARE(event["name"].asString(), std::string("created"));
        QCOMPARE(event["sessionID"].asString(), tracker.sessionId());
        // As a string the time keeps all its 19 digits. Readers that hold numbers as doubles are
        // exact only up to 2^53, about 9.0e15, and would round it.
        QVERIFY(event["ts"].isString());
        const QString ts = QString::fromStdString(event["ts"].asString());
        QVERIFY2(QRegularExpression(QStringLiteral("^[0-9]{17}00$")).match(ts).hasMatch(), qPrintable(ts));
        if (type == 2) {
            QVERIFY(event["value"].isDouble());
            QCOMPARE(event["value"].asDouble(), 2.5);
        }
        if (type == 3) {
            // This is the check that counts: asString() also gives an empty string for a missing
            // member, so the comparison alone would not notice if "text" had been left out.
            QVERIFY(event["text"].isString());
            QCOMPARE(event["text"].asString(), std::string());
        }
    }

    void textsAreStoredAsValidUtf8()
    {
        QTemporaryDir dir;
        KVApp tracker(dbPath(dir));
        // The text mixes a lone \xe9, which is not valid UTF-8, with two properly encoded letters.
        // Only the bad byte may turn into U+FFFD; the valid letters around the t must come through
        // unchanged.
        tracker.EventTrack("export", "image_saved", std::string("file|Caf\xe9|\xc3\xa9t\xc3\xa9"));
        const Json::Value event = parse(tracker.store().readAllEvents().at(0).eventdata);
        QCOMPARE(QString::fromStdString(event["text"].asString()),
                 QString::fromUtf8("file|Caf\xef\xbf\xbd|\xc3\xa9t\xc3\xa9"));
    }

    void trackerLogsAsItWorks()
    {
        QTemporaryDir dir;
        // Created before the tracker so that the lines from its constructor are captured too. The
        // inner scope ends before the log is read, so anything logged on destruction would appear
        // in the comparison.
        StderrCapture capture;
        {
            KVApp tracker(dbPath(dir));
            tracker.Start();
            tracker.EventTrack("import", "image_opened", std::string("3"));
            tracker.EventTrack("import", "image_opened", 3.0);
            tracker.Stop();
        }
        QString log = capture.text();
        // The new client id is logged with its value, which differs per run.
        log.replace(QRegularExpression(QStringLiteral("Set client id to [0-9a-f-]{36}")),
                    QStringLiteral("Set client id to <id>"));
        const QString eventSteps = QStringLiteral("DEBUG: EventTrack get ts\n"
                                                  "DEBUG: EventTrack build json\n"
                                                  "DEBUG: EventTrack cat\n"
                                                  "DEBUG: EventTrack name\n"
                                                  "DEBUG: EventTrack session id\n"
                                                  "DEBUG: EventTrack ts\n"
                                                  "DEBUG: EventTrack persist json\n");
        // Four events are tracked, but the steps appear only twice, for the events sent by Start()
        // and Stop(). The text and number events between them add no lines, and the whole log has
        // to match exactly.
        QCOMPARE(log, QStringLiteral("DEBUG: KVApp construct\n"
                                     "DEBUG: setClientId Set client id to <id>\n"
                                     "DEBUG: Start track start event\n") +
                          eventSteps + QStringLiteral("DEBUG: Stop track stop event\n") + eventSteps);
    }

    void startAndStopRecordSessionEvents()
    {
        QTemporaryDir dir;
        StderrCapture quiet;
        KVApp tracker(dbPath(dir));
        tracker.Start();
        tracker.Stop();
        QStringList names;
        // Rows come back in the order they were stored, so the start event has to be first.
        for (const StoredEvent &row : tracker.store().readAllEvents()) {
            const Json::Value event = parse(row.eventdata);
            names << QString::fromStdString(event["category"].asString() + "/" + event["name"].asString());
        }
        QCOMPARE(names, QStringList({"session/session_start", "session/session_stop"}));
    }

    void trackerWithoutStoreStillWorks()
    {
        QTemporaryDir dir;
        // The parent folder does not exist and is not created, so the database cannot be opened.
        const std::string path = dir.filePath(QStringLiteral("missing/metrics.db")).toStdString();
        StderrCapture quiet;
        std::string firstClient;
        {
            KVApp tracker(path);
            tracker.Start();
            tracker.EventTrack("presets", "export");
            QVERIFY(isIdentifier(tracker.clientId()));
            QVERIFY(isIdentifier(tracker.sessionId()));
            // Tracking calls are accepted without a store, but nothing is kept and reading gives
            // an empty list. The ids are still well formed.
            QVERIFY(tracker.store().readAllEvents().empty());
            firstClient = tracker.clientId();
        }
        // Nothing could keep the client id, so the next run makes another.
        KVApp again(path);
        QVERIFY(again.clientId() != firstClient);
    }
};

// As the test class is declared in this source file, its moc output has to be included after it.
QTEST_MAIN(UsageTrackerTest)
#include "tst_usagetracker.moc"
