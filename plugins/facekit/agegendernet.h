#pragma once
// The age and gender network: a small Xception-style feature extractor (an
// entry convolution, reduction blocks that halve the map, main blocks with a
// shortcut, a last separable convolution), a 7 x 7 average pool and two dense
// heads, one estimating the age in years and one the probabilities of man and
// woman. The layer list is built from the tensors the weights file names, so
// the number of main blocks and every width follow the file.

#include <string>
#include <vector>

#include "plugins/facekit/netweights.h"
#include "plugins/facekit/tensor.h"

namespace facekit
{

struct AgeGender {
    float age = 0;  // estimated age in years
    float male = 0; // probability that the face is a man's, 0..1
};

class AgeGenderNet
{
  public:
    // Side of the square face crop the network reads (three channels).
    static constexpr int kInputSize = 112;

    // Builds the layer list; throws std::runtime_error naming the first tensor
    // that is missing or has a shape that does not fit.
    explicit AgeGenderNet(NetWeights weights);
    AgeGenderNet(const AgeGenderNet &) = delete;
    AgeGenderNet &operator=(const AgeGenderNet &) = delete;

    // input: kInputSize x kInputSize x 3, normalised as the network was trained
    // (see facecrop.h). Throws std::invalid_argument for another shape.
    AgeGender estimate(const Tensor &input) const;

  private:
    enum class Kind { Convolution, SeparableConvolution, Relu, Keep, AddKept, AddKeptConvolution, MaxPool };
    struct Layer {
        Kind kind;
        int stride = 1;
        const NetTensor *filters = nullptr; // convolution or depthwise filters
        const NetTensor *pointwise = nullptr;
        const NetTensor *bias = nullptr;
    };

    const NetTensor &tensor(const std::string &name, const std::vector<int> &shape) const;
    // A filter tensor of four dimensions, whose sizes tell the layer's widths.
    const NetTensor &filterOf(const std::string &name) const;
    int addConvolution(const std::string &prefix, int in, int stride, Kind kind);
    int addSeparable(const std::string &prefix, int in);
    int addReductionBlock(const std::string &prefix, int in, bool activateInput);
    int addMainBlock(const std::string &prefix, int in);
    // The current map, the next, the block input a shortcut adds back, the
    // depthwise half of a separable step and the shortcut's own output.
    struct Workspace {
        Tensor x, next, kept, spread, shortcut;
    };
    void run(const Layer &layer, Workspace &w) const;

    NetWeights m_weights;
    std::vector<Layer> m_layers;
    const NetTensor *m_ageWeights = nullptr;
    const NetTensor *m_ageBias = nullptr;
    const NetTensor *m_genderWeights = nullptr;
    const NetTensor *m_genderBias = nullptr;
};

} // namespace facekit
