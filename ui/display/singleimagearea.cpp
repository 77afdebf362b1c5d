// The view side of SingleImageArea: scene per display mode, zoom, shown region,
// document and geometry hookup, mouse and keyboard, overlay layer hosting and
// the split slider operations.

#include "ui/display/singleimagearea.h"

#include "base/sharedconstants.h"
#include "model/document/imagemodel.h"
#include "platform/facade/qvekplatform.h"
#include "tasks/asyncfuture.h"
#include "tasks/executor.h"
#include "ui/display/fdfaceslayer.h"
#include "ui/display/imageitem.h"
#include "ui/display/imagepointselectionlayer.h"
#include "ui/display/itemclipper.h"
#include "ui/display/sfbfaceslayer.h"
#include "ui/display/splitview.h"
#include "ui/display/splitviewmodel.h"

#include <QDebug>
#include <QGestureEvent>
#include <QGraphicsScene>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPinchGesture>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <array>

namespace
{

// The viewport keeps this many pixels free around a fitted photo.
constexpr int kFitMargin = 5;

void takeOutOfScene(QGraphicsScene *scene, QGraphicsItem *item)
{
    if (item->scene() == scene)
        scene->removeItem(item);
    if (item->parentItem())
        item->setParentItem(nullptr);
}

} // namespace

void registerAbstractImageAreaTypes()
{
    qRegisterMetaType<AbstractImageArea::DisplayMode>("AbstractImageArea::DisplayMode");
    qRegisterMetaType<AbstractImageArea::ZoomMode>("AbstractImageArea::ZoomMode");
    qRegisterMetaType<AbstractImageArea::OverlayTarget>("AbstractImageArea::OverlayTarget");
}

const QVector<float> &SingleImageArea::zoomSteps()
{
    static const QVector<float> steps = [] {
        QVector<float> out;
        for (double step : SharedConstants::kZoomSteps)
            out.append(float(step));
        return out;
    }();
    return steps;
}

SingleImageArea::SingleImageArea(QWidget *parent)
    : QGraphicsView(parent), m_scene(new QGraphicsScene(this)), m_splitView(new SplitView),
      m_clipper(new ItemClipper), m_originalItem(new ImageItem), m_correctedItem(new ImageItem)
{
    registerAbstractImageAreaTypes();
    setScene(m_scene);
    setAcceptDrops(false);
    setBackgroundBrush(QColor(27, 27, 27));
    setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    setDragMode(QGraphicsView::ScrollHandDrag);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grabGesture(Qt::PinchGesture);
    // Qt 5.15 folds high-quality antialiasing into Antialiasing, and a default
    // pen is non-cosmetic already.
    setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);

    // Read once; following a move to another screen is not asked for.
    const QList<QScreen *> screens = QGuiApplication::screens();
    if (!screens.isEmpty())
        m_devicePixelRatio = screens.first()->devicePixelRatio();

    rebuildScene();
    m_maskJob = AsyncFuture::completed();
}

SingleImageArea::~SingleImageArea()
{
    // Whatever the scene still holds of the photo goes first, so the split view
    // and the clipper find no image items of ours when they are deleted.
    removePointSelectionLayers();
    takeOutOfScene(m_scene, m_originalItem);
    takeOutOfScene(m_scene, m_correctedItem);
    delete m_originalItem;
    delete m_correctedItem;
    takeOutOfScene(m_scene, m_splitView);
    delete m_splitView;
    takeOutOfScene(m_scene, m_clipper);
    delete m_clipper;
    // A running mask job's continuation is bound to this area and is dropped.
    m_maskJob.cancel();
}

// --- Scene per display mode -------------------------------------------------

void SingleImageArea::rebuildScene()
{
    takeOutOfScene(m_scene, m_originalItem);
    takeOutOfScene(m_scene, m_correctedItem);
    disconnect(m_splitConnection);
    takeOutOfScene(m_scene, m_splitView);
    takeOutOfScene(m_scene, m_clipper);

    switch (m_displayMode) {
    case ShowOriginal:
    case ShowCorrected:
        m_scene->addItem(m_clipper);
        m_clipper->setClipRect(m_shownRegion);
        (m_displayMode == ShowOriginal ? m_originalItem : m_correctedItem)->setParentItem(m_clipper);
        break;
    case ShowSplit:
        m_scene->addItem(m_splitView);
        m_splitView->setItems(m_originalItem, m_correctedItem);
        m_splitView->setSplitRect(m_shownRegion);
        m_splitView->setZoom(m_zoom);
        m_splitConnection = connect(m_splitView, &SplitView::splitterPositionChanged, this,
                                    &SingleImageArea::sliderPositionChanged);
        break;
    }
}

