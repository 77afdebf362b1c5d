// The RAW editor's panel: how each control shows and writes its field, the
// white-balance list with the saved tint and temperature, Reset Corrections,
// showing a record quietly, the photos that cannot be developed, and the
// expansion that always starts open.

#include "base/environment.h"
#include "paneltestsupport.h"
#include "rawpaneltestsupport.h"
#include "resources/styleresources.h"
#include "tests/fakes/urlcatcher.h"
#include "ui/panels/doublespinboxwrapper.h"
#include "ui/panels/rawwidget.h"
#include "ui/panels/sliderwrapper.h"
#include "ui/panels/spinboxwrapper.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QToolButton>
#include <QUrl>

#include <functional>

namespace
{
// A panel on screen for a photo that can be developed.
struct Panel {
    RAWWidget raw;
    // The camera and lens texts are passed even when supported is false, which lets a test check
    // that the panel leaves them out of its labels.
    explicit Panel(bool supported = true)
    {
        raw.show();
        QVERIFY(QTest::qWaitForWindowExposed(&raw));
        raw.setRawInfo(supported, QStringLiteral("Lumetta Test Body"), QStringLiteral("35mm"));
    }
    // Finds a control by its object name below the panel. T cannot be deduced from the arguments,
    // so callers spell out panel.operator()<T>(name).
    template <class T> T *operator()(const char *name) { return rawChild<T>(&raw, name); }
    QFrame *content() { return operator()<QFrame>("groupBox"); }
    // The panel gets a fresh shared copy, so a test can go on changing its local record without
    // altering the one the panel was given.
    void show(const VEKRAWParams &params) { raw.setRawParams(QSharedPointer<VEKRAWParams>::create(params)); }
    // What fillRawParams writes over a copy of `base`.
    VEKRAWParams written(const VEKRAWParams &base)
    {
        // Fields the panel does not write keep the value from base, so the choice of base decides
        // what a comparison can reveal: the shown record hides an unwritten field, a blank one
        // exposes it.
        auto out = QSharedPointer<VEKRAWParams>::create(base);
        raw.fillRawParams(out);
        return *out;
    }
    // A slider let go at a position, as a drag or a groove click ends.
    void slide(const char *name, int position)
    {
        // setValue is not virtual, so through the base pointer QAbstractSlider's own version runs.
        // It signals only when the position really changes; sliding to the current position does
        // nothing.
        static_cast<QAbstractSlider *>(operator()<SliderWrapper>(name))->setValue(position);
    }
    // Typing into a spin box, character by character.
    void type(const char *name, const QString &text)
    {
        // QAbstractSpinBox is the common base of whole-number and decimal boxes, so one helper
        // serves both. Selecting everything makes the first key replace the old text instead of
        // adding to it.
        auto *spin = operator()<QAbstractSpinBox>(name);
        spin->setFocus();
        spin->selectAll();
        QTest::keyClicks(spin, text);
    }
    void choose(int whiteBalanceItem)
    {
        // An index set from code emits currentIndexChanged but not activated, and choosing the
        // item that is already current emits nothing. Tests therefore start from another item.
        operator()<QComboBox>("RawWBComboBox")->setCurrentIndex(whiteBalanceItem);
    }
};

using Change = std::function<void(VEKRAWParams &)>;
using Act = std::function<void(Panel &)>;
} // namespace
// QtTest stores column values in QVariant-like form, so both function types must be known to the
// meta-type system before addColumn and QFETCH can use them.
Q_DECLARE_METATYPE(Change)
Q_DECLARE_METATYPE(Act)

class TestRAWWidget : public QObject
{
    Q_OBJECT

  private slots:
    void initTestCase() { registerStyleResources(); }
    // QtTest calls this before each test function and before each data row, so a folding state or
    // help address stored by one test does not reach the next.
    void init() { m_settings.reset(new TemporarySettings); }
    // Emptying the pointer here means the old settings are gone before init builds new ones;
    // reset(new ...) alone would construct the new object while the old one still lived.
    void cleanup() { m_settings.reset(); }

