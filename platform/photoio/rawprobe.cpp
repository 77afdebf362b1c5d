#include "platform/photoio/rawprobe.h"

#include "base/libraryfile.h"
#include "plugins/rawengine/zendleapi.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <mutex>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

extern char **environ;

namespace
{

// A file as it stands: a changed or replaced file is checked again.
struct Stamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    bool operator==(const Stamp &o) const
    {
        return device == o.device && inode == o.inode && size == o.size &&
               modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec;
    }
};

struct Remembered {
    Stamp stamp;
    RawProbe::Verdict verdict;
    QString reason;
};

std::mutex verdictsMutex;
QHash<QByteArray, Remembered> verdicts; // guarded by verdictsMutex; by file name as bytes
constexpr int kMaxRemembered = 256;

bool stampOf(const QByteArray &file, Stamp *stamp)
{
    struct stat info;
    if (::stat(file.constData(), &info) != 0)
        return false;
    stamp->device = info.st_dev;
    stamp->inode = info.st_ino;
    stamp->size = info.st_size;
    stamp->modified = info.st_mtim;
    return true;
}

RawProbe::Verdict damaged(QString *reason, const QString &why)
{
    if (reason)
        *reason = why;
    return RawProbe::Verdict::Damaged;
}

} // namespace

QString RawProbe::checkerBeside(const QString &library)
{
    return QFileInfo(library).absoluteDir().filePath(QStringLiteral(ZENDLE_PROBE_NAME));
}

RawProbe::Verdict RawProbe::run(const QString &checker, const QString &file, QString *reason)
{
    const QByteArray program = QFile::encodeName(checker);
    const QByteArray name = QFile::encodeName(file);
    // Spawned, not forked: the cost stays the same however much memory this
    // process holds. Its standard streams go nowhere: LibRaw's and the C
    // library's last words are told by the exit status.
    // A damaged checker would crash on every file and have each called damaged.
    std::string damage;
    if (!lumetta::library::matchesRecordedDigest(program.toStdString(), &damage)) {
        if (reason)
            *reason = QStringLiteral("the RAW engine's checker “%1” is damaged: %2")
                          .arg(checker, QString::fromStdString(damage));
        return Verdict::Unavailable;
    }
    // The checker starts with every signal at its default, whatever this
    // process ignores or blocks, so its time limit (SIGALRM) holds.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (int fd : {0, 1, 2})
        posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
    char *argv[] = {const_cast<char *>(program.constData()), const_cast<char *>(name.constData()), nullptr};
    pid_t child = 0;
    const int started = posix_spawn(&child, program.constData(), &actions, &attributes, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (started != 0) {
        if (reason)
            *reason = QStringLiteral("the RAW engine's checker “%1” cannot be started: %2")
                          .arg(checker, QString::fromLocal8Bit(std::strerror(started)));
        return Verdict::Unavailable;
    }
    int status = 0;
    pid_t ended = 0;
    do {
        ended = ::waitpid(child, &status, 0);
    } while (ended < 0 && errno == EINTR);
    if (ended != child)
        return damaged(reason, QStringLiteral("its check did not end"));
    if (WIFEXITED(status) && WEXITSTATUS(status) == ZendleProbeKnown)
        return Verdict::Known;
    if (WIFEXITED(status) && WEXITSTATUS(status) == ZendleProbeUnknown)
        return Verdict::Unknown;
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM)
        return damaged(reason, QStringLiteral("the RAW engine did not finish reading it within %1 seconds")
                                   .arg(ZENDLE_PROBE_SECONDS));
    if (WIFSIGNALED(status))
        return damaged(reason, QStringLiteral("the RAW engine failed while reading it (%1)")
                                   .arg(QString::fromLocal8Bit(strsignal(WTERMSIG(status)))));
    return damaged(
        reason,
        QStringLiteral("the RAW engine failed while reading it (exit code %1)").arg(WEXITSTATUS(status)));
}

RawProbe::Verdict RawProbe::check(const QString &checker, const QString &file, QString *reason)
{
    const QByteArray key = QFile::encodeName(file);
    Stamp stamp;
    const bool stamped = stampOf(key, &stamp);
    if (stamped) {
        std::lock_guard<std::mutex> lock(verdictsMutex);
        auto it = verdicts.constFind(key);
        if (it != verdicts.constEnd() && it->stamp == stamp) {
            if (reason)
                *reason = it->reason;
            return it->verdict;
        }
    }
    QString why;
    const Verdict verdict = run(checker, file, &why);
    if (reason)
        *reason = why;
    // A checker that could not start may be there next time; and a file that
    // changed while it was read is not known by the stamp taken before.
    Stamp after;
    if (verdict != Verdict::Unavailable && stamped && stampOf(key, &after) && after == stamp) {
        std::lock_guard<std::mutex> lock(verdictsMutex);
        if (verdicts.size() >= kMaxRemembered)
            verdicts.clear();
        verdicts.insert(key, Remembered{stamp, verdict, why});
    }
    return verdict;
}
