// The four face-retouching panels (SKIN, EYES, FACE, MAKEUP): every field
// through show and fill, rows that are off, the stored mode values a preset
// file may hold, activation on use, the timing of changed, double-click
// defaults, wheel protection and the expansion keys.

#include "model/params/qvekparams.h"
#include "paneltestsupport.h"
#include "resources/styleresources.h"
#include "ui/panels/blushwidget.h"
#include "ui/panels/eyeswidget.h"
#include "ui/panels/facewidget.h"
#include "ui/panels/foundationwidget.h"
#include "ui/panels/hsbcolorwidget.h"
#include "ui/panels/makeupwidget.h"
#include "ui/panels/skinwidget.h"
#include "ui/panels/sliderwrapper.h"
#include "ui/panels/spinboxwrapper.h"

#include <QCheckBox>
#include <QComboBox>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <memory>

namespace
{
// Builds a panel by the short name used in the data rows and hands ownership to the caller. Any
// other name gives the makeup panel, so a data row must spell its panel exactly.
std::unique_ptr<FaceRetouchPanel> makePanel(const QString &kind)
{
    if (kind == QLatin1String("skin"))
        return std::make_unique<SkinWidget>();
    if (kind == QLatin1String("eyes"))
        return std::make_unique<EyesWidget>();
    if (kind == QLatin1String("face"))
        return std::make_unique<FaceWidget>();
    return std::make_unique<MakeupWidget>();
}

template <class T> T *child(QWidget *panel, const QString &name)
{
    // Searches the whole tree below `panel`, filtered by class and object name. A missing child
    // ends the run through qFatal, so callers use the result unchecked. Where a name occurs both
    // in a panel and in a widget nested in it, the search has to start from the nested widget.
    T *found = panel->findChild<T *>(name);
    if (!found)
        qFatal("no child %s", qPrintable(name));
    return found;
}

// Defaults with every group and feature of the four panels switched on.
QVEKParams allOn()
{
    QVEKParams params;
    VEKParams &p = params.layerParams(0);
    // Assigns the complete block, so it has to stand before the switches. Levels, modes and
    // colours keep their default values, and so does redeye, which has no separate switch here.
    p = defaultParams();
    p.bGroupSkin = p.bGroupEyes = p.bGroupFace = p.bGroupMakeup = true;
    p.fbSmoothOn = p.fbBlemishOn = p.skinToneCorrectionOn = p.fbDeflashOn = true;
    p.fbEyeEnhanceOn = p.fbEyeEnlargeOn = p.fbEyeCirclesOn = p.fbCatchlightOn = true;
    p.fbFaceSlimOn = p.fbTeethOn = p.fbLipSharpOn = true;
    p.fbSkinToningOn = p.fbBlushOn = true;
    return params;
}

// Reads a field by name through the parameter field table, so one data-driven test can cover
// switches, whole numbers and floats as double. The name must be known to vekParamsField, because
// its result is dereferenced at once.
double fieldValue(const VEKParams &p, const QString &name)
{
    return vekFieldNumber(p, *vekParamsField(name.toLatin1()));
}

// The counterpart of fieldValue with the same condition on the name. It can store values no
// control offers, such as mode 7, as a preset file might.
void setField(VEKParams &p, const QString &name, double value)
{
    setVekFieldNumber(p, *vekParamsField(name.toLatin1()), value);
}

// What a control shows: a combo box its text, a spin box its value, a
// switch its state.
QVariant shown(QWidget *control)
{
    // The three classes are not related to each other, so the order of the casts does not matter.
    // The wrapper spin boxes are recognised through QSpinBox.
    if (auto *combo = qobject_cast<QComboBox *>(control))
        return combo->currentText();
    if (auto *spin = qobject_cast<QSpinBox *>(control))
        return spin->value();
    if (auto *button = qobject_cast<QAbstractButton *>(control))
        return button->isChecked();
    // An invalid variant equals none of the expected values, so a control of another kind fails
    // the comparison.
    return QVariant();
}

// QColor::fromRgb ignores the alpha byte, so 0x11F5BCA9 and 0xFFF5BCA9 give the same opaque
// colour.
QColor rgb(VekArgb argb)
{
    return QColor::fromRgb(QRgb(argb));
}
} // namespace

class TestFaceRetouchPanels : public QObject
{
    Q_OBJECT

  private slots:
    void initTestCase() { registerStyleResources(); }
    // The panels remember in QSettings whether they are folded. Without new settings for each
    // test, a panel folded by one test would start folded in the next.
    void init() { m_settings.reset(new TemporarySettings); }
    void cleanup() { m_settings.reset(); }

