/*
 * Checks how presets are turned into XML and back. Most tests write a preset, or start from a
 * hand-made profile, read it with a stream reader and compare the fields or the text written
 * again. Writing twice and comparing the bytes shows that repeated saves do not move values. The
 * cases cover the version 2 and version 3 layouts, older element names, rounding and clamping,
 * names by language, and input that is damaged or only partly known. A read hands back its preset
 * even when it fails, so tests look at the error flag separately.
 */
#include "model/presets/preset.h"
#include "model/presets/presetgroup.h"
#include "model/presets/uilanguage.h"
#include "model/presets/vignettepreset.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <QtTest>

namespace
{

// The result is a bare profile element without an XML declaration, the form readFirst expects.
QByteArray written(const Preset &preset)
{
    QByteArray out;
    QXmlStreamWriter writer(&out);
    preset.write(writer);
    return out;
}

// If the root is not a profile, the preset stays null and error stays false; error speaks only for
// what happened once readProfile had started.
struct ReadResult {
    QSharedPointer<Preset> preset;
    bool error = false;
};

ReadResult readFirst(const QByteArray &xml, bool readIcons = true)
{
    QXmlStreamReader reader(xml);
    ReadResult result;
    // readProfile takes over a reader that already stands on the profile's start tag.
    if (reader.readNextStartElement() && reader.name() == QLatin1String("profile")) {
        result.preset = readProfile(reader, false, readIcons);
        result.error = reader.hasError();
    }
    return result;
}

// The profile declares version 3 even where a test puts version-2 element names into it, so such
// tests show that reading goes by the names and not by the number.
QByteArray profileWith(const QByteArray &correction, const QByteArray &more = QByteArray())
{
    return "<profile><LXVersion>3</LXVersion><correction>" + correction + "</correction>" + more +
           "</profile>";
}

// The text of the first element of that name in the document.
QString elementText(const QByteArray &xml, const QString &name, int occurrence = 0)
{
    QXmlStreamReader reader(xml);
    int seen = 0;
    while (!reader.atEnd()) {
        // The counter moves only when the name matches, because && evaluates from left to right.
        // With occurrence 1 the first match compares 0 and is passed over, and the second compares
        // 1 and is taken.
        if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == name &&
            seen++ == occurrence)
            return reader.readElementText(QXmlStreamReader::IncludeChildElements);
    }
    // Keeps a missing element apart from an empty one.
    return QStringLiteral("<absent>");
}

// Sets values that are easily lost on the way through text: outer spaces, markup characters,
// fractions without a finite decimal form, negative numbers, a colour using all 32 bits and binary
// icon data.
QSharedPointer<Preset> richPreset()
{
    QSharedPointer<Preset> p(new Preset);
    p->names = {{"user", "  Golden hour  "}, {"de", "Goldene Stunde"}, {"fr", "Heure dorée & <rose>"}};
    p->descriptions = {{"en", " Warm light, soft shadows "}};
    p->uid = 4711;
    p->current = true;
    p->readOnly = true;
    VEKParams &b = *p->layerParams(0);
    b.redeye = 2;
    b.contrast = 0.29f; // stored as 0.28999999: must come back exactly
    b.tintScale = 1.5f;
    b.tintOn = true;
    b.bGroupColor = true;
    b.shrp_scal_1 = 0.37f;
    // Has no finite decimal form, so enough digits must be written to arrive at the same float.
    b.skinToneScale = 1.0f / 3.0f;
    b.ASSOn = false;
    b.strength = 123;
    b.fbSmoothMode = 0;
    b.fbSkinToningType = 4;
    b.colorBlush = 0xFF123456u;
    b.boutLUT = true;
    b.bGroupLooks = true;
    b.outLUT = guidFromHex(QByteArray("0123456789abcdef0123456789abcdef"));
    b.iDeltaB = -17;
    b.bGroupQuickCorrect = true;
    // Fills in the gradient layers. The layer edits come after it so that they are the values that
    // end up in the preset.
    applyVignettePreset(vignettePresets(), *p->params(), "Amber Field Gradient");
    p->params()->layerMask(1).centerX = 1.0f / 3.0f;
    // Layer 3 is written only when it has a mask; without this the finishing values set below
    // would be missing from the XML.
    p->params()->layerMask(3).type = MASK_ALL;
    p->params()->layerMask(3).transparency = 0.3f;
    VEKParams &finishing = *p->layerParams(3);
    finishing.bGroupFinishing = true;
    finishing.bFinishExposure = true;
    finishing.iFinishExposure = -35;
    // The length is given for the last record because its first byte is zero and would end a C
    // string at once.
    p->icons = {{"builtIn", ":/Style/preset_icons/527-car.svg"},
                {"svg", "<svg xmlns='http://www.w3.org/2000/svg'/>"},
                {"png", QByteArray("\x00\x01\xff", 3)}};
    return p;
}

} // namespace

class TestPresetXml : public QObject
{
    Q_OBJECT

  private slots:
    // nameLookup relies on this: name() without an argument follows the interface language.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English)); }

    void writtenAndReadBackIsEqual_data();
    void writtenAndReadBackIsEqual();
    void freshPresetWritesOnlyTheGradientLayers();
    void disabledGradientLayersAreStillWritten();
    void versionTwoWritesGatedValues();
    void versionTwoReadDerivesGroups();
    void versionTwoNamesReadIntoTheirFields_data();
    void versionTwoNamesReadIntoTheirFields();
    void versionTwoFileKeepsItsValuesWhenRewritten();
    void namedGroupSuppressesDerivation();
    void boolText_data();
    void boolText();
    void valueCodes();
    void aliases_data();
    void aliases();
    void unmaskedGradientLayerStaysUnmasked();
    void carriageReturnsInTextsSurviveSaving_data();
    void carriageReturnsInTextsSurviveSaving();
    void unknownVersionWithoutSourceIsWrittenAsVersionThree_data();
    void unknownVersionWithoutSourceIsWrittenAsVersionThree();
    void profileFieldsReadStrictly();
    void nameLookup();
    void setNameChangesOnlyExistingEntries();
    void iconsSkippedWhenNotAsked();
    void copyIsEqualWhateverGroupAndOrigin();

