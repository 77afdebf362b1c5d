#include "faceengine/kit/fkkit.h"

#include <mutex>

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QString>
#include <QtDebug>

#include "base/environment.h"
#include "base/refusedlibraries.h"

namespace
{

// Guards every member below.
std::mutex kitMutex;
bool kitInstalled = false;
FKKit installedKit;
bool libraryTried = false; // since the folder last changed
FKKit libraryKit;
QString kitFolder;

QString folderToTry()
{
    if (!kitFolder.isEmpty())
        return kitFolder;
    if (!Environment::pluginPath().isEmpty())
        return Environment::pluginPath();
    const QByteArray fromEnvironment = qgetenv("LUMETTA_PLUGIN_DIR");
    if (!fromEnvironment.isEmpty())
        return QString::fromLocal8Bit(fromEnvironment);
    const QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    return QFileInfo(exe).absolutePath() + QStringLiteral("/LXPlugin");
}

FKKit loadLibrary()
{
    FKKit kit;
    // Kept loaded for the life of the process: engines hold its tables.
    const QString path = QDir(folderToTry()).filePath(QStringLiteral("facekit"));
    QString file;
    if (!RefusedLibraries::mayLoad(path, &file))
        return kit; // damaged: never handed to the loader
    QLibrary library(file.isEmpty() ? path : file);
    if (!library.load()) {
        qWarning("face kit not loaded (%s): faces cannot be found", qPrintable(library.errorString()));
        return kit;
    }
    kit.detectorCreate = reinterpret_cast<FKDetectorCreateFn>(library.resolve("FKDetectorCreate"));
    kit.landmarksEntry = reinterpret_cast<FKLandmarksEntryFn>(library.resolve("FKLandmarksEntry"));
    kit.classifierEntry = reinterpret_cast<FKClassifierEntryFn>(library.resolve("FKClassifierEntry"));
    kit.prepare = reinterpret_cast<FKPrepareFn>(library.resolve("FKPrepare"));
    return kit;
}

} // namespace

FKKit FK_Kit()
{
    std::lock_guard<std::mutex> lock(kitMutex);
    if (kitInstalled)
        return installedKit;
    if (!libraryTried) {
        libraryTried = true;
        libraryKit = loadLibrary();
    }
    return libraryKit;
}

void FK_Prepare()
{
    const FKKit kit = FK_Kit();
    if (kit.prepare)
        kit.prepare();
}

void FK_InstallKit(const FKKit *kit)
{
    std::lock_guard<std::mutex> lock(kitMutex);
    kitInstalled = kit != nullptr;
    installedKit = kit ? *kit : FKKit{};
}

void FK_SetKitFolder(const char *folder)
{
    std::lock_guard<std::mutex> lock(kitMutex);
    const QString changed = QString::fromUtf8(folder ? folder : "");
    // A kit once loaded stays (engines hold its tables); a folder that lacked
    // it does not stop the next folder from being tried.
    if (changed != kitFolder && !libraryKit.detectorCreate)
        libraryTried = false;
    kitFolder = changed;
}
