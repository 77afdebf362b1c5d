// Times what start-up reads of presets: the built-in preset files and a user
// preset folder of 50 files, each one group of 20 presets with icons. Then,
// each in a process of its own for its peak memory, a user folder holding one
// very large group file: its read (with the preset manager filled) and a save
// of that group after one preset was edited, and the PRESETS panel and strip
// built of them. 33,804 presets make a 49 MB file (beyond the size the folder
// reads), 21,000 presets 30 MB (within it, beyond the count it takes), 5,000
// presets (as many as it takes) 7 MB.
// Usage: bench_presetfolder [runs]   (target: under 200 ms for the whole read)
//        bench_presetfolder --big <presets>   (one large file alone)

#include "model/presets/presetgroup.h"
#include "resources/presetresources.h"
#include "ui/presets/presetcarousel.h"
#include "ui/presets/presetfilecontents.h"
#include "ui/presets/presetfolder.h"
#include "ui/presets/presetmanager.h"
#include "ui/presets/presetwidget.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <ctime>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace
{

// Writes 50 groups of 20 presets, with uids running on from 1000 to 1999 across the groups so that
// none repeats. The preset resources must be registered first, because the icon is read from them.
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
            // Alternates 0 and 1, so neighbouring presets differ in a parameter as well as in name
            // and uid.
            preset->layerParams(0)->redeye = p % 2;
            // Half draw an embedded icon, half carry their own drawing.
            preset->icons = {p % 2 ? PresetIcon{QStringLiteral("svg"), svg}
                                   : PresetIcon{QStringLiteral("builtIn"),
                                                QByteArray(":/Style/preset_icons/527-car.svg")}};
            group->addPreset(preset);
        }
        groups << group;
    }
    // The groups were allocated here and are needed only until the files are written, so they are
    // deleted here too.
    savePresetGroups(groups, folder);
    qDeleteAll(groups);
}