    // One field at a time: shown by setParams, written back by fillParams
    // into a block that held something else.
    void roundTrip_data()
    {
        QTest::addColumn<QString>("panel");
        QTest::addColumn<QString>("field");
        QTest::addColumn<double>("stored");
        QTest::addColumn<QString>("control");
        QTest::addColumn<QVariant>("shows");
        QTest::addColumn<double>("written");
        // The C++ type passed as `shows` counts: it ends up in the variant as text for a combo
        // box, int for a spin box or bool for a switch, which is what shown() returns for these
        // controls.
        const auto row = [](const char *tag, const char *panel, const char *field, double stored,
                            const char *control, const QVariant &shows, double written) {
            QTest::newRow(tag) << QString::fromLatin1(panel) << QString::fromLatin1(field) << stored
                               << QString::fromLatin1(control) << shows << written;
        };
        row("skin group off", "skin", "bGroupSkin", 0, "skinRadioButton", false, 0);
        row("smoothing level", "skin", "fbSmooth", 37, "smoothSpinBox", 37, 37);
        row("smooth area face only", "skin", "fbSmoothMode", 0, "areaComboBox", "Face Only", 0);
        // A mode above the list falls back to the last entry, and the block then receives the
        // corrected value: 7 shows "Full Body" and is written as 1. Negative values go to the
        // first entry in the same way.
        row("smooth area out of range", "skin", "fbSmoothMode", 7, "areaComboBox", "Full Body", 1);
        row("smoothing super smooth", "skin", "fbSmoothType", 2, "typeComboBox", "Super Smooth", 2);
        row("smoothing type negative", "skin", "fbSmoothType", -1, "typeComboBox", "Subtle", 0);
        row("blemish level", "skin", "fbBlemish", 12, "blemishSpinBox", 12, 12);
        // The field is a float, so the expectation is 0.53f widened to double, about 0.52999997. A
        // plain 0.53 would differ by more than the comparison of doubles tolerates.
        row("infrared 0.53", "skin", "skinToneScale", double(0.53f), "infraredSpinBox", 53, double(0.53f));
        row("shine level", "skin", "fbDeflash", 100, "shineSpinBox", 100, 100);
        row("shine off", "skin", "fbDeflashOn", 0, "shineCheckBox", false, 0);
        row("eyes group", "eyes", "bGroupEyes", 1, "eyesRadioButton", true, 1);
        // Any stored value but zero has to show as on, yet the switch can write nothing but 0 or
        // 1, so the 2 is not preserved.
        row("red-eye 2 written as 1", "eyes", "redeye", 2, "autoRedeyeCheckBox", true, 1);
        row("red-eye off", "eyes", "redeye", 0, "autoRedeyeCheckBox", false, 0);
        row("enhance", "eyes", "fbEyeEnhance", 21, "enhanceSpinBox", 21, 21);
        row("enlarge", "eyes", "fbEyeEnlarge", 77, "enlargeSpinBox", 77, 77);
        row("dark circles", "eyes", "fbEyeCircles", 5, "darkCirclesSpinBox", 5, 5);
        row("catchlight level", "eyes", "fbCatchlight", 64, "catchlightsSpinBox", 64, 64);
        row("catchlight shape 5", "eyes", "fbCatchlightMode", 5, "catchlightsComboBox", "Outdoors", 5);
        row("catchlight shape 4", "eyes", "fbCatchlightMode", 4, "catchlightsComboBox", "Beauty Dish", 4);
        // The shapes are numbered from 1, unlike the other modes: 9 is brought down to 5 and 0 is
        // raised to 1.
        row("catchlight shape 9", "eyes", "fbCatchlightMode", 9, "catchlightsComboBox", "Outdoors", 5);
        row("catchlight shape 0", "eyes", "fbCatchlightMode", 0, "catchlightsComboBox", "Umbrella", 1);
        row("contouring", "face", "fbFaceSlim", 3, "contouringSpinBox", 3, 3);
        row("teeth", "face", "fbTeeth", 90, "whiteningSpinBox", 90, 90);
        row("lips", "face", "fbLipSharp", 45, "sharpeningSpinBox", 45, 45);
        row("lip grain coarse", "face", "fbLipSharpType", 2, "sharpeningTypeComboBox", "Coarse", 2);
        row("lip grain 3", "face", "fbLipSharpType", 3, "sharpeningTypeComboBox", "Coarse", 2);
        row("face group off", "face", "bGroupFace", 0, "faceRadioButton", false, 0);
        row("toning level", "makeup", "fbSkinToning", 33, "toningSpinBox", 33, 33);
        row("toning area", "makeup", "fbSkinToningMode", 0, "areaComboBox", "Face Only", 0);
        row("toning area 5", "makeup", "fbSkinToningMode", 5, "areaComboBox", "Full Body", 1);
        row("blush level", "makeup", "fbBlush", 66, "blushSpinBox", 66, 66);
        row("blush off", "makeup", "fbBlushOn", 0, "blushCheckBox", false, 0);
        row("makeup group", "makeup", "bGroupMakeup", 1, "makeupRadioButton", true, 1);
    }

