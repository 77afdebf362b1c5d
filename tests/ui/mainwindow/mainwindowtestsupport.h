#pragma once

// What the main-window tests share: a home of their own (settings store, data,
// cache and runtime folders in a temporary folder, set before the application
// object exists), the start-up's environment, and the launch options start-up
// builds.

#include "base/environment.h"
#include "base/sharedconstants.h"
#include "model/presets/uilanguage.h"
#include "platform/facade/ivekplatform.h"
#include "resources/presetresources.h"
#include "resources/styleresources.h"
#include "tasks/modalseam.h"
#include "ui/mainwindow/launchoptions.h"
#include "ui/mainwindow/mainwindow.h"
#include "ui/mainwindow/vekmainwindow.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QMouseEvent>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtTest>

#include <memory>

#include <sqlite3.h>

// Points every per-user folder into the temporary folder.
inline void isolateHome(const QString &home)
{
    qputenv("HOME", home.toLocal8Bit());
    for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
        const QString folder = home + QLatin1Char('/') + QString::fromLatin1(name).toLower();
        QDir().mkpath(folder);
        QFile::setPermissions(folder,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv(name, folder.toLocal8Bit());
    }
}

// The environment start-up prepares before the window exists.
inline void prepareEnvironment(bool withPresets = true)
{
    registerStyleResources();
    if (withPresets)
        registerPresetResources();
    Environment::setIdentity(QStringLiteral("Korvane"), QStringLiteral("Lumetta Tessaro v3"),
                             QString::fromLatin1(SharedConstants::kVersion));
    setPresetUiLanguage(QStringLiteral("en"));
    Environment::setAppNameUtf8("Lumetta Tessaro v3");
    Environment::setPluginPath(QStringLiteral(LUMETTA_PLUGIN_DIR));
    Environment::createDataFolders();
    Environment::setSupportedExtensions(QStringList{QStringLiteral("JPEG"), QStringLiteral("TIF")}
                                        << Environment::rawExtensions()
                                        << QStringList{QStringLiteral("bmp"), QStringLiteral("png")});
}

// The options of an ordinary start (as start-up fills them).
inline LaunchOptions *ordinaryOptions(const QStringList &files = {})
{
    auto *options = new LaunchOptions;
    options->preloadNeighbours = true;
    options->showMenuBar = true;
    options->useStartPreset = true;
    options->faceDetectionAction = true;
    options->exportToApiAction = true;
    options->preloadSizeRatio = 3;
    options->files = files;
    options->startPresetName = QStringLiteral("Aurelle");
    options->hideRawPanel = false;
    return options;
}

// Every event text stored in the usage store so far.
inline QStringList storedEvents()
{
    const QString path =
        QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/metrics.db");
    QStringList out;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT eventdata FROM metrics", -1, &statement, nullptr) == SQLITE_OK) {
            while (sqlite3_step(statement) == SQLITE_ROW)
                out << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)));
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return out;
}

inline QStringList eventsNamed(const QString &name)
{
    QStringList out;
    for (const QString &event : storedEvents())
        if (event.contains(QStringLiteral("\"") + name + QStringLiteral("\"")))
            out << event;
    return out;
}

// Turns the event loop until the current photo is corrected on its page (a
// minute at most); false when it never is.
inline bool waitForCorrectedPhoto(MainWindow &window)
{
    return QTest::qWaitFor(
        [&] {
            const SharedVekImage current = window.currentImage();
            return current && current->loadStatus() == VekImage::CorrectionsStarted &&
                   current->visibilityStatus() == VekImage::PageLoadEnded &&
                   (current->availableImages() & VekImage::CorrectedLowRes) && window.currentImageArea();
        },
        60000);
}

// Answers every modal box at once and keeps its texts.
struct BoxRecorder {
    QStringList texts;
    BoxRecorder()
    {
        ModalSeam::setRunner([this](QDialog *dialog) {
            if (auto *box = qobject_cast<QMessageBox *>(dialog))
                texts << box->text();
            return int(QDialog::Accepted);
        });
    }
    ~BoxRecorder() { ModalSeam::setRunner({}); }
};

// count empty photo files named 0.jpg, 1.jpg, ... in the folder (the fake
// platform opens any file).
inline QStringList makePhotos(const QString &folder, int count)
{
    QStringList paths;
    for (int i = 0; i < count; ++i) {
        const QString path = folder + QStringLiteral("/%1.jpg").arg(i);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        paths << path;
    }
    return paths;
}

// Lets the pool's work and the continuations it starts run out.
inline void settleWork()
{
    for (int i = 0; i < 10; ++i) {
        QThreadPool::globalInstance()->waitForDone(-1);
        QTest::qWait(10);
    }
}

