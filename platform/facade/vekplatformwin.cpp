/*
 * Creates, clones and tears down the platform object, and wraps it in the entry functions through
 * which a host gets one. Creation loads the plug-in libraries and then the apply parts; pixels
 * come later from openImage, or at once from the source of a clone. Code that drops pixels stops
 * the workers first and takes m_imageMutex afterwards. Display copies of the preview are made with
 * the photo, while the full-size before copy waits until getImage asks for it. Every failure
 * inside a creation function ends in destroy(), so a host receives a complete object or null.
 */
#include "platform/facade/vekplatformwin.h"

#include "base/widepath.h"
#include "faceengine/kit/fkkit.h"
#include "platform/apply/applypipeline.h"
#include "platform/apply/applyrunner.h"
#include "platform/apply/enginecontext.h"
#include "platform/apply/librarysteps.h"
#include "platform/apply/platformworkers.h"
#include "platform/facade/displaycopy.h"
#include "platform/facade/platformimage.h"
#include "platform/facade/platformtext.h"
#include "platform/looks/lutlibrary.h"
#include "platform/photoio/vekrawengine.h"

#include <QDebug>
#include <QFile>

VEKPlatformWin::VEKPlatformWin() = default;

VEKPlatformWin::~VEKPlatformWin()
{
    // After destroy() this call returns at once, because m_released is already set.
    releaseAll();
    // The teardown reverses loadEngineLibraries: the apply parts were created after the libraries
    // loaded, so they go before the libraries do.
    destroyApplyParts();
    m_libraries.unload(); // destroys the engine first, then frees the libraries
}

void VEKPlatformWin::destroy()
{
    releaseAll();
    // The object must come from `new`, and nothing may touch it after this call. The destructor is
    // protected, so outside code can't delete the object directly.
    delete this;
}

QString VEKPlatformWin::lastError() const
{
    std::lock_guard<std::mutex> guard(m_errorMutex);
    return m_lastError;
}

void VEKPlatformWin::setError(const QString &message)
{
    {
        // The error text has its own mutex because setError also runs while m_imageMutex is held,
        // for example from fullBeforeCopy under getImage. The lock ends before the message is
        // logged, so a message handler may call lastError.
        std::lock_guard<std::mutex> guard(m_errorMutex);
        m_lastError = message;
    }
    // An empty message clears the last error without logging, as loadImageFile does after a
    // successful load.
    if (!message.isEmpty())
        qWarning().noquote() << "VEKPlatformWin :" << message;
}

QString VEKPlatformWin::imagePath() const
{
    std::lock_guard<std::mutex> guard(m_imageMutex);
    return m_imagePath;
}

bool VEKPlatformWin::loadEngineLibraries(const QString &applicationName, const QString &pluginFolder,
                                         const QString &tempFolder, const QString &looksFolder,
                                         bool lowResolutionOnly, bool lowResolutionPrecalc)
{
    m_applicationName = applicationName;
    m_pluginFolder = pluginFolder;
    m_tempFolder = tempFolder;
    m_looksFolder = looksFolder;
    m_loaderSwitch = 1;
    // Arms releaseAll again, which does nothing while this flag is set.
    m_released = false;
    m_imagePath.clear();
    m_previewSize = 1200;
    m_lowResOnly = lowResolutionOnly;
    // Precalculation counts only together with low resolution: asking for it alone leaves it off.
    m_lowResPrecalc = lowResolutionOnly && lowResolutionPrecalc;
    for (uint8_t &f : m_features)
        f = 1;
    m_busy = 0;
    // The face engine's kit lives in the same plug-in folder.
    FK_SetKitFolder(pluginFolder.toUtf8().constData());
    // At least one library must load for the object to be of any use.
    if (!m_libraries.load(pluginFolder))
        return false;
    createApplyParts();
    return true;
}

