// Times a second start while the application runs: from the second process's
// start to its end, once it has handed its (empty) list of photos to the
// running instance. Both are start-up as main runs it, in a home of their own.
// Usage: bench_handoff [runs]   (target: 500 ms)

#include "app/startup.h"
#include "tests/app/probeenvironment.h"
#include "ui/mainwindow/vekmainwindow.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QSocketNotifier>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace
{

// The running instance: reports its window and ends once standard input closes.
int primary(char **argv)
{
    StartupHooks hooks;
    hooks.windowShown = [](VEKMainWindow *window) {
        std::printf("SHOWN\n");
        std::fflush(stdout);
        auto *input = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, window);
        QObject::connect(input, &QSocketNotifier::activated, window, [window, input] {
            char buffer[64];
            if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0) {
                input->setEnabled(false);
                window->close();
            }
        });
    };
    std::vector<char *> args = {argv[0]};
    int count = int(args.size());
    return runLumetta(count, args.data(), hooks);
}

// A second start as main runs it: it finds the running instance and hands off.
int second(char **argv)
{
    std::vector<char *> args = {argv[0]};
    int count = int(args.size());
    return runLumetta(count, args.data(), {});
}

} // namespace

int main(int argc, char **argv)
{
    if (argc >= 2 && std::strcmp(argv[1], "--primary") == 0)
        return primary(argv);
    if (argc >= 2 && std::strcmp(argv[1], "--second") == 0)
        return second(argv);
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    QTemporaryDir home;
    const QProcessEnvironment env =
        probeEnvironment(home.path(), {{QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen")}});
    QProcess running;
    running.setProcessEnvironment(env);
    running.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--primary")});
    QByteArray output;
    while (!output.contains("SHOWN") && running.waitForReadyRead(60000))
        output += running.readAllStandardOutput();
    if (!output.contains("SHOWN")) {
        std::printf("the running instance did not start\n");
        return 1;
    }
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        QProcess process;
        process.setProcessEnvironment(env);
        QElapsedTimer clock;
        clock.start();
        process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--second")});
        if (!process.waitForFinished(60000) || process.exitCode() != 0) {
            std::printf("run %d failed: %s\n", run, process.readAllStandardError().constData());
            return 1;
        }
        times.push_back(clock.nsecsElapsed() / 1e6);
    }
    running.closeWriteChannel();
    running.waitForFinished(60000);
    std::sort(times.begin(), times.end());
    std::printf("second start -> ended after its hand-off: median %7.1f ms  worst %7.1f ms  (%d runs, target "
                "500 ms)\n",
                times[times.size() / 2], times.back(), runs);
    return 0;
}
