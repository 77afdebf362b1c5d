#pragma once

#include "ui/display/abstractimagearea.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class WaitingSpinnerWidget;

// The image area the rest of the interface holds: it hosts one concrete area
// (a single one, or the side-by-side one), forwards the whole interface to it,
// and swaps one for the other (setViewMode) keeping the photo, the clipping
// switches, the overlay target, the overlay layers and a manual zoom and centre.
// It shows "Applying Lumetta" over the photo while its correction is computed,
// and why the photo could not be opened when its load failed.
//
// The hosted area's region, zoom and zoom-mode signals are re-emitted as the
// facade's own; its slider signal is not: connect to areaWidget() for it, and
// connect again after hostedAreaChanged, which follows every re-host.
class ImageArea : public QWidget, public AbstractImageArea
{
    Q_OBJECT
    Q_INTERFACES(AbstractImageArea)

  public:
    enum ViewMode { SingleView = 0, DoubleView = 1 };
    Q_ENUM(ViewMode)

    explicit ImageArea(QWidget *parent = nullptr);
    ~ImageArea() override;

    QWidget *areaWidget() const;
    AbstractImageArea *hostedArea() const { return m_area; }
    ViewMode viewMode() const { return m_viewMode; }
    WaitingSpinnerWidget *spinner() const { return m_spinner; }
    // The notice over the area for a photo that could not be opened.
    QLabel *loadFailureNotice() const { return m_failureNotice; }

    QRectF shownRegion() const override { return m_area->shownRegion(); }
    float zoom() const override { return m_area->zoom(); }
    ZoomMode zoomMode() const override { return m_area->zoomMode(); }
    DisplayMode displayMode() const override { return m_area->displayMode(); }
    void centerOnImagePoint(QPointF point) override { m_area->centerOnImagePoint(point); }
    double splitterPosition() const override;
    void setSplitterPosition(double pos) override;
    void addSFBFacesLayers() override;
    void removeSFBFacesLayers() override;
    void addFDFacesLayers() override;
    void removeFDFacesLayers() override;
    QRect regionLimitedToMaxZoom(QRect region) override { return m_area->regionLimitedToMaxZoom(region); }
    void addPointSelectionLayers(ImagePointSelectionModel *model) override;
    void removePointSelectionLayers() override;
    void setImageModel(ImageModel *model) override { m_area->setImageModel(model); }
    ImageModel *imageModel() const override { return m_area->imageModel(); }
    void setFacesModel(SFBFacesModel *model) override { m_area->setFacesModel(model); }
    SFBFacesModel *facesModel() const override { return m_area->facesModel(); }

  signals:
    void shownRegionChanged(QRectF imageRegion) override;
    void zoomChanged(float zoom) override;
    void zoomModeChanged(AbstractImageArea::ZoomMode mode) override;
    void sliderPositionChanged(double pos) override;
    // After each re-host: holders of areaWidget() connect to the new one.
    void hostedAreaChanged();

  public slots:
    void setShownRegion(QRectF imageRegion) override { m_area->setShownRegion(imageRegion); }
    void setZoom(float zoom, QPoint viewAnchor = QPoint()) override { m_area->setZoom(zoom, viewAnchor); }
    void enableWheelEvents(bool enabled = true) override { m_area->enableWheelEvents(enabled); }
    void zoomIn(QPoint viewAnchor = QPoint()) override { m_area->zoomIn(viewAnchor); }
    void zoomOut(QPoint viewAnchor = QPoint()) override { m_area->zoomOut(viewAnchor); }
    void setZoomMode(AbstractImageArea::ZoomMode mode) override { m_area->setZoomMode(mode); }
    void setVekImage(SharedVekImage image) override;
    void setWhitesBlacksClipping(bool bShowWhitesClipping, bool bShowBlacksClipping) override;
    void setViewMode(ImageArea::ViewMode mode);
    void setDisplayMode(AbstractImageArea::DisplayMode mode) override { m_area->setDisplayMode(mode); }
    void setOverlayTarget(AbstractImageArea::OverlayTarget overlayTarget) override;
    void resetPreviewSlider() override { m_area->resetPreviewSlider(); }
    void centerPreviewSlider() override { m_area->centerPreviewSlider(); }
    void hideSpinner();

  protected:
    void resizeEvent(QResizeEvent *event) override;

  private:
    // Shows the notice while the photo's load has failed.
    void showLoadStatus();
    void host(ViewMode mode);
    void connectAreaSignals();
    void createSpinner();

    SharedVekImage m_image;
    ViewMode m_viewMode = SingleView;
    OverlayTarget m_overlayTarget = OverlayOnCorrected;
    AbstractImageArea *m_area = nullptr;
    bool m_whitesClipping = false;
    bool m_blacksClipping = false;
    bool m_sfbFacesLayers = false;
    bool m_fdFacesLayers = false;
    bool m_pointLayers = false;
    QPointer<ImagePointSelectionModel> m_pointModel;
    WaitingSpinnerWidget *m_spinner = nullptr;
    QLabel *m_failureNotice = nullptr;
    QMetaObject::Connection m_statusConnection;
};
