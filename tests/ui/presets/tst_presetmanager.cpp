/*
 * Checks the list of preset groups a PresetManager keeps in memory: who owns the groups, which
 * signals report a change and in what order, and how groups and presets are found. Groups enter
 * through setPresetGroups, insertGroup or appendGroup, and from then on the manager forwards the
 * signals of their presets. Groups it drops are deleted, which the tests observe through QPointer.
 * The remaining tests cover lookups by name and parameters, the next free identifier, the default
 * preset and the choice of group names.
 */
#include "model/presets/uilanguage.h"
#include "resources/presetresources.h"
#include "tests/ui/presets/presetfixtures.h"
#include "ui/presets/presetfilecontents.h"
#include "ui/presets/presetmanager.h"

#include <QDir>
#include <QSignalSpy>
#include <QtTest>

class TestPresetManager : public QObject
{
    Q_OBJECT

  private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::English));
        // The test of the built-in files lists ":/presets", so the resources have to be registered
        // before it runs.
        registerPresetResources();
    }
    void forwardsPresetSignalsInOrder();
    void insertAtFrontAnnouncesPosition();
    void removeAnnouncesWhileFindable();
    void removeOfAStrangerDoesNothing();
    void setGroupsKeepsGroupsOfTheNewList();
    void nextUid_data();
    void nextUid();
    void firstPresetLooksAtTheFirstGroupOnly();
    void groupsAreFoundByUserNameNotInterfaceLanguage();
    void findsByParams();
    void aurelleIsTheDefaultOverTheBuiltInFiles();
    void defaultFallsBackToFirst();
    void groupNamesAreUniqueAndFavoritesReserved();
};

void TestPresetManager::forwardsPresetSignalsInOrder()
{
    PresetManager manager;
    PresetGroup *group = namedGroup("G", {"a"});
    // The groups must be handed over before the test connects to the group itself. Slots run in
    // the order they were connected, and the expected list needs the manager's connection to come
    // first.
    manager.setPresetGroups({namedGroup("F"), group});
    QStringList order;
    connect(&manager, &PresetManager::presetAdded,
            [&](QSharedPointer<Preset> p) { order << "added " + p->name(); });
    connect(&manager, &PresetManager::presetAboutToBeRemoved,
            [&](QSharedPointer<Preset> p) { order << "about " + p->name(); });
    connect(&manager, &PresetManager::presetRemoved,
            [&](QSharedPointer<Preset> p) { order << "removed " + p->name(); });
    connect(&manager, &PresetManager::presetChanged,
            [&](QSharedPointer<Preset> p) { order << "changed " + p->name(); });
    // The manager speaks before the group's own emission returns.
    connect(group, &PresetGroup::presetAdded, [&](QSharedPointer<Preset>) { order << "group added"; });

    const QSharedPointer<Preset> b = namedPreset("b");
    group->addPreset(b);
    emit b->changed();
    group->removePreset(b);
    QCOMPARE(order, (QStringList{"added b", "group added", "changed b", "about b", "removed b"}));
}

void TestPresetManager::insertAtFrontAnnouncesPosition()
{
    PresetManager manager;
    manager.setPresetGroups({namedGroup("A"), namedGroup("B")});
    QSignalSpy added(&manager, &PresetManager::presetGroupAdded);
    PresetGroup *c = namedGroup("C");
    manager.insertGroup(c, 0);
    QCOMPARE(manager.presetGroups().first(), c);
    QCOMPARE(added.count(), 1);
    QCOMPARE(added.first().at(1).toInt(), 0);
    manager.appendGroup(namedGroup("D"));
    // The list is C, A, B by now, so the appended group is announced at position 3.
    QCOMPARE(added.last().at(1).toInt(), 3);
}

