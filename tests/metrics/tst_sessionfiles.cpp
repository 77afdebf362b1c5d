/*
 * Checks how stored usage events become session files. KVApp records events in a database file;
 * AppTrackWriter::persist writes the stored events and a description of the machine to one JSON
 * file per call, then removes the rows it wrote. The tests work in temporary folders and judge the
 * outcome from outside: the JSON is parsed again, and RawStore reads or plants rows in the same
 * database beside the tracker. The failure test covers the other half of that contract, that rows
 * outlive a write that did not succeed.
 */
#include "metrics/apptrackwriter.h"
#include "metrics/kvapp.h"

#include "metricstestsupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <json/json.h>

#include <memory>

using metricstest::RawStore;
using metricstest::StderrCapture;

namespace
{

// Sorted by byte value, so "ts" follows the capitalised names. JsonCpp returns member names in
// this order whatever the text looks like, so the list serves both for comparing the set of
// members and for checking their order in the raw text.
const QStringList kSysInfoMembers = {"AppBuild",
                                     "AppName",
                                     "AppVersion",
                                     "ClientID",
                                     "CpuBits",
                                     "CpuCount",
                                     "CpuName",
                                     "CpuVendor",
                                     "DisplayGeometries",
                                     "LocaleCountry",
                                     "LocaleLanguage",
                                     "OsBits",
                                     "OsName",
                                     "OsVersion",
                                     "RamTotal",
                                     "ts"};

// A file that cannot be opened gives the same empty array as an empty file; parse() then fails on
// it, so callers need no separate check.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool parse(const QByteArray &text, Json::Value *value)
{
    Json::CharReaderBuilder builder;
    builder["collectComments"] = false;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    // The reader takes a begin and an end pointer, so the text needs no terminator. The error text
    // is dropped; callers learn only whether parsing worked.
    return reader->parse(text.constData(), text.constData() + text.size(), value, &errors);
}

QStringList memberNames(const Json::Value &object)
{
    QStringList names;
    for (const std::string &name : object.getMemberNames())
        names << QString::fromStdString(name);
    return names;
}

// Where each quoted name first appears in text, from a start position.
bool appearInOrder(const QByteArray &text, const QStringList &names, int from = 0)
{
    int at = from;
    for (const QString &name : names) {
        // The pattern includes the space before the colon, so it depends on how the writer formats
        // members. For text "a" : 1, "b" : 2 the names a, b match at 0 and 9; the names b, a fail,
        // because after 9 there is no "a" left.
        const int next = text.indexOf('"' + name.toUtf8() + "\" :", at);
        if (next < 0)
            return false;
        at = next;
    }
    return true;
}

QStringList jsonFilesIn(const QString &folder)
{
    // No name filter, and hidden files count too, so a leftover temporary file would show up here
    // beside the session file.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// True when folder holds exactly one session file and it parses.
bool readOnlySessionFile(const QString &folder, Json::Value *document)
{
    // The filter is needed because several tests keep metrics.db in this same folder. The size is
    // tested before first() is called, which must not be used on an empty list.
    const QStringList files = QDir(folder).entryList({"*.json"}, QDir::Files);
    return files.size() == 1 && parse(readAll(QDir(folder).filePath(files.first())), document);
}

} // namespace

class SessionFilesTest : public QObject
{
    Q_OBJECT

  private:
    // Trackers and RawStore are both given this path, so they look at the same rows.
    QString dbPath(const QTemporaryDir &dir) const { return dir.filePath(QStringLiteral("metrics.db")); }

  private slots:
    void trackerSessionBecomesOneFileAndLeavesTheStore()
    {
        // Declared first and therefore destroyed last, after the tracker that keeps its database
        // in this folder.
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("apptrack"));
        QVERIFY(QDir().mkpath(folder));
        StderrCapture quiet;
        KVApp tracker(dbPath(dir).toStdString());
        // The database lies one level above this folder, so the folder should end up holding the
        // session file and nothing else.
        AppTrackWriter writer(folder.toStdString() + "/", "Lumetta", "0.1.0", "v3");
        tracker.Start();
        for (int i = 0; i < 3; ++i) {
            // The argument types pick the kind of event: no third argument, a string stored as
            // "text", or a double stored as "value".
            tracker.EventTrack("presets", "created");
            tracker.EventTrack("import", "image_opened", std::to_string(i + 1));
            tracker.EventTrack("view", "zoom", 1.5 * i);
        }
        tracker.Stop();
        QVERIFY(writer.persist(&tracker, true));

