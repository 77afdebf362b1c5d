// Where eye make-up lands round a drawn eye pair at the top of its slider:
// mascara darkens the lash line and thins outward, lashes and liner stay off
// the cheek, eyeshadow's wing ends before the temple, and a soft, flat eye
// still gets a lash line that shows.

#include <QtTest>

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <cstring>
#include <vector>

#include "faceengine/pipeline/bfbedgewidth.h"
#include "faceengine/pipeline/bfbeyemirror.h"
#include "faceengine/pipeline/bfblidband.h"
#include "faceengine/pipeline/bfblidgeometry.h"
#include "faceengine/pipeline/bfblidrim.h"
#include "faceengine/pipeline/bfbmakeupsteps.h"
#include "steprig.h"

namespace
{

// Two eyes 80 pixels wide on skin of luma 170, their openings of luma `inside`:
// first eye corners (60, 100) outer and (140, 100) inner, second (180, 100)
// inner and (260, 100) outer; the upper lids 20 pixels over the corners' line,
// the lower ones 13 under it.
constexpr int kW = 320, kH = 220, kCy = 100, kHalf = 40, kSkin = 170;
constexpr int kUpperLid = kCy - kHalf / 2, kLowerLid = kCy + kHalf / 3;
const int kCentres[2] = {100, 220};

// The lids' heights of a drawn eye: the usual open eye, or a slit (an eye
// narrowed by a smile, 11 pixels from lid to lid).
struct Lids {
    int upper = kUpperLid, lower = kLowerLid;
};
constexpr Lids kOpen{}, kSlit{kCy - 6, kCy + 5};

std::vector<BFBPoint> eyeLandmarks(const Lids &lids = kOpen)
{
    std::vector<BFBPoint> L(250, BFBPoint{0, 0});
    for (int e = 0; e < 2; ++e) {
        const int cx = kCentres[e];
        // First eye 15 outer, 16, 17 upper, 12 inner, 13, 14 lower; second 18
        // inner, 19, 20 upper, 21 outer, 22, 23 lower.
        const int left = e == 0 ? 15 : 18, right = e == 0 ? 12 : 21;
        const int up1 = e == 0 ? 16 : 19, up2 = e == 0 ? 17 : 20, lo1 = e == 0 ? 14 : 23,
                  lo2 = e == 0 ? 13 : 22;
        L[size_t(left)] = {cx - kHalf, kCy};
        L[size_t(right)] = {cx + kHalf, kCy};
        L[size_t(up1)] = {cx - kHalf / 3, lids.upper};
        L[size_t(up2)] = {cx + kHalf / 3, lids.upper};
        L[size_t(lo1)] = {cx - kHalf / 3, lids.lower};
        L[size_t(lo2)] = {cx + kHalf / 3, lids.lower};
    }
    return L;
}

// The opening of each eye, its contour's six points.
QPolygonF opening(const std::vector<BFBPoint> &L, int eye)
{
    QPolygonF poly;
    for (int i :
         eye == 0 ? std::vector<int>{15, 16, 17, 12, 13, 14} : std::vector<int>{18, 19, 20, 21, 22, 23})
        poly << QPointF(L[size_t(i)].x, L[size_t(i)].y);
    return poly;
}

// The core of an opening: shrunk a quarter toward its centre, iris and white.
QPolygonF coreOf(const QPolygonF &opening)
{
    QPointF centre;
    for (const QPointF &q : opening)
        centre += q / opening.size();
    QPolygonF shrunk;
    for (const QPointF &q : opening)
        shrunk << centre + 0.75 * (q - centre);
    return shrunk;
}

// The photo softened by `passes` box blurs of radius 1 across and down, as an
// enlarged small photo or a soft lens gives it.
void soften(QImage &img, int passes)
{
    for (int pass = 0; pass < passes; ++pass)
        for (int across = 0; across < 2; ++across) {
            const QImage from = img.copy();
            for (int y = 0; y < kH; ++y)
                for (int x = 0; x < kW; ++x)
                    for (int c = 0; c < 3; ++c) {
                        int sum = 0;
                        for (int d = -1; d <= 1; ++d) {
                            const int u = std::clamp(across ? x + d : x, 0, kW - 1),
                                      v = std::clamp(across ? y : y + d, 0, kH - 1);
                            sum += from.constScanLine(v)[3 * u + c];
                        }
                        img.scanLine(y)[3 * x + c] = uchar((sum + 1) / 3);
                    }
        }
}

// With `iris`, each opening holds a white (luma about 220) round a brown iris
// and a dark pupil, as a real eye does; otherwise it is flat at `inside`.
// Softened by `blur` passes (see soften), then, with `enlarged`, reduced that
// many times and enlarged back, as a small face enlarged to portrait size is.
// `white`: the white's colour (in shade, near the lid's skin). With `lashes`
// a lash line of that colour four pixels deep lies over each upper lid, as on
// a real eye. The irises lie `gaze` pixels right of the openings' middles.
// With `frame` a glasses frame's sharp dark rim, three pixels deep, crosses
// the photo over the eyes after it was softened: the eyes soft, the frame by
// them sharp. With `glint` a sharp reflection on the glasses, two small white
// bars eight pixels apart (a window's panes), lies in each opening by its
// inner corner. The skin from the corners' line down is `shadeUnder` levels
// darker than the lid's over the eyes (a squint's lower lid and the cheek
// pushed up under it lie in shade; lighter when negative: the cheek lit, the
// lid under the brow in shade). With `underEye` a band of that luma lies
// under each lower lid, kUnderEyeDepth pixels deep: an under-eye in shade
// over a lit cheek.
constexpr int kUnderEyeDepth = 22;
std::vector<uint8_t> eyesPhoto(const std::vector<BFBPoint> &L, int inside, bool iris = false, int blur = 0,
                               int enlarged = 1, QColor white = QColor(225, 222, 215),
                               QColor lashes = QColor(), int gaze = 0, bool frame = false, bool glint = false,
                               int shadeUnder = 0, int underEye = 0)
{
    QImage img(kW, kH, QImage::Format_RGB888);
    // A real eye's lids are skin-coloured (luma about kSkin too).
    img.fill(iris ? QColor(205, 160, 140) : QColor(kSkin, kSkin, kSkin));
    QPainter p(&img);
    p.setPen(Qt::NoPen);
    if (shadeUnder != 0) {
        const int under = kSkin - shadeUnder;
        p.fillRect(0, kCy, kW, kH - kCy, QColor(under, under, under));
    }
    for (int eye = 0; underEye > 0 && eye < 2; ++eye) {
        // The lower lid from the inner corner to the outer, and back under it.
        const QPolygonF poly = opening(L, eye);
        QPolygonF band(QVector<QPointF>{poly[3], poly[4], poly[5], poly[0]});
        for (int i = 3; i >= 0; --i)
            band << band[i] + QPointF(0, kUnderEyeDepth);
        p.setBrush(QColor(underEye, underEye, underEye));
        p.drawPolygon(band);
    }
    for (int eye = 0; eye < 2; ++eye) {
        const QPolygonF poly = opening(L, eye);
        if (lashes.isValid()) {
            p.setPen(QPen(lashes, 8, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
            p.drawPolyline(poly.mid(0, 4));
            p.setPen(Qt::NoPen);
        }
        p.setBrush(iris ? white : QColor(inside, inside, inside));
        p.drawPolygon(poly);
        if (!iris)
            continue;
        QPainterPath clip;
        clip.addPolygon(poly);
        p.setClipPath(clip);
        const QPointF centre(kCentres[eye] + gaze, kCy - 2);
        // In shade the iris is dull too.
        const bool shaded = white != QColor(225, 222, 215);
        p.setBrush(shaded ? QColor(150, 118, 100) : QColor(110, 75, 45));
        p.drawEllipse(centre, 15, 15);
        p.setBrush(shaded ? QColor(100, 80, 75) : QColor(20, 15, 15));
        p.drawEllipse(centre, 6, 6);
        p.setClipping(false);
    }
    p.end();
    soften(img, blur);
    if (enlarged > 1)
        img = img.scaled(kW / enlarged, kH / enlarged, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                  .scaled(kW, kH, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                  .convertToFormat(QImage::Format_RGB888);
    if (frame) {
        QPainter f(&img);
        f.fillRect(0, kUpperLid - 9, kW, 3, QColor(30, 25, 25));
    }
    if (glint) {
        QPainter f(&img);
        for (int eye = 0; eye < 2; ++eye)
            for (int bar : {24, 32}) {
                const int x = eye == 0 ? kCentres[0] + bar : kCentres[1] - bar - 3;
                f.fillRect(x, kCy - 4, 4, 6, QColor(250, 250, 252));
            }
    }
    std::vector<uint8_t> rgb(size_t(kW) * kH * 3);
    for (int y = 0; y < kH; ++y)
        std::memcpy(rgb.data() + size_t(y) * kW * 3, img.constScanLine(y), size_t(kW) * 3);
    return rgb;
}

enum Feature { Mascara, Eyeliner, Eyeshadow };

// The eye pair with `feature` applied at `level`: the luma before and after,
// and the pixels whose colour (either chroma sample) moved by 3 or more.
struct Made {
    std::vector<int> before, after;
    std::vector<bool> recoloured;
    int dY(int x, int y) const { return after[size_t(y * kW + x)] - before[size_t(y * kW + x)]; }
};

// How the drawn eyes look and where the landmarks put them: the lids, the
// photo's softening (see soften), and how many pixels inside the drawn
// openings the landmarks' lids lie, as on a small or blurred eye they often
// do; with `analysed` the face's analysis holds the irises and lids it found.
struct Scene {
    Lids lids;
    int blur = 0, shrink = 0;
    bool analysed = false;
    // The upper lids and the irises' middles the analysis found these many
    // pixels over the drawn ones.
    int lidFoundHigh = 0, irisFoundHigh = 0;
    // The photo enlarged this many times from a smaller one, and the
    // landmarks' lower lids this many pixels over the drawn ones.
    int enlarged = 1, lowerLift = 0;
    bool shadedWhite = false; // the white in shade, nearly the lid's colour
    // The white in half shade: as light as the lid's skin, greyer.
    bool dimWhite = false;
    // The landmarks' eyes this many pixels over the drawn ones (under them
    // when negative), and how unsure the face kit said it was of them (its
    // placings' scatter, in 1/1024 of the eye's width).
    int lift = 0, unsure = 0;
    // The first eye's landmarks alone this many pixels further over the drawn
    // eye (under it when negative), the second's where the lift puts them.
    int firstEyeLift = 0;
    // The landmarks' eyes scaled by this share about their middles (a kit
    // sure of a wrong placing lays them small or low), and a lash line over
    // the drawn upper lids, dark or (`fairLashes`) barely darker than the lid.
    double scale = 1;
    // The landmarks' eyes turned this many degrees about their middles, their
    // outer corners raised (a kit sure of an eye laying it off the eye's tilt).
    double turn = 0;
    // The landmarks' eyes this many pixels right of the drawn ones.
    int across = 0;
    bool lashes = false, fairLashes = false;
    // The irises this many pixels right of the openings' middles (an eye
    // looking aside: one iris reaches its inner corner, the other its outer).
    int gaze = 0;
    // A glasses frame's sharp rim over the eyes, a glint on the glasses by the
    // inner corners (see eyesPhoto).
    bool frame = false, glint = false;
    // The skin under the corners' line this many levels of luma darker than
    // the lid's, and a shaded band of this luma under the lower lids (none
    // at 0; see eyesPhoto).
    int shadeUnder = 0, underEye = 0;
    // A lens glare on the glasses this many pixels wide (none at 0): a
    // bluish near-white patch over each upper lid, right of the iris's middle,
    // sharp on the soft photo.
    int glare = 0;
    // Lashes along the upper lids as a sharp photo shows them, this dark
    // (none at 0): single pixels and small clumps scattered along the rows
    // just over the drawn upper lids, the skin between them.
    int lashDots = 0;
    // Features laid at the top of their sliders before the one measured, as
    // one apply lays them.
    std::vector<Feature> laidFirst;
};

// Runs `feature` at `level` on the rig's faces.
void paint(BFBCore *c, Feature feature, int level)
{
    SFBResult r = SFB_NOTHING_TO_DO;
    if (feature == Mascara) {
        c->mascaraLevel = level;
        c->mascaraOptions[0] = c->mascaraOptions[1] = 1;
        r = BFB_Mascara(c);
    } else if (feature == Eyeliner) {
        c->eyelinerLevel = level;
        c->eyelinerOption = 1;
        r = BFB_Eyeliner(c);
    } else {
        c->eyeshadowLevel = level;
        c->eyeshadowStyle = 1;
        for (auto &colour : c->eyeshadowColours)
            colour[0] = 90, colour[1] = 150, colour[2] = 115; // a cool shadow, off the skin's colour
        r = BFB_Eyeshadow(c);
    }
    if (r != SFB_OK)
        qWarning("the step answered %d", int(r));
}

Made apply(Feature feature, int level, int inside, bool iris, const Scene &scene)
{
    const int shrink = scene.shrink;
    const std::vector<BFBPoint> L = eyeLandmarks(scene.lids);
    std::vector<uint8_t> rgb =
        eyesPhoto(L, inside, iris, scene.blur, scene.enlarged,
                  scene.shadedWhite ? QColor(200, 158, 140)
                  : scene.dimWhite  ? QColor(195, 175, 172)
                                    : QColor(225, 222, 215),
                  !scene.lashes      ? QColor()
                  : scene.fairLashes ? QColor(150, 115, 100)
                                     : QColor(45, 35, 35),
                  scene.gaze, scene.frame, scene.glint, scene.shadeUnder, scene.underEye);
    for (int cx : kCentres)
        for (int y = scene.lids.upper - 7; y < scene.lids.upper - 3; ++y)
            for (int x = cx + 6; x < cx + 6 + scene.glare; ++x) {
                uint8_t *p = rgb.data() + (size_t(y) * kW + size_t(x)) * 3;
                p[0] = 232, p[1] = 240, p[2] = 250;
            }
    if (scene.lashDots > 0)
        for (int cx : kCentres)
            for (int x = cx - kHalf + 8; x < cx + kHalf - 8; x += 5)
                for (int y = scene.lids.upper - 1 - x % 3; y < scene.lids.upper; ++y) {
                    uint8_t *p = rgb.data() + (size_t(y) * kW + size_t(x)) * 3;
                    p[0] = p[1] = p[2] = uint8_t(scene.lashDots);
                }
    Rig rig(rgb, kW, kH, SFB_FORMAT_YCBCR420_PLANAR);
    BFBFaceData &d = rig.addFace({20, 20, 280, 190}, {50, 70, 100, 60}, {170, 70, 100, 60});
    if (scene.analysed) {
        // The analysis found the drawn irises and the lids over and under them
        // (relative to the face box).
        d.eyesFound = 1;
        d.leftEye = ::iris(kCentres[0] - 20, kCy - 2 - scene.irisFoundHigh - 20, 15);
        d.rightEye = ::iris(kCentres[1] - 20, kCy - 2 - scene.irisFoundHigh - 20, 15);
        for (BFBEyeRecord *e : {&d.leftEye, &d.rightEye}) {
            e->upperLimit = scene.lids.upper - scene.lidFoundHigh - 20;
            e->lowerLimit = scene.lids.lower - 20;
        }
    }
    std::vector<BFBPoint> given = L;
    for (int i : {16, 17, 19, 20})
        given[size_t(i)].y += shrink;
    for (int i : {13, 14, 22, 23})
        given[size_t(i)].y -= shrink + scene.lowerLift;
    for (int i = 12; i <= 23; ++i) {
        given[size_t(i)].y -= scene.lift + (i < 18 ? scene.firstEyeLift : 0);
        given[size_t(i)].x += scene.across;
    }
    for (int first : {12, 18}) {
        QPointF middle;
        for (int i = first; i < first + 6; ++i)
            middle += QPointF(given[size_t(i)].x, given[size_t(i)].y) / 6;
        for (int i = first; i < first + 6; ++i) {
            BFBPoint &q = given[size_t(i)];
            q = {int(std::lround(middle.x() + scene.scale * (q.x - middle.x()))),
                 int(std::lround(middle.y() + scene.scale * (q.y - middle.y())))};
            const double a = (first == 12 ? 1 : -1) * scene.turn * M_PI / 180, dx = q.x - middle.x(),
                         dy = q.y - middle.y();
            q = {int(std::lround(middle.x() + dx * std::cos(a) - dy * std::sin(a))),
                 int(std::lround(middle.y() + dx * std::sin(a) + dy * std::cos(a)))};
        }
    }
    given[SFB_EYE_SPREAD_ENTRY] = {scene.unsure, scene.unsure};
    std::copy(given.begin(), given.end(), rig.landmarks.back().begin());
    Made m;
    std::vector<int> cb, cr;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            m.before.push_back(rig.img.luma(x, y));
            cb.push_back(rig.img.cb(x, y));
            cr.push_back(rig.img.cr(x, y));
        }
    for (Feature first : scene.laidFirst)
        paint(rig.core(), first, 255);
    paint(rig.core(), feature, level);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            m.after.push_back(rig.img.luma(x, y));
            const size_t i = size_t(y * kW + x);
            m.recoloured.push_back(std::abs(rig.img.cb(x, y) - cb[i]) >= 3 ||
                                   std::abs(rig.img.cr(x, y) - cr[i]) >= 3);
        }
    return m;
}

// The usual open eye; with `shrink` the landmarks lie inside the openings and
// the analysis found the irises and lids.
Made apply(Feature feature, int level, int inside = 40, bool iris = false, int shrink = 0)
{
    Scene scene;
    scene.shrink = shrink;
    scene.analysed = shrink != 0;
    return apply(feature, level, inside, iris, scene);
}

// The mean darkening over the columns of the lids' middle (the third of the
// eye round its centre) in rows `from` to `to` pixels over the upper lid at `lid`.
double darkeningAbove(const Made &m, int from, int to, int lid = kUpperLid)
{
    double sum = 0;
    int n = 0;
    for (int cx : kCentres)
        for (int x = cx - kHalf / 3; x <= cx + kHalf / 3; ++x)
            for (int d = from; d <= to; ++d) {
                sum -= m.dY(x, lid - d);
                ++n;
            }
    return sum / n;
}

// Of the drawn eye pair whose landmarks are L after a feature: the pixels
// lying at least `depth` pixels inside the openings (`count`) and how many of
// them moved by `least` levels of luma or more.
int movedDeepInside(const Made &m, const std::vector<BFBPoint> &L, int depth, int least, int *count)
{
    int moved = 0;
    *count = 0;
    for (int eye = 0; eye < 2; ++eye) {
        const QPolygonF poly = ::opening(L, eye);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                bool deep = true;
                for (int d = -depth; d <= depth && deep; ++d)
                    for (int e = -depth; e <= depth && deep; ++e)
                        deep = poly.containsPoint(QPointF(x + d, y + e), Qt::OddEvenFill);
                if (!deep)
                    continue;
                ++*count;
                moved += std::abs(m.dY(x, y)) >= least;
            }
    }
    return moved;
}

// Of the drawn eye pair whose landmarks are L after a feature: the pixels of
// the irises inside the openings, short of their blurred edge (`count`), and
// how many of them moved by 3 levels of luma or more.
int irisMoved(const Made &m, const std::vector<BFBPoint> &L, int *count)
{
    int moved = 0;
    *count = 0;
    for (int eye = 0; eye < 2; ++eye) {
        const QPolygonF poly = ::opening(L, eye);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                if (std::hypot(x - kCentres[eye], y - (kCy - 2)) <= 14 &&
                    poly.containsPoint(QPointF(x, y), Qt::OddEvenFill)) {
                    ++*count;
                    moved += std::abs(m.dY(x, y)) >= 3;
                }
    }
    return moved;
}

// Of the drawn eye pair whose landmarks are L after a feature: the pixels of
// the openings' cores (shrunk a quarter toward their centres) that moved
// (luma by 3 or more, or with `colour` either chroma sample too), of how
// many, and the pixels that moved outside the openings.
struct CoreAndAround {
    int changed = 0, core = 0, around = 0;
};

CoreAndAround coreAndAround(const Made &m, const std::vector<BFBPoint> &L, bool colour)
{
    CoreAndAround out;
    for (int eye = 0; eye < 2; ++eye) {
        const QPolygonF drawn = ::opening(L, eye), shrunk = coreOf(drawn);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const bool moved = std::abs(m.dY(x, y)) >= 3 || (colour && m.recoloured[size_t(y * kW + x)]);
                if (shrunk.containsPoint(QPointF(x, y), Qt::OddEvenFill)) {
                    ++out.core;
                    out.changed += moved;
                } else if (!drawn.containsPoint(QPointF(x, y), Qt::OddEvenFill)) {
                    out.around += moved;
                }
            }
    }
    qInfo("%d of the cores' %d pixels changed; %d pixels round the eyes", out.changed, out.core, out.around);
    return out;
}

// Checks that the drawn eye pair of `scene` after a feature kept every pixel of
// its openings' cores (over a thousand of them) while the lids darkened by
// `least` levels at least within six rows over the rims.
void coreKeptAndRimDarkened(const Made &m, const Scene &scene, double least)
{
    const CoreAndAround c = coreAndAround(m, eyeLandmarks(scene.lids), false);
    const double rim = darkeningAbove(m, 1, 6);
    qInfo("darkening over the rim %.1f", rim);
    QVERIFY(c.core > 1000);
    QCOMPARE(c.changed, 0);
    QVERIFY(rim >= least);
}

// A small face as a group photo shows it, enlarged three times: two eyes 18
// pixels wide (corners at kSmallY), their openings 6 pixels high, a white
// round a brown iris (with `shaded` both dull, the white near the lid's
// colour). Drawn sharp, then with `enlarged` reduced three times and enlarged
// back. Its landmarks lie `lift` pixels over the drawn eyes
// (under them when negative) and their lids `shrink` pixels inside the
// openings, as a soft small eye's often do. The luma before and after
// `feature` at `level`.
constexpr int kSmallW = 120, kSmallH = 72, kSmallY = 36, kSmallHalf = 9, kSmallLid = 3;
const int kSmallCentres[2] = {42, 78};

std::vector<BFBPoint> smallEyeLandmarks(int lift, int shrink)
{
    std::vector<BFBPoint> L(250, BFBPoint{0, 0});
    for (int e = 0; e < 2; ++e) {
        const int cx = kSmallCentres[e], y = kSmallY - lift;
        const int outer = e == 0 ? 15 : 21, inner = e == 0 ? 12 : 18;
        const int up[2] = {e == 0 ? 16 : 20, e == 0 ? 17 : 19}, low[2] = {e == 0 ? 14 : 22, e == 0 ? 13 : 23};
        const int side = e == 0 ? -1 : 1; // the outer corner's side
        L[size_t(outer)] = {cx + side * kSmallHalf, y};
        L[size_t(inner)] = {cx - side * kSmallHalf, y};
        for (int k = 0; k < 2; ++k) {
            const int x = cx + (k == 0 ? side : -side) * kSmallHalf / 3;
            L[size_t(up[k])] = {x, y - kSmallLid + shrink};
            L[size_t(low[k])] = {x, y + kSmallLid - shrink};
        }
    }
    return L;
}

QPolygonF smallOpening(int eye)
{
    const std::vector<BFBPoint> L = smallEyeLandmarks(0, 0);
    QPolygonF poly;
    for (int i :
         eye == 0 ? std::vector<int>{15, 16, 17, 12, 13, 14} : std::vector<int>{21, 20, 19, 18, 23, 22})
        poly << QPointF(L[size_t(i)].x, L[size_t(i)].y);
    return poly;
}

Made applySmall(Feature feature, int level, bool enlarged, int lift, int shrink, bool shaded = false)
{
    QImage img(kSmallW, kSmallH, QImage::Format_RGB888);
    img.fill(QColor(205, 160, 140));
    {
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        for (int eye = 0; eye < 2; ++eye) {
            const QPolygonF poly = smallOpening(eye);
            p.setBrush(shaded ? QColor(200, 158, 140) : QColor(225, 222, 215));
            p.drawPolygon(poly);
            QPainterPath clip;
            clip.addPolygon(poly);
            p.setClipPath(clip);
            p.setBrush(shaded ? QColor(150, 118, 100) : QColor(110, 75, 45));
            p.drawEllipse(QPointF(kSmallCentres[eye], kSmallY), 4, 4);
            p.setClipping(false);
        }
    }
    if (enlarged)
        img = img.scaled(kSmallW / 3, kSmallH / 3, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                  .scaled(kSmallW, kSmallH, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                  .convertToFormat(QImage::Format_RGB888);
    std::vector<uint8_t> rgb(size_t(kSmallW) * kSmallH * 3);
    for (int y = 0; y < kSmallH; ++y)
        std::memcpy(rgb.data() + size_t(y) * kSmallW * 3, img.constScanLine(y), size_t(kSmallW) * 3);
    Rig rig(rgb, kSmallW, kSmallH, SFB_FORMAT_YCBCR420_PLANAR);
    rig.addFace({10, 10, 100, 60}, {28, 28, 28, 16}, {64, 28, 28, 16});
    const std::vector<BFBPoint> L = smallEyeLandmarks(lift, shrink);
    std::copy(L.begin(), L.end(), rig.landmarks.back().begin());
    Made m;
    for (int y = 0; y < kSmallH; ++y)
        for (int x = 0; x < kSmallW; ++x)
            m.before.push_back(rig.img.luma(x, y));
    paint(rig.core(), feature, level);
    for (int y = 0; y < kSmallH; ++y)
        for (int x = 0; x < kSmallW; ++x)
            m.after.push_back(rig.img.luma(x, y));
    return m;
}

// Of the small eyes: the pixels of the openings' cores (shrunk a quarter
// toward their centres) that changed by 3 or more, of how many; and the mean
// darkening of the `rows` rows over the drawn upper lids' middle third.
struct SmallEyeChange {
    int changed = 0, core = 0;
    double lid = 0;
};

SmallEyeChange smallEyeChange(const Made &m, int rows)
{
    SmallEyeChange out;
    const auto dY = [&m](int x, int y) {
        return m.after[size_t(y * kSmallW + x)] - m.before[size_t(y * kSmallW + x)];
    };
    int lidPixels = 0;
    for (int eye = 0; eye < 2; ++eye) {
        const QPolygonF shrunk = coreOf(smallOpening(eye));
        for (int y = 0; y < kSmallH; ++y)
            for (int x = 0; x < kSmallW; ++x)
                if (shrunk.containsPoint(QPointF(x, y), Qt::OddEvenFill)) {
                    ++out.core;
                    out.changed += std::abs(dY(x, y)) >= 3;
                }
        const int cx = kSmallCentres[eye];
        for (int x = cx - kSmallHalf / 3; x <= cx + kSmallHalf / 3; ++x)
            for (int y = kSmallY - kSmallLid - rows; y <= kSmallY - kSmallLid - 1; ++y) {
                out.lid -= dY(x, y);
                ++lidPixels;
            }
    }
    out.lid /= lidPixels;
    return out;
}

} // namespace

class LidBandTest : public QObject
{
    Q_OBJECT

  private slots:
    // At the top of the slider mascara is darkest on the lid's rim and thins
    // out along the lashes, where thickened templates made a flat dark block.
    void mascaraDarkensTheLashLineAndThinsOutward()
    {
        const Made m = apply(Mascara, 255);
        const double rim = darkeningAbove(m, 3, 7), middle = darkeningAbove(m, 16, 22),
                     outer = darkeningAbove(m, 28, 34);
        qInfo("darkening on the rim %.1f, a fifth of the eye out %.1f, two fifths out %.1f", rim, middle,
              outer);
        QVERIFY(rim >= 60);
        QVERIFY(rim >= 2 * middle);
        QVERIFY(middle > outer);
        QVERIFY(outer >= 0);
    }

    // Eye make-up at any level stays outside the eye's opening: the iris and
    // the white keep every pixel, however strong the lash line round them is
    // (once a line centred on the contour darkened the top of the iris and the
    // lower white), also where the landmarks' lids lie inside the opening: the
    // outline opens out to the lids the analysis found, the white does not
    // look like the lid's skin and the iris found is left out. Only the
    // opening's own rim pixel may change.
    void theOpeningKeepsItsIrisAndWhite_data()
    {
        QTest::addColumn<int>("feature");
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("shrink");
        for (int shrink : {0, 3})
            for (int level : {127, 191, 255}) {
                const char *off = shrink ? ", landmarks inside the opening" : "";
                QTest::addRow("mascara at %d%s", level, off) << int(Mascara) << level << shrink;
                QTest::addRow("eyeliner at %d%s", level, off) << int(Eyeliner) << level << shrink;
                QTest::addRow("eyeshadow at %d%s", level, off) << int(Eyeshadow) << level << shrink;
            }
    }
    void theOpeningKeepsItsIrisAndWhite()
    {
        QFETCH(int, feature);
        QFETCH(int, level);
        QFETCH(int, shrink);
        const Made m = apply(Feature(feature), level, 0, true, shrink);
        int opening = 0;
        const int changed = movedDeepInside(m, eyeLandmarks(), 1, 1, &opening);
        // Round the eye the feature shows (the line or the shadow over the lid).
        const double lid = darkeningAbove(m, 1, 8);
        qInfo("%d of the openings' %d pixels changed; darkening over the lid %.1f", changed, opening, lid);
        QVERIFY(opening > 2000);
        QCOMPARE(changed, 0);
        if (level == 255 && feature != Eyeshadow)
            QVERIFY(lid >= 40);
    }

    // A colour sample of the photo covers two by two pixels: eyeshadow's
    // colour stays off the opening to its rim, where the block over the rim
    // once took the shadow's weight of its pixel on the lid and coloured the
    // white and the iris beside it.
    void eyeshadowKeepsTheOpeningsColour_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("shrink");
        for (int level : {127, 255})
            for (int shrink : {0, 1}) {
                QTest::addRow("at %d%s", level, shrink ? ", landmarks a pixel inside the opening" : "")
                    << level << shrink;
            }
    }
    void eyeshadowKeepsTheOpeningsColour()
    {
        QFETCH(int, level);
        QFETCH(int, shrink);
        const Made m = apply(Eyeshadow, level, 0, true, shrink);
        const std::vector<BFBPoint> L = eyeLandmarks();
        int recoloured = 0, opening = 0, lid = 0;
        for (int eye = 0; eye < 2; ++eye) {
            const QPolygonF poly = ::opening(L, eye);
            for (int y = 0; y < kH; ++y)
                for (int x = 0; x < kW; ++x) {
                    if (poly.containsPoint(QPointF(x, y), Qt::OddEvenFill)) {
                        ++opening;
                        recoloured += m.recoloured[size_t(y * kW + x)];
                    } else if (y < kUpperLid && x > kCentres[eye] - kHalf / 3 &&
                               x < kCentres[eye] + kHalf / 3) {
                        lid += m.recoloured[size_t(y * kW + x)];
                    }
                }
        }
        qInfo("%d of the openings' %d pixels recoloured, %d over the lids' middle", recoloured, opening, lid);
        QVERIFY(opening > 2000);
        QVERIFY(lid > 200);
        QCOMPARE(recoloured, 0);
    }

    // On a slit of an eye and on a soft photo the landmarks often lie a pixel
    // or two inside the opening, and the face's analysis may have found no
    // iris; on a small face enlarged to portrait size the landmarks' lower lid
    // may sit a tenth of the eye's width inside it, where the photo shows no
    // rim clear enough to find: the lash line still keeps off the opening, so
    // its core (shrunk a quarter toward its centre: iris and white) keeps
    // every pixel at the top of the slider, while the line over the lid shows.
    void theCoreOfASlitOrSoftEyeKeepsItsPixels_data()
    {
        QTest::addColumn<int>("feature");
        QTest::addColumn<int>("upper");
        QTest::addColumn<int>("lower");
        QTest::addColumn<int>("blur");
        QTest::addColumn<int>("enlarged");
        QTest::addColumn<int>("lowerLift");
        const struct {
            const char *name;
            Lids lids;
            int blur, enlarged, lowerLift;
        } eyes[] = {{"slit", kSlit, 0, 1, 0},
                    {"soft open eye", kOpen, 3, 1, 0},
                    {"soft slit", kSlit, 3, 1, 0},
                    {"open eye enlarged 10 times, lower lid a tenth of its width high", kOpen, 0, 10, 6}};
        for (const auto &eye : eyes) {
            QTest::addRow("mascara, %s", eye.name) << int(Mascara) << eye.lids.upper << eye.lids.lower
                                                   << eye.blur << eye.enlarged << eye.lowerLift;
            QTest::addRow("eyeliner, %s", eye.name) << int(Eyeliner) << eye.lids.upper << eye.lids.lower
                                                    << eye.blur << eye.enlarged << eye.lowerLift;
        }
    }
    void theCoreOfASlitOrSoftEyeKeepsItsPixels()
    {
        QFETCH(int, feature);
        QFETCH(int, upper);
        QFETCH(int, lower);
        QFETCH(int, blur);
        QFETCH(int, enlarged);
        QFETCH(int, lowerLift);
        Scene scene;
        scene.lids = {upper, lower};
        scene.blur = blur;
        scene.shrink = 2;
        scene.enlarged = enlarged;
        scene.lowerLift = lowerLift;
        scene.shadedWhite = lowerLift != 0;
        const Made m = apply(Feature(feature), 255, 0, true, scene);
        const std::vector<BFBPoint> L = eyeLandmarks(scene.lids);
        int changed = 0, core = 0;
        for (int eye = 0; eye < 2; ++eye) {
            const QPolygonF shrunk = coreOf(::opening(L, eye));
            for (int y = 0; y < kH; ++y)
                for (int x = 0; x < kW; ++x)
                    if (shrunk.containsPoint(QPointF(x, y), Qt::OddEvenFill)) {
                        ++core;
                        changed += std::abs(m.dY(x, y)) >= 3;
                    }
        }
        const double lid = darkeningAbove(m, 2, 8, upper);
        // Under the eye the line shows within a sixth of its width under the lid.
        const double under = darkeningAbove(m, -2 * kHalf / 6, -1, lower);
        qInfo("%d of the cores' %d pixels changed; darkening over the lid %.1f, under it %.1f", changed, core,
              lid, under);
        QVERIFY(core > 400);
        QCOMPARE(changed, 0);
        QVERIFY(lid >= 30);
        QVERIFY(under >= 5);
    }

    // A slit whose opening shows as a dark band with no white to read (a
    // squint, a laugh), its outline laid a tenth of the eye's width or more
    // under it by a kit sure of a wrong placing: the upper lid of the outline
    // lies on the slit's lower part or the skin under it. The line is taken up over the dark
    // band and eyeshadow keeps off it as far (the landmarks holding no lid curves
    // of their own, as the lash steps draw them), so the slit's core keeps its pixels at the top of the
    // slider and the lid over it still darkens; so too where the lower lid and the cheek under the slit lie
    // in shade, a fifth darker than the lid over it. Laid so far under that the slit ends clear over the
    // outline, whatever lies under the slit (a cheek lit brighter than the lid in the brow's shade, or in
    // shade deeper than a fifth) leaves the slit's core alone too.
    void aSlitWithItsOutlineLaidUnderItKeepsItsCore_data()
    {
        QTest::addColumn<int>("feature");
        QTest::addColumn<int>("lift");
        QTest::addColumn<int>("blur");
        QTest::addColumn<int>("shade");
        QTest::addColumn<bool>("lashes");
        const char *names[] = {"mascara", "eyeliner", "eyeshadow"};
        for (int feature : {Mascara, Eyeliner, Eyeshadow}) {
            for (int lift : {-8, -11})
                for (int blur : {0, 2})
                    for (int shade : {0, 34})
                        QTest::addRow("%s, outline %d px under, blur %d, shade under %d", names[feature],
                                      -lift, blur, shade)
                            << feature << lift << blur << shade << false;
            // A laughing slit's lashes and the lid's shade over them darken it higher than its rim: laid
            // a fifth of the eye's width under the slit, the outline's upper lid lies farther under the
            // dark's top than the slit is high.
            for (int blur : {0, 2})
                QTest::addRow("%s, outline 20 px under a slit with its lashes, blur %d", names[feature], blur)
                    << feature << -20 << blur << 0 << true;
            for (int shade : {-40, 50})
                QTest::addRow("%s, outline 22 px under, blur 2, shade under %d", names[feature], shade)
                    << feature << -22 << 2 << shade << false;
        }
    }
    void aSlitWithItsOutlineLaidUnderItKeepsItsCore()
    {
        QFETCH(int, feature);
        QFETCH(int, lift);
        QFETCH(int, blur);
        QFETCH(int, shade);
        QFETCH(bool, lashes);
        Scene scene;
        scene.lids = kSlit;
        scene.lift = lift;
        scene.blur = blur;
        scene.shadeUnder = shade;
        scene.lashes = lashes;
        const Made m = apply(Feature(feature), 255, 40, false, scene);
        const CoreAndAround c = coreAndAround(m, eyeLandmarks(scene.lids), feature == Eyeshadow);
        const double lid = darkeningAbove(m, 2, 8, kSlit.upper);
        qInfo("darkening over the slit %.1f", lid);
        QVERIFY(c.core > 400);
        QCOMPARE(c.changed, 0);
        QVERIFY(lid >= 10);
    }

    // An eye in shade whose outline's lower lid a kit sure of a wrong placing
    // laid high, across the iris: the white, near the lid's colour, tells no
    // rim under it, and the iris passes as skin by its hue. With nothing in
    // the photo to say where the rim lies, the line under the eye keeps off
    // what is darker than the lid's skin near the outline, so at the top of
    // the slider the iris keeps every pixel (it took the line across it) and
    // the make-up still lands round the eyes. So too behind glasses with a
    // lens glare on them over the lid: a near-white patch, the skin beside it
    // darker by far, but no iris darker than the skin. Taken for the eyeball
    // inside the outline, it said the photo showed the rims, and the line
    // went across the iris again.
    void anIrisUnderAHighLowerLidKeepsItsPixels_data()
    {
        QTest::addColumn<int>("feature");
        QTest::addColumn<int>("lowerLift");
        QTest::addColumn<int>("blur");
        QTest::addColumn<int>("glare");
        const char *const names[] = {"mascara", "eyeliner"};
        const struct {
            int lowerLift, blur, glare;
        } eyes[] = {{10, 0, 0}, {12, 0, 0}, {12, 2, 0}, {12, 2, 8}, {12, 2, 11}};
        for (int feature : {Mascara, Eyeliner})
            for (const auto &eye : eyes)
                QTest::addRow("%s, lower lid %d px inside, blur %d, glare %d px wide", names[feature],
                              eye.lowerLift, eye.blur, eye.glare)
                    << feature << eye.lowerLift << eye.blur << eye.glare;
    }
    void anIrisUnderAHighLowerLidKeepsItsPixels()
    {
        QFETCH(int, feature);
        QFETCH(int, lowerLift);
        QFETCH(int, blur);
        QFETCH(int, glare);
        Scene scene;
        scene.shadedWhite = true;
        scene.lowerLift = lowerLift;
        scene.blur = blur;
        scene.glare = glare;
        const Made m = apply(Feature(feature), 255, 0, true, scene);
        int count = 0;
        const int moved = irisMoved(m, eyeLandmarks(scene.lids), &count);
        const CoreAndAround c = coreAndAround(m, eyeLandmarks(scene.lids), false);
        qInfo("%d of the irises' %d pixels moved", moved, count);
        QVERIFY(count > 1000);
        QCOMPARE(moved, 0);
        QVERIFY(c.around > 15000);
    }

    // Where the face kit is unsure of an eye (a soft, shaded eye enlarged from
    // a small face), it lays an average open eye a fifth of the eye's width
    // or more off the opening, with nothing in the photo clear enough to
    // tell: the make-up keeps off that outline by as much as the kit's doubt
    // says the opening may lie off it, so the opening's core keeps its
    // pixels at every level; at the top of the slider the make-up still
    // shows farther out (in the middle of it little is left: the strokes lie
    // on the rim).
    void anEyeTheKitIsUnsureOfKeepsItsCore_data()
    {
        QTest::addColumn<int>("feature");
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("lift");
        const char *names[] = {"mascara", "eyeliner", "eyeshadow"};
        for (int feature : {Mascara, Eyeliner, Eyeshadow})
            for (int level : {127, 255})
                for (int lift : {16, -16})
                    QTest::addRow("%s at %d, outline %s the eye", names[feature], level,
                                  lift > 0 ? "over" : "under")
                        << feature << level << lift;
    }
    void anEyeTheKitIsUnsureOfKeepsItsCore()
    {
        QFETCH(int, feature);
        QFETCH(int, level);
        QFETCH(int, lift);
        Scene scene;
        scene.blur = 3;
        scene.enlarged = 4;
        scene.shadedWhite = true;
        scene.lift = lift;
        scene.unsure = 123; // 0.12 of the eye's width
        const Made m = apply(Feature(feature), level, 0, true, scene);
        const std::vector<BFBPoint> L = eyeLandmarks(scene.lids);
        const CoreAndAround c = coreAndAround(m, L, feature == Eyeshadow);
        QVERIFY(c.core > 1000);
        QCOMPARE(c.changed, 0);
        if (level == 255)
            QVERIFY(c.around >= 4000);
    }

    // A face kit sure of a wrong placing lays an eye's outline low or small,
    // inside the opening: the upper lash line finds the rim the photo shows
    // near it (the white and the iris under the lashes' dark) and sits there,
    // so at the top of the slider the opening's core keeps every pixel and
    // the rim darkens as much as round an outline laid right, where the line
    // drawn along the outline darkened the iris and the white.
    void anOutlineLaidInsideTheOpeningTakesTheLineToTheRim_data()
    {
        QTest::addColumn<int>("feature");
        QTest::addColumn<int>("lift");
        QTest::addColumn<double>("scale");
        const char *names[] = {"mascara", "eyeliner"};
        for (int feature : {Mascara, Eyeliner}) {
            QTest::addRow("%s, outline a tenth of the eye low", names[feature]) << feature << -8 << 1.0;
            QTest::addRow("%s, outline a fifth of the eye low", names[feature]) << feature << -16 << 1.0;
            QTest::addRow("%s, outline a fifth small", names[feature]) << feature << 0 << 0.8;
            QTest::addRow("%s, outline on the rim", names[feature]) << feature << 0 << 1.0;
        }
    }
    void anOutlineLaidInsideTheOpeningTakesTheLineToTheRim()
    {
        QFETCH(int, feature);
        QFETCH(int, lift);
        QFETCH(double, scale);
        Scene scene;
        scene.lashes = true;
        scene.lift = lift;
        scene.scale = scale;
        // Over the lashes drawn, within six rows of the rim.
        coreKeptAndRimDarkened(apply(Feature(feature), 255, 0, true, scene), scene, 35);
    }

    // A face kit may lay the upper lid on the lashes' top, over the rim: the
    // line drawn from there darkened the lid over the lashes and left the
    // lashes themselves as they were, a light streak between the line and
    // the iris. The lid is taken down to the rim the photo shows (where the
    // lashes end over the white), so the lashes under the outline darken
    // with the line, over the iris too where the face's analysis found its
    // lid on them, while the opening's core keeps every pixel.
    void anOutlineOnTheLashesTakesTheLineDownToTheRim_data()
    {
        QTest::addColumn<int>("feature");
        QTest::addColumn<bool>("analysed");
        const char *names[] = {"mascara", "eyeliner"};
        for (int feature : {Mascara, Eyeliner}) {
            QTest::addRow("%s", names[feature]) << feature << false;
            QTest::addRow("%s, the iris and the lid over it found there too", names[feature])
                << feature << true;
        }
    }
    void anOutlineOnTheLashesTakesTheLineDownToTheRim()
    {
        QFETCH(int, feature);
        QFETCH(bool, analysed);
        Scene scene;
        scene.analysed = analysed;
        // The lid found on the lashes' top, the iris under them.
        scene.lidFoundHigh = 4;
        scene.irisFoundHigh = 8;
        // Fair lashes, which the line darkens as it does the lid.
        scene.lashes = scene.fairLashes = true;
        scene.lift = 4; // the drawn lashes' depth
        const Made m = apply(Feature(feature), 255, 0, true, scene);
        const CoreAndAround c = coreAndAround(m, eyeLandmarks(scene.lids), false);
        // The lashes' four rows, all under the outline.
        const double lashes = darkeningAbove(m, 1, 4);
        qInfo("darkening of the lashes under the outline %.1f", lashes);
        QVERIFY(c.core > 1000);
        QCOMPARE(c.changed, 0);
        QVERIFY(lashes >= 35);
    }

    // On a soft eye with fair lashes the rim over an outline laid inside the
    // opening is no clear edge to lift the lid to, but the photo still shows
    // the eyeball: the white, lighter and greyer than the lid's skin, and the
    // iris between its two sides or, on an eye looking aside, beside it.
    // (An outline a quarter of the eye low leaves the line a little weaker
    // over the rim, its reach past the eyeball shorter.) Mascara and eyeliner at the top of
    // their sliders leave both as they are (all but the opening's blurred rim), and the line still darkens
    // the lid over them.
    void theEyeballKeepsItsPixelsWhereverTheOutlineLies_data()
    {
        QTest::addColumn<int>("feature");
        QTest::addColumn<int>("lift");
        QTest::addColumn<int>("gaze");
        const char *names[] = {"mascara", "eyeliner"};
        for (int feature : {Mascara, Eyeliner}) {
            QTest::addRow("%s, outline a sixth of the eye low", names[feature]) << feature << -13 << 0;
            QTest::addRow("%s, outline a fifth of the eye low", names[feature]) << feature << -16 << 0;
            for (int gaze : {24, -24})
                QTest::addRow("%s, outline low, looking %s", names[feature], gaze > 0 ? "right" : "left")
                    << feature << -22 << gaze;
            QTest::addRow("%s, outline on the rim", names[feature]) << feature << 0 << 0;
        }
    }
    void theEyeballKeepsItsPixelsWhereverTheOutlineLies()
    {
        QFETCH(int, feature);
        QFETCH(int, lift);
        QFETCH(int, gaze);
        Scene scene;
        scene.lashes = scene.fairLashes = true;
        scene.blur = 2;
        scene.lift = lift;
        scene.gaze = gaze;
        const Made m = apply(Feature(feature), 255, 0, true, scene);
        // The drawn openings but their rims' three pixels, blurred.
        int eyeball = 0;
        const int changed = movedDeepInside(m, eyeLandmarks(scene.lids), 3, 3, &eyeball);
        const double lid = darkeningAbove(m, 1, 6);
        qInfo("%d of the eyeballs' %d pixels changed; darkening over the rim %.1f", changed, eyeball, lid);
        QVERIFY(eyeball > 1500);
        // Looking aside the iris's top rows, with no white beside them, may
        // take a little of the line (well under the 2 % the benchmark allows).
        if (gaze == 0)
            QCOMPARE(changed, 0);
        else
            QVERIFY(changed * 50 <= eyeball);
        QVERIFY(lid >= 10);
    }

    // A kit sure of a wrong placing may lay the outline well aside of the eye
    // (here three tenths of its width): the make-up crosses one corner's
    // white, out past where the eyeball is looked for round the outline. What
    // reads as the white keeps its pixels (eyeshadow its colour too) all the
    // same, and the line still darkens the lid over the eye as much.
    void theWhiteByACornerKeepsItsPixelsUnderAnOutlineLaidAside_data()
    {
        QTest::addColumn<int>("feature");
        QTest::addColumn<int>("across");
        const char *names[] = {"mascara", "eyeliner", "eyeshadow"};
        for (int feature : {Mascara, Eyeliner, Eyeshadow})
            for (int across : {24, -24})
                QTest::addRow("%s, outline %s", names[feature], across > 0 ? "right" : "left")
                    << feature << across;
    }
    void theWhiteByACornerKeepsItsPixelsUnderAnOutlineLaidAside()
    {
        QFETCH(int, feature);
        QFETCH(int, across);
        Scene scene;
        scene.lashes = scene.fairLashes = true;
        scene.blur = 2;
        scene.across = across;
        const Made m = apply(Feature(feature), 255, 0, true, scene);
        if (feature != Eyeshadow) {
            coreKeptAndRimDarkened(m, scene, 10);
            return;
        }
        const CoreAndAround c = coreAndAround(m, eyeLandmarks(scene.lids), true);
        QVERIFY(c.core > 1000);
        QCOMPARE(c.changed, 0);
        QVERIFY(c.around > 5000);
    }

    // On a small face enlarged the face kit, sure of both eyes, may lay one
    // eye's outline a quarter of the eye's width high or low and the other
    // right. The other eye, mirrored across the face, shows where the first
    // really is: its outline and its records are moved there, so mascara and
    // eyeliner at the top of their sliders leave both openings' cores (iris
    // and white) as they are and still darken both lids.
    void oneEyeLaidOffTakesItsPlaceFromTheOther_data()
    {
        QTest::addColumn<int>("feature");
        QTest::addColumn<int>("firstEyeLift");
        QTest::addColumn<int>("enlarged");
        const char *names[] = {"mascara", "eyeliner"};
        for (int feature : {Mascara, Eyeliner})
            for (int lift : {20, -20})
                for (int enlarged : {1, 4})
                    QTest::addRow("%s, first outline a quarter of the eye %s, %s", names[feature],
                                  lift > 0 ? "high" : "low", enlarged > 1 ? "enlarged" : "sharp")
                        << feature << lift << enlarged;
    }
    void oneEyeLaidOffTakesItsPlaceFromTheOther()
    {
        QFETCH(int, feature);
        QFETCH(int, firstEyeLift);
        QFETCH(int, enlarged);
        Scene scene;
        scene.lashes = true;
        scene.blur = 2;
        scene.enlarged = enlarged;
        scene.shadedWhite = true;
        scene.firstEyeLift = firstEyeLift;
        coreKeptAndRimDarkened(apply(Feature(feature), 255, 0, true, scene), scene, 10);
    }

    // The move each eye's outline takes from the other eye mirrored onto it:
    // the one laid a quarter of the eye's width off goes back onto its eye,
    // whichever eye it is and whichever way it lies off, and the other stays;
    // outlines laid right, or a little off as a right kit's outlines differ
    // between the eyes, stay where they are.
    void theMirrorMovesTheOutlineLaidOff_data()
    {
        QTest::addColumn<int>("firstLift");
        QTest::addColumn<int>("secondLift");
        QTest::newRow("both right") << 0 << 0;
        QTest::newRow("first a fourteenth of the eye high") << 6 << 0;
        QTest::newRow("first a quarter high") << 20 << 0;
        QTest::newRow("first a quarter low") << -20 << 0;
        QTest::newRow("second a quarter high") << 0 << 20;
        QTest::newRow("second a quarter low") << 0 << -20;
    }
    void theMirrorMovesTheOutlineLaidOff()
    {
        QFETCH(int, firstLift);
        QFETCH(int, secondLift);
        const std::vector<BFBPoint> drawn = eyeLandmarks();
        Rig rig(eyesPhoto(drawn, 0, true, 2, 1, QColor(200, 158, 140), QColor(45, 35, 35)), kW, kH,
                SFB_FORMAT_YCBCR420_PLANAR);
        const int lifts[2] = {firstLift, secondLift};
        const int order[2][6] = {{15, 16, 17, 12, 13, 14}, {21, 20, 19, 18, 23, 22}};
        BFBPoint outlines[2][6];
        for (int eye = 0; eye < 2; ++eye)
            for (int i = 0; i < 6; ++i) {
                outlines[eye][i] = drawn[size_t(order[eye][i])];
                outlines[eye][i].y -= lifts[eye];
            }
        BFBPoint moves[2];
        BFB_MirroredEyeMoves(rig.core()->image, outlines[0], 6, outlines[1], 6, moves);
        for (int eye = 0; eye < 2; ++eye) {
            // Only an outline a quarter off moves, back by what it lies off.
            const int expected = std::abs(lifts[eye]) >= 20 ? lifts[eye] : 0;
            qInfo("eye %d moved by %d, %d", eye, moves[eye].x, moves[eye].y);
            QVERIFY(std::abs(moves[eye].x) <= 2);
            QVERIFY(std::abs(moves[eye].y - expected) <= 3);
        }
    }

    // However sure the face kit is of a soft eye (a small face enlarged ten
    // times), its outline may lie off the opening by a good part of the width
    // over which the photo's edges change: eyeshadow, a wash over the lid,
    // keeps off the outline all round by that much, so the opening's core
    // keeps its colour at every level while the shadow still shows round the
    // eye.
    void eyeshadowOnASoftEyeTheKitIsSureOfKeepsItsCore_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("lift");
        for (int lift : {6, -6})
            for (int level : {127, 255})
                QTest::addRow("at %d, outline %d px %s the eye", level, std::abs(lift),
                              lift > 0 ? "over" : "under")
                    << level << lift;
    }
    void eyeshadowOnASoftEyeTheKitIsSureOfKeepsItsCore()
    {
        QFETCH(int, level);
        QFETCH(int, lift);
        Scene scene;
        scene.enlarged = 10;
        scene.shadedWhite = true;
        scene.lift = lift;
        const Made m = apply(Eyeshadow, level, 0, true, scene);
        const CoreAndAround c = coreAndAround(m, eyeLandmarks(scene.lids), true);
        QVERIFY(c.core > 1000);
        QCOMPARE(c.changed, 0);
        QVERIFY(c.around >= 4000);
    }

