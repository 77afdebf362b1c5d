#pragma once

#include "ui/display/abstractimagearea.h"
#include "ui/display/clippingmasks.h"

#include <QFuture>
#include <QGraphicsView>
#include <QImage>
#include <QPointer>
#include <QVector>

#include <array>
#include <functional>
#include <memory>

class ImageItem;
class FDFacesLayer;
class ImagePointSelectionLayer;
class SFBFacesLayer;
class ItemClipper;
class QGraphicsScene;
class QPinchGesture;
class QVEKPlatform;
class SplitView;

// The one display that shows a photo on its own: a graphics view over a private
// scene holding the photo twice, uncorrected (original) and corrected, showing
// one of them or both divided by the before/after split view. Scene coordinates
// are the photo's full-resolution pixels after orientation; the crop rectangle
// is the scene rectangle; the view scales the scene by the zoom.
//
// singleimagearea.cpp holds the view, zoom, region and document hookup;
// singleimageareacontent.cpp what the image items show: which of the photo's
// images and at which resolution, the clipping masks, the mask overlays.
class SingleImageArea : public QGraphicsView, public AbstractImageArea
{
    Q_OBJECT
    Q_INTERFACES(AbstractImageArea)

  public:
    // Zoom steps in device pixels per full-resolution pixel.
    static const QVector<float> &zoomSteps();
    static constexpr float kMinZoom = 0.05f;
    static constexpr float kMaxZoom = 3.0f;

    explicit SingleImageArea(QWidget *parent = nullptr);
    ~SingleImageArea() override;

    QRectF shownRegion() const override;
    float zoom() const override { return m_zoom; }
    ZoomMode zoomMode() const override { return m_zoomMode; }
    DisplayMode displayMode() const override { return m_displayMode; }
    void centerOnImagePoint(QPointF point) override;
    double splitterPosition() const override;
    void setSplitterPosition(double pos) override;
    void addSFBFacesLayers() override;
    void removeSFBFacesLayers() override;
    void addFDFacesLayers() override;
    void removeFDFacesLayers() override;
    QRect regionLimitedToMaxZoom(QRect region) override;
    void addPointSelectionLayers(ImagePointSelectionModel *model) override;
    void removePointSelectionLayers() override;
    void setImageModel(ImageModel *model) override;
    ImageModel *imageModel() const override { return m_imageModel; }
    void setFacesModel(SFBFacesModel *model) override;
    SFBFacesModel *facesModel() const override { return m_facesModel; }
    void centerPreviewSlider() override;
    void resetPreviewSlider() override;

    // Region helpers for carrying a region from one area to another: relative to
    // the view's scene rectangle and back. Null rectangles where undefined.
    static QRectF toNormalizedSceneRect(QGraphicsView *view, QRectF rect);
    static QRectF fromNormalizedSceneRect(QGraphicsView *view, QRectF rel);

    // True when a preview pixel would cover more than one logical pixel.
    bool needsFullResolution() const;

    // Where the mask overlays are drawn. The photo's own platform belongs to the
    // loader, which may delete it while a job runs, so the jobs draw on a
    // platform object of the area's own, made on first use on a pool thread.
    // Tests put a fake behind it.
    using MaskPlatformFactory = std::function<QVEKPlatform *()>;
    void setMaskPlatformFactory(MaskPlatformFactory factory);

    // For tests and the side-by-side area.
    SharedVekImage vekImage() const { return m_document; }
    ImageItem *originalItem() const { return m_originalItem; }
    ImageItem *correctedItem() const { return m_correctedItem; }
    SplitView *splitView() const { return m_splitView; }
    ItemClipper *clipper() const { return m_clipper; }
    QImage whitesMask() const { return m_masks.whites; }
    QImage blacksMask() const { return m_masks.blacks; }
    OverlayTarget overlayTarget() const { return m_overlayTarget; }
    float minimumZoom() const { return m_minimumZoom; }
    double devicePixelRatioRead() const { return m_devicePixelRatio; }
    QFuture<void> maskJob() const { return m_maskJob; }
    // The point layers over the original and the corrected item, or null.
    ImagePointSelectionLayer *pointLayer(bool corrected) const { return m_pointLayers[corrected ? 1 : 0]; }
    // The face layers over the original and the corrected item, or null. The
    // engine's face layer arrives once its faces were fetched off this thread.
    SFBFacesLayer *facesLayer(bool corrected) const { return m_sfbLayers[corrected ? 1 : 0]; }
    FDFacesLayer *engineFacesLayer(bool corrected) const { return m_fdLayers[corrected ? 1 : 0]; }

