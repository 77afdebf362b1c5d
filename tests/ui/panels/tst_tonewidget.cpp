// The Tone panel: what fillParams writes and leaves, how setParams and the
// analysis show a photo, the level and manual-exposure rules, and the first
// release on a disabled row.

#include "model/document/vekdetector.h"
#include "model/params/qvekparams.h"
#include "paneltestsupport.h"
#include "resources/styleresources.h"
#include "ui/panels/sliderwrapper.h"
#include "ui/panels/spinboxwrapper.h"
#include "ui/panels/tonewidget.h"

#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>

namespace
{
// findChild searches the whole widget tree below the panel and matches both the object name and
// the class T. A miss ends the program through qFatal, so callers can use the result without a
// null check; a renamed widget stops the run at the lookup that names it.
template <class T> T *child(QWidget *panel, const char *name)
{
    T *found = panel->findChild<T *>(QLatin1String(name));
    if (!found)
        qFatal("no child %s", name);
    return found;
}

// A photo with the Tone group and Exposure on, automatic strength at Med.
QVEKParams toneOn()
{
    // Fields not set here keep the defaults of a new QVEKParams. The tests work on layer 0, and
    // since p refers into params, what is written through it is part of the returned copy.
    QVEKParams params;
    VEKParams &p = params.layerParams(0);
    p.bGroupTone = true;
    p.exposureOn = true;
    p.ASSOn = true;
    p.aggressive = 1;
    p.governor = 100;
    p.strength = 60;
    p.bFAE = true;
    return params;
}

// A panel shown on screen, so clicks reach its buttons.
struct Panel {
    ToneWidget tone;
    Panel()
    {
        tone.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tone));
    }
    // T appears in the return type and not in the arguments, so it cannot be deduced. Callers have
    // to spell the operator out, as in panel.operator()<QRadioButton>("medButton").
    template <class T> T *operator()(const char *name) { return child<T>(&tone, name); }
};
} // namespace

class TestToneWidget : public QObject
{
    Q_OBJECT

  private slots:
    void initTestCase() { registerStyleResources(); }
    // init and cleanup also run around each data row, so a row starts with a new TemporarySettings
    // object. The panels are locals of the test functions and are gone before cleanup releases it.
    void init() { m_settings.reset(new TemporarySettings); }
    void cleanup() { m_settings.reset(); }

    void rangesAndDefaultsComeFromTheFieldTable()
    {
        Panel panel;
        // Slider and spin box of a row must agree on the maximum, because both edit the same
        // value; the default is asked of the slider alone.
        const struct {
            const char *slider;
            const char *spin;
            int maximum;
            int defaultValue;
        } rows[] = {{"exposureToneSlider", "exposureSpinBox", 150, 100},
                    {"blackPointSlider", "blackPointSpin", 25, 12},
                    {"depthSlider", "depthSpinBox", 100, 50},
                    {"skinDepthBiasSlider", "skinDepthSpinBox", 100, 100},
                    {"lightDiffusionSlider", "lightDiffusionSpin", 100, 50}};
        for (const auto &row : rows) {
            QCOMPARE(panel.operator()<SliderWrapper>(row.slider)->maximum(), row.maximum);
            QCOMPARE(panel.operator()<SpinBoxWrapper>(row.spin)->maximum(), row.maximum);
            QCOMPARE(panel.operator()<SliderWrapper>(row.slider)->defaultValue().toInt(), row.defaultValue);
        }
        // A doubled ampersand is how Qt shows a literal one in a button text. With one, the
        // character after it would become the mnemonic.
        QCOMPARE(panel.operator()<QCheckBox>("skinDepthBiasCheckBox")->text(),
                 QStringLiteral("Skin && Depth Bias"));
        QCOMPARE(panel.tone.width(), 305);
    }

