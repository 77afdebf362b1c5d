/*
 * Checks that SettingsStore rewrites the settings file only when something stored changes, and
 * that a batch holds its writes back until it closes. QSettings is first pointed at a temporary
 * folder, and the settings are emptied before each test. The tests then write through the store,
 * watch the file's inode, and read values back through the store or a QSettings opened on the
 * file.
 */
#include "base/settingsstore.h"

#include <QtTest>

#include <sys/stat.h>

#include <thread>

// The settings file is rewritten through a temporary and a rename, so each
// rewrite gives it a new inode: the tests count rewrites by that.
class TestSettingsStore : public QObject
{
    Q_OBJECT

  private slots:
    void initTestCase();
    void init();
    void anUnchangedValueDoesNotRewriteTheFile_data();
    void anUnchangedValueDoesNotRewriteTheFile();
    void aBatchWritesItsChangesOnceWhenItCloses();
    void anUnchangedListDoesNotRewriteTheFile();
    void aBatchOpenedOnAnotherThreadDoesNotHoldThisThreadsWrites();

  private:
    QString fileName() const;
    ino_t inode() const;

    QTemporaryDir m_dir;
};

// Made once: making a settings object writes what others left pending.
QString TestSettingsStore::fileName() const
{
    // The first call fixes the path for the whole run. It comes from init(), after initTestCase()
    // has set the names and folder the path is built from.
    static const QString name = QSettings().fileName();
    return name;
}

ino_t TestSettingsStore::inode() const
{
    struct stat info = {};
    // 0 means there is no file. Tests check for it before comparing, since two missing files would
    // otherwise pass as an unchanged one.
    return ::stat(QFile::encodeName(fileName()).constData(), &info) == 0 ? info.st_ino : 0;
}

void TestSettingsStore::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // A default-constructed QSettings takes its path from these names, the format and the folder,
    // so all are set before the first one is made. Otherwise the tests would clear and write
    // settings outside the temporary folder.
    QCoreApplication::setOrganizationName(QStringLiteral("LumettaTests"));
    QCoreApplication::setApplicationName(QStringLiteral("settingsstore"));
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_dir.path());
}

void TestSettingsStore::init()
{
    // The temporary object writes out pending changes as it is destroyed, at the end of this
    // statement. Removing the file comes second so that each test starts without one.
    QSettings().clear();
    QFile::remove(fileName());
}

void TestSettingsStore::anUnchangedValueDoesNotRewriteTheFile_data()
{
    QTest::addColumn<QVariant>("first");
    QTest::addColumn<QVariant>("other");
    QTest::newRow("switch") << QVariant(true) << QVariant(false);
    QTest::newRow("number") << QVariant(2) << QVariant(0);
    QTest::newRow("text") << QVariant(QStringLiteral("/photos/2026")) << QVariant(QStringLiteral("/photos"));
    // The length is given because the bytes contain a zero: without it QByteArray would stop there
    // and keep four of the six.
    QTest::newRow("bytes") << QVariant(QByteArray("\x01\xd9\xd0\xcb\x00\x03", 6))
                           << QVariant(QByteArray("\x01", 1));
}

void TestSettingsStore::anUnchangedValueDoesNotRewriteTheFile()
{
    QFETCH(QVariant, first);
    QFETCH(QVariant, other);
    const QString key = QStringLiteral("Key");
    SettingsStore::write(key, first);
    const ino_t written = inode();
    QVERIFY(written != 0);
    // As a new process sees it: the value read back from the file.
    QSettings().sync();
    // An INI file keeps text rather than types, true being stored as "true", so the same value
    // must count as unchanged even if its type differs after reading.
    SettingsStore::write(key, first);
    QCOMPARE(inode(), written);
    SettingsStore::write(key, other);
    QVERIFY(inode() != written);
    QCOMPARE(SettingsStore::read(key), other);
    // A key never stored is written even with the value a reader would assume.
    const ino_t before = inode();
    // QSettings returns an invalid QVariant for a missing key, the same as is written here.
    // Comparing values alone would skip this write; only the key's presence tells the cases apart.
    SettingsStore::write(QStringLiteral("Absent"), QVariant());
    QVERIFY(inode() != before);
    QVERIFY(QSettings().contains(QStringLiteral("Absent")));
}

