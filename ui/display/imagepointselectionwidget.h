#pragma once

#include "ui/state/globaloperation.h"

#include <QPointF>
#include <QPointer>
#include <QPushButton>

#include <memory>

class GlobalOperationsManager;
class ImageArea;
class ImagePointSelectionModel;

// The button that switches point picking on and off on the active image area.
// While picking, the area shows the point layers, the cursor is the cross and
// picking is the operation on top of the operations manager, so Escape ends it.
// A release on a layer gives the final point and ends picking; every point the
// model accepts is relayed as selectedPointChanged.
class ImagePointSelectionWidget : public QPushButton
{
    Q_OBJECT

  public:
    explicit ImagePointSelectionWidget(QWidget *parent = nullptr);
    ~ImagePointSelectionWidget() override;

    QPointF point() const;
    // Places the point as a moving one: picking is never switched by it.
    void setPoint(QPointF point);

    // While picking, the layers move from the old area to the new one.
    void setImageArea(ImageArea *area);
    ImageArea *imageArea() const;
    void setGlobalOperationsManager(GlobalOperationsManager *manager);

    bool isPicking() const { return m_picking; }
    ImagePointSelectionModel *model() const { return m_model; }
    GlobalOperation *operation() const { return m_operation.get(); }

  signals:
    void selectedPointChanged(QPointF point, bool moving);

  private slots:
    void switchLayerVisibility();

  private:
    void relay(QPointF point, bool moving);
    void toggle();
    void setPicking(bool on);
    void areaDestroyed();

    // Guarded: an area deleted while picking must not be called again.
    QPointer<ImageArea> m_imageArea;
    ImagePointSelectionModel *m_model = nullptr;
    bool m_picking = false;
    QPointer<GlobalOperationsManager> m_operationsManager;
    std::unique_ptr<GlobalOperation> m_operation;
    QMetaObject::Connection m_areaGone;
};
