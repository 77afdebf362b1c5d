/*
 * Paints artificial portraits and keeps the exact truth about them: a mask for each facial
 * feature, landmark points, eye and mouth positions, and the record a detector would give. The
 * constructor lays down a backdrop and clears the masks, after which addSkinPatch and addFace
 * paint over it in call order. A face is defined in its own upright coordinates; pixels are turned
 * back into these to be coloured, while the truth points are turned forward into the image, so
 * both rest on the same constants. The random numbers come from fixed seeds, so the same calls
 * give the same picture. grownMask widens a mask to leave a margin around a feature.
 */
#include "syntheticface.h"

#include <algorithm>
#include <cmath>

namespace
{

constexpr double kPi = 3.14159265358979323846;

// A small generator written out here so that a seed gives the same grain with every standard
// library.
struct Rng {
    uint32_t s;
    uint32_t next()
    {
        s = s * 1664525u + 1013904223u;
        // Drops the low 8 bits, which repeat after short periods in a generator of this kind; 24
        // bits remain, matching the divisor in uniform.
        return s >> 8;
    }
    double uniform() { return next() / double(1u << 24); }
    // Roughly normal, mean 0, deviation 1.
    double normal() { return (uniform() + uniform() + uniform() + uniform() - 2.0) * 1.7320508; }
};

// Rounds before limiting, so 254.6 becomes 255 and -3 becomes 0 instead of wrapping round.
uint8_t clampByte(double v)
{
    return uint8_t(std::clamp(int(std::lround(v)), 0, 255));
}

} // namespace

SyntheticPortrait::SyntheticPortrait(int width, int height)
    : m_width(width), m_height(height), m_rgb(size_t(width) * size_t(height) * 3)
{
    const size_t n = size_t(width) * size_t(height);
    for (auto *m : {&m_masks.skin, &m_masks.cheeks, &m_masks.irises, &m_masks.eyes, &m_masks.brows,
                    &m_masks.lips, &m_masks.opening, &m_masks.teeth})
        m->assign(n, 0);
    // A cool grey-blue backdrop with a soft gradient and a little grain: never skin.
    Rng rng{12345};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t *p = &m_rgb[(size_t(y) * size_t(width) + size_t(x)) * 3];
            // Brightens by up to 20 levels from top to bottom: row 150 of 300 adds 10, for a red
            // of about 80.
            const double g = 20.0 * y / std::max(1, height);
            p[0] = clampByte(70 + g + rng.normal() * 2);
            p[1] = clampByte(88 + g + rng.normal() * 2);
            p[2] = clampByte(118 + g + rng.normal() * 2);
        }
}

// Paints a plain rectangle of skin, clipped to the image, and marks it in the skin mask alone. It
// adds no face record, so a test can have skin that belongs to no face.
void SyntheticPortrait::addSkinPatch(int x0, int y0, int w, int h, uint32_t seed)
{
    Rng rng{seed};
    for (int y = std::max(0, y0); y < std::min(m_height, y0 + h); ++y)
        for (int x = std::max(0, x0); x < std::min(m_width, x0 + w); ++x) {
            const size_t i = size_t(y) * size_t(m_width) + size_t(x);
            // One value drives all three channels, so the grain varies brightness far more than
            // hue.
            const double n = rng.normal() * 12;
            m_rgb[i * 3 + 0] = clampByte(200 + n);
            m_rgb[i * 3 + 1] = clampByte(150 + n * 0.9);
            m_rgb[i * 3 + 2] = clampByte(122 + n * 0.8);
            m_masks.skin[i] = 1;
        }
}

