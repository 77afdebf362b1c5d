/*
 * Checks how preset groups are stored in a folder, one file for each writable group, and how they
 * are read back. Tests build groups in memory, write them with savePresetGroups, savePresetGroup
 * or a PresetGroupSaver that follows a PresetManager, and then compare file names, raw bytes or
 * what a fresh load returns. A group's fileName ties it to its file between saves. Tests with two
 * writers load the same folder twice before either side saves, because only that order makes a
 * save meet a file that changed since it was read.
 */
#include "tests/ui/presets/presetfixtures.h"
#include "ui/presets/presetfolder.h"
#include "ui/presets/presetgroupsaver.h"
#include "ui/presets/presetmanager.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace
{

// Hidden files are listed too, so a file whose name begins with a dot would show up in a
// comparison. Subfolders are left out.
QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// The groups a new start reads from the folder, by name, with their presets.
QStringList restart(const QString &folder, QList<PresetGroup *> *keep = nullptr)
{
    // The groups outlive this local PresetFolder, which does not delete them. They go to the
    // caller through keep, who then owns them, or are deleted below.
    PresetFolder presetFolder(folder);
    presetFolder.load();
    QStringList names;
    // An entry reads name, colon, presets, so a group Mine with presets b and c gives "Mine:b,c".
    // A read-only group gets a "!" at the end.
    for (PresetGroup *group : presetFolder.groups())
        names << group->name(QString()) + ":" + presetNames(group).join(",") +
                     (group->isReadOnly() ? "!" : "");
    if (keep)
        *keep = presetFolder.groups();
    else
        qDeleteAll(presetFolder.groups());
    // Sorting makes the result independent of the order in which the files were read.
    names.sort();
    return names;
}

} // namespace

// Qt Test runs initTestCase first and feeds each _data slot to the test of the same name. Tests
// that touch the disk make a temporary folder of their own, so none relies on files another one
// left.
class TestPresetFolder : public QObject
{
    Q_OBJECT

  private slots:
    // The default locale holds for the whole process, so it is fixed before the first test instead
    // of being left to the machine.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English)); }
    void sanitizes_data();
    void sanitizes();
    void fileNames_data();
    void fileNames();
    void writesWritableGroupsOnly();
    void unwritableFolderLosesNothing();
    void alikeHiddenAndEmptyNamesSurviveARestart();
    void readsGroupsOfWholeFilesOnly();
    void damagedFileIsReportedAndLeftAlone();
    void renameLeavesOneFile();
    void saverWritesAChangeBeforeAKill();
    void saverWritesWhatIsPendingAtTheEnd();
    void saverReportsAFailedWriteAndKeepsIt();
    void deletingAGroupDeletesItsFileAtOnce();
    void favouritesRemovalKeepsAUserFile();
    void twoWindowsSavingOneGroupKeepEachOthersPresets();
    void presetsWithoutIdentifiersMergeByContent();
    void otherWritersFileThatDoesNotMergeIsLeftAlone();
    void oversizedFileIsRefusedAndNeverWritten_data();
    void oversizedFileIsRefusedAndNeverWritten();
};

void TestPresetFolder::sanitizes_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("sanitized");
    QTest::newRow("blanks collapsed") << "  My   Group  "
                                      << "My Group";
    QTest::newRow("colon, slash, question") << "Travel: Rome/Paris?"
                                            << "Travel RomeParis";
    // The blank before the removed mark stays, so a sanitized name can end in a blank: trimming is
    // not repeated after the removal.
    QTest::newRow("blank before a removed end") << "Wow !"
                                                << "Wow ";
    // The doubled backslash is one character in the string, which makes fifteen removed characters
    // between a and b.
    QTest::newRow("all fifteen") << "a'!*,?|¡¿<>\\/:;^b"
                                 << "ab";
    QTest::newRow("quote and full stop stay") << "\"A.B\""
                                              << "\"A.B\"";
    // An empty result is allowed here. Finding a usable name for that case is left to
    // presetFileBaseName, whose rows below cover it.
    QTest::newRow("only removed") << "?!:"
                                  << "";
    QTest::newRow("tab and newline") << "a\t\nb"
                                     << "a b";
}

