/*
 * Checks the rules about which source directory may include which, and what a plug-in may link.
 * One group of tests feeds Layering with path pairs or small throwaway trees whose right answer is
 * known; the other runs the same scans over the real source tree and wants an empty result. Path
 * pairs go to mayInclude(), which needs no files, while upwardIncludes() and pluginLinks() take a
 * root directory and return a list of violations. Each scratch tree lives in its own
 * QTemporaryDir, so the tests share no state and can run in any order.
 */
#include "tests/tree/layering.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace
{

// Creates the missing parent directories and writes text to root/path. False means the open failed
// or fewer bytes were taken than given. The QFile closes when the function returns, so a scan
// started afterwards reads the whole content.
bool writeFile(const QString &root, const QString &path, const QByteArray &text)
{
    const QString full = root + QLatin1Char('/') + path;
    // Opening a QFile for writing does not create directories, so without this every nested path
    // would fail to open. A failure here shows up as that failed open.
    QDir().mkpath(QFileInfo(full).path());
    QFile f(full);
    return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
}

// Joins the violations one to a line for a failure message; an empty list gives an empty string.
QString listed(const std::vector<Layering::Violation> &violations)
{
    QStringList lines;
    for (const Layering::Violation &v : violations)
        lines << QString::fromStdString(v.text());
    return lines.join(QLatin1Char('\n'));
}

} // namespace

class TestLayering : public QObject
{
    Q_OBJECT

  private slots:
    void edges_data();
    void edges();
    void modelHeaderIncludingPlatformHeaderIsNamed();
    void includesBesideTheFileAreFollowed();
    void pluginLinkingTheApplicationIsNamed();
    void sourceTreeHasNoUpwardEdge();
    void pluginsLinkNothingOfTheApplication();
};

// Each row is an including file, its target and the verdict. Paths are relative to the source
// root, with forward slashes.
void TestLayering::edges_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("model -> base") << "model/params/a.h"
                                   << "base/pixelview.h" << true;
    QTest::newRow("model -> model") << "model/presets/a.h"
                                    << "model/params/b.h" << true;
    QTest::newRow("model -> platform") << "model/params/a.h"
                                       << "platform/facade/b.h" << false;
    QTest::newRow("model -> ui") << "model/presets/a.h"
                                 << "ui/panels/b.h" << false;
    QTest::newRow("base -> model") << "base/a.h"
                                   << "model/params/b.h" << false;
    QTest::newRow("platform -> faceengine") << "platform/faces/a.cpp"
                                            << "faceengine/sfbengine.h" << true;
    QTest::newRow("platform -> app") << "platform/facade/a.cpp"
                                     << "app/b.h" << false;
    QTest::newRow("tasks -> ui") << "tasks/a.h"
                                 << "ui/display/b.h" << false;
    QTest::newRow("ui -> tasks") << "ui/display/a.h"
                                 << "tasks/b.h" << true;
    QTest::newRow("ui -> app") << "ui/mainwindow/a.h"
                               << "app/b.h" << false;
    QTest::newRow("app -> ui") << "app/a.cpp"
                               << "ui/mainwindow/b.h" << true;
    // The next two rows differ only in the target's file name, so for plug-ins the verdict cannot
    // rest on the directory alone: platform code gets noiseapi.h but not noisefilter.h from the
    // same place.
    QTest::newRow("platform -> plug-in interface") << "platform/apply/a.h"
                                                   << "plugins/noise/noiseapi.h" << true;
    QTest::newRow("platform -> plug-in kernel") << "platform/apply/a.h"
                                                << "plugins/noise/noisefilter.h" << false;
    // An interface header is not open to everyone: model is refused even where platform is let
    // through.
    QTest::newRow("model -> plug-in interface") << "model/params/a.h"
                                                << "plugins/engine/vekengineapi.h" << false;
    QTest::newRow("plug-in -> base") << "plugins/noise/a.cpp"
                                     << "base/rowbands.h" << true;
    QTest::newRow("plug-in -> own") << "plugins/noise/a.cpp"
                                    << "plugins/noise/noiseplanes.h" << true;
    // Together with the row above, this shows that the directory under plugins/ counts too: noise
    // may include its own headers but not those of engine.
    QTest::newRow("plug-in -> other plug-in") << "plugins/noise/a.cpp"
                                              << "plugins/engine/pixellayout.h" << false;
    QTest::newRow("plug-in -> platform") << "plugins/rawengine/a.cpp"
                                         << "platform/imaging/b.h" << false;
    QTest::newRow("plug-in -> model") << "plugins/engine/a.cpp"
                                      << "model/params/b.h" << false;
    // The rule for tests is one-way: application code may not reach into tests/, while the next
    // row lets a test include even app/.
    QTest::newRow("app code -> tests") << "platform/apply/a.cpp"
                                       << "tests/platform/b.h" << false;
    QTest::newRow("tests -> anything") << "tests/model/a.cpp"
                                       << "app/b.h" << true;
    QTest::newRow("bench -> kernels") << "bench/x/a.cpp"
                                      << "plugins/engine/applykernel.h" << true;
}

