/*
 * Checks that the LOOK panel and the side panel stay in step through the one looks model they
 * share, and that the panel loads and writes the look settings in layer 0 of the parameters. Most
 * tests build a Rig, act through the boxes, the switches, the slider or the model itself, and then
 * compare the model's current index, the boxes and the block that fillParams writes. The model
 * must receive its groups from the side panel before the LOOK panel is given that model. Stored
 * settings are cleared between tests, because the panel remembers its expansion there.
 */
#include "model/params/lutid.h"
#include "model/params/qvekparams.h"
#include "resources/styleresources.h"
#include "tests/ui/panels/paneltestsupport.h"
#include "tests/ui/presets/lookfixtures.h"
#include "ui/panels/lookswidget.h"
#include "ui/panels/sliderwrapper.h"
#include "ui/panels/spinboxwrapper.h"
#include "ui/presets/look.h"
#include "ui/presets/lookgroup.h"
#include "ui/presets/looksmodel.h"
#include "ui/presets/looksviewwidget.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

namespace
{
// The LOOK panel on the side panel's shared model, as the main window wires
// them: groups "Nature" (Forest, Sea) and "Black-White" (Soft, Forest).
struct Rig {
    // Forest is in both groups, so a name alone does not tell which look is meant; the tests go by
    // row or id, or compare the group too.
    QList<LookGroup *> groups{group("Nature", {"Forest", "Sea"}), group("Black-White", {"Soft", "Forest"})};
    std::unique_ptr<LooksViewWidget> side{new LooksViewWidget};
    std::unique_ptr<LooksWidget> panel{new LooksWidget};

    explicit Rig(bool starFirstLook = false)
    {
        side->setLookGroups(groups);
        if (starFirstLook)
            side->addLookToFavorites(look(0, 0), true);
        panel->setLooksModel(side->looksModel());
    }
    // The panel works on the model that side hands out, and both deal with the looks, so the order
    // is panel, side, looks.
    ~Rig()
    {
        panel.reset();
        side.reset();
        qDeleteAll(groups);
    }
    LooksModel *model() const { return side->looksModel(); }
    // Counts in the Rig's own list, not in model rows: look(0, 0) is still Nature's Forest after
    // starring has put Favorites in row 0.
    Look *look(int g, int r) const { return groups[g]->looks().at(r); }
    QModelIndex row(const Look *l) const { return model()->indexOf(l); }
    template <class T> T *child(const char *name) const { return panel->findChild<T *>(name); }
    QComboBox *groupCombo() const { return child<QComboBox>("groupLookComboBox"); }
    QComboBox *lookCombo() const { return child<QComboBox>("lookComboBox"); }
    QRadioButton *groupSwitch() const { return child<QRadioButton>("looksRadioButton"); }
    QCheckBox *lookSwitch() const { return child<QCheckBox>("lookCheckBox"); }
    SliderWrapper *slider() const { return child<SliderWrapper>("lookStrengthSliderOut"); }
    VEKParams filled() const
    {
        QVEKParams params;
        panel->fillParams(&params);
        return params.layerParams(0);
    }
};

LutId idOf(const Look *look)
{
    return guidFromHex(look->id());
}

QVEKParams paramsWithLook(bool group, bool lookOn, const LutId &id, int strength = 100)
{
    QVEKParams params;
    VEKParams &block = params.layerParams(0);
    block.bGroupLooks = group;
    block.boutLUT = lookOn;
    block.outLUT = id;
    block.iOutLUTstrength = strength;
    return params;
}
} // namespace

class TestLooksWidget : public QObject
{
    Q_OBJECT

    std::unique_ptr<TemporarySettings> m_settings;

  private slots:
    void initTestCase()
    {
        registerStyleResources();
        qRegisterMetaType<Look *>();
        m_settings.reset(new TemporarySettings);
    }
    // Runs before each test function and each data row, so a setting remembered in one cannot
    // change the next.
    void init() { QSettings().clear(); }

