#pragma once
// The face-detection library's pass of the photo analysis: a 320-pixel-wide
// copy of the preview in packed 4:2:2 (U, Y, V, Y) handed to the library's
// detector, and up to 100 of its detections kept with the analysis. Nothing
// reads them yet; they are there for the face steps that will.

#include <vector>

#include "platform/facade/platformimage.h"
#include "plugins/facedetect/facedetectapi.h"

namespace FaceLibraryPass
{

constexpr int kThumbnailWidth = 320;
constexpr size_t kMaxDetections = 100;

// The thumbnail's bytes (UYVY, stride 640) and height for an 8-bit preview;
// empty for anything else.
std::vector<uint8_t> thumbnail(const PlatformImage &preview, bool bgr, int *height);

// The library's detections on the preview; empty when it failed or found none.
std::vector<FKDetectedFace> detect(FdDetectorCreateFn create, const PlatformImage &preview, bool bgr);

} // namespace FaceLibraryPass
