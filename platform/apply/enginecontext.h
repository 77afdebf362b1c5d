#pragma once

#include "platform/facade/platformimage.h"
#include "platform/faces/faceenginestate.h"
#include "plugins/engine/vekengineapi.h"
#include "plugins/noise/noiseapi.h"
#include "plugins/redeye/redeyeapi.h"

#include <QByteArray>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

class VEKPlatformWin;
struct VEK_FACE;

// The analysis of one photo: the engine's profile and face rectangles, the
// noise profiles of the two noise modes, the red-eye regions in full-image
// and preview coordinates, the face engine with the faces to retouch, and the
// photo's signature. Made by the analysis
// run, read by the apply and the face operations, released with the photo.
class EngineContext
{
  public:
    // Which steps of the analysis run (each already combined with the test
    // that its library is loaded, except face retouching, which needs none).
    struct Steps {
        bool engine = false;
        bool noise = false;
        bool redEye = false;
        bool face = false;
    };

    // The libraries are those of platform, which outlives the context. The
    // face engine comes from the platform's creator (SFB_Create without a platform).
    explicit EngineContext(const VEKPlatformWin *platform);
    ~EngineContext();
    EngineContext(const EngineContext &) = delete;
    EngineContext &operator=(const EngineContext &) = delete;

    // Analyses full. False when the engine's profile reports failure; every
    // result is reset first. Of preview only the size is read: red-eye
    // regions are also given in its measure, for the preview's correction. The face step
    // works with the given faces (when the image is the one they belong to)
    // or detects them.
    bool runAnalysis(const PlatformImage &full, const PlatformImage &preview, int isoSpeed,
                     const QByteArray &cameraName, bool noFlash, void *hostRecord, const Steps &steps,
                     bool bgr, const VEK_FACE *faces, int faceCount, const QByteArray &previousSignature);

    // Takes the findings of `done`, a complete analysis of these very pixels
    // (the open photo's, saved as it is on disk) with the same steps, instead
    // of finding them again: the engine's profile (shared, it is only read) and
    // faces, the noise and red-eye findings, the signature. The face step is
    // left to runFaceStep, since its faces are the caller's. False, with
    // nothing taken, when `done` did not run to the end, was of another size,
    // ran other steps or a list cannot be copied.
    bool adoptFindings(const EngineContext &done, const PlatformImage &full, const Steps &steps);
    // The last step of runAnalysis alone (after adoptFindings): the face
    // engine with the given faces, or those it detects (none, without a
    // search, where `done` searched these pixels and found none).
    void runFaceStep(const PlatformImage &full, bool bgr, const VEK_FACE *faces, int faceCount);
    // Engine analyses run by any context of this process (a test seam: shows
    // whether a save analysed the photo again).
    static int enginePasses() { return s_enginePasses.load(); }

    // Forgets every result, as a new context would have none.
    void clear();
    // A set flag ends a running analysis at its next step, as failed: the photo
    // it works on is being replaced. Null (the default) lets every analysis finish.
    void setStopFlag(const std::atomic<bool> *stop) { m_stop = stop; }
    // Replaces the face engine's creator for the next analysis.
    void setFaceEngineCreator(FaceEngineCreator create);

    // The signature of image into the context; whether another belongs to it.
    void computeSignature(const PlatformImage &image);
    bool signaturesMatch(const QByteArray &other) const;