void TestLayering::edges()
{
    QFETCH(QString, file);
    QFETCH(QString, target);
    QFETCH(bool, allowed);
    std::string why;
    QCOMPARE(Layering::mayInclude(file.toStdString(), target.toStdString(), &why), allowed);
    // The comparison works both ways: an allowed edge must also leave why empty. The string is new
    // for each row, so no text is left over from an earlier refusal.
    QCOMPARE(why.empty(), allowed); // a refusal always says why
}

// Four files are written but only one edge is wrong, so this covers both finding it and staying
// quiet about the rest.
void TestLayering::modelHeaderIncludingPlatformHeaderIsNamed()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(writeFile(dir.path(), "platform/facade/qvekplatform.h", "#pragma once\n"));
    QVERIFY(writeFile(dir.path(), "model/params/fine.h", "#pragma once\n#include \"base/pixelview.h\"\n"));
    QVERIFY(writeFile(dir.path(), "base/pixelview.h", "#pragma once\n#include <cstdint>\n"));
    // The bad directive is written with blanks before and after the #, which the preprocessor
    // accepts, so the scan has to as well. The other includes must not be reported: fine.h is in
    // the same layer, <QObject> is a system include, and ui_generated.h does not exist in this
    // tree.
    QVERIFY(writeFile(
        dir.path(), "model/document/vekimage.h",
        "#pragma once\n\n#include \"model/params/fine.h\"\n  #  include \"platform/facade/qvekplatform.h\"\n"
        "#include <QObject>\n#include \"ui_generated.h\"\n"));
    const auto found = Layering::upwardIncludes(dir.path().toStdString());
    // QCOMPARE leaves the test on a mismatch, so found[0] below is read only when there is exactly
    // one element.
    QCOMPARE(int(found.size()), 1);
    QCOMPARE(QString::fromStdString(found[0].file), QString("model/document/vekimage.h"));
    QCOMPARE(QString::fromStdString(found[0].include), QString("platform/facade/qvekplatform.h"));
    const QString text = QString::fromStdString(found[0].text());
    QVERIFY2(text.contains("model/document/vekimage.h") && text.contains("platform/facade/qvekplatform.h"),
             qPrintable(text));
}

// A quoted include is looked up beside the including file first. From model/, "../tasks/loader.h"
// means tasks/loader.h, a layer that model may not use, although the text does not start with a
// layer name.
void TestLayering::includesBesideTheFileAreFollowed()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(writeFile(dir.path(), "tasks/loader.h", "#pragma once\n"));
    QVERIFY(writeFile(dir.path(), "model/x.cpp", "#include \"../tasks/loader.h\"\n"));
    const auto found = Layering::upwardIncludes(dir.path().toStdString());
    QCOMPARE(int(found.size()), 1);
    QCOMPARE(QString::fromStdString(found[0].file), QString("model/x.cpp"));
    // The violation carries the include as it was written, not the resolved path, so it can be
    // searched for in the file.
    QCOMPARE(QString::fromStdString(found[0].include), QString("../tasks/loader.h"));
}

void TestLayering::pluginLinkingTheApplicationIsNamed()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Only lumetta_base may be reported. The platform library occurs in a comment,
    // lumetta_noise_kernels is a library this same file defines, and the data target and the table
    // tool are used for building and are not linked.
    QVERIFY(writeFile(dir.path(), "plugins/noise/CMakeLists.txt",
                      "# lumetta_platform is named in a comment only\n"
                      "add_library(lumetta_noise_kernels STATIC a.cpp)\n"
                      "lumetta_add_plugin(lumetta_noise BASENAME VEKNoise18 SOURCES b.cpp\n"
                      "  LIBS lumetta_noise_kernels lumetta_base)\n"
                      "add_custom_target(lumetta_noise_data ALL DEPENDS x.bin)\n"
                      "add_dependencies(lumetta_noise lumetta_noise_data)\n"
                      "add_executable(lumetta_noise_tables tables.cpp)\n"
                      "add_custom_command(OUTPUT x.bin COMMAND lumetta_noise_tables x.bin)\n"));
    const auto found = Layering::pluginLinks(dir.path().toStdString());
    QCOMPARE(int(found.size()), 1);
    QCOMPARE(QString::fromStdString(found[0].file), QString("plugins/noise/CMakeLists.txt"));
    QCOMPARE(QString::fromStdString(found[0].include), QString("lumetta_base"));
}

void TestLayering::sourceTreeHasNoUpwardEdge()
{
    // LUMETTA_SOURCE_DIR must be defined by the build as a string literal. On failure the leading
    // line break puts the first violation on a line of its own.
    const auto found = Layering::upwardIncludes(LUMETTA_SOURCE_DIR);
    QVERIFY2(found.empty(), qPrintable(QStringLiteral("\n") + listed(found)));
}

void TestLayering::pluginsLinkNothingOfTheApplication()
{
    const auto found = Layering::pluginLinks(LUMETTA_SOURCE_DIR);
    QVERIFY2(found.empty(), qPrintable(QStringLiteral("\n") + listed(found)));
}

// The guiless main creates a QCoreApplication, so this test needs no display. The moc include
// below is required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestLayering)
#include "tst_layering.moc"
