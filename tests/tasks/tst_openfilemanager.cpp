// The open-file list: opening by content, pages, delayed selection, closing.

#include "base/environment.h"
#include "model/document/basecommand.h"
#include "model/presets/preset.h"
#include "tasks/openfilemanager.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUndoStack>
#include <QtTest>

#include <memory>

namespace
{

// The paths need not exist, since these photos are handed to addFiles() directly. The number in
// each name is the photo's index, so a path tells where it stood in the list.
QList<SharedVekImage> photos(int count)
{
    QList<SharedVekImage> list;
    for (int i = 0; i < count; ++i)
        list << SharedVekImage(new VekImage(QStringLiteral("/photos/%1.jpg").arg(i)), &QObject::deleteLater);
    return list;
}

} // namespace

// The second constructor argument is the page size. setCurrentFileIndex() takes effect at once,
// while the select slots act after a short delay, so tests of these wait for the signal or let
// more than the delay pass before they count.
class OpenFileManagerTest : public QObject
{
    Q_OBJECT

  private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // The list also lets later tests open paths that do not exist: with no content to judge,
        // their jpg suffix gets them in.
        Environment::setSupportedExtensions(
            {QStringLiteral("jpg"), QStringLiteral("tif"), QStringLiteral("png")});
    }

    // A JPEG under an unknown suffix gets in by its content, and plain words under .png by the
    // suffix. Plain words under an unknown suffix have neither and are left out.
    void contentDecidesThenTheSuffix()
    {
        const QString jpeg = m_dir.filePath(QStringLiteral("rocket.xyz"));
        QVERIFY(QFile::copy(QStringLiteral(LUMETTA_TEST_DATA_DIR "/photos/rocket.jpg"), jpeg));
        const QString text = m_dir.filePath(QStringLiteral("notes.xyz"));
        const QString fakePng = m_dir.filePath(QStringLiteral("notes.png"));
        for (const QString &path : {text, fakePng}) {
            // The file object ends with each round, which writes and closes the file before the
            // manager looks at it.
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("just words");
        }
        OpenFileManager manager(nullptr, 1);
        manager.openFiles({jpeg, text, fakePng}, false);
        QCOMPARE(manager.filePaths(), (QStringList{jpeg, fakePng}));
        QCOMPARE(manager.currentFileIndex(), -1);
    }

    // The second call repeats an open path and names a new one twice. Only one b is added, and the
    // signal carries just the paths that are new.
    void aPathOpensOnce()
    {
        OpenFileManager manager(nullptr, 1);
        const QString a = QStringLiteral("/photos/a.jpg"), b = QStringLiteral("/photos/b.jpg");
        QSignalSpy added(&manager, &OpenFileManager::openFilesChanged);
        manager.openFiles({a}, true);
        manager.openFiles({a, b, b}, true);
        QCOMPARE(manager.filePaths(), (QStringList{a, b}));
        QCOMPARE(added.count(), 2);
        QCOMPARE(added.at(1).at(0).toStringList(), QStringList{b});
        QCOMPARE(manager.currentFileIndex(), 1); // the first new photo
    }

    // Handing over a photo that is already open makes it current (and only
    // with selection); with a new photo beside it the new one is shown.
    void aPhotoHandedOverAgainBecomesCurrent()
    {
        OpenFileManager manager(nullptr, 1);
        const QString a = QStringLiteral("/photos/a.jpg"), b = QStringLiteral("/photos/b.jpg"),
                      c = QStringLiteral("/photos/c.jpg"), d = QStringLiteral("/photos/d.jpg");
        manager.openFiles({a, b, c}, true);
        QCOMPARE(manager.currentFileIndex(), 0);
        manager.openFiles({c}, true);
        QCOMPARE(manager.currentFileIndex(), 2);
        // Without selection an open photo stays where it is and the current one stays current.
        manager.openFiles({b}, false);
        QCOMPARE(manager.currentFileIndex(), 2);
        // Both are open already, so the first one named wins: b, at index 1.
        manager.openFiles({b, a}, true);
        QCOMPARE(manager.currentFileIndex(), 1);
        // Here a is open and d is new. The new one is shown although it is named last.
        manager.openFiles({a, d}, true);
        QCOMPARE(manager.filePaths(), (QStringList{a, b, c, d}));
        QCOMPARE(manager.currentFileIndex(), 3);
    }

    // With 14 photos and 6 to a page the pages hold 0 to 5, 6 to 11 and 12 to 13. Going back a
    // page lands on that page's last photo, so 13 leads to 11; going forward from the last page
    // wraps to 0.
    void pageArithmetic_data()
    {
        QTest::addColumn<int>("current");
        QTest::addColumn<QString>("slot");
        QTest::addColumn<int>("selected");
        QTest::newRow("13: next page wraps to 0") << 13 << "selectNextPage" << 0;
        QTest::newRow("13: previous page, its last photo") << 13 << "selectPreviousPage" << 11;
        QTest::newRow("13: last page, its first photo") << 13 << "selectLastPage" << 12;
        QTest::newRow("13: next file wraps") << 13 << "selectNextFile" << 0;
        QTest::newRow("0: previous page wraps to the last photo") << 0 << "selectPreviousPage" << 13;
        QTest::newRow("0: previous file wraps") << 0 << "selectPreviousFile" << 13;
        QTest::newRow("0: first page") << 0 << "selectFirstPage" << 0;
        QTest::newRow("7: first file") << 7 << "selectFirstFile" << 0;
        QTest::newRow("7: last file") << 7 << "selectLastFile" << 13;
    }
    void pageArithmetic()
    {
        QFETCH(int, current);
        QFETCH(QString, slot);
        QFETCH(int, selected);
        OpenFileManager manager(nullptr, 6);
        manager.addFiles(photos(14), false);
        manager.setCurrentFileIndex(current);
        // The last page is not full: from index 13 it holds only photos 12 and 13.
        if (current == 13) {
            const QList<SharedVekImage> page = manager.currentPageFiles();
            QCOMPARE(page.size(), 2);
            QCOMPARE(page.at(0), manager.files().at(12));
        }
        QSignalSpy changed(&manager, &OpenFileManager::currentFileIndexChanged);
        // The slot is called by its name, and the call returns false if there is none, so a
        // misspelt row fails here.
        QVERIFY(QMetaObject::invokeMethod(&manager, slot.toLatin1().constData()));
        // Selecting the current photo again sends no signal. Waiting for one would only time out,
        // so the test lets the delay pass and counts none.
        if (selected == current) {
            QTest::qWait(150);
            QCOMPARE(changed.count(), 0);
            return;
        }
        QVERIFY(changed.wait(1000));
        // The signal carries the index, its page and its place on that page: 11 gives 11, 1 and 5.
        QCOMPARE(changed.at(0).at(0).toInt(), selected);
        QCOMPARE(changed.at(0).at(1).toInt(), selected / 6);
        QCOMPARE(changed.at(0).at(2).toInt(), selected % 6);
    }

    // The selection is delayed, so the second call still counts from photo 0 and asks for photo 1
    // again. Two requests go out at once, but the current photo changes only once, to 1 and not to
    // 2.
    void twoQuickNextFilesRequestOnePhotoTwice()
    {
        OpenFileManager manager(nullptr, 1);
        manager.addFiles(photos(3), true);
        QSignalSpy requested(&manager, &OpenFileManager::nextFileSelected);
        QSignalSpy changed(&manager, &OpenFileManager::currentFileIndexChanged);
        manager.selectNextFile();
        manager.selectNextFile();
        QCOMPARE(requested.count(), 2);
        QCOMPARE(requested.at(0).at(0).toInt(), 1);
        QCOMPARE(requested.at(1).at(0).toInt(), 1);
        QTest::qWait(250);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(manager.currentFileIndex(), 1);
    }

    // The only photo is its own neighbour in both directions, so the requests name index 0 and no
    // change follows.
    void withOnePhotoSelectionStaysButSignalsGo()
    {
        OpenFileManager manager(nullptr, 1);
        manager.addFiles(photos(1), true);
        QSignalSpy next(&manager, &OpenFileManager::nextFileSelected);
        QSignalSpy previous(&manager, &OpenFileManager::previousFileSelected);
        QSignalSpy changed(&manager, &OpenFileManager::currentFileIndexChanged);
        manager.selectNextFile();
        manager.selectPreviousFile();
        manager.selectLastPage();
        QTest::qWait(150);
        QCOMPARE(next.at(0).at(0).toInt(), 0);
        QCOMPARE(previous.at(0).at(0).toInt(), 0);
        QCOMPARE(changed.count(), 0);
    }

    // The delayed selection's timer goes with the manager.
    void pendingSelectionDiesWithTheManager()
    {
        auto manager = std::make_unique<OpenFileManager>(nullptr, 1);
        manager->addFiles(photos(3), true);
        manager->selectNextFile();
        manager.reset();
        QTest::qWait(150); // would select on a deleted manager
    }

    // Goes from three photos to none. Each step builds on the state the one before it left.
    void closeCases()
    {
        OpenFileManager manager(nullptr, 1);
        manager.addFiles(photos(3), false);
        manager.setCurrentFileIndex(2);
        manager.closeCurrentFile(); // the last one, current
        // No photo follows the closed one, so the one before it becomes current.
        QCOMPARE(manager.currentFileIndex(), 1);
        QCOMPARE(manager.currentFilePath(), QStringLiteral("/photos/1.jpg"));

        // Photo 1 is current at index 1. Closing photo 0 before it lowers the index to 0 while the
        // photo stays the same.
        manager.closeFiles({manager.files().at(0)});
        QCOMPARE(manager.files().size(), 1);
        QCOMPARE(manager.currentFileIndex(), 0); // the current photo moved up

        QSignalSpy changed(&manager, &OpenFileManager::currentFileIndexChanged);
        manager.closeCurrentFile(); // the only one
        QCOMPARE(changed.count(), 1);
        // An empty list is announced as index -1, page -1 and place 0.
        QCOMPARE(changed.at(0), (QList<QVariant>{-1, -1, 0}));
        QVERIFY(!manager.currentFile());
    }

    // The photo handed over has the same path as the first open one but is a different object, so
    // open photos are told apart by object and not by path. The signal before a change goes out
    // even so; the one about the list does not.
    void closingWhatIsNotOpenOnlyWarns()
    {
        OpenFileManager manager(nullptr, 1);
        manager.addFiles(photos(2), true);
        QSignalSpy will(&manager, &OpenFileManager::currentFileWillChange);
        QSignalSpy images(&manager, &OpenFileManager::openImagesChanged);
        manager.closeFiles(photos(1));
        QCOMPARE(will.count(), 1);
        QCOMPARE(images.count(), 0);
    }

    // Photos added without selection leave none current, so there is nothing to close and not even
    // the signal before a change is sent.
    void closeCurrentFileWithoutCurrentDoesNothing()
    {
        OpenFileManager manager(nullptr, 1);
        manager.addFiles(photos(2), false);
        QSignalSpy will(&manager, &OpenFileManager::currentFileWillChange);
        manager.closeCurrentFile();
        QCOMPARE(will.count(), 0);
        QCOMPARE(manager.files().size(), 2);
    }

    // A page size below 1 becomes 1, since indexes are divided by it. An index below the list
    // becomes -1, meaning no current photo, and one beyond it becomes the last: 40 gives 3 with
    // four photos.
    void indexesOutsideTheListAreClamped()
    {
        OpenFileManager manager(nullptr, 0); // counts as 1
        QCOMPARE(manager.pageSize(), 1);
        manager.setPageSize(-3);
        QCOMPARE(manager.pageSize(), 1);
        manager.addFiles(photos(4), true);
        manager.setCurrentFileIndex(-5);
        QCOMPARE(manager.currentFileIndex(), -1);
        manager.setCurrentFileIndex(40);
        QCOMPARE(manager.currentFileIndex(), 3);
    }

    // The range's end is exclusive: 1 to 5 covers the four photos 1 to 4. Once only photos 0 and 1
    // are left, the stored range reaches past the list and is cut to photo 1 alone.
    void staleFilmstripRangeIsCut()
    {
        OpenFileManager manager(nullptr, 1);
        manager.addFiles(photos(6), true);
        QSignalSpy preload(&manager, &OpenFileManager::requestPreloadImages);
        manager.setFilmstripVisibleRange(1, 5);
        QCOMPARE(preload.count(), 1);
        QCOMPARE(manager.filmstripVisibleFiles().size(), 4);
        const QList<SharedVekImage> all = manager.files();
        manager.closeFiles(all.mid(2));
        QCOMPARE(manager.filmstripVisibleFiles(), all.mid(1, 1));
    }

    // Photo 1 is the current one, so its preset goes to photo 2 and leaves photo 0 untouched. The
    // photo that receives it gets exactly one undo step.
    void syncStepsOnlyAfterTheCurrentPhoto()
    {
        OpenFileManager manager(nullptr, 1);
        const QList<SharedVekImage> list = photos(3);
        manager.addFiles(list, false);
        manager.setCurrentFileIndex(1);
        auto preset = QSharedPointer<Preset>::create();
        preset->layerParams(0)->contrast = 0.7f;
        list[1]->setPreset(preset, QStringLiteral("presetWidget"), PushRecord);

        manager.synchronizeCurrentPresetForward();

        QCOMPARE(list[0]->undoStack()->count(), 0);
        QCOMPARE(list[2]->undoStack()->count(), 1);
        // The undo stack gives out plain undo commands, which have no name(). The cast yields null
        // for another kind of command, so it is checked before use.
        const auto *step = dynamic_cast<const BaseCommand<VekImageState> *>(list[2]->undoStack()->command(0));
        QVERIFY(step);
        QCOMPARE(step->name(), QStringLiteral("sync"));
        QCOMPARE(list[2]->preset()->layerParams(0)->contrast, 0.7f);
    }

    // The thumbnail is kept for 5.8.0 and 5.9.1 and dropped for 5.7.9 below and 5.9.2 above them.
    // Text without three numbers drops nothing.
    void thumbnailVersionRule_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("drops");
        QTest::newRow("5.15.8") << "5.15.8" << true;
        QTest::newRow("5.8.0 keeps") << "5.8.0" << false;
        QTest::newRow("5.9.1 keeps") << "5.9.1" << false;
        QTest::newRow("5.9.2") << "5.9.2" << true;
        QTest::newRow("5.7.9") << "5.7.9" << true;
        QTest::newRow("two numbers") << "5.15" << false;
        QTest::newRow("text") << "five" << false;
    }
    void thumbnailVersionRule()
    {
        QFETCH(QString, version);
        QFETCH(bool, drops);
        // The version is passed in as text, so the rule can be tested for versions other than the
        // one running.
        QCOMPARE(OpenFileManager::dropsThumbnailOnClose(version), drops);
    }

  private:
    QTemporaryDir m_dir;
};

QTEST_MAIN(OpenFileManagerTest)
#include "tst_openfilemanager.moc"
