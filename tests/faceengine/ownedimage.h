#pragma once
// Engine images for tests that own their pixels: any processed format at any
// size, filled flat, from a photo (full-range BT.601, as the face glue hands
// them over), or with a drawn face whose eye and mouth points are known.

#include <QImage>
#include <QPainter>

#include <cstring>
#include <vector>

#include "faceengine/image/bfbimage.h"

struct OwnedImage {
    std::vector<uint8_t> bytes[3];
    SFBImage image{};

    OwnedImage() = default;
    OwnedImage(SFBPixelFormat format, int w, int h, uint8_t fill = 128) { reset(format, w, h, fill); }
    OwnedImage(const OwnedImage &) = delete;
    OwnedImage &operator=(const OwnedImage &) = delete;

    void reset(SFBPixelFormat format, int w, int h, uint8_t fill = 128)
    {
        BFBPlaneGeometry g{};
        BFB_PlaneGeometry(format, w, h, &g);
        std::memset(&image, 0, sizeof image);
        image.format = format;
        image.width = w;
        image.height = h;
        for (int i = 0; i < g.planes; ++i) {
            const size_t stride = i == 0 ? g.stride0 : g.strideC;
            const size_t rows = i == 0 ? g.rows0 : g.rowsC;
            bytes[i].assign(stride * rows, fill);
            image.planes[i] = {int32_t(stride), bytes[i].data()};
        }
    }

    uint8_t &at(int plane, int row, int byte)
    {
        return bytes[plane][size_t(row) * image.planes[plane].stride + byte];
    }

    // A photo as planar 4:2:0 with chroma from the top-left pixel of each block.
    static void fromPhoto(const QImage &photo, OwnedImage &out)
    {
        const QImage rgb = photo.convertToFormat(QImage::Format_RGB888);
        out.reset(SFB_FORMAT_YCBCR420_PLANAR, rgb.width(), rgb.height());
        for (int y = 0; y < rgb.height(); ++y) {
            const uchar *row = rgb.constScanLine(y);
            for (int x = 0; x < rgb.width(); ++x) {
                const int r = row[3 * x], g = row[3 * x + 1], b = row[3 * x + 2];
                out.at(0, y, x) = uint8_t((19595 * r + 38470 * g + 7471 * b + 32768) >> 16);
                if ((x | y) & 1)
                    continue;
                out.at(1, y / 2, x / 2) =
                    uint8_t(qBound(0, 128 + ((-11059 * r - 21709 * g + 32768 * b) >> 16), 255));
                out.at(2, y / 2, x / 2) =
                    uint8_t(qBound(0, 128 + ((32768 * r - 27439 * g - 5329 * b) >> 16), 255));
            }
        }
    }
};

// A face drawn in grey on a light background: a skin oval, two dark eyes and
// a dark mouth at known centres.
struct DrawnFace {
    QPoint firstEye, secondEye, mouth;
    QRect box;

    static DrawnFace draw(QImage &canvas, QRect box)
    {
        QPainter p(&canvas);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(200, 160, 140));
        p.drawEllipse(box);
        DrawnFace f;
        f.box = box;
        f.firstEye = QPoint(box.left() + box.width() * 3 / 10, box.top() + box.height() * 2 / 5);
        f.secondEye = QPoint(box.left() + box.width() * 7 / 10, f.firstEye.y());
        f.mouth = QPoint(box.center().x(), box.top() + box.height() * 3 / 4);
        p.setBrush(QColor(30, 20, 20));
        const int r = qMax(2, box.width() / 16);
        p.drawEllipse(f.firstEye, r, r / 2 + 1);
        p.drawEllipse(f.secondEye, r, r / 2 + 1);
        p.setBrush(QColor(150, 40, 50));
        p.drawEllipse(f.mouth, box.width() / 6, box.height() / 20 + 1);
        return f;
    }
};
