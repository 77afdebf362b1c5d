// Plug-in libraries cut short, as a half-finished copy leaves them: the dynamic
// loader maps their segments past the end of the file and the process dies
// (SIGBUS) as soon as it touches them. Every loader checks the file first and
// refuses it with a sentence naming it, and the program goes on.
#include "base/libraryfile.h"
#include "base/refusedlibraries.h"
#include "faceengine/kit/fkkit.h"
#include "platform/apply/enginelibraries.h"
#include "platform/apply/pluginfolder.h"
#include "platform/facade/ivekplatform.h"
#include "platform/facade/vekplatformwin.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace
{

// The originals here are only read. Damage is done to copies in temporary folders.
const QString kPlugins = QStringLiteral(LUMETTA_PLUGIN_DIR);
const char *const kLibraries[] = {"libVEKNoise18.so", "libLumettaPro64.so", "libFace.so",
                                  "libredeye.so",     "libzendlesdk.so",    "libfacekit.so"};

// Copies the plug-in file into folder, keeping `keep` of its bytes (all of
// them when negative); returns the copy's path, empty when it failed.
QString copyCut(const QString &name, const QString &folder, qint64 keep)
{
    QFile source(kPlugins + QLatin1Char('/') + name);
    if (!source.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = source.readAll();
    const QString path = folder + QLatin1Char('/') + name;
    QFile copy(path);
    if (!copy.open(QIODevice::WriteOnly))
        return {};
    // A keep of 0 makes an empty file and still returns its path, since writing 0 of 0 bytes
    // counts as success. A short write returns an empty path.
    const QByteArray kept = keep < 0 ? bytes : bytes.left(int(keep));
    return copy.write(kept) == kept.size() ? path : QString();
}

// Copies the plug-in file and the folder's digest list into folder, the
// copy's bytes from `from` on zeroed (an interrupted copy of the right size)
// and bit `flip` flipped when not negative; returns the copy's path.
QString copyDamaged(const QString &name, const QString &folder, qint64 from, qint64 flip)
{
    QFile source(kPlugins + QLatin1Char('/') + name);
    if (!source.open(QIODevice::ReadOnly))
        return {};
    QByteArray bytes = source.readAll();
    // Keeps the length and zeroes only the tail, so a check of the file's size cannot notice. A
    // negative `from` leaves the bytes as they are.
    if (from >= 0 && from < bytes.size())
        std::fill(bytes.begin() + from, bytes.end(), '\0');
    // Bits are numbered from the start of the file, lowest bit of each byte first: flip 4005 is
    // bit 5 of byte 500.
    if (flip >= 0 && flip / 8 < bytes.size())
        bytes[int(flip / 8)] = char(bytes[int(flip / 8)] ^ (1 << (flip % 8)));
    const QString digests = folder + QLatin1Char('/') + QLatin1String(lumetta::library::kDigestFileName);
    // QFile::copy does not overwrite and fails when the target exists, so a second copy into the
    // same folder has to skip this step.
    if (!QFile::exists(digests) &&
        !QFile::copy(kPlugins + QLatin1Char('/') + QLatin1String(lumetta::library::kDigestFileName), digests))
        return {};
    const QString path = folder + QLatin1Char('/') + name;
    QFile copy(path);
    if (!copy.open(QIODevice::WriteOnly))
        return {};
    return copy.write(bytes) == bytes.size() ? path : QString();
}

qint64 sizeOf(const QString &name)
{
    return QFileInfo(kPlugins + QLatin1Char('/') + name).size();
}

// Callers pass the full path of a copy. Each temporary folder has its own path, so a sentence left
// by another test cannot match.
bool mentions(const QStringList &sentences, const QString &name)
{
    for (const QString &sentence : sentences) {
        if (sentence.contains(name))
            return true;
    }
    return false;
}

} // namespace

// Follows the checks from the inside out. First come the file checks themselves:
// isWholeSharedLibrary() finds files cut short, and isIntactLibrary() also finds changed contents.
// Then come the loaders, which must refuse a damaged library and record a sentence in
// RefusedLibraries, and PluginFolder, which reports on a folder. The recorded sentences stay for
// the life of the process, so tests look for their own paths or compare counts instead of
// expecting an empty list.
class TestDamagedPlugins : public QObject
{
    Q_OBJECT

  private slots:
    void wholeLibrariesPass_data();
    void wholeLibrariesPass();
    void cutCopiesAreRefused_data();
    void cutCopiesAreRefused();
    void otherFilesAreRefused();
    void cutEngineLibraryIsRefusedAndTheOthersLoad();
    void cutRawLibraryIsRefused();
    void cutFaceKitIsRefused();
    void pluginFolderNamesWhatCannotBeUsed_data();
    void pluginFolderNamesWhatCannotBeUsed();
    void aMissingPluginFolderIsNamed();
    void theBuildRecordsEveryLibrarysDigest();
    void libraryDamagedInsideIsRefused_data();
    void libraryDamagedInsideIsRefused();
    void engineDamagedInsideIsNamedOnceAndTheOthersLoad();
};

void TestDamagedPlugins::wholeLibrariesPass_data()
{
    QTest::addColumn<QString>("name");
    for (const char *name : kLibraries)
        QTest::newRow(name) << QString::fromLatin1(name);
}

void TestDamagedPlugins::wholeLibrariesPass()
{
    QFETCH(QString, name);
    std::string reason;
    QVERIFY2(lumetta::library::isIntactLibrary((kPlugins + '/' + name).toStdString(), &reason),
             reason.c_str());
    // Found by the base name the loaders use, too.
    const QString base = kPlugins + '/' + name.mid(3).chopped(3);
    // base lacks the leading "lib" and the trailing ".so", so "libFace.so" becomes "Face".
    // libraryFileFor() must lead from that back to the full file name.
    QCOMPARE(QString::fromStdString(lumetta::library::libraryFileFor(base.toStdString())),
             kPlugins + '/' + name);
}

void TestDamagedPlugins::cutCopiesAreRefused_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<qint64>("keep");
    // Three libraries with five lengths each, from an empty file up to one that lacks a single
    // byte, the smallest cut there can be.
    for (const char *name : {"libLumettaPro64.so", "libzendlesdk.so", "libfacekit.so"}) {
        const qint64 size = sizeOf(QString::fromLatin1(name));
        QTest::newRow(qPrintable(QStringLiteral("%1, empty").arg(name)))
            << QString::fromLatin1(name) << qint64(0);
        QTest::newRow(qPrintable(QStringLiteral("%1, 10 bytes").arg(name)))
            << QString::fromLatin1(name) << qint64(10);
        QTest::newRow(qPrintable(QStringLiteral("%1, a tenth").arg(name)))
            << QString::fromLatin1(name) << size / 10;
        QTest::newRow(qPrintable(QStringLiteral("%1, half").arg(name)))
            << QString::fromLatin1(name) << size / 2;
        QTest::newRow(qPrintable(QStringLiteral("%1, all but one byte").arg(name)))
            << QString::fromLatin1(name) << size - 1;
    }
}

