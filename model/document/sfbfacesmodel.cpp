/*
 * Keeps a map of faces in step with the platform's face list and announces changes by signal. An
 * edit runs from startFaceEdit through moveEye to endFaceEdit, which commits the working geometry
 * or puts the committed one back. A creation runs from startFaceCreation through two addEye clicks
 * to endFaceCreation, which swaps the temporary entry for the platform's record. Both paths end in
 * facesUpdated, which carries only committed geometry.
 */
#include "model/document/sfbfacesmodel.h"

#include "model/document/documentplatform.h"
#include "model/document/faceplatform.h"
#include "model/document/imagemodel.h"
#include "model/document/vekimage.h"

#include <QPointF>
#include <QRect>
#include <QRectF>

#include <cstring>

namespace
{
// Compares raw bytes, pointers included, which works because the record's fields fill its 80 bytes
// without padding.
bool isZero(const VEK_FACE &face)
{
    static const VEK_FACE zero{};
    return std::memcmp(&face, &zero, sizeof(VEK_FACE)) == 0;
}

bool isPlaced(const VEK_POINT &p)
{
    return p.x != 0 || p.y != 0;
}

QRect boxOf(const VEK_FACE &face)
{
    return QRect(face.x, face.y, face.width, face.height);
}

SFBFace acceptedEntry(const VEK_FACE &face)
{
    SFBFace entry;
    entry.currentFace = face;
    entry.committedFace = face;
    entry.isAccepted = true;
    entry.id = int(face.id);
    return entry;
}
} // namespace

bool SFBFace::isNull() const
{
    return id == -1 && !isEditing && !isAccepted && isZero(currentFace) && isZero(committedFace);
}

bool SFBFace::hasBothEyes() const
{
    return isPlaced(currentFace.leftEye) && isPlaced(currentFace.rightEye);
}

SFBFacesModel::SFBFacesModel(QObject *parent) : QObject(parent) {}

SFBFacesModel::SFBFacesModel(const QSharedPointer<VekImage> &image, QObject *parent)
    : SFBFacesModel(image.data(), parent)
{
}

SFBFacesModel::SFBFacesModel(VekImage *image, QObject *parent) : QObject(parent), m_image(image)
{
    // Nobody can be connected yet, so the signals of this first load go unheard; listeners must
    // read the faces themselves afterwards.
    reloadFaces();
}

VekImage *SFBFacesModel::image() const
{
    return m_image;
}

ImageModel *SFBFacesModel::imageModel() const
{
    return m_imageModel;
}

FacePlatform *SFBFacesModel::platform() const
{
    DocumentPlatform *document = m_image ? m_image->documentPlatform() : nullptr;
    return document ? document->facePlatform() : nullptr;
}

void SFBFacesModel::setImageModel(ImageModel *model)
{
    if (model == m_imageModel)
        return;
    disconnect(m_cropConnection);
    m_imageModel = model;
    if (model)
        m_cropConnection =
            connect(model, &ImageModel::requestCropChange, this, &SFBFacesModel::requestFacelistChange);
}

QList<SFBFace> SFBFacesModel::faces() const
{
    const bool cropped = m_imageModel && m_imageModel->hasCrop();
    const QTransform transform = cropped ? m_imageModel->transform() : QTransform();
    const QRectF crop = cropped ? m_imageModel->fullResCropRect() : QRectF();
    QList<SFBFace> list;
    for (const SFBFace &entry : m_faceMap) {
        if (cropped) {
            const VEK_FACE &f = entry.currentFace;
            // The crop is tested in transformed coordinates, so the eyes are mapped first. One eye
            // inside is enough: with a crop from x 0 to 100, eyes at x 90 and 120 on a row inside
            // it keep the face.
            const QPointF left = transform.map(QPointF(f.leftEye.x, f.leftEye.y));
            const QPointF right = transform.map(QPointF(f.rightEye.x, f.rightEye.y));
            if (!crop.contains(left) && !crop.contains(right))
                continue;
        }
        list.append(entry);
    }
    return list;
}

QList<VEK_FACE> SFBFacesModel::committedFaces() const
{
    QList<VEK_FACE> list;
    for (const SFBFace &entry : faces()) {
        const VEK_FACE &c = entry.committedFace;
        // Fields not copied below stay zero, so the engine's landmark and analysis pointers do not
        // travel with the list.
        VEK_FACE face{};
        face.id = c.id;
        face.x = c.x;
        face.y = c.y;
        face.width = c.width;
        face.height = c.height;
        face.angle = c.angle;
        face.leftEye = c.leftEye;
        face.rightEye = c.rightEye;
        list.append(face);
    }
    return list;
}

SFBFace SFBFacesModel::face(int faceId) const
{
    return m_faceMap.value(faceId, SFBFace());
}

void SFBFacesModel::deriveGeometry(SFBFace &entry) const
{
    if (!entry.hasBothEyes())
        return;
    if (FacePlatform *p = platform())
        p->faceGeometry(&entry.currentFace);
}

bool SFBFacesModel::overlapsOther(const SFBFace &entry) const
{
    // The other faces count with their working geometry, not the committed one. Boxes 50 wide at x
    // 0 and x 50 cover 0 to 49 and 50 to 99, so they may stand side by side.
    const QRect box = boxOf(entry.currentFace);
    for (auto it = m_faceMap.cbegin(); it != m_faceMap.cend(); ++it) {
        // QRect counts only a shared area: boxes that touch, and empty
        // boxes, do not intersect.
        if (it.key() != entry.id && box.intersects(boxOf(it->currentFace)))
            return true;
    }
    return false;
}

