// The Finishing tools panel: the ten rows and Blend in layer 3 and mask 3,
// compare-before-reload, and a fill that keeps the layer's other fields.

#include "model/params/qvekparams.h"
#include "paneltestsupport.h"
#include "resources/styleresources.h"
#include "ui/panels/finishingtoolswidget.h"
#include "ui/panels/sliderwrapper.h"
#include "ui/panels/spinboxwrapper.h"

#include <QCheckBox>
#include <QRadioButton>
#include <QSignalSpy>

namespace
{
// Layers count from 0, so index 3 is the fourth layer and the parameters need at least four of
// them.
constexpr int kLayer = FinishingToolsWidget::kFinishingLayer;

// Shows the panel and waits until it is exposed, so that simulated clicks and drags meet controls
// that have their final geometry.
struct Panel {
    FinishingToolsWidget finishing;
    Panel()
    {
        finishing.show();
        QVERIFY(QTest::qWaitForWindowExposed(&finishing));
    }
    // Looks a control up by object name and aborts the run if it is missing, so tests use the
    // pointer directly. QWidget as the type finds a control whatever its class.
    template <class T> T *get(const char *name)
    {
        T *found = finishing.findChild<T *>(QLatin1String(name));
        if (!found)
            qFatal("no child %s", name);
        return found;
    }
};

// Pointers to members let one loop write and read every row, as in in.*row.on. A finishing row
// added to the panel is covered by that test only if it is listed here too.
const struct {
    const char *stem;
    bool VEKParams::*on;
    int VEKParams::*value;
} kRows[] = {
    {"colorTemp", &VEKParams::bFinishTemp, &VEKParams::iFinishTemp},
    {"tint", &VEKParams::bFinishTint, &VEKParams::iFinishTint},
    {"exposure", &VEKParams::bFinishExposure, &VEKParams::iFinishExposure},
    {"contrast", &VEKParams::bFinishContrast, &VEKParams::iFinishContrast},
    {"highlights", &VEKParams::bFinishHighlights, &VEKParams::iFinishHighlights},
    {"shadows", &VEKParams::bFinishShadows, &VEKParams::iFinishShadows},
    {"whites", &VEKParams::bFinishWhites, &VEKParams::iFinishWhites},
    {"blacks", &VEKParams::bFinishBlacks, &VEKParams::iFinishBlacks},
    {"colorVibrance", &VEKParams::bFinishVibrancy, &VEKParams::iFinishVibrancy},
    {"saturation", &VEKParams::bFinishSaturation, &VEKParams::iFinishSaturation},
};
} // namespace

class TestFinishingToolsWidget : public QObject
{
    Q_OBJECT

  private slots:
    void initTestCase() { registerStyleResources(); }
    void init() { m_settings.reset(new TemporarySettings); }
    void cleanup() { m_settings.reset(); }

    void everyRowLandsInLayerThree()
    {
        Panel panel;
        QVEKParams params;
        VEKParams &in = params.layerParams(kLayer);
        in.bGroupFinishing = true;
        // The values run -90, -71, -52, -33, -14, 5, 24, 43, 62, 81. No two are equal, so two
        // swapped rows cannot go unnoticed.
        int value = -90;
        for (const auto &row : kRows) {
            // Division truncates towards zero, so -14 / 10 is -1, which is odd, and 5 / 10 is 0,
            // which is even. The first five rows end up off and the last five on.
            in.*row.on = (value / 10) % 2 == 0;
            in.*row.value = value;
            value += 19;
        }
        panel.finishing.setParams(&params);
        // The target starts from defaults, so what it holds afterwards in the finishing rows came
        // through the controls.
        QVEKParams out;
        panel.finishing.fillParams(&out);
        for (const auto &row : kRows) {
            QCOMPARE(out.layerParams(kLayer).*row.on, in.*row.on);
            QCOMPARE(out.layerParams(kLayer).*row.value, in.*row.value);
        }
        QCOMPARE(out.layerParams(kLayer).bGroupFinishing, true);
        // With the group on, filling sets the mask's type to 1. The next test covers the other
        // side, where it goes to 0.
        QCOMPARE(out.layerMask(kLayer).type, 1);
        // Layer 0 has a group flag of its own, which filling must leave alone.
        QCOMPARE(out.layerParams(0).bGroupFinishing, params.layerParams(0).bGroupFinishing);
    }

