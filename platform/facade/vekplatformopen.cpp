// Opening a photo into a platform object.

#include "platform/facade/vekplatformwin.h"

#include "model/params/vekrawparams.h"

#include "platform/facade/platformtext.h"
#include "platform/faces/facekitwarmup.h"
#include "platform/photoio/photoloader.h"
#include "platform/photoio/vekrawengine.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

bool VEKPlatformWin::isOpenedFileUnchanged(const QString &path) const
{
    if (!m_opened.reusable || !m_buffers[FullSource].hasPixels())
        return false;
    const QFileInfo info(path);
    return !m_opened.canonicalPath.isEmpty() && info.canonicalFilePath() == m_opened.canonicalPath &&
           info.size() == m_opened.size && info.lastModified().toMSecsSinceEpoch() == m_opened.modified;
}

int32_t VEKPlatformWin::openImage(const char *path, const PlatformParams *params, int previewSize,
                                  const float *, QLibrary *rawLibrary, VEKRAWParams *raw)
{
    if (!path) {
        setError(QStringLiteral("No photo was given."));
        return -1;
    }
    // The analysis and apply of the previous photo end before its pixels go; its
    // analysis is of no more use, so it ends at its next step.
    m_replacingPhoto = true;
    stopWorkers();
    m_replacingPhoto = false;
    std::lock_guard<std::mutex> guard(m_imageMutex);
    const QString file = QFile::decodeName(path);
    // Developing the same RAW file again (the RAW editor's every step): the
    // engine keeps it unpacked for the develop that follows.
    if (m_rawFile && file == m_imagePath)
        m_rawFile->keepFileOnClose(true);
    // The previous photo goes first, whatever becomes of this one.
    releasePhoto();
    createParamSets();
    if (params)
        m_analysisSet->fill(*params);
    // The analysis searches for faces as soon as the photo is loaded.
    FaceKitWarmUp::begin();
    if (!loadImageFile(file, previewSize, rawLibrary, raw))
        return -1;
    startPhotoAnalysis();
    return 0;
}

bool VEKPlatformWin::loadImageFile(const QString &path, int previewSize, QLibrary *rawLibrary,
                                   VEKRAWParams *raw)
{
    m_imagePath = path;
    m_opened = OpenedFile();
    m_fullWidth = m_fullHeight = 0;
    m_previewSize = previewSize;
    m_isoSpeed = -1;
    m_noFlash = false;
    m_whiteBalanceChosen = false;
    m_cameraName.clear();
    if (rawLibrary && PlatformText::isRawCandidate(path))
        m_rawFile = std::make_unique<VEKRawEngine>(rawLibrary);

    PhotoLoader::Request request;
    request.path = path;
    request.previewSize = previewSize;
    request.keepFull = !(m_lowResOnly && m_lowResPrecalc);
    request.previewDevelop = m_lowResPrecalc;
    request.skipColourManagement = m_buffers[FullSource].skipColourManagement != 0;
    request.raw = raw;
    request.rawEngine = m_rawFile.get();
    PhotoLoader::Result result;
    if (!PhotoLoader::load(request, result)) {
        setError(QStringLiteral("%1: %2").arg(path, result.error));
        return false;
    }
    m_fullWidth = int(result.fullWidth);
    m_fullHeight = int(result.fullHeight);
    m_isoSpeed = result.isoSpeed;
    m_noFlash = result.noFlash;
    m_whiteBalanceChosen = m_rawFile && raw && whiteBalanceChosen(*raw);
    m_cameraName = result.cameraName;
    m_buffers[FullSource].pixels = std::move(result.full);
    m_buffers[PreviewSource].pixels = std::move(result.preview);
    const QFileInfo info(path);
    m_opened.canonicalPath = info.canonicalFilePath();
    m_opened.size = info.size();
    m_opened.modified = info.lastModified().toMSecsSinceEpoch();
    m_opened.reusable = !m_lowResOnly && !PlatformText::isRawCandidate(path) && !result.sixteenBit &&
                        !request.skipColourManagement && m_buffers[FullSource].hasPixels();

    QString error;
    if (!makeDisplayCopies(&error)) {
        setError(error);
        releasePhoto();
        return false;
    }
    setError(QString());
    return true;
}
