// Paging and preloading with the fake platform: which photos the window keeps
// loaded around the current one, fast page requests while a page loads, an
// empty page, and the undo group following the open photos.

#include "../../fakes/fakevekplatform.h"
#include "mainwindowtestsupport.h"
#include "tasks/imageloader.h"
#include "tasks/openfilemanager.h"
#include "ui/mainwindow/mainwindow.h"
#include "ui/mainwindow/pagegridview.h"
#include "ui_mainwindow.h"

#include <QSet>
#include <QThreadPool>
#include <QUndoGroup>

#include <algorithm>
#include <memory>

namespace
{

QSet<int> loadedPositions(MainWindow &window)
{
    QSet<int> out;
    const QList<SharedVekImage> files = window.openFileManager()->files();
    for (const SharedVekImage &image : window.imageLoader()->loadedImages())
        out.insert(files.indexOf(image));
    return out;
}

// The current photo is loaded and its corrections have started.
bool correcting(MainWindow &window)
{
    return window.currentImage() && window.currentImage()->loadStatus() == VekImage::CorrectionsStarted;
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
        // Six-up pages take six times the ratio: 18 after the current photo.
        QList<int> sixUp;
        for (int i = 0; i <= 18; ++i)
            sixUp << i;
        QTest::newRow("six-up ratio") << 25 << 0 << sixUp;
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
        options->sixUpPages = count > 20;
        MainWindow window(nullptr, &m_defaults, options);
        // Open without selecting, then choose the current photo at once.
        window.openFiles(paths, false);
        window.openFileManager()->setCurrentFileIndex(current);
        QTRY_VERIFY_WITH_TIMEOUT(correcting(window), 20000);
        settle(window);
        QList<int> positions = loadedPositions(window).values();
        std::sort(positions.begin(), positions.end());
        std::sort(loaded.begin(), loaded.end());
        QCOMPARE(positions, loaded);
        window.unloadAllImages();
        settle(window);
    }

    void fullResolutionIsReleasedDownToOne_data()
    {
        QTest::addColumn<QList<int>>("fullBefore");
        QTest::addColumn<QList<int>>("fullAfter");
        // Photo 0 is the page. More than two photos at full resolution: those
        // off the page go, in list order, until one remains in all.
        QTest::newRow("three off the page") << QList<int>{1, 2, 3} << QList<int>{3};
        QTest::newRow("the page's and two others") << QList<int>{0, 2, 3} << QList<int>{0};
        QTest::newRow("two are within the limit") << QList<int>{1, 3} << QList<int>{1, 3};
    }

    void fullResolutionIsReleasedDownToOne()
    {
        QFETCH(QList<int>, fullBefore);
        QFETCH(QList<int>, fullAfter);
        QTemporaryDir folder;
        const QStringList paths = makePhotos(folder.path(), 5);
        LaunchOptions *options = ordinaryOptions();
        options->preloadSizeRatio = 4;
        MainWindow window(nullptr, &m_defaults, options);
        window.openFiles(paths, true);
        QTRY_VERIFY_WITH_TIMEOUT(window.imageLoader()->loadedImages().size() == 5, 20000);
        settle(window);
        const QList<SharedVekImage> files = window.openFileManager()->files();
        auto fullPositions = [&] {
            QList<int> out;
            for (int i = 0; i < files.size(); ++i)
                if (files.at(i)->availableImages().testFlag(VekImage::UncorrectedFullRes))
                    out << i;
            return out;
        };
        // Each upgraded to full resolution by the loader, as a zoomed-in view asks.
        for (int i : fullBefore)
            files.at(i)->setShouldComputeFullRes(true);
        QTRY_COMPARE_WITH_TIMEOUT(fullPositions(), fullBefore, 20000);
        settle(window);

        window.updatePreloadCache(window.openFileManager()->currentPageFiles(), false);
        settle(window);
        QCOMPARE(fullPositions(), fullAfter);
        // Released photos come back at low resolution with the pass's preload.
        QCOMPARE(window.imageLoader()->loadedImages().size(), 5);
        window.unloadAllImages();
        settle(window);
    }

    // 51 photos loaded and a pass that wants only one: the others off the page
    // and outside the film strip go until 25 remain.
    void tooManyLoadedPhotosAreCutToHalfTheLimit()
    {
        QTemporaryDir folder;
        const QStringList paths = makePhotos(folder.path(), 51);
        LaunchOptions *options = ordinaryOptions();
        options->preloadSizeRatio = 50;
        MainWindow window(nullptr, &m_defaults, options);
        window.openFiles(paths, true);
        QTRY_VERIFY_WITH_TIMEOUT(window.imageLoader()->loadedImages().size() == 51, 30000);
        settle(window);
        const QList<SharedVekImage> strip = window.openFileManager()->filmstripVisibleFiles();
        window.updatePreloadCache({window.openFileManager()->files().at(1)}, true);
        settle(window);
        const QList<SharedVekImage> loaded = window.imageLoader()->loadedImages();
        QCOMPARE(loaded.size(), std::max(25, int(strip.size()) + 1));
        QVERIFY(loaded.contains(window.openFileManager()->files().at(0)));
        QVERIFY(loaded.contains(window.openFileManager()->files().at(1)));
        window.unloadAllImages();
        settle(window);
    }

