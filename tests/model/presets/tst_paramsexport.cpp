/*
 * Checks the text that parameter sets are exported to, for API 6.1 and for API 7 in C++ and C#
 * form. caseParams builds a named parameter set, the exporters turn it into text, and the result
 * is compared with a golden file or searched for single lines. The golden comparison catches any
 * change in the text, while the line checks spell out the rules for defaults, switches and layers.
 */
#include "model/params/qvekparams.h"
#include "model/presets/paramsexport.h"
#include "model/presets/preset.h"
#include "model/presets/vignettepreset.h"

#include <QFile>
#include <QtTest>

namespace
{

const QString kGoldenDir = QStringLiteral(LUMETTA_TEST_DATA_DIR "/paramsexport/");

// Compares with a golden file; LUMETTA_UPDATE_GOLDEN=1 rewrites it instead.
bool matchesGolden(const QString &name, const QByteArray &actual, QByteArray *expectedOut = nullptr)
{
    QFile file(kGoldenDir + name);
    // Any value counts, even 0. In this mode the function succeeds without comparing and leaves
    // expectedOut untouched.
    if (qEnvironmentVariableIsSet("LUMETTA_UPDATE_GOLDEN")) {
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write(actual);
        return true;
    }
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray expected = file.readAll();
    if (expectedOut)
        *expectedOut = expected;
    return expected == actual;
}

QVEKParams caseParams(const QString &name)
{
    QVEKParams p;
    // b refers to layer 0 inside p, so the writes below change the returned set. A name that
    // matches no branch returns the defaults.
    VEKParams &b = p.layerParams(0);
    if (name == "default")
        return p;
    // The look and the sky are switched on together with their groups, bGroupLooks and
    // bGroupColor, so they count as in use. Exports of this case begin with a warning.
    if (name == "looks") {
        b.boutLUT = true;
        b.bGroupLooks = true;
        b.iOutLUTstrength = 80;
        b.outLUT = guidFromHex(QByteArray("a150dd7b4dd12da3fa540df95dde938f"));
        b.bBuiltinInLutSky = true;
        b.bGroupColor = true;
        b.guidBuiltinInlutSky = guidFromHex(QByteArray("9b898c586addc5d7f27a03b2790523f4"));
        b.DCFOn = true;
        b.DCF = 1;
        b.aggressive = 2;
        b.skinDepthOn = true;
        b.skinDepthBias = 3;
        b.skinDepth = 80;
        b.fbSmoothMode = 0;
        b.fbSkinToningOn = true;
        b.bGroupMakeup = true;
        b.fbSkinToningType = 4;
        b.fbLipSharpType = 2;
        b.contrastMode = 1;
        return p;
    }
    if (name == "switches") {
        // Both switches go off while their strengths keep the defaults, so the export must write 0
        // from the switch alone.
        b.exposureOn = false;
        b.sharpenOn = false;
        b.fbCatchlightOn = true;
        b.fbCatchlight = 50;
        b.bNeutralDensity = true;
        b.iNeutralDensity = 45;
        b.boutLUT = true; // Looks group stays off
        b.outLUT = guidFromHex(QByteArray("a150dd7b4dd12da3fa540df95dde938f"));
        b.skinToneCorrectionOn = true;
        b.iDynamicRangeMode = 2;
        b.tintMethod = 3;
        b.tintScale = 1.25f;
        return p;
    }
    if (name == "layers") {
        applyVignettePreset(vignettePresets(), p, "Blue Sky Field Gradient");
        // The mask and group overrides follow the preset so that they win over whatever it stored
        // in these layers.
        p.layerMask(1).type = MASK_RADIAL;
        p.layerParams(2).bGroupFinishing = false;
        p.layerMask(3).type = MASK_ALL;
        // Layer 3 pairs a switched-on exposure of 20 with switched-off blacks of 30, which export
        // as 20 and 0.
        VEKParams &finishing = p.layerParams(3);
        finishing.bGroupFinishing = true;
        finishing.bFinishExposure = true;
        finishing.iFinishExposure = 20;
        finishing.bFinishBlacks = false;
        finishing.iFinishBlacks = 30;
        b.bGroupTone = false;
        return p;
    }
    return p;
}

} // namespace

class TestParamsExport : public QObject
{
    Q_OBJECT

  private slots:
    // Fixed so that the result does not depend on the language or number format of the machine.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English)); }

    void goldenTexts_data();
    void goldenTexts();
    void exportFileOfAFreshPreset();
    void defaultBlockLines();
    void gatedLines();
    void layerSectionLines();
};

