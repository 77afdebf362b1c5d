// A preset file written by another version: what this version does not know
// (a newer version's elements and attributes, another version's layout) goes
// back into the file unchanged, byte for byte, while the presets are not
// edited here; an edited preset keeps it beside this version's own form.

#include "model/presets/preset.h"
#include "model/presets/presetdocument.h"
#include "model/presets/presetgroup.h"

#include <QBuffer>
#include <QTextCodec>
#include <QXmlStreamWriter>
#include <QtTest>

namespace
{

// A document read and written again, as a save of its group does.
QByteArray readAndWrite(const QByteArray &file, PresetDocument *keep = nullptr)
{
    // The document holds its groups as plain pointers. With keep they pass to the caller, who must
    // delete them; without it they are deleted here once the writing is done.
    PresetDocument document = readPresetBytes(file, false, true);
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QXmlStreamWriter writer(&buffer);
    writePresetDocument(writer, document.groups, document.presets);
    if (keep)
        *keep = document;
    else
        qDeleteAll(document.groups);
    return out;
}

// Mixes what is known here with what is not: an attribute on the profile, a version above 3, a
// layers element and an XML comment. The escaped ampersand, the dash and the é would show any
// re-encoding in a byte comparison.
const QByteArray kNewerProfile =
    "<profile origin=\"cloud\"><names><name lang=\"en\">Dusk &amp; dawn – été</name></names>"
    "<uid>41</uid><LXVersion>4</LXVersion><correction><TCC>3</TCC><toneCurve points=\"0,0 255,255\"/>"
    "</correction><layers><layer index=\"5\">soft</layer></layers><!-- kept too --></profile>";

} // namespace

// Covers both ways a preset can be written: from the text it was read from while its values are
// unchanged, or from its fields, with the unknown parts added, once it has been edited.
class TestPresetSource : public QObject
{
    Q_OBJECT

  private slots:
    void unchangedPresetsGoBackAsTheyWere_data()
    {
        QTest::addColumn<QByteArray>("profile");
        QTest::newRow("newer version with elements and attributes") << kNewerProfile;
        // The version number is the current one, so the unknown element alone has to be enough to
        // preserve the text.
        QTest::newRow("unknown element in a version-3 profile")
            << QByteArray("<profile><names><name lang=\"user\">Mine</name></names><uid>7</uid>"
                          "<LXVersion>3</LXVersion><correction/><sidecar>keep me</sidecar></profile>");
        // The version-2 form has no icons element, so this icon survives only if the original text
        // is written back.
        QTest::newRow("version 2 with layers it does not write")
            << QByteArray("<profile><name>Old</name><uid>9</uid><LXVersion>2</LXVersion><correction>"
                          "<DCFLevel>0.7</DCFLevel></correction><icons><icon format=\"svg\">PHN2Zy8+</icon>"
                          "</icons></profile>");
        // QXmlStreamWriter puts attributes in double quotes; the single quotes therefore prove
        // that the element was not generated anew.
        QTest::newRow("empty element, single quotes")
            << QByteArray("<profile uid-note='x'><uid>12</uid><LXVersion>9</LXVersion><future/></profile>");
    }
    void unchangedPresetsGoBackAsTheyWere()
    {
        QFETCH(QByteArray, profile);
        const QByteArray group = "<group future=\"1\"><names><name lang=\"user\">G</name></names>"
                                 "<readonly>false</readonly><sortOrder>byName</sortOrder>";
        // The same profile stands once inside the group and once after it, which is why it must
        // occur twice in the output.
        const QByteArray file = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<profiles>" + group + profile +
                                "</group>" + profile + "</profiles>";
        const QByteArray out = readAndWrite(file);
        QCOMPARE(out.count(profile), 2); // grouped and loose, both as they were
        // The unknown child of the group is written ahead of the group's first profile.
        QVERIFY2(out.contains("<sortOrder>byName</sortOrder><profile"), out.constData());
        QVERIFY2(out.contains("<group future=\"1\">"), out.constData());
        // A second pass must change nothing, or files would drift with each save.
        QCOMPARE(readAndWrite(out), out);
    }