    void aClosedPreloadedPhotoIsReleasedAtTheNextPass()
    {
        QTemporaryDir folder;
        const QStringList paths = makePhotos(folder.path(), 4);
        MainWindow window(nullptr, &m_defaults, ordinaryOptions());
        window.openFiles(paths, true);
        QTRY_VERIFY_WITH_TIMEOUT(window.imageLoader()->loadedImages().size() == 4, 20000);
        settle(window);
        const SharedVekImage third = window.openFileManager()->files().at(2);
        window.openFileManager()->setCurrentFileIndex(2);
        settle(window);
        window.form()->actionClose->trigger();
        QCOMPARE(window.undoGroup()->stacks().size(), 3);
        QVERIFY(!window.undoGroup()->stacks().contains(third->undoStack()));
        settle(window);
        QVERIFY(!window.imageLoader()->loadedImages().contains(third));
        QCOMPARE(window.imageLoader()->loadedImages().size(), 3);
        window.unloadAllImages();
        settle(window);
    }

    // A page of two photos (no layout of its own) still loads them both,
    // and the grid keeps its one cell.
    void anOddPageSizeLoadsButLaysOutNothing()
    {
        QTemporaryDir folder;
        const QStringList paths = makePhotos(folder.path(), 4);
        LaunchOptions *options = ordinaryOptions();
        options->preloadNeighbours = false;
        MainWindow window(nullptr, &m_defaults, options);
        window.openFiles(paths, true);
        QTRY_VERIFY_WITH_TIMEOUT(correcting(window), 20000);
        settle(window);
        const QList<SharedVekImage> files = window.openFileManager()->files();
        QSignalSpy pages(&window, &MainWindow::pageLoaded);
        emit window.pageSizeChanged(2);
        QTRY_VERIFY_WITH_TIMEOUT(!pages.isEmpty(), 20000);
        const QList<SharedVekImage> page = pages.last().at(0).value<QList<SharedVekImage>>();
        QCOMPARE(page.size(), 2);
        for (const SharedVekImage &image : page)
            QCOMPARE(image->visibilityStatus(), VekImage::PageLoadEnded);
        QCOMPARE(window.form()->pageGridView->cells().size(), 1);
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
        // The photo's corrections start before its page's load has ended; the
        // window attaches its undo stack when the page ends, a turn later.
        QTRY_COMPARE_WITH_TIMEOUT(window.undoGroup()->activeStack(), window.currentImage()->undoStack(),
                                  20000);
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
        QTRY_VERIFY_WITH_TIMEOUT(correcting(window), 20000);
        QSignalSpy pages(&window, &MainWindow::pageLoaded);
        window.form()->actionCloseAll->trigger();
        QVERIFY(window.undoGroup()->stacks().isEmpty());
        QTRY_VERIFY(!pages.isEmpty());
        QVERIFY(pages.last().at(0).value<QList<SharedVekImage>>().isEmpty());
        QVERIFY(window.form()->homeScreen->isVisibleTo(&window));
        settle(window);
        // Unloading ends in continuations that a slow build may still be running.
        QTRY_VERIFY_WITH_TIMEOUT(window.imageLoader()->loadedImages().isEmpty(), 20000);
        QVERIFY(!window.form()->actionClose->isEnabled());
    }

    void closingAllBeforeAPreloadStartsLeavesNothingLoaded()
    {
        QTemporaryDir folder;
        const QStringList paths = makePhotos(folder.path(), 3);
        LaunchOptions *options = ordinaryOptions();
        options->preloadSizeRatio = 3;
        MainWindow window(nullptr, &m_defaults, options);
        window.openFiles(paths, true);
        QTRY_VERIFY_WITH_TIMEOUT(correcting(window), 20000);
        settle(window);
        // The neighbours go, so that the next preload pass wants them again.
        const QList<SharedVekImage> files = window.openFileManager()->files();
        window.imageLoader()->unload(files.at(1));
        window.imageLoader()->unload(files.at(2));
        settle(window);
        QCOMPARE(loadedPositions(window), QSet<int>{0});
        // A pass chooses what to preload at once and starts the loads when the
        // unloads it asked for have ended, a turn later: the photos are closed
        // in between, and none of them may be loaded after all.
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^numPreloaded")));
        window.updatePreloadCache({files.at(0)}, false);
        window.form()->actionCloseAll->trigger();
        settle(window);
        QVERIFY(window.imageLoader()->loadedImages().isEmpty());
        QCOMPARE(window.imageLoader()->activeLoadCount(), 0);
    }
};

LUMETTA_MAINWINDOW_TEST_MAIN(TestMainWindowPaging)
#include "tst_mainwindowpaging.moc"
