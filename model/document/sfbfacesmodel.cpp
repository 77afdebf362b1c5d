#include "model/document/sfbfacesmodel.h"

#include "model/document/imagemodel.h"
#include "model/document/vekimage.h"

SFBFacesModel::SFBFacesModel(QObject *parent) : QObject(parent) {}

SFBFacesModel::SFBFacesModel(const QSharedPointer<VekImage> &image, QObject *parent)
    : QObject(parent), m_image(image)
{
}

void SFBFacesModel::setImage(ImageModel *model)
{
    m_imageModel = model;
}