    void editedPresetKeepsWhatThisVersionDoesNotKnow()
    {
        const QByteArray file = "<profiles>" + kNewerProfile + "</profiles>";
        PresetDocument document;
        // Only the document is wanted here. The file has no groups, so there is nothing to delete
        // afterwards.
        readAndWrite(file, &document);
        QCOMPARE(document.presets.size(), 1);
        Preset &preset = *document.presets.first();
        // Known values are read even from a profile with a higher version number.
        QCOMPARE(preset.layerParams(0)->TCC, 3);
        // Changing one field is enough to make the preset differ from its source and be written
        // from its fields.
        preset.layerParams(0)->TCC = 5;
        QVERIFY(preset.differsFromSource());

        QByteArray out;
        QXmlStreamWriter writer(&out);
        writePresetDocument(writer, {}, document.presets);
        // This version's own form, which is version 3 ...
        QVERIFY2(out.contains("<LXVersion>3</LXVersion>"), out.constData());
        QVERIFY(out.contains("<TCC>5</TCC>"));
        // ... with the newer version's attribute and elements kept.
        QVERIFY2(out.contains("<profile origin=\"cloud\">"), out.constData());
        // Unknown elements come last, directly before the closing tag, after everything written
        // from the fields.
        QVERIFY2(out.contains("<layers><layer index=\"5\">soft</layer></layers></profile>"), out.constData());
        const PresetDocument again = readPresetBytes(out, false, true);
        QCOMPARE(again.presets.size(), 1);
        QCOMPARE(again.presets.first()->layerParams(0)->TCC, 5);
        // The escaped ampersand and the accented letters must read back as plain characters.
        QCOMPARE(again.presets.first()->name("en"), QString("Dusk & dawn – été"));
    }

    // The element kept is the one read, whatever encoding the file declared.
    void sourcesFollowTheDeclaredEncoding_data()
    {
        QTest::addColumn<QByteArray>("codec");
        QTest::newRow("UTF-8") << QByteArray("UTF-8");
        // One byte per character here, against two in UTF-8 for É, é and ÿ. A position counted in
        // characters therefore differs from one counted in UTF-8 bytes.
        QTest::newRow("ISO-8859-1") << QByteArray("ISO-8859-1");
        // For this name QTextCodec writes a byte order mark in front of the text.
        QTest::newRow("UTF-16 with its mark") << QByteArray("UTF-16");
    }
    void sourcesFollowTheDeclaredEncoding()
    {
        QFETCH(QByteArray, codec);
        const QString text = "<?xml version=\"1.0\" encoding=\"" + QString::fromLatin1(codec) +
                             "\"?><profiles><profile><names><name lang=\"fr\">Été</name></names><uid>3</uid>"
                             "<extra>ÿ</extra></profile><profile><uid>4</uid><extra>second</extra></profile>"
                             "</profiles>";
        const QByteArray file = QTextCodec::codecForName(codec)->fromUnicode(text);
        const PresetDocument document = readPresetBytes(file, false, true);
        QCOMPARE(document.presets.size(), 2);
        // The stored source is UTF-8, whichever encoding the file had.
        QCOMPARE(QString::fromUtf8(document.presets.at(0)->source),
                 QString("<profile><names><name lang=\"fr\">Été</name></names><uid>3</uid><extra>ÿ</extra>"
                         "</profile>"));
        // The accented letters before this profile take three extra bytes in UTF-8. A start
        // position counted in the wrong unit would be off by three and cut the element in the
        // wrong place.
        QCOMPARE(document.presets.at(1)->source,
                 QByteArray("<profile><uid>4</uid><extra>second</extra></profile>"));
        // The source must also be understood again when it is compared with the fields, or an
        // untouched preset would count as edited.
        QVERIFY(!document.presets.at(0)->differsFromSource());
    }
};

// No pixmaps are drawn here, so a core application without a display is enough.
QTEST_GUILESS_MAIN(TestPresetSource)
#include "tst_presetsource.moc"
