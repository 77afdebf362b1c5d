#pragma once

#include <QColor>
#include <QString>

// The accent colour of the selected look (#46d2f2).
inline QColor iconAccent()
{
    return QColor(70, 210, 242);
}
inline QString iconAccentName()
{
    return iconAccent().name();
}
// Icons are painted on a fully transparent background.
inline QColor iconBackground()
{
    return QColor(42, 42, 42, 0);
}
