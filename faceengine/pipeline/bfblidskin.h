#pragma once
// The lid's own skin round an eye as the photo shows it, which the eye
// make-up darkens and whose rim it stops at, whatever the outline says.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "faceengine/core/bfbface.h"
#include "faceengine/image/bfbyuvaccess.h"
#include "faceengine/pipeline/bfbeyeball.h"
#include "faceengine/pipeline/bfblidgeometry.h"

// The lid's own skin round an eye, from the ring a little way out from the
// outline: its median luma and chroma. Make-up darkens what looks like it and
// leaves alone what does not, whatever the outline says: the white (near
// grey), an iris of another hue or much darker, the pupil. On a small or
// blurred eye the outline found is a pixel or two off, and a line drawn on it
// crossed into the opening.
class BFBLidSkin
{
  public:
    // `saved`, when given, holds the box's luma as it was before the make-up;
    // else the image's is read.
    // `iris`, when given, is the eye's iris as the analysis found it, with the
    // lids over and under it: what of it shows is never made up.
    BFBLidSkin(const SFBImage &img, const BFBLidGeometry &geometry, const BFBRect &box, const uint8_t *saved,
               const BFBEyeRecord *iris);

    // How much a pixel of this luma (before the make-up) and the image's
    // chroma there counts as the lid's skin, 0..256, `beyond` the outline (in
    // eye widths): only near the rim, where an outline a little off puts the
    // line on the opening; farther out the lashes and the lid's crease, darker
    // than its skin, take their strokes. `under`, 0..1: how far the pixel
    // lies under the eye (see keepOffTheDark).
    int32_t share(int32_t x, int32_t y, int32_t luma, double beyond, double under = 0) const
    {
        return shareLeavingDark(x, y, luma, beyond, under * darkness(luma));
    }

    // As share, the pixel left alone by `dark` (0..1) as the opening's own
    // dark, however that was told (see darkness).
    int32_t shareLeavingDark(int32_t x, int32_t y, int32_t luma, double beyond, double dark) const
    {
        if (!m_known || beyond >= kNearRim + kNearRimFade)
            return 256;
        const int32_t near = int32_t(std::lround(256 * smooth((beyond - kNearRim) / kNearRimFade)));
        if (m_iris && std::hypot(x - m_iris->centreX, y - m_iris->centreY) <= m_iris->radius &&
            y >= std::max<double>(m_iris->upperLimit, m_irisTop) && y <= m_iris->lowerLimit)
            return 0;
        const double fy = smooth((kBrightest * m_light - luma) / (kBrightFade * m_light));
        double fc = 1;
        if (m_saturation2 >= kLeastSaturation * kLeastSaturation) {
            int Y = 0, cb = 0, cr = 0;
            m_yuv.read(x, y, Y, cb, cr);
            // The pixel's chroma along the skin's, as a share of the skin's:
            // about 1 on skin, 0 on the grey white, below on a blue or green iris.
            const double along = ((cb - 128.0) * m_u + (cr - 128.0) * m_v) / m_saturation2;
            fc = smooth((along - kGreyest) / kGreyFade);
        }
        const int32_t skin = int32_t(std::lround(256 * fy * fc * (1 - dark)));
        return skin + ((256 - skin) * near >> 8);
    }

    // The upper lid's outline of n points lies on the rim the photo shows
    // under the one given (see BFB_UpperRimDrop): the iris shows from there
    // down, where the lid found over it lay on the lashes as the outline did.
    void rimFoundUnder(const BFBPoint *contour, int32_t n);

    // The photo showed no rim near the outline (no lid found over or under
    // it, no eyeball inside it): the outline may lie anywhere on the opening,
    // and near it, under the eye, what is darker than the lid's skin is left
    // alone as well. A kit sure of a wrong placing laid the lower lid high,
    // across an iris the photo blurred into the white, which passes as skin
    // by its hue, and the line drawn there cut the eye in two. Over the eye
    // the lashes are as dark, and the line is theirs.
    void keepOffTheDark() { m_darkKept = m_known; }

    // How much a pixel of this luma (before the make-up) counts as darker
    // than the lid's skin, 0..1, where that is kept off (see keepOffTheDark);
    // 0 elsewhere. Where nothing the photo showed puts the rim near the
    // outline, it may be the opening's own dark.
    double darkness(int32_t luma) const
    {
        return m_darkKept ? 1 - smooth((luma - kDarkest * m_y) / (kDarkFade * m_y)) : 0;
    }

