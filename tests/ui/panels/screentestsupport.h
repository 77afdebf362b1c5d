#pragma once

// Pixel helpers of the tests that draw panels on a real X server.

#include "resources/styleresources.h"

#include <QApplication>
#include <QColor>
#include <QDir>
#include <QFont>
#include <QImage>
#include <QPoint>
#include <QString>
#include <QtGlobal>

// The mean colour of the square of the given radius around centre.
inline QColor averageAround(const QImage &image, const QPoint &centre, int radius = 1)
{
    int r = 0, g = 0, b = 0, n = 0;
    for (int y = centre.y() - radius; y <= centre.y() + radius; ++y) {
        for (int x = centre.x() - radius; x <= centre.x() + radius; ++x) {
            const QColor c = image.pixelColor(x, y);
            r += c.red();
            g += c.green();
            b += c.blue();
            ++n;
        }
    }
    return QColor(r / n, g / n, b / n);
}

// Every channel within tolerance.
inline bool near(const QColor &a, const QColor &b, int tolerance = 3)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance &&
           qAbs(a.blue() - b.blue()) <= tolerance;
}

inline QString describe(const QColor &c)
{
    return QStringLiteral("(%1, %2, %3)").arg(c.red()).arg(c.green()).arg(c.blue());
}

// The application's look as start-up installs it (embedded resources, font,
// style sheet) and the folder the grabs go to. False when the test does not
// run on a real X server.
inline bool installApplicationLook()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return false;
    registerStyleResources();
    qApp->setFont(QFont(QStringLiteral("Open Sans"), 12));
    qApp->setStyleSheet(readStyleSheet(QStringLiteral(":/Style/stylesheet.css")));
    QDir().mkpath(QStringLiteral(LUMETTA_SCREENSHOT_DIR));
    return true;
}
