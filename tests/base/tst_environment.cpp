/*
 * Drives the Environment helpers for folders, suffix lists, settings, locale, log and help
 * addresses against a throwaway home, and compares exact results. The slots share state: what
 * Environment remembers for the process, the folder tree and the QSettings store. Qt Test runs
 * them in declaration order, so checks of a first state (no temp folder, no app name, no last save
 * folder) hold only while no earlier slot touches it. The log tests go through the installed
 * handler or call messageHandler directly, then read the file back.
 */
#include "base/environment.h"

#include <QtTest>

#include <memory>

// Every location is redirected into a temporary HOME before Qt first looks one
// up, so the test never touches the real user's folders or settings.
class TestEnvironment : public QObject
{
    Q_OBJECT

  private slots:
    void initTestCase();
    void cleanupTestCase();
    void foldersFollowXdgLayout();
    void createDataFoldersMakesLayout();
    void tempFolderCreatedOnceAndKept();
    void appNameCopy();
    void openableExtensions_data();
    void openableExtensions();
    void everySuffixOpenableWithEmptyList();
    void rawExtensions_data();
    void rawExtensions();
    void rawListIsComplete();
    void settingsGoToQSettings();
    void companionPathReadsItsSettings();
    void selectedLocaleFromManagerSettings();
    void missingTranslatorGivesNull();
    void logRotatesPastItsSize_data();
    void logRotatesPastItsSize();
    void logLinesHaveTimeLevelAndPlace();
    void unknownMessageTypeWritesNothing();
    void helpPagesHangFromTheOneAddress_data();
    void helpPagesHangFromTheOneAddress();

  private:
    static QByteArray readLog();

    // Made in initTestCase and held until the test object goes, when QTemporaryDir deletes the
    // whole tree; every redirected location lies below it.
    std::unique_ptr<QTemporaryDir> m_home;
    QtMessageHandler m_previousHandler = nullptr;
};

// Runs before the other slots. The identity set last supplies the "Korvane" and "Lumetta Tessaro
// v3" parts of the paths the later slots expect.
void TestEnvironment::initTestCase()
{
    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid());
    const QByteArray home = QFile::encodeName(m_home->path());
    qputenv("HOME", home);
    qputenv("XDG_DATA_HOME", home + "/.local/share");
    qputenv("XDG_CACHE_HOME", home + "/.cache");
    qputenv("XDG_CONFIG_HOME", home + "/.config");
    // Set only after m_home exists, so the home itself lies in the system's temp folder. The path
    // named here is not created, which tempFolderCreatedOnceAndKept relies on.
    qputenv("TMPDIR", home + "/tmp/lumetta");
    Environment::setIdentity(QStringLiteral("Korvane"), QStringLiteral("Lumetta Tessaro v3"),
                             QStringLiteral("3.0"));
}

void TestEnvironment::cleanupTestCase()
{
    // A log test that fails returns before its own reset, so Qt's default handler is put back
    // here; otherwise later messages would still go to a log inside the vanishing home.
    qInstallMessageHandler(nullptr);
}

// The comparisons pin the closing slash too: the track, presets, looks and uploads folders end in
// one, while the app data, cache and raw engine paths do not.
void TestEnvironment::foldersFollowXdgLayout()
{
    const QString home = m_home->path();
    const QString shared = home + "/.local/share/Korvane/Lumetta Shared/";
    QCOMPARE(Environment::appDataPath(), home + "/.local/share/Korvane/Lumetta Tessaro v3");
    QCOMPARE(Environment::genericCachePath(), home + "/.cache");
    QCOMPARE(Environment::appTrackFolder(), home + "/.cache/Korvane/apptrack/");
    QCOMPARE(Environment::logFilePath(), shared + "LumettaBrisvelV3.log");
    QCOMPARE(Environment::presetsFolder(), shared + "presets-v3/");
    QCOMPARE(Environment::looksFolder(), shared + "Looks/");
    QCOMPARE(Environment::uploadsFolder(), shared + "PendingUploads/");
    QCOMPARE(Environment::rawEngineFolder(), shared + "rawengine");
    QCOMPARE(Environment::lastUsedPresetPath(),
             home + "/.local/share/Korvane/Lumetta Tessaro v3/lastused.preset");
    QCOMPARE(Environment::displayName(), QStringLiteral("Lumetta Tessaro v3"));
    QCOMPARE(QCoreApplication::applicationVersion(), QStringLiteral("3.0"));
}

