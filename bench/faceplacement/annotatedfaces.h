#pragma once

// The photos of an annotated face set (dlib's XML: one <image> per photo, one
// <box> per face with its 68 <part> landmarks in the iBUG 300-W order).

#include <QPointF>
#include <QString>
#include <QVector>

struct AnnotatedFace {
    QVector<QPointF> points; // 68 landmarks, in pixels of the photo
};

struct AnnotatedPhoto {
    QString file; // absolute path
    QVector<AnnotatedFace> faces;
};

// Every photo of every XML file in `folder`, faces with all 68 points only;
// photos named in two files are read once.
QVector<AnnotatedPhoto> readAnnotatedPhotos(const QString &folder);
