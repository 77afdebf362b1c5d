/*
 * Drives the graduated filter panel through its own controls and checks the masks and layer values
 * that result. A fixture shows the panel over temporary settings; tests load it with setParams()
 * or choose a preset, operate controls found by name, and read back the working copy or what
 * fillParams() writes. Layers 1 and 2 are the two sides of one gradient, top and bottom or inside
 * and outside, each with its own mask. Signal spies tell loading, which must be silent, from
 * finished edits and steps of a running drag. Some control handlers are queued, so events are
 * processed before their results are read.
 */
#include "../testphoto.h"
#include "model/params/qvekparams.h"
#include "model/presets/vignettepreset.h"
#include "paneltestsupport.h"
#include "resources/styleresources.h"
#include "ui/display/imagearea.h"
#include "ui/display/imagepointselectionmodel.h"
#include "ui/display/imagepointselectionwidget.h"
#include "ui/panels/graduatedfilterwidget.h"
#include "ui/panels/separatorfixcomboboxdelegate.h"
#include "ui/panels/sliderwrapper.h"
#include "ui/panels/spinboxwrapper.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

#include <cmath>

namespace
{

struct GradFixture {
    // Declared before the panel, so it is built first and destroyed last: the panel reads and
    // writes its expansion settings while the temporary store exists.
    TemporarySettings settings;
    GraduatedFilterWidget panel;

    GradFixture()
    {
        // Shown at a fixed size, so the sliders are laid out and their handles have real positions
        // for the drags.
        panel.resize(342, 899);
        panel.show();
    }

    // A missing name or wrong type ends the program through qFatal, so the result is used
    // unchecked. Without a type argument it finds a plain widget, enough for visibility checks.
    template <class T = QWidget> T *get(const char *name) const
    {
        T *child = panel.findChild<T *>(QLatin1String(name));
        if (!child)
            qFatal("no control %s", name);
        return child;
    }
    int value(const char *slider) const { return get<SliderWrapper>(slider)->value(); }
    QComboBox *presets() const { return get<QComboBox>("presetComboBox"); }
    // As a choice in the popup ends: the combo box announces the chosen text.
    void choosePreset(const QString &name)
    {
        // Announces the name without moving the box's current row, so a row found selected
        // afterwards was set by the panel. The connection is direct, so directly connected
        // handlers have finished when this returns; false means the signal with this signature
        // does not exist.
        if (!QMetaObject::invokeMethod(presets(), "activated", Qt::DirectConnection, Q_ARG(QString, name)))
            qFatal("the preset combo box has no activated(QString)");
    }
    // Returns a reference into the working copy, which later edits change. Tests that compare
    // before and after have to copy the mask.
    const VEKLayerMask &mask(int layer) const { return panel.workingCopy().layerMask(layer); }

    // Parameters with the graduated filter on in linear mode (size 100): shown,
    // no change said.
    void showEnabled()
    {
        QVEKParams params;
        applyVignettePreset(vignettePresets(), params, QStringLiteral("Blue Sky Field Gradient"));
        // The parameters are local and end with this function, so the panel has to take over what
        // it needs during the call.
        panel.setParams(&params);
    }
};

// Switches the layers on and sets four fields of mask 1, leaving mask 2 at its defaults. The size
// and shape then shown must therefore come from mask 1.
QVEKParams withMask1(int type, float centerY, float width, float height)
{
    QVEKParams params;
    params.setLayersEnabled(true);
    VEKLayerMask &mask = params.layerMask(1);
    mask.type = type;
    mask.centerY = centerY;
    mask.width = width;
    mask.height = height;
    return params;
}

} // namespace

class TestGraduatedFilterWidget : public QObject
{
    Q_OBJECT

  private slots:
    void initTestCase() { registerStyleResources(); }

