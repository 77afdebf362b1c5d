/*
 * Tests export and import of preset files against a real PresetManager, with the file, clash and
 * warning dialogs replaced by scripted answers. The layout of groups is written as a short text:
 * build() fills the manager from it and summary() turns the result back into the same form, so
 * most import cases are one table row with a before and an after. Files are written to temporary
 * folders. The last used path lives in QSettings, which is redirected once and cleared before each
 * test so that no case sees the path of the one before.
 */
#include "tests/ui/presets/presetfixtures.h"
#include "ui/presets/presetfilecontents.h"
#include "ui/presets/presetfolder.h"
#include "ui/presets/presetmanager.h"
#include "ui/presets/presettransfer.h"

#include <QDir>
#include <QSet>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace
{

// Answers the questions of export and import as a test scripts them.
class ScriptedDialogs : public PresetTransferDialogs
{
  public:
    // Left empty, either answer stands for a cancelled file dialog.
    QString exportAnswer;
    QString importAnswer;
    // "0", "1" or "2:typed name", one per clash dialog shown.
    QStringList clashAnswers;

    // Records each question with its argument in the order asked, so tests can check the proposed
    // path and also that no dialog appeared.
    QStringList asked;
    QStringList warnings;

    QString exportFileName(const QString &proposedPath) override
    {
        asked << "export " + proposedPath;
        return exportAnswer;
    }
    QString importFileName(const QString &startPath) override
    {
        asked << "import " + startPath;
        return importAnswer;
    }
    int resolveNameClash(const QString &presetName, PresetFileContents *, QString *newName) override
    {
        asked << "clash " + presetName;
        // An unscripted question gets 0, which cancels the import, so an unexpected clash shows up
        // as a wrong result instead of blocking.
        const QString answer = clashAnswers.isEmpty() ? QString("0") : clashAnswers.takeFirst();
        *newName = answer.section(':', 1);
        // "2:Cosy" gives the new name Cosy and returns 2; a plain "1" gives an empty name and
        // returns 1.
        return answer.section(':', 0, 0).toInt();
    }
    // Only the text is kept; the second argument is not looked at.
    void showWarning(const QString &text, const QString &) override { warnings << text; }
};

// "Group:p1,p2|Other!:q!" with "!" marking read-only; the reverse of summary().
void build(PresetManager &manager, const QString &layout)
{
    QList<PresetGroup *> groups;
    for (const QString &part : layout.split('|', Qt::SkipEmptyParts)) {
        // In "Other!:q!" the group is Other and read-only, as is its preset q. The mark is cut off
        // and never becomes part of a name.
        const QString name = part.section(':', 0, 0);
        auto *group = new PresetGroup(name.endsWith('!') ? name.chopped(1) : name);
        group->setReadOnly(name.endsWith('!'));
        // Uids are 100 + 10 per earlier group + position: the first group gets 100, 101, the
        // second 110, 111. They stay unique as long as no group has more than ten presets.
        for (const QString &preset : part.section(':', 1).split(',', Qt::SkipEmptyParts)) {
            const bool locked = preset.endsWith('!');
            group->addPreset(namedPreset(locked ? preset.chopped(1) : preset,
                                         100 + groups.size() * 10 + group->presets().size(), locked));
        }
        groups << group;
    }
    manager.setPresetGroups(groups);
}

// Includes the read-only marks, so comparing two summaries also checks order and write protection,
// not just names.
QString summary(const PresetManager &manager)
{
    QStringList parts;
    for (const PresetGroup *group : manager.presetGroups()) {
        QStringList presets;
        for (const auto &preset : group->presets())
            presets << preset->name() + (preset->readOnly ? "!" : "");
        parts << group->name(QString()) + (group->isReadOnly() ? "!" : "") + ":" + presets.join(',');
    }
    return parts.join('|');
}

// Puts the root element around profile and group fragments, which makes them a complete file.
QByteArray file(const QByteArray &body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><profiles>" + body + "</profiles>";
}

} // namespace

class TestPresetTransfer : public QObject
{
    Q_OBJECT

