/*
 * Tests how folders of .cube files become groups of looks, and whether the identifiers computed
 * for them are those the platform's LUT library knows. The first tests build a small tree in a
 * temporary folder, load it and check the resulting groups; the later ones work on the built-in
 * LUT folder, and four of them skip when its manifest has not been built. Loading leaves the
 * groups to the caller, so the tests delete them at their end. The UI language is shared state: a
 * test that changes it sets it back to English for the next.
 */
#include "model/presets/uilanguage.h"
#include "platform/looks/lutlibrary.h"
#include "tests/ui/presets/presetfixtures.h"
#include "ui/presets/look.h"
#include "ui/presets/lookgroup.h"
#include "ui/presets/looklibraries.h"
#include "ui/presets/lookslibrary.h"
#include "ui/presets/shippedlooks.h"

#include <QDir>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QtTest>

namespace
{

// Empty files: the catalogue reads names, never contents.
void touch(const QString &root, const QStringList &files)
{
    // A QVERIFY that fails here leaves only this helper; the calling test is marked as failed but
    // goes on.
    for (const QString &file : files) {
        QDir().mkpath(QFileInfo(root + "/" + file).absolutePath());
        QVERIFY(writeText(root + "/" + file, QByteArray()));
    }
}

// Writes groups as "name:look,look" joined by bars, e.g. ":a,b|sub:c,d,e", where the empty name is
// the group of the root's own files. Looks are sorted so that their order does not matter, while
// the groups keep theirs, which lets a test check it.
QString describe(const QList<LookGroup *> &groups)
{
    QStringList parts;
    for (const LookGroup *group : groups) {
        QStringList looks;
        for (const Look *look : group->looks())
            looks << look->name();
        looks.sort();
        parts << group->name(QString()) + ":" + looks.join(",");
    }
    return parts.join("|");
}

} // namespace

class TestLooksLibrary : public QObject
{
    Q_OBJECT

  private slots:
    void initTestCase() { setPresetUiLanguage("en"); }
    void plainFoldersFormGroups();
    void xmlGroupsComeFirstAndReplaceTheirFolder();
    void upperCaseSuffix();
    void identifiersAreDigestsOfTheRelativeName();
    void xmlLooks_data();
    void xmlLooks();
    void groupNameWithoutLanguage();
    void removeLookTakesTheIndexRole();
    void builtInLooksResolveInThePlatformLibrary();
    void shippedLooksAreInstalledOnceAndResolve();
    void shippedLooksNeverTouchAnExistingFolder();
    void startUpReadsTheFiveLibraries();
    void aFreshInstallListsTheCorrectiveFilters();
};

void TestLooksLibrary::plainFoldersFormGroups()
{
    QTemporaryDir dir;
    const QString root = dir.filePath("Output");
    touch(root, {"a.cube", "b.cube", "sub/c.cube", "sub/d.cube", "sub/e.cube", "empty/readme.txt"});
    LooksLibrary library(root);
    library.load(QString());
    QCOMPARE(describe(library.allGroups()), QString(":a,b|sub:c,d,e"));
    qDeleteAll(library.allGroups());

    LooksLibrary missing(dir.filePath("nothing"));
    missing.load(QString());
    QVERIFY(missing.allGroups().isEmpty());
}

