// The face-detection library hands out the face kit's detector, loaded from
// the folder this library was loaded from, so one detector and one model
// serve the face engine, the correction engine and this library alike.

#include "base/exportguard.h"
#include "base/facekitloader.h"
#include "plugins/facedetect/facedetectapi.h"

FK_API int FdDetectorCreate(void *allocator, const FKDetectorSettings *settings, FKDetector **detector)
{
    return lumetta::px::guardExport(int(FK_ERROR), [&]() -> int {
        if (!detector)
            return FK_INVALID_ARGUMENT;
        *detector = nullptr;
        static const int anchor = 0;
        const FKDetectorCreateFn create = lumetta::facekit::detectorBeside(&anchor);
        return create ? create(allocator, settings, detector) : FK_ERROR;
    });
}

// Each export has the type the application calls it through.
LUMETTA_EXPORT_CALLED_AS_DECLARED(FdDetectorCreate);
