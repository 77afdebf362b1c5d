/*
 * Shows a page of photos in a grid of cells, tracks which cell is current, and carries zoom,
 * slider and correction values between them. displayImages builds the cells and hands out the
 * photos. A click in another cell only emits requestCurrentImageChange; the switch happens when
 * setCurrentImage or currentFileIndexChanged is called, both of which lead to selectCell. The
 * current area's signals are connected anew at a switch, so locked zoom and sliders follow that
 * cell alone. A rebuilt grid has no current cell until one is selected.
 */
#include "ui/mainwindow/pagegridview.h"

#include "model/document/imagemodel.h"
#include "model/document/vekdetector.h"
#include "ui/display/singleimagearea.h"
#include "ui/mainwindow/pageitemwidget.h"
#include "ui/state/appstatemanager.h"

#include <QGraphicsView>
#include <QGridLayout>
#include <QPainter>
#include <QSignalBlocker>

namespace
{

const QColor kOutlineColour(69, 197, 227);

// One grid distributes slider positions at a time: setting a slider in one
// cell reports back through the same signal.
bool g_synchronizingSlider = false;

// Maps from the photo's own coordinates to the scene as displayed; without an area or a model it
// is the identity, so callers need no null check.
QTransform orientationOf(ImageArea *area)
{
    ImageModel *model = area ? area->imageModel() : nullptr;
    return model ? model->transform() : QTransform();
}

} // namespace

PageGridView::PageGridView(QWidget *parent) : QWidget(parent), m_layout(new QGridLayout(this))
{
    qRegisterMetaType<SingleImageArea *>("SingleImageArea*");
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(1);
    rebuildGrid(1, 1, ImageArea::SingleView);
    selectCell(0);
    connect(AppStateManager::instance(), &AppStateManager::faceStateChanged, this,
            &PageGridView::setupFaceLayers);
}

PageGridView::~PageGridView()
{
    for (PageItemWidget *cell : qAsConst(m_cells))
        cell->deleteLater();
}

QList<ImageArea *> PageGridView::imageAreas() const
{
    QList<ImageArea *> areas;
    for (PageItemWidget *cell : m_cells)
        areas << cell->imageArea();
    return areas;
}

// A call with the shape already in place keeps the cells, their connections and the current cell,
// and viewMode is then not used. Otherwise the stored pointers to old cells are dropped here,
// since those cells are about to be destroyed.
void PageGridView::rebuildGrid(int columns, int rows, ImageArea::ViewMode viewMode)
{
    if (columns == m_columns && rows == m_rows)
        return;
    m_columns = columns;
    m_rows = rows;
    disconnectCurrentArea();
    for (PageItemWidget *cell : qAsConst(m_cells)) {
        m_layout->removeWidget(cell);
        cell->hide();
        // Deletion waits for the event loop because the rebuild may have been started from a
        // signal of this very cell; hiding it keeps it off the screen until then.
        cell->deleteLater();
    }
    m_cells.clear();
    m_hostedConnections.clear();
    m_currentCell = nullptr;
    m_pending = PendingQuickCorrect();
    if (columns * rows < 1)
        return;
    for (int i = 0; i < columns * rows; ++i) {
        auto *cell = new PageItemWidget;
        cell->imageArea()->setViewMode(viewMode);
        // Cells fill row by row: with three columns, cell 4 goes to row 1, column 1.
        m_layout->addWidget(cell, i / columns, i % columns);
        m_cells << cell;
        connectHostedArea(cell);
        // An image area can replace the widget it hosts, and connections to the old widget do not
        // carry over to the new one.
        connect(cell->imageArea(), &ImageArea::hostedAreaChanged, this, [this, cell] {
            connectHostedArea(cell);
            if (cell == m_currentCell)
                connectCurrentArea();
        });
        // The captured index stays right because cells are not reordered, only replaced all
        // together.
        connect(cell, &PageItemWidget::quickCorrectChanged, this,
                [this, cell, i](QuickCorrectAction action, Qt::MouseButton button,
                                Qt::KeyboardModifiers modifiers) {
                    onQuickCorrect(cell, i, action, button, modifiers);
                });
    }
}

