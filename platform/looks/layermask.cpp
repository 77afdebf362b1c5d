/*
 * Turns a layer mask's geometry into a grey mask of the photo's size, in three stages that
 * renderLayerMask runs in order. The shape is drawn centred on an n x n square, shrunk if it would
 * be too large. The square is then painted on a raster of the crop's aspect, where the mask's
 * centre and angle are applied, the shrink is undone and the crop's turns and flips follow. Last,
 * that raster is sampled over the crop rectangle. The shrink factor from the first stage must
 * reach the second unchanged, or the shape comes out at the wrong size.
 */
#include "platform/looks/layermask.h"

#include "base/rowbands.h"

#include <QImage>
#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace
{

// A raster of an extreme aspect would need an unbounded buffer; its shape is
// drawn at most this many times longer than the square.
constexpr int kMaxStretch = 16;

// The painting is done in RGB32, so the grey value goes into all three channels and fromImage can
// read it back from blue alone.
QImage toImage(const GreyRaster &g)
{
    QImage img(g.width, g.height, QImage::Format_RGB32);
    for (int y = 0; y < g.height; ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < g.width; ++x) {
            const int v = g.at(x, y);
            line[x] = qRgb(v, v, v);
        }
    }
    return img;
}

GreyRaster fromImage(const QImage &img)
{
    GreyRaster g(img.width(), img.height(), 0);
    for (int y = 0; y < g.height; ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(img.constScanLine(y));
        for (int x = 0; x < g.width; ++x)
            g.at(x, y) = uint8_t(qBlue(line[x]));
    }
    return g;
}

// Draws a circle on a stretched buffer, then squeezes the buffer to the square to get the ellipse.
// With n 1000, w 0.5 and h 0.25 the buffer is 1000 x 2000 and the radius 250: half the width, and
// 500 / 2000 = 0.25 of the height.
GreyRaster radial(int n, double w, double h, double feather)
{
    // The negated tests also catch a size that is not a number, and they keep zero out of the
    // divisions below.
    if (!(w > 0) || !(h > 0))
        return GreyRaster(n, n, 255);
    int nr, nc;
    double t;
    if (w > h) {
        nc = n;
        nr = int(std::min<double>(double(n) * kMaxStretch, w * n / h));
        t = n * w / 2;
    } else {
        nr = n;
        nc = int(std::min<double>(double(n) * kMaxStretch, h * n / w));
        t = n * h / 2;
    }
    GreyRaster buf(nc, nr, 255);
    const double inner = (1 - feather) * t;
    for (int i = 0; i < nr; ++i)
        for (int j = 0; j < nc; ++j) {
            const double di = i - nr / 2, dj = j - nc / 2;
            buf.at(j, i) = uint8_t(LayerMasks::maskRamp(std::sqrt(di * di + dj * dj), t, inner));
        }
    return LayerMasks::stretchGrayToSquare(buf, n);
}

// Rows before s stay 255, the next m rows fall towards 0 and the rest are 0. With n 1000, height
// 0.25 and feather 0.25, s and m are both 250, and row 375 gets 255 - 127.5, cut to 127.
GreyRaster top(int n, double height, double feather)
{
    GreyRaster g(n, n, 255);
    const int s = std::min(n - 1, std::max(0, int((0.5 - height) * n)));
    int m = std::max(0, int(n * feather));
    // The ramp is shortened to end on the last row. An m of 0 is harmless, since the branch that
    // divides by it is then not taken.
    if (s + m > n - 1)
        m = n - s - 1;
    for (int i = s; i < n; ++i) {
        const int v = i < s + m ? int(255 - double(i - s) * 255 / m) : 0;
        std::fill_n(&g.at(0, i), n, uint8_t(v));
    }
    return g;
}

// The reverse of top: 0 down to row e - l, a rise over l rows, then 255 from row e on. With n
// 1000, height 0.25 and feather 0.25, e is 750 and l is 250, so row 625 gets 127.
GreyRaster bottom(int n, double height, double feather)
{
    GreyRaster g(n, n, 255);
    const int e = std::max(0, std::min(n - 1, int((height + 0.5) * n)));
    const int l = std::min(e, std::max(0, int(n * feather)));
    for (int i = 0; i < e; ++i) {
        const int v = i < e - l ? 0 : int(double(i + l - e) * 255 / l);
        std::fill_n(&g.at(0, i), n, uint8_t(v));
    }
    return g;
}

