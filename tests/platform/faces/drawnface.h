#pragma once
// A face drawn by hand for platform tests: the face kit's 60 landmark slots
// of an upright face, without the kit or its model.

#include "faceengine/sfbengine.h"

#include <cmath>
#include <vector>

// The face kit's landmark points of an upright face 110 pixels wide whose
// eyes are level at y = 80 and mouth corners at (70, 140) and (130, 140),
// moved by (dx, dy).
inline std::vector<BFBPoint> faceSlots(int dx, int dy)
{
    std::vector<BFBPoint> s(60);
    // Jaw: model points 0..16 on an arc from temple to temple through the chin.
    const int jawSlot[17] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 24, 25, 26, 27, 28};
    for (int k = 0; k < 17; ++k) {
        const double t = M_PI - k * M_PI / 16;
        s[size_t(jawSlot[k])] = {int(std::lround(100 + 55 * std::cos(t))),
                                 int(std::lround(80 + 95 * std::sin(t)))};
    }
    const BFBPoint eyes[12] = {{85, 80},  {80, 83},  {70, 83},  {65, 80},  {70, 77},  {80, 77},
                               {115, 80}, {120, 77}, {130, 77}, {135, 80}, {130, 83}, {120, 83}};
    for (int k = 0; k < 12; ++k)
        s[size_t(12 + k)] = eyes[k];
    const BFBPoint brows[10] = {{62, 68},  {68, 65},  {75, 64},  {82, 65},  {88, 66},
                                {112, 66}, {118, 65}, {125, 64}, {132, 65}, {138, 68}};
    const int browSlot[10] = {29, 30, 31, 44, 45, 46, 47, 48, 49, 50};
    for (int k = 0; k < 10; ++k)
        s[size_t(browSlot[k])] = brows[k];
    const BFBPoint mouth[12] = {{70, 140},  {78, 130},  {88, 126},  {100, 127}, {112, 126}, {122, 130},
                                {130, 140}, {122, 150}, {112, 154}, {100, 155}, {88, 154},  {78, 150}};
    for (int k = 0; k < 12; ++k)
        s[size_t(32 + k)] = mouth[k];
    const BFBPoint nose[9] = {{100, 80}, {100, 90},  {100, 100}, {100, 110}, {92, 115},
                              {96, 117}, {100, 118}, {104, 117}, {108, 115}};
    for (int k = 0; k < 9; ++k)
        s[size_t(51 + k)] = nose[k];
    for (BFBPoint &p : s)
        p = {p.x + dx, p.y + dy};
    return s;
}