bool VEKPlatformWin::initPlatform(const char *applicationName, const char *pluginFolder,
                                  const char *tempFolder, const char *looksFolder, bool lowResolutionOnly,
                                  bool lowResolutionPrecalc)
{
    return loadEngineLibraries(
        QString::fromUtf8(applicationName ? applicationName : ""),
        QString::fromUtf8(pluginFolder ? pluginFolder : ""), QString::fromUtf8(tempFolder ? tempFolder : ""),
        QString::fromUtf8(looksFolder ? looksFolder : ""), lowResolutionOnly, lowResolutionPrecalc);
}

bool VEKPlatformWin::initClone(VEKPlatformWin &source, bool lowResolutionOnly, bool lowResolutionPrecalc)
{
    // A clone of a low-resolution object is low-resolution too, whatever the caller asks for,
    // since such a source serves only its preview.
    const bool lowRes = source.m_lowResOnly || lowResolutionOnly;
    if (!loadEngineLibraries(source.m_applicationName, source.m_pluginFolder, source.m_tempFolder,
                             source.m_looksFolder, lowRes, lowRes && lowResolutionPrecalc))
        return false;
    // Held to the end of the function, so the source's photo can't be replaced while its pixels
    // are being cloned.
    std::lock_guard<std::mutex> guard(source.m_imageMutex);
    m_imagePath = source.m_imagePath;
    createParamSets();
    m_isoSpeed = -1;
    m_cameraName.clear();
    m_noFlash = false;
    m_whiteBalanceChosen = source.m_whiteBalanceChosen;
    // These are the source's full dimensions, kept even when only the preview is cloned, so they
    // don't prove that full-size pixels are present.
    m_fullWidth = source.m_fullWidth;
    m_fullHeight = source.m_fullHeight;
    m_previewSize = source.m_previewSize;
    QString error;
    m_buffers[PreviewSource].pixels = source.m_buffers[PreviewSource].pixels.clone(&error);
    if (!m_lowResOnly && source.m_buffers[FullSource].hasPixels())
        m_buffers[FullSource].pixels = source.m_buffers[FullSource].pixels.clone(&error);
    // A clone counts as failed if an error was reported, or if the source had a preview and this
    // object has none. A source without a photo passes both tests and gives a valid, empty clone.
    if (!error.isEmpty() ||
        (source.m_buffers[PreviewSource].hasPixels() && !m_buffers[PreviewSource].hasPixels())) {
        setError(error);
        return false;
    }
    if (m_buffers[PreviewSource].hasPixels() && !makeDisplayCopies(&error)) {
        setError(error);
        return false;
    }
    if (m_buffers[PreviewSource].hasPixels())
        startPhotoAnalysis();
    return true;
}

bool VEKPlatformWin::makeDisplayCopies(QString *error)
{
    if (!copyToDisplayBuffer(m_buffers[PreviewSource].pixels, m_buffers[PreviewBefore].pixels, error) ||
        !copyToDisplayBuffer(m_buffers[PreviewSource].pixels, m_buffers[PreviewAfter].pixels, error))
        return false;
    // Full-size copies made from earlier pixels would be stale now. Once they are gone, getImage
    // builds the before copy anew through fullBeforeCopy.
    m_buffers[FullBefore].release();
    m_buffers[FullAfter].release();
    return true;
}

// The caller holds m_imageMutex. The copy is made once and reused until the buffer is released.
bool VEKPlatformWin::fullBeforeCopy()
{
    if (m_buffers[FullBefore].hasPixels())
        return true;
    QString error;
    if (!m_buffers[FullSource].hasPixels() ||
        !copyToDisplayBuffer(m_buffers[FullSource].pixels, m_buffers[FullBefore].pixels, &error)) {
        // Clears whatever a failed copy left behind, as the check at the top would otherwise take
        // it for a finished copy on the next call.
        m_buffers[FullBefore].release();
        // `error` is still empty when there was no full-size source to copy, so that case gets a
        // general message.
        setError(error.isEmpty() ? QStringLiteral("The display copy could not be made.") : error);
        return false;
    }
    return true;
}

