#include "ui/panels/sliderwrapper.h"

#include <QEvent>
#include <QSignalBlocker>

SliderWrapper::SliderWrapper(QWidget *parent) : QSlider(parent)
{
    // Click or tab give focus, never the wheel: a wheel turn over an unfocused
    // panel scrolls the column instead of changing the value.
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QAbstractSlider::actionTriggered, this, [this](int action) {
        if (action == QAbstractSlider::SliderMove)
            m_moving = true;
    });
    connect(this, qOverload<int>(&QAbstractSlider::valueChanged), this,
            [this](int value) { emit valueChanged(value, m_moving); });
    installEventFilter(this);
}

void SliderWrapper::setDefaultValue(const QVariant &value)
{
    m_defaultValue = value;
}

void SliderWrapper::setValue(int value)
{
    const QSignalBlocker blocker(this);
    QAbstractSlider::setValue(value);
}

bool SliderWrapper::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == this) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            m_moving = false;
            break;
        case QEvent::MouseButtonRelease:
            if (m_moving) {
                m_moving = false;
                emit slidingStopped();
            }
            break;
        case QEvent::Wheel:
            emit slidingStopped();
            break;
        default:
            break;
        }
    }
    return QSlider::eventFilter(watched, event);
}

void SliderWrapper::mouseDoubleClickEvent(QMouseEvent *)
{
    if (m_defaultValue.isValid()) {
        const int restored = m_defaultValue.toInt();
        if (restored != value()) {
            {
                const QSignalBlocker blocker(this);
                QAbstractSlider::setValue(restored);
            }
            m_moving = false;
            // The base signal, so the own (v, false) and a paired spin box's
            // name-based link both follow the restore.
            emit QAbstractSlider::valueChanged(restored);
        }
    }
    emit sliderDoubleClicked();
}