void SingleImageArea::setDisplayMode(AbstractImageArea::DisplayMode mode)
{
    if (mode == m_displayMode)
        return;
    m_displayMode = mode;
    rebuildScene();
}

// --- Zoom --------------------------------------------------------------------

void SingleImageArea::updateMinimumZoom()
{
    if (!m_imageModel)
        return;
    const QRectF crop = m_imageModel->fullResCropRect();
    // A photo without extent has no fit zoom to keep.
    if (!crop.isValid())
        return;
    const QSize viewport = this->viewport()->size();
    m_fitZoom = float(std::min((viewport.width() - kFitMargin) / crop.width(),
                               (viewport.height() - kFitMargin) / crop.height()));
    // No zoom smaller than the fit, except that a photo smaller than the view
    // can still be shown pixel for pixel.
    m_minimumZoom = std::min(m_fitZoom, float(1.0 / m_devicePixelRatio));
}

void SingleImageArea::updateFitZoom()
{
    if (!m_imageModel || !m_imageModel->fullResCropRect().isValid())
        return;
    const QRectF crop = m_imageModel->fullResCropRect();
    const QSize viewport = this->viewport()->size();
    const double w = (viewport.width() - kFitMargin) / crop.width();
    const double h = (viewport.height() - kFitMargin) / crop.height();
    if (m_zoomMode == ZoomFit)
        m_zoom = float(std::min(w, h));
    else if (m_zoomMode == ZoomFill)
        m_zoom = float(std::max(w, h));
    if (m_minimumZoom > m_zoom)
        m_zoom = m_minimumZoom;
    centerOn(m_shownRegion.center());
    setTransform(QTransform::fromScale(m_zoom, m_zoom));
    setSceneRect(crop);
    propagateZoom();
    update();
    emit zoomChanged(m_zoom);
}

void SingleImageArea::propagateZoom()
{
    if (!m_document || !m_imageModel)
        return;
    if (m_displayMode == ShowSplit)
        m_splitView->setZoom(m_zoom);
    for (ImagePointSelectionLayer *layer : m_pointLayers)
        if (layer)
            layer->setZoom(m_zoom);
    for (SFBFacesLayer *layer : m_sfbLayers)
        if (layer)
            layer->setZoom(m_zoom);
    m_document->setShouldComputeFullRes(needsFullResolution());
    const VekImage::ImageTypes available = m_document->availableImages();
    updateOriginalImage(available);
    updateCorrectedImage(available);
}

void SingleImageArea::setZoom(float zoom, QPoint viewAnchor)
{
    setZoomMode(ZoomManual);
    if (zoom == m_zoom)
        return;
    const bool anchored = !viewAnchor.isNull();
    if (anchored) {
        setTransformationAnchor(QGraphicsView::NoAnchor);
        setResizeAnchor(QGraphicsView::NoAnchor);
    }
    const QPointF p0 = mapToScene(viewAnchor);
    float z = zoom;
    if (!(m_minimumZoom < z))
        z = m_minimumZoom;
    // A photo whose fit is above the largest step keeps its fit as the ceiling.
    const float ceiling = std::max(kMaxZoom, m_fitZoom);
    if (z > ceiling)
        z = ceiling;
    if (!(z > kMinZoom))
        z = kMinZoom;
    m_zoom = z;
    updateFitZoom();
    if (anchored) {
        const QPointF p1 = mapToScene(viewAnchor);
        translate(p1.x() - p0.x(), p1.y() - p0.y());
        setTransformationAnchor(QGraphicsView::AnchorViewCenter);
        setResizeAnchor(QGraphicsView::AnchorViewCenter);
    }
    emitShownRegion();
}

void SingleImageArea::zoomIn(QPoint viewAnchor)
{
    const double d = double(m_zoom) * m_devicePixelRatio;
    for (float step : zoomSteps()) {
        if (step > d) {
            setZoom(float(step / m_devicePixelRatio), viewAnchor);
            return;
        }
    }
}

