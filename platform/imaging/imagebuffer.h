#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>

// One owned image in the platform's interleaved layout: 8-bit pixels are B, G, R;
// 16-bit pixels are R, G, B with native-endian samples; rows are padded to a
// multiple of 4 bytes. Every size is size_t and every product is checked, so a
// crafted header can never make us allocate a wrapped-around, too-small block.
class ImageBuffer
{
  public:
    // The largest photo we open: 250 megapixels.
    static constexpr size_t kMaxPixels = 250'000'000;

    ImageBuffer() = default;
    ImageBuffer(ImageBuffer &&other) noexcept;
    ImageBuffer &operator=(ImageBuffer &&other) noexcept;
    ImageBuffer(const ImageBuffer &) = delete;
    ImageBuffer &operator=(const ImageBuffer &) = delete;

    // Whether a width x height image has pixels and stays within the cap; a
    // decoder asks before its library allocates anything for the claimed size.
    // Otherwise false with the message an allocation would give.
    static bool withinPixelCap(uint64_t width, uint64_t height, QString *error);

    // Row stride for `width` pixels of `bytesPerPixel` bytes, rounded up to 4;
    // 0 when the product would overflow or the width breaks the pixel cap.
    static size_t strideFor(size_t width, size_t bytesPerPixel);

    // Allocates a zero-filled image of three (or four: display copies) channels
    // at 8 or 16 bits. Fails with a message for a zero size, a size over the
    // pixel cap or when memory runs out.
    bool allocate(size_t width, size_t height, int bitsPerChannel, QString *error, int channels = 3);
    // Same, with room for at least `totalBytes` bytes.
    bool allocateWithRoom(size_t width, size_t height, int bitsPerChannel, size_t totalBytes, QString *error,
                          int channels = 3);
    // For a writer that fills every pixel of every row: only the row padding and
    // any extra room are zeroed, which saves a pass over a large image.
    bool allocateForWriting(size_t width, size_t height, int bitsPerChannel, QString *error,
                            int channels = 3);
    void reset();

    bool isNull() const { return !m_data; }
    size_t width() const { return m_width; }
    size_t height() const { return m_height; }
    size_t stride() const { return m_stride; }
    size_t byteCount() const { return m_bytes; }
    int bitsPerChannel() const { return m_bits; }
    int channels() const { return m_channels; }
    size_t bytesPerPixel() const { return size_t(m_channels) * (m_bits == 16 ? 2 : 1); }

    uint8_t *data() { return m_data.get(); }
    const uint8_t *data() const { return m_data.get(); }
    uint8_t *row(size_t y) { return m_data.get() + y * m_stride; }
    const uint8_t *row(size_t y) const { return m_data.get() + y * m_stride; }

    // A copy; its rows are copied in bands on several threads, so the fresh
    // block's page faults are taken on all of them.
    ImageBuffer clone(QString *error) const;

    // Has the kernel map the pages of bytes [first, end) for writing without
    // changing a byte, so a thread may do it while another writes there. A
    // fresh block's first write costs a page fault per page (on a virtual
    // machine each dearer than decoding the pixels in it): a single-threaded
    // writer such as a decoder leaves them to other threads. Does nothing
    // where the system cannot.
    void prefault(size_t first, size_t end) const;

    // Faults the pages of `buffer` in on pool threads, top first, while the
    // caller fills it row by row. The destructor stops and waits for them: it
    // must run before the buffer is freed.
    class PagesAhead
    {
      public:
        explicit PagesAhead(const ImageBuffer &buffer);
        ~PagesAhead();
        PagesAhead(const PagesAhead &) = delete;
        PagesAhead &operator=(const PagesAhead &) = delete;

      private:
        struct Work;
        std::unique_ptr<Work> m_work;
    };

  private:
    struct Release {
        void operator()(uint8_t *p) const;
    };
    bool allocateImpl(size_t width, size_t height, int bitsPerChannel, size_t totalBytes, QString *error,
                      int channels, bool zeroed);

    std::unique_ptr<uint8_t, Release> m_data;
    size_t m_width = 0;
    size_t m_height = 0;
    size_t m_stride = 0;
    size_t m_bytes = 0;
    int m_bits = 8;
    int m_channels = 3;
};
