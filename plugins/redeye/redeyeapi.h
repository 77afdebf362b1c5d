#ifndef LUMETTA_PLUGINS_REDEYE_REDEYEAPI_H
#define LUMETTA_PLUGINS_REDEYE_REDEYEAPI_H

/*
 * C interface of the red-eye library (plug-in base name "redeye").
 *
 * ReDetectAutoEx finds red pupils (in one eye's opening, or in the whole
 * image: round red blobs ringed by an iris, in pairs, with an eye's white and
 * skin around) and appends one region per pupil to a caller's list, in the coordinate space the image
 * record asks for (its reference size; 0 x 0 means the image's own pixels).
 * ReCorrectRegions darkens and desaturates the red pixels inside the regions,
 * with soft edges. The list is a circular doubly linked list whose head is the
 * caller's: an empty head points to itself twice. Region nodes belong to the
 * library: they are made by ReDetectAutoEx and ReListInsert and freed by
 * ReListEmpty.
 *
 * Records are wire formats (little-endian, 8-byte pointers). Every function
 * checks its arguments and returns RE_ERR_ARGUMENT on bad input.
 */

#include <stddef.h>
#include <stdint.h>

#if defined(__GNUC__)
#define RE_API __attribute__((visibility("default")))
#else
#define RE_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

enum {
    RE_OK = 0,
    RE_ERR_ARGUMENT = -1, /* null or inconsistent image record, settings or list */
    RE_ERR_MEMORY = -2
};

/* Red-eye pixel-format codes (interleaved samples). */
enum {
    RE_FORMAT_BGR24 = 2,   /* 8-bit, three channels, B G R */
    RE_FORMAT_BGRA32 = 3,  /* 8-bit, four channels, B G R x */
    RE_FORMAT_RGB24 = 5,   /* 8-bit, three channels, R G B */
    RE_FORMAT_RGB48 = 7,   /* 16-bit, three channels, R G B */
    RE_FORMAT_BGR48 = 15,  /* 16-bit, three channels, B G R */
    RE_FORMAT_RGBA32 = 21, /* 8-bit, four channels, R G B x */
    RE_FORMAT_RGBA64 = 22  /* 16-bit, four channels, R G B x */
};

/* Option word of ReDetectAutoEx (the application passes 0x7000000: all three). */
enum {
    RE_DETECT_RED = 0x1000000,   /* deep red pupils */
    RE_DETECT_PINK = 0x2000000,  /* lighter, pinkish pupils (weaker flash reflections) */
    RE_DETECT_PAIRS = 0x4000000, /* without an eye given: only pupils that have a partner at eye distance */
    RE_DETECT_IN_EYE = 0x8000000 /* search one eye's opening (a ReEyeOpening as the first reserved
                                    argument), judging its red against the eye's own colours */
};

/* One eye's opening, in pixels of the searched image (24 bytes): its middle,
 * half its width from corner to corner, half its height from lid to lid, and
 * how far these may be off. */
typedef struct ReEyeOpening {
    int32_t size; /* 0: 24 */
    float centreX, centreY, halfWidth, halfHeight, slack;
} ReEyeOpening;

#define RE_MAX_SIDE 65535
#define RE_MAX_PIXELS 400000000LL

/* An image (96 bytes). */
typedef struct RedEyeImageDesc {
    int32_t size;            /*  0: 96 */
    int32_t width;           /*  4 */
    int32_t height;          /*  8 */
    int32_t format;          /* 12: RE_FORMAT_* */
    int32_t stride;          /* 16: bytes per row */
    int32_t reserved0;       /* 20 */
    void *pixels;            /* 24: first pixel of the top row */
    uint8_t reserved1[40];   /* 32 */
    int32_t referenceWidth;  /* 72: space the regions are reported in (at most RE_MAX_SIDE); 0 x 0: this
                                image's pixels */
    int32_t referenceHeight; /* 76 */
    uint8_t reserved2[16];   /* 80 */
} RedEyeImageDesc;

/* Detection settings (16 bytes). */
typedef struct RedEyeSettings {
    int32_t size;                     /* 0: 16 */
    int32_t reserved;                 /* 4: 0 */
    const RedEyeImageDesc *fullImage; /* 8: the full-size photo, or null */
} RedEyeSettings;

/* Link of the region list; a head is a bare link. */
typedef struct ReListEntry {
    struct ReListEntry *next;
    struct ReListEntry *prev;
} ReListEntry;
typedef ReListEntry ReListHead;

/* Makes head an empty list (both links to itself). */
static inline void ReListInit(ReListHead *head)
{
    head->next = head;
    head->prev = head;
}

/* One red pupil (88 bytes). Coordinates are pixels of a referenceWidth x
 * referenceHeight image. */
