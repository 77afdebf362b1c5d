#pragma once
// Where the 68 points of the landmark model land among the kit's 68 slots.
// The eye and mouth contours sit where the face engine reads them; jaw, brows
// and nose fill the remaining slots in one fixed order. The model's inner-lip
// points go where the engine keeps the mouth opening's edges: found from the
// image they miss open mouths often enough to put lipstick on teeth.

#include <array>
#include <cstdint>

#include "base/facekitapi.h"

namespace facekit
{

// kSlotSource[slot] is the model point that fills the slot.
//  0..11  jaw 0..11 (from the image-left temple down toward the chin)
// 12..17  image-left eye: inner corner, lower lid (inner, outer), outer corner, upper lid (outer, inner)
// 18..23  image-right eye: inner corner, upper lid (inner, outer), outer corner, lower lid (outer, inner)
// 24..28  jaw 12..16
// 29..31  brow 17..19
// 32..43  outer mouth contour: corner, upper lip, corner, lower lip back toward the first corner
// 44..50  brows 20..26
// 51..59  nose 27..35
// 60, 61  the chin (8) and the nose tip (30) again
// 62..64  inner upper lip 61..63, 65..67 inner lower lip 67..65 (each from the image-left corner)
constexpr std::array<uint8_t, FK_LANDMARK_POINTS> kSlotSource = {
    0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, // 0..11
    39, 40, 41, 36, 37, 38,                         // 12..17
    42, 43, 44, 45, 46, 47,                         // 18..23
    12, 13, 14, 15, 16,                             // 24..28
    17, 18, 19,                                     // 29..31
    48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, // 32..43
    20, 21, 22, 23, 24, 25, 26,                     // 44..50
    27, 28, 29, 30, 31, 32, 33, 34, 35,             // 51..59
    8,  30,                                         // 60, 61
    61, 62, 63, 67, 66, 65,                         // 62..67
};

using SlotPoints = std::array<FKPoint, FK_LANDMARK_POINTS>;

// The model's 68 points (x, y pairs) placed in the slots.
SlotPoints slotsFromModel(const std::array<FKPoint, 68> &model);

// The engine's eye-contour check wants strictly ordered corners and lids; a
// real eye often puts two points on the same pixel column or row. Such ties
// are moved apart by one pixel, toward the order the check expects.
void nudgeTies(SlotPoints &points);

} // namespace facekit