    void groupOffStillWritesTheRows()
    {
        Panel panel;
        // Setting a row from code does not turn the group on, so the panel stays off while its
        // rows hold values.
        panel.get<QCheckBox>("shadowsCheckbox")->setChecked(true);
        panel.get<SpinBoxWrapper>("shadowsSpinBox")->setValue(-35);
        panel.get<SpinBoxWrapper>("whitesSpinBox")->setValue(12);
        QVEKParams out;
        // Preset to 1 so that the 0 below shows the type being written, not merely left alone.
        out.layerMask(kLayer).type = 1;
        panel.finishing.fillParams(&out);
        QCOMPARE(out.layerParams(kLayer).bGroupFinishing, false);
        QCOMPARE(out.layerParams(kLayer).bFinishShadows, true);
        QCOMPARE(out.layerParams(kLayer).iFinishShadows, -35);
        // A row whose box is off keeps and writes its value.
        QCOMPARE(out.layerParams(kLayer).bFinishWhites, false);
        QCOMPARE(out.layerParams(kLayer).iFinishWhites, 12);
        QCOMPARE(out.layerMask(kLayer).type, 0);
    }

    void blendIsTheMasksOpacity()
    {
        Panel panel;
        auto *slider = panel.get<SliderWrapper>("strengthSlider");
        auto *spin = panel.get<SpinBoxWrapper>("strengthSpinBox");
        // Both halves, as the form's links keep them.
        const auto setBlend = [slider, spin](int blend) {
            slider->setValue(blend);
            spin->setValue(blend);
        };
        // Every step is tried because float holds most hundredths inexactly. For Blend 70 the
        // stored 0.3f is slightly above 0.3, so 100 * (1 - 0.3f) in double lies just under 70, and
        // cutting it off instead of rounding would show 69.
        for (int blend = 0; blend <= 100; ++blend) {
            setBlend(blend);
            QVEKParams out;
            panel.finishing.fillParams(&out);
            QCOMPARE(out.layerMask(kLayer).transparency, float(1.0 - blend / 100.0));
            // Shown while the controls hold another Blend.
            setBlend(blend == 50 ? 51 : 50);
            panel.finishing.setParams(&out);
            QCOMPARE(slider->value(), blend);
            QCOMPARE(spin->value(), blend);
        }
        // Checked against a fixed number as well, which pins the direction: the higher the Blend,
        // the lower the transparency.
        setBlend(70);
        QVEKParams out;
        panel.finishing.fillParams(&out);
        QCOMPARE(out.layerMask(kLayer).transparency, 0.3f);
    }

    // A preset's layer-3 correction outside the finishing rows survives.
    void aFinishingChangeKeepsTheLayersOtherFields()
    {
        Panel panel;
        QVEKParams photo;
        VEKParams &layer = photo.layerParams(kLayer);
        layer.bGroupFinishing = true;
        // These are the layer's own contrast fields, separate from bFinishContrast and
        // iFinishContrast, which belong to the panel's row.
        layer.contrastOn = true;
        layer.contrast = 0.8f;
        layer.TCCOn = true;
        layer.TCC = 42;
        layer.lxOpacity = 60;
        panel.finishing.setParams(&photo);
        panel.get<QCheckBox>("tintCheckbox")->setChecked(true);
        panel.get<SpinBoxWrapper>("tintSpinBox")->setValue(25);
        // Filling starts from a copy of the photo's parameters, since fillParams() writes only the
        // fields the panel owns. Starting from defaults would lose the contrast and the other
        // values.
        QVEKParams out = photo;
        panel.finishing.fillParams(&out);
        QCOMPARE(out.layerParams(kLayer).contrast, 0.8f);
        QCOMPARE(out.layerParams(kLayer).TCC, 42);
        QCOMPARE(out.layerParams(kLayer).TCCOn, true);
        QCOMPARE(out.layerParams(kLayer).lxOpacity, 60);
        QCOMPARE(out.layerParams(kLayer).iFinishTint, 25);
    }

