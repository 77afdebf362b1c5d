#pragma once
// One eye's lid and lash band laid along its outline, measured once for all
// its pixels: how far a pixel lies from the outline and on which side of the
// corners' line, how much of the templates' change it keeps and how dark the
// lash line lies on it.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "faceengine/pipeline/bfblidband.h"
#include "faceengine/pipeline/bfblidoutline.h"

// A weight of 0..256 from a distance d against a whole reach and an end.
inline int32_t BFB_BandFade(double d, double whole, double end)
{
    if (d <= whole)
        return 256;
    return d >= end ? 0 : int32_t(256 * (end - d) / (end - whole));
}

// One eye's outline and line, measured once: what every pixel's weights share.
class BFBLidGeometry
{
  public:
    // The templates' band, in eye widths from the contour: their strokes are kept
    // whole within the first reach and fade out by the second. Above the eye the
    // band is as wide as the upper lashes reach; below it, where only the lower
    // lashes grow, narrower.
    struct Reach {
        double whole, end;
    };
    static constexpr Reach kAboveEye{0.35, 0.5}, kBelowEye{0.15, 0.22};

    BFBLidGeometry(const BFBPoint *contour, int32_t count, const BFBLashLine &line);

    // The eye's width in pixels.
    double width() const { return m_width; }

    // Over and under the eye the band and the line are laid this many pixels
    // out from the outline (blended as the band turns past the corners).
    void layOut(double below, double above)
    {
        m_offsetBelow = std::max(0.0, below);
        m_offsetAbove = std::max(0.0, above);
    }

    // Under the eye the band keeps off the outline by this share of the eye's
    // width more at the corners than over its middle, growing along the lid.
    void turnMargin(double share) { m_turnBelow = std::max(0.0, share) * m_width; }

    // Within these shares of the eye's width from the outline, under the eye
    // and over it, nothing is made up, the band itself staying where it lies:
    // an outline the kit is unsure of, or one the photo confirms nowhere,
    // keeps only the band's outer part.
    void keepOff(double below, double above)
    {
        m_keepBelow = std::max(0.0, below);
        m_keepAbove = std::max(0.0, above);
    }

    // How far out from the outline the make-up starts at (x, y), in eye widths.
    double offset(double x, double y) const
    {
        if (m_width <= 0)
            return 0;
        const double up = upShare(x, y);
        return std::max(((1 - up) * belowAt(x, y) + up * m_offsetAbove) / m_width,
                        (1 - up) * m_keepBelow + up * m_keepAbove);
    }

    // How far (x, y) counts as over the eye, 0..1: whole on the upper lid's
    // side of the corners' line, nothing a tenth of the eye's width under it
    // (or half the lower lid's depth under it, when less).
    double upShare(double x, double y) const
    {
        if (m_n < 4 || m_width <= 0)
            return 1;
        const double side = m_lidSide * ((x - m_x[0]) * m_ay - (y - m_y[0]) * m_ax) / m_width;
        return std::clamp(1 + side / m_turn, 0.0, 1.0);
    }

    // Lashes are short at the inner corner: 0..1, nothing a little beyond
    // the corner, whole a fifth of the eye's width out from it.
    double innerFade(double x, double y) const
    {
        if (m_n < 4 || m_width <= 0)
            return 1;
        const double along = ((x - m_x[m_inner]) * -m_ax + (y - m_y[m_inner]) * -m_ay) / (m_width * m_width);
        const double in = std::clamp((along - kInnerStart) / (kInnerFull - kInnerStart), 0.0, 1.0);
        return in * in * (3 - 2 * in);
    }

    // The distance from the outline in shares of the eye's width, negative
    // inside it; 0 without a usable outline.
    double beyond(double x, double y) const
    {
        if (m_n < 4 || m_width <= 0)
            return 0;
        bool inside = false;
        double nearest2 = 0;
        measure(x, y, &inside, &nearest2);
        const double d = std::sqrt(nearest2) / m_width;
        return inside ? -d : d;
    }

