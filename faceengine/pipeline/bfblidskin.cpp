/*
 * Samples a ring of skin around the eye's outline once, at construction, and keeps its median luma
 * and chroma as the reference the later tests compare pixels with. Luma comes from the saved copy
 * inside the box where there is one, so make-up already drawn does not shift the result, while
 * chroma is read from the image. Without enough ring samples the skin stays unknown: the dark test
 * then answers false and the outline is left unmoved.
 */
#include "faceengine/pipeline/bfblidskin.h"

#include "faceengine/pipeline/bfblidoutline.h"

BFBLidSkin::BFBLidSkin(const SFBImage &img, const BFBLidGeometry &geometry, const BFBRect &box,
                       const uint8_t *saved, const BFBEyeRecord *iris)
    : m_iris(iris), m_box(box), m_saved(saved)
{
    if (!m_yuv.bind(&img))
        return;
    std::vector<uint8_t> lumas, cbs, crs;
    for (int32_t y = box.y; y < box.y + box.height; y += 2)
        for (int32_t x = box.x; x < box.x + box.width; x += 2) {
            const double d = geometry.beyond(x, y);
            if (d < kRingFrom || d > kRingTo)
                continue;
            int Y = 0, cb = 0, cr = 0;
            m_yuv.read(x, y, Y, cb, cr);
            lumas.push_back(saved ? saved[int64_t(y - box.y) * box.width + (x - box.x)] : uint8_t(Y));
            cbs.push_back(uint8_t(cb));
            crs.push_back(uint8_t(cr));
        }
    // Returning here leaves m_known false, and share() then gives 256 everywhere.
    if (lumas.size() < 16)
        return;
    m_y = median(lumas), m_u = median(cbs) - 128.0, m_v = median(crs) - 128.0;
    // With 100 samples this picks index 90, so a few glints in the ring do not set the light
    // level.
    std::nth_element(lumas.begin(), lumas.begin() + ptrdiff_t(lumas.size() * 9 / 10), lumas.end());
    m_light = std::max<double>(m_y, lumas[lumas.size() * 9 / 10]);
    m_saturation2 = m_u * m_u + m_v * m_v;
    // A zero median would make the fades in share() and darkness() divide by zero.
    m_known = m_y > 0;
}

bool BFBLidSkin::showsDarkWithin(const BFBLidGeometry &geometry) const
{
    if (!m_known)
        return false;
    int64_t inside = 0, dark = 0;
    for (int32_t y = m_box.y; y < m_box.y + m_box.height; ++y)
        for (int32_t x = m_box.x; x < m_box.x + m_box.width; ++x) {
            if (geometry.beyond(x, y) >= 0)
                continue;
            int Y = 0, u = 0, v = 0;
            if (!sample(x, y, &Y, &u, &v))
                continue;
            ++inside;
            // With a median of 150, a pixel counts as dark below 120; of 200 pixels inside, 40
            // must be.
            dark += Y < kDarkest * m_y;
        }
    return inside > 0 && double(dark) >= kDarkShare * double(inside);
}

void BFBLidSkin::rimFoundUnder(const BFBPoint *contour, int32_t n)
{
    // If the lid has no height at the iris's centre column, m_irisTop keeps its earlier value.
    double y = 0;
    if (m_iris && n >= 4 && BFB_LidAt(contour, n, 0, n / 2, m_iris->centreX, &y))
        m_irisTop = y;
}

void BFBLidSkin::openToRim(BFBPoint *contour, int32_t n) const
{
    if (!m_known || n < 6)
        return;
    const int32_t inner = n / 2;
    const double width =
        std::hypot(double(contour[inner].x - contour[0].x), double(contour[inner].y - contour[0].y));
    // An eye 50 pixels wide is searched 4 pixels out, one 20 wide the minimum of 2.
    const double most = std::max(kLeastRimSearch, kRimSearch * width);
    // All offsets are read from the unmoved outline before any point shifts, since each normal
    // depends on the neighbours. The corners keep 0, and n must not exceed BFB_MOST_OUTLINE.
    double moves[BFB_MOST_OUTLINE] = {};
    double nx[BFB_MOST_OUTLINE] = {}, ny[BFB_MOST_OUTLINE] = {};
    for (int32_t i = 1; i < n; ++i)
        if (i != inner)
            moves[i] = rimOffset(contour, n, i, most, &nx[i], &ny[i]);
    // Each point takes the middle of its own and its neighbours' moves, so
    // a lash or a catchlight read at one point does not kink the lid.
    for (int32_t i = 1; i < n; ++i) {
        if (i == inner)
            continue;
        // Moves of 0, 3 and 1 give 1. A point whose opening was too low has a zero normal and
        // stays put whatever its neighbours found.
        double m[3] = {moves[i - 1], moves[i], moves[(i + 1) % n]};
        std::sort(m, m + 3);
        contour[i].x += int32_t(std::lround(m[1] * nx[i]));
        contour[i].y += int32_t(std::lround(m[1] * ny[i]));
    }
}

