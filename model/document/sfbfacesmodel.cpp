#include "model/document/sfbfacesmodel.h"

SFBFacesModel::SFBFacesModel(QObject *parent) : QObject(parent) {}