void TestPresetManager::removeAnnouncesWhileFindable()
{
    PresetManager manager;
    PresetGroup *group = namedGroup("Mine", {"a"});
    manager.setPresetGroups({group});
    bool found = false;
    // The lookup happens inside the slot: while the signal is emitted, the group must still be in
    // the list with its preset.
    connect(&manager, &PresetManager::presetGroupAboutToBeRemoved,
            [&](PresetGroup *g) { found = manager.findGroup("Mine") == g && g->presets().size() == 1; });
    QSignalSpy presetSignals(&manager, &PresetManager::presetRemoved);
    QPointer<PresetGroup> watch(group);
    manager.removeGroup(group);
    QVERIFY(found);
    // The pointer is null as soon as removeGroup returns, so the group is deleted at once and must
    // not be used after this call.
    QVERIFY(watch.isNull());
    // Removing a whole group does not announce its presets one by one. A listener has to take them
    // from the group signal.
    QCOMPARE(presetSignals.count(), 0);
    QVERIFY(manager.presetGroups().isEmpty());
}

void TestPresetManager::removeOfAStrangerDoesNothing()
{
    PresetManager manager;
    manager.setPresetGroups({namedGroup("A")});
    QSignalSpy about(&manager, &PresetManager::presetGroupAboutToBeRemoved);
    // The test keeps ownership. If the manager deleted a group it does not hold, the unique_ptr
    // would delete it a second time.
    std::unique_ptr<PresetGroup> stranger(namedGroup("S"));
    QPointer<PresetGroup> watch(stranger.get());
    manager.removeGroup(stranger.get());
    QCOMPARE(about.count(), 0);
    QVERIFY(!watch.isNull());
    QCOMPARE(manager.presetGroups().size(), 1);
}

void TestPresetManager::setGroupsKeepsGroupsOfTheNewList()
{
    PresetManager manager;
    PresetGroup *kept = namedGroup("Kept", {"a"});
    PresetGroup *dropped = namedGroup("Dropped");
    manager.setPresetGroups({kept, dropped});
    QPointer<PresetGroup> keptWatch(kept), droppedWatch(dropped);
    QSignalSpy changed(&manager, &PresetManager::presetGroupsChanged);
    QSignalSpy added(&manager, &PresetManager::presetAdded);
    // A group in both the old and the new list is kept, and one missing from the new list is
    // deleted.
    manager.setPresetGroups({kept});
    QVERIFY(!keptWatch.isNull());
    QVERIFY(droppedWatch.isNull());
    QCOMPARE(changed.count(), 1);
    kept->addPreset(namedPreset("b"));
    QCOMPARE(added.count(), 1); // forwarded once, not twice
}

void TestPresetManager::nextUid_data()
{
    QTest::addColumn<QList<int>>("uids");
    QTest::addColumn<int>("next");
    QList<int> spread;
    // The next identifier is the highest one plus one, 607. The gap that starts at 108 is not
    // filled.
    for (int uid = 101; uid <= 107; ++uid)
        spread << uid;
    for (int uid = 601; uid <= 606; ++uid)
        spread << uid;
    QTest::newRow("101-107 and 601-606") << spread << 607;
    QTest::newRow("no presets") << QList<int>() << 1;
    // Values of zero and below do not count, so the result is the same as without presets.
    QTest::newRow("zero and negative") << QList<int>{0, -4} << 1;
}

void TestPresetManager::nextUid()
{
    QFETCH(QList<int>, uids);
    QFETCH(int, next);
    PresetManager manager;
    auto *a = new PresetGroup("A");
    auto *b = new PresetGroup("B");
    // Even positions go to the second group, which therefore gets 606, while the first ends at
    // 605. Looking at the first group alone would give 606 instead of 607.
    for (int i = 0; i < uids.size(); ++i)
        (i % 2 ? a : b)->addPreset(namedPreset(QString::number(i), uids.at(i)));
    manager.setPresetGroups({a, b});
    QCOMPARE(manager.nextPresetUid(), next);
}

