#pragma once

#include <QObject>

// The faces of one photo as the face selection and editing panels show them. A
// photo document only holds one by pointer; the face panels give it its content.
class SFBFacesModel : public QObject
{
    Q_OBJECT

  public:
    explicit SFBFacesModel(QObject *parent = nullptr);
};
