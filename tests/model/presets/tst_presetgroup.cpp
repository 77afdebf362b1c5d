/*
 * Checks preset groups: membership, signals, name lookup and the XML form. A group holds shared
 * presets, sets their back pointer and forwards their changed signal as presetChanged, and the
 * membership tests look at what the insert and removal calls do to these three. The XML tests
 * write a group or start from literal text and read it back through readOne. Helpers build fresh
 * presets and groups, so the tests share no objects.
 */
#include "model/presets/presetgroup.h"

#include <QSignalSpy>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <QtTest>

#include <memory>

namespace
{

QSharedPointer<Preset> named(const QString &name, int uid = 0)
{
    QSharedPointer<Preset> p(new Preset);
    p->names.insert("user", name);
    p->uid = uid;
    return p;
}

std::unique_ptr<PresetGroup> groupOfThree()
{
    auto group = std::make_unique<PresetGroup>("G");
    group->addPreset(named("a", 1));
    group->addPreset(named("b", 2));
    group->addPreset(named("c", 3));
    return group;
}

// Keeps the order of the group, so a comparison with this list checks positions as well as
// members.
QStringList namesIn(const PresetGroup &group)
{
    QStringList names;
    for (const auto &p : group.presets())
        names << p->name();
    return names;
}

// The caller owns the returned group. error is written only after a root element was found, which
// is why the tests start it at true: an early return then shows up as a failure.
std::unique_ptr<PresetGroup> readOne(const QByteArray &xml, bool *error = nullptr)
{
    QXmlStreamReader reader(xml);
    if (!reader.readNextStartElement())
        return nullptr;
    std::unique_ptr<PresetGroup> group(readGroup(reader, true, true));
    if (error)
        *error = reader.hasError();
    return group;
}

} // namespace

class TestPresetGroup : public QObject
{
    Q_OBJECT

  private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English)); }

    void insertClampsIndex_data();
    void insertClampsIndex();
    void insertKeepsAnEarlierGroup();
    void setPresetsClaimsEveryMember();
    void removeAtSignalsAroundTheRemoval();
    void removeAndTakeNeedTheSameObject();
    void takeCutsForwardingRemoveKeepsIt();
    void forwardingEndsWithTheGroup();
    void nameLookup();
    void readOnlyFromAnySpelling_data();
    void readOnlyFromAnySpelling();
    void writtenAndReadBackIsEqual();
    void emptyGroupWritesNamesAndFlagOnly();
    void secondNamesElementReplacesTheFirst();
};

void TestPresetGroup::insertClampsIndex_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("at");
    QTest::newRow("beyond the end") << 99 << 3;
    QTest::newRow("negative") << -5 << 0;
    // -1 is set apart from other negative indexes: -5 is clamped to the front, while -1 goes to
    // the end, here position 3.
    QTest::newRow("minus one appends") << -1 << 3;
    QTest::newRow("middle") << 1 << 1;
}

void TestPresetGroup::insertClampsIndex()
{
    QFETCH(int, index);
    QFETCH(int, at);
    auto group = groupOfThree();
    QSignalSpy added(group.get(), &PresetGroup::presetAdded);
    const QSharedPointer<Preset> p = named("new");
    group->insertPreset(p, index);
    QCOMPARE(group->presets().size(), 4);
    QCOMPARE(group->presets().at(at), p);
    QCOMPARE(added.count(), 1);
    QCOMPARE(added.at(0).at(0).value<QSharedPointer<Preset>>(), p);
    QCOMPARE(p->group.data(), group.get());
    QVERIFY(p->hasGroup());
}

void TestPresetGroup::insertKeepsAnEarlierGroup()
{
    PresetGroup first("first");
    PresetGroup second("second");
    const QSharedPointer<Preset> p = named("shared");
    first.addPreset(p);
    second.addPreset(p);
    // addPreset does not replace a back pointer that is already set, so p still points to first
    // although second lists it too.
    QCOMPARE(p->group.data(), &first);
    QCOMPARE(second.presets().size(), 1);
}

