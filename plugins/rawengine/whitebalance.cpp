/*
 * Converts between a temperature with tint and camera gains, in both directions. The forward path
 * goes from temperature to chromaticity, through the camera matrix to a response, and inverts that
 * into gains. The reverse path has no formula: it searches temperatures through the forward path,
 * then reads the tint from the green that is left over.
 */
#include "plugins/rawengine/whitebalance.h"

#include <algorithm>
#include <cmath>

namespace WhiteBalance
{

void planckianXy(double kelvin, double *x, double *y)
{
    const double t = std::clamp(kelvin, 1667.0, 25000.0);
    const double t2 = t * t, t3 = t2 * t;
    double cx;
    if (t <= 4000.0)
        cx = -0.2661239e9 / t3 - 0.2343589e6 / t2 + 0.8776956e3 / t + 0.179910;
    else
        cx = -3.0258469e9 / t3 + 2.1070379e6 / t2 + 0.2226347e3 / t + 0.240390;
    const double x2 = cx * cx, x3 = x2 * cx;
    double cy;
    if (t <= 2222.0)
        cy = -1.1063814 * x3 - 1.34811020 * x2 + 2.18555832 * cx - 0.20219683;
    else if (t <= 4000.0)
        cy = -0.9549476 * x3 - 1.37418593 * x2 + 2.09137015 * cx - 0.16748867;
    else
        cy = 3.0817580 * x3 - 5.87338670 * x2 + 3.75112997 * cx - 0.37001483;
    *x = cx;
    *y = cy;
}

void gainsFor(double kelvin, int tint, const float xyzToCamera[3][3], double gains[3])
{
    double x = 0, y = 0;
    planckianXy(kelvin, &x, &y);
    // The chromaticity as XYZ with Y scaled to 1.
    const double xyz[3] = {x / y, 1.0, (1.0 - x - y) / y};
    double camera[3];
    for (int c = 0; c < 3; ++c)
        camera[c] = xyzToCamera[c][0] * xyz[0] + xyzToCamera[c][1] * xyz[1] + xyzToCamera[c][2] * xyz[2];
    // A response near zero or negative cannot be inverted and gets gain 1.
    for (int c = 0; c < 3; ++c)
        gains[c] = camera[c] > 1e-6 ? 1.0 / camera[c] : 1.0;
    const double green = gains[1];
    for (int c = 0; c < 3; ++c)
        gains[c] /= green;
    // Applied after the normalising, so green is 1 only at tint 0; tint 150 halves it and -150
    // doubles it.
    gains[1] *= std::exp2(-std::clamp(tint, -150, 150) / 150.0);
}

void estimate(const double gains[3], const float xyzToCamera[3][3], int *kelvin, int *tint)
{
    if (gains[0] <= 0 || gains[1] <= 0 || gains[2] <= 0) {
        *kelvin = 6500;
        *tint = 0;
        return;
    }
    // Tint changes only green, so the red to blue ratio depends on temperature alone and can be
    // matched first.
    const double wanted = std::log(gains[0] / gains[2]);
    double best = 1e30;
    int bestKelvin = 6500;
    // Steps of one mired are finer than anyone can see.
    for (int mired = 40; mired <= 500; ++mired) {
        // 40 to 500 mired covers 25000 K down to 2000 K; 154 mired, for example, gives 6494 K.
        const int k = int(std::lround(1e6 / mired));
        double g[3];
        gainsFor(k, 0, xyzToCamera, g);
        const double d = std::fabs(std::log(g[0] / g[2]) - wanted);
        if (d < best) {
            best = d;
            bestKelvin = k;
        }
    }
    double g[3];
    gainsFor(bestKelvin, 0, xyzToCamera, g);
    // Green relative to the mean of red and blue, against the locus value.
    const double measured = gains[1] / std::sqrt(gains[0] * gains[2]);
    // Green at half the locus value gives log2 = -1 and so tint 150, the inverse of the scaling in
    // gainsFor.
    const double locus = g[1] / std::sqrt(g[0] * g[2]);
    *kelvin = bestKelvin;
    *tint = std::clamp(int(std::lround(-150.0 * std::log2(measured / locus))), -150, 150);
}

} // namespace WhiteBalance