  signals:
    void shownRegionChanged(QRectF imageRegion) override;
    void zoomChanged(float zoom) override;
    void zoomModeChanged(AbstractImageArea::ZoomMode mode) override;
    void sliderPositionChanged(double pos) override;
    void imageAreaSelected(SingleImageArea *selection);
    void editedLowResUpdated(SharedVekImage image);

  public slots:
    void setShownRegion(QRectF imageRegion) override;
    // The forms without an anchor pass a null point.
    void setZoom(float zoom, QPoint viewAnchor = QPoint()) override;
    void enableWheelEvents(bool enabled = true) override { m_wheelEnabled = enabled; }
    void zoomIn(QPoint viewAnchor = QPoint()) override;
    void zoomOut(QPoint viewAnchor = QPoint()) override;
    void setZoomMode(AbstractImageArea::ZoomMode mode) override;
    void setVekImage(SharedVekImage image) override;
    void setDisplayMode(AbstractImageArea::DisplayMode mode) override;
    void setOverlayTarget(AbstractImageArea::OverlayTarget overlayTarget) override;
    void setWhitesBlacksClipping(bool bShowWhitesClipping, bool bShowBlacksClipping) override;

  private slots:
    void cropChange();
    void imageTransformChange();
    void updateImages(VekImage::ImageTypes changes);
    void hideImageMask();
    void showImageMask();

  protected:
    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

  private:
    struct MaskPlatform;

    // View, zoom and region (singleimagearea.cpp).
    void rebuildScene();
    void updateMinimumZoom();
    void updateFitZoom();
    void propagateZoom();
    void emitShownRegion();
    // Shows the scene rectangle as large as the viewport holds it, centred.
    void fitExactly(const QRectF &r);
    // Image to scene coordinates: the photo's orientation, moved so the oriented
    // photo starts at the origin like its crop rectangle.
    QTransform sceneTransform() const;
    void imageSizeChange();
    void setItemsVisible(bool visible);
    bool pinchTriggered(QPinchGesture *gesture);

    // Content (singleimageareacontent.cpp).
    void updateOriginalImage(VekImage::ImageTypes changes);
    void updateCorrectedImage(VekImage::ImageTypes changes);
    void refreshOriginalSide(VekImage::ImageTypes changes);
    void updateClippingMasks();
    void applyOverlayTarget();
    void startMaskJob();
    void applyMaskOverlays(const QVector<QImage> &images);

    ImageModel *m_imageModel = nullptr;
    QRectF m_shownRegion;
    float m_zoom = 1.0f;
    bool m_wheelEnabled = true;
    SharedVekImage m_document;
    SFBFacesModel *m_facesModel = nullptr;
    ClippingMasks m_masks;
    ZoomMode m_zoomMode = ZoomFit;
    DisplayMode m_displayMode = ShowSplit;
    float m_minimumZoom = 0.0f;
    float m_fitZoom = 0.0f;
    bool m_leftButtonDown = false;
    QGraphicsScene *m_scene;
    SplitView *m_splitView;
    ItemClipper *m_clipper;
    ImageItem *m_originalItem;
    ImageItem *m_correctedItem;
    OverlayTarget m_overlayTarget = OverlayOnCorrected;
    bool m_whitesClipping = false;
    bool m_blacksClipping = false;
    double m_devicePixelRatio = 1.0;
    QFuture<void> m_maskJob;
    bool m_maskRequestPending = false;
    // The source the clipping masks were built from: they are rebuilt when the
    // image changes, not on every zoom step.
    qint64 m_maskSourceKey = 0;

    // The image items the layers added now go over (null: side not shown),
    // and the size the layers take.
    std::array<ImageItem *, 2> layerParents() const;
    QSizeF layerSize() const;

    ImagePointSelectionLayer *m_pointLayers[2] = {nullptr, nullptr};
    SFBFacesLayer *m_sfbLayers[2] = {nullptr, nullptr};
    FDFacesLayer *m_fdLayers[2] = {nullptr, nullptr};
    // Counts the engine face requests: a fetch that a later add or a removal
    // overtook builds nothing.
    int m_fdRequest = 0;

    QList<QMetaObject::Connection> m_documentConnections;
    QList<QMetaObject::Connection> m_modelConnections;
    QMetaObject::Connection m_splitConnection;
    std::shared_ptr<MaskPlatform> m_maskPlatform;
};
