// Householder tridiagonalisation and the implicit QL method for a symmetric
// 3 x 3 matrix, in Qs fixed point. Products and quotients are formed in 128
// bits so that large covariances cannot overflow into nonsense.

#include <algorithm>
#include <cstdlib>

#include "faceengine/util/bfbmath.h"

namespace
{

// Values carry s fractional bits. Products round down and quotients cut toward zero, and both are
// narrowed to 64 bits, so the true result must fit there.
struct Fixed {
    int s;
    int64_t one() const { return int64_t(1) << s; }
    int64_t mul(int64_t x, int64_t y) const { return int64_t((__int128(x) * y) >> s); }
    // A zero divisor yields 0 rather than a crash.
    int64_t div(int64_t x, int64_t y) const
    {
        return y == 0 ? 0 : int64_t((__int128(x) * (__int128(1) << s)) / y);
    }
    int64_t sqrt(int64_t h) const
    {
        // Shifting h up by s first keeps the root in Qs: at s = 16, 4.0 is 262144, the shifted
        // value is 2^34 and its root 131072, which is 2.0.
        const __int128 v = __int128(h) * (__int128(1) << s);
        return v > 0 && v <= __int128(INT64_MAX) ? BFB_ISqrt64(int64_t(v)) : 0;
    }
    int64_t hypot(int64_t a, int64_t b) const { return BFB_Hypot64(a, b, s); }
};

inline int64_t absq(int64_t v)
{
    return v < 0 ? -v : v;
}

constexpr int n = 3;
// Guard against a matrix that never converges in fixed point.
constexpr int maxIterations = 64;

// Householder reflections, last row first, leave the diagonal in d, the off-diagonals in e[1] and
// e[2] and the accumulated transformation in V. Only the diagonal and lower triangle of the input
// are read, which frees the upper triangle to hold the reflection vectors.
void tridiagonalise(const Fixed &q, int64_t V[3][3], int64_t d[3], int64_t e[3])
{
    for (int j = 0; j < n; ++j)
        d[j] = V[n - 1][j];
    for (int i = n - 1; i > 0; --i) {
        int64_t scale = 0;
        int64_t h = 0;
        for (int k = 0; k < i; ++k)
            scale += absq(d[k]);
        // Nothing beside the diagonal needs clearing, so no reflection is made; the h of 0 stored
        // below makes the second pass skip this step.
        if (scale == 0) {
            e[i] = d[i - 1];
            for (int j = 0; j < i; ++j) {
                d[j] = V[i - 1][j];
                V[i][j] = 0;
                V[j][i] = 0;
            }
        } else {
            for (int k = 0; k < i; ++k) {
                d[k] = q.div(d[k], scale);
                h += q.mul(d[k], d[k]);
            }
            int64_t f = d[i - 1];
            int64_t g = q.sqrt(h);
            // g gets the sign opposite to f, so f - g adds magnitudes instead of cancelling
            // digits.
            if (f > 0)
                g = -g;
            e[i] = q.mul(scale, g);
            h -= q.mul(f, g);
            d[i - 1] = f - g;
            for (int j = 0; j < i; ++j)
                e[j] = 0;
            for (int j = 0; j < i; ++j) {
                f = d[j];
                V[j][i] = f;
                g = e[j] + q.mul(V[j][j], f);
                for (int k = j + 1; k <= i - 1; ++k) {
                    g += q.mul(V[k][j], d[k]);
                    e[k] += q.mul(V[k][j], f);
                }
                e[j] = g;
            }
            f = 0;
            for (int j = 0; j < i; ++j) {
                e[j] = q.div(e[j], h);
                f += q.mul(e[j], d[j]);
            }
            // Completes e as the second vector of the symmetric update below, which applies the
            // reflection from both sides at once.
            const int64_t hh = q.div(f, h + h);
            for (int j = 0; j < i; ++j)
                e[j] -= q.mul(hh, d[j]);
            for (int j = 0; j < i; ++j) {
                f = d[j];
                g = e[j];
                for (int k = j; k <= i - 1; ++k)
                    V[k][j] -= q.mul(f, e[k]) + q.mul(g, d[k]);
                d[j] = V[i - 1][j];
                V[i][j] = 0;
            }
        }
        d[i] = h;
    }
    // Multiplies the stored reflections together. The diagonal is parked in the last row meanwhile
    // because d is scratch here; ascending order matters, as step i overwrites d[0..i] but still
    // needs the h in d[i + 1].
    for (int i = 0; i < n - 1; ++i) {
        V[n - 1][i] = V[i][i];
        V[i][i] = q.one();
        const int64_t h = d[i + 1];
        if (h != 0) {
            for (int k = 0; k <= i; ++k)
                d[k] = q.div(V[k][i + 1], h);
            for (int j = 0; j <= i; ++j) {
                int64_t g = 0;
                for (int k = 0; k <= i; ++k)
                    g += q.mul(V[k][i + 1], V[k][j]);
                for (int k = 0; k <= i; ++k)
                    V[k][j] -= q.mul(g, d[k]);
            }
        }
        for (int k = 0; k <= i; ++k)
            V[k][i + 1] = 0;
    }
    for (int j = 0; j < n; ++j) {
        d[j] = V[n - 1][j];
        V[n - 1][j] = 0;
    }
    V[n - 1][n - 1] = q.one();
    e[0] = 0;
}

// Rotates the tridiagonal form until the off-diagonals vanish. Column k of V then belongs to the
// eigenvalue d[k], in no particular order.
void diagonalise(const Fixed &q, int64_t V[3][3], int64_t d[3], int64_t e[3])
{
    // From here on e[i] couples d[i] with d[i + 1].
    for (int i = 1; i < n; ++i)
        e[i - 1] = e[i];
    e[n - 1] = 0;
    int64_t f = 0;
    int64_t tst1 = 0;
    for (int l = 0; l < n; ++l) {
        tst1 = std::max(tst1, absq(d[l]) + absq(e[l]));
        int m = l;
        // An off-diagonal counts as zero relative to the largest magnitude so far: at s = 16 and
        // tst1 = 655360 (10.0) the limit is 10 raw units.
        while (m < n - 1 && absq(e[m]) > (tst1 >> q.s))
            ++m;
        for (int iter = 0; m > l && absq(e[l]) > (tst1 >> q.s) && iter < maxIterations; ++iter) {
            int64_t g = d[l];
            int64_t p = q.div(d[l + 1] - g, 2 * e[l]);
            int64_t r = q.hypot(p, q.one());
            if (p < 0)
                r = -r;
            d[l] = q.div(e[l], p + r);
            d[l + 1] = q.mul(e[l], p + r);
            const int64_t dl1 = d[l + 1];
            int64_t h = g - d[l];
            for (int i = l + 2; i < n; ++i)
                d[i] -= h;
            // The shift h is taken off all remaining diagonal entries and collected in f, which is
            // added back as each eigenvalue settles. In exact arithmetic, diagonal 2, 2 with
            // off-diagonal 1 gives shift 1, leaves 0 and 2, and ends as 1 and 3.
            f += h;

            p = d[m];
            int64_t c = q.one(), c2 = c, c3 = c;
            const int64_t el1 = e[l + 1];
            int64_t s = 0, s2 = 0;
            for (int i = m - 1; i >= l; --i) {
                c3 = c2;
                c2 = c;
                s2 = s;
                g = q.mul(c, e[i]);
                h = q.mul(c, p);
                r = q.hypot(p, e[i]);
                e[i + 1] = q.mul(s, r);
                s = q.div(e[i], r);
                c = q.div(p, r);
                p = q.mul(c, d[i]) - q.mul(s, g);
                d[i + 1] = h + q.mul(s, q.mul(c, g) + q.mul(s, d[i]));
                // V takes the same rotation as d and e, or its columns would no longer match the
                // eigenvalues.
                for (int k = 0; k < n; ++k) {
                    h = V[k][i + 1];
                    V[k][i + 1] = q.mul(s, V[k][i]) + q.mul(c, h);
                    V[k][i] = q.mul(c, V[k][i]) - q.mul(s, h);
                }
            }
            p = -q.div(q.mul(q.mul(q.mul(q.mul(el1, e[l]), c3), s2), s), dl1);
            e[l] = q.mul(s, p);
            d[l] = q.mul(c, p);
        }
        d[l] += f;
        e[l] = 0;
    }
}

void swapColumns(int64_t V[3][3], int a, int b)
{
    for (int k = 0; k < n; ++k)
        std::swap(V[k][a], V[k][b]);
}

} // namespace

// Eigenvalues come out ascending in d; component k of the vector for d[j] is Vout[3 * k + j].
void BFB_Eigen3x3(const int64_t A[9], int64_t Vout[9], int64_t d[3], int s)
{
    const Fixed q{s};
    int64_t V[3][3];
    for (int i = 0; i < 9; ++i)
        V[i / 3][i % 3] = A[i]; // a local copy, so A and Vout may share storage
    int64_t e[3] = {0, 0, 0};
    tridiagonalise(q, V, d, e);
    diagonalise(q, V, d, e);

    int smallest = 0;
    for (int i = 1; i < n; ++i)
        if (d[i] < d[smallest])
            smallest = i;
    // Two swaps sort three values, each moving its column along: 5, 2, 3 becomes 2, 5, 3 and then
    // 2, 3, 5.
    if (smallest != 0) {
        std::swap(d[0], d[smallest]);
        swapColumns(V, 0, smallest);
    }
    if (d[2] < d[1]) {
        std::swap(d[1], d[2]);
        swapColumns(V, 1, 2);
    }
    for (int i = 0; i < 9; ++i)
        Vout[i] = V[i / 3][i % 3];
}
