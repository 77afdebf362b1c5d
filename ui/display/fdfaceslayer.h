#pragma once

#include "plugins/engine/vekengineapi.h"

#include <QGraphicsItemGroup>
#include <QList>

class QVEKPlatform;

// What the correction engine found when it analysed the photo, over the
// displayed photo and read-only: per face its rectangle and two eye
// rectangles, coloured by the engine's two yes/no results. A snapshot: a new
// layer is built to show new results. Item units are the photo's pixels.
class FDFacesLayer : public QGraphicsItemGroup
{
  public:
    // Builds the layer from the engine's face records.
    FDFacesLayer(const QList<FAEFaceRect> &faces, QGraphicsItem *parent = nullptr);

    // The engine's face records of a photo, empty when the platform has none.
    // It waits for the photo's analysis: run it off the interface thread.
    static QList<FAEFaceRect> engineFaces(QVEKPlatform *platform);
};