    // On a soft eye (a small face enlarged) the lashes, the iris and the
    // pupil blur into one dark run, with no white under the lashes to show the
    // rim; a face kit sure of it may still lay its upper lid a good part of
    // the photo's edge width inside the opening. With nothing to read the rim
    // from, the lash line over the eye keeps off that outline by as much as
    // it may lie off the opening, so the core keeps every pixel at the top of
    // the slider while the line still darkens the lid.
    void theUpperLineOnASoftEyeWithoutARimKeepsOffTheCore_data()
    {
        QTest::addColumn<int>("feature");
        QTest::addColumn<int>("enlarged");
        QTest::addColumn<int>("low");
        QTest::addColumn<bool>("glint");
        // The outline about the photo's edge width low, as far as a sure
        // kit's outline lies off on such a face.
        const struct {
            int enlarged, low;
        } eyes[] = {{6, 6}, {10, 6}, {10, 8}};
        const char *names[] = {"mascara", "eyeliner"};
        // A glint on the glasses by the inner corner reads as a white beside
        // a dark iris: it tells nothing of where the lids lie.
        for (bool glint : {false, true})
            for (int feature : {Mascara, Eyeliner})
                for (const auto &eye : eyes)
                    QTest::addRow("%s, enlarged %d times, outline %d px low%s", names[feature], eye.enlarged,
                                  eye.low, glint ? ", a glint by the inner corner" : "")
                        << feature << eye.enlarged << eye.low << glint;
    }
    void theUpperLineOnASoftEyeWithoutARimKeepsOffTheCore()
    {
        QFETCH(int, feature);
        QFETCH(int, enlarged);
        QFETCH(int, low);
        QFETCH(bool, glint);
        Scene scene;
        scene.enlarged = enlarged;
        scene.glint = glint;
        scene.shadedWhite = true;
        scene.lashes = true;
        scene.lift = -low;
        const Made m = apply(Feature(feature), 255, 0, true, scene);
        const CoreAndAround c = coreAndAround(m, eyeLandmarks(scene.lids), false);
        const double lid = darkeningAbove(m, 1, 10);
        qInfo("darkening over the lid %.1f", lid);
        QVERIFY(c.core > 1000);
        QCOMPARE(c.changed, 0);
        QVERIFY(lid >= 10);
    }

