// The analysis of an open photo and the apply of a correction to it, at
// preview size, at full size, in the background and into a saved file.

#include "platform/facade/vekplatformwin.h"

#include "model/document/vekdetector.h"
#include "model/document/vekface.h"
#include "model/params/platformparams.h"
#include "model/params/vekrawparams.h"
#include "platform/apply/applypipeline.h"
#include "platform/apply/applyrunner.h"
#include "platform/apply/enginecontext.h"
#include "platform/apply/layerapplyset.h"
#include "platform/apply/librarysteps.h"
#include "platform/apply/paramset.h"
#include "platform/apply/platformworkers.h"
#include "platform/facade/displaycopy.h"
#include "platform/facade/platformimageview.h"
#include "platform/facade/platformtext.h"
#include "platform/imaging/imagebuffer.h"
#include "platform/imaging/profilefiles.h"
#include "platform/imaging/resampler.h"
#include "platform/looks/lutlibrary.h"
#include "platform/photoio/photosaver.h"

#include <QDebug>
#include <QDir>
#include <QFile>

#include <algorithm>
#include <cstring>

namespace
{

// The faces a parameter set carries, as face records.
std::vector<VEK_FACE> knownFaces(const ParamSet *set)
{
    std::vector<VEK_FACE> faces;
    for (size_t i = 0; set && i < set->faces().size(); ++i) {
        VEK_FACE f;
        std::memcpy(&f, set->faces()[i].data(), sizeof f);
        f.landmarks = nullptr; // never a pointer from another owner
        f.landmarkCount = 0;
        f.analysis = nullptr;
        faces.push_back(f);
    }
    return faces;
}

// The steps of an analysis: those switched on whose library is loaded (face
// retouching needs none).
EngineContext::Steps analysisSteps(const VEKPlatformWin &platform)
{
    const EngineLibraries &libraries = platform.libraries();
    EngineContext::Steps steps;
    steps.engine =
        platform.featureOn(VEKPlatformWin::EngineStep) && libraries.isLoaded(EngineLibraries::Engine);
    steps.noise = platform.featureOn(VEKPlatformWin::NoiseStep) && libraries.isLoaded(EngineLibraries::Noise);
    steps.redEye =
        platform.featureOn(VEKPlatformWin::RedEyeStep) && libraries.isLoaded(EngineLibraries::RedEye);
    steps.face = platform.featureOn(VEKPlatformWin::FaceRetouchStep);
    return steps;
}

} // namespace

void VEKPlatformWin::createApplyParts()
{
    destroyApplyParts();
    ProfileFiles::install(m_pluginFolder);
    m_proPhotoProfile = ProfileFiles::readWholeFile(ProfileFiles::path(m_pluginFolder, 1));
    m_adobeProfile = ProfileFiles::readWholeFile(ProfileFiles::path(m_pluginFolder, 2));

    m_luts =
        std::make_unique<LutLibrary>(QDir(m_pluginFolder).filePath(QStringLiteral("lut")), m_looksFolder);
    m_luts->scanLuts(false);
    m_luts->scanLuts(true);
    m_analysis = std::make_unique<EngineContext>(this);
    m_analysis->setStopFlag(&m_replacingPhoto);
    m_analysisOk = false;
    m_steps = std::make_unique<LibrarySteps>(m_libraries, *m_analysis);
    m_runner = std::make_unique<ApplyRunner>(*m_luts, *m_steps);
    m_workers = std::make_unique<PlatformWorkers>(
        [this](const ParamSet &set, const ApplyPipeline::Progress &progress, const std::atomic<bool> &busy) {
            runAsyncApply(set, progress, busy);
        },
        &m_replacingPhoto);
}

void VEKPlatformWin::destroyApplyParts()
{
    // The workers first: they use everything else.
    m_workers.reset();
    m_runner.reset();
    m_steps.reset();
    m_analysis.reset(); // gives its profile back to the engine library, still loaded
    m_luts.reset();
}

void VEKPlatformWin::stopWorkers()
{
    if (m_workers)
        m_workers->waitForWorkers();
    if (m_runner)
        m_runner->reset();
}

bool VEKPlatformWin::analysisSucceeded()
{
    if (m_workers)
        m_workers->waitForAnalysis();
    return m_analysisOk.load();
}