void TestSettingsStore::aBatchWritesItsChangesOnceWhenItCloses()
{
    // Gives the file an inode to compare with, and the batch a value that is already stored.
    SettingsStore::write(QStringLiteral("Kept"), 1);
    const ino_t before = inode();
    {
        SettingsStore::Batch outer;
        SettingsStore::write(QStringLiteral("A"), true);
        {
            // Closing the inner batch must not write while the outer one is open; the inode check
            // further down covers this too.
            SettingsStore::Batch inner;
            SettingsStore::write({{QStringLiteral("B"), 2}, {QStringLiteral("Kept"), 1}});
        }
        SettingsStore::write(QStringLiteral("C"), QStringLiteral("three"));
        // Seen at once by this thread's reads.
        QCOMPARE(SettingsStore::read(QStringLiteral("B")).toInt(), 2);
        QCOMPARE(SettingsStore::readList(QStringLiteral("L"), {QStringLiteral("x")}).size(), 0);
        // Values match fields by position: the second row stores x = 2 and y = "two".
        SettingsStore::writeList(QStringLiteral("L"), {QStringLiteral("x"), QStringLiteral("y")},
                                 {{1, QStringLiteral("one")}, {2, QStringLiteral("two")}});
        QCOMPARE(inode(), before);
    }
    QVERIFY(inode() != before);
    QSettings fromFile(fileName(), QSettings::IniFormat);
    QCOMPARE(fromFile.value(QStringLiteral("A")).toBool(), true);
    QCOMPARE(fromFile.value(QStringLiteral("B")).toInt(), 2);
    QCOMPARE(fromFile.value(QStringLiteral("C")).toString(), QStringLiteral("three"));
    QCOMPARE(fromFile.value(QStringLiteral("Kept")).toInt(), 1);
    QCOMPARE(fromFile.beginReadArray(QStringLiteral("L")), 2);
    // Array indexes count from 0, so this is the second row.
    fromFile.setArrayIndex(1);
    QCOMPARE(fromFile.value(QStringLiteral("y")).toString(), QStringLiteral("two"));
    fromFile.endArray();
}

void TestSettingsStore::anUnchangedListDoesNotRewriteTheFile()
{
    const QString key = QStringLiteral("favorite-looks");
    const QStringList fields = {QStringLiteral("group"), QStringLiteral("id")};
    const QList<QVariantList> looks = {{QStringLiteral("Mood"), QStringLiteral("warm")},
                                       {QStringLiteral("Film"), QStringLiteral("grain")}};
    SettingsStore::writeList(key, fields, looks);
    const ino_t written = inode();
    QVERIFY(written != 0);
    QSettings().sync();
    QCOMPARE(SettingsStore::readList(key, fields), looks);
    SettingsStore::writeList(key, fields, looks);
    QCOMPARE(inode(), written);
    // A shorter list leaves no entry of the longer one behind.
    SettingsStore::writeList(key, fields, looks.mid(1));
    QVERIFY(inode() != written);
    // mid(1) drops the Mood row, so the Film row moves from second place to first and the size
    // falls from 2 to 1.
    QCOMPARE(SettingsStore::readList(key, fields), looks.mid(1));
    SettingsStore::writeList(key, fields, {});
    QCOMPARE(SettingsStore::readList(key, fields), QList<QVariantList>());
}

void TestSettingsStore::aBatchOpenedOnAnotherThreadDoesNotHoldThisThreadsWrites()
{
    // opened makes this thread wait until the other's batch exists, and done keeps that batch open
    // until the inode is taken. As init() removed the file, a nonzero inode shows that the write
    // did not wait for the batch.
    QSemaphore opened, done;
    std::thread other([&] {
        SettingsStore::Batch batch;
        opened.release();
        done.acquire();
    });
    opened.acquire();
    SettingsStore::write(QStringLiteral("Here"), 5);
    const ino_t written = inode();
    done.release();
    other.join();
    // Checked only after join(): a failing QVERIFY returns at once, and destroying a thread not
    // yet joined would end the process.
    QVERIFY(written != 0);
    QCOMPARE(QSettings(fileName(), QSettings::IniFormat).value(QStringLiteral("Here")).toInt(), 5);
}

QTEST_GUILESS_MAIN(TestSettingsStore)
#include "tst_settingsstore.moc"