    void roundTrip()
    {
        QFETCH(QString, panel);
        QFETCH(QString, field);
        QFETCH(double, stored);
        QFETCH(QString, control);
        QFETCH(QVariant, shows);
        QFETCH(double, written);
        auto widget = makePanel(panel);
        // All rows are on, because a panel may leave the level and modes of a row that is off
        // unwritten, as the skin panel does.
        QVEKParams in = allOn();
        setField(in.layerParams(0), field, stored);
        widget->setParams(&in);
        // Looked up as a plain QWidget, because the data row does not tell the control's class;
        // shown() finds it out.
        QCOMPARE(shown(child<QWidget>(widget.get(), control)), shows);
        // The target holds other values, so an unwritten field shows.
        QVEKParams out = allOn();
        // The target gets 1 where 0 is expected and 0 otherwise, so it never holds the right
        // answer beforehand. For a level of 37 it starts at 0, for an area of 0 it starts at 1.
        setField(out.layerParams(0), field, written == 0 ? 1 : 0);
        widget->fillParams(&out);
        QCOMPARE(fieldValue(out.layerParams(0), field), written);
    }

    void everyInfraredLevelRoundTrips()
    {
        SkinWidget skin;
        QVEKParams on = allOn();
        skin.setParams(&on);
        auto *spin = child<SpinBoxWrapper>(&skin, QStringLiteral("infraredSpinBox"));
        // Runs through all levels, since the rounding trouble depends on the value: 0.57f is
        // slightly below 0.57, and truncating a hundred times that would give 56.
        for (int level = 0; level <= 100; ++level) {
            spin->setValue(level);
            QVEKParams params = allOn();
            skin.fillParams(&params);
            QCOMPARE(params.layerParams(0).skinToneScale, float(level / 100.0));
            // Moves the spin box off the level before it is loaded again. At level 0 it goes to 1,
            // because setting 0 again would change nothing.
            spin->setValue(level == 0 ? 1 : 0);
            skin.setParams(&params);
            QCOMPARE(spin->value(), level);
            QCOMPARE(child<SliderWrapper>(&skin, QStringLiteral("infraredSlider"))->value(), level);
        }
    }

    // A row that is off keeps its level and modes in the block; the group
    // switch off still writes the rows from their switches.
    void offRowsKeepTheirValues()
    {
        SkinWidget skin;
        QVEKParams shownParams = allOn();
        VEKParams &s = shownParams.layerParams(0);
        s.bGroupSkin = false;
        // Smoothing is off and blemish removal stays on, so both kinds of row are seen under the
        // same switched-off group.
        s.fbSmoothOn = false;
        s.fbSmooth = 20;
        s.fbBlemish = 30;
        skin.setParams(&shownParams);
        QVERIFY(!child<QWidget>(&skin, QStringLiteral("groupBox"))->isEnabled());
        QVERIFY(!child<QWidget>(&skin, QStringLiteral("smoothSlider"))->isEnabled());
        QVEKParams out = allOn();
        VEKParams &o = out.layerParams(0);
        // The panel holds 20 for this level. Reading 77 back after fillParams proves that the row
        // was left alone.
        o.fbSmooth = 77;
        o.fbSmoothMode = 0;
        o.fbSmoothType = 2;
        skin.fillParams(&out);
        QCOMPARE(o.bGroupSkin, false);
        QCOMPARE(o.fbSmoothOn, false);
        QCOMPARE(o.fbSmooth, 77);
        QCOMPARE(o.fbSmoothMode, 0);
        QCOMPARE(o.fbSmoothType, 2);
        QCOMPARE(o.fbBlemishOn, true);
        QCOMPARE(o.fbBlemish, 30);
    }

    void makeupWritesEveryField()
    {
        MakeupWidget makeup;
        QVEKParams in = allOn();
        VEKParams &i = in.layerParams(0);
        // Both rows are off, and still the levels, modes and colours are expected in the target.
        // Makeup differs here from the skin panel, which skips the level of a row that is off.
        i.fbSkinToningOn = false;
        i.fbBlushOn = false;
        i.fbSkinToning = 12;
        i.fbSkinToningMode = 0;
        // Type 3 picks a swatch, so the colour written comes from that swatch and not from
        // colorSkinToning of this block.
        i.fbSkinToningType = 3;
        i.fbBlush = 81;
        i.colorBlush = 0x80102030u; // alpha is not kept
        makeup.setParams(&in);
        QVEKParams out = allOn();
        makeup.fillParams(&out);
        const VEKParams &o = out.layerParams(0);
        QCOMPARE(o.fbSkinToningOn, false);
        QCOMPARE(o.fbBlushOn, false);
        QCOMPARE(o.fbSkinToning, 12);
        QCOMPARE(o.fbSkinToningMode, 0);
        QCOMPARE(o.fbSkinToningType, 3);
        QCOMPARE(o.colorSkinToning, VekArgb(0xFFB05449u)); // "Tan"
        QCOMPARE(o.fbBlush, 81);
        QCOMPARE(o.colorBlush, VekArgb(0xFF102030u));
    }