void TestPresetFolder::sanitizes()
{
    QFETCH(QString, name);
    QFETCH(QString, sanitized);
    QCOMPARE(sanitizePresetName(name), sanitized);
}

void TestPresetFolder::fileNames_data()
{
    QTest::addColumn<QString>("name");
    // The expected value includes the .preset ending.
    QTest::addColumn<QString>("fileName");
    QTest::newRow("plain") << "Portraits"
                           << "Portraits.preset";
    QTest::newRow("nothing left") << "?!"
                                  << "Presets.preset";
    QTest::newRow("leading dot would hide it") << ".hidden"
                                               << "hidden.preset";
    // Without its slashes the name is "....etcpasswd", and the leading dots go as well. The result
    // is a single path component that stays inside the folder.
    QTest::newRow("climbing out") << "../../etc/passwd"
                                  << "etcpasswd.preset";
    QTest::newRow("dots only") << ".."
                               << "Presets.preset";
    QTest::newRow("control characters") << QString("a") + QChar(7) + "b"
                                        << "ab.preset";
    // The cut is at 100 characters, not bytes. This letter takes two bytes in UTF-8, so the name
    // comes to 207 bytes with its ending, under the 255 bytes common file systems allow.
    QTest::newRow("very long") << QString(300, QChar(0x00E9)) << QString(100, QChar(0x00E9)) + ".preset";
}

void TestPresetFolder::fileNames()
{
    QFETCH(QString, name);
    QFETCH(QString, fileName);
    QCOMPARE(presetFileBaseName(name), fileName);
}

void TestPresetFolder::writesWritableGroupsOnly()
{
    QTemporaryDir dir;
    // Only the middle group is writable. The other two must be skipped without turning the whole
    // save into a failure.
    QList<PresetGroup *> groups{namedGroup("Built in", {"a"}, true), namedGroup("Mine", {"b", "c"}),
                                namedGroup("Favorites", {"a"}, true)};
    QVERIFY(savePresetGroups(groups, dir.path()));
    QCOMPARE(filesIn(dir.path()), QStringList{"Mine.preset"});
    QCOMPARE(restart(dir.path()), QStringList{"Mine:b,c"});
    // Having nothing to write counts as success.
    QVERIFY(savePresetGroups({}, dir.path()));
    qDeleteAll(groups);
}

void TestPresetFolder::unwritableFolderLosesNothing()
{
    QTemporaryDir dir;
    QVERIFY(writeText(dir.filePath("plain"), "keep"));
    QList<PresetGroup *> groups{namedGroup("Mine", {"b"}), namedGroup("Other", {"c"})};
    // Tests may run as root, which writes anywhere: a path under a regular file
    // is refused to everyone.
    QVERIFY(!savePresetGroups(groups, dir.filePath("plain")));
    QCOMPARE(readText(dir.filePath("plain")), QByteArray("keep"));
    // The failed group still has no file name, so it is not tied to a file that was never written.
    QVERIFY(groups.first()->fileName.isEmpty());
    // The folder comes back: the same groups are written.
    QVERIFY(savePresetGroups(groups, dir.path()));
    QCOMPARE(filesIn(dir.path()), (QStringList{"Mine.preset", "Other.preset", "plain"}));
    qDeleteAll(groups);
}