    void presetComboHoldsVignettesSeparatorGradients()
    {
        GradFixture f;
        QComboBox *combo = f.presets();
        // Six vignettes, one separator and six linear gradients make 13 rows. The separator takes
        // row 6, so from there on a preset's row is one more than its place in the list: list
        // entry 11 is row 12.
        QCOMPARE(combo->count(), 13);
        // No preset is selected until one is chosen; row 0 would wrongly name the first vignette.
        QCOMPARE(combo->currentIndex(), -1);
        const QList<VignettePreset> &list = vignettePresets();
        for (int i = 0; i < 6; ++i) {
            QCOMPARE(combo->itemText(i), list.at(i).name);
            QCOMPARE(combo->itemText(7 + i), list.at(6 + i).name);
            QCOMPARE(list.at(i).gradientKind(), 1);
            QCOMPARE(list.at(6 + i).gradientKind(), 2);
        }
        auto *delegate = qobject_cast<SeparatorFixComboBoxDelegate *>(combo->itemDelegate());
        QVERIFY(delegate);
        QStyleOptionViewItem option;
        // The delegate gives the separator a fixed 2 by 2 size, while ordinary rows keep a height
        // that fits their text.
        QCOMPARE(delegate->sizeHint(option, combo->model()->index(6, 0)), QSize(2, 2));
        QVERIFY(delegate->sizeHint(option, combo->model()->index(0, 0)).height() > 2);
    }

    void separatorIsDrawnAcrossThePopup()
    {
        GradFixture f;
        QComboBox *combo = f.presets();
        auto *delegate = qobject_cast<SeparatorFixComboBoxDelegate *>(combo->itemDelegate());
        QImage canvas(200, 10, QImage::Format_RGB32);
        canvas.fill(Qt::white);
        QPainter painter(&canvas);
        QStyleOptionViewItem option;
        option.rect = QRect(0, 4, 20, 2); // narrower than the view: the view's width wins
        option.widget = combo->view();
        combo->view()->resize(200, 100);
        delegate->paint(&painter, option, combo->model()->index(6, 0));
        // Ended before the image is read, so the drawing is complete.
        painter.end();
        int marked = 0;
        for (int x = 0; x < 200; ++x)
            for (int y = 0; y < 10; ++y)
                marked += canvas.pixel(x, y) != qRgb(255, 255, 255);
        QVERIFY2(marked > 0, "the separator draws nothing");
        bool right = false;
        // Column 150 lies outside the 20 pixel wide option rectangle but inside the 200 pixel wide
        // view, so a mark there shows that the line follows the view.
        for (int y = 0; y < 10; ++y)
            right = right || canvas.pixel(150, y) != qRgb(255, 255, 255);
        QVERIFY2(right, "the separator stops short of the view's width");
    }

    void photoWithoutFilter()
    {
        GradFixture f;
        QCOMPARE(f.panel.currentLayer(), 2);
        QVEKParams none; // masks 1 and 2 of type 0, centre 0.5, height 0
        QSignalSpy said(&f.panel, &GenericToolWidget::changed);
        QSignalSpy masking(&f.panel, &GraduatedFilterWidget::maskChanging);
        f.panel.setParams(&none);
        QCoreApplication::processEvents();
        // Loading is not an edit. Events were processed first, so a queued handler would have
        // shown up in these counts as well.
        QCOMPARE(said.count(), 0);
        QCOMPARE(masking.count(), 0);
        QVERIFY(!f.get<QAbstractButton>("graduatedFilterRadioButton")->isChecked());
        QVERIFY(f.get<QAbstractButton>("linearGradientButton")->isChecked());
        QCOMPARE(f.get<QPushButton>("insideButton")->text(), QStringLiteral("TOP"));
        QCOMPARE(f.get<QPushButton>("outsideButton")->text(), QStringLiteral("BOTTOM"));
        // isHidden() reports that the control itself was hidden, whatever the state of its
        // parents. Shape has a meaning for radial masks only, so a linear one hides it with its
        // label.
        QVERIFY(f.get("shapeSlider")->isHidden());
        QVERIFY(f.get("labelShape")->isHidden());
        // A mask without type has height 0, yet Size shows its default of 100 and not 0, so
        // switching the filter on gives a visible gradient.
        QCOMPARE(f.value("sizeSlider"), 100);
        QCOMPARE(f.value("featherSlider"), 50);
        QCOMPARE(f.value("strengthSlider"), 100);
        QCOMPARE(f.value("rotationSlider"), 0);
        QCOMPARE(f.get<ImagePointSelectionWidget>("centerButton")->point(), QPointF(0.5, 0.5));
        QCOMPARE(f.presets()->currentIndex(), -1);
        QVERIFY(f.get<QAbstractButton>("outsideButton")->isChecked());
    }