// Checks the folders on disk rather than trusting the return value alone. The second call proves
// that folders already present count as success.
void TestEnvironment::createDataFoldersMakesLayout()
{
    QVERIFY(Environment::createDataFolders());
    const QString home = m_home->path();
    for (const QString &folder :
         {home + "/.cache/Korvane/Lumetta Tessaro v3", Environment::appDataPath(),
          Environment::appTrackFolder(), Environment::presetsFolder(), Environment::looksFolder(),
          Environment::rawEngineFolder(), Environment::uploadsFolder()})
        QVERIFY2(QFileInfo(folder).isDir(), qPrintable(folder));
    QVERIFY(Environment::createDataFolders()); // again: nothing to do, still fine
}

void TestEnvironment::tempFolderCreatedOnceAndKept()
{
    const QString expected = m_home->path() + "/tmp/lumetta";
    // Also shows that createDataFolders, which ran before, leaves the temp folder alone; it
    // appears with the first tempFolder call.
    QVERIFY(!QFileInfo::exists(expected));
    QCOMPARE(Environment::tempFolder(), expected);
    QVERIFY(QFileInfo(expected).isDir());
    // The first answer is kept for the life of the process: a later change of TMPDIR must not move
    // the folder while files may already lie in the old one.
    qputenv("TMPDIR", QFile::encodeName(m_home->path() + "/elsewhere"));
    QCOMPARE(Environment::tempFolder(), expected);
}

void TestEnvironment::appNameCopy()
{
    // Before a name is set the raw getter gives null while the string getter gives "unsupported".
    // This has to come ahead of the first setAppNameUtf8, and shows that setIdentity does not set
    // this name.
    QCOMPARE(Environment::appNameUtf8(), static_cast<const char *>(nullptr));
    QCOMPARE(Environment::appNameString(), QStringLiteral("unsupported"));
    // The last two bytes are the UTF-8 form of é, so a getter that decoded them as Latin-1 would
    // give two characters and fail the comparison below.
    QByteArray name("Lumetta Tessaro v3 \xc3\xa9");
    Environment::setAppNameUtf8(name.constData());
    name.fill('x'); // the helper keeps its own copy
    QCOMPARE(Environment::appNameString(), QStringLiteral("Lumetta Tessaro v3 \u00e9"));
    Environment::setAppNameUtf8("Second");
    QCOMPARE(QByteArray(Environment::appNameUtf8()), QByteArray("Second"));
}

void TestEnvironment::openableExtensions_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<bool>("openable");
    QTest::newRow("jpg in capitals") << "JPG" << true;
    QTest::newRow("jpeg") << "jpeg" << true;
    // Only the jpg/jpeg and tif/tiff pairs stand for each other; "jpe" is not drawn in by "JPEG"
    // in the list.
    QTest::newRow("jpe") << "jpe" << false;
    QTest::newRow("tiff") << "Tiff" << true;
    QTest::newRow("nef") << "NEF" << true;
    QTest::newRow("png") << "png" << true;
    QTest::newRow("gif") << "gif" << false;
    QTest::newRow("empty") << "" << false;
}

void TestEnvironment::openableExtensions()
{
    QFETCH(QString, suffix);
    QFETCH(bool, openable);
    // Set anew for each row, as the list is process-wide. It names just one spelling of each pair,
    // in capitals, so the "JPG" row passes only through the pairing and the case-blind match.
    Environment::setSupportedExtensions(QStringList{"JPEG", "TIF"} + Environment::rawExtensions() +
                                        QStringList{"bmp", "png"});
    QCOMPARE(Environment::isOpenableExtension(suffix), openable);
    // "JPEG" widens to jpg and jpeg, "TIF" to tif and tiff, each at its own place in the list; the
    // other entries keep their order.
    QCOMPARE(Environment::fileDialogExtensions(), QStringList({"jpg", "jpeg", "tif", "tiff"}) +
                                                      Environment::rawExtensions() +
                                                      QStringList({"bmp", "png"}));
}

void TestEnvironment::everySuffixOpenableWithEmptyList()
{
    // An empty list means no restriction rather than nothing allowed, so even an empty suffix
    // passes here, though it fails against a filled list.
    Environment::setSupportedExtensions({});
    QVERIFY(Environment::isOpenableExtension("xyz"));
    QVERIFY(Environment::isOpenableExtension(""));
    Environment::setSupportedExtensions({"Webp", "PNG"});
    // "PNG" comes out in lower case while "Webp" keeps its spelling, so the dialog list is not
    // simply lower-cased throughout.
    QCOMPARE(Environment::fileDialogExtensions(), QStringList({"Webp", "png"}));
}

// Matching ignores case, and tif stays outside the raw list although it is openable.
void TestEnvironment::rawExtensions_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<bool>("raw");
    QTest::newRow("NEF") << "NEF" << true;
    QTest::newRow("cr2") << "cr2" << true;
    QTest::newRow("Dng") << "Dng" << true;
    QTest::newRow("tif") << "tif" << false;
    QTest::newRow("cr3") << "cr3" << false;
    QTest::newRow("jpg") << "jpg" << false;
}

