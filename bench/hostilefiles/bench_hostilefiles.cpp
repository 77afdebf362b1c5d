// How long, and how much memory, answering a hostile file takes: each file is
// opened through the photo loader, with the RAW engine for camera names, in a
// child process of its own, whose peak memory the kernel reports. The files:
// the photo fuzzing regressions (small files declaring 200 megapixels or
// more), the hostile files of tests/data/hostile (a RAW that aborts LibRaw's
// identification, here also named .CR2 and .NEF; a PNG claiming
// 2,147,483,647 x 1 pixels; a photo with a damaged colour profile; a TIFF
// with Orientation 9),
// and, made here, a named pipe called x.jpg and a JPEG whose name is not
// valid UTF-8.
// Targets: every file answered (opened, or refused with a reason) in under
// 2 s and 300 MB, and none kills the process. The peak includes the program,
// Qt and the RAW engine library (about 30 MB).
//   bench_hostilefiles [folder...]
#include "base/filenamecodec.h"
#include "platform/facade/ivekplatform.h"
#include "platform/photoio/photoloader.h"
#include "platform/photoio/vekrawengine.h"
#include "tests/platform/fixturewriter.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLibrary>
#include <QTemporaryDir>

#include <cstdio>
#include <string>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

constexpr double kMaxMs = 2000;
constexpr double kMaxMb = 300;

// Opens `path` in this (child) process and writes "<ms> <answer>" to `fd`.
void answer(const QString &path, int fd)
{
    QLibrary *raw = VEKPlatformLoadRawLibrary(LUMETTA_PLUGIN_DIR "/zendlesdk", L"", L"", nullptr);
    VEKRawEngine engine(raw);
    QElapsedTimer timer;
    timer.start();
    PhotoLoader::Request request;
    request.path = path;
    request.rawEngine = raw ? &engine : nullptr;
    PhotoLoader::Result result;
    const bool opened = PhotoLoader::load(request, result);
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    const QString said = opened
                             ? QStringLiteral("opened %1 x %2").arg(result.fullWidth).arg(result.fullHeight)
                             : QStringLiteral("refused: ") + result.error;
    char line[512];
    const int n = std::snprintf(line, sizeof line, "%.2f %s", ms, said.left(90).toUtf8().constData());
    if (write(fd, line, size_t(n)) < 0)
        _exit(3);
}

struct Outcome {
    bool answered = false;
    double ms = -1;
    double peakMb = 0;
    std::string said;
};

Outcome measure(const QString &path)
{
    Outcome outcome;
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return outcome;
    const pid_t child = fork();
    if (child == 0) {
        close(pipeFds[0]);
        answer(path, pipeFds[1]);
        _exit(0);
    }
    close(pipeFds[1]);
    char line[512] = {0};
    const ssize_t got = read(pipeFds[0], line, sizeof line - 1);
    close(pipeFds[0]);
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    outcome.peakMb = double(usage.ru_maxrss) / 1024.0;
    if (got > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        char said[512] = {0};
        std::sscanf(line, "%lf %511[^\n]", &outcome.ms, said);
        outcome.said = said;
        outcome.answered = true;
    } else {
        outcome.said = WIFSIGNALED(status) ? std::string("KILLED by ") + strsignal(WTERMSIG(status))
                                           : std::string("ended without an answer");
    }
    return outcome;
}

} // namespace

int main(int argc, char **argv)
{
    FileNameCodec::install();
    QStringList folders;
    for (int i = 1; i < argc; ++i)
        folders << QString::fromLocal8Bit(argv[i]);
    if (folders.isEmpty())
        folders << QStringLiteral(LUMETTA_REGRESSION_DIR) << QStringLiteral(LUMETTA_HOSTILE_DIR);
    QStringList files, names;
    for (const QString &folder : folders)
        for (const QFileInfo &file : QDir(folder).entryInfoList(QDir::Files, QDir::Name))
            if (file.suffix() != QLatin1String("md") && !names.contains(file.fileName())) {
                names << file.fileName(); // a file in both folders is timed once
                files << file.absoluteFilePath();
            }

    // Made here: what cannot be committed, and the RAW under camera names.
    QTemporaryDir made;
    const QString fifo = made.filePath(QStringLiteral("x.jpg"));
    if (mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0)
        files << fifo;
    const QByteArray latin1 = QFile::encodeName(made.path()) + "/caf\xe9-\xff.jpg";
    const QString plain = made.filePath(QStringLiteral("plain.jpg"));
    if (FixtureWriter::writeJpeg(plain, 64, 48, FixtureWriter::gradient(64, 48)) &&
        ::rename(QFile::encodeName(plain).constData(), latin1.constData()) == 0)
        files << QFile::decodeName(latin1);
    const QString raw = QStringLiteral(LUMETTA_HOSTILE_DIR "/raw-hasselblad-strcat.dng");
    for (const char *name : {"card.CR2", "card.NEF"})
        if (QFile::copy(raw, made.filePath(QLatin1String(name))))
            files << made.filePath(QLatin1String(name));

    bool allWithin = true;
    std::printf("targets: answered in under %.0f ms and %.0f MB, the process never killed\n", kMaxMs, kMaxMb);
    std::printf("%-32s %9s %9s %8s  %s\n", "file", "bytes", "ms", "peak MB", "answer");
    for (const QString &path : files) {
        const Outcome o = measure(path);
        const bool within = o.answered && o.ms < kMaxMs && o.peakMb < kMaxMb;
        allWithin = allWithin && within;
        struct stat info {
        };
        ::stat(QFile::encodeName(path).constData(), &info);
        std::printf("%-32s %9lld %9.2f %8.1f  %s%s\n", QFileInfo(path).fileName().toUtf8().constData(),
                    S_ISREG(info.st_mode) ? (long long)info.st_size : -1LL, o.ms, o.peakMb, o.said.c_str(),
                    within ? "" : "  <-- over target");
    }
    std::printf("%s\n", allWithin ? "every file answered within the targets" : "SOME FILE MISSED A TARGET");
    return allWithin ? 0 : 1;
}