void SingleImageArea::zoomOut(QPoint viewAnchor)
{
    const double d = double(m_zoom) * m_devicePixelRatio;
    const QVector<float> &steps = zoomSteps();
    for (auto it = steps.crbegin(); it != steps.crend(); ++it) {
        if (*it < d) {
            setZoom(float(*it / m_devicePixelRatio), viewAnchor);
            return;
        }
    }
}

void SingleImageArea::setZoomMode(AbstractImageArea::ZoomMode mode)
{
    if (mode == m_zoomMode)
        return;
    m_zoomMode = mode;
    emit zoomModeChanged(mode);
    if (mode == ZoomFit || mode == ZoomFill)
        updateFitZoom();
    emitShownRegion();
}

void SingleImageArea::wheelEvent(QWheelEvent *event)
{
    event->accept();
    if (!m_wheelEnabled)
        return;
    // A hosting area (the facade, or the side-by-side area) decides how its
    // sides follow, so the wheel goes to it when there is one.
    AbstractImageArea *target = this;
    if (QObject *host = parent())
        if (auto *area = static_cast<AbstractImageArea *>(host->qt_metacast(AbstractImageArea_iid)))
            target = area;
    const int dy = event->angleDelta().y();
    const QPoint anchor = event->position().toPoint();
    if (dy > 0)
        target->zoomIn(anchor);
    else if (dy < 0)
        target->zoomOut(anchor);
}

bool SingleImageArea::event(QEvent *event)
{
    if (event->type() == QEvent::Gesture) {
        auto *gestures = static_cast<QGestureEvent *>(event);
        if (auto *pinch = static_cast<QPinchGesture *>(gestures->gesture(Qt::PinchGesture))) {
            gestures->setAccepted(pinchTriggered(pinch));
            return true;
        }
    }
    return QGraphicsView::event(event);
}

bool SingleImageArea::pinchTriggered(QPinchGesture *gesture)
{
    if (!(gesture->changeFlags() & QPinchGesture::ScaleFactorChanged) || !m_wheelEnabled)
        return false;
    setZoom(float(gesture->scaleFactor() * m_zoom), QPoint());
    return true;
}

void SingleImageArea::resizeEvent(QResizeEvent *event)
{
    QGraphicsView::resizeEvent(event);
    updateMinimumZoom();
    updateFitZoom();
    emitShownRegion();
}

// --- Shown region --------------------------------------------------------------

QTransform SingleImageArea::sceneTransform() const
{
    // The orientation alone turns a photo about its origin, into negative
    // coordinates for a quarter or half turn, while the crop rectangle (the
    // scene rectangle) is measured from the oriented photo's corner: the
    // normalising transform is the orientation with that shift.
    return m_imageModel ? m_imageModel->normalisingTransform() : QTransform();
}

QRectF SingleImageArea::shownRegion() const
{
    if (!m_imageModel)
        return QRectF();
    return sceneTransform().inverted().mapRect(m_shownRegion);
}

void SingleImageArea::emitShownRegion()
{
    if (!m_imageModel)
        return;
    const QRectF visible = mapToScene(viewport()->rect()).boundingRect();
    m_shownRegion = m_imageModel->fullResCropRect().intersected(visible);
    if (m_displayMode == ShowSplit)
        m_splitView->setSplitRect(m_shownRegion);
    else
        m_clipper->setClipRect(m_shownRegion);
    emit shownRegionChanged(sceneTransform().inverted().mapRect(m_shownRegion));
}

void SingleImageArea::setShownRegion(QRectF imageRegion)
{
    if (!m_imageModel || !m_imageModel->fullResCropRect().isValid())
        return;
    if (m_zoomMode == ZoomFit) {
        m_zoomMode = ZoomManual;
        emit zoomModeChanged(ZoomManual);
    }
    const QRectF r = sceneTransform().mapRect(imageRegion).intersected(m_imageModel->fullResCropRect());
    fitExactly(r);
    emitShownRegion();
    m_zoom = float(transform().m11());
    propagateZoom();
    emit zoomChanged(m_zoom);
}