    // Each row shows a record, lets the user act, then checks what the
    // controls show and that the record written differs from the one shown
    // exactly by the row's change (every field of the record compared).
    void controlsShowAndWrite_data()
    {
        QTest::addColumn<Change>("record");
        QTest::addColumn<Act>("act");
        QTest::addColumn<QStringList>("shows");
        QTest::addColumn<Change>("writes");
        // In the record column this leaves unusualRawParams() as it is; in the writes column it
        // demands a round trip, where the record written equals the one shown.
        const Change same = [](VEKRAWParams &) {};
        const Act nothing = [](Panel &) {};

        // The exposure slider counts hundredths of an EV: 1.5 x 100 = 150.
        QTest::newRow("exposure 1.5 EV")
            << Change([](VEKRAWParams &p) { p.exposure = 1.5f; }) << nothing
            << QStringList{"RawExposureDoubleSpinBox=1.50", "RawExposureSlider=150"} << same;
        QTest::newRow("exposure slider to -37")
            << same << Act([](Panel &panel) { panel.slide("RawExposureSlider", -37); })
            << QStringList{"RawExposureDoubleSpinBox=-0.37", "RawExposureSlider=-37"}
            << Change([](VEKRAWParams &p) { p.exposure = -0.37f; });
        // As a float 0.29 is stored slightly low, so times 100 it can come to 28.9999. The slider
        // has to round to 29; cutting off the fraction would show 28.
        QTest::newRow("exposure 0.29 EV")
            << Change([](VEKRAWParams &p) { p.exposure = 0.29f; }) << nothing
            << QStringList{"RawExposureDoubleSpinBox=0.29", "RawExposureSlider=29"} << same;
        // The slider's 100 steps cover 0 to 2.5, so one step is 0.025 and the top value sits at
        // 100.
        QTest::newRow("fill light 2.5")
            << Change([](VEKRAWParams &p) { p.fillLight = 2.5; }) << nothing
            << QStringList{"RawFillDoubleSpinBox=2.5", "RawFillSlider=100"} << same;
        // 3 x 0.025 = 0.075, which one decimal keeps as 0.1; the slider follows.
        QTest::newRow("fill slider to 3")
            << same << Act([](Panel &panel) { panel.slide("RawFillSlider", 3); })
            << QStringList{"RawFillDoubleSpinBox=0.1", "RawFillSlider=4"}
            << Change([](VEKRAWParams &p) { p.fillLight = 0.1; });
        // On the way the box reads 1, 10 and 100, all inside 0 to 100; the last one must be what
        // stays and moves the slider.
        QTest::newRow("highlight recovery typed as 100")
            << same << Act([](Panel &panel) { panel.type("RawHighlightSpinBox", QStringLiteral("100")); })
            << QStringList{"RawHighlightSpinBox=100", "RawHighlightsSlider=100"}
            << Change([](VEKRAWParams &p) { p.highlights = 100; });
        // Two stored modes share the one list entry Custom. Filling a record from it gives
        // kTintAndTemperature, so the mode changes here although the user did nothing; the pair
        // itself is kept.
        QTest::newRow("custom pair shows as Custom")
            << Change([](VEKRAWParams &p) { p.whiteBalanceMode = VEKRAWParams::kCustomWhiteBalance; })
            << nothing << QStringList{"RawWBComboBox=Custom", "RawTintSpinBox=12", "RawTempSpinBox=4800"}
            << Change([](VEKRAWParams &p) { p.whiteBalanceMode = VEKRAWParams::kTintAndTemperature; });
        // A preset is written as its list index, here 3, while tint 12 and temperature 4800 stay
        // both on screen and in the record.
        QTest::newRow("Sunny keeps the pair")
            << same << Act([](Panel &panel) { panel.choose(RAWWidget::Sunny); })
            << QStringList{"RawWBComboBox=Sunny", "RawTintSpinBox=12", "RawTempSlider=4800"}
            << Change([](VEKRAWParams &p) { p.whiteBalanceMode = 3; });
        // Traces the saved pair through a detour: the slides save -20 and 7000, Sunny is chosen,
        // its develop puts 5 and 5200 on the controls, and going back to Custom must restore -20
        // and 7000. If the report overwrote the saved pair, Custom would show 5 and 5200.
        QTest::newRow("Custom brings back the dialled pair")
            << Change([](VEKRAWParams &p) { p.whiteBalanceMode = RAWWidget::Flash; })
            << Act([](Panel &panel) {
                   panel.slide("RawTintSlider", -20);
                   panel.slide("RawTempSlider", 7000);
                   panel.choose(RAWWidget::Sunny);
                   // A develop reports the pair Sunny used.
                   auto developed = QSharedPointer<VEKRAWParams>::create(unusualRawParams());
                   // The mode matters: a report in kTintAndTemperature mode would be passed over
                   // and the detour would prove nothing.
                   developed->whiteBalanceMode = RAWWidget::Sunny;
                   developed->tint = 5;
                   developed->temperature = 5200;
                   panel.raw.applyRawTintTemperature(developed);
                   panel.choose(RAWWidget::Custom);
               })
            << QStringList{"RawWBComboBox=Custom", "RawTintSpinBox=-20", "RawTintSlider=-20",
                           "RawTempSpinBox=7000", "RawTempSlider=7000"}
            << Change([](VEKRAWParams &p) {
                   p.whiteBalanceMode = VEKRAWParams::kTintAndTemperature;
                   p.tint = -20;
                   p.temperature = 7000;
               });
        // No slider moved before Custom is chosen, so the saved pair is still its starting value,
        // 0 and 6500. That replaces the 12 and 4800 the record had put on the controls.
        QTest::newRow("Custom with nothing dialled")
            << Change([](VEKRAWParams &p) { p.whiteBalanceMode = RAWWidget::Sunny; })
            << Act([](Panel &panel) { panel.choose(RAWWidget::Custom); })
            << QStringList{"RawTintSpinBox=0", "RawTempSpinBox=6500", "RawTempSlider=6500"}
            << Change([](VEKRAWParams &p) {
                   p.whiteBalanceMode = VEKRAWParams::kTintAndTemperature;
                   p.tint = 0;
                   p.temperature = 6500;
               });
    }

