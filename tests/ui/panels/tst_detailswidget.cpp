// The Details panel: sharpening in hundredths, the noise offsets' ranges,
// what is always written, and the noise analysis, which never rewrites the
// photo's noise switch.

#include "model/document/vekdetector.h"
#include "model/params/qvekparams.h"
#include "paneltestsupport.h"
#include "resources/styleresources.h"
#include "ui/panels/detailswidget.h"
#include "ui/panels/sliderwrapper.h"
#include "ui/panels/spinboxwrapper.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QRadioButton>
#include <QSignalSpy>

namespace
{
// A shown DetailsWidget for the length of one test. The constructor waits until the window is
// exposed, so mouse events sent later reach a widget that is really on screen.
struct Panel {
    DetailsWidget details;
    Panel()
    {
        details.show();
        QVERIFY(QTest::qWaitForWindowExposed(&details));
    }
    template <class T> T *get(const char *name)
    {
        // The search goes by object name, so renaming a control in the panel breaks these tests. A
        // missing child ends the whole run through qFatal, which is why callers use the result
        // without a null check.
        T *found = details.findChild<T *>(QLatin1String(name));
        if (!found)
            qFatal("no child %s", name);
        return found;
    }
};

// Starts from a default QVEKParams and switches on the group and both rows, so that fillParams has
// a reason to write their values. A test that needs a row off turns it off again afterwards.
QVEKParams detailsOn()
{
    QVEKParams params;
    VEKParams &p = params.layerParams(0);
    p.bGroupDetails = true;
    p.sharpenOn = true;
    p.noiseRemovalOn = true;
    return params;
}

// Both variants count as processed; they differ in the noise result alone, so a test sees the
// effect of that one flag.
VEKDetector analysis(bool noise)
{
    VEKDetector detector;
    detector.processed = true;
    detector.noiseDetected = noise;
    return detector;
}
} // namespace

class TestDetailsWidget : public QObject
{
    Q_OBJECT

  private slots:
    void initTestCase() { registerStyleResources(); }
    // cleanup() has already emptied the pointer, so the old settings are gone before the new ones
    // are built. No test sees what an earlier one stored.
    void init() { m_settings.reset(new TemporarySettings); }
    void cleanup() { m_settings.reset(); }

    void sharpeningRoundTrips_data()
    {
        QTest::addColumn<int>("shown");
        // Both ends, the middle and values that suffer from rounding: 0.29f lies slightly below
        // 0.29, so multiplying by 100 in double and truncating would show 28 instead of 29. 1.93f
        // lies below its decimal value too.
        for (int shown : {0, 1, 29, 50, 193, 200})
            QTest::newRow(qPrintable(QString::number(shown))) << shown;
    }

    void sharpeningRoundTrips()
    {
        QFETCH(int, shown);
        Panel panel;
        QVEKParams params = detailsOn();
        panel.details.setParams(&params);
        panel.get<SpinBoxWrapper>("sharpeningSpinBox")->setValue(shown);
        QVEKParams out = detailsOn();
        panel.details.fillParams(&out);
        QCOMPARE(out.layerParams(0).shrp_scal_1, float(shown / 100.0));
        // Moves the controls away first, so the value read below comes from setParams and is not
        // left over from the earlier setValue.
        panel.get<SpinBoxWrapper>("sharpeningSpinBox")->setValue(0);
        panel.details.setParams(&out);
        QCOMPARE(panel.get<SpinBoxWrapper>("sharpeningSpinBox")->value(), shown);
        QCOMPARE(panel.get<SliderWrapper>("sharpeningSlider")->value(), shown);
    }

