// The Color panel: conversions of every row, what an off row leaves, the tint
// method table, the LUT lists with unknown identifiers, and an analysis that
// never rewrites the photo's switches.

#include "model/document/vekdetector.h"
#include "model/params/qvekparams.h"
#include "paneltestsupport.h"
#include "resources/styleresources.h"
#include "ui/panels/colorwidget.h"
#include "ui/panels/sliderwrapper.h"
#include "ui/panels/spinboxwrapper.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QRadioButton>
#include <QSignalSpy>
#include <QToolButton>

namespace
{
// Identifiers are written as 32 hex digits. kUnknown must stay out of the libraries below, because
// the tests use it for a look the panel can't find.
const QString kSkyA = QStringLiteral("11111111111111111111111111111111");
const QString kSkyB = QStringLiteral("22222222222222222222222222222222");
const QString kGreen = QStringLiteral("7215dd55be396c262099798f7d37f084");
const QString kBrown = QStringLiteral("a5dc5b180d3e730407cdf780dd7e3a8c");
const QString kUnknown = QStringLiteral("abcdefabcdefabcdefabcdefabcdef01");

// Small look libraries: two sky looks, one green and one brown foliage look.
struct Libraries {
    FakeLook skyA{QStringLiteral("Blue Sky"), kSkyA};
    FakeLook skyB{QStringLiteral("Dusk"), kSkyB};
    FakeLook green{QStringLiteral("Green"), kGreen};
    FakeLook brown{QStringLiteral("Brown"), kBrown};
    // The groups are given the addresses of the looks above, so the looks are declared first and
    // the object shouldn't be copied: a copy's groups would still point at the original's looks.
    FakeGroup sky{QStringLiteral("Sky"), {&skyA, &skyB}};
    FakeGroup greens{QStringLiteral("Green"), {&green}};
    FakeGroup browns{QStringLiteral("Brown"), {&brown}};
};

struct Panel {
    // Declared before the widget and so destroyed after it: the looks outlive the panel that was
    // handed pointers to them.
    Libraries libraries;
    ColorWidget color;
    explicit Panel(bool withLuts = true)
    {
        // Without this step the panel has no sky or foliage looks to offer, the case
        // withoutSkyLooksTheBoxCannotBeChecked needs.
        if (withLuts) {
            color.setSkyLuts(QList<FakeGroup *>{&libraries.sky});
            color.setFoliageLuts(QList<FakeGroup *>{&libraries.greens},
                                 QList<FakeGroup *>{&libraries.browns});
        }
        color.show();
        // On failure QVERIFY only returns from this constructor. The failure is recorded, but the
        // calling test carries on with the panel.
        QVERIFY(QTest::qWaitForWindowExposed(&color));
    }
    template <class T> T *get(const char *name)
    {
        // Searches below the widget by type and name; a miss aborts the test program, so the
        // result is used unchecked.
        T *found = color.findChild<T *>(QLatin1String(name));
        if (!found)
            qFatal("no child %s", name);
        return found;
    }
    int spin(const char *name) { return get<SpinBoxWrapper>(name)->value(); }
};

// Builds a record whose layer 0 has the colour group and its six rows switched on, with other
// fields at their defaults. Used as the target of fillParams, it lets a value come back only if
// the panel wrote it.
QVEKParams colorOn()
{
    QVEKParams params;
    VEKParams &p = params.layerParams(0);
    p.bGroupColor = true;
    p.TCCOn = true;
    p.bBuiltinOutLutVibrancy = true;
    p.DCFOn = true;
    p.tintOn = true;
    p.bBuiltinInLutSky = true;
    p.bBuiltinInLutFoliage = true;
    return params;
}

QString hex(const LutId &id)
{
    return QString::fromLatin1(guidToHex(id));
}
} // namespace

// The tests work on two directions: setParams loads a record into the controls, and fillParams
// writes the controls into a record. Reading into a fresh record shows what is written; reading
// into a marked one shows what is left alone.
class TestColorWidget : public QObject
{
    Q_OBJECT