// A folder with localize.xml is replaced by the group described there, which comes before the
// plain ones, even the root's. A nested plain folder is named by its path below the root, as in
// "zzz/deeper".
void TestLooksLibrary::xmlGroupsComeFirstAndReplaceTheirFolder()
{
    QTemporaryDir dir;
    const QString root = dir.filePath("Output");
    touch(root, {"a.cube", "aaa/x.cube", "zzz/y.cube", "zzz/z.cube", "zzz/deeper/w.cube"});
    // The second name has no lang attribute and is dropped on reading, so only one name is counted
    // below.
    QVERIFY(
        writeText(root + "/zzz/localize.xml",
                  "<looks><group><names><name lang=\"en\">Described</name><name>no language</name></names>"
                  "<look><names><name lang=\"en\">Why</name></names><filename>y.cube</filename>"
                  "<order>2</order></look></group></looks>"));
    LooksLibrary library(root);
    library.load(QString());
    // z.cube is not described, and the folder forms no group of its own; the
    // folder below it still does.
    // (Folders come in the listing's order, which the file system decides.)
    const QStringList groups = describe(library.allGroups()).split('|');
    QCOMPARE(groups.mid(0, 2), (QStringList{"Described:Why", ":a"}));
    QCOMPARE(QSet<QString>(groups.begin() + 2, groups.end()), (QSet<QString>{"aaa:x", "zzz/deeper:w"}));
    const LookGroup *described = library.allGroups().first();
    QCOMPARE(described->names().size(), 1);
    QCOMPARE(described->looks().first()->order(), 2);
    qDeleteAll(library.allGroups());
}

void TestLooksLibrary::upperCaseSuffix()
{
    QTemporaryDir dir;
    const QString root = dir.filePath("Output");
    touch(root, {"alone/A.CUBE", "mixed/B.CUBE", "mixed/c.cube"});
    QVERIFY(!folderHasCubeFiles(root + "/alone"));
    QVERIFY(folderHasCubeFiles(root + "/mixed"));
    LooksLibrary library(root);
    library.load(QString());
    QCOMPARE(describe(library.allGroups()), QString("mixed:B.CUBE,c"));
    qDeleteAll(library.allGroups());
}

// The identifier depends on the name from the library's own folder downwards, such as
// "Output/sub/a.cube", and not on the temporary path, which differs in each run. That is what
// makes fixed digests possible here.
void TestLooksLibrary::identifiersAreDigestsOfTheRelativeName()
{
    QTemporaryDir dir;
    touch(dir.filePath("Output"), {"sub/a.cube"});
    touch(dir.filePath("foliage/green"), {"x.cube"});
    LooksLibrary output(dir.filePath("Output"));
    output.load(QString());
    QCOMPARE(output.allGroups().first()->looks().first()->id(), QString("5c0f272fd73230798e0f4dd70a65b8b4"));
    LooksLibrary green(dir.filePath("foliage/green"));
    green.load("foliage/");
    QCOMPARE(green.allGroups().first()->looks().first()->id(), QString("f5890ccaec248f679511db95473c7bda"));
    QCOMPARE(lookId("Output/sub/a.cube"), QString("5c0f272fd73230798e0f4dd70a65b8b4"));
    qDeleteAll(output.allGroups());
    qDeleteAll(green.allGroups());
}

// Each row gives the inside of a look element, the order expected from it and whether the look
// gets an identifier. An order that is absent or not wholly a number reads as -1, so "2nd" does
// not count as 2.
void TestLooksLibrary::xmlLooks_data()
{
    QTest::addColumn<QByteArray>("look");
    QTest::addColumn<int>("order");
    QTest::addColumn<bool>("hasId");
    QTest::newRow("found") << QByteArray("<filename>a.cube</filename><order>3</order>") << 3 << true;
    QTest::newRow("order not an integer")
        << QByteArray("<filename>a.cube</filename><order>2nd</order>") << -1 << true;
    QTest::newRow("missing file") << QByteArray("<filename>gone.cube</filename>") << -1 << false;
    // From here on the rows name files outside the library. The second climb begins inside it, so
    // looking only at the start of the path would miss it.
    QTest::newRow("climbing out") << QByteArray("<filename>../x.cube</filename>") << -1 << false;
    QTest::newRow("climbing out inside")
        << QByteArray("<filename>sub/../../x.cube</filename>") << -1 << false;
    QTest::newRow("absolute") << QByteArray("<filename>/etc/passwd</filename>") << -1 << false;
    QTest::newRow("link out of the library") << QByteArray("<filename>link.cube</filename>") << -1 << false;
}

