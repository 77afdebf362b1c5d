#include "ui/display/imagepointselectionwidget.h"

#include "ui/display/imagearea.h"
#include "ui/display/imagepointselectionmodel.h"
#include "ui/state/globaloperationsmanager.h"

#include <QApplication>
#include <QCursor>

namespace
{

bool crossOverrideSet()
{
    const QCursor *current = QApplication::overrideCursor();
    return current && current->shape() == Qt::CrossCursor;
}

} // namespace

ImagePointSelectionWidget::ImagePointSelectionWidget(QWidget *parent)
    : QPushButton(parent), m_model(new ImagePointSelectionModel(this))
{
    m_model->setPoint(QPointF(0.5, 0.5), true);
    connect(this, &QPushButton::clicked, this, &ImagePointSelectionWidget::switchLayerVisibility);
    connect(m_model, &ImagePointSelectionModel::pointSelected, this, &ImagePointSelectionWidget::relay);
    m_operation = std::make_unique<GlobalOperation>();
    m_operation->apply = [] {};
    m_operation->cancel = [this] { switchLayerVisibility(); };
    // Picking stays on while another operation is stacked above it.
    m_operation->suspend = [] {};
    m_operation->resume = [] {};
}

ImagePointSelectionWidget::~ImagePointSelectionWidget()
{
    // The layers stay the area's (they hold the model guarded); the cross
    // cursor would otherwise outlive the button that set it.
    if (m_picking && crossOverrideSet())
        QApplication::restoreOverrideCursor();
    if (m_operationsManager)
        m_operationsManager->remove(m_operation.get());
}

QPointF ImagePointSelectionWidget::point() const
{
    return m_model->point();
}

void ImagePointSelectionWidget::setPoint(QPointF point)
{
    m_model->setPoint(point, true);
}

void ImagePointSelectionWidget::setImageArea(ImageArea *area)
{
    if (area == m_imageArea)
        return;
    disconnect(m_areaGone);
    if (m_picking && m_imageArea)
        m_imageArea->removePointSelectionLayers();
    m_imageArea = area;
    if (!area) {
        // Nowhere to pick any more: picking ends as if the area had gone.
        if (m_picking)
            areaDestroyed();
        return;
    }
    m_areaGone = connect(area, &QObject::destroyed, this, &ImagePointSelectionWidget::areaDestroyed);
    if (m_picking)
        area->addPointSelectionLayers(m_model);
}

ImageArea *ImagePointSelectionWidget::imageArea() const
{
    return m_imageArea;
}

void ImagePointSelectionWidget::setGlobalOperationsManager(GlobalOperationsManager *manager)
{
    m_operationsManager = manager;
}

void ImagePointSelectionWidget::switchLayerVisibility()
{
    if (!m_imageArea)
        return;
    toggle();
}

void ImagePointSelectionWidget::toggle()
{
    if (m_picking)
        m_imageArea->removePointSelectionLayers();
    else
        m_imageArea->addPointSelectionLayers(m_model);
    setPicking(!m_picking);
}

void ImagePointSelectionWidget::setPicking(bool on)
{
    m_picking = on;
    if (on) {
        if (!crossOverrideSet())
            QApplication::setOverrideCursor(QCursor(Qt::CrossCursor));
    } else if (crossOverrideSet()) {
        QApplication::restoreOverrideCursor();
    }
    if (!m_operationsManager)
        return;
    if (on)
        m_operationsManager->push(m_operation.get());
    else
        m_operationsManager->remove(m_operation.get());
}

void ImagePointSelectionWidget::areaDestroyed()
{
    // The area took its layers with it; only the cursor and the registration
    // are left to undo.
    m_imageArea = nullptr;
    if (m_picking)
        setPicking(false);
}

void ImagePointSelectionWidget::relay(QPointF point, bool moving)
{
    // A final point comes from a release on a layer, so picking is on.
    if (!moving && m_imageArea && m_picking)
        toggle();
    emit selectedPointChanged(point, moving);
}
