// Times what start-up reads of presets: the built-in preset files and a user
// preset folder of 50 files, each one group of 20 presets with icons.
// Usage: bench_presetfolder [runs]   (target: under 200 ms for the whole read)

#include "model/presets/presetgroup.h"
#include "resources/presetresources.h"
#include "ui/presets/presetfilecontents.h"
#include "ui/presets/presetfolder.h"
#include "ui/presets/presetmanager.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <ctime>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace
{

void makeUserFolder(const QString &folder)
{
    QFile icon(":/Style/preset_icons/527-car.svg");
    icon.open(QIODevice::ReadOnly);
    const QByteArray svg = icon.readAll();
    QList<PresetGroup *> groups;
    int uid = 1000;
    for (int g = 0; g < 50; ++g) {
        auto *group = new PresetGroup(QStringLiteral("User group %1").arg(g));
        for (int p = 0; p < 20; ++p) {
            QSharedPointer<Preset> preset(new Preset);
            preset->names.insert(QStringLiteral("user"), QStringLiteral("Preset %1").arg(p));
            preset->descriptions.insert(QStringLiteral("user"), QStringLiteral("A preset of the benchmark."));
            preset->uid = uid++;
            preset->layerParams(0)->redeye = p % 2;
            // Half draw an embedded icon, half carry their own drawing.
            preset->icons = {p % 2 ? PresetIcon{QStringLiteral("svg"), svg}
                                   : PresetIcon{QStringLiteral("builtIn"),
                                                QByteArray(":/Style/preset_icons/527-car.svg")}};
            group->addPreset(preset);
        }
        groups << group;
    }
    savePresetGroups(groups, folder);
    qDeleteAll(groups);
}

double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// Wall-clock milliseconds; cpu receives the main thread's processor time, which
// a busy machine does not inflate.
double startUpRead(const QString &folder, double *cpu)
{
    QElapsedTimer timer;
    timer.start();
    const double cpuStart = threadCpuMs();
    QList<PresetGroup *> groups;
    const QStringList builtIn = QDir(QStringLiteral(":/presets")).entryList(QDir::Files);
    for (const QString &file : builtIn) {
        PresetFileContents contents = readPresetFile(QStringLiteral(":/presets/") + file, true, true);
        groups += contents.groups();
    }
    PresetFolder user(folder);
    user.load();
    groups += user.groups();
    PresetManager manager;
    manager.setPresetGroups(groups);
    const double ms = timer.nsecsElapsed() / 1e6;
    *cpu = threadCpuMs() - cpuStart;
    if (manager.presetGroups().size() < 50 + builtIn.size())
        std::fprintf(stderr, "only %d groups read\n", int(manager.presetGroups().size()));
    return ms;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    registerPresetResources();
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    QTemporaryDir dir;
    makeUserFolder(dir.path());
    std::printf("user folder: %d files\n", int(QDir(dir.path()).entryList(QDir::Files).size()));
    std::vector<double> times, cpus;
    for (int i = 0; i < runs; ++i) {
        double cpu = 0;
        times.push_back(startUpRead(dir.path(), &cpu));
        cpus.push_back(cpu);
    }
    std::sort(times.begin(), times.end());
    std::sort(cpus.begin(), cpus.end());
    std::printf("start-up preset read: median %.1f ms wall (best %.1f, worst %.1f), median %.1f ms processor "
                "time, over %d runs (target < 200 ms)\n",
                times[times.size() / 2], times.front(), times.back(), cpus[cpus.size() / 2], runs);
    return times[times.size() / 2] < 200.0 ? 0 : 1;
}
