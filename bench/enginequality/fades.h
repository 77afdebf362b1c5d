#ifndef LUMETTA_BENCH_ENGINEQUALITY_FADES_H
#define LUMETTA_BENCH_ENGINEQUALITY_FADES_H

// Contrast lost the ways a photo fades: every sample pulled toward a pivot
// by a share of its distance, in every channel (a colour fade: saturation
// goes with the contrast, no cast added) or in L* alone (a* and b* kept).
// The pivot is the photo's mean (its mean level over every channel, or its
// mean L*) or a mid grey (L* 50).

#include <vector>

namespace lumetta::bench
{

enum class FadePivot { Mean, MidGrey };

// rgb: R G B bytes, tightly packed; keep: the share of the contrast left.
std::vector<unsigned char> faded(const std::vector<unsigned char> &rgb, double keep, FadePivot pivot,
                                 bool lightnessOnly);

} // namespace lumetta::bench

#endif
