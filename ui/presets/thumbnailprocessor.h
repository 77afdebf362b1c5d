#pragma once

#include "ui/presets/thumbnailinfo.h"

#include <QEnableSharedFromThis>
#include <QFuture>
#include <QImage>
#include <QList>
#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <mutex>

class QVEKPlatform;

// Renders the thumbnails of presets and looks from one source photo: loads the
// photo at preview size into a platform object of its own, then applies one
// job after another on the application thread pool and hands each result back
// through setThumbnailAsync. Owners hold it in a QSharedPointer whose deleter
// calls deleteLater; its tasks keep only a weak reference to it, so a dropped
// processor emits nothing more once it is gone.
//
// A job is never rendered while the photo is still loading: the platform is
// not asked to render and open at the same time. Results are scaled to
// `kThumbnailSize` on the pool thread, so the tiles only draw them.
class ThumbnailProcessor : public QObject, public QEnableSharedFromThis<ThumbnailProcessor>
{
    Q_OBJECT

  public:
    static constexpr int kPriority = 220;
    static constexpr int kPreviewSize = 1200;
    // The longest side of a thumbnail and of the source image, in pixels.
    static constexpr int kThumbnailSize = 240;

    // `mainPlatform` (may be null, not owned) is the photo on screen; with an
    // empty path `start` renders a clone of it.
    explicit ThumbnailProcessor(QVEKPlatform *mainPlatform = nullptr);
    ~ThumbnailProcessor() override;

    // Begins a new source photo: empties the queue, clears a cancel, makes the
    // thumbnail platform and loads the photo (from `path`, or the main
    // platform's photo when it is empty).
    void start(const QString &path);
    // Appends jobs; they render once the photo has loaded.
    void enqueue(const QList<ThumbnailInfo> &jobs);
    // Drops the queued jobs and stops after the job in hand; with `wait`,
    // returns only once the load and render tasks have ended.
    void cancel(bool wait);

    QImage sourceImage() const { return m_sourceImage; }
    // True before the first start and once a load ended without a source photo
    // (until the next start): there is nothing to draw thumbnails on.
    bool sourceMissing() const { return m_sourceMissing; }
    QString sourcePath() const { return m_sourcePath; }

  signals:
    // Asks the receiver (connected directly) which jobs to render now that the
    // source photo is loaded.
    QList<ThumbnailInfo> imageLoaded();
    // The source photo could not be had (no photo open, or a load that
    // failed): no tile will get a picture, so none should wait for one.
    void sourceUnavailable();
    // One rendered thumbnail (null when the render failed), from a pool thread.
    void setThumbnailAsync(QVariant uid, QImage thumbnail, QString filePath, bool loadingIndicator);

  private:
    struct Loaded {
        int status = -1;
        QImage image;
    };
    using PlatformPtr = QSharedPointer<QVEKPlatform>;

    static Loaded loadSourceImage(const PlatformPtr &platform, const QString &path);
    void onSourceImageLoaded(const Loaded &loaded);
    // Under m_mutex: starts a render task when none runs; clears `running` when none could start.
    void startRenderingLocked();
    static void renderQueue(QWeakPointer<ThumbnailProcessor> weak, PlatformPtr platform, QString path);

    QString m_sourcePath;
    QFuture<Loaded> m_loadFuture;
    QFuture<void> m_renderFuture;
    QImage m_sourceImage;
    bool m_sourceMissing = true; // main thread only
    QVEKPlatform *m_mainPlatform = nullptr;
    PlatformPtr m_thumbnailPlatform;
    int m_generation = 0; // counts starts: a load's continuation acts only for the latest

    // The queue and the three flags. A standard mutex: the race detector sees it, unlike Qt's.
    std::mutex m_mutex;
    QList<ThumbnailInfo> m_queue;
    bool m_cancelled = false;
    bool m_running = false;
    bool m_loading = false;
};

// The image scaled so that its longest side is at most `ThumbnailProcessor::kThumbnailSize`.
QImage scaledThumbnail(const QImage &image);
