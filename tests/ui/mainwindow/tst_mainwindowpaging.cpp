// Paging and preloading with the fake platform: which photos the window keeps
// loaded around the current one, fast page requests while a page loads, an
// empty page, and the undo group following the open photos.

#include "../../fakes/fakevekplatform.h"
#include "mainwindowtestsupport.h"
#include "tasks/imageloader.h"
#include "tasks/openfilemanager.h"
#include "ui/mainwindow/mainwindow.h"
#include "ui_mainwindow.h"

#include <QSet>
#include <QThreadPool>
#include <QUndoGroup>

#include <algorithm>
#include <memory>

namespace
{

// count empty photo files named 0.jpg, 1.jpg, ... in the folder.
QStringList makePhotos(const QString &folder, int count)
{
    QStringList paths;
    for (int i = 0; i < count; ++i) {
        const QString path = folder + QStringLiteral("/%1.jpg").arg(i);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        paths << path;
    }
    return paths;
}

QSet<int> loadedPositions(MainWindow &window)
{
    QSet<int> out;
    const QList<SharedVekImage> files = window.openFileManager()->files();
    for (const SharedVekImage &image : window.imageLoader()->loadedImages())
        out.insert(files.indexOf(image));
    return out;
}

void settle(MainWindow &window)
{
    // Loads, unloads and their continuations have all run out.
    for (int i = 0; i < 20; ++i) {
        QThreadPool::globalInstance()->waitForDone(-1);
        QTest::qWait(20);
    }
    Q_UNUSED(window);
}

} // namespace

class TestMainWindowPaging : public QObject
{
    Q_OBJECT

    std::shared_ptr<FakePlatformHub> m_hub;
    QTemporaryDir m_folder;
    QVEKParams m_defaults{4};

  private slots:
    void initTestCase()
    {
        prepareEnvironment();
        m_hub = FakePlatformHub::install();
    }

    void preloadFollowsTheCurrentPhoto_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("current");
        QTest::addColumn<QList<int>>("loaded");
        // Photo 0 loads with the first page the opening announces; the window
        // then drops its own stale page and shows the current one, whose
        // neighbours (preload ratio 3, page size 1) follow it round the list.
        QTest::newRow("last of six") << 6 << 5 << QList<int>{0, 1, 2, 5};
        QTest::newRow("second of six") << 6 << 1 << QList<int>{0, 1, 2, 3, 4};
        QTest::newRow("wraps round") << 8 << 6 << QList<int>{0, 1, 6, 7};
        QTest::newRow("one photo") << 1 << 0 << QList<int>{0};
    }

    void preloadFollowsTheCurrentPhoto()
    {
        QFETCH(int, count);
        QFETCH(int, current);
        QFETCH(QList<int>, loaded);
        QTemporaryDir folder;
        const QStringList paths = makePhotos(folder.path(), count);
        LaunchOptions *options = ordinaryOptions();
        options->preloadSizeRatio = 3;
        MainWindow window(nullptr, &m_defaults, options);
        // Open without selecting, then choose the current photo at once.
        window.openFiles(paths, false);
        window.openFileManager()->setCurrentFileIndex(current);
        QTRY_VERIFY_WITH_TIMEOUT(window.currentImage() &&
                                     window.currentImage()->loadStatus() == VekImage::CorrectionsStarted,
                                 20000);
        settle(window);
        QList<int> positions = loadedPositions(window).values();
        std::sort(positions.begin(), positions.end());
        std::sort(loaded.begin(), loaded.end());
        QCOMPARE(positions, loaded);
        window.unloadAllImages();
        settle(window);
    }

    void fastPageRequestsEndOnTheLastPage()
    {
        QTemporaryDir folder;
        const QStringList paths = makePhotos(folder.path(), 5);
        MainWindow window(nullptr, &m_defaults, ordinaryOptions());
        m_hub->gate(FakeOp::Open).close();
        window.openFiles(paths, true);
        QTRY_VERIFY(window.imageLoader()->activeLoadCount() > 0);
        // Two more pages while the first one loads: dropped with the debug line.
        QTest::ignoreMessage(QtDebugMsg,
                             QRegularExpression(QStringLiteral("^m_pageLoading=true, numPendingLoads=")));
        window.form()->actionNextPage->trigger();
        QTest::qWait(150);
        window.form()->actionNextPage->trigger();
        QTest::qWait(150);
        m_hub->gate(FakeOp::Open).open();
        QTRY_VERIFY_WITH_TIMEOUT(window.currentImage() && window.currentImage()->filePath() == paths.at(2) &&
                                     window.currentImage()->loadStatus() == VekImage::CorrectionsStarted,
                                 20000);
        QCOMPARE(window.undoGroup()->activeStack(), window.currentImage()->undoStack());
        window.unloadAllImages();
        settle(window);
    }

    void closingAllEmptiesThePageAndTheUndoGroup()
    {
        QTemporaryDir folder;
        const QStringList paths = makePhotos(folder.path(), 3);
        MainWindow window(nullptr, &m_defaults, ordinaryOptions());
        window.openFiles(paths, true);
        QCOMPARE(window.undoGroup()->stacks().size(), 3);
        QTRY_VERIFY_WITH_TIMEOUT(window.currentImage() &&
                                     window.currentImage()->loadStatus() == VekImage::CorrectionsStarted,
                                 20000);
        QSignalSpy pages(&window, &MainWindow::pageLoaded);
        window.form()->actionCloseAll->trigger();
        QVERIFY(window.undoGroup()->stacks().isEmpty());
        QTRY_VERIFY(!pages.isEmpty());
        QVERIFY(pages.last().at(0).value<QList<SharedVekImage>>().isEmpty());
        QVERIFY(window.form()->homeScreen->isVisibleTo(&window));
        settle(window);
        QVERIFY(window.imageLoader()->loadedImages().isEmpty());
        QVERIFY(!window.form()->actionClose->isEnabled());
    }
};

LUMETTA_MAINWINDOW_TEST_MAIN(TestMainWindowPaging)
#include "tst_mainwindowpaging.moc"