    void brokenXmlIsAnError();
    void childInsideValueIsAnError();
    void outOfRangeValuesAreClamped_data();
    void outOfRangeValuesAreClamped();
    void unknownElementsAreSkipped();
    void brokenProfileDoesNotHarmItsGroupNeighbours();
    void entityExpansionIsBounded();
    void gradientLayerLutsStayInEffect();
    void scaledValuesSurviveSaving();
    void hundredthsStayOnTheirGrid_data();
    void hundredthsStayOnTheirGrid();
};

void TestPresetXml::writtenAndReadBackIsEqual_data()
{
    QTest::addColumn<QSharedPointer<Preset>>("preset");
    QTest::newRow("fresh") << QSharedPointer<Preset>(new Preset);
    QTest::newRow("rich") << richPreset();
    // Every vignette preset gets a row named after it, so a new one is covered without a change
    // here.
    for (const VignettePreset &v : vignettePresets()) {
        QSharedPointer<Preset> p(new Preset);
        v.apply(*p->params());
        QTest::newRow(qPrintable(v.name)) << p;
    }
}

void TestPresetXml::writtenAndReadBackIsEqual()
{
    QFETCH(QSharedPointer<Preset>, preset);
    const QByteArray xml = written(*preset);
    const ReadResult back = readFirst(xml);
    QVERIFY(!back.error);
    // On failure the XML is printed, as the comparison alone does not tell which field differs.
    QVERIFY2(presetsEqual(*preset, *back.preset), xml.constData());
    // Beyond equal fields, the second text must match the first byte for byte.
    QCOMPARE(written(*back.preset), xml);
}

void TestPresetXml::freshPresetWritesOnlyTheGradientLayers()
{
    const QByteArray xml = written(Preset());
    QVERIFY(xml.contains("<correctionLayer1>"));
    QVERIFY(xml.contains("<correctionLayer2>"));
    QVERIFY(!xml.contains("<correctionLayer3>"));
    // Layers 1 and 2 are written although the layers are switched off as a whole.
    QCOMPARE(elementText(xml, "bGroupGradfilter"), QString("false"));
    // The last argument is the occurrence in document order, counted from 0.
    QCOMPARE(elementText(xml, "bGroupFinishing", 0), QString("false"));
    QCOMPARE(elementText(xml, "bGroupFinishing", 1), QString("false"));
    // the Light Portrait Vignette is prepared in layer 2
    QCOMPARE(elementText(xml, "iFinishExposure", 1), QString("-25"));
    QCOMPARE(elementText(xml, "mask.type"), QString("2"));
    // version 3 repeats fbEyeCircles with the same value
    QCOMPARE(xml.count("<fbEyeCircles>50</fbEyeCircles>"), 2);
    // the layer-3 element would not carry LUTs; layer 1 does
    QVERIFY(elementText(xml, "correctionLayer1").contains("7215dd55be396c262099798f7d37f084") == false);
    QVERIFY(xml.contains("<guidBuiltinInlutSky>00000000000000000000000000000000</guidBuiltinInlutSky>"));
}

void TestPresetXml::disabledGradientLayersAreStillWritten()
{
    Preset p;
    // All three layers get a mask before the common switch is turned off, which shows that the
    // mask decides whether layer 3 is written and the switch does not.
    p.params()->layerMask(1).type = MASK_TOP;
    p.params()->layerMask(2).type = MASK_BOTTOM;
    p.params()->layerMask(3).type = MASK_ALL;
    p.params()->setLayersEnabled(false);
    const QByteArray xml = written(p);
    QCOMPARE(elementText(xml, "bGroupGradfilter"), QString("false"));
    QVERIFY(xml.contains("<correctionLayer1>") && xml.contains("<correctionLayer2>"));
    // The digits of a LUT identifier are text and can be looked for here; the name of the LUT
    // switch is a tag, so the next check searches the raw XML from layer 3 onwards.
    const QString layer3 = elementText(xml, "correctionLayer3");
    QVERIFY(!layer3.contains("7215dd55"));
    QVERIFY(!xml.mid(xml.indexOf("<correctionLayer3>")).contains("<bBuiltinInLutSky>"));
}

