/*
 * Checks a plug-in library's file before it is loaded and keeps what went wrong for later display.
 * mayLoad and problemOf both resolve the path with libraryFileFor and test the file with
 * isIntactLibrary, but only mayLoad records a damaged file. Loader failures come in through
 * noteNotLoaded and are seen again only by problemOf. One mutex guards all the records, which are
 * never removed while the process runs.
 */
#include "base/refusedlibraries.h"

#include "base/libraryfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QtDebug>

#include <mutex>

namespace
{

std::mutex refusedMutex;
QSet<QString> refusedFiles;
QStringList refusedSentences;
// Looked up by exact spelling, so noteNotLoaded needs the name mayLoad gave in file: "p/libx.so",
// not "p/x".
QHash<QString, QString> notLoaded; // file -> the loader's reason

} // namespace

bool RefusedLibraries::mayLoad(const QString &path, QString *file)
{
    const std::string found = lumetta::library::libraryFileFor(QFile::encodeName(path).toStdString());
    const QString foundFile = QFile::decodeName(QByteArray::fromStdString(found));
    if (file)
        *file = foundFile;
    if (found.empty())
        return true;
    std::string reason;
    if (lumetta::library::isIntactLibrary(found, &reason))
        return true;
    // One arg() call fills both places in a single pass, so a "%2" within a file name stays as it
    // is.
    const QString sentence =
        QCoreApplication::translate("RefusedLibraries",
                                    "The plug-in library “%1” is damaged and was not loaded: %2. Installing "
                                    "Lumetta again mends it.")
            .arg(QDir::toNativeSeparators(foundFile), QString::fromStdString(reason));
    // Locked only now, so that reading and hashing a file does not hold up other threads.
    std::lock_guard<std::mutex> lock(refusedMutex);
    if (!refusedFiles.contains(foundFile)) {
        refusedFiles.insert(foundFile);
        refusedSentences.append(sentence);
        qWarning().noquote() << sentence;
    }
    return false;
}

QStringList RefusedLibraries::sentences()
{
    std::lock_guard<std::mutex> lock(refusedMutex);
    return refusedSentences;
}

void RefusedLibraries::noteNotLoaded(const QString &file, const QString &reason)
{
    std::lock_guard<std::mutex> lock(refusedMutex);
    if (!notLoaded.contains(file))
        notLoaded.insert(file, reason);
}

RefusedLibraries::Problem RefusedLibraries::problemOf(const QString &path)
{
    Problem problem;
    const std::string found = lumetta::library::libraryFileFor(QFile::encodeName(path).toStdString());
    if (found.empty()) {
        // Named as the build names its libraries.
        const QFileInfo expected(path);
        problem.kind = Problem::Missing;
        problem.file = expected.dir().filePath(QStringLiteral("lib%1.so").arg(expected.fileName()));
        return problem;
    }
    problem.file = QFile::decodeName(QByteArray::fromStdString(found));
    std::string reason;
    if (!lumetta::library::isIntactLibrary(found, &reason)) {
        problem.kind = Problem::Damaged;
        problem.reason = QString::fromStdString(reason);
        return problem;
    }
    // Asked last: a file damaged since the loader refused it is reported as Damaged.
    std::lock_guard<std::mutex> lock(refusedMutex);
    if (notLoaded.contains(problem.file)) {
        problem.kind = Problem::NotLoaded;
        problem.reason = notLoaded.value(problem.file);
    }
    return problem;
}
