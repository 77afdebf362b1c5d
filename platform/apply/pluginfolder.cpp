/*
 * Turns the state of the plug-in libraries on disk into translated sentences for the user. The
 * public functions differ in the list of libraries they pass to sentencesFor, which checks the
 * folder once and then asks sentenceFor about each library in list order. An empty string from
 * sentenceFor means there is nothing to tell and adds no line. Nothing here is kept between calls.
 */
#include "platform/apply/pluginfolder.h"

#include "base/refusedlibraries.h"
#include "platform/apply/enginelibraries.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace
{

// The task is held as untranslated source text, so the constants below can be built before a
// translator is installed; tr() looks it up when a sentence is made.
struct FolderLibrary {
    const char *baseName;
    const char *task; // what it does, as the photographer knows it
};

const FolderLibrary kRawEngine = {"zendlesdk", QT_TRANSLATE_NOOP("PluginFolder", "RAW development")};
const FolderLibrary kFaceKit = {"facekit", QT_TRANSLATE_NOOP("PluginFolder", "face retouching")};

QString tr(const char *text)
{
    return QCoreApplication::translate("PluginFolder", text);
}

const char *taskOf(EngineLibraries::Library library)
{
    switch (library) {
    case EngineLibraries::Engine:
        return QT_TRANSLATE_NOOP("PluginFolder", "automatic correction");
    case EngineLibraries::Noise:
        return QT_TRANSLATE_NOOP("PluginFolder", "noise reduction");
    case EngineLibraries::FaceDetection:
        return QT_TRANSLATE_NOOP("PluginFolder", "face detection");
    case EngineLibraries::RedEye:
        return QT_TRANSLATE_NOOP("PluginFolder", "red-eye removal");
    // The bound of the enum, not a library. Naming it instead of adding a default lets the
    // compiler warn when a new library has no text.
    case EngineLibraries::LibraryCount:
        break;
    }
    return "";
}

// The correction libraries in the order a platform loads them.
QList<FolderLibrary> correctionLibraries()
{
    QList<FolderLibrary> libraries;
    for (int i = 0; i < EngineLibraries::LibraryCount; ++i) {
        const auto library = EngineLibraries::Library(i);
        libraries.append(FolderLibrary{EngineLibraries::baseName(library), taskOf(library)});
    }
    return libraries;
}

QString sentenceFor(const QDir &folder, const FolderLibrary &library)
{
    const RefusedLibraries::Problem problem =
        RefusedLibraries::problemOf(folder.absoluteFilePath(QLatin1String(library.baseName)));
    const QString file = QFileInfo(problem.file).fileName();
    const QString task = tr(library.task);
    switch (problem.kind) {
    case RefusedLibraries::Problem::Missing:
        // Passing both values to one arg() call fills them in a single pass, so a percent sign in
        // the file name is not taken for a placeholder.
        return tr("“%1” (%2) is missing.").arg(file, task);
    // The test below matches the start of the reason's English wording; if that wording changes,
    // the reason is shown as it was given.
    case RefusedLibraries::Problem::Damaged:
        // Where the file ends short is for the log; the photographer reads that it does.
        return tr("“%1” (%2) is damaged: %3.")
            .arg(file, task,
                 problem.reason.startsWith(QLatin1String("it is cut short")) ? tr("it is cut short")
                                                                             : problem.reason);
    case RefusedLibraries::Problem::NotLoaded:
        return tr("“%1” (%2) could not be loaded: %3.").arg(file, task, problem.reason);
    case RefusedLibraries::Problem::None:
        break;
    }
    return {};
}

QStringList sentencesFor(const QString &folderPath, const QList<FolderLibrary> &libraries)
{
    if (folderPath.isEmpty())
        return {};
    const QDir folder(folderPath);
    // A missing folder gives this one sentence instead of one for each library.
    if (!folder.exists())
        return {tr("The plug-in folder “%1” is missing.").arg(QDir::toNativeSeparators(folderPath))};
    QStringList sentences;
    for (const FolderLibrary &library : libraries) {
        const QString sentence = sentenceFor(folder, library);
        if (!sentence.isEmpty())
            sentences.append(sentence);
    }
    return sentences;
}

} // namespace

QStringList PluginFolder::problems(const QString &folder)
{
    return sentencesFor(folder, correctionLibraries() << kRawEngine << kFaceKit);
}

QStringList PluginFolder::correctionProblems(const QString &folder)
{
    return sentencesFor(folder, correctionLibraries());
}

QStringList PluginFolder::rawEngineProblems(const QString &folder)
{
    return sentencesFor(folder, {kRawEngine});
}