// In version 2 a switch is written as on only if its group is on too, as that layout has no group
// elements. The stored fields are not changed by this, which the version-3 writing of the same
// preset shows.
void TestPresetXml::versionTwoWritesGatedValues()
{
    Preset p;
    p.version = 2;
    p.names = {{"en", " Old style "}};
    VEKParams &b = *p.layerParams(0);
    b.bGroupDetails = false; // sharpening and noise removal on, but the group off
    b.bGroupEyes = false;    // red-eye 1, group off
    b.tintScale = 1.5f;
    b.iFidelity = 30;
    b.iBlackEnhance = 20;
    const QByteArray xml = written(p);
    // Version 2 has a single name element, and its text is trimmed.
    QCOMPARE(elementText(xml, "name"), QString("Old style"));
    QCOMPARE(elementText(xml, "sharpenOn"), QString("false"));
    QCOMPARE(elementText(xml, "noiseRemovalOn"), QString("false"));
    // The stored value is 1; with the eyes group off it is written as 0.
    QCOMPARE(elementText(xml, "redeye"), QString("0"));
    QCOMPARE(elementText(xml, "tintScale"), QString("100"));
    // The percentage is written as a fraction: 30 becomes 0.3.
    QCOMPARE(elementText(xml, "DCFLevel"), QString("0.3"));
    QCOMPARE(elementText(xml, "blackEnhance"), QString("20"));
    QCOMPARE(elementText(xml, "FAEOn"), QString("true"));
    QCOMPARE(elementText(xml, "LXVersion"), QString("2"));
    // Gradient layers, icons, group switches and LUTs have no place in the version-2 form and are
    // left out.
    QVERIFY(!xml.contains("correctionLayer"));
    QVERIFY(!xml.contains("<icons"));
    QVERIFY(!xml.contains("bGroup"));
    QVERIFY(!xml.contains("LUT"));

    // version 3 keeps the stored red-eye value and writes 1.5 as 150
    p.version = 3;
    // Only the version number was changed; the field values are still those set at the top.
    const QByteArray v3 = written(p);
    QCOMPARE(elementText(v3, "redeye"), QString("1"));
    QCOMPARE(elementText(v3, "tintScale"), QString("150"));

    // read with LXVersion 2, it is written back in the version-2 form
    const ReadResult back = readFirst(xml);
    // The version read decides the layout of the next save, so an old file is not converted merely
    // by being loaded.
    QCOMPARE(back.preset->version, 2);
    QVERIFY(!written(*back.preset).contains("<names>"));
}

// Without any group element in the file, the group switches are worked out from the single
// switches. The profile says version 3, so the missing elements trigger this and not the version.
void TestPresetXml::versionTwoReadDerivesGroups()
{
    ReadResult r =
        readFirst(profileWith("<sharpenOn>true</sharpenOn><noiseRemovalOn>false</noiseRemovalOn>"
                              "<exposureOn>false</exposureOn><contrastOn>false</contrastOn>"
                              "<lightDiffusionOn>false</lightDiffusionOn><skinDepthOn>false</skinDepthOn>"
                              "<DCFLevel>0.9</DCFLevel><blackEnhance>3</blackEnhance><FAEOn>false</FAEOn>"));
    QVERIFY(!r.error);
    const VEKParams &b = *r.preset->layerParams(0);
    // Sharpening alone is enough; noise removal is off.
    QVERIFY(b.bGroupDetails);
    QVERIFY(!b.bGroupTone);
    QVERIFY(b.bGroupEyes); // red-eye 1 from the defaults
    QVERIFY(!b.bGroupColor);
    // the version-2 names of four fields are read into them
    QCOMPARE(b.iFidelity, 90);
    QCOMPARE(b.iBlackEnhance, 3);
    QVERIFY(!b.bFAE);
}

void TestPresetXml::versionTwoNamesReadIntoTheirFields_data()
{
    QTest::addColumn<QByteArray>("correction");
    QTest::addColumn<int>("fidelity");
    QTest::addColumn<int>("lightDiffusion");
    // Fractions become percentages: 0.8 gives 80 and 0.3 gives 30.
    QTest::newRow("fractions")
        << QByteArray("<DCFLevel>0.8</DCFLevel><lightDiffusionLevel>0.3</lightDiffusionLevel>") << 80 << 30;
    // Rounded to the nearest percent: 45.6 gives 46 and 0.4 gives 0.
    QTest::newRow("between whole percents")
        << QByteArray("<DCFLevel>0.456</DCFLevel><lightDiffusionLevel>0.004</lightDiffusionLevel>") << 46
        << 0;
    // Text that is no number reads as 0. The light diffusion is not in the file and keeps its
    // default of 50, as in the last two rows.
    QTest::newRow("no number") << QByteArray("<DCFLevel>much</DCFLevel>") << 0 << 50;
    // Limited to 0 and 100 at either end.
    QTest::newRow("beyond the range")
        << QByteArray("<DCFLevel>1e30</DCFLevel><lightDiffusionLevel>-4</lightDiffusionLevel>") << 100 << 0;
    // Infinity goes to the upper end here, whereas in tintScale it gives 0, as a row of the
    // clamping test shows.
    QTest::newRow("not a number")
        << QByteArray("<DCFLevel>nan</DCFLevel><lightDiffusionLevel>inf</lightDiffusionLevel>") << 0 << 100;
    // the current name wins, whichever comes first
    QTest::newRow("current name first")
        << QByteArray("<iFidelity>20</iFidelity><DCFLevel>0.8</DCFLevel>") << 20 << 50;
    QTest::newRow("current name last")
        << QByteArray("<DCFLevel>0.8</DCFLevel><iFidelity>20</iFidelity>") << 20 << 50;
}

void TestPresetXml::versionTwoNamesReadIntoTheirFields()
{
    QFETCH(QByteArray, correction);
    QFETCH(int, fidelity);
    QFETCH(int, lightDiffusion);
    const ReadResult r = readFirst(profileWith(correction));
    QVERIFY(!r.error);
    QCOMPARE(r.preset->layerParams(0)->iFidelity, fidelity);
    QCOMPARE(r.preset->layerParams(0)->iLightDiffusion, lightDiffusion);
}

