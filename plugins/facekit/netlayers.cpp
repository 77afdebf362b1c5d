/*
 * Computes the layers of a convolutional network on maps stored position by position, with the
 * channels of a position side by side. Each map-to-map layer first reshapes its output and then
 * fills it from the input, so the two must be different tensors; relu and add work in place.
 * Convolutions and maxPool share one padding rule, while averagePool uses whole windows only.
 * Convolutions with a 1 x 1 kernel go through pointwiseRun, which hands what it can to the vector
 * block and finishes the rest one position at a time.
 */
#include "plugins/facekit/netlayers.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace facekit
{

namespace
{

// Division rounded up, so a partial last step still yields an output: 7 positions at stride 2 give
// 4.
int sameOutput(int in, int stride)
{
    return (in + stride - 1) / stride;
}

// Eight floats handled as one: GCC's vector extension, so the block below
// keeps its sums in registers on any target.
typedef float Lane __attribute__((vector_size(32)));
// Must match Lane: 32 bytes hold 8 floats of 4 bytes.
constexpr int kLane = 8;

// The one hot loop of the network (most of its work is 1 x 1 convolutions):
// x86-64 builds also get a copy for processors with AVX2 and FMA, chosen when
// the library loads. Not under ThreadSanitizer: the choice runs while the
// program is being linked, before the sanitizer's runtime is up, and crashes
// a program that carries the kernels itself.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__)
#define FACEKIT_HOT __attribute__((target_clones("arch=x86-64-v3", "default")))
#else
#define FACEKIT_HOT
#endif

// Blocks of four positions by eight outputs stay in registers while the input
// channels stream past: each weight row is read once per block. Input
// positions lie inStep floats apart, output positions outChannels. Returns
// the positions done; outChannels must be a multiple of kLane.
FACEKIT_HOT size_t pointwiseBlocks(const float *in, size_t positions, size_t inStep, int inChannels,
                                   const float *weights, int outChannels, const float *bias, float *out)
{
    const size_t outStep = size_t(outChannels);
    size_t p = 0;
    // Stops when fewer than four positions are left; the caller continues from the returned count.
    for (; p + 4 <= positions; p += 4) {
        const float *s0 = in + p * inStep, *s1 = s0 + inStep, *s2 = s1 + inStep, *s3 = s2 + inStep;
        float *dst = out + p * outStep;
        for (int j0 = 0; j0 < outChannels; j0 += kLane) {
            Lane a0;
            // Copied rather than read through a Lane pointer, which would demand an alignment that
            // plain float arrays need not have.
            __builtin_memcpy(&a0, bias + j0, sizeof a0);
            Lane a1 = a0, a2 = a0, a3 = a0;
            // Weights hold one row of outChannels floats per input channel. Starting at j0 and
            // stepping a whole row keeps w on the same eight outputs.
            const float *w = weights + j0;
            for (int c = 0; c < inChannels; ++c, w += outStep) {
                Lane wc;
                __builtin_memcpy(&wc, w, sizeof wc);
                a0 += s0[c] * wc;
                a1 += s1[c] * wc;
                a2 += s2[c] * wc;
                a3 += s3[c] * wc;
            }
            __builtin_memcpy(dst + j0, &a0, sizeof a0);
            __builtin_memcpy(dst + outStep + j0, &a1, sizeof a1);
            __builtin_memcpy(dst + 2 * outStep + j0, &a2, sizeof a2);
            __builtin_memcpy(dst + 3 * outStep + j0, &a3, sizeof a3);
        }
    }
    return p;
}

// A 1 x 1 convolution over a run of positions inStep floats apart.
void pointwiseRun(const float *in, size_t positions, size_t inStep, int inChannels, const float *weights,
                  int outChannels, const float *bias, float *out)
{
    // An output count that is no multiple of 8 would leave part of a lane, so it takes the plain
    // loop for everything. With 16 outputs and 10 positions, the blocks do 8 and the loop does the
    // last 2.
    size_t p = outChannels % kLane == 0
                   ? pointwiseBlocks(in, positions, inStep, inChannels, weights, outChannels, bias, out)
                   : 0;
    for (; p < positions; ++p) {
        const float *src = in + p * inStep;
        float *o = out + p * size_t(outChannels);
        std::copy(bias, bias + outChannels, o);
        for (int c = 0; c < inChannels; ++c) {
            const float a = src[c];
            const float *w = weights + size_t(c) * size_t(outChannels);
            for (int j = 0; j < outChannels; ++j)
                o[j] += a * w[j];
        }
    }
}

} // namespace

// The padding is what the last window lacks, and an odd one puts its extra position after the map.
// For kernel 3 and stride 2, 7 positions need 6 + 3 - 7 = 2, so 1 goes before; 8 need only 1, so 0
// goes before. A negative need, as with kernel 1 and stride 2 on 8, counts as 0.
int samePaddingBefore(int in, int kernel, int stride)
{
    const int total = std::max((sameOutput(in, stride) - 1) * stride + kernel - in, 0);
    return total / 2;
}

// Filters are ordered by kernel row, kernel column, input channel and output channel, so the
// innermost loop runs over adjacent weights.
void convolution(const Tensor &in, const float *filters, int kernel, int outChannels, const float *bias,
                 int stride, Tensor &out)
{
    out.reshape(sameOutput(in.height, stride), sameOutput(in.width, stride), outChannels);
    // A 1 x 1 kernel never needs padding, and the last step stays inside the map: height 7 at
    // stride 2 reads rows 0, 2, 4 and 6.
    if (kernel == 1) {
        // The strided shortcut: a 1 x 1 step over every stride-th position.
        for (int y = 0; y < out.height; ++y)
            pointwiseRun(in.at(y * stride, 0), size_t(out.width), size_t(stride) * size_t(in.channels),
                         in.channels, filters, outChannels, bias, out.at(y, 0));
        return;
    }
    const int top = samePaddingBefore(in.height, kernel, stride);
    const int left = samePaddingBefore(in.width, kernel, stride);
    const int inChannels = in.channels;
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            float *o = out.at(y, x);
            std::copy(bias, bias + outChannels, o);
            for (int ky = 0; ky < kernel; ++ky) {
                const int sy = y * stride - top + ky;
                // Padding counts as zeros, so positions outside the map add nothing and are
                // skipped. With top = 1, the first kernel row of output row 0 falls on row -1.
                if (sy < 0 || sy >= in.height)
                    continue;
                for (int kx = 0; kx < kernel; ++kx) {
                    const int sx = x * stride - left + kx;
                    if (sx < 0 || sx >= in.width)
                        continue;
                    const float *src = in.at(sy, sx);
                    const float *w =
                        filters + size_t(ky * kernel + kx) * size_t(inChannels) * size_t(outChannels);
                    for (int c = 0; c < inChannels; ++c, w += outChannels) {
                        const float a = src[c];
                        for (int j = 0; j < outChannels; ++j)
                            o[j] += a * w[j];
                    }
                }
            }
        }
}