    void exposureOffLeavesItsValues()
    {
        Panel panel;
        QVEKParams shown = toneOn();
        panel.tone.setParams(&shown);
        // The controls are edited after Exposure goes off, so the panel holds 120 and FAEOff when
        // fillParams runs and could write them by mistake.
        panel.operator()<QCheckBox>("exposureCheckBox")->setChecked(false);
        panel.operator()<SpinBoxWrapper>("exposureSpinBox")->setValue(120);
        panel.operator()<QRadioButton>("FAEOff")->setChecked(true);

        QVEKParams out;
        VEKParams &p = out.layerParams(0);
        // These values differ from the photo that was shown (60, 1, 100) and from the edited
        // control (120), so a stray write to strength, aggressive or governor would be seen.
        p.strength = 33;
        p.ASSOn = true;
        p.aggressive = 2;
        p.governor = 77;
        p.bFAE = true;
        panel.tone.fillParams(&out);
        QCOMPARE(p.exposureOn, false);
        QCOMPARE(p.strength, 33);
        QCOMPARE(p.ASSOn, true);
        QCOMPARE(p.aggressive, 2);
        QCOMPARE(p.governor, 77);
        // Unlike the other exposure values, bFAE is written while Exposure is off: it was true in
        // out and takes the false of the FAEOff button.
        QCOMPARE(p.bFAE, false);
        QCOMPARE(p.bGroupTone, true);
    }

    void aClickedLevelWritesItsGovernorOnce()
    {
        Panel panel;
        QVEKParams shown = toneOn();
        panel.tone.setParams(&shown);
        QSignalSpy changed(&panel.tone, &GenericToolWidget::changed);
        QTest::mouseClick(panel.operator()<QRadioButton>("highButton"), Qt::LeftButton);
        QCOMPARE(changed.count(), 1);
        // The signal's argument is false for a finished change such as this click;
        // slidersQueueTheirChange expects true for the steps of a drag.
        QCOMPARE(changed.at(0).at(0).toBool(), false);

        // The copy still has level 1 and governor 100 from toneOn, so the 2 and 150 below can come
        // only from the click.
        QVEKParams first = shown;
        panel.tone.fillParams(&first);
        QCOMPARE(first.layerParams(0).aggressive, 2);
        QCOMPARE(first.layerParams(0).ASSOn, true);
        QCOMPARE(first.layerParams(0).governor, 150);

        // A later Black Point change keeps the photo's governor.
        first.layerParams(0).governor = 90;
        panel.operator()<SpinBoxWrapper>("blackPointSpin")->setValue(20);
        // The click was used up by the first fillParams. This second one takes Black Point from
        // the panel but must leave the 90 alone; writing the level's 150 again would undo a
        // governor the photo got from elsewhere.
        QVEKParams second = first;
        panel.tone.fillParams(&second);
        QCOMPARE(second.layerParams(0).iBlackEnhance, 20);
        QCOMPARE(second.layerParams(0).aggressive, 2);
        QCOMPARE(second.layerParams(0).ASSOn, true);
        QCOMPARE(second.layerParams(0).governor, 90);
    }

