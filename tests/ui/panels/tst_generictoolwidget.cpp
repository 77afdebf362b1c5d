// The panel base as every panel shows it: activation on use, auto-collapse,
// accessible names, quiet setParams, the expansion setting, the help page and
// its icon, wheel protection and LUT lists. The Tone and Quick corrections
// panels stand for the panels that share the base.

#include "base/environment.h"
#include "model/params/qvekparams.h"
#include "paneltestsupport.h"
#include "resources/styleresources.h"
#include "tasks/helpwindow.h"
#include "tasks/modalseam.h"
#include "tests/fakes/urlcatcher.h"
#include "ui/panels/quickcorrectwidget.h"
#include "ui/panels/sliderwrapper.h"
#include "ui/panels/spinboxwrapper.h"
#include "ui/panels/tonewidget.h"
#include "ui/panels/widgeteventfilter.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QToolButton>
#include <QUrl>
#include <QWheelEvent>

namespace
{
// Looks a child up by object name and type. A name that exists under another type also counts as
// missing, and qFatal then ends the test program, so callers use the result without a null check.
template <class T> T *child(QWidget *panel, const char *name)
{
    T *found = panel->findChild<T *>(QLatin1String(name));
    if (!found)
        qFatal("no child %s", name);
    return found;
}

// Puts the panel's activation filters in front of a counter on the widget, so
// the counter sees only releases the activation let through.
void countReleasesPastActivation(QWidget *panel, QWidget *widget, ReleaseCounter *counter)
{
    // Qt runs the filter installed last first, and installing a filter again moves it to the
    // front. The counter therefore goes on before the panel's own filters are put back over it: a
    // release they consume stops there and leaves the count at 0.
    widget->installEventFilter(counter);
    for (WidgetEventFilter *filter : panel->findChildren<WidgetEventFilter *>()) {
        // Filters that do not watch this widget are passed over. Installing them as well would
        // give the widget handling it does not have in the panel.
        if (filter->widgets().contains(widget))
            widget->installEventFilter(filter);
    }
}

// Edits layer 0 and returns the parameters by value. The callback is a plain function pointer, so
// a lambda passed here cannot capture anything.
QVEKParams paramsWith(void (*edit)(VEKParams &))
{
    QVEKParams params;
    edit(params.layerParams(0));
    return params;
}
} // namespace

class TestGenericToolWidget : public QObject
{
    Q_OBJECT

  private slots:
    // The icon checks load files from :/Style, so the resources are registered once, before the
    // first test builds a panel.
    void initTestCase() { registerStyleResources(); }
    // Tests here write the expansion and help address settings, so each one starts with its own
    // store. reset() builds the new object before deleting the old one; cleanup() has already
    // emptied the pointer, so two stores never overlap.
    void init() { m_settings.reset(new TemporarySettings); }
    void cleanup() { m_settings.reset(); }