    // A kit sure of a wrong placing lays a soft eye's outline well inside the
    // opening, its upper lid about a seventh of the eye's width low, on the
    // dark of the iris blurred into the shaded white and the lashes over it:
    // nothing in the photo confirms a rim there, and a line laid along that
    // outline crossed the opening. It keeps to the lashes' dark over it, so
    // the core keeps every pixel at the top of the slider, and the line still
    // darkens the lid.
    void theUpperLineOverAnOutlineLaidLowInASoftOpeningKeepsOffTheCore_data()
    {
        QTest::addColumn<int>("feature");
        QTest::addRow("mascara") << int(Mascara);
        QTest::addRow("eyeliner") << int(Eyeliner);
    }
    void theUpperLineOverAnOutlineLaidLowInASoftOpeningKeepsOffTheCore()
    {
        QFETCH(int, feature);
        Scene scene;
        scene.enlarged = 10;
        scene.shadedWhite = true;
        scene.lashes = true;
        scene.lift = -int(std::lround(0.15 * 2 * kHalf));
        const Made m = apply(Feature(feature), 255, 0, true, scene);
        const CoreAndAround c = coreAndAround(m, eyeLandmarks(scene.lids), false);
        const double lid = darkeningAbove(m, 1, 10);
        qInfo("%d of %d core pixels changed; darkening over the lid %.1f", c.changed, c.core, lid);
        QVERIFY(c.core > 1000);
        QCOMPARE(c.changed, 0);
        QVERIFY(lid >= 5);
    }