void TestParamsExport::goldenTexts_data()
{
    QTest::addColumn<QString>("name");
    // The name serves as row tag, as key for caseParams and as the start of the golden file names.
    for (const char *name : {"default", "looks", "switches", "layers"})
        QTest::newRow(name) << QString(name);
}

void TestParamsExport::goldenTexts()
{
    QFETCH(QString, name);
    const QVEKParams p = caseParams(name);
    QByteArray expected;
    // API 6.1 receives layer 0 alone; the API 7 exporter takes the whole set, and its flag selects
    // C# syntax instead of C++.
    const QByteArray api61 = exportParamsApi61(p.layerParams(0)).toLatin1();
    QVERIFY2(matchesGolden(name + "_api61.txt", api61, &expected), api61.constData());
    const QByteArray cpp = exportParamsApi7(p, false).toLatin1();
    QVERIFY2(matchesGolden(name + "_api7_param.txt", cpp, &expected), cpp.constData());
    const QByteArray cs = exportParamsApi7(p, true).toLatin1();
    QVERIFY2(matchesGolden(name + "_api7_member.txt", cs, &expected), cs.constData());
}

void TestParamsExport::exportFileOfAFreshPreset()
{
    const Preset preset;
    const QByteArray file = parameterExportFileContent(preset);
    QVERIFY(matchesGolden("fresh_preset_export.txt", file));
    // The file holds the C++ block, then the C# block, then API 6.1, with an empty line between
    // them.
    QVERIFY(file.startsWith("[API v.7.x with 8.0 additions]\r\nC++ version\r\n; VEKCOREPARAM\r\n"));
    QVERIFY(file.contains("\r\n\r\n[API v.7.x with 8.0 additions]\r\nC# version\r\n"));
    QVERIFY(file.contains("Vek.m_Param.mask2.invert=false;\r\n\r\n[API v.6.1]\r\n"));
    QVERIFY(file.endsWith("skinSmoothingType=SFB_SKIN_SMOOTHING_EVEN\r\n\r\n\r\n"));
    QVERIFY(!file.contains("\n\n")); // every line feed is stored as CR LF
    // The cast matters where char is signed: a byte above 127 would be negative there and pass the
    // comparison.
    for (char c : file)
        QVERIFY(static_cast<unsigned char>(c) < 128);
}

void TestParamsExport::defaultBlockLines()
{
    const QVEKParams p;
    const QString t61 = exportParamsApi61(p.layerParams(0));
    QVERIFY(t61.startsWith("[API v.6.1]\n"));
    // The closing line feed pins the whole value, so a depth written as 0.505 would not pass for
    // 0.50.
    for (const char *line :
         {"bTintCorrection=false\n", "eTintMethod=TINTCORRECT_DEFAULT\n", "fTintScale=0.00\n", "bASS=true\n",
          "piExposureStrength=100\n", "fDepth=0.50\n", "eDepthMode=HIGH_CONTRAST\n", "eBias=BIAS_NONE\n",
          "\nfBiasScale=0.0\n", "bSharpen=true\n", "fSharpen=0.50\n", "eRedEye=1\n", "catchlightLevel=0\n",
          "skinSmoothingLevel=50\n"})
        QVERIFY2(t61.contains(line), line);

    const QString cpp = exportParamsApi7(p, false);
    const QString cs = exportParamsApi7(p, true);
    QVERIFY(!cpp.contains("Warning") && !cs.contains("Warning"));
    QVERIFY(cpp.contains("\nparam.core.iContrast=50;\n"));
    QVERIFY(cpp.contains("\nparam.core.eTintMode=TINTCORRECT_DEFAULT;\n"));
    // C# puts the enum type before the constant, where C++ names the constant alone.
    QVERIFY(cs.contains("\nVek.m_Param.core.eTintMode=TINTCORRECTION.TINTCORRECT_DEFAULT;\n"));
    QVERIFY(cpp.contains("\niOpacity=100;\n"));
    QVERIFY(cs.contains("\niOpacity=100;\n"));
    QVERIFY(cpp.contains("\nstrcpy(param.v3.lutOutput.guid,\"00000000000000000000000000000000\");\n"));
    QVERIFY(cs.contains("\nVek.m_Param.v3.lutOutput.guid = \"00000000000000000000000000000000\";\n"));
}