void PageGridView::connectHostedArea(PageItemWidget *cell)
{
    // The old connections go first, or an area that is still hosted would deliver its signals
    // twice.
    for (const QMetaObject::Connection &c : m_hostedConnections.value(cell))
        disconnect(c);
    QList<QMetaObject::Connection> connections;
    if (auto *area = qobject_cast<SingleImageArea *>(cell->imageArea()->areaWidget())) {
        connections << connect(area, &SingleImageArea::imageAreaSelected, this,
                               &PageGridView::imageAreaSelected);
        connections << connect(area, &SingleImageArea::editedLowResUpdated, cell,
                               &PageItemWidget::setQuickCorrectValues);
    }
    m_hostedConnections.insert(cell, connections);
}

void PageGridView::displayImages(QList<SharedVekImage> images, int nrColumns, int nrRows,
                                 ImageArea::ViewMode viewMode)
{
    rebuildGrid(nrColumns, nrRows, viewMode);
    m_images.clear();
    // Photos beyond the number of cells are left out: eight photos on a three by two grid show the
    // first six.
    const int shown = std::min(images.size(), m_cells.size());
    for (int i = 0; i < shown; ++i) {
        PageItemWidget *cell = m_cells.at(i);
        cell->show();
        cell->imageArea()->setVekImage(images.at(i));
        cell->setQuickCorrectValues(images.at(i));
        m_images << images.at(i).toWeakRef();
    }
    // Hidden cells keep their room, so the grid keeps its shape.
    for (int i = shown; i < m_cells.size(); ++i) {
        PageItemWidget *cell = m_cells.at(i);
        QSizePolicy policy = cell->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        cell->setSizePolicy(policy);
        cell->hide();
    }
}

SharedVekImage PageGridView::shownImage(int index) const
{
    return index >= 0 && index < m_images.size() ? m_images.at(index).toStrongRef() : SharedVekImage();
}

void PageGridView::disconnectCurrentArea()
{
    for (const QMetaObject::Connection &c : qAsConst(m_currentConnections))
        disconnect(c);
    m_currentConnections.clear();
}

void PageGridView::connectCurrentArea()
{
    disconnectCurrentArea();
    if (!m_currentCell)
        return;
    ImageArea *area = m_currentCell->imageArea();
    m_currentConnections << connect(area, &ImageArea::shownRegionChanged, this,
                                    &PageGridView::synchronizeShownRegion);
    // The hosted area is known here only as a QWidget, so its slider signal has to be named by
    // text and is looked up at run time.
    if (QWidget *hosted = area->areaWidget())
        m_currentConnections << connect(hosted, SIGNAL(sliderPositionChanged(double)), this,
                                        SLOT(synchronizeSliderPosition(double)));
}

// m_currentCell changes before the signals go out, so listeners that ask for the current cell get
// the new one. The old area is null for the first selection after a rebuild. Synchronizing is
// connected last, so what listeners do to the new area is not yet copied to the other cells.
void PageGridView::selectCell(int idxOnPage)
{
    if (idxOnPage < 0 || idxOnPage >= m_cells.size() || m_cells.at(idxOnPage) == m_currentCell)
        return;
    PageItemWidget *old = m_currentCell;
    disconnectCurrentArea();
    m_currentCell = m_cells.at(idxOnPage);
    emit activeImageAreaChanged(idxOnPage, m_currentCell->imageArea(), old ? old->imageArea() : nullptr);
    // A quick correction waiting for a cell applies only when that very cell
    // became current; any other change drops it, so a later switch never
    // applies a step nobody asked for there.
    const PendingQuickCorrect pending = m_pending;
    // Cleared before the signal, so a listener that leads back into selectCell cannot apply the
    // same step twice.
    m_pending = PendingQuickCorrect();
    if (pending.cell && pending.cell == m_currentCell)
        emit quickCorrectChanged(pending.action, pending.button, pending.modifiers);
    connectCurrentArea();
    update();
}

void PageGridView::setCurrentImage(SharedVekImage image)
{
    // The null check matters: a destroyed photo's weak reference also gives null and would match a
    // null image. If a photo is shown twice, its first cell is taken.
    for (int i = 0; i < m_images.size(); ++i)
        if (image && m_images.at(i).toStrongRef() == image) {
            selectCell(i);
            return;
        }
}

