#pragma once

#include "model/document/vekface.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSharedPointer>

class ImageModel;
class VekImage;

// The faces of one photo as the face selection and editing panels show them. A
// photo document only holds one by pointer; the face panels give it its content.
class SFBFacesModel : public QObject
{
    Q_OBJECT

  public:
    explicit SFBFacesModel(QObject *parent = nullptr);
    // The model of one photo. It holds the photo weakly: the photo is its Qt
    // parent and owns it, not the other way round.
    SFBFacesModel(const QSharedPointer<VekImage> &image, QObject *parent);

    QSharedPointer<VekImage> image() const { return m_image.toStrongRef(); }
    ImageModel *imageModel() const { return m_imageModel; }

    // Binds the model to the photo's geometry, which maps the faces onto the display.
    void setImage(ImageModel *model);

  signals:
    // The faces as the panels changed them; the photo takes them as its own.
    void facesUpdated(QList<VEK_FACE> faces);

  private:
    QWeakPointer<VekImage> m_image;
    QPointer<ImageModel> m_imageModel;
};