    // Auto-collapse folds the panel with its switch off and opens it with the
    // switch on, as it does the Tone and Color panels.
    void autoCollapseFollowsTheSwitch()
    {
        GradFixture f;
        auto *show = f.get<QToolButton>("showButton");
        QVERIFY(show->isChecked());
        QVEKParams none;
        f.panel.setParams(&none);
        // Takes effect at once: the loaded parameters have the filter off, so the panel folds
        // without a further call.
        f.panel.setAutoCollapse(true);
        QVERIFY(!show->isChecked());
        QVERIFY(!f.get("groupBox")->isVisibleTo(&f.panel));
        // The panel folds, not the rows' section inside it; each keeps its own
        // arrow and setting.
        auto *rows = f.get<QToolButton>("finishingToolsShowButton");
        QVERIFY(rows->isChecked());
        QCOMPARE(show->arrowType(), Qt::LeftArrow);
        QCOMPARE(rows->arrowType(), Qt::DownArrow);
        QCOMPARE(QSettings().value(QStringLiteral("ShowGraduatedFilterTool")).toBool(), false);
        // The inner section was not touched, so its key is either absent or still true. A false
        // here would mean that folding the panel had also written the section's setting.
        QVERIFY(!QSettings().contains(QStringLiteral("ShowGraduatedFilterFinishingToolsTool")) ||
                QSettings().value(QStringLiteral("ShowGraduatedFilterFinishingToolsTool")).toBool());
        rows->setChecked(false);
        QCOMPARE(rows->arrowType(), Qt::LeftArrow);
        QCOMPARE(show->arrowType(), Qt::LeftArrow);
        QCOMPARE(QSettings().value(QStringLiteral("ShowGraduatedFilterFinishingToolsTool")).toBool(), false);
        rows->setChecked(true);
        f.showEnabled();
        // Loading has turned the switch on; this call applies the collapse rule again for the new
        // state and opens the panel.
        f.panel.applyAutoCollapse();
        QVERIFY(show->isChecked());
        QVERIFY(f.get("groupBox")->isVisibleTo(&f.panel));
    }

    void switchingOnWritesTwoLinearMasks()
    {
        GradFixture f;
        QVEKParams none;
        f.panel.setParams(&none);
        QSignalSpy said(&f.panel, &GenericToolWidget::changed);
        f.get<QAbstractButton>("graduatedFilterRadioButton")->setChecked(true);
        // Both masks are written by the one switch, but the change is announced once, as finished.
        QCOMPARE(said.count(), 1);
        QCOMPARE(said.at(0).at(0).toBool(), false);
        QCOMPARE(f.mask(1).type, int(MASK_TOP));
        QCOMPARE(f.mask(2).type, int(MASK_BOTTOM));
        for (int layer : {1, 2}) {
            // Follows from the defaults, Size 100 and Feather 50: (1 - 0.5) * 100 / 200 = 0.25.
            // Blend 100 gives transparency 0.
            QCOMPARE(f.mask(layer).height, 0.25f);
            QCOMPARE(f.mask(layer).width, 0.0f);
            QCOMPARE(f.mask(layer).feather, 0.5f);
            QCOMPARE(f.mask(layer).transparency, 0.0f);
        }
        QVERIFY(f.panel.workingCopy().layersEnabled());
        QVEKParams out;
        // Filling a fresh set of parameters must carry over the enabled layers and the masks,
        // since the working copy is private to the panel.
        f.panel.fillParams(&out);
        QVERIFY(out.layersEnabled());
        QCOMPARE(out.layerMask(2).type, int(MASK_BOTTOM));
    }

