/*
 * Loads the preset files and icons embedded in the program and checks what comes out of them.
 * readGroups turns one file into a list of owned groups and an error flag, and the tests of preset
 * content start from it; the icon test lists the resource folder instead. initTestCase registers
 * the resources before the first test opens a path in them. Apart from that registration and the
 * default locale, the tests share no state.
 */
#include "model/presets/preset.h"
#include "model/presets/presetgroup.h"
#include "model/presets/preseticonresource.h"
#include "model/presets/svgicon.h"
#include "resources/presetresources.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <QtTest>

#include <memory>
#include <vector>

namespace
{

// Base names without folder or suffix. Both the parsing test and the uniqueness test loop over
// this list, so a name added here is covered by both.
const char *const kFiles[] = {"brisvel",      "castrel_detail", "castrel_color", "castrel_exposure",
                              "castrel_skin", "castrel_eyes",   "outdoors",      "castrel_lifestyle"};

// The groups of a preset file, read the way start-up reads the embedded files.
std::vector<std::unique_ptr<PresetGroup>> readGroups(const QString &path, bool *error)
{
    std::vector<std::unique_ptr<PresetGroup>> groups;
    QFile file(path);
    *error = !file.open(QIODevice::ReadOnly);
    // A file that cannot be opened gives an empty list with the flag set, so look at the flag
    // before calling front().
    if (*error)
        return groups;
    QXmlStreamReader reader(&file);
    while (reader.readNextStartElement()) {
        // Going on without skipping makes the next readNextStartElement step into the children of
        // this element. Skipping it here would pass over the groups inside it.
        if (reader.name() == QLatin1String("profiles"))
            continue;
        if (reader.name() == QLatin1String("group"))
            groups.emplace_back(readGroup(reader, true, true));
        else
            reader.skipCurrentElement();
    }
    *error = reader.hasError();
    // Malformed XML also ends the loop above, so the reader has to be asked whether it stopped at
    // an error or at the end.
    return groups;
}

} // namespace

class TestBuiltinPresets : public QObject
{
    Q_OBJECT

  private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::English));
        registerPresetResources();
    }

    void everyFileParses_data();
    void everyFileParses();
    void startPresetIsTheDefaultCorrection();
    void identifiersAreUniqueAndPresetsDistinct();
    void everyIconResourceRenders();
};

void TestBuiltinPresets::everyFileParses_data()
{
    QTest::addColumn<QString>("path");
    // "brisvel" becomes the row "brisvel" with the path ":/presets/brisvel.preset", so a failure
    // names its file.
    for (const char *name : kFiles)
        QTest::newRow(name) << QStringLiteral(":/presets/%1.preset").arg(name);
}

void TestBuiltinPresets::everyFileParses()
{
    QFETCH(QString, path);
    bool error = true;
    const auto groups = readGroups(path, &error);
    QVERIFY(!error);
    // A failed check returns from the test, so front() below is not reached with an empty list.
    QCOMPARE(int(groups.size()), 1);
    const PresetGroup &group = *groups.front();
    QVERIFY(group.isReadOnly());
    for (const char *lang : {"en", "fr", "de", "es"})
        QVERIFY2(!group.names().value(lang).isEmpty(), lang);
    QVERIFY(group.presets().size() >= 3);
    for (const QSharedPointer<Preset> &preset : group.presets()) {
        const QString name = preset->name("en");
        QVERIFY(!name.isEmpty());
        for (const char *lang : {"fr", "de", "es"})
            QVERIFY2(preset->names.contains(lang), qPrintable(name));
        QVERIFY2(!preset->description("en").isEmpty(), qPrintable(name));
        QVERIFY2(preset->readOnly, qPrintable(name));
        QCOMPARE(preset->version, 3);
        QVERIFY(preset->uid > 100);

        // written and read back, each preset is the same preset
        QByteArray xml;
        QXmlStreamWriter writer(&xml);
        preset->write(writer);
        // The writer produced a bare element with no document around it. The reader must be moved
        // onto that start element before readProfile takes over.
        QXmlStreamReader reader(xml);
        QVERIFY(reader.readNextStartElement());
        const QSharedPointer<Preset> back = readProfile(reader, true, true);
        QVERIFY(!reader.hasError());
        QVERIFY2(presetsEqual(*preset, *back), qPrintable(name));
    }
}