  private slots:
    void initTestCase();
    // Qt Test calls this before each test function and each data row, so a path stored by one
    // import cannot set the next one's start folder.
    void init() { QSettings().clear(); }
    void imports_data();
    void imports();
    void importedPresetsAreTheUsers();
    void overwriteReplacesContentInPlace();
    void importedReadOnlyGroupIsWritableAfterARestart();
    void cancelledFileDialogStoresTheWorkingFolder();
    void exportsTheSelectedGroup();
    void exportsAnEditedCopyOfTheCurrentPreset();
    void exportAppendsTheExtension_data();
    void exportAppendsTheExtension();
    void exportFailureSaysSoAndReportsNothing();
    void nothingToExportAsksNothing();

  private:
    // Holds the redirected settings, so it must last as long as the test object and not just one
    // test.
    QTemporaryDir m_dir;
};

void TestPresetTransfer::initTestCase()
{
    // Names and warning texts are compared in English, whatever the machine's locale is.
    QLocale::setDefault(QLocale(QLocale::English));
    // setPath() has no effect on QSettings objects that already exist, so it must come before the
    // first one is made.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.filePath("settings"));
    QCoreApplication::setOrganizationName("LumettaTests");
    QCoreApplication::setApplicationName("presettransfer");
}

void TestPresetTransfer::imports_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QStringList>("clashes");
    QTest::addColumn<int>("times");
    // Written in the form that summary() returns. The column after it holds the expected return
    // value of importPresets().
    QTest::addColumn<QString>("after");
    QTest::addColumn<bool>("reported");
    QTest::addColumn<int>("warnings");

    // One locked group and one writable group. Having both Warm and Warm 1 makes a numbered name
    // skip to Warm 2.
    const QString base = "Lumetta Ondrima!:Aurelle!|Mine:Warm,Warm 1";
    const QByteArray loose = profileXml("New A") + profileXml("New B");
    QTest::newRow("4 loose, nothing selected") << base << file(loose) << "" << QStringList() << 1
                                               << base + "|Imported Presets:New A,New B" << true << 0;
    // The group for imported presets already exists here, so it is filled further and not created
    // a second time with a number.
    QTest::newRow("4 loose, nothing selected, again")
        << base + "|Imported Presets:Old" << file(loose) << "" << QStringList() << 1
        << base + "|Imported Presets:Old,New A,New B" << true << 0;
    QTest::newRow("5 writable group selected") << base << file(loose) << "group:Mine" << QStringList() << 1
                                               << "Lumetta Ondrima!:Aurelle!|Mine:Warm,Warm "
                                                  "1,New A,New B"
                                               << true << 0;
    // A read-only group cannot take the presets, so they go to the same place as with no
    // selection.
    QTest::newRow("5 read-only group selected")
        << base << file(loose) << "group:Lumetta Ondrima" << QStringList() << 1
        << base + "|Imported Presets:New A,New B" << true << 0;
    // Selecting a preset does not select its group: Mine stays as it is although Warm is in it.
    QTest::newRow("5 preset selected") << base << file(loose) << "preset:Warm" << QStringList() << 1
                                       << base + "|Imported Presets:New A,New B" << true << 0;
    // As soon as the file has a group, presets outside groups are left out, here Stray.
    QTest::newRow("6 groups and loose presets: groups only")
        << base << file(groupXml("Trip", {"Sea"}) + profileXml("Stray")) << "" << QStringList() << 1
        << base + "|Trip:Sea" << true << 0;
    QTest::newRow("7 read-only group arrives writable")
        << base << file(groupXml("Locked", {"L"}, true)) << "" << QStringList() << 1 << base + "|Locked:L"
        << true << 0;
    // The second group must also avoid the name just given to the first, so they become Mine 1 and
    // Mine 2.
    QTest::newRow("8 taken group name numbered")
        << base << file(groupXml("Mine", {"Other"}) + groupXml("Mine", {"More"})) << "" << QStringList() << 1
        << base + "|Mine 1:Other|Mine 2:More" << true << 0;
    QTest::newRow("8 reserved group name numbered")
        << base << file(groupXml("Favorites", {"Star"})) << "" << QStringList() << 1
        << base + "|Favorites 1:Star" << true << 0;
    // The typed name is taken as well. It is numbered without a second question: Warm 1 exists
    // too, so the result is Warm 2.
    QTest::newRow("9 change name to a taken one")
        << base << file(profileXml("Warm")) << "" << QStringList{"2:Warm"} << 1
        << base + "|Imported Presets:Warm 2" << true << 0;
    QTest::newRow("9 change name to a free one")
        << base << file(profileXml("Warm")) << "" << QStringList{"2:Cosy"} << 1
        << base + "|Imported Presets:Cosy" << true << 0;
    // Warm is replaced inside Mine, so only Fresh is left for the group of imported presets.
    QTest::newRow("10 overwrite keeps place, adds no copy")
        << base << file(profileXml("Warm") + profileXml("Fresh")) << "" << QStringList{"1"} << 1
        << base + "|Imported Presets:Fresh" << true << 0;
    // Answer 1 cannot be carried out on the locked Aurelle, so the question comes again and the
    // second answer supplies a new name.
    QTest::newRow("overwrite of a read-only preset asks again")
        << base << file(profileXml("Aurelle")) << "" << QStringList{"1", "2:Mine too"} << 1
        << base + "|Imported Presets:Mine too" << true << 0;
    // Fine has no clash and comes before the cancelled one, yet it must not be added either: an
    // import is all or nothing here.
    QTest::newRow("cancel abandons the whole import")
        << base << file(profileXml("Fine") + groupXml("G", {"Warm"})) << "" << QStringList{"0"} << 1 << base
        << false << 0;
    // A group without presets counts as nothing found and is not created.
    QTest::newRow("no presets found")
        << base << file(groupXml("Empty", {})) << "" << QStringList() << 1 << base << false << 1;
    QTest::newRow("not a preset file")
        << base << QByteArray("hello") << "" << QStringList() << 1 << base << false << 1;
    QByteArray cut = file(groupXml("Whole", {"W"}) + groupXml("Cut", {"C"}));
    // The closing root tag is 11 bytes long, so the other 29 come out of the group Cut. Whole ends
    // before that and can still be read.
    cut.chop(40);
    QTest::newRow("damaged file: the whole part, with a warning")
        << base << cut << "" << QStringList() << 1 << base + "|Whole:W" << true << 1;
}

