/*
 * Stands between the interface and one replaceable image area, reached through m_area. Setters
 * that must outlast a swap store their value in a member as well as forwarding it, and
 * setViewMode() replays those members on the new area. The photo's load status drives the spinner
 * and the failure notice through a single connection, replaced with each photo. A new setting that
 * should survive a swap needs both the member and the replay.
 */
#include "ui/display/imagearea.h"

#include "ui/display/doubleimagearea.h"
#include "ui/display/imagepointselectionmodel.h"
#include "ui/display/singleimagearea.h"
#include "ui/widgets/waitingspinnerwidget.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>

ImageArea::ImageArea(QWidget *parent) : QWidget(parent)
{
    registerAbstractImageAreaTypes();
    qRegisterMetaType<ImageArea::ViewMode>("ImageArea::ViewMode");
    // The area has to exist before the calls below, which use m_area, and before the spinner,
    // which as a later sibling is stacked above it.
    host(SingleView);
    m_area->setOverlayTarget(OverlayOnCorrected);
    connectAreaSignals();
    createSpinner();
    m_failureNotice = new QLabel(this);
    m_failureNotice->setObjectName(QStringLiteral("loadFailureNotice"));
    m_failureNotice->setAlignment(Qt::AlignCenter);
    m_failureNotice->setWordWrap(true);
    m_failureNotice->setMargin(24);
    m_failureNotice->setStyleSheet(QStringLiteral("color: rgb(240, 240, 240); font-size: 14pt;"));
    m_failureNotice->hide();
}

ImageArea::~ImageArea() = default;

QWidget *ImageArea::areaWidget() const
{
    // The interface is not itself a widget, so this casts across to the QWidget side of the hosted
    // object.
    return dynamic_cast<QWidget *>(m_area);
}

void ImageArea::host(ViewMode mode)
{
    QWidget *area = nullptr;
    if (mode == DoubleView) {
        auto *twoSides = new DoubleImageArea(this);
        m_area = twoSides;
        area = twoSides;
    } else {
        auto *single = new SingleImageArea(this);
        m_area = single;
        area = single;
    }
    auto *layout = new QHBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(area);
    // Qt refuses a second layout on a widget, so the old one must be deleted before this is called
    // again.
    setLayout(layout);
}

void ImageArea::connectAreaSignals()
{
    QObject *area = m_area->asObject();
    // The interface is no QObject, so its signals are connected by name on asObject(); the
    // signatures in the text must match the declarations.
    connect(area, SIGNAL(shownRegionChanged(QRectF)), this, SIGNAL(shownRegionChanged(QRectF)));
    connect(area, SIGNAL(zoomChanged(float)), this, SIGNAL(zoomChanged(float)));
    connect(area, SIGNAL(zoomModeChanged(AbstractImageArea::ZoomMode)), this,
            SIGNAL(zoomModeChanged(AbstractImageArea::ZoomMode)));
}

void ImageArea::createSpinner()
{
    m_spinner = new WaitingSpinnerWidget(this, true, true);
    const QColor accent(70, 210, 242, 255);
    m_spinner->setColor(accent);
    m_spinner->setRevolutionsPerSecond(0.75);
    m_spinner->setInnerRadius(20);
    m_spinner->setLineLength(20);
    m_spinner->setLineWidth(4);
    QFont font(QStringLiteral("Open Sans"), 14, QFont::Bold, false);
    m_spinner->setTextFont(font);
    m_spinner->setTextColor(accent);
    m_spinner->setText(tr("Applying Lumetta"));
    m_spinner->hide();
}

void ImageArea::hideSpinner()
{
    m_spinner->stop();
}

void ImageArea::setVekImage(SharedVekImage image)
{
    // Drops the previous photo's connection first, or its late status change would stop the
    // spinner of the new one.
    disconnect(m_statusConnection);
    m_image = image;
    // A photo whose corrections are under way, or no photo at all, has nothing
    // to wait for: the indicator goes and the area can be used again.
    if (!image || image->loadStatus() == VekImage::CorrectionsStarted ||
        image->loadStatus() == VekImage::LoadFailed)
        m_spinner->stop();
    else
        m_spinner->start();
    // Any status change stops the spinner, whatever the new status is. The lambda goes through the
    // members, so it reaches the spinner current at that time.
    if (image)
        m_statusConnection = connect(image.data(), &VekImage::requestLoadStatusChange, this, [this] {
            hideSpinner();
            showLoadStatus();
        });
    // The load may have failed before the connection was made, in which case no signal would
    // report it.
    showLoadStatus();
    m_area->setVekImage(image);
}