void TestPresetXml::versionTwoFileKeepsItsValuesWhenRewritten()
{
    const QByteArray file =
        "<profile><name>Old</name><uid>9</uid><LXVersion>2</LXVersion><correction>"
        "<DCFOn>true</DCFOn><DCFLevel>0.8</DCFLevel><lightDiffusionOn>true</lightDiffusionOn>"
        "<lightDiffusionLevel>0.3</lightDiffusionLevel><blackEnhance>7</blackEnhance>"
        "<FAEOn>false</FAEOn></correction></profile>";
    const ReadResult first = readFirst(file);
    QVERIFY(!first.error);
    // The profile was read as version 2, so the older names and the fractions are used again.
    const QByteArray once = written(*first.preset);
    // Compared as text, so that 0.8 does not come back with a tail of digits from the conversion.
    QCOMPARE(elementText(once, "DCFLevel"), QString("0.8"));
    QCOMPARE(elementText(once, "lightDiffusionLevel"), QString("0.3"));
    QCOMPARE(elementText(once, "blackEnhance"), QString("7"));
    QCOMPARE(elementText(once, "FAEOn"), QString("false"));
    const ReadResult second = readFirst(once);
    const VEKParams &b = *second.preset->layerParams(0);
    QCOMPARE(b.iFidelity, 80);
    QCOMPARE(b.iLightDiffusion, 30);
    QCOMPARE(b.iBlackEnhance, 7);
    QVERIFY(!b.bFAE);
    // Compared with the first rewrite rather than the file, because saving also writes elements
    // that the file left out.
    QCOMPARE(written(*second.preset), once);
}

// One group element anywhere in the correction is taken as a sign that the file states its groups,
// and no group at all is derived, including those it does not mention.
void TestPresetXml::namedGroupSuppressesDerivation()
{
    ReadResult r = readFirst(profileWith("<bGroupDetails>false</bGroupDetails><exposureOn>false</exposureOn>"
                                         "<contrastOn>false</contrastOn><TCCOn>true</TCCOn>"));
    // Refers into the first preset and must not be used once r is assigned again below.
    const VEKParams &b = *r.preset->layerParams(0);
    QVERIFY(!b.bGroupDetails);
    QVERIFY(b.bGroupTone);   // kept, not derived
    QVERIFY(!b.bGroupColor); // kept, not derived
    // the layers switch alone also counts as a group element
    r = readFirst(profileWith("<bGroupGradfilter>true</bGroupGradfilter><TCCOn>true</TCCOn>"));
    QVERIFY(r.preset->params()->layersEnabled());
    QVERIFY(!r.preset->layerParams(0)->bGroupColor);
}

void TestPresetXml::boolText_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("expected");
    // Letter case is ignored, but true is the only word that switches on; 1 and yes count as off.
    QTest::newRow("true") << QByteArray("true") << true;
    QTest::newRow("TRUE") << QByteArray("TRUE") << true;
    QTest::newRow("True") << QByteArray("True") << true;
    QTest::newRow("1") << QByteArray("1") << false;
    QTest::newRow("yes") << QByteArray("yes") << false;
    QTest::newRow("empty") << QByteArray("") << false;
}

void TestPresetXml::boolText()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, expected);
    // The group element keeps the derivation of groups out of this test.
    const ReadResult r = readFirst(profileWith("<TCCOn>" + text + "</TCCOn><bGroupColor>true</bGroupColor>"));
    QCOMPARE(r.preset->layerParams(0)->TCCOn, expected);
}

void TestPresetXml::valueCodes()
{
    // Some file values are coded differently from the fields: tintScale is in hundredths, so 150
    // gives 1.5, and the two fb modes count from 1 in the file and from 0 in memory, so 2 gives 1
    // and 1 gives 0.
    ReadResult r = readFirst(profileWith("<tintScale>150</tintScale><fbSmoothMode>2</fbSmoothMode>"
                                         "<fbSkinToningType>1</fbSkinToningType><TCC>abc</TCC>"
                                         "<colorBlush>4294967295</colorBlush><outLUT>zz</outLUT>"
                                         "<shrp_scal_1>1.25</shrp_scal_1><skinToneScale>x</skinToneScale>"));
    const VEKParams &b = *r.preset->layerParams(0);
    QCOMPARE(b.tintScale, 1.5f);
    QCOMPARE(b.fbSmoothMode, 1);
    QCOMPARE(b.fbSkinToningType, 0);
    QCOMPARE(b.TCC, 0);
    // The largest 32-bit value does not fit a signed int and has to be read as unsigned.
    QCOMPARE(b.colorBlush, 0xFFFFFFFFu);
    // Text that is not a valid identifier gives the zero one, just as bad numbers give 0.
    QVERIFY(guidEqual(b.outLUT, zeroGuid()));
    QCOMPARE(b.shrp_scal_1, 1.25f);
    QCOMPARE(b.skinToneScale, 0.0f);

    Preset p;
    const QByteArray xml = written(p);
    // Contrast is written in hundredths, so 0.5 becomes 50, while shrp_scal_1 below is written as
    // it is.
    QCOMPARE(elementText(xml, "contrast"), QString("50"));
    QCOMPARE(elementText(xml, "shrp_scal_1"), QString("0.5"));
    QCOMPARE(elementText(xml, "mask.feather"), QString("0.8"));
    QCOMPARE(elementText(xml, "fbSmoothMode"), QString("2"));
    // Colours are written as one unsigned decimal number, alpha included: 0xFFF5BCA9 appears as
    // 4294294697.
    QCOMPARE(elementText(xml, "colorSkinToning"), QString::number(0xFFF5BCA9u));
    QCOMPARE(elementText(xml, "guidBuiltinInlutFoliageGreen"), QString("7215dd55be396c262099798f7d37f084"));
    p.params()->layerMask(1).feather = 0.5f;
    QCOMPARE(elementText(written(p), "mask.feather"), QString("0.5"));
}