        const QStringList files = jsonFilesIn(folder);
        QCOMPARE(files.size(), 1);
        const QString name = files.first();
        QVERIFY2(name.startsWith(QString::fromStdString(tracker.clientId()) + "_") && name.endsWith(".json"),
                 qPrintable(name));
        const QByteArray text = readAll(QDir(folder).filePath(name));
        QVERIFY(!text.contains('\r'));

        Json::Value document;
        QVERIFY(parse(text, &document));
        QCOMPARE(memberNames(document), QStringList({"Events", "SysInfo"}));
        QVERIFY(appearInOrder(text, {"Events", "SysInfo"}));

        const Json::Value &sysInfo = document["SysInfo"];
        QCOMPARE(memberNames(sysInfo), kSysInfoMembers);
        // Starts at the SysInfo key, past the events, so that no member of an event can count as a
        // match.
        QVERIFY(appearInOrder(text, kSysInfoMembers, text.indexOf("\"SysInfo\"")));
        QCOMPARE(sysInfo["AppName"].asString(), std::string("Lumetta"));
        QCOMPARE(sysInfo["AppVersion"].asString(), std::string("0.1.0"));
        QCOMPARE(sysInfo["AppBuild"].asString(), std::string("v3"));
        QCOMPARE(sysInfo["ClientID"].asString(), tracker.clientId());
        QVERIFY(sysInfo["CpuCount"].asUInt() >= 1);
        QVERIFY(sysInfo["RamTotal"].asUInt64() > 0);
        QVERIFY(sysInfo["DisplayGeometries"].isArray());
        QCOMPARE(memberNames(sysInfo["DisplayGeometries"][0]), QStringList({"Height", "Width"}));
        // The time in the file name must be the very value stored as SysInfo's ts, not a second
        // reading of the clock.
        QCOMPARE(name, QString::fromStdString(tracker.clientId() + "_" + sysInfo["ts"].asString() + ".json"));

        const Json::Value &events = document["Events"];
        QVERIFY(events.isArray());
        // One start event, three rounds of three, and one stop event: 1 + 9 + 1 = 11. Index 2 is
        // the first round's text event, with 0 + 1 = "1"; index 3 is its zoom event, with 1.5 * 0
        // = 0.0; index 10 is the stop event.
        QCOMPARE(int(events.size()), 11);
        QCOMPARE(events[0]["name"].asString(), std::string("session_start"));
        QCOMPARE(events[2]["text"].asString(), std::string("1"));
        QCOMPARE(events[3]["value"].asDouble(), 0.0);
        QCOMPARE(events[10]["name"].asString(), std::string("session_stop"));
        for (const Json::Value &event : events)
            QCOMPARE(event["sessionID"].asString(), tracker.sessionId());

        // A successful write takes the rows out of the store, and the writer remembers the session
        // id it has dealt with.
        QVERIFY(tracker.store().readAllEvents().empty());
        QCOMPARE(tracker.store().eventCount(), 0);
        QCOMPARE(int(writer.writtenSessions().count(tracker.sessionId())), 1);
    }

    void emptyStoreWritesSysInfoAndNullEvents()
    {
        QTemporaryDir dir;
        StderrCapture quiet;
        KVApp tracker(dbPath(dir).toStdString());
        AppTrackWriter writer(dir.path().toStdString(), "Lumetta", "0.1.0", "v3");
        // Start() was not called, so there are no rows. The write still succeeds, and "Events"
        // comes out as null rather than as an empty array. With no events, no session counts as
        // written.
        QVERIFY(writer.persist(&tracker, true));
        Json::Value document;
        QVERIFY(readOnlySessionFile(dir.path(), &document));
        QVERIFY(document["Events"].isNull());
        QCOMPARE(memberNames(document["SysInfo"]), kSysInfoMembers);
        QVERIFY(writer.writtenSessions().empty());
    }

