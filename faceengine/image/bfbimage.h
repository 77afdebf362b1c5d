#pragma once
// Pixel-format tables and the engine's own images: plane geometry, allocation
// and release through the engine's allocator, and plane-0 fills.

#include <cstdint>

#include "faceengine/sfbengine.h"

// An image with the frame position of its top-left pixel; rectangles given in
// frame coordinates are translated by subtracting the origin.
struct BFBPlacedImage {
    SFBImage image;
    int32_t originX;
    int32_t originY;
    int32_t userWords[2]; // further fields of its users, cleared by whoever fills the record
};
static_assert(sizeof(BFBPlacedImage) == 96, "placed image record is 96 bytes");

// A make-up template: the grey template image and a second image, the template
// points, the index list (landmark indices) and the triangle list (triples of
// index-list positions), with their counts.
struct BFBMakeupTemplate {
    SFBImage image;
    SFBImage second;
    BFBPoint *points;
    uint8_t *indices;
    uint32_t *triangles;
    uint8_t indexCount;
    uint8_t triangleCount;
};

// Plane layout an allocation gives a format: stride and rows of plane 0 and of
// the chroma planes for a width and height. Chroma planes of odd sizes are
// rounded up so that the last pixel column and row own a chroma sample.
struct BFBPlaneGeometry {
    int planes;
    uint64_t stride0, rows0;
    uint64_t strideC, rowsC;
};
bool BFB_PlaneGeometry(SFBPixelFormat format, int32_t width, int32_t height, BFBPlaneGeometry *out);

int BFB_BytesPerPixel(SFBPixelFormat format);
int BFB_ImageIsValid(const SFBImage *image);
// 0; -4 for a null image, a size of 0 or less, a byte count beyond 32 bits, or a
// format outside the geometry table (descriptor untouched); -3 out of memory
// (descriptor all zero).
SFBResult BFB_AllocImage(SFBAllocator *allocator, SFBImage *image, int32_t width, int32_t height,
                         SFBPixelFormat format);
SFBResult BFB_FreeImage(SFBAllocator *allocator, SFBImage *image);
SFBResult BFB_AllocGrayImage(SFBAllocator *allocator, SFBImage *image, int32_t width, int32_t height);
SFBResult BFB_FreeMakeupTemplate(SFBAllocator **allocatorRef, BFBMakeupTemplate *record);
// Fill plane 0 inside the rectangle; a rectangle not wholly inside the image
// (or an image of another format) is left alone.
void BFB_FillImage(SFBImage *image, const BFBRect *rect, uint8_t value);
void BFB_FillRect(const BFBRect *rect, SFBImage *image, uint8_t value);