void TestPresetXml::aliases_data()
{
    QTest::addColumn<QByteArray>("correction");
    QTest::addColumn<int>("noiseDetail");
    QTest::addColumn<int>("tintMethod");
    QTest::addColumn<int>("fbSmooth");
    // The newer name wins in either order, so the reader cannot simply take the last value.
    // Columns that a row does not touch hold the defaults: 0, 1 and 50.
    QTest::newRow("old name then new")
        << QByteArray("<noiseDetails>3</noiseDetails><noiseDetail>5</noiseDetail>") << 5 << 1 << 50;
    QTest::newRow("new name then old")
        << QByteArray("<noiseDetail>5</noiseDetail><noiseDetails>3</noiseDetails>") << 5 << 1 << 50;
    QTest::newRow("old name alone") << QByteArray("<noiseDetails>-2</noiseDetails>") << -2 << 1 << 50;
    // whiteBalanceType and tintMethod feed the same field, and tintMethod wins in either order.
    QTest::newRow("white balance then tint")
        << QByteArray("<whiteBalanceType>3</whiteBalanceType><tintMethod>2</tintMethod>") << 0 << 2 << 50;
    QTest::newRow("tint then white balance")
        << QByteArray("<tintMethod>2</tintMethod><whiteBalanceType>3</whiteBalanceType>") << 0 << 2 << 50;
    // This field falls back to 1, not to the 0 that other numbers get.
    QTest::newRow("smoothing not a number") << QByteArray("<fbSmooth>soft</fbSmooth>") << 0 << 1 << 1;
    // For one name given twice, the last value counts.
    QTest::newRow("later value wins")
        << QByteArray("<fbSmooth>20</fbSmooth><fbSmooth>30</fbSmooth>") << 0 << 1 << 30;
}

void TestPresetXml::aliases()
{
    QFETCH(QByteArray, correction);
    QFETCH(int, noiseDetail);
    QFETCH(int, tintMethod);
    QFETCH(int, fbSmooth);
    const ReadResult r = readFirst(profileWith(correction));
    QCOMPARE(r.preset->layerParams(0)->noiseDetail, noiseDetail);
    QCOMPARE(r.preset->layerParams(0)->tintMethod, tintMethod);
    QCOMPARE(r.preset->layerParams(0)->fbSmooth, fbSmooth);
}

void TestPresetXml::unmaskedGradientLayerStaysUnmasked()
{
    // The user took the gradient off layer 1 and left the layers on.
    Preset p;
    p.params()->setLayersEnabled(true);
    // A new preset has a mask on layer 1. If the unmasked layer were left out of the file, reading
    // would bring that default mask back, so layers 1 and 2 are written even without one.
    p.params()->layerMask(1).type = MASK_NONE;
    const QByteArray once = written(p);
    const ReadResult back = readFirst(once);
    QVERIFY(!back.error);
    QCOMPARE(back.preset->params()->layerMask(1).type, int(MASK_NONE));
    QVERIFY(back.preset->params()->layerMask(2).type != MASK_NONE);
    QCOMPARE(written(*back.preset), once);
    // A layer no new preset masks is still left out when unmasked.
    QVERIFY(!once.contains("<correctionLayer3>"));
}

void TestPresetXml::carriageReturnsInTextsSurviveSaving_data()
{
    QTest::addColumn<int>("version");
    // Both layouts are tested because they store names and descriptions in different elements.
    QTest::newRow("version 3") << 3;
    QTest::newRow("version 2") << 2;
}

void TestPresetXml::carriageReturnsInTextsSurviveSaving()
{
    QFETCH(int, version);
    Preset p;
    p.version = version;
    p.names = {{"user", "Line\rbreak"}};
    // An XML parser turns a bare carriage return, and one followed by a line feed, into a single
    // line feed. They survive only if the writer puts them down as character references.
    p.descriptions = {{"user", "one\r\ntwo\r"}};
    const QByteArray once = written(p);
    const ReadResult back = readFirst(once);
    QVERIFY(!back.error);
    QCOMPARE(back.preset->name(), QString("Line\rbreak"));
    QCOMPARE(back.preset->description(), QString("one\r\ntwo\r"));
    QCOMPARE(written(*back.preset), once);
    // The group's names too.
    PresetGroup group;
    group.setName("Mine\rtoo", "user");
    QByteArray groupXml;
    QXmlStreamWriter writer(&groupXml);
    group.write(writer);
    QXmlStreamReader reader(groupXml);
    QVERIFY(reader.readNextStartElement());
    // readGroup returns a group that the caller owns.
    std::unique_ptr<PresetGroup> read(readGroup(reader, false, false));
    QVERIFY(!reader.hasError());
    QCOMPARE(read->name("user"), QString("Mine\rtoo"));
}

void TestPresetXml::unknownVersionWithoutSourceIsWrittenAsVersionThree_data()
{
    QTest::addColumn<int>("version");
    // Versions above and below the two supported ones, including zero and a negative number, must
    // all be treated alike.
    QTest::newRow("newer") << 7;
    QTest::newRow("older") << 1;
    QTest::newRow("none") << 0;
    QTest::newRow("negative") << -4;
}

void TestPresetXml::unknownVersionWithoutSourceIsWrittenAsVersionThree()
{
    // Read without its document's text the preset has no source to go back
    // as: it is written in the full form, which is version 3, never in that
    // layout under a number that promises another.
    QFETCH(int, version);
    const QByteArray file = "<profile><LXVersion>" + QByteArray::number(version) +
                            "</LXVersion><names><name lang=\"en\">Future</name></names><uid>3</uid>"
                            "<correction><iFidelity>70</iFidelity></correction><futureThing>x</futureThing>"
                            "</profile>";
    const ReadResult r = readFirst(file);
    // The number read stays in the preset; it is replaced by 3 only in the text written.
    QCOMPARE(r.preset->version, version);
    QVERIFY(r.preset->source.isEmpty());
    const QByteArray xml = written(*r.preset);
    QCOMPARE(elementText(xml, "LXVersion"), QString("3"));
    QCOMPARE(elementText(xml, "name"), QString("Future"));
    QCOMPARE(elementText(xml, "iFidelity"), QString("70"));
    const ReadResult back = readFirst(xml);
    QVERIFY(!back.error);
    QCOMPARE(back.preset->version, 3);
    // The version is the one expected difference. It is set back so that the comparison covers
    // everything else.
    back.preset->version = version;
    QVERIFY(presetsEqual(*r.preset, *back.preset));
}

