// The shared small widgets of the panels: drag versus other changes, quiet
// setters, the double-click restore, wheel protection, modifier buttons, the
// tree combo box, the right-aligned combo box and keypad Enter.

#include "paneltestsupport.h"
#include "ui/panels/acceptablelineedit.h"
#include "ui/panels/modifierbutton.h"
#include "ui/panels/rightalignedcombobox.h"
#include "ui/panels/sliderwrapper.h"
#include "ui/panels/spinboxwrapper.h"
#include "ui/panels/treecombobox.h"
#include "ui/panels/wheeleventfilter.h"
#include "ui/panels/widgeteventfilter.h"

#include <QHBoxLayout>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTreeView>
#include <QWheelEvent>

// Drives the small panel widgets with synthetic mouse, key and wheel events and reads the results
// through signal spies. The recurring contract is a change signal with two arguments, the new
// value and a flag that is true while the user is still dragging or typing, whereas values set
// from code emit nothing. Several tests use a linked slider and spin box, where a gesture on one
// must move the other without a signal coming back. The rest build their own window or bare
// widget. The metatype declarations let enum values travel through test columns and spied
// arguments.
Q_DECLARE_METATYPE(Qt::MouseButton)
Q_DECLARE_METATYPE(Qt::KeyboardModifiers)

namespace
{
// A slider and spin box linked by name both ways, as the panel forms link them.
struct Pair {
    // Declared first because the initialisers below pass its address as parent. It also owns both
    // controls, so they die with the struct.
    QWidget window;
    SliderWrapper *slider = new SliderWrapper(&window);
    SpinBoxWrapper *spin = new SpinBoxWrapper(&window);

    // The links are made by signature string and run both ways. They do not loop, because a value
    // arriving through the `setValue` slot is taken over without a new signal. A drag therefore
    // shows up on the slider's spy alone.
    Pair()
    {
        auto *layout = new QHBoxLayout(&window);
        layout->addWidget(slider);
        layout->addWidget(spin);
        slider->setOrientation(Qt::Horizontal);
        // A fixed width keeps the number of pixels per step the same in each test, so a drag of a
        // few pixels gives a predictable run of steps.
        slider->setFixedWidth(134);
        slider->setRange(0, 150);
        spin->setRange(0, 150);
        QObject::connect(slider, SIGNAL(valueChanged(int)), spin, SLOT(setValue(int)));
        QObject::connect(spin, SIGNAL(valueChanged(int)), slider, SLOT(setValue(int)));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
};
} // namespace

class TestPanelControls : public QObject
{
    Q_OBJECT

  private slots:
    // QSignalSpy stores arguments as QVariants and looks their types up at run time, so the button
    // type is registered before the first spy is made.
    void initTestCase() { qRegisterMetaType<Qt::MouseButton>(); }

    // The drag is cut in two: the handle is moved with the button still held, then the release is
    // sent separately, so the signals of each half can be counted apart.
    void dragEmitsMovingPerStepAndReleaseOnlyStops()
    {
        Pair pair;
        pair.slider->setValue(40);
        pair.spin->setValue(40);
        QSignalSpy slider(pair.slider, &SliderWrapper::valueChanged);
        QSignalSpy spin(pair.spin, &SpinBoxWrapper::valueChanged);
        QSignalSpy stopped(pair.slider, &SliderWrapper::slidingStopped);

        dragHandle(pair.slider, 6, false);
        QVERIFY(slider.count() >= 3);
        for (const QList<QVariant> &step : slider)
            QCOMPARE(step.at(1).toBool(), true);
        // The spin box followed the slider, yet its own signal stayed silent. A listener on both
        // controls would otherwise hear each step twice.
        QCOMPARE(spin.count(), 0);
        QCOMPARE(pair.spin->value(), pair.slider->value());
        QVERIFY(pair.slider->value() > 40);

        // Remembered so the release can be shown to add no further value signal, only
        // `slidingStopped`.
        const int steps = slider.count();
        // The handle has moved since the press, so its rectangle is asked for again and the
        // release lands on its present centre.
        sendMouse(pair.slider, QEvent::MouseButtonRelease, sliderHandleRect(pair.slider).center(),
                  Qt::LeftButton, Qt::NoButton);
        QCOMPARE(stopped.count(), 1);
        QCOMPARE(slider.count(), steps);
        QVERIFY(!pair.slider->isMoving());
    }

