#pragma once

#include <QString>

class ImageBuffer;

// Makes the 32-bit display copy (B, G, R, X) of an 8-bit B, G, R image. The
// display is taken to be sRGB, like the pixels, so the copy is a plain
// widening split over row bands.
bool copyToDisplayBuffer(const ImageBuffer &source, ImageBuffer &display, QString *error);
