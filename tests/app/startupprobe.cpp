// Start-up as main runs it, for the start-up tests to run as a process: the
// window, once shown, reports itself and closes at once. At the end the probe
// names the log file start-up wrote, so a test can read its lines.
//
// With LUMETTA_PROBE_DEVELOP naming a RAW photo, the shown window first opens
// it as a photographer who always develops RAW photos does, and the probe
// reports the RAW editor windows that came up ("EDITOR" with the names of the
// photos each holds, and whether the main window waits for it), closes them
// and reports the main window again ("AFTER").
//
// The program lives beside a plug-in folder, as an installed copy does; a test
// may copy it elsewhere with a plug-in folder of its own making.

#include "app/startup.h"
#include "base/environment.h"
#include "tasks/openfilemanager.h"
#include "ui/mainwindow/raweditorwindow.h"
#include "ui/mainwindow/vekmainwindow.h"

#include <QApplication>
#include <QFileInfo>
#include <QSettings>
#include <QTimer>

#include <cstdio>

namespace
{

const char *inputState(const QWidget *window)
{
    return window->isEnabled() ? "takes input" : "waits";
}

void developThroughTheWindow(VEKMainWindow *window, const QString &raw)
{
    QSettings().setValue(QStringLiteral("AlwaysOpenRawEditor"), 0);
    window->openFiles({raw}, true);
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        auto *editor = qobject_cast<RawEditorWindow *>(widget);
        if (!editor || !editor->isVisible())
            continue;
        QStringList names;
        for (const QString &path : editor->openFileManager()->filePaths())
            names << QFileInfo(path).fileName();
        std::printf("EDITOR %s; the window %s\n", qPrintable(names.join(QLatin1Char(','))),
                    inputState(window));
        while (!editor->developChain().isFinished())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        editor->close();
    }
    QCoreApplication::processEvents();
    std::printf("AFTER the window %s\n", inputState(window));
}

} // namespace

int main(int argc, char **argv)
{
    StartupHooks hooks;
    hooks.windowShown = [](VEKMainWindow *window) {
        std::printf("SHOWN %d\n", int(window->openFileManager()->files().size()));
        const QString raw = qEnvironmentVariable("LUMETTA_PROBE_DEVELOP");
        if (!raw.isEmpty())
            developThroughTheWindow(window, raw);
        std::fflush(stdout);
        QTimer::singleShot(0, window, [window] { window->close(); });
    };
    const int code = runLumetta(argc, argv, hooks);
    std::printf("LOG %s\n", qPrintable(Environment::logFilePath()));
    return code;
}
