#ifndef LUMETTA_PLUGINS_NOISE_NOISEAPI_H
#define LUMETTA_PLUGINS_NOISE_NOISEAPI_H

/*
 * C interface of the noise library (plug-in base name "VEKNoise18").
 *
 * PrefillParams turns a noise preset into a mode, a strength and a detail;
 * NoiseDetect measures the noise of a photo per channel into a 960-byte
 * profile; ScaledownNoiseProfile adapts a profile to a smaller copy of the same
 * photo; NoiseFilter removes the noise, edge-aware, luma and chroma apart.
 * NoiseFilter is re-entrant: the application runs it on up to eight row bands
 * of one image at once, each with its own pixels and the same read-only
 * parameters and profile.
 *
 * Records are wire formats (little-endian, 8-byte pointers). Every function
 * checks its arguments and returns NOISE_ERR_ARGUMENT on bad input, never
 * touching a null, zero-sized or oversized image.
 */

#include <stddef.h>
#include <stdint.h>

#if defined(__GNUC__)
#define NOISE_API __attribute__((visibility("default")))
#else
#define NOISE_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

enum {
    NOISE_OK = 0,
    NOISE_CLEAN = 1,             /* NoiseDetect: measured, but too little noise to be worth removing */
    NOISE_ERR_ARGUMENT = -1,     /* null record, image or profile; bad size, stride or format */
    NOISE_ERR_NOT_MEASURED = -2, /* too few flat regions to measure noise */
    NOISE_ERR_MEMORY = -3
};

/* Format flags of an image (sum): */
enum {
    NOISE_FORMAT_RGB = 1,   /* samples in R G B order (else B G R) */
    NOISE_FORMAT_FOUR = 2,  /* four samples per pixel, the fourth untouched */
    NOISE_FORMAT_16BIT = 24 /* 16-bit samples (both bits set) */
};

/* Noise modes. Mode 0 measures and removes fine grain at pixel scale; mode 5
 * also removes coarse, blotchy noise (high ISO), over a wider neighbourhood. */
enum { NOISE_MODE_FINE = 0, NOISE_MODE_COARSE = 5 };

/* Number of noise presets; PrefillParams treats any other number as preset 0. */
#define NOISE_PRESET_COUNT 8

#define NOISE_MAX_SIDE 65535
#define NOISE_MAX_PIXELS 400000000LL

/* Noise parameters (24 bytes). The caller fills iso and camera; PrefillParams
 * fills mode, strength and detail from a preset; the caller may then change
 * mode (detection) or strength and detail (filtering). */
typedef struct NoiseParams {
    int32_t iso;        /*  0: ISO speed, -1 when unknown */
    int32_t mode;       /*  4: NOISE_MODE_* */
    int32_t strength;   /*  8: 0..100 */
    int32_t detail;     /* 12: 0..10, detail kept */
    const char *camera; /* 16: camera text or null (informative) */
} NoiseParams;

/* Per-channel noise as NoiseDetect measured it (960 bytes). Channels are luma
 * (Y) and the two chroma differences (B - Y, R - Y); sigma is the standard
 * deviation of the noise in 8-bit units, per brightness bin of 16 levels. */
#define NOISE_PROFILE_BINS 16
typedef struct NoiseProfile {
    uint32_t magic;         /*   0: NOISE_PROFILE_MAGIC when valid */
    int32_t mode;           /*   4: mode it was measured for */
    int32_t sampleCount;    /*   8: flat blocks the estimate rests on */
    float scale;            /*  12: size of the image it describes relative to the measured one (1 = same) */
    int32_t measuredWidth;  /*  16 */
    int32_t measuredHeight; /*  20 */
    int32_t reserved0[2];   /*  24 */
    float sigma[3];         /*  32: overall sigma of Y, B - Y, R - Y */
    float binSigma[3][NOISE_PROFILE_BINS]; /* 44: sigma per brightness bin (0 where no sample) */
    uint8_t reserved1[724];                /* 236..959: zero */
} NoiseProfile;
#define NOISE_PROFILE_MAGIC 0x3146504eu /* "NPF1" */

/* Fills mode, strength and detail for the preset (and the ISO, for preset 0:
 * automatic). NOISE_OK, or NOISE_ERR_ARGUMENT for a null record. */
NOISE_API int32_t PrefillParams(NoiseParams *params, int32_t preset);

/* Measures the noise of the image for params->mode into profile (960 bytes).
 * The application calls (params, pixels, flags, width, height, stride, null,
 * host record, profile). NOISE_OK, NOISE_ERR_NOT_MEASURED (profile then holds
 * zero noise), NOISE_CLEAN (profile written; the photo needs no filtering)
 * or NOISE_ERR_ARGUMENT. Only NOISE_OK means "noise detected". */
NOISE_API int32_t NoiseDetect(const NoiseParams *params, const void *pixels, int32_t formatFlags,
                              int32_t width, int32_t height, int32_t stride, void *reserved, void *hostRecord,
                              NoiseProfile *profile);

/* Removes the noise described by profile from the image in place, with the
 * record's strength and detail. Re-entrant. The application calls (params,
 * preset, pixels, flags, width, height, stride, 0.0, 0, host record or null,
 * profile). NOISE_OK or NOISE_ERR_*; a refused call leaves the pixels alone. */
NOISE_API int32_t NoiseFilter(const NoiseParams *params, int32_t preset, void *pixels, int32_t formatFlags,
                              int32_t width, int32_t height, int32_t stride, double reserved1,
                              int32_t reserved2, void *hostRecord, const NoiseProfile *profile);

/* Writes into out the profile of a copy of the measured image scaled by factor
 * (image width / analysed width, 0 < factor <= 1; larger factors count as 1):
 * averaging down shrinks the noise. out may equal in. */
NOISE_API int32_t ScaledownNoiseProfile(NoiseProfile *out, const NoiseProfile *in, double factor);

typedef int32_t (*PrefillParamsFn)(NoiseParams *, int32_t);
typedef int32_t (*NoiseDetectFn)(const NoiseParams *, const void *, int32_t, int32_t, int32_t, int32_t,
                                 void *, void *, NoiseProfile *);
typedef int32_t (*NoiseFilterFn)(const NoiseParams *, int32_t, void *, int32_t, int32_t, int32_t, int32_t,
                                 double, int32_t, void *, const NoiseProfile *);
typedef int32_t (*ScaledownNoiseProfileFn)(NoiseProfile *, const NoiseProfile *, double);

#ifdef __cplusplus
} /* extern "C" */

static_assert(sizeof(void *) == 8, "the noise records assume 8-byte pointers");
static_assert(sizeof(NoiseParams) == 24, "noise parameters");
static_assert(offsetof(NoiseParams, mode) == 4, "noise parameters");
static_assert(offsetof(NoiseParams, strength) == 8, "noise parameters");
static_assert(offsetof(NoiseParams, detail) == 12, "noise parameters");
static_assert(offsetof(NoiseParams, camera) == 16, "noise parameters");
static_assert(sizeof(NoiseProfile) == 960, "noise profile");
static_assert(offsetof(NoiseProfile, sigma) == 32, "noise profile");
static_assert(offsetof(NoiseProfile, binSigma) == 44, "noise profile");
static_assert(offsetof(NoiseProfile, reserved1) == 236, "noise profile");
#endif

#endif
