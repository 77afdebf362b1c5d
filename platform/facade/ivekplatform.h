#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <string>
#include <vector>

class QLibrary;
class FaceList;
struct PlatformImage;
struct PlatformParams;
struct VEKRAWParams;
struct VEKDetector;
struct VEK_FACE;
struct FAEFaceRect;
struct SaveImageOptions;
struct VEKCropParams;
struct VEKParams;

// Progress of an asynchronous apply: (current step, total steps, context);
// a non-zero result asks the apply to stop.
using PlatformProgress = uint8_t (*)(int current, int total, void *context);

// A rectangle of the preview, for the histogram.
struct PlatformRect {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
};

// The platform interface: one object per photo that the application works on.
// The order of the operations is part of the contract between the facade and
// the implementation. Every operation returns 0 for success and -1 for failure
// unless its comment says otherwise; none throws. Paths are the file system's bytes
// (QFile::encodeName): UTF-8 for every name that is valid UTF-8.
class IVEKPlatform
{
  public:
    virtual int32_t openImage(const char *path, const PlatformParams *params, int previewSize,
                              const float *unused, QLibrary *rawLibrary, VEKRAWParams *raw) = 0;
    virtual int32_t openHostImage(void *hostRecord, const PlatformParams *params) = 0;
    virtual int32_t getImage(PlatformImage *out, bool before, bool fullSize) = 0;
    virtual int32_t process(const PlatformParams *params, VEKDetector *detector, bool fullSize) = 0;
    virtual int32_t processAsync(const PlatformParams *params, PlatformProgress progress, void *context) = 0;
    virtual int32_t refreshAfterImage(bool fullSize) = 0;
    virtual int32_t processFile(const char *source, const char *destination, const PlatformParams *params,
                                const SaveImageOptions *options, const VEKCropParams *crop,
                                const char *software, PlatformProgress progress, void *context,
                                QLibrary *rawLibrary, VEKRAWParams *raw) = 0;
    virtual int32_t processHostImage(void *hostRecord, const PlatformParams *params) = 0;
    // The relative names of the user's LUTs ("Input/<category>/<file>.cube", and
    // "Output/..."), in the order of their identifiers; the looks folder is
    // scanned again while none is known.
    virtual std::vector<std::string> lutNames() = 0;
    // The photo's faces and the engine's face rectangles, each handed out as
    // the caller's own copy: valid whatever the platform does to its faces later.
    virtual int32_t getFaces(FaceList *faces) = 0;
    virtual int32_t getEngineFaces(std::vector<FAEFaceRect> *faces) = 0;
    virtual int32_t updateFace(const VEK_FACE &face) = 0;
    virtual int32_t addFaces(const VEK_FACE *faces, int count) = 0;
    virtual int32_t redetectFaces() = 0;
    virtual int32_t histogram(uint8_t *out1024, const PlatformRect *rect, bool before, int smoothing) = 0;
    virtual int32_t rawInfo(bool *lensFound, QByteArray *lens, QByteArray *third, int *width,
                            int *height) = 0;
    virtual int32_t loadThumbnail(const char *path, int longestSide, PlatformImage *out, int *orientation,
                                  QLibrary *rawLibrary) = 0;
    virtual int32_t maskOverlays(PlatformImage *first, PlatformImage *second, const PlatformParams *params,
                                 int firstLayer, int secondLayer, float aspect, int size, int mode) = 0;
    virtual int32_t releaseImage(PlatformImage *image) = 0;
    // The 256-entry tone curve (entry x: output for input x) into `table`: with a
    // block, its finishing tone curve (identity while the finishing group is off)
    // with `shape` as the highlights' shape parameter; without one, the single
    // curve of `kind` (1 power .. 6 whites) at `amount` with shape `shape` (0..100).
    virtual int32_t toneCurve(uint8_t *table, const VEKParams *block, int kind, int amount, int shape) = 0;
    virtual int32_t imageSignature(QByteArray *out) = 0;
    virtual int32_t unloadImage() = 0;
    virtual int32_t reloadImage(QLibrary *rawLibrary, VEKRAWParams *raw) = 0;
    // Releases everything and deletes the object.
    virtual void destroy() = 0;
    // Why the last operation that returned -1 failed, for the caller to show;
    // empty when the platform kept no reason.
    virtual QString lastError() const { return QString(); }

  protected:
    virtual ~IVEKPlatform() = default;
};

// Entry functions.
// A new object, or null when none of the four libraries of the plug-in folder
// loads. Low-resolution precalculation counts only with low-resolution-only.
IVEKPlatform *VEKPlatformCreate(const char *applicationName, const char *pluginFolder, const char *tempFolder,
                                const char *looksFolder, uint8_t lowResolutionOnly,
                                uint8_t lowResolutionPrecalc);
// A new object over copies of the source's photo, or null. A low-resolution-only
// source gives a low-resolution-only clone.
IVEKPlatform *VEKPlatformClone(IVEKPlatform *source, int previewSize, uint8_t lowResolutionOnly,
                               uint8_t lowResolutionPrecalc);
// The RAW engine library, loaded and initialised once per process; null when it fails.
QLibrary *VEKPlatformLoadRawLibrary(const char *libraryPath, const wchar_t *supportFolder,
                                    const wchar_t *engineFolder, void *progressContext);
void VEKPlatformUnloadRawLibrary(QLibrary *library);
// True when the RAW file opened and both lens texts were appended.
bool VEKPlatformReadRawLensInfo(const char *path, QByteArray *lens, QByteArray *third, QLibrary *rawLibrary);
// For the application's exit: asks the analyses and renders that run on the
// threads of any platform alive to give up, and waits at most `milliseconds`
// until none runs. False when one still runs then.
bool VEKPlatformEndJobs(int milliseconds);
// Analyses and renders' threads of all platforms running now.
int VEKPlatformRunningJobThreads();
