#include "app/instancename.h"
#include "app/instancewire.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QSharedMemory>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <memory>

// Real processes of the probe program (instanceprobe.cpp), each with its own
// runtime and temporary folder, so tests never meet a real instance.
class TestSingleInstance : public QObject
{
    Q_OBJECT

  private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(QDir(m_dir.path()).mkpath("run"));
        QVERIFY(QDir(m_dir.path()).mkpath("tmp"));
        QFile::setPermissions(runtimeDir(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        m_env = QProcessEnvironment::systemEnvironment();
        m_env.insert("XDG_RUNTIME_DIR", runtimeDir());
        m_env.insert("TMPDIR", m_dir.filePath("tmp"));
        m_env.insert("QT_QPA_PLATFORM", "offscreen");
    }

    // Each row's probes get an identity of their own, and its block's key
    // file is made now and checked. The block's system key comes from that
    // file's inode, and a block left by a killed process outlives its file, so
    // a new file can land on an old block: the row would read its counts.
    void init()
    {
        ProbeTempDir inProbes(m_dir.filePath("tmp"));
        for (int attempt = 0; attempt < 20; ++attempt) {
            m_identity = "probe-" + QUuid::createUuid().toString(QUuid::Id128);
            QSharedMemory block(blockName());
            QFile keyFile(block.nativeKey());
            QVERIFY(keyFile.open(QIODevice::WriteOnly));
            keyFile.close();
            if (!block.attach())
                return;     // the file stays, so the probes' block takes this checked key
            block.detach(); // releases a leftover nobody holds, with its file
        }
        QFAIL("every fresh probe identity met an existing shared block");
    }

    // Rows end probes by killing them, which leaves their block behind with
    // nobody attached; the last one to let go releases it, as a probe that
    // ends normally does.
    void cleanup()
    {
        ProbeTempDir inProbes(m_dir.filePath("tmp"));
        QSharedMemory block(blockName());
        if (block.attach())
            block.detach();
    }

    void secondStartHandsOverItsFiles_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("linger");
        QTest::newRow("one path, the start-up's 10 s") << 1 << 10000;
        QTest::newRow("1000 paths") << 1000 << 1000;
        QTest::newRow("no path") << 0 << 500;
    }
    void secondStartHandsOverItsFiles()
    {
        QFETCH(int, count);
        QFETCH(int, linger);
        QStringList paths;
        for (int i = 0; i < count; ++i)
            paths << QStringLiteral("/home/photographer/Pictures/Été 2026/a rather long folder name for the "
                                    "holiday in the mountains/IMG_%1 – copy.JPG")
                         .arg(i, 5, 10, QLatin1Char('0'));
        const QString received = m_dir.filePath(m_identity + ".txt");

        auto primary = start({received});
        QCOMPARE(waitForLine(*primary), QString("PRIMARY"));
        // The server's socket sits in the user's runtime folder.
        const QStringList sockets = QDir(runtimeDir()).entryList(QDir::System | QDir::Files | QDir::Hidden);
        QVERIFY2(std::any_of(sockets.begin(), sockets.end(), [](const QString &f) { return f.size() == 44; }),
                 qPrintable(sockets.join(", ")));

        QElapsedTimer clock;
        clock.start();
        auto secondary = start(QStringList{received, "--linger", QString::number(linger)} + paths);
        QVERIFY(waitForLine(*secondary).startsWith("SECONDARY 1 taken"));
        // The word comes once the primary has taken the paths, not before.
        QCOMPARE(readReceived(received), paths);
        QCOMPARE(waitForLine(*primary), QStringLiteral("RECEIVED %1").arg(count));
        QVERIFY(secondary->waitForFinished(linger + 30000));
        QCOMPARE(secondary->exitStatus(), QProcess::NormalExit);
        QCOMPARE(secondary->exitCode(), 0);
        QVERIFY(clock.elapsed() >= linger);

        QCOMPARE(readReceived(received), paths);
        stop(*primary);
    }