void TestPresetXml::profileFieldsReadStrictly()
{
    // Covers the fields that stand directly in the profile. redeye is accepted there too, outside
    // a correction, and lands in layer 0.
    ReadResult r =
        readFirst("<profile><current>True</current><uid>twelve</uid><readonly>true</readonly>"
                  "<redeye>2</redeye><name> Plain </name><description> d </description></profile>");
    // Unlike the switches in a correction, current does not accept True with a capital letter.
    QVERIFY(!r.preset->current);
    // A uid that is not a number reads as 0, the same as a missing one.
    QCOMPARE(r.preset->uid, 0);
    QVERIFY(r.preset->readOnly);
    QCOMPARE(r.preset->layerParams(0)->redeye, 2);
    // A name without a list of languages is filed under "user". The map keeps the spaces; trimming
    // happens when the name is looked up.
    QCOMPARE(r.preset->names.value("user"), QString(" Plain "));
    QCOMPARE(r.preset->description("de"), QString(" d "));
    // A profile without a version element counts as version 3.
    QCOMPARE(r.preset->version, 3);
    r = readFirst("<profile><names><name>no language</name><name lang='es'>Hola</name></names></profile>");
    // The entry without a language is dropped.
    QCOMPARE(r.preset->names.size(), 1);
    QCOMPARE(r.preset->uid, 0);
}

void TestPresetXml::nameLookup()
{
    Preset p;
    QCOMPARE(p.name(), QString());
    p.names = {{"user", "  Spaced  "}};
    QCOMPARE(p.name("de"), QString("Spaced"));
    QCOMPARE(p.name(), QString("Spaced"));
    p.names = {{"de", "Deutsch"}, {"fr", "Français"}};
    // Spanish is absent and so is English, so the first entry in key order is taken: de before fr.
    QCOMPARE(p.name("es"), QString("Deutsch"));
    QCOMPARE(p.name("fr"), QString("Français"));
    p.names.insert("en", "English");
    // With English present it is preferred to the first entry, although de still sorts before en.
    QCOMPARE(p.name("es"), QString("English"));
    QCOMPARE(p.name(), QString("English")); // the interface language of the test is English
    // This setting is shared by all presets in the process and overrides the locale, hence the
    // reset afterwards.
    setPresetUiLanguage("fr");
    QCOMPARE(p.name(), QString("Français"));
    setPresetUiLanguage(QString());
    p.descriptions = {{"user", "  keep spaces "}};
    // Descriptions keep their outer spaces, unlike names.
    QCOMPARE(p.description("fr"), QString("  keep spaces "));
}

void TestPresetXml::setNameChangesOnlyExistingEntries()
{
    Preset p;
    p.names = {{"en", "English"}};
    // There is no German and no user entry, so nothing changes and none is added.
    p.setName("Neu", "de");
    QCOMPARE(p.names, (QMap<QString, QString>{{"en", "English"}}));
    p.names = {{"user", "Mine"}, {"de", "Meins"}};
    // Both the user entry and the one for the given language are replaced, so that they do not
    // contradict each other.
    p.setName("Neu", "de");
    QCOMPARE(p.names, (QMap<QString, QString>{{"user", "Neu"}, {"de", "Neu"}}));
}

void TestPresetXml::iconsSkippedWhenNotAsked()
{
    const QSharedPointer<Preset> rich = richPreset();
    const QByteArray xml = written(*rich);
    // The icon records are in the XML but are passed over when they are not asked for.
    QVERIFY(readFirst(xml, false).preset->icons.isEmpty());
    const ReadResult withIcons = readFirst(xml, true);
    QCOMPARE(withIcons.preset->iconData("builtIn").data, QByteArray(":/Style/preset_icons/527-car.svg"));
    QCOMPARE(withIcons.preset->iconData("png").data, QByteArray("\x00\x01\xff", 3));
    // A null format tells the caller that there is no record of that kind.
    QVERIFY(withIcons.preset->iconData("jpeg").format.isNull());
}

void TestPresetXml::copyIsEqualWhateverGroupAndOrigin()
{
    const QSharedPointer<Preset> rich = richPreset();
    Preset copy;
    copy.copyFrom(rich);
    QVERIFY(presetsEqual(*rich, copy));
    PresetGroup group("g");
    // Which group a preset is in and whether it is built in say nothing about its content and are
    // ignored by the comparison; the uid is not.
    copy.group = &group;
    copy.isBuiltIn = !rich->isBuiltIn;
    QVERIFY(presetsEqual(*rich, copy));
    copy.uid += 1;
    QVERIFY(presetDiffers(*rich, copy));
}

void TestPresetXml::brokenXmlIsAnError()
{
    // The input simply ends, with two elements still open.
    const ReadResult r = readFirst("<profile><uid>5</uid><correction><TCC>12</TCC>");
    QVERIFY(r.error);
    QVERIFY(r.preset); // made, for the caller to drop
    // The closing tag does not match the opening one.
    QCOMPARE(readFirst("<profile><uid>5</uid><correction><TCC>12</TC></correction></profile>").error, true);
}

void TestPresetXml::childInsideValueIsAnError()
{
    // An element that should hold only text contains another element. The reader stops with an
    // error there: the value before it is kept and the one after it is never reached.
    const ReadResult r =
        readFirst(profileWith("<TCC>7</TCC><strength><b>90</b></strength><governor>20</governor>"));
    QVERIFY(r.error);
    QCOMPARE(r.preset->layerParams(0)->TCC, 7);
    QCOMPARE(r.preset->layerParams(0)->governor, 50); // reading stopped before it
}

