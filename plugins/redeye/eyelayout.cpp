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
// A face's skin keeps its chromaticity within this of its middle, and
// its shaded side is at least this share as light as its middle.
constexpr float kSkinHueSpread = 0.035f;
constexpr float kShadedSkin = 0.35f;
// What a face's skin is judged without about each eye, in the eyes'
// distance: its opening, lids, lashes and corners, 0.6 of it wide and a
// quarter of it high.
constexpr float kOpeningHalfWidth = 0.3f;
constexpr float kOpeningHalfHeight = 0.12f;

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

// Whether a colour is warm (red at or above green and above blue) and of
// skin's colour.
bool warmSkin(float r, float g, float b)
{
    return r >= g && r >= b + 8.0f && skinColoured(r, g, b);
}

float median(std::vector<float> &values)
{
    const auto m = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), m, values.end());
    return *m;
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
        const float r = median(reds), g = median(greens), b = median(blues);
        if (lumaOf(r, g, b) < kLitSkin * c.luma)
            continue;
        if (warmSkin(r, g, b) && !(r >= kPupilRatio * std::max(g, b) && pupilHueLead(r, g, b) >= kLeastLead))
            return true;
    }
    return false;
}

bool oneSkinAround(const px::PixelView &v, const Candidate &a, const Candidate &b)
{
    const float dx = b.cx - a.cx, dy = b.cy - a.cy, distance = std::hypot(dx, dy);
    if (distance <= 0.0f)
        return false;
    const float ux = dx / distance, uy = dy / distance, vx = -uy, vy = ux;
    const float litRed = kLitSkin * std::min(a.luma, b.luma);
    // Each sample's chromaticity (red's and green's shares of the three)
    // and lightness; those of skin's colour set the skin's own.
    std::vector<float> redShare, greenShare, luma, skinRed, skinGreen, skinLuma;
    for (int along = -7; along <= 27; ++along)
        for (int across = -8; across <= 8; ++across) {
            const float s = 0.05f * static_cast<float>(along), t = 0.05f * static_cast<float>(across);
            if (std::hypot(s / kOpeningHalfWidth, t / kOpeningHalfHeight) < 1.0f ||
                std::hypot((s - 1.0f) / kOpeningHalfWidth, t / kOpeningHalfHeight) < 1.0f)
                continue;
            float r, g, bl;
            if (!sampleAt(v, a.cx + distance * (s * ux + t * vx), a.cy + distance * (s * uy + t * vy), r, g,
                          bl))
                continue;
            const float sum = std::max(r + g + bl, 1.0f);
            redShare.push_back(r / sum);
            greenShare.push_back(g / sum);
            luma.push_back(lumaOf(r, g, bl));
            if (warmSkin(r, g, bl) && r > litRed) {
                skinRed.push_back(r / sum);
                skinGreen.push_back(g / sum);
                skinLuma.push_back(lumaOf(r, g, bl));
            }
        }
    if (skinRed.empty())
        return false;
    const float red = median(skinRed), green = median(skinGreen), light = median(skinLuma);
    size_t alike = 0;
    for (size_t k = 0; k < luma.size(); ++k)
        alike += std::hypot(redShare[k] - red, greenShare[k] - green) < kSkinHueSpread &&
                 luma[k] > kShadedSkin * light;
    return 5 * alike >= luma.size();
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
