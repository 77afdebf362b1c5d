#include "app/startup.h"

#include "app/instancemessage.h"
#include "app/vekapplication.h"
#include "base/environment.h"
#include "base/filenamecodec.h"
#include "base/refusedlibraries.h"
#include "base/settingsstore.h"
#include "base/sharedconstants.h"
#include "model/params/cropsettings.h"
#include "model/params/lutid.h"
#include "model/params/qvekparams.h"
#include "model/params/uberparams.h"
#include "model/params/vekcropparams.h"
#include "model/params/veklayermask.h"
#include "model/params/vekparams.h"
#include "model/presets/uilanguage.h"
#include "platform/facade/ivekplatform.h"
#include "resources/presetresources.h"
#include "resources/styleresources.h"
#include "tasks/executor.h"
#include "tasks/freedmemory.h"
#include "tasks/imageloader.h"
#include "ui/mainwindow/launchoptions.h"
#include "ui/mainwindow/raweditorwindow.h"
#include "ui/mainwindow/vekmainwindow.h"

#include <QCommandLineParser>
#include <QDebug>
#include <QFile>
#include <QFontDatabase>
#include <QFuture>
#include <QLibrary>
#include <QThreadPool>
#include <QTranslator>

#include <cstdlib>
#include <memory>

namespace
{

const char *const kApplicationName = "Lumetta Tessaro v3";
// How long quitting waits for the image jobs still running on platform threads.
constexpr int kJobsEndWithinMs = 30000;
// How long a second start waits for the running instance to take its photos.
// A primary that is itself still starting (building its window) reads them
// only once its window is up, which can take seconds on a loaded machine.
constexpr int kHandOffWithinMs = 10000;

void registerValueTypes()
{
    qRegisterMetaType<VEKParams>("VEKParams");
    qRegisterMetaType<QVEKParams>("QVEKParams");
    qRegisterMetaType<UberParams>("UberParams");
    qRegisterMetaType<CropSettings>("CropSettings");
    qRegisterMetaType<LutId>("LutId");
    qRegisterMetaType<VEKLayerMask>("VEKLayerMask");
    qRegisterMetaType<VEKCropParams>("VEKCropParams");
    qRegisterMetaType<SaveDialogOptions>("SaveDialogOptions");
    qRegisterMetaType<QList<SharedVekImage>>("QList<SharedVekImage>");
}

QLibrary *loadRawEngineLibrary()
{
    const QString libraryPath = Environment::pluginPath() + QStringLiteral("/zendlesdk");
    const QString supportPath = Environment::pluginPath() + QStringLiteral("/supportfiles");
    const std::wstring support = supportPath.toStdWString();
    const std::wstring engine = Environment::rawEngineFolder().toStdWString();
    qDebug() << "zendleLibPath=" << libraryPath;
    qDebug() << "tandorSupportPath=" << supportPath;
    QLibrary *library =
        VEKPlatformLoadRawLibrary(libraryPath.toUtf8().constData(), support.c_str(), engine.c_str(), nullptr);
    qDebug() << (library ? "TANDOR handle OK" : "TANDOR handle NULL");
    // A whole file that the loader refused or that would not start is told as
    // such; a missing or damaged one is told by what the folder holds.
    if (!library) {
        const RefusedLibraries::Problem problem = RefusedLibraries::problemOf(libraryPath);
        if (problem.kind == RefusedLibraries::Problem::None)
            RefusedLibraries::noteNotLoaded(problem.file, QStringLiteral("the RAW engine did not start"));
    }
    return library;
}

void unloadRawEngineLibrary(QLibrary *library)
{
    if (library)
        VEKPlatformUnloadRawLibrary(library);
}

// A second start ends once the running instance has said it took the photos.
// Without that word (it died or hangs) this start has become the running
// instance itself and opens them: true only when they were handed over.
bool handOff(VEKApplication &app, const QStringList &files)
{
    if (app.handOver(InstanceMessage::encodePaths(files), kHandOffWithinMs))
        return true;
    qWarning("The running instance did not take the photos; this start opens them itself");
    return false;
}

// Runs the main thread's events until the future has finished: the unload
// chains end in continuations delivered here.
void waitWhileRunningEvents(const QFuture<void> &future)
{
    while (!future.isFinished()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThreadPool::globalInstance()->waitForDone(10);
    }
}

// Every window here paints with the raster engine. Without this the X
// platform plug-in loads the OpenGL driver (and, with software rendering, its
// shader compiler) just to choose the visual of the first window, a few
// hundred milliseconds of a start. A value the user set is left alone; the
// plug-in reads it when it makes the first window, and it is taken out again
// after that so programs started from here (a browser) do not inherit it.
class OpenGlDriverSkipped
{
  public:
    OpenGlDriverSkipped() : m_set(!qEnvironmentVariableIsSet(kVariable))
    {
        if (m_set)
            qputenv(kVariable, "none");
    }
    void restore()
    {
        if (m_set)
            qunsetenv(kVariable);
        m_set = false;
    }

  private:
    static constexpr const char *kVariable = "QT_XCB_GL_INTEGRATION";
    bool m_set;
};

} // namespace

LaunchOptions *buildLaunchOptions(const QStringList &files)
{
    auto *options = new LaunchOptions;
    options->preloadNeighbours = true;
    options->showMenuBar = true;
    options->useStartPreset = true;
    options->faceDetectionAction = true;
    options->exportToApiAction = true;
    options->preloadSizeRatio = SettingsStore::read(QStringLiteral("preloadSizeRatio"), 3).toInt();
    options->files = files;
    options->startPresetName = QStringLiteral("Aurelle");
    return options;
}