// A look whose file is missing or lies outside is still listed, only with an empty identifier, so
// each row finds one group and can read its first look.
void TestLooksLibrary::xmlLooks()
{
    QFETCH(QByteArray, look);
    QFETCH(int, order);
    QFETCH(bool, hasId);
    QTemporaryDir dir;
    const QString root = dir.filePath("Output");
    touch(root, {"a.cube"});
    // x.cube really exists next to the library, so "../x.cube" and the link lose their identifier
    // because of where the file lies, not because it is absent.
    touch(dir.path(), {"x.cube"});
    QFile::link(dir.filePath("x.cube"), root + "/link.cube");
    QVERIFY(writeText(root + "/localize.xml", "<looks><group><look>" + look + "</look></group></looks>"));
    LooksLibrary library(root);
    library.load(QString());
    QCOMPARE(library.allGroups().size(), 1);
    const Look *read = library.allGroups().first()->looks().first();
    QCOMPARE(read->order(), order);
    QCOMPARE(!read->id().isEmpty(), hasId);
    if (hasId)
        QCOMPARE(read->id(), lookId("Output/a.cube"));
    QCOMPARE(read->name(), QString()); // described looks are not named after their file
    qDeleteAll(library.allGroups());
}

// Asked without a language, a described group answers with its English name, although German is
// the UI language and comes first in the XML; a plain group answers with its folder name. The XML
// lists no look, and the group is kept all the same.
void TestLooksLibrary::groupNameWithoutLanguage()
{
    QTemporaryDir dir;
    const QString root = dir.filePath("Output");
    touch(root, {"Folder/a.cube", "xml/b.cube"});
    QVERIFY(writeText(root + "/xml/localize.xml",
                      "<looks><group><names><name lang=\"de\">Deutsch</name><name lang=\"en\">English</name>"
                      "</names></group></looks>"));
    setPresetUiLanguage("de");
    LooksLibrary library(root);
    library.load(QString());
    QStringList names;
    for (const LookGroup *group : library.allGroups())
        names << group->name(QString());
    QCOMPARE(names, (QStringList{"English", "Folder"}));
    QCOMPARE(library.allGroups().first()->name("de"), QString("Deutsch"));
    setPresetUiLanguage("en");
    qDeleteAll(library.allGroups());
}

// removeLook finds the look through the pointer stored under role 257, which is Qt::UserRole + 1,
// so a model handed to it must fill that role.
void TestLooksLibrary::removeLookTakesTheIndexRole()
{
    QTemporaryDir dir;
    touch(dir.filePath("Output"), {"g/a.cube", "g/b.cube"});
    LooksLibrary library(dir.filePath("Output"));
    library.load(QString());
    std::unique_ptr<LookGroup> group(library.allGroups().first());
    LookGroup other("Other");
    QStandardItemModel model;
    auto *item = new QStandardItem;
    item->setData(QVariant::fromValue(group->looks().first()), 257);
    model.appendRow(item);
    QSignalSpy removed(group.get(), &LookGroup::lookRemoved);
    // A group that does not hold the look must leave the owner's list alone.
    other.removeLook(model.index(0, 0));
    QCOMPARE(group->looks().size(), 2);
    group->removeLook(model.index(0, 0));
    QCOMPARE(group->looks().size(), 1);
    QCOMPARE(removed.count(), 1);
}

// Looks up each identifier computed by LooksLibrary among those the platform found by its own
// scan, so both sides have to agree on the digests.
void TestLooksLibrary::builtInLooksResolveInThePlatformLibrary()
{
    const QString lut = QStringLiteral(LUMETTA_PLUGIN_DIR "/lut");
    if (!QFileInfo::exists(lut + "/manifest.txt"))
        QSKIP("the built-in LUT library is not built");
    LutLibrary platform(lut, QString());
    QVERIFY(platform.scanLuts(true));
    const QMap<QByteArray, QByteArray> known = platform.names(true);
    // The second entry is the argument for load: empty for a folder directly under lut, the parent
    // folder for the two foliage ones.
    const QList<QPair<QString, QString>> libraries{
        {"sky", ""}, {"foliage/green", "foliage/"}, {"foliage/brown", "foliage/"}};
    QStringList greenIds;
    for (const auto &entry : libraries) {
        LooksLibrary library(lut + "/" + entry.first);
        library.load(entry.second);
        library.applyManifest(lut + "/manifest.txt");
        QVERIFY(!library.allGroups().isEmpty());
        for (const LookGroup *group : library.allGroups()) {
            for (const Look *look : group->looks()) {
                QVERIFY2(known.contains(look->id().toLatin1()), qPrintable(look->fileName()));
                if (entry.first == "foliage/green")
                    greenIds << look->id();
            }
        }
        qDeleteAll(library.allGroups());
    }
    // The lookup above would still pass if both sides changed their digests alike; this fixed
    // value would not.
    QVERIFY(greenIds.contains("7215dd55be396c262099798f7d37f084"));
}