void TestDamagedPlugins::cutCopiesAreRefused()
{
    QFETCH(QString, name);
    QFETCH(qint64, keep);
    QTemporaryDir folder;
    const QString path = copyCut(name, folder.path(), keep);
    QVERIFY(!path.isEmpty());
    std::string reason;
    // copyCut() puts no digest list beside the copy, so the refusal has to come from the file
    // itself.
    QVERIFY(!lumetta::library::isWholeSharedLibrary(path.toStdString(), &reason));
    QVERIFY(!reason.empty());
}

void TestDamagedPlugins::otherFilesAreRefused()
{
    QTemporaryDir folder;
    const QString text = folder.filePath(QStringLiteral("libnotes.so"));
    QFile file(text);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The file has a library's name but only text inside, so it is the contents that must decide
    // and not the suffix.
    file.write(QByteArray(4096, 'x'));
    // Closing writes out what QFile still buffers; before that the check could see a shorter file.
    file.close();
    std::string reason;
    QVERIFY(!lumetta::library::isWholeSharedLibrary(text.toStdString(), &reason));
    QCOMPARE(QString::fromStdString(reason), QStringLiteral("it is not a shared library"));
    // A folder and a path where nothing exists are refused as well, without an error of another
    // kind.
    QVERIFY(!lumetta::library::isWholeSharedLibrary(folder.path().toStdString(), &reason));
    QVERIFY(!lumetta::library::isWholeSharedLibrary(folder.filePath("missing.so").toStdString(), &reason));
    // A missing library is not a damaged one: the loader reports it as missing.
    QVERIFY(RefusedLibraries::mayLoad(folder.filePath(QStringLiteral("missing"))));
}