// Paints one face and appends its truth. Lengths are in units of a, half the face width: at width
// 200, a is 100 and the head is an ellipse 200 wide and 264 high. The centre may lie near or
// beyond the border; painting is clipped, but the points are not, so they can fall outside the
// image.
void SyntheticPortrait::addFace(const SyntheticFaceOptions &o)
{
    const double a = o.faceWidth / 2, b = o.faceWidth * 0.66;
    const double t = o.rollDegrees * kPi / 180, c = std::cos(t), s = std::sin(t);
    // Face-local (u right, v down, in units of a) to image pixels.
    auto toImage = [&](double u, double v) {
        // Rotates clockwise on screen because y runs downward: at roll 90 and width 200, the point
        // u 1, v 0 lands 100 pixels below the centre.
        const double px = u * a, py = v * a;
        return BFBPoint{int32_t(std::lround(o.cx + px * c - py * s)),
                        int32_t(std::lround(o.cy + px * s + py * c))};
    };
    // These constants are used for both the painting and the truth points below, so a change here
    // moves the two together.
    const double eyeU = 0.40, eyeV = -0.22, eyeRx = 0.20, eyeRy = 0.085, irisR = 0.075, pupilR = 0.03;
    const double browV = -0.42, mouthV = 0.62, mouthRx = 0.30, mouthRy = o.openMouth ? 0.12 : 0.07;
    Rng rng{o.seed};
    const double bb = b / a;
    // Taken from b, the longer half axis, so the square holds the whole head at any roll; a width
    // of 200 gives 147 against a half height of 132.
    const int reach = int(b * 1.1) + 2;
    for (int y = std::max(0, int(o.cy) - reach); y < std::min(m_height, int(o.cy) + reach); ++y) {
        for (int x = std::max(0, int(o.cx) - reach); x < std::min(m_width, int(o.cx) + reach); ++x) {
            const double dx = x - o.cx, dy = y - o.cy;
            // The inverse of toImage without its rounding, giving each pixel its place on the
            // upright face.
            const double u = (dx * c + dy * s) / a, v = (-dx * s + dy * c) / a;
            const double r2 = u * u + (v / bb) * (v / bb);
            if (r2 > 1.0)
                continue; // outside the jaw line
            const size_t i = size_t(y) * size_t(m_width) + size_t(x);
            uint8_t *p = &m_rgb[i * 3];
            // Skin: warm tone, gentle shading toward the jaw, grain and pores.
            const double shade = 1.0 - 0.12 * r2;
            // Each pixel inside the outline takes the same five random draws whatever feature it
            // falls on, so opening the mouth leaves the grain elsewhere unchanged.
            double n = rng.normal() * o.skinNoise;
            if (rng.uniform() < 0.02)
                n -= 25; // a pore or a freckle
            double R = 208 * shade + n, G = 158 * shade + n * 0.9, B = 128 * shade + n * 0.8;
            bool skin = true;
            // Side -1 is the eye on the left of the image while the face is upright.
            for (int side = -1; side <= 1; side += 2) {
                const double eu = (u - side * eyeU) / eyeRx, ev = (v - eyeV) / eyeRy;
                // The brow is an arch: its middle line is at v -0.48 above the eye centre and
                // drops to about -0.454 at the ends.
                const double browDist = std::abs(v - (browV - 0.06 * std::cos((u - side * eyeU) * 4)));
                if (std::abs(u - side * eyeU) < 0.24 && browDist < 0.045) {
                    R = 72 + n * 0.3;
                    G = 52 + n * 0.3;
                    B = 40 + n * 0.3;
                    m_masks.brows[i] = 1;
                    skin = false;
                }
                const double e2 = eu * eu + ev * ev;
                if (e2 <= 1.0) {
                    skin = false;
                    // The eye mask covers the lid line, the white and the iris together.
                    m_masks.eyes[i] = 1;
                    const double iu = u - side * eyeU, iv = v - eyeV;
                    const double ir = std::sqrt(iu * iu + iv * iv);
                    // On the iris's vertical this band starts at 0.085 times the square root of
                    // 0.78, about 0.0751, just beyond the iris radius of 0.075. The lids therefore
                    // touch the iris without cutting into it; a change to eyeRy, irisR or 0.78
                    // must keep that.
                    if (e2 > 0.78) { // lid line: a shadow, lighter than the iris band
                        R = 140;
                        G = 100;
                        B = 85;
                    } else if (ir <= pupilR) {
                        R = G = B = 18;
                        // The pupil counts as part of the iris in the mask.
                        m_masks.irises[i] = 1;
                    } else if (ir <= irisR) {
                        R = 96 + 20 * std::sin(std::atan2(iv, iu) * 9);
                        G = 66;
                        B = 40;
                        m_masks.irises[i] = 1;
                    } else { // sclera, shaded toward the corners as in a real eye
                        // Runs from 0 beside the iris to 1 at the corner of the eye. Halfway, at
                        // 0.1375 from the centre, f is 0.5 and red is 202; above and below the
                        // iris it is clamped to 0.
                        const double f = std::clamp((std::abs(iu) - irisR) / (eyeRx - irisR), 0.0, 1.0);
                        R = 232 - 60 * f;
                        G = 230 - 70 * f;
                        B = 226 - 70 * f;
                    }
                }
                // Cheeks: below the eyes, beside the nose, above the mouth.
                const double cu = (u - side * 0.45) / 0.2, cv = (v - 0.18) / 0.17;
                if (cu * cu + cv * cv <= 1.0)
                    m_masks.cheeks[i] = 1;
            }
            const double mu = u / mouthRx, mv = (v - mouthV) / mouthRy;
            if (mu * mu + mv * mv <= 1.0) {
                skin = false;
                // Covers the whole mouth ellipse, so an open mouth's opening and teeth are in the
                // lips mask too.
                m_masks.lips[i] = 1;
                // Red lips with fine vertical lines, the texture lip sharpening brings out.
                const double lines = 6 * std::sin(u * a * 1.9) + n * 0.4;
                R = 176 + lines;
                G = 70 + lines * 0.6;
                B = 78 + lines * 0.6;
                // The teeth ellipse is smaller than the opening in both directions, which leaves a
                // dark rim around them.
                const double ou = mu / 0.8, ov = mv / 0.45, tu = mu / 0.72, tv = mv / 0.38;
                if (o.openMouth && ou * ou + ov * ov <= 1.0) {
                    const bool teeth = tu * tu + tv * tv <= 1.0;
                    m_masks.opening[i] = 1;
                    m_masks.teeth[i] = teeth;
                    // Yellowish teeth with a little grain; the mouth behind them dark red.
                    R = teeth ? 224 + n * 0.2 : 70;
                    G = teeth ? 206 + n * 0.2 : 25;
                    B = teeth ? 150 + n * 0.2 : 30;
                } else if (!o.openMouth && std::abs(v - mouthV) < 0.012) {
                    R = 128; // where the lips meet: darker and less red than either lip
                    G = 56;
                    B = 62;
                }
            }
            if (skin)
                m_masks.skin[i] = 1;
            else
                m_masks.cheeks[i] = 0;
            // Written last, so whichever feature set the colour latest is the one seen.
            p[0] = clampByte(R);
            p[1] = clampByte(G);
            p[2] = clampByte(B);
        }
    }
    // Ground truth in the common 68-point order.
    std::vector<BFBPoint> pts;
    for (int k = 0; k <= 16; ++k) { // jaw, from the right ear over the chin to the left
        // The angle runs from pi to 0: point 0 is at u -0.98, point 8 at the chin and point 16 at
        // u 0.98, all just inside the painted edge.
        const double ang = kPi * (1.0 - k / 16.0);
        pts.push_back(toImage(std::cos(ang) * 0.98, std::sin(ang) * bb * 0.98));
    }
    for (int side = -1; side <= 1; side += 2)
        for (int k = 0; k < 5; ++k) {
            const double u = side * eyeU + (k - 2) * 0.1;
            pts.push_back(toImage(u, browV - 0.06 * std::cos((u - side * eyeU) * 4)));
        }
    // Four points down the bridge of the nose, then five across its base, making 36 points so far.
    for (int k = 0; k < 4; ++k)
        pts.push_back(toImage(0, -0.2 + k * 0.13));
    for (int k = 0; k < 5; ++k)
        pts.push_back(toImage((k - 2) * 0.07, 0.3));
    for (int side = -1; side <= 1; side += 2)
        for (int k = 0; k < 6; ++k) {
            const double ang = kPi * k / 3.0;
            // Starts at the corner on the image's left and goes over the upper lid to the other
            // corner, then back along the lower lid; both eyes use this same direction.
            pts.push_back(toImage(side * eyeU - std::cos(ang) * eyeRx, eyeV - std::sin(ang) * eyeRy));
        }
    for (int k = 0; k < 12; ++k) {
        // Outer lips from the left corner over the top: point 3 is the top middle, 6 the right
        // corner and 9 the bottom middle.
        const double ang = kPi - 2 * kPi * k / 12.0;
        pts.push_back(toImage(std::cos(ang) * mouthRx, mouthV - std::sin(ang) * mouthRy));
    }
    // The inner lips follow the same direction with eight points, bringing the total to 68.
    for (int k = 0; k < 8; ++k) {
        const double ang = kPi - 2 * kPi * k / 8.0;
        pts.push_back(toImage(std::cos(ang) * mouthRx * 0.7, mouthV - std::sin(ang) * mouthRy * 0.4));
    }
    m_points.push_back(pts);
    double mlx, mly, mrx, mry;
    // Applies the same turn as toImage but keeps the fractions, so a test can measure errors
    // smaller than a pixel.
    const auto exactPoint = [&](double u, double v, double &x, double &y) {
        x = o.cx + u * a * c - v * a * s;
        y = o.cy + u * a * s + v * a * c;
    };
    exactPoint(-mouthRx, mouthV, mlx, mly);
    exactPoint(mouthRx, mouthV, mrx, mry);
    m_mouths.push_back({mlx, mly, mrx, mry});
    // The lid line is drawn where the eye ellipse's e2 lies between 0.78 and 1: on
    // the iris's vertical it runs from eyeRy sqrt(0.78) to eyeRy; the lid is its middle.
    const double lid = eyeRy * (std::sqrt(0.78) + 1) / 2;
    auto exact = [&](double u, double v, double &x, double &y) {
        const double px = u * a, py = v * a;
        x = o.cx + px * c - py * s;
        y = o.cy + px * s + py * c;
    };
    for (int side = -1; side <= 1; side += 2) {
        SyntheticEye e{};
        exact(side * eyeU, eyeV, e.cx, e.cy);
        e.radius = irisR * a;
        exact(side * eyeU, eyeV - lid, e.upperX, e.upperY);
        exact(side * eyeU, eyeV + lid, e.lowerX, e.lowerY);
        // Each call appends two eyes, the one at negative u first, against one entry in each of
        // the other lists.
        m_eyes.push_back(e);
    }

    SFBFaceRecord f{};
    f.id = o.id;
    const BFBPoint le = toImage(-eyeU, eyeV), re = toImage(eyeU, eyeV), mouth = toImage(0, mouthV);
    // The box a detector reports: brows to chin, cheek to cheek.
    const int32_t side = int32_t(o.faceWidth * 0.95);
    // The box stays upright at any roll; only the angle and the eye and mouth points turn. A face
    // of width 200 centred on (200, 200) gives a box of side 190 at (105, 114).
    f.x = int32_t(o.cx - side / 2.0);
    f.y = int32_t(o.cy - side * 0.45);
    f.width = side;
    f.height = side;
    f.angle = int32_t(std::lround(o.rollDegrees));
    f.leftEyeX = le.x;
    f.leftEyeY = le.y;
    f.rightEyeX = re.x;
    f.rightEyeY = re.y;
    f.mouthX = mouth.x;
    f.mouthY = mouth.y;
    m_faces.push_back(f);
}

