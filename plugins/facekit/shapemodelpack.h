#pragma once
// The landmark model's regression trees in one flat block of 32-bit words
// that can be used where it lies (memory-mapped from a file): dlib's own
// serialised form stores every float as a variable-length integer pair and
// takes over a second to decode, this one nothing.
//
// Layout, all little-endian 32-bit words:
//   header (8 words): magic, version, parts, cascades, trees per cascade,
//                     tree depth, features per cascade, 0
//   initial shape:    2 x parts floats
//   per cascade:      features anchors (part index), features x 2 delta floats
//   per tree:         (2^depth - 1) splits of (feature, feature, threshold float),
//                     2^depth leaves of 2 x parts floats
// Trees follow each other cascade by cascade.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace facekit
{

struct ShapeModelLayout {
    static constexpr uint32_t kMagic = 0x4B4D444C; // "LDMK"
    static constexpr uint32_t kVersion = 1;
    static constexpr size_t kHeaderWords = 8;

    uint32_t parts = 0, cascades = 0, trees = 0, depth = 0, features = 0;

    uint32_t splits() const { return (1u << depth) - 1; }
    uint32_t leaves() const { return 1u << depth; }
    size_t shapeWords() const { return 2 * size_t(parts); }
    size_t cascadeWords() const { return 3 * size_t(features); }
    size_t treeWords() const { return 3 * size_t(splits()) + leaves() * shapeWords(); }
    size_t cascadesAt() const { return kHeaderWords + shapeWords(); }
    size_t treesAt() const { return cascadesAt() + cascades * cascadeWords(); }
    size_t totalWords() const { return treesAt() + size_t(cascades) * trees * treeWords(); }

    // The layout a block declares, checked against its size and bounds: false
    // for a block that is not a model of this form or is cut short.
    bool read(const uint32_t *words, size_t count);
};

// dlib's serialised shape predictor (shape_predictor_68_face_landmarks.dat)
// turned into the flat block. Throws std::runtime_error when the file cannot
// be read or its trees are not complete binary trees of one depth.
std::vector<uint32_t> packDlibShapeModel(const std::string &path);

} // namespace facekit
