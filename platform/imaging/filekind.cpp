/*
 * Asks the file system what kind of object a path names, without opening it, and turns everything
 * but a regular file into a sentence for the user.
 */
#include "platform/imaging/filekind.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>

QString FileKind::refusal(const QString &path)
{
    struct stat info;
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) {
        // ENOTDIR means that a parent in the path is not a folder. A symbolic link whose target is
        // gone gives ENOENT, so it is also reported as not existing.
        if (errno == ENOENT || errno == ENOTDIR)
            return QStringLiteral("The file does not exist.");
        return QStringLiteral("The file cannot be opened: %1.")
            .arg(QString::fromLocal8Bit(std::strerror(errno)));
    }
    if (S_ISREG(info.st_mode))
        return {};
    if (S_ISDIR(info.st_mode))
        return QStringLiteral("This is a folder, not a photo file.");
    if (S_ISFIFO(info.st_mode))
        return QStringLiteral("This is a named pipe, not a photo file: it was not read.");
    if (S_ISSOCK(info.st_mode))
        return QStringLiteral("This is a socket, not a photo file: it was not read.");
    if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode))
        return QStringLiteral("This is a device, not a photo file: it was not read.");
    return QStringLiteral("This is not a regular file, so not a photo file: it was not read.");
}