    void controlsShowAndWrite()
    {
        QFETCH(Change, record);
        QFETCH(Act, act);
        QFETCH(QStringList, shows);
        QFETCH(Change, writes);
        Panel panel;
        VEKRAWParams shown = unusualRawParams();
        record(shown);
        panel.show(shown);
        act(panel);
        // The row's expected texts double as the list of controls to read: the name before the
        // equals sign picks the control.
        QCOMPARE(shownBy(&panel.raw, shows), shows);
        VEKRAWParams expected = shown;
        writes(expected);
        // Filling starts from the shown record, so a field the panel forgot to write could pass
        // unseen when the row does not change it. The next test closes that gap with a blank
        // record.
        const VEKRAWParams out = panel.written(shown);
        QCOMPARE(rawFieldsDiffering(out, expected), QStringList());
    }

    // Two comparisons split the record: what differs from the blank was written by the panel, and
    // what differs from the shown record was left alone. A new field in the record should turn up
    // in one of the two lists.
    void everyFieldTheTableNamesIsWrittenFromTheControls()
    {
        Panel panel;
        VEKRAWParams shown = unusualRawParams();
        shown.lensCorrection = true;
        panel.show(shown);
        // Each of the twelve fields in the first list needs a value here that differs from the
        // shown one; with equal values a written field would look untouched.
        VEKRAWParams blank;
        blank.valid = false;
        blank.lensCorrection = false;
        blank.exposureOn = blank.highlightsOn = blank.fillLightOn = blank.whiteBalanceOn = false;
        blank.exposure = 0;
        blank.highlights = 0;
        blank.fillLight = 0;
        blank.tint = 0;
        blank.temperature = 6500;
        blank.whiteBalanceMode = 0;
        const VEKRAWParams out = panel.written(blank);
        QCOMPARE(rawFieldsDiffering(out, blank),
                 (QStringList{"valid", "lensCorrection", "exposureOn", "exposure", "highlightsOn",
                              "highlights", "fillLightOn", "fillLight", "whiteBalanceOn", "whiteBalanceMode",
                              "tint", "temperature"}));
        QCOMPARE(rawFieldsDiffering(out, shown),
                 (QStringList{"blacks", "highlightRange", "fillRange", "contrast", "sharpen", "profile",
                              "customWhiteBalance", "outputDepth", "previewDevelop"}));
    }