void TestParamsExport::gatedLines()
{
    const QVEKParams p = caseParams("switches");
    const QString t61 = exportParamsApi61(p.layerParams(0));
    const QString cpp = exportParamsApi7(p, false);
    QVERIFY(t61.contains("\npiExposureStrength=0\nbDepth="));
    QVERIFY(cpp.contains("\nparam.core.iStrength=0;\n"));
    QVERIFY(cpp.contains("\nparam.core.fSharpenScale=0.0f;\n"));
    // API 6.1 scales the catchlight by 2.55, so 50 becomes 127.5, while API 7 writes the 50
    // itself.
    QVERIFY(t61.contains("\ncatchlightLevel=127.5\n"));
    QVERIFY(cpp.contains("\nparam.fb.iCatchLight=50;\n"));
    QVERIFY(cpp.contains("\nparam.v3.iNeutralDensity=45;\n"));
    // boutLUT is on but the Looks group is off, so the strength exports as 0 and no warning
    // appears.
    QVERIFY(cpp.contains("strcpy(param.v3.lutOutput.guid,\"00000000000000000000000000000000\");\nparam.v3."
                         "lutOutput.strength=0;\n"));
    QVERIFY(!cpp.contains("Warning") && !t61.contains("Warning"));

    const QVEKParams looks = caseParams("looks");
    // The two exporters word their warnings differently, and here the warning stands ahead of the
    // version header.
    QVERIFY(exportParamsApi61(looks.layerParams(0))
                .startsWith("[Warning: original preset contains parameters not available through VEK "
                            "API]\n\n[API v.6.1]\n"));
    const QString lcs = exportParamsApi7(looks, true);
    QVERIFY(
        lcs.startsWith("[Warning: original preset contains parameters not available in v.7 VEK API]\n\n"));
    QVERIFY(lcs.contains("\nVek.m_Param.v3.lutOutput.guid = \"a150dd7b4dd12da3fa540df95dde938f\";\n"));
    // caseParams set aggressive 2, DCF 1 and fbSmoothMode 0, which map to the names checked here,
    // and skinDepth 80, which is divided by 100 to give 0.80.
    QVERIFY(lcs.contains("\nVek.m_Param.core.eAggressiveness=AGGRESSIVENESS.AGGRESSIVE;\n"));
    QVERIFY(lcs.contains("\nVek.m_Param.core.eDCFMode=DCFMODE.FIDELITY_VIVID;\n"));
    QVERIFY(lcs.contains("\nVek.m_Param.fb.eSmoothMode=SKINMODE.SKINMODE_FACE;\n"));
    QVERIFY(lcs.contains("\nVek.m_Param.core.fBiasScale=0.80f;\n"));
}

void TestParamsExport::layerSectionLines()
{
    const QVEKParams p = caseParams("layers");
    const QString cpp = exportParamsApi7(p, false);
    const QString cs = exportParamsApi7(p, true);
    // Layer and mask numbers in the text are one less than in QVEKParams, because layer 0 goes to
    // the core block: layerMask(1) appears as mask[0].
    QVERIFY(cpp.contains("\n\n;This layer is ENABLED\n\nparam.layer[0].iFinishTemp=0;\n"));
    QVERIFY(cpp.contains("\nparam.mask[0].type=MASK_RADIAL;\n"));
    QVERIFY(cs.contains("\nVek.m_Param.mask0.type=VEKCORE_MASK_TYPE.VEKCORE_MASK_RADIAL;\n"));
    // Layer 2 has a mask type of MASK_NONE and is marked disabled, yet its lines are still
    // written.
    QVERIFY(
        cpp.contains(";This layer is DISABLED.  Ignore this set of params if you wish\n\nparam.layer[1]."));
    QVERIFY(cpp.contains("\nparam.mask[1].type=MASK_NONE;\nparam.mask[1].centerX=0.50000000f;\n"));
    QVERIFY(cpp.contains("\nparam.layer[2].iFinishExposure=20;\n"));
    QVERIFY(cpp.contains("\nparam.layer[2].iFinishBlacks=0;\n"));
    QVERIFY(!cpp.contains("param.layer[2].lutInputSky"));
    // caseParams sets no sky on layer 1 itself, so this guid and the strength 51 come from the
    // vignette preset.
    QVERIFY(cpp.contains("strcpy(param.layer[0].lutInputSky.guid,\"9b898c586addc5d7f27a03b2790523f4\");\n"
                         "param.layer[0].lutInputSky.strength=51;\n"));
    QVERIFY(cs.contains("\nVek.m_Param.layer0.lutInputSky.guid = \"9b898c586addc5d7f27a03b2790523f4\";\n"));
    QVERIFY(cpp.endsWith("param.mask[2].invert=false;\n"));
}

QTEST_MAIN(TestParamsExport)
#include "tst_paramsexport.moc"
