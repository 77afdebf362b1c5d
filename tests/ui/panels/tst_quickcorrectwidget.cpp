// The Quick corrections panel: clicks reported as steps, values shown from
// the photo and the analysis, the group switch's flag and the four actions.

#include "model/document/vekdetector.h"
#include "model/params/qvekparams.h"
#include "paneltestsupport.h"
#include "resources/styleresources.h"
#include "ui/panels/modifierbutton.h"
#include "ui/panels/quickcorrectwidget.h"

#include <QAction>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>

// Feeds a shown panel with mouse events and setter calls, then checks the signals it sends, the
// button texts and the params it fills. The tests build their own Panel, which waits until the
// window is exposed. Where the order of the two signals matters, Log joins them in one list;
// elsewhere a QSignalSpy counts one signal. Data slots hand rows to the test of the same name, and
// the two metatype declarations let mouse buttons and modifiers travel as columns of such a table.
Q_DECLARE_METATYPE(Qt::MouseButton)
Q_DECLARE_METATYPE(Qt::KeyboardModifiers)

namespace
{
struct Panel {
    QuickCorrectWidget quick;
    Panel()
    {
        quick.show();
        QVERIFY(QTest::qWaitForWindowExposed(&quick));
    }
    // Finds a button by its object name, so the names in the data tables must match those the
    // widget gives its children. A name that matches no ModifierButton gives null.
    ModifierButton *button(const char *name)
    {
        return quick.findChild<ModifierButton *>(QLatin1String(name));
    }
    QRadioButton *groupSwitch()
    {
        return quick.findChild<QRadioButton *>(QStringLiteral("quickCorrectionsRadioButton"));
    }
};

// Records both signals in the order they arrive.
struct Log : QObject {
    // One text per signal, in order of arrival. A test compares the whole list, so an extra or
    // missing signal fails it too.
    QStringList entries;
    explicit Log(QuickCorrectWidget *panel)
    {
        // The enums are written as plain numbers: a left click without modifiers ends in "1 0".
        // Passing this as context ends the connection with the Log.
        connect(panel, &QuickCorrectWidget::quickCorrectChanged, this,
                [this](QuickCorrectAction action, Qt::MouseButton button, Qt::KeyboardModifiers modifiers) {
                    entries << QStringLiteral("step %1 %2 %3").arg(action).arg(button).arg(modifiers);
                });
        // The bool prints as 0 or 1, so changed(false) becomes "changed 0".
        connect(panel, &GenericToolWidget::changed, this,
                [this](bool moving) { entries << QStringLiteral("changed %1").arg(moving); });
    }
};
} // namespace

class TestQuickCorrectWidget : public QObject
{
    Q_OBJECT

  private slots:
    // The resources must be registered before the first panel is built, because the tests expect a
    // filled style sheet.
    void initTestCase() { registerStyleResources(); }
    // QtTest calls init and cleanup around every data row, not just around every test function, so
    // rows get a new settings object each.
    void init() { m_settings.reset(new TemporarySettings); }
    void cleanup() { m_settings.reset(); }

