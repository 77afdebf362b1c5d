#include "base/refusedlibraries.h"

#include "base/libraryfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QtDebug>

#include <mutex>

namespace
{

std::mutex refusedMutex;
QSet<QString> refusedFiles;
QStringList refusedSentences;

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
    if (lumetta::library::isWholeSharedLibrary(found, &reason))
        return true;
    const QString sentence =
        QCoreApplication::translate("RefusedLibraries",
                                    "The plug-in library “%1” is damaged and was not loaded: %2. Installing "
                                    "Lumetta again mends it.")
            .arg(QDir::toNativeSeparators(foundFile), QString::fromStdString(reason));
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