    void radialShapes_data()
    {
        QTest::addColumn<int>("shape");
        QTest::addColumn<double>("ratio");
        // The ratio is width to height. Shape 0 is a circle, and the two ends of the slider give
        // ten to one and one to ten.
        QTest::newRow("round") << 0 << 1.0;
        QTest::newRow("wide") << 100 << 10.0;
        QTest::newRow("tall") << -100 << 0.1;
    }

    void radialShapes()
    {
        QFETCH(int, shape);
        QFETCH(double, ratio);
        GradFixture f;
        f.showEnabled();
        f.get<QPushButton>("radialGradientButton")->click();
        QVERIFY(!f.get("shapeSlider")->isHidden());
        QCOMPARE(f.get<QPushButton>("insideButton")->text(), QStringLiteral("INSIDE"));
        f.get<SliderWrapper>("sizeSlider")->setValue(100);
        f.get<SliderWrapper>("shapeSlider")->setValue(shape);
        f.get<QPushButton>("radialGradientButton")->click(); // the handler reads the controls
        const VEKLayerMask &m1 = f.mask(1);
        QCOMPARE(m1.type, int(MASK_RADIAL));
        // Both sides use a radial mask; the second is inverted, so it covers what the first leaves
        // out.
        QVERIFY(!m1.invert);
        QVERIFY(f.mask(2).invert);
        QVERIFY(std::abs(m1.width / m1.height - ratio) < 1e-5);
        // Size fixes the length of the diagonal, 1.05 at 100, and Shape only divides it between
        // width and height. A circle therefore gets 1.05 / sqrt(2), about 0.742, for each.
        QVERIFY(std::abs(std::hypot(m1.width, m1.height) - 1.05) < 1e-6);
        if (shape == 0)
            QVERIFY(std::abs(m1.width - 1.05 / std::sqrt(2.0)) < 1e-6);
    }

    void sizeDragAnnouncesTheMask()
    {
        GradFixture f;
        f.showEnabled();
        QSignalSpy said(&f.panel, &GenericToolWidget::changed);
        QSignalSpy masking(&f.panel, &GraduatedFilterWidget::maskChanging);
        QSignalSpy finished(&f.panel, &GraduatedFilterWidget::maskChangeFinished);
        auto *size = f.get<SliderWrapper>("sizeSlider");
        const int before = size->value();
        // The last argument leaves the button down, so the drag is still running while the next
        // checks are made.
        dragHandle(size, 12, false);
        QVERIFY(size->value() != before);
        QVERIFY(masking.count() > 0);
        int movingSteps = 0;
        for (const QVariantList &call : said)
            movingSteps += call.at(0).toBool();
        // The steps of a drag are announced with true. There must be at least as many of them as
        // mask announcements, so that the picture keeps up with the mask shown.
        QVERIFY(movingSteps >= masking.count());
        QCOMPARE(finished.count(), 0);
        // Released by hand at the handle's present place. This ends the drag, and only now may the
        // end of the mask change be announced.
        sendMouse(size, QEvent::MouseButtonRelease, sliderHandleRect(size).center(), Qt::LeftButton,
                  Qt::NoButton);
        QCOMPARE(finished.count(), 1);
        // The working copy follows the slider.
        QCOMPARE(f.mask(1).height, (1.0f - 0.5f) * float(size->value()) / 200.0f);

        masking.clear();
        auto *blend = f.get<SliderWrapper>("strengthSlider");
        // The qualified call runs Qt's own setValue(), which emits valueChanged, and not a version
        // the wrapper may declare. Starting from 50 leaves the handle room to move right.
        blend->QAbstractSlider::setValue(50);
        QCoreApplication::processEvents();
        dragHandle(blend, 8);
        QVERIFY(blend->value() > 50);
        // Blend changes how strongly the layer acts and not the shape of the mask, so no mask
        // needs showing. A blend of 60 is stored as transparency 0.4.
        QCOMPARE(masking.count(), 0);
        QCOMPARE(f.mask(1).transparency, 1.0f - float(blend->value()) / 100.0f);
    }

