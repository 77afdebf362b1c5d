// A batch job of generated 6-megapixel JPEGs saved by JobSaveFilesTask through
// the real platform, with the originals moved into a backup folder (backup
// mode 0): photos a minute, and the resident and allocated memory before and
// after the run. Every photo has pixels of its own.
// Target: memory after the run within 50 MB of before (nothing grows per photo).
// Usage: bench_jobsave [photos]   (200 by default)

#include "base/environment.h"
#include "model/presets/preset.h"
#include "tasks/freedmemory.h"
#include "tasks/jobsavefilestask.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <cstdio>
#include <cstring>
#include <malloc.h>

namespace
{
long residentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return 0;
}

// glibc's own account over all its arenas of what is allocated now: what the
// resident size holds beyond it is freed memory the allocator kept.
long allocatedKb()
{
    const struct mallinfo2 info = mallinfo2();
    return long((info.uordblks + info.hblkhd) / 1024);
}

// A textured 3000 x 2000 photo.
QImage texturedPhoto()
{
    QImage photo(3000, 2000, QImage::Format_RGB888);
    for (int y = 0; y < photo.height(); ++y) {
        uchar *row = photo.scanLine(y);
        for (int x = 0; x < photo.width(); ++x) {
            row[3 * x] = uchar((x * 200 / photo.width() + (x * y) % 19) & 0xff);
            row[3 * x + 1] = uchar((y * 160 / photo.height() + (x + y) % 13) & 0xff);
            row[3 * x + 2] = uchar(((x ^ y) % 97) & 0xff);
        }
    }
    return photo;
}

// Every job photo has pixels of its own (a bright block placed by its number),
// so what is kept by a photo's content (the face kit's recent searches) sees as
// many photos as the job has, as a real job does.
bool writePhoto(QImage photo, int number, const QString &path)
{
    const int block = 64;
    const int across = photo.width() / block;
    const int left = (number % across) * block;
    const int top = (number / across) * block % (photo.height() - block);
    for (int y = top; y < top + block; ++y)
        std::memset(photo.scanLine(y) + 3 * left, 230 - number % 50, 3 * block);
    return photo.save(path, "JPEG", 90);
}
} // namespace

int main(int argc, char **argv)
{
    FreedMemory::keepFewArenas(); // as the application does first
    QGuiApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    Environment::setPluginPath(QStringLiteral(LUMETTA_PLUGIN_DIR));
    registerJobConfigurationTypes();
    const int count = argc > 1 ? std::max(1, atoi(argv[1])) : 200;
    QTemporaryDir dir;
    const QImage master = texturedPhoto();
    const QString source = dir.filePath(QStringLiteral("job"));
    QList<SharedVekImage> photos;
    for (int i = 0; i < count; ++i) {
        const QString path =
            QStringLiteral("%1/%2/photo%3.jpg").arg(source).arg(i % 4).arg(i, 3, 10, QLatin1Char('0'));
        QDir().mkpath(QFileInfo(path).absolutePath());
        if (!writePhoto(master, i, path)) {
            std::fprintf(stderr, "could not write %s\n", qPrintable(path));
            return 1;
        }
        SharedVekImage photo(new VekImage(path), &QObject::deleteLater);
        photo->setPreset(QSharedPointer<Preset>::create(), QString(), PushNoRecord);
        photos << photo;
    }
    const long cold = residentKb();
    // One photo saved first: the plug-ins, their models and the pool's threads
    // are loaded once for the application's life; the measure is what the job
    // itself adds.
    {
        const QString warmFolder = dir.filePath(QStringLiteral("warm"));
        QDir().mkpath(warmFolder);
        writePhoto(master, count, warmFolder + QStringLiteral("/warm.jpg"));
        SharedVekImage warm(new VekImage(warmFolder + QStringLiteral("/warm.jpg")), &QObject::deleteLater);
        warm->setPreset(QSharedPointer<Preset>::create(), QString(), PushNoRecord);
        JobConfiguration warmJob;
        warmJob.sourceFolder = QDir(warmFolder);
        bool warmDone = false;
        QSharedPointer<JobSaveFilesTask> task(new JobSaveFilesTask({warm}, warmJob, false, false),
                                              &QObject::deleteLater);
        QObject::connect(
            task.data(), &SaveFilesTask::saveFinished, task.data(),
            [&](const QList<SharedVekImage> &, const QList<QString> &, int) { warmDone = true; });
        task->start();
        if (!QTest::qWaitFor([&] { return warmDone; }, 10 * 60 * 1000))
            std::fprintf(stderr, "the first photo did not finish\n");
        QThreadPool::globalInstance()->waitForDone(-1);
        QCoreApplication::processEvents();
    }

    JobConfiguration job;
    job.sourceFolder = QDir(source);
    job.outputMode = JobConfiguration::OutputToFolder;
    job.outputFolder = dir.filePath(QStringLiteral("out"));
    job.backupMode = JobConfiguration::BackupToFolder;
    job.backupFolder = dir.filePath(QStringLiteral("originals"));

    const long before = residentKb();
    const long allocatedBefore = allocatedKb();
    QElapsedTimer timer;
    timer.start();
    int failed = -1;
    bool done = false;
    {
        QSharedPointer<JobSaveFilesTask> task(new JobSaveFilesTask(photos, job, false, false),
                                              &QObject::deleteLater);
        QObject::connect(task.data(), &SaveFilesTask::saveFinished, task.data(),
                         [&](const QList<SharedVekImage> &, const QList<QString> &, int f) {
                             failed = f;
                             done = true;
                         });
        task->start();
        if (!QTest::qWaitFor([&] { return done; }, 60 * 60 * 1000))
            std::fprintf(stderr, "the job did not finish\n");
        QCoreApplication::processEvents();
    }
    const double minutes = timer.nsecsElapsed() / 6e10;
    QThreadPool::globalInstance()->waitForDone(-1);
    QCoreApplication::processEvents();
    const long after = residentKb();
    const long allocatedAfter = allocatedKb();
    const int moved =
        QDir(dir.filePath(QStringLiteral("originals"))).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
    int left = 0;
    for (int i = 0; i < 4; ++i)
        left += QDir(QStringLiteral("%1/%2").arg(source).arg(i)).entryList(QDir::Files).size();
    std::printf(
        "%d photos of 6 MP, backup mode 0: %.1f s, %.1f photos a minute, %d not saved, %d sources left, "
        "%d backup folders\n",
        count, minutes * 60, count / minutes, failed, left, moved);
    std::printf("resident memory: %ld MB at start, %ld MB after one photo (plug-ins, models, pool threads)\n",
                cold / 1024, before / 1024);
    std::printf("resident memory: %ld MB before the job, %ld MB after (%+ld MB); target within 50 MB: %s\n",
                before / 1024, after / 1024, (after - before) / 1024,
                std::labs(after - before) <= 50 * 1024 ? "met" : "MISSED");
    std::printf("allocated: %ld MB before the job, %ld MB after (%+ld MB)\n", allocatedBefore / 1024,
                allocatedAfter / 1024, (allocatedAfter - allocatedBefore) / 1024);
    return done && failed == 0 ? 0 : 1;
}
