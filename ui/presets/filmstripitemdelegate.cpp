/*
 * Paints the film strip's cells from three sources tried in order: the failure text in the item's
 * data, the application's pixmap cache under the item's display text, and the placeholder.
 * Painting is also what sets thumbnail work going: a miss calls the shared thumbnail cache, whose
 * later result reaches the cell through the pixmap cache at a further repaint.
 */
#include "ui/presets/filmstripitemdelegate.h"

#include "base/sharedconstants.h"
#include "ui/presets/filmstripthumbscache.h"

#include <QCoreApplication>
#include <QImageReader>
#include <QPainter>
#include <QPixmapCache>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QSvgRenderer>

namespace
{

const QColor kCellBackground(QLatin1String(SharedConstants::kFilmStripBackgroundColor));
const QColor kSelectedCellBackground(QLatin1String(SharedConstants::kFilmStripSelectedColor));

// The placeholder is an animation stored under a picture's name: let the
// content, not the suffix, choose the reader.
QPixmap loadPlaceholder()
{
    // One read gives one frame, so the placeholder is a still picture. If the read fails the
    // pixmap is null and a waiting cell shows just its background.
    QImageReader reader(QStringLiteral(":/Style/Images/loading.svg"));
    reader.setDecideFormatFromContent(true);
    return QPixmap::fromImage(reader.read());
}

QPixmap loadFailureMark()
{
    QPixmap mark(32, 32);
    mark.fill(Qt::transparent);
    QPainter painter(&mark);
    QSvgRenderer(QStringLiteral(":/Style/Images/warning-on.svg")).render(&painter, QRectF(mark.rect()));
    return mark;
}

} // namespace

FilmStripItemDelegate::FilmStripItemDelegate(QSharedPointer<FilmStripThumbsCache> cache, QObject *parent)
    : QAbstractItemDelegate(parent), m_cache(std::move(cache)), m_placeholder(loadPlaceholder()),
      m_failureMark(loadFailureMark())
{
}

void FilmStripItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                  const QModelIndex &index) const
{
    const QRect cell = option.rect;
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    painter->fillRect(cell, selected ? kSelectedCellBackground : kCellBackground);
    painter->drawLine(cell.right(), 0, cell.right(), kCellSide);

    if (!index.data(kFailureRole).toString().isEmpty()) {
        // In a cell of 100 pixels the 32-pixel sign starts 34 pixels in and covers y 18 to 50; the
        // text below it starts at y 54 and has 42 pixels of height.
        const int x = cell.left() + (kCellSide - m_failureMark.width()) / 2;
        painter->drawPixmap(x, kCellSide / 2 - m_failureMark.height(), m_failureMark);
        // The pen is changed for the text alone; without the restore the next cell's separator
        // would be drawn in it.
        painter->save();
        painter->setPen(selected ? kCellBackground : kSelectedCellBackground);
        painter->drawText(QRect(cell.left(), kCellSide / 2 + 4, kCellSide, kCellSide / 2 - 8),
                          Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
                          QCoreApplication::translate("FilmStripItemDelegate", "Cannot open"));
        painter->restore();
        return;
    }
    const QString path = index.data(Qt::DisplayRole).toString();
    QPixmap pixmap;
    if (!QPixmapCache::find(path, &pixmap)) {
        // Runs at each repaint of a cell without a pixmap and relies on the cache to ignore a cell
        // whose task is still pending.
        m_cache->requestThumbnail(path, index);
        // An open photo may have drawn its own just now.
        if (!QPixmapCache::find(path, &pixmap))
            pixmap = m_placeholder;
    }
    const int x = cell.left() + (kCellSide - pixmap.width()) / 2;
    const int y = (kCellSide - pixmap.height()) / 2;
    painter->drawPixmap(x, y, pixmap);
}

QSize FilmStripItemDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    return QSize(kCellSide, kCellSide);
}
