#pragma once
// A feature map of the age and gender network: height x width positions of
// `channels` floats each, channels innermost, so a position's values lie side
// by side and the channel loops of every layer run over contiguous memory.

#include <cstddef>
#include <vector>

namespace facekit
{

struct Tensor {
    int height = 0;
    int width = 0;
    int channels = 0;
    std::vector<float> values;

    Tensor() = default;
    Tensor(int h, int w, int c) : height(h), width(w), channels(c), values(size_t(h) * size_t(w) * size_t(c))
    {
    }

    // Zeroes and resizes, keeping the storage: the network's maps are
    // rewritten layer after layer without reaching for new memory.
    void reshape(int h, int w, int c)
    {
        height = h;
        width = w;
        channels = c;
        values.assign(size_t(h) * size_t(w) * size_t(c), 0.0f);
    }

    float *at(int y, int x)
    {
        return values.data() + (size_t(y) * size_t(width) + size_t(x)) * size_t(channels);
    }
    const float *at(int y, int x) const
    {
        return values.data() + (size_t(y) * size_t(width) + size_t(x)) * size_t(channels);
    }
};

} // namespace facekit