void PageGridView::currentFileIndexChanged(int, int, int idxOnPage)
{
    selectCell(idxOnPage);
}

void PageGridView::imageAreaSelected(SingleImageArea *selection)
{
    if (!selection || (m_currentCell && m_currentCell->imageArea()->areaWidget() == selection))
        return;
    for (int i = 0; i < m_cells.size(); ++i) {
        if (qobject_cast<SingleImageArea *>(m_cells.at(i)->imageArea()->areaWidget()) != selection)
            continue;
        if (const SharedVekImage image = shownImage(i))
            emit requestCurrentImageChange(i, image);
        return;
    }
}

void PageGridView::onQuickCorrect(PageItemWidget *cell, int index, QuickCorrectAction action,
                                  Qt::MouseButton button, Qt::KeyboardModifiers modifiers)
{
    if (cell == m_currentCell) {
        emit quickCorrectChanged(action, button, modifiers);
        emit changed(false);
        return;
    }
    // Stored before the request, because a listener may switch cells during the emit and
    // selectCell must find the step by then. A further click on another cell replaces it, so at
    // most one step waits.
    m_pending = {cell, action, button, modifiers};
    emit requestCurrentImageChange(index, shownImage(index));
}

void PageGridView::setViewMode(ImageArea::ViewMode mode)
{
    if (m_currentCell)
        m_currentCell->imageArea()->setViewMode(mode);
    m_zoomLocked = false;
}

void PageGridView::setZoomMode(AbstractImageArea::ZoomMode mode)
{
    for (PageItemWidget *cell : qAsConst(m_cells))
        cell->imageArea()->setZoomMode(mode);
}

void PageGridView::setZoomLocked(bool locked)
{
    m_zoomLocked = locked;
}

void PageGridView::clearImages()
{
    for (PageItemWidget *cell : qAsConst(m_cells))
        cell->clearImage();
}

void PageGridView::setCurrentQuickCorrectButtonsVisible(bool visible, bool retainSizeWhenHidden)
{
    if (m_currentCell)
        m_currentCell->setQuickCorrectButtonsVisible(visible, retainSizeWhenHidden);
}

void PageGridView::setActionValue(QuickCorrectAction action, int value)
{
    if (m_currentCell)
        m_currentCell->setQuickCorrectValue(int(action), value);
}

void PageGridView::setQuickCorrectButtonsVisible(bool visible, bool retainSizeWhenHidden)
{
    for (PageItemWidget *cell : qAsConst(m_cells))
        cell->setQuickCorrectButtonsVisible(visible, retainSizeWhenHidden);
}

// The SFB layers follow the control-point setting in every cell; the FD layers follow the
// face-detection setting in the current cell alone.
void PageGridView::setupFaceLayers()
{
    const AppStateManager *state = AppStateManager::instance();
    for (PageItemWidget *cell : qAsConst(m_cells)) {
        if (state->controlPointsEnabled())
            cell->imageArea()->addSFBFacesLayers();
        else
            cell->imageArea()->removeSFBFacesLayers();
    }
    if (!m_currentCell)
        return;
    m_currentCell->imageArea()->removeFDFacesLayers();
    if (state->faceDetectionEnabled())
        m_currentCell->imageArea()->addFDFacesLayers();
}

// The region goes from the current photo's own coordinates to its scene and then to a relative
// form, and back the same way for another cell, using that cell's orientation. So photos turned
// differently still show matching parts: under a quarter turn, a region 200 wide and 100 high
// covers 100 by 200 in the scene.
void PageGridView::synchronizeShownRegion(QRectF shownRegion)
{
    if (!m_zoomLocked || !m_currentCell)
        return;
    ImageArea *current = m_currentCell->imageArea();
    auto *view = qobject_cast<QGraphicsView *>(current->areaWidget());
    if (!view)
        return;
    const QRectF scene = orientationOf(current).mapRect(shownRegion);
    const QRectF relative =
        SingleImageArea::toNormalizedSceneRect(view, shownRegion.isValid() ? scene : QRectF());
    for (PageItemWidget *cell : qAsConst(m_cells)) {
        if (cell == m_currentCell)
            continue;
        ImageArea *area = cell->imageArea();
        auto *other = qobject_cast<QGraphicsView *>(area->areaWidget());
        if (!other)
            break;
        const QRectF placed = SingleImageArea::fromNormalizedSceneRect(other, relative);
        area->setShownRegion(placed.isEmpty() ? QRectF() : orientationOf(area).inverted().mapRect(placed));
    }
    // A new region changes what fraction a given slider position stands for, so the sliders are
    // placed again.
    synchronizeSliderPosition(current->splitterPosition());
}