// Follows the shipped looks from installation through loading to the platform. The install has to
// come first, as both the library and the scan read the folder it creates.
void TestLooksLibrary::shippedLooksAreInstalledOnceAndResolve()
{
    const QString lut = QStringLiteral(LUMETTA_PLUGIN_DIR "/lut");
    if (!QFileInfo::exists(lut + "/manifest.txt"))
        QSKIP("the built-in LUT library is not built");
    QTemporaryDir dir;
    const QString looks = dir.filePath("Looks");
    QVERIFY(installShippedLooks(lut, looks));
    QVERIFY(!QFileInfo::exists(looks + "/Output.partial"));

    setPresetUiLanguage("fr");
    LooksLibrary library(looks + "/Output");
    library.load(QString());
    QStringList groups;
    int count = 0;
    LutLibrary platform(lut, looks);
    QVERIFY(platform.scanLuts(false));
    const QMap<QByteArray, QByteArray> known = platform.names(false);
    for (const LookGroup *group : library.allGroups()) {
        // Pairs the name without language with the French one, e.g. "Mood/Ambiance", so one
        // comparison checks both.
        groups << group->name(QString()) + "/" + group->name("fr");
        for (const Look *look : group->looks()) {
            ++count;
            QVERIFY2(known.contains(look->id().toLatin1()), qPrintable(look->fileName()));
            QVERIFY(!look->name().isEmpty());
        }
    }
    groups.sort();
    QCOMPARE(groups, (QStringList{"Colour/Couleur", "Film/Film", "Mono/Monochrome", "Mood/Ambiance"}));
    QCOMPARE(count, 12);
    const Look *first = library.allGroups().first()->looks().first();
    QCOMPARE(first->order(), 0);
    setPresetUiLanguage("en");
    qDeleteAll(library.allGroups());
}

// An Output or Input folder that already exists keeps its contents and the call still succeeds; an
// existing Input does not stop Output from being installed. With no source folder the call returns
// false and creates neither.
void TestLooksLibrary::shippedLooksNeverTouchAnExistingFolder()
{
    QTemporaryDir dir;
    const QString looks = dir.filePath("Looks");
    touch(looks + "/Output", {"Mine/own.cube"});
    QVERIFY(installShippedLooks(QStringLiteral(LUMETTA_PLUGIN_DIR "/lut"), looks));
    QCOMPARE(QDir(looks + "/Output").entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"Mine"});
    // Nothing to copy from: no folder, and nothing half made.
    const QString other = dir.filePath("Other");
    QVERIFY(!installShippedLooks(dir.filePath("no-lut"), other));
    for (const char *made : {"/Output", "/Output.partial", "/Input", "/Input.partial"})
        QVERIFY2(!QFileInfo::exists(other + made), made);
    // A user's own input looks stay as they are, and the output looks still arrive.
    const QString mine = dir.filePath("Mine");
    touch(mine + "/Input", {"Fix/cast.cube"});
    QVERIFY(installShippedLooks(QStringLiteral(LUMETTA_PLUGIN_DIR "/lut"), mine));
    QCOMPARE(QDir(mine + "/Input").entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"Fix"});
    QVERIFY(QFileInfo::exists(mine + "/Output/Film/localize.xml"));
}