// Each channel has its own filter and is never mixed with the others, so a kernel position holds
// just one weight per channel. There is no bias: the sums build on what reshape leaves in out,
// which therefore has to be zeros.
void depthwiseConvolution(const Tensor &in, const float *filters, int kernel, int stride, Tensor &out)
{
    out.reshape(sameOutput(in.height, stride), sameOutput(in.width, stride), in.channels);
    const int top = samePaddingBefore(in.height, kernel, stride);
    const int left = samePaddingBefore(in.width, kernel, stride);
    const int channels = in.channels;
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            // The qualifier promises that output, input and weights do not overlap, which lets the
            // inner loop be vectorised without checks.
            float *__restrict o = out.at(y, x);
            for (int ky = 0; ky < kernel; ++ky) {
                const int sy = y * stride - top + ky;
                if (sy < 0 || sy >= in.height)
                    continue;
                for (int kx = 0; kx < kernel; ++kx) {
                    const int sx = x * stride - left + kx;
                    if (sx < 0 || sx >= in.width)
                        continue;
                    const float *__restrict src = in.at(sy, sx);
                    const float *__restrict w = filters + size_t(ky * kernel + kx) * size_t(channels);
                    for (int c = 0; c < channels; ++c)
                        o[c] += src[c] * w[c];
                }
            }
        }
}

