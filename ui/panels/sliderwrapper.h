#pragma once

#include <QSlider>
#include <QVariant>

// A slider that tells a drag of its handle from every other change, restores a
// default on a double click and can be set without echo. valueChanged (v,
// moving) carries moving true exactly while the handle is dragged; clicks on
// the groove, keys, the wheel and the double-click restore report false. The
// quiet setValue keeps the name and argument of QAbstractSlider's slot, so a
// form's name-based link "setValue(int)" from a paired spin box reaches it.
class SliderWrapper : public QSlider
{
    Q_OBJECT

  public:
    explicit SliderWrapper(QWidget *parent = nullptr);

    // The value a double click restores; an invalid value restores nothing.
    void setDefaultValue(const QVariant &value);
    QVariant defaultValue() const { return m_defaultValue; }

    bool isMoving() const { return m_moving; }

  public slots:
    // Sets the value with every signal of the slider blocked.
    void setValue(int value);

  signals:
    void valueChanged(int value, bool moving);
    void sliderDoubleClicked();
    // A drag ended with the release of the mouse, or the wheel turned.
    void slidingStopped();

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

  private:
    bool m_moving = false;
    QVariant m_defaultValue;
};
