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
#include <mutex>

class Preset;
struct VEKRAWParams;

// Saves a list of open photos with their current corrections. Every target path
// is worked out first on the application thread (the concrete task decides it,
// and may ask the user); then each photo is written in its own pool task with a
// platform of its own. Reports the start, every file written or refused, a
// usage record per saved file and, exactly once, the run's summary; every
// photo not written keeps the reason why (failures()), for the user.
//
// Owned by a QSharedPointer (deleted through the event loop): the file work
// holds only a weak reference and never a strong one across a platform save, so
// the owner may let go at any time; queued work then stops without signals.
class SaveFilesTask : public QObject, public QEnableSharedFromThis<SaveFilesTask>
{
    Q_OBJECT

  public:
    // A photo the run did not write: its source, the file it was to become
    // (empty when none was decided) and why, in words for the user.
    struct Failure {
        QString source;
        QString target;
        QString reason;
    };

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
    // The photos not written, in the run's order; complete once saveFinished
    // has been emitted. Application thread.
    QList<Failure> failures() const;
    // The failures as lines "/path/photo.jpg: reason" for a message box, at most
    // `shown` of them and then how many more the log names.
    static QString describe(const QList<Failure> &failures, int shown = 8);

    // Whether a file can be written at the path: its folder is writable, a
    // file opens beside the target and an existing target is not
    // write-protected. Logs why not, and gives the reason in whyNot.
    static bool isOutputWritable(const QString &path, QString *whyNot = nullptr);

  signals:
    void saveStarted(int filesCount);
    // 0 written; -1 the target cannot be written; otherwise the platform's code.
    // toPath is the file written (the platform may change the type's suffix);
    // reason says why a file was not written.
    void fileProcessed(int status, QString fromPath, QString toPath, QString reason);
    void presetGenerated(QSharedPointer<Preset> preset, bool cropOn);
    // After the last file's work, also when nothing was submitted; failedCount
    // counts every photo not written (skipped, refused, failed or canceled).
    // The photos written count as saved by then (VekImage::markSaved).
    void saveFinished(QList<SharedVekImage> savedImages, QList<QString> savedPaths, int failedCount);

  protected:
    // The photo's target path; empty skips it, with the reason in whyNot.
    // Application thread, during start.
    virtual QString outputPath(const SharedVekImage &image, int index, QString *whyNot) = 0;
    // The RAW settings the photo is developed with. Application thread.
    virtual QSharedPointer<VEKRAWParams> rawParamsFor(const SharedVekImage &image) = 0;
    // The run's output settings. Pool threads: read what they need under mutex().
    virtual SaveOutputSettings outputSettings() = 0;

    QMutex &mutex() { return m_mutex; }

  private:
    struct FileWork;
    static void saveFile(const FileWork &work);
    void fileDone(const FileWork &work, int status, const QString &written, const QString &reason);
    static QString canceledReason();
    // Counts the photo as not written and keeps why. Any thread.
    void fail(int index, const QString &source, const QString &target, const QString &reason);

    QMutex m_mutex; // the concrete task's data read by file work
    // The saved lists and the failures, written by file work. A standard
    // mutex: the thread checker sees its hand-overs, not QMutex's inline ones.
    mutable std::mutex m_resultsMutex;
    QList<SharedVekImage> m_images;
    const bool m_disableV3;
    const bool m_rememberSaveFolder;
    std::atomic<int> m_failedCount{0};
    std::atomic<bool> m_canceled{false};
    int m_priority = 0;
    QList<SharedVekImage> m_savedImages;
    QList<QString> m_savedPaths;
    QList<quint64> m_savedMarks;           // beside m_savedImages
    QList<QPair<int, Failure>> m_failures; // by the photo's place in the run
};
