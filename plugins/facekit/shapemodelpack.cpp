/*
 * Flattens a serialised dlib shape predictor into one array of 32-bit words and checks such
 * arrays. After the header come the initial shape, each cascade's anchors and deltas, then each
 * tree's splits and leaves, with no lengths in between: positions follow from the header's counts
 * alone. packDlibShapeModel therefore takes the counts from the first cascade and tree, refuses a
 * model whose others differ, and passes its result through ShapeModelLayout::read. read returns
 * false on bad data, while packing throws std::runtime_error with the path in front.
 */
#include "plugins/facekit/shapemodelpack.h"

#include <cstring>
#include <fstream>
#include <stdexcept>

#include <dlib/image_processing/shape_predictor.h>
#include <dlib/serialize.h>

namespace facekit
{

namespace
{

// Keeps the float's exact bits, so nothing is rounded: 1.0f becomes 0x3F800000.
uint32_t wordOf(float f)
{
    uint32_t w;
    std::memcpy(&w, &f, sizeof w);
    return w;
}

void fail(const std::string &path, const char *why)
{
    throw std::runtime_error(path + ": " + why);
}

} // namespace

// The counts are stored before they are checked, so a layout whose read returned false must not be
// used.
bool ShapeModelLayout::read(const uint32_t *words, size_t count)
{
    if (!words || count < kHeaderWords || words[0] != kMagic || words[1] != kVersion || words[7] != 0)
        return false;
    parts = words[2];
    cascades = words[3];
    trees = words[4];
    depth = words[5];
    features = words[6];
    // Bounds that keep every product below far from overflow.
    if (parts == 0 || parts > 1024 || cascades == 0 || cascades > 64 || trees == 0 || trees > 4096 ||
        depth == 0 || depth > 10 || features == 0 || features > 65536 || totalWords() != count)
        return false;
    // The size check above has settled that the array is as long as the counts ask; what remains
    // is that each anchor names an existing part.
    for (uint32_t c = 0; c < cascades; ++c) {
        const uint32_t *anchors = words + cascadesAt() + c * cascadeWords();
        for (uint32_t f = 0; f < features; ++f)
            if (anchors[f] >= parts)
                return false;
    }
    for (size_t t = 0; t < size_t(cascades) * trees; ++t) {
        const uint32_t *split = words + treesAt() + t * treeWords();
        // A split takes three words, two feature indices and a threshold; only the indices are
        // tested, as they are used to look features up.
        for (uint32_t s = 0; s < splits(); ++s, split += 3)
            if (split[0] >= features || split[1] >= features)
                return false;
    }
    return true;
}

std::vector<uint32_t> packDlibShapeModel(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        fail(path, "cannot be opened");
    // The members of dlib's shape_predictor in its serialised order.
    int version = 0;
    dlib::matrix<float, 0, 1> initial;
    std::vector<std::vector<dlib::impl::regression_tree>> forests;
    std::vector<std::vector<unsigned long>> anchors;
    std::vector<std::vector<dlib::vector<float, 2>>> deltas;
    try {
        dlib::deserialize(version, in);
        // This throw passes the catch below, as std::runtime_error is not a
        // dlib::serialization_error.
        if (version != 1)
            fail(path, "is not a shape predictor of a known version");
        dlib::deserialize(initial, in);
        dlib::deserialize(forests, in);
        dlib::deserialize(anchors, in);
        dlib::deserialize(deltas, in);
    } catch (const dlib::serialization_error &e) {
        fail(path, e.what());
    }

    ShapeModelLayout l;
    // Two coordinates a part: 136 values make 68 parts, and an odd count is refused below.
    l.parts = uint32_t(initial.size() / 2);
    l.cascades = uint32_t(forests.size());
    l.trees = forests.empty() ? 0 : uint32_t(forests[0].size());
    l.features = anchors.empty() ? 0 : uint32_t(anchors[0].size());
    const size_t leaves = l.trees ? forests[0][0].leaf_values.size() : 0;
    // Finds the smallest depth with enough leaves: 16 give 4, but so do 10, hence the comparison
    // with leaves() afterwards.
    while ((size_t(1) << l.depth) < leaves)
        ++l.depth;
    if (initial.size() % 2 || l.parts == 0 || l.trees == 0 || l.features == 0 || leaves != l.leaves() ||
        anchors.size() != l.cascades || deltas.size() != l.cascades)
        fail(path, "does not hold a complete model");

    std::vector<uint32_t> words = {ShapeModelLayout::kMagic,
                                   ShapeModelLayout::kVersion,
                                   l.parts,
                                   l.cascades,
                                   l.trees,
                                   l.depth,
                                   l.features,
                                   0};
    words.reserve(l.totalWords());
    for (long i = 0; i < initial.size(); ++i)
        words.push_back(wordOf(initial(i)));
    for (uint32_t c = 0; c < l.cascades; ++c) {
        if (anchors[c].size() != l.features || deltas[c].size() != l.features)
            fail(path, "has cascades of different feature counts");
        for (unsigned long a : anchors[c])
            words.push_back(uint32_t(a));
        for (const dlib::vector<float, 2> &d : deltas[c]) {
            words.push_back(wordOf(d.x()));
            words.push_back(wordOf(d.y()));
        }
    }
    for (const auto &forest : forests) {
        if (forest.size() != l.trees)
            fail(path, "has cascades of different tree counts");
        for (const dlib::impl::regression_tree &tree : forest) {
            if (tree.splits.size() != l.splits() || tree.leaf_values.size() != l.leaves())
                fail(path, "has trees of different depths");
            for (const dlib::impl::split_feature &s : tree.splits) {
                words.push_back(uint32_t(s.idx1));
                words.push_back(uint32_t(s.idx2));
                words.push_back(wordOf(s.thresh));
            }
            for (const dlib::matrix<float, 0, 1> &leaf : tree.leaf_values) {
                // Leaves carry no length of their own, so one of another size would shift every
                // word after it.
                if (size_t(leaf.size()) != l.shapeWords())
                    fail(path, "has leaves of the wrong size");
                for (long i = 0; i < leaf.size(); ++i)
                    words.push_back(wordOf(leaf(i)));
            }
        }
    }
    // Packing copied the indices unchecked; read tests them here, and its limits too, so a model
    // of 2000 parts is refused.
    if (!l.read(words.data(), words.size()))
        fail(path, "has feature indices out of range");
    return words;
}

} // namespace facekit