    void comboChoiceMakesTheLookCurrentAndIsWritten()
    {
        Rig rig;
        QVERIFY(!rig.model()->currentIndex().isValid());
        QVERIFY(!rig.groupSwitch()->isChecked());
        QSignalSpy changed(rig.panel.get(), &LooksWidget::changed);
        rig.lookCombo()->setCurrentIndex(1); // Nature / Sea
        QCOMPARE(rig.model()->currentIndex(), rig.row(rig.look(0, 1)));
        QVERIFY(rig.groupSwitch()->isChecked());
        QVERIFY(rig.lookSwitch()->isChecked());
        QVERIFY(rig.lookCombo()->isEnabled());
        QVERIFY(!changed.isEmpty());
        // The flag is false for a choice of look and true for a strength change, as
        // strengthReportsAndRestores expects.
        QCOMPARE(changed.last().at(0).toBool(), false);
        const VEKParams block = rig.filled();
        QVERIFY(block.bGroupLooks);
        QVERIFY(block.boutLUT);
        QVERIFY(guidEqual(block.outLUT, idOf(rig.look(0, 1))));
        QCOMPARE(block.iOutLUTstrength, 100);

        // Another group: its looks fill the look box and the first is current.
        rig.groupCombo()->setCurrentIndex(1);
        QCOMPARE(rig.model()->currentIndex(), rig.row(rig.look(1, 0)));
        QCOMPARE(rig.lookCombo()->count(), 2);
        QCOMPARE(rig.lookCombo()->currentText(), QStringLiteral("Soft"));
        QVERIFY(guidEqual(rig.filled().outLUT, idOf(rig.look(1, 0))));
    }

    // The boxes remember the choice while the model has no current look, which is how turning a
    // switch back on can restore it. The written boutLUT needs both switches: with the group off
    // it is false even though the look switch is still checked.
    void switchesClearAndRestoreTheLook()
    {
        Rig rig;
        rig.lookCombo()->setCurrentIndex(1);
        // Look switch off: no look anywhere, the box's look is still written.
        rig.lookSwitch()->setChecked(false);
        QVERIFY(!rig.model()->currentIndex().isValid());
        VEKParams block = rig.filled();
        QVERIFY(!block.boutLUT);
        QVERIFY(guidEqual(block.outLUT, idOf(rig.look(0, 1))));
        QVERIFY(!rig.lookCombo()->isEnabled());

        // Back on: the boxes' look again.
        rig.lookSwitch()->setChecked(true);
        QCOMPARE(rig.model()->currentIndex(), rig.row(rig.look(0, 1)));

        // Group off: no look, but the look switch keeps its state.
        rig.groupSwitch()->setChecked(false);
        QVERIFY(!rig.model()->currentIndex().isValid());
        QVERIFY(rig.lookSwitch()->isChecked());
        block = rig.filled();
        QVERIFY(!block.bGroupLooks);
        QVERIFY(!block.boutLUT);
        rig.groupSwitch()->setChecked(true);
        QCOMPARE(rig.model()->currentIndex(), rig.row(rig.look(0, 1)));
    }

    void sidePanelChoiceShowsInTheBoxes()
    {
        Rig rig;
        QSignalSpy changed(rig.panel.get(), &LooksWidget::changed);
        // Choosing a group in the box selects its first look. If the panel's own box update fed
        // back into the model that way, Soft at row 0 would become current instead of Forest at
        // row 1.
        rig.model()->setCurrentIndex(rig.row(rig.look(1, 1)));
        QCOMPARE(rig.groupCombo()->currentIndex(), 1);
        QCOMPARE(rig.lookCombo()->currentIndex(), 1);
        QVERIFY(rig.groupSwitch()->isChecked() && rig.lookSwitch()->isChecked());
        // Following the side panel moved no other look in.
        QCOMPARE(rig.model()->currentIndex(), rig.row(rig.look(1, 1)));
        QCOMPARE(changed.count(), 1);
        rig.model()->setCurrentIndex(QModelIndex());
        QVERIFY(!rig.lookSwitch()->isChecked());
        QVERIFY(!rig.filled().boutLUT);
    }

