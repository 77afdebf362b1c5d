#pragma once

#include "platform/imaging/outputpixels.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>

class ImageBuffer;

// The rows an 8-bit encoder writes, handed out a batch at a time instead of
// as a whole new image: the crop rectangle of an 8-bit B, G, R sRGB photo,
// as it is (the rows are the photo's own) or converted into the destination
// profile one batch at a time, the batch split over row bands. The values are
// those OutputPixels::make gives for the same rectangle at its own size, in
// B, G, R order.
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

  private:
    const ImageBuffer *m_source = nullptr;
    CropRect m_crop;
    std::shared_ptr<void> m_transform;
    std::unique_ptr<uint8_t[]> m_batch;
    size_t m_capacity = 0; // rows the window's buffer holds
    size_t m_windowFirst = 0;
    size_t m_windowRows = 0;
};