    void centreDragOnThePhoto()
    {
        GradFixture f;
        f.showEnabled();
        TestPhoto photo;
        photo.loadSizes(QSize(400, 200), QSize(400, 200));
        ImageArea area;
        area.setVekImage(photo.document);
        // The panel is given an image area with a loaded photo first, because the centre is picked
        // on that photo.
        f.panel.activeImageAreaChanged(0, &area);
        auto *centre = f.get<ImagePointSelectionWidget>("centerButton");
        centre->click();
        QVERIFY(centre->isPicking());
        QSignalSpy said(&f.panel, &GenericToolWidget::changed);
        // As the layers would: moving points, then the final one.
        centre->model()->setPoint(QPointF(0.3, 0.7), true);
        centre->model()->setPoint(QPointF(0.35, 0.6), true);
        // The same point as the step before, now final. It must still be announced, or the change
        // would never be reported as finished, and it also ends the picking and restores the
        // cursor.
        centre->model()->setPoint(QPointF(0.35, 0.6), false);
        QCOMPARE(said.count(), 3);
        QCOMPARE(said.at(0).at(0).toBool(), true);
        QCOMPARE(said.at(2).at(0).toBool(), false);
        QVERIFY(!centre->isPicking());
        QVERIFY(!QApplication::overrideCursor());
        // One field is read from each mask: both sides share a single centre, so moving it has to
        // reach both.
        QCOMPARE(f.mask(1).centerX, 0.35f);
        QCOMPARE(f.mask(2).centerY, 0.6f);
    }

    void swapMovesRowsNotMasks()
    {
        GradFixture f;
        QVEKParams params;
        applyVignettePreset(vignettePresets(), params, QStringLiteral("Center Boost Vignette"));
        f.panel.setParams(&params);
        f.get<QPushButton>("insideButton")->click();
        QCOMPARE(f.panel.currentLayer(), 1);
        QCOMPARE(f.value("contrastSlider"), 30);
        // Copies, not references, so the comparison after the swap has the old values to compare
        // with.
        const VEKLayerMask mask1 = f.mask(1);
        const VEKLayerMask mask2 = f.mask(2);
        QSignalSpy said(&f.panel, &GenericToolWidget::changed);
        f.get<QPushButton>("invertButton")->click();
        QCOMPARE(f.panel.currentLayer(), 2);
        QVERIFY(f.get<QAbstractButton>("outsideButton")->isChecked());
        QCOMPARE(f.value("contrastSlider"), 30); // what the user saw follows to the other side
        // The rows trade layers, 30 to the outside and 0 to the inside, while the masks stay where
        // they were. The panel also changes to the other layer, which is why the slider still
        // reads 30.
        QCOMPARE(f.panel.workingCopy().layerParams(2).iFinishContrast, 30);
        QCOMPARE(f.panel.workingCopy().layerParams(1).iFinishContrast, 0);
        QVERIFY(f.mask(1) == mask1 && f.mask(2) == mask2);
        QVERIFY(said.count() >= 1);
        for (const QVariantList &call : said)
            QCOMPARE(call.at(0).toBool(), false);
    }