// What the main window reads at start-up: shipped looks installed, the user's
// input looks, and built-in tables whose every identifier the platform's
// LUT library resolves (the green foliage default among them).
void TestLooksLibrary::startUpReadsTheFiveLibraries()
{
    const QString plugins = QStringLiteral(LUMETTA_PLUGIN_DIR);
    if (!QFileInfo::exists(plugins + "/lut/manifest.txt"))
        QSKIP("the built-in LUT library is not built");
    QTemporaryDir dir;
    const QString looks = dir.filePath("Looks");
    // Input exists beforehand and Output does not, so the user's single group stays as it is while
    // Output is installed with its four groups.
    touch(looks + "/Input", {"Fix/cast.cube"});
    const LookLibraries libraries = readLookLibraries(looks, plugins);
    QCOMPARE(libraries.input.size(), 1);
    QCOMPARE(libraries.input.first()->looks().first()->id(), lookId("Input/Fix/cast.cube"));
    QCOMPARE(libraries.output.size(), 4);

    LutLibrary platform(plugins + "/lut", looks);
    QVERIFY(platform.scanLuts(true));
    QVERIFY(platform.scanLuts(false));
    // The flag is the kind passed to names: false for the two libraries in the looks folder, true
    // for the three built-in ones.
    const QList<QPair<QList<LookGroup *>, bool>> resolved{{libraries.input, false},
                                                          {libraries.output, false},
                                                          {libraries.sky, true},
                                                          {libraries.greenFoliage, true},
                                                          {libraries.brownFoliage, true}};
    QStringList green;
    for (const auto &library : resolved) {
        // An empty library would pass the loop below without a single lookup.
        QVERIFY(!library.first.isEmpty());
        const QMap<QByteArray, QByteArray> known = platform.names(library.second);
        for (const LookGroup *group : library.first)
            for (const Look *look : group->looks())
                QVERIFY2(known.contains(look->id().toLatin1()), qPrintable(look->idSource()));
    }
    for (const LookGroup *group : libraries.greenFoliage)
        for (const Look *look : group->looks())
            green << look->id();
    QVERIFY(green.contains("7215dd55be396c262099798f7d37f084"));
    qDeleteAll(libraries.all());
}

// Nothing in the looks folder yet: the Preprocess panel's corrective filters
// are there all the same, named in the user's language, and every one resolves
// to a table the platform applies.
void TestLooksLibrary::aFreshInstallListsTheCorrectiveFilters()
{
    const QString plugins = QStringLiteral(LUMETTA_PLUGIN_DIR);
    if (!QFileInfo::exists(plugins + "/lut/manifest.txt"))
        QSKIP("the built-in LUT library is not built");
    QTemporaryDir dir;
    const QString looks = dir.filePath("Looks");
    // The looks folder does not exist yet, so this call has to install the filters before it reads
    // them. The platform's scan comes after it because it needs the same files.
    const LookLibraries libraries = readLookLibraries(looks, plugins);
    LutLibrary platform(plugins + "/lut", looks);
    QVERIFY(platform.scanLuts(false));
    const QMap<QByteArray, QByteArray> known = platform.names(false);
    QStringList groups;
    int count = 0;
    for (const LookGroup *group : libraries.input) {
        groups << group->name(QString()) + "/" + group->name("de");
        for (const Look *look : group->looks()) {
            ++count;
            QVERIFY2(known.contains(look->id().toLatin1()), qPrintable(look->idSource()));
            // The map leads from identifier to relative file name; the prefix shows that the table
            // comes from the input folder.
            QVERIFY(known.value(look->id().toLatin1()).startsWith("Input/"));
        }
    }
    groups.sort();
    QCOMPARE(groups, (QStringList{"Cooling/Kühlend", "Light Sources/Lichtquellen", "Warming/Wärmend"}));
    QCOMPARE(count, 7);
    qDeleteAll(libraries.all());
}

// Runs on a QCoreApplication, so these tests need no display.
QTEST_GUILESS_MAIN(TestLooksLibrary)
#include "tst_lookslibrary.moc"
