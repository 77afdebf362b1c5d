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

// (x + span / 2) / span without a division, exact while x < 2^24 (the sum of
// a line of 8-bit samples over spans below 65536): the multiplier and shift
// of Granlund and Montgomery for 24-bit numerators.
struct SpanDivider {
    uint64_t multiplier;
    int shift;
    int half;
    explicit SpanDivider(int span) : half(span / 2)
    {
        int l = 0;
        while ((uint64_t(1) << l) < uint64_t(span))
            ++l;
        shift = 24 + l;
        multiplier = ((uint64_t(1) << shift) - 1) / uint64_t(span) + 1;
    }
    int operator()(int sum) const { return int((uint64_t(uint32_t(sum + half)) * multiplier) >> shift); }
};

inline void boxBlurLine(uint8_t *line, int n, ptrdiff_t step, int radius, int passes, int *scratch)
{
    int *a = scratch, *b = scratch + n;
    for (int i = 0; i < n; ++i)
        a[i] = line[i * step];
    const int span = 2 * radius + 1;
    const SpanDivider divide(span);
    for (int pass = 0; pass < passes; ++pass) {
        int sum = 0;
        for (int i = -radius; i <= radius; ++i)
            sum += a[std::clamp(i, 0, n - 1)];
        for (int i = 0; i < n; ++i) {
            b[i] = divide(sum);
            sum += a[std::min(i + radius + 1, n - 1)] - a[std::max(i - radius, 0)];
        }
        std::swap(a, b);
    }
    for (int i = 0; i < n; ++i)
        line[i * step] = uint8_t(a[i]);
}

// The same blur down `columns` columns of `n` rows each (rows `stride` bytes
// apart), the result equal to boxBlurLine on each column. The columns are
// taken kBlurStrip at a time along the rows, so every read walks memory in
// order instead of one cache line a sample. `scratch` holds at least
// 2 * n * kBlurStrip ints.
constexpr int kBlurStrip = 32;

inline void boxBlurColumns(uint8_t *first, int columns, int n, ptrdiff_t stride, int radius, int passes,
                           int *scratch)
{
    const SpanDivider divide(2 * radius + 1);
    for (int x0 = 0; x0 < columns; x0 += kBlurStrip) {
        const int k = std::min(kBlurStrip, columns - x0);
        int *a = scratch, *b = scratch + size_t(n) * kBlurStrip;
        for (int i = 0; i < n; ++i) {
            const uint8_t *row = first + ptrdiff_t(i) * stride + x0;
            int *to = a + size_t(i) * kBlurStrip;
            for (int c = 0; c < k; ++c)
                to[c] = row[c];
        }
        for (int pass = 0; pass < passes; ++pass) {
            int sum[kBlurStrip] = {};
            for (int i = -radius; i <= radius; ++i) {
                const int *from = a + size_t(std::clamp(i, 0, n - 1)) * kBlurStrip;
                for (int c = 0; c < k; ++c)
                    sum[c] += from[c];
            }
            for (int i = 0; i < n; ++i) {
                int *to = b + size_t(i) * kBlurStrip;
                const int *in = a + size_t(std::min(i + radius + 1, n - 1)) * kBlurStrip;
                const int *out = a + size_t(std::max(i - radius, 0)) * kBlurStrip;
                for (int c = 0; c < k; ++c) {
                    to[c] = divide(sum[c]);
                    sum[c] += in[c] - out[c];
                }
            }
            std::swap(a, b);
        }
        for (int i = 0; i < n; ++i) {
            uint8_t *row = first + ptrdiff_t(i) * stride + x0;
            const int *from = a + size_t(i) * kBlurStrip;
            for (int c = 0; c < k; ++c)
                row[c] = uint8_t(from[c]);
        }
    }
}

} // namespace lumetta::px

#endif