void TestPresetGroup::setPresetsClaimsEveryMember()
{
    PresetGroup first("first");
    PresetGroup second("second");
    const QSharedPointer<Preset> p = named("shared");
    first.addPreset(p);
    QSignalSpy added(&second, &PresetGroup::presetAdded);
    // Unlike addPreset, setPresets takes over the back pointer and emits no presetAdded, but it
    // still sets up the forwarding of changed.
    second.setPresets({p});
    QCOMPARE(p->group.data(), &second);
    QCOMPARE(added.count(), 0);
    QSignalSpy changed(&second, &PresetGroup::presetChanged);
    emit p->changed();
    QCOMPARE(changed.count(), 1);
}

void TestPresetGroup::removeAtSignalsAroundTheRemoval()
{
    auto group = groupOfThree();
    const QSharedPointer<Preset> b = group->presets().at(1);
    bool presentDuringAboutToBeRemoved = false;
    // The lambda runs directly inside removeAt, so it sees the list at the moment of the signal; a
    // signal sent after the removal would leave the flag false.
    connect(group.get(), &PresetGroup::presetAboutToBeRemoved, this,
            [&](QSharedPointer<Preset> p) { presentDuringAboutToBeRemoved = group->presets().contains(p); });
    QSignalSpy about(group.get(), &PresetGroup::presetAboutToBeRemoved);
    QSignalSpy removed(group.get(), &PresetGroup::presetRemoved);
    group->removeAt(1);
    QVERIFY(presentDuringAboutToBeRemoved);
    QCOMPARE(namesIn(*group), (QStringList{"a", "c"}));
    QCOMPARE(about.count(), 1);
    QCOMPARE(removed.count(), 1);
    QCOMPARE(about.at(0).at(0).value<QSharedPointer<Preset>>(), b);
    QCOMPARE(removed.at(0).at(0).value<QSharedPointer<Preset>>(), b);
    QCOMPARE(b->group.data(), group.get()); // left as it was
    group->removeAt(7);                     // outside: nothing
    QCOMPARE(removed.count(), 1);
}

void TestPresetGroup::removeAndTakeNeedTheSameObject()
{
    auto group = groupOfThree();
    QSharedPointer<Preset> copy(new Preset);
    copy->copyFrom(group->presets().at(2));
    QCOMPARE(group->indexOf(copy), 2); // found by content
    QSignalSpy removed(group.get(), &PresetGroup::presetRemoved);
    // Lookup goes by content but removal needs the same object, so an equal copy removes nothing
    // and emits nothing.
    group->removePreset(copy);
    group->takePreset(copy);
    QCOMPARE(group->presets().size(), 3);
    QCOMPARE(removed.count(), 0);
    QCOMPARE(group->indexOf(named("zzz")), -1);
    QCOMPARE(group->findPreset("b"), group->presets().at(1));
    // The search does not trim spaces from the name.
    QVERIFY(group->findPreset(" b").isNull());
}

void TestPresetGroup::takeCutsForwardingRemoveKeepsIt()
{
    auto group = groupOfThree();
    const QSharedPointer<Preset> a = group->presets().at(0);
    const QSharedPointer<Preset> b = group->presets().at(1);
    QSignalSpy changed(group.get(), &PresetGroup::presetChanged);
    QSignalSpy removed(group.get(), &PresetGroup::presetRemoved);

    // takePreset is the silent way out: it clears the back pointer and ends the forwarding without
    // emitting presetRemoved.
    group->takePreset(a);
    QCOMPARE(removed.count(), 0);
    QVERIFY(!a->hasGroup());
    emit a->changed();
    QCOMPARE(changed.count(), 0);

    // removePreset emits presetRemoved but leaves the forwarding in place, so a later change of b
    // still reaches the group that no longer lists it.
    group->removePreset(b);
    QCOMPARE(removed.count(), 1);
    emit b->changed();
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).value<QSharedPointer<Preset>>(), b);
    QCOMPARE(namesIn(*group), QStringList{"c"});
}

void TestPresetGroup::forwardingEndsWithTheGroup()
{
    QWeakPointer<Preset> weak;
    QSharedPointer<Preset> kept = named("kept");
    {
        // The inner block ends the life of the group while weak and kept live on to be checked.
        PresetGroup group("g");
        QSharedPointer<Preset> p = named("gone");
        weak = p;
        group.addPreset(p);
        group.addPreset(kept);
        group.removePreset(p);
        // Drops the test's own last reference. From here the preset lives through the group's
        // forwarding alone and goes when the group is destroyed.
        p.reset();
        QVERIFY(!weak.isNull()); // the forwarding keeps it alive
    }
    QVERIFY(weak.isNull());
    QVERIFY(!kept->hasGroup()); // its group is gone: no dangling pointer
}

