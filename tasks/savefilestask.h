#pragma once

#include "model/document/vekimage.h"
#include "tasks/savedialogoptions.h"

#include <QEnableSharedFromThis>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QSharedPointer>
#include <QString>

#include <atomic>

class Preset;
struct VEKRAWParams;

// Saves a list of open photos with their current corrections. Every target path
// is worked out first on the application thread (the concrete task decides it,
// and may ask the user); then each photo is written in its own pool task with a
// platform of its own. Reports the start, every file written or refused, a
// usage record per saved file and, exactly once, the run's summary.
//
// Owned by a QSharedPointer (deleted through the event loop): the file work
// holds only a weak reference and never a strong one across a platform save, so
// the owner may let go at any time; queued work then stops without signals.
class SaveFilesTask : public QObject, public QEnableSharedFromThis<SaveFilesTask>
{
    Q_OBJECT

  public:
    SaveFilesTask(const QList<SharedVekImage> &images, bool rememberSaveFolder, bool disableV3);
    ~SaveFilesTask() override;

    // The pool priority of each file's work; before start.
    void setPriority(int priority) { m_priority = priority; }
    // Once, on the application thread, with the signals connected.
    void start();
    // From any thread: photos whose work has not reached the platform save are
    // not saved (and count as not written); a save under way runs to its end.
    void cancel() { m_canceled.exchange(true); }
    int failedCount() const { return m_failedCount.load(); }

    // Whether a file can be written at the path: its folder is writable and a
    // file opens beside the target. Logs why not.
    static bool isOutputWritable(const QString &path);

  signals:
    void saveStarted(int filesCount);
    // 0 written; -1 the target cannot be written; otherwise the platform's code.
    // toPath is the file written (the platform may change the type's suffix).
    void fileProcessed(int status, QString fromPath, QString toPath);
    void presetGenerated(QSharedPointer<Preset> preset, bool cropOn);
    // After the last file's work, also when nothing was submitted; failedCount
    // counts every photo not written (skipped, refused, failed or canceled).
    void saveFinished(QList<SharedVekImage> savedImages, QList<QString> savedPaths, int failedCount);

  protected:
    // The photo's target path; empty skips it. Application thread, during start.
    virtual QString outputPath(const SharedVekImage &image, int index) = 0;
    // The RAW settings the photo is developed with. Application thread.
    virtual QSharedPointer<VEKRAWParams> rawParamsFor(const SharedVekImage &image) = 0;
    // The run's output settings. Pool threads: read what they need under mutex().
    virtual SaveOutputSettings outputSettings() = 0;

    QMutex &mutex() { return m_mutex; }

  private:
    struct FileWork;
    static void saveFile(const FileWork &work);
    void fileDone(const FileWork &work, int status, const QString &written);

    QMutex m_mutex; // the saved lists, and the concrete task's data read by file work
    QList<SharedVekImage> m_images;
    const bool m_disableV3;
    const bool m_rememberSaveFolder;
    std::atomic<int> m_failedCount{0};
    std::atomic<bool> m_canceled{false};
    int m_priority = 0;
    QList<SharedVekImage> m_savedImages;
    QList<QString> m_savedPaths;
};