void TestBuiltinPresets::startPresetIsTheDefaultCorrection()
{
    bool error = true;
    const auto groups = readGroups(":/presets/brisvel.preset", &error);
    QVERIFY(!error);
    const PresetGroup &group = *groups.front();
    QCOMPARE(group.name("en"), QString("Lumetta Ondrima"));
    const QSharedPointer<Preset> aurelle = group.findPreset("Aurelle", "en");
    QVERIFY(aurelle);
    QCOMPARE(aurelle->uid, 101);
    QVERIFY(paramsEqual(*aurelle->layerParams(0), defaultParams()));
    // Compares the complete parameters with those of a freshly constructed Preset, where the line
    // above looks at layer 0 alone.
    QVERIFY(*aurelle->params() == *Preset().params());
    QVERIFY(group.presets().size() >= 5);
}

void TestBuiltinPresets::identifiersAreUniqueAndPresetsDistinct()
{
    QSet<int> uids;
    QList<QSharedPointer<Preset>> all;
    for (const char *name : kFiles) {
        bool error = true;
        const auto groups = readGroups(QStringLiteral(":/presets/%1.preset").arg(name), &error);
        for (const QSharedPointer<Preset> &p : groups.front()->presets()) {
            QVERIFY2(!uids.contains(p->uid), qPrintable(p->name("en")));
            uids.insert(p->uid);
            // The shared pointer keeps the preset alive after this pass ends and its groups are
            // destroyed.
            all.append(p);
        }
    }
    // Compares each pair once: three presets give 0-1, 0-2 and 1-2. Parameters are compared, not
    // names, so two differently named presets with the same settings fail.
    for (int i = 0; i < all.size(); ++i)
        for (int j = i + 1; j < all.size(); ++j)
            QVERIFY2(*all.at(i)->params() != *all.at(j)->params(),
                     qPrintable(all.at(i)->name("en") + " = " + all.at(j)->name("en")));
}

void TestBuiltinPresets::everyIconResourceRenders()
{
    const QDir folder(presetIconResourceFolder());
    const QStringList icons = folder.entryList(QDir::Files);
    // Two known names are required first, because an empty listing would let the loop below pass
    // without testing anything.
    QVERIFY(icons.contains("973-user-selected.svg"));
    QVERIFY(icons.contains("527-car.svg"));
    for (const QString &name : icons) {
        QByteArray svg;
        QVERIFY2(readPresetIconResource(folder.filePath(name), svg), qPrintable(name));
        QVERIFY2(svg.contains("#FFFFFF"), qPrintable(name));
        SvgIcon source(svg, QSize(36, 36));
        const QIcon icon = source.icon();
        QVERIFY2(!icon.isNull(), qPrintable(name));
        const QImage on = icon.pixmap(QSize(36, 36), QIcon::Normal, QIcon::On).toImage();
        bool accent = false;
        // Stops at the first pixel of exactly the accent colour. Blended edge pixels do not match,
        // so the shape needs at least one fully covered pixel at 36 by 36.
        for (int y = 0; y < on.height() && !accent; ++y)
            for (int x = 0; x < on.width() && !accent; ++x)
                accent = on.pixelColor(x, y) == QColor("#46d2f2");
        QVERIFY2(accent, qPrintable(name));
    }
    // a built-in record names one of them and is drawn from it
    QSharedPointer<Preset> p(new Preset);
    p->icons = {{"builtIn", ":/Style/preset_icons/527-car.svg"}};
    // The list must hold exactly one size, so an icon offering further sizes fails too.
    QCOMPARE(p->icon().availableSizes(), QList<QSize>{QSize(64, 64)});
}

QTEST_MAIN(TestBuiltinPresets)
#include "tst_builtinpresets.moc"
