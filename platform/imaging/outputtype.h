#pragma once

#include <QString>

// The file type a save writes, chosen by the destination's extension (the text
// after the last dot, any case): ".tif"/".tiff" TIFF, ".png" PNG, ".psd"
// Photoshop, ".bmp" BMP, anything else JPEG.
enum class OutputType { Jpeg, Tiff, Png, Photoshop, Bmp };

struct OutputTypes {
    static OutputType fromPath(const QString &path);
    static const char *mimeType(OutputType type);
    // Only TIFF keeps 16 bits per channel; every other type is written at 8.
    static bool keepsSixteenBits(OutputType type) { return type == OutputType::Tiff; }
};
