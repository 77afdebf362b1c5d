#pragma once

#include "platform/imaging/saveimageoptions.h"

#include <cstddef>

// What a save does to the size and the JPEG quality of the cropped photo.
struct SavePlan {
    float quality = 0.93f; // JPEG quality 0.1..1.0
    bool resize = false;
    size_t width = 0; // the written size: the crop's, or the new one when resizing
    size_t height = 0;

    // Modes 0..3 cap the pixel count at 10, 5, 2 and 1 megapixels keeping the
    // aspect; modes 4 and 5 cap the longer side at 2048 and 1024. A quality out
    // of 0.1..1.0 means 0.93, or 0.85 / 0.8 for modes 4 / 5 with resize on.
    // Sizes are truncated; no side becomes smaller than one pixel.
    static SavePlan make(const SaveImageOptions &options, size_t cropWidth, size_t cropHeight);
};
