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
// With LUMETTA_PROBE_LEAVE_JOB naming a photo, the shown window's hook opens it
// in a full-resolution platform on the interface thread (its analysis runs on
// a thread of the platform's own) and asks for a render, as a window part
// does, then the window closes at once while the platform is still at work,
// left undestroyed as a part that let go of its photo leaves it. After
// start-up has ended the probe reports how many of the platforms' job threads
// still run ("JOBS AT EXIT n") and only then destroys that platform.
//
// With LUMETTA_PROBE_HOLD_PROMPT set, the window stays up until a second start
// has handed it photos: a dialog that opening them shows reports "PROMPT" and
// stays open (in a modal loop of its own) until a line arrives on standard
// input, and is then left unanswered; the window reports "OPENED n" with its
// photo count and closes.
//
// With LUMETTA_PROBE_ADD_PRESET naming a preset, the shown window gets a new
// user preset group "Kept" holding that preset, reports "ADDED" and stays up
// until the process is ended from outside.
//
// Otherwise the window reports each message left open over it ("MESSAGE" with
// its text) and closes at once.
//
// The program lives beside a plug-in folder, as an installed copy does; a test
// may copy it elsewhere with a plug-in folder of its own making.

#include "app/startup.h"
#include "base/environment.h"
#include "model/params/qvekparams.h"
#include "model/presets/preset.h"
#include "model/presets/presetgroup.h"
#include "platform/facade/ivekplatform.h"
#include "platform/facade/platformfactory.h"
#include "platform/facade/qvekplatform.h"
#include "tasks/modalseam.h"
#include "tasks/openfilemanager.h"
#include "ui/mainwindow/raweditorwindow.h"
#include "ui/mainwindow/vekmainwindow.h"
#include "ui/presets/presetmanager.h"

#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QFileInfo>
#include <QMessageBox>
#include <QSettings>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <unistd.h>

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

// The platform the window closes under, kept until start-up has ended.
std::unique_ptr<QVEKPlatform> leftAtWork;

void leaveAJobRunning(const QString &photo)
{
    leftAtWork.reset(PlatformFactory::create(0));
    const int opened = leftAtWork->openImage(photo, 1200, nullptr, nullptr, nullptr, {});
    QVEKParams params(4);
    const int asked = opened == 0 ? leftAtWork->processAsync(&params) : -1;
    std::printf("JOB %d %d, %d threads\n", opened, asked, VEKPlatformRunningJobThreads());
}

// Holds each dialog open until standard input has a line, then closes the
// window once the opening that showed the dialog has ended.
void holdPromptsUntilTold(VEKMainWindow *window)
{
    ModalSeam::setRunner([window](QDialog *dialog) {
        std::printf("PROMPT %s\n", dialog->metaObject()->className());
        std::fflush(stdout);
        QEventLoop loop;
        QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
        QObject::connect(&input, &QSocketNotifier::activated, &loop, &QEventLoop::quit);
        loop.exec();
        char line[64];
        if (::read(STDIN_FILENO, line, sizeof line) < 0)
            std::perror("read");
        QTimer::singleShot(0, window, [window] {
            std::printf("OPENED %d\n", int(window->openFileManager()->files().size()));
            std::fflush(stdout);
            window->close();
        });
        return int(QDialog::Rejected);
    });
}

void addAUserPreset(VEKMainWindow *window, const QString &name)
{
    auto *group = new PresetGroup(QStringLiteral("Kept"));
    window->presetManager()->appendGroup(group);
    QSharedPointer<Preset> preset(new Preset);
    preset->names.insert(QStringLiteral("user"), name);
    preset->uid = 4242;
    group->addPreset(preset);
    std::printf("ADDED\n");
}

// The messages start-up left open over the window, one "MESSAGE" line each.
void reportMessages(VEKMainWindow *window)
{
    for (QMessageBox *box : window->findChildren<QMessageBox *>())
        if (box->isVisible())
            std::printf("MESSAGE %s\n", qPrintable(box->text().simplified()));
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
        const QString job = qEnvironmentVariable("LUMETTA_PROBE_LEAVE_JOB");
        if (!job.isEmpty())
            leaveAJobRunning(job);
        std::fflush(stdout);
        const QString preset = qEnvironmentVariable("LUMETTA_PROBE_ADD_PRESET");
        if (!preset.isEmpty())
            addAUserPreset(window, preset);
        std::fflush(stdout);
        if (!preset.isEmpty())
            return; // stays up until killed
        if (qEnvironmentVariableIsSet("LUMETTA_PROBE_HOLD_PROMPT"))
            holdPromptsUntilTold(window);
        else
            QTimer::singleShot(0, window, [window] {
                reportMessages(window);
                window->close();
            });
    };
    const int code = runLumetta(argc, argv, hooks);
    std::printf("JOBS AT EXIT %d\n", VEKPlatformRunningJobThreads());
    std::fflush(stdout);
    leftAtWork.reset();
    std::printf("LOG %s\n", qPrintable(Environment::logFilePath()));
    return code;
}
