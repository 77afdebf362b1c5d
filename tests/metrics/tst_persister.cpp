/*
 * Checks the metrics store from two sides: through Persister's own calls, and through a second
 * SQLite connection that reads or prepares the same file. The tests build their own temporary
 * folder and store, so they share no state and can run in any order. Where rows must look like
 * those of an earlier run, a first Persister creates the tables and closes, RawStore inserts, and
 * only then does the Persister under test open. The last tests make the store fail, by a missing
 * folder, a file size limit or a folder without write permission, and check what is kept.
 */
#include "metrics/persister.h"

#include "metricstestsupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sqlite3.h>

using metricstest::RawStore;
using metricstest::StderrCapture;

class PersisterTest : public QObject
{
    Q_OBJECT

  private:
    // Persister and RawStore both take their path from here, so they work on the same file.
    QString dbPath(const QTemporaryDir &dir) const { return dir.filePath(QStringLiteral("metrics.db")); }

  private slots:
    void freshStoreHasBothTablesAndNoClientId()
    {
        QTemporaryDir dir;
        {
            // The inner block closes the store before the file is looked at from outside.
            Persister store(dbPath(dir).toStdString());
            QCOMPARE(store.getClientId(), std::string());
            QCOMPARE(store.eventCount(), 0);
        }
        QVERIFY(QFile::exists(dbPath(dir)));
        RawStore raw(dbPath(dir));
        QCOMPARE(raw.column("SELECT name FROM sqlite_master WHERE type='table' ORDER BY name;"),
                 QStringList({"config", "metrics"}));
        // Asking for the client id of a new store must not leave a row behind.
        QCOMPARE(raw.count("SELECT COUNT(*) FROM config;"), 0);
    }

    void clientIdIsReplacedAndLastsAcrossOpens()
    {
        // Declared before the stores so that it is destroyed after them: the folder goes only once
        // the connections are closed.
        QTemporaryDir dir;
        {
            Persister store(dbPath(dir).toStdString());
            store.setClientId("first");
            store.setClientId("second");
        }
        Persister again(dbPath(dir).toStdString());
        QCOMPARE(again.getClientId(), std::string("second"));
        RawStore raw(dbPath(dir));
        // The list holds one entry, so the second id took the place of the first; an added row
        // would give a second entry.
        QCOMPARE(raw.column("SELECT id || ':' || client_id FROM config;"), QStringList({"1:second"}));
    }