void TestEnvironment::rawExtensions()
{
    QFETCH(QString, suffix);
    QFETCH(bool, raw);
    QCOMPARE(Environment::isRawExtension(suffix), raw);
}

void TestEnvironment::rawListIsComplete()
{
    // QStringList equality covers order as well as content, so a suffix added, dropped or moved in
    // the list has to be changed here too.
    QCOMPARE(Environment::rawExtensions(),
             QStringList({"nef", "orf", "cr2", "raw", "pef", "arw", "nrw", "srw", "rw2", "dng", "rwl", "raf",
                          "crw", "mrw", "dcr"}));
}

void TestEnvironment::settingsGoToQSettings()
{
    QCOMPARE(Environment::lastSaveFolder(), QString());
    Environment::setLastSaveFolder(QStringLiteral("/photos/out"));
    QCOMPARE(Environment::lastSaveFolder(), QStringLiteral("/photos/out"));
    QCOMPARE(QSettings().value("sLastSaveFolder").toString(), QStringLiteral("/photos/out"));
    // QSettings writes lazily; without the sync the file might not exist yet when the next line
    // looks for it.
    QSettings().sync();
    QVERIFY(QFileInfo(m_home->path() + "/.config/Korvane/Lumetta Tessaro v3.conf").isFile());
}

void TestEnvironment::companionPathReadsItsSettings()
{
    // A product without settings gives an empty path. The store is named after the product, so the
    // value written below answers for that product and not for "Something Else".
    QCOMPARE(Environment::companionExecutablePath("Skeldir Processor"), QString());
    {
        // The inner block ends this object before the lookup, and its destructor writes the
        // pending value out.
        QSettings product(QSettings::NativeFormat, QSettings::UserScope, "Korvane", "Skeldir Processor");
        product.setValue("exePath", "/opt/skeldir/processor");
    }
    QCOMPARE(Environment::companionExecutablePath("Skeldir Processor"),
             QStringLiteral("/opt/skeldir/processor"));
    QCOMPARE(Environment::companionExecutablePath("Something Else"), QString());
}

void TestEnvironment::selectedLocaleFromManagerSettings()
{
    QSettings manager(QSettings::NativeFormat, QSettings::UserScope, "Korvane", "Application Manager");
    // Removing the key first makes the fallback to the system locale certain. Each sync below
    // publishes the change before Environment reads the store through an object of its own.
    manager.remove("SelectedLocale");
    manager.sync();
    QCOMPARE(Environment::selectedLocale(), QLocale::system());
    manager.setValue("SelectedLocale", "fr_FR");
    manager.sync();
    QCOMPARE(Environment::selectedLocale(), QLocale(QLocale::French, QLocale::France));
    // The language is the part before the country: "fr_FR" gives "fr", and a bare "de" stays "de".
    QCOMPARE(Environment::uiLanguage(), QStringLiteral("fr"));
    manager.setValue("SelectedLocale", "de");
    manager.sync();
    QCOMPARE(Environment::uiLanguage(), QStringLiteral("de"));
}

void TestEnvironment::missingTranslatorGivesNull()
{
    // The temporary home holds no translation file, and the answer is a null pointer, not an empty
    // QTranslator, so callers can tell that nothing was loaded.
    QCOMPARE(Environment::loadTranslator(QLocale(QLocale::German), "language", m_home->path()),
             static_cast<QTranslator *>(nullptr));
    QCOMPARE(Environment::appTranslator(QLocale(QLocale::German)), static_cast<QTranslator *>(nullptr));
}

void TestEnvironment::logRotatesPastItsSize_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("kept");
    // The limit is inclusive: 1,000,000 bytes stay, and 1,000,001 make the file leave its place.
    QTest::newRow("exactly 1,000,000 bytes") << qint64(1000000) << true;
    QTest::newRow("one byte more") << qint64(1000001) << false;
}

