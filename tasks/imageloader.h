#pragma once

#include "model/document/vekimage.h"
#include "tasks/cancelflag.h"
#include "tasks/cancellabletask.h"
#include "tasks/pendingapply.h"

#include <QFuture>
#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>

class QTimer;
class QVEKPlatform;

// Brings open photos into memory and takes them out again: gives each photo a
// platform of its own (made by PlatformFactory), opens the file into it on the
// thread pool, records sizes and load status, renders the corrections whenever
// they change (working resolution on the pool first, then full resolution on the
// platform's own worker for photos that ask for it), builds the photo's geometry
// and face models, and releases all of it on unload. Every operation returns a
// future to chain on; failures travel as load status, canceled futures, log
// lines and correctionFailed.
//
// The main window's loader is low-resolution-only: its platforms keep only the
// working image (1200 pixels on the long side) until a photo asks for full
// resolution, which replaces the photo's platform by a full-resolution one.
//
// Main thread only; only the task bodies run on pool threads, on copies of what
// they read, and each render's platform outlives the render.
class ImageLoader : public QObject
{
    Q_OBJECT

  public:
    explicit ImageLoader(bool lowResOnly, QObject *parent = nullptr);
    // Takes back the detection records of the photos it still knows. Renders it
    // queued that have not begun are withdrawn and one under way is waited for:
    // a photo may hold a platform its owner deletes as soon as the loader has
    // gone (the window of a single photo renders into its caller's).
    ~ImageLoader() override;

    // Finishes once the photo is loaded, connected, corrected at working
    // resolution and has its models; a second call meanwhile returns the same
    // future. Waits for an unload of the photo still under way.
    QFuture<void> load(SharedVekImage image);
    // Finishes once the photo is released. Withdraws a load that has not begun;
    // waits for one under way and for the photo's renders.
    QFuture<void> unload(SharedVekImage image);
    // Queues the photo for a later unload; beyond the queue's limit the oldest
    // queued photo is unloaded.
    void queueUnload(SharedVekImage image);

    // Photos loaded, being loaded or reloaded, less those queued for unload.
    QList<SharedVekImage> loadedImages() const;
    // The highest load priority among the queued or running platform loads; 0 when none.
    int maxLoadPriority() const;
    int activeLoadCount() const { return m_loadTaskIds.size(); }
    void setMaxQueuedUnloads(int count) { m_maxQueuedUnloads = count; }
    // Takes effect with the next parameter copy.
    void setDisableV3Adjustments(bool disable) { m_disableV3Adjustments = disable; }

    // Renders the corrected working image with the current parameters. Finishes
    // once that image, or a follow-up with newer parameters, is in the photo; at
    // once when a working-resolution render of the photo is already running.
    QFuture<void> applyLowResCorrections(SharedVekImage image);
    // Starts the full-resolution render when the photo asks for full resolution
    // and holds it; otherwise drops level 8.
    void applyFullResCorrections(SharedVekImage image);
    // A progress report of the photo's full-resolution render.
    void onFullResProgress(SharedVekImage image, int current, int total);
    // The upgrade task: opens and corrects the photo in a new full-resolution
    // platform, which the upgrade installs once it has succeeded.
    QFuture<int> toFullRes(SharedVekImage image);

    CancellableTask startCancellableTask(int priority, std::function<int()> fn);
    // False for an id that is not held.
    bool cancelTask(const QString &taskId);

    // The photo's platform facade, null when it holds none.
    static QVEKPlatform *platformOf(const SharedVekImage &image);
    // Why a load of the file at `path` into the platform failed, for the user.
    static QString loadFailureReason(QVEKPlatform *platform, int result, const QString &path);

  signals:
    // A render of the photo's corrections failed; the reason is the platform's.
    void correctionFailed(SharedVekImage image, QString reason);

  private:
    struct RenderOutcome;
    struct Upgrade;

