#pragma once

#include <QObject>

// Turns the space bar into an application-wide hold key: installed on the
// application object, it swallows every space key press and release aimed at
// a widget and announces them, except for text entry, combo boxes and push and
// radio buttons, which keep their own use of the key. Modifiers and auto-repeat
// are not told apart.
class SpaceBarFilter : public QObject
{
    Q_OBJECT

  public:
    explicit SpaceBarFilter(QObject *parent = nullptr);
    ~SpaceBarFilter() override;

    bool eventFilter(QObject *watched, QEvent *event) override;

  signals:
    void spacePressed();
    void spaceReleased();
};
