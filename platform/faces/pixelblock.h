#pragma once

#include <cstddef>
#include <cstdint>

// A block of pixel memory for face retouching's working copies of a photo,
// its masks and weights. A new block of a photo's size is first touched page
// by page, and at 24 MP that costs more than the retouching itself: blocks
// from a few megabytes on are asked for as huge pages, and the few last
// released are kept and handed out again to a block of the same size (the
// next apply of the same photo). Small blocks come from the ordinary heap.
// Not copyable; moving hands the memory over.
class PixelBlock
{
  public:
    PixelBlock() = default;
    // `bytes` bytes, not cleared; null when memory runs out.
    explicit PixelBlock(size_t bytes);
    ~PixelBlock() { reset(); }
    PixelBlock(PixelBlock &&other) noexcept;
    PixelBlock &operator=(PixelBlock &&other) noexcept;
    PixelBlock(const PixelBlock &) = delete;
    PixelBlock &operator=(const PixelBlock &) = delete;

    uint8_t *get() const { return m_data; }
    size_t size() const { return m_bytes; }
    explicit operator bool() const { return m_data != nullptr; }
    void reset();

    // Copies `rows` rows of `bytes` bytes between two buffers, the rows split
    // over threads.
    static void copyRows(uint8_t *to, ptrdiff_t toStride, const uint8_t *from, ptrdiff_t fromStride,
                         size_t rows, size_t bytes);

  private:
    uint8_t *m_data = nullptr;
    size_t m_bytes = 0;
    bool m_large = false;
};

// The pixels of one face's region copied out of a photo for retouching and
// copied back after: the rows split over threads, the copy in a PixelBlock.
class FaceRegionPixels
{
  public:
    // Copies `width` x `height` pixels of `pixelBytes` bytes from `first` (the
    // region's top-left pixel in the photo, rows `stride` bytes apart); false
    // when memory runs out.
    bool copyOut(const uint8_t *first, ptrdiff_t stride, size_t pixelBytes, int width, int height);
    // Writes the copy back to where it came from (`first`, `stride` as given to copyOut).
    void copyBack(uint8_t *first, ptrdiff_t stride) const;
    uint8_t *data() const { return m_block.get(); }
    ptrdiff_t stride() const { return ptrdiff_t(m_rowBytes); }

  private:
    PixelBlock m_block;
    size_t m_rowBytes = 0, m_rows = 0;
};
