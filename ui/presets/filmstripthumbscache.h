#pragma once

#include "tasks/cancelflag.h"

#include <QEnableSharedFromThis>
#include <QHash>
#include <QImage>
#include <QModelIndex>
#include <QObject>
#include <QPersistentModelIndex>
#include <QSet>
#include <QString>

#include <atomic>
#include <memory>

class OpenFileManager;

// Makes the film strip's thumbnails and keeps them in the application's pixmap
// cache under the photo's path with native separators. An open photo with a
// loaded preview draws its own (without mark); any other photo gets one rendered
// from its file on the application thread pool, marked with the warning sign
// because it shows the file and not the correction. A file that cannot be read
// marks its cell as failed (FilmStripItemDelegate::kFailureRole, with the
// reason as tooltip) so it stops waiting.
//
// Always held by a QSharedPointer whose deleter defers deletion to the event
// loop. A task holds only a weak reference, its path and its row, and never
// waits for the main thread: whether its row is still in view it reads from the
// visible range the strip keeps here in atomics. Everything else (the pixmap
// cache, the open photos, the pending cells) is touched on the main thread only.
class FilmStripThumbsCache : public QObject, public QEnableSharedFromThis<FilmStripThumbsCache>
{
    Q_OBJECT

  public:
    // The rows of the strip in view, written by the main thread, read by tasks.
    // -1 for a side means no item lies at that corner: on the left everything is
    // in view, on the right everything from the left row on.
    struct VisibleRange {
        std::atomic<int> left{-1};
        std::atomic<int> right{-1};
        std::atomic<bool> closed{false}; // tasks still queued stop at once
        bool contains(int row) const;
    };

    static constexpr int kTaskPriority = 1050;
    static constexpr int kThumbnailSide = 94;

    explicit FilmStripThumbsCache(QObject *parent = nullptr);
    ~FilmStripThumbsCache() override;

    // Main thread only. Does nothing when a pixmap exists or the cell's task is
    // queued or running; lets an open photo with a loaded preview cache its own
    // thumbnail; otherwise starts one task that renders the file.
    void requestThumbnail(QString path, QModelIndex index);
    void setOpenFileManager(OpenFileManager *manager);

    void setVisibleRange(int left, int right);
    bool isRowVisible(int row) const { return m_range->contains(row); }
    // Tasks not yet started stop at once and results still to come are dropped:
    // for the strip going away and the application shutting down.
    void close();
    int pendingCount() const { return m_pendingIndexes.size(); }

    // The body of one task, on a pool thread: a null image when the cache is
    // gone, the row is out of view or the file cannot be read; in the last
    // case `failure` (when given) gets the reason.
    static QImage makeThumbnail(const QWeakPointer<FilmStripThumbsCache> &cache,
                                const std::shared_ptr<const VisibleRange> &range, const QString &path,
                                int row, QString *failure = nullptr);

  public slots:
    void onThumbObtained(QString filepath, QImage thumb);

  signals:
    void imageCached();
    void thumbObtained(QString filepath, QImage img);

  private:
    // The open photo of the path when it made its own thumbnail just now.
    bool cachedByOpenPhoto(const QString &path) const;
    void taskEnded(quint64 ticket, const QString &path, const QImage &thumb, const QString &failure);

    std::shared_ptr<VisibleRange> m_range = std::make_shared<VisibleRange>();
    CancelFlag m_cancel = makeCancelFlag(); // withdraws the tasks not yet begun
    OpenFileManager *m_manager = nullptr;
    QSet<QPersistentModelIndex> m_pendingIndexes;
    // The cell of each running task by its ticket: continuations carry the
    // ticket, so no model index is ever copied off the main thread.
    QHash<quint64, QPersistentModelIndex> m_tickets;
    quint64 m_nextTicket = 0;
};
