#pragma once

#include "model/document/sfbface.h"
#include "model/document/vekface.h"

#include <QList>
#include <QMap>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QSharedPointer>

class FacePlatform;
class ImageModel;
class VekImage;

// The faces of one open photo while the user selects, corrects and adds faces:
// a mirror of the platform's face list with, per face, the geometry being
// edited beside the geometry last accepted. Finished edits are checked against
// the other faces and the platform; a new face is built from two eye clicks.
// The face selection panel and the display's face overlay drive it; the photo
// stores the accepted faces it receives through facesUpdated.
//
// The photo is the model's Qt parent and is held by plain pointer, so closing
// the photo frees both; the platform is looked up on every call, because the
// loader swaps it when the full-size photo arrives. Main thread only.
class SFBFacesModel : public QObject
{
    Q_OBJECT

  public:
    // A model without photo: no platform, no faces.
    explicit SFBFacesModel(QObject *parent = nullptr);
    // The model of a photo; it starts with the platform's faces.
    SFBFacesModel(const QSharedPointer<VekImage> &image, QObject *parent);
    SFBFacesModel(VekImage *image, QObject *parent);

    VekImage *image() const;
    ImageModel *imageModel() const;
    // The photo's current platform, null while it has none.
    FacePlatform *platform() const;

    // Binds the photo's crop and orientation: the crop filters the faces, and
    // each crop change asks the views to rebuild their list.
    void setImageModel(ImageModel *model);

    // The entries in identifier order (faces being created first); with a crop,
    // only those with an eye inside it.
    QList<SFBFace> faces() const;
    // The accepted geometry of the entries faces() gives, as plain records.
    QList<VEK_FACE> committedFaces() const;
    // A copy of the entry, or the empty entry.
    SFBFace face(int faceId) const;
    bool isCreatingFace() const { return m_creating; }
    int creatingFaceId() const { return m_creatingFaceId; }

    // Takes the platform's faces into the list (entries it does not report stay).
    void reloadFaces();
    // Forgets every entry, lets the platform detect again and reloads.
    void resetFaces();

  signals:
    void requestFacelistChange();
    void requestFaceChange(SFBFace face);
    void requestFaceAdd(SFBFace face);
    void requestFaceDelete(int faceId);
    void requestFaceCreationChange(bool isCreating);
    void facesUpdated(QList<VEK_FACE> faces);

  public slots:
    void startFaceEdit(int faceId);
    void moveEye(int faceId, bool isLeft, VEK_POINT newPos);
    void endFaceEdit(int faceId);
    void startFaceCreation();
    // 0 the left eye was placed, 1 the right eye, 2 the click was not taken.
    quint16 addEye(VEK_POINT pos);
    void endFaceCreation(int faceId, bool accept);
    void removeFace(int faceId);

  private:
    void deriveGeometry(SFBFace &entry) const;
    bool overlapsOther(const SFBFace &entry) const;

    QPointer<VekImage> m_image;
    QPointer<ImageModel> m_imageModel;
    QMetaObject::Connection m_cropConnection;
    QMap<int, SFBFace> m_faceMap;
    bool m_creating = false;
    int m_creatingFaceId = -1;
    int m_lastCreationId = -10;
};
