#pragma once

#include "base/largeblock.h"
#include "base/rowbands.h"
#include "platform/imaging/outputpixels.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class ImageBuffer;

// The rows an 8-bit encoder writes, handed out a batch at a time instead of
// as a whole new image: the crop rectangle of an 8-bit B, G, R sRGB photo,
// as it is (the rows are the photo's own) or converted into the destination
// profile one window of rows at a time, the window split over row bands. While
// the encoder works through one window, the next is converted beside it on
// the band pool's threads, so the conversion costs the encoder (which runs on
// one core) no time. The values are those OutputPixels::make gives for the same rectangle
// at its own size, in B, G, R order.
class OutputRows
{
  public:
    OutputRows();
    ~OutputRows();
    OutputRows(const OutputRows &) = delete;
    OutputRows &operator=(const OutputRows &) = delete;

    // False with a message for a rectangle outside the photo, a photo that is
    // not 8-bit three-channel, or a conversion that cannot be set up.
    bool start(const ImageBuffer &source, const CropRect &crop, const QByteArray &destinationIcc,
               QString *error);
    // Points rows[0..count) at output rows first .. first + count - 1; they
    // stay valid until the next call.
    bool fetch(size_t first, size_t count, uint8_t **rows);
    // The photo's own rows are handed out, unconverted: fetch may then be
    // called from several threads at once.
    bool servesSourceRows() const { return m_source && !m_transform; }
    // The same rows as fetch, for an encoder that works in strips on several
    // threads: each caller's rows are converted on its own thread into a
    // block of its own, and stay valid until that thread's next call, so
    // calls from several threads may run at once (for rows that do not overlap).
    bool fetchOnThisThread(size_t first, size_t count, uint8_t **rows);

  private:
    // Converted rows first .. first + rows - 1 of the rectangle.
    struct Window {
        lumetta::px::LargeBytes bytes;
        size_t capacity = 0; // rows the buffer holds
        size_t first = 0;
        size_t rows = 0;
        bool holds(size_t from, size_t count) const { return from >= first && from + count <= first + rows; }
        bool reserve(size_t rows, size_t rowBytes);
    };
    void convert(Window &window, size_t first, size_t rows) const;
    // Starts converting the window after the current one; nothing when the
    // rectangle ends there or no thread or memory can be had.
    void convertNextAhead();
    // Waits for the window being converted ahead, if any.
    void finishAhead();

    const ImageBuffer *m_source = nullptr;
    CropRect m_crop;
    std::shared_ptr<void> m_transform;
    Window m_current;
    Window m_next;
    std::function<void()> m_aheadJob; // converting m_next
    lumetta::px::Beside m_ahead;      // runs it beside the encoder
    // The blocks of fetchOnThisThread, one for each thread that called it.
    struct ThreadRows {
        std::thread::id thread;
        lumetta::px::LargeBytes bytes;
        size_t capacity = 0; // bytes
    };
    uint8_t *rowsOfThisThread(size_t bytes);
    std::mutex m_threadRowsMutex;
    std::vector<std::unique_ptr<ThreadRows>> m_threadRows;
};