void VEKPlatformWin::startPhotoAnalysis()
{
    m_analysisOk = false;
    m_analysisRan = false;
    if (m_steps)
        m_steps->setAnalysed(false);
    if (!m_workers) {
        if (m_lowResOnly)
            releaseFullBuffers();
        return;
    }
    // Called with the image mutex held; the analysis itself takes no lock: the
    // photo does not change until the workers were stopped (stopWorkers).
    m_workers->startAnalysis([this] { runPhotoAnalysis(); });
}

void VEKPlatformWin::runPhotoAnalysis()
{
    const ImageBuffer &full =
        m_buffers[FullSource].hasPixels() ? m_buffers[FullSource].pixels : m_buffers[PreviewSource].pixels;
    const PlatformImage fullView = PlatformImageView::of(full);
    const PlatformImage previewView = PlatformImageView::of(m_buffers[PreviewSource].pixels);
    const EngineContext::Steps steps = analysisSteps(*this);
    const std::vector<VEK_FACE> faces = knownFaces(m_analysisSet.get());
    const bool ok = !fullView.channels[0]
                        ? false
                        : m_analysis->runAnalysis(fullView, previewView, m_isoSpeed, m_cameraName, m_noFlash,
                                                  nullptr, steps, fullView.bgr != 0, faces.data(),
                                                  int(faces.size()), QByteArray());
    if (!ok && !m_replacingPhoto)
        qWarning().noquote() << "VEKPlatformWin : the analysis of" << m_imagePath << "failed";
    m_steps->setAnalysed(ok);
    m_analysisOk = ok;
    m_analysisRan = fullView.channels[0] != nullptr;
    // A low-resolution-only object keeps no full-size pixels once the photo has
    // been analysed; the analysis is their only reader.
    if (m_lowResOnly)
        releaseFullBuffers();
}

bool VEKPlatformWin::storeAfterImage(Buffer display, const PixelBlock &after, const ImageBuffer &layout,
                                     QString *error)
{
    const size_t rowBytes = layout.width() * layout.bytesPerPixel();
    if (layout.isNull() || after.size() < layout.stride() * (layout.height() - 1) + rowBytes) {
        if (error)
            *error = QStringLiteral("The corrected image is incomplete.");
        return false;
    }
    if (layout.bitsPerChannel() != 8 || layout.channels() != 3) {
        if (error)
            *error = QStringLiteral("The display copy needs an 8-bit RGB image.");
        return false;
    }
    // Widened straight from the corrected rows, which have the source's layout.
    return copyToDisplayBuffer(after.get(), layout.stride(), layout.width(), layout.height(),
                               m_buffers[display].pixels, error);
}

ApplyRunner::Result VEKPlatformWin::runApply(const ParamSet &set, bool fullSize,
                                             ApplyPipeline::Control &control, ApplyRunner::Detection *found,
                                             bool *analysed)
{
    *analysed = analysisSucceeded(); // the apply reads the analysis: wait for it
    std::unique_lock<std::mutex> lock(m_imageMutex);
    if (!m_runner)
        return ApplyRunner::Result::Failed;
    const bool full = fullSize && !m_lowResOnly && m_buffers[FullSource].hasPixels();
    ImageBuffer &source = m_buffers[full ? FullSource : PreviewSource].pixels;
    if (source.isNull()) {
        setError(QStringLiteral("No photo is open."));
        return ApplyRunner::Result::Failed;
    }
    // The apply worker lets go of the photo while it works (every change of the
    // source buffers stops the workers first), so views and histograms stay
    // quick; in low-resolution-only mode, and on the caller's thread, the photo
    // stays locked until the result is in.
    if (control.asynchronous && !m_lowResOnly)
        lock.unlock();
    const Buffer display = full ? FullAfter : PreviewAfter;
    const ApplyRunner::Publish publish = [&](PixelBlock &after, QString *error) {
        std::unique_lock<std::mutex> relock(m_imageMutex, std::defer_lock);
        if (!lock.owns_lock())
            relock.lock();
        return storeAfterImage(display, after, source, error);
    };
    PixelBlock after;
    return m_runner->run(set, PlatformImageView::pixelsOf(source), after, full, control, found, publish);
}

