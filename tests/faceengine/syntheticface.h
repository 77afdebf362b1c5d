#pragma once
// A synthetic portrait for the face engine's tests: noisy skin with pores, a jaw
// edge, brows, eyes with sclera, iris, pupil and lids, lips and an optional open
// mouth with teeth, at any size, roll and position, with its ground truth: 68
// points (jaw 0-16, brows 17-26, nose 27-35, eyes 36-47, lips 48-67, the common
// 68-point order), region masks, the mouth line and the face record a detector
// would report. The teeth are yellowish, as teeth to be whitened are.

#include <cstdint>
#include <vector>

#include "faceengine/sfbengine.h"

struct SyntheticFaceOptions {
    double cx = 320, cy = 300; // face centre
    double faceWidth = 240;    // across the cheeks
    double rollDegrees = 0;    // clockwise in the image
    bool openMouth = false;
    int skinNoise = 12; // amplitude of the skin texture
    uint32_t seed = 7;
    int id = 1;
};

// One drawn eye: iris centre and radius, and where the upper and lower lid cross
// the iris's vertical through its centre (image pixels).
struct SyntheticEye {
    double cx, cy, radius;
    double upperX, upperY, lowerX, lowerY;
};

// Region masks, one byte per pixel (1 = member).
struct SyntheticMasks {
    std::vector<uint8_t> skin, cheeks, irises, eyes, brows, lips;
    // The open mouth inside the lips (teeth and the dark gap between them), and
    // its teeth alone.
    std::vector<uint8_t> opening, teeth;
};

// The mouth corners (image pixels): the line where the lips meet (closed) or
// the middle of the opening (open) runs straight between them.
struct SyntheticMouth {
    double leftX, leftY, rightX, rightY;
};

class SyntheticPortrait
{
  public:
    SyntheticPortrait(int width, int height);
    // Draws a face over what is there (faces may overlap the border).
    void addFace(const SyntheticFaceOptions &options);
    // A skin-coloured patch that belongs to no face (an arm or a shoulder).
    void addSkinPatch(int x, int y, int w, int h, uint32_t seed);

    int width() const { return m_width; }
    int height() const { return m_height; }
    const std::vector<uint8_t> &rgb() const { return m_rgb; } // R, G, B interleaved
    const SyntheticMasks &masks() const { return m_masks; }
    // The face records of the faces drawn (box, roll, eye centres), in order.
    const std::vector<SFBFaceRecord> &faces() const { return m_faces; }
    // Ground-truth points of face i, image pixels.
    const std::vector<BFBPoint> &points(int i) const { return m_points[size_t(i)]; }
    // The eyes of face i: the one on the face's left (the image's left upright) first.
    const SyntheticEye &eye(int i, int side) const { return m_eyes[size_t(2 * i + side)]; }
    // The mouth corners of face i.
    const SyntheticMouth &mouth(int i) const { return m_mouths[size_t(i)]; }

  private:
    int m_width, m_height;
    std::vector<uint8_t> m_rgb;
    SyntheticMasks m_masks;
    std::vector<SFBFaceRecord> m_faces;
    std::vector<std::vector<BFBPoint>> m_points;
    std::vector<SyntheticEye> m_eyes;
    std::vector<SyntheticMouth> m_mouths;
};

// Every pixel within `radius` (square) of a member of the mask.
std::vector<uint8_t> grownMask(const std::vector<uint8_t> &mask, int width, int height, int radius);