typedef struct ReRegion {
    ReListEntry link;        /*  0 */
    int32_t x;               /* 16: bounding box */
    int32_t y;               /* 20 */
    int32_t width;           /* 24 */
    int32_t height;          /* 28 */
    int32_t centreX;         /* 32 */
    int32_t centreY;         /* 36 */
    int32_t radius;          /* 40 */
    int32_t score;           /* 44: confidence, 0..100 */
    int32_t referenceWidth;  /* 48 */
    int32_t referenceHeight; /* 52 */
    int32_t eyeFloor;        /* 56: a pupil found in its eye: 1 + the red lead (levels of 255) of the eye's
                                own white and iris, which the correction never goes below; 0 otherwise */
    int32_t arcDisc;         /* 60: 1 for a pupil found in its eye by the disc its rim's arc implies (raised
                                under the lid, its red a crescent below the glow round its catchlight, which
                                the correction takes as pupil inside that disc); 0 otherwise */
    ReEyeOpening opening;    /* 64: a pupil found in its eye: the opening it was searched in, in the
                                region's reference pixels, outside which its correction changes nothing;
                                size 0 otherwise (the whole-image search's pupils, a caller's own region) */
} ReRegion;

/* Finds red pupils in image and appends them to regions in the reference space
 * of image. The application calls (preview, settings, null, null, null,
 * 0x7000000, list), or, for each eye of the faces found, (image, settings,
 * opening, null, null, 0x7000000 | RE_DETECT_IN_EYE, list): at most one pupil
 * then, inside that opening. RE_OK also when none is found. */
RE_API int32_t ReDetectAutoEx(const RedEyeImageDesc *image, const RedEyeSettings *settings, void *reserved1,
                              void *reserved2, void *reserved3, uint32_t options, ReListHead *regions);

/* Corrects the regions on image in place; regions measured in another
 * reference size are scaled to the image. The application calls
 * (image, list, 0, 0, 0). */
RE_API int32_t ReCorrectRegions(const RedEyeImageDesc *image, const ReListHead *regions, int32_t reserved1,
                                int32_t reserved2, int32_t reserved3);

/* The region after current (the first for current == null); null at the end. */
RE_API ReRegion *ReListNext(const ReListHead *regions, const ReRegion *current);

/* Appends a copy of region (its link is ignored). */
RE_API int32_t ReListInsert(ReListHead *regions, const ReRegion *region);

/* Frees every region and leaves the head empty. */
RE_API int32_t ReListEmpty(ReListHead *regions);

typedef int32_t (*ReDetectAutoExFn)(const RedEyeImageDesc *, const RedEyeSettings *, void *, void *, void *,
                                    uint32_t, ReListHead *);
typedef int32_t (*ReCorrectRegionsFn)(const RedEyeImageDesc *, const ReListHead *, int32_t, int32_t, int32_t);
typedef ReRegion *(*ReListNextFn)(const ReListHead *, const ReRegion *);
typedef int32_t (*ReListInsertFn)(ReListHead *, const ReRegion *);
typedef int32_t (*ReListEmptyFn)(ReListHead *);

#ifdef __cplusplus
} /* extern "C" */

static_assert(sizeof(void *) == 8, "the red-eye records assume 8-byte pointers");
static_assert(sizeof(RedEyeImageDesc) == 96, "red-eye image record");
static_assert(offsetof(RedEyeImageDesc, format) == 12, "red-eye image record");
static_assert(offsetof(RedEyeImageDesc, stride) == 16, "red-eye image record");
static_assert(offsetof(RedEyeImageDesc, pixels) == 24, "red-eye image record");
static_assert(offsetof(RedEyeImageDesc, referenceWidth) == 72, "red-eye image record");
static_assert(offsetof(RedEyeImageDesc, referenceHeight) == 76, "red-eye image record");
static_assert(sizeof(RedEyeSettings) == 16, "red-eye settings");
static_assert(offsetof(RedEyeSettings, fullImage) == 8, "red-eye settings");
static_assert(sizeof(ReListHead) == 16, "red-eye list head");
static_assert(sizeof(ReRegion) == 88, "red-eye region");
static_assert(offsetof(ReRegion, opening) == 64, "red-eye region");
static_assert(offsetof(ReRegion, eyeFloor) == 56, "red-eye region");
static_assert(offsetof(ReRegion, arcDisc) == 60, "red-eye region");
static_assert(sizeof(ReEyeOpening) == 24, "red-eye eye opening");
static_assert(offsetof(ReRegion, x) == 16, "red-eye region");
static_assert(offsetof(ReRegion, referenceWidth) == 48, "red-eye region");
#endif

#endif
