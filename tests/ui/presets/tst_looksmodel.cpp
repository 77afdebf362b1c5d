/*
 * Checks the two-level look model, the favourites manager and the thumbnail view against real
 * group and look objects. Each test builds its own Catalogue, changes the groups or the model,
 * then compares rows, signals and thumbnails with the objects the Catalogue holds. The tests that
 * ask for thumbnails install a fake platform first and count its calls. They close the Catalogue
 * in an inner block, so that the count of live platform objects can fall to zero before the test
 * ends.
 */
#include "model/params/lutid.h"
#include "resources/styleresources.h"
#include "tests/fakes/fakevekplatform.h"
#include "tests/ui/presets/lookfixtures.h"
#include "ui/presets/look.h"
#include "ui/presets/lookgroup.h"
#include "ui/presets/looksfavoritesmanager.h"
#include "ui/presets/looksmodel.h"
#include "ui/presets/looksthumbnailcategoryview.h"
#include "ui/presets/thumbnailgroup.h"
#include "ui/presets/thumbnailwidget.h"

#include <QAbstractItemModelTester>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <cstring>

namespace
{
// Groups "Film" (warm, cold, grain) and "Mono" (bw), with a favourites group made on demand.
struct Catalogue {
    // Declared before the model and the manager, so both are destroyed while this list still
    // exists.
    QList<LookGroup *> groups{group("Film", {"warm", "cold", "grain"}), group("Mono", {"bw"})};
    // Not among the groups the constructor gives the model: a test that wants it as a row inserts
    // it, and every later group then moves down one row.
    LookGroup favorites{QStringLiteral("Favorites")};
    LooksModel model;
    LooksFavoritesManager manager;
    Catalogue()
    {
        model.setLookGroups(groups);
        manager.setFavoritesGroup(&favorites);
    }
    ~Catalogue()
    {
        // The model is emptied while the groups are still alive. Deleting them first would leave
        // it holding rows for freed objects until its own destruction.
        model.setLookGroups({});
        qDeleteAll(groups);
    }
    // Without r the result is the group's own row; at(0, 1) is the second look of the first row. g
    // counts the model's rows, so with favourites inserted at 0, at(1) means Film.
    QModelIndex at(int g, int r = -1) const
    {
        const QModelIndex gi = model.index(g, 0);
        return r < 0 ? gi : model.index(r, 0, gi);
    }
    // Goes by the fixed list and not by model rows: with favourites at row 0, look(0, 0) and at(1,
    // 0) are both "warm".
    Look *look(int g, int r) const { return groups[g]->looks().at(r); }
};
} // namespace

// Q_OBJECT in a .cpp file needs the moc include at the end. Qt Test runs the private slots in the
// order of declaration, and a slot ending in _data supplies the rows for its namesake.
class TestLooksModel : public QObject
{
    Q_OBJECT

  private slots:
    void initTestCase() { registerStyleResources(); }