void SingleImageArea::fitExactly(const QRectF &r)
{
    // As large as fits, and no smaller: the graphics view's own fitInView keeps
    // a margin of two pixels, so handing a view its own shown region (the zoom
    // lock does so on every pan) shrank the zoom a little at each round trip.
    const QRectF view = viewport()->rect();
    if (r.isEmpty() || view.isEmpty())
        return;
    const double scale = std::min(view.width() / r.width(), view.height() / r.height());
    setTransform(QTransform::fromScale(scale, scale));
    // Scrolled to the nearest whole pixel: centerOn truncates, and a centre a
    // hair below a whole pixel after the round trip moved the view by one.
    const QPointF centre = transform().map(r.center());
    horizontalScrollBar()->setValue(qRound(centre.x() - view.width() / 2.0));
    verticalScrollBar()->setValue(qRound(centre.y() - view.height() / 2.0));
}

void SingleImageArea::centerOnImagePoint(QPointF point)
{
    if (!m_imageModel)
        return;
    centerOn(sceneTransform().map(point));
    emitShownRegion();
}

QRect SingleImageArea::regionLimitedToMaxZoom(QRect region)
{
    if (!m_imageModel) {
        qDebug() << "NO IMAGE MODEL: SingleImageArea::regionLimitedToMaxZoom";
        return QRect();
    }
    const QTransform transform = sceneTransform();
    const QRect crop = m_imageModel->fullResCropRect().toRect();
    const QRect r = transform.mapRect(region);
    if (!crop.contains(r))
        return region;
    const QRectF v = mapToScene(viewport()->rect()).boundingRect();
    const double m = this->transform().m11();
    const double vw = v.width() * m * m_devicePixelRatio;
    const double vh = v.height() * m * m_devicePixelRatio;
    // A view without extent has no zoom to limit.
    if (!(vw > 0.0) || !(vh > 0.0))
        return region;
    // A region without width or height is taken as one pixel wide or high, so
    // a point is shown at the largest zoom instead of dividing by zero.
    const double rw = std::max(r.width(), 1);
    const double rh = std::max(r.height(), 1);
    const double needed = rw / rh < vw / vh ? vh / rh : vw / rw;
    const double g = std::max(1.0, needed / double(kMaxZoom));
    const QPoint c = r.center();
    const double w = rw * g;
    const double h = rh * g;
    QRect n(int(c.x() - w * 0.5), int(c.y() - h * 0.5), int(w), int(h));
    n &= crop;
    return transform.inverted().mapRect(n);
}

QRectF SingleImageArea::toNormalizedSceneRect(QGraphicsView *view, QRectF rect)
{
    const QRectF s = view ? view->sceneRect() : QRectF();
    if (!rect.isValid() || !s.isValid())
        return QRectF();
    return QRectF((rect.left() - s.left()) / s.width(), (rect.top() - s.top()) / s.height(),
                  rect.width() / s.width(), rect.height() / s.height());
}

QRectF SingleImageArea::fromNormalizedSceneRect(QGraphicsView *view, QRectF rel)
{
    if (rel.isEmpty() || !view)
        return QRectF();
    const QRectF s = view->sceneRect();
    return QRectF(s.left() + s.width() * rel.left(), s.top() + s.height() * rel.top(),
                  s.width() * rel.width(), s.height() * rel.height());
}

// --- Photo document and geometry model ----------------------------------------

void SingleImageArea::setImageModel(ImageModel *model)
{
    for (const QMetaObject::Connection &connection : qAsConst(m_modelConnections))
        disconnect(connection);
    m_modelConnections.clear();
    m_imageModel = model;
    setItemsVisible(model != nullptr);
    if (!model)
        return;
    m_modelConnections << connect(model, &QObject::destroyed, this, [this] { m_imageModel = nullptr; });
    m_modelConnections << connect(model, &ImageModel::requestCropChange, this, &SingleImageArea::cropChange);
    updateMinimumZoom();
    updateFitZoom();
    emitShownRegion();
    m_modelConnections << connect(model, &ImageModel::requestTransformChange, this,
                                  &SingleImageArea::imageTransformChange);
    imageTransformChange();
}

void SingleImageArea::setItemsVisible(bool visible)
{
    m_originalItem->setVisible(visible);
    m_correctedItem->setVisible(visible);
    m_splitView->setVisible(visible);
    for (ImagePointSelectionLayer *layer : m_pointLayers)
        if (layer)
            layer->setVisible(visible);
    for (SFBFacesLayer *layer : m_sfbLayers)
        if (layer)
            layer->setVisible(visible);
    for (FDFacesLayer *layer : m_fdLayers)
        if (layer)
            layer->setVisible(visible);
}

