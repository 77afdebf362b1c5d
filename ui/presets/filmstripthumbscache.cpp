#include "ui/presets/filmstripthumbscache.h"

#include "platform/facade/platformfactory.h"
#include "platform/facade/qvekplatform.h"
#include "tasks/asyncfuture.h"
#include "tasks/executor.h"
#include "tasks/openfilemanager.h"

#include <QCoreApplication>
#include <QDir>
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
    m_range->closed.store(true);
    m_cancel->store(true);
}

bool FilmStripThumbsCache::cachedByOpenPhoto(const QString &path) const
{
    if (!m_manager)
        return false;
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

    m_pendingIndexes.insert(cell);
    const quint64 ticket = m_nextTicket++;
    m_tickets.insert(ticket, cell);

    QWeakPointer<FilmStripThumbsCache> weak = sharedFromThis().toWeakRef();
    std::shared_ptr<const VisibleRange> range = m_range;
    const int row = cell.row();
    const QFuture<QImage> future = Executor::run(
        kTaskPriority, m_cancel, [weak, range, path, row] { return makeThumbnail(weak, range, path, row); });
    // Whatever the task did, its cell stops being pending once it has ended.
    AsyncFuture::observe(future).subscribe(
        [weak, ticket, path](QImage thumb) {
            if (QSharedPointer<FilmStripThumbsCache> self = weak.toStrongRef())
                self->taskEnded(ticket, path, thumb);
        },
        [weak, ticket, path] {
            if (QSharedPointer<FilmStripThumbsCache> self = weak.toStrongRef())
                self->taskEnded(ticket, path, QImage());
        });
}

void FilmStripThumbsCache::taskEnded(quint64 ticket, const QString &path, const QImage &thumb)
{
    const QPersistentModelIndex cell = m_tickets.take(ticket);
    m_pendingIndexes.remove(cell);
    // A replaced model takes its rows with it: a result for a row that no longer
    // exists belongs to nobody.
    if (thumb.isNull() || !cell.isValid() || m_range->closed.load())
        return;
    emit thumbObtained(path, thumb);
}

QImage FilmStripThumbsCache::makeThumbnail(const QWeakPointer<FilmStripThumbsCache> &cache,
                                           const std::shared_ptr<const VisibleRange> &range,
                                           const QString &path, int row)
{
    if (cache.isNull() || range->closed.load() || !range->contains(row))
        return QImage();
    std::unique_ptr<QVEKPlatform> platform(PlatformFactory::create(0));
    QImage thumb;
    if (!platform->isValid() ||
        platform->loadThumbnail(thumb, path, QSize(kThumbnailSide, kThumbnailSide)) != 0)
        return QImage();
    return thumb;
}

void FilmStripThumbsCache::onThumbObtained(QString filepath, QImage thumb)
{
    // The photo's own thumbnail, or an earlier result, stays.
    if (thumb.isNull() || QPixmapCache::find(filepath, nullptr))
        return;
    QPixmap pixmap = QPixmap::fromImage(thumb);
    {
        QPainter painter(&pixmap);
        QSvgRenderer mark(QStringLiteral(":/Style/Images/warning-on.svg"));
        mark.render(&painter, QRectF(thumb.width() - kMarkSide, 0, kMarkSide, kMarkSide));
    }
    if (QPixmapCache::insert(filepath, pixmap))
        emit imageCached();
}
