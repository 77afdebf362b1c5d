#pragma once
// The named tensors of a network stored as a TensorFlow.js weights manifest
// (JSON: groups of weight entries with name, shape, dtype and an optional
// affine quantisation, each group naming its binary shard files) and its
// shards. Every tensor is read into floats once; quantised values are turned
// back into floats as the manifest says (value x scale + min).

#include <map>
#include <string>
#include <vector>

namespace facekit
{

struct NetTensor {
    std::vector<int> shape;
    std::vector<float> values;
};

class NetWeights
{
  public:
    // Reads the manifest at manifestPath and the shards it names, which must
    // be plain file names in the manifest's folder. Throws std::runtime_error
    // with the reason when a file is missing, unreadable, short or malformed.
    static NetWeights read(const std::string &manifestPath);

    // The tensor of that name, or null.
    const NetTensor *find(const std::string &name) const;

  private:
    std::map<std::string, NetTensor> m_tensors;
};

} // namespace facekit