// Grows the set pixels by radius in each direction, diagonals included, so one pixel becomes a
// square of side 2 * radius + 1 cut off at the borders. Rows are widened first and the result is
// then widened along the columns, which gives the same square as testing it whole with far less
// work. Any nonzero value counts as set, and the result holds 0 or 1.
std::vector<uint8_t> grownMask(const std::vector<uint8_t> &mask, int width, int height, int radius)
{
    std::vector<uint8_t> rows(mask.size(), 0), out(mask.size(), 0);
    for (int y = 0; y < height; ++y) {
        // Far enough away that nothing counts as near before the first set pixel is met.
        int last = -1000000;
        for (int x = 0; x < width; ++x)
            if (mask[size_t(y) * size_t(width) + size_t(x)])
                last = x;
            else if (x - last <= radius)
                rows[size_t(y) * size_t(width) + size_t(x)] = 1;
        last = 1000000;
        // The first pass marks pixels to the right of a set one, this pass those to the left and
        // the set pixel itself. With radius 2 and a set pixel at 5, the first gives 6 and 7, this
        // one 5, 4 and 3.
        for (int x = width - 1; x >= 0; --x) {
            const size_t i = size_t(y) * size_t(width) + size_t(x);
            if (mask[i]) {
                last = x;
                rows[i] = 1;
            } else if (last - x <= radius) {
                rows[i] = 1;
            }
        }
    }
    for (int x = 0; x < width; ++x)
        for (int y = 0; y < height; ++y) {
            bool any = false;
            for (int d = -radius; d <= radius && !any; ++d) {
                const int yy = y + d;
                // Reads rows and writes to out, so pixels grown here are not grown again.
                any = yy >= 0 && yy < height && rows[size_t(yy) * size_t(width) + size_t(x)];
            }
            out[size_t(y) * size_t(width) + size_t(x)] = any;
        }
    return out;
}
