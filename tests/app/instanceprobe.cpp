// A small stand-in for start-up, run as a real process by the single-instance
// tests: the primary writes every hand-off it receives to a file and ends when its
// standard input closes; a second start hands its paths over, waiting up to
// --within ms (10 s unless given) for the primary to take them, lingers and ends
// with code 0. A second start whose paths were not taken goes on as the
// primary and writes its own paths to the file first ("OWN n").
//
// usage: instanceprobe <identity> <received-file> [--linger ms] [--within ms] [paths...]
// With LUMETTA_PROBE_EXCLUSIVE=1 in the environment it starts as an application
// that allows no secondary: a second start announces itself and ends at once.
// With LUMETTA_PROBE_ON_MESSAGE=die the primary is killed as a message reaches
// it, before it can answer; with hang=<ms> it stops for that long first (a
// primary that hangs), then goes on.

#include "app/instancemessage.h"
#include "app/vekapplication.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSocketNotifier>
#include <QTextStream>
#include <QThread>
#include <QTimer>

#include <memory>

#include <csignal>
#include <unistd.h>

namespace
{

void logPaths(const QString &receivedPath, const char *header, const QStringList &paths)
{
    QFile file(receivedPath);
    if (!file.open(QIODevice::Append | QIODevice::Text))
        return;
    QTextStream log(&file);
    log.setCodec("UTF-8");
    log << header << ' ' << paths.size() << '\n';
    for (const QString &path : paths)
        log << path << '\n';
}

// What the primary does as a message reaches it, before it answers.
void actOnMessage()
{
    const QString act = qEnvironmentVariable("LUMETTA_PROBE_ON_MESSAGE");
    if (act == QLatin1String("die"))
        ::kill(::getpid(), SIGKILL);
    if (act.startsWith(QLatin1String("hang=")))
        QThread::msleep(act.mid(5).toULong());
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3)
        return 2;
    // Separate identities keep concurrent test runs apart.
    QCoreApplication::setOrganizationName(QString::fromLocal8Bit(argv[1]));
    std::unique_ptr<SingleApplication> application;
    if (qEnvironmentVariableIntValue("LUMETTA_PROBE_EXCLUSIVE") == 1)
        application = std::make_unique<SingleApplication>(argc, argv, false, SingleApplication::User, 1000);
    else
        application = std::make_unique<VEKApplication>(argc, argv);
    SingleApplication &app = *application;

    QStringList args = app.arguments().mid(2);
    const QString receivedPath = args.takeFirst();
    int linger = 10000;
    int within = 10000;
    while (args.size() >= 2 &&
           (args.first() == QLatin1String("--linger") || args.first() == QLatin1String("--within"))) {
        const QString option = args.takeFirst();
        (option == QLatin1String("--linger") ? linger : within) = args.takeFirst().toInt();
    }
    QTextStream out(stdout);

    if (app.isSecondary()) {
        const quint32 id = app.instanceId();
        QElapsedTimer clock;
        clock.start();
        const bool taken = app.handOver(InstanceMessage::encodePaths(args), within);
        out << "SECONDARY " << id << (taken ? " taken" : " took over") << " after " << clock.elapsed()
            << " ms" << Qt::endl;
        if (taken) {
            QTimer::singleShot(linger, Qt::PreciseTimer, &app, [] { QCoreApplication::exit(0); });
            return app.exec();
        }
        logPaths(receivedPath, "OWN", args);
    }

    out << "PRIMARY" << Qt::endl;
    QObject::connect(&app, &SingleApplication::instanceStarted, &app, [&] { out << "STARTED" << Qt::endl; });
    QObject::connect(&app, &SingleApplication::receivedMessage, &app,
                     [&](quint32, const QByteArray &message) {
                         actOnMessage();
                         QStringList paths;
                         if (!InstanceMessage::decodePaths(message, &paths)) {
                             out << "DROPPED" << Qt::endl;
                             return;
                         }
                         logPaths(receivedPath, "MESSAGE", paths);
                         out << "RECEIVED " << paths.size() << Qt::endl;
                     });
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&input] {
        char buffer[256];
        if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0) {
            input.setEnabled(false);
            QCoreApplication::exit(0);
        }
    });
    return app.exec();
}
