#ifndef LUMETTA_FACEDETECTAPI_H
#define LUMETTA_FACEDETECTAPI_H

/* The face-detection library (base name Face): one factory, FdDetectorCreate,
 * whose detector is the face kit's (base/facekitapi.h): the same settings
 * record, image descriptor, table of operations and 128-byte detections. */

#include "base/facekitapi.h"

/* As FKDetectorCreate; -1 when the face kit is not beside this library. */
FK_API int FdDetectorCreate(void *allocator, const struct FKDetectorSettings *settings,
                            struct FKDetector **detector);

typedef int (*FdDetectorCreateFn)(void *, const struct FKDetectorSettings *, struct FKDetector **);

#ifdef __cplusplus
static_assert(sizeof(FKDetectedFace) == 128, "a detection is 128 bytes");
#endif

#endif
