// Start-up: the hand-off of a second start reaches the window, an unknown
// option ends the process with code 1, a missing RAW engine is logged while
// the application still starts, and the RAW editor start-up installs is the
// one the window opens.

#include "../platform/fixturewriter.h"
#include "../ui/mainwindow/mainwindowtestsupport.h"
#include "app/instancemessage.h"
#include "app/startup.h"
#include "base/environment.h"
#include "probeenvironment.h"
#include "resources/presetresources.h"
#include "resources/styleresources.h"
#include "tasks/openfilemanager.h"
#include "ui/mainwindow/launchoptions.h"
#include "ui/mainwindow/mainwindow.h"

#include <QDeadlineTimer>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

namespace
{

const QString kPhoto = QStringLiteral(LUMETTA_TEST_DATA_DIR "/photos/rocket.jpg");

struct ProbeRun {
    int exitCode = -1;
    QString output;
    QString log;
};

// A probe's environment: probes draw offscreen unless this test runs under a
// real X server.
QProcessEnvironment testEnvironment(const QString &home, QMap<QString, QString> variables = {})
{
    if (qEnvironmentVariable("QT_QPA_PLATFORM") != QLatin1String("xcb"))
        variables.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return probeEnvironment(home, variables);
}

// Reads the process's output until it holds `text`; false when the process
// ends or `ms` pass first.
bool waitForOutput(QProcess &process, QByteArray *output, const QByteArray &text, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!output->contains(text)) {
        if (process.state() == QProcess::NotRunning || deadline.hasExpired())
            return false;
        process.waitForReadyRead(50);
        *output += process.readAllStandardOutput();
    }
    return true;
}

// Runs the probe program with a home of its own (and the extra variables).
ProbeRun runProbe(const QString &program, const QStringList &arguments,
                  const QMap<QString, QString> &variables = {})
{
    QTemporaryDir home;
    QProcess process;
    process.setProcessEnvironment(testEnvironment(home.path(), variables));
    process.start(program, arguments);
    ProbeRun run;
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.output = QString::fromLocal8Bit(process.readAllStandardOutput() + process.readAllStandardError());
    const int at = run.output.lastIndexOf(QStringLiteral("LOG "));
    if (at >= 0) {
        QFile log(run.output.mid(at + 4).section(QLatin1Char('\n'), 0, 0).trimmed());
        if (log.open(QIODevice::ReadOnly))
            run.log = QString::fromUtf8(log.readAll());
    }
    return run;
}

} // namespace

class TestStartup : public QObject
{
    Q_OBJECT

  private slots:
    void initTestCase() { prepareEnvironment(); }

