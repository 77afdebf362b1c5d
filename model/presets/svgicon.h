#pragma once

#include <QByteArray>
#include <QIcon>
#include <QSize>
#include <QString>

// A preset icon drawn from an SVG document: white as drawn in the off state,
// and with every "#FFFFFF" turned into the accent colour in the on state.
class SvgIcon
{
  public:
    // An invalid size becomes 64 x 64.
    SvgIcon(const QByteArray &data, const QSize &size);
    // Reads the file (a resource path works too); an unreadable file, or one
    // over the icon size cap, leaves the drawing empty.
    SvgIcon(const QString &path, const QSize &size);

    // Built on the first call; a null icon when there is no drawing, or when the
    // drawing refers to anything outside itself.
    QIcon icon();

    static QSize defaultSize() { return QSize(64, 64); }

  private:
    QSize m_size;
    QByteArray m_data;
    QIcon m_icon;
};