    void rowsFollowTheGroups()
    {
        Catalogue c;
        // The tester listens to the model's signals and fails the test if an insertion, removal or
        // reset breaks the model's contract, so it guards each change made below. Declared after
        // the Catalogue, it goes before the model does.
        QAbstractItemModelTester tester(&c.model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(c.model.rowCount(), 2);
        QCOMPARE(c.at(0, 1).data().toString(), QStringLiteral("cold"));
        QCOMPARE(c.at(0, 1).data(LooksModel::ObjectRole).value<Look *>(), c.look(0, 1));
        // 0x21 is Qt's ItemIsSelectable (1) plus ItemIsEnabled (32), so a look cannot be edited,
        // dragged or dropped on.
        QCOMPARE(int(c.model.flags(c.at(0, 1))), 0x21);
        // The look goes to the group and not to the model; the row count rising from 1 to 2 shows
        // that the model follows its groups by itself.
        c.groups[1]->addLook(new Look(QString(), "Mono", "sepia.cube", QString()));
        QCOMPARE(c.model.rowCount(c.at(1)), 2);
        // The group takes a model index here. Removing row 0 leaves two of three looks, and "cold"
        // moves up from row 1.
        c.groups[0]->removeLook(c.at(0, 0));
        QCOMPARE(c.model.rowCount(c.at(0)), 2);
        QCOMPARE(c.at(0, 0).data().toString(), QStringLiteral("cold"));
        c.model.insertGroup(&c.favorites, 0);
        QCOMPARE(c.model.groupIndex(&c.favorites), c.at(0));
        c.model.removeGroup(&c.favorites);
        QCOMPARE(c.model.rowCount(), 2);
        // A look whose group has no row gets none.
        LookGroup stray(QStringLiteral("Stray"));
        auto *look = new Look(QString(), "Stray", "x.cube", QString());
        stray.addLook(look);
        QVERIFY(!c.model.indexOf(look).isValid());
        QCOMPARE(c.model.rowCount(), 2);
        // A second fill replaces rows and list alike.
        c.model.setLookGroups({c.groups[1]});
        // Only the model's list shrinks. The Catalogue still holds both groups, so its destructor
        // frees Film as well.
        QCOMPARE(c.model.lookGroups(), (QList<LookGroup *>{c.groups[1]}));
        QCOMPARE(c.model.rowCount(), 1);
    }

    void theCurrentLookAlwaysAnnounces()
    {
        Catalogue c;
        QSignalSpy changed(&c.model, &LooksModel::currentLookChanged);
        c.model.setCurrentIndex(c.at(0, 2));
        c.model.setCurrentIndex(c.at(0, 2));
        // Choosing the same look twice must announce it twice: listeners may not rely on the
        // signal meaning that the look differs.
        QCOMPARE(changed.count(), 2);
        QCOMPARE(c.model.currentIndex(), c.at(0, 2));
        QSignalSpy data(&c.model, &QAbstractItemModel::dataChanged);
        c.model.setFavorite(c.at(0, 2), false); // unchanged: silent
        QCOMPARE(data.count(), 0);
        c.model.setFavorite(c.at(0, 2), true);
        QCOMPARE(data.count(), 1);
    }

    void aJobIsTheLookAlone()
    {
        Catalogue c;
        const ThumbnailInfo job = LooksModel::jobFor(c.look(0, 0));
        QCOMPARE(job.uid.toString(), c.look(0, 0)->id());
        VEKParams expected;
        // The comparison below is byte by byte, padding included, so the expected block starts as
        // all zeros. Only the five fields set next may differ from zero; a job that sets one more
        // field fails here.
        std::memset(static_cast<void *>(&expected), 0, sizeof expected);
        expected.lxOpacity = 100;
        expected.outLUT = guidFromHex(c.look(0, 0)->id().toLatin1());
        expected.boutLUT = true;
        expected.iOutLUTstrength = 100;
        expected.bGroupLooks = true;
        QCOMPARE(std::memcmp(&job.params->layerParams(0), &expected, sizeof expected), 0);
        // The round trip from hex text to LUT id and back must give the same characters, letter
        // case included, because ids are compared as text.
        QCOMPARE(guidToHex(job.params->layerParams(0).outLUT), c.look(0, 0)->id().toLatin1());
    }

    void thumbnailsQueueAsTheGroupsOpen()
    {
        auto hub = FakePlatformHub::install();
        {
            Catalogue c;
            // Film moves to row 1 here, which is why "warm" is starred through at(1, 0) but read
            // through look(0, 0).
            c.model.insertGroup(&c.favorites, 0);
            const QModelIndex copy = c.manager.addFavorite(c.at(1, 0)); // warm, starred
            QVERIFY(copy.isValid());
            c.groups[1]->expand(); // Mono open before the photo: queued by imageLoaded
            c.model.generateThumbnails(QStringLiteral("/photo.jpg"), nullptr);
            c.groups[0]->expand(); // Film opened while loading: queued at once, and again by imageLoaded
            QVERIFY(c.look(0, 0)->thumbnail().isNull()); // a null placeholder while loading
            // Film's three looks count twice, once on opening and once when the photo is loaded,
            // and Mono's one look counts once: 7. The copy in favourites adds no job of its own.
            QTRY_COMPARE(hub->count(FakeOp::Process), 3 + 3 + 1);
            // The check above passes the moment the count reaches 7. This wait gives an unwanted
            // eighth job time to show itself.
            QTest::qWait(50);
            QCOMPARE(hub->count(FakeOp::Process), 7);
            // The favourite's copy got the look's thumbnail, coloured by its LUT.
            Look *warm = c.look(0, 0);
            Look *warmCopy = LooksModel::lookAt(copy);
            // Both the look and its copy have to finish before a pixel is read, since the
            // thumbnail is null while loading.
            QTRY_VERIFY(!warm->isLoading() && !warmCopy->isLoading());
            const LutId id = guidFromHex(warm->id().toLatin1());
            QCOMPARE(QColor(warmCopy->thumbnail().pixel(0, 0)),
                     QColor(id.bytes[0], id.bytes[1], id.bytes[2]));
            // Collapsing and reopening queues nothing more.
            c.groups[0]->collapse();
            c.groups[0]->expand();
            QTest::qWait(50);
            QCOMPARE(hub->count(FakeOp::Process), 7);
            // A replaced processor's late result for another photo changes nothing.
            c.model.setThumbnailAsync(warm->id(), QImage(), QStringLiteral("/old.jpg"), true);
            QVERIFY(!warm->isLoading());
            c.model.removeGroup(&c.favorites);
        }
        // Polled, since the platform objects need not all be gone the instant the block closes.
        QTRY_COMPARE(hub->alive(), 0);
    }

    // No photo to draw on (the start screen), or one that does not load: the
    // tiles stop waiting and show their names instead of spinning for ever.
    void tilesStopWaitingWithoutASourcePhoto_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("openFails");
        QTest::newRow("no photo") << QString() << false;
        QTest::newRow("a photo that does not load") << QStringLiteral("/broken.jpg") << true;
    }