    void rangesAndDefaultsComeFromTheRecord()
    {
        Panel panel;
        // A null spin marks the two rows whose partner is a decimal box with another scale: -300
        // to 300 stands for -3.0 to 3.0, and 0 to 100 for 0 to 2.5. Those boxes are checked after
        // the loop.
        const struct {
            const char *slider;
            const char *spin;
            int lo;
            int hi;
            int defaultValue;
        } rows[] = {{"RawExposureSlider", nullptr, -300, 300, 0},
                    {"RawHighlightsSlider", "RawHighlightSpinBox", 0, 100, 0},
                    {"RawFillSlider", nullptr, 0, 100, 0},
                    {"RawTintSlider", "RawTintSpinBox", -150, 150, 0},
                    {"RawTempSlider", "RawTempSpinBox", 1500, 10000, 6500}};
        for (const auto &row : rows) {
            auto *slider = panel.operator()<SliderWrapper>(row.slider);
            QCOMPARE(slider->minimum(), row.lo);
            QCOMPARE(slider->maximum(), row.hi);
            QCOMPARE(slider->defaultValue().toInt(), row.defaultValue);
            // Without tracking a dragged slider reports its value on release and not at each step,
            // so one drag gives one change.
            QVERIFY(!slider->hasTracking());
            if (row.spin) {
                QCOMPARE(panel.operator()<SpinBoxWrapper>(row.spin)->minimum(), row.lo);
                QCOMPARE(panel.operator()<SpinBoxWrapper>(row.spin)->maximum(), row.hi);
            }
        }
        auto *exposure = panel.operator()<DoubleSpinBoxWrapper>("RawExposureDoubleSpinBox");
        QCOMPARE(exposure->minimum(), -3.0);
        QCOMPARE(exposure->maximum(), 3.0);
        QCOMPARE(exposure->decimals(), 2);
        auto *fill = panel.operator()<DoubleSpinBoxWrapper>("RawFillDoubleSpinBox");
        QCOMPARE(fill->maximum(), 2.5);
        QCOMPARE(fill->decimals(), 1);
        QCOMPARE(panel.operator()<SliderWrapper>("RawTempSlider")->pageStep(), 500);
        QCOMPARE(panel.operator()<QComboBox>("RawWBComboBox")->count(), 8);
    }

    // Before any record arrives the controls and the saved pair disagree: the temperature shows
    // 5000 while the saved one is 6500, the slider's default. The panel stays hidden because no
    // info or exposure is needed to read this.
    void aFreshPanelShowsTheFormsTemperature()
    {
        RAWWidget raw;
        QCOMPARE(rawChild<SpinBoxWrapper>(&raw, "RawTempSpinBox")->value(), 5000);
        QCOMPARE(rawChild<SliderWrapper>(&raw, "RawTempSlider")->value(), 5000);
        QCOMPARE(raw.savedTint(), 0);
        QCOMPARE(raw.savedTemperature(), 6500);
    }

    void aDoubleClickRestoresTheDefaultAndWritesIt()
    {
        Panel panel;
        panel.show(unusualRawParams());
        // The slider goes to its default, 0, and the spin box must follow, since written() takes
        // the exposure from the controls. The record's own exposure is not 0, so a lost double
        // click would fail here.
        doubleClickHandle(panel.operator()<SliderWrapper>("RawExposureSlider"));
        QCOMPARE(shownBy(&panel.raw, QStringLiteral("RawExposureDoubleSpinBox")),
                 QStringLiteral("RawExposureDoubleSpinBox=0.00"));
        QCOMPARE(panel.written(unusualRawParams()).exposure, 0.0f);
    }

