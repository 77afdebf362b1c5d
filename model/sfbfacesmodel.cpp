/*
 * Passes the parent to QObject and sets up nothing else.
 */
#include "model/sfbfacesmodel.h"

SFBFacesModel::SFBFacesModel(QObject *parent)
    : QObject(parent)
{
}
