// Start-up: the hand-off of a second start reaches the window, an unknown
// option ends the process with code 1, a missing RAW engine is logged while
// the application still starts, and the RAW editor start-up installs is the
// one the window opens.

#include "../platform/fixturewriter.h"
#include "../ui/mainwindow/mainwindowtestsupport.h"
#include "app/instancemessage.h"
#include "app/startup.h"
#include "base/environment.h"
#include "resources/presetresources.h"
#include "resources/styleresources.h"
#include "tasks/openfilemanager.h"
#include "ui/mainwindow/launchoptions.h"
#include "ui/mainwindow/mainwindow.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace
{

const QString kPhoto = QStringLiteral(LUMETTA_TEST_DATA_DIR "/photos/rocket.jpg");

struct ProbeRun {
    int exitCode = -1;
    QString output;
    QString log;
};

// Runs the probe program with a home of its own (and the extra variables).
ProbeRun runProbe(const QString &program, const QStringList &arguments,
                  const QMap<QString, QString> &variables = {})
{
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
        const QString folder = home.path() + QLatin1Char('/') + QString::fromLatin1(name).toLower();
        QDir().mkpath(folder);
        QFile::setPermissions(folder,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        env.insert(QString::fromLatin1(name), folder);
    }
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    for (auto it = variables.cbegin(); it != variables.cend(); ++it)
        env.insert(it.key(), it.value());
    QProcess process;
    process.setProcessEnvironment(env);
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
        QCOMPARE(run.exitCode, 0);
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
    }
};

LUMETTA_MAINWINDOW_TEST_MAIN(TestStartup)
#include "tst_startup.moc"