    void storedValuesShowClamped_data()
    {
        QTest::addColumn<float>("sharpen");
        QTest::addColumn<int>("strength");
        QTest::addColumn<int>("detail");
        QTest::addColumn<int>("sharpenShown");
        QTest::addColumn<int>("strengthShown");
        QTest::addColumn<int>("detailShown");
        // The two rows reach both ends of each offset: strength stops at 30 and -30, detail at -5
        // and 5. The sharpening 0.375 is exact in binary, so it gives 37.5 hundredths and must
        // round up to 38.
        QTest::newRow("1.02, 40, -9") << 1.02f << 40 << -9 << 102 << 30 << -5;
        QTest::newRow("0.375, -31, 6") << 0.375f << -31 << 6 << 38 << -30 << 5;
    }

    void storedValuesShowClamped()
    {
        QFETCH(float, sharpen);
        QFETCH(int, strength);
        QFETCH(int, detail);
        QFETCH(int, sharpenShown);
        QFETCH(int, strengthShown);
        QFETCH(int, detailShown);
        Panel panel;
        QVEKParams params = detailsOn();
        params.layerParams(0).shrp_scal_1 = sharpen;
        params.layerParams(0).noiseStrength = strength;
        params.layerParams(0).noiseDetail = detail;
        panel.details.setParams(&params);
        QCOMPARE(panel.get<SpinBoxWrapper>("sharpeningSpinBox")->value(), sharpenShown);
        QCOMPARE(panel.get<SpinBoxWrapper>("strengthSpinBox")->value(), strengthShown);
        QCOMPARE(panel.get<SpinBoxWrapper>("detailsSpinBox")->value(), detailShown);
        // Filling the same block replaces the stored offsets with the clamped ones, so a strength
        // of 40 comes back as 30 even though nobody touched the control.
        panel.details.fillParams(&params);
        QCOMPARE(params.layerParams(0).noiseStrength, strengthShown);
        QCOMPARE(params.layerParams(0).noiseDetail, detailShown);
    }

    void offRowsLeaveTheirValuesOffsetsAlwaysWritten()
    {
        Panel panel;
        QVEKParams shown = detailsOn();
        shown.layerParams(0).sharpenOn = false;
        shown.layerParams(0).noiseRemovalOn = false;
        shown.layerParams(0).noiseStrength = -12;
        shown.layerParams(0).noiseDetail = 3;
        panel.details.setParams(&shown);
        QVEKParams out;
        VEKParams &p = out.layerParams(0);
        // Values the panel does not hold. If fillParams wrote the rows that are off, 1.5 and 4
        // would be lost.
        p.shrp_scal_1 = 1.5f;
        p.presetNumber = 4;
        panel.details.fillParams(&out);
        QCOMPARE(p.sharpenOn, false);
        QCOMPARE(p.shrp_scal_1, 1.5f);
        QCOMPARE(p.noiseRemovalOn, false);
        QCOMPARE(p.presetNumber, 4);
        // The offsets come from the block that was shown, although noise removal is off. They do
        // not follow the rule that protects the sharpening value and the preset number.
        QCOMPARE(p.noiseStrength, -12);
        QCOMPARE(p.noiseDetail, 3);
    }

    void presetsMapToTheirIndex()
    {
        Panel panel;
        QVEKParams params = detailsOn();
        params.layerParams(0).presetNumber = 3;
        panel.details.setParams(&params);
        QCOMPARE(panel.get<QComboBox>("noiseComboBox")->currentText(), QStringLiteral("Camera Phone"));
        // An index past the end of the list is not passed through: 9 selects the last valid choice
        // and is written back as 4.
        params.layerParams(0).presetNumber = 9;
        panel.details.setParams(&params);
        panel.details.fillParams(&params);
        QCOMPARE(params.layerParams(0).presetNumber, 4);
    }