  private slots:
    void initTestCase() { registerStyleResources(); }
    // init and cleanup run around each test and each data row, so anything kept through
    // QSettings() in one starts empty in the next.
    void init() { m_settings.reset(new TemporarySettings); }
    void cleanup() { m_settings.reset(); }

    void everyRestoreAndTintValueRoundTrips()
    {
        Panel panel;
        QVEKParams params = colorOn();
        panel.color.setParams(&params);
        // Color Restore runs to 200 but the tint strength only to 100, so the tint is left out of
        // the upper half.
        for (int shown = 0; shown <= 200; ++shown) {
            panel.get<SpinBoxWrapper>("vibrancySpinBox")->setValue(shown);
            if (shown <= 100)
                panel.get<SpinBoxWrapper>("tintCorrectionSpinBox")->setValue(shown);
            // A fresh record, so the number shown afterwards has passed through both conversions;
            // a rounding slip in either would appear as a value one off.
            QVEKParams out = colorOn();
            panel.color.fillParams(&out);
            panel.color.setParams(&out);
            QCOMPARE(panel.spin("vibrancySpinBox"), shown);
            QCOMPARE(panel.get<SliderWrapper>("vibrancySlider")->value(), shown);
            if (shown <= 100)
                QCOMPARE(panel.spin("tintCorrectionSpinBox"), shown);
        }
    }

    void storedValuesShowAsTheControlsSay_data()
    {
        QTest::addColumn<int>("tcc");
        QTest::addColumn<float>("tintScale");
        QTest::addColumn<int>("restoreShown");
        QTest::addColumn<int>("tintShown");
        QTest::addColumn<int>("tccWritten");
        // Restore shows the stored value plus one, held at 200: a stored 200 would be 201, shows
        // 200 and is written back as 199. Tint shows the scale as a percentage of 1.5, rounded:
        // 0.61 / 1.5 is 40.67 percent, shown as 41.
        QTest::newRow("TCC 200, tint 0.61") << 200 << 0.61f << 200 << 41 << 199;
        // The lower end: -1 shows as 0 and returns as -1, and 0.5 / 1.5 gives 33.
        QTest::newRow("TCC -1, tint 0.5") << -1 << 0.5f << 0 << 33 << -1;
        QTest::newRow("TCC 0, tint 1.5") << 0 << 1.5f << 1 << 100 << 0;
    }

    void storedValuesShowAsTheControlsSay()
    {
        QFETCH(int, tcc);
        QFETCH(float, tintScale);
        QFETCH(int, restoreShown);
        QFETCH(int, tintShown);
        QFETCH(int, tccWritten);
        Panel panel;
        QVEKParams params = colorOn();
        params.layerParams(0).TCC = tcc;
        params.layerParams(0).tintScale = tintScale;
        panel.color.setParams(&params);
        QCOMPARE(panel.spin("vibrancySpinBox"), restoreShown);
        QCOMPARE(panel.spin("tintCorrectionSpinBox"), tintShown);
        // A fresh target, so the TCC checked below comes from the control and not from the record
        // that was loaded.
        QVEKParams out = colorOn();
        panel.color.fillParams(&out);
        QCOMPARE(out.layerParams(0).TCC, tccWritten);
    }