void TestPresetManager::firstPresetLooksAtTheFirstGroupOnly()
{
    PresetManager manager;
    QVERIFY(!manager.firstPreset());
    manager.setPresetGroups({namedGroup("Empty"), namedGroup("Full", {"x"})});
    // An empty first group gives null; the search does not go on to the next group.
    QVERIFY(!manager.firstPreset());
    manager.insertGroup(namedGroup("Front", {"f"}), 0);
    QCOMPARE(manager.firstPreset()->name(), QString("f"));
}

void TestPresetManager::groupsAreFoundByUserNameNotInterfaceLanguage()
{
    setPresetUiLanguage("de");
    PresetManager manager;
    auto *group = new PresetGroup;
    group->setName("Meine", "de");
    group->setName("Mine", "user");
    manager.setPresetGroups({group});
    QCOMPARE(manager.findGroup("Mine"), group);
    QVERIFY(!manager.findGroup("Meine"));
    // The interface language applies to the whole process, so it is set to English again for the
    // tests that follow.
    setPresetUiLanguage("en");
}

void TestPresetManager::findsByParams()
{
    PresetManager manager;
    PresetGroup *group = namedGroup("G", {"a", "b"});
    manager.setPresetGroups({group});
    const QSharedPointer<Preset> b = group->presets().at(1);
    // Without this change the presets could have equal parameters, and a search for those of b
    // might return a. The next check makes sure they differ.
    b->layerParams(0)->redeye = 0;
    QVERIFY(!(*b->params() == *group->presets().at(0)->params()));
    QCOMPARE(manager.findPresetByParams(b->params()), b);
    QCOMPARE(manager.findPresetByParams(group->presets().at(0)->params()), group->presets().at(0));
    QCOMPARE(manager.findPresetInGroup("G", "b"), b);
    QVERIFY(!manager.findPresetInGroup("H", "b"));
}

void TestPresetManager::aurelleIsTheDefaultOverTheBuiltInFiles()
{
    PresetManager manager;
    QList<PresetGroup *> groups;
    const QStringList files = QDir(":/presets").entryList(QDir::Files);
    QVERIFY(!files.isEmpty());
    for (const QString &file : files)
        groups += readPresetFile(":/presets/" + file, true, true).groups();
    // The start preset is not the first one of the files.
    groups.prepend(namedGroup("Before", {"first"}));
    manager.setPresetGroups(groups);
    const QSharedPointer<Preset> start = manager.defaultPreset();
    QVERIFY(start);
    QCOMPARE(start->names.value("en"), QString("Aurelle"));
    QCOMPARE(start->group->name(QString()), QString("Lumetta Ondrima"));
}

void TestPresetManager::defaultFallsBackToFirst()
{
    PresetManager manager;
    QVERIFY(!manager.defaultPreset());
    // The group with the expected name is there but lacks the preset, so the result is the first
    // preset of the first group.
    manager.setPresetGroups({namedGroup("Other", {"one"}), namedGroup("Lumetta Ondrima", {"Not Aurelle"})});
    QCOMPARE(manager.defaultPreset()->name(), QString("one"));
}

void TestPresetManager::groupNamesAreUniqueAndFavoritesReserved()
{
    PresetManager manager;
    manager.setPresetGroups({namedGroup("Portrait"), namedGroup("Portrait 1")});
    QVERIFY(!manager.isGroupNameFree("Portrait"));
    // The name is taken although no such group is in the list. A name of blanks only is refused
    // too.
    QVERIFY(!manager.isGroupNameFree("Favorites"));
    QVERIFY(!manager.isGroupNameFree("   "));
    QVERIFY(manager.isGroupNameFree("Landscape"));
    // "Portrait 1" is in use, so counting goes on to 2. A name that is already free comes back
    // without a number.
    QCOMPARE(manager.uniqueGroupName("Portrait"), QString("Portrait 2"));
    QCOMPARE(manager.uniqueGroupName("Favorites"), QString("Favorites 1"));
    QCOMPARE(manager.uniqueGroupName("Landscape"), QString("Landscape"));
}

QTEST_MAIN(TestPresetManager)
#include "tst_presetmanager.moc"
