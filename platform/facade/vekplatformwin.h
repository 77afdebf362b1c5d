#pragma once

#include "platform/apply/applyrunner.h"
#include "platform/apply/enginelibraries.h"
#include "platform/apply/paramset.h"
#include "platform/facade/handedoutimages.h"
#include "platform/facade/ivekplatform.h"
#include "platform/facade/platformbuffer.h"
#include "platform/faces/faceenginestate.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class VEKRawEngine;
class ImageBuffer;
class EngineContext;
class LibrarySteps;
class LutLibrary;
class PlatformWorkers;

// The platform object: the pixel buffers of one photo, the libraries of the
// plug-in folder and what the photo's metadata tells the engine. Made by
// VEKPlatformCreate or VEKPlatformClone, released by destroy().
class VEKPlatformWin : public IVEKPlatform
{
  public:
    enum Buffer {
        FullSource,
        PreviewSource,
        FullBefore,
        PreviewBefore,
        FullAfter,
        PreviewAfter,
        BufferCount
    };
    enum Feature { EngineStep, NoiseStep, FaceRetouchStep, RedEyeStep, FaceDetectionStep, FeatureCount };

    VEKPlatformWin();

    // Creation and cloning (false: the object is to be destroyed).
    bool initPlatform(const char *applicationName, const char *pluginFolder, const char *tempFolder,
                      const char *looksFolder, bool lowResolutionOnly, bool lowResolutionPrecalc);
    bool initClone(VEKPlatformWin &source, bool lowResolutionOnly, bool lowResolutionPrecalc);

    // What a load needs to say besides -1: the reason of the last failure.
    QString lastError() const override;

    // Accessors.
    QString applicationName() const { return m_applicationName; }
    QString pluginFolder() const { return m_pluginFolder; }
    QString tempFolder() const { return m_tempFolder; }
    QString looksFolder() const { return m_looksFolder; }
    QString imagePath() const;
    const EngineLibraries &libraries() const { return m_libraries; }
    bool lowResolutionOnly() const { return m_lowResOnly; }
    bool lowResolutionPrecalc() const { return m_lowResPrecalc; }
    int fullWidth() const { return m_fullWidth; }
    int fullHeight() const { return m_fullHeight; }
    int previewSize() const { return m_previewSize; }
    int isoSpeed() const { return m_isoSpeed; }
    bool noFlash() const { return m_noFlash; }
    QByteArray cameraName() const { return m_cameraName; }
    bool featureOn(Feature f) const { return m_features[f] != 0; }
    // The buffer record (valid for the object's life); its pixels change with the photo.
    const PlatformBuffer &buffer(Buffer b) const { return m_buffers[b]; }
    bool hasRawFile() const { return m_rawFile != nullptr; }
    // Whether the analysis of the open photo ran to the end (waits for it).
    bool analysisSucceeded();
    // The maker of each analysis's face engine: SFB_Create unless a test gives
    // a stand-in, which it must do before the first photo is opened.
    FaceEngineCreator faceEngineCreator() const { return m_faceCreator; }
    void setFaceEngineCreator(FaceEngineCreator create);
    // The parameter set the analysis works with (null before the first photo).
    const ParamSet *analysisParams() const { return m_analysisSet.get(); }

    // The interface.
    int32_t openImage(const char *path, const PlatformParams *params, int previewSize, const float *unused,
                      QLibrary *rawLibrary, VEKRAWParams *raw) override;
    int32_t openHostImage(void *hostRecord, const PlatformParams *params) override;
    int32_t getImage(PlatformImage *out, bool before, bool fullSize) override;
    int32_t process(const PlatformParams *params, VEKDetector *detector, bool fullSize) override;
    int32_t processAsync(const PlatformParams *params, PlatformProgress progress, void *context) override;
    int32_t refreshAfterImage(bool fullSize) override;
    int32_t processFile(const char *source, const char *destination, const PlatformParams *params,
                        const SaveImageOptions *options, const VEKCropParams *crop, const char *software,
                        PlatformProgress progress, void *context, QLibrary *rawLibrary,
                        VEKRAWParams *raw) override;
    int32_t processHostImage(void *hostRecord, const PlatformParams *params) override;
    std::vector<std::string> lutNames() override;
    int32_t getFaces(FaceList *faces) override;
    int32_t getEngineFaces(std::vector<FAEFaceRect> *faces) override;
    int32_t updateFace(const VEK_FACE &face) override;
    int32_t addFaces(const VEK_FACE *faces, int count) override;
    int32_t redetectFaces() override;
    int32_t histogram(uint8_t *out1024, const PlatformRect *rect, bool before, int smoothing) override;
    int32_t rawInfo(bool *lensFound, QByteArray *lens, QByteArray *third, int *width, int *height) override;
    int32_t loadThumbnail(const char *path, int longestSide, PlatformImage *out, int *orientation,
                          QLibrary *rawLibrary) override;
    int32_t maskOverlays(PlatformImage *first, PlatformImage *second, const PlatformParams *params,
                         int firstLayer, int secondLayer, float aspect, int size, int mode) override;
    int32_t releaseImage(PlatformImage *image) override;
    int32_t toneCurve(uint8_t *table, const VEKParams *block, int kind, int amount, int shape) override;
    int32_t imageSignature(QByteArray *out) override;
    int32_t unloadImage() override;
    int32_t reloadImage(QLibrary *rawLibrary, VEKRAWParams *raw) override;
    void destroy() override;

  protected:
    ~VEKPlatformWin() override;