double BFBLidSkin::rimOffset(const BFBPoint *contour, int32_t n, int32_t i, double most, double *nx,
                             double *ny) const
{
    const int32_t inner = n / 2;
    const BFBPoint p = contour[i], a = contour[i - 1], b = contour[(i + 1) % n];
    double other = 0;
    // The opposite lid's height in the same column gives the opening's height there; points before
    // the inner corner belong to the upper lid.
    if (!(i < inner ? BFB_LidAt(contour, n, inner, 0, p.x, &other)
                    : BFB_LidAt(contour, n, 0, inner, p.x, &other)))
        return 0;
    const double height = std::abs(other - p.y);
    if (height < kLeastOpening)
        return 0;
    double tx = b.x - a.x, ty = b.y - a.y;
    const double len = std::hypot(tx, ty);
    if (len <= 0)
        return 0;
    tx /= len, ty /= len;
    *nx = ty, *ny = -tx;
    // Outward: away from the opening's middle at this column.
    const double middle = 0.5 * (other + p.y);
    if (*ny * (p.y - middle) < 0)
        *nx = -*nx, *ny = -*ny;
    // The opening's colour: the middle quarter of its height at this column.
    double oy = 0, ou = 0, ov = 0;
    int count = 0;
    for (int32_t y = int32_t(std::lround(middle - height / 8));
         y <= int32_t(std::lround(middle + height / 8)); ++y)
        for (int32_t x = p.x - 1; x <= p.x + 1; ++x) {
            int Y = 0, u = 0, v = 0;
            if (!sample(x, y, &Y, &u, &v))
                continue;
            oy += Y, ou += u, ov += v;
            ++count;
        }
    if (count == 0)
        return 0;
    oy /= count, ou /= count, ov /= count;
    // A luma difference of 24 alone is enough, as is one of 17 in a single chroma channel, which
    // counts double.
    if (distance2(oy, ou, ov, m_y, m_u, m_v) < kLeastContrast * kLeastContrast)
        return 0;
    for (double t = 0; t <= most; t += 1) {
        int Y = 0, u = 0, v = 0;
        // The image's edge ends the search, and the distance reached is taken as the offset.
        if (!sample(int32_t(std::lround(p.x + t * *nx)), int32_t(std::lround(p.y + t * *ny)), &Y, &u, &v))
            return t;
        // The upper lashes are as dark as an iris: over the eye only
        // what is lighter than the lid's skin tells the opening.
        if ((i < inner && Y <= m_y) || distance2(Y, u, v, m_y, m_u, m_v) <= distance2(Y, u, v, oy, ou, ov))
            return t;
    }
    // No skin within reach still moves the point, by the full search distance.
    return most;
}

bool BFBLidSkin::sample(int32_t x, int32_t y, int *Y, int *u, int *v) const
{
    const SFBImage *img = m_yuv.image;
    if (x < 0 || y < 0 || x >= img->width || y >= img->height)
        return false;
    m_yuv.read(x, y, *Y, *u, *v);
    // The saved plane is packed, its row length the box's width; pixels outside the box keep the
    // image's luma.
    if (m_saved && x >= m_box.x && y >= m_box.y && x < m_box.x + m_box.width && y < m_box.y + m_box.height)
        *Y = m_saved[int64_t(y - m_box.y) * m_box.width + (x - m_box.x)];
    *u -= 128, *v -= 128;
    return true;
}

double BFBLidSkin::distance2(double y0, double u0, double v0, double y1, double u1, double v1)
{
    return (y0 - y1) * (y0 - y1) + 2 * ((u0 - u1) * (u0 - u1) + (v0 - v1) * (v0 - v1));
}

double BFBLidSkin::median(std::vector<uint8_t> &v)
{
    // Reorders the caller's vector, which must not be empty; for an even count it takes the upper
    // of the two middle values.
    std::nth_element(v.begin(), v.begin() + ptrdiff_t(v.size() / 2), v.end());
    return v[v.size() / 2];
}