    // However sure the face kit is of a soft eye (a small face enlarged ten
    // times), its lower lid may lie inside the opening by a good part of the
    // width over which the photo's edges change: the line under the eye keeps
    // off the outline by that much, so the opening's core keeps its pixels at
    // every level of the slider (in its middle the strokes, laid as drawn
    // along the lid, once darkened the white the line at the top kept off),
    // and at the top the line still shows under the eye. That
    // width is read from the photo as it was before any make-up: the liner's
    // own sharp line read as a sharp eye to the mascara laid after it (and
    // the mascara's to the liner), which then crept into the opening.
    void theLowerLineOnASoftEyeTheKitIsSureOfKeepsOffTheCore_data()
    {
        QTest::addColumn<int>("feature");
        QTest::addColumn<int>("before"); // a feature laid first, or -1
        QTest::addColumn<int>("lowerLift");
        QTest::addColumn<int>("level");
        const char *const names[] = {"mascara", "eyeliner"};
        for (int lift : {8, 10})
            for (int feature : {Mascara, Eyeliner})
                for (int level : {64, 127, 160, 191, 255})
                    QTest::addRow("%s at %d, lower lid %d px inside", names[feature], level, lift)
                        << feature << -1 << lift << level;
        struct After {
            Feature feature, before;
            int lift;
        };
        for (const After &r :
             {After{Mascara, Eyeliner, 8}, After{Mascara, Eyeliner, 10}, After{Eyeliner, Mascara, 10}})
            QTest::addRow("%s after %s, lower lid %d px inside", names[r.feature], names[r.before], r.lift)
                << int(r.feature) << int(r.before) << r.lift << 255;
    }
    void theLowerLineOnASoftEyeTheKitIsSureOfKeepsOffTheCore()
    {
        QFETCH(int, feature);
        QFETCH(int, before);
        QFETCH(int, lowerLift);
        QFETCH(int, level);
        Scene scene;
        scene.enlarged = 10;
        scene.shadedWhite = true;
        scene.lowerLift = lowerLift;
        if (before >= 0)
            scene.laidFirst = {Feature(before)};
        const Made m = apply(Feature(feature), level, 0, true, scene);
        const CoreAndAround c = coreAndAround(m, eyeLandmarks(scene.lids), false);
        // Within a sixth of the eye's width under the drawn lower lid.
        const double under = darkeningAbove(m, -2 * kHalf / 6, -1, scene.lids.lower);
        qInfo("darkening under the eye %.1f", under);
        QVERIFY(c.core > 1000);
        QCOMPARE(c.changed, 0);
        if (level == 255)
            QVERIFY(under >= 4);
    }