void ImageArea::showLoadStatus()
{
    const bool failed = m_image && m_image->loadStatus() == VekImage::LoadFailed;
    // Both arguments are filled in by one arg() call, so a file name that itself contains %2 is
    // left as it is.
    if (failed)
        m_failureNotice->setText(tr("%1 could not be opened.\n%2")
                                     .arg(QFileInfo(m_image->filePath()).fileName(), m_image->loadFailure()));
    m_failureNotice->setGeometry(rect());
    m_failureNotice->setVisible(failed);
    if (failed)
        m_failureNotice->raise();
}

void ImageArea::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_failureNotice->setGeometry(rect());
}

double ImageArea::splitterPosition() const
{
    // -1.0 stands for no splitter; outside split display the setter likewise ignores its value.
    return displayMode() == ShowSplit ? m_area->splitterPosition() : -1.0;
}

void ImageArea::setSplitterPosition(double pos)
{
    if (displayMode() == ShowSplit)
        m_area->setSplitterPosition(pos);
}

void ImageArea::addSFBFacesLayers()
{
    m_area->addSFBFacesLayers();
    m_sfbFacesLayers = true;
}

void ImageArea::removeSFBFacesLayers()
{
    m_area->removeSFBFacesLayers();
    m_sfbFacesLayers = false;
}

void ImageArea::addFDFacesLayers()
{
    m_area->addFDFacesLayers();
    m_fdFacesLayers = true;
}

void ImageArea::removeFDFacesLayers()
{
    m_area->removeFDFacesLayers();
    m_fdFacesLayers = false;
}

void ImageArea::addPointSelectionLayers(ImagePointSelectionModel *model)
{
    // A guarded pointer: if the model is deleted meanwhile, a later swap passes null instead of a
    // dangling address.
    m_pointModel = model;
    m_area->addPointSelectionLayers(model);
    m_pointLayers = true;
}

void ImageArea::removePointSelectionLayers()
{
    m_area->removePointSelectionLayers();
    // The model pointer is kept; the flag alone decides whether a swap adds the layers again.
    m_pointLayers = false;
}

void ImageArea::setOverlayTarget(AbstractImageArea::OverlayTarget overlayTarget)
{
    m_overlayTarget = overlayTarget;
    m_area->setOverlayTarget(overlayTarget);
}

void ImageArea::setWhitesBlacksClipping(bool bShowWhitesClipping, bool bShowBlacksClipping)
{
    m_whitesClipping = bShowWhitesClipping;
    m_blacksClipping = bShowBlacksClipping;
    m_area->setWhitesBlacksClipping(bShowWhitesClipping, bShowBlacksClipping);
}

void ImageArea::setViewMode(ImageArea::ViewMode mode)
{
    // Other values are refused because host() would take anything but DoubleView for a single
    // area.
    if (mode == m_viewMode || (mode != SingleView && mode != DoubleView))
        return;
    // View state is read here, while m_area is still the old area.
    const QRectF region = m_area->shownRegion();
    const ZoomMode zoomMode = m_area->zoomMode();
    const float zoom = m_area->zoom();
    m_viewMode = mode;

    // The old area and indicator go once the signals in flight have been
    // delivered; until then they are hidden and say nothing to the facade.
    delete layout();
    // A copy, because setParent(nullptr) below removes entries from the live list during the loop.
    const QObjectList children = this->children();
    for (QObject *child : children) {
        disconnect(child, nullptr, this, nullptr);
        if (auto *widget = qobject_cast<QWidget *>(child))
            widget->hide();
        child->setParent(nullptr);
        child->deleteLater();
    }

    host(mode);
    createSpinner();
    // The photo goes straight to the new area, not through this class's own setVekImage(), so the
    // status connection stays as it is.
    m_area->setVekImage(m_image);
    m_area->setWhitesBlacksClipping(m_whitesClipping, m_blacksClipping);
    m_area->setOverlayTarget(m_overlayTarget);
    if (m_sfbFacesLayers)
        m_area->addSFBFacesLayers();
    if (m_fdFacesLayers)
        m_area->addFDFacesLayers();
    if (m_pointLayers)
        m_area->addPointSelectionLayers(m_pointModel);
    // Connected only after the replay, so signals raised while the new area is being set up are
    // not passed on as changes of view.
    connectAreaSignals();
    emit hostedAreaChanged();

    // Only a manual zoom is carried over; in other modes the new area keeps its own. The call is
    // deferred to the event loop so that the layout can size the area first. Zoom is set before
    // the centre, and the centre is used instead of the whole region because a side of the double
    // view is about half as wide and cannot show the same region at the same zoom.
    if (zoomMode == ZoomManual) {
        QTimer::singleShot(0, this, [this, zoom, region] {
            m_area->setZoom(zoom, QPoint());
            m_area->centerOnImagePoint(region.center());
        });
    }
}