// Processor milliseconds of the thread or the process (the clock given).
double cpuMs(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// Wall-clock milliseconds; cpu receives the main thread's processor time, which
// a busy machine does not inflate.
double startUpRead(const QString &folder, double *cpu)
{
    // Covers the built-in files, the user folder and the filling of the manager. Both clocks are
    // read before the check and before the locals are destroyed, so neither the check nor the
    // clean-up is counted.
    QElapsedTimer timer;
    timer.start();
    const double cpuStart = cpuMs(CLOCK_THREAD_CPUTIME_ID);
    QList<PresetGroup *> groups;
    const QStringList builtIn = QDir(QStringLiteral(":/presets")).entryList(QDir::Files);
    for (const QString &file : builtIn) {
        PresetFileContents contents = readPresetFile(QStringLiteral(":/presets/") + file, true, true);
        groups += contents.groups();
    }
    // The folder object is declared before the manager and so outlives it, which keeps it in place
    // for as long as the manager holds its groups.
    PresetFolder user(folder);
    user.load();
    groups += user.groups();
    PresetManager manager;
    manager.setPresetGroups(groups);
    const double ms = timer.nsecsElapsed() / 1e6;
    *cpu = cpuMs(CLOCK_THREAD_CPUTIME_ID) - cpuStart;
    // Expects at least the 50 user groups and one group from each built-in file. A shortfall means
    // less was read than intended and the time is not comparable, so it is reported on stderr.
    if (manager.presetGroups().size() < 50 + builtIn.size())
        std::fprintf(stderr, "only %d groups read\n", int(manager.presetGroups().size()));
    return ms;
}

// One profile of about 1.4 KB, as a hand-kept collection has them.
QByteArray bigProfile(int i)
{
    // The correction block is the same for every preset, so it is built on the first call and
    // reused. With tens of thousands of profiles to write, this keeps the preparation short.
    static const QByteArray correction = [] {
        QByteArray xml;
        const char *const fields[][2] = {{"tintOn", "true"},
                                         {"tintScale", "50"},
                                         {"TCCOn", "true"},
                                         {"TCC", "3"},
                                         {"exposureOn", "true"},
                                         {"ASSOn", "true"},
                                         {"aggressive", "2"},
                                         {"governor", "150"},
                                         {"contrastOn", "true"},
                                         {"strength", "40"},
                                         {"contrast", "60"},
                                         {"sharpenOn", "true"},
                                         {"shrp_scal_1", "0.5"},
                                         {"noiseRemovalOn", "true"},
                                         {"noiseStrength", "5"},
                                         {"noiseDetail", "3"},
                                         {"fbSmoothOn", "true"},
                                         {"fbSmooth", "30"},
                                         {"iBlackEnhance", "16"},
                                         {"bGroupTone", "true"},
                                         {"bGroupColor", "true"},
                                         {"bGroupDetails", "true"},
                                         {"bGroupFace", "true"},
                                         {"bGroupEyes", "false"},
                                         {"bGroupSkin", "true"},
                                         {"bGroupMakeup", "false"},
                                         {"bGroupLooks", "false"},
                                         {"bGroupPreprocess", "false"},
                                         {"bGroupGradfilter", "false"},
                                         {"bGroupQuickCorrect", "false"}};
        for (const auto &field : fields)
            xml += QByteArray("<") + field[0] + ">" + field[1] + "</" + field[0] + ">";
        return xml;
    }();
    // The index goes into the names, the description and the uid, so the presets of one file stay
    // distinct although their correction and icon are identical.
    const QByteArray n = QByteArray::number(i);
    return "<profile><names><name lang=\"de\">Voreinstellung " + n + "</name><name lang=\"en\">Preset " + n +
           "</name><name lang=\"es\">Ajuste " + n + "</name><name lang=\"fr\">Préréglage " + n +
           "</name></names><descriptions><description lang=\"en\">A preset made for the benchmark, number " +
           n + ", with a description of about the length people write.</description></descriptions><uid>" +
           QByteArray::number(1000 + i) +
           "</uid><current>false</current><redeye>1</redeye><readonly>false</readonly><LXVersion>3</"
           "LXVersion>"
           "<correction>" +
           correction + "</correction><icons><icon format=\"builtIn\">" +
           QByteArray(":/Style/preset_icons/527-car.svg").toBase64() + "</icon></icons></profile>";
}

// Linux gives ru_maxrss in kilobytes. It is the highest value the process has reached and never
// falls, so a later reading includes everything before it; that is why each large file gets its
// own process.
long peakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

// The large file alone: read with the manager filled, then one preset edited
// and its group saved.
int bigFile(int presets)
{
    QTemporaryDir dir;
    {
        // The file lives in a block of its own so that it is flushed and closed before its size is
        // taken and the folder reads it.
        QFile file(dir.filePath(QStringLiteral("Big.preset")));
        file.open(QIODevice::WriteOnly);
        file.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?><profiles><group><names><name lang=\"user\">Big"
                   "</name></names><readonly>false</readonly>");
        // Profiles are written one at a time, so the whole text is never held in memory here and
        // does not raise the peak recorded before the read.
        for (int i = 0; i < presets; ++i)
            file.write(bigProfile(i));
        file.write("</group></profiles>");
    }
    const double megabytes = QFileInfo(dir.filePath(QStringLiteral("Big.preset"))).size() / 1048576.0;
    const long before = peakMegabytes();
    QElapsedTimer timer;
    timer.start();
    // The process clock adds up the processor time of all threads, unlike the thread clock in
    // startUpRead. It can therefore exceed the wall time if work runs in parallel.
    double cpu = cpuMs(CLOCK_PROCESS_CPUTIME_ID);
    PresetFolder user(dir.path());
    user.load();
    PresetManager manager;
    manager.setPresetGroups(user.groups());
    const double readMs = timer.nsecsElapsed() / 1e6;
    const double readCpu = cpuMs(CLOCK_PROCESS_CPUTIME_ID) - cpu;
    const long readPeak = peakMegabytes();
    // Counts what arrived in the manager, which can be fewer than were written because the folder
    // limits what it takes. The first problem the folder noted is printed beside the count.
    int read = 0;
    for (const PresetGroup *group : manager.presetGroups())
        read += group->presets().size();
    std::printf(
        "  %5d presets, %5.1f MB: read %8.1f ms (%8.1f ms processor), %5d presets taken, peak %5ld MB "
        "(%ld MB before)%s\n",
        presets, megabytes, readMs, readCpu, read, readPeak, before,
        user.problems().isEmpty() ? "" : qPrintable(QStringLiteral("\n    ") + user.problems().first()));
    // With no presets taken there is nothing to show or save. This is an expected outcome for a
    // file beyond the folder's size limit, so it counts as success.
    if (read == 0)
        return 0;
    // What the window builds of them: the PRESETS panel and the strip.
    timer.restart();
    cpu = cpuMs(CLOCK_PROCESS_CPUTIME_ID);
    {
        // The block destroys the panel and the strip before the save is timed, while the manager
        // they were given still exists. The time is printed inside it, so taking them down is not
        // counted.
        PresetWidget panel;
        PresetCarousel strip;
        panel.setPresetManager(&manager);
        panel.setPresetGroups(manager.presetGroups());
        strip.setPresetGroups(manager.presetGroups());
        panel.show();
        strip.show();
        // Showing a widget only queues much of its layout and painting. Running the events here
        // brings that work into the measured time.
        QCoreApplication::processEvents();
        std::printf("  the panel and the strip built: %8.1f ms (%8.1f ms processor), peak %5ld MB\n",
                    timer.nsecsElapsed() / 1e6, cpuMs(CLOCK_PROCESS_CPUTIME_ID) - cpu, peakMegabytes());
    }
    PresetGroup *group = manager.presetGroups().first();
    group->presets().at(presets / 2)->layerParams(0)->TCC = 7;
    // The clock restarts after the edit, so only the save is measured. The peak printed with it
    // still covers the read and the widgets.
    timer.restart();
    cpu = cpuMs(CLOCK_PROCESS_CPUTIME_ID);
    QString error;
    const bool saved = savePresetGroup(group, manager.presetGroups(), dir.path(), &error);
    std::printf("  save after one edit: %8.1f ms (%8.1f ms processor)%s, peak %5ld MB\n",
                timer.nsecsElapsed() / 1e6, cpuMs(CLOCK_PROCESS_CPUTIME_ID) - cpu,
                saved ? "" : qPrintable(QStringLiteral(" FAILED: ") + error), peakMegabytes());
    return saved ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    // This branch is how the program runs itself for one large file. It builds widgets and so
    // needs a QApplication, with the offscreen platform chosen before that is constructed; the
    // ordinary run manages with a QCoreApplication.
    if (argc > 2 && std::strcmp(argv[1], "--big") == 0) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication app(argc, argv);
        registerPresetResources();
        return bigFile(std::atoi(argv[2]));
    }
    QCoreApplication app(argc, argv);
    registerPresetResources();
    // Text that is not a number becomes 0 and is raised to 1, so the sorted lists below are never
    // empty.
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
    // The two lists are sorted separately, so the median wall time and the median processor time
    // may come from different runs. With 5 runs the median is index 2; with 4 it is also index 2,
    // the upper of the middle pair.
    std::sort(times.begin(), times.end());
    std::sort(cpus.begin(), cpus.end());
    std::printf("start-up preset read: median %.1f ms wall (best %.1f, worst %.1f), median %.1f ms processor "
                "time, over %d runs (target < 200 ms)\n",
                times[times.size() / 2], times.front(), times.back(), cpus[cpus.size() / 2], runs);
    std::printf("one large user preset file, each in a process of its own:\n");
    // The children write to the same output themselves. Without the flush, text still buffered
    // here could appear after theirs when the output goes to a file or a pipe.
    std::fflush(stdout);
    for (const char *presets : {"5000", "21000", "33804"}) {
        QProcess big;
        big.setProcessChannelMode(QProcess::ForwardedChannels);
        big.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("--big"), QString::fromLatin1(presets)});
        // Waits without a time limit, since the largest file may take longer than the default 30
        // seconds. It also keeps the processes one after another, so they do not compete for
        // processor or memory.
        big.waitForFinished(-1);
    }
    // The exit status depends on the median of the start-up read alone: 199.9 ms gives 0 and 200.0
    // ms gives 1. The large-file figures are for reading only.
    return times[times.size() / 2] < 200.0 ? 0 : 1;
}
