#pragma once

#include "model/document/imagemodel.h"
#include "model/document/sfbfacesmodel.h"
#include "model/document/vekimage.h"

#include <QMetaType>
#include <QObject>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QRectF>

class ImagePointSelectionModel;

// What every place that shows a photo for editing can ask of it: zoom and zoom
// mode, the shown region, original / corrected / split display, the split
// slider, clipping display, the overlay layers and the photo itself. Regions and
// points crossing this interface are in image coordinates (full-resolution
// pixels before orientation).
//
// Concrete areas derive from a widget first and from this interface second,
// and list it with Q_INTERFACES, so qobject_cast<AbstractImageArea *> and
// QObject::qt_metacast("AbstractImageArea") reach it; code holding the
// interface reaches the widget with dynamic_cast<QWidget *>.
//
// Signals: the four below are declared here as pure virtual functions and
// again, with the same signatures, as Qt signals of each concrete class, whose
// bodies moc writes. Qt 5 cannot connect a member pointer of a class that is
// not a QObject, so listeners connect either with the concrete class's typed
// signals or, holding only the interface, with the string forms
// SIGNAL(shownRegionChanged(QRectF)), SIGNAL(zoomChanged(float)),
// SIGNAL(zoomModeChanged(AbstractImageArea::ZoomMode)) and
// SIGNAL(sliderPositionChanged(double)) on asObject(). The enumerations travel
// under the names "AbstractImageArea::DisplayMode", "AbstractImageArea::ZoomMode"
// and "AbstractImageArea::OverlayTarget" (registerAbstractImageAreaTypes).
class AbstractImageArea
{
  public:
    enum DisplayMode { ShowOriginal = 0, ShowCorrected = 1, ShowSplit = 2 };
    enum ZoomMode { ZoomManual = 0, ZoomFit = 1, ZoomFill = 2 };
    enum OverlayTarget { OverlayOnOriginal = 0, OverlayOnCorrected = 1 };

    virtual ~AbstractImageArea() = default;

    virtual QRectF shownRegion() const = 0;
    virtual float zoom() const = 0;
    virtual void enableWheelEvents(bool enabled = true) = 0;
    virtual ZoomMode zoomMode() const = 0;
    virtual DisplayMode displayMode() const = 0;
    virtual void centerOnImagePoint(QPointF point) = 0;
    // The split slider's position in ShowSplit, else -1.
    virtual double splitterPosition() const { return -1.0; }
    // Moves the split slider; nothing outside ShowSplit.
    virtual void setSplitterPosition(double) {}
    virtual void addSFBFacesLayers() = 0;
    virtual void removeSFBFacesLayers() = 0;
    virtual void addFDFacesLayers() = 0;
    virtual void removeFDFacesLayers() = 0;
    // The region enlarged about its centre where filling the view with it would
    // need more than the largest zoom, clipped to the photo.
    virtual QRect regionLimitedToMaxZoom(QRect region) = 0;
    virtual void addPointSelectionLayers(ImagePointSelectionModel *model) = 0;
    virtual void removePointSelectionLayers() = 0;
    virtual void setImageModel(ImageModel *model) = 0;
    virtual ImageModel *imageModel() const = 0;
    virtual void setFacesModel(SFBFacesModel *model) = 0;
    virtual SFBFacesModel *facesModel() const = 0;

    // Signals (see above).
    virtual void shownRegionChanged(QRectF imageRegion) = 0;
    virtual void zoomChanged(float zoom) = 0;
    virtual void zoomModeChanged(AbstractImageArea::ZoomMode mode) = 0;
    virtual void sliderPositionChanged(double pos) = 0;

    virtual void setShownRegion(QRectF imageRegion) = 0;
    virtual void setZoom(float zoom, QPoint viewAnchor = QPoint()) = 0;
    virtual void zoomIn(QPoint viewAnchor = QPoint()) = 0;
    virtual void zoomOut(QPoint viewAnchor = QPoint()) = 0;
    virtual void setZoomMode(AbstractImageArea::ZoomMode mode) = 0;
    virtual void setDisplayMode(AbstractImageArea::DisplayMode mode) = 0;
    virtual void setOverlayTarget(AbstractImageArea::OverlayTarget overlayTarget) = 0;
    virtual void setVekImage(SharedVekImage image) = 0;
    // Back to fit and, in ShowSplit, the slider to the centre.
    virtual void centerPreviewSlider() {}
    // In ShowSplit, the slider back to its start.
    virtual void resetPreviewSlider() {}
    virtual void setWhitesBlacksClipping(bool bShowWhitesClipping, bool bShowBlacksClipping) = 0;

    // The area's QObject, for string connections and meta-object calls.
    QObject *asObject() { return dynamic_cast<QObject *>(this); }
};

#define AbstractImageArea_iid "AbstractImageArea"
Q_DECLARE_INTERFACE(AbstractImageArea, AbstractImageArea_iid)
Q_DECLARE_METATYPE(AbstractImageArea::DisplayMode)
Q_DECLARE_METATYPE(AbstractImageArea::ZoomMode)
Q_DECLARE_METATYPE(AbstractImageArea::OverlayTarget)

// Registers the enumerations for queued connections and QVariant; idempotent.
void registerAbstractImageAreaTypes();