    // Which look setParams makes current when the Forest of "Nature" is also
    // a favourite (its copy in "Favorites", the first group).
    void setParamsPicksTheLook_data()
    {
        QTest::addColumn<int>("before"); // -1 none, else a row code g*10+r of the groups' looks
        QTest::addColumn<int>("stored"); // the same code for the stored id, -1 an id no look has
        QTest::addColumn<QString>("expectGroup");
        QTest::addColumn<QString>("expectLook");

        // Nature's Forest, code 0, has two matches in model order: the copy in Favorites, then the
        // original in Nature. With nothing current the first match is expected.
        QTest::newRow("no current: the favourite copy") << -1 << 0 << "Favorites"
                                                        << "Forest";
        QTest::newRow("current among the matches stays") << 0 << 0 << "Nature"
                                                         << "Forest";
        // Code 10 is Soft, which does not match the stored id; here the last match, the original
        // in Nature, is expected rather than the copy.
        QTest::newRow("current not among: the last match") << 10 << 0 << "Nature"
                                                           << "Forest";
        QTest::newRow("no match keeps the current") << 11 << -1 << "Black-White"
                                                    << "Forest";
        QTest::newRow("no match, no current: nothing") << -1 << -1 << ""
                                                       << "";
        QTest::newRow("other group's look") << 0 << 10 << "Black-White"
                                            << "Soft";
    }
    void setParamsPicksTheLook()
    {
        QFETCH(int, before);
        QFETCH(int, stored);
        QFETCH(QString, expectGroup);
        QFETCH(QString, expectLook);
        Rig rig(true);
        if (before >= 0)
            rig.model()->setCurrentIndex(rig.row(rig.look(before / 10, before % 10)));
        const LutId id = stored >= 0 ? idOf(rig.look(stored / 10, stored % 10))
                                     : guidFromHex(QByteArray("0123456789abcdef0123456789abcdef"));
        QSignalSpy changed(rig.panel.get(), &LooksWidget::changed);
        QSignalSpy current(rig.model(), &LooksModel::currentLookChanged);
        QVEKParams params = paramsWithLook(true, true, id, 140);
        rig.panel->setParams(&params);
        QCoreApplication::processEvents();
        // Loading parameters is not an edit by the user, so it must not be reported as one.
        QCOMPARE(changed.count(), 0);
        QCOMPARE(rig.panel->strength(), 140);
        const QModelIndex now = rig.model()->currentIndex();
        if (expectGroup.isEmpty()) {
            QVERIFY(!now.isValid());
            QCOMPARE(rig.groupCombo()->currentIndex(), -1);
            QCOMPARE(rig.lookCombo()->currentIndex(), -1);
            return;
        }
        QVERIFY(now.isValid());
        QCOMPARE(LooksModel::groupAt(now.parent())->name(QString()), expectGroup);
        QCOMPARE(LooksModel::lookAt(now)->name(), expectLook);
        QCOMPARE(rig.groupCombo()->currentText(), expectGroup);
        QCOMPARE(rig.lookCombo()->currentText(), expectLook);
        QCOMPARE(rig.lookCombo()->currentIndex(), now.row());
        // Zero when the current look stays, one when it moves; two would mean the panel passed
        // through another look on the way, such as the first of a newly chosen group.
        QVERIFY(current.count() <= 1);
        // Written back unchanged.
        const VEKParams block = rig.filled();
        QVERIFY(block.bGroupLooks && block.boutLUT);
        QCOMPARE(block.iOutLUTstrength, 140);
        // Compares with the current look, not with the stored id: in the row where nothing
        // matches, the kept Forest of Black-White is what gets written.
        QVERIFY(guidEqual(block.outLUT, idOf(LooksModel::lookAt(now))));
    }

    void setParamsWithoutALookLeavesTheSelection_data()
    {
        QTest::addColumn<bool>("group");
        QTest::addColumn<bool>("lookOn");
        QTest::addColumn<bool>("zeroId");
        QTest::addColumn<bool>("stays");
        // Soft is current before each row. Of the three cases only the switched-off group removes
        // the current look; a switched-off look or a zero id leaves it in place, and the look box
        // goes on showing Soft in each of them.
        QTest::newRow("group off clears") << false << true << false << false;
        QTest::newRow("look off keeps") << true << false << false << true;
        QTest::newRow("zero id keeps") << true << true << true << true;
    }
    void setParamsWithoutALookLeavesTheSelection()
    {
        QFETCH(bool, group);
        QFETCH(bool, lookOn);
        QFETCH(bool, zeroId);
        QFETCH(bool, stays);
        Rig rig;
        rig.model()->setCurrentIndex(rig.row(rig.look(1, 0)));
        QSignalSpy changed(rig.panel.get(), &LooksWidget::changed);
        // Unless the id is zero, the parameters name Sea while Soft is current, so a panel that
        // followed the id anyway would show up in the box text checked below.
        QVEKParams params = paramsWithLook(group, lookOn, zeroId ? zeroGuid() : idOf(rig.look(0, 1)));
        rig.panel->setParams(&params);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(rig.model()->currentIndex().isValid(), stays);
        QCOMPARE(rig.lookCombo()->currentText(), QStringLiteral("Soft"));
        QCOMPARE(rig.groupSwitch()->isChecked(), group);
    }

    void strengthReportsAndRestores()
    {
        Rig rig;
        rig.panel->show();
        rig.lookCombo()->setCurrentIndex(1);
        QSignalSpy changed(rig.panel.get(), &LooksWidget::changed);
        rig.panel->setStrength(150, true);
        QCOMPARE(rig.panel->strength(), 150);
        QCOMPARE(rig.child<SpinBoxWrapper>("strengthSpinBoxOut")->value(), 150);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.last().at(0).toBool(), true);
        QCOMPARE(rig.filled().iOutLUTstrength, 150);