    void weigh(double x, double y, int32_t *keep, int32_t *lash) const
    {
        *keep = 256;
        *lash = 0;
        if (m_n < 4 || m_width <= 0)
            return;
        bool inside = false;
        double nearest2 = 0;
        measure(x, y, &inside, &nearest2);
        // Which side of the corners' line, toward the upper lid.
        const double up = upShare(x, y);
        auto mix = [up, this](double below, double above) {
            return m_width * (below + up * (above - below));
        };
        const double whole = mix(kBelowEye.whole, kAboveEye.whole), end = mix(kBelowEye.end, kAboveEye.end);
        const double core = mix(m_line.coreBelow, m_line.coreAbove),
                     reach = mix(m_line.reachBelow, m_line.reachAbove);
        // The opening (iris and white) is never made up: what the templates
        // or the line would darken there is dropped.
        if (inside) {
            *keep = 0;
            return;
        }
        const double farthest = std::max(end, reach);
        const double nearest =
            std::max(0.0, std::sqrt(nearest2) - (1 - up) * belowAt(x, y) - up * m_offsetAbove);
        if (nearest >= farthest) {
            *keep = 0;
            return;
        }
        *keep = BFB_BandFade(nearest, whole, end);
        const double peak = up * m_line.peakAbove + (1 - up) * m_line.peakBelow;
        if (peak <= 0 || nearest >= reach)
            return;
        // Darkest on the lid's rim, thinning outward as lashes do.
        const double beyond = std::max(0.0, nearest - core);
        const double t = beyond / (reach - core);
        // A liner's line ends at its edge; what is left of it fades out as a smudge.
        const double drop = std::clamp(1 - beyond / (m_line.edge * m_width), 0.0, 1.0);
        const double fall =
            m_line.tail * (1 - t) * (1 - t) + (1 - m_line.tail) * drop * drop * (3 - 2 * drop);
        *lash = int32_t(std::lround(peak * fall * innerFade(x, y)));
    }

  private:
    double belowAt(double x, double y) const
    {
        if (m_turnBelow <= 0)
            return m_offsetBelow;
        const double along = ((x - m_x[0]) * m_ax + (y - m_y[0]) * m_ay) / (m_width * m_width);
        return m_offsetBelow + m_turnBelow * std::min(1.0, std::abs(2 * along - 1));
    }

    // Over this share of the eye's width below the line through its corners the
    // reach goes from the upper band's to the lower's (the liner's wing at the
    // outer corner runs along that line).
    // On a slit the lower lid runs close under that line, and its line took
    // the upper lid's reach and thickness, laid across the opening under it:
    // the turn spans at most this share of the lower lid's depth under it,
    // and this many pixels at least, so past the corner it still turns over
    // a few rows.
    static constexpr double kReachTurn = 0.1, kTurnOfLowerLid = 0.5, kLeastTurn = 2;
    // The lash line fades in over this share of the eye's width from the inner
    // corner outward, from nothing this far beyond it: lashes are short there.
    static constexpr double kInnerStart = -0.1, kInnerFull = 0.2;

    // Whether (x, y) lies inside the outline, and its squared distance from it.
    void measure(double x, double y, bool *inside, double *nearest2) const
    {
        *inside = false;
        *nearest2 = 1e300;
        for (int i = 0, j = m_n - 1; i < m_n; j = i++) {
            if ((m_y[i] > y) != (m_y[j] > y) && x < m_x[j] + m_slope[i] * (y - m_y[j]))
                *inside = !*inside;
            const double t =
                std::clamp(((x - m_x[j]) * m_ex[i] + (y - m_y[j]) * m_ey[i]) * m_invLength[i], 0.0, 1.0);
            const double dx = x - m_x[j] - t * m_ex[i], dy = y - m_y[j] - t * m_ey[i];
            *nearest2 = std::min(*nearest2, dx * dx + dy * dy);
        }
    }

    BFBLashLine m_line;
    int m_n = 0, m_inner = 0;
    double m_x[BFB_MOST_OUTLINE], m_y[BFB_MOST_OUTLINE];
    double m_ex[BFB_MOST_OUTLINE], m_ey[BFB_MOST_OUTLINE], m_invLength[BFB_MOST_OUTLINE],
        m_slope[BFB_MOST_OUTLINE];
    double m_ax = 0, m_ay = 0, m_width = 0, m_lidSide = 1, m_offsetBelow = 0, m_offsetAbove = 0;
    double m_keepBelow = 0, m_keepAbove = 0, m_turnBelow = 0;
    double m_turn = 1; // the pixels under the corners' line over which the reach turns
};