    void tintMethodTable_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("written");
        // The stored numbers don't follow the strength of the method: 0 is Stronger and 2 is
        // Minimum. The combo box entry must therefore be mapped, not used as the number.
        QTest::newRow("conservative") << 2 << "Minimum" << 2;
        QTest::newRow("default") << 1 << "Default" << 1;
        QTest::newRow("aggressive") << 0 << "Stronger" << 0;
        QTest::newRow("strongest") << 3 << "Maximum" << 3;
        // A number outside the table shows as Default and isn't preserved: it is written back as
        // 1.
        QTest::newRow("unknown 7") << 7 << "Default" << 1;
    }

    void tintMethodTable()
    {
        QFETCH(int, stored);
        QFETCH(QString, shown);
        QFETCH(int, written);
        Panel panel;
        QVEKParams params = colorOn();
        params.layerParams(0).tintMethod = stored;
        panel.color.setParams(&params);
        QCOMPARE(panel.get<QComboBox>("comboBoxTint")->currentText(), shown);
        QVEKParams out = colorOn();
        panel.color.fillParams(&out);
        QCOMPARE(out.layerParams(0).tintMethod, written);
    }

    void anOffRowLeavesItsOnlyWhenOnFields()
    {
        Panel panel;
        QVEKParams shown = colorOn();
        VEKParams &s = shown.layerParams(0);
        // The six rows are off in the loaded record, and fillParams must take these states from
        // the panel's check boxes.
        s.TCCOn = s.bBuiltinOutLutVibrancy = s.DCFOn = s.tintOn = false;
        s.bBuiltinInLutSky = s.bBuiltinInLutFoliage = false;
        s.TCC = 150;
        // Three different strengths, so that a mix-up between sky, green and brown would show.
        s.iBuiltinInLutSky = 33;
        s.iBuiltinInLutFoliageGreen = 44;
        s.iBuiltinInLutFoliageBrown = 55;
        panel.color.setParams(&shown);

        QVEKParams out;
        VEKParams &p = out.layerParams(0);
        // These marks differ from what the panel was loaded with, such as TCC 7 against 150, so an
        // unwanted write can be seen.
        p.TCC = 7;
        p.iBuiltinOutLutVibrancy = 8;
        p.DCF = 1;
        p.iFidelity = 9;
        p.tintScale = 0.25f;
        p.tintMethod = 3;
        p.guidBuiltinInlutSky = guidFromHex(kUnknown);
        p.guidBuiltinInlutFoliageGreen = guidFromHex(kUnknown);
        panel.color.fillParams(&out);
        QCOMPARE(p.TCCOn, false);
        QCOMPARE(p.TCC, 7);
        QCOMPARE(p.iBuiltinOutLutVibrancy, 8);
        QCOMPARE(p.DCF, 1);
        QCOMPARE(p.iFidelity, 9);
        QCOMPARE(p.tintScale, 0.25f);
        QCOMPARE(p.tintMethod, 3);
        QCOMPARE(hex(p.guidBuiltinInlutSky), kUnknown);
        QCOMPARE(hex(p.guidBuiltinInlutFoliageGreen), kUnknown);
        // The three LUT strengths are always written.
        QCOMPARE(p.iBuiltinInLutSky, 33);
        QCOMPARE(p.iBuiltinInLutFoliageGreen, 44);
        QCOMPARE(p.iBuiltinInLutFoliageBrown, 55);
    }

    void fidelityWithoutAModeKeepsDcf()
    {
        Panel panel;
        QVEKParams params = colorOn();
        // 5 belongs to neither mode, so neither radio button may be checked.
        params.layerParams(0).DCF = 5;
        panel.color.setParams(&params);
        QVERIFY(!panel.get<QRadioButton>("standardButton")->isChecked());
        QVERIFY(!panel.get<QRadioButton>("vividButton")->isChecked());
        params.layerParams(0).DCF = 5;
        panel.color.fillParams(&params);
        // With no mode chosen there is nothing to write, and the stored number survives although
        // the fidelity row is on.
        QCOMPARE(params.layerParams(0).DCF, 5);
        QTest::mouseClick(panel.get<QRadioButton>("vividButton"), Qt::LeftButton);
        panel.color.fillParams(&params);
        // Once the user picks a mode, the old number gives way: Vivid is stored as 1.
        QCOMPARE(params.layerParams(0).DCF, 1);
    }

    void lutListsAndIdentifiers()
    {
        Panel panel;
        auto *sky = panel.get<QComboBox>("comboBoxSky");
        auto *green = panel.get<QComboBox>("comboBoxFoliage");
        // The sky list holds just its two looks, while the foliage list puts "None" ahead of its
        // single one; both counts come to 2.
        QCOMPARE(sky->count(), 2);
        QCOMPARE(green->count(), 2);
        QCOMPARE(green->itemText(0), QStringLiteral("None"));

        QVEKParams params = colorOn();
        params.layerParams(0).guidBuiltinInlutSky = guidFromHex(kSkyB);
        params.layerParams(0).guidBuiltinInlutFoliageGreen = guidFromHex(kGreen);
        params.layerParams(0).guidBuiltinInlutFoliageBrown = guidFromHex(kBrown);
        panel.color.setParams(&params);
        QCOMPARE(sky->currentText(), QStringLiteral("Dusk"));
        QCOMPARE(green->currentText(), QStringLiteral("Green"));

        // "None" writes the zero identifier; a zero identifier leaves the combo box.
        green->setCurrentIndex(0);
        QVEKParams out = colorOn();
        panel.color.fillParams(&out);
        QCOMPARE(hex(out.layerParams(0).guidBuiltinInlutFoliageGreen), QStringLiteral("0").repeated(32));
        // Green and brown are written separately: clearing green leaves the brown identifier as
        // loaded.
        QCOMPARE(hex(out.layerParams(0).guidBuiltinInlutFoliageBrown), kBrown);
        // Green is selected again first, so that the zero identifier loaded next has a choice it
        // could wrongly disturb.
        green->setCurrentIndex(1);
        params.layerParams(0).guidBuiltinInlutFoliageGreen = zeroGuid();
        panel.color.setParams(&params);
        QCOMPARE(green->currentText(), QStringLiteral("Green"));
    }

    // The previous photo's look must not be written over this photo's.
    void anUnknownSkyIdSurvivesAnotherChange()
    {
        Panel panel;
        auto *sky = panel.get<QComboBox>("comboBoxSky");
        QVEKParams first = colorOn();
        first.layerParams(0).guidBuiltinInlutSky = guidFromHex(kSkyA);
        panel.color.setParams(&first);
        QVEKParams second = colorOn();
        second.layerParams(0).guidBuiltinInlutSky = guidFromHex(kUnknown);
        panel.color.setParams(&second);
        // The list can't show the second photo's look, but it mustn't go on showing the first
        // one's either.
        QVERIFY(sky->currentText() != QStringLiteral("Blue Sky"));

        // An edit in another row makes the panel's state worth writing back, which is when a
        // leftover sky choice would overwrite the identifier.
        QTest::mouseClick(panel.get<QCheckBox>("fidelityCheckBox"), Qt::LeftButton);
        QVEKParams out = second;
        panel.color.fillParams(&out);
        QCOMPARE(hex(out.layerParams(0).guidBuiltinInlutSky), kUnknown);

        // A known look again: the stand-in entry goes away.
        panel.color.setParams(&first);
        QCOMPARE(sky->currentText(), QStringLiteral("Blue Sky"));
        QCOMPARE(sky->count(), 2);
    }

    void withoutSkyLooksTheBoxCannotBeChecked()
    {
        Panel panel(false);
        auto *box = panel.get<QCheckBox>("skyEnhancementCheckBox");
        QVEKParams params = colorOn();
        panel.color.setParams(&params);
        // The record asks for sky enhancement, yet with no looks to apply the box stays off, both
        // on loading and when clicked.
        QVERIFY(!box->isChecked());
        QTest::mouseClick(box, Qt::LeftButton);
        QVERIFY(!box->isChecked());
        panel.color.fillParams(&params);
        // The unchecked box is written back, so the switch that was on in the record ends up off.
        QCOMPARE(params.layerParams(0).bBuiltinInLutSky, false);
    }

    // Collapsed or not, the analysis only tells; the photo's tintOn stays.
    void aCollapsedPanelKeepsTintOn_data()
    {
        QTest::addColumn<bool>("expanded");
        QTest::addColumn<bool>("detected");
        QTest::newRow("collapsed, no tint") << false << false;
        QTest::newRow("expanded, no tint") << true << false;
        QTest::newRow("collapsed, tint") << false << true;
    }

    void aCollapsedPanelKeepsTintOn()
    {
        QFETCH(bool, expanded);
        QFETCH(bool, detected);
        Panel panel;
        // The show button's checked state is what expands the panel.
        panel.get<QToolButton>("showButton")->setChecked(expanded);
        QVEKParams params = colorOn();
        panel.color.setParams(&params);
        VEKDetector detector;
        // The detector is filled by hand, so the panel gets a finished result without a real
        // analysis.
        detector.processed = true;
        detector.abnormalTintDetected = detected;
        panel.color.updateAnalysis(&params, &detector);
        QCOMPARE(panel.get<QLabel>("tintDetectionLabel")->text(),
                 detected ? QStringLiteral("Tint has been detected") : QStringLiteral("No tint detected."));
        // The result reaches the label only; the box stays checked even when no tint was found.
        QVERIFY(panel.get<QCheckBox>("tintCorrectionCheckBox")->isChecked());
        QVEKParams out = params;
        // An unrelated edit before writing back: it must arrive as 70 without carrying a changed
        // tint switch along.
        panel.get<SpinBoxWrapper>("fidelitySpinBox")->setValue(70);
        panel.color.fillParams(&out);
        QCOMPARE(out.layerParams(0).tintOn, true);
        QCOMPARE(out.layerParams(0).iFidelity, 70);
    }

    void setParamsEmitsNothing()
    {
        Panel panel;
        QSignalSpy changed(&panel.color, &GenericToolWidget::changed);
        QVEKParams params = colorOn();
        params.layerParams(0).guidBuiltinInlutSky = guidFromHex(kSkyB);
        params.layerParams(0).tintMethod = 3;
        params.layerParams(0).DCF = 1;
        panel.color.setParams(&params);
        // A second, mostly default record makes controls move again, this time with a look that
        // isn't in the list.
        QVEKParams other;
        other.layerParams(0).guidBuiltinInlutSky = guidFromHex(kUnknown);
        panel.color.setParams(&other);
        // Runs the event queue before counting, so that a signal queued by setParams would be
        // caught too.
        QCoreApplication::processEvents();
        QCOMPARE(changed.count(), 0);
    }

    void rangesDefaultsAndLabelsFromTheTable()
    {
        Panel panel;
        QCOMPARE(panel.get<SliderWrapper>("vibrancySlider")->maximum(), 200);
        // The default is in shown units: 1 here corresponds to a stored TCC of 0.
        QCOMPARE(panel.get<SliderWrapper>("vibrancySlider")->defaultValue().toInt(), 1);
        QCOMPARE(panel.get<SliderWrapper>("colorVibrancySlider")->defaultValue().toInt(), 10);
        QCOMPARE(panel.get<SliderWrapper>("fidelitySlider")->defaultValue().toInt(), 50);
        QCOMPARE(panel.get<SliderWrapper>("tintCorrectionSlider")->defaultValue().toInt(), 0);
        QCOMPARE(panel.get<SliderWrapper>("skyEnhancementSlider")->defaultValue().toInt(), 50);
        QCOMPARE(panel.get<SliderWrapper>("foliageEnhancementSliderBrown")->defaultValue().toInt(), 10);
        QCOMPARE(panel.get<QCheckBox>("vibrancyCheckBox")->text(), QStringLiteral("Color Restore"));
    }

  private:
    // Held by pointer so that init and cleanup can replace the settings folder for each test.
    std::unique_ptr<TemporarySettings> m_settings;
};

QTEST_MAIN(TestColorWidget)
#include "tst_colorwidget.moc"