int32_t VEKPlatformWin::applyAtSize(const ParamSet &set, VEKDetector *detector, bool fullSize)
{
    ApplyPipeline::Control control;
    ApplyRunner::Detection found;
    bool analysed = false;
    const ApplyRunner::Result result = runApply(set, fullSize, control, &found, &analysed);
    if (detector) {
        detector->reset();
        // Only a photo the analysis understood counts as corrected.
        detector->processed =
            analysed && (result == ApplyRunner::Result::Applied || result == ApplyRunner::Result::Unchanged);
        detector->noiseDetected = analysed && m_analysis->noiseDetectedForMode(set.block(0).nrPreset);
        detector->abnormalTintDetected = analysed && m_analysis->abnormalTint(set.block(0).eTintMode);
        detector->autoStrengthAvailable = detector->processed && found.automaticStrengthValid;
        detector->autoStrength = found.automaticStrength;
    }
    if (result == ApplyRunner::Result::Failed) {
        if (m_runner && !m_runner->failures().isEmpty())
            setError(QStringLiteral("The correction failed: %1")
                         .arg(m_runner->failures().join(QStringLiteral("; "))));
        return -1;
    }
    return result == ApplyRunner::Result::Cancelled ? -1 : 0;
}

void VEKPlatformWin::keepChosenWhiteBalance(ParamSet &set, bool chosen) const
{
    if (!chosen)
        return;
    for (int layer = 0; layer < set.layerCount(); ++layer)
        set.block(layer).bAbnormalTintRemoval = 0;
}

int32_t VEKPlatformWin::process(const PlatformParams *params, VEKDetector *detector, bool fullSize)
{
    if (detector)
        detector->reset();
    if (!params)
        return -1;
    ParamSet set(4);
    set.fill(*params);
    keepChosenWhiteBalance(set, m_whiteBalanceChosen);
    return applyAtSize(set, detector, fullSize);
}

int32_t VEKPlatformWin::refreshAfterImage(bool)
{
    // Every apply, synchronous or not, leaves its result in the after image
    // itself; only an image-editing host would need it copied again.
    return 0;
}

int32_t VEKPlatformWin::processAsync(const PlatformParams *params, PlatformProgress progress, void *context)
{
    if (!m_workers)
        return -1;
    if (!params) {
        m_workers->processAsync(nullptr, {});
        return 0;
    }
    ParamSet set(4);
    set.fill(*params);
    keepChosenWhiteBalance(set, m_whiteBalanceChosen);
    ApplyPipeline::Progress report;
    if (progress)
        report = [progress, context](int current, int total) {
            return progress(current, total, context) != 0;
        };
    m_workers->processAsync(&set, report);
    return 0;
}

void VEKPlatformWin::runAsyncApply(const ParamSet &set, const std::function<bool(int, int)> &progress,
                                   const std::atomic<bool> &busy)
{
    ApplyPipeline::Control control;
    control.asynchronous = true;
    control.progress = progress;
    control.busy = &busy;
    bool analysed = false;
    // At full size: the preview after image is the synchronous applies' (and in
    // low-resolution-only mode the full size is the preview).
    const ApplyRunner::Result result = runApply(set, true, control, nullptr, &analysed);
    if (result == ApplyRunner::Result::Failed) {
        const QStringList failures = m_runner ? m_runner->failures() : QStringList();
        setError(QStringLiteral("The correction failed: %1")
                     .arg(failures.isEmpty() ? QStringLiteral("no photo to correct")
                                             : failures.join(QStringLiteral("; "))));
    }
    // Every request ends with exactly one last report, also one that rendered
    // nothing (failed or given up): current above total, so the after image is
    // not taken as new, and whoever waits for the render goes on.
    if ((result == ApplyRunner::Result::Failed || result == ApplyRunner::Result::Cancelled) && progress)
        progress(control.total + 1, control.total);
}

bool VEKPlatformWin::applyToSavedPixels(const ParamSet &set, ImageBuffer &pixels, EngineContext *adopted,
                                        QString *error)
{
    const std::vector<VEK_FACE> faces = knownFaces(&set);
    const PlatformImage view = PlatformImageView::of(pixels);
    if (adopted) {
        // The open photo's own pixels: only the face step runs again, with
        // the faces of this save.
        adopted->runFaceStep(view, view.bgr != 0, faces.data(), int(faces.size()));
        return applySavedLayers(set, pixels, *adopted, true, error);
    }
    // The saved photo is analysed on its own: it may be another file, or the
    // open one at another size or depth. Red-eye regions are also given in the
    // measure of its preview, of which only the size is needed.
    size_t previewWidth = 0, previewHeight = 0;
    Resampler::fitPreview(pixels.width(), pixels.height(), 1200, &previewWidth, &previewHeight);
    PlatformImage previewView = PlatformImageView::of(pixels);
    previewView.width = int(previewWidth);
    previewView.height = int(previewHeight);
    previewView.channels[0] = nullptr;
    EngineContext analysis(this);
    const bool analysed = analysis.runAnalysis(view, previewView, m_isoSpeed, m_cameraName, m_noFlash,
                                               nullptr, analysisSteps(*this), view.bgr != 0, faces.data(),
                                               int(faces.size()), QByteArray());
    return applySavedLayers(set, pixels, analysis, analysed, error);
}