// The window start-up builds, shown and active (keys need it), with its photos
// open and the current one attached.
inline std::unique_ptr<VEKMainWindow> showActiveWindow(QVEKParams *defaults, LaunchOptions *options)
{
    auto window = std::make_unique<VEKMainWindow>(nullptr, defaults, options);
    window->resize(1400, 900);
    window->show();
    [&] {
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        QTRY_VERIFY_WITH_TIMEOUT(window->currentImage() &&
                                     window->currentImage()->loadStatus() == VekImage::CorrectionsStarted,
                                 20000);
    }();
    settleWork();
    return window;
}

// The preset browser's list of names, shown as the user shows it: a click on
// its list button.
inline QAbstractItemView *presetNameList(QWidget *browser)
{
    auto *button = browser->findChild<QAbstractButton *>(QStringLiteral("listViewButton"));
    if (!button)
        return nullptr;
    QTest::mouseClick(button, Qt::LeftButton);
    auto *list = browser->findChild<QAbstractItemView *>(QStringLiteral("presetTextView"));
    return list && list->isVisible() ? list : nullptr;
}

// A move of the mouse with the left button held, as between QTest's press and
// release of a drag (QTest's own move carries no button on widgets).
inline void dragMove(QWidget *widget, QPoint pos)
{
    QMouseEvent move(QEvent::MouseMove, pos, widget->mapToGlobal(pos), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &move);
}

// The plug-in folder's RAW engine, loaded as start-up loads it and registered
// for the platforms; unloaded once the pool's work has run out.
struct LoadedRawEngine {
    QLibrary *library = nullptr;
    bool load()
    {
        library = VEKPlatformLoadRawLibrary(LUMETTA_PLUGIN_DIR "/zendlesdk", L"", L"", nullptr);
        Environment::setRawEnginePath(library);
        return library != nullptr;
    }
    ~LoadedRawEngine()
    {
        QThreadPool::globalInstance()->waitForDone(-1);
        Environment::setRawEnginePath(nullptr);
        if (library)
            VEKPlatformUnloadRawLibrary(library);
    }
};

// A plug-in folder of the test's own: links to the built folder's files and
// folders, less the `missing` ones, with each `cut` one copied at half its
// size, as a half-finished copy leaves it.
inline bool makePluginFolder(const QString &folder, const QStringList &missing, const QStringList &cut = {})
{
    const QDir built(QStringLiteral(LUMETTA_PLUGIN_DIR));
    for (const QFileInfo &entry : built.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
        const QString target = folder + QLatin1Char('/') + entry.fileName();
        if (missing.contains(entry.fileName()))
            continue;
        if (!cut.contains(entry.fileName())) {
            if (!QFile::link(entry.absoluteFilePath(), target))
                return false;
            continue;
        }
        QFile source(entry.absoluteFilePath());
        QFile copy(target);
        if (!source.open(QIODevice::ReadOnly) || !copy.open(QIODevice::WriteOnly) ||
            copy.write(source.read(source.size() / 2)) != source.size() / 2)
            return false;
    }
    return true;
}

// A plug-in folder none of whose correction libraries can be used: the
// engine library cut short, the other three missing.
inline bool makeFolderWithoutCorrectionLibraries(const QString &folder)
{
    return makePluginFolder(
        folder,
        {QStringLiteral("libVEKNoise18.so"), QStringLiteral("libFace.so"), QStringLiteral("libredeye.so")},
        {QStringLiteral("libLumettaPro64.so")});
}

// The application's plug-in folder pointed elsewhere while this lives.
struct PluginFolderSwitch {
    const QString before = Environment::pluginPath();
    explicit PluginFolderSwitch(const QString &folder) { Environment::setPluginPath(folder); }
    ~PluginFolderSwitch() { Environment::setPluginPath(before); }
};

// Unloads every photo and lets the work run out before the window goes.
template <class Window> void closeWindow(std::unique_ptr<Window> &window)
{
    window->unloadAllImages();
    settleWork();
    window.reset();
}

// main() for a test object T run in its own home.
#define LUMETTA_MAINWINDOW_TEST_MAIN(T)                                                                      \
    int main(int argc, char **argv)                                                                          \
    {                                                                                                        \
        QTemporaryDir home;                                                                                  \
        isolateHome(home.path());                                                                            \
        QApplication app(argc, argv);                                                                        \
        T test;                                                                                              \
        const int result = QTest::qExec(&test, argc, argv);                                                  \
        /* As the application's quit does: an apply the last test left running ends before the */            \
        /* application's painting globals go, or it paints a mask into torn-down state. */                   \
        VEKPlatformEndJobs(30000);                                                                           \
        return result;                                                                                       \
    }