void TestPresetFolder::alikeHiddenAndEmptyNamesSurviveARestart()
{
    QTemporaryDir dir;
    // Five groups share three base names: "A:" and "A" both reduce to A, "?" and "!" both fall
    // back to Presets, and ".hidden" loses its dot. One group of each clashing pair must get a
    // numbered file instead of overwriting the other.
    QList<PresetGroup *> groups{namedGroup("A:", {"1"}), namedGroup("A", {"2"}), namedGroup(".hidden", {"3"}),
                                namedGroup("?", {"4"}), namedGroup("!", {"5"})};
    QVERIFY(savePresetGroups(groups, dir.path()));
    // The listing is in character order: a blank sorts before a full stop, so "A 2.preset"
    // precedes "A.preset", and capitals precede small letters.
    QCOMPARE(filesIn(dir.path()),
             (QStringList{"A 2.preset", "A.preset", "Presets 2.preset", "Presets.preset", "hidden.preset"}));
    QList<PresetGroup *> back;
    // The names come from inside the files, so they return unchanged although the file names lost
    // characters. "A::1" is the group "A:" with the preset 1.
    QCOMPARE(restart(dir.path(), &back), (QStringList{"!:5", ".hidden:3", "?:4", "A:2", "A::1"}));
    // A second run writes the same files again, not new ones.
    QVERIFY(savePresetGroups(back, dir.path()));
    QCOMPARE(filesIn(dir.path()).size(), 5);
    qDeleteAll(back);
    qDeleteAll(groups);
}

void TestPresetFolder::readsGroupsOfWholeFilesOnly()
{
    QTemporaryDir dir;
    const QByteArray decl = "<?xml version=\"1.0\"?>";
    QVERIFY(
        writeText(dir.filePath("one.preset"), decl + "<profiles>" + groupXml("One", {"a"}) + "</profiles>"));
    // This file and the subfolder made below give neither a group nor a problem, as the later
    // counts show.
    QVERIFY(writeText(dir.filePath("notes.txt"), "not xml at all"));
    QVERIFY(writeText(dir.filePath("two.preset"), decl + "<profiles>" + groupXml("X", {"x"}) +
                                                      groupXml("Y", {"y"}) + profileXml("loose") +
                                                      "</profiles>"));
    // A newer version's file: its group beside something this version does not know.
    QVERIFY(writeText(dir.filePath("zed.preset"), decl + "<profiles>" + groupXml("Z", {"z"}) +
                                                      "<catalogue>future</catalogue></profiles>"));
    QVERIFY(QDir(dir.path()).mkdir("sub"));
    PresetFolder folder(dir.path());
    folder.load();
    QStringList names;
    // An entry is the name, "!" if read-only, "@" and the file name. X, Y and Z end in a bare "@":
    // with no file name they are not tied to the file they came from.
    for (PresetGroup *group : folder.groups())
        names << group->name(QString()) + (group->isReadOnly() ? "!" : "") + "@" + group->fileName;
    // Several groups in one file: shown, but never rewritten with part of the file.
    QCOMPARE(names, (QStringList{"One@one.preset", "X!@", "Y!@", "Z!@"}));
    // The problems follow the order of the file names, so two.preset is reported before
    // zed.preset.
    QCOMPARE(folder.problems().size(), 2);
    QVERIFY(folder.problems().first().contains("two.preset"));
    QVERIFY(folder.problems().last().contains("zed.preset"));
    // Saving what was just loaded must succeed and still leave both files with the content that
    // did not become part of a group.
    QVERIFY(savePresetGroups(folder.groups(), dir.path()));
    QVERIFY(readText(dir.filePath("two.preset")).contains("loose"));
    QVERIFY(readText(dir.filePath("zed.preset")).contains("<catalogue>future</catalogue>"));
    qDeleteAll(folder.groups());
}

void TestPresetFolder::damagedFileIsReportedAndLeftAlone()
{
    QTemporaryDir dir;
    QByteArray cut = "<profiles>" + groupXml("Kept", {"a"}) + groupXml("Cut", {"b", "c"});
    // Taking 40 bytes off the end leaves the second group unfinished, and the closing profiles tag
    // was never added. Only the group completed before the cut can be read.
    cut.truncate(cut.size() - 40);
    QVERIFY(writeText(dir.filePath("Kept.preset"), cut));
    // A file of no bytes is reported as a problem; it does not count as a group without presets.
    QVERIFY(writeText(dir.filePath("Empty.preset"), ""));
    PresetFolder folder(dir.path());
    folder.load();
    QCOMPARE(folder.groups().size(), 1);
    QVERIFY(folder.groups().first()->isReadOnly());
    QCOMPARE(folder.problems().size(), 2);
    QVERIFY(folder.problems().join(" ").contains("Kept.preset"));
    QVERIFY(folder.problems().join(" ").contains("Empty.preset"));
    // The surviving group is read-only, so this save succeeds without replacing the damaged file
    // by the part that could be read.
    QVERIFY(savePresetGroups(folder.groups(), dir.path()));
    QCOMPARE(readText(dir.filePath("Kept.preset")), cut);
    qDeleteAll(folder.groups());
}

