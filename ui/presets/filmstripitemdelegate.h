#pragma once

#include "base/sharedconstants.h"

#include <QAbstractItemDelegate>
#include <QPixmap>
#include <QSharedPointer>

class FilmStripThumbsCache;

// Draws one cell of the film strip: the background (light when selected), the
// separator at its right edge and the photo's thumbnail from the pixmap cache,
// or the placeholder while the cache has none, in which case it asks the
// thumbnail cache for one. A photo that could not be opened (its cell's
// kFailureRole holds the reason) shows the warning sign and "Cannot open"
// instead, and nothing is asked for it.
class FilmStripItemDelegate : public QAbstractItemDelegate
{
  public:
    static constexpr int kCellSide = SharedConstants::kFilmStripItemSize.width();
    static constexpr int kFailureRole = Qt::UserRole + 1;

    FilmStripItemDelegate(QSharedPointer<FilmStripThumbsCache> cache, QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

  private:
    QSharedPointer<FilmStripThumbsCache> m_cache;
    QPixmap m_placeholder;
    QPixmap m_failureMark;
};