    // A small soft eye (a face a few dozen pixels wide, enlarged) shows as a
    // smudge a little darker than the skin, with no iris the analysis finds,
    // no white and no rim: a face kit sure of a wrong placing laid its outline
    // a sixth of the eye's width high, the lower lid across the opening, and
    // nothing in the photo tells. The line under the eye keeps off such an
    // outline, so the opening's core keeps its pixels at the top of the
    // slider, and the lids still take the make-up.
    void aSmudgeOfAnEyeWithItsOutlineLaidHighKeepsItsCore_data()
    {
        QTest::addColumn<int>("feature");
        QTest::addColumn<int>("inside");
        const char *const names[] = {"mascara", "eyeliner"};
        for (int feature : {Mascara, Eyeliner})
            for (int inside : {150, 156})
                QTest::addRow("%s, opening of luma %d", names[feature], inside) << feature << inside;
    }
    void aSmudgeOfAnEyeWithItsOutlineLaidHighKeepsItsCore()
    {
        QFETCH(int, feature);
        QFETCH(int, inside);
        Scene scene;
        scene.blur = 3;
        scene.enlarged = 4;
        scene.lift = 12; // 0.15 of the eye's width
        const Made m = apply(Feature(feature), 255, inside, false, scene);
        const CoreAndAround c = coreAndAround(m, eyeLandmarks(scene.lids), false);
        // On the upper lid of the outline as laid, a dozen pixels over the drawn one.
        const double lid = darkeningAbove(m, 13, 22);
        qInfo("darkening over the outline's upper lid %.1f", lid);
        QVERIFY(c.core > 1000);
        QCOMPARE(c.changed, 0);
        QVERIFY(lid >= 10);
    }