void TestPresetFolder::renameLeavesOneFile()
{
    QTemporaryDir dir;
    PresetManager manager;
    manager.setPresetGroups({namedGroup("Old", {"a"})});
    PresetGroupSaver saver(&manager, dir.path());
    saver.setDelay(0);
    PresetGroup *group = manager.presetGroups().first();
    group->setName("New", "user");
    // flush() writes before it returns, without the event loop. Nothing was stored under the old
    // name yet, so New.preset is the only file.
    QVERIFY(saver.flush());
    QCOMPARE(filesIn(dir.path()), QStringList{"New.preset"});
    // This time a file exists under the previous name, so the save has to remove New.preset as
    // well as write Newer.preset. The retrying comparison runs the event loop, which the delayed
    // save needs.
    group->setName("Newer", "user");
    QTRY_COMPARE(filesIn(dir.path()), QStringList{"Newer.preset"});
    QCOMPARE(restart(dir.path()), QStringList{"Newer:a"});
}

void TestPresetFolder::saverWritesAChangeBeforeAKill()
{
    QTemporaryDir dir;
    PresetManager manager;
    manager.setPresetGroups({namedGroup("Built in", {"x"}, true), namedGroup("Mine", {"a"})});
    // The saver is on the heap so that the test decides when it ends. It must still be alive while
    // the folder is read back, or its final write could hide a missing timed one.
    auto *saver = new PresetGroupSaver(&manager, dir.path());
    saver->setDelay(50);
    manager.presetGroups().at(1)->addPreset(namedPreset("added"));
    QVERIFY(saver->hasPending());
    QVERIFY(filesIn(dir.path()).isEmpty()); // not before the quiet time
    // Waiting here runs the event loop. Until now nothing did, so the check for an empty folder
    // above cannot race with the 50 ms delay.
    QTRY_VERIFY(!saver->hasPending());
    // Read before the saver ends: what a killed process leaves behind.
    QCOMPARE(restart(dir.path()), QStringList{"Mine:a,added"});
    delete saver;
}

void TestPresetFolder::saverWritesWhatIsPendingAtTheEnd()
{
    QTemporaryDir dir;
    PresetManager manager;
    {
        // The end of this block destroys the saver, and that is what writes the file. The manager
        // is declared outside, so it and its groups are still there at that moment.
        PresetGroupSaver saver(&manager, dir.path());
        PresetGroup *fresh = namedGroup("Fresh");
        // The group joins after the saver was made, so the saver has to follow groups added later
        // and not just those it found at its start.
        manager.appendGroup(fresh);
        fresh->addPreset(namedPreset("p"));
        emit fresh->presets().first()->changed();
        QVERIFY(filesIn(dir.path()).isEmpty());
    }
    QCOMPARE(restart(dir.path()), QStringList{"Fresh:p"});
}

void TestPresetFolder::saverReportsAFailedWriteAndKeepsIt()
{
    QTemporaryDir dir;
    QVERIFY(writeText(dir.filePath("plain"), "x"));
    PresetManager manager;
    manager.setPresetGroups({namedGroup("Mine", {"a"})});
    // The folder path points at a regular file, so no file can be created below it, whatever
    // rights the test runs with.
    PresetGroupSaver saver(&manager, dir.filePath("plain"));
    QSignalSpy failed(&saver, &PresetGroupSaver::saveFailed);
    manager.presetGroups().first()->addPreset(namedPreset("b"));
    QVERIFY(!saver.flush());
    QCOMPARE(failed.count(), 1);
    // The signal's first argument is a text that names the group which could not be stored.
    QVERIFY(failed.first().first().toString().contains("Mine"));
    // The change stays pending after the error, so it is not forgotten and a later flush still has
    // it to write.
    QVERIFY(saver.hasPending());
}