    void handOffReachesTheWindow_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<QStringList>("opened");
        QTest::newRow("one path") << InstanceMessage::encodePaths({kPhoto}) << QStringList{kPhoto};
        QTest::newRow("no path") << InstanceMessage::encodePaths({}) << QStringList();
        QByteArray cut = InstanceMessage::encodePaths({kPhoto});
        cut.chop(3);
        QTest::newRow("cut short") << cut << QStringList();
    }

    void handOffReachesTheWindow()
    {
        QFETCH(QByteArray, message);
        QFETCH(QStringList, opened);
        QVEKParams defaults(4);
        LaunchOptions *options = buildLaunchOptions({});
        MainWindow window(nullptr, &defaults, options);
        openFilesFromMessage(&window, 7, message);
        QCOMPARE(window.openFileManager()->filePaths(), opened);
    }

    void ordinaryStartOptions()
    {
        QSettings().setValue(QStringLiteral("preloadSizeRatio"), 5);
        std::unique_ptr<LaunchOptions> options(buildLaunchOptions({kPhoto}));
        QCOMPARE(options->preloadSizeRatio, 5);
        QSettings().remove(QStringLiteral("preloadSizeRatio"));
        options.reset(buildLaunchOptions({kPhoto}));
        QCOMPARE(options->preloadSizeRatio, 3);
        QCOMPARE(options->files, QStringList{kPhoto});
        QCOMPARE(options->startPresetName, QStringLiteral("Aurelle"));
        QVERIFY(options->useStartPreset && options->showMenuBar && options->preloadNeighbours);
        QVERIFY(!options->companionMode && !options->jobMode && !options->sixUpPages);
    }

    void unknownOptionEndsWithCodeOne()
    {
        const ProbeRun run = runProbe(QStringLiteral(PROBE_PATH), {QStringLiteral("-x")});
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(!run.output.contains(QLatin1String("SHOWN")), qPrintable(run.output));
    }

    void startsAndOpensTheCommandLinePhoto()
    {
        const ProbeRun run = runProbe(QStringLiteral(PROBE_PATH), {kPhoto});
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(run.output.contains(QLatin1String("SHOWN 1")), qPrintable(run.output));
        QVERIFY2(run.log.contains(QLatin1String("TANDOR handle OK")), qPrintable(run.log));
        // A whole plug-in folder leaves nothing to tell.
        QVERIFY2(!run.output.contains(QLatin1String("MESSAGE ")), qPrintable(run.output));
    }

    // A RAW photo opened for developing in the window start-up made comes up
    // in the RAW editor window start-up installed, the window waits for it,
    // and the editor's close gives the window back.
    void theWindowDevelopsInTheRawEditorStartupInstalls()
    {
        QTemporaryDir folder;
        const QString raw = folder.filePath(QStringLiteral("a.dng"));
        QVERIFY(
            FixtureWriter::writeDng(raw, 64, 48, FixtureWriter::solid(120, 100, 80), "Lumetta", "Test Body"));
        const ProbeRun run =
            runProbe(QStringLiteral(PROBE_PATH), {}, {{QStringLiteral("LUMETTA_PROBE_DEVELOP"), raw}});
        QVERIFY2(run.exitCode == 0, qPrintable(run.output));
        QVERIFY2(run.output.contains(QLatin1String("EDITOR a.dng; the window waits\n")),
                 qPrintable(run.output));
        QCOMPARE(run.output.count(QLatin1String("EDITOR ")), 1);
        QVERIFY2(run.output.contains(QLatin1String("AFTER the window takes input\n")),
                 qPrintable(run.output));
    }

    // Quitting while an image job still runs on a platform's own thread (a
    // window part let go of its photo mid-job): start-up ends only after the
    // job, and the process ends normally.
    void quittingWaitsForTheJobsOnPlatformThreads()
    {
        QTemporaryDir folder;
        const QString photo = folder.filePath(QStringLiteral("large.jpg"));
        QVERIFY(QImage(QStringLiteral(LUMETTA_TEST_DATA_DIR "/photos/astronaut.png"))
                    .scaled(3000, 3000, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                    .save(photo, "JPG", 90));
        const ProbeRun run =
            runProbe(QStringLiteral(PROBE_PATH), {}, {{QStringLiteral("LUMETTA_PROBE_LEAVE_JOB"), photo}});
        QCOMPARE(run.exitCode, 0);
        // Opened and asked to render, with the platform's threads at work as the window closed.
        QVERIFY2(run.output.contains(QRegularExpression(QStringLiteral("JOB 0 0, [1-9]\\d* threads\n"))),
                 qPrintable(run.output));
        QVERIFY2(run.output.contains(QLatin1String("JOBS AT EXIT 0\n")), qPrintable(run.output));
    }

    // A second start hands a RAW photo to the running instance, whose RAW
    // prompt is still open when the second start has ended and its connection
    // has closed. The second start ends once its message is delivered (not
    // after a fixed wait), and the running one opens the photo and ends
    // normally.
    void secondStartHandsARawPhotoOverAndEnds()
    {
        QTemporaryDir home;
        QTemporaryDir folder;
        const QString raw = folder.filePath(QStringLiteral("second.dng"));
        QVERIFY(
            FixtureWriter::writeDng(raw, 64, 48, FixtureWriter::solid(120, 100, 80), "Lumetta", "Test Body"));
        QProcess primary;
        primary.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        primary.setProcessEnvironment(testEnvironment(
            home.path(), {{QStringLiteral("LUMETTA_PROBE_HOLD_PROMPT"), QStringLiteral("1")}}));
        QElapsedTimer primaryStart;
        primaryStart.start();
        primary.start(QStringLiteral(PROBE_PATH), QStringList());
        QByteArray shown;
        QVERIFY2(waitForOutput(primary, &shown, "SHOWN 0\n", 60000), shown.constData());
        const qint64 startCost = primaryStart.elapsed();

        QProcess second;
        second.setProcessEnvironment(testEnvironment(home.path()));
        QElapsedTimer took;
        took.start();
        second.start(QStringLiteral(PROBE_PATH), {raw});
        QVERIFY(second.waitForFinished(60000));
        // The old hand-off waited 10 s after its own start whatever happened,
        // so a second start that ends within 5 s of what the first one took
        // to start and show its window delivered its message. The first
        // start is the yardstick because an instrumented build on a busy
        // machine takes many seconds just to start a process.
        QVERIFY2(
            took.elapsed() < startCost + 5000,
            qPrintable(QStringLiteral("%1 ms, the first start %2 ms").arg(took.elapsed()).arg(startCost)));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QVERIFY(!second.readAllStandardOutput().contains("SHOWN"));

        QVERIFY2(waitForOutput(primary, &shown, "PROMPT QMessageBox\n", 60000), shown.constData());
        // Let the connection's end reach the running instance while the prompt is up.
        QTest::qWait(300);
        primary.write("go\n");
        QVERIFY(primary.waitForFinished(60000));
        shown += primary.readAllStandardOutput();
        QCOMPARE(primary.exitStatus(), QProcess::NormalExit);
        QCOMPARE(primary.exitCode(), 0);
        QVERIFY2(shown.contains("OPENED 1\n"), shown.constData());
    }

    // The running instance dies while a second start hands it a photo (here:
    // stopped, so it reads nothing, and killed once the second start has long
    // written its message). The second start hears no word that the photo was
    // taken, becomes the running instance itself and opens the photo in its
    // own window.
    void secondStartOpensThePhotoWhenTheRunningOneDies()
    {
        QTemporaryDir home;
        QProcess primary;
        primary.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        primary.setProcessEnvironment(testEnvironment(
            home.path(), {{QStringLiteral("LUMETTA_PROBE_ADD_PRESET"), QStringLiteral("Stays up")}}));
        primary.start(QStringLiteral(PROBE_PATH), QStringList());
        QByteArray shown;
        QVERIFY2(waitForOutput(primary, &shown, "ADDED\n", 60000), shown.constData());
        ::kill(pid_t(primary.processId()), SIGSTOP);

        QProcess second;
        second.setProcessEnvironment(testEnvironment(home.path()));
        second.start(QStringLiteral(PROBE_PATH), {kPhoto});
        QVERIFY(second.waitForStarted(30000));
        QTest::qWait(3000);
        QVERIFY2(primary.state() == QProcess::Running,
                 qPrintable(QStringLiteral("the running instance ended by itself: status %1, code %2, %3")
                                .arg(primary.exitStatus())
                                .arg(primary.exitCode())
                                .arg(QString::fromLocal8Bit(primary.readAllStandardOutput()))));
        primary.kill();
        primary.waitForFinished(30000);
        QVERIFY(second.waitForFinished(60000));
        const QByteArray output = second.readAllStandardOutput();
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QVERIFY2(output.contains("SHOWN 1\n"), output.constData());
    }

    // A preset added to a new user group is on disk shortly after the change,
    // not only at a clean exit: a process killed then loses nothing.
    void aNewUserPresetSurvivesAKill()
    {
        QTemporaryDir home;
        QProcess running;
        running.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        running.setProcessEnvironment(testEnvironment(
            home.path(), {{QStringLiteral("LUMETTA_PROBE_ADD_PRESET"), QStringLiteral("Evening glow")}}));
        running.start(QStringLiteral(PROBE_PATH), QStringList());
        QByteArray output;
        QVERIFY2(waitForOutput(running, &output, "ADDED\n", 60000), output.constData());
        const QString data = home.path();
        auto written = [&data] {
            QDirIterator it(data, {QStringLiteral("*.preset")}, QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                QFile file(it.next());
                if (file.open(QIODevice::ReadOnly) && file.readAll().contains("Evening glow"))
                    return true;
            }
            return false;
        };
        // Written about a second after the change; the process is still up.
        QTRY_VERIFY_WITH_TIMEOUT(written(), 20000);
        QCOMPARE(running.state(), QProcess::Running);
        running.kill();
        QVERIFY(running.waitForFinished(30000));
        QVERIFY(written());
    }

    void startsWithoutTheRawEngine()
    {
        // An installed copy whose plug-in folder lacks the RAW engine.
        QTemporaryDir install;
        const QString program = install.filePath(QStringLiteral("startup_probe"));
        QVERIFY(QFile::copy(QStringLiteral(PROBE_PATH), program));
        QVERIFY(QDir().mkpath(install.filePath(QStringLiteral("LXPlugin"))));
        const QDir plugins(QStringLiteral(LUMETTA_PLUGIN_DIR));
        for (const QString &name : plugins.entryList(QDir::Files))
            if (!name.contains(QLatin1String("zendle")))
                QVERIFY(QFile::link(plugins.filePath(name),
                                    install.filePath(QStringLiteral("LXPlugin/") + name)));
        const ProbeRun run = runProbe(program, {});
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(run.output.contains(QLatin1String("SHOWN 0")), qPrintable(run.output));
        QVERIFY2(run.log.contains(QLatin1String("TANDOR handle NULL")), qPrintable(run.log));
        // The photographer is told, once, which library is missing.
        QCOMPARE(run.output.count(QLatin1String("MESSAGE ")), 1);
        QVERIFY2(run.output.contains(QStringLiteral("“libzendlesdk.so” (RAW development) is missing.")),
                 qPrintable(run.output));
    }
};

LUMETTA_MAINWINDOW_TEST_MAIN(TestStartup)
#include "tst_startup.moc"
