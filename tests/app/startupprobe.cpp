// Start-up as main runs it, for the start-up tests to run as a process: the
// window, once shown, reports itself and closes at once. At the end the probe
// names the log file start-up wrote, so a test can read its lines.
//
// The program lives beside a plug-in folder, as an installed copy does; a test
// may copy it elsewhere with a plug-in folder of its own making.

#include "app/startup.h"
#include "base/environment.h"
#include "tasks/openfilemanager.h"
#include "ui/mainwindow/vekmainwindow.h"

#include <QTimer>

#include <cstdio>

int main(int argc, char **argv)
{
    StartupHooks hooks;
    hooks.windowShown = [](VEKMainWindow *window) {
        std::printf("SHOWN %d\n", int(window->openFileManager()->files().size()));
        std::fflush(stdout);
        QTimer::singleShot(0, window, [window] { window->close(); });
    };
    const int code = runLumetta(argc, argv, hooks);
    std::printf("LOG %s\n", qPrintable(Environment::logFilePath()));
    return code;
}