void TestPresetXml::outOfRangeValuesAreClamped_data()
{
    QTest::addColumn<QByteArray>("profile");
    QTest::addColumn<QString>("field");
    QTest::addColumn<double>("expected");
    QTest::newRow("strength above") << profileWith("<strength>100000</strength>") << "strength" << 150.0;
    QTest::newRow("level below") << profileWith("<fbSmooth>-40</fbSmooth>") << "fbSmooth" << 0.0;
    // Too many digits even for 64 bits. The number still goes to the upper limit and is not
    // treated as unreadable, which would give 0.
    QTest::newRow("int beyond 64 bits")
        << profileWith("<TCC>99999999999999999999999999</TCC>") << "TCC" << 200.0;
    // This field has no narrower range of its own, so the limit is that of int.
    QTest::newRow("int beyond 32 bits") << profileWith("<iDynamicRangeMode>-5000000000</iDynamicRangeMode>")
                                        << "iDynamicRangeMode" << double(std::numeric_limits<int>::min());
    // The limit applies to the stored value, which is a hundredth of the one in the file.
    QTest::newRow("scale times 100") << profileWith("<contrast>1e30</contrast>") << "contrast" << 1.0;
    QTest::newRow("real beyond float")
        << profileWith("<shrp_scal_1>1e300</shrp_scal_1>") << "shrp_scal_1" << 2.0;
    // A NaN kept in the field would make the preset unequal to itself, as NaN never equals NaN.
    QTest::newRow("not a number") << profileWith("<skinToneScale>nan</skinToneScale>") << "skinToneScale"
                                  << 0.0;
    QTest::newRow("infinity") << profileWith("<tintScale>inf</tintScale>") << "tintScale" << 0.0;
    QTest::newRow("finishing") << QByteArray(
                                      "<profile><correctionLayer3><iFinishExposure>900</iFinishExposure>"
                                      "<mask.type>1</mask.type></correctionLayer3></profile>")
                               << "iFinishExposure" << 100.0;
    // An unknown mask type has no nearest neighbour, so it becomes no mask at all.
    QTest::newRow("mask type") << QByteArray("<profile><correctionLayer1><mask.type>99</mask.type>"
                                             "</correctionLayer1></profile>")
                               << "mask.type" << double(MASK_NONE);
    QTest::newRow("mask geometry") << QByteArray("<profile><correctionLayer2><mask.width>-1e38</mask.width>"
                                                 "</correctionLayer2></profile>")
                                   << "mask.width" << -1000.0;
    QTest::newRow("mask nan") << QByteArray("<profile><correctionLayer2><mask.angle>NaN</mask.angle>"
                                            "</correctionLayer2></profile>")
                              << "mask.angle" << 0.0;
}

void TestPresetXml::outOfRangeValuesAreClamped()
{
    QFETCH(QByteArray, profile);
    QFETCH(QString, field);
    QFETCH(double, expected);
    // Each row has one bad value and must raise this warning once; clamping is reported but is not
    // an error.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Preset::read : correction.*out of range"));
    const ReadResult r = readFirst(profile);
    QVERIFY(!r.error);
    const VEKParams &b0 = *r.preset->layerParams(0);
    // A row whose field has no branch below would leave this at 0 and pass if it expects 0, so a
    // new field needs a branch as well.
    double value = 0;
    if (field == "strength")
        value = b0.strength;
    else if (field == "fbSmooth")
        value = b0.fbSmooth;
    else if (field == "TCC")
        value = b0.TCC;
    else if (field == "iDynamicRangeMode")
        value = b0.iDynamicRangeMode;
    else if (field == "contrast")
        value = double(b0.contrast);
    else if (field == "shrp_scal_1")
        value = double(b0.shrp_scal_1);
    else if (field == "skinToneScale")
        value = double(b0.skinToneScale);
    else if (field == "tintScale")
        value = double(b0.tintScale);
    else if (field == "iFinishExposure")
        value = r.preset->layerParams(3)->iFinishExposure;
    else if (field == "mask.type")
        value = r.preset->params()->layerMask(1).type;
    else if (field == "mask.width")
        value = double(r.preset->params()->layerMask(2).width);
    else if (field == "mask.angle")
        value = double(r.preset->params()->layerMask(2).angle);
    // The limits used here, such as 1, 2 and -1000, are exact in a float, so widening to double
    // adds no difference.
    QCOMPARE(value, expected);
    // a clamped preset is a sound preset: it equals itself and writes again
    QVERIFY(presetsEqual(*r.preset, *r.preset));
    QVERIFY(!written(*r.preset).isEmpty());
}

void TestPresetXml::unknownElementsAreSkipped()
{
    // Unknown elements stand in the profile, inside the correction and as a layer number that does
    // not exist. The known values behind them can be read only if each one was skipped down to its
    // own end tag.
    const ReadResult r =
        readFirst("<profile><future><deep><deeper>x</deeper></deep></future><uid>9</uid>"
                  "<correction><newFeature a='1'><x/></newFeature><TCC>33</TCC></correction>"
                  "<correctionLayer7><iFinishTemp>5</iFinishTemp></correctionLayer7></profile>");
    QVERIFY(!r.error);
    QCOMPARE(r.preset->uid, 9);
    QCOMPARE(r.preset->layerParams(0)->TCC, 33);
}