    // The expected values follow from Qt's default steps, starting at 40: a page is 10, giving 50
    // for Page Up and for a groove click, and a single step is 1, giving 41 for the arrow key.
    void keysAndGrooveReportNotMoving_data()
    {
        QTest::addColumn<int>("gesture");
        QTest::addColumn<int>("expected");
        QTest::newRow("page up") << 0 << 50;
        QTest::newRow("arrow right") << 1 << 41;
        QTest::newRow("groove click") << 2 << 50;
    }

    void keysAndGrooveReportNotMoving()
    {
        QFETCH(int, gesture);
        QFETCH(int, expected);
        Pair pair;
        // Only the slider is set. The quiet setter does not cross the link, so the spin box still
        // stands at 0, and its final 50 or 41 can only have come from the gesture's signal.
        pair.slider->setValue(40);
        QSignalSpy slider(pair.slider, &SliderWrapper::valueChanged);
        pair.slider->setFocus();
        if (gesture == 0)
            QTest::keyClick(pair.slider, Qt::Key_PageUp);
        else if (gesture == 1)
            QTest::keyClick(pair.slider, Qt::Key_Right);
        else
            clickGrooveRight(pair.slider);
        QCOMPARE(slider.count(), 1);
        QCOMPARE(slider.at(0).at(0).toInt(), expected);
        // The second argument is the moving flag. Keys and groove clicks are finished changes, so
        // they report false even though the user caused them.
        QCOMPARE(slider.at(0).at(1).toBool(), false);
        QCOMPARE(pair.spin->value(), expected);
    }

    void doubleClickRestoresDefault_data()
    {
        // An invalid QVariant stands for a slider without a default. The marker -1 lies outside
        // the 0 to 150 range, so it cannot be confused with a real restored value.
        QTest::addColumn<QVariant>("defaultValue");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("restored"); // -1: nothing changes
        QTest::newRow("elsewhere") << QVariant(100) << 60 << 100;
        QTest::newRow("at the default") << QVariant(100) << 100 << -1;
        QTest::newRow("no default") << QVariant() << 60 << -1;
    }

    void doubleClickRestoresDefault()
    {
        QFETCH(QVariant, defaultValue);
        QFETCH(int, start);
        QFETCH(int, restored);
        Pair pair;
        pair.slider->setDefaultValue(defaultValue);
        pair.slider->setValue(start);
        pair.spin->setValue(start);
        QSignalSpy slider(pair.slider, &SliderWrapper::valueChanged);
        QSignalSpy spin(pair.spin, &SpinBoxWrapper::valueChanged);
        QSignalSpy clicked(pair.slider, &SliderWrapper::sliderDoubleClicked);

        doubleClickHandle(pair.slider);
        // The double-click itself is announced in all three rows, whether or not a value is
        // restored.
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(spin.count(), 0);
        if (restored < 0) {
            // No signal may appear when the slider already stands at its default, or listeners
            // would treat an unchanged value as an edit.
            QCOMPARE(slider.count(), 0);
            QCOMPARE(pair.slider->value(), start);
        } else {
            QCOMPARE(slider.count(), 1);
            // The restore is one finished change: from 60 with a default of 100, the single signal
            // carries 100 and false.
            QCOMPARE(slider.at(0), (QList<QVariant>{restored, false}));
            QCOMPARE(pair.spin->value(), restored);
        }
    }

    void typingIntoSpinBoxCountsAsMoving()
    {
        Pair pair;
        QSignalSpy spin(pair.spin, &SpinBoxWrapper::valueChanged);
        QSignalSpy slider(pair.slider, &SliderWrapper::valueChanged);
        pair.spin->setFocus();
        // With the whole text selected, the first digit replaces the shown 0, which makes the
        // first reported value exactly 4.
        pair.spin->selectAll();
        QTest::keyClicks(pair.spin, QStringLiteral("45"));
        // Each keystroke is reported at once, 4 and then 45, both flagged as moving because typing
        // may go on.
        QCOMPARE(spin.count(), 2);
        QCOMPARE(spin.at(0), (QList<QVariant>{4, true}));
        QCOMPARE(spin.at(1), (QList<QVariant>{45, true}));
        QCOMPARE(slider.count(), 0);
        QCOMPARE(pair.slider->value(), 45);
    }