// Drawn at the photo's aspect r, not on the square, so that the corners are true quarter circles
// there; the final squeeze to n x n is undone when placeMask stretches the square back.
GreyRaster roundRect(int n, double r, double w, double h, double radius, double feather)
{
    int nc, nr;
    if (r > 1) {
        nc = int(std::min<double>(double(n) * kMaxStretch, n * r));
        nr = n;
    } else {
        nc = n;
        nr = int(std::min<double>(double(n) * kMaxStretch, n / r));
    }
    GreyRaster buf(std::max(1, nc), std::max(1, nr), 255);
    const int y0 = int((0.5 - h / 2) * nr), y1 = int((h / 2 + 0.5) * nr);
    const int x0 = int((0.5 - w / 2) * nc), x1 = int((w / 2 + 0.5) * nc);
    const double c = nc * radius;
    // The feather may not reach past the middle of the shorter side, or the ramps of opposite
    // edges would overlap.
    const int d = std::min({(y1 - y0) / 2, (x1 - x0) / 2, int(nc * feather)});
    for (int i = std::max(0, y0); i < std::min(y1, nr); ++i)
        for (int j = std::max(0, x0); j < std::min(x1, nc); ++j) {
            const bool left = j < x0 + c, right = j >= x1 - c, upper = i < y0 + c, lower = i >= y1 - c;
            int v;
            if ((left || right) && (upper || lower)) {
                // In a corner the distance is taken from the centre of its arc, so the ramp
                // follows the curve.
                const double cx = left ? x0 + c : x1 - c, cy = upper ? y0 + c : y1 - c;
                v = LayerMasks::maskRamp(std::hypot(j - cx, i - cy), c, c - d);
            } else {
                // Elsewhere the nearest edge decides: with d 10, a pixel 4 in from the edge gets
                // 255 - 102 = 153.
                const int k = std::min({i - y0, y1 - i, j - x0, x1 - j});
                v = k < d ? int(255 - double(k) * 255 / d) : 0;
            }
            buf.at(j, i) = uint8_t(std::max(0, std::min(255, v)));
        }
    return LayerMasks::stretchGrayToSquare(buf, n);
}

QTransform mirrorY(double h)
{
    return QTransform(1, 0, 0, -1, 0, h);
}
QTransform mirrorX(double w)
{
    return QTransform(-1, 0, 0, 1, w, 0);
}

} // namespace