void VEKPlatformWin::releaseFullBuffers()
{
    for (Buffer b : {FullSource, FullBefore, FullAfter})
        m_buffers[b].release();
}

void VEKPlatformWin::createParamSets()
{
    m_analysisSet = std::make_unique<ParamSet>(4);
}

// Needs the workers stopped and m_imageMutex held. The path and the dimensions stay, but the
// parameter set goes, which is why openImage calls createParamSets straight afterwards.
void VEKPlatformWin::releasePhoto()
{
    // The analysis of the photo goes with it (the workers were stopped).
    m_analysisRan = false;
    if (m_analysis)
        m_analysis->clear();
    for (PlatformBuffer &b : m_buffers)
        b.release();
    m_opened = OpenedFile();
    // openImage must ask for the unpacked file to be kept before it gets here, because this
    // destroys the RAW engine object.
    m_rawFile.reset();
    m_analysisSet.reset();
}

void VEKPlatformWin::releaseAll()
{
    if (m_released)
        return;
    m_busy = 1;
    // A running analysis or apply ends before the pixels it works on go.
    stopWorkers();
    std::lock_guard<std::mutex> guard(m_imageMutex);
    releasePhoto();
    m_released = true;
}

// Gives up the full-size pixels but keeps the preview, its display copies and the path, so the
// photo can still be shown and reloadImage can bring the rest back.
int32_t VEKPlatformWin::unloadImage()
{
    stopWorkers();
    std::lock_guard<std::mutex> guard(m_imageMutex);
    if (m_lowResOnly)
        return 0;
    releaseFullBuffers();
    // From here on getImage answers full-size requests with the preview.
    m_lowResOnly = true;
    return 0;
}

int32_t VEKPlatformWin::reloadImage(QLibrary *rawLibrary, VEKRAWParams *raw)
{
    QString path;
    int previewSize = 1200;
    {
        // The lock is confined to this block because openImage takes the same mutex, which is not
        // recursive; still holding it there would deadlock. Path and size are copied out for the
        // same reason.
        std::lock_guard<std::mutex> guard(m_imageMutex);
        if (!m_lowResOnly)
            return 0;
        m_lowResOnly = false;
        // loadImageFile passes this flag on as previewDevelop, so it is cleared before the photo
        // is loaded at full size.
        m_lowResPrecalc = false;
        path = m_imagePath;
        previewSize = m_previewSize;
    }
    // openImage takes this argument without a name and does not read it.
    const float unread = 0.0f;
    return openImage(QFile::encodeName(path).constData(), nullptr, previewSize, &unread, rawLibrary, raw);
}

int32_t VEKPlatformWin::getImage(PlatformImage *out, bool before, bool fullSize)
{
    if (!out)
        return -1;
    std::lock_guard<std::mutex> guard(m_imageMutex);
    // In low-resolution mode a full-size request is not an error; it yields the preview.
    const bool full = fullSize && !m_lowResOnly;
    Buffer b = before ? (full ? FullBefore : PreviewBefore) : (full ? FullAfter : PreviewAfter);
    // No full-size apply yet: the after image is the before one.
    if (b == FullAfter && !m_buffers[FullAfter].hasPixels())
        b = FullBefore;
    if (b == FullBefore && !fullBeforeCopy())
        return -1;
    const ImageBuffer &pixels = m_buffers[b].pixels;
    if (pixels.isNull())
        return -1;
    *out = PlatformImage();
    out->depth = 0;
    out->width = int32_t(pixels.width());
    out->height = int32_t(pixels.height());
    out->stride = int32_t(pixels.stride());
    out->bytesPerPixel = 4;
    out->hasAlpha = 1;
    out->bgr = 1;
    // The pointers lead into the object's own buffer, not to a copy. They outlast the lock taken
    // here, but not the pixels: opening another photo or releasing the buffer ends their use.
    uint8_t *data = const_cast<uint8_t *>(pixels.data());
    for (int c = 0; c < 3; ++c)
        out->channels[c] = data + c;
    return 0;
}