    void heavyPortraitVignette()
    {
        GradFixture f;
        QVEKParams params;
        // A mark in layer 0, which belongs to the photo itself. A preset for the gradient must
        // leave it alone.
        params.layerParams(0).TCC = 42;
        f.panel.setParams(&params);
        QSignalSpy said(&f.panel, &GenericToolWidget::changed);
        f.choosePreset(QStringLiteral("Heavy Portrait Vignette"));
        // The preset moves many controls, but they are set quietly and the whole choice is
        // announced once, as a finished change.
        QCOMPARE(said.count(), 1);
        QCOMPARE(said.at(0).at(0).toBool(), false);
        QVERIFY(f.get<QAbstractButton>("radialGradientButton")->isChecked());
        QCOMPARE(f.value("shapeSlider"), 0);
        QCOMPARE(f.value("sizeSlider"), 165);
        QCOMPARE(f.value("featherSlider"), 80);
        QCOMPARE(f.get<ImagePointSelectionWidget>("centerButton")->point(), QPointF(0.5, 0.5));
        QVERIFY(f.get<QAbstractButton>("graduatedFilterRadioButton")->isChecked());
        QCOMPARE(f.presets()->currentText(), QStringLiteral("Heavy Portrait Vignette"));
        // The outside layer is shown: its five rows.
        const struct {
            const char *row;
            int value;
        } rows[] = {
            {"exposure", -50}, {"contrast", -50}, {"highlights", 25}, {"shadows", -50}, {"saturation", -40}};
        for (const auto &row : rows) {
            // The check box and the slider share the row's name as a stem: "exposure" leads to
            // exposureCheckbox and exposureSlider.
            QVERIFY2(f.get<QCheckBox>(qPrintable(QString(row.row) + "Checkbox"))->isChecked(), row.row);
            QCOMPARE(f.value(qPrintable(QString(row.row) + "Slider")), row.value);
        }
        QVERIFY(!f.get<QCheckBox>("colorTempCheckbox")->isChecked());
        const VEKParams &inside = f.panel.workingCopy().layerParams(1);
        // The inside layer has its finishing group on with these rows off, so the vignette darkens
        // the outside and leaves the centre's exposure and contrast as they are.
        QVERIFY(inside.bGroupFinishing && !inside.bFinishExposure && !inside.bFinishContrast);
        QCOMPARE(f.panel.workingCopy().layerParams(0).TCC, 42); // layer 0 kept
    }

    void presetRowFollowsWhatChanged_data()
    {
        QTest::addColumn<QString>("slider");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("rowAfter");
        // Blend can be adjusted without leaving the preset, so its row stays. Size and the tone
        // rows are part of what the preset defines, so changing them clears the selection to -1.
        QTest::newRow("Blend keeps the row") << "strengthSlider" << 60 << 12;
        QTest::newRow("Size clears it") << "sizeSlider" << 150 << -1;
        QTest::newRow("a tone row clears it") << "exposureSlider" << 10 << -1;
    }

    void presetRowFollowsWhatChanged()
    {
        QFETCH(QString, slider);
        QFETCH(int, value);
        QFETCH(int, rowAfter);
        GradFixture f;
        f.showEnabled();
        f.choosePreset(QStringLiteral("Reset Linear Gradient"));
        QCOMPARE(f.presets()->currentIndex(), 12);
        QCOMPARE(f.value("sizeSlider"), 200);
        QCOMPARE(f.value("featherSlider"), 40);
        // The exposure row has to be on before its slider counts as an edit of the layer.
        if (slider == "exposureSlider")
            f.get<QCheckBox>("exposureCheckbox")->setChecked(true);
        auto *control = f.get<SliderWrapper>(qPrintable(slider));
        // Qt's own setValue() is called so that valueChanged is emitted and the panel's handler is
        // queued, as after a user's change.
        control->QAbstractSlider::setValue(value);
        QCoreApplication::processEvents();            // the queued handler
        f.get<QPushButton>("outsideButton")->click(); // shows the working copy again
        QCOMPARE(f.presets()->currentIndex(), rowAfter);
    }

    void unknownPresetChangesNothingButSpeaks()
    {
        GradFixture f;
        f.showEnabled();
        const QVEKParams before = f.panel.workingCopy();
        QSignalSpy said(&f.panel, &GenericToolWidget::changed);
        f.choosePreset(QStringLiteral("No Such Gradient"));
        // The choice is announced even though nothing was found, so listeners must cope with a
        // change that leaves the parameters equal.
        QCOMPARE(said.count(), 1);
        QVERIFY(f.panel.workingCopy() == before);
    }