void TestDamagedPlugins::cutEngineLibraryIsRefusedAndTheOthersLoad()
{
    QTemporaryDir folder;
    QVERIFY(!copyCut(QStringLiteral("libLumettaPro64.so"), folder.path(), sizeOf("libLumettaPro64.so") / 2)
                 .isEmpty());
    // The two whole copies have no digest list beside them and must still load: a missing list
    // does not by itself refuse a library.
    QVERIFY(!copyCut(QStringLiteral("libVEKNoise18.so"), folder.path(), -1).isEmpty());
    QVERIFY(!copyCut(QStringLiteral("libredeye.so"), folder.path(), -1).isEmpty());
    // Keeps the bytes alive in a variable, because constData() points into them during the call
    // below.
    const QByteArray path = folder.path().toUtf8();
    auto *platform =
        static_cast<VEKPlatformWin *>(VEKPlatformCreate("Lumetta", path.constData(), "/tmp", "", false, 0));
    QVERIFY(platform);
    const EngineLibraries &libraries = platform->libraries();
    QVERIFY(!libraries.isLoaded(EngineLibraries::Engine));
    QVERIFY(libraries.isLoaded(EngineLibraries::Noise));
    QVERIFY(libraries.isLoaded(EngineLibraries::RedEye));
    QVERIFY(!libraries.engineHandle());
    platform->destroy();
    // Read after destroy(), so the sentences must not go away with the platform that caused them.
    QVERIFY(mentions(RefusedLibraries::sentences(), folder.filePath(QStringLiteral("libLumettaPro64.so"))));
}

void TestDamagedPlugins::cutRawLibraryIsRefused()
{
    QTemporaryDir folder;
    QVERIFY(
        !copyCut(QStringLiteral("libzendlesdk.so"), folder.path(), sizeOf("libzendlesdk.so") / 2).isEmpty());
    // The loader is given the base name without "lib" and ".so", yet the sentence must name the
    // real file.
    const QByteArray base = folder.filePath(QStringLiteral("zendlesdk")).toUtf8();
    QCOMPARE(VEKPlatformLoadRawLibrary(base.constData(), L"", L"", nullptr), nullptr);
    QVERIFY(mentions(RefusedLibraries::sentences(), folder.filePath(QStringLiteral("libzendlesdk.so"))));
    // Told once per file, however often it is tried.
    const int told = RefusedLibraries::sentences().size();
    // The second try must be refused again, but without adding a sentence.
    QCOMPARE(VEKPlatformLoadRawLibrary(base.constData(), L"", L"", nullptr), nullptr);
    QCOMPARE(RefusedLibraries::sentences().size(), told);
}

void TestDamagedPlugins::cutFaceKitIsRefused()
{
    QTemporaryDir folder;
    QVERIFY(
        !copyCut(QStringLiteral("libfacekit.so"), folder.path(), sizeOf("libfacekit.so") * 9 / 10).isEmpty());
    // The folder has to be set before FK_Kit() is called, since that call takes no path of its
    // own.
    FK_SetKitFolder(folder.path().toUtf8().constData());
    const FKKit kit = FK_Kit();
    // A refused kit still comes back as an object. Its entries are null, so callers have to test
    // them before use.
    QVERIFY(!kit.detectorCreate);
    QVERIFY(!kit.landmarksEntry);
    QVERIFY(mentions(RefusedLibraries::sentences(), folder.filePath(QStringLiteral("libfacekit.so"))));
}