void TestPresetTransfer::imports()
{
    QFETCH(QString, before);
    QFETCH(QByteArray, contents);
    QFETCH(QString, selected);
    QFETCH(QStringList, clashes);
    QFETCH(int, times);
    QFETCH(QString, after);
    QFETCH(bool, reported);
    QFETCH(int, warnings);

    QTemporaryDir dir;
    const QString path = dir.filePath("in.preset");
    QVERIFY(writeText(path, contents));
    PresetManager manager;
    build(manager, before);
    PresetSelection selection;
    // The prefixes are 6 and 7 characters long; what follows is the name to look up. Any other
    // text leaves the selection empty.
    if (selected.startsWith("group:"))
        selection.group = manager.findGroup(selected.mid(6));
    else if (selected.startsWith("preset:"))
        selection.preset = manager.findPreset(selected.mid(7));

    ScriptedDialogs dialogs;
    dialogs.importAnswer = path;
    dialogs.clashAnswers = clashes;
    for (int i = 0; i < times; ++i)
        QCOMPARE(importPresets(manager, selection, dialogs), reported);
    QCOMPARE(summary(manager), after);
    QCOMPARE(dialogs.warnings.size(), warnings);
    // A leftover answer means that an expected clash question was never asked.
    QVERIFY(dialogs.clashAnswers.isEmpty());
    // The wording is only fixed for files that gave nothing; the damaged file also warns, but its
    // import succeeds.
    if (warnings && !reported)
        QCOMPARE(dialogs.warnings.first(), QString("No presets found"));
}

