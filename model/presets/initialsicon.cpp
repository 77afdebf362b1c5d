/*
 * Paints a preset's initials once per icon state: icon() takes the letters from initialsOf, draws
 * them in two colours through paintInitials and keeps the result for later calls.
 */
#include "model/presets/initialsicon.h"

#include "model/presets/iconpalette.h"

#include <QFont>
#include <QPainter>
#include <QPixmap>
#include <QStringList>

namespace
{

QPixmap paintInitials(const QString &initials, const QSize &size, const QColor &colour)
{
    QPixmap pixmap(size);
    pixmap.fill(iconBackground());
    QPainter painter(&pixmap);
    QFont font = painter.font();
    font.setPixelSize(15);
    font.setWeight(QFont::Bold);
    painter.setFont(font);
    painter.setPen(colour);
    painter.drawText(QRect(QPoint(0, 0), size), Qt::AlignCenter, initials);
    return pixmap;
}

} // namespace

InitialsIcon::InitialsIcon(const QString &text, const QSize &size)
    : m_text(text), m_size(size.isValid() ? size : QSize(32, 32))
{
}

QIcon InitialsIcon::icon()
{
    // Text and size are fixed at construction, so the stored icon never goes stale.
    if (!m_icon.isNull())
        return m_icon;
    const QString initials = initialsOf(m_text);
    m_icon.addPixmap(paintInitials(initials, m_size, Qt::white), QIcon::Normal, QIcon::Off);
    m_icon.addPixmap(paintInitials(initials, m_size, iconAccent()), QIcon::Normal, QIcon::On);
    return m_icon;
}

QString initialsOf(const QString &text)
{
    QString initials;
    const QStringList parts = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // Empty parts were skipped above, so doubled spaces do not use up a place: "soft  warm film
    // look" gives "SWF".
    for (int i = 0; i < parts.size() && i < 3; ++i)
        initials += parts.at(i).left(1).toUpper();
    return initials;
}
