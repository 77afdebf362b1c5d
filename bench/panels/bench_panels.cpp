// GUI time of one slider step without the render: a drag step on a panel's
// slider, the queued changed, the main window's copy of the photo's
// parameters, fillParams, setCorrectionParams (undo step and state change)
// and setParams on every panel built. Also counts what one strength-box step
// hands its owner. Runs offscreen; prints one line per figure.

#include "model/document/vekimage.h"
#include "model/params/qvekparams.h"
#include "model/presets/preset.h"
#include "ui/panels/quickcorrectwidget.h"
#include "ui/panels/sliderwrapper.h"
#include "ui/panels/strengthwidget.h"
#include "ui/panels/tonewidget.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QSettings>
#include <QStyleOptionSlider>
#include <QTemporaryDir>
#include <QUndoStack>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace
{
// Asks the style where it draws the handle, from the slider's present range and position. A
// simulated press must land on the handle to begin a drag, and the place differs with the style
// and the value.
QPoint handleCentre(QSlider *slider)
{
    QStyleOptionSlider option;
    option.initFrom(slider);
    option.orientation = slider->orientation();
    option.minimum = slider->minimum();
    option.maximum = slider->maximum();
    option.sliderPosition = slider->sliderPosition();
    option.sliderValue = slider->value();
    return slider->style()
        ->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider)
        .center();
}

