/*
 * Turns and mirrors finished pixels, and works out where a crop rectangle lands in the turned
 * image. Orientation code, crop flips and crop angle are first folded into one small matrix, which
 * then moves both the rectangle and the pixels, so the two cannot disagree. The crop rectangle
 * function works from fractions of the photo and the angle alone, without touching pixels. The
 * remaining helpers trim a rectangle to an aspect ratio and exchange red and blue in place.
 */
#include "platform/apply/outputorientation.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{

// An integer 2 x 2 matrix acting on (x, y) with y pointing down: x' = a x + b y,
// y' = c x + d y. Every matrix here is a quarter turn or a mirror, so its inverse
// is its transpose.
struct Turn {
    int a = 1, b = 0, c = 0, d = 1;
    // This turn followed by `next`.
    Turn then(const Turn &next) const
    {
        // This is the matrix product next times this, so the order of chained calls is the order
        // in which the turns happen.
        return {next.a * a + next.b * c, next.a * b + next.b * d, next.c * a + next.d * c,
                next.c * b + next.d * d};
    }
    Turn inverse() const { return {a, c, b, d}; }
    bool isIdentity() const { return a == 1 && b == 0 && c == 0 && d == 1; }
};

// The point (1, 0), to the right, goes to (0, 1), which is down because y points down.
const Turn kQuarter{0, -1, 1, 0}; // 90 degrees clockwise on screen
const Turn kMirrorX{-1, 0, 0, 1};
const Turn kMirrorY{1, 0, 0, -1};

Turn forCode(int code)
{
    Turn t;
    switch (std::abs(code)) {
    case 2:
        t = kMirrorX;
        break;
    case 3:
        t = kQuarter.then(kQuarter);
        break;
    case 4:
        t = kMirrorY;
        break;
    // The product is {0, 1, 1, 0}, which exchanges x and y.
    case 5:
        t = kQuarter.then(kMirrorX);
        break;
    case 6:
        t = kQuarter;
        break;
    case 7:
        t = kQuarter.then(kQuarter).then(kQuarter).then(kMirrorX);
        break;
    case 8:
        t = kQuarter.then(kQuarter).then(kQuarter);
        break;
    default:
        break;
    }
    // Only codes 6 and 8 are changed by this, each becoming the other; the remaining turns are
    // their own inverses.
    return code < 0 ? t.inverse() : t;
}

} // namespace

