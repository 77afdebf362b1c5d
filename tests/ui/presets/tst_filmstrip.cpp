/*
 * Drives the film strip through an OpenFileManager and real picture files, while a fake platform
 * counts the thumbnail calls and can hold them at a gate. Opening files gives the strip's list a
 * model; painting its cells requests thumbnails, which run on the global thread pool and end in
 * QPixmapCache under the photo's native path. Tests that need a request in flight close the gate
 * before the files are opened and open it before draining the pool. Settings, pixmap cache and
 * pool are shared by the whole process, so init clears the first two and cleanup waits for the
 * third.
 */
#include "../testphoto.h"
#include "base/environment.h"
#include "resources/styleresources.h"
#include "tasks/openfilemanager.h"
#include "thumbfakeplatform.h"
#include "ui/presets/filmstripitemdelegate.h"
#include "ui/presets/filmstripthumbscache.h"
#include "ui/presets/filmstripwidget.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QListView>
#include <QPixmapCache>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QToolButton>

#include <memory>

// The strip of open photos: collapsing, scrolling, the visible range it reports,
// and its cells' thumbnails from the pool with a platform the test controls.
class FilmStripTest : public QObject
{
    Q_OBJECT

  private:
    // The folder lasts as long as the test object, so files stay between tests and a later test
    // overwrites those it writes under the same name.
    QTemporaryDir m_dir;
    std::shared_ptr<ThumbFakeHub> m_hub;

    // A plain picture file of a colour; an empty colour writes bytes no decoder reads.
    QString writePhoto(const QString &name, QColor colour, QSize size = QSize(200, 200))
    {
        const QString path = m_dir.filePath(name);
        // A default-constructed QColor is invalid, and that is how callers ask for an undecodable
        // file.
        if (!colour.isValid()) {
            QFile file(path);
            file.open(QIODevice::WriteOnly);
            file.write("not a picture at all");
            return path;
        }
        QImage image(size, QImage::Format_RGB888);
        image.fill(colour);
        image.save(path, "PNG");
        return path;
    }

    // Names are padded to three digits, such as p007.png for i = 7. The index is also the red part
    // of the colour, so count must not go above 256.
    QStringList writePhotos(int count)
    {
        QStringList paths;
        for (int i = 0; i < count; ++i)
            paths << writePhoto(QStringLiteral("p%1.png").arg(i, 3, 10, QLatin1Char('0')),
                                QColor(i, 80, 160));
        return paths;
    }

    // Callers ask the list for its model each time they need it, because opening more files
    // replaces and deletes the model.
    static QListView *listOf(FilmStripWidget &strip)
    {
        return strip.findChild<QListView *>(QStringLiteral("filmStrip"));
    }
    // The bar counts photos, not pixels: a value of 3 means that the photo in row 3 is the first
    // one shown.
    static QScrollBar *barOf(FilmStripWidget &strip) { return listOf(strip)->horizontalScrollBar(); }

    static void showStrip(FilmStripWidget &strip, int width = 622)
    {
        // Cells are 100 pixels wide, so the default width holds three photos without scrolling but
        // not thirty.
        strip.resize(width, 136);
        strip.show();
        QVERIFY(QTest::qWaitForWindowExposed(&strip));
    }

    static bool drainPool()
    {
        // Waiting for the pool covers only the worker side. Results come back to this thread as
        // posted events, and handling one may post another, hence several turns of the loop. False
        // means that tasks were still running after 20 seconds.
        const bool drained = QThreadPool::globalInstance()->waitForDone(20000);
        // The continuations run on the next turns of the event loop.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        return drained;
    }

    // The number of pixels near the warning mark's colour in the 10 x 10 square
    // at the top right of a thumbnail drawn at `topLeft` with width `width`.
    static int markPixels(const QImage &cell, QPoint topLeft, int width)
    {
        int count = 0;
        for (int y = topLeft.y(); y < topLeft.y() + 10; ++y)
            for (int x = topLeft.x() + width - 10; x < topLeft.x() + width; ++x) {
                // Each channel may be off by less than 30, which takes in the blended pixels at
                // the mark's edges. The square has 100 pixels, so that is the highest count.
                const QColor c = cell.pixelColor(x, y);
                if (qAbs(c.red() - 70) < 30 && qAbs(c.green() - 210) < 30 && qAbs(c.blue() - 242) < 30)
                    ++count;
            }
        return count;
    }

