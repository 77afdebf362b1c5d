// The face operations of a platform object: the faces found when the photo was
// analysed, handed out as copies, and the user's edits of them.

#include "platform/facade/vekplatformwin.h"

#include "platform/apply/enginecontext.h"
#include "platform/apply/platformworkers.h"
#include "platform/facade/platformimageview.h"
#include "platform/faces/faceretouching.h"

void VEKPlatformWin::setFaceEngineCreator(FaceEngineCreator create)
{
    m_faceCreator = create;
    if (m_analysis)
        m_analysis->setFaceEngineCreator(create);
}

EngineContext *VEKPlatformWin::analysedContext()
{
    // The analysis of a photo opened on the main thread may still be running.
    if (m_workers)
        m_workers->waitForAnalysis();
    return m_analysisRan ? m_analysis.get() : nullptr;
}

PlatformImage VEKPlatformWin::faceSource() const
{
    std::lock_guard<std::mutex> guard(m_imageMutex);
    const PlatformBuffer &full = m_buffers[FullSource];
    return PlatformImageView::of(full.hasPixels() ? full.pixels : m_buffers[PreviewSource].pixels);
}

int32_t VEKPlatformWin::getFaces(FaceList *faces)
{
    EngineContext *context = analysedContext();
    if (!faces || !context)
        return -1;
    return FaceRetouching::getFaceList(context->faceState(), faces) ? 0 : -1;
}

int32_t VEKPlatformWin::getEngineFaces(std::vector<FAEFaceRect> *faces)
{
    EngineContext *context = analysedContext();
    if (!faces || !context)
        return -1;
    *faces = context->engineFaces();
    return 0;
}

int32_t VEKPlatformWin::imageSignature(QByteArray *out)
{
    EngineContext *context = out ? analysedContext() : nullptr;
    if (!context)
        return -1;
    out->append(context->signature());
    return 0;
}

// Each edit first stops the workers, so no analysis or apply of this photo
// runs beside it; the face state is locked while the list changes.

int32_t VEKPlatformWin::editFaces(const std::function<bool(FaceEngineState &)> &edit)
{
    stopWorkers();
    EngineContext *context = analysedContext();
    if (!context)
        return -1;
    FaceEngineState &state = context->faceState();
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        if (!edit(state))
            return -1;
    }
    const PlatformImage source = faceSource();
    return FaceRetouching::analyseFaces(state, source, source.bgr != 0) ? 0 : -1;
}

int32_t VEKPlatformWin::addFaces(const VEK_FACE *faces, int count)
{
    if (!faces || count <= 0)
        return -1;
    return editFaces(
        [&](FaceEngineState &state) { return FaceRetouching::addEyeFaces(state, faces, count); });
}

int32_t VEKPlatformWin::updateFace(const VEK_FACE &face)
{
    return editFaces([&](FaceEngineState &state) { return FaceRetouching::replaceFace(state, face); });
}

int32_t VEKPlatformWin::redetectFaces()
{
    stopWorkers();
    EngineContext *context = analysedContext();
    if (!context)
        return -1;
    FaceEngineState &state = context->faceState();
    const PlatformImage source = faceSource();
    // A photo in which no face is found has nothing to analyse: that is a failure here.
    return FaceRetouching::renewEngine(state) &&
                   FaceRetouching::detectFaces(state, source, source.bgr != 0) &&
                   FaceRetouching::analyseFaces(state, source, source.bgr != 0)
               ? 0
               : -1;
}
