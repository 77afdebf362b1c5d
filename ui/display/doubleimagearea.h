#pragma once

#include "ui/display/abstractimagearea.h"

#include <QWidget>

class SingleImageArea;

// The side-by-side view: the photo before correction on the left, after it on
// the right, each in its own single area, kept on the same region and zoom.
// The left area leads: it answers the interface's queries and takes its zoom
// and region commands; the right follows it, and each follows the other when
// the user pans or zooms inside it. Clipping shows on the right (corrected)
// side, face overlays on the left.
class DoubleImageArea : public QWidget, public AbstractImageArea
{
    Q_OBJECT
    Q_INTERFACES(AbstractImageArea)

  public:
    explicit DoubleImageArea(QWidget *parent = nullptr);
    ~DoubleImageArea() override;

    QRectF shownRegion() const override;
    float zoom() const override;
    ZoomMode zoomMode() const override;
    DisplayMode displayMode() const override { return ShowSplit; }
    void centerOnImagePoint(QPointF point) override;
    void addSFBFacesLayers() override;
    void removeSFBFacesLayers() override;
    void addFDFacesLayers() override;
    void removeFDFacesLayers() override;
    QRect regionLimitedToMaxZoom(QRect region) override;
    void addPointSelectionLayers(ImagePointSelectionModel *model) override;
    void removePointSelectionLayers() override;
    void setImageModel(ImageModel *model) override;
    ImageModel *imageModel() const override;
    void setFacesModel(SFBFacesModel *model) override;
    SFBFacesModel *facesModel() const override;

    SingleImageArea *left() const { return m_left; }
    SingleImageArea *right() const { return m_right; }

  signals:
    void shownRegionChanged(QRectF imageRegion) override;
    void zoomChanged(float zoom) override;
    void zoomModeChanged(AbstractImageArea::ZoomMode mode) override;
    void sliderPositionChanged(double pos) override;

  public slots:
    void setShownRegion(QRectF imageRegion) override;
    void setZoom(float zoom, QPoint viewAnchor = QPoint()) override;
    void enableWheelEvents(bool enabled = true) override;
    void zoomIn(QPoint viewAnchor = QPoint()) override;
    void zoomOut(QPoint viewAnchor = QPoint()) override;
    void setZoomMode(AbstractImageArea::ZoomMode mode) override;
    void setDisplayMode(AbstractImageArea::DisplayMode) override {}
    void setOverlayTarget(AbstractImageArea::OverlayTarget overlayTarget) override;
    void setVekImage(SharedVekImage image) override;
    void setWhitesBlacksClipping(bool bShowWhitesClipping, bool bShowBlacksClipping) override;

  private:
    // Brings `to` onto the region and zoom of `from`, unless a synchronisation
    // or a photo change is under way already.
    void follow(SingleImageArea *from, SingleImageArea *to);

    SingleImageArea *m_left;
    SingleImageArea *m_right;
    bool m_syncing = false;
};