    // The governor rises in steps of 50 with the level: 0 gives 50, 1 gives 100 and 2 gives 150.
    void levelTable_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("aggressive");
        QTest::addColumn<int>("governor");
        QTest::newRow("low") << "lowButton" << 0 << 50;
        QTest::newRow("med") << "medButton" << 1 << 100;
        QTest::newRow("high") << "highButton" << 2 << 150;
    }

    void levelTable()
    {
        QFETCH(QString, button);
        QFETCH(int, aggressive);
        QFETCH(int, governor);
        Panel panel;
        QVEKParams params = toneOn();
        // The photo starts on another level than the one clicked, since a click on a radio button
        // that is already checked toggles nothing. For "low" it starts at 2, for "med" and "high"
        // at 0.
        params.layerParams(0).aggressive = aggressive == 0 ? 2 : 0;
        panel.tone.setParams(&params);
        // The temporary byte array behind constData() lives until the end of this full statement,
        // which is long enough for the lookup.
        QTest::mouseClick(panel.operator()<QRadioButton>(button.toLatin1().constData()), Qt::LeftButton);
        panel.tone.fillParams(&params);
        QCOMPARE(params.layerParams(0).aggressive, aggressive);
        QCOMPARE(params.layerParams(0).governor, governor);
        QCOMPARE(params.layerParams(0).ASSOn, true);
    }

    void pressingTheExposureSliderMeansManualExposure()
    {
        Panel panel;
        QVEKParams params = toneOn();
        panel.tone.setParams(&params);
        QVERIFY(panel.operator()<QRadioButton>("medButton")->isChecked());
        QVERIFY(panel.operator()<QRadioButton>("FAEOn")->isChecked());
        // Press and release both land on the handle's centre with no move between them, so taking
        // hold of the slider is enough to leave automatic exposure; the value does not have to be
        // dragged anywhere.
        auto *slider = panel.operator()<SliderWrapper>("exposureToneSlider");
        sendMouse(slider, QEvent::MouseButtonPress, sliderHandleRect(slider).center(), Qt::LeftButton,
                  Qt::LeftButton);
        sendMouse(slider, QEvent::MouseButtonRelease, sliderHandleRect(slider).center(), Qt::LeftButton,
                  Qt::NoButton);
        for (const char *name : {"lowButton", "medButton", "highButton", "FAEOn", "FAEOff"})
            QVERIFY2(!panel.operator()<QRadioButton>(name)->isChecked(), name);
        // Leaving automatic mode clears the two flags, while aggressive and governor keep the 1
        // and 100 already in params, because with no level button checked there is none to write.
        panel.tone.fillParams(&params);
        QCOMPARE(params.layerParams(0).ASSOn, false);
        QCOMPARE(params.layerParams(0).bFAE, false);
        QCOMPARE(params.layerParams(0).aggressive, 1);
        QCOMPARE(params.layerParams(0).governor, 100);
    }

    void finishedSpinEditMeansManualExposure()
    {
        Panel panel;
        QVEKParams params = toneOn();
        panel.tone.setParams(&params);
        auto *spin = panel.operator()<SpinBoxWrapper>("exposureSpinBox");
        // Return is pressed with the number unedited, so finishing the edit is what switches to
        // manual, not a different value.
        spin->setFocus();
        QTest::keyClick(spin, Qt::Key_Return);
        QVERIFY(!panel.operator()<QRadioButton>("medButton")->isChecked());
        panel.tone.fillParams(&params);
        QCOMPARE(params.layerParams(0).ASSOn, false);
    }

    void aPhotoWithoutAutomaticStrengthShowsNoLevel()
    {
        Panel panel;
        QVEKParams params = toneOn();
        // The first setParams checks Med and FAEOn, so the second has something to clear. bFAE
        // stays true in the photo, yet with ASSOn false neither FAE button may be checked.
        panel.tone.setParams(&params);
        params.layerParams(0).ASSOn = false;
        panel.tone.setParams(&params);
        for (const char *name : {"lowButton", "medButton", "highButton", "FAEOn", "FAEOff"})
            QVERIFY2(!panel.operator()<QRadioButton>(name)->isChecked(), name);
    }

    // 87 is the strength in the analysis and 40 the one stored in the photo. The analysis wins
    // only when ASSOn is set and a strength is available; the other two rows fall back to 40.
    void analysisStrengthShowsWhileAutomatic_data()
    {
        QTest::addColumn<bool>("asso");
        QTest::addColumn<bool>("available");
        QTest::addColumn<int>("shown");
        QTest::newRow("automatic with a strength") << true << true << 87;
        QTest::newRow("automatic without") << true << false << 40;
        QTest::newRow("manual") << false << true << 40;
    }

    void analysisStrengthShowsWhileAutomatic()
    {
        QFETCH(bool, asso);
        QFETCH(bool, available);
        QFETCH(int, shown);
        Panel panel;
        QVEKParams params = toneOn();
        params.layerParams(0).ASSOn = asso;
        params.layerParams(0).strength = 40;
        VEKDetector detector;
        detector.processed = true;
        detector.autoStrengthAvailable = available;
        detector.autoStrength = 87;
        // The spy is made before the first setParams, so it covers showing the photo, the analysis
        // and the second setParams; none of these may look like a user's edit.
        QSignalSpy changed(&panel.tone, &GenericToolWidget::changed);
        panel.tone.setParams(&params);
        panel.tone.updateAnalysis(&params, &detector);
        QCOMPARE(panel.operator()<SpinBoxWrapper>("exposureSpinBox")->value(), shown);
        // setParams keeps showing the analysis' strength.
        params.layerParams(0).strength = 45;
        panel.tone.setParams(&params);
        // In the first row 87 stays although the photo now stores 45. In the others the new 45
        // replaces the 40, which shows that setParams did refresh the controls.
        QCOMPARE(panel.operator()<SpinBoxWrapper>("exposureSpinBox")->value(), shown == 87 ? 87 : 45);
        QCOMPARE(panel.operator()<SliderWrapper>("exposureToneSlider")->value(), shown == 87 ? 87 : 45);
        // A change may be queued, as slidersQueueTheirChange shows, so the event loop has to run
        // before a count of zero means anything.
        QCoreApplication::processEvents();
        QCOMPARE(changed.count(), 0);
    }

    void depthShowsAndWritesHundredths_data()
    {
        QTest::addColumn<float>("stored");
        QTest::addColumn<int>("shown");
        QTest::addColumn<float>("written");
        // The float nearest 0.51 lies slightly below it, so times 100 in double it is about
        // 50.999999. Cutting that off would show 50; rounding gives 51.
        QTest::newRow("0.51") << 0.51f << 51 << 0.51f;
        QTest::newRow("0.5") << 0.5f << 50 << 0.5f;
        QTest::newRow("0") << 0.0f << 0 << 0.0f;
        QTest::newRow("0.004 rounds down") << 0.004f << 0 << 0.0f;
        QTest::newRow("1") << 1.0f << 100 << 1.0f;
    }

    void depthShowsAndWritesHundredths()
    {
        QFETCH(float, stored);
        QFETCH(int, shown);
        QFETCH(float, written);
        Panel panel;
        QVEKParams params = toneOn();
        params.layerParams(0).contrastOn = true;
        params.layerParams(0).contrast = stored;
        panel.tone.setParams(&params);
        QCOMPARE(panel.operator()<SpinBoxWrapper>("depthSpinBox")->value(), shown);
        QCOMPARE(panel.operator()<SliderWrapper>("depthSlider")->value(), shown);
        // A new QVEKParams receives the result, so the depth has to come from the controls. They
        // hold whole hundredths, which is why a stored 0.004 is shown as 0 and comes back as 0.0.
        QVEKParams out;
        panel.tone.fillParams(&out);
        QCOMPARE(out.layerParams(0).contrast, written);
    }

    void optionValuesOutsideTheListKeepTheButtons()
    {
        Panel panel;
        QVEKParams params = toneOn();
        VEKParams &p = params.layerParams(0);
        p.contrastMode = 1;
        p.skinDepthBias = 3;
        panel.tone.setParams(&params);
        // p still refers into params, so the second setParams sees the same photo with values no
        // button stands for: 7, 0 and 5. The buttons chosen for 1, 3 and 1 must stay checked. Note
        // that 0 is outside the list for skinDepthBias but is a valid aggressive level.
        p.contrastMode = 7;
        p.skinDepthBias = 0;
        p.aggressive = 5;
        panel.tone.setParams(&params);
        QVERIFY(panel.operator()<QRadioButton>("highDefButton")->isChecked());
        QVERIFY(panel.operator()<QRadioButton>("brightButton")->isChecked());
        QVERIFY(panel.operator()<QRadioButton>("medButton")->isChecked());
    }

    void everyFieldRoundTrips()
    {
        Panel panel;
        QVEKParams in = toneOn();
        VEKParams &p = in.layerParams(0);
        // The level is set but not compared below: ASSOn is false, so no level button is checked
        // and the panel has no level to give back.
        p.aggressive = 2;
        p.strength = 130;
        p.bFAE = false;
        p.contrastOn = true;
        p.contrast = 0.73f;
        p.contrastMode = 1;
        p.skinDepthOn = true;
        p.skinDepth = 64;
        p.skinDepthBias = 3;
        p.lightDiffusionOn = true;
        // Light Diffusion travels as the plain integer of its control, unlike contrast, which is
        // shown as 73 and written back as 0.73.
        p.iLightDiffusion = 9;
        p.iBlackEnhance = 25;
        p.ASSOn = false;
        panel.tone.setParams(&in);
        QVEKParams out;
        panel.tone.fillParams(&out);
        const VEKParams &q = out.layerParams(0);
        QCOMPARE(q.bGroupTone, true);
        QCOMPARE(q.exposureOn, true);
        QCOMPARE(q.strength, 130);
        QCOMPARE(q.ASSOn, false);
        QCOMPARE(q.bFAE, false);
        QCOMPARE(q.contrastOn, true);
        QCOMPARE(q.contrast, 0.73f);
        QCOMPARE(q.contrastMode, 1);
        QCOMPARE(q.skinDepthOn, true);
        QCOMPARE(q.skinDepth, 64);
        QCOMPARE(q.skinDepthBias, 3);
        QCOMPARE(q.lightDiffusionOn, true);
        QCOMPARE(q.iLightDiffusion, 9);
        QCOMPARE(q.iBlackEnhance, 25);
    }

    void firstReleaseOnADisabledLevelSwitchesTheRowOn()
    {
        Panel panel;
        auto *high = panel.operator()<QRadioButton>("highButton");
        // No photo was set, so the row starts disabled. The first click switches on Exposure and
        // the Tone group without choosing the level under the mouse; only the second click, on the
        // enabled button, checks it.
        QVERIFY(!high->isEnabled());
        QTest::mouseClick(high, Qt::LeftButton);
        QVERIFY(panel.operator()<QCheckBox>("exposureCheckBox")->isChecked());
        QVERIFY(panel.operator()<QRadioButton>("toneRadioButton")->isChecked());
        QVERIFY(!high->isChecked());
        QVERIFY(high->isEnabled());
        QTest::mouseClick(high, Qt::LeftButton);
        QVERIFY(high->isChecked());
    }

    void slidersQueueTheirChange()
    {
        Panel panel;
        QVEKParams params = toneOn();
        params.layerParams(0).lightDiffusionOn = true;
        panel.tone.setParams(&params);
        QSignalSpy changed(&panel.tone, &GenericToolWidget::changed);
        auto *slider = panel.operator()<SliderWrapper>("lightDiffusionSlider");
        dragHandle(slider, 5);
        // At least two signals show that a drag reports its steps as it goes, and each step
        // carries true, unlike the single false of a finished change.
        QVERIFY(changed.count() >= 2);
        for (const QList<QVariant> &step : changed)
            QCOMPARE(step.at(0).toBool(), true);
        QCOMPARE(panel.operator()<SpinBoxWrapper>("lightDiffusionSpin")->value(), slider->value());
        // The drag's signals are dropped so that the counts below belong to the groove click
        // alone. Its change is queued: nothing arrives before the event loop runs, then exactly
        // one signal with false.
        changed.clear();
        clickGrooveRight(slider);
        QCOMPARE(changed.count(), 0);
        QCoreApplication::processEvents();
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).toBool(), false);
    }

  private:
    std::unique_ptr<TemporarySettings> m_settings;
};

// The macro supplies a main with the application object that widgets need. The moc file is
// included below because the Q_OBJECT class is declared in this source and not in a header.
QTEST_MAIN(TestToneWidget)
#include "tst_tonewidget.moc"