  private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Names, format and path are set before the first QSettings object is made, because a
        // default-constructed one reads them. Together they send the strip's settings to an ini
        // file in the temporary folder instead of the user's own.
        QCoreApplication::setOrganizationName(QStringLiteral("LumettaTest"));
        QCoreApplication::setApplicationName(QStringLiteral("filmstrip"));
        Environment::setPluginPath(QStringLiteral(LUMETTA_PLUGIN_DIR));
        QSettings::setDefaultFormat(QSettings::IniFormat);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                           m_dir.filePath(QStringLiteral("settings")));
    }

    void init()
    {
        QSettings().clear();
        // Entries are keyed by path and tests reuse file names, so a pixmap left by an earlier
        // test would hide a missing request in the next.
        QPixmapCache::clear();
        m_hub = ThumbFakeHub::install();
    }

    void cleanup()
    {
        // A test that fails early may leave the gate closed with workers waiting at it, and the
        // drain would then run into its timeout. The hub is null when
        // orientedFilesGiveUprightThumbnails stops before putting it back. It is dropped last,
        // since its deleter also removes the platform maker.
        if (m_hub)
            m_hub->gate.open();
        QVERIFY(drainPool());
        m_hub.reset();
    }

    void storedCollapsedStartsCollapsedAndExpandsOnce_data()
    {
        QTest::addColumn<bool>("byShortcut");
        QTest::newRow("click") << false;
        QTest::newRow("shift+space") << true;
    }

    void storedCollapsedStartsCollapsedAndExpandsOnce()
    {
        QFETCH(bool, byShortcut);
        // The value has to be stored before the strip exists, so that the strip finds it while
        // starting up.
        QSettings().setValue(QStringLiteral("filmStripBar"), false);
        FilmStripWidget strip;
        showStrip(strip);
        // Qt delivers shortcuts only to the active window, so the Shift+Space row needs more than
        // an exposed one.
        QVERIFY(QTest::qWaitForWindowActive(&strip));
        auto *toggle = strip.findChild<QToolButton *>(QStringLiteral("filmStripToggle"));
        auto *container = strip.findChild<QWidget *>(QStringLiteral("filmStripContainer"));
        QVERIFY(!toggle->isChecked());
        QVERIFY(!strip.isFilmStripToggleChecked());
        QCOMPARE(toggle->arrowType(), Qt::UpArrow);
        // isHidden tells whether the container itself was hidden, whatever the state of its
        // parents, whereas isVisible would also depend on the window.
        QVERIFY(container->isHidden());

        if (byShortcut)
            QTest::keyClick(&strip, Qt::Key_Space, Qt::ShiftModifier);
        else
            QTest::mouseClick(toggle, Qt::LeftButton);
        QVERIFY(toggle->isChecked());
        QCOMPARE(toggle->arrowType(), Qt::DownArrow);
        QVERIFY(!container->isHidden());
        QCOMPARE(QSettings().value(QStringLiteral("filmStripBar")).toBool(), true);

        // The windows' hide-all-bars command goes through the same toggle.
        strip.setFilmStripToggleChecked(false);
        QVERIFY(container->isHidden());
        QCOMPARE(QSettings().value(QStringLiteral("filmStripBar")).toBool(), false);
    }

    void navigationButtonsFollowTheScrollBar_data()
    {
        QTest::addColumn<int>("photos");
        QTest::addColumn<QString>("where"); // "start", "middle", "end"
        QTest::addColumn<bool>("previousShown");
        QTest::addColumn<bool>("nextShown");
        QTest::newRow("all fit") << 3 << "start" << false << false;
        QTest::newRow("start") << 30 << "start" << false << true;
        QTest::newRow("middle") << 30 << "middle" << true << true;
        QTest::newRow("end") << 30 << "end" << true << false;
    }

    void navigationButtonsFollowTheScrollBar()
    {
        QFETCH(int, photos);
        QFETCH(QString, where);
        QFETCH(bool, previousShown);
        QFETCH(bool, nextShown);
        OpenFileManager manager;
        FilmStripWidget strip;
        strip.setOpenFileManager(&manager);
        manager.openFiles(writePhotos(photos), true);
        showStrip(strip);
        QScrollBar *bar = barOf(strip);
        // A maximum of 0 means nothing to scroll. For thirty photos it must be above 2, so that
        // half of it is neither the start nor the end: a maximum of 3 gives 1.
        if (photos <= 3)
            QCOMPARE(bar->maximum(), 0);
        else
            QVERIFY(bar->maximum() > 2);
        if (where == QLatin1String("middle"))
            bar->setValue(bar->maximum() / 2);
        else if (where == QLatin1String("end"))
            bar->setValue(bar->maximum());
        else
            bar->setValue(0);
        // The buttons are read straight after the bar moves, without a turn of the event loop, so
        // they have to follow its value directly.
        QCOMPARE(strip.findChild<QPushButton *>(QStringLiteral("previousButton"))->isVisible(),
                 previousShown);
        QCOMPARE(strip.findChild<QPushButton *>(QStringLiteral("nextButton"))->isVisible(), nextShown);
    }

    void centringAndVisibility()
    {
        OpenFileManager manager;
        FilmStripWidget strip;
        strip.setOpenFileManager(&manager);
        manager.openFiles(writePhotos(30), true);
        showStrip(strip);
        QScrollBar *bar = barOf(strip);
        const int page = bar->pageStep();
        // With at least three photos to a page, page / 2 is 1 or more, so a centred photo has a
        // neighbour shown on its left and the formula below differs from plain scrolling to the
        // row.
        QVERIFY(page >= 3);

        strip.centerScrollList(0);
        QCOMPARE(bar->value(), 0);
        strip.centerScrollList(15);
        // The bar holds the first row shown, so centring puts half a page before the photo: with a
        // page of 6, photo 15 gives 12. Photo 0 would give a negative value and photo 29 one past
        // the end, and both are limited to the bar's range.
        QCOMPARE(bar->value(), 15 - page / 2);
        strip.centerScrollList(29);
        QCOMPARE(bar->value(), bar->maximum());

        // In the middle: the rows before the first shown and after the last are out of view.
        strip.centerScrollList(15);
        const int left = bar->value();
        QVERIFY(!strip.isIndexVisible(left - 1));
        QVERIFY(strip.isIndexVisible(left));
        QVERIFY(strip.isIndexVisible(15));
        QVERIFY(!strip.isIndexVisible(29));

        // The stepping commands centre the new current photo.
        manager.setCurrentFileIndex(10);
        manager.selectNextFile();
        QCOMPARE(bar->value(), 11 - page / 2);
        // The bar moves at once, but the current index may follow later. It has to be 11 before
        // the step back, or selectPreviousFile would start from another photo.
        QTRY_COMPARE(manager.currentFileIndex(), 11);
        manager.selectPreviousFile();
        QCOMPARE(bar->value(), 10 - page / 2);
    }

    void itemsEndingBeforeTheRightEdgeCountAsVisible()
    {
        OpenFileManager manager;
        FilmStripWidget strip;
        strip.setOpenFileManager(&manager);
        manager.openFiles(writePhotos(3), true);
        // Three cells take 300 of the 900 pixels, so the right part of the list is empty.
        showStrip(strip, 900);
        QVERIFY(strip.isIndexVisible(0));
        QVERIFY(strip.isIndexVisible(2));
        QVERIFY(strip.isIndexVisible(40)); // nothing at the top-right corner: no right bound
    }

    void clickMakesThatPhotoCurrent()
    {
        OpenFileManager manager;
        FilmStripWidget strip;
        strip.setOpenFileManager(&manager);
        const QStringList paths = writePhotos(4);
        manager.openFiles(paths, true);
        showStrip(strip);
        QListView *list = listOf(strip);
        QCOMPARE(list->model()->rowCount(), 4);
        // The display text is the full native path, the same string that serves as the pixmap
        // cache key; the tooltip holds just the file name.
        QCOMPARE(list->model()->index(1, 0).data().toString(), QDir::toNativeSeparators(paths.at(1)));
        QCOMPARE(list->model()->index(1, 0).data(Qt::ToolTipRole).toString(), QStringLiteral("p001.png"));

        const QRect cell = list->visualRect(list->model()->index(2, 0));
        // visualRect gives viewport coordinates and the viewport is what receives an item view's
        // mouse events, so the click goes there and not to the list itself.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
        QCOMPARE(manager.currentFileIndex(), 2);
        QCOMPARE(list->selectionModel()->selectedRows().size(), 1);
        QCOMPARE(list->selectionModel()->selectedRows().first().row(), 2);

        // The manager's own changes move the selection too.
        manager.setCurrentFileIndex(0);
        QCOMPARE(list->selectionModel()->selectedRows().first().row(), 0);
    }

    void scrollsReportTheVisibleRangeOnceAfterASecond()
    {
        OpenFileManager manager;
        FilmStripWidget strip;
        strip.setOpenFileManager(&manager);
        manager.openFiles(writePhotos(30), true);
        showStrip(strip);
        // The report caused by opening and showing is awaited and cleared first; otherwise it
        // could be taken for the one that follows the scrolls.
        QSignalSpy reported(&manager, &OpenFileManager::requestPreloadImages);
        QVERIFY(reported.wait(3000)); // the range after opening and showing
        reported.clear();

        // Three scrolls half a second apart: each postpones the report.
        QScrollBar *bar = barOf(strip);
        QElapsedTimer sinceLast;
        for (int value : {1, 2, 3}) {
            // Each scroll restarts the wait of about a second. The pauses after 1 and 2 last 500
            // ms and must stay silent, so the one report comes a full delay after the scroll to 3.
            bar->setValue(value);
            sinceLast.start();
            if (value < 3)
                QVERIFY(!reported.wait(500));
        }
        QVERIFY(reported.wait(3000));
        // The limit is 950 and not 1000 because a coarse Qt timer may fire up to 5 per cent early.
        // The silent 1500 ms that follow rule out a late report for one of the earlier scrolls.
        QVERIFY2(sinceLast.elapsed() >= 950, qPrintable(QString::number(sinceLast.elapsed())));
        QVERIFY(!reported.wait(1500));
        QCOMPARE(reported.size(), 1);
        // The signal carries the photos themselves, not their rows. With the bar at 3 the first
        // one must be the manager's file 3.
        const auto visible = reported.first().first().value<QList<SharedVekImage>>();
        QVERIFY(!visible.isEmpty());
        QCOMPARE(visible.first(), manager.files().at(3));
    }

    void replacedModelIsDeleted()
    {
        OpenFileManager manager;
        FilmStripWidget strip;
        strip.setOpenFileManager(&manager);
        manager.openFiles(writePhotos(2), true);
        // QPointer turns null when its object is destroyed, so it can be tested safely after the
        // manager's change has made the strip install a new model. The false keeps the two photos
        // already open, hence three rows.
        QPointer<QAbstractItemModel> first = listOf(strip)->model();
        manager.openFiles({writePhoto(QStringLiteral("extra.png"), Qt::red)}, false);
        QVERIFY(first.isNull());
        QCOMPARE(listOf(strip)->model()->rowCount(), 3);
    }

    // Cells.

    void repaintsQueueAtMostOneTaskPerCell_data()
    {
        QTest::addColumn<bool>("readable");
        QTest::newRow("unreadable file is marked failed") << false;
        QTest::newRow("readable file is cached once") << true;
    }

    void repaintsQueueAtMostOneTaskPerCell()
    {
        QFETCH(bool, readable);
        const QString path = writePhoto(QStringLiteral("cell.png"), readable ? QColor(Qt::red) : QColor());
        OpenFileManager manager;
        FilmStripWidget strip;
        strip.setOpenFileManager(&manager);
        // Closed before the files are opened, so that no paint can get its thumbnail finished
        // before the test looks.
        m_hub->gate.close();
        manager.openFiles({path}, true);
        showStrip(strip);
        QListView *list = listOf(strip);
        list->viewport()->repaint();
        list->viewport()->repaint();
        QVERIFY(m_hub->gate.waitForArrivals(1));
        // The first task is now held at the gate and its call already counted, as the counter goes
        // up before the gate. This repaint finds the cell still pending and must not queue a
        // second task.
        list->viewport()->repaint();
        QCOMPARE(m_hub->calls.load(), 1);
        m_hub->gate.open();
        QVERIFY(drainPool());
        const QString key = QDir::toNativeSeparators(path);
        // Passing null for the pixmap asks only whether the key is cached.
        QCOMPARE(QPixmapCache::find(key, nullptr), readable);

        // An unreadable file's cell stops waiting: it says why and is not asked
        // for again, nor is a cached one.
        const QModelIndex cell = list->model()->index(0, 0);
        QCOMPARE(cell.data(FilmStripItemDelegate::kFailureRole).toString().isEmpty(), readable);
        if (!readable)
            QVERIFY2(cell.data(Qt::ToolTipRole)
                         .toString()
                         .startsWith(QLatin1String("cell.png could not be opened: ")),
                     qPrintable(cell.data(Qt::ToolTipRole).toString()));
        // Both outcomes are final for the cell: a cached pixmap is drawn and a recorded failure is
        // remembered, so painting again leaves the number of calls at 1.
        list->viewport()->repaint();
        list->viewport()->repaint();
        QVERIFY(drainPool());
        QCOMPARE(m_hub->calls.load(), 1);
    }

    void fileThumbnailArrivingAfterThePhotosOwnIsDropped_data()
    {
        QTest::addColumn<bool>("photoCachesFirst");
        QTest::newRow("photo first") << true;
        QTest::newRow("file only") << false;
    }

    void fileThumbnailArrivingAfterThePhotosOwnIsDropped()
    {
        QFETCH(bool, photoCachesFirst);
        const QString path = writePhoto(QStringLiteral("late.png"), Qt::blue);
        const QString key = QDir::toNativeSeparators(path);
        OpenFileManager manager;
        FilmStripWidget strip;
        strip.setOpenFileManager(&manager);
        m_hub->gate.close();
        manager.openFiles({path}, true);
        showStrip(strip);
        listOf(strip)->viewport()->repaint();
        QVERIFY(m_hub->gate.waitForArrivals(1));
        QPixmap own(50, 40);
        own.fill(Qt::green);
        // The insertion happens while the file's task waits at the gate, so the task finishes
        // later and finds the key taken. It must then drop its result.
        if (photoCachesFirst)
            QPixmapCache::insert(key, own);
        m_hub->gate.open();
        QVERIFY(drainPool());
        QPixmap shown;
        QVERIFY(QPixmapCache::find(key, &shown));
        const QImage image = shown.toImage();
        if (photoCachesFirst) {
            QCOMPARE(shown.size(), QSize(50, 40));
            // This pixel lies in the top right corner where a file thumbnail carries the warning
            // mark; plain green shows that the photo's own was not drawn on.
            QCOMPARE(image.pixelColor(45, 5), QColor(Qt::green));
        } else {
            QCOMPARE(shown.size(), QSize(94, 94));
            QCOMPARE(image.pixelColor(10, 50), QColor(Qt::blue));
        }
    }

    void loadedPhotoShowsItsOwnAndClosedFileShowsTheMark()
    {
        // A loaded photo whose corrected preview is green, over a file that is red;
        // a photo not loaded whose file is blue.
        const QString loadedPath = writePhoto(QStringLiteral("loaded.png"), Qt::red, QSize(300, 200));
        const QString filePath = writePhoto(QStringLiteral("file.png"), Qt::blue, QSize(300, 200));
        TestPhoto loaded;
        loaded.document = SharedVekImage(new VekImage(loadedPath));
        loaded.load(QSize(300, 200), QSize(300, 200), TestPhoto::plain(QSize(300, 200), Qt::red),
                    TestPhoto::plain(QSize(300, 200), QColor(0, 200, 0)));
        QPixmapCache::clear(); // as if evicted: the strip must bring it back
        SharedVekImage closed(new VekImage(filePath));

        OpenFileManager manager;
        FilmStripWidget strip;
        strip.setOpenFileManager(&manager);
        // The order fixes the rows used below: the loaded photo is row 0 and the one known only by
        // its file is row 1.
        manager.addFiles({loaded.document, closed}, false);
        showStrip(strip);
        QListView *list = listOf(strip);
        list->viewport()->repaint();
        QVERIFY(drainPool());
        QCOMPARE(m_hub->calls.load(), 1); // the loaded photo needs no task
        // The first repaint requested the file's thumbnail; this one can draw it from the cache,
        // so the picture grabbed next holds both cells.
        list->viewport()->repaint();
        const QImage view = list->viewport()->grab().toImage();

        const QRect ownCell = list->visualRect(list->model()->index(0, 0));
        const QRect fileCell = list->visualRect(list->model()->index(1, 0));
        // 300 x 200 fitted to 94 wide: 94 x 62, drawn centred.
        const QPoint ownAt(ownCell.left() + (100 - 94) / 2, (100 - 62) / 2);
        // The offsets within a cell come to 3 across and 19 down. Sampling 20 to the right and 30
        // below that corner stays well inside the picture and away from the mark at its right end.
        const QPoint fileAt(fileCell.left() + (100 - 94) / 2, (100 - 62) / 2);
        const QColor ownColour = view.pixelColor(ownAt + QPoint(20, 30));
        QVERIFY2(ownColour.green() > 150 && ownColour.red() < 60, qPrintable(ownColour.name()));
        // The two mark counts are a pair: none on the photo drawn from its own preview, at least
        // 10 pixels on the one drawn from its file.
        QCOMPARE(markPixels(view, ownAt, 94), 0);
        const QColor fileColour = view.pixelColor(fileAt + QPoint(20, 30));
        QVERIFY2(fileColour.blue() > 200 && fileColour.red() < 60, qPrintable(fileColour.name()));
        QVERIFY2(markPixels(view, fileAt, 94) >= 10,
                 qPrintable(QString::number(markPixels(view, fileAt, 94))));
        // Outside the thumbnail, the cell's own background.
        QCOMPARE(view.pixelColor(fileCell.left() + 50, 1), QColor(0x3d, 0x3d, 0x3d));
    }

    void stripDestroyedWhileTasksRunEmitsNothing()
    {
        const QStringList paths = writePhotos(3);
        OpenFileManager manager;
        auto strip = std::make_unique<FilmStripWidget>();
        strip->setOpenFileManager(&manager);
        m_hub->gate.close();
        manager.openFiles(paths, true);
        showStrip(*strip);
        listOf(*strip)->viewport()->repaint();
        // The strip may go only once all three tasks are inside the platform call; otherwise the
        // test would not cover results that arrive after their strip is gone.
        QVERIFY(m_hub->gate.waitForArrivals(3));
        strip.reset();
        m_hub->gate.open();
        QVERIFY(drainPool());
        // Objects released with deleteLater are not necessarily deleted by processEvents, so their
        // deferred deletion is forced here, before the cache is checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (const QString &path : paths)
            QVERIFY(!QPixmapCache::find(QDir::toNativeSeparators(path), nullptr));
    }

    void taskOfADeletedModelDoesNothing()
    {
        // deleteLater as the deleter leaves the cache's destruction to the event loop, so events
        // already being delivered to it can finish first.
        QSharedPointer<FilmStripThumbsCache> cache(new FilmStripThumbsCache, &QObject::deleteLater);
        QSignalSpy cached(cache.data(), &FilmStripThumbsCache::imageCached);
        // Allocated on its own because it is deleted in the middle of the test, while the
        // thumbnail for its index is held at the gate.
        auto *model = new QStandardItemModel;
        const QString path = QDir::toNativeSeparators(writePhoto(QStringLiteral("gone.png"), Qt::red));
        model->appendRow(new QStandardItem(path));
        m_hub->gate.close();
        cache->requestThumbnail(path, model->index(0, 0));
        QCOMPARE(cache->pendingCount(), 1);
        QVERIFY(m_hub->gate.waitForArrivals(1));
        delete model;
        m_hub->gate.open();
        QVERIFY(drainPool());
        // The request must be taken off the pending list even though its cell no longer exists.
        // The finished thumbnail is neither announced nor cached.
        QCOMPARE(cache->pendingCount(), 0);
        QCOMPARE(cached.size(), 0);
        QVERIFY(!QPixmapCache::find(path, nullptr));
    }

    void hundredPendingTasksDrain_data()
    {
        QTest::addColumn<bool>("cacheDropped");
        QTest::newRow("cache kept: the main thread waits for the pool") << false;
        QTest::newRow("cache dropped: queued tasks stop unrendered") << true;
    }

    void hundredPendingTasksDrain()
    {
        QFETCH(bool, cacheDropped);
        QSharedPointer<FilmStripThumbsCache> cache(new FilmStripThumbsCache, &QObject::deleteLater);
        QStandardItemModel model;
        const QString path = writePhoto(QStringLiteral("many.png"), Qt::red);
        // The suffix makes a hundred different paths from one file, so each row is a request of
        // its own. The test counts calls and does not look at the thumbnails.
        for (int i = 0; i < 100; ++i)
            model.appendRow(new QStandardItem(QStringLiteral("%1?%2").arg(path).arg(i)));
        m_hub->gate.close();
        for (int i = 0; i < 100; ++i)
            cache->requestThumbnail(model.index(i, 0).data().toString(), model.index(i, 0));
        QCOMPARE(cache->pendingCount(), 100);
        // This is how many tasks can be inside the platform call together. With 8 threads, 8 wait
        // at the gate and 92 are still queued.
        const int running = QThreadPool::globalInstance()->maxThreadCount();
        QVERIFY(m_hub->gate.waitForArrivals(std::min(running, 100)));
        // Tasks already at the gate have been counted, but the queued ones must notice that their
        // cache is gone and stop before calling the platform. With 8 threads the count may
        // therefore not go above 8.
        if (cacheDropped)
            cache.reset();
        m_hub->gate.open();
        // The main thread blocks here without a time limit and handles no events, so a task that
        // needed this thread in order to finish would hang the test. That is the point of the row
        // that keeps the cache.
        QVERIFY(QThreadPool::globalInstance()->waitForDone(-1));
        if (cacheDropped)
            QVERIFY2(m_hub->calls.load() <= running, qPrintable(QString::number(m_hub->calls.load())));
        else
            QCOMPARE(m_hub->calls.load(), 100);
    }

    void orientedFilesGiveUprightThumbnails_data()
    {
        QTest::addColumn<int>("orientation");
        // EXIF defines orientations 1 to 8. File 0 is the upright reference that the others are
        // compared with.
        for (int i = 0; i <= 8; ++i)
            QTest::addRow("orientation %d", i) << i;
    }

    void orientedFilesGiveUprightThumbnails()
    {
        QFETCH(int, orientation);
        // Dropping the hub runs its deleter, which clears the platform maker, so the thumbnails
        // below do not come from the fake.
        m_hub.reset(); // the real platform
        QSharedPointer<FilmStripThumbsCache> cache(new FilmStripThumbsCache, &QObject::deleteLater);
        QStandardItemModel model;
        const QString dir = QStringLiteral(LUMETTA_TEST_DATA_DIR "/orientation/");
        // Row 0 is the reference and the last row the file under test. For orientation 0 both rows
        // name the same file, which is then compared with itself.
        for (int i : {0, orientation})
            model.appendRow(new QStandardItem(
                QDir::toNativeSeparators(dir + QStringLiteral("orientation_%1.jpg").arg(i))));
        QSignalSpy cached(cache.data(), &FilmStripThumbsCache::imageCached);
        for (int row = 0; row < model.rowCount(); ++row)
            cache->requestThumbnail(model.index(row, 0).data().toString(), model.index(row, 0));
        // Results are delivered through the event loop, which this macro keeps running while it
        // waits.
        QTRY_VERIFY_WITH_TIMEOUT(cache->pendingCount() == 0, 20000);

        QPixmap upright, turned;
        QVERIFY(QPixmapCache::find(model.index(0, 0).data().toString(), &upright));
        QVERIFY(QPixmapCache::find(model.index(model.rowCount() - 1, 0).data().toString(), &turned));
        // 50 x 70 upright: 67 x 94 within the 94 square.
        QCOMPARE(turned.height(), 94);
        // 94 x 50 / 70 is 67.1, so 67 is expected, with one pixel allowed for rounding. A
        // thumbnail left lying on its side would be wider than high and fail here.
        QVERIFY2(qAbs(turned.width() - 67) <= 1, qPrintable(QString::number(turned.width())));
        QCOMPARE(turned.size(), upright.size());
        const QImage a = upright.toImage().convertToFormat(QImage::Format_RGB32);
        const QImage b = turned.toImage().convertToFormat(QImage::Format_RGB32);
        qint64 difference = 0;
        for (int y = 12; y < a.height(); ++y) // below the warning mark
            for (int x = 0; x < a.width(); ++x) {
                const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
                difference +=
                    qAbs(p.red() - q.red()) + qAbs(p.green() - q.green()) + qAbs(p.blue() - q.blue());
            }
        // Averages the difference over three channels and the rows compared: for 67 x 94 that is 3
        // x 67 x 82 = 16482 values. The limit of 12 out of 255 leaves room for JPEG and scaling
        // noise, while a mirrored or turned picture should differ far more.
        const double mean = double(difference) / (3.0 * a.width() * (a.height() - 12));
        QVERIFY2(mean < 12, qPrintable(QString::number(mean)));
        // Puts the fake back, as the other tests expect it; init also installs a new one before
        // the next row.
        m_hub = ThumbFakeHub::install();
    }
};

// Written out instead of using QTEST_MAIN so that the style resources are registered after the
// application exists and before any test runs. The test object is declared after the application
// and is therefore destroyed before it.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    registerStyleResources();
    FilmStripTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_filmstrip.moc"
