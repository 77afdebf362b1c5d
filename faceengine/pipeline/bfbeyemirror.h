#pragma once
// How far one eye's outline lies from where the other eye, mirrored across the
// face, puts it in the photo. On a small face enlarged the face kit can lay
// one eye's outline a quarter of the eye's width high or low and the other
// right, sure of both; a lash line along the wrong one crossed the iris and
// the white. A face is nearly mirror-symmetric: the neighbourhood of one eye
// (lids, iris, the brow's edge) mirrored onto the other matches it best where
// the other eye really is, however soft the photo.

#include <cstdint>

#include "faceengine/sfbengine.h"

// The moves (pixels) the two eyes' outlines of n0 and n1 points (each the
// outer corner first, the inner corner at n / 2) take so that they sit as the
// photo's mirrored neighbourhoods say: where the match is clear and the
// outlines disagree with it across the eyes' line by more than an eighth of
// the eye's width, the eye whose own outline sits farther from its dark core
// (iris and lashes) takes the whole move, the other none. Both zero where the
// photo does not tell (no clear match, eyes too small, off the image, a face
// turned too far for the mirror to hold).
void BFB_MirroredEyeMoves(const SFBImage &img, const BFBPoint *first, int32_t n0, const BFBPoint *second,
                          int32_t n1, BFBPoint moves[2]);
