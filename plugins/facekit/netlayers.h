#pragma once
// The layer kinds of the age and gender network, one function each, on
// tensors with channels innermost. Filters are laid out as the weights file
// stores them (TensorFlow's order): a k x k convolution [k][k][in][out], a
// depthwise step [k][k][channels] (one filter per channel), a pointwise
// (1 x 1) step and a dense layer [in][out]. Sizes are the caller's to check.
//
// "Same" padding is the network's: the output has ceil(in / stride) positions
// and the padding that makes it up goes half before, the odd one after.
// Padded positions add nothing to a convolution and never win a maximum.
// Each layer writes its output tensor (reshaped, its storage kept); the
// output is never the input.

#include <vector>

#include "plugins/facekit/tensor.h"

namespace facekit
{

// Padding before the first input position for "same" padding.
int samePaddingBefore(int in, int kernel, int stride);

// A k x k convolution with "same" padding, plus bias.
void convolution(const Tensor &in, const float *filters, int kernel, int outChannels, const float *bias,
                 int stride, Tensor &out);
// A k x k depthwise convolution with "same" padding, no bias.
void depthwiseConvolution(const Tensor &in, const float *filters, int kernel, int stride, Tensor &out);
// A 1 x 1 convolution at stride 1, plus bias: the second half of a separable
// convolution.
void pointwiseConvolution(const Tensor &in, const float *weights, int outChannels, const float *bias,
                          Tensor &out);
// The largest value of each size x size window, "same" padding.
void maxPool(const Tensor &in, int size, int stride, Tensor &out);
// The mean of each size x size window that lies wholly inside ("valid").
void averagePool(const Tensor &in, int size, int stride, Tensor &out);
// out = in x weights + bias.
std::vector<float> dense(const std::vector<float> &in, const float *weights, int outCount, const float *bias);

void relu(Tensor &t);
// t += other, position by position; std::invalid_argument for another shape.
void add(Tensor &t, const Tensor &other);
std::vector<float> softmax(const std::vector<float> &v);

} // namespace facekit