    void tilesStopWaitingWithoutASourcePhoto()
    {
        QFETCH(QString, path);
        QFETCH(bool, openFails);
        auto hub = FakePlatformHub::install();
        // Set before the thumbnails are asked for, so that the first attempt to open the photo
        // already fails.
        if (openFails)
            hub->failOn(FakeOp::Open, -1);
        {
            Catalogue c;
            c.groups[0]->expand();
            c.model.generateThumbnails(path, nullptr);
            // Read before the event loop runs again: the open group does wait at first, so the
            // later zero is a real change.
            QVERIFY(c.look(0, 0)->isLoading());
            // Counts over both groups, so the result lies between 0 and 4; a look in the closed
            // group would be noticed too.
            const auto waiting = [&c] {
                int count = 0;
                for (LookGroup *group : c.groups)
                    for (const Look *look : group->looks())
                        count += look->isLoading() ? 1 : 0;
                return count;
            };
            QTRY_COMPARE(waiting(), 0);
            QCOMPARE(hub->count(FakeOp::Process), 0);
            // Opening a group afterwards starts no spinner either.
            c.groups[1]->expand();
            QTest::qWait(50);
            QCOMPARE(waiting(), 0);
        }
        QTRY_COMPARE(hub->alive(), 0);
    }

    // The start screen: no photo was ever given, and a group opened there
    // shows its looks' names, not spinners that never stop.
    void aGroupOpenedBeforeAnyPhotoDoesNotWait()
    {
        auto hub = FakePlatformHub::install();
        {
            Catalogue c;
            c.groups[0]->expand();
            c.groups[1]->expand();
            QTest::qWait(50);
            for (LookGroup *group : c.groups)
                for (const Look *look : group->looks())
                    QVERIFY2(!look->isLoading(), qPrintable(look->fileName()));
            QCOMPARE(hub->count(FakeOp::Process), 0);
        }
        QTRY_COMPARE(hub->alive(), 0);
    }