  private:
    bool loadEngineLibraries(const QString &applicationName, const QString &pluginFolder,
                             const QString &tempFolder, const QString &looksFolder, bool lowResolutionOnly,
                             bool lowResolutionPrecalc);
    // Platform load of `path` into this object's buffers and fields.
    bool loadImageFile(const QString &path, int previewSize, QLibrary *rawLibrary, VEKRAWParams *raw);
    // The before and after display copies of the preview. The full-size
    // before copy is made when it is first asked for (fullBeforeCopy, under
    // m_imageMutex): opening a photo to correct and save it never shows it,
    // and it is the largest block. The full-size after image is the before
    // one until an apply stores its own (the two are equal until then).
    bool makeDisplayCopies(QString *error);
    bool fullBeforeCopy();
    void releasePhoto();
    void releaseFullBuffers();
    void releaseAll();
    void setError(const QString &message);
    // Analysis and apply (vekplatformapply.cpp).
    void createApplyParts();
    void destroyApplyParts();
    void stopWorkers();
    void startPhotoAnalysis();
    void runPhotoAnalysis();
    // The one apply of a set at one size, synchronous or on the apply worker.
    ApplyRunner::Result runApply(const ParamSet &set, bool fullSize, ApplyPipeline::Control &control,
                                 ApplyRunner::Detection *found, bool *analysed);
    void runAsyncApply(const ParamSet &set, const std::function<bool(int, int)> &progress,
                       const std::atomic<bool> &busy);
    bool storeAfterImage(Buffer display, const PixelBlock &after, const ImageBuffer &layout, QString *error);
    int32_t applyAtSize(const ParamSet &set, VEKDetector *detector, bool fullSize);
    // Analyses and corrects the pixels of a save in place; with `adopted`, the
    // findings of the open photo's analysis taken for these very pixels, only
    // the face step runs again.
    bool applyToSavedPixels(const ParamSet &set, ImageBuffer &pixels, EngineContext *adopted, QString *error);
    bool applySavedLayers(const ParamSet &set, ImageBuffer &pixels, EngineContext &analysis, bool analysed,
                          QString *error);
    // Face operations (vekplatformfaces.cpp): the source the faces were found
    // on (the preview when no full-size pixels are kept), and the analysis
    // context once an analysis of the open photo has run (null otherwise).
    PlatformImage faceSource() const;
    EngineContext *analysedContext();
    // Stops the workers, changes the face list under the face state's lock and
    // analyses the faces again; -1 when there is no analysed photo or a step fails.
    int32_t editFaces(const std::function<bool(FaceEngineState &)> &edit);

    EngineLibraries m_libraries;
    QString m_applicationName;
    QString m_tempFolder;
    QString m_pluginFolder;
    QString m_looksFolder;
    QString m_imagePath;

    std::atomic<uint8_t> m_busy{0};
    uint8_t m_features[FeatureCount] = {1, 1, 1, 1, 1};

    // Photo metadata the engine receives.
    int m_isoSpeed = -1;
    bool m_noFlash = false;
    // The open RAW photo was developed with a white balance the user picked:
    // the correction leaves its colour to it (no tint removal).
    bool m_whiteBalanceChosen = false;
    void keepChosenWhiteBalance(ParamSet &set, bool chosen) const;
    QByteArray m_cameraName;
    uint8_t m_loaderSwitch = 1;

    // The parameter set the analysis works with. What was last applied and
    // what waits to be applied belong to the runner and the workers.
    std::unique_ptr<ParamSet> m_analysisSet;
    void createParamSets();

    PlatformBuffer m_buffers[BufferCount];
    std::unique_ptr<VEKRawEngine> m_rawFile;

    // The open photo's file as it was read, so a save of the same unchanged
    // file corrects a copy of the open's pixels instead of loading it again.
    struct OpenedFile {
        QString canonicalPath;
        qint64 size = -1;
        qint64 modified = 0;
        bool reusable = false; // loaded as a save loads it: 8 bits, colour-managed, not RAW
    };
    OpenedFile m_opened;
    // Under m_imageMutex: true when `path` is the open photo's file, unchanged.
    bool isOpenedFileUnchanged(const QString &path) const;

    bool m_released = false;
    bool m_lowResOnly = false;
    bool m_lowResPrecalc = false;
    int m_fullWidth = 0;
    int m_fullHeight = 0;
    int m_previewSize = 1200;

    // Thumbnails and overlays handed out and not yet released.
    HandedOutImages m_handedOut;

    // Working-space profiles of the plug-in folder (empty: generated ones).
    QByteArray m_proPhotoProfile;
    QByteArray m_adobeProfile;

    // Analysis of the open photo and the apply; the workers go last so they
    // are stopped before anything they use is destroyed.
    std::unique_ptr<EngineContext> m_analysis;
    std::atomic<bool> m_analysisOk{false};
    std::atomic<bool> m_analysisRan{false};    // the context describes the open photo
    std::atomic<bool> m_replacingPhoto{false}; // ends a running analysis early
    FaceEngineCreator m_faceCreator = &SFB_Create;
    std::unique_ptr<LibrarySteps> m_steps;
    std::unique_ptr<LutLibrary> m_luts;
    std::unique_ptr<ApplyRunner> m_runner; // every apply of the open photo, synchronous or not
    std::unique_ptr<PlatformWorkers> m_workers;

    mutable std::mutex m_imageMutex;
    mutable std::mutex m_errorMutex;
    QString m_lastError;
};