    // Read accessors.
    bool faceRetouchingEnabled() const { return m_faceRetouchingEnabled; }
    void *hostRecord() const { return m_hostRecord; }
    const VEKProfile *profile() const { return m_profile.get(); }
    int analysisWidth() const { return m_analysisWidth; }
    int analysedWidth() const { return m_analysedWidth; }
    int analysedHeight() const { return m_analysedHeight; }
    const NoiseProfile &noiseProfile(bool modeFive) const
    {
        return modeFive ? m_noiseProfile5 : m_noiseProfile0;
    }
    bool noiseResult(int mode) const { return mode == NOISE_MODE_COARSE ? m_noiseResult5 : m_noiseResult0; }
    bool noiseDetectedForMode(int noisePreset) const;
    bool abnormalTint(int tintMode) const;
    const ReListHead *redEyeRegions(int imageWidth) const;
    bool redEyeListsValid() const { return m_redEyeListsValid; }
    bool redEyeDetected() const { return m_redEyeDetected; }
    int redEyePreviewWidth() const { return m_redEyePreviewWidth; }
    QByteArray signature() const { return m_signature; }
    const std::vector<FAEFaceRect> &engineFaces() const { return m_engineFaces; }
    int engineFaceCount() const { return int(m_engineFaces.size()); }
    int isoSpeed() const { return m_isoSpeed; }
    QByteArray cameraName() const { return m_cameraName; }
    bool noFlash() const { return m_noFlash; }
    // The face engine, its faces and recommendations, locked by the face glue.
    FaceEngineState &faceState() { return m_face; }
    // The context mutex, held around every use of the face engine.
    std::mutex &mutex() { return m_face.mutex; }

  private:
    // What every analysis first records: its steps, the photo's data and size.
    void begin(const PlatformImage &full, const Steps &steps, int isoSpeed, const QByteArray &cameraName,
               bool noFlash, void *hostRecord);
    void reset();
    void releaseProfile();
    void emptyRedEyeLists();
    void runEngine(const PlatformImage &full, bool bgr);
    // One measurement (NOISE_MODE_FINE or NOISE_MODE_COARSE); the two may run at once.
    void runNoise(const PlatformImage &full, bool bgr, int32_t mode);
    // Red-eye's search of the photo's eyes, or without faces of the whole
    // photo, unless that was searched already with the result given.
    void runRedEye(const PlatformImage &full, const PlatformImage &preview, bool bgr,
                   const int32_t *wholeSearched);
    // Red-eye's search of the whole photo into fresh lists; false when the
    // library is missing a function.
    bool searchWholePhoto(const PlatformImage &full, const PlatformImage &preview, bool bgr, int32_t *result);
    void startRedEyeLists(int previewWidth);
    // The red-eye library needs this photo's red and blue exchanged in place.
    static bool readsTurnedForRedEye(const PlatformImage &full, bool bgr);
    void resetFaces(bool enabled);

    const VEKPlatformWin *m_platform;
    std::vector<FAEFaceRect> m_engineFaces;
    int m_isoSpeed = -1;
    QByteArray m_cameraName;
    FaceEngineState m_face;
    // The pixels were searched for faces and showed none: those of the last
    // face step, or of the analysis adopted (adoptFindings).
    bool m_searchedFaceless = false;
    int m_analysedWidth = 0;
    int m_analysedHeight = 0;
    bool m_noFlash = false;
    void *m_hostRecord = nullptr;
    // Shared with a context that adopted this one's findings; released by the
    // engine library when the last holder goes.
    std::shared_ptr<VEKProfile> m_profile;
    Steps m_steps;
    bool m_complete = false; // the last analysis ran to the end
    int m_analysisWidth = 0;
    bool m_noiseResult0 = false;
    bool m_noiseResult5 = false;
    NoiseProfile m_noiseProfile0 = {};
    NoiseProfile m_noiseProfile5 = {};
    ReListHead m_redEyeRegionsFull = {&m_redEyeRegionsFull, &m_redEyeRegionsFull};
    ReListHead m_redEyeRegionsPreview = {&m_redEyeRegionsPreview, &m_redEyeRegionsPreview};
    bool m_redEyeListsValid = false;
    bool m_redEyeDetected = false;
    int m_redEyePreviewWidth = 0;
    bool m_redEyeEnabled = false;
    bool m_noiseEnabled = false;
    bool m_faceRetouchingEnabled = false;
    QByteArray m_signature = QByteArray("00000000000000000000000000000000");
    const std::atomic<bool> *m_stop = nullptr;
    static inline std::atomic<int> s_enginePasses{0};
};