    void killedPrimaryIsReplaced()
    {
        const QString received = m_dir.filePath(m_identity + ".txt");
        auto crashed = start({received});
        QCOMPARE(waitForLine(*crashed), QString("PRIMARY"));
        crashed->kill(); // SIGKILL: no chance to clear the shared block
        QVERIFY(crashed->waitForFinished(10000));

        auto next = start({received});
        QCOMPARE(waitForLine(*next), QString("PRIMARY"));
        // It took over the block the crashed primary left, rather than a fresh one.
        QString log;
        const QDeadlineTimer deadline(10000);
        while (!log.contains("is gone") && !deadline.hasExpired()) {
            next->waitForReadyRead(50);
            log += QString::fromUtf8(next->readAllStandardError());
        }
        QVERIFY2(log.contains("is gone"), qPrintable(log));

        // and it really serves: a further start hands its file to it
        auto secondary = start({received, "--linger", "200", "/photos/after-crash.jpg"});
        QVERIFY(waitForLine(*secondary).startsWith("SECONDARY 1 taken"));
        QCOMPARE(waitForLine(*next), QString("RECEIVED 1"));
        QVERIFY(secondary->waitForFinished(30000));
        QCOMPARE(secondary->exitCode(), 0);
        QCOMPARE(readReceived(received), QStringList{"/photos/after-crash.jpg"});
        stop(*next);
    }