        // The slider is dragged: both controls agree when changed arrives.
        changed.clear();
        int spinAtChange = -1;
        // Reads the spin box at the moment the signal arrives; checking after the drag would not
        // notice a box that was updated too late.
        connect(rig.panel.get(), &LooksWidget::changed, this,
                [&] { spinAtChange = rig.child<SpinBoxWrapper>("strengthSpinBoxOut")->value(); });
        dragHandle(rig.slider(), 6);
        QVERIFY(!changed.isEmpty());
        QCOMPARE(changed.first().at(0).toBool(), true);
        QCOMPARE(spinAtChange, rig.slider()->value());
        QVERIFY(rig.slider()->value() > 150);

        // Brings the strength back to 100; the upper limit of 200 gave the drag above room to go
        // beyond 150.
        doubleClickHandle(rig.slider());
        QCoreApplication::processEvents();
        QCOMPARE(rig.panel->strength(), 100);
        QCOMPARE(rig.child<SpinBoxWrapper>("strengthSpinBoxOut")->value(), 100);
        QCOMPARE(rig.slider()->maximum(), 200);
    }

    void expansionIsTheLKeysAndRemembered()
    {
        // Has to be stored before the Rig is built, since the new panel takes its expanded state
        // from it.
        QSettings().setValue(QStringLiteral("ShowLooksTool"), false);
        Rig rig;
        auto *showButton = rig.child<QToolButton>("showButton");
        QVERIFY(!showButton->isChecked());
        QCOMPARE(showButton->arrowType(), Qt::LeftArrow);
        QAction *action = nullptr;
        for (QAction *candidate : rig.panel->actions())
            if (candidate->shortcut() == QKeySequence(Qt::Key_L))
                action = candidate;
        QVERIFY(action);
        // With a window shortcut, L works wherever the focus is in the panel's window, not just
        // inside the panel.
        QCOMPARE(action->shortcutContext(), Qt::WindowShortcut);
        action->trigger();
        QVERIFY(showButton->isChecked());
        QCOMPARE(showButton->arrowType(), Qt::DownArrow);
        QCOMPARE(QSettings().value(QStringLiteral("ShowLooksTool")).toBool(), true);
        // The action opened the panel, so this click closes it; both ways write the setting.
        showButton->click();
        QCOMPARE(QSettings().value(QStringLiteral("ShowLooksTool")).toBool(), false);
    }

    void favouritesAddedAndRemovedFollowInTheBoxes()
    {
        Rig rig;
        QCOMPARE(rig.groupCombo()->count(), 2);
        // Starring makes the "Favorites" group the first row; the box follows.
        rig.side->addLookToFavorites(rig.look(0, 1), true);
        QCOMPARE(rig.groupCombo()->count(), 3);
        QCOMPARE(rig.groupCombo()->itemText(0), QStringLiteral("Favorites"));
        // The inner index is the first group, now Favorites, and the outer one its first look, the
        // copy of Sea.
        rig.model()->setCurrentIndex(rig.model()->index(0, 0, rig.model()->index(0, 0)));
        QCOMPARE(rig.groupCombo()->currentIndex(), 0);
        QCOMPARE(rig.lookCombo()->currentText(), QStringLiteral("Sea"));
        // Unstarring removes the copy and the group; no other look is chosen
        // for the user, and the look box holds no deleted look.
        rig.model()->setCurrentIndex(rig.row(rig.look(1, 1)));
        // Removing Favorites moves Black-White from group row 2 to row 1. The selected look must
        // survive that shift, and the box has to follow to the new row without choosing a
        // neighbour.
        rig.side->addLookToFavorites(rig.look(0, 1), false);
        QCOMPARE(rig.groupCombo()->count(), 2);
        QCOMPARE(rig.model()->currentIndex(), rig.row(rig.look(1, 1)));
        QCOMPARE(rig.groupCombo()->currentText(), QStringLiteral("Black-White"));
        QVERIFY(guidEqual(rig.filled().outLUT, idOf(rig.look(1, 1))));
    }

    void noGroupsMeansNoLook()
    {
        LooksViewWidget side;
        side.setLookGroups({});
        LooksWidget panel;
        panel.setLooksModel(side.looksModel());
        auto *lookSwitch = panel.findChild<QCheckBox *>("lookCheckBox");
        QVERIFY(!lookSwitch->isCheckable());
        panel.findChild<QRadioButton *>("looksRadioButton")->setChecked(true);
        // The group is on by now, but a box that is not checkable does not become checked by a
        // click, so the written look stays off with a zero id.
        lookSwitch->click();
        QVEKParams params;
        panel.fillParams(&params);
        QVERIFY(!params.layerParams(0).boutLUT);
        QVERIFY(guidEqual(params.layerParams(0).outLUT, zeroGuid()));
    }
};

QTEST_MAIN(TestLooksWidget)
#include "tst_lookswidget.moc"
