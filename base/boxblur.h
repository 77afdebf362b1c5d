#ifndef LUMETTA_BASE_BOXBLUR_H
#define LUMETTA_BASE_BOXBLUR_H

// A soft edge for 8-bit masks: one line (a row, or a column with `step` the
// row length) blurred by `passes` box filters of width 2 * radius + 1, which
// three passes bring close to a Gaussian. Samples past the ends repeat the end.
// `scratch` holds at least 2 * n ints. Header-only so the face engine and the
// platform share it without linking each other.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace lumetta::px
{

inline void boxBlurLine(uint8_t *line, int n, ptrdiff_t step, int radius, int passes, int *scratch)
{
    int *a = scratch, *b = scratch + n;
    for (int i = 0; i < n; ++i)
        a[i] = line[i * step];
    const int span = 2 * radius + 1;
    for (int pass = 0; pass < passes; ++pass) {
        int sum = 0;
        for (int i = -radius; i <= radius; ++i)
            sum += a[std::clamp(i, 0, n - 1)];
        for (int i = 0; i < n; ++i) {
            b[i] = (sum + span / 2) / span;
            sum += a[std::min(i + radius + 1, n - 1)] - a[std::max(i - radius, 0)];
        }
        std::swap(a, b);
    }
    for (int i = 0; i < n; ++i)
        line[i * step] = uint8_t(a[i]);
}

} // namespace lumetta::px

#endif