void pointwiseConvolution(const Tensor &in, const float *weights, int outChannels, const float *bias,
                          Tensor &out)
{
    out.reshape(in.height, in.width, outChannels);
    // The whole map is passed as a single run, which relies on its rows lying back to back in
    // values.
    pointwiseRun(in.values.data(), size_t(in.height) * size_t(in.width), size_t(in.channels), in.channels,
                 weights, outChannels, bias, out.values.data());
}

void maxPool(const Tensor &in, int size, int stride, Tensor &out)
{
    out.reshape(sameOutput(in.height, stride), sameOutput(in.width, stride), in.channels);
    const int top = samePaddingBefore(in.height, size, stride);
    const int left = samePaddingBefore(in.width, size, stride);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            float *o = out.at(y, x);
            // Starting below every finite value lets an all-negative window keep its true maximum.
            // The windows are clipped to the map, so padding never competes as a zero would.
            std::fill(o, o + out.channels, -std::numeric_limits<float>::infinity());
            for (int sy = std::max(y * stride - top, 0); sy < std::min(y * stride - top + size, in.height);
                 ++sy)
                for (int sx = std::max(x * stride - left, 0);
                     sx < std::min(x * stride - left + size, in.width); ++sx) {
                    const float *src = in.at(sy, sx);
                    for (int c = 0; c < in.channels; ++c)
                        o[c] = std::max(o[c], src[c]);
                }
        }
}

void averagePool(const Tensor &in, int size, int stride, Tensor &out)
{
    // The size test comes first because division truncates toward zero: 6 positions with size 7
    // and stride 2 would give -1 / 2 + 1 = 1, a window reaching past the edge.
    const int outHeight = in.height >= size ? (in.height - size) / stride + 1 : 0;
    const int outWidth = in.width >= size ? (in.width - size) / stride + 1 : 0;
    out.reshape(outHeight, outWidth, in.channels);
    // Each window lies wholly inside the map, so the divisor is the same everywhere. The sums
    // below start from the zeros expected of reshape.
    const float share = 1.0f / float(size * size);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            float *o = out.at(y, x);
            for (int sy = y * stride; sy < y * stride + size; ++sy)
                for (int sx = x * stride; sx < x * stride + size; ++sx) {
                    const float *src = in.at(sy, sx);
                    for (int c = 0; c < in.channels; ++c)
                        o[c] += src[c];
                }
            for (int c = 0; c < in.channels; ++c)
                o[c] *= share;
        }
}

// The weights hold one row of outCount floats for each input value, so they must cover in.size() *
// outCount floats.
std::vector<float> dense(const std::vector<float> &in, const float *weights, int outCount, const float *bias)
{
    std::vector<float> out(bias, bias + outCount);
    for (size_t i = 0; i < in.size(); ++i)
        for (int j = 0; j < outCount; ++j)
            out[size_t(j)] += in[i] * weights[i * size_t(outCount) + size_t(j)];
    return out;
}

void relu(Tensor &t)
{
    for (float &v : t.values)
        v = std::max(v, 0.0f);
}

void add(Tensor &t, const Tensor &other)
{
    // Comparing only the number of values would let a 2 x 8 map be added to a 4 x 4 one, pairing
    // unrelated positions.
    if (t.height != other.height || t.width != other.width || t.channels != other.channels)
        throw std::invalid_argument("maps of different shapes cannot be added");
    for (size_t i = 0; i < t.values.size(); ++i)
        t.values[i] += other.values[i];
}

std::vector<float> softmax(const std::vector<float> &v)
{
    std::vector<float> out(v.size());
    // An empty input has no largest element to read below.
    if (v.empty())
        return out;
    // Subtracting the largest value leaves the ratios unchanged but caps each exponential at 1,
    // where exp(100) would overflow a float. The sum is then at least 1 for finite input: 100 and
    // 99 become 1 and 0.368, hence 0.731 and 0.269.
    const float top = *std::max_element(v.begin(), v.end());
    float sum = 0;
    for (size_t i = 0; i < v.size(); ++i)
        sum += out[i] = std::exp(v[i] - top);
    for (float &e : out)
        e /= sum;
    return out;
}

} // namespace facekit