void TestPresetXml::brokenProfileDoesNotHarmItsGroupNeighbours()
{
    // A damaged profile inside a group: the reader reports the error, the group
    // keeps the presets read before it, and nothing read is altered.
    const QByteArray xml = "<group><names><name lang='en'>G</name></names>"
                           "<profile><uid>1</uid><correction><TCC>10</TCC></correction></profile>"
                           "<profile><uid>2</uid><correction><TCC>20</TCC></correction></profile>"
                           "<profile><uid>3</uid><correction><TCC>3&0</TCC></correction></profile>"
                           "</group>";
    // The third profile breaks at the ampersand in its TCC value, which starts no valid reference.
    QXmlStreamReader reader(xml);
    QVERIFY(reader.readNextStartElement());
    std::unique_ptr<PresetGroup> group(readGroup(reader, false, true));
    QVERIFY(reader.hasError());
    // The damaged profile is not added, so only the first two are there.
    QCOMPARE(group->presets().size(), 2);
    QCOMPARE(group->presets().at(1)->layerParams(0)->TCC, 20);
}

void TestPresetXml::entityExpansionIsBounded()
{
    QByteArray xml = "<?xml version='1.0'?><!DOCTYPE profile [<!ENTITY a0 '0123456789'>";
    // Each entity repeats the one before it ten times. a0 has 10 characters, a1 has 100, and a11
    // would have 10 to the power of 12.
    for (int i = 1; i < 12; ++i)
        xml += QByteArray("<!ENTITY a") + QByteArray::number(i) + " '" +
               QByteArray("&a").append(QByteArray::number(i - 1)).append(';').repeated(10) + "'>";
    xml += "]><profile><name>&a11;</name><uid>5</uid></profile>";
    QElapsedTimer timer;
    timer.start();
    const ReadResult r = readFirst(xml);
    QVERIFY(r.error); // refused, not expanded to 10^12 characters
    // An error alone is not enough, since it could also come after a long expansion; the generous
    // limit only rules that out.
    QVERIFY(timer.elapsed() < 5000);
}

void TestPresetXml::gradientLayerLutsStayInEffect()
{
    Preset p;
    // A vignette that uses built-in LUTs in layers 1 and 2. These take effect only while the
    // layer's colour group is on, so the group switch must survive the round trip together with
    // them.
    applyVignettePreset(vignettePresets(), *p.params(), "Desert Landscape Gradient");
    const ReadResult back = readFirst(written(p));
    for (int layer = 1; layer <= 2; ++layer) {
        const VEKParams &b = *back.preset->layerParams(layer);
        QVERIFY(b.bGroupColor);
        QVERIFY(groupSwitch(b, VekGroup::Color) && (b.bBuiltinInLutSky || b.bBuiltinInLutFoliage));
    }
    // A vignette is recognised by its values, so one value changed by saving would make it
    // unrecognisable.
    QVERIFY(findVignettePreset(vignettePresets(), *back.preset->params()));
    // a gradient layer without LUTs has its colour group off
    QVERIFY(!readFirst(written(Preset())).preset->layerParams(1)->bGroupColor);
}

void TestPresetXml::scaledValuesSurviveSaving()
{
    // Panels store levels as slider / 100; saving must not lose a step.
    for (int step = 0; step <= 150; ++step) {
        Preset p;
        // The remainder keeps contrast within 0 to 1: step 100 gives 1.0 and step 101 starts again
        // at 0. The other two run on to their limits, 1.5 and 2.0. At step 29 the float is about
        // 0.28999999, so cutting off after the multiplication could save 28.
        p.layerParams(0)->contrast = static_cast<float>(step % 101) / 100.0f;
        p.layerParams(0)->tintScale = static_cast<float>(step) / 100.0f;
        // Multiples of 1/75 mostly have no finite decimal form, and this field is not stored in
        // hundredths, so it depends on enough digits being written.
        p.layerParams(0)->shrp_scal_1 = static_cast<float>(step) / 75.0f;
        const ReadResult back = readFirst(written(p));
        QCOMPARE(back.preset->layerParams(0)->contrast, p.layerParams(0)->contrast);
        QCOMPARE(back.preset->layerParams(0)->tintScale, p.layerParams(0)->tintScale);
        QCOMPARE(back.preset->layerParams(0)->shrp_scal_1, p.layerParams(0)->shrp_scal_1);
    }
}

void TestPresetXml::hundredthsStayOnTheirGrid_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("saved");
    // The file's unit is a hundredth, so this is half a step, not one half; it is rounded up to 1.
    QTest::newRow("a fraction written by hand") << QByteArray("0.5") << QString("1");
    QTest::newRow("just below a step") << QByteArray("49.4") << QString("49");
    // 33.51 is read as 0.34 and saved as 34.
    QTest::newRow("just above half a step") << QByteArray("33.51") << QString("34");
    QTest::newRow("a whole step") << QByteArray("72") << QString("72");
    QTest::newRow("a tiny fraction") << QByteArray("0.0001") << QString("0");
}

void TestPresetXml::hundredthsStayOnTheirGrid()
{
    // A value in hundredths read off the grid would be saved rounded and read
    // back different: every save of the preset would move it again.
    QFETCH(QByteArray, text);
    QFETCH(QString, saved);
    // The rounding happens on reading, so the field already holds a value that can be written
    // without loss.
    const ReadResult first = readFirst(profileWith("<contrast>" + text + "</contrast>"));
    const QByteArray xml = written(*first.preset);
    QCOMPARE(elementText(xml, "contrast"), saved);
    const ReadResult second = readFirst(xml);
    // The second read must find the same value as the first, which shows that saving no longer
    // moves it.
    QCOMPARE(second.preset->layerParams(0)->contrast, first.preset->layerParams(0)->contrast);
    QCOMPARE(elementText(written(*second.preset), "contrast"), saved);
}

QTEST_MAIN(TestPresetXml)
#include "tst_presetxml.moc"