bool VEKPlatformWin::applySavedLayers(const ParamSet &set, ImageBuffer &pixels, EngineContext &analysis,
                                      bool analysed, QString *error)
{
    LibrarySteps librarySteps(m_libraries, analysis);
    librarySteps.setAnalysed(analysed);
    ApplyPipeline pipeline(*m_luts, librarySteps);
    const LayerApplySet layers = LayerApplyConversion::fromParamSet(set);
    // The untouched photo is kept only when a layer that runs fades back to it.
    bool fades = false;
    for (int i = 0; i < 4; ++i)
        fades = fades || ((i == 0 || layers.masks[i].type != MASK_NONE) && layers.layers[i].opacity < 100);
    ImageBuffer source;
    if (fades) {
        source = pixels.clone(error);
        if (source.isNull())
            return false;
    }
    ApplyPipeline::Control control;
    pipeline.applyLayers(PlatformImageView::pixelsOf(pixels), layers,
                         PlatformImageView::pixelsOf(fades ? source : pixels), control);
    const QStringList failures = pipeline.takeFailures();
    if (!failures.isEmpty()) {
        if (error)
            *error = QStringLiteral("The correction failed: %1").arg(failures.join(QStringLiteral("; ")));
        return false;
    }
    return true;
}

int32_t VEKPlatformWin::processFile(const char *source, const char *destination, const PlatformParams *params,
                                    const SaveImageOptions *options, const VEKCropParams *crop,
                                    const char *software, PlatformProgress progress, void *context,
                                    QLibrary *rawLibrary, VEKRAWParams *raw)
{
    if (!source || !destination || !params || !m_luts) {
        setError(QStringLiteral("Nothing to save."));
        return -1;
    }
    ParamSet set(4);
    set.fill(*params);
    keepChosenWhiteBalance(set, rawLibrary && raw &&
                                    PlatformText::isRawCandidate(QString::fromUtf8(source)) &&
                                    whiteBalanceChosen(*raw));
    PhotoSaver::Job job;
    job.source = QFile::decodeName(source);
    job.destination = QFile::decodeName(destination);
    if (options)
        job.options = *options;
    if (crop)
        job.crop = *crop;
    job.software = software ? QByteArray(software) : QByteArray();
    job.rawLibrary = rawLibrary;
    job.raw = raw;
    job.proPhotoProfile = m_proPhotoProfile;
    job.adobeProfile = m_adobeProfile;
    std::unique_ptr<EngineContext> adopted;
    {
        // The open photo saved as it is on disk: its decoded, converted pixels
        // are corrected in a copy instead of reading the file again, with the
        // findings of its analysis (waited for: it takes no lock of ours).
        std::lock_guard<std::mutex> guard(m_imageMutex);
        if (isOpenedFileUnchanged(job.source)) {
            QString copyError;
            auto full = std::make_shared<ImageBuffer>(m_buffers[FullSource].pixels.clone(&copyError));
            if (!full->isNull()) {
                adopted = std::make_unique<EngineContext>(this);
                if (!m_analysis || !analysisSucceeded() || !m_analysisRan ||
                    !adopted->adoptFindings(*m_analysis, PlatformImageView::of(*full), analysisSteps(*this)))
                    adopted.reset();
                job.opened = std::move(full);
            }
        }
    }
    if (progress)
        progress(0, 2, context);
    QString error;
    const bool saved =
        PhotoSaver::save(job, PhotoSaver::Apply([&](ImageBuffer &pixels, QString *why) {
                             // The adopted findings are those of the open's pixels, of this size and depth.
                             const bool same = adopted &&
                                               pixels.width() == size_t(adopted->analysedWidth()) &&
                                               pixels.height() == size_t(adopted->analysedHeight()) &&
                                               pixels.bitsPerChannel() == 8;
                             return applyToSavedPixels(set, pixels, same ? adopted.get() : nullptr, why);
                         }),
                         &error);
    if (!saved) {
        setError(QStringLiteral("%1: %2").arg(job.destination, error));
        return -1;
    }
    if (progress)
        progress(2, 2, context);
    return 0;
}