    void unwrittenRunIsWrittenWithTheNextOne()
    {
        QTemporaryDir dir;
        StderrCapture quiet;
        std::string earlierSession;
        {
            // This run ends without Stop() or persist(), leaving two rows behind. The inner scope
            // destroys its tracker before the next one opens the same database.
            KVApp earlier(dbPath(dir).toStdString());
            earlier.Start();
            earlier.EventTrack("actions", "develop");
            earlierSession = earlier.sessionId();
        }
        KVApp tracker(dbPath(dir).toStdString());
        tracker.Start();
        tracker.Stop();
        AppTrackWriter writer(dir.path().toStdString(), "Lumetta", "0.1.0", "v3");
        QVERIFY(writer.persist(&tracker, true));

        Json::Value document;
        QVERIFY(readOnlySessionFile(dir.path(), &document));
        // Two rows from the earlier run plus start and stop from this one. They share a single
        // file, oldest first, so index 0 carries the earlier session id and index 3 the current
        // one; both ids are then listed as written.
        QCOMPARE(int(document["Events"].size()), 4);
        QCOMPARE(document["Events"][0]["sessionID"].asString(), earlierSession);
        QCOMPARE(document["Events"][3]["sessionID"].asString(), tracker.sessionId());
        QCOMPARE(RawStore(dbPath(dir)).count(), 0);
        QCOMPARE(int(writer.writtenSessions().size()), 2);
    }

    void twoCallsInOneRunGiveTwoFiles()
    {
        QTemporaryDir dir;
        StderrCapture quiet;
        KVApp tracker(dbPath(dir).toStdString());
        AppTrackWriter writer(dir.path().toStdString(), "Lumetta", "0.1.0", "v3");
        tracker.Start();
        QVERIFY(writer.persist(&tracker, true));
        tracker.Stop();
        QVERIFY(writer.persist(&tracker, true));
        const QStringList files = QDir(dir.path()).entryList({"*.json"}, QDir::Files);
        QCOMPARE(files.size(), 2);
        const QString prefix = QString::fromStdString(tracker.clientId()) + "_";
        QVERIFY(files[0].startsWith(prefix) && files[1].startsWith(prefix));
        // Both names begin with the same client id, so only the time part keeps the second file
        // from replacing the first.
        QVERIFY(files[0] != files[1]);
    }

