#include "plugins/facekit/netlayers.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace facekit
{

namespace
{

int sameOutput(int in, int stride)
{
    return (in + stride - 1) / stride;
}

} // namespace

int samePaddingBefore(int in, int kernel, int stride)
{
    const int total = std::max((sameOutput(in, stride) - 1) * stride + kernel - in, 0);
    return total / 2;
}

Tensor convolution(const Tensor &in, const float *filters, int kernel, int outChannels, const float *bias,
                   int stride)
{
    Tensor out(sameOutput(in.height, stride), sameOutput(in.width, stride), outChannels);
    const int top = samePaddingBefore(in.height, kernel, stride);
    const int left = samePaddingBefore(in.width, kernel, stride);
    const int inChannels = in.channels;
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            float *o = out.at(y, x);
            std::copy(bias, bias + outChannels, o);
            for (int ky = 0; ky < kernel; ++ky) {
                const int sy = y * stride - top + ky;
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
    return out;
}

Tensor depthwiseConvolution(const Tensor &in, const float *filters, int kernel, int stride)
{
    Tensor out(sameOutput(in.height, stride), sameOutput(in.width, stride), in.channels);
    const int top = samePaddingBefore(in.height, kernel, stride);
    const int left = samePaddingBefore(in.width, kernel, stride);
    const int channels = in.channels;
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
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
    return out;
}

Tensor pointwiseConvolution(const Tensor &in, const float *weights, int outChannels, const float *bias)
{
    Tensor out(in.height, in.width, outChannels);
    const int inChannels = in.channels;
    const size_t positions = size_t(in.height) * size_t(in.width);
    // Blocks of four positions by sixteen outputs stay in registers while the
    // input channels stream past: each weight row is read once per block.
    constexpr int kPositions = 4;
    constexpr int kOutputs = 16;
    size_t p = 0;
    if (outChannels % kOutputs == 0)
        for (; p + kPositions <= positions; p += kPositions) {
            const float *src = in.values.data() + p * size_t(inChannels);
            float *dst = out.values.data() + p * size_t(outChannels);
            for (int j0 = 0; j0 < outChannels; j0 += kOutputs) {
                float acc[kPositions][kOutputs];
                for (int q = 0; q < kPositions; ++q)
                    for (int j = 0; j < kOutputs; ++j)
                        acc[q][j] = bias[j0 + j];
                for (int c = 0; c < inChannels; ++c) {
                    const float *w = weights + size_t(c) * size_t(outChannels) + size_t(j0);
                    for (int q = 0; q < kPositions; ++q) {
                        const float a = src[size_t(q) * size_t(inChannels) + size_t(c)];
                        for (int j = 0; j < kOutputs; ++j)
                            acc[q][j] += a * w[j];
                    }
                }
                for (int q = 0; q < kPositions; ++q)
                    std::copy(acc[q], acc[q] + kOutputs, dst + size_t(q) * size_t(outChannels) + size_t(j0));
            }
        }
    for (; p < positions; ++p) {
        const float *src = in.values.data() + p * size_t(inChannels);
        float *o = out.values.data() + p * size_t(outChannels);
        std::copy(bias, bias + outChannels, o);
        for (int c = 0; c < inChannels; ++c) {
            const float a = src[c];
            const float *w = weights + size_t(c) * size_t(outChannels);
            for (int j = 0; j < outChannels; ++j)
                o[j] += a * w[j];
        }
    }
    return out;
}

Tensor maxPool(const Tensor &in, int size, int stride)
{
    Tensor out(sameOutput(in.height, stride), sameOutput(in.width, stride), in.channels);
    const int top = samePaddingBefore(in.height, size, stride);
    const int left = samePaddingBefore(in.width, size, stride);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            float *o = out.at(y, x);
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
    return out;
}

Tensor averagePool(const Tensor &in, int size, int stride)
{
    const int outHeight = in.height >= size ? (in.height - size) / stride + 1 : 0;
    const int outWidth = in.width >= size ? (in.width - size) / stride + 1 : 0;
    Tensor out(outHeight, outWidth, in.channels);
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
    return out;
}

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
    if (t.height != other.height || t.width != other.width || t.channels != other.channels)
        throw std::invalid_argument("maps of different shapes cannot be added");
    for (size_t i = 0; i < t.values.size(); ++i)
        t.values[i] += other.values[i];
}

std::vector<float> softmax(const std::vector<float> &v)
{
    std::vector<float> out(v.size());
    if (v.empty())
        return out;
    const float top = *std::max_element(v.begin(), v.end());
    float sum = 0;
    for (size_t i = 0; i < v.size(); ++i)
        sum += out[i] = std::exp(v[i] - top);
    for (float &e : out)
        e /= sum;
    return out;
}

} // namespace facekit
