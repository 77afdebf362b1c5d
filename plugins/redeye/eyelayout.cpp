#include "plugins/redeye/eyelayout.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "plugins/redeye/pixelrgb.h"
#include "plugins/redeye/redruns.h"

namespace lumetta::redeye::finder
{

using namespace redruns;

namespace
{

// The flash that lights a pupil red lights the face around it: skin beside
// a pupil is at least this share as light as the pupil's red, where a warm
// near-black (a red lamp's housing at night, a red star's dark sky) is not.
constexpr float kLitSkin = 0.5f;
// Skin is coloured: its red leads its blue by this share of its red at least,
// and its green stands at most this share of the way from blue to red.
constexpr float kSkinColour = 0.15f;
constexpr float kSkinYellow = 0.6f;

// A pixel of the view, when (x, y) rounds to one.
bool sampleAt(const px::PixelView &v, float x, float y, float &r, float &g, float &b)
{
    const int px = static_cast<int>(std::lround(x)), py = static_cast<int>(std::lround(y));
    if (px < 0 || py < 0 || px >= v.width || py >= v.height)
        return false;
    readRgb(v, px, py, r, g, b);
    return true;
}

// Whether a warm colour has skin's colour: its red well above its blue
// (a white, a cream or a grey under warm light has next to no colour) and
// its green under kSkinYellow of the way from blue to red (a yellow sign or
// straw is yellower, however warm).
bool skinColoured(float r, float g, float b)
{
    return r - b >= kSkinColour * r && g - b <= kSkinYellow * (r - b);
}

} // namespace

bool whiteBeside(const px::PixelView &v, const Candidate &c, float ux, float uy, float distance)
{
    const float vx = -uy, vy = ux;
    int white = 0;
    for (const float side : {-1.0f, 1.0f}) {
        int found = 0;
        for (float t = c.radius + 1.0f; t <= std::max(c.radius + 4.0f, distance / 3.0f); t += 1.0f)
            for (const float off : {-1.0f, 0.0f, 1.0f}) {
                float r, g, b;
                if (!sampleAt(v, c.cx + side * ux * t + off * vx, c.cy + side * uy * t + off * vy, r, g, b))
                    continue;
                const float most = std::max({r, g, b}), least = std::min({r, g, b});
                const float luma = lumaOf(r, g, b);
                found += luma >= c.ringLuma + 25.0f && luma >= 90.0f && most - least <= 0.25f * most + 8.0f;
            }
        white = std::max(white, found);
    }
    return white >= 3;
}

bool skinAcross(const px::PixelView &v, const Candidate &c, float ux, float uy, float distance)
{
    const float vx = -uy, vy = ux;
    for (const float side : {-1.0f, 1.0f}) {
        std::vector<float> reds, greens, blues;
        for (float t = 0.18f * distance; t <= 0.25f * distance; t += 1.0f)
            for (const float along : {-1.0f, 0.0f, 1.0f}) {
                float r, g, b;
                if (!sampleAt(v, c.cx + side * vx * t + along * ux, c.cy + side * vy * t + along * uy, r, g,
                              b))
                    continue;
                reds.push_back(r);
                greens.push_back(g);
                blues.push_back(b);
            }
        if (reds.empty())
            continue;
        auto median = [](std::vector<float> &values) {
            const auto m = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
            std::nth_element(values.begin(), m, values.end());
            return *m;
        };
        const float r = median(reds), g = median(greens), b = median(blues);
        if (lumaOf(r, g, b) < kLitSkin * c.luma)
            continue;
        if (r >= g && r >= b + 8.0f && skinColoured(r, g, b) &&
            !(r >= kPupilRatio * std::max(g, b) && pupilHueLead(r, g, b) >= kLeastLead))
            return true;
    }
    return false;
}

EyeOpening openingAround(const Candidate &c, float distance)
{
    EyeOpening e;
    e.centreX = c.cx;
    e.centreY = c.cy;
    e.halfWidth = std::max(0.22f * distance, 2.5f * c.radius + 2.0f);
    e.halfHeight = std::max(0.09f * distance, 1.2f * c.radius + 1.0f);
    e.slack = 0.05f * distance + 1.0f;
    return e;
}

} // namespace lumetta::redeye::finder
