#pragma once
// The visible eyeball round an eye as the photo itself shows it: the white
// (lighter and greyer than the lid's skin) and the iris (what lies between
// the white's two sides along a row, or a disc darker than the lid's skin
// with the white beside it on one side), with the white joined to it. The
// face kit's outline may lie inside the opening, low or small, while the kit
// says it is sure of it; eye make-up laid along such an outline darkened
// the iris and the white. Read from the photo, the eyeball is what no make-up
// step darkens, whatever the outline says: where the outline lies on the rim
// the eyeball lies inside it and nothing changes, where it lies inside the
// opening the make-up stops at the eyeball's edge.

#include <cstdint>
#include <vector>

#include "faceengine/sfbengine.h"

// The lid's skin next to the eye: its median luma, the luma of its light
// parts, and its median chroma about 0 (Cb, Cr less 128).
struct BFBLidSkinColour {
    double luma = 0, light = 0, u = 0, v = 0;
};

// An eyeball as read: 1 where it shows in `box`, rows box.width apart (no
// mask: none showed).
struct BFBEyeballMask {
    BFBRect box{};
    const uint8_t *mask = nullptr;

    // Whether (x, y) shows the eyeball.
    bool holds(int32_t x, int32_t y) const
    {
        if (!mask || x < box.x || y < box.y || x >= box.x + box.width || y >= box.y + box.height)
            return false;
        return mask[size_t(y - box.y) * size_t(box.width) + size_t(x - box.x)] != 0;
    }
};

// Whether a pixel of luma `luma` and chroma `cb`, `cr` reads as the eye's
// white beside the lid's skin `skin`: lighter than it and much greyer, or,
// on skin near grey, well lighter than its light parts. Nothing does beside
// skin not known (luma 0).
bool BFB_LooksWhite(const BFBLidSkinColour &skin, int luma, int cb, int cr);

class BFBEyeball
{
  public:
    // Reads the eyeball round the eye whose outline of n points (the outer
    // corner first, the upper lid, the inner corner at n / 2, the lower lid
    // back) is given, in `img` inside `within`. Empty where the photo shows
    // no white beside an iris.
    BFBEyeball(const SFBImage &img, const BFBPoint *contour, int32_t n, const BFBLidSkinColour &skin,
               const BFBRect &within);

    // Whether (x, y) shows the eyeball.
    bool holds(int32_t x, int32_t y) const { return mask().holds(x, y); }

    // The mask read, valid while this lives.
    BFBEyeballMask mask() const { return m_empty ? BFBEyeballMask{} : BFBEyeballMask{m_box, m_mask.data()}; }

    bool empty() const { return m_empty; }

  private:
    BFBRect m_box{};
    std::vector<uint8_t> m_mask;
    bool m_empty = true;
};

// Whether the eyeball read as `ball` lies where the eye of the outline of n
// points (the outer corner first, the inner corner at n / 2) opens: its middle
// well between the corners. A glint on glasses by a corner reads as a white
// beside a dark iris, and tells nothing of where the lids lie.
bool BFB_EyeballWithinOutline(const BFBEyeballMask &ball, const BFBPoint *contour, int32_t n);