    void quietSettersEmitNothing()
    {
        Pair pair;
        QSignalSpy slider(pair.slider, &SliderWrapper::valueChanged);
        // The signal inherited from QAbstractSlider is watched as well, since code connected to
        // the base class must stay just as quiet.
        QSignalSpy base(pair.slider, qOverload<int>(&QAbstractSlider::valueChanged));
        QSignalSpy spin(pair.spin, &SpinBoxWrapper::valueChanged);
        // Two different values are used on purpose: if either setter reached its partner through
        // the link, 70 and 80 could not both survive.
        pair.slider->setValue(70);
        pair.spin->setValue(80);
        QCOMPARE(slider.count() + base.count() + spin.count(), 0);
        QCOMPARE(pair.slider->value(), 70);
        QCOMPARE(pair.spin->value(), 80);
    }

    void wheelChangesOnlyAFocusedControl()
    {
        QWidget window;
        auto *spin = new SpinBoxWrapper(&window);
        auto *other = new SpinBoxWrapper(&window);
        auto *layout = new QHBoxLayout(&window);
        layout->addWidget(spin);
        layout->addWidget(other);
        spin->setRange(0, 100);
        spin->setValue(10);
        auto *filter = new WheelEventFilter(&window);
        // Both spin boxes are already children of the window when the filter is put on its
        // descendants.
        filter->installOnDescendants(&window);
        window.show();
        // `hasFocus` is true only inside the active window, so activation has to be complete
        // before focus can decide anything.
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // Focus is parked on the neighbour, so the first turn reaches a control that surely lacks
        // it.
        other->setFocus();

        // An angle delta of 120 is one notch of an ordinary wheel and so one step. The event goes
        // straight to the spin box, with no need for a pointer above it.
        const auto turn = [spin] {
            const QPointF pos(spin->rect().center());
            QWheelEvent wheel(pos, QPointF(spin->mapToGlobal(pos.toPoint())), QPoint(), QPoint(0, 120),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(spin, &wheel);
        };
        turn();
        // Without focus the notch is swallowed and 10 stays. With focus the same notch gives 11
        // below.
        QCOMPARE(spin->value(), 10);

        spin->setFocus();
        QTRY_VERIFY(spin->hasFocus());
        turn();
        QCOMPARE(spin->value(), 11);
    }

    // Three siblings separate the cases: `first` and `second` are registered with the filter,
    // while `outsider` merely has it installed. A release on either registered widget is handed
    // over as the first of them.
    void widgetEventFilterHandsOverTheFirstWidget()
    {
        QWidget window;
        auto *first = new QWidget(&window);
        auto *second = new QWidget(&window);
        auto *outsider = new QWidget(&window);
        ReleaseCounter reached;
        // Qt runs the filter installed last before the earlier ones. The counters go on first, so
        // they see only what the tested filter lets through.
        second->installEventFilter(&reached);
        outsider->installEventFilter(&reached);
        WidgetEventFilter filter({QEvent::MouseButtonRelease});
        QObject *seen = nullptr;
        filter.setHandler([&seen](QObject *widget) {
            seen = widget;
            // Returning true consumes the event, which is why the counter on `second` stays at 0.
            return true;
        });
        filter.addWidgets({first, second});
        // Installing the filter by hand without registering the widget shows that membership
        // counts: the handler is not called and the release travels on to the counter.
        outsider->installEventFilter(&filter);

        releaseOn(second);
        QCOMPARE(seen, first);
        QCOMPARE(reached.count, 0);
        seen = nullptr;
        releaseOn(outsider);
        QCOMPARE(seen, nullptr);
        QCOMPARE(reached.count, 1);
        // A press is not among the event types given to the constructor, so even a registered
        // widget does not trigger the handler.
        sendMouse(second, QEvent::MouseButtonPress, QPoint(1, 1), Qt::LeftButton, Qt::LeftButton);
        QCOMPARE(seen, nullptr);
    }

    // The rows include the right and middle buttons because a plain QAbstractButton reacts to the
    // left one only.
    void modifierButtonReportsButtonAndModifiers_data()
    {
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::newRow("shift right") << Qt::RightButton << Qt::KeyboardModifiers(Qt::ShiftModifier);
        QTest::newRow("plain left") << Qt::LeftButton << Qt::KeyboardModifiers();
        QTest::newRow("alt ctrl middle")
            << Qt::MiddleButton << Qt::KeyboardModifiers(Qt::AltModifier | Qt::ControlModifier);
    }

    void modifierButtonReportsButtonAndModifiers()
    {
        QFETCH(Qt::MouseButton, button);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QWidget window;
        auto *target = new ModifierButton(&window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Three spies tell the widget's own `clicked`, with button and modifiers, from the
        // inherited `pressed` and `clicked(bool)`. Only the first may fire, even for a plain left
        // click.
        QSignalSpy clicked(target, &ModifierButton::clicked);
        QSignalSpy pressed(target, &QPushButton::pressed);
        QSignalSpy plainClicked(target, qOverload<bool>(&QAbstractButton::clicked));

        const QPoint pos = target->rect().center();
        sendMouse(target, QEvent::MouseButtonPress, pos, button, button, modifiers);
        // The press must not put the button into Qt's down state, since that would start the
        // ordinary click handling beside the widget's own.
        QVERIFY(!target->isDown());
        sendMouse(target, QEvent::MouseButtonRelease, pos, button, Qt::NoButton, modifiers);
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(clicked.at(0).at(0).value<Qt::MouseButton>(), button);
        QCOMPARE(clicked.at(0).at(1).value<Qt::KeyboardModifiers>(), modifiers);
        QCOMPARE(pressed.count(), 0);
        QCOMPARE(plainClicked.count(), 0);
    }

    // `QString::arg` fills the lowest-numbered marker left in the text. After the name has gone
    // into `%1`, the format reads `R: %2`, and the value 5 then fills `%2`. The third row shows
    // that a format may hold `%2` alone.
    void modifierButtonFillsItsLowestPlaceMarker_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("one marker") << "%1" << QVariant(12) << "12";
        QTest::newRow("name filled first")
            << QStringLiteral("%1: %2").arg(QStringLiteral("R")) << QVariant(5) << "R: 5";
        QTest::newRow("negative") << "E: %2" << QVariant(-100) << "E: -100";
    }

    void modifierButtonFillsItsLowestPlaceMarker()
    {
        QFETCH(QString, format);
        QFETCH(QVariant, value);
        QFETCH(QString, text);
        ModifierButton button;
        button.setText(QStringLiteral("first"));
        button.setTextFormat(format);
        // A new format alone leaves the shown text untouched; it takes effect when the next value
        // is set.
        QCOMPARE(button.text(), QStringLiteral("first"));
        button.setValue(value);
        QCOMPARE(button.text(), text);
        QCOMPARE(button.value(), value);
    }

    // Builds a two-level model, two groups of three looks each, and walks the popup through
    // opening, expanding a group and choosing from it. The steps depend on each other, since the
    // second group's items can be clicked only once it is expanded.
    void treeComboOpensFirstGroupAndStaysOpenOnArrow()
    {
        QWidget window;
        auto *combo = new TreeComboBox(&window);
        combo->setMinimumWidth(200);
        auto *model = new QStandardItemModel(combo);
        for (const QString &groupName : {QStringLiteral("Warm"), QStringLiteral("Cool")}) {
            auto *group = new QStandardItem(groupName);
            // Enabled but not selectable, so a group header can be expanded but not picked as a
            // look.
            group->setFlags(Qt::ItemIsEnabled);
            for (int i = 0; i < 3; ++i) {
                auto *look = new QStandardItem(groupName + QString::number(i));
                // The identifier sits in the user role in lower case, apart from the label:
                // `Cool1` carries `cool1`. The lookups below search by this role.
                look->setData(groupName.toLower() + QString::number(i), Qt::UserRole);
                group->appendRow(look);
            }
            model->appendRow(group);
        }
        combo->setModel(model);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        QTreeView *view = combo->treeView();
        const QModelIndex warm = model->index(0, 0);
        const QModelIndex cool = model->index(1, 0);
        combo->setCurrentModelIndex(model->index(1, 0, warm));
        QCOMPARE(combo->currentText(), QStringLiteral("Warm1"));
        combo->showPopup();
        QTRY_VERIFY(view->isVisible());
        QVERIFY(view->isExpanded(warm));
        QVERIFY(!view->isExpanded(cool));
        // The popup ignores releases right after it opened.
        QTest::qWait(QApplication::doubleClickInterval() + 100);

        // The expand arrow sits left of the item's own rectangle.
        const QRect itemRect = view->visualRect(cool);
        // An item's rectangle begins after its indentation, so half an indentation to its left
        // falls on the arrow. The point is in viewport coordinates, hence the click on the
        // viewport.
        const QPoint arrow(itemRect.left() - view->indentation() / 2, itemRect.center().y());
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, arrow);
        QVERIFY(view->isVisible());
        QVERIFY(view->isExpanded(cool));
        // The root must still be the invalid index. A view rooted at one group would show that
        // group's children alone and hide the other.
        QCOMPARE(view->rootIndex(), QModelIndex());

        // An item of the second group is chosen and shown, at its depth.
        const QModelIndex cool1 = model->index(1, 0, cool);
        // Keeps this click further from the one on the arrow than a double-click interval.
        QTest::qWait(QApplication::doubleClickInterval() + 100);
        // The rectangle is usable as a click target only when the row is inside the visible area.
        view->scrollTo(cool1);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->visualRect(cool1).center());
        QTRY_VERIFY(!view->isVisible());
        QCOMPARE(combo->currentText(), QStringLiteral("Cool1"));
        QCOMPARE(combo->currentData().toString(), QStringLiteral("cool1"));