    // The action travels as an int because the log compares it as a number. The rows vary the
    // mouse button and the modifier, so both must reach the signal unchanged.
    void aClickAsksForAStep_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("action");
        QTest::addColumn<Qt::MouseButton>("mouse");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::newRow("left on R") << "redChannelButton" << int(QuickCorrectRed) << Qt::LeftButton
                                   << Qt::KeyboardModifiers();
        QTest::newRow("shift right on E") << "exposureBigButton" << int(QuickCorrectExposure)
                                          << Qt::RightButton << Qt::KeyboardModifiers(Qt::ShiftModifier);
        QTest::newRow("alt left on strength") << "strengthBigButton" << int(QuickCorrectStrength)
                                              << Qt::LeftButton << Qt::KeyboardModifiers(Qt::AltModifier);
        QTest::newRow("middle on B") << "blueChannelButton" << int(QuickCorrectBlue) << Qt::MiddleButton
                                     << Qt::KeyboardModifiers();
    }

    void aClickAsksForAStep()
    {
        QFETCH(QString, button);
        QFETCH(int, action);
        QFETCH(Qt::MouseButton, mouse);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        Panel panel;
        // The group is switched on before the Log exists. On an off panel the click would add a
        // third entry, "changed 1", and the list below would not match.
        panel.groupSwitch()->setChecked(true);
        ModifierButton *target = panel.button(button.toLatin1().constData());
        const QString before = target->text();
        Log log(&panel.quick);
        // The held-buttons argument differs between the two events: the press includes the button
        // itself, while the release has none left down.
        sendMouse(target, QEvent::MouseButtonPress, target->rect().center(), mouse, mouse, modifiers);
        sendMouse(target, QEvent::MouseButtonRelease, target->rect().center(), mouse, Qt::NoButton,
                  modifiers);
        // For the row "shift right on E" the first entry ends in "2 33554432", the values of
        // Qt::RightButton and Qt::ShiftModifier. The step comes before changed(false).
        QCOMPARE(log.entries,
                 (QStringList{QStringLiteral("step %1 %2 %3").arg(action).arg(mouse).arg(modifiers),
                              QStringLiteral("changed 0")}));
        // The panel reports the step but does not apply it: the button text stays as it was until
        // a value is set from outside.
        QCOMPARE(target->text(), before);
    }

    // A step button also works while the group is off. The step is reported first, and the
    // changed(true) that comes with switching on arrives last.
    void aClickOnAnOffPanelSwitchesItOn()
    {
        Panel panel;
        Log log(&panel.quick);
        QTest::mouseClick(panel.button("greenChannelButton"), Qt::LeftButton);
        QVERIFY(panel.groupSwitch()->isChecked());
        // In "step 3 1 0", 3 is the action of the green button, 1 is Qt::LeftButton and 0 means no
        // modifiers.
        QCOMPARE(log.entries, (QStringList{QStringLiteral("step 3 1 0"), QStringLiteral("changed 0"),
                                           QStringLiteral("changed 1")}));
    }

    // Exposure is held between -100 and 150, so 200 shows as 150 and -120 as -100. The other
    // actions show the number as given, even 300 or -7.
    void setActionValueLimitsOnlyTheExposure_data()
    {
        QTest::addColumn<int>("action");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("text");
        QTest::newRow("E 200") << int(QuickCorrectExposure) << 200 << "exposureBigButton"
                               << "Exposure: 150";
        QTest::newRow("E -120") << int(QuickCorrectExposure) << -120 << "exposureBigButton"
                                << "Exposure: -100";
        QTest::newRow("R 300") << int(QuickCorrectRed) << 300 << "redChannelButton"
                               << "R: 300";
        QTest::newRow("strength 250") << int(QuickCorrectStrength) << 250 << "strengthBigButton"
                                      << "Strength: 250";
        QTest::newRow("B -7") << int(QuickCorrectBlue) << -7 << "blueChannelButton"
                              << "B: -7";
    }

    void setActionValueLimitsOnlyTheExposure()
    {
        QFETCH(int, action);
        QFETCH(int, value);
        QFETCH(QString, button);
        QFETCH(QString, text);
        Panel panel;
        // Setting a value from code must stay silent. A changed signal here would make the panel
        // answer its own update as if the user had clicked.
        QSignalSpy changed(&panel.quick, &GenericToolWidget::changed);
        panel.quick.setActionValue(QuickCorrectAction(action), value);
        QCOMPARE(panel.button(button.toLatin1().constData())->text(), text);
        QCOMPARE(changed.count(), 0);
    }

    void buttonsStartWithTheirFirstTexts()
    {
        Panel panel;
        QCOMPARE(panel.button("strengthBigButton")->text(), QStringLiteral("Strength: 100"));
        QCOMPARE(panel.button("exposureBigButton")->text(), QStringLiteral("Exposure: 100"));
        QCOMPARE(panel.button("redChannelButton")->text(), QStringLiteral("R: 0"));
        QVEKParams params;
        // A nonzero offset is planted so that the 0 read back proves fillParams wrote the field
        // and did not skip an untouched value.
        params.layerParams(0).iDeltaR = 9;
        panel.quick.fillParams(&params);
        QCOMPARE(params.layerParams(0).iDeltaR, 0);
        QCOMPARE(params.layerParams(0).iDeltaG, 0);
        QCOMPARE(params.layerParams(0).iDeltaB, 0);
    }

    // E shows the exposure that the quick steps change.
    void exposureShownFromThePhoto_data()
    {
        // The rows walk through the sources of the shown value. With exposure on, automatic mode
        // takes the analysed 80, or the stored 60 when there is no analysis; manual mode takes 60
        // even with an analysis. With exposure off, the quick exposure of -40 counts if it is on,
        // otherwise the result is 0.
        QTest::addColumn<bool>("exposureOn");
        QTest::addColumn<bool>("asso");
        QTest::addColumn<bool>("analysed");
        QTest::addColumn<bool>("finishOn");
        QTest::addColumn<int>("shown");
        QTest::newRow("automatic 80") << true << true << true << false << 80;
        QTest::newRow("automatic, no analysis") << true << true << false << false << 60;
        QTest::newRow("manual") << true << false << true << false << 60;
        QTest::newRow("negative quick exposure") << false << false << false << true << -40;
        QTest::newRow("exposure off") << false << true << true << false << 0;
    }

    void exposureShownFromThePhoto()
    {
        QFETCH(bool, exposureOn);
        QFETCH(bool, asso);
        QFETCH(bool, analysed);
        QFETCH(bool, finishOn);
        QFETCH(int, shown);
        Panel panel;
        QVEKParams params;
        VEKParams &p = params.layerParams(0);
        p.exposureOn = exposureOn;
        p.ASSOn = asso;
        // The three candidates 60, -40 and 80 all differ, so the number on the button tells which
        // source was used.
        p.strength = 60;
        p.bFinishExposure = finishOn;
        p.iFinishExposure = -40;
        VEKDetector detector;
        detector.processed = true;
        // Processed stays true in all rows; the availability flag alone decides whether
        // autoStrength may be used.
        detector.autoStrengthAvailable = analysed;
        detector.autoStrength = 80;
        panel.quick.updateAnalysis(&params, &detector);
        panel.quick.setParams(&params);
        QCOMPARE(panel.button("exposureBigButton")->value().toInt(), shown);
        // The free function must give the same answer as the button, so that what is displayed and
        // what it computes cannot drift apart.
        QCOMPARE(quickExposureValue(p, analysed, 80), shown);
    }

    void offsetsRoundTripAndTheStrengthStays()
    {
        Panel panel;
        // The strength is set before the params arrive. It must still read 130 afterwards, because
        // setParams updates the offsets and leaves the strength alone.
        panel.quick.setActionValue(QuickCorrectStrength, 130);
        QVEKParams params;
        VEKParams &p = params.layerParams(0);
        p.bGroupQuickCorrect = true;
        p.iDeltaR = 300;
        p.iDeltaG = -255;
        p.iDeltaB = 17;
        panel.quick.setParams(&params);
        QCOMPARE(panel.button("redChannelButton")->text(), QStringLiteral("R: 300"));
        QCOMPARE(panel.button("strengthBigButton")->text(), QStringLiteral("Strength: 130"));
        // Fresh params take the result, so the values checked below can come from the panel alone.
        // The 300 passes through without being limited.
        QVEKParams out;
        panel.quick.fillParams(&out);
        QCOMPARE(out.layerParams(0).bGroupQuickCorrect, true);
        QCOMPARE(out.layerParams(0).iDeltaR, 300);
        QCOMPARE(out.layerParams(0).iDeltaG, -255);
        QCOMPARE(out.layerParams(0).iDeltaB, 17);
    }

    // The panel starts with the group off: the first click reports true and the second false, one
    // signal per click.
    void theGroupSwitchCarriesItsState()
    {
        Panel panel;
        QSignalSpy changed(&panel.quick, &GenericToolWidget::changed);
        QTest::mouseClick(panel.groupSwitch(), Qt::LeftButton);
        QTest::mouseClick(panel.groupSwitch(), Qt::LeftButton);
        QCOMPARE(changed.count(), 2);
        QCOMPARE(changed.at(0).at(0).toBool(), true);
        QCOMPARE(changed.at(1).at(0).toBool(), false);
    }

    // Both states are tried because the four buttons must work whether or not the group is on.
    void theFourButtonsTriggerTheirActions_data()
    {
        QTest::addColumn<bool>("groupOn");
        QTest::newRow("panel on") << true;
        QTest::newRow("panel off") << false;
    }

    void theFourButtonsTriggerTheirActions()
    {
        QFETCH(bool, groupOn);
        Panel panel;
        panel.groupSwitch()->setChecked(groupOn);
        QAction sync, copy, paste, skip;
        QSignalSpy synced(&sync, &QAction::triggered);
        QSignalSpy copied(&copy, &QAction::triggered);
        QSignalSpy pasted(&paste, &QAction::triggered);
        QSignalSpy skipped(&skip, &QAction::triggered);
        // Unset actions: the clicks do nothing.
        for (const char *name : {"syncButton", "copyButton", "pasteButton", "skipButton"})
            QTest::mouseClick(panel.quick.findChild<QPushButton *>(QLatin1String(name)), Qt::LeftButton);
        // The actions are connected after a first round of clicks. Counts of exactly 1 below
        // therefore also show that the first round was not remembered and replayed.
        panel.quick.setActions(&sync, &copy, &paste, &skip);
        for (const char *name : {"syncButton", "copyButton", "pasteButton", "skipButton"})
            QTest::mouseClick(panel.quick.findChild<QPushButton *>(QLatin1String(name)), Qt::LeftButton);
        QCOMPARE(synced.count(), 1);
        QCOMPARE(copied.count(), 1);
        QCOMPARE(pasted.count(), 1);
        QCOMPARE(skipped.count(), 1);
        // This holds in the "panel off" row too: clicking these buttons switches the group on.
        QVERIFY(panel.groupSwitch()->isChecked());
    }

    void theStyleSheetComesFromTheResource()
    {
        Panel panel;
        QVERIFY(panel.quick.styleSheet().contains(QLatin1String("#redChannelButton")));
        // No test step has switched the group on here, yet the content is enabled. That is what
        // lets a click on an off panel reach its buttons.
        QVERIFY(panel.quick.findChild<QFrame *>(QStringLiteral("groupBox"))->isEnabled());
    }

  private:
    std::unique_ptr<TemporarySettings> m_settings;
};

// QTEST_MAIN supplies the application object that widgets need. The moc output is included below
// because the Q_OBJECT class is defined in this .cpp.
QTEST_MAIN(TestQuickCorrectWidget)
#include "tst_quickcorrectwidget.moc"
