#ifndef LUMETTA_FACEKITAPI_H
#define LUMETTA_FACEKITAPI_H

/* The face kit (base name facekit): a face detector, a facial-landmark module
 * and an age and gender classifier, each reached through a table of
 * operations. Records have fixed byte layouts (little-endian, 8-byte
 * pointers); every operation answers an int code, 0 for success, and none
 * throws. The kit takes its memory from its own heap: the allocator the
 * callers hand over is accepted for the record layouts and not used. */

#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32)
#define FK_API extern "C" __declspec(dllexport)
#else
#define FK_API extern "C" __attribute__((visibility("default")))
#endif

/* Failure codes of the kit. -1 the landmark model is missing or unreadable,
 * -4 a bad argument, -6 an image format the kit cannot read; -101 the landmark
 * run failed, 97 nothing found for a face. */
enum {
    FK_OK = 0,
    FK_ERROR = -1,
    FK_INVALID_ARGUMENT = -4,
    FK_UNSUPPORTED_FORMAT = -6,
    FK_NOTHING_FOUND = 97,
    FK_RUN_FAILED = -101
};

/* ---- Face detector ------------------------------------------------------- */

/* Settings record handed to create (80 bytes, other bytes zero). */
struct FKDetectorSettings {
    uint32_t size;  /* 80 */
    uint32_t flags; /* 0x822 from the engine */
    uint32_t reserved8[2];
    uint32_t valueA; /* 100 */
    uint32_t valueB; /* 100 */
    uint32_t reserved24[2];
    const int16_t *angles; /* search angles, degrees, ended by FK_ANGLE_END */
    uint8_t reserved40[40];
};
#define FK_ANGLE_END 0x1FFF

struct FKPlaneSlot {
    int32_t stride;
    int32_t reserved;
    uint8_t *data;
};

/* Detector format codes: 1 grey, 2 YUYV, 4 UYVY, 5 RGBX, 6 RGB, 8 planar
 * 4:2:2, 9 planar 4:2:0, 15 NV12, 17 NV21. */
struct FKDetectorImage {
    uint32_t size; /* 96 */
    int32_t width;
    int32_t height;
    int32_t stride;
    uint32_t format;
    uint32_t reserved20;
    void *pixels; /* one plane: its pointer; several: a table of three plane pointers */
    int32_t angle;
    uint8_t reserved36[12];
    struct FKPlaneSlot planes[3];
};

/* One found face, coordinates in the detector's image. The first eye is the
 * one on the image's left when the face stands upright (the subject's right
 * eye), whichever way the face is turned; roll is in degrees, positive
 * clockwise. */
struct FKDetectedFace {
    int32_t x, y, width, height;
    int32_t roll;
    int32_t reserved20[8];
    int32_t firstEye[4]; /* x, y, width, height */
    int32_t secondEye[4];
    int32_t mouth[4];
    int32_t reserved100[2];
    int32_t score;
    int32_t reserved112[4];
};

struct FKDetector;
struct FKDetectorOps {
    void (*destroy)(struct FKDetector *detector);
    int (*detect)(struct FKDetector *detector, const struct FKDetectorImage *image, void *reservedA,
                  void *reservedB);
    /* The face after previous (the first for null); null after the last. Faces
     * stay readable until destroy. */
    const struct FKDetectedFace *(*next)(struct FKDetector *detector, const struct FKDetectedFace *previous);
};
struct FKDetector {
    const struct FKDetectorOps *ops;
};

/* ---- Images handed to the landmark module and the classifier --------------- */

/* The grey image (format 0x40000001): the same 80-byte layout as the face
 * engine's image descriptor. */
struct FKImage {
    uint32_t format;
    int32_t width;
    int32_t height;
    uint32_t reserved;
    struct FKPlaneSlot planes[4];
};

/* ---- Landmark module ------------------------------------------------------- */

/* 60 bytes: one face in the module's working image. */
struct FKLandmarkFace {
    int32_t size; /* 60 */
    int32_t x, y, width, height;
    int32_t reserved5;
    int32_t firstEyeX, firstEyeY;
    int32_t secondEyeX, secondEyeY;
    int32_t id;
    int32_t mouthX, mouthY;
    int32_t score;
    int32_t reserved14;
};

struct FKPoint {
    int32_t x, y;
};

/* The 68 points of a face: slots 12..23 the eye contours, 32..43 the mouth
 * contour, 62..67 the inner lips, the rest jaw, brows and nose
 * (facekit/landmarkslots.h). */
