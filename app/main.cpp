#include <QApplication>
#include <QLabel>
#include <QTextStream>

// Until the main window lands, start-up shows what there is and says so.
int main(int argc, char *argv[])
{
    QApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Lumetta"));
    QApplication::setApplicationName(QStringLiteral("Lumetta"));
    QTextStream(stderr) << "Lumetta: the main window is not built yet; showing a placeholder.\n";
    QLabel label(QStringLiteral("Lumetta is being built: the main window is not available yet."));
    label.setMinimumSize(480, 120);
    label.setAlignment(Qt::AlignCenter);
    label.show();
    return app.exec();
}