void TestDamagedPlugins::pluginFolderNamesWhatCannotBeUsed_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<qint64>("keep");  // -1: left out of the folder
    QTest::addColumn<QString>("told"); // how the sentence begins
    QTest::addColumn<bool>("correction");
    // The empty name matches no library, so the folder gets all of them whole and no problem is
    // expected.
    QTest::newRow("whole") << QString() << qint64(-1) << QString() << false;
    // The last field says whether correctionProblems() must report the library too. It is true for
    // four and false for the RAW engine and the face kit.
    const struct {
        const char *file;
        const char *task;
        bool correction;
    } libraries[] = {
        {"libVEKNoise18.so", "noise reduction", true}, {"libLumettaPro64.so", "automatic correction", true},
        {"libFace.so", "face detection", true},        {"libredeye.so", "red-eye removal", true},
        {"libzendlesdk.so", "RAW development", false}, {"libfacekit.so", "face retouching", false}};
    for (const auto &library : libraries) {
        const QString file = QString::fromLatin1(library.file);
        // The sentence begins with file and task, for example “libFace.so” (face detection) is
        // missing. The test compares only this beginning, so the wording after it may vary.
        const QString named = QStringLiteral("“%1” (%2) is ").arg(file, QLatin1String(library.task));
        QTest::newRow(qPrintable(file + QStringLiteral(" missing")))
            << file << qint64(-1) << named + QStringLiteral("missing.") << library.correction;
        QTest::newRow(qPrintable(file + QStringLiteral(" cut")))
            << file << sizeOf(file) / 2 << named + QStringLiteral("damaged: it is cut short")
            << library.correction;
    }
}

void TestDamagedPlugins::pluginFolderNamesWhatCannotBeUsed()
{
    QFETCH(QString, name);
    QFETCH(qint64, keep);
    QFETCH(QString, told);
    QFETCH(bool, correction);
    QTemporaryDir folder;
    for (const char *library : kLibraries) {
        const QString file = QString::fromLatin1(library);
        // Every other library is copied whole. The named one is cut to keep bytes, or left out
        // altogether when keep is -1.
        if (file != name)
            QVERIFY(!copyCut(file, folder.path(), -1).isEmpty());
        else if (keep >= 0)
            QVERIFY(!copyCut(file, folder.path(), keep).isEmpty());
    }
    const QStringList problems = PluginFolder::problems(folder.path());
    QCOMPARE(problems.size(), name.isEmpty() ? 0 : 1);
    if (!name.isEmpty())
        QVERIFY2(problems.first().startsWith(told), qPrintable(problems.first()));
    // The four a photo needs are told apart from the RAW engine and face kit.
    QCOMPARE(PluginFolder::correctionProblems(folder.path()), correction ? problems : QStringList());
    // A broken face kit therefore appears in problems() alone: both narrower lists must stay empty
    // for it.
    QCOMPARE(PluginFolder::rawEngineProblems(folder.path()),
             name == QLatin1String("libzendlesdk.so") ? problems : QStringList());
}

void TestDamagedPlugins::aMissingPluginFolderIsNamed()
{
    QTemporaryDir parent;
    // Only the parent exists; the folder itself is never created.
    const QString folder = parent.filePath(QStringLiteral("LXPlugin"));
    const QStringList problems = PluginFolder::problems(folder);
    // One sentence covers the whole folder instead of one for each library that is not in it.
    QCOMPARE(problems.size(), 1);
    QVERIFY2(problems.first().contains(folder) && problems.first().contains(QLatin1String("missing")),
             qPrintable(problems.first()));
    QCOMPARE(PluginFolder::correctionProblems(folder), problems);
    // No folder named: nothing to tell.
    QCOMPARE(PluginFolder::problems(QString()), QStringList());
}

void TestDamagedPlugins::theBuildRecordsEveryLibrarysDigest()
{
    QFile digests(kPlugins + QLatin1Char('/') + QLatin1String(lumetta::library::kDigestFileName));
    QVERIFY(digests.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(digests.readAll());
    // The list must also cover zendleprobe, which is no library and so is not in kLibraries.
    QStringList names{QStringLiteral("zendleprobe")};
    for (const char *name : kLibraries)
        names << QString::fromLatin1(name);
    for (const QString &name : names) {
        QFile file(kPlugins + QLatin1Char('/') + name);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The format is that of sha256sum: the digest in hex, two spaces, the name. The closing
        // newline ties the match to the full name, so a longer name that begins the same cannot
        // pass for it.
        const QString line =
            QString::fromLatin1(
                QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex()) +
            QStringLiteral("  ") + name + QLatin1Char('\n');
        QVERIFY2(text.contains(line), qPrintable(name));
    }
}

void TestDamagedPlugins::libraryDamagedInsideIsRefused_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<qint64>("from"); // zeroed from this byte on; -1: nothing zeroed
    QTest::addColumn<qint64>("flip"); // this bit flipped; -1: none
    for (const char *name : kLibraries) {
        const QString file = QString::fromLatin1(name);
        QTest::newRow(qPrintable(file + QStringLiteral(", second half zeroed")))
            << file << sizeOf(file) / 2 << qint64(-1);
    }
    const qint64 engine = sizeOf(QStringLiteral("libLumettaPro64.so"));
    // The bits lie a third of the way in, just past the middle and near the end. For a file of
    // 1000 bytes they are 2666 (byte 333, bit 2), 4005 (byte 500, bit 5) and 7991 (byte 998, bit
    // 7).
    for (qint64 bit : {engine * 8 / 3, engine * 8 / 2 + 5, engine * 8 - 9})
        QTest::newRow(qPrintable(QStringLiteral("engine, bit %1 flipped").arg(bit)))
            << QStringLiteral("libLumettaPro64.so") << qint64(-1) << bit;
}

