/*
 * Turns requests made while painting into thumbnails in the application's pixmap cache. After
 * checks on the main thread, either an open photo supplies the picture or a pool task runs
 * makeThumbnail; its continuation hands the outcome to taskEnded, which writes a failure into the
 * model or emits thumbObtained, and onThumbObtained stores the marked pixmap and announces it. The
 * pending set and the ticket table are filled and emptied together, so a cell has at most one task
 * at a time.
 */
#include "ui/presets/filmstripthumbscache.h"

#include "platform/facade/platformfactory.h"
#include "platform/facade/qvekplatform.h"
#include "tasks/asyncfuture.h"
#include "tasks/executor.h"
#include "tasks/imageloader.h"
#include "tasks/openfilemanager.h"
#include "ui/presets/filmstripitemdelegate.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>
#include <QSvgRenderer>

#include <memory>

namespace
{

constexpr int kMarkSide = 10;

} // namespace

bool FilmStripThumbsCache::VisibleRange::contains(int row) const
{
    // With left 3 and right 7, rows 3 to 7 pass; with right -1, every row from 3 on. The two loads
    // may pair an old side with a new one, which at worst renders or skips a thumbnail needlessly:
    // a skipped cell is asked for again when next painted.
    const int l = left.load(std::memory_order_relaxed);
    const int r = right.load(std::memory_order_relaxed);
    return row >= l && (r == -1 || row <= r);
}

FilmStripThumbsCache::FilmStripThumbsCache(QObject *parent) : QObject(parent)
{
    connect(this, &FilmStripThumbsCache::thumbObtained, this, &FilmStripThumbsCache::onThumbObtained);
    // At exit the pool is drained before the windows go: thumbnails still queued
    // then would only hold the exit up.
    if (QCoreApplication::instance())
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this,
                &FilmStripThumbsCache::close);
}

FilmStripThumbsCache::~FilmStripThumbsCache()
{
    close();
}

void FilmStripThumbsCache::setOpenFileManager(OpenFileManager *manager)
{
    m_manager = manager;
}

void FilmStripThumbsCache::setVisibleRange(int left, int right)
{
    m_range->left.store(left, std::memory_order_relaxed);
    m_range->right.store(right, std::memory_order_relaxed);
}

void FilmStripThumbsCache::close()
{
    // Nothing sets either flag back, so a closed cache stays closed: requests return at once and
    // taskEnded drops late results.
    m_range->closed.store(true);
    m_cancel->store(true);
}

bool FilmStripThumbsCache::cachedByOpenPhoto(const QString &path) const
{
    if (!m_manager)
        return false;
    // The strip's paths carry native separators, so the photo's path is converted before
    // comparing. The first match decides: if it cannot supply its thumbnail, the caller goes on to
    // render the file.
    for (const SharedVekImage &photo : m_manager->files())
        if (photo && QDir::toNativeSeparators(photo->filePath()) == path)
            return photo->createAndCacheThumbnail();
    return false;
}

void FilmStripThumbsCache::requestThumbnail(QString path, QModelIndex index)
{
    if (m_range->closed.load() || QPixmapCache::find(path, nullptr))
        return;
    const QPersistentModelIndex cell(index);
    if (!cell.isValid() || m_pendingIndexes.contains(cell))
        return;
    if (cachedByOpenPhoto(path))
        return;

    // Recorded before the task starts, so that its continuation finds the ticket and a repaint in
    // the meantime finds the cell pending.
    m_pendingIndexes.insert(cell);
    const quint64 ticket = m_nextTicket++;
    m_tickets.insert(ticket, cell);

    // The task keeps the range alive but not the cache, so it can still read the closed flag after
    // the cache is gone.
    QWeakPointer<FilmStripThumbsCache> weak = sharedFromThis().toWeakRef();
    std::shared_ptr<const VisibleRange> range = m_range;
    const int row = cell.row();
    // Written by the task, read once its future has settled.
    auto failure = std::make_shared<QString>();
    const QFuture<QImage> future = Executor::run(kTaskPriority, m_cancel, [weak, range, path, row, failure] {
        return makeThumbnail(weak, range, path, row, failure.get());
    });
    // Whatever the task did, its cell stops being pending once it has ended.
    AsyncFuture::observe(future).subscribe(
        [weak, ticket, path, failure](QImage thumb) {
            if (QSharedPointer<FilmStripThumbsCache> self = weak.toStrongRef())
                self->taskEnded(ticket, path, thumb, *failure);
        },
        [weak, ticket, path] {
            if (QSharedPointer<FilmStripThumbsCache> self = weak.toStrongRef())
                self->taskEnded(ticket, path, QImage(), QString());
        });
}

