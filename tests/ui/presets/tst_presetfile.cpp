/*
 * Checks how preset files are read and written and how the record of their contents is searched
 * and edited. A record holds groups and loose, ungrouped presets, and a name is looked up among
 * the loose ones first. File tests work in a temporary folder that goes away with its
 * QTemporaryDir object. Groups held by a record are freed by an explicit deleteGroups(), so
 * pointers to them must not be used after that call.
 */
#include "tests/ui/presets/presetfixtures.h"
#include "ui/presets/presetfilecontents.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

class TestPresetFile : public QObject
{
    Q_OBJECT

  private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English)); }
    void readsWhatTheFileHolds_data();
    void readsWhatTheFileHolds();
    void missingFileIsEmptyAndSaysSo();
    void writesOneLineAndReadsBackEqual();
    void emptyRecordWritesAnEmptyRoot();
    void failedWriteLeavesTheOldFile();
    void findPrefersUngrouped();
    void removeFromEveryGroupWhenNotUngrouped();
    void userGroupTakesTheLoosePresets();
};

// Each group is written as its name, a colon and its preset names, so "G:a,b" is group G with a
// and b. The damaged column says whether reading must report an error text.
void TestPresetFile::readsWhatTheFileHolds_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QStringList>("groups");
    QTest::addColumn<QStringList>("presets");
    QTest::addColumn<bool>("damaged");

    const QByteArray decl = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    QTest::newRow("empty file") << QByteArray() << QStringList() << QStringList() << true;
    QTest::newRow("declaration only") << decl << QStringList() << QStringList() << true;
    QTest::newRow("root group") << decl + groupXml("G", {"a", "b"}) << QStringList{"G:a,b"} << QStringList()
                                << false;
    QTest::newRow("root profile") << decl + profileXml("Lone") << QStringList() << QStringList{"Lone"}
                                  << false;
    // An unknown root is not damage: nothing inside it is read, not even a well-formed group, and
    // no error is reported.
    QTest::newRow("other root") << decl + "<presets>" + groupXml("G", {"a"}) + "</presets>" << QStringList()
                                << QStringList() << false;
    QTest::newRow("selectedprofile read like without")
        << decl + "<profiles selectedprofile=\"a\">" + groupXml("G", {"a"}) + profileXml("p") + "</profiles>"
        << QStringList{"G:a"} << QStringList{"p"} << false;
    // The unknown element is skipped with its children, and reading goes on with group B.
    QTest::newRow("element between groups")
        << decl + "<profiles>" + groupXml("A", {"a"}) + "<note><x>1</x></note>" + groupXml("B", {"b"}) +
               "</profiles>"
        << QStringList{"A:a", "B:b"} << QStringList() << false;
    QByteArray cut = decl + "<profiles>" + groupXml("A", {"a"}) + groupXml("B", {"b", "c"});
    // The text ends just before the name of c, when b in the same group is already complete. The
    // unfinished group is dropped as a whole, b included, while the finished group A is kept and
    // the error is set.
    cut.truncate(cut.indexOf("<name lang=\"user\">c"));
    QTest::newRow("cut in the second group") << cut << QStringList{"A:a"} << QStringList() << true;
    QTest::newRow("loose preset before a group")
        << decl + "<profiles>" + profileXml("p") + groupXml("G", {}) + "</profiles>" << QStringList{"G:"}
        << QStringList{"p"} << false;
}

void TestPresetFile::readsWhatTheFileHolds()
{
    QFETCH(QByteArray, xml);
    QFETCH(QStringList, groups);
    QFETCH(QStringList, presets);
    QFETCH(bool, damaged);
    QTemporaryDir dir;
    const QString path = dir.filePath("in.preset");
    QVERIFY(writeText(path, xml));

    QString error;
    PresetFileContents contents = readPresetFile(path, false, true, &error);
    QStringList gotGroups;
    // The names are copied out as text because the group pointers are no longer valid after
    // deleteGroups() below.
    for (const PresetGroup *group : contents.groups())
        gotGroups << group->name(QString()) + ":" + presetNames(group).join(",");
    QStringList gotPresets;
    for (const auto &preset : contents.presets())
        gotPresets << preset->name();
    // Freed before the comparisons, since a failing QCOMPARE returns from the function at once and
    // would skip the cleanup.
    contents.deleteGroups();
    QCOMPARE(gotGroups, groups);
    QCOMPARE(gotPresets, presets);
    QVERIFY2(!error.isEmpty() == damaged, qPrintable(error));
}

void TestPresetFile::missingFileIsEmptyAndSaysSo()
{
    // A file that cannot be opened gives an empty record rather than a special value, so the error
    // text is what tells it from a file with no presets.
    QString error;
    const PresetFileContents contents = readPresetFile("/nonexistent/x.preset", false, true, &error);
    QVERIFY(contents.isEmpty());
    QVERIFY(!error.isEmpty());
}