    void favouritesCopyAndRemoveOnlyTheCopy()
    {
        Catalogue c;
        QVERIFY(!c.model.groupIndex(QStringLiteral("Favorites")).isValid());
        c.model.insertGroup(&c.favorites, 0);
        Look *grain = c.look(0, 2);
        // Set before the look is starred, so the copy has a picture to take over. Equal cache keys
        // below mean that both share the same image data.
        grain->setThumbnail(QImage(8, 8, QImage::Format_RGB32));
        const QModelIndex copy = c.manager.addFavorite(c.model.indexOf(grain));
        QCOMPARE(copy.parent(), c.at(0));
        QCOMPARE(copy.row(), 0);
        QCOMPARE(LooksModel::lookAt(copy)->id(), grain->id());
        QCOMPARE(LooksModel::lookAt(copy)->thumbnail().cacheKey(), grain->thumbnail().cacheKey());
        // The manager answers with the original look, not with the copy that stands in the
        // favourites group.
        QCOMPARE(c.manager.favoriteLooks(), (QList<Look *>{grain}));
        // Toggling the copy removes it and returns the original's index, from which a caller can
        // go on. Film keeps its three looks.
        QCOMPARE(c.manager.toggleFavorite(copy), c.model.indexOf(grain));
        QCOMPARE(c.favorites.looks().size(), 0);
        QCOMPARE(c.groups[0]->looks().size(), 3);
        QVERIFY(!c.manager.addFavorite(QModelIndex()).isValid());
        // A folder that happens to be called Favorites is not the favourites group.
        LookGroup *impostor = group("Favorites", {"mine"});
        // The namesake takes row 0 and pushes the real favourites to row 1, so a search by name
        // would find the wrong one.
        c.model.insertGroup(impostor, 0);
        const QModelIndex second = c.manager.addFavorite(c.model.indexOf(grain));
        QCOMPARE(LooksModel::groupAt(second.parent()), &c.favorites);
        QCOMPARE(impostor->looks().size(), 1);
        // Taken out of the model before it is deleted, so that no row refers to a freed group.
        c.model.removeGroup(impostor);
        delete impostor;
        c.model.removeGroup(&c.favorites);
    }

    void tilesToggleTheCurrentLook()
    {
        Catalogue c;
        // Declared after the Catalogue and so destroyed before it, while the model it shows still
        // exists.
        LooksThumbnailCategoryView view;
        view.setModel(&c.model);
        c.model.setLookGroups(c.groups);
        c.groups[0]->expand();
        view.resize(300, 500);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        ThumbnailWidget *tile = view.tileWidget(c.at(0, 1));
        QCOMPARE(tile->toolTip(), QStringLiteral("<p>cold</p>"));
        // A press alone is enough; no release is sent. The first press chooses the look, the
        // second clears it, and the third chooses it again so that the press on the section has
        // something to clear.
        QTest::mousePress(tile, Qt::LeftButton, {}, QPoint(10, 10));
        QCOMPARE(c.model.currentIndex(), c.at(0, 1));
        QTest::mousePress(tile, Qt::LeftButton, {}, QPoint(10, 10)); // again: no look
        QVERIFY(!c.model.currentIndex().isValid());
        QVERIFY(!view.selectionModel()->hasSelection());
        QTest::mousePress(tile, Qt::LeftButton, {}, QPoint(10, 10));
        QTest::mousePress(view.groupWidget(c.at(1)), Qt::LeftButton, {}, QPoint(150, 8)); // a section
        QVERIFY(!c.model.currentIndex().isValid());
        // The star emits and leaves the current row alone.
        QSignalSpy starred(&view, &LooksThumbnailCategoryView::lookFavorited);
        tile->findChild<QPushButton *>(QStringLiteral("starButton"))->click();
        QCOMPARE(starred.count(), 1);
        QCOMPARE(starred.at(0).at(0).value<Look *>(), c.look(0, 1));
        QCOMPARE(starred.at(0).at(1).toBool(), true);
        // The view's current row and the model's current look are two things: the section pressed
        // above is still the row, though no look is chosen.
        QCOMPARE(view.selectionModel()->currentIndex(), c.at(1));
        // A favourite's tile shows its star; a thumbnail arriving ends its loading.
        c.model.setFavorite(c.at(0, 2), true);
        QVERIFY(view.tileWidget(c.at(0, 2))->isFavorite());
        c.model.setThumbnail(c.at(0, 2), QImage(24, 16, QImage::Format_RGB32), false);
        QCOMPARE(view.tileWidget(c.at(0, 2))->image().size(), QSize(24, 16));
    }
};

QTEST_MAIN(TestLooksModel)
#include "tst_looksmodel.moc"