void PageGridView::synchronizeSliderPosition(double pos)
{
    if (!m_currentCell || !m_zoomLocked || g_synchronizingSlider)
        return;
    ImageArea *current = m_currentCell->imageArea();
    if (current->displayMode() != AbstractImageArea::ShowSplit || !current->shownRegion().isValid())
        return;
    const QRectF visible = orientationOf(current).mapRect(current->shownRegion());
    if (visible.width() <= 0)
        return;
    g_synchronizingSlider = true;
    // The slider is carried over as a fraction of the visible width: with 100 to 500 visible and
    // the slider at 200 the fraction is 0.25, and a cell showing 0 to 800 gets its slider at 200.
    const double fraction = (pos - visible.left()) / visible.width();
    for (PageItemWidget *cell : qAsConst(m_cells)) {
        if (cell == m_currentCell)
            continue;
        ImageArea *area = cell->imageArea();
        const QRectF region = orientationOf(area).mapRect(area->shownRegion());
        area->setSplitterPosition(region.left() + fraction * region.width());
    }
    g_synchronizingSlider = false;
}

// Writes the three colour channels only; the block's other values stay as they are.
void PageGridView::fillParams(QVEKParams *params)
{
    VEKParams *block = firstLayerBlock(params);
    if (!block || !m_currentCell)
        return;
    block->iDeltaR = m_currentCell->quickCorrectValue(QuickCorrectRed);
    block->iDeltaG = m_currentCell->quickCorrectValue(QuickCorrectGreen);
    block->iDeltaB = m_currentCell->quickCorrectValue(QuickCorrectBlue);
}

void PageGridView::setParams(QVEKParams *params)
{
    const QSignalBlocker blocker(this);
    const VEKParams *block = firstLayerBlock(params);
    if (!block || !m_currentCell)
        return;
    VEKParams exposure = *block;
    // While ASSOn is set, the strength kept by updateAnalysis stands in for the block's own. Both
    // changes are made to a copy, so params stays untouched.
    if (block->ASSOn && m_autoStrengthValid)
        exposure.strength = m_autoStrength;
    exposure.ASSOn = false;
    m_currentCell->setQuickCorrectValue(QuickCorrectExposure, quickExposureValue(exposure, false, 0));
    m_currentCell->setQuickCorrectValue(QuickCorrectRed, block->iDeltaR);
    m_currentCell->setQuickCorrectValue(QuickCorrectGreen, block->iDeltaG);
    m_currentCell->setQuickCorrectValue(QuickCorrectBlue, block->iDeltaB);
}

// Remembers the detector's strength so that a later setParams can show it too. Without one, or
// with ASSOn off, the kept value is marked invalid and setParams goes back to the block's
// strength.
void PageGridView::updateAnalysis(QVEKParams *params, VEKDetector *analysis)
{
    const QSignalBlocker blocker(this);
    const VEKParams *block = firstLayerBlock(params);
    if (block && block->ASSOn && analysis && analysis->autoStrengthAvailable && m_currentCell) {
        m_autoStrength = analysis->autoStrength;
        m_autoStrengthValid = true;
        m_currentCell->setQuickCorrectValue(QuickCorrectExposure, m_autoStrength);
        return;
    }
    m_autoStrengthValid = false;
}

void PageGridView::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    // A single cell needs no mark to tell it apart.
    if (!m_currentCell || m_cells.size() < 2)
        return;
    ImageArea *area = m_currentCell->imageArea();
    // The image area lies inside its cell, so its corner is mapped to this widget's coordinates.
    const QRect outline(area->mapTo(this, QPoint(0, 0)), area->size());
    QPainter painter(this);
    painter.setPen(QPen(kOutlineColour, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(outline);
}