    // Whether the photo shows something as dark as an iris or a slit inside
    // the outline laid as `geometry` (in the box, before the make-up): a share
    // of its pixels darker than what may pass for the lid's shade. A soft
    // small eye shows as a smudge barely darker than the skin, with nothing
    // of the opening to tell where its lids lie.
    bool showsDarkWithin(const BFBLidGeometry &geometry) const;

    // The lid's skin as read from the ring; nothing known without it.
    BFBLidSkinColour colour() const
    {
        BFBLidSkinColour c;
        if (m_known)
            c.luma = m_y, c.light = m_light, c.u = m_u, c.v = m_v;
        return c;
    }

    // Moves each lid point of the eye's outline of n points (the outer corner
    // first, the inner at n / 2) out to the lid's rim the photo shows, when the
    // point lies inside the opening: along the outline's normal, the first
    // pixel whose colour is nearer the lid's skin than the opening's own
    // (read halfway to the other lid, iris or white), searched a few pixels
    // out. On a slit or a blurred eye the landmarks often lie a pixel or two
    // inside the opening, and the lash line drawn from them crossed the iris
    // and the white.
    void openToRim(BFBPoint *contour, int32_t n) const;

  private:
    // How far out of point i the lid's rim lies (0 to `most` pixels), and the
    // outline's outward normal there.
    double rimOffset(const BFBPoint *contour, int32_t n, int32_t i, double most, double *nx,
                     double *ny) const;

    // The pixel's luma before the make-up and its chroma about 0; false off the image.
    bool sample(int32_t x, int32_t y, int *Y, int *u, int *v) const;

    // Chroma weighs twice luma: the white and a shaded lid may share a luma.
    static double distance2(double y0, double u0, double v0, double y1, double u1, double v1);

    static double smooth(double t)
    {
        t = std::clamp(t, 0.0, 1.0);
        return t * t * (3 - 2 * t);
    }
    static double median(std::vector<uint8_t> &v);

    // The skin test holds within this share of the eye's width outside the
    // outline, fading out over the next.
    static constexpr double kNearRim = 0.08, kNearRimFade = 0.08;
    // The ring the skin is read from, in eye widths outside the outline.
    static constexpr double kRingFrom = 0.12, kRingTo = 0.3;
    // Lighter than this share of the skin's light parts' luma is no skin
    // (fading out over the share before): the white lies well above the lid,
    // and where the two share chroma (a block of 4:2:0 across the rim) that
    // tells them apart; a lit under-eye does not. Darkness tells nothing: the
    // lashes are as dark as an iris; the iris found is left out by its place.
    static constexpr double kBrightest = 1.2, kBrightFade = 0.1;
    // Where the rim is not known, darker than this share of the skin's median
    // luma is no skin (fading in over the next share): the lid's own shade
    // near the rim is a little darker than its median, a slit or an iris
    // well darker. The lashes go with them; on an outline that is right they
    // are dark already, and the skin between them takes the line.
    static constexpr double kDarkest = 0.8, kDarkFade = 0.15;
    // An iris (with the pupil) fills a fifth of an open eye's opening or more.
    static constexpr double kDarkShare = 0.2;
    // Chroma along the skin's under this share is no skin (fading in over the next).
    static constexpr double kGreyest = 0.3, kGreyFade = 0.3;
    // Skin nearer grey than this (in chroma levels) tells nothing by its chroma.
    static constexpr double kLeastSaturation = 4;
    // The rim is searched this share of the eye's width out from the outline,
    // and this many pixels at least; on an opening lower than this many pixels,
    // or whose colour lies this close to the lid's, it is not searched.
    static constexpr double kRimSearch = 0.08, kLeastRimSearch = 2, kLeastOpening = 3, kLeastContrast = 24;
    BFBYuvAccess m_yuv;
    const BFBEyeRecord *m_iris = nullptr;
    BFBRect m_box;
    const uint8_t *m_saved = nullptr;
    bool m_known = false;
    bool m_darkKept = false;
    double m_irisTop = -1; // the iris shows from here down at most
    double m_y = 0, m_light = 0, m_u = 0, m_v = 0, m_saturation2 = 0;
};