    void folderIsJoinedWithASingleSeparator_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::newRow("no trailing separator") << "";
        QTest::newRow("trailing separator") << "/";
    }

    void folderIsJoinedWithASingleSeparator()
    {
        QFETCH(QString, suffix);
        QTemporaryDir dir;
        AppTrackWriter writer(dir.path().toStdString() + suffix.toStdString(), "Lumetta", "0.1.0", "v3");
        // Only the path is built here, nothing is written. Both rows must give the same result, so
        // a slash is added only when the folder does not already end in one.
        const QString path = QString::fromStdString(writer.sessionFilePath("client", "123"));
        QCOMPARE(path, dir.path() + "/client_123.json");
        QVERIFY(!path.contains('\\'));
    }

    void emptyFolderWritesIntoTheCurrentFolder()
    {
        QTemporaryDir dir;
        QTemporaryDir work;
        // The current folder belongs to the whole process, so it is remembered here and put back
        // before the result of persist() is checked.
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(work.path()));
        StderrCapture quiet;
        bool written = false;
        {
            KVApp tracker(dbPath(dir).toStdString());
            AppTrackWriter writer("", "Lumetta", "0.1.0", "v3");
            // An empty folder must give a bare file name; a leading slash would point at the root
            // of the file system.
            QCOMPARE(writer.sessionFilePath("client", "1"), std::string("client_1.json"));
            written = writer.persist(&tracker, true);
        }
        QDir::setCurrent(previous);
        QVERIFY(written);
        QCOMPARE(QDir(work.path()).entryList({"*.json"}, QDir::Files).size(), 1);
    }

    void unreadableRowIsSkippedAndKept()
    {
        QTemporaryDir dir;
        StderrCapture quiet;
        KVApp tracker(dbPath(dir).toStdString());
        tracker.Start();
        // Two kinds of bad row are planted between the start and stop events: JSON that is cut
        // short, and valid JSON that is not an object.
        RawStore(dbPath(dir)).insertEvents(tracker.sessionId(), 1, "{\"broken\": ");
        RawStore(dbPath(dir)).insertEvents(tracker.sessionId(), 1, "[1, 2]");
        tracker.Stop();
        AppTrackWriter writer(dir.path().toStdString(), "Lumetta", "0.1.0", "v3");
        QVERIFY(writer.persist(&tracker, true));

        Json::Value document;
        QVERIFY(readOnlySessionFile(dir.path(), &document));
        // The bad rows leave no gap or placeholder, so the stop event follows directly at index 1.
        // Only the rows that reached the file are removed; the other two stay, with their text
        // unchanged.
        QCOMPARE(int(document["Events"].size()), 2);
        QCOMPARE(document["Events"][1]["name"].asString(), std::string("session_stop"));
        QCOMPARE(RawStore(dbPath(dir)).column("SELECT eventdata FROM metrics ORDER BY id;"),
                 QStringList({"{\"broken\": ", "[1, 2]"}));
    }

    void failedWriteKeepsEverythingAndSaysSo_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::newRow("folder missing") << "missing";
        QTest::newRow("folder is a file") << "file";
        QTest::newRow("read-only folder") << "read-only";
        QTest::newRow("disk full") << "full";
    }

    void failedWriteKeepsEverythingAndSaysSo()
    {
        QFETCH(QString, failure);
        QTemporaryDir dir;
        metricstest::ReadOnlyFolder::openUp(dir.path());
        QString folder = dir.filePath(QStringLiteral("apptrack"));
        QVERIFY(QDir().mkpath(folder));
        if (failure == "missing")
            folder = dir.filePath(QStringLiteral("nowhere/apptrack"));
        if (failure == "file") {
            QFile plain(dir.filePath(QStringLiteral("plain")));
            QVERIFY(plain.open(QIODevice::WriteOnly));
            // The folder is now the path of an ordinary file, so no file can be created beneath
            // it.
            folder = plain.fileName();
        }

        StderrCapture quiet;
        KVApp tracker(dbPath(dir).toStdString());
        tracker.Start();
        tracker.EventTrack("import", "image_opened", std::string("2"));
        tracker.Stop();
        const QStringList storedBefore =
            RawStore(dbPath(dir)).column("SELECT eventdata FROM metrics ORDER BY id;");
        // The start event, the imported image and the stop event. This list is compared with the
        // rows again after the failed write.
        QCOMPARE(storedBefore.size(), 3);

        AppTrackWriter writer(folder.toStdString(), "Lumetta", "0.1.0", "v3");
        // Starts as true, so the check below passes only if persist() itself returned false.
        bool written = true;
        {
            // At most one of these is created, and both end with this block. The failure therefore
            // applies to persist() alone and is over before the database is read and the write is
            // tried again.
            std::unique_ptr<metricstest::FullDisk> full;
            std::unique_ptr<metricstest::ReadOnlyFolder> readOnly;
            if (failure == "full")
                full.reset(new metricstest::FullDisk());
            if (failure == "read-only")
                readOnly.reset(new metricstest::ReadOnlyFolder(folder));
            written = writer.persist(&tracker, true);
        }
        const QString log = quiet.text();
        QVERIFY(!written);
        // A full disk also refuses the captured standard error, so its line cannot be checked.
        if (failure != "full")
            QVERIFY2(log.contains(QStringLiteral("DEBUG: persist Session file not written ")),
                     qPrintable(log));
        // After a failed write the writer must not even try to remove rows.
        QVERIFY(!log.contains(QStringLiteral("removeSession")));
        // In the other two cases the path is not a folder that could be listed. Where it is one,
        // no partly written file may remain.
        if (failure != "file" && failure != "missing")
            QCOMPARE(jsonFilesIn(folder), QStringList());
        QCOMPARE(RawStore(dbPath(dir)).column("SELECT eventdata FROM metrics ORDER BY id;"), storedBefore);
        QCOMPARE(tracker.store().eventCount(), 3);

        // Once the folder can take the file, the same events are written.
        AppTrackWriter retry(dir.filePath(QStringLiteral("apptrack")).toStdString(), "Lumetta", "0.1.0",
                             "v3");
        // This always aims at the apptrack folder made at the top, which for two of the cases
        // differs from the folder that failed.
        QVERIFY(retry.persist(&tracker, true));
        QCOMPARE(tracker.store().eventCount(), 0);
    }
};

// The moc output is included below because the Q_OBJECT class is declared in this source file and
// not in a header.
QTEST_MAIN(SessionFilesTest)
#include "tst_sessionfiles.moc"
