// The strength box: quiet setValue, the two emissions of a slider step, a
// typed value that leaves the slider, and the double-click reset.

#include "paneltestsupport.h"
#include "ui/panels/sliderwrapper.h"
#include "ui/panels/spinboxwrapper.h"
#include "ui/panels/strengthwidget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSignalSpy>

namespace
{
// Records the box's signals in the order they arrive.
struct Log : QObject {
    // Each entry reads "value,moving" or "value,still", or just "reset", so one list comparison
    // checks values, flags and order together.
    QStringList entries;
    explicit Log(StrengthWidget *box)
    {
        // With the log as context object the connection ends when the log does, and logs are
        // declared after their box so that they go first.
        connect(box, &StrengthWidget::valueChanged, this, [this](int value, bool moving) {
            entries << QStringLiteral("%1,%2").arg(value).arg(moving ? "moving" : "still");
        });
        connect(box, &StrengthWidget::strengthReset, this, [this] { entries << QStringLiteral("reset"); });
    }
};

struct Box {
    StrengthWidget widget;
    // Both pointers are looked up in widget while the struct is being built, and members are built
    // in the order they are declared, so widget has to stay above them.
    SliderWrapper *slider = widget.findChild<SliderWrapper *>(QStringLiteral("strengthSlider"));
    SpinBoxWrapper *spin = widget.findChild<SpinBoxWrapper *>(QStringLiteral("strengthSpinBox"));
    Box()
    {
        widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&widget));
    }
};
} // namespace

class TestStrengthWidget : public QObject
{
    Q_OBJECT

  private slots:
    // Slider and spin box start apart, 22 against 0. Tests that need them equal call setValue
    // first.
    void startsAsItsFormSays()
    {
        Box box;
        QCOMPARE(box.widget.size(), QSize(312, 44));
        QCOMPARE(box.slider->value(), 22);
        QCOMPARE(box.spin->value(), 0);
        QCOMPARE(box.slider->maximum(), 200);
        QCOMPARE(box.spin->maximum(), 200);
    }

    // In a column narrower than the form (the LOOKS panel in the left tool
    // bar) the box takes the column's width and every control stays inside.
    void narrowColumnKeepsEveryControlInView_data()
    {
        QTest::addColumn<int>("column");
        QTest::newRow("the form's width") << 312;
        QTest::newRow("the left tool bar") << 286;
        QTest::newRow("narrow") << 250;
    }

    void narrowColumnKeepsEveryControlInView()
    {
        QFETCH(int, column);
        QWidget holder;
        auto *layout = new QHBoxLayout(&holder);
        // Without margins the box gets the holder's full width, so the column value can be
        // compared with it directly.
        layout->setContentsMargins(0, 0, 0, 0);
        auto *widget = new StrengthWidget;
        layout->addWidget(widget);
        holder.setFixedWidth(column);
        holder.show();
        QVERIFY(QTest::qWaitForWindowExposed(&holder));
        QCOMPARE(widget->width(), column);
        auto *label = widget->findChild<QLabel *>(QStringLiteral("strengthLabel"));
        auto *slider = widget->findChild<SliderWrapper *>(QStringLiteral("strengthSlider"));
        auto *spin = widget->findChild<SpinBoxWrapper *>(QStringLiteral("strengthSpinBox"));
        // Puts the controls into the holder's coordinates, so their edges can be compared with
        // each other and with the holder.
        auto inHolder = [&](QWidget *w) { return QRect(w->mapTo(&holder, QPoint()), w->size()); };
        QVERIFY2(holder.rect().contains(inHolder(spin)), "the spin box is cut off");
        // right() is the last column inside a rectangle, so a strict less-than means the two share
        // no column.
        QVERIFY(inHolder(label).right() < inHolder(slider).left());
        QVERIFY(inHolder(slider).right() < inHolder(spin).left());
        QVERIFY(slider->width() >= 60);
        // Exact geometry is pinned only at the form's own width; narrower columns need just order,
        // visibility and a slider of at least 60.
        if (column == 312) {
            QCOMPARE(slider->width(), 134);
            QCOMPARE(spin->x(), 261);
        }
    }