void TestDamagedPlugins::libraryDamagedInsideIsRefused()
{
    QFETCH(QString, name);
    QFETCH(qint64, from);
    QFETCH(qint64, flip);
    QTemporaryDir folder;
    const QString path = copyDamaged(name, folder.path(), from, flip);
    QVERIFY(!path.isEmpty());
    std::string reason;
    // The headers alone cannot tell.
    QVERIFY(lumetta::library::isWholeSharedLibrary(path.toStdString(), &reason));
    // The length is unchanged, so only a comparison with the digest list that copyDamaged() put
    // beside the copy can show the damage.
    QVERIFY(!lumetta::library::isIntactLibrary(path.toStdString(), &reason));
    QVERIFY2(reason.find("contents differ") != std::string::npos, reason.c_str());
    // The whole copy beside it passes.
    QTemporaryDir other;
    // With -1 for both, the bytes stay as they are. This copy takes the same route as the damaged
    // one, so the refusal above comes from the damage and not from the copying.
    const QString whole = copyDamaged(name, other.path(), -1, -1);
    QVERIFY2(lumetta::library::isIntactLibrary(whole.toStdString(), &reason), reason.c_str());
}

void TestDamagedPlugins::engineDamagedInsideIsNamedOnceAndTheOthersLoad()
{
    QTemporaryDir folder;
    QVERIFY(!copyDamaged(QStringLiteral("libLumettaPro64.so"), folder.path(),
                         sizeOf("libLumettaPro64.so") / 2, -1)
                 .isEmpty());
    QVERIFY(!copyDamaged(QStringLiteral("libVEKNoise18.so"), folder.path(), -1, -1).isEmpty());
    QVERIFY(!copyDamaged(QStringLiteral("libredeye.so"), folder.path(), -1, -1).isEmpty());
    const QByteArray path = folder.path().toUtf8();
    const QString engine = folder.filePath(QStringLiteral("libLumettaPro64.so"));
    // The second platform meets the same damaged file in the same folder. It must refuse it again
    // while the number of sentences stays at one.
    for (int round = 0; round < 2; ++round) {
        auto *platform = static_cast<VEKPlatformWin *>(
            VEKPlatformCreate("Lumetta", path.constData(), "/tmp", "", false, 0));
        QVERIFY(platform);
        const EngineLibraries &libraries = platform->libraries();
        QVERIFY(!libraries.isLoaded(EngineLibraries::Engine));
        QVERIFY(libraries.isLoaded(EngineLibraries::Noise));
        QVERIFY(libraries.isLoaded(EngineLibraries::RedEye));
        platform->destroy();
    }
    int told = 0;
    // Counts only sentences with this copy's full path, since other tests in the same process may
    // have added their own.
    for (const QString &sentence : RefusedLibraries::sentences())
        told += sentence.contains(engine) && sentence.contains(QLatin1String("is damaged")) ? 1 : 0;
    QCOMPARE(told, 1);
    // The plug-in folder's report names it as damaged, as one cut short.
    const QStringList problems = PluginFolder::correctionProblems(folder.path());
    // The folder holds just three libraries, so the report also names the missing face detection.
    // The search therefore goes through all sentences instead of taking the first.
    QVERIFY(std::any_of(problems.begin(), problems.end(), [](const QString &p) {
        return p.contains(QLatin1String("libLumettaPro64.so")) && p.contains(QLatin1String("damaged"));
    }));
}

QTEST_GUILESS_MAIN(TestDamagedPlugins)
#include "tst_damagedplugins.moc"