    // A face kit sure of a wrong placing laid a soft eye's outline 0.15 of
    // its width low, its upper lid across the dark opening, whose pixels pass
    // for the lid's skin by their hue. Eyeshadow, a wash of a colour lighter
    // than the opening, keeps off what is darker than the lid's skin near the
    // outline, so the opening's core keeps its values at the top of the
    // slider while the lid still takes the shadow. With dark lashes scattered
    // along the lid's rim the wash still reaches the rim unbroken: kept off
    // lash by lash, the skin between them painted, its edge came out notched.
    // Over a shaded under-eye and a lit cheek under it, the outline's lower
    // lid lies on the shade, which is as far from the cheek's colour as an
    // opening, and the cheek's edge read as the lower rim: that confirms
    // nothing of the eye, and the wash still keeps off the opening's dark.
    void eyeshadowKeepsOffADarkOpeningUnderAnOutlineLaidLow_data()
    {
        QTest::addColumn<int>("inside");
        QTest::addColumn<int>("low");
        QTest::addColumn<int>("lashes");
        QTest::addColumn<int>("underEye");
        for (int inside : {60, 90, 110}) {
            QTest::addRow("a smudge of luma %d", inside) << inside << 12 << 0 << 0;
            for (int low : {0, 4})
                QTest::addRow("a smudge of luma %d laid %d low, lashes along the lid", inside, low)
                    << inside << low << 40 << 0;
        }
        for (int inside : {60, 90})
            for (int underEye : {160, 165})
                QTest::addRow("a smudge of luma %d over an under-eye of luma %d", inside, underEye)
                    << inside << 12 << 0 << underEye;
    }
    void eyeshadowKeepsOffADarkOpeningUnderAnOutlineLaidLow()
    {
        QFETCH(int, inside);
        QFETCH(int, low);
        QFETCH(int, lashes);
        QFETCH(int, underEye);
        Scene scene;
        scene.blur = 3;
        scene.enlarged = 4;
        scene.lift = -low; // 12: 0.15 of the eye's width under it
        scene.lashDots = lashes;
        scene.underEye = underEye;
        scene.shadeUnder = underEye > 0 ? -25 : 0; // the cheek lit
        const Made m = apply(Eyeshadow, 255, inside, false, scene);
        const CoreAndAround c = coreAndAround(m, eyeLandmarks(scene.lids), true);
        QVERIFY(c.core > 1000);
        QCOMPARE(c.changed, 0);
        QVERIFY(c.around >= 4000);
        // Along each of the rows over the rim, across the lid's middle, the
        // wash's edge (where it moves the luma by 3 or more) crosses at most
        // twice (an arc over the opening), and the rows still take it.
        for (int cx : kCentres) {
            int moved = 0;
            for (int y = scene.lids.upper - 3; y < scene.lids.upper; ++y) {
                int crossings = 0;
                bool was = false;
                for (int x = cx - kHalf + 8; x < cx + kHalf - 8; ++x) {
                    const bool is = std::abs(m.dY(x, y)) >= 3;
                    crossings += x > cx - kHalf + 8 && is != was;
                    moved += is;
                    was = is;
                }
                qInfo("eye at %d, row %d: the wash's edge crosses %d times", cx, y, crossings);
                QVERIFY(crossings <= 2);
            }
            QVERIFY(moved >= kHalf);
        }
    }

    // A sharp eye whose outline the kit laid high, its lower lid a tenth of
    // the eye's width or more inside the opening (the whole outline, or the
    // lower lid alone): the line under the eye moves down onto the lower rim
    // the photo shows, where the white and the iris end against the lid's
    // skin, so the opening keeps every pixel and the lid under the rim
    // darkens as under an outline laid right, where the line drawn from the
    // outline, kept off the white and the iris, barely showed under the eye.
    void theLowerLineMovesDownOntoTheRimUnderAnOutlineLaidHigh_data()
    {
        QTest::addColumn<int>("feature");
        QTest::addColumn<int>("lift");
        QTest::addColumn<int>("lowerLift");
        const char *const names[] = {"mascara", "eyeliner"};
        for (int feature : {Mascara, Eyeliner}) {
            QTest::addRow("%s, lower lid 8 px inside", names[feature]) << feature << 0 << 8;
            QTest::addRow("%s, lower lid 11 px inside", names[feature]) << feature << 0 << 11;
            QTest::addRow("%s, outline 8 px high", names[feature]) << feature << 8 << 0;
            QTest::addRow("%s, outline on the rim", names[feature]) << feature << 0 << 0;
        }
    }
    void theLowerLineMovesDownOntoTheRimUnderAnOutlineLaidHigh()
    {
        QFETCH(int, feature);
        QFETCH(int, lift);
        QFETCH(int, lowerLift);
        Scene scene;
        scene.lashes = true;
        scene.lift = lift;
        scene.lowerLift = lowerLift;
        scene.dimWhite = true;
        const Made m = apply(Feature(feature), 255, 0, true, scene);
        const CoreAndAround c = coreAndAround(m, eyeLandmarks(scene.lids), false);
        // Within a sixth of the eye's width under the drawn lower lid.
        const double under = darkeningAbove(m, -2 * kHalf / 6, -1, scene.lids.lower);
        int inside = 0;
        const int moved = movedDeepInside(m, eyeLandmarks(scene.lids), 2, 3, &inside);
        qInfo("darkening under the eye %.1f; %d of %d pixels inside the openings moved", under, moved,
              inside);
        QVERIFY(c.core > 1000);
        QCOMPARE(c.changed, 0);
        QCOMPARE(moved, 0);
        QVERIFY(under >= 15);
    }

    // A soft eye barely darker than its lid (nothing in it as dark as an
    // iris), whose outline the kit laid low: its lower lid lies on a shaded
    // under-eye over a lit cheek. The cheek's edge reads as a rim under the
    // lower lid, and the band over that rim as the lid's own skin, so the
    // lid stays where the kit laid it; but there is skin under it down to
    // that rim, not an opening it may lie across. The line under the eye
    // keeps off the lid as under an eye the photo showed, and shows just
    // under it; kept off by the margin of an eye the photo showed nothing
    // of, it went down onto the cheek and barely showed.
    void theLowerLineShowsOverSkinReadDownToARim_data()
    {
        QTest::addColumn<int>("feature");
        QTest::addColumn<int>("blur");
        const char *const names[] = {"mascara", "eyeliner"};
        for (int feature : {Mascara, Eyeliner})
            for (int blur : {1, 3})
                QTest::addRow("%s, blurred %d times", names[feature], blur) << feature << blur;
    }
    void theLowerLineShowsOverSkinReadDownToARim()
    {
        QFETCH(int, feature);
        QFETCH(int, blur);
        Scene scene;
        scene.blur = blur;
        const int low = 8; // a tenth of the eye's width
        scene.lift = -low;
        scene.underEye = 165;
        scene.shadeUnder = -25; // the cheek lit
        const Made m = apply(Feature(feature), 255, 150, false, scene);
        const CoreAndAround c = coreAndAround(m, eyeLandmarks(scene.lids), false);
        // Within a tenth of the eye's width under the laid lower lid.
        const double under = darkeningAbove(m, -(low + 2 * kHalf / 10), -(low + 1), scene.lids.lower);
        qInfo("darkening under the laid lower lid %.1f; %d of the cores' %d pixels changed", under, c.changed,
              c.core);
        QVERIFY(c.core > 1000);
        QCOMPARE(c.changed, 0);
        QVERIFY(under >= 10);
    }