    // A primary that dies as the photos reach it, or hangs, never says it took
    // them: the second start becomes the primary and opens them itself, and
    // later starts reach it.
    void secondStartOpensWhatThePrimaryDidNotTake_data()
    {
        QTest::addColumn<QString>("onMessage");
        QTest::addColumn<int>("within");
        QTest::addColumn<int>("atLeastMs");
        QTest::addColumn<int>("atMostMs");
        QTest::newRow("dies as the message arrives") << "die" << 10000 << 0 << 5000;
        QTest::newRow("hangs") << "hang=6000" << 1000 << 1000 << 5000;
    }
    void secondStartOpensWhatThePrimaryDidNotTake()
    {
        QFETCH(QString, onMessage);
        QFETCH(int, within);
        QFETCH(int, atLeastMs);
        QFETCH(int, atMostMs);
        const QString received = m_dir.filePath(m_identity + ".txt");
        auto failing = start({received}, false, onMessage);
        QCOMPARE(waitForLine(*failing), QString("PRIMARY"));

        const QStringList photos = {"/photos/handed over.jpg", "/photos/IMG_0002.CR2"};
        QElapsedTimer clock;
        clock.start();
        auto second = start(QStringList{received, "--within", QString::number(within)} + photos);
        const QString line = waitForLine(*second);
        QVERIFY2(line.startsWith("SECONDARY 1 took over"), qPrintable(line));
        QVERIFY2(clock.elapsed() >= atLeastMs && clock.elapsed() < atMostMs,
                 qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(waitForLine(*second), QString("PRIMARY"));
        QCOMPARE(readLog(received), QStringList{"OWN 2"} + photos);

        auto third = start({received, "--linger", "0", "/photos/later.jpg"});
        QVERIFY(waitForLine(*third).startsWith("SECONDARY 2 taken"));
        QCOMPARE(waitForLine(*second), QString("RECEIVED 1"));
        QVERIFY(third->waitForFinished(30000));
        QCOMPARE(third->exitCode(), 0);
        stop(*second);
        failing->kill();
        failing->waitForFinished(10000);
    }

    void exclusiveSecondStartAnnouncesItselfAndEnds()
    {
        const QString received = m_dir.filePath(m_identity + ".txt");
        auto primary = start({received});
        QCOMPARE(waitForLine(*primary), QString("PRIMARY"));
        auto second = start({received, "/photos/ignored.jpg"}, true);
        QVERIFY(second->waitForFinished(30000));
        QCOMPARE(second->exitStatus(), QProcess::NormalExit);
        QCOMPARE(second->exitCode(), 0);
        QCOMPARE(second->readAllStandardOutput(), QByteArray()); // ended while constructed
        QCOMPARE(waitForLine(*primary), QString("STARTED"));
        stop(*primary);
    }

    void corruptMessageIsDroppedAndPrimaryGoesOn()
    {
        const QString received = m_dir.filePath(m_identity + ".txt");
        auto primary = start({received});
        QCOMPARE(waitForLine(*primary), QString("PRIMARY"));

        // A client of our own, speaking the wire format by hand.
        const QByteArray name = blockName().toLatin1();
        QLocalSocket client;
        client.connectToServer(QDir(runtimeDir()).filePath(QString::fromLatin1(name)));
        QVERIFY(client.waitForConnected(5000));
        client.write(InstanceWire::handshake(name, InstanceWire::Reconnect, 99));
        client.write(InstanceWire::frame("garbage that is no path list"));
        client.write(InstanceWire::frame(QByteArray::fromHex("00000001"
                                                             "00000004"
                                                             "00610062"))); // ["ab"]
        QVERIFY(client.waitForBytesWritten(5000));
        QCOMPARE(waitForLine(*primary), QString("DROPPED"));
        QCOMPARE(waitForLine(*primary), QString("RECEIVED 1"));
        QCOMPARE(readReceived(received), QStringList{"ab"});

        // A frame announcing an absurd length ends the connection, nothing else.
        client.write(QByteArray::fromHex("7fffffff") + "xyz");
        QVERIFY(client.waitForDisconnected(5000));
        auto secondary = start({received, "--linger", "200", "/photos/still-served.jpg"});
        QVERIFY(waitForLine(*secondary).startsWith("SECONDARY 1 taken"));
        QCOMPARE(waitForLine(*primary), QString("RECEIVED 1"));
        QVERIFY(secondary->waitForFinished(30000));
        stop(*primary);
    }

  private:
    QString runtimeDir() const { return m_dir.filePath("run"); }

    // The name the probes of this row share their block and server under.
    QString blockName() const
    {
        InstanceIdentity identity = InstanceIdentity::current();
        identity.applicationName = "instanceprobe";
        identity.organisationName = m_identity;
        identity.organisationDomain.clear();
        identity.applicationVersion.clear();
        identity.executablePath = QFileInfo(PROBE_PATH).canonicalFilePath();
        return instanceName(identity, InstancePerUser);
    }

    // The probes' temporary folder, where the shared block's key file lives,
    // taken as this process's own while it is in scope.
    class ProbeTempDir
    {
      public:
        explicit ProbeTempDir(const QString &dir)
            : m_wasSet(qEnvironmentVariableIsSet("TMPDIR")), m_saved(qgetenv("TMPDIR"))
        {
            qputenv("TMPDIR", dir.toUtf8());
        }
        ~ProbeTempDir()
        {
            if (m_wasSet)
                qputenv("TMPDIR", m_saved);
            else
                qunsetenv("TMPDIR");
        }

      private:
        bool m_wasSet;
        QByteArray m_saved;
    };

    std::unique_ptr<QProcess> start(const QStringList &args, bool exclusive = false,
                                    const QString &onMessage = QString())
    {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment env = m_env;
        if (exclusive)
            env.insert("LUMETTA_PROBE_EXCLUSIVE", "1");
        if (!onMessage.isEmpty())
            env.insert("LUMETTA_PROBE_ON_MESSAGE", onMessage);
        process->setProcessEnvironment(env);
        process->setProcessChannelMode(QProcess::SeparateChannels);
        process->setReadChannel(QProcess::StandardOutput);
        process->start(PROBE_PATH, QStringList{m_identity} + args);
        if (!process->waitForStarted(10000))
            qWarning() << "probe did not start:" << process->errorString();
        return process;
    }

    static QString waitForLine(QProcess &process, int timeout = 30000)
    {
        const QDeadlineTimer deadline(timeout);
        while (!process.canReadLine() && !deadline.hasExpired())
            process.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
        if (!process.canReadLine()) {
            qWarning() << "probe stderr:" << process.readAllStandardError();
            return QString();
        }
        return QString::fromUtf8(process.readLine()).trimmed();
    }

    static void stop(QProcess &process)
    {
        process.closeWriteChannel();
        QVERIFY(process.waitForFinished(30000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
    }

    // Every line the probes logged, in order.
    static QStringList readLog(const QString &path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QStringList lines = QString::fromUtf8(file.readAll()).split('\n');
        lines.removeLast();
        return lines;
    }

    // Every path of every message the primary logged, in order.
    static QStringList readReceived(const QString &path)
    {
        QStringList paths;
        for (const QString &line : readLog(path))
            if (!line.startsWith("MESSAGE "))
                paths << line;
        return paths;
    }

    QTemporaryDir m_dir;
    QProcessEnvironment m_env;
    QString m_identity;
};

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
