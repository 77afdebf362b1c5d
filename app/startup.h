#pragma once

#include <QByteArray>
#include <QStringList>
#include <QtGlobal>

#include <functional>

class MainWindow;
class VEKMainWindow;
struct LaunchOptions;

// The version of this release, one constant for the identity and the About text.
extern const char *const kLumettaVersion;

// What a caller of runLumetta may watch; main passes none, tests use them.
struct StartupHooks {
    // The primary's window, shown, just before the event loop runs.
    std::function<void(VEKMainWindow *window)> windowShown;
};

// The whole life of the process as main runs it: application object and
// environment, command line, hand-off to a running instance or the main
// window with its event loop, and the shutdown in its fixed order. A second
// start whose photos the running instance did not take (it died or hangs)
// goes on as the running instance with its own window. Returns the process
// exit code: 0 from a secondary, the loop's result, or the window's code when
// its start could not go on (it is then never shown).
int runLumetta(int &argc, char **argv, const StartupHooks &hooks = {});

// The options of an ordinary start with these photo paths and the settings'
// preload ratio. The caller hands the record to the main window, which owns it.
LaunchOptions *buildLaunchOptions(const QStringList &files);

// A second start's hand-off: the paths it carries reach MainWindow::openFiles
// (selecting the first new one); a message that does not decode opens nothing.
void openFilesFromMessage(MainWindow *window, quint32 instanceId, const QByteArray &message);