    // An eye whose white lies in shade, as dark as the lid's skin, its outline
    // laid 0.15 of the eye's width high: the outline's lower lid runs across
    // the iris and, beside it, over the shaded white. The columns over the
    // white read the outline on the skin and tell nothing; those over the
    // iris find the lower rim further out, and the line under the eye moves
    // down onto it. A flat-bottomed eye's outline laid high by a tenth of its
    // width and turned eleven degrees off its tilt, the outer corner raised,
    // has its lower lid dropped onto the rim found while the corners stay
    // where the kit laid them, over the opening's own: the line keeps off the
    // outline at the corners by as much more as the lid was dropped, where
    // the line from the raised corner crossed the white. Either way the
    // opening's core keeps its values at the top of the slider and the lid
    // under the eye's middle still darkens.
    void theLowerLineUnderAnOutlineLaidHighOverAShadedWhiteKeepsOffTheCore_data()
    {
        QTest::addColumn<int>("feature");
        QTest::addColumn<int>("lift");
        QTest::addColumn<int>("blur");
        QTest::addColumn<double>("turn");
        const char *const names[] = {"mascara", "eyeliner"};
        for (int feature : {Mascara, Eyeliner}) {
            QTest::addRow("%s, sharp", names[feature]) << feature << 12 << 0 << 0.0;
            QTest::addRow("%s, soft", names[feature]) << feature << 12 << 2 << 0.0;
            QTest::addRow("%s, flat, sharp, 8 px high, turned", names[feature]) << feature << 8 << 0 << 11.0;
            QTest::addRow("%s, flat, soft, 10 px high, turned", names[feature]) << feature << 10 << 2 << 11.0;
        }
    }
    void theLowerLineUnderAnOutlineLaidHighOverAShadedWhiteKeepsOffTheCore()
    {
        QFETCH(int, feature);
        QFETCH(int, lift);
        QFETCH(int, blur);
        QFETCH(double, turn);
        Scene scene;
        if (turn != 0)
            scene.lids = {kCy - 16, kCy + 4};
        scene.lift = lift;
        scene.blur = blur;
        scene.turn = turn;
        scene.shadedWhite = true;
        scene.lashes = true;
        const Made m = apply(Feature(feature), 255, 40, true, scene);
        const CoreAndAround c = coreAndAround(m, eyeLandmarks(scene.lids), false);
        // Within a sixth of the eye's width under the drawn lower lid.
        const double under = darkeningAbove(m, -2 * kHalf / 6, -1, scene.lids.lower);
        qInfo("darkening under the eye %.1f", under);
        QVERIFY(c.core > 1000);
        QCOMPARE(c.changed, 0);
        QVERIFY(under >= 15);
    }

    // A sharp, flat-bottomed eye (its lower lid close under the corners' line)
    // whose outline the kit laid turned eight or nine degrees off the eye's
    // tilt, its outer corner raised: the outline's lower lid lies inside the
    // opening by the outer corner, where the white in shade is as dark as the
    // lid's skin. The line under the eye keeps off the outline the more the
    // nearer the corners, so the iris and the white keep every pixel of the
    // core, and the line still shows under the eye's middle.
    void theLowerLineKeepsOffTheCoreOfAnEyeLaidTurned_data()
    {
        QTest::addColumn<int>("feature");
        QTest::addColumn<double>("turn");
        const char *const names[] = {"mascara", "eyeliner"};
        for (double turn : {8.0, 9.0})
            for (int feature : {Mascara, Eyeliner})
                QTest::addRow("%s, outline turned %.0f degrees", names[feature], turn) << feature << turn;
    }
    void theLowerLineKeepsOffTheCoreOfAnEyeLaidTurned()
    {
        QFETCH(int, feature);
        QFETCH(double, turn);
        Scene scene;
        scene.lids = {kCy - 16, kCy + 4};
        scene.shadedWhite = true;
        scene.turn = turn;
        const Made m = apply(Feature(feature), 255, 0, true, scene);
        const CoreAndAround c = coreAndAround(m, eyeLandmarks(scene.lids), false);
        const double under = darkeningAbove(m, -2 * kHalf / 6, -1, scene.lids.lower);
        qInfo("core changed %d of %d, darkening under the eye %.1f", c.changed, c.core, under);
        QVERIFY(c.core > 1000);
        QCOMPARE(c.changed, 0);
        QVERIFY(under >= 4);
    }

    // A soft eye behind glasses (the frame's rim by it sharp) whose outline's
    // lower lid lies well inside the opening: its iris blurs several pixels
    // into the lid under it, and the line under the eye keeps off the outline
    // by as much as that lower rim itself is soft, so at the top of the slider
    // the iris and the white keep every pixel of the core, and the line still
    // shows under the eye.
    void theLowerLineKeepsOffAnIrisBlurredIntoTheLidBehindGlasses_data()
    {
        QTest::addColumn<int>("feature");
        QTest::addColumn<int>("lowerLift");
        const char *const names[] = {"mascara", "eyeliner"};
        for (int lift : {10, 12})
            for (int feature : {Mascara, Eyeliner})
                QTest::addRow("%s, lower lid %d px inside", names[feature], lift) << feature << lift;
    }
    void theLowerLineKeepsOffAnIrisBlurredIntoTheLidBehindGlasses()
    {
        QFETCH(int, feature);
        QFETCH(int, lowerLift);
        Scene scene;
        scene.enlarged = 10;
        scene.frame = true;
        scene.lowerLift = lowerLift;
        const Made m = apply(Feature(feature), 255, 0, true, scene);
        const CoreAndAround c = coreAndAround(m, eyeLandmarks(scene.lids), false);
        const double under = darkeningAbove(m, -2 * kHalf / 6, -1, scene.lids.lower);
        qInfo("darkening under the eye %.1f", under);
        QVERIFY(c.core > 1000);
        QCOMPARE(c.changed, 0);
        QVERIFY(under >= 4);
    }

    // Eyeshadow, a wash over the lids, keeps off the lower rim of such a soft
    // eye behind glasses as the line under it does, by as much as that rim
    // itself is soft: in shade the white and the iris are nearly the lid's
    // colour, and the wash laid across the opening's lower part showed on them.
    void eyeshadowKeepsOffAnIrisBlurredIntoTheLidBehindGlasses_data()
    {
        QTest::addColumn<int>("lowerLift");
        for (int lift : {12, 13})
            QTest::addRow("lower lid %d px inside", lift) << lift;
    }
    void eyeshadowKeepsOffAnIrisBlurredIntoTheLidBehindGlasses()
    {
        QFETCH(int, lowerLift);
        Scene scene;
        scene.enlarged = 10;
        scene.frame = true;
        scene.shadedWhite = true;
        scene.lowerLift = lowerLift;
        const Made m = apply(Eyeshadow, 255, 0, true, scene);
        const CoreAndAround c = coreAndAround(m, eyeLandmarks(scene.lids), true);
        QVERIFY(c.core > 1000);
        QCOMPARE(c.changed, 0);
        QVERIFY(c.around > 5000);
    }

    // A small eye enlarged from a group photo is a few pixels high, and its
    // landmarks often lie a pixel or two over it, the lower lid then inside
    // the opening, or under it, the upper lid inside, too little for a rim to
    // be found between them: the lash line keeps off its outline by as much
    // as the outline may lie off on so soft and small an eye, so the iris and the
    // white keep every pixel at the top of the slider while the line over the
    // lid (within five rows of it) still shows.
    void aSmallSoftEyeKeepsItsCore_data()
    {
        QTest::addColumn<int>("feature");
        QTest::addColumn<int>("lift");
        QTest::addColumn<int>("shrink");
        QTest::addColumn<bool>("shaded");
        QTest::newRow("eyeliner, landmarks two pixels over the eye") << int(Eyeliner) << 2 << 0 << false;
        QTest::newRow("mascara, landmarks two pixels over the eye, lids a pixel inside, white in shade")
            << int(Mascara) << 2 << 1 << true;
        QTest::newRow("mascara, landmarks a pixel over the eye") << int(Mascara) << 1 << 0 << false;
        QTest::newRow("eyeliner, landmarks a pixel over the eye, lids a pixel inside, white in shade")
            << int(Eyeliner) << 1 << 1 << true;
        // Under the eye the upper lid lies inside the opening, the lashes and
        // the iris one dark run with the shaded white: no rim to read.
        QTest::newRow("mascara, landmarks two pixels under the eye, white in shade")
            << int(Mascara) << -2 << 0 << true;
        QTest::newRow("eyeliner, landmarks two pixels under the eye, white in shade")
            << int(Eyeliner) << -2 << 0 << true;
        QTest::newRow("mascara, landmarks a pixel under the eye, lids a pixel inside, white in shade")
            << int(Mascara) << -1 << 1 << true;
    }
    void aSmallSoftEyeKeepsItsCore()
    {
        QFETCH(int, feature);
        QFETCH(int, lift);
        QFETCH(int, shrink);
        QFETCH(bool, shaded);
        const SmallEyeChange c =
            smallEyeChange(applySmall(Feature(feature), 255, true, lift, shrink, shaded), 5);
        qInfo("%d of the cores' %d pixels changed; darkening over the lid %.1f", c.changed, c.core, c.lid);
        QVERIFY(c.core > 50);
        QCOMPARE(c.changed, 0);
        QVERIFY(c.lid >= 20);
    }

    // On a sharp small eye the landmarks sit on the rim: the line stays on
    // it, dark within two rows over the lid.
    void aSmallSharpEyeKeepsItsLineOnTheRim_data()
    {
        QTest::addColumn<int>("feature");
        QTest::newRow("mascara") << int(Mascara);
        QTest::newRow("eyeliner") << int(Eyeliner);
    }
    void aSmallSharpEyeKeepsItsLineOnTheRim()
    {
        QFETCH(int, feature);
        const SmallEyeChange c = smallEyeChange(applySmall(Feature(feature), 255, false, 0, 0), 2);
        qInfo("%d of the cores' %d pixels changed; darkening over the lid %.1f", c.changed, c.core, c.lid);
        QCOMPARE(c.changed, 0);
        QVERIFY(c.lid >= 40);
    }

