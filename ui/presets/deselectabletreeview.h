#pragma once

#include <QTreeView>

// A tree view in which a press on the item already selected deselects it, so
// a second click on the chosen look takes the choice away.
class DeselectableTreeView : public QTreeView
{
    Q_OBJECT

  public:
    explicit DeselectableTreeView(QWidget *parent = nullptr) : QTreeView(parent) {}

  protected:
    void mousePressEvent(QMouseEvent *event) override;
};
