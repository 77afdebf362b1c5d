#pragma once

// Pictures of the face-engine tests: the folder the before/after shots go to,
// and the conversions between a photo and the engine's planes.

#include <QImage>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "faceplanes.h"

namespace
{

const QString kOut = QStringLiteral(LUMETTA_BIN_DIR "/../faceshots");

std::vector<uint8_t> rgbOf(const QImage &img)
{
    const QImage c = img.convertToFormat(QImage::Format_RGB888);
    std::vector<uint8_t> out(size_t(c.width()) * size_t(c.height()) * 3);
    for (int y = 0; y < c.height(); ++y)
        std::memcpy(&out[size_t(y) * size_t(c.width()) * 3], c.constScanLine(y), size_t(c.width()) * 3);
    return out;
}

// The engine's planes back to RGB with its own full-range formulas.
QImage imageOf(const EnginePlanes &p)
{
    const int w = p.image()->width, h = p.image()->height;
    QImage out(w, h, QImage::Format_RGB888);
    auto rsh16 = [](int v) { return (((v + (v >> 31)) >> 15) + 1) >> 1; };
    for (int y = 0; y < h; ++y) {
        uchar *row = out.scanLine(y);
        for (int x = 0; x < w; ++x) {
            const int Y = p.luma(x, y), cb = p.cb(x, y), cr = p.cr(x, y);
            row[3 * x] = uchar(std::clamp(rsh16(Y * 65536 + 91881 * cr - 11760768), 0, 255));
            row[3 * x + 1] = uchar(std::clamp(rsh16(Y * 65536 - 22554 * cb - 46802 * cr + 8877568), 0, 255));
            row[3 * x + 2] = uchar(std::clamp(rsh16(Y * 65536 + 116130 * cb - 14864640), 0, 255));
        }
    }
    return out;
}

} // namespace