    void sizeShownFromMask1_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<float>("centerY");
        QTest::addColumn<float>("width");
        QTest::addColumn<float>("height");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("shape");
        QTest::newRow("bottom, y 0.6 h 0.3") << int(MASK_BOTTOM) << 0.6f << 0.0f << 0.3f << 140 << 0;
        QTest::newRow("top, y 0.6 h 0.2") << int(MASK_TOP) << 0.6f << 0.0f << 0.2f << 100 << 0;
        QTest::newRow("top on the top edge") << int(MASK_TOP) << 1.0f << 0.0f << 0.2f << 100 << 0;
        QTest::newRow("none") << int(MASK_NONE) << 0.5f << 0.0f << 0.0f << 100 << 0;
        // With no width there is no usable ratio, so Shape falls back to 0. The radial sizes fit a
        // diagonal of 0.1 at Size 0 and 2.0 at 200: (0.4 - 0.1) / 0.0095 is 31.6, shown as 32.
        QTest::newRow("radial without width") << int(MASK_RADIAL) << 0.5f << 0.0f << 0.4f << 32 << 0;
        // The diagonal is about 0.447, so (0.447 - 0.1) / 0.0095 gives 37. The ratio is 0.5; below
        // 1 the scale runs from 1 down to 0.1 at -100, and -0.5 / 0.9 gives -56.
        QTest::newRow("radial 0.2 x 0.4") << int(MASK_RADIAL) << 0.5f << 0.2f << 0.4f << 37 << -56;
        // The diagonal is about 0.949, which gives 89. The ratio is 3; above 1 the scale runs up
        // to 10 at 100, so 2 / 9 gives 22.
        QTest::newRow("radial 0.9 x 0.3") << int(MASK_RADIAL) << 0.5f << 0.9f << 0.3f << 89 << 22;
    }

    void sizeShownFromMask1()
    {
        QFETCH(int, type);
        QFETCH(float, centerY);
        QFETCH(float, width);
        QFETCH(float, height);
        QFETCH(int, size);
        QFETCH(int, shape);
        GradFixture f;
        QVEKParams params = withMask1(type, centerY, width, height);
        QSignalSpy said(&f.panel, &GenericToolWidget::changed);
        QSignalSpy masking(&f.panel, &GraduatedFilterWidget::maskChanging);
        f.panel.setParams(&params);
        QCoreApplication::processEvents();
        QCOMPARE(f.value("sizeSlider"), size);
        // The spin box has to follow the slider even though the load is silent and no change
        // signal is sent.
        QCOMPARE(f.get<SpinBoxWrapper>("sizeSpinBox")->value(), size);
        QCOMPARE(f.value("shapeSlider"), shape);
        QCOMPARE(said.count(), 0);
        QCOMPARE(masking.count(), 0);
    }

    void fillWritesOnlyItsOwnFields()
    {
        GradFixture f;
        f.showEnabled();
        f.get<QPushButton>("insideButton")->click();
        f.get<QCheckBox>("exposureCheckbox")->setChecked(true);
        f.get<SliderWrapper>("exposureSlider")->QAbstractSlider::setValue(-20);
        QCoreApplication::processEvents();

        QVEKParams photo;
        // The target already holds values the panel does not edit: corrections on layer 1, a field
        // of layer 0 and mask 3. Copying whole layers or the whole working copy into it would lose
        // them.
        photo.layerParams(1).bGroupTone = true; // a preset's correction on the gradient layer
        photo.layerParams(1).TCC = 7;
        photo.layerParams(0).TCC = 3;
        photo.layerMask(3).type = MASK_ALL;
        f.panel.fillParams(&photo);
        QVERIFY(photo.layerParams(1).bGroupTone);
        QCOMPARE(photo.layerParams(1).TCC, 7);
        QCOMPARE(photo.layerParams(0).TCC, 3);
        QCOMPARE(photo.layerMask(3).type, int(MASK_ALL));
        QVERIFY(photo.layerParams(1).bFinishExposure);
        QCOMPARE(photo.layerParams(1).iFinishExposure, -20);
        // The finishing group is on for both layers although a row was switched on for the inside
        // only.
        QVERIFY(photo.layerParams(1).bGroupFinishing && photo.layerParams(2).bGroupFinishing);
        QCOMPARE(photo.layerMask(1).type, int(MASK_TOP));
        QVERIFY(photo.layersEnabled());
        f.panel.fillParams(nullptr); // nothing, no crash
        f.panel.setParams(nullptr);
    }

    void lutRows()
    {
        GradFixture f;
        // This look has the identifier that the preset below stores for its sky look, so the box
        // can find it by identifier and show its name; the second look must not be picked.
        FakeLook blue{"Blue", QStringLiteral("9b898c586addc5d7f27a03b2790523f4")};
        FakeLook other{"Other", QStringLiteral("0123456789abcdef0123456789abcdef")};
        FakeGroup sky{"Sky", {&blue, &other}};
        f.panel.setSkyLuts(QList<FakeGroup *>{&sky});
        f.panel.setFoliageLuts(QList<FakeGroup *>{}, QList<FakeGroup *>{});
        QVERIFY(f.get<QCheckBox>("skyEnhancementCheckbox")->isCheckable());
        // With no looks to offer the switch cannot be turned on, whereas the sky row, which has a
        // list, can.
        QVERIFY(!f.get<QCheckBox>("foliageEnhancementCheckBox")->isCheckable());
        QCOMPARE(f.get<QComboBox>("skyEnhancementComboBox")->count(), 2); // no "None"

        // Blue Sky's top layer holds the sky look and a green foliage look below.
        QVEKParams params;
        applyVignettePreset(vignettePresets(), params, QStringLiteral("Blue Sky Field Gradient"));
        f.panel.setParams(&params);
        f.get<QPushButton>("insideButton")->click();
        QVERIFY(f.get<QCheckBox>("skyEnhancementCheckbox")->isChecked());
        QCOMPARE(f.get<QComboBox>("skyEnhancementComboBox")->currentText(), QStringLiteral("Blue"));
        QCOMPARE(f.value("skyEnhancementStrengthSlider"), 51);
        f.get<QPushButton>("outsideButton")->click();
        // Foliage lists nothing: its switch cannot show, and a change elsewhere keeps the stored one.
        QVERIFY(!f.get<QCheckBox>("foliageEnhancementCheckBox")->isChecked());
        // Any edit writes the shown layer back to the working copy. The foliage switch reads off
        // only because its list is empty, so that state must not overwrite the stored look or its
        // group.
        f.get<QCheckBox>("exposureCheckbox")->setChecked(false);
        const VEKParams &bottom = f.panel.workingCopy().layerParams(2);
        QVERIFY(bottom.bBuiltinInLutFoliage);
        QVERIFY(bottom.bGroupColor);
        QCOMPARE(QString::fromLatin1(guidToHex(bottom.guidBuiltinInlutFoliageGreen)),
                 QStringLiteral("acbcb87325e4eeab427daab1ddb6bda3"));
    }

    void defaultsOfADoubleClick()
    {
        GradFixture f;
        f.showEnabled();
        const struct {
            const char *slider;
            int restored;
        } rows[] = {{"featherSlider", 50},
                    {"strengthSlider", 100},
                    {"sizeSlider", 100},
                    {"rotationSlider", 0},
                    {"skyEnhancementStrengthSlider", 50}};
        for (const auto &row : rows) {
            auto *slider = f.get<SliderWrapper>(row.slider);
            // A row's slider may be disabled, like the sky strength while its row is off, and a
            // disabled widget ignores the double click.
            slider->setEnabled(true);
            // The start value has to differ from the default, or a double click that did nothing
            // would pass. None of these defaults is 20, and the slider that returns to 0 starts
            // from 30.
            slider->QAbstractSlider::setValue(row.restored == 0 ? 30 : 20);
            doubleClickHandle(slider);
            QVERIFY2(slider->value() == row.restored, row.slider);
        }
    }
};

QTEST_MAIN(TestGraduatedFilterWidget)
#include "tst_graduatedfilterwidget.moc"
