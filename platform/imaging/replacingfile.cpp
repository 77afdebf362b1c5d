#include "platform/imaging/replacingfile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// The process's file-creation mask, read without changing it (umask() would
// briefly change it for every thread).
mode_t currentUmask()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        while (!status.atEnd()) {
            const QByteArray line = status.readLine();
            if (line.startsWith("Umask:")) {
                bool ok = false;
                const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok)
                    return mode_t(mask);
            }
        }
    }
    return 022;
}

void syncFolder(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        fsync(fd);
        ::close(fd);
    }
}

// Our temporary files are named ".lumetta-save-XXXXXX.part", the six
// characters chosen by QTemporaryFile. The name is short and fixed, so that a
// target whose own name is as long as the file system allows still gets a
// temporary beside it, and the marker keeps the clean-up away from hidden
// files other programs or the user made (".vacation.backup.part").
const char kTemporaryPrefix[] = ".lumetta-save-";
const char kTemporarySuffix[] = ".part";

bool isOurTemporaryName(const QString &name)
{
    static const QRegularExpression pattern(
        QStringLiteral("^%1[A-Za-z0-9]{6}%2$")
            .arg(QRegularExpression::escape(QLatin1String(kTemporaryPrefix)),
                 QRegularExpression::escape(QLatin1String(kTemporarySuffix))));
    return pattern.match(name).hasMatch();
}

// errno's text, or a general one when the call left none.
QString systemReason(int code)
{
    return code != 0 ? QString::fromLocal8Bit(std::strerror(code))
                     : QStringLiteral("the system gave no reason");
}

} // namespace

int ReplacingFile::removeStaleTemporaries(const QString &folder, qint64 olderThanSeconds)
{
    const QDateTime cutoff = QDateTime::currentDateTimeUtc().addSecs(-olderThanSeconds);
    int removed = 0;
    const QFileInfoList entries = QDir(folder).entryInfoList({QStringLiteral(".*.part")},
                                                             QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QFileInfo &entry : entries) {
        if (isOurTemporaryName(entry.fileName()) && entry.lastModified().toUTC() < cutoff &&
            QFile::remove(entry.absoluteFilePath()))
            ++removed;
    }
    return removed;
}

QString ReplacingFile::whyNotReplaceable(const QString &target)
{
    const QByteArray path = QFile::encodeName(target);
    struct stat existing;
    if (::stat(path.constData(), &existing) != 0)
        return {};
    errno = 0;
    const bool writable = ::access(path.constData(), W_OK) == 0;
    const int code = errno;
    if (writable && (existing.st_mode & 0222) != 0)
        return {};
    return QStringLiteral("The file \"%1\" is write-protected (%2), so it was not replaced.")
        .arg(QDir::toNativeSeparators(QFileInfo(target).absoluteFilePath()),
             writable ? QStringLiteral("no one may write to it") : systemReason(code));
}

ReplacingFile::ReplacingFile(const QString &target) : m_target(QFileInfo(target).absoluteFilePath()) {}

ReplacingFile::~ReplacingFile() = default; // QTemporaryFile removes an uncommitted file

QString ReplacingFile::create(QString *error)
{
    const QFileInfo info(m_target);
    const QString refused = whyNotReplaceable(m_target);
    if (!refused.isEmpty()) {
        if (error)
            *error = refused;
        return {};
    }
    // A save that was killed left its temporary file behind; one this old
    // belongs to no save still running (a running save writes to it steadily).
    removeStaleTemporaries(info.absolutePath(), kStaleSeconds);
    m_temp.reset(new QTemporaryFile(info.absolutePath() + QLatin1Char('/') + QLatin1String(kTemporaryPrefix) +
                                    QStringLiteral("XXXXXX") + QLatin1String(kTemporarySuffix)));
    m_temp->setAutoRemove(true);
    errno = 0;
    if (!m_temp->open()) {
        const int code = errno;
        if (error) {
            const QString reason = m_temp->errorString();
            *error = QStringLiteral("The folder \"%1\" cannot be written to: %2")
                         .arg(QDir::toNativeSeparators(info.absolutePath()),
                              reason.isEmpty() ? systemReason(code) : reason);
        }
        m_temp.reset();
        return {};
    }
    m_temp->close();
    return m_temp->fileName();
}

bool ReplacingFile::commit(QString *error)
{
    if (!m_temp)
        return false;
    const QString refused = whyNotReplaceable(m_target);
    if (!refused.isEmpty()) {
        if (error)
            *error = refused;
        return false;
    }
    const QByteArray temp = QFile::encodeName(m_temp->fileName());
    const QByteArray target = QFile::encodeName(m_target);
    struct stat existing;
    const mode_t mode =
        ::stat(target.constData(), &existing) == 0 ? (existing.st_mode & 07777) : (0666 & ~currentUmask());
    ::chmod(temp.constData(), mode);
    if (::rename(temp.constData(), target.constData()) != 0) {
        if (error)
            *error = QStringLiteral("The file \"%1\" cannot be replaced: %2")
                         .arg(QDir::toNativeSeparators(m_target), systemReason(errno));
        return false;
    }
    m_temp->setAutoRemove(false);
    m_temp.reset();
    syncFolder(QFileInfo(m_target).absolutePath());
    return true;
}
