#pragma once
// Engine images for tests: an RGB picture converted with the engine's own
// full-range formulas into any of the seven processed formats, each plane in its
// own block with guard bytes before and after, so a write outside a plane shows.

#include <cstdint>
#include <vector>

#include "faceengine/sfbengine.h"

class EnginePlanes
{
  public:
    EnginePlanes(const std::vector<uint8_t> &rgb, int width, int height, SFBPixelFormat format);

    SFBImage *image() { return &m_image; }
    const SFBImage *image() const { return &m_image; }
    bool guardsIntact() const;
    // Luma of pixel (x, y) and its chroma sample, in the format's own layout.
    int luma(int x, int y) const;
    int cb(int x, int y) const;
    int cr(int x, int y) const;
    // Every chroma byte of the image, in storage order (for bit-identity checks).
    std::vector<uint8_t> chromaBytes() const;
    std::vector<uint8_t> lumaPlane() const; // width x height, row by row

  private:
    struct Block {
        std::vector<uint8_t> bytes;
        uint8_t *data() { return bytes.data() + kGuard; }
    };
    static constexpr size_t kGuard = 64;
    static constexpr uint8_t kGuardByte = 0xA5;
    uint8_t *addPlane(int index, int stride, int rows);

    SFBImage m_image{};
    std::vector<Block> m_blocks;
    std::vector<int> m_rows;
};

// Sum over the mask of (luma minus its 5 x 5 mean) squared.
double highFrequencyEnergy(const std::vector<uint8_t> &luma, int width, int height,
                           const std::vector<uint8_t> &mask);