// sendEvent delivers directly, so the widget has handled the event on return. `button` is the one
// that caused the event and `buttons` those held during it: a drag move has no button of its own
// but the left one held, a release the reverse.
void send(QWidget *widget, QEvent::Type type, const QPoint &pos, Qt::MouseButton button,
          Qt::MouseButtons buttons)
{
    QMouseEvent event(type, pos, widget->mapToGlobal(pos), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// The main window's share of a change, as it will be wired: the sender's
// fill into a copy of the photo's parameters, the undo step, then every panel
// shows the new state.
class Column : public QObject
{
  public:
    // Each connection captures its own panel, so settingsChanged knows whose values to take. With
    // the column as context object, the connections end when it is destroyed.
    Column(VekImage *image, const std::vector<GenericToolWidget *> &panels) : m_image(image), m_panels(panels)
    {
        for (GenericToolWidget *panel : m_panels)
            connect(panel, &GenericToolWidget::changed, this,
                    [this, panel](bool moving) { settingsChanged(panel, moving); });
        connect(image, &VekImage::requestStateChange, this, [this] { showAll(); });
    }

    // Hands the same parameters to every panel, the one being dragged included, so a step's time
    // contains a refresh of the whole column.
    void showAll()
    {
        QVEKParams *params = m_image->preset()->params();
        for (GenericToolWidget *panel : m_panels)
            qobject_cast<VEKParamsFill *>(panel)->setParams(params);
    }

    // Counts the changes applied to the photo. The drag loop compares it before and after a move
    // to tell whether the move had any effect.
    int changes = 0;

  private:
    void settingsChanged(GenericToolWidget *panel, bool moving)
    {
        auto *fill = qobject_cast<VEKParamsFill *>(panel);
        if (!fill)
            return;
        // Working on a copy leaves the photo's own parameters untouched until setCorrectionParams
        // receives the new state. Fields the sender does not fill keep their present values.
        QVEKParams copy = *m_image->preset()->params();
        fill->fillParams(&copy);
        // While the slider moves the change goes in as PushMerge, otherwise as PushRecord. The
        // undo count printed after the drags shows what became of these steps.
        m_image->setCorrectionParams(copy.layerParams(0), QStringLiteral("settings"),
                                     moving ? PushMerge : PushRecord);
        ++changes;
    }

    VekImage *m_image;
    std::vector<GenericToolWidget *> m_panels;
};
} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir settingsDir;
    // Settings in the default format now go to the temporary folder, so the user's own are neither
    // read nor changed. This has to happen before the widgets are built, as they may read
    // settings.
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir.path());

    VekImage image(QStringLiteral("bench.jpg"));
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *tone = new ToneWidget(&window);
    auto *quick = new QuickCorrectWidget(&window);
    std::vector<GenericToolWidget *> panels = {tone, quick};
    for (GenericToolWidget *panel : panels)
        layout->addWidget(panel);
    window.show();
    // Declared after the photo and the window, the column is destroyed before them, so its
    // connections and raw panel pointers do not outlive what they refer to.
    Column column(&image, panels);
    // The starting state is edited in a copy of layer 0 and handed back with PushNoRecord, unlike
    // the drag steps. Events are then drained so that nothing from the set-up falls into the first
    // measured step.
    VEKParams start = image.preset()->params()->layerParams(0);
    start.bGroupTone = true;
    start.lightDiffusionOn = true;
    start.iLightDiffusion = 10;
    image.setCorrectionParams(start, QStringLiteral("settings"), PushNoRecord);
    column.showAll();
    app.processEvents();

    // A drag across the light-diffusion slider and back, one pixel per step.
    auto *slider = tone->findChild<SliderWrapper *>(QStringLiteral("lightDiffusionSlider"));
    std::vector<double> stepMs;
    for (int pass = 0; pass < 4; ++pass) {
        // The handle is located again for every pass, because the previous one may have left it
        // elsewhere. Even passes drag to the right and odd ones to the left.
        const QPoint from = handleCentre(slider);
        send(slider, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        const int direction = pass % 2 == 0 ? 1 : -1;
        for (int i = 1; i <= 100; ++i) {
            const int before = column.changes;
            QElapsedTimer timer;
            timer.start();
            // Each move is measured from the press point, so i is the whole distance so far and
            // not an increment. Event processing stays within the timed span because the panel's
            // change arrives through the event queue.
            send(slider, QEvent::MouseMove, from + QPoint(direction * i, 0), Qt::NoButton, Qt::LeftButton);
            app.processEvents();
            // A pixel of travel need not change the slider's value. Moves that changed nothing are
            // left out, as their near-zero times would pull the median down, so there are at most
            // 400 samples.
            if (column.changes != before)
                stepMs.push_back(timer.nsecsElapsed() / 1e6);
        }
        send(slider, QEvent::MouseButtonRelease, from, Qt::LeftButton, Qt::NoButton);
        app.processEvents();
    }
    // Sorting lets the figures be read by index: with 400 samples the median is at 200 and the
    // 95th percentile at 380. Without samples all three print as zero.
    std::sort(stepMs.begin(), stepMs.end());
    const double median = stepMs.empty() ? 0.0 : stepMs[stepMs.size() / 2];
    const double worst = stepMs.empty() ? 0.0 : stepMs.back();
    std::printf("panels built: %zu\n", panels.size());
    std::printf("slider steps measured: %zu\n", stepMs.size());
    std::printf("GUI time per slider step: median %.3f ms, p95 %.3f ms, max %.3f ms (target <= 5 ms)\n",
                median, stepMs.empty() ? 0.0 : stepMs[stepMs.size() * 95 / 100], worst);
    std::printf("undo steps after the drags: %d\n", image.undoStack() ? image.undoStack()->count() : -1);

    // The strength box: what one slider step hands its owner.
    StrengthWidget box;
    box.setValue(100);
    box.show();
    int emissions = 0;
    int lastValue = box.value();
    int distinct = 0;
    // `distinct` compares each value with the one before it, not with all earlier ones: 100, 101,
    // 101, 100 after a start of 100 is four emissions and two new values. Repeated values
    // therefore show up as the gap between the two counts.
    QObject::connect(&box, &StrengthWidget::valueChanged, [&](int value, bool) {
        ++emissions;
        if (value != lastValue) {
            ++distinct;
            lastValue = value;
        }
    });
    auto *strengthSlider = box.findChild<SliderWrapper *>(QStringLiteral("strengthSlider"));
    const QPoint from = handleCentre(strengthSlider);
    send(strengthSlider, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    int steps = 0;
    for (int i = 1; i <= 40; ++i) {
        const int before = strengthSlider->value();
        send(strengthSlider, QEvent::MouseMove, from + QPoint(i, 0), Qt::NoButton, Qt::LeftButton);
        app.processEvents();
        // Only moves that changed the slider's value count as steps, which makes the ratios
        // independent of how many pixels one value spans. 60 emissions over 20 steps would print
        // 3.0 per step.
        if (strengthSlider->value() != before)
            ++steps;
    }
    send(strengthSlider, QEvent::MouseButtonRelease, from, Qt::LeftButton, Qt::NoButton);
    app.processEvents();
    std::printf(
        "strength box: %d slider steps, %d emissions (%.1f per step), %d new values (%.1f per step)\n", steps,
        emissions, steps ? double(emissions) / steps : 0.0, distinct, steps ? double(distinct) / steps : 0.0);
    return 0;
}
