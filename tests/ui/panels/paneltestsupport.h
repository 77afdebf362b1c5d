#pragma once

// Helpers shared by the panel tests: a private settings file, the real
// positions of a slider's handle and groove, and mouse gestures sent as the
// window system would send them.

#include <QApplication>
#include <QMouseEvent>
#include <QSettings>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTemporaryDir>
#include <QTest>

// Every QSettings() of the test reads and writes an ini file in a folder that
// disappears with the object.
class TemporarySettings
{
  public:
    TemporarySettings()
    {
        QCoreApplication::setOrganizationName(QStringLiteral("LumettaTest"));
        QCoreApplication::setApplicationName(QStringLiteral("panels"));
        QSettings::setDefaultFormat(QSettings::IniFormat);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_dir.path());
        QSettings().clear();
    }

  private:
    QTemporaryDir m_dir;
};

inline QRect sliderHandleRect(QSlider *slider)
{
    QStyleOptionSlider option;
    option.initFrom(slider);
    option.subControls = QStyle::SC_None;
    option.activeSubControls = QStyle::SC_None;
    option.orientation = slider->orientation();
    option.maximum = slider->maximum();
    option.minimum = slider->minimum();
    option.tickPosition = slider->tickPosition();
    option.tickInterval = slider->tickInterval();
    option.upsideDown = slider->invertedAppearance();
    option.direction = slider->layoutDirection();
    option.sliderPosition = slider->sliderPosition();
    option.sliderValue = slider->value();
    option.singleStep = slider->singleStep();
    option.pageStep = slider->pageStep();
    return slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider);
}

inline void sendMouse(QWidget *widget, QEvent::Type type, const QPoint &pos, Qt::MouseButton button,
                      Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QMouseEvent event(type, pos, widget->mapToGlobal(pos), button, buttons, modifiers);
    // Spontaneous and through notify, as Qt Test does: only then does the
    // application take the event's modifiers as the keyboard state.
    QSpontaneKeyEvent::setSpontaneous(&event);
    qApp->notify(widget, &event);
}

// Presses the handle, moves it right by `steps` pixels one at a time, and
// releases it; after each move the event queue runs, so queued signals land
// in their step.
inline void dragHandle(QSlider *slider, int steps, bool release = true)
{
    const QPoint start = sliderHandleRect(slider).center();
    sendMouse(slider, QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
    for (int i = 1; i <= steps; ++i) {
        sendMouse(slider, QEvent::MouseMove, start + QPoint(i, 0), Qt::NoButton, Qt::LeftButton);
        QCoreApplication::processEvents();
    }
    if (release) {
        sendMouse(slider, QEvent::MouseButtonRelease, start + QPoint(steps, 0), Qt::LeftButton, Qt::NoButton);
        QCoreApplication::processEvents();
    }
}

// A click on the groove well right of the handle: one page step up.
inline void clickGrooveRight(QSlider *slider)
{
    const QRect handle = sliderHandleRect(slider);
    const QPoint pos(qMin(slider->width() - 2, handle.right() + 30), handle.center().y());
    sendMouse(slider, QEvent::MouseButtonPress, pos, Qt::LeftButton, Qt::LeftButton);
    sendMouse(slider, QEvent::MouseButtonRelease, pos, Qt::LeftButton, Qt::NoButton);
}

// A double click as the window system delivers it: press, release, double
// click, release, all on the handle (a press there leaves the value alone).
inline void doubleClickHandle(QSlider *slider)
{
    const QPoint pos = sliderHandleRect(slider).center();
    sendMouse(slider, QEvent::MouseButtonPress, pos, Qt::LeftButton, Qt::LeftButton);
    sendMouse(slider, QEvent::MouseButtonRelease, pos, Qt::LeftButton, Qt::NoButton);
    sendMouse(slider, QEvent::MouseButtonDblClick, pos, Qt::LeftButton, Qt::LeftButton);
    sendMouse(slider, QEvent::MouseButtonRelease, pos, Qt::LeftButton, Qt::NoButton);
}

// Counts the mouse releases that reach a widget past the filters installed
// after it (a filter installed later runs earlier).
class ReleaseCounter : public QObject
{
  public:
    int count = 0;

  protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonRelease)
            ++count;
        return false;
    }
};

// A release of the left button in the middle of a widget.
inline void releaseOn(QWidget *widget)
{
    sendMouse(widget, QEvent::MouseButtonRelease, widget->rect().center(), Qt::LeftButton, Qt::NoButton);
}
