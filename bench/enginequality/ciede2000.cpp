/*
 * Converts between 8-bit sRGB and L*a*b* by way of linear light and XYZ, and measures the distance
 * between two L*a*b* colours. The two conversions use inverse curves and matrices, so an edit to
 * one needs its counterpart in the other. Nothing is clipped on the way back, which leaves range
 * handling to the caller.
 */
#include "bench/enginequality/ciede2000.h"

#include <cmath>

namespace lumetta::bench
{

namespace
{
constexpr double kPi = 3.14159265358979323846;
// X and Z of the D65 white for Y = 1; dividing by them brings white to 1 on each axis, so its a*
// and b* come out near 0.
constexpr double kXn = 0.95047, kZn = 1.08883;

double toLinear(double e)
{
    return e <= 0.04045 ? e / 12.92 : std::pow((e + 0.055) / 1.055, 2.4);
}

double toEncoded(double v)
{
    // Negative values of colours outside sRGB take this straight branch too; pow() would give NaN
    // for them.
    if (v <= 0.0031308)
        return 12.92 * v;
    return 1.055 * std::pow(v, 1.0 / 2.4) - 0.055;
}

double f(double t)
{
    // The branches meet at 216/24389, the cube of 6/29, where both give 6/29. Below it the line
    // avoids the cube root's endless slope at 0.
    return t > 216.0 / 24389.0 ? std::cbrt(t) : (24389.0 / 27.0 * t + 16.0) / 116.0;
}

double fInverse(double t)
{
    const double t3 = t * t * t;
    return t3 > 216.0 / 24389.0 ? t3 : (116.0 * t - 16.0) / (24389.0 / 27.0);
}

double degrees(double rad)
{
    return rad * 180.0 / kPi;
}

double radians(double deg)
{
    return deg * kPi / 180.0;
}
} // namespace

LabColour srgb8ToLab(int r8, int g8, int b8)
{
    const double r = toLinear(r8 / 255.0), g = toLinear(g8 / 255.0), b = toLinear(b8 / 255.0);
    const double x = (0.4124564 * r + 0.3575761 * g + 0.1804375 * b) / kXn;
    const double y = 0.2126729 * r + 0.7151522 * g + 0.0721750 * b;
    const double z = (0.0193339 * r + 0.1191920 * g + 0.9503041 * b) / kZn;
    return {116.0 * f(y) - 16.0, 500.0 * (f(x) - f(y)), 200.0 * (f(y) - f(z))};
}

void labToSrgb(const LabColour &lab, double &r, double &g, double &b)
{
    const double fy = (lab.L + 16.0) / 116.0, fx = fy + lab.a / 500.0, fz = fy - lab.b / 200.0;
    const double x = fInverse(fx) * kXn, y = fInverse(fy), z = fInverse(fz) * kZn;
    r = toEncoded(3.2404542 * x - 1.5371385 * y - 0.4985314 * z);
    g = toEncoded(-0.9692660 * x + 1.8760108 * y + 0.0415560 * z);
    b = toEncoded(0.0556434 * x - 0.2040259 * y + 1.0572252 * z);
}

double ciede2000(const LabColour &x, const LabColour &y)
{
    const double c1 = std::hypot(x.a, x.b), c2 = std::hypot(y.a, y.b);
    const double cm = 0.5 * (c1 + c2);
    const double cm7 = std::pow(cm, 7.0);
    // Stretches a* most near grey: g is 0.5 at a mean chroma of 0, about 0.15 at 25, and goes to 0
    // for strong colours.
    const double g = 0.5 * (1.0 - std::sqrt(cm7 / (cm7 + std::pow(25.0, 7.0))));
    const double a1 = (1.0 + g) * x.a, a2 = (1.0 + g) * y.a;
    const double c1p = std::hypot(a1, x.b), c2p = std::hypot(a2, y.b);
    auto hue = [](double b, double a) {
        if (a == 0.0 && b == 0.0)
            return 0.0;
        double h = degrees(std::atan2(b, a));
        return h < 0 ? h + 360.0 : h;
    };
    const double h1 = hue(x.b, a1), h2 = hue(y.b, a2);
    const double dL = y.L - x.L, dC = c2p - c1p;
    double dh = 0.0;
    if (c1p * c2p != 0.0) {
        // Takes the short way round the circle: from 350 to 10 the difference is -340, which
        // becomes 20.
        dh = h2 - h1;
        if (dh > 180.0)
            dh -= 360.0;
        else if (dh < -180.0)
            dh += 360.0;
    }
    const double dH = 2.0 * std::sqrt(c1p * c2p) * std::sin(radians(dh / 2.0));
    const double lm = 0.5 * (x.L + y.L), cmp = 0.5 * (c1p + c2p);
    // With a neutral colour the plain sum stands, which is the other colour's hue, as the neutral
    // one counts as 0. Otherwise it is the mean on the shorter arc: 350 and 10 give 0, not 180.
    double hm = h1 + h2;
    if (c1p * c2p != 0.0) {
        if (std::fabs(h1 - h2) <= 180.0)
            hm = 0.5 * (h1 + h2);
        else
            hm = (h1 + h2 < 360.0) ? 0.5 * (h1 + h2 + 360.0) : 0.5 * (h1 + h2 - 360.0);
    }
    const double t = 1.0 - 0.17 * std::cos(radians(hm - 30.0)) + 0.24 * std::cos(radians(2.0 * hm)) +
                     0.32 * std::cos(radians(3.0 * hm + 6.0)) - 0.20 * std::cos(radians(4.0 * hm - 63.0));
    // Largest at a mean hue of 275, in the blues, and fading quickly on either side; it drives the
    // cross term rt.
    const double dTheta = 30.0 * std::exp(-((hm - 275.0) / 25.0) * ((hm - 275.0) / 25.0));
    const double cmp7 = std::pow(cmp, 7.0);
    const double rc = 2.0 * std::sqrt(cmp7 / (cmp7 + std::pow(25.0, 7.0)));
    const double sl = 1.0 + 0.015 * (lm - 50.0) * (lm - 50.0) / std::sqrt(20.0 + (lm - 50.0) * (lm - 50.0));
    const double sc = 1.0 + 0.045 * cmp, sh = 1.0 + 0.015 * cmp * t;
    const double rt = -std::sin(radians(2.0 * dTheta)) * rc;
    const double l = dL / sl, c = dC / sc, h = dH / sh;
    // rt can make the last term negative, so chroma and hue differences may partly cancel.
    return std::sqrt(l * l + c * c + h * h + rt * c * h);
}

} // namespace lumetta::bench