namespace LayerMasks
{

int maskRamp(double distance, double outer, double inner)
{
    // Both ends are tested before the division: with no feather outer equals inner, and one of the
    // two tests then catches the distance.
    if (distance >= outer)
        return 255;
    if (distance <= inner)
        return 0;
    // With outer 300 and inner 200, a distance of 250 gives 255 - 127.5, cut to 127.
    return int(255 - (outer - distance) * 255 / (outer - inner));
}

int maskQuarterTurns(float angle)
{
    double a = angle;
    while (a < 0)
        a += 360;
    // Exactly 360 is left alone and yields 4 turns, which is even and falls to the default case in
    // placeMask, the same as no turn. An angle of -90 becomes 270, so 3 turns.
    while (a > 360)
        a -= 360;
    return int(a / 90);
}

bool isOddQuarterTurn(float angle)
{
    return maskQuarterTurns(angle) % 2 == 1;
}

GreyRaster stretchGrayToSquare(const GreyRaster &grey, int n)
{
    // The image wraps the raster's own bytes, so the row length is passed explicitly: the raster's
    // rows are packed, while QImage would otherwise assume rows padded to four bytes.
    QImage src(grey.bytes.data(), grey.width, grey.height, grey.width, QImage::Format_Grayscale8);
    const QImage scaled = src.scaled(n, n, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                              .convertToFormat(QImage::Format_Grayscale8);
    GreyRaster out(n, n, 0);
    // Copied row by row because the scaled image's rows may carry padding.
    for (int y = 0; y < n; ++y)
        std::copy_n(scaled.constScanLine(y), n, &out.at(0, y));
    return out;
}

GreyRaster rasterizeLayerMask(const VEKLayerMask &source, double r, double *scale, int n)
{
    VEKLayerMask m = source;
    // Radial and rounded shapes are measured by their longer side, gradients by the photo's
    // longer-to-shorter aspect, which is at least 1, so gradients are shrunk every time.
    const double f = (m.type == MASK_RADIAL || m.type == MASK_ROUNDRECT) ? std::max(m.width, m.height)
                                                                         : (r > 1 ? r : 1 / r);
    const double p = 1.5 * f;
    *scale = 1;
    // A radial mask 0.8 wide gives p = 1.2 and is drawn 0.8 / 1.2 = 0.67 wide; placeMask enlarges
    // it again by the returned scale.
    if (p > 1) {
        m.width = float(m.width / p);
        m.height = float(m.height / p);
        m.radius = float(m.radius / p);
        m.feather = float(m.feather / p);
        *scale = p;
    }
    GreyRaster g;
    switch (m.type) {
    case MASK_RADIAL:
        g = radial(n, m.width, m.height, m.feather);
        break;
    case MASK_TOP:
        g = top(n, m.height, m.feather);
        break;
    case MASK_BOTTOM:
        g = bottom(n, m.height, m.feather);
        break;
    case MASK_ROUNDRECT:
        g = roundRect(n, r, m.width, m.height, m.radius, m.feather);
        break;
    default:
        g = GreyRaster(n, n, 255);
        break;
    }
    const double a = std::max(0.0, 1.0 - m.transparency);
    if (a < 1) {
        // Transparency fades towards the value that means no effect: 255 for a radial mask that is
        // not inverted, 0 for the others. At 0.5, a 0 in the first case and a 255 in the second
        // both become 127.
        const bool radialKeep = m.type == MASK_RADIAL && !m.invert;
        for (auto &v : g.bytes)
            v = uint8_t(radialKeep ? int(255 - (255 - v) * a) : int(v * a));
    }
    return g;
}

GreyRaster placeMask(const VEKLayerMask &mask, const GreyRaster &square, double r, double scale,
                     const VEKCropParams *crop, int n, int resampling)
{
    int W, H;
    if (r > 1) {
        W = int(std::min<double>(double(n) * kMaxStretch, n * r));
        H = n;
    } else {
        W = n;
        H = int(std::min<double>(double(n) * kMaxStretch, n / r));
    }
    W = std::max(1, W);
    H = std::max(1, H);
    QImage placed(W, H, QImage::Format_RGB32);
    // Pixels the drawn square does not reach keep this fill.
    placed.fill(mask.type == MASK_BOTTOM ? Qt::black : Qt::white);
    {
        QPainter p(&placed);
        p.setRenderHint(QPainter::SmoothPixmapTransform, resampling >= 1);
        // QTransform products act left to right: the raster's middle goes to the origin, is
        // rotated and scaled there, then moves to the mask's centre. centerY counts upwards, so
        // 0.75 on a raster 1000 high lands at y 250.
        const QTransform t = QTransform::fromTranslate(-W / 2.0, -H / 2.0) * QTransform().rotate(mask.angle) *
                             QTransform::fromScale(scale, scale) *
                             QTransform::fromTranslate(W / 2.0 + (mask.centerX - 0.5) * W,
                                                       H / 2.0 + (1 - mask.centerY - 0.5) * H);
        p.setTransform(t);
        // A gradient is drawn four times wider, centred, so that once rotated it
        // still reaches every corner of the raster.
        const QRectF target = (mask.type == MASK_TOP || mask.type == MASK_BOTTOM)
                                  ? QRectF(-1.5 * W, 0, 4.0 * W, H)
                                  : QRectF(0, 0, W, H);
        p.drawImage(target, toImage(square), QRectF(0, 0, square.width, square.height));
    }
    if (crop && (crop->flipHorizontal || crop->flipVertical || crop->angle != 0)) {
        // An odd number of quarter turns swaps the sides. Only whole quarter turns are applied
        // here; the rest of the crop angle is dropped.
        const bool odd = isOddQuarterTurn(crop->angle);
        const int w2 = odd ? H : W, h2 = odd ? W : H;
        QTransform t;
        switch (maskQuarterTurns(crop->angle)) {
        case 1:
            // The shift before the turn brings the result back into the positive quadrant: a point
            // (x, y) ends at (w2 - y, x).
            t = QTransform::fromTranslate(0, -w2) * QTransform().rotate(90);
            break;
        case 2:
            t = mirrorY(h2) * mirrorX(w2);
            break;
        case 3:
            t = QTransform::fromTranslate(-h2, 0) * QTransform().rotate(-90);
            break;
        default:
            break;
        }
        // The flips come after the turn, so they mirror within the turned size w2 x h2.
        if (crop->flipVertical)
            t = t * mirrorY(h2);
        if (crop->flipHorizontal)
            t = t * mirrorX(w2);
        QImage turned(w2, h2, QImage::Format_RGB32);
        turned.fill(Qt::white);
        QPainter p(&turned);
        p.setTransform(t);
        p.drawImage(0, 0, placed);
        // The painter has to finish before its image is handed over.
        p.end();
        placed = turned;
    }
    return fromImage(placed);
}

GreyRaster fitMaskToImage(int width, int height, const VEKCropParams *crop, const GreyRaster &placed)
{
    GreyRaster out(width, height, 0);
    double rw = width, rh = height, left = 0, topEdge = 0;
    if (crop) {
        rw = width * double(crop->width);
        rh = height * double(crop->height);
        // A flipped crop has its centre mirrored to find the rectangle in the stored photo: on a
        // width of 1000 with crop width 0.5, a centerX of 0.25 starts at 0, flipped at 500.
        const double cx = crop->flipHorizontal ? 1 - crop->centerX : crop->centerX;
        const double cy = crop->flipVertical ? 1 - crop->centerY : crop->centerY;
        left = width * cx - rw / 2;
        topEdge = height * cy - rh / 2;
    }
    if (!(rw > 0) || !(rh > 0) || placed.width == 0 || placed.height == 0)
        return out;
    // Bilinear sampling of the placed raster over the rectangle; the rest stays 0.
    const double sx = placed.width / rw, sy = placed.height / rh;
    // Rounded outwards so that partly covered pixels get a value too, then clipped to the photo.
    const int x0 = std::max(0, int(std::floor(left))), x1 = std::min(width, int(std::ceil(left + rw)));
    const int y0 = std::max(0, int(std::floor(topEdge))), y1 = std::min(height, int(std::ceil(topEdge + rh)));
    if (x0 >= x1 || y0 >= y1)
        return out;
    lumetta::px::forEachRowBand(size_t(y1 - y0), [&](size_t first, size_t end) {
        for (size_t row = first; row < end; ++row) {
            const int y = y0 + int(row);
            // Pixel centres are matched, hence the two halves: with sy 0.5 and the top edge at 0,
            // row 3 reads 1.25, a quarter of the way from raster row 1 to row 2. The clamp repeats
            // the border samples.
            const double v = std::min(std::max((y + 0.5 - topEdge) * sy - 0.5, 0.0), placed.height - 1.0);
            const int vy = int(v);
            const int vy1 = std::min(vy + 1, placed.height - 1);
            const double fy = v - vy;
            uint8_t *dst = &out.at(0, y);
            for (int x = x0; x < x1; ++x) {
                const double u = std::min(std::max((x + 0.5 - left) * sx - 0.5, 0.0), placed.width - 1.0);
                const int ux = int(u);
                const int ux1 = std::min(ux + 1, placed.width - 1);
                const double fx = u - ux;
                const double a = placed.at(ux, vy) + (placed.at(ux1, vy) - placed.at(ux, vy)) * fx;
                const double b = placed.at(ux, vy1) + (placed.at(ux1, vy1) - placed.at(ux, vy1)) * fx;
                dst[x] = uint8_t(a + (b - a) * fy + 0.5);
            }
        }
    });
    return out;
}

GreyRaster renderLayerMask(const VEKLayerMask &mask, const VEKCropParams &crop, int width, int height)
{
    constexpr int kRaster = 1024;
    // The crop's aspect in pixels, not in fractions of the photo.
    double r = (double(crop.width) / crop.height) * (double(width) / height);
    // A zero-sized crop or photo falls back to a square, because the stages divide by r.
    if (!(r > 0) || !std::isfinite(r))
        r = 1;
    // The mask is placed in the turned view, whose aspect is the inverse; placeMask then turns it
    // into the stored orientation.
    if (isOddQuarterTurn(crop.angle))
        r = 1 / r;
    double scale = 1;
    const GreyRaster square = rasterizeLayerMask(mask, r, &scale, kRaster);
    const GreyRaster placed = placeMask(mask, square, r, scale, &crop, kRaster, 2);
    return fitMaskToImage(width, height, &crop, placed);
}

} // namespace LayerMasks