    // Before any show the colours are the default block's, never unset.
    void makeupColoursStartFromTheDefaults()
    {
        MakeupWidget makeup;
        QVEKParams out;
        // Zero in both targets means that the colours compared below can only have come from the
        // panel, which has not seen setParams yet.
        out.layerParams(0).colorSkinToning = 0;
        out.layerParams(0).colorBlush = 0;
        makeup.fillParams(&out);
        QCOMPARE(out.layerParams(0).colorSkinToning, VekArgb(0xFFF5BCA9u));
        QCOMPARE(out.layerParams(0).colorBlush, VekArgb(0xFFFD7171u));
    }

    void makeupSwatches_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<uint>("color");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("writtenType");
        QTest::addColumn<uint>("writtenColor");
        // Types 0 to 3 name a swatch, and the swatch decides the colour: the stored black is
        // replaced by the one of row 2.
        QTest::newRow("Warm, colour ignored") << 2 << 0xFF000000u << 2 << 2 << 0xFFFC886Eu;
        // Type 4 stands for a colour of the user's own. No swatch is selected, hence row -1, and
        // the stored colour is kept.
        QTest::newRow("own colour") << 4 << 0xFFF5BCA9u << -1 << 4 << 0xFFF5BCA9u;
        QTest::newRow("own colour, alpha dropped") << 4 << 0x11F5BCA9u << -1 << 4 << 0xFFF5BCA9u;
        // Types above the range count as an own colour, so 9 becomes 4 and the colour survives.
        // Types below it become 0, and there the colour of the first swatch replaces the stored
        // one.
        QTest::newRow("type 9 from a preset file") << 9 << 0xFF123456u << -1 << 4 << 0xFF123456u;
        QTest::newRow("type -2 from a preset file") << -2 << 0xFF123456u << 0 << 0 << 0xFFF6D5D3u;
    }

    void makeupSwatches()
    {
        QFETCH(int, type);
        QFETCH(uint, color);
        QFETCH(int, row);
        QFETCH(int, writtenType);
        QFETCH(uint, writtenColor);
        MakeupWidget makeup;
        QVEKParams in = allOn();
        in.layerParams(0).fbSkinToningType = type;
        in.layerParams(0).colorSkinToning = color;
        makeup.setParams(&in);
        auto *sampler = child<FoundationWidget>(&makeup, QStringLiteral("skinSampler"));
        QCOMPARE(sampler->currentRow(), row);
        QCOMPARE(sampler->currentColor(), rgb(writtenColor));
        // The picker below the swatches has to give back the very same colour; the comparison
        // leaves no room for loss in a conversion to hue, saturation and brightness.
        QCOMPARE(child<HsbColorWidget>(&makeup, QStringLiteral("skinHsv"))->currentColor().rgb(),
                 rgb(writtenColor).rgb());
        QVEKParams out = allOn();
        makeup.fillParams(&out);
        QCOMPARE(out.layerParams(0).fbSkinToningType, writtenType);
        QCOMPARE(out.layerParams(0).colorSkinToning, VekArgb(writtenColor));
    }

    // Dragging the foundation's hue while "Pale" is picked makes the colour
    // the user's own.
    void hsbDragWithPaleWritesAnOwnColour()
    {
        MakeupWidget makeup;
        makeup.show();
        QVERIFY(QTest::qWaitForWindowExposed(&makeup));
        QVEKParams in = allOn();
        in.layerParams(0).fbSkinToningType = 1;
        makeup.setParams(&in);
        auto *hsv = child<HsbColorWidget>(&makeup, QStringLiteral("skinHsv"));
        // The brightness slider keeps the style's own groove and handle.
        auto *brightness = child<SliderWrapper>(hsv, QStringLiteral("bSlider"));
        // The toning row must be on for this test, since a disabled slider would not follow the
        // drag.
        QVERIFY(brightness->isEnabled());
        // Created after setParams, so it counts signals of the drag alone.
        QSignalSpy changed(&makeup, &GenericToolWidget::changed);
        const int before = brightness->value();
        dragHandle(brightness, 6);
        QVERIFY(brightness->value() != before);
        QVERIFY(changed.count() >= 1);
        // Each signal of the drag carries true, including the last one: the release does not add a
        // final changed(false).
        for (const QList<QVariant> &args : changed)
            QCOMPARE(args.at(0).toBool(), true);
        // After a drag the sampler reports row 4, while loading a stored type 4 leaves it at -1.
        // Both states are written as type 4.
        QCOMPARE(child<FoundationWidget>(&makeup, QStringLiteral("skinSampler"))->currentRow(), 4);
        QVEKParams out = allOn();
        makeup.fillParams(&out);
        QCOMPARE(out.layerParams(0).fbSkinToningType, 4);
        // Built from the positions of the three sliders, because the written colour has to match
        // what they show, not the swatch the drag started from. rgb() of such a colour is opaque,
        // as the block expects.
        const QColor expected =
            QColor::fromHsv(child<SliderWrapper>(hsv, "hSlider")->value(),
                            child<SliderWrapper>(hsv, "sSlider")->value(), brightness->value());
        QCOMPARE(out.layerParams(0).colorSkinToning, VekArgb(expected.rgb()));
    }

    void aBlushSwatchClickLeavesThePickerBelow()
    {
        MakeupWidget makeup;
        makeup.show();
        QVERIFY(QTest::qWaitForWindowExposed(&makeup));
        QVEKParams in = allOn();
        // Chosen to differ from the clicked swatch, so it is clear afterwards which colour the
        // picker holds.
        in.layerParams(0).colorBlush = 0xFF204060u;
        makeup.setParams(&in);
        auto *sampler = child<BlushWidget>(&makeup, QStringLiteral("blushSampler"));
        // Searched from the sampler, because the panel has a showButton of its own that folds the
        // whole panel.
        QTest::mouseClick(child<QToolButton>(sampler, QStringLiteral("showButton")), Qt::LeftButton);
        auto *list = child<QListView>(sampler, QStringLiteral("colorList"));
        QVERIFY(list->isVisible());
        QSignalSpy changed(&makeup, &GenericToolWidget::changed);
        // visualRect() is in viewport coordinates, which is why the click goes to the viewport and
        // not to the list itself.
        const QRect swatch = list->visualRect(list->model()->index(9, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, swatch.center());
        QCOMPARE(changed.count(), 1);
        // A click is a finished choice, so it reports once with false, unlike the steps of a drag.
        QCOMPARE(changed.at(0).at(0).toBool(), false);
        QVEKParams out = allOn();
        makeup.fillParams(&out);
        QCOMPARE(out.layerParams(0).colorBlush, VekArgb(0xFFAC3869u));
        // The written colour is the swatch's, but the picker still shows the photo's old one.
        // Blush swatches do not feed the picker, whereas foundation swatches do.
        QCOMPARE(child<HsbColorWidget>(&makeup, QStringLiteral("blushHsv"))->currentColor().rgb(),
                 0xFF204060u);
    }

    void toningSwitchEnablesItsRow()
    {
        MakeupWidget makeup;
        const QStringList row{"toningSlider",         "toningSpinBox", "areaLabel", "areaComboBox",
                              "foundationColorLabel", "skinSampler",   "skinHsv"};
        // No setParams has run yet: a new panel starts with the whole row disabled.
        for (const QString &name : row)
            QVERIFY2(!child<QWidget>(&makeup, name)->isEnabled(), qPrintable(name));
        // The group switch alone must not enable the row; it also needs its own check box, which
        // is still off.
        child<QRadioButton>(&makeup, QStringLiteral("makeupRadioButton"))->setChecked(true);
        for (const QString &name : row)
            QVERIFY2(!child<QWidget>(&makeup, name)->isEnabled(), qPrintable(name));
        auto *toggle = child<QCheckBox>(&makeup, QStringLiteral("toningCheckBox"));
        toggle->setChecked(true);
        for (const QString &name : row)
            QVERIFY2(child<QWidget>(&makeup, name)->isEnabled(), qPrintable(name));
        // Blush has a switch of its own, so turning toning on leaves it disabled.
        QVERIFY(!child<QWidget>(&makeup, QStringLiteral("blushSlider"))->isEnabled());
    }

    // A release on a disabled slider of a switched-off panel: group and row
    // on, one changed(false) for each, the slider where it was.
    void aReleaseOnADisabledSliderActivates_data()
    {
        // One row from each panel, named by its slider, its check box and its group switch, so the
        // same steps run against all four classes.
        QTest::addColumn<QString>("panel");
        QTest::addColumn<QString>("slider");
        QTest::addColumn<QString>("toggle");
        QTest::addColumn<QString>("group");
        QTest::newRow("blemish") << "skin"
                                 << "blemishSlider"
                                 << "blemishCheckBox"
                                 << "skinRadioButton";
        QTest::newRow("contouring") << "face"
                                    << "contouringSlider"
                                    << "contouringCheckBox"
                                    << "faceRadioButton";
        QTest::newRow("toning") << "makeup"
                                << "toningSlider"
                                << "toningCheckBox"
                                << "makeupRadioButton";
        QTest::newRow("catchlights") << "eyes"
                                     << "catchlightsSlider"
                                     << "catchlightsCheckBox"
                                     << "eyesRadioButton";
    }

    void aReleaseOnADisabledSliderActivates()
    {
        QFETCH(QString, panel);
        QFETCH(QString, slider);
        QFETCH(QString, toggle);
        QFETCH(QString, group);
        auto widget = makePanel(panel);
        widget->show();
        QVERIFY(QTest::qWaitForWindowExposed(widget.get()));
        QVEKParams params;
        params.layerParams(0) = defaultParams();
        VEKParams &p = params.layerParams(0);
        // Turns off the groups of all four panels, so the block suits whichever panel the data row
        // builds.
        p.bGroupSkin = p.bGroupEyes = p.bGroupFace = p.bGroupMakeup = false;
        widget->setParams(&params);
        auto *s = child<SliderWrapper>(widget.get(), slider);
        QVERIFY(!s->isEnabled());
        const int before = s->value();
        // Starts counting after setParams, so the two signals expected below belong to the
        // release.
        QSignalSpy changed(widget.get(), &GenericToolWidget::changed);
        // QWidget::event discards mouse events while a widget is disabled, so the usual handlers
        // of the slider do not see this release. Its effect is limited to the switches, and the
        // value must stay as it was.
        releaseOn(s);
        QCoreApplication::processEvents();
        QVERIFY(child<QAbstractButton>(widget.get(), group)->isChecked());
        QVERIFY(child<QAbstractButton>(widget.get(), toggle)->isChecked());
        QVERIFY(s->isEnabled());
        QCOMPARE(s->value(), before);
        // QIcon has no comparison operator, so both icons are drawn at the same size and compared
        // as images. The help button is expected to take its "on" picture together with the group.
        const auto iconImage = [](const QIcon &icon) { return icon.pixmap(QSize(16, 16)).toImage(); };
        QCOMPARE(iconImage(child<QPushButton>(widget.get(), QStringLiteral("helpButton"))->icon()),
                 iconImage(QIcon(QStringLiteral(":/Style/Images/question-on.svg"))));
        // One signal for the group and one for the row. Both carry false, because switching is a
        // finished change and not a movement.
        QCOMPARE(changed.count(), 2);
        for (const QList<QVariant> &args : changed)
            QCOMPARE(args.at(0).toBool(), false);
    }

    void redeyeSwitchIsARowOfItsOwn()
    {
        EyesWidget eyes;
        eyes.show();
        QVERIFY(QTest::qWaitForWindowExposed(&eyes));
        QVEKParams params;
        params.layerParams(0) = defaultParams();
        // Red-eye has no level, so its check box is the whole row. It starts off in a group that
        // is off, and one release has to turn on both.
        params.layerParams(0).redeye = 0;
        params.layerParams(0).bGroupEyes = false;
        eyes.setParams(&params);
        QSignalSpy changed(&eyes, &GenericToolWidget::changed);
        auto *redeye = child<QCheckBox>(&eyes, QStringLiteral("autoRedeyeCheckBox"));
        releaseOn(redeye);
        QVERIFY(child<QRadioButton>(&eyes, QStringLiteral("eyesRadioButton"))->isChecked());
        QVERIFY(redeye->isChecked());
        QCOMPARE(changed.count(), 2);
        // Activating the group through red-eye does not bring the other rows along; each of them
        // still waits for its own switch.
        for (const char *name :
             {"enhanceSlider", "enlargeSlider", "darkCirclesSlider", "catchlightsComboBox"})
            QVERIFY2(!child<QWidget>(&eyes, name)->isEnabled(), name);
    }

    // changed(true) once per value while dragging, each after the spin box
    // shows the slider's value; the release adds nothing.
    void aDragReportsEachValueAfterTheSpinBox()
    {
        SkinWidget skin;
        skin.show();
        QVERIFY(QTest::qWaitForWindowExposed(&skin));
        QVEKParams params = allOn();
        params.layerParams(0).fbSmooth = 10;
        skin.setParams(&params);
        auto *slider = child<SliderWrapper>(&skin, QStringLiteral("smoothSlider"));
        auto *spin = child<SpinBoxWrapper>(&skin, QStringLiteral("smoothSpinBox"));
        QList<QPair<bool, int>> seen;
        connect(&skin, &GenericToolWidget::changed, &skin, [&](bool moving) {
            // Checks the order of updates: the spin box has to follow the slider before the panel
            // emits, or a receiver calling fillParams would get the previous value. A failure here
            // leaves the lambda alone, but it is still recorded for the test.
            QCOMPARE(spin->value(), slider->value());
            seen.append({moving, spin->value()});
        });
        const QPoint start = sliderHandleRect(slider).center();
        sendMouse(slider, QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
        int dx = 0;
        // Moves one pixel at a time, since the number of pixels per step depends on the slider's
        // width. The limit of 40 ends the loop if the slider does not react.
        while (slider->value() < 12 && dx < 40) {
            ++dx;
            sendMouse(slider, QEvent::MouseMove, start + QPoint(dx, 0), Qt::NoButton, Qt::LeftButton);
            // Runs events after each move, so a delayed signal is delivered while the slider still
            // holds the value it reports.
            QCoreApplication::processEvents();
        }
        QCOMPARE(slider->value(), 12);
        sendMouse(slider, QEvent::MouseButtonRelease, start + QPoint(dx, 0), Qt::LeftButton, Qt::NoButton);
        QCoreApplication::processEvents();
        // From 10 to 12 there are exactly two reports. Moves that leave the value unchanged add
        // none, and the release adds no closing false.
        QCOMPARE(seen, (QList<QPair<bool, int>>{{true, 11}, {true, 12}}));
    }

    void doubleClickRestoresTheDefaultOnce()
    {
        SkinWidget skin;
        skin.show();
        QVERIFY(QTest::qWaitForWindowExposed(&skin));
        QVEKParams params = allOn();
        // Away from the default of 50, so the first double-click has something to restore.
        params.layerParams(0).fbDeflash = 10;
        skin.setParams(&params);
        auto *slider = child<SliderWrapper>(&skin, QStringLiteral("shineSlider"));
        QSignalSpy changed(&skin, &GenericToolWidget::changed);
        doubleClickHandle(slider);
        QCoreApplication::processEvents();
        QCOMPARE(slider->value(), 50);
        QCOMPARE(child<SpinBoxWrapper>(&skin, QStringLiteral("shineSpinBox"))->value(), 50);
        // A double-click consists of several presses and releases, but the panel must report the
        // reset once, as a finished change.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).toBool(), false);
        // The slider is at its default now, so a second double-click changes nothing and the count
        // stays at 1.
        doubleClickHandle(slider);
        QCoreApplication::processEvents();
        QCOMPARE(changed.count(), 1);
    }

    void typingInASpinBoxIsMoving()
    {
        FaceWidget face;
        face.show();
        QVERIFY(QTest::qWaitForWindowExposed(&face));
        QVEKParams params = allOn();
        face.setParams(&params);
        auto *spin = child<SpinBoxWrapper>(&face, QStringLiteral("whiteningSpinBox"));
        // With the old text selected, the typed 7 replaces it; otherwise the digit would be added
        // to the digits already there.
        spin->selectAll();
        QSignalSpy changed(&face, &GenericToolWidget::changed);
        QTest::keyClicks(spin, QStringLiteral("7"));
        QCoreApplication::processEvents();
        QCOMPARE(changed.count(), 1);
        // Typing reports true, because further digits may follow. The slider takes over the value
        // at once all the same.
        QCOMPARE(changed.at(0).at(0).toBool(), true);
        QCOMPARE(child<SliderWrapper>(&face, QStringLiteral("whiteningSlider"))->value(), 7);
    }

    void setParamsIsSilent_data()
    {
        QTest::addColumn<QString>("panel");
        for (const char *panel : {"skin", "eyes", "face", "makeup"})
            QTest::newRow(panel) << QString::fromLatin1(panel);
    }

    void setParamsIsSilent()
    {
        QFETCH(QString, panel);
        auto widget = makePanel(panel);
        // Connected before the first setParams, so the initial fill is covered as well as the
        // later change.
        QSignalSpy changed(widget.get(), &GenericToolWidget::changed);
        QVEKParams a = allOn();
        widget->setParams(&a);
        QVEKParams b;
        b.layerParams(0) = defaultParams();
        VEKParams &p = b.layerParams(0);
        // The second block moves levels, modes and colours away from those of the first, with
        // values for each of the four panels. Controls that did not change would stay silent in
        // any case.
        p.fbSmooth = p.fbEyeEnhance = p.fbTeeth = p.fbBlush = 3;
        p.fbSmoothMode = p.fbLipSharpType = p.fbSkinToningMode = 0;
        p.fbCatchlightMode = 3;
        p.fbSkinToningType = 4;
        p.colorBlush = 0xFF00FF00u;
        widget->setParams(&b);
        QCoreApplication::processEvents();
        QCOMPARE(changed.count(), 0);
    }

    // Over an unfocused slider the wheel scrolls the column, not the slider.
    void wheelOnAnUnfocusedSliderScrollsTheParent()
    {
        QScrollArea area;
        auto *skin = new SkinWidget;
        area.setWidget(skin);
        // Far lower than the panel, so the area gets a scroll range. The scroll area owns the
        // widget given to setWidget().
        area.resize(330, 120);
        QVEKParams params = allOn();
        params.layerParams(0).fbBlemish = 40;
        skin->setParams(&params);
        area.show();
        QApplication::setActiveWindow(&area);
        QVERIFY(QTest::qWaitForWindowActive(&area));
        auto *slider = child<SliderWrapper>(skin, QStringLiteral("blemishSlider"));
        area.ensureWidgetVisible(slider);
        const int scrolled = area.verticalScrollBar()->value();
        // The wheel turn below goes upwards, which has an effect only if the area is not at the
        // top already.
        QVERIFY(scrolled > 0);
        const QPointF pos(slider->rect().center());
        // A delta of 120 is one notch away from the user, which scrolls up and lowers the bar's
        // value.
        QWheelEvent wheel(pos, QPointF(slider->mapToGlobal(pos.toPoint())), QPoint(), QPoint(0, 120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        // As the window system delivers it: only such a turn travels on to the parents.
        QSpontaneKeyEvent::setSpontaneous(&wheel);
        // Calls notify() directly, because sendEvent() would clear the spontaneous flag set just
        // above.
        qApp->notify(slider, &wheel);
        QCOMPARE(slider->value(), 40);
        QVERIFY(area.verticalScrollBar()->value() < scrolled);
    }

    void eachKeyStoresItsSetting_data()
    {
        QTest::addColumn<QString>("panel");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("focus");
        // A slider takes the focus; a spin box would take the letter as text.
        QTest::newRow("S") << "skin" << int(Qt::Key_S) << "ShowSkinTool"
                           << "blemishSlider";
        QTest::newRow("E") << "eyes" << int(Qt::Key_E) << "ShowEyesTool"
                           << "enlargeSlider";
        QTest::newRow("F") << "face" << int(Qt::Key_F) << "ShowFaceTool"
                           << "whiteningSlider";
        QTest::newRow("M") << "makeup" << int(Qt::Key_M) << "ShowMakeupTool"
                           << "blushSlider";
    }

    void eachKeyStoresItsSetting()
    {
        QFETCH(QString, panel);
        QFETCH(int, key);
        QFETCH(QString, setting);
        QFETCH(QString, focus);
        // A window with a second widget: the key acts only with the focus inside the panel.
        QWidget window;
        // The second widget gives the focus a place outside the panel but in the same window, so
        // the first key press tests the limit of the shortcut.
        auto *layout = new QVBoxLayout(&window);
        auto *other = new QSlider(Qt::Horizontal);
        other->setFocusPolicy(Qt::StrongFocus);
        layout->addWidget(other);
        FaceRetouchPanel *widget = makePanel(panel).release(); // the window owns it
        layout->addWidget(widget);
        QVEKParams params = allOn();
        widget->setParams(&params);
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        auto *show = child<QToolButton>(widget, QStringLiteral("showButton"));
        // With empty settings a panel starts unfolded, so both key presses begin from the same
        // known state.
        QVERIFY(show->isChecked());
        other->setFocus();
        // Focus may arrive with a delay after activation, so the check is repeated until it holds
        // or times out.
        QTRY_VERIFY(other->hasFocus());
        QTest::keyClick(other, Qt::Key(key), Qt::NoModifier);
        QVERIFY(show->isChecked());
        auto *inside = child<QWidget>(widget, focus);
        inside->setFocus();
        QTRY_VERIFY(inside->hasFocus());
        QTest::keyClick(inside, Qt::Key(key), Qt::NoModifier);
        QVERIFY(!show->isChecked());
        QCOMPARE(show->arrowType(), Qt::LeftArrow);
        // Asks relative to the panel, so the answer depends on the group box being hidden and not
        // on the state of the window around it.
        QVERIFY(!child<QWidget>(widget, QStringLiteral("groupBox"))->isVisibleTo(widget));
        QCOMPARE(QSettings().value(setting).toBool(), false);
        // A second panel, built while the settings still exist, has to start folded without any
        // key press. This shows that the constructor reads the value back, and it also tells a
        // stored false from a missing entry.
        auto again = makePanel(panel);
        QVERIFY(!child<QToolButton>(again.get(), QStringLiteral("showButton"))->isChecked());
    }

  private:
    std::unique_ptr<TemporarySettings> m_settings;
};

QTEST_MAIN(TestFaceRetouchPanels)
#include "tst_faceretouchpanels.moc"