void TestEnvironment::logRotatesPastItsSize()
{
    QFETCH(qint64, size);
    QFETCH(bool, kept);
    QVERIFY(Environment::createDataFolders());
    {
        QFile log(Environment::logFilePath());
        QVERIFY(log.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QVERIFY(log.resize(size));
    }
    // The size is checked on installing, not on writing. The handler is taken out at once, since a
    // message logged before the check could create the file again and hide the move.
    Environment::installLogHandler();
    qInstallMessageHandler(nullptr);
    QCOMPARE(QFileInfo::exists(Environment::logFilePath()), kept);
}

// A log that cannot be opened reads as empty, so callers that compare contents first make sure
// that something was written.
QByteArray TestEnvironment::readLog()
{
    QFile log(Environment::logFilePath());
    return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
}

void TestEnvironment::logLinesHaveTimeLevelAndPlace()
{
    QVERIFY(Environment::createDataFolders());
    QFile::remove(Environment::logFilePath());
    Environment::installLogHandler();
    qWarning("disk %s", "full");
    qInfo() << "loaded";
    // A context made by hand gives a known file, line and function, so the third line's whole end
    // can be compared. The first two take theirs from the logging macros and are matched only up
    // to the bracket.
    QMessageLogContext context("photo.cpp", 42, "void load()", "default");
    messageHandler(QtCriticalMsg, context, QStringLiteral("decoder failed"));
    qInstallMessageHandler(nullptr);

    const QList<QByteArray> lines = readLog().split('\n');
    QCOMPARE(lines.size(), 4); // three lines and the empty rest after the last new-line
    const QRegularExpression time("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d ");
    QVERIFY(time.match(QString::fromLatin1(lines[0])).hasMatch());
    QVERIFY2(lines[0].contains(" Warning: disk full ("), lines[0]);
    QVERIFY2(lines[1].contains(" Info: loaded ("), lines[1]);
    QVERIFY2(lines[2].endsWith(" Critical: decoder failed (photo.cpp:42, void load())"), lines[2]);
}

void TestEnvironment::unknownMessageTypeWritesNothing()
{
    QVERIFY(Environment::createDataFolders());
    QFile::remove(Environment::logFilePath());
    // Called directly, without installing the handler. The empty context shows the fallback place,
    // and the line proves that logging works, so an unchanged file afterwards means the odd type
    // was dropped.
    messageHandler(QtDebugMsg, QMessageLogContext(), QStringLiteral("first"));
    const QByteArray before = readLog();
    QVERIFY(before.contains("Debug: first (unknown:0, unknown)"));
    // 42 lies outside the QtMsgType values, so no level name fits it.
    messageHandler(static_cast<QtMsgType>(42), QMessageLogContext(), QStringLiteral("odd"));
    QCOMPARE(readLog(), before);
}

void TestEnvironment::helpPagesHangFromTheOneAddress_data()
{
    // An empty site means "say that no help address is configured".
    QTest::addColumn<QVariant>("setting");
    QTest::addColumn<QString>("site");
    QTest::newRow("unset") << QVariant() << QString();
    QTest::newRow("blank") << QVariant(QStringLiteral("  ")) << QString();
    QTest::newRow("placeholder host")
        << QVariant(QStringLiteral("https://help.korvane.example")) << QString();
    QTest::newRow("bare placeholder") << QVariant(QStringLiteral("https://example/")) << QString();
    QTest::newRow("no host") << QVariant(QStringLiteral("help pages")) << QString();
    // From here on the rows are accepted: a closing slash is cut off, a path such as /docs is
    // kept, and a host that merely begins with "example" is not refused.
    QTest::newRow("configured") << QVariant(QStringLiteral("https://help.lumetta.test"))
                                << QStringLiteral("https://help.lumetta.test");
    QTest::newRow("trailing slash") << QVariant(QStringLiteral("https://help.lumetta.test/docs/"))
                                    << QStringLiteral("https://help.lumetta.test/docs");
    QTest::newRow("look-alike host") << QVariant(QStringLiteral("https://example.org"))
                                     << QStringLiteral("https://example.org");
}

void TestEnvironment::helpPagesHangFromTheOneAddress()
{
    QFETCH(QVariant, setting);
    QFETCH(QString, site);
    QSettings settings;
    // An invalid QVariant stands for a missing key, which differs from the stored blank text of
    // the second row.
    if (setting.isValid())
        settings.setValue(QLatin1String(Environment::kHelpAddressKey), setting);
    else
        settings.remove(QLatin1String(Environment::kHelpAddressKey));
    settings.sync();
    QCOMPARE(Environment::helpAddress(), site);
    // Builds the expected address: a site ending in /docs with "/manual/" gives /docs/manual/,
    // with one slash between them. An empty site must give an empty page address, never a bare
    // path.
    const auto page = [&](const char *path) {
        return site.isEmpty() ? QString() : site + QLatin1String(path);
    };
    QCOMPARE(Environment::learnMoreUrl(), site);
    QCOMPARE(Environment::manualUrl(), page("/manual/"));
    QCOMPARE(Environment::supportUrl(), page("/support/"));
    QCOMPARE(Environment::panelHelpUrl(QStringLiteral("v3-help-tonegroup.html")),
             page("/assets/redirect/v3-help-tonegroup.html"));
    // Leaves the store without the key, so the last row's address does not outlive the test.
    settings.remove(QLatin1String(Environment::kHelpAddressKey));
}

QTEST_GUILESS_MAIN(TestEnvironment)
#include "tst_environment.moc"
