#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>

class ImageBuffer;

// Makes the 32-bit display copy (B, G, R, X) of an 8-bit B, G, R image. The
// display is taken to be sRGB, like the pixels, so the copy is a plain
// widening split over row bands.
// A display copy that already has the size keeps its block.
bool copyToDisplayBuffer(const ImageBuffer &source, ImageBuffer &display, QString *error);
// The same from rows of 8-bit B, G, R pixels `stride` bytes apart.
bool copyToDisplayBuffer(const uint8_t *rows, size_t stride, size_t width, size_t height,
                         ImageBuffer &display, QString *error);

// The same in two steps, for a copy made window by window while the source's
// rows are still being made: the display copy's block for a width x height
// source, then rows [first, end) of `source` widened into it (from any thread,
// for windows that do not overlap).
bool prepareDisplayBuffer(size_t width, size_t height, ImageBuffer &display, QString *error);
void copyRowsToDisplay(const ImageBuffer &source, size_t first, size_t end, ImageBuffer &display);