int32_t VEKPlatformWin::rawInfo(bool *lensFound, QByteArray *lens, QByteArray *third, int *width, int *height)
{
    std::lock_guard<std::mutex> guard(m_imageMutex);
    bool found = false;
    // Both text outputs are needed for the lens lookup. If either is null, lensFound is reported
    // false even for a RAW file that has lens data.
    if (m_rawFile && lens && third) {
        m_rawFile->lensTexts(*lens, *third);
        found = m_rawFile->hasLensInfo();
    }
    if (lensFound)
        *lensFound = found;
    if (width)
        *width = m_fullWidth;
    if (height)
        *height = m_fullHeight;
    // Known dimensions are enough for success, so an ordinary photo returns 0 with lensFound
    // false.
    return (found || m_fullWidth > 0) ? 0 : -1;
}

// The host operations serve an image-editing host's filter record, which this
// application never hands over; they report failure rather than pretend to work.
int32_t VEKPlatformWin::openHostImage(void *, const PlatformParams *)
{
    return -1;
}
int32_t VEKPlatformWin::processHostImage(void *, const PlatformParams *)
{
    return -1;
}

// Entry functions.

IVEKPlatform *VEKPlatformCreate(const char *applicationName, const char *pluginFolder, const char *tempFolder,
                                const char *looksFolder, uint8_t lowResolutionOnly,
                                uint8_t lowResolutionPrecalc)
{
    auto *platform = new VEKPlatformWin;
    if (!platform->initPlatform(applicationName, pluginFolder, tempFolder, looksFolder,
                                lowResolutionOnly != 0, lowResolutionPrecalc != 0)) {
        // The reason for the failure goes with the object; the host sees only null.
        platform->destroy();
        return nullptr;
    }
    return platform;
}

IVEKPlatform *VEKPlatformClone(IVEKPlatform *source, int, uint8_t lowResolutionOnly,
                               uint8_t lowResolutionPrecalc)
{
    // A null source, or one of another class behind the interface, gives null here.
    auto *from = dynamic_cast<VEKPlatformWin *>(source);
    if (!from)
        return nullptr;
    auto *platform = new VEKPlatformWin;
    if (!platform->initClone(*from, lowResolutionOnly != 0, lowResolutionPrecalc != 0)) {
        platform->destroy();
        return nullptr;
    }
    return platform;
}

QLibrary *VEKPlatformLoadRawLibrary(const char *libraryPath, const wchar_t *supportFolder,
                                    const wchar_t *engineFolder, void *progressContext)
{
    if (!libraryPath)
        return nullptr;
    // Null folders are passed on as empty strings; only the library path is required.
    return VEKRawEngine::loadLibrary(QByteArray(libraryPath), supportFolder ? supportFolder : L"",
                                     engineFolder ? engineFolder : L"", progressContext);
}

void VEKPlatformUnloadRawLibrary(QLibrary *library)
{
    VEKRawEngine::unloadLibrary(library);
}

bool VEKPlatformEndJobs(int milliseconds)
{
    return PlatformWorkers::endAll(std::chrono::milliseconds(milliseconds));
}

int VEKPlatformRunningJobThreads()
{
    return PlatformWorkers::runningThreads();
}

bool VEKPlatformReadRawLensInfo(const char *path, QByteArray *lens, QByteArray *third, QLibrary *rawLibrary)
{
    if (!rawLibrary || !path || !lens || !third)
        return false;
    // A temporary engine reads the file, so this works without a platform object or an open photo.
    VEKRawEngine engine(rawLibrary);
    // When the file can't be read or has no lens data, both output texts are left as the caller
    // passed them.
    if (!engine.initWithFile(lumetta::wideFromPath(QFile::decodeName(path))) || !engine.hasLensInfo())
        return false;
    return engine.lensTexts(*lens, *third);
}
