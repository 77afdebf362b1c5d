#pragma once

#include <QObject>
#include <QPointF>

// One picked point of the photo, normalised: u from the left edge (0) to the
// right (1), v from the bottom (0) to the top (1). Every accepted change is
// announced, with whether the point is still moving.
class ImagePointSelectionModel : public QObject
{
    Q_OBJECT

  public:
    explicit ImagePointSelectionModel(QObject *parent = nullptr);

    QPointF point() const { return m_point; }
    bool moving() const { return m_moving; }

  public slots:
    // Clamps the point into [0, 1] x [0, 1]; nothing is said when neither the
    // point nor the flag changes.
    void setPoint(QPointF point, bool moving);

  signals:
    void pointSelected(QPointF point, bool moving);

  private:
    QPointF m_point;
    bool m_moving = false;
};