void TestPresetFolder::deletingAGroupDeletesItsFileAtOnce()
{
    QTemporaryDir dir;
    PresetManager manager;
    manager.setPresetGroups({namedGroup("Gone", {"a"}), namedGroup("Stays", {"b"})});
    // Both files are written before the saver exists, so the removal below has a real file to
    // delete.
    QVERIFY(savePresetGroups(manager.presetGroups(), dir.path()));
    PresetGroupSaver saver(&manager, dir.path());
    // This leaves an unsaved change on the group that is about to go. The removal must drop it, or
    // the next flush would bring Gone.preset back.
    manager.presetGroups().first()->addPreset(namedPreset("pending"));
    manager.removeGroup(manager.presetGroups().first());
    QCOMPARE(filesIn(dir.path()), QStringList{"Stays.preset"});
    QVERIFY(!saver.hasPending());
    // A flush with nothing pending reports success.
    QVERIFY(saver.flush());
    QCOMPARE(filesIn(dir.path()), QStringList{"Stays.preset"});
}

void TestPresetFolder::favouritesRemovalKeepsAUserFile()
{
    QTemporaryDir dir;
    PresetManager manager;
    // Without its exclamation mark this name gives Favorites.preset, the file name a group called
    // Favorites would get.
    PresetGroup *user = namedGroup("Favorites!", {"mine"});
    PresetGroup *favourites = namedGroup(favoritesGroupName(), {"mine"}, true);
    manager.setPresetGroups({user, favourites});
    QVERIFY(savePresetGroups(manager.presetGroups(), dir.path()));
    QCOMPARE(filesIn(dir.path()), QStringList{"Favorites.preset"});
    PresetGroupSaver saver(&manager, dir.path());
    // The removed group was never written. Deleting a file by a name worked out from the group's
    // name would take the user's presets instead.
    manager.removeGroup(favourites);
    QCOMPARE(filesIn(dir.path()), QStringList{"Favorites.preset"});
    std::unique_ptr<PresetGroup> readOnly(namedGroup("Favorites", {}, true));
    // Even a read-only group that names the file outright must not get it deleted.
    readOnly->fileName = "Favorites.preset";
    QVERIFY(!removePresetGroupFile(readOnly.get(), dir.path()));
    QCOMPARE(restart(dir.path()), QStringList{"Favorites!:mine"});
}