    // The slider starts disabled. Event filters run before QWidget discards mouse input for a
    // disabled widget, which is how a release on it can still switch on the group and the row.
    void releaseOnAnOffRowOfAnOffPanelSwitchesBothOn()
    {
        ToneWidget tone;
        tone.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tone));
        auto *slider = child<SliderWrapper>(&tone, "exposureToneSlider");
        auto *row = child<QCheckBox>(&tone, "exposureCheckBox");
        auto *group = child<QRadioButton>(&tone, "toneRadioButton");
        QVERIFY(!group->isChecked() && !row->isChecked() && !slider->isEnabled());
        ReleaseCounter reached;
        countReleasesPastActivation(&tone, slider, &reached);
        QSignalSpy changed(&tone, &GenericToolWidget::changed);

        releaseOn(slider);
        QVERIFY(group->isChecked());
        QVERIFY(row->isChecked());
        QVERIFY(slider->isEnabled());
        QVERIFY(child<QFrame>(&tone, "groupBox")->isEnabled());
        // The release that activates is used up by the activation, so the slider does not also act
        // on it.
        QCOMPARE(reached.count, 0);
        QCoreApplication::processEvents();
        // Counted after the event loop has run, so a queued signal would be included. Two switches
        // went on and two changes are announced, both with false: neither is a step of a drag
        // still under way.
        QCOMPARE(changed.count(), 2);
        QCOMPARE(changed.at(0).at(0).toBool(), false);
        QCOMPARE(changed.at(1).at(0).toBool(), false);
    }

    void releaseOnAnActiveRowReachesTheControl()
    {
        ToneWidget tone;
        child<QRadioButton>(&tone, "toneRadioButton")->setChecked(true);
        child<QCheckBox>(&tone, "exposureCheckBox")->setChecked(true);
        auto *slider = child<SliderWrapper>(&tone, "exposureToneSlider");
        ReleaseCounter reached;
        countReleasesPastActivation(&tone, slider, &reached);
        // The spy starts after both switches are set, so the signals of the setup are not counted
        // and anything it records comes from the release.
        QSignalSpy changed(&tone, &GenericToolWidget::changed);
        releaseOn(slider);
        QCOMPARE(reached.count, 1);
        QCoreApplication::processEvents();
        QCOMPARE(changed.count(), 0);
    }

    // Here the target is the row's own switch. If the release went on to the box after the
    // activation had checked it, a full click would toggle it a second time and leave it off, so
    // the count must stay 0.
    void releaseOnAnOffRowCheckBoxLeavesItChecked()
    {
        ToneWidget tone;
        auto *row = child<QCheckBox>(&tone, "depthCheckBox");
        ReleaseCounter reached;
        countReleasesPastActivation(&tone, row, &reached);
        releaseOn(row);
        QVERIFY(row->isChecked());
        QVERIFY(child<QRadioButton>(&tone, "toneRadioButton")->isChecked());
        QCOMPARE(reached.count, 0);
    }

    // With activation off the filter neither switches anything nor consumes the release, so the
    // counter behind it sees one event while the group and the row stay off.
    void withoutActivationAReleaseDoesNothing()
    {
        ToneWidget tone;
        tone.setActivationEnabled(false);
        auto *slider = child<SliderWrapper>(&tone, "depthSlider");
        ReleaseCounter reached;
        countReleasesPastActivation(&tone, slider, &reached);
        releaseOn(slider);
        QVERIFY(!child<QRadioButton>(&tone, "toneRadioButton")->isChecked());
        QVERIFY(!child<QCheckBox>(&tone, "depthCheckBox")->isChecked());
        QCOMPARE(reached.count, 1);
    }

    void autoCollapseFollowsTheGroupSwitch()
    {
        // Both Tone panels are built before an arrow is touched. They share one expansion setting,
        // so a panel built after the other was folded could start folded itself.
        ToneWidget off;
        ToneWidget on;
        QuickCorrectWidget quick;
        child<QRadioButton>(&on, "toneRadioButton")->setChecked(true);
        // Folded by hand while its group is on. Turning auto-collapse on must open this panel,
        // just as it must fold the open one whose group is off.
        child<QToolButton>(&on, "showButton")->setChecked(false);
        auto *quickShow = child<QToolButton>(&quick, "showButton");
        QVERIFY(quickShow->isChecked());

        for (GenericToolWidget *panel : std::initializer_list<GenericToolWidget *>{&off, &on, &quick})
            panel->setAutoCollapse(true);
        QVERIFY(!child<QToolButton>(&off, "showButton")->isChecked());
        QVERIFY(child<QToolButton>(&on, "showButton")->isChecked());
        QVERIFY(quickShow->isChecked());
        // isVisibleTo() asks whether the frame would show if its panel did. The panels are never
        // shown here, so isVisible() would be false in both cases.
        QVERIFY(child<QFrame>(&on, "groupBox")->isVisibleTo(&on));
        QVERIFY(!child<QFrame>(&off, "groupBox")->isVisibleTo(&off));

        // Off again: the panels stay as they are.
        off.setAutoCollapse(false);
        child<QRadioButton>(&off, "toneRadioButton")->setChecked(true);
        // The group is now on, which would open the panel if auto-collapse were active. With it
        // off, this call must leave the panel folded.
        off.applyAutoCollapse();
        QVERIFY(!child<QToolButton>(&off, "showButton")->isChecked());
    }

    void accessibleNamesOnShow()
    {
        ToneWidget tone;
        // Set before show(), because the names are filled in on showing and the panel's object
        // name becomes the prefix of its children's names, as in "ToneWidget/exposureSpinBox".
        tone.setObjectName(QStringLiteral("ToneWidget"));
        tone.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tone));
        QCOMPARE(tone.accessibleName(), QStringLiteral("ToneWidget"));
        QCOMPARE(child<SliderWrapper>(&tone, "exposureToneSlider")->accessibleName(),
                 QStringLiteral("ToneWidget/exposureToneSlider"));
        QCOMPARE(child<SpinBoxWrapper>(&tone, "exposureSpinBox")->accessibleName(),
                 QStringLiteral("ToneWidget/exposureSpinBox"));
    }

    void setParamsEmitsNothing()
    {
        ToneWidget tone;
        QuickCorrectWidget quick;
        QSignalSpy toneChanged(&tone, &GenericToolWidget::changed);
        QSignalSpy quickChanged(&quick, &GenericToolWidget::changed);
        // One set of values serves both panels: it turns both groups on and moves fields away from
        // their defaults, so that loading it really changes controls.
        QVEKParams params = paramsWith([](VEKParams &p) {
            p.bGroupTone = true;
            p.bGroupQuickCorrect = true;
            p.exposureOn = true;
            p.strength = 77;
            p.contrastOn = false;
            p.contrast = 0.2f;
            p.lightDiffusionOn = true;
            p.iLightDiffusion = 12;
            p.iBlackEnhance = 3;
            p.iDeltaG = -40;
        });
        tone.setParams(&params);
        quick.setParams(&params);
        QVEKParams other;
        // Loading the defaults afterwards moves the same controls back, so the silence is checked
        // in both directions.
        tone.setParams(&other);
        quick.setParams(&other);
        // A handler queued by either load would run here, and its signal would be counted.
        QCoreApplication::processEvents();
        QCOMPARE(toneChanged.count(), 0);
        QCOMPARE(quickChanged.count(), 0);
    }

    // Null is accepted by loading, filling and analysis alike: the calls return, and the Tone
    // group stays off.
    void nullParamsChangeNothing()
    {
        ToneWidget tone;
        tone.setParams(nullptr);
        tone.fillParams(nullptr);
        tone.updateAnalysis(nullptr, nullptr);
        QuickCorrectWidget quick;
        quick.setParams(nullptr);
        quick.fillParams(nullptr);
        quick.updateAnalysis(nullptr, nullptr);
        QVERIFY(!child<QRadioButton>(&tone, "toneRadioButton")->isChecked());
    }

    void panelsAnswerTheContractByCast()
    {
        ToneWidget tone;
        QuickCorrectWidget quick;
        QObject plain;
        // The cast goes through the meta-object and not through C++ inheritance. A panel that
        // derives from the interface but does not list it in Q_INTERFACES would give null here,
        // and code that finds panels by this cast would pass it by.
        QVERIFY(qobject_cast<VEKParamsFill *>(static_cast<QObject *>(&tone)) == &tone);
        QVERIFY(qobject_cast<VEKParamsFill *>(static_cast<QObject *>(&quick)) == &quick);
        QVERIFY(!qobject_cast<VEKParamsFill *>(&plain));
    }

    void expansionPersists()
    {
        {
            // This panel lives in its own block, so it is destroyed before the next one is built
            // and the state can pass between them through the settings alone.
            ToneWidget tone;
            auto *show = child<QToolButton>(&tone, "showButton");
            QVERIFY(show->isChecked());
            QCOMPARE(show->arrowType(), Qt::DownArrow);
            // The title button folds the panel as the arrow does, and the arrow's checked state
            // and direction must follow.
            QTest::mouseClick(child<QPushButton>(&tone, "pushButton"), Qt::LeftButton);
            QVERIFY(!show->isChecked());
            QCOMPARE(show->arrowType(), Qt::LeftArrow);
        }
        QCOMPARE(QSettings().value(QStringLiteral("ShowToneTool")), QVariant(false));
        ToneWidget again;
        QVERIFY(!child<QToolButton>(&again, "showButton")->isChecked());
        QCOMPARE(child<QToolButton>(&again, "showButton")->arrowType(), Qt::LeftArrow);
        QVERIFY(!child<QFrame>(&again, "groupBox")->isVisibleTo(&again));
        // Folding one panel writes that panel's key only; the key of Quick corrections must not
        // appear beside it.
        QVERIFY(!QSettings().contains(QStringLiteral("ShowQuickCorrectionsTool")));
    }

    void shortcutActionTogglesExpansion()
    {
        ToneWidget tone;
        QAction *action = nullptr;
        for (QAction *candidate : tone.actions()) {
            // The action is found by its key, a plain T without modifiers, since it is reached
            // here through the panel's action list and not by name.
            if (candidate->shortcut() == QKeySequence(Qt::Key_T))
                action = candidate;
        }
        QVERIFY(action);
        // A window shortcut works wherever the focus is inside the window, so the panel itself
        // need not have it.
        QCOMPARE(action->shortcutContext(), Qt::WindowShortcut);
        action->trigger();
        QVERIFY(!child<QToolButton>(&tone, "showButton")->isChecked());
        QCOMPARE(QSettings().value(QStringLiteral("ShowToneTool")), QVariant(false));
    }

    // Without a help site, or with a placeholder one, the "?" shows the panel's
    // page of the guide shipped with the application; no browser is asked for
    // a dead page and no message stands in the way.
    void helpWithoutAnAddressShowsTheGuide_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("none") << QString();
        // The .example domain is reserved and leads to no real site, so this address has to be
        // treated like having none.
        QTest::newRow("placeholder") << QStringLiteral("https://help.korvane.example");
    }

    void helpWithoutAnAddressShowsTheGuide()
    {
        QFETCH(QString, address);
        // For the "none" row the key is left unset, not stored as an empty text.
        if (!address.isEmpty())
            QSettings().setValue(QLatin1String(Environment::kHelpAddressKey), address);
        UrlCatcher catcher;
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "handle");
        QStringList messages;
        // Stands in for running a modal dialog: it answers Ok at once, so the test cannot block,
        // and keeps the text of message boxes for the check below.
        ModalSeam::setRunner([&](QDialog *dialog) {
            if (auto *box = qobject_cast<QMessageBox *>(dialog))
                messages << box->text();
            return int(QMessageBox::Ok);
        });
        ToneWidget tone;
        QTest::mouseClick(child<QPushButton>(&tone, "helpButton"), Qt::LeftButton);
        // Both hooks come off before the first check. A failing QVERIFY returns from the function
        // at once and would leave the runner holding a reference to the local message list after
        // it is gone.
        ModalSeam::setRunner({});
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QVERIFY(catcher.urls.isEmpty());
        QVERIFY(messages.isEmpty());
        HelpWindow *guide = HelpWindow::instance();
        QVERIFY(guide && guide->isVisible());
        QCOMPARE(guide->currentPage(), QStringLiteral("tone.html"));
        QCOMPARE(guide->currentTitle(), QStringLiteral("Tone"));
        // instance() hands out a shared window. Left open, it would already be visible when the
        // next data row checks that the click showed it.
        guide->close();
    }

    void helpOpensThePanelsPageAndFollowsTheSwitch()
    {
        UrlCatcher catcher;
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "handle");
        // Stored before the panels are built. Unlike the .example address, this one counts as a
        // real help site, so the click goes to the https handler and not to the guide.
        QSettings().setValue(QLatin1String(Environment::kHelpAddressKey),
                             QStringLiteral("https://help.lumetta.test"));
        ToneWidget tone;
        QuickCorrectWidget quick;
        QTest::mouseClick(child<QPushButton>(&tone, "helpButton"), Qt::LeftButton);
        QTest::mouseClick(child<QPushButton>(&quick, "helpButton"), Qt::LeftButton);
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QCOMPARE(catcher.urls.size(), 2);
        QCOMPARE(catcher.urls.at(0).path(), QStringLiteral("/assets/redirect/v3-help-tonegroup.html"));
        QCOMPARE(catcher.urls.at(1).path(),
                 QStringLiteral("/assets/redirect/v3-help-quickcorrectiongroup.html"));

        // QIcon has no comparison of its own, so both icons are rendered at 16 pixels and their
        // images compared.
        const auto looksLike = [](QAbstractButton *button, const char *file) {
            return button->icon().pixmap(16).toImage() == QIcon(QLatin1String(file)).pixmap(16).toImage();
        };
        // The list type is spelled out because the two pointers have different types, from which
        // no common base would be deduced.
        for (GenericToolWidget *panel : std::initializer_list<GenericToolWidget *>{&tone, &quick}) {
            auto *help = child<QPushButton>(panel, "helpButton");
            panel->groupButton()->setChecked(true);
            QVERIFY(looksLike(help, ":/Style/Images/question-on.svg"));
            panel->groupButton()->setChecked(false);
            QVERIFY(looksLike(help, ":/Style/Images/question-off.svg"));
        }
    }

    void wheelOverAnUnfocusedSpinBoxChangesNothing()
    {
        ToneWidget tone;
        QVEKParams params = paramsWith([](VEKParams &p) {
            p.bGroupTone = true;
            p.exposureOn = true;
            p.iBlackEnhance = 10;
        });
        tone.setParams(&params);
        tone.show();
        // A widget reports focus only in the active window, so the second half of the test needs
        // the window active first.
        QApplication::setActiveWindow(&tone);
        QVERIFY(QTest::qWaitForWindowActive(&tone));
        auto *spin = child<SpinBoxWrapper>(&tone, "blackPointSpin");
        QVERIFY(spin->isEnabled());
        const auto turn = [spin] {
            const QPointF pos(spin->rect().center());
            // An angle delta of 120 is one notch of an ordinary wheel, which is one step of the
            // spin box: 10 becomes 11 once it has the focus.
            QWheelEvent wheel(pos, QPointF(spin->mapToGlobal(pos.toPoint())), QPoint(), QPoint(0, 120),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(spin, &wheel);
        };
        turn();
        QCOMPARE(spin->value(), 10);
        spin->setFocus();
        // Focus may arrive after some events have run, so this waits for it; turning the wheel too
        // early would repeat the unfocused case.
        QTRY_VERIFY(spin->hasFocus());
        turn();
        QCOMPARE(spin->value(), 11);
    }

    void lutListsName_data()
    {
        QTest::addColumn<int>("groups");
        QTest::addColumn<int>("looksPerGroup");
        QTest::addColumn<bool>("withNone");
        QTest::addColumn<QStringList>("texts");
        // The expected return value: true when at least one look is listed. "None" by itself does
        // not count, so empty groups give false although the box has an entry.
        QTest::addColumn<bool>("listed");
        QTest::newRow("one group of three, with None")
            << 1 << 3 << true << QStringList{"None", "g0 l0", "g0 l1", "g0 l2"} << true;
        QTest::newRow("one group, no None") << 1 << 2 << false << QStringList{"g0 l0", "g0 l1"} << true;
        QTest::newRow("no groups") << 0 << 0 << true << QStringList{"None"} << false;
        QTest::newRow("empty groups") << 2 << 0 << true << QStringList{"None"} << false;
        // Every group's looks stay listed, each under its group's name.
        QTest::newRow("two groups") << 2 << 2 << true << QStringList{"None",    "Group 0", "g0 l0", "g0 l1",
                                                                     "Group 1", "g1 l0",   "g1 l1"}
                                    << true;
    }

    void lutListsName()
    {
        QFETCH(int, groups);
        QFETCH(int, looksPerGroup);
        QFETCH(bool, withNone);
        QFETCH(QStringList, texts);
        QFETCH(bool, listed);
        // These two vectors own the objects; the list handed to the panel holds plain pointers, so
        // the vectors have to live until the box has been read.
        std::vector<std::unique_ptr<FakeLook>> looks;
        std::vector<std::unique_ptr<FakeGroup>> owned;
        QList<FakeGroup *> list;
        for (int g = 0; g < groups; ++g) {
            owned.push_back(std::make_unique<FakeGroup>());
            owned.back()->groupName = QStringLiteral("Group %1").arg(g);
            for (int l = 0; l < looksPerGroup; ++l) {
                // The second text is built from the two indexes, repeated to 32 characters: group
                // 1, look 0 gives "10" sixteen times.
                looks.push_back(
                    std::make_unique<FakeLook>(FakeLook{QStringLiteral("g%1 l%2").arg(g).arg(l),
                                                        QStringLiteral("%1%2").arg(g).arg(l).repeated(16)}));
                owned.back()->groupLooks << looks.back().get();
            }
            list << owned.back().get();
        }
        ToneWidget panel;
        QComboBox combo;
        // An entry from an earlier fill. It is missing from the expected texts, so filling has to
        // clear the box first.
        combo.addItem(QStringLiteral("stale"));
        QCOMPARE(panel.fillLutComboBox(list, &combo, withNone), listed);
        QStringList shown;
        for (int i = 0; i < combo.count(); ++i)
            shown << combo.itemText(i);
        if (groups == 0 && !withNone)
            texts.clear();
        QCOMPARE(shown, texts);
        if (withNone) {
            QCOMPARE(combo.itemData(0).toString(), QStringLiteral("00000000000000000000000000000000"));
            QCOMPARE(combo.itemData(0, Qt::ToolTipRole).toString(), QStringLiteral("None"));
        }
        for (int i = 0; i < combo.count(); ++i) {
            // Group headings sit among the looks as ordinary rows, so they must not be selectable,
            // or a heading could be chosen as a look.
            if (combo.itemText(i).startsWith(QLatin1String("Group")))
                QVERIFY(!(combo.model()->flags(combo.model()->index(i, 0)) & Qt::ItemIsSelectable));
        }
        if (listed) {
            // Row of the first look. With "None" and two groups, row 0 is "None" and row 1 the
            // heading, which gives 2; a single group has no heading, which gives 1; without "None"
            // it is 0.
            const int first = withNone ? (groups > 1 ? 2 : 1) : 0;
            QCOMPARE(combo.itemData(first).toString(), QStringLiteral("00").repeated(16));
            QCOMPARE(combo.itemData(first, Qt::ToolTipRole).toString(), QStringLiteral("g0 l0"));
        }
    }

  private:
    std::unique_ptr<TemporarySettings> m_settings;
};

// Creates the QApplication that widgets need and runs the private slots. The .moc include below is
// required because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestGenericToolWidget)
#include "tst_generictoolwidget.moc"