    void setParamsWithWhatTheControlsProduceChangesNothing()
    {
        Panel panel;
        QVEKParams params;
        params.layerParams(kLayer).bGroupFinishing = true;
        params.layerParams(kLayer).bFinishBlacks = true;
        params.layerParams(kLayer).iFinishBlacks = -60;
        panel.finishing.setParams(&params);
        // The user moves a disabled-row slider; the photo still says -60 for
        // blacks, which the controls produce, so nothing reloads.
        panel.get<SpinBoxWrapper>("contrastSpinBox")->setValue(33);
        // The copy takes up the 33 from the controls, so setParams() below compares equal values
        // and leaves the controls as they are.
        QVEKParams produced = params;
        panel.finishing.fillParams(&produced);
        QSignalSpy changed(&panel.finishing, &GenericToolWidget::changed);
        panel.finishing.setParams(&produced);
        QCOMPARE(panel.get<SpinBoxWrapper>("contrastSpinBox")->value(), 33);
        QCOMPARE(panel.get<SpinBoxWrapper>("blacksSpinBox")->value(), -60);
        // Lets signals that wait in the event loop arrive before they are counted.
        QCoreApplication::processEvents();
        QCOMPARE(changed.count(), 0);

        // A real difference reloads every row.
        panel.finishing.setParams(&params);
        QCOMPARE(panel.get<SpinBoxWrapper>("contrastSpinBox")->value(), 0);
    }

    void theSwitchCarriesItsStateAndRowsGiveFalse()
    {
        Panel panel;
        QSignalSpy changed(&panel.finishing, &GenericToolWidget::changed);
        // The switch is clicked before the row, so the first recorded signal is the switch's and
        // carries its new state, true. The row's box gives false although it is being ticked.
        QTest::mouseClick(panel.get<QRadioButton>("finishingToolsRadioButton"), Qt::LeftButton);
        QTest::mouseClick(panel.get<QCheckBox>("saturationCheckbox"), Qt::LeftButton);
        QCOMPARE(changed.count(), 2);
        QCOMPARE(changed.at(0).at(0).toBool(), true);
        QCOMPARE(changed.at(1).at(0).toBool(), false);
        changed.clear();
        auto *slider = panel.get<SliderWrapper>("saturationSlider");
        dragHandle(slider, 4);
        // The number of steps in a drag is left open, but there must be more than one, and each of
        // them reports true.
        QVERIFY(changed.count() >= 2);
        for (const QList<QVariant> &step : changed)
            QCOMPARE(step.at(0).toBool(), true);
        changed.clear();
        doubleClickHandle(slider);
        // The signal may come only after the event loop has run, so this waits for it. The double
        // click puts the slider back to 0 and reports once, with false like a finished change.
        QTRY_COMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).toBool(), false);
        QCOMPARE(slider->value(), 0);
    }

    void aReleaseOnBlendSwitchesThePanelOn()
    {
        Panel panel;
        auto *label = panel.get<QWidget>("strengthLabel");
        // The switch starts off, and no value is changed here: the release on the label alone has
        // to turn it on.
        releaseOn(label);
        QVERIFY(panel.get<QRadioButton>("finishingToolsRadioButton")->isChecked());
    }

    void fewerThanFourLayersChangeNothing()
    {
        Panel panel;
        // With one layer the only valid index is 0, so both calls must return before touching
        // layer 3. The count staying at 1 shows that no layers are added to make room.
        QVEKParams single(1);
        panel.finishing.fillParams(&single);
        panel.finishing.setParams(&single);
        QCOMPARE(single.layerCount(), 1);
    }

  private:
    // Replaced for each test, so settings a panel saves do not carry over to the next one.
    std::unique_ptr<TemporarySettings> m_settings;
};

// Supplies main() with a QApplication, which has to exist before the first Panel is built.
QTEST_MAIN(TestFinishingToolsWidget)
#include "tst_finishingtoolswidget.moc"