    void setValueIsSilentAndClamped_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("shown");
        QTest::newRow("inside") << 150 << 150;
        QTest::newRow("above") << 260 << 200;
        QTest::newRow("below") << -5 << 0;
    }

    void setValueIsSilentAndClamped()
    {
        QFETCH(int, value);
        QFETCH(int, shown);
        Box box;
        Log log(&box.widget);
        box.widget.setValue(value);
        // Gives a queued signal the chance to arrive, so an empty log really means silence.
        QCoreApplication::processEvents();
        QCOMPARE(log.entries, QStringList());
        // The value must be clamped in all three places: 260 gives 200 and -5 gives 0.
        QCOMPARE(box.slider->value(), shown);
        QCOMPARE(box.spin->value(), shown);
        QCOMPARE(box.widget.value(), shown);
    }

    void grooveClickEmitsStillThenMoving()
    {
        Box box;
        box.widget.setValue(60);
        Log log(&box.widget);
        // The first emission says still and the second moving, both with the same value. The
        // step's size is left open, so v is read from the slider.
        clickGrooveRight(box.slider);
        QTRY_COMPARE(log.entries.size(), 2);
        const int v = box.slider->value();
        QVERIFY(v > 60);
        QCOMPARE(log.entries,
                 (QStringList{QStringLiteral("%1,still").arg(v), QStringLiteral("%1,moving").arg(v)}));
    }

    void dragEmitsTwicePerStep()
    {
        Box box;
        box.widget.setValue(60);
        Log log(&box.widget);
        dragHandle(box.slider, 4);
        QVERIFY(log.entries.size() >= 2);
        // Entries come in equal pairs, so the count is even. Unlike a groove click, a drag reports
        // moving in both halves.
        QCOMPARE(log.entries.size() % 2, 0);
        for (int i = 0; i < log.entries.size(); i += 2) {
            QVERIFY(log.entries.at(i).endsWith(QLatin1String(",moving")));
            QCOMPARE(log.entries.at(i), log.entries.at(i + 1));
        }
    }

    void typedValueLeavesTheSlider()
    {
        Box box;
        box.widget.setValue(40);
        Log log(&box.widget);
        box.spin->setFocus();
        box.spin->selectAll();
        // The old text is selected, so the key replaces 40 and the box reads 7. Only one emission
        // follows, and the slider stays at 40.
        QTest::keyClicks(box.spin, QStringLiteral("7"));
        QTRY_COMPARE(log.entries, QStringList{QStringLiteral("7,moving")});
        QCOMPARE(box.slider->value(), 40);
    }

    void doubleClickResets_data()
    {
        QTest::addColumn<int>("defaultValue"); // -1: none set
        // Reset is reported before the values. The slider then goes to the default, which adds the
        // still and moving pair only if that is a real change: from 60 to 100 it is, from 100 to
        // 100 it is not.
        QTest::addColumn<int>("start");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("at 60") << 100 << 60
                               << QStringList{QStringLiteral("reset"), QStringLiteral("100,still"),
                                              QStringLiteral("100,moving")};
        QTest::newRow("at the default") << 100 << 100 << QStringList{QStringLiteral("reset")};
        QTest::newRow("no default") << -1 << 60 << QStringList{QStringLiteral("reset")};
    }

    void doubleClickResets()
    {
        QFETCH(int, defaultValue);
        QFETCH(int, start);
        QFETCH(QStringList, expected);
        Box box;
        // -1 keeps setDefaultValue from being called at all; the double click then reports reset
        // and moves nothing.
        if (defaultValue >= 0)
            box.widget.setDefaultValue(defaultValue);
        box.widget.setValue(start);
        Log log(&box.widget);
        doubleClickHandle(box.slider);
        // QTRY_COMPARE stops at the first match, so waiting events are delivered first; otherwise
        // a surplus entry after reset could come too late to be noticed.
        QCoreApplication::processEvents();
        QTRY_COMPARE(log.entries, expected);
    }

    void captionCanBeReplaced()
    {
        StrengthWidget box;
        box.setCaptionText(QStringLiteral("LOOKs"));
        QCOMPARE(box.findChild<QLabel *>(QStringLiteral("strengthLabel"))->text(), QStringLiteral("LOOKs"));
    }
};

QTEST_MAIN(TestStrengthWidget)
#include "tst_strengthwidget.moc"