void SingleImageArea::cropChange()
{
    updateMinimumZoom();
    updateFitZoom();
    emitShownRegion();
}

void SingleImageArea::imageTransformChange()
{
    if (m_imageModel) {
        m_originalItem->setTransform(sceneTransform());
        m_correctedItem->setTransform(sceneTransform());
    }
    updateMinimumZoom();
    updateFitZoom();
    emitShownRegion();
}

void SingleImageArea::imageSizeChange()
{
    if (!m_document)
        return;
    const QSizeF size(m_document->fullResSize());
    m_originalItem->setSize(size);
    m_correctedItem->setSize(size);
    for (ImagePointSelectionLayer *layer : m_pointLayers)
        if (layer)
            layer->setImageSize(size);
    for (SFBFacesLayer *layer : m_sfbLayers)
        if (layer)
            layer->setBoundingRect(size);
    updateMinimumZoom();
    // A new photo size always returns to fit, announced even from fit.
    m_zoomMode = ZoomManual;
    setZoomMode(ZoomFit);
    emitShownRegion();
}

void SingleImageArea::setFacesModel(SFBFacesModel *model)
{
    m_facesModel = model;
    for (SFBFacesLayer *layer : m_sfbLayers)
        if (layer)
            layer->setFacesModel(model);
}

void SingleImageArea::setVekImage(SharedVekImage image)
{
    if (image == m_document)
        return;
    if (m_document) {
        for (const QMetaObject::Connection &connection : qAsConst(m_documentConnections))
            disconnect(connection);
        m_documentConnections.clear();
        setFacesModel(nullptr);
        setImageModel(nullptr);
    }
    m_document = image;
    if (!image) {
        m_originalItem->setImage(QImage());
        m_correctedItem->setImage(QImage());
        updateClippingMasks();
        return;
    }
    VekImage *document = image.data();
    m_documentConnections << connect(document, &VekImage::requestImageSizeChange, this,
                                     &SingleImageArea::imageSizeChange);
    imageSizeChange();
    m_documentConnections << connect(document, &VekImage::requestImageChange, this,
                                     &SingleImageArea::updateImages);
    updateImages(document->availableImages());
    m_documentConnections << connect(document, &VekImage::requestImageModelChange, this,
                                     &SingleImageArea::setImageModel);
    setImageModel(document->imageModel());
    m_documentConnections << connect(document, &VekImage::requestSFBFacesModelChange, this,
                                     &SingleImageArea::setFacesModel);
    setFacesModel(document->sfbFacesModel());
    m_documentConnections << connect(document, &VekImage::showMask, this, &SingleImageArea::showImageMask);
    m_documentConnections << connect(document, &VekImage::hideMask, this, &SingleImageArea::hideImageMask);
}

// --- Mouse and keyboard ----------------------------------------------------------

void SingleImageArea::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_leftButtonDown = true;
        emit imageAreaSelected(this);
    }
    QGraphicsItem *item = itemAt(event->pos());
    // The engine's face boxes are drawn by the items of their layer's group.
    if (item && item->group())
        item = item->group();
    // Holding the button on the photo shows the whole region before the
    // correction; the slider's own handle and line, face items and picked
    // points do not count, nor does a click that places an eye of a new face.
    const bool onPhoto =
        item && (item == m_originalItem || item == m_correctedItem ||
                 std::find(std::begin(m_sfbLayers), std::end(m_sfbLayers), item) != std::end(m_sfbLayers) ||
                 std::find(std::begin(m_fdLayers), std::end(m_fdLayers), item) != std::end(m_fdLayers));
    if (m_facesModel && !m_facesModel->isCreatingFace() && m_displayMode == ShowSplit && onPhoto)
        m_splitView->setHasSplit(false);
    QGraphicsView::mousePressEvent(event);
}

void SingleImageArea::mouseReleaseEvent(QMouseEvent *event)
{
    m_leftButtonDown = false;
    if (m_displayMode == ShowSplit)
        m_splitView->setHasSplit(true);
    QGraphicsView::mouseReleaseEvent(event);
}

void SingleImageArea::mouseMoveEvent(QMouseEvent *event)
{
    QGraphicsView::mouseMoveEvent(event);
    if (m_leftButtonDown && !m_splitView->isDragging())
        emitShownRegion();
}

void SingleImageArea::leaveEvent(QEvent *event)
{
    QGraphicsView::leaveEvent(event);
    m_leftButtonDown = false;
}