void FilmStripThumbsCache::taskEnded(quint64 ticket, const QString &path, const QImage &thumb,
                                     const QString &failure)
{
    // Both entries go before the checks below, so a vanished row or a closed cache leaves nothing
    // pending. A task that gave a null image and no reason, because its row was out of view, also
    // ends here, and the next paint may ask again.
    const QPersistentModelIndex cell = m_tickets.take(ticket);
    m_pendingIndexes.remove(cell);
    // A replaced model takes its rows with it: a result for a row that no longer
    // exists belongs to nobody.
    if (!cell.isValid() || m_range->closed.load())
        return;
    if (!failure.isEmpty()) {
        // The cell stops waiting and says why; it is not asked for again.
        auto *model = const_cast<QAbstractItemModel *>(cell.model());
        model->setData(cell, failure, FilmStripItemDelegate::kFailureRole);
        const QString name = QFileInfo(path).fileName();
        model->setData(cell, tr("%1 could not be opened: %2").arg(name, failure), Qt::ToolTipRole);
        return;
    }
    if (!thumb.isNull())
        emit thumbObtained(path, thumb);
}

QImage FilmStripThumbsCache::makeThumbnail(const QWeakPointer<FilmStripThumbsCache> &cache,
                                           const std::shared_ptr<const VisibleRange> &range,
                                           const QString &path, int row, QString *failure)
{
    // Tested once, as the task begins: a row that scrolls away later is still rendered. The
    // failure text stays empty here, so taskEnded does not mark the cell.
    if (cache.isNull() || range->closed.load() || !range->contains(row))
        return QImage();
    std::unique_ptr<QVEKPlatform> platform(PlatformFactory::create(0));
    QImage thumb;
    const int result = platform->isValid()
                           ? platform->loadThumbnail(thumb, path, QSize(kThumbnailSide, kThumbnailSide))
                           : -1;
    if (result != 0 || thumb.isNull()) {
        // The reason is asked for while the platform object still exists; it is destroyed on
        // return.
        if (failure)
            *failure = ImageLoader::loadFailureReason(platform.get(), result, path);
        return QImage();
    }
    return thumb;
}

void FilmStripThumbsCache::onThumbObtained(QString filepath, QImage thumb)
{
    // The photo's own thumbnail, or an earlier result, stays.
    if (thumb.isNull() || QPixmapCache::find(filepath, nullptr))
        return;
    QPixmap pixmap = QPixmap::fromImage(thumb);
    {
        // The inner block ends the painter before the pixmap is handed to the cache. On a
        // thumbnail 94 pixels wide the mark covers x 84 to 94 at the top.
        QPainter painter(&pixmap);
        QSvgRenderer mark(QStringLiteral(":/Style/Images/warning-on.svg"));
        mark.render(&painter, QRectF(thumb.width() - kMarkSide, 0, kMarkSide, kMarkSide));
    }
    // Insert returns false when the pixmap does not fit the cache limit. No repaint is asked for
    // then, since it would find nothing and start the same task again.
    if (QPixmapCache::insert(filepath, pixmap))
        emit imageCached();
}