// Two windows read the same group at their start and both save it: the file
// keeps what each did, preset by preset identifier.
void TestPresetFolder::twoWindowsSavingOneGroupKeepEachOthersPresets()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Shared.preset");
    QVERIFY(writeText(
        path, "<profiles>" + groupXml("Shared", {"kept", "deleted there", "edited there", "edited in both"}) +
                  "</profiles>"));
    QList<PresetGroup *> theirGroups;
    // Both sides read the file before either saves, so each holds the same starting state to tell
    // its own changes from the other's.
    restart(dir.path(), &theirGroups);
    PresetManager manager;
    {
        PresetFolder folder(dir.path());
        folder.load();
        manager.setPresetGroups(folder.groups());
    }
    PresetGroupSaver saver(&manager, dir.path());
    QSignalSpy told(&saver, &PresetGroupSaver::otherWriterMerged);
    PresetGroup *mine = manager.presetGroups().first();
    std::unique_ptr<PresetGroup> theirs(theirGroups.first());

    // The other window saves first: one preset added, one deleted, two edited.
    theirs->addPreset(namedPreset("added there", 5));
    theirs->removePreset(theirs->findPreset("deleted there"));
    theirs->findPreset("edited there")->layerParams(0)->TCC = 11;
    theirs->findPreset("edited in both")->layerParams(0)->TCC = 12;
    QVERIFY(savePresetGroup(theirs.get(), {theirs.get()}, dir.path()));

    // This window added its own preset under the same next identifier.
    mine->addPreset(namedPreset("added here", 5));
    // Assigning the value emits no signal. The addPreset call above makes the group pending, and
    // the save then takes in this edit too.
    mine->findPreset("edited in both")->layerParams(0)->TCC = 21;
    QVERIFY(saver.flush());
    QVERIFY(!saver.hasPending());
    // This window's presets keep their order and the other's addition follows at the end. The
    // preset deleted there is gone, since it was not changed here.
    const QStringList merged = {"kept", "edited there", "edited in both", "added here", "added there"};
    QCOMPARE(presetNames(mine), merged);
    QCOMPARE(mine->findPreset("edited there")->layerParams(0)->TCC, 11);
    // Both sides edited this preset, 12 there and 21 here, and the window that is saving wins.
    QCOMPARE(mine->findPreset("edited in both")->layerParams(0)->TCC, 21);
    // Both additions came with identifier 5. The one taken over from the file moves to 6, so the
    // two stay separate presets.
    QCOMPARE(mine->findPreset("added there")->uid, 6);
    QCOMPARE(restart(dir.path()), QStringList{"Shared:" + merged.join(",")});
    QCOMPARE(told.count(), 1);
    const QString message = told.first().first().toString();
    for (const char *part :
         {"“Shared”", "1 preset(s) added there kept", "1 preset(s) changed there taken over",
          "1 preset(s) deleted there removed here too", "1 preset(s) changed in both kept"})
        QVERIFY2(message.contains(QString::fromUtf8(part)), qPrintable(message));

    // The other window's next save takes this one's version as it stands.
    const QByteArray file = readText(path);
    QString notice;
    // Nothing changed on this side since its own save, so even its value 12 counts as old and
    // gives way to 21. The file already holds the result and keeps its exact bytes.
    QVERIFY(savePresetGroup(theirs.get(), {theirs.get()}, dir.path(), nullptr, &notice));
    QCOMPARE(presetNames(theirs.get()), merged);
    QCOMPARE(theirs->findPreset("edited in both")->layerParams(0)->TCC, 21);
    QCOMPARE(readText(path), file);
    QVERIFY(!notice.isEmpty());
    QCOMPARE(filesIn(dir.path()), QStringList{"Shared.preset"});
}

// Presets an older file gave no identifier share the identifier 0: a merge
// tells them apart by content and drops none of them.
void TestPresetFolder::presetsWithoutIdentifiersMergeByContent()
{
    QTemporaryDir dir;
    QByteArray file = "<profiles><group><names><name lang=\"user\">Old</name></names>";
    for (const char *name : {"a", "b", "c"})
        file += QByteArray("<profile><names><name lang=\"user\">") + name + "</name></names></profile>";
    QVERIFY(writeText(dir.filePath("Old.preset"), file + "</group></profiles>"));
    QList<PresetGroup *> mineList, theirList;
    restart(dir.path(), &mineList);
    restart(dir.path(), &theirList);
    std::unique_ptr<PresetGroup> mine(mineList.first()), theirs(theirList.first());
    // The other side drops a and adds d, while this side still holds a and edits b.
    theirs->removePreset(theirs->findPreset("a"));
    theirs->addPreset(namedPreset("d"));
    QVERIFY(savePresetGroup(theirs.get(), {theirs.get()}, dir.path()));
    mine->findPreset("b")->layerParams(0)->TCC = 4;
    QVERIFY(savePresetGroup(mine.get(), {mine.get()}, dir.path()));
    // Unlike a deletion matched by identifier, the removal of a is not carried over. The edited b
    // must not appear a second time in its old form either.
    QCOMPARE(presetNames(mine.get()), QStringList({"a", "b", "c", "d"}));
    QCOMPARE(mine->findPreset("b")->layerParams(0)->TCC, 4);
    QCOMPARE(restart(dir.path()), QStringList{"Old:a,b,c,d"});
}