void TestPresetGroup::nameLookup()
{
    // With round brackets this would declare a function instead of an object. A null name adds no
    // entry to names.
    PresetGroup empty{QString()};
    QVERIFY(empty.names().isEmpty());
    QCOMPARE(empty.name("en"), QString());
    PresetGroup french{QString()};
    french.setName(" Portraits ", "fr");
    // With neither a German nor a user name, the lookup falls back to the French one, and its
    // spaces are kept.
    QCOMPARE(french.name("de"), QString(" Portraits "));
    QCOMPARE(french.name(QString()), QString(" Portraits "));
    french.setName("Porträts", "de");
    QCOMPARE(french.name("de"), QString("Porträts"));
    PresetGroup user("Mine");
    user.setName("English", "en");
    // With no Spanish name, the user entry wins over the English one.
    QCOMPARE(user.name("es"), QString("Mine"));
}

void TestPresetGroup::readOnlyFromAnySpelling_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<bool>("readOnly");
    // The element name and its value match in any case, but the value has to be the word true: yes
    // counts as false, as does a missing element.
    QTest::newRow("readOnly TRUE") << QByteArray("<group><readOnly>TRUE</readOnly></group>") << true;
    QTest::newRow("readonly true") << QByteArray("<group><readonly>true</readonly></group>") << true;
    QTest::newRow("READONLY yes") << QByteArray("<group><READONLY>yes</READONLY></group>") << false;
    QTest::newRow("absent") << QByteArray("<group><names/></group>") << false;
}

void TestPresetGroup::readOnlyFromAnySpelling()
{
    QFETCH(QByteArray, xml);
    QFETCH(bool, readOnly);
    bool error = true;
    const auto group = readOne(xml, &error);
    QVERIFY(!error);
    QCOMPARE(group->isReadOnly(), readOnly);
    QVERIFY(group->isBuiltIn);
}

void TestPresetGroup::writtenAndReadBackIsEqual()
{
    auto group = groupOfThree();
    group->setName("Gruppe", "de");
    group->setReadOnly(true);
    // A changed parameter and a second language on one preset make the round trip cover more than
    // default values.
    group->presets().at(1)->layerParams(0)->TCC = 120;
    group->presets().at(1)->names.insert("es", "be");
    QByteArray xml;
    QXmlStreamWriter writer(&xml);
    group->write(writer);
    bool error = true;
    const auto back = readOne(xml, &error);
    QVERIFY(!error);
    QVERIFY(presetGroupsEqual(*group, *back));
    // Reading also points the presets back to the new group.
    QCOMPARE(back->presets().at(0)->group.data(), back.get());
    // Shows that the comparison takes the read-only flag into account.
    back->setReadOnly(false);
    QVERIFY(!presetGroupsEqual(*group, *back));
}

void TestPresetGroup::emptyGroupWritesNamesAndFlagOnly()
{
    PresetGroup group("Empty");
    QByteArray xml;
    QXmlStreamWriter writer(&xml);
    group.write(writer);
    // A group without presets writes no element for them, while the flag is written even when it
    // is false.
    QCOMPARE(xml,
             QByteArray(
                 "<group><names><name lang=\"user\">Empty</name></names><readonly>false</readonly></group>"));
}

void TestPresetGroup::secondNamesElementReplacesTheFirst()
{
    // The second element is recognised despite its upper case and discards One and Un; the name
    // without a lang attribute and the unknown child add nothing.
    const auto group = readOne("<group><names><name lang='en'>One</name><name lang='fr'>Un</name></names>"
                               "<NAMES><name lang='de'>Zwei</name><name>none</name><other/></NAMES></group>");
    QCOMPARE(group->names(), (QMap<QString, QString>{{"de", "Zwei"}}));
}

QTEST_MAIN(TestPresetGroup)
#include "tst_presetgroup.moc"
