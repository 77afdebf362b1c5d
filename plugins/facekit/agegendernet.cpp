/*
 * Turns a set of named weights into a flat list of steps once, at construction, and replays that
 * list for each face crop. The add functions append steps and return the width they leave, which
 * the caller passes on as the next step's input width, so a tensor that breaks the chain stops
 * construction. Steps only point at their tensors in m_weights. While running, maps pass from step
 * to step through one Workspace, whose x is the current map.
 */
#include "plugins/facekit/agegendernet.h"

#include <stdexcept>
#include <utility>

#include "plugins/facekit/netlayers.h"

namespace facekit
{

namespace
{

// Four halvings take the 112-pixel crop to this size (56, 28, 14, 7), so one window covers the
// last map.
constexpr int kPoolSize = 7;
constexpr int kPoolStride = 2;

// For error messages: {3, 3, 64, 1} gives "[3, 3, 64, 1]", no sides give "[]".
std::string shapeText(const std::vector<int> &shape)
{
    std::string text = "[";
    for (size_t i = 0; i < shape.size(); ++i)
        text += (i ? ", " : "") + std::to_string(shape[i]);
    return text + "]";
}

} // namespace

// The weights are moved in before any lookup because the layers and heads keep pointers into
// m_weights, which must not change afterwards.
AgeGenderNet::AgeGenderNet(NetWeights weights) : m_weights(std::move(weights))
{
    int channels = addConvolution("entry_flow/conv_in", 3, 2, Kind::Convolution);
    m_layers.push_back({Kind::Relu});
    // The first reduction block reads the activated entry map as it is.
    for (int i = 0;
         m_weights.find("entry_flow/reduction_block_" + std::to_string(i) + "/expansion_conv/bias"); ++i)
        channels = addReductionBlock("entry_flow/reduction_block_" + std::to_string(i), channels, i > 0);
    // Blocks count up from 0, and the first number without this bias ends the loop; with no block
    // at all, the width passes through unchanged.
    for (int i = 0; m_weights.find("middle_flow/main_block_" + std::to_string(i) + "/separable_conv0/bias");
         ++i)
        channels = addMainBlock("middle_flow/main_block_" + std::to_string(i), channels);
    channels = addReductionBlock("exit_flow/reduction_block", channels, true);
    channels = addSeparable("exit_flow/separable_conv", channels);
    m_layers.push_back({Kind::Relu});
    // Pooling leaves one value per channel, so the final width is the input length of both heads.
    m_ageWeights = &tensor("fc/age/weights", {channels, 1});
    m_ageBias = &tensor("fc/age/bias", {1});
    m_genderWeights = &tensor("fc/gender/weights", {channels, 2});
    m_genderBias = &tensor("fc/gender/bias", {2});
}

const NetTensor &AgeGenderNet::tensor(const std::string &name, const std::vector<int> &shape) const
{
    const NetTensor *t = m_weights.find(name);
    if (!t)
        throw std::runtime_error("the weights have no " + name);
    if (t->shape != shape)
        throw std::runtime_error(name + " has the shape " + shapeText(t->shape) + ", the network needs " +
                                 shapeText(shape));
    return *t;
}

// Checks only the number of sides, so that callers can index shape[3]; tensor() then checks the
// sizes.
const NetTensor &AgeGenderNet::filterOf(const std::string &name) const
{
    const NetTensor *t = m_weights.find(name);
    if (!t)
        throw std::runtime_error("the weights have no " + name);
    if (t->shape.size() != 4)
        throw std::runtime_error(name + " has the shape " + shapeText(t->shape) +
                                 ", the network needs four sides");
    return *t;
}

// Kernel and output width come from the file: filters of [3, 3, 3, 32] with in = 3 give kernel 3
// and return 32. Looking them up again through tensor() enforces a square kernel and the expected
// input width.
int AgeGenderNet::addConvolution(const std::string &prefix, int in, int stride, Kind kind)
{
    const NetTensor &filters = filterOf(prefix + "/filters");
    const int kernel = filters.shape[0];
    const int out = filters.shape[3];
    Layer layer{kind, stride};
    layer.filters = &tensor(prefix + "/filters", {kernel, kernel, in, out});
    layer.bias = &tensor(prefix + "/bias", {out});
    m_layers.push_back(layer);
    return out;
}

int AgeGenderNet::addSeparable(const std::string &prefix, int in)
{
    const int out = filterOf(prefix + "/pointwise_filter").shape[3];
    Layer layer{Kind::SeparableConvolution};
    // One 3 x 3 filter per input channel; run() relies on this fixed size.
    layer.filters = &tensor(prefix + "/depthwise_filter", {3, 3, in, 1});
    layer.pointwise = &tensor(prefix + "/pointwise_filter", {1, 1, in, out});
    layer.bias = &tensor(prefix + "/bias", {out});
    m_layers.push_back(layer);
    return out;
}

int AgeGenderNet::addReductionBlock(const std::string &prefix, int in, bool activateInput)
{
    // Must precede the Relu, which changes the current map in place.
    m_layers.push_back({Kind::Keep});
    if (activateInput)
        m_layers.push_back({Kind::Relu});
    int channels = addSeparable(prefix + "/separable_conv0", in);
    m_layers.push_back({Kind::Relu});
    channels = addSeparable(prefix + "/separable_conv1", channels);
    // Halves the map as the shortcut's stride of 2 does, so both can be added.
    m_layers.push_back({Kind::MaxPool, 2});
    // The shortcut: the block's input, not activated, through a strided 1 x 1.
    if (addConvolution(prefix + "/expansion_conv", in, 2, Kind::AddKeptConvolution) != channels)
        throw std::runtime_error(prefix + "/expansion_conv does not match the block's width");
    return channels;
}

int AgeGenderNet::addMainBlock(const std::string &prefix, int in)
{
    m_layers.push_back({Kind::Keep});
    int channels = in;
    for (int i = 0; i < 3; ++i) {
        m_layers.push_back({Kind::Relu});
        channels = addSeparable(prefix + "/separable_conv" + std::to_string(i), channels);
    }
    // Widths may vary between the three steps; only the last must equal the input's, since AddKept
    // has no convolution to adapt the kept map.
    if (channels != in)
        throw std::runtime_error(prefix + " changes the width its shortcut needs kept");
    m_layers.push_back({Kind::AddKept});
    return channels;
}

void AgeGenderNet::run(const Layer &layer, Workspace &w) const
{
    switch (layer.kind) {
    case Kind::Convolution:
        convolution(w.x, layer.filters->values.data(), layer.filters->shape[0], layer.filters->shape[3],
                    layer.bias->values.data(), layer.stride, w.next);
        // Swapping hands the result on without copying, and the old map becomes the next step's
        // output buffer.
        std::swap(w.x, w.next);
        break;
    case Kind::SeparableConvolution:
        depthwiseConvolution(w.x, layer.filters->values.data(), 3, 1, w.spread);
        pointwiseConvolution(w.spread, layer.pointwise->values.data(), layer.pointwise->shape[3],
                             layer.bias->values.data(), w.next);
        std::swap(w.x, w.next);
        break;
    case Kind::Relu:
        relu(w.x);
        break;
    case Kind::Keep:
        // A copy, since the following steps still read x. There is one slot, so blocks cannot
        // nest.
        w.kept = w.x;
        break;
    case Kind::AddKept:
        add(w.x, w.kept);
        break;
    case Kind::AddKeptConvolution:
        convolution(w.kept, layer.filters->values.data(), layer.filters->shape[0], layer.filters->shape[3],
                    layer.bias->values.data(), layer.stride, w.shortcut);
        add(w.x, w.shortcut);
        break;
    case Kind::MaxPool:
        maxPool(w.x, 3, layer.stride, w.next);
        std::swap(w.x, w.next);
        break;
    }
}

AgeGender AgeGenderNet::estimate(const Tensor &input) const
{
    if (input.height != kInputSize || input.width != kInputSize || input.channels != 3)
        throw std::invalid_argument("the age and gender network reads a 112 x 112 crop of three channels");
    // The maps of every layer, kept per thread between faces (some 4 MB):
    // fresh memory for each layer would cost more than the layer itself.
    thread_local Workspace w;
    // Copied because the steps overwrite x. Nothing carries over from an earlier face: each block
    // fills kept before adding it.
    w.x = input;
    for (const Layer &layer : m_layers)
        run(layer, w);
    averagePool(w.x, kPoolSize, kPoolStride, w.next);
    if (w.next.height != 1 || w.next.width != 1)
        throw std::runtime_error("the age and gender network's last map is not 7 x 7");
    const std::vector<float> &features = w.next.values;
    AgeGender result;
    result.age = dense(features, m_ageWeights->values.data(), 1, m_ageBias->values.data())[0];
    // Softmax makes the two scores sum to 1, and the first is the man's: equal scores give 0.5.
    result.male = softmax(dense(features, m_genderWeights->values.data(), 2, m_genderBias->values.data()))[0];
    return result;
}

} // namespace facekit