void TestPresetFolder::otherWritersFileThatDoesNotMergeIsLeftAlone()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Shared.preset");
    QVERIFY(writeText(path, "<profiles>" + groupXml("Shared", {"a"}) + "</profiles>"));
    QList<PresetGroup *> groups;
    restart(dir.path(), &groups);
    std::unique_ptr<PresetGroup> mine(groups.first());
    // Another program left the file cut short.
    const QByteArray cut = "<profiles>" + groupXml("Shared", {"a", "b"}).left(120);
    QVERIFY(writeText(path, cut));
    mine->addPreset(namedPreset("c", 3));
    QString notice;
    QVERIFY(savePresetGroup(mine.get(), {mine.get()}, dir.path(), nullptr, &notice));
    QVERIFY2(notice.contains("left as it is"), qPrintable(notice));
    QCOMPARE(readText(path), cut);
    // The save succeeds by moving the group to a file of its own, and the group remembers that
    // name. Nothing from the cut file is taken in, so b does not appear among its presets.
    QCOMPARE(mine->fileName, QString("Shared 2.preset"));
    QCOMPARE(presetNames(mine.get()), QStringList({"a", "c"}));
    QVERIFY(readText(dir.filePath("Shared 2.preset")).contains(">c<"));
}

void TestPresetFolder::oversizedFileIsRefusedAndNeverWritten_data()
{
    QTest::addColumn<QByteArray>("file");
    // A size of 0 leaves the file as written; any larger value stretches it to that many bytes.
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QString>("problem");
    // A megabyte here is 1024 * 1024 bytes, so the file holds 34603008 bytes. resize() fills the
    // added part with zero bytes, yet the message has to name the size and not a parsing error.
    QTest::newRow("over 32 MB") << "<profiles>" + groupXml("Huge", {"a"}) << qint64(33 * 1024 * 1024)
                                << "“Huge.preset” holds 33 MB, more than the 32 MB";
    QByteArray many = "<profiles><group><names><name lang=\"user\">Huge</name></names>";
    // This is one preset over the limit. An entry takes at most 34 bytes, about 170 kB in all, so
    // the size limit plays no part in this row.
    for (int uid = 1; uid <= 5001; ++uid)
        many += "<profile><uid>" + QByteArray::number(uid) + "</uid></profile>";
    many += "</group></profiles>";
    QTest::newRow("over 5000 presets")
        << many << qint64(0) << "“Huge.preset” holds 5001 presets, more than the 5000";
}

void TestPresetFolder::oversizedFileIsRefusedAndNeverWritten()
{
    QFETCH(QByteArray, file);
    QFETCH(qint64, size);
    QFETCH(QString, problem);
    QTemporaryDir dir;
    const QString path = dir.filePath("Huge.preset");
    QVERIFY(writeText(path, file));
    if (size > 0)
        QVERIFY(QFile(path).resize(size));
    // A digest of 20 bytes is kept for the later comparison instead of up to 33 MB.
    const QByteArray digest = QCryptographicHash::hash(readText(path), QCryptographicHash::Sha1);
    PresetFolder folder(dir.path());
    folder.load();
    // A refused file yields no group at all, unlike a damaged one, whose complete groups are still
    // shown read-only.
    QVERIFY(folder.groups().isEmpty());
    QCOMPARE(folder.problems().size(), 1);
    QVERIFY2(folder.problems().first().contains(problem), qPrintable(folder.problems().first()));
    // A group of the same name made afterwards gets a file of its own.
    std::unique_ptr<PresetGroup> group(namedGroup("Huge", {"b"}));
    // No loaded group claims Huge.preset, so the free name has to be found by looking at the
    // folder itself.
    QVERIFY(savePresetGroup(group.get(), {group.get()}, dir.path()));
    QCOMPARE(group->fileName, QString("Huge 2.preset"));
    QCOMPARE(QCryptographicHash::hash(readText(path), QCryptographicHash::Sha1), digest);
}

QTEST_GUILESS_MAIN(TestPresetFolder)
#include "tst_presetfolder.moc"
