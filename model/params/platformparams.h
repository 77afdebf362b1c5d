#pragma once

struct VEKParams;
struct VEKLayerMask;
struct VEKCropParams;
struct VEK_FACE;

// The view of a layered correction handed to every platform call. It shares the
// arrays of the QVEKParams it was made from; the platform copies what it keeps
// and never writes through it.
struct PlatformParams {
    int layerCount = 0;
    const VEKParams *layers = nullptr;
    const VEKLayerMask *masks = nullptr;
    const VEKCropParams *crop = nullptr;
    const VEK_FACE *faces = nullptr;
    int faceCount = 0;
};
