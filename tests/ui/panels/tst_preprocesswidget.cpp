// The Preprocess panel: the EV conversion in both directions on the whole
// 0.05 grid, the neutral density's restore, and the corrective-filter tree.

#include "model/params/qvekparams.h"
#include "paneltestsupport.h"
#include "resources/styleresources.h"
#include "ui/panels/doublespinboxwrapper.h"
#include "ui/panels/preprocesswidget.h"
#include "ui/panels/sliderwrapper.h"
#include "ui/panels/spinboxwrapper.h"
#include "ui/panels/treecombobox.h"

#include <QCheckBox>
#include <QSignalSpy>

namespace
{
// Checks the panel by pushing parameters in with `setParams`, acting on its child controls and
// reading the result back with `fillParams`. The stored EV is shifted and has the opposite sign: a
// shown value above zero is stored as -20 minus twenty times the value, one below zero as 20 plus
// twenty times its size. The slider counts in twentieths of an EV. Filter choices are compared as
// 32-digit hex identifiers. Each test runs with fresh temporary settings and its own panel.
const QString kWarm = QStringLiteral("0123456789abcdef0123456789abcdef");
const QString kCool = QStringLiteral("fedcba9876543210fedcba9876543210");
// Belongs to neither look in the panel below, so it plays a filter that is not installed.
const QString kUnknown = QStringLiteral("abcdefabcdefabcdefabcdefabcdef01");

// The order of the members matters. Groups point to looks and the widget is given pointers to the
// groups, so the widget comes last and is destroyed first.
struct Panel {
    FakeLook warm{QStringLiteral("Warm"), kWarm};
    FakeLook cool{QStringLiteral("Cool"), kCool};
    FakeGroup first{QStringLiteral("Corrective"), {&warm}};
    FakeGroup second{QStringLiteral("Creative"), {&cool}};
    PreprocessWidget preprocess;
    explicit Panel(bool withLuts = true)
    {
        if (withLuts)
            preprocess.setLuts(QList<FakeGroup *>{&first, &second});
        preprocess.show();
        QVERIFY(QTest::qWaitForWindowExposed(&preprocess));
    }
    // Stops the whole run with the name when a child is missing, so callers can use the pointer
    // without a check.
    template <class T> T *get(const char *name)
    {
        T *found = preprocess.findChild<T *>(QLatin1String(name));
        if (!found)
            qFatal("no child %s", name);
        return found;
    }
};

// Switches on the group and its three parts, because a part that is off may leave its stored value
// unwritten, as the EV does.
QVEKParams preprocessOn()
{
    QVEKParams params;
    VEKParams &p = params.layerParams(0);
    p.bGroupPreprocess = true;
    p.bPreprocessEV = true;
    p.bNeutralDensity = true;
    p.binLUT = true;
    return params;
}
} // namespace

class TestPreprocessWidget : public QObject
{
    Q_OBJECT

  private slots:
    void initTestCase() { registerStyleResources(); }
    // Runs before each test function, so settings written by one test cannot reach the next.
    void init() { m_settings.reset(new TemporarySettings); }
    void cleanup() { m_settings.reset(); }

    // Covers all 201 steps from -5.00 to 5.00, through the widget in both directions.
    void everyEvOnTheGridRoundTrips()
    {
        Panel panel;
        auto *spin = panel.get<DoubleSpinBoxWrapper>("evDoubleSpinBox");
        auto *slider = panel.get<SliderWrapper>("evSlider");
        QVEKParams params = preprocessOn();
        panel.preprocess.setParams(&params);
        for (int twentieths = -100; twentieths <= 100; ++twentieths) {
            // Dividing a whole number each time avoids the rounding error that repeated adding of
            // 0.05 would build up.
            const double ev = twentieths / 20.0;
            spin->setValue(ev);
            QVEKParams out = preprocessOn();
            panel.preprocess.fillParams(&out);
            // Clears the control first, so that the value checked afterwards must have come from
            // `out` and not from the earlier entry.
            spin->setValue(0.0);
            panel.preprocess.setParams(&out);
            QVERIFY2(qAbs(spin->value() - ev) < 1e-9, qPrintable(QString::number(ev)));
            QCOMPARE(slider->value(), twentieths);
        }
    }