    QFuture<void> loadIntoPlatform(const SharedVekImage &image);
    void onLoadResult(const SharedVekImage &image, const QString &taskId, const QString &path, int result);
    void onLoadCanceled(const SharedVekImage &image, const QString &taskId);
    QFuture<void> connectImage(const SharedVekImage &image);
    void watchRawChanges(const SharedVekImage &image);
    void ensureImageModel(const SharedVekImage &image);
    void watchCropSettings(const SharedVekImage &image);
    void ensureFacesModel(const SharedVekImage &image);
    QFuture<void> unloadFromPlatform(const SharedVekImage &image, bool releasePlatform);
    void releaseModels(const SharedVekImage &image);
    void releasePlatform(const SharedVekImage &image);
    void reload(const SharedVekImage &image);
    void requestFullRes(const SharedVekImage &image, bool shouldCompute);

    QFuture<void> lowResRendered(const SharedVekImage &image, const std::shared_ptr<RenderOutcome> &outcome);
    void finishFullRes(const SharedVekImage &image);
    QFuture<void> upgraded(const SharedVekImage &image, int result);
    QFuture<void> swapWhenSettled(const SharedVekImage &image, const std::shared_ptr<Upgrade> &upgrade);
    void reportFailure(const SharedVekImage &image, const QString &reason);
    // Once the loader is idle after unloads, the memory the photos held goes
    // back to the system (FreedMemory::giveBack, on the pool).
    void giveBackWhenIdle();

    // A copy of the photo's current parameters as a render takes them.
    std::shared_ptr<QVEKParams> paramCopy(const SharedVekImage &image) const;
    // The photo's signal connections are in place (between connectImage and the
    // start of an unload): renders may follow up on newer parameters.
    bool isConnected(const SharedVekImage &image) const { return m_imageConnections.contains(image); }
    // Drops the table's entry for the photo once `chain` ends canceled, unless
    // the entry has been replaced meanwhile, so a withdrawn chain never sticks.
    void forgetWhenCanceled(QHash<SharedVekImage, QFuture<void>> *table, const SharedVekImage &image,
                            const QFuture<void> &chain);

    QHash<SharedVekImage, QMetaObject::Connection> m_rawChangeConnections;
    QMultiHash<SharedVekImage, QMetaObject::Connection> m_imageConnections;
    QHash<SharedVekImage, PendingApply> m_pendingFullResApplies;
    QHash<SharedVekImage, PendingApply> m_pendingLowResApplies;
    QHash<SharedVekImage, QMetaObject::Connection> m_fullResProgressConnections;
    QSet<SharedVekImage> m_loadedImages;
    QHash<SharedVekImage, QMetaObject::Connection> m_cropWatchConnections;
    QHash<SharedVekImage, QFuture<void>> m_pendingLoads;
    QHash<SharedVekImage, QFuture<void>> m_pendingUnloads;
    QHash<SharedVekImage, QFuture<void>> m_displayReloads;
    QList<SharedVekImage> m_unloadQueue;
    int m_maxQueuedUnloads = 0;
    bool m_disableV3Adjustments = false;
    QHash<QString, CancelFlag> m_taskCancelFlags;
    QHash<QString, QFuture<int>> m_taskFutures; // by task id, beside its flag
    QHash<SharedVekImage, QString> m_loadTaskIds;
    const bool m_lowResOnly;
    // The working-resolution renders on the pool, with the flags that withdraw
    // them, until the loader goes (finished ones are dropped as new ones come).
    struct RenderTask {
        CancelFlag cancel;
        QFuture<void> task;
    };
    QList<RenderTask> m_renderTasks;
    // The upgrade under way per photo, between toFullRes and its result.
    QHash<SharedVekImage, std::shared_ptr<Upgrade>> m_upgrades;
    // Started by each finished unload: when it fires and nothing loads or
    // unloads, freed memory is given back; otherwise it waits again.
    QTimer *m_giveBackTimer;
};