void openFilesFromMessage(MainWindow *window, quint32, const QByteArray &message)
{
    QStringList paths;
    InstanceMessage::decodePaths(message, &paths);
    window->openFiles(paths, true);
}

int runLumetta(int &argc, char **argv, const StartupHooks &hooks)
{
    FreedMemory::keepFewArenas();
    OpenGlDriverSkipped openGlSkipped;
    QApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    // Before anything reads the command line or a file name: names that are
    // not valid UTF-8 keep their bytes.
    FileNameCodec::install();
    VEKApplication app(argc, argv);
    registerStyleResources();
    registerPresetResources();
    Environment::setIdentity(QStringLiteral("Korvane"), QString::fromLatin1(kApplicationName),
                             QString::fromLatin1(SharedConstants::kVersion));
    setPresetUiLanguage(Environment::uiLanguage());
    Environment::installLogHandler();
    Environment::setAppNameUtf8(kApplicationName);
    Environment::setPluginPath(QCoreApplication::applicationDirPath() + QStringLiteral("/LXPlugin"));
    Environment::createDataFolders();
    Environment::setSupportedExtensions(QStringList{QStringLiteral("JPEG"), QStringLiteral("TIF")}
                                        << Environment::rawExtensions()
                                        << QStringList{QStringLiteral("bmp"), QStringLiteral("png")});
    app.setStyleSheet(readStyleSheet(QStringLiteral(":/Style/stylesheet.css")));
    QFontDatabase::addApplicationFont(QStringLiteral(":/Fonts/OpenSans-Regular.ttf"));
    QApplication::setFont(QFontDatabase().font(QStringLiteral("Open Sans"), QStringLiteral("normal"), 12));
    registerValueTypes();
    auto defaults = std::make_unique<QVEKParams>(4);

    QCommandLineParser parser;
    parser.process(app);
    const QStringList files = parser.positionalArguments();
    if (app.isSecondary() && handOff(app, files))
        return 0;
    LaunchOptions *options = buildLaunchOptions(files);

    std::unique_ptr<QTranslator> qtTranslator(Environment::qtTranslator(Environment::selectedLocale()));
    if (qtTranslator)
        QCoreApplication::installTranslator(qtTranslator.get());
    std::unique_ptr<QTranslator> appTranslator(Environment::appTranslator(Environment::selectedLocale()));
    if (appTranslator)
        QCoreApplication::installTranslator(appTranslator.get());
    QLibrary *rawEngine = loadRawEngineLibrary();
    Environment::setRawEnginePath(rawEngine);
    options->hideRawPanel = false;
    Environment::installLogHandler();

    // The RAW editor: a window of its own, deleted when closed; every close
    // hands its changes (none on Cancel) back to the main window.
    MainWindow::setRawEditorLauncher([](const QList<SharedVekImage> &photos, const SharedVekImage &current,
                                        std::function<void(const RawEditorChanges &)> closed) {
        auto *editor = new RawEditorWindow;
        editor->setAttribute(Qt::WA_DeleteOnClose);
        QObject::connect(editor, &RawEditorWindow::closed, editor,
                         [closed](const RawEditorChanges &changes) { closed(changes); });
        editor->setImages(photos, current);
        editor->show();
    });
    auto *window = new VEKMainWindow(nullptr, defaults.get(), options, nullptr);
    int code = window->exitCode();
    if (window->isReady()) {
        // Queued: opening may run a modal loop (the RAW prompt), during which the
        // connection that carried the message may close and go; the message is
        // taken out of it first.
        QObject::connect(
            &app, &SingleApplication::receivedMessage, window,
            [window](quint32 id, const QByteArray &message) { openFilesFromMessage(window, id, message); },
            Qt::QueuedConnection);
        QObject::connect(&app, &SingleApplication::instanceStarted, window, &QWidget::raise);
        QObject::connect(&app, &VEKApplication::requestOpenFile, window, &VEKMainWindow::openFile);
        window->show();
        openGlSkipped.restore();
        if (hooks.windowShown)
            hooks.windowShown(window);
        code = app.exec();
        // Every photo leaves the loader before anything it may touch goes.
        waitWhileRunningEvents(window->unloadAllImages());
        Executor::waitForAll();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    delete window;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Executor::waitForAll();
    // A task that ended just now may have let go of the last hold on a
    // platform (a look thumbnail's copy), which it hands to this thread to
    // delete; deleting it here ends its analysis thread like any other.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Analyses and renders on the platforms' own threads (of photos a window
    // let go without unloading them) end before the libraries and statics
    // they use go. One that does not end in time must never reach those: the
    // process then ends without its static clean-up rather than hang.
    if (!VEKPlatformEndJobs(kJobsEndWithinMs)) {
        qWarning("An image job did not end within %d ms of quitting; leaving without waiting for it",
                 kJobsEndWithinMs);
        std::_Exit(code);
    }
    unloadRawEngineLibrary(rawEngine);
    Environment::setRawEnginePath(nullptr);
    if (appTranslator)
        QCoreApplication::removeTranslator(appTranslator.get());
    if (qtTranslator)
        QCoreApplication::removeTranslator(qtTranslator.get());
    return code;
}