    void storedEvShows_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<double>("ev");
        QTest::addColumn<int>("slider");
        // The shift of 20 comes off first: -82 leaves 62 twentieths, which is 3.10 EV with the
        // sign turned round.
        QTest::newRow("-82") << -82 << 3.10 << 62;
        QTest::newRow("120") << 120 << -5.00 << -100;
        QTest::newRow("-20") << -20 << 0.0 << 0;
        QTest::newRow("0") << 0 << 0.0 << 0;
        // Stored values from -20 to 20 carry no exposure change and show as 0, so 19 does not
        // appear as a fraction. The first value beyond, -21, is 0.05.
        QTest::newRow("19") << 19 << 0.0 << 0;
        QTest::newRow("-21") << -21 << 0.05 << 1;
    }

    void storedEvShows()
    {
        QFETCH(int, stored);
        QFETCH(double, ev);
        QFETCH(int, slider);
        Panel panel;
        QVEKParams params = preprocessOn();
        params.layerParams(0).iPreprocessEV = stored;
        panel.preprocess.setParams(&params);
        QVERIFY(qAbs(panel.get<DoubleSpinBoxWrapper>("evDoubleSpinBox")->value() - ev) < 1e-9);
        QCOMPARE(panel.get<SliderWrapper>("evSlider")->value(), slider);
    }

    void evWrites_data()
    {
        QTest::addColumn<double>("ev");
        QTest::addColumn<int>("stored");
        // Zero is written as -20, not 0, although both are shown as 0.
        QTest::newRow("0") << 0.0 << -20;
        QTest::newRow("0.05") << 0.05 << -21;
        QTest::newRow("0.15") << 0.15 << -23;
        QTest::newRow("1") << 1.0 << -40;
        QTest::newRow("5") << 5.0 << -120;
        QTest::newRow("-0.05") << -0.05 << 21;
        QTest::newRow("-5") << -5.0 << 120;
    }

    void evWrites()
    {
        QFETCH(double, ev);
        QFETCH(int, stored);
        // The static conversion is checked by itself first, then the same number through the
        // controls, so a failure tells which of the two is wrong.
        QCOMPARE(PreprocessWidget::storedEv(ev), stored);
        Panel panel;
        QVEKParams params = preprocessOn();
        panel.preprocess.setParams(&params);
        panel.get<DoubleSpinBoxWrapper>("evDoubleSpinBox")->setValue(ev);
        panel.preprocess.fillParams(&params);
        QCOMPARE(params.layerParams(0).iPreprocessEV, stored);
    }

    void evOffLeavesTheStoredShift()
    {
        Panel panel;
        QVEKParams params = preprocessOn();
        params.layerParams(0).bPreprocessEV = false;
        panel.preprocess.setParams(&params);
        // If the switch were ignored, 2.0 would be written as -60. The -77 already in the target
        // must survive instead.
        panel.get<DoubleSpinBoxWrapper>("evDoubleSpinBox")->setValue(2.0);
        QVEKParams out;
        out.layerParams(0).iPreprocessEV = -77;
        panel.preprocess.fillParams(&out);
        QCOMPARE(out.layerParams(0).bPreprocessEV, false);
        QCOMPARE(out.layerParams(0).iPreprocessEV, -77);
    }

    void aSliderStepIsOneChange()
    {
        Panel panel;
        QVEKParams params = preprocessOn();
        panel.preprocess.setParams(&params);
        QSignalSpy changed(&panel.preprocess, &GenericToolWidget::changed);
        auto *slider = panel.get<SliderWrapper>("evSlider");
        slider->setFocus();
        QTest::keyClick(slider, Qt::Key_Right);
        // Handles pending events before counting, so a second change delivered late would be
        // caught too.
        QCoreApplication::processEvents();
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).toBool(), false);
        QVERIFY(qAbs(panel.get<DoubleSpinBoxWrapper>("evDoubleSpinBox")->value() - 0.05) < 1e-9);
        changed.clear();
        dragHandle(slider, 4);
        QVERIFY(changed.count() >= 1);
        for (const QList<QVariant> &step : changed)
            QCOMPARE(step.at(0).toBool(), true);
        // Compared in whole twentieths, which avoids an exact comparison of fractions.
        QCOMPARE(qRound(panel.get<DoubleSpinBoxWrapper>("evDoubleSpinBox")->value() * 20), slider->value());
    }

    void neutralDensityDoubleClickGivesSeventy()
    {
        Panel panel;
        QVEKParams params = preprocessOn();
        // Starts well away from 70, so the double-click has something to restore.
        params.layerParams(0).iNeutralDensity = 150;
        panel.preprocess.setParams(&params);
        QSignalSpy changed(&panel.preprocess, &GenericToolWidget::changed);
        doubleClickHandle(panel.get<SliderWrapper>("ndStrengthSlider"));
        QCOMPARE(panel.get<SliderWrapper>("ndStrengthSlider")->value(), 70);
        QCOMPARE(panel.get<SpinBoxWrapper>("ndStrengthSpinBox")->value(), 70);
        // Waits for the signal instead of expecting it at once. The restore must arrive as one
        // finished change, not as a drag.
        QTRY_COMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).toBool(), false);
    }

    void correctiveFilterFromTheTree()
    {
        Panel panel;
        auto *combo = panel.get<TreeComboBox>("lutComboBox");
        QVEKParams params = preprocessOn();
        panel.preprocess.setParams(&params);
        // A checked filter on a group header writes the zero identifier.
        QCOMPARE(combo->currentText(), QStringLiteral("Corrective"));
        QVEKParams out = preprocessOn();
        // Holds a real identifier beforehand, so the zeros checked below prove it was overwritten
        // and not merely left empty.
        out.layerParams(0).inLUT = guidFromHex(kWarm);
        panel.preprocess.fillParams(&out);
        QCOMPARE(out.layerParams(0).binLUT, true);
        QCOMPARE(QString::fromLatin1(guidToHex(out.layerParams(0).inLUT)), QStringLiteral("0").repeated(32));

        // This look sits in the second group, so the search has to go below the top level of the
        // tree.
        params.layerParams(0).inLUT = guidFromHex(kCool);
        panel.preprocess.setParams(&params);
        QCOMPARE(combo->currentText(), QStringLiteral("Cool"));
        panel.preprocess.fillParams(&out);
        QCOMPARE(QString::fromLatin1(guidToHex(out.layerParams(0).inLUT)), kCool);

        // A look not installed keeps its identifier.
        params.layerParams(0).inLUT = guidFromHex(kUnknown);
        panel.preprocess.setParams(&params);
        panel.preprocess.fillParams(&out);
        QCOMPARE(QString::fromLatin1(guidToHex(out.layerParams(0).inLUT)), kUnknown);
    }

    // The parameters ask for a filter, but with no groups there is none to choose: the box stays
    // unchecked, and filling writes false over the true that was passed in.
    void noGroupsNoFilter()
    {
        Panel panel(false);
        auto *box = panel.get<QCheckBox>("lutCheckBox");
        QVEKParams params = preprocessOn();
        panel.preprocess.setParams(&params);
        QVERIFY(!box->isChecked());
        panel.preprocess.fillParams(&params);
        QCOMPARE(params.layerParams(0).binLUT, false);
    }

    void setParamsEmitsNothing()
    {
        Panel panel;
        QSignalSpy changed(&panel.preprocess, &GenericToolWidget::changed);
        QVEKParams params = preprocessOn();
        params.layerParams(0).iPreprocessEV = -82;
        params.layerParams(0).inLUT = guidFromHex(kCool);
        panel.preprocess.setParams(&params);
        // A second, default set makes the controls change back again, so both directions have to
        // stay silent.
        QVEKParams other;
        panel.preprocess.setParams(&other);
        // Lets any deferred signal arrive before the count is taken.
        QCoreApplication::processEvents();
        QCOMPARE(changed.count(), 0);
    }

  private:
    std::unique_ptr<TemporarySettings> m_settings;
};

QTEST_MAIN(TestPreprocessWidget)
#include "tst_preprocesswidget.moc"