    void eventsReadBackInStoredOrder()
    {
        QTemporaryDir dir;
        Persister store(dbPath(dir).toStdString());
        // The sessions alternate (0, 1, 0), so a read that grouped rows by session would return
        // events 0, 2, 1 and fail.
        for (int i = 0; i < 3; ++i) {
            // Texts built for the call and gone right after it: the store keeps its own copy.
            QCOMPARE(store.storeEvent(std::string("{\"n\":") + std::to_string(i) + "}",
                                      std::string("session-") + std::to_string(i % 2)),
                     SQLITE_DONE);
        }
        const std::vector<StoredEvent> events = store.readAllEvents();
        QCOMPARE(int(events.size()), 3);
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(events[i].eventdata, std::string("{\"n\":") + std::to_string(i) + "}");
            QCOMPARE(events[i].sessionId, std::string("session-") + std::to_string(i % 2));
        }
        // Row ids only have to grow; gaps between them are allowed.
        QVERIFY(events[0].rowId < events[1].rowId && events[1].rowId < events[2].rowId);
        QCOMPARE(store.eventCount(), 3);
    }

    // QtTest calls this before the test of the same name and runs that test once for each row.
    void capDropsOldestOtherSessionAtOpen_data()
    {
        QTest::addColumn<int>("oldRows");
        QTest::addColumn<int>("olderRows");
        QTest::addColumn<int>("expectedAfter");
        QTest::addColumn<QStringList>("sessionsAfter");
        // "older" was stored first, so it is the oldest session.
        QTest::newRow("1000 rows: oldest session goes") << 700 << 300 << 701 << QStringList({"old", "now"});
        // 999 rows plus the new one make exactly 1000, which the cap still allows.
        QTest::newRow("999 rows: nothing goes") << 699 << 300 << 1000 << QStringList({"older", "old", "now"});
        // Only one session is given up, however far over the cap the store is: 1200 - 600 + 1 =
        // 601.
        QTest::newRow("1200 rows from earlier runs") << 600 << 600 << 601 << QStringList({"old", "now"});
    }

    void capDropsOldestOtherSessionAtOpen()
    {
        QFETCH(int, oldRows);
        QFETCH(int, olderRows);
        QFETCH(int, expectedAfter);
        QFETCH(QStringList, sessionsAfter);
        QTemporaryDir dir;
        {
            // Opened only to create the tables, which RawStore's inserts need.
            Persister create(dbPath(dir).toStdString());
        }
        {
            RawStore raw(dbPath(dir));
            raw.insertEvents("older", olderRows);
            raw.insertEvents("old", oldRows);
        }
        Persister store(dbPath(dir).toStdString());
        QCOMPARE(store.storeEvent("{}", "now"), SQLITE_DONE);
        QCOMPARE(store.eventCount(), expectedAfter);
        RawStore raw(dbPath(dir));
        QCOMPARE(raw.count(), expectedAfter);
        // Ordering by each session's smallest row id lists the sessions in the order they were
        // first stored.
        QCOMPARE(raw.column("SELECT session_id FROM metrics GROUP BY session_id ORDER BY MIN(id);"),
                 sessionsAfter);
    }

    void capHoldsWithinOneRunAndSparesTheRunningSession()
    {
        QTemporaryDir dir;
        Persister store(dbPath(dir).toStdString());
        for (int i = 0; i < 600; ++i)
            QCOMPARE(store.storeEvent("{}", "earlier"), SQLITE_DONE);
        // With 600 earlier rows the store is full after i = 399. Storing i = 400 drops the earlier
        // session and leaves 401 rows, i = 999 fills the store again, and from i = 1000 there is
        // no other session to drop.
        for (int i = 0; i < 1500; ++i) {
            const int result = store.storeEvent("{\"i\":" + std::to_string(i) + "}", "running");
            QVERIFY2(store.eventCount() <= Persister::kEventCap, qPrintable(QString::number(i)));
            // Once this session alone fills the store, its newer events are refused.
            QCOMPARE(result, i < Persister::kEventCap ? SQLITE_DONE : SQLITE_FULL);
        }
        RawStore raw(dbPath(dir));
        QCOMPARE(raw.count(), Persister::kEventCap);
        QCOMPARE(raw.count("SELECT COUNT(*) FROM metrics WHERE session_id='earlier';"), 0);
        // None of the running session's stored events was given up.
        QCOMPARE(raw.column("SELECT eventdata FROM metrics ORDER BY id LIMIT 1;"),
                 QStringList({"{\"i\":0}"}));
        // The last row is i = 999, so a refused event leaves no trace.
        QCOMPARE(raw.column("SELECT eventdata FROM metrics ORDER BY id DESC LIMIT 1;"),
                 QStringList({"{\"i\":999}"}));
    }

    void capLogsItsCleanup()
    {
        QTemporaryDir dir;
        {
            Persister create(dbPath(dir).toStdString());
        }
        RawStore(dbPath(dir)).insertEvents("gone-session", Persister::kEventCap);
        Persister store(dbPath(dir).toStdString());
        // Started after the store is open, so the text holds only what storeEvent writes, and
        // shows that the cleanup happens there.
        StderrCapture capture;
        store.storeEvent("{}", "now");
        QCOMPARE(capture.text(), QStringLiteral("DEBUG: storeEvent Event cache limit reached\n"
                                                "DEBUG: removeOldestSession Cleanup\n"
                                                "DEBUG: removeOldestSession Result found\n"
                                                "DEBUG: removeOldestSession Oldest session id gone-session\n"
                                                "DEBUG: removeSession Remove session for id gone-session\n"));
    }

    // A normal run (LUMETTA_DEBUG unset) writes no DEBUG lines at all.
    void debugLinesStayOffWithoutTheSwitch()
    {
        QTemporaryDir dir;
        {
            Persister create(dbPath(dir).toStdString());
        }
        RawStore(dbPath(dir)).insertEvents("gone-session", Persister::kEventCap);
        Persister store(dbPath(dir).toStdString());
        // Passing false unsets the variable, so the result does not depend on the environment the
        // test is started in.
        StderrCapture capture(false);
        store.storeEvent("{}", "now");
        store.removeSession("no-such-session");
        QCOMPARE(capture.text(), QString());
    }

    void removingUnknownSessionDeletesNothingAndRecounts()
    {
        QTemporaryDir dir;
        Persister store(dbPath(dir).toStdString());
        store.storeEvent("{}", "kept");
        RawStore(dbPath(dir)).insertEvents("outside", 2); // rows the cached count has not seen
        StderrCapture capture;
        store.removeSession("no-such-session");
        QCOMPARE(capture.text(),
                 QStringLiteral("DEBUG: removeSession Remove session for id no-such-session\n"));
        // The count was 1 before the outside rows; 3 shows that the removal counted the table
        // again although it deleted nothing.
        QCOMPARE(store.eventCount(), 3);
    }

    void removingSessionKeepsListedRows()
    {
        QTemporaryDir dir;
        Persister store(dbPath(dir).toStdString());
        for (int i = 0; i < 4; ++i)
            store.storeEvent(std::to_string(i), "s");
        store.storeEvent("other", "t");
        const std::vector<StoredEvent> events = store.readAllEvents();
        // The listed ids are the exceptions: of session s, rows 0 and 2 go while 1 and 3 stay.
        store.removeSession("s", {events[1].rowId, events[3].rowId});
        std::vector<std::string> left;
        for (const StoredEvent &event : store.readAllEvents())
            left.push_back(event.eventdata);
        QCOMPARE(left, std::vector<std::string>({"1", "3", "other"}));
        QCOMPARE(store.eventCount(), 3);
    }

    void sessionIdsAreBoundNotSpliced()
    {
        QTemporaryDir dir;
        Persister store(dbPath(dir).toStdString());
        // Pasted into the SQL text, this would end the insert and drop the table.
        const std::string hostile = "x'); DROP TABLE metrics; --";
        QCOMPARE(store.storeEvent("{}", hostile), SQLITE_DONE);
        store.storeEvent("{}", "y");
        // Pasted into a delete, this condition would be true for each row; bound as a value it
        // matches no session, so both rows stay.
        store.removeSession("y' OR '1'='1");
        QCOMPARE(store.eventCount(), 2);
        // Removing by the same text finds the row, so the id was stored unchanged.
        store.removeSession(hostile);
        QCOMPARE(store.eventCount(), 1);
    }

    void closeCompactsTheFile()
    {
        QTemporaryDir dir;
        {
            Persister store(dbPath(dir).toStdString());
            // About 200,000 bytes of event text, well above the 64 KiB checked below, so a file
            // that kept its freed pages would fail.
            for (int i = 0; i < 500; ++i)
                store.storeEvent(std::string(400, 'x'), "big");
            store.removeSession("big");
        }
        RawStore raw(dbPath(dir));
        QCOMPARE(raw.count("PRAGMA freelist_count;"), 0);
        QVERIFY(QFileInfo(dbPath(dir)).size() < 64 * 1024);
    }

    void unopenableStoreKeepsNothingAndSaysSo()
    {
        QTemporaryDir dir;
        // SQLite creates a missing file but not a missing folder, so the open fails.
        const QString path = dir.filePath(QStringLiteral("missing/metrics.db"));
        // Must start before the constructor, whose message is expected first in the log.
        StderrCapture capture;
        {
            Persister store(path.toStdString());
            QVERIFY(store.storeEvent("{}", "s") != SQLITE_DONE);
            QVERIFY(store.readAllEvents().empty());
            QCOMPARE(store.getClientId(), std::string());
            QCOMPARE(store.eventCount(), 0);
        }
        const QString log = capture.text();
        QVERIFY2(log.startsWith(QStringLiteral("DEBUG: Persister Database creation failed 14\n")),
                 qPrintable(log));
        QVERIFY2(log.contains(QStringLiteral("DEBUG: storeEvent step failed ")), qPrintable(log));
        QVERIFY(!QFile::exists(path));
    }

    void fullDiskOrReadOnlyFolderLosesNoStoredEvent_data()
    {
        QTest::addColumn<bool>("fullDisk");
        QTest::newRow("full disk") << true;
        QTest::newRow("read-only folder") << false;
    }

    void fullDiskOrReadOnlyFolderLosesNoStoredEvent()
    {
        QFETCH(bool, fullDisk);
        QTemporaryDir dir;
        // When run as root, ReadOnlyFolder switches to another user, who could not reach the data
        // folder through a private temporary one.
        metricstest::ReadOnlyFolder::openUp(dir.path());
        const QString folder = dir.filePath(QStringLiteral("data"));
        QVERIFY(QDir().mkpath(folder));
        const std::string path = QDir(folder).filePath(QStringLiteral("metrics.db")).toStdString();
        {
            Persister store(path);
            for (int i = 0; i < 20; ++i)
                QCOMPARE(store.storeEvent("{\"i\":" + std::to_string(i) + "}", "s"), SQLITE_DONE);
            {
                // Only one of the two is set. Both end with this block, before the store closes,
                // so closing and reopening happen under normal conditions.
                std::unique_ptr<metricstest::FullDisk> full;
                std::unique_ptr<metricstest::ReadOnlyFolder> readOnly;
                if (fullDisk)
                    full.reset(new metricstest::FullDisk());
                else
                    readOnly.reset(new metricstest::ReadOnlyFolder(folder));
                StderrCapture quiet;
                for (int i = 0; i < 5; ++i)
                    QVERIFY(store.storeEvent("{\"late\":true}", "s") != SQLITE_DONE);
                // The removal must fail as a whole too: the count stays 20.
                store.removeSession("s");
                QCOMPARE(store.eventCount(), 20);
            }
        }
        Persister reopened(path);
        const std::vector<StoredEvent> events = reopened.readAllEvents();
        QCOMPARE(int(events.size()), 20);
        // Exactly the first 20 events, in order: none lost, and none of the late ones half stored.
        for (int i = 0; i < 20; ++i)
            QCOMPARE(events[i].eventdata, "{\"i\":" + std::to_string(i) + "}");
    }
};

// Runs without a GUI application, so no display is needed.
QTEST_GUILESS_MAIN(PersisterTest)
#include "tst_persister.moc"
