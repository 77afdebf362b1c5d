#pragma once
// How soft a photo's own edge round its teeth is: teeth whitening fades its
// lift over that width, so a soft mouth is not given a lift with a hard rim.

#include <cstdint>

// The width in pixels over which the photo passes from its teeth to what
// surrounds them, the median over the teeth's rim: at each rim pixel the
// steepest luma slope within `reach` of it, and in that slope's direction the
// run of pixels over which the luma rises by at least half its largest rise
// a pixel, each rise read between the means of two pixels either side (at
// most most / 2 pixels each way). A rim pixel on a ridge or a
// furrow narrower than its edge (the luma turning back by half the step
// within the edge's length past it) tells no width and is passed over.
// `luma` and `teeth` (non-zero on the teeth) are w x h, rows w apart. 1 for a
// sharp edge or without a rim to read; at most `most`.
int32_t BFB_TeethEdgeWidth(const uint8_t *luma, const uint8_t *teeth, int32_t w, int32_t h, int32_t reach,
                           int32_t most);
