#pragma once
// Byte addressing of Y, Cb and Cr of any pixel in the six formats the core
// retouches, worked out once per image so per-pixel reads need no branch on the
// format: luma at plane 0, row y, byte x * lumaStep + lumaOffset; each chroma
// sample at its plane, row y >> vShift, byte (x >> hShift) * chromaStep + offset.

#include <cstdint>

#include "faceengine/sfbengine.h"

struct BFBYuvAccess {
    const SFBImage *image = nullptr;
    int lumaStep = 1, lumaOffset = 0;
    int hShift = 0, vShift = 0;
    int chromaStep = 1;
    int cbPlane = 1, crPlane = 2, cbOffset = 0, crOffset = 0;

    // False for a format outside the six (or a missing plane).
    bool bind(const SFBImage *img)
    {
        image = img;
        lumaStep = 1;
        lumaOffset = 0;
        hShift = vShift = 0;
        chromaStep = 1;
        cbPlane = 1;
        crPlane = 2;
        cbOffset = crOffset = 0;
        switch (img ? img->format : 0) {
        case SFB_FORMAT_YCBCR444_PLANAR:
            break;
        case SFB_FORMAT_YCBCR422_PLANAR:
            hShift = 1;
            break;
        case SFB_FORMAT_YCBCR420_PLANAR:
            hShift = vShift = 1;
            break;
        case SFB_FORMAT_NV12:
            hShift = vShift = 1;
            chromaStep = 2;
            cbPlane = crPlane = 1;
            crOffset = 1;
            break;
        case SFB_FORMAT_YUYV:
        case SFB_FORMAT_UYVY: {
            const bool uyvy = img->format == SFB_FORMAT_UYVY;
            lumaStep = 2;
            lumaOffset = uyvy ? 1 : 0;
            hShift = 1;
            chromaStep = 4;
            cbPlane = crPlane = 0;
            cbOffset = uyvy ? 0 : 1;
            crOffset = uyvy ? 2 : 3;
            break;
        }
        default:
            return false;
        }
        return img->planes[0].data && img->planes[cbPlane].data && img->planes[crPlane].data;
    }

    uint8_t *lumaRow(int32_t y) const { return image->planes[0].data + int64_t(y) * image->planes[0].stride; }
    uint8_t *cbRow(int32_t y) const
    {
        return image->planes[cbPlane].data + int64_t(y >> vShift) * image->planes[cbPlane].stride;
    }
    uint8_t *crRow(int32_t y) const
    {
        return image->planes[crPlane].data + int64_t(y >> vShift) * image->planes[crPlane].stride;
    }
    int lumaByte(int32_t x) const { return x * lumaStep + lumaOffset; }
    int cbByte(int32_t x) const { return (x >> hShift) * chromaStep + cbOffset; }
    int crByte(int32_t x) const { return (x >> hShift) * chromaStep + crOffset; }

    void read(int32_t x, int32_t y, int &Y, int &Cb, int &Cr) const
    {
        Y = lumaRow(y)[lumaByte(x)];
        Cb = cbRow(y)[cbByte(x)];
        Cr = crRow(y)[crByte(x)];
    }
};