    void aTintMoveSelectsCustomAndSaysSoOnce()
    {
        Panel panel;
        VEKRAWParams shown = unusualRawParams();
        // Starting on a preset makes the jump to Custom observable; a record already on Custom
        // would pass without it.
        shown.whiteBalanceMode = RAWWidget::Cloudy;
        panel.show(shown);
        QSignalSpy changed(&panel.raw, &RAWWidget::changed);
        panel.slide("RawTintSlider", 40);
        // One move changes the slider, the spin box and the list, yet listeners must hear a single
        // changed.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(panel.operator()<QComboBox>("RawWBComboBox")->currentIndex(), int(RAWWidget::Custom));
        QCOMPARE(panel.raw.savedTint(), 40);
        // Only the tint was moved, but the pair is saved as a whole: the temperature on screen,
        // 4800, is saved with it.
        QCOMPARE(panel.raw.savedTemperature(), 4800);
        changed.clear();
        panel.type("RawTempSpinBox", QStringLiteral("3000"));
        // 3, 30 and 300 lie below the range and are not taken; 3000 is.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(panel.raw.savedTemperature(), 3000);
        QCOMPARE(panel.operator()<SliderWrapper>("RawTempSlider")->value(), 3000);
    }

    // After the slide the saved tint is 30 while the record to show says 10. The record has to
    // win, or an undo would leave the newer value on the controls.
    void undoingATintChangeShowsTheEarlierTint()
    {
        Panel panel;
        VEKRAWParams before = unusualRawParams();
        before.tint = 10;
        panel.show(before);
        panel.slide("RawTintSlider", 30);
        const VEKRAWParams after = panel.written(before);
        QCOMPARE(after.tint, 30);
        // The spy starts after the slide, so it counts only signals caused by showing records.
        QSignalSpy changed(&panel.raw, &RAWWidget::changed);
        panel.show(before);
        QCOMPARE(shownBy(&panel.raw, QStringList{"RawWBComboBox=", "RawTintSpinBox=", "RawTintSlider="}),
                 (QStringList{"RawWBComboBox=Custom", "RawTintSpinBox=10", "RawTintSlider=10"}));
        QCOMPARE(changed.count(), 0);
        panel.show(after);
        QCOMPARE(panel.operator()<SpinBoxWrapper>("RawTintSpinBox")->value(), 30);
    }

