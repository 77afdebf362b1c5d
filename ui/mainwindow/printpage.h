#pragma once

class QImage;
class QPainter;
class QRectF;
class QTransform;

// Lays a photo on a printed page: the crop of the oriented photo, as large as
// the page allows with its aspect ratio kept, centred. orientation turns the
// photo as it is shown; crop is in pixels of the oriented photo with its top
// left corner at the origin (an empty crop stands for the whole photo). A null
// image paints nothing.
void paintPrintPage(QPainter *painter, const QImage &image, const QTransform &orientation,
                    const QRectF &crop);