#define FK_LANDMARK_POINTS 68

struct FKLandmarks;
struct FKLandmarksInstanceOps {
    void (*destroy)(struct FKLandmarks *instance);
    int (*addFace)(struct FKLandmarks *instance, const struct FKLandmarkFace *face);
    int (*count)(struct FKLandmarks *instance);
    /* Optional (null in a module without it): how unsure the module is of
       each eye of face index, the first eye (on the image's left) and the
       second, in 1/1024 of the eye's width: how far its placings of the eye's
       contour scatter about their mean. 97 when no points were found. */
    int (*eyeSpread)(struct FKLandmarks *instance, int32_t index, int32_t spread[2]);
    void *reserved4;
    int (*run)(struct FKLandmarks *instance, const struct FKImage *grey);
    /* The points of face index (in the order added); 97 when none were found. */
    int (*fetch)(struct FKLandmarks *instance, int32_t index, const struct FKPoint **points, int32_t *count);
};
struct FKLandmarks {
    const struct FKLandmarksInstanceOps *ops;
};

struct FKLandmarksModule {
    const char *(*version)(void);
    void *reserved1;
    /* config: {size 12, 0, 0} */
    int (*create)(void *allocator, const int32_t *config, struct FKLandmarks **instance);
};

/* ---- Age and gender classifier ------------------------------------------------ */

/* 44 bytes: one face in the classifier's working image. */
struct FKClassifierFace {
    int32_t size; /* 44 */
    int32_t x, y, width, height;
    int32_t firstEyeX, firstEyeY;
    int32_t secondEyeX, secondEyeY;
    int32_t id;
    int32_t reserved;
};

struct FKClassifierInstance;
struct FKClassifierInstanceOps {
    void (*destroy)(struct FKClassifierInstance *instance);
    int (*configure)(struct FKClassifierInstance *instance, const int32_t *config /* {12, 100, 1} */);
    int (*classify)(struct FKClassifierInstance *instance, int32_t mode, const struct FKClassifierFace *faces,
                    int32_t count, const struct FKImage *grey);
    void *reserved3;
    /* The class of face index: 0 no class, else the codes the defaults know. */
    int (*fetch)(struct FKClassifierInstance *instance, int32_t index, int32_t *value, int32_t *second);
};
struct FKClassifierInstance {
    const struct FKClassifierInstanceOps *ops;
};

struct FKClassifier {
    const char *(*version)(void);
    int (*create)(void *allocator, struct FKClassifierInstance **instance);
};

/* ---- Entry points ------------------------------------------------------------ */

FK_API int FKDetectorCreate(void *allocator, const struct FKDetectorSettings *settings,
                            struct FKDetector **detector);
FK_API const struct FKLandmarksModule *FKLandmarksEntry(void);
FK_API const struct FKClassifier *FKClassifierEntry(void);
/* Optional: reads what every search needs (not the landmark model) and starts
   the kit's threads, so that the first search does not wait for them. */
FK_API int FKPrepare(void);

typedef int (*FKDetectorCreateFn)(void *, const struct FKDetectorSettings *, struct FKDetector **);
typedef const struct FKLandmarksModule *(*FKLandmarksEntryFn)(void);
typedef const struct FKClassifier *(*FKClassifierEntryFn)(void);
typedef int (*FKPrepareFn)(void);

#ifdef __cplusplus
static_assert(sizeof(FKDetectorSettings) == 80 && offsetof(FKDetectorSettings, angles) == 32,
              "detector settings are 80 bytes");
static_assert(sizeof(FKDetectorImage) == 96 && offsetof(FKDetectorImage, angle) == 32 &&
                  offsetof(FKDetectorImage, planes) == 48,
              "detector image is 96 bytes");
static_assert(offsetof(FKDetectedFace, roll) == 16 && offsetof(FKDetectedFace, firstEye) == 52 &&
                  offsetof(FKDetectedFace, secondEye) == 68 && offsetof(FKDetectedFace, mouth) == 84 &&
                  offsetof(FKDetectedFace, score) == 108,
              "detected face layout");
static_assert(sizeof(FKImage) == 80 && offsetof(FKImage, planes) == 16, "kit image is 80 bytes");
static_assert(sizeof(FKLandmarkFace) == 60, "landmark face record is 60 bytes");
static_assert(sizeof(FKClassifierFace) == 44, "classifier face record is 44 bytes");
#endif

#endif