    // Rows expecting 12 and 4800 say the report was passed over; rows expecting -7 and 5600 say it
    // reached the controls. A report in kCustomWhiteBalance mode counts as one to show, although
    // the list calls it Custom.
    void developedPairShowsOnlyForAPreset_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("null");
        QTest::addColumn<int>("tint");
        QTest::addColumn<int>("temperature");
        QTest::newRow("tint and temperature")
            << int(VEKRAWParams::kTintAndTemperature) << false << 12 << 4800;
        QTest::newRow("no record") << 0 << true << 12 << 4800;
        QTest::newRow("as shot") << 0 << false << -7 << 5600;
        QTest::newRow("custom pair") << int(VEKRAWParams::kCustomWhiteBalance) << false << -7 << 5600;
    }

    void developedPairShowsOnlyForAPreset()
    {
        QFETCH(int, mode);
        QFETCH(bool, null);
        QFETCH(int, tint);
        QFETCH(int, temperature);
        Panel panel;
        panel.show(unusualRawParams());
        QSharedPointer<VEKRAWParams> developed;
        // In the null row the pointer stays empty, and applyRawTintTemperature must accept that
        // and change nothing.
        if (!null) {
            developed = QSharedPointer<VEKRAWParams>::create(unusualRawParams());
            developed->whiteBalanceMode = mode;
            developed->tint = -7;
            developed->temperature = 5600;
        }
        QSignalSpy changed(&panel.raw, &RAWWidget::changed);
        panel.raw.applyRawTintTemperature(developed);
        QCOMPARE(panel.operator()<SpinBoxWrapper>("RawTintSpinBox")->value(), tint);
        QCOMPARE(panel.operator()<SliderWrapper>("RawTintSlider")->value(), tint);
        QCOMPARE(panel.operator()<SpinBoxWrapper>("RawTempSpinBox")->value(), temperature);
        QCOMPARE(panel.operator()<SliderWrapper>("RawTempSlider")->value(), temperature);
        QCOMPARE(changed.count(), 0);
        // Nothing of a develop's report becomes the user's pair.
        QCOMPARE(panel.raw.savedTint(), 0);
        QCOMPARE(panel.raw.savedTemperature(), 6500);
    }

    // Reset puts the mode at As Shot and disables the four tint and temperature controls, while
    // the white-balance switch and list stay usable. Showing a record then sets the four again
    // from that record's own switch.
    void resetRestsThePairUntilARecordShows()
    {
        Panel panel;
        // Exposure and lens correction start switched off, so the test can tell that Reset turns
        // them on.
        VEKRAWParams shown = unusualRawParams();
        shown.exposureOn = false;
        shown.lensCorrection = false;
        panel.show(shown);
        QSignalSpy changed(&panel.raw, &RAWWidget::changed);
        QTest::mouseClick(panel.operator()<QPushButton>("resetRawButton"), Qt::LeftButton);
        // Reset may signal more than once, so the test asks for at least one and does not fix a
        // count.
        QVERIFY(changed.count() >= 1);
        const QStringList pair{"RawTintSlider", "RawTintSpinBox", "RawTempSlider", "RawTempSpinBox"};
        for (const QString &name : pair)
            QVERIFY2(!panel.raw.findChild<QWidget *>(name)->isEnabled(), qPrintable(name));
        QVERIFY(panel.operator()<QCheckBox>("RawWBCheckBox")->isChecked());
        QVERIFY(panel.operator()<QComboBox>("RawWBComboBox")->isEnabled());
        QCOMPARE(panel.operator()<SpinBoxWrapper>("RawTintSpinBox")->value(), 12);

        VEKRAWParams expected = shown;
        expected.exposureOn = expected.highlightsOn = expected.fillLightOn = true;
        expected.exposure = 0;
        expected.highlights = 0;
        expected.fillLight = 0;
        expected.lensCorrection = true;
        // Tint and temperature are absent from this list on purpose: Reset leaves 12 and 4800 in
        // the record and changes only the mode.
        expected.whiteBalanceMode = RAWWidget::AsShot;
        QCOMPARE(rawFieldsDiffering(panel.written(shown), expected), QStringList());
        QCOMPARE(
            shownBy(&panel.raw, QStringList{"RawExposureSlider=", "RawFillSlider=", "RawHighlightsSlider="}),
            (QStringList{"RawExposureSlider=0", "RawFillSlider=0", "RawHighlightsSlider=0"}));

        panel.show(expected);
        for (const QString &name : pair)
            QVERIFY2(panel.raw.findChild<QWidget *>(name)->isEnabled(), qPrintable(name));
        QTest::mouseClick(panel.operator()<QPushButton>("resetRawButton"), Qt::LeftButton);
        // The second round ends with a record whose white balance is off. The pair must stay
        // disabled, which shows that the record's switch decides and that showing a record does
        // not simply enable it.
        expected.whiteBalanceOn = false;
        panel.show(expected);
        for (const QString &name : pair)
            QVERIFY2(!panel.raw.findChild<QWidget *>(name)->isEnabled(), qPrintable(name));
    }

    void showingARecordIsQuietAndKeepsTheFocus()
    {
        Panel panel;
        // hasFocus is true only inside the active window, so the panel is made active before focus
        // is given and checked.
        QApplication::setActiveWindow(&panel.raw);
        QVERIFY(QTest::qWaitForWindowActive(&panel.raw));
        VEKRAWParams first = unusualRawParams();
        panel.show(first);
        auto *spin = panel.operator()<DoubleSpinBoxWrapper>("RawExposureDoubleSpinBox");
        spin->setFocus();
        QTRY_VERIFY(spin->hasFocus());
        QSignalSpy changed(&panel.raw, &RAWWidget::changed);
        // Exposure and mode both differ from the first record, so the controls really have to
        // change while the panel stays silent.
        VEKRAWParams second = first;
        second.exposure = -1.25f;
        second.whiteBalanceMode = RAWWidget::Shady;
        panel.show(second);
        panel.raw.setRawInfo(true, QStringLiteral("Lumetta Test Body"), QString());
        // Lets a queued signal or focus change arrive before it is counted.
        QCoreApplication::processEvents();
        QCOMPARE(changed.count(), 0);
        QVERIFY(spin->hasFocus());
        QCOMPARE(spin->text(), QStringLiteral("-1.25"));
        // The switches set each row's controls.
        second.fillLightOn = false;
        panel.show(second);
        QVERIFY(!panel.operator()<SliderWrapper>("RawFillSlider")->isEnabled());
        QVERIFY(panel.operator()<SliderWrapper>("RawExposureSlider")->isEnabled());
        // Without a record the controls stay cleared.
        panel.raw.setRawParams(nullptr);
        // Cleared means the form's state: exposure 0.00, no entry selected in the list, and 5000
        // as the temperature, the same as in a fresh panel.
        QCOMPARE(shownBy(&panel.raw,
                         QStringList{"RawExposureDoubleSpinBox=", "RawWBComboBox=", "RawTempSpinBox="}),
                 (QStringList{"RawExposureDoubleSpinBox=0.00", "RawWBComboBox=", "RawTempSpinBox=5000"}));
        QVERIFY(!panel.operator()<QRadioButton>("RawRadioButton")->isChecked());
        QCOMPARE(changed.count(), 0);
    }

    // Showing a record turns the group on whatever its valid field says, and filling a record then
    // writes valid as true. Only the user's click on the switch makes it false.
    void aRecordNotValidStillShowsTheGroupOn()
    {
        Panel panel;
        VEKRAWParams shown = unusualRawParams();
        shown.valid = false;
        panel.show(shown);
        QVERIFY(panel.operator()<QRadioButton>("RawRadioButton")->isChecked());
        QVERIFY(panel.content()->isEnabled());
        QCOMPARE(panel.written(shown).valid, true);
        // The user may switch the group off: the frame follows, the record says so.
        QSignalSpy changed(&panel.raw, &RAWWidget::changed);
        QTest::mouseClick(panel.operator()<QRadioButton>("RawRadioButton"), Qt::LeftButton);
        QCOMPARE(changed.count(), 1);
        QVERIFY(!panel.content()->isEnabled());
        QCOMPARE(panel.written(shown).valid, false);
    }

    void aPhotoThatCannotBeDevelopedKeepsTheGroupOff()
    {
        // Texts for camera and lens were passed in with supported false, so the empty labels below
        // show that the panel dropped them.
        Panel panel(false);
        QSignalSpy changed(&panel.raw, &RAWWidget::changed);
        panel.show(unusualRawParams());
        QVERIFY(!panel.operator()<QRadioButton>("RawRadioButton")->isChecked());
        QVERIFY(!panel.content()->isEnabled());
        QVERIFY(panel.operator()<QLabel>("RawNotSupportedLabel")->isVisible());
        QVERIFY(!panel.operator()<QPushButton>("resetRawButton")->isVisible());
        QCOMPARE(panel.operator()<QLabel>("RawCameraLabel")->text(), QString());
        QCOMPARE(panel.operator()<QLabel>("RawLensLabel")->text(), QString());
        // A click on the switch changes nothing of the frame and says nothing.
        QTest::mouseClick(panel.operator()<QRadioButton>("RawRadioButton"), Qt::LeftButton);
        QVERIFY(!panel.content()->isEnabled());
        QCOMPARE(changed.count(), 0);

        // Told the photo can be developed, the panel turns on; told it cannot,
        // the switch stays as it was.
        panel.raw.setRawInfo(true, QStringLiteral("Lumetta Test Body"), QStringLiteral("35mm"));
        QVERIFY(panel.content()->isEnabled());
        QCOMPARE(panel.operator()<QLabel>("RawLensLabel")->text(), QStringLiteral("35mm"));
        // The switch was turned on by the call before and keeps that state, while the frame under
        // it is disabled. Switch and frame can therefore disagree, and the frame is what tells
        // whether editing is possible.
        panel.raw.setRawInfo(false, QStringLiteral("ignored"), QStringLiteral("ignored"));
        QVERIFY(panel.operator()<QRadioButton>("RawRadioButton")->isChecked());
        QVERIFY(!panel.content()->isEnabled());
        QCOMPARE(panel.operator()<QLabel>("RawCameraLabel")->text(), QString());
        QCOMPARE(changed.count(), 0);
    }

    void theEditorsPanelStartsOpenYetRemembersFolding()
    {
        // The stored false must be in place before the panel is built. The panel opens in spite of
        // it and leaves the stored value alone until the user folds or unfolds.
        QSettings().setValue(QStringLiteral("ShowRawTool"), false);
        RAWWidget raw;
        auto *show = rawChild<QToolButton>(&raw, "showButton");
        QVERIFY(show->isChecked());
        QCOMPARE(show->arrowType(), Qt::DownArrow);
        // This panel is not shown on screen, so isVisible would be false for each child;
        // isVisibleTo asks whether the frame would appear together with its parent.
        QVERIFY(rawChild<QFrame>(&raw, "groupBox")->isVisibleTo(&raw));
        QCOMPARE(QSettings().value(QStringLiteral("ShowRawTool")), QVariant(false));
        QTest::mouseClick(rawChild<QPushButton>(&raw, "pushButton"), Qt::LeftButton);
        QCOMPARE(show->arrowType(), Qt::LeftArrow);
        QVERIFY(!rawChild<QFrame>(&raw, "groupBox")->isVisibleTo(&raw));
        QCOMPARE(QSettings().value(QStringLiteral("ShowRawTool")), QVariant(false));
        QTest::mouseClick(show, Qt::LeftButton);
        QCOMPARE(QSettings().value(QStringLiteral("ShowRawTool")), QVariant(true));
        RAWWidget again;
        QVERIFY(rawChild<QToolButton>(&again, "showButton")->isChecked());
    }

    // Lens correction has no effect here: the switch shows the record's value
    // but stays disabled however the panel turns, and its tool tip says why.
    void lensCorrectionIsShownUnavailable()
    {
        Panel panel;
        auto *lens = panel.operator()<QCheckBox>("RawLensCheckBox");
        QSignalSpy changed(&panel.raw, &RAWWidget::changed);
        // Both values are tried, because a switch stuck on or off would pass with just one of
        // them.
        for (bool on : {true, false}) {
            VEKRAWParams shown = unusualRawParams();
            shown.lensCorrection = on;
            panel.show(shown);
            QVERIFY(panel.content()->isEnabled());
            // Enabling a frame also enables its children, except those disabled on their own. The
            // check box must be one of these, or it would come alive with the group.
            QVERIFY(!lens->isEnabled());
            QCOMPARE(lens->isChecked(), on);
            QTest::mouseClick(lens, Qt::LeftButton);
            QCOMPARE(lens->isChecked(), on);
            QCOMPARE(panel.written(shown).lensCorrection, on);
        }
        panel.raw.setRawInfo(true, QString(), QString());
        QVERIFY(!lens->isEnabled());
        QCOMPARE(changed.count(), 0);
        QVERIFY2(lens->toolTip().contains(QStringLiteral("no effect on Linux")), qPrintable(lens->toolTip()));
    }

    void helpOpensTheRawPage()
    {
        UrlCatcher catcher;
        // Qt hands https addresses to the catcher's slot called handle, so the test opens no
        // browser.
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "handle");
        // The panel builds the address from this setting, so it is stored before the click.
        QSettings().setValue(QLatin1String(Environment::kHelpAddressKey),
                             QStringLiteral("https://help.lumetta.test"));
        Panel panel;
        QTest::mouseClick(panel.operator()<QPushButton>("helpButton"), Qt::LeftButton);
        // The handler is removed before the first check: a failing QCOMPARE leaves the function at
        // once, and Qt would keep pointing at a catcher that no longer exists.
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QCOMPARE(catcher.urls.size(), 1);
        QCOMPARE(catcher.urls.at(0).path(), QStringLiteral("/assets/redirect/v3-help-rawgroup.html"));
    }

  private:
    // Filled by init and emptied by cleanup, so it is null between tests.
    std::unique_ptr<TemporarySettings> m_settings;
};

QTEST_MAIN(TestRAWWidget)
#include "tst_rawwidget.moc"