        // A plain combo box search returns a row number, which cannot name a nested item. This one
        // returns a model index, here the third child of the first group, and an invalid index
        // when nothing matches.
        QCOMPARE(combo->findIndex(QStringLiteral("warm2"), Qt::UserRole, Qt::MatchRecursive),
                 model->index(2, 0, model->index(0, 0)));
        QVERIFY(!combo->findIndex(QStringLiteral("none"), Qt::UserRole, Qt::MatchRecursive).isValid());
        combo->setCurrentModelIndex(model->index(2, 0, model->index(0, 0)));
        QCOMPARE(combo->currentText(), QStringLiteral("Warm2"));
    }

    // Text position cannot be queried, so the test paints the text red, renders the widget into an
    // image and looks for the leftmost red pixel.
    void rightAlignedComboDrawsTextAtTheRight()
    {
        RightAlignedComboBox combo;
        combo.addItem(QStringLiteral("Wide"));
        combo.resize(240, 28);
        QPalette palette = combo.palette();
        palette.setColor(QPalette::Text, Qt::red);
        combo.setPalette(palette);
        const QImage image = combo.grab().toImage();
        // Starts one past the last column. If no red pixel is found it keeps that value, and the
        // first check below fails instead of the second passing by accident.
        int leftmost = image.width();
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                // The wide thresholds also accept the softened edges of anti-aliased letters,
                // while greys, having equal channels, never match.
                if (c.red() > 150 && c.green() < 100 && c.blue() < 100)
                    leftmost = qMin(leftmost, x);
            }
        }
        QVERIFY2(leftmost < image.width(), "the text was not drawn in the palette's Text colour");
        QVERIFY2(leftmost > image.width() / 2, qPrintable(QString::number(leftmost)));
    }

    // Only key releases are sent, so acceptance hangs on the release of keypad Enter. Qt gives
    // that key its own code, distinct from Return.
    void keypadEnterAcceptsReturnDoesNot()
    {
        AcceptableLineEdit edit;
        QSignalSpy accepted(&edit, &AcceptableLineEdit::accepted);
        QTest::keyRelease(&edit, Qt::Key_Return);
        QCOMPARE(accepted.count(), 0);
        QTest::keyRelease(&edit, Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(accepted.count(), 1);
    }
};

// Supplies a `main` with a QApplication. The moc output is included below because the class with
// Q_OBJECT is defined in this source file.
QTEST_MAIN(TestPanelControls)
#include "tst_panelcontrols.moc"
