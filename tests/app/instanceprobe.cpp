// A small stand-in for start-up, run as a real process by the single-instance
// tests: the primary writes every hand-off it receives to a file and ends when its
// standard input closes; a second start hands its paths over and lingers as the
// real start-up does, then ends with code 0.
//
// usage: instanceprobe <identity> <received-file> [--linger ms] [paths...]
// With LUMETTA_PROBE_EXCLUSIVE=1 in the environment it starts as an application
// that allows no secondary: a second start announces itself and ends at once.

#include "app/instancemessage.h"
#include "app/vekapplication.h"

#include <QFile>
#include <QSocketNotifier>
#include <QTextStream>
#include <QTimer>

#include <memory>

#include <unistd.h>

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
    if (args.size() >= 2 && args.first() == QLatin1String("--linger")) {
        args.removeFirst();
        linger = args.takeFirst().toInt();
    }
    QTextStream out(stdout);

    if (app.isSecondary()) {
        const bool sent = app.sendMessage(InstanceMessage::encodePaths(args), 100);
        out << "SECONDARY " << app.instanceId() << (sent ? " sent" : " not-sent") << Qt::endl;
        QTimer::singleShot(linger, Qt::PreciseTimer, &app, [] { QCoreApplication::exit(0); });
        return app.exec();
    }

    out << "PRIMARY" << Qt::endl;
    QObject::connect(&app, &SingleApplication::instanceStarted, &app, [&] { out << "STARTED" << Qt::endl; });
    QObject::connect(&app, &SingleApplication::receivedMessage, &app,
                     [&](quint32, const QByteArray &message) {
                         QStringList paths;
                         if (!InstanceMessage::decodePaths(message, &paths)) {
                             out << "DROPPED" << Qt::endl;
                             return;
                         }
                         QFile file(receivedPath);
                         if (!file.open(QIODevice::Append | QIODevice::Text))
                             return;
                         QTextStream log(&file);
                         log.setCodec("UTF-8");
                         log << "MESSAGE " << paths.size() << '\n';
                         for (const QString &path : paths)
                             log << path << '\n';
                         log.flush();
                         file.close();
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