    // An analysis without noise disables the switch but keeps the photo's
    // noiseRemovalOn, so an unrelated change does not write it off.
    void aNoNoiseAnalysisKeepsTheSwitch()
    {
        Panel panel;
        QVEKParams params = detailsOn();
        panel.details.setParams(&params);
        VEKDetector detector = analysis(false);
        // The analysis comes after setParams, when the switch already shows the photo's value. It
        // may change whether the switch can be used, but not whether it is checked.
        panel.details.updateAnalysis(&params, &detector);
        auto *noise = panel.get<QCheckBox>("noiseCheckBox");
        QVERIFY(noise->isChecked());
        QVERIFY(!noise->isEnabled());
        // The preset list follows the checked state, not the enabled state of the switch, so the
        // row stays usable.
        QVERIFY(panel.get<QComboBox>("noiseComboBox")->isEnabled());
        QCOMPARE(panel.get<QLabel>("noiseDetectedLabel")->text(),
                 QStringLiteral("No noise has been detected."));

        panel.get<SpinBoxWrapper>("sharpeningSpinBox")->setValue(80);
        // The copy starts with noise removal on, so a false written because of the disabled switch
        // would show up here.
        QVEKParams out = params;
        panel.details.fillParams(&out);
        QCOMPARE(out.layerParams(0).noiseRemovalOn, true);
        QCOMPARE(out.layerParams(0).shrp_scal_1, 0.8f);

        // A release on the disabled switch changes nothing of the row.
        params.layerParams(0).noiseRemovalOn = false;
        panel.details.setParams(&params);
        // In the face panels a release on a disabled control turns its row on. Here the analysis
        // has ruled the switch out, so the same release must leave it unchecked.
        releaseOn(noise);
        QVERIFY(!noise->isChecked());
    }

    void aNoiseAnalysisEnablesTheOffsets()
    {
        Panel panel;
        QVEKParams params = detailsOn();
        params.layerParams(0).noiseRemovalOn = false;
        panel.details.setParams(&params);
        VEKDetector detector = analysis(true);
        panel.details.updateAnalysis(&params, &detector);
        QVERIFY(panel.get<QFrame>("groupBox")->isEnabled());
        QVERIFY(panel.get<QCheckBox>("noiseCheckBox")->isEnabled());
        QCOMPARE(panel.get<QLabel>("noiseDetectedLabel")->text(), QStringLiteral("Noise has been detected."));
        // A real click instead of setChecked(), because a disabled check box would ignore it. The
        // photo's switch started off, so one click turns it on.
        QTest::mouseClick(panel.get<QCheckBox>("noiseCheckBox"), Qt::LeftButton);
        panel.details.fillParams(&params);
        QCOMPARE(params.layerParams(0).noiseRemovalOn, true);
    }

    // A switched-off panel keeps its noise rows disabled, whatever the
    // photo's noise switch says.
    void anOffPanelKeepsItsNoiseRowsDisabled()
    {
        Panel panel;
        QVEKParams params = detailsOn();
        params.layerParams(0).bGroupDetails = false;
        panel.details.setParams(&params);
        QVERIFY(!panel.get<QFrame>("groupBox")->isEnabled());
        VEKDetector detector = analysis(true);
        panel.details.updateAnalysis(&params, &detector);
        QVERIFY(!panel.get<QFrame>("groupBox")->isEnabled());
        // Switching the group on is enough to enable the noise rows; neither setParams nor
        // updateAnalysis has to run again.
        panel.get<QRadioButton>("detailsRadioButton")->setChecked(true);
        QVERIFY(panel.get<QFrame>("groupBox")->isEnabled());
    }

    void setParamsEmitsNothing()
    {
        Panel panel;
        QSignalSpy changed(&panel.details, &GenericToolWidget::changed);
        QVEKParams params = detailsOn();
        params.layerParams(0).presetNumber = 2;
        params.layerParams(0).noiseDetail = -3;
        panel.details.setParams(&params);
        // The second block differs from the first, so its controls really move and would emit if
        // setParams did not hold the signal back.
        QVEKParams other;
        panel.details.setParams(&other);
        // Gives a queued or delayed signal the chance to arrive before the count is taken.
        QCoreApplication::processEvents();
        QCOMPARE(changed.count(), 0);
    }

  private:
    std::unique_ptr<TemporarySettings> m_settings;
};

QTEST_MAIN(TestDetailsWidget)
#include "tst_detailswidget.moc"