void SingleImageArea::keyPressEvent(QKeyEvent *event)
{
    QGraphicsView::keyPressEvent(event);
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_Right:
    case Qt::Key_Down:
        emitShownRegion();
        break;
    default:
        break;
    }
}

// --- Overlay layers ----------------------------------------------------------------

namespace
{
template <class Layer> void deleteLayers(Layer *(&layers)[2])
{
    for (Layer *&layer : layers) {
        if (!layer)
            continue;
        if (layer->scene())
            layer->scene()->removeItem(layer);
        delete layer;
        layer = nullptr;
    }
}
} // namespace

std::array<ImageItem *, 2> SingleImageArea::layerParents() const
{
    // The sides the display mode shows now; layers stay with their side when
    // the mode changes later.
    const bool original = m_displayMode == ShowOriginal || m_displayMode == ShowSplit;
    const bool corrected = m_displayMode == ShowCorrected || m_displayMode == ShowSplit;
    return {original ? m_originalItem : nullptr, corrected ? m_correctedItem : nullptr};
}

QSizeF SingleImageArea::layerSize() const
{
    return m_document ? QSizeF(m_document->fullResSize()) : m_originalItem->size();
}

void SingleImageArea::addSFBFacesLayers()
{
    removeSFBFacesLayers();
    if (!m_facesModel)
        return;
    const std::array<ImageItem *, 2> parents = layerParents();
    for (int side = 0; side < 2; ++side) {
        if (!parents[side])
            continue;
        auto *layer = new SFBFacesLayer(parents[side]);
        layer->setBoundingRect(layerSize());
        layer->setZoom(m_zoom);
        layer->setFacesModel(m_facesModel);
        m_sfbLayers[side] = layer;
    }
}

void SingleImageArea::removeSFBFacesLayers()
{
    deleteLayers(m_sfbLayers);
}

void SingleImageArea::addFDFacesLayers()
{
    removeFDFacesLayers();
    if (!m_document)
        return;
    // The engine's faces wait for the photo's analysis: they are fetched on
    // the pool and the layers built here once they arrive, unless the area is
    // gone or the layers were asked for again or removed meanwhile.
    const int request = m_fdRequest;
    const std::array<ImageItem *, 2> parents = layerParents();
    QPointer<QVEKPlatform> platform = m_document->platform();
    AsyncFuture::observe(Executor::run([platform] {
        return FDFacesLayer::engineFaces(platform.data());
    })).subscribe(this, [this, request, parents](const QList<FAEFaceRect> &faces) {
        if (request != m_fdRequest)
            return;
        for (int side = 0; side < 2; ++side)
            if (parents[side])
                m_fdLayers[side] = new FDFacesLayer(faces, parents[side]);
    });
}

void SingleImageArea::removeFDFacesLayers()
{
    ++m_fdRequest;
    deleteLayers(m_fdLayers);
}

void SingleImageArea::addPointSelectionLayers(ImagePointSelectionModel *model)
{
    for (ImagePointSelectionLayer *layer : m_pointLayers)
        if (layer)
            layer->setModel(model);
    removePointSelectionLayers();
    if (!model)
        return;
    const std::array<ImageItem *, 2> parents = layerParents();
    for (int side = 0; side < 2; ++side) {
        if (!parents[side])
            continue;
        auto *layer = new ImagePointSelectionLayer(parents[side]);
        layer->setModel(model);
        layer->setImageSize(layerSize());
        layer->setZoom(m_zoom);
        m_pointLayers[side] = layer;
    }
}

void SingleImageArea::removePointSelectionLayers()
{
    deleteLayers(m_pointLayers);
}

// --- Split slider operations ---------------------------------------------------------

double SingleImageArea::splitterPosition() const
{
    return m_displayMode == ShowSplit ? m_splitView->model()->splitterPos() : -1.0;
}

void SingleImageArea::setSplitterPosition(double pos)
{
    if (m_displayMode == ShowSplit)
        m_splitView->model()->setSplitterPos(pos);
}

void SingleImageArea::centerPreviewSlider()
{
    setZoomMode(ZoomFit);
    if (m_displayMode == ShowSplit)
        m_splitView->centerSplitter();
}

void SingleImageArea::resetPreviewSlider()
{
    if (m_displayMode == ShowSplit)
        m_splitView->resetSplitter();
}