void SFBFacesModel::startFaceEdit(int faceId)
{
    auto it = m_faceMap.find(faceId);
    if (it != m_faceMap.end())
        it->isEditing = true;
}

// Changes only the working geometry; the platform's list is not updated before endFaceEdit.
void SFBFacesModel::moveEye(int faceId, bool isLeft, VEK_POINT newPos)
{
    auto it = m_faceMap.find(faceId);
    if (it == m_faceMap.end())
        return;
    (isLeft ? it->currentFace.leftEye : it->currentFace.rightEye) = newPos;
    deriveGeometry(*it);
    emit requestFaceChange(*it);
}

void SFBFacesModel::endFaceEdit(int faceId)
{
    auto it = m_faceMap.find(faceId);
    if (it == m_faceMap.end())
        return;
    bool refused = overlapsOther(*it);
    // A face being created has a negative identifier, so the overlap test alone decides. For the
    // others a missing platform counts as a refusal.
    if (!refused && faceId >= 0) {
        FacePlatform *p = platform();
        VEK_FACE update = it->currentFace;
        refused = !p || p->updateFace(&update) != 0;
    }
    if (refused)
        it->currentFace = it->committedFace;
    else
        it->committedFace = it->currentFace;
    it->isEditing = false;
    emit requestFaceChange(*it);
    emit facesUpdated(committedFaces());
}

void SFBFacesModel::startFaceCreation()
{
    // No client starts a second creation, but should one, the earlier face
    // is cancelled first: two faces being created would share the clicks.
    if (m_creating && m_faceMap.contains(m_creatingFaceId))
        endFaceCreation(m_creatingFaceId, false);
    // The counter starts at -10, so the first creation gets -11 and the next -12, clear of the
    // engine's identifiers, which start at 1, and of -1 for none.
    const int id = --m_lastCreationId;
    SFBFace entry;
    entry.isEditing = true;
    entry.isAccepted = false;
    entry.id = id;
    m_faceMap.insert(id, entry);
    m_creatingFaceId = id;
    m_creating = true;
    emit requestFaceCreationChange(true);
    emit requestFaceAdd(entry);
}

quint16 SFBFacesModel::addEye(VEK_POINT pos)
{
    if (!m_creating)
        return 2;
    const QPointF point(pos.x, pos.y);
    for (auto it = m_faceMap.cbegin(); it != m_faceMap.cend(); ++it) {
        if (it.key() == m_creatingFaceId)
            continue;
        const VEK_FACE &f = it->currentFace;
        const QRectF box(f.x, f.y, f.width, f.height);
        // Edges count as inside: QRectF::contains includes them.
        if (box.contains(point))
            return 2;
    }
    auto it = m_faceMap.find(m_creatingFaceId);
    if (it == m_faceMap.end())
        return 2;
    // The first click sets the left eye, the second the right. A click at exactly (0, 0) leaves
    // the eye unplaced, so the next click sets it again.
    if (!isPlaced(it->currentFace.leftEye)) {
        it->currentFace.leftEye = pos;
        deriveGeometry(*it);
        emit requestFaceChange(*it);
        return 0;
    }
    if (!isPlaced(it->currentFace.rightEye)) {
        moveEye(m_creatingFaceId, false, pos);
        return 1;
    }
    return 2;
}

void SFBFacesModel::endFaceCreation(int faceId, bool accept)
{
    auto it = m_faceMap.find(faceId);
    if (it == m_faceMap.end())
        return;
    m_creating = false;
    emit requestFaceCreationChange(false);
    if (accept) {
        VEK_FACE record = it->currentFace;
        FacePlatform *p = platform();
        // The list takes the record as addFace leaves it, identifier included. On failure nothing
        // is added, and the temporary face is removed all the same.
        if (p && p->addFace(&record, 1) == 0) {
            const SFBFace added = acceptedEntry(record);
            m_faceMap.insert(added.id, added);
            emit requestFaceAdd(added);
        }
    }
    removeFace(faceId);
    emit facesUpdated(committedFaces());
}

// Acts on the list and the views only; the platform is not told. The signal goes out even for an
// unknown identifier.
void SFBFacesModel::removeFace(int faceId)
{
    m_faceMap.remove(faceId);
    emit requestFaceDelete(faceId);
}

// Replaces entries with the same identifier, so an unfinished edit of such a face is lost. If the
// platform is missing or fails, the list stays as it is, but both signals are still sent.
void SFBFacesModel::reloadFaces()
{
    QList<VEK_FACE> list;
    FacePlatform *p = platform();
    if (p && p->getFaces(&list) == 0) {
        for (const VEK_FACE &f : list)
            m_faceMap.insert(int(f.id), acceptedEntry(f));
    }
    emit requestFacelistChange();
    emit facesUpdated(committedFaces());
}

void SFBFacesModel::resetFaces()
{
    // Must come first: reloadFaces only inserts, so faces not detected again would otherwise stay.
    m_faceMap.clear();
    if (FacePlatform *p = platform())
        p->redetectFaces();
    reloadFaces();
}
