#pragma once

#include <QByteArray>

// What every encoder writes besides the pixels.
struct EncodeSettings {
    int jpegQuality = 93; // libjpeg scale 1..100
    int dpi = 0;          // 0: no resolution is written
    QByteArray icc;       // the profile of the written pixels; empty: none
    QByteArray software;  // UTF-8; empty: none
};