void TestPresetFile::writesOneLineAndReadsBackEqual()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("out.preset");
    PresetFileContents contents;
    PresetGroup *writable = namedGroup("Mine", {"a", "b"});
    PresetGroup *locked = namedGroup("Theirs", {"c"}, true);
    // The record keeps these same pointers, so writable and locked stay usable for the comparisons
    // until contents.deleteGroups().
    contents.setGroups({writable, locked});
    contents.appendPreset(namedPreset("loose", 9));
    QVERIFY(writePresetFile(contents, path));

    const QByteArray text = readText(path);
    QVERIFY(text.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    // The one line break allowed is at the very end of the file; with or without it, everything
    // else is on a single line.
    QCOMPARE(text.count('\n'), text.endsWith('\n') ? 1 : 0);
    QVERIFY(!text.contains("selectedprofile"));

    PresetFileContents back = readPresetFile(path, false, true);
    QCOMPARE(back.groups().size(), 2);
    QVERIFY(presetGroupsEqual(*back.groups().at(0), *writable));
    QVERIFY(presetGroupsEqual(*back.groups().at(1), *locked));
    QVERIFY(back.groups().at(1)->isReadOnly());
    QCOMPARE(back.presets().size(), 1);
    QVERIFY(presetsEqual(*back.presets().first(), *contents.presets().first()));
    // The groups read back are separate objects from those written, so both records have to free
    // their own.
    back.deleteGroups();
    contents.deleteGroups();
}

void TestPresetFile::emptyRecordWritesAnEmptyRoot()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("empty.preset");
    QVERIFY(writePresetFile(PresetFileContents(), path));
    // No line break after the declaration, and a root without content is written as a single
    // closed tag. Trimming allows for a final line break.
    QCOMPARE(readText(path).trimmed(), QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><profiles/>"));
}

void TestPresetFile::failedWriteLeavesTheOldFile()
{
    QTemporaryDir dir;
    // The folder of the target is a regular file, which even root cannot write into.
    const QString notAFolder = dir.filePath("plain");
    QVERIFY(writeText(notAFolder, "keep me"));
    PresetFileContents contents;
    contents.appendPreset(namedPreset("p"));
    QString error;
    QVERIFY(!writePresetFile(contents, notAFolder + "/x.preset", &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(readText(notAFolder), QByteArray("keep me"));

    // A target that exists keeps its content until the new one is whole.
    const QString target = dir.filePath("kept.preset");
    QVERIFY(writeText(target, "old"));
    // Without write permission on the folder no new file can be created beside the target, though
    // the target itself could still be written to.
    QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner));
    const bool wrote = writePresetFile(contents, target);
    // Permissions come back before any check can return early; otherwise the temporary folder
    // could not be emptied and removed. That is why the result is kept in a variable first.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (!wrote)
        QCOMPARE(readText(target), QByteArray("old"));
    else
        QVERIFY(readText(target).contains("<profiles>")); // root ignores permissions: whole or nothing
}

void TestPresetFile::findPrefersUngrouped()
{
    PresetFileContents contents;
    contents.setGroups({namedGroup("G", {"Warm"})});
    contents.appendPreset(namedPreset("Warm", 5));
    // The uid tells the two presets named "Warm" apart: 5 belongs to the loose one.
    QCOMPARE(contents.findPreset("Warm")->uid, 5);
    // Removal follows the same order as the search: the loose preset goes and the one in the group
    // stays, so the next search finds that one.
    contents.removePreset("Warm");
    QVERIFY(contents.presets().isEmpty());
    QCOMPARE(presetNames(contents.groups().first()), QStringList{"Warm"});
    QVERIFY(contents.findPreset("Warm")->group == contents.groups().first());
    QVERIFY(!contents.findPreset("Cold"));
    contents.deleteGroups();
}

void TestPresetFile::removeFromEveryGroupWhenNotUngrouped()
{
    PresetFileContents contents;
    contents.setGroups({namedGroup("A", {"Warm", "x"}), namedGroup("B", {"Warm"})});
    // Not named "Warm", so the removal has no loose match and turns to the groups, where it takes
    // the name out of each one. This preset must survive it.
    contents.appendPreset(namedPreset("other"));
    // Shows that the removal goes through the group, which tells its listeners once, and not
    // around it.
    QSignalSpy removed(contents.groups().at(1), &PresetGroup::presetRemoved);
    contents.removePreset("Warm");
    QCOMPARE(presetNames(contents.groups().at(0)), QStringList{"x"});
    QCOMPARE(presetNames(contents.groups().at(1)), QStringList());
    QCOMPARE(removed.count(), 1);
    QCOMPARE(contents.presets().size(), 1);
    contents.removeUngroupedPreset("x"); // groups are not looked at
    QCOMPARE(presetNames(contents.groups().at(0)), QStringList{"x"});
    contents.deleteGroups();
}

void TestPresetFile::userGroupTakesTheLoosePresets()
{
    PresetFileContents contents;
    contents.appendPreset(namedPreset("a"));
    contents.appendPreset(namedPreset("b"));
    // The caller owns the new group, hence the unique_ptr.
    std::unique_ptr<PresetGroup> group(makeUserPresetGroup(contents, "Imported"));
    QCOMPARE(group->name(QString()), QString("Imported"));
    // The name is stored under the single language key "user", and looking it up with an empty
    // language finds it.
    QCOMPARE(group->names().keys(), QStringList{"user"});
    QVERIFY(!group->isReadOnly());
    QVERIFY(!group->isBuiltIn);
    QCOMPARE(presetNames(group.get()), (QStringList{"a", "b"}));
    // Making the group changes the presets in the record: they now point to their new group. The
    // record still lists both of them.
    QVERIFY(contents.presets().first()->group == group.get());
    QCOMPARE(contents.presets().size(), 2);
}

// No widgets are used, so a QCoreApplication is enough and the tests run without a display.
QTEST_GUILESS_MAIN(TestPresetFile)
#include "tst_presetfile.moc"
