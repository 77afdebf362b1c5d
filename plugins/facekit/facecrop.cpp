#include "plugins/facekit/facecrop.h"

#include <algorithm>
#include <cmath>

#include "plugins/facekit/agegendernet.h"

namespace facekit
{

namespace
{

// The crop the network saw in training was the box of the 68 landmarks
// (brows to chin, jaw to jaw) grown by a fifth: about 2.6 eye distances
// square (on astronaut.png: 2.15 square before growing, its top 0.37 above
// the eyes), so the eye line lies at 0.23 of its height.
constexpr double kSideInEyeDistances = 2.6;
constexpr double kEyeLine = 0.23;
// The network's training means of red, green and blue.
constexpr float kChannelMean[3] = {122.782f, 117.001f, 104.298f};

float bilinear(const GreyImage &grey, double x, double y)
{
    const long w = grey.nc(), h = grey.nr();
    x = std::clamp(x, 0.0, double(w - 1));
    y = std::clamp(y, 0.0, double(h - 1));
    const long x0 = long(x), y0 = long(y);
    const long x1 = std::min(x0 + 1, w - 1), y1 = std::min(y0 + 1, h - 1);
    const double fx = x - double(x0), fy = y - double(y0);
    const double top = grey[y0][x0] + (grey[y0][x1] - grey[y0][x0]) * fx;
    const double bottom = grey[y1][x0] + (grey[y1][x1] - grey[y1][x0]) * fx;
    return float(top + (bottom - top) * fy);
}

} // namespace

bool cropFace(const GreyImage &grey, double firstX, double firstY, double secondX, double secondY,
              Tensor &out)
{
    const double dx = secondX - firstX, dy = secondY - firstY;
    const double distance = std::hypot(dx, dy);
    if (!(distance >= kMinEyeDistance) || grey.nr() < 1 || grey.nc() < 1)
        return false;
    // Across the eyes (u) and down the face (v), one crop side long each.
    const int n = AgeGenderNet::kInputSize;
    const double side = kSideInEyeDistances * distance;
    const double ux = dx / distance * side, uy = dy / distance * side;
    const double vx = -uy, vy = ux;
    const double cx = (firstX + secondX) / 2 + (0.5 - kEyeLine) * vx;
    const double cy = (firstY + secondY) / 2 + (0.5 - kEyeLine) * vy;
    // A crop much larger than the input is averaged over several samples per
    // input pixel, so fine texture does not alias into the network's view.
    const int samples = std::clamp(int(std::ceil(side / n)), 1, 4);
    Tensor crop(n, n, 3);
    for (int row = 0; row < n; ++row)
        for (int col = 0; col < n; ++col) {
            double sum = 0;
            for (int sy = 0; sy < samples; ++sy)
                for (int sx = 0; sx < samples; ++sx) {
                    const double a = (col + (sx + 0.5) / samples) / n - 0.5;
                    const double b = (row + (sy + 0.5) / samples) / n - 0.5;
                    sum += bilinear(grey, cx + a * ux + b * vx, cy + a * uy + b * vy);
                }
            const float value = float(sum / (samples * samples));
            float *o = crop.at(row, col);
            for (int c = 0; c < 3; ++c)
                o[c] = (value - kChannelMean[c]) / 255.0f;
        }
    out = std::move(crop);
    return true;
}

} // namespace facekit
