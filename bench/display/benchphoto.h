#pragma once

#include <QImage>
#include <QSize>
#include <QString>

// The display benches' photo: coffee.png scaled to the size asked for (a grey
// field when the test data is missing), in the display's pixel format.
inline QImage photoOfSize(QSize size)
{
    QImage source(QStringLiteral(LUMETTA_TEST_DATA_DIR "/photos/coffee.png"));
    if (source.isNull()) {
        source = QImage(600, 400, QImage::Format_RGB32);
        source.fill(Qt::gray);
    }
    return source.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_RGBA8888_Premultiplied);
}
