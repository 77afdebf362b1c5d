#pragma once

#include <QString>

class ImageBuffer;

// Turns an image upright by its EXIF orientation (1..8; any other value leaves
// it as it is). Orientations 5 to 8 exchange width and height.
class Orientation
{
  public:
    static bool swapsSides(int orientation) { return orientation >= 5 && orientation <= 8; }
    static bool apply(ImageBuffer &image, int orientation, QString *error);
};
