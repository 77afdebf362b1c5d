// How long, and how much memory, refusing a small file that declares a huge
// image takes: each file of the fuzzing regressions (TIFF, BMP, GIF, JPEG of
// under 1 KB declaring 200 megapixels or more) is decoded in a child process
// of its own, whose peak memory the kernel reports. Target: refused in under
// 100 ms and under 50 MB each (the peak includes the program and Qt, about
// 20 MB, so what the decoder adds is smaller still).
//   bench_hostilefiles [folder]
#include "platform/imaging/imagedecoder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

#include <cstdio>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char **argv)
{
    const QString folder =
        argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(LUMETTA_REGRESSION_DIR);
    const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files, QDir::Name);
    if (files.isEmpty()) {
        std::fprintf(stderr, "no files in %s\n", qPrintable(folder));
        return 2;
    }
    bool allWithin = true;
    std::printf("%-36s %8s %10s %10s  %s\n", "file", "bytes", "ms", "peak MB", "result");
    for (const QFileInfo &file : files) {
        int pipeFds[2];
        if (pipe(pipeFds) != 0)
            return 2;
        const pid_t child = fork();
        if (child == 0) {
            close(pipeFds[0]);
            QElapsedTimer timer;
            timer.start();
            DecodedImage decoded;
            QString error;
            const bool opened = ImageDecoder::decode(file.absoluteFilePath(), decoded, &error);
            const double ms = double(timer.nsecsElapsed()) / 1e6;
            char line[512];
            const int n = std::snprintf(line, sizeof line, "%.2f %s", ms,
                                        opened ? "OPENED" : qPrintable(error.left(60)));
            if (write(pipeFds[1], line, size_t(n)) < 0)
                _exit(3);
            _exit(0);
        }
        close(pipeFds[1]);
        char line[512] = {0};
        const ssize_t got = read(pipeFds[0], line, sizeof line - 1);
        close(pipeFds[0]);
        int status = 0;
        rusage usage{};
        wait4(child, &status, 0, &usage);
        double ms = -1;
        char result[512] = "crashed";
        if (got > 0)
            std::sscanf(line, "%lf %511[^\n]", &ms, result);
        const double peakMb = double(usage.ru_maxrss) / 1024.0;
        const bool within = got > 0 && ms < 100 && peakMb < 50 && std::string(result) != "OPENED";
        allWithin = allWithin && within;
        std::printf("%-36s %8lld %10.2f %10.1f  %s%s\n", qPrintable(file.fileName()), file.size(), ms, peakMb,
                    result, within ? "" : "  <-- over target");
    }
    return allWithin ? 0 : 1;
}