namespace OutputOrientation
{

// An angle of 89.9 gives 0 and -90 gives 3. Exactly 360 is not reduced and gives 4, so callers
// must accept a full circle: orientBuffer turns four times back to the start, cropRectInPixels
// takes the remainder by 4.
int quarterTurns(double angle)
{
    int a = int(angle);
    while (a < 0)
        a += 360;
    while (a > 360)
        a -= 360;
    return a / 90;
}

bool orientBuffer(const uint8_t *pixels, size_t byteCount, int width, int height, size_t stride,
                  int bytesPerPixel, int orientation, const CropSettings *crop, QRectF *rect, Pixels *out)
{
    // The last row must be present at full stride too. On failure neither rect nor out has been
    // touched.
    if (width <= 0 || height <= 0 || stride < size_t(width) * bytesPerPixel ||
        byteCount < stride * size_t(height))
        return false;
    Turn t = forCode(orientation);
    if (crop) {
        if (crop->flipHorizontal)
            t = t.then(kMirrorX);
        if (crop->flipVertical)
            t = t.then(kMirrorY);
        // The turns come after the flips; with one flip and an odd number of turns, the other
        // order would give a different image.
        for (int q = quarterTurns(crop->angle); q > 0; --q)
            t = t.then(kQuarter);
    }
    const bool swap = t.a == 0; // the x axis turns onto the y axis
    const int w2 = swap ? height : width;
    const int h2 = swap ? width : height;
    if (rect) {
        // The rectangle's corners, about the centre, into the turned image.
        const QPointF corners[4] = {rect->topLeft(), rect->topRight(), rect->bottomLeft(),
                                    rect->bottomRight()};
        double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
        for (const QPointF &p : corners) {
            // Corners are measured from width / 2, as they lie on pixel edges. In a 6 x 4 image
            // turned once, the rectangle at (0, 0) of size 2 x 1 becomes (3, 0) of size 1 x 2.
            // Minimum and maximum are needed because a turn changes which corner is top left.
            const double u = p.x() - width / 2.0, v = p.y() - height / 2.0;
            const double x = t.a * u + t.b * v + w2 / 2.0, y = t.c * u + t.d * v + h2 / 2.0;
            x0 = std::min(x0, x);
            x1 = std::max(x1, x);
            y0 = std::min(y0, y);
            y1 = std::max(y1, y);
        }
        *rect = QRectF(x0, y0, x1 - x0, y1 - y0);
    }
    out->width = w2;
    out->height = h2;
    // Five 3-byte pixels take 15 bytes and are padded to 16.
    out->stride = (size_t(w2) * bytesPerPixel + 3) / 4 * 4;
    // This overwrites the old contents, so the source pixels must not lie in this same buffer.
    out->bytes.assign(out->stride * h2, 0);
    // Each source pixel centre, doubled to stay in integers, turned about the centre.
    for (int y = 0; y < height; ++y) {
        const uint8_t *src = pixels + size_t(y) * stride;
        const int v = 2 * y - (height - 1);
        for (int x = 0; x < width; ++x) {
            const int u = 2 * x - (width - 1);
            // The sum is always even and not negative, so halving is exact. In a 3 x 2 image
            // turned once, pixel (0, 0) has u = -2 and v = -1 and lands at dx = (1 + 1) / 2 = 1,
            // dy = (-2 + 2) / 2 = 0, the top right.
            const int dx = (t.a * u + t.b * v + (w2 - 1)) / 2;
            const int dy = (t.c * u + t.d * v + (h2 - 1)) / 2;
            std::memcpy(out->bytes.data() + size_t(dy) * out->stride + size_t(dx) * bytesPerPixel,
                        src + size_t(x) * bytesPerPixel, size_t(bytesPerPixel));
        }
    }
    return true;
}

QRectF cropRectInPixels(const CropSettings &crop, int width, int height, double scale)
{
    const int q = quarterTurns(crop.angle) % 4;
    double w = crop.rect.width() * width * scale;
    double h = crop.rect.height() * height * scale;
    // The crop centre is kept as an offset from the photo's middle, so a turn only exchanges and
    // negates the two offsets.
    double ox = (crop.rect.center().x() - 0.5) * width * scale;
    double oy = (crop.rect.center().y() - 0.5) * height * scale;
    double imageW = width * scale, imageH = height * scale;
    if (q % 2 == 1) {
        std::swap(w, h);
        std::swap(imageW, imageH);
    }
    double tx = ox, ty = oy;
    switch (q) {
    case 1:
        tx = -oy;
        ty = ox;
        break;
    case 2:
        tx = -ox;
        ty = -oy;
        break;
    case 3:
        tx = oy;
        ty = -ox;
        break;
    default:
        break;
    }
    // For a 400 x 200 photo at scale 1, angle 90 and a crop of the top left quarter, the offset
    // (-100, -50) becomes (50, -100) and the result is (100, 0) of size 100 x 200.
    return QRectF(imageW / 2 + tx - w / 2, imageH / 2 + ty - h / 2, w, h);
}

QRect fitRectToAspect(const QRect &rect, int a, int b)
{
    if (a <= 0 || b <= 0 || rect.width() <= 0 || rect.height() <= 0)
        return rect;
    const double target = double(a) / b;
    const double current = double(rect.width()) / rect.height();
    if (target > current) {
        // The target is wider, so the width stays and the height shrinks: 300 x 300 at 3 : 2 gives
        // a height of 200.
        const int h = int(rect.width() / double(a) * b);
        return QRect(0, int((rect.height() - h) / 2.0), rect.width(), h);
    }
    if (target < current) {
        const int w = int(rect.height() / double(b) * a);
        return QRect(int((rect.width() - w) / 2.0), 0, w, rect.height());
    }
    return rect;
}

void swapRedBlue(uint8_t *pixels, int width, int height, size_t stride, int bytesPerPixel)
{
    for (int y = 0; y < height; ++y) {
        uint8_t *p = pixels + size_t(y) * stride;
        for (int x = 0; x < width; ++x, p += bytesPerPixel)
            std::swap(p[0], p[2]);
    }
}

} // namespace OutputOrientation
