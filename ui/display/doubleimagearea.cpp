/*
 * Puts two image areas side by side and keeps them together through their change signals instead
 * of commanding both. Region and zoom commands go to the left area alone; its shownRegionChanged
 * then runs follow(), which copies region and zoom to the right, and a change made on the right
 * travels back the same way. The shared m_syncing flag stops these copies from answering each
 * other and also covers a change of photo or model. Photo, point selection, overlay target and
 * wheel switch bypass this route and are set on both sides directly.
 */
#include "ui/display/doubleimagearea.h"

#include "ui/display/singleimagearea.h"

#include <QHBoxLayout>

DoubleImageArea::DoubleImageArea(QWidget *parent)
    : QWidget(parent), m_left(new SingleImageArea(this)), m_right(new SingleImageArea(this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Equal stretch on both sides splits the width evenly: 1000 pixels give 500 to each.
    for (SingleImageArea *area : {m_left, m_right}) {
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHorizontalStretch(1);
        area->setSizePolicy(policy);
        layout->addWidget(area);
    }
    m_left->setDisplayMode(ShowOriginal);
    m_right->setDisplayMode(ShowCorrected);

    // Qt runs connections in the order they were made, so outside listeners hear of a new left
    // region before the right area has followed it.
    connect(m_left, SIGNAL(shownRegionChanged(QRectF)), this, SIGNAL(shownRegionChanged(QRectF)));
    connect(m_left, &SingleImageArea::shownRegionChanged, this, [this] { follow(m_left, m_right); });
    connect(m_right, &SingleImageArea::shownRegionChanged, this, [this] { follow(m_right, m_left); });
    connect(m_left, &SingleImageArea::zoomChanged, this, &DoubleImageArea::zoomChanged);
    connect(m_left, &SingleImageArea::zoomModeChanged, this, &DoubleImageArea::zoomModeChanged);
}

DoubleImageArea::~DoubleImageArea() = default;

void DoubleImageArea::follow(SingleImageArea *from, SingleImageArea *to)
{
    if (m_syncing)
        return;
    // A fitted leader shows the whole photo: nothing the follower does (its
    // own layout, a resize) may pull it out of fit, so the follower re-follows.
    if (from == m_right && m_left->zoomMode() == ZoomFit) {
        from = m_left;
        to = m_right;
    }
    // Moving the follower can raise its own shownRegionChanged, which calls this method again with
    // the roles swapped. The flag makes that nested call return at once; without it the two sides
    // would keep answering each other.
    m_syncing = true;
    to->setShownRegion(from->shownRegion());
    // The zoom is copied after the region, so the follower ends on the leader's own factor.
    to->setZoom(from->zoom(), QPoint());
    m_syncing = false;
}

QRectF DoubleImageArea::shownRegion() const
{
    return m_left->shownRegion();
}

float DoubleImageArea::zoom() const
{
    return m_left->zoom();
}

AbstractImageArea::ZoomMode DoubleImageArea::zoomMode() const
{
    return m_left->zoomMode();
}

void DoubleImageArea::enableWheelEvents(bool enabled)
{
    m_left->enableWheelEvents(enabled);
    m_right->enableWheelEvents(enabled);
}

void DoubleImageArea::centerOnImagePoint(QPointF point)
{
    m_left->centerOnImagePoint(point);
}

void DoubleImageArea::addSFBFacesLayers()
{
    m_left->addSFBFacesLayers();
}

void DoubleImageArea::removeSFBFacesLayers()
{
    m_left->removeSFBFacesLayers();
}

void DoubleImageArea::addFDFacesLayers()
{
    m_left->addFDFacesLayers();
}

void DoubleImageArea::removeFDFacesLayers()
{
    m_left->removeFDFacesLayers();
}

QRect DoubleImageArea::regionLimitedToMaxZoom(QRect region)
{
    return m_left->regionLimitedToMaxZoom(region);
}

void DoubleImageArea::addPointSelectionLayers(ImagePointSelectionModel *model)
{
    m_left->addPointSelectionLayers(model);
    m_right->addPointSelectionLayers(model);
}

void DoubleImageArea::removePointSelectionLayers()
{
    m_left->removePointSelectionLayers();
    m_right->removePointSelectionLayers();
}

void DoubleImageArea::setImageModel(ImageModel *model)
{
    // Between these two calls the sides hold different models, so a region signalled by one must
    // not be copied to the other.
    m_syncing = true;
    m_left->setImageModel(model);
    m_right->setImageModel(model);
    m_syncing = false;
}

ImageModel *DoubleImageArea::imageModel() const
{
    return m_left->imageModel();
}

void DoubleImageArea::setFacesModel(SFBFacesModel *model)
{
    m_left->setFacesModel(model);
}

SFBFacesModel *DoubleImageArea::facesModel() const
{
    return m_left->facesModel();
}

void DoubleImageArea::setShownRegion(QRectF imageRegion)
{
    m_left->setShownRegion(imageRegion);
}

void DoubleImageArea::setZoom(float zoom, QPoint viewAnchor)
{
    m_left->setZoom(zoom, viewAnchor);
}

void DoubleImageArea::zoomIn(QPoint viewAnchor)
{
    m_left->zoomIn(viewAnchor);
}

void DoubleImageArea::zoomOut(QPoint viewAnchor)
{
    m_left->zoomOut(viewAnchor);
}

void DoubleImageArea::setZoomMode(AbstractImageArea::ZoomMode mode)
{
    // The right side is never given a mode, only the resulting region and zoom, which is why
    // follow() asks just the left one whether it is fitted.
    m_left->setZoomMode(mode);
}

void DoubleImageArea::setOverlayTarget(AbstractImageArea::OverlayTarget overlayTarget)
{
    m_left->setOverlayTarget(overlayTarget);
    m_right->setOverlayTarget(overlayTarget);
}

void DoubleImageArea::setVekImage(SharedVekImage image)
{
    // As in setImageModel, following is held back until both sides have the new photo.
    m_syncing = true;
    m_left->setVekImage(image);
    m_right->setVekImage(image);
    m_syncing = false;
}

void DoubleImageArea::setWhitesBlacksClipping(bool bShowWhitesClipping, bool bShowBlacksClipping)
{
    m_right->setWhitesBlacksClipping(bShowWhitesClipping, bShowBlacksClipping);
}
