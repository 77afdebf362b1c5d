#pragma once

// The 68 landmarks of every face of a photo at its own resolution: the faces
// marked by hand where the photo belongs to an annotated set, and beside them
// the faces the kit's detector and landmark model find in the photo's
// whole-size luma (not the application's reduced copy), so that a face the
// application misses still has its eyes.

#include <QImage>
#include <QPointF>
#include <QVector>

using FacePoints = QVector<QPointF>;

QVector<FacePoints> truthFaces(const QImage &photo, const QVector<FacePoints> &marked);