void TestPresetTransfer::importedPresetsAreTheUsers()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("in.preset");
    QByteArray xml = file(groupXml("G", {"a", "b"}, true));
    // Marks both presets read-only as well, since replace() changes each occurrence. It relies on
    // the fixture writing this tag for each preset.
    xml.replace("<LXVersion>", "<readonly>true</readonly><LXVersion>");
    QVERIFY(writeText(path, xml));
    PresetManager manager;
    build(manager, "Mine:x,y");
    // Taken before the import, so that each new uid can be shown to lie at or above it.
    const int next = manager.nextPresetUid();
    ScriptedDialogs dialogs;
    dialogs.importAnswer = path;
    QVERIFY(importPresets(manager, PresetSelection(), dialogs));
    PresetGroup *group = manager.findGroup("G");
    QVERIFY(group);
    QVERIFY(!group->isReadOnly());
    QVERIFY(!group->isBuiltIn);
    // Equal uids would collapse in the set, so a size of 2 proves that a and b got different ones.
    QSet<int> uids;
    for (const auto &preset : group->presets()) {
        QVERIFY(!preset->readOnly);
        QVERIFY(!preset->isBuiltIn);
        QVERIFY(preset->uid >= next);
        uids.insert(preset->uid);
    }
    QCOMPARE(uids.size(), 2);
    // With no stored path after init(), the dialog starts on the desktop.
    QCOMPARE(dialogs.asked.first(),
             "import " + QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
    // The next import starts at the file chosen last.
    QCOMPARE(QSettings().value("presetSavePath").toString(), QFileInfo(path).canonicalFilePath());
}

void TestPresetTransfer::overwriteReplacesContentInPlace()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("in.preset");
    // The file differs from the existing preset in its German name, description, icon, uid and one
    // parameter, so each can be followed through the overwrite.
    QByteArray xml =
        file("<profile><names><name lang=\"en\">Warm</name><name lang=\"de\">Warm DE</name></names>"
             "<descriptions><description lang=\"en\">New words</description></descriptions>"
             "<uid>7</uid><LXVersion>3</LXVersion><correction><bGroupEyes>false</bGroupEyes>"
             "</correction><icons><icon format=\"builtIn\">" +
             QByteArray(":/Style/preset_icons/527-car.svg").toBase64() + "</icon></icons></profile>");
    QVERIFY(writeText(path, xml));
    PresetManager manager;
    build(manager, "Mine:Before,Warm,After");
    PresetGroup *group = manager.findGroup("Mine");
    const QSharedPointer<Preset> existing = group->presets().at(1);
    const int uid = existing->uid;
    // Set to the opposite of the file's value, otherwise the check for false below would prove
    // nothing.
    existing->layerParams(0)->bGroupEyes = true;
    int changed = 0;
    // The comparison adds 1 for the overwritten preset and 0 for any other one.
    connect(&manager, &PresetManager::presetChanged, this,
            [&](QSharedPointer<Preset> p) { changed += p == existing; });

    ScriptedDialogs dialogs;
    dialogs.importAnswer = path;
    dialogs.clashAnswers = QStringList{"1"};
    QVERIFY(importPresets(manager, PresetSelection(), dialogs));
    // Compares the pointers: the same object stays at position 1 and is refilled, so others that
    // hold it see the new content.
    QCOMPARE(group->presets().at(1), existing);
    // The file says 7, but the uid of the preset already there wins.
    QCOMPARE(existing->uid, uid);
    QVERIFY(existing->group == group);
    QCOMPARE(existing->names.value("de"), QString("Warm DE"));
    QCOMPARE(existing->description("en"), QString("New words"));
    QCOMPARE(existing->icons.size(), 1);
    QVERIFY(!existing->layerParams(0)->bGroupEyes);
    QCOMPARE(changed, 1);
    QCOMPARE(summary(manager), QString("Mine:Before,Warm,After"));
}