    // How soft a photo is, the width its edges change over: a step from dark
    // to light spread over `ramp` pixels measures `ramp` (a sharp step 1), a
    // patch without contrast 0. The make-up keeps off a soft eye's lower rim
    // by it.
    void theEdgeWidthIsTheRampsWidth_data()
    {
        QTest::addColumn<int>("ramp");
        QTest::addColumn<int>("contrast");
        QTest::newRow("flat") << 1 << 0;
        for (int ramp : {1, 3, 6, 12})
            QTest::addRow("step over %d pixels", ramp) << ramp << 120;
        QTest::newRow("faint step over 6 pixels") << 6 << 12;
    }
    void theEdgeWidthIsTheRampsWidth()
    {
        QFETCH(int, ramp);
        QFETCH(int, contrast);
        constexpr int w = 60, h = 12;
        std::vector<uint8_t> patch(size_t(w) * h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const double t = std::clamp(double(x - w / 2 + 1) / ramp, 0.0, 1.0);
                patch[size_t(y * w + x)] = uint8_t(std::lround(60 + contrast * t));
            }
        const double width = BFB_EdgeWidth(patch.data(), w, w, h);
        qInfo("edge width %.2f", width);
        if (contrast == 0)
            QCOMPARE(width, 0.0);
        else
            QVERIFY(std::abs(width - ramp) <= 0.25 * ramp + 0.5);
    }

    // The make-up's edge toward the eye is soft: over the lids' middle, from
    // the opening outward, no row darkens more than half the line's darkest
    // past the row before, where a hard outline stepped from nothing to all
    // of it in one pixel. Nor does a pixel stand out as a dark dot, darker by
    // more than a quarter of the darkest than each of its four neighbours
    // (strokes squeezed into the inner corner once left such dots).
    void theEdgeTowardTheEyeIsSoft_data() { lashesAndLinerStayOffTheCheek_data(); }
    void theEdgeTowardTheEyeIsSoft()
    {
        QFETCH(int, feature);
        const Made m = apply(Feature(feature), 255, 0, true);
        int darkest = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                darkest = std::max(darkest, -m.dY(x, y));
        int step = 0, dots = 0;
        for (int cx : kCentres)
            for (int x = cx - kHalf / 3; x <= cx + kHalf / 3; ++x)
                for (int d = 0; d < 8; ++d) {
                    // Upward from the upper lid's row, downward from the lower's.
                    step = std::max(step, std::abs(m.dY(x, kUpperLid - d - 1) - m.dY(x, kUpperLid - d)));
                    step = std::max(step, std::abs(m.dY(x, kLowerLid + d + 1) - m.dY(x, kLowerLid + d)));
                }
        for (int y = 1; y + 1 < kH; ++y)
            for (int x = 1; x + 1 < kW; ++x) {
                const int here = -m.dY(x, y);
                dots += 4 * (here -
                             std::max({-m.dY(x - 1, y), -m.dY(x + 1, y), -m.dY(x, y - 1), -m.dY(x, y + 1)})) >
                        darkest;
            }
        qInfo("darkest %d, largest step from the opening out %d, %d dark dots", darkest, step, dots);
        QVERIFY(darkest >= 60);
        QVERIFY(2 * step <= darkest);
        QCOMPARE(dots, 0);
    }

    // Under the eye only the lower lashes grow: nothing changes farther than a
    // quarter of the eye's width under the lower lid, where a landmark placed a
    // little low put lashes and liner on the cheek.
    void lashesAndLinerStayOffTheCheek_data()
    {
        QTest::addColumn<int>("feature");
        QTest::newRow("mascara") << int(Mascara);
        QTest::newRow("eyeliner") << int(Eyeliner);
    }
    void lashesAndLinerStayOffTheCheek()
    {
        QFETCH(int, feature);
        const Made m = apply(Feature(feature), 255);
        int underLid = 0, cheek = 0;
        for (int y = kLowerLid + 1; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                if (m.dY(x, y) != 0)
                    (y > kLowerLid + 2 * kHalf / 4 ? cheek : underLid) += 1;
        qInfo("%d pixels changed within a quarter of the eye under the lower lids, %d farther", underLid,
              cheek);
        QVERIFY(underLid > 100);
        QCOMPARE(cheek, 0);
    }

    // Eyeshadow's wing past the outer corner stays near the lid: nothing
    // changes more than 0.35 of the eye's width beyond it at the height of the
    // corners' line or under it.
    void eyeshadowWingEndsBeforeTheTemple()
    {
        const Made m = apply(Eyeshadow, 255);
        const int reach = 2 * kHalf * 35 / 100;
        int nearWing = 0, temple = 0;
        for (int y = kCy - 2 * kHalf / 10; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const int beyond = std::max(kCentres[0] - kHalf - x, x - (kCentres[1] + kHalf));
                if (beyond <= 0 || m.dY(x, y) == 0)
                    continue;
                (beyond > reach ? temple : nearWing) += 1;
            }
        qInfo("%d pixels changed near the outer corners, %d beyond", nearWing, temple);
        QVERIFY(nearWing > 0);
        QCOMPARE(temple, 0);
    }

    // A soft, flat eye (its opening barely darker than the skin) still gets a
    // lash line that shows at the top of the slider: the darkest pixels round
    // it are no darker than that, and a line toward them changed a few levels.
    void aSoftEyeStillGetsALashLine_data() { lashesAndLinerStayOffTheCheek_data(); }
    void aSoftEyeStillGetsALashLine()
    {
        QFETCH(int, feature);
        const Made m = apply(Feature(feature), 255, kSkin - 20);
        const double rim = darkeningAbove(m, 2, 5);
        qInfo("darkening on the rim %.1f", rim);
        QVERIFY(rim >= 40);
    }

    // Past the outer corner the band turns from the upper lid's reach to the
    // lower's over a tenth of the eye's width under the corners' line: row by
    // row the weights change a little, where the turn once took a tenth of a
    // pixel and cut the paint straight along the corners' line.
    void theBandTurnsSmoothlyPastTheOuterCorner_data()
    {
        QTest::addColumn<double>("beyond");
        for (double b : {0.1, 0.2, 0.3})
            QTest::addRow("%.1f of the width out", b) << b;
    }
    void theBandTurnsSmoothlyPastTheOuterCorner()
    {
        QFETCH(double, beyond);
        const std::vector<BFBPoint> L = eyeLandmarks();
        const BFBPoint contour[6] = {L[15], L[16], L[17], L[12], L[13], L[14]};
        const BFBLashLine line{0.03, 0.5, 0.02, 0.22, 256, 256};
        const double x = kCentres[0] - kHalf - beyond * 2 * kHalf;
        int32_t lastKeep = 0, lastLash = 0, firstKeep = 0, endKeep = 0;
        for (int y = kCy - 4; y <= kCy + 2 * kHalf / 5; ++y) {
            int32_t keep = 0, lash = 0;
            BFB_LidBandWeights(contour, 6, line, x, y, &keep, &lash);
            if (y > kCy - 4) {
                QVERIFY2(std::abs(keep - lastKeep) <= 128 && std::abs(lash - lastLash) <= 128,
                         qPrintable(QString("row %1: keep %2 -> %3, lash %4 -> %5")
                                        .arg(y)
                                        .arg(lastKeep)
                                        .arg(keep)
                                        .arg(lastLash)
                                        .arg(lash)));
            } else {
                firstKeep = keep;
            }
            lastKeep = keep, lastLash = lash, endKeep = keep;
        }
        // Above the corners' line the upper reach holds, far under it the lower.
        QVERIFY(firstKeep > endKeep);
    }

    // An eye narrowed by a smile: the upper lid arched, the lower one running
    // a few pixels under the corners' line. The line under it is the lower
    // lid's, as under an open eye at the same distance from the lid (thinner,
    // kept off a soft rim), where it took the upper lid's weight and reach
    // and lay across the opening's lower part.
    void aSlitsLowerLidTakesTheLowerLine_data()
    {
        QTest::addColumn<int>("lower");
        QTest::addColumn<int>("under");
        for (int lower : {2, 3})
            for (int under : {0, 1})
                QTest::addRow("lower lid %d px under the corners, %d px under it", lower, under)
                    << lower << under;
    }
    void aSlitsLowerLidTakesTheLowerLine()
    {
        QFETCH(int, lower);
        QFETCH(int, under);
        const BFBLashLine line{0.03, 0.5, 0.02, 0.22, 230, 150};
        int32_t keep[2] = {}, lash[2] = {};
        for (int eye = 0; eye < 2; ++eye) {
            const Lids lids = eye == 0 ? kOpen : Lids{kCy - 12, kCy + lower};
            const std::vector<BFBPoint> L = eyeLandmarks(lids);
            const BFBPoint contour[6] = {L[15], L[16], L[17], L[12], L[13], L[14]};
            BFBLidGeometry geometry(contour, 6, line);
            geometry.layOut(2, 0);
            geometry.weigh(kCentres[0], lids.lower + 2 + under, &keep[eye], &lash[eye]);
        }
        qInfo("open eye keep %d lash %d, slit keep %d lash %d", keep[0], lash[0], keep[1], lash[1]);
        QVERIFY(lash[0] > 0);
        QCOMPARE(keep[1], keep[0]);
        QVERIFY(std::abs(lash[1] - lash[0]) <= 2);
    }
    // An outline laid high on a soft eye in shade: near the outer corner the
    // white is hardly lighter than the lid's skin and reads as skin, nearer
    // the iris it is clearly the opening. The lower lid still comes down to
    // the rim the inner columns show (once those outer columns made the
    // reader give up, and the line under the eye crossed the white), and an
    // outline on the rim stays where it is.
    void aShadedWhitesLowerRimIsFoundUnderAHighOutline_data()
    {
        QTest::addColumn<int>("high");
        QTest::addRow("on the rim") << 0;
        QTest::addRow("a tenth of the width high") << 8;
        QTest::addRow("an eighth of the width high") << 10;
    }
    void aShadedWhitesLowerRimIsFoundUnderAHighOutline()
    {
        QFETCH(int, high);
        // One eye 80 pixels wide, corners (60, 100) outer and (140, 100)
        // inner, the lower lid 16 pixels under the corners' line.
        const QPolygonF eye(QVector<QPointF>{
            {60, 100}, {80, 82}, {100, 80}, {120, 82}, {140, 100}, {120, 113}, {100, 116}, {80, 113}});
        QImage mask(kW, kH, QImage::Format_Grayscale8);
        mask.fill(0);
        QPainter p(&mask);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawPolygon(eye);
        p.end();
        // YCbCr planes: the skin, the shaded white by the outer corner (no
        // farther from the skin than a lid's shade), the white farther in.
        std::vector<uint8_t> planes(size_t(kW) * kH * 3);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const bool in = mask.constScanLine(y)[x] != 0;
                const int c[3][3] = {{100, 113, 152}, {110, 116, 146}, {165, 121, 136}};
                const int *ycc = c[in ? (x < 96 ? 1 : 2) : 0];
                for (int i = 0; i < 3; ++i)
                    planes[size_t(i) * kW * kH + size_t(y) * kW + size_t(x)] = uint8_t(ycc[i]);
            }
        SFBImage img{};
        img.format = SFB_FORMAT_YCBCR444_PLANAR;
        img.width = kW, img.height = kH;
        for (int i = 0; i < 3; ++i)
            img.planes[i] = {kW, planes.data() + size_t(i) * kW * kH};
        std::vector<BFBPoint> outline;
        for (int i = 0; i < eye.size(); ++i)
            outline.push_back({int32_t(eye[i].x()), int32_t(eye[i].y()) - (i > 4 ? high : 0)});
        const int32_t drop = BFB_LowerRimDrop(img, outline.data(), int32_t(outline.size()));
        qInfo("outline %d pixels high, lower lid dropped %d", high, drop);
        if (high == 0)
            QCOMPARE(drop, 0);
        else
            QVERIFY(drop >= high - 2 && drop <= high + 1);
    }
};

QTEST_GUILESS_MAIN(LidBandTest)
#include "tst_lidband.moc"
