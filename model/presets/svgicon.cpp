/*
 * Turns an SVG document into a QIcon with an off and an on pixmap, painted at the first request
 * and then kept. The constructors only store size and bytes; icon() runs the svgIsSelfContained
 * check before the renderer gets the data. A refused drawing stays null, so each further call
 * checks and warns again.
 */
#include "model/presets/svgicon.h"

#include "model/presets/iconpalette.h"
#include "model/presets/preseticonresource.h"

#include <QDebug>
#include <QFile>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

namespace
{

QPixmap render(const QByteArray &data, const QSize &size)
{
    QPixmap pixmap(size);
    pixmap.fill(iconBackground());
    QSvgRenderer renderer(data);
    QPainter painter(&pixmap);
    renderer.render(&painter);
    return pixmap;
}

} // namespace

SvgIcon::SvgIcon(const QByteArray &data, const QSize &size)
    : m_size(size.isValid() ? size : defaultSize()), m_data(data)
{
}

SvgIcon::SvgIcon(const QString &path, const QSize &size) : m_size(size.isValid() ? size : defaultSize())
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    m_data = file.read(kMaxPresetIconBytes + 1);
    if (m_data.size() > kMaxPresetIconBytes)
        m_data.clear();
}

QIcon SvgIcon::icon()
{
    if (!m_icon.isNull() || m_data.isEmpty())
        return m_icon;
    if (!svgIsSelfContained(m_data)) {
        qWarning() << "SvgIcon::icon : drawing refers outside itself or is too large; not drawn";
        return m_icon;
    }
    m_icon.addPixmap(render(m_data, m_size), QIcon::Normal, QIcon::Off);
    QByteArray selected = m_data;
    // A plain, case-sensitive text match: white written as "#ffffff" or "white" keeps its colour
    // in the on state.
    selected.replace("#FFFFFF", iconAccentName().toLatin1());
    m_icon.addPixmap(render(selected, m_size), QIcon::Normal, QIcon::On);
    return m_icon;
}