void TestPresetTransfer::importedReadOnlyGroupIsWritableAfterARestart()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("in.preset");
    QVERIFY(writeText(path, file(groupXml("Locked", {"L"}, true))));
    const QString folder = dir.filePath("user");
    QVERIFY(QDir().mkpath(folder));
    {
        // The inner block ends the first manager's life before the folder is read, so what follows
        // depends only on the saved files.
        PresetManager manager;
        ScriptedDialogs dialogs;
        dialogs.importAnswer = path;
        QVERIFY(importPresets(manager, PresetSelection(), dialogs));
        // The folder was created above because saving needs it to be there.
        QVERIFY(savePresetGroups(manager.presetGroups(), folder));
    }
    PresetFolder restarted(folder);
    restarted.load();
    QCOMPARE(restarted.groups().size(), 1);
    QVERIFY(!restarted.groups().first()->isReadOnly());
    QCOMPARE(presetNames(restarted.groups().first()), QStringList{"L"});
    // The loaded groups belong to the caller.
    qDeleteAll(restarted.groups());
}

void TestPresetTransfer::cancelledFileDialogStoresTheWorkingFolder()
{
    PresetManager manager;
    ScriptedDialogs dialogs;
    // Both answers are still empty, so this is a cancelled dialog. The import reports false and
    // gives no warning.
    QVERIFY(!importPresets(manager, PresetSelection(), dialogs));
    // Even a cancelled dialog stores a path: the working folder, which replaces the desktop as the
    // next start.
    QCOMPARE(QSettings().value("presetSavePath").toString(), QDir::current().canonicalPath());
    QVERIFY(!importPresets(manager, PresetSelection(), dialogs));
    QCOMPARE(dialogs.asked.last(), "import " + QDir::current().canonicalPath());
    QVERIFY(manager.presetGroups().isEmpty());
    QVERIFY(dialogs.warnings.isEmpty());
}

void TestPresetTransfer::exportsTheSelectedGroup()
{
    QTemporaryDir dir;
    PresetManager manager;
    // The slash and the question mark are in the name on purpose; the proposed file name has to
    // drop both.
    build(manager, "Lumetta Ondrima!:Aurelle!|Trip Rome/Paris?:a,b");
    ScriptedDialogs dialogs;
    dialogs.exportAnswer = dir.filePath("trip.preset");
    PresetSelection selection;
    selection.group = manager.presetGroups().at(1);
    // The second argument is the current preset. It may be null here because the selection already
    // says what to export.
    QVERIFY(exportPresets(selection, QSharedPointer<Preset>(), dialogs));
    // The proposed name is safe to use as a file name.
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    QCOMPARE(dialogs.asked, QStringList{"export " + desktop + "/Trip RomeParis.preset"});
    PresetFileContents back = readPresetFile(dialogs.exportAnswer, false, true);
    QCOMPARE(back.groups().size(), 1);
    // Compares the whole group read back from disk with the one in the manager, not only the
    // names.
    QVERIFY(presetGroupsEqual(*back.groups().first(), *selection.group));
    // back holds plain group pointers and is assigned again below, so the groups must be released
    // first.
    back.deleteGroups();

    // A built-in group keeps its read-only mark in the file.
    selection.group = manager.presetGroups().at(0);
    dialogs.exportAnswer = dir.filePath("builtin.preset");
    QVERIFY(exportPresets(selection, QSharedPointer<Preset>(), dialogs));
    back = readPresetFile(dialogs.exportAnswer, false, true);
    QVERIFY(back.groups().first()->isReadOnly());
    back.deleteGroups();

    // A preset row writes that preset alone, ungrouped.
    selection = PresetSelection();
    selection.preset = manager.findPreset("b");
    dialogs.exportAnswer = dir.filePath("one.preset");
    QVERIFY(exportPresets(selection, QSharedPointer<Preset>(), dialogs));
    back = readPresetFile(dialogs.exportAnswer, false, true);
    QVERIFY(back.groups().isEmpty());
    QCOMPARE(back.presets().size(), 1);
    QCOMPARE(back.presets().first()->name(), QString("b"));
}

