/*
 * Checks writeSettingsList() and readSettingsList(), which keep a bounded list under numbered
 * QSettings keys, with number 0 for the last entry. Most tests write one or two lists and compare
 * what is read back; others look at the raw keys or set them directly. The settings live in a
 * temporary directory chosen once in initTestCase(), and init() empties them before each test,
 * because all tests share that one store.
 */
#include "tasks/settingslist.h"

#include <QCoreApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

namespace
{

// Numbers run from first to first + count - 1, so texts("e", 1, 12) gives e1 to e12. The prefix
// must hold no place marker such as %1, because the second arg() would fill that one instead.
QList<QVariant> texts(const QString &prefix, int first, int count)
{
    QList<QVariant> list;
    for (int i = first; i < first + count; ++i)
        list.append(QStringLiteral("%1%2").arg(prefix).arg(i));
    return list;
}

} // namespace

class SettingsListTest : public QObject
{
    Q_OBJECT

  private slots:
    void initTestCase()
    {
        QVERIFY(home.isValid());
        // A default-constructed QSettings takes its format, path and names from these static
        // values. They have to be set before the first such object exists, or the tests would read
        // and clear settings outside the temporary directory.
        QSettings::setDefaultFormat(QSettings::IniFormat);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, home.path());
        QCoreApplication::setOrganizationName(QStringLiteral("LumettaTest"));
        QCoreApplication::setApplicationName(QStringLiteral("SettingsListTest"));
    }

    void init() { QSettings().clear(); }

    void roundTripKeepsTheLastEntriesInOrder_data()
    {
        QTest::addColumn<int>("count");
        QTest::newRow("fewer than the bound") << 3;
        QTest::newRow("exactly the bound") << 10;
        QTest::newRow("more than the bound") << 12;
    }

    void roundTripKeepsTheLastEntriesInOrder()
    {
        QFETCH(int, count);
        const QList<QVariant> folders = texts(QStringLiteral("/photos/"), 1, count);
        writeSettingsList(10, folders, QStringLiteral("lastOutputFolders"));
        // With count 12, mid(2) expects /photos/3 to /photos/12; with 3, qMax turns -7 into 0 and
        // the whole list is expected.
        QCOMPARE(readSettingsList(10, QStringLiteral("lastOutputFolders")), folders.mid(qMax(0, count - 10)));
    }

    void keysNumberTheEntriesFromTheLastOne()
    {
        writeSettingsList(10, texts(QStringLiteral("e"), 1, 12), QStringLiteral("customSaveLocations"));
        QSettings settings;
        // Twelve entries leave ten keys: e1 and e2, the oldest, are dropped. The exact count
        // relies on init() having emptied the store.
        QCOMPARE(settings.allKeys().size(), 10);
        QCOMPARE(settings.value(QStringLiteral("customSaveLocations-0")).toString(), QStringLiteral("e12"));
        QCOMPARE(settings.value(QStringLiteral("customSaveLocations-9")).toString(), QStringLiteral("e3"));
        QVERIFY(!settings.contains(QStringLiteral("customSaveLocations-10")));
    }

    void shorterListOverwritesOnlyTheLowestKeys()
    {
        writeSettingsList(10, texts(QStringLiteral("old"), 0, 10), QStringLiteral("lastOriginalFolders"));
        // The first write puts old9 at key 0 and old0 at key 9. The second puts new2, new1 and
        // new0 at keys 0 to 2, so keys 3 to 9 still hold old6 down to old0, and reading starts
        // from the highest key.
        writeSettingsList(10, texts(QStringLiteral("new"), 0, 3), QStringLiteral("lastOriginalFolders"));
        QCOMPARE(readSettingsList(10, QStringLiteral("lastOriginalFolders")),
                 texts(QStringLiteral("old"), 0, 7) + texts(QStringLiteral("new"), 0, 3));
    }

    void emptyListChangesNothing()
    {
        writeSettingsList(10, {}, QStringLiteral("lastOutputFolders"));
        QVERIFY(QSettings().allKeys().isEmpty());

        writeSettingsList(10, texts(QStringLiteral("f"), 0, 2), QStringLiteral("lastOutputFolders"));
        writeSettingsList(10, {}, QStringLiteral("lastOutputFolders"));
        QCOMPARE(readSettingsList(10, QStringLiteral("lastOutputFolders")), texts(QStringLiteral("f"), 0, 2));
    }

    void missingKeysAreSkippedWithoutGaps()
    {
        QSettings settings;
        // Keys 1 to 3 and 5 to 9 stay unset. Reading must give two entries, not ten with blanks,
        // and the higher number comes first.
        settings.setValue(QStringLiteral("lastOutputFolders-0"), QStringLiteral("/newest"));
        settings.setValue(QStringLiteral("lastOutputFolders-4"), QStringLiteral("/older"));
        settings.sync();
        QCOMPARE(readSettingsList(10, QStringLiteral("lastOutputFolders")),
                 (QList<QVariant>{QStringLiteral("/older"), QStringLiteral("/newest")}));
    }

    void nullEntryLeavesItsKeyAsItWas()
    {
        writeSettingsList(10, texts(QStringLiteral("a"), 0, 3), QStringLiteral("customSaveLocations"));
        // The null entry still takes up its position, which is key 2, where the first write left
        // a0. Only keys 1 and 0 are replaced.
        writeSettingsList(10, {QVariant(), QStringLiteral("b1"), QStringLiteral("b2")},
                          QStringLiteral("customSaveLocations"));
        QCOMPARE(readSettingsList(10, QStringLiteral("customSaveLocations")),
                 (QList<QVariant>{QStringLiteral("a0"), QStringLiteral("b1"), QStringLiteral("b2")}));
    }

    void listsOfOtherNamesStayApart()
    {
        writeSettingsList(10, texts(QStringLiteral("out"), 0, 2), QStringLiteral("lastOutputFolders"));
        writeSettingsList(10, texts(QStringLiteral("orig"), 0, 4), QStringLiteral("lastOriginalFolders"));
        QCOMPARE(readSettingsList(10, QStringLiteral("lastOutputFolders")),
                 texts(QStringLiteral("out"), 0, 2));
        QCOMPARE(readSettingsList(10, QStringLiteral("lastOriginalFolders")),
                 texts(QStringLiteral("orig"), 0, 4));
    }

  private:
    // Must outlive the tests, since QSettings writes below its path; the directory is removed with
    // this object.
    QTemporaryDir home;
};

QTEST_GUILESS_MAIN(SettingsListTest)
#include "tst_settingslist.moc"