void TestPresetTransfer::exportsAnEditedCopyOfTheCurrentPreset()
{
    QTemporaryDir dir;
    PresetManager manager;
    build(manager, "Lumetta Ondrima!:Warm!");
    const QSharedPointer<Preset> current = manager.findPreset("Warm");
    // A second language shows that the suffix is added to each name and not only to the one on
    // display.
    current->names.insert("de", "Warm DE");
    ScriptedDialogs dialogs;
    dialogs.exportAnswer = dir.filePath("edited.preset");
    // With an empty selection the current preset is exported, as a copy whose name is changed.
    QVERIFY(exportPresets(PresetSelection(), current, dialogs));
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    QCOMPARE(dialogs.asked, QStringList{"export " + desktop + "/Warm - edited.preset"});
    const PresetFileContents back = readPresetFile(dialogs.exportAnswer, false, true);
    QCOMPARE(back.presets().size(), 1);
    const QSharedPointer<Preset> copy = back.presets().first();
    QCOMPARE(copy->names.value("user"), QString("Warm - edited"));
    QCOMPARE(copy->names.value("de"), QString("Warm DE - edited"));
    // The source is read-only, but the exported copy must be free to edit.
    QVERIFY(!copy->readOnly);
    QVERIFY(*copy->params() == *current->params());
    // The current preset itself is untouched.
    QCOMPARE(current->name(), QString("Warm"));
    QVERIFY(current->readOnly);
}

void TestPresetTransfer::exportAppendsTheExtension_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("written");
    QTest::newRow("no extension") << "mine"
                                  << "mine.preset";
    // The extension is compared with regard to case, so PRESET does not count and the real one is
    // added after it.
    QTest::newRow("capital extension") << "mine.PRESET"
                                       << "mine.PRESET.preset";
    QTest::newRow("extension given") << "mine.preset"
                                     << "mine.preset";
}

void TestPresetTransfer::exportAppendsTheExtension()
{
    QFETCH(QString, typed);
    QFETCH(QString, written);
    QTemporaryDir dir;
    ScriptedDialogs dialogs;
    dialogs.exportAnswer = dir.filePath(typed);
    PresetSelection selection;
    // This preset belongs to no group or manager; export has to work from the selection alone.
    selection.preset = namedPreset("p");
    QVERIFY(exportPresets(selection, QSharedPointer<Preset>(), dialogs));
    // Lists the whole folder, so a second file under the typed name would fail the test too.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{written});
}

void TestPresetTransfer::exportFailureSaysSoAndReportsNothing()
{
    QTemporaryDir dir;
    // An ordinary file stands where the export path needs a folder, so the output file cannot be
    // created.
    QVERIFY(writeText(dir.filePath("plain"), "x"));
    ScriptedDialogs dialogs;
    dialogs.exportAnswer = dir.filePath("plain/out.preset");
    PresetSelection selection;
    selection.preset = namedPreset("p");
    QVERIFY(!exportPresets(selection, QSharedPointer<Preset>(), dialogs));
    QCOMPARE(dialogs.warnings.size(), 1);
    // Cancelled: nothing written, nothing said.
    dialogs.exportAnswer.clear();
    // The count stays at 1 from the failed export before: cancelling adds no warning.
    QVERIFY(!exportPresets(selection, QSharedPointer<Preset>(), dialogs));
    QCOMPARE(dialogs.warnings.size(), 1);
}

void TestPresetTransfer::nothingToExportAsksNothing()
{
    ScriptedDialogs dialogs;
    // The answer is a usable path, so if the dialog were shown after all, a file would appear and
    // the last check would fail.
    dialogs.exportAnswer = m_dir.filePath("never.preset");
    QVERIFY(!exportPresets(PresetSelection(), QSharedPointer<Preset>(), dialogs));
    QVERIFY(dialogs.asked.isEmpty());
    QVERIFY(!QFile::exists(dialogs.exportAnswer));
}

// Runs with a QCoreApplication only, so code reached from these tests must not create widgets or
// pixmaps.
QTEST_GUILESS_MAIN(TestPresetTransfer)
#include "tst_presettransfer.moc"
