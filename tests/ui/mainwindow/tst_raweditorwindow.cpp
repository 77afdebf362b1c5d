// The RAW editor over the fake platform: which working copy shows first, what
// closing hands back, copy and paste of the development settings, the develop
// order of fast paging, the side panels and a photo that cannot be developed.

#include "../../fakes/fakevekplatform.h"
#include "mainwindowtestsupport.h"
#include "tasks/imageloader.h"
#include "tasks/openfilemanager.h"
#include "ui/mainwindow/raweditorwindow.h"
#include "ui/presets/filmstripwidget.h"

#include <QAction>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QThreadPool>
#include <QToolButton>

#include <memory>

namespace
{
// Starts from the default parameters and changes a single number, so a test can tell whose
// settings a photo carries from its exposure alone.
QSharedPointer<VEKRAWParams> rawWithExposure(float exposure)
{
    QSharedPointer<VEKRAWParams> raw = makeDefaultRawParams();
    raw->exposure = exposure;
    return raw;
}

// Photos 0.dng, 1.dng, ... (empty files: the fake platform opens anything),
// each with RAW settings of exposure 0.1 x its number.
QList<SharedVekImage> makeRawPhotos(const QString &folder, int count)
{
    // Position in the list, number in the file name and exposure go together: photo 0 has 0.0f,
    // photo 1 has 0.1f, photo 2 about 0.2f. The tests rely on this when they compare exposures by
    // index.
    QList<SharedVekImage> photos;
    for (int i = 0; i < count; ++i) {
        const QString path = folder + QStringLiteral("/%1.dng").arg(i);
        QFile file(path);
        // WriteOnly creates or empties the file, so tests can reuse the same names in the shared
        // folder. The handle closes when file goes out of scope at the end of the pass.
        file.open(QIODevice::WriteOnly);
        SharedVekImage photo(new VekImage(path));
        photo->setCorrectionParamsRaw(rawWithExposure(0.1f * i));
        photos << photo;
    }
    return photos;
}

// A worker's result reaches this thread as a queued event, and handling that event may start
// another worker. One wait is therefore not enough: ten rounds alternate between emptying the pool
// and running the event loop for 10 ms.
void settle()
{
    for (int i = 0; i < 10; ++i) {
        QThreadPool::globalInstance()->waitForDone(-1);
        QTest::qWait(10);
    }
}

// findChild returns null unless a child has both this object name and type T. Callers dereference
// the result at once, so the names passed in have to follow the object names the editor gives its
// widgets and actions.
template <class T> T *part(RawEditorWindow &editor, const char *name)
{
    return editor.findChild<T *>(QLatin1String(name));
}
} // namespace

// Each test builds its own editor and photos, while the platform hub and the folder last for the
// whole run. The hub's counters keep growing from test to test, so tests that use them take a
// reading first and look at the difference.
class TestRawEditorWindow : public QObject
{
    Q_OBJECT

    std::shared_ptr<FakePlatformHub> m_hub;
    QTemporaryDir m_folder;

  private slots:
    void initTestCase()
    {
        prepareEnvironment();
        // QSignalSpy keeps signal arguments as QVariants, so the type has to be registered before
        // a spy on closed() can record the map.
        qRegisterMetaType<RawEditorChanges>();
        m_hub = FakePlatformHub::install();
    }
    void cleanup()
    {
        // Runs after each test, including one that stopped at a failed check, so an injected
        // failure or a closed gate does not reach the next test. The gate opens before settle(),
        // whose pool wait has no time limit and would hang on a worker still held there.
        m_hub->failOn(FakeOp::Open, 0);
        m_hub->gate(FakeOp::Open).open();
        settle();
    }

    // The middle of three photos is chosen so that there is one before it and one after it:
    // synchronising must leave the first alone and change the last.
    void secondPhotoShowsFirstAndSyncFollowsThePosition()
    {
        const QList<SharedVekImage> photos = makeRawPhotos(m_folder.path(), 3);
        RawEditorWindow editor;
        editor.setImages(photos, photos.at(1));
        QTRY_VERIFY(editor.currentImage());
        const SharedVekImage copy = editor.currentImage();
        // The pointers are compared, not the contents: the editor shows another object for the
        // same file.
        QVERIFY(copy != photos.at(1));
        QCOMPARE(copy->filePath(), photos.at(1)->filePath());
        // The develop finishes on a worker after the copy is shown.
        QTRY_COMPARE(editor.developedImage(), copy);
        // The copy develops for the preview; the photo handed in is untouched.
        QVERIFY(copy->rawParams()->previewDevelop);
        QCOMPARE(copy->rawParams()->exposure, 0.1f);
        QVERIFY(!photos.at(1)->rawParams()->previewDevelop);
        for (const char *name : {"syncTopButton", "syncButton"})
            QVERIFY(part<QPushButton>(editor, name)->isEnabled());
        QVERIFY(part<QAction>(editor, "actionSync")->isEnabled());

        // Synchronising carries the second photo's settings to the third only.
        part<QPushButton>(editor, "syncButton")->click();
        // The manager lists the editor's copies in the order the photos were handed in, so an
        // index means the same photo in both lists.
        const QList<SharedVekImage> copies = editor.openFileManager()->files();
        // The third copy started at about 0.2f, so 0.1f can only have come from the second. The
        // first keeps its own 0.0f.
        QCOMPARE(copies.at(2)->rawParams()->exposure, 0.1f);
        QCOMPARE(copies.at(0)->rawParams()->exposure, 0.0f);

        // Index 2 is the last of three. No photo follows it, so both buttons and the action must
        // be disabled.
        editor.openFileManager()->setCurrentFileIndex(2);
        QTRY_COMPARE(editor.currentImage(), copies.at(2));
        for (const char *name : {"syncTopButton", "syncButton"})
            QVERIFY(!part<QPushButton>(editor, name)->isEnabled());
        QVERIFY(!part<QAction>(editor, "actionSync")->isEnabled());
    }

    void closingHandsBackTheCopiesOnlyOnOpen_data()
    {
        // The column "mapped" tells whether closed() is expected to carry a filled map; the three
        // ways of leaving without "Open" give an empty one.
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("mapped");
        QTest::newRow("Open") << "open" << true;
        QTest::newRow("Cancel") << "cancel" << false;
        QTest::newRow("Escape") << "escape" << false;
        QTest::newRow("window closed") << "close" << false;
    }
    void closingHandsBackTheCopiesOnlyOnOpen()
    {
        QFETCH(QString, how);
        QFETCH(bool, mapped);
        const QList<SharedVekImage> photos = makeRawPhotos(m_folder.path(), 3);
        RawEditorWindow editor;
        QSignalSpy closed(&editor, &RawEditorWindow::closed);
        editor.setImages(photos, photos.at(0));
        // The window has to be on screen, or the later check that it is no longer visible would
        // pass without proving that it closed.
        editor.show();
        QVERIFY(QTest::qWaitForWindowActive(&editor));
        QTRY_VERIFY(editor.currentImage());
        // An exposure change through the RAW panel's own path.
        editor.currentImage()->setCorrectionParamsRaw(rawWithExposure(1.5f));
        if (how == "open")
            part<QPushButton>(editor, "openButton")->click();
        else if (how == "cancel")
            part<QPushButton>(editor, "cancelButton")->click();
        else if (how == "escape")
            QTest::keyClick(&editor, Qt::Key_Escape);
        else
            editor.close();
        // One signal for each way out: a button that also closes the window must not report twice.
        QCOMPARE(closed.count(), 1);
        const RawEditorChanges changes = closed.first().at(0).value<RawEditorChanges>();
        QVERIFY(!editor.isVisible());
        if (!mapped) {
            QVERIFY(changes.isEmpty());
            return;
        }
        // The map leads from each photo handed in to the editor's copy of it. Unedited photos are
        // in it too, hence three entries for one change.
        QCOMPARE(changes.size(), 3);
        const QList<SharedVekImage> copies = editor.openFileManager()->files();
        for (int i = 0; i < 3; ++i)
            QCOMPARE(changes.value(photos.at(i)), copies.at(i));
        // The edit lives in the copy: 1.5f there, still 0.0f in the photo handed in. Closing does
        // not write back into the originals.
        QCOMPARE(changes.value(photos.at(0))->rawParams()->exposure, 1.5f);
        QCOMPARE(photos.at(0)->rawParams()->exposure, 0.0f);
    }

    // Photo 1 (0.1f) is the source and photo 0 (0.0f) the target, so a paste that worked shows as
    // a change of exposure.
    void pasteWaitsForACopy()
    {
        const QList<SharedVekImage> photos = makeRawPhotos(m_folder.path(), 2);
        RawEditorWindow editor;
        editor.setImages(photos, photos.at(1));
        QTRY_VERIFY(editor.currentImage());
        auto *paste = part<QAction>(editor, "actionPasteSettings");
        QVERIFY(!paste->isEnabled());
        paste->setEnabled(true); // even forced, nothing is pasted without a copy
        paste->trigger();
        const QList<SharedVekImage> copies = editor.openFileManager()->files();
        QCOMPARE(copies.at(1)->rawParams()->exposure, 0.1f);
        // Disabled again by hand, so that finding it enabled below proves that copying did it.
        paste->setEnabled(false);

        part<QAction>(editor, "actionCopySettings")->trigger();
        QVERIFY(paste->isEnabled());
        editor.openFileManager()->setCurrentFileIndex(0);
        QTRY_COMPARE(editor.currentImage(), copies.at(0));
        // Paging alone must not carry the copied settings over; the value turns to 0.1f with the
        // paste that follows.
        QCOMPARE(copies.at(0)->rawParams()->exposure, 0.0f);
        paste->trigger();
        QCOMPARE(copies.at(0)->rawParams()->exposure, 0.1f);
    }

    void fastPagingDevelopsInOrderAndKeepsOnlyTheLast()
    {
        const QList<SharedVekImage> photos = makeRawPhotos(m_folder.path(), 4);
        RawEditorWindow editor;
        // The hub's list of calls still holds the opens of earlier tests; this count marks where
        // the new ones begin.
        const int opensBefore = m_hub->count(FakeOp::Open);
        // Closed before the photos go in, so that the requests for all four pages are made before
        // the first open can get through.
        m_hub->gate(FakeOp::Open).close();
        editor.setImages(photos, photos.at(0));
        OpenFileManager *manager = editor.openFileManager();
        for (int i = 1; i < 4; ++i)
            manager->setCurrentFileIndex(i);
        m_hub->gate(FakeOp::Open).open();
        QTRY_VERIFY_WITH_TIMEOUT(editor.developChain().isFinished(), 20000);
        settle();
        QStringList opened;
        // With 5 earlier opens, for example, reading starts at index 5 and the four names
        // collected are this test's own.
        const std::vector<FakeCall> opens = m_hub->calls(FakeOp::Open);
        for (size_t i = size_t(opensBefore); i < opens.size(); ++i)
            opened << QFileInfo(opens[i].path).fileName();
        // Each photo is opened once, in the order it was paged to: pages passed over are not
        // skipped, and the newest does not jump the queue.
        QCOMPARE(opened, (QStringList{"0.dng", "1.dng", "2.dng", "3.dng"}));
        const QList<SharedVekImage> copies = manager->files();
        // Though all four were opened, the loader holds on to the page where paging stopped. The
        // copies left behind go back to NotOnPage.
        QCOMPARE(editor.imageLoader()->loadedImages(), QList<SharedVekImage>{copies.at(3)});
        QCOMPARE(editor.developedImage(), copies.at(3));
        QCOMPARE(copies.at(3)->visibilityStatus(), VekImage::PageLoadEnded);
        QCOMPARE(copies.at(1)->visibilityStatus(), VekImage::NotOnPage);
        QTRY_COMPARE(editor.currentImage(), copies.at(3));
    }

    void tabHidesOrShowsBothSidePanels()
    {
        const QList<SharedVekImage> photos = makeRawPhotos(m_folder.path(), 2);
        RawEditorWindow editor;
        editor.setImages(photos, photos.at(0));
        editor.show();
        QVERIFY(QTest::qWaitForWindowActive(&editor));
        auto *bar = part<QWidget>(editor, "rightToolBar");
        auto *toggle = part<QToolButton>(editor, "rightToolBarToggle");
        auto *strip = part<FilmStripWidget>(editor, "filmStripWidget");
        // Sets a known start with both panels showing. The strip's toggle state stands for its
        // visibility in the checks below.
        strip->setFilmStripToggleChecked(true);
        QVERIFY(bar->isVisible());
        QTest::keyClick(&editor, Qt::Key_Tab);
        QVERIFY(!bar->isVisible());
        QVERIFY(!strip->isFilmStripToggleChecked());
        // The arrow follows the bar: left while it is hidden, right while it is shown.
        QCOMPARE(toggle->arrowType(), Qt::LeftArrow);
        QTest::keyClick(&editor, Qt::Key_Tab);
        QVERIFY(bar->isVisible());
        QVERIFY(strip->isFilmStripToggleChecked());
        QCOMPARE(toggle->arrowType(), Qt::RightArrow);
        // Only the film strip shown: Tab hides it.
        toggle->click();
        QVERIFY(!bar->isVisible());
        QTest::keyClick(&editor, Qt::Key_Tab);
        // Tab does not flip each panel separately, which would have brought the bar back here. If
        // one of them is showing, it hides what is showing.
        QVERIFY(!bar->isVisible());
        QVERIFY(!strip->isFilmStripToggleChecked());
    }

    // An editor developed page after page and then closed, as start-up's
    // editor is (deleted on close): none of its platforms outlives it, however
    // it was closed and while the photos handed in live on.
    void aClosedEditorLeavesNoPlatformAlive_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Open") << "open";
        QTest::newRow("Cancel") << "cancel";
    }
    void aClosedEditorLeavesNoPlatformAlive()
    {
        QFETCH(QString, how);
        const QList<SharedVekImage> photos = makeRawPhotos(m_folder.path(), 3);
        // Lets platforms left from earlier tests go first; otherwise the count taken next would be
        // too high to compare with at the end.
        settle();
        const int aliveBefore = m_hub->alive();
        const int madeBefore = m_hub->made();
        RawEditorChanges handedBack;
        // Made with new because WA_DeleteOnClose makes the editor delete itself. The QPointer
        // turns null when that happens, which is how the test sees it.
        QPointer<RawEditorWindow> editor = new RawEditorWindow;
        editor->setAttribute(Qt::WA_DeleteOnClose);
        connect(editor, &RawEditorWindow::closed, this,
                [&handedBack](const RawEditorChanges &changes) { handedBack = changes; });
        editor->setImages(photos, photos.at(0));
        QTRY_VERIFY_WITH_TIMEOUT(editor->developedImage(), 20000);
        // A change renders again; then the next page develops too.
        editor->currentImage()->setCorrectionParamsRaw(rawWithExposure(1.5f));
        editor->openFileManager()->setCurrentFileIndex(1);
        QTRY_VERIFY_WITH_TIMEOUT(editor->developedImage() == editor->openFileManager()->files().at(1), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(editor->developChain().isFinished(), 20000);
        // Guards the test itself: if no platforms had been made, the comparison of living ones at
        // the end would prove nothing.
        QVERIFY(m_hub->made() - madeBefore >= 2);
        if (how == "open")
            part<QPushButton>(*editor, "openButton")->click();
        else
            part<QPushButton>(*editor, "cancelButton")->click();
        QTRY_VERIFY(editor.isNull());
        // What "Open" hands back stays readable after the editor has gone.
        QCOMPARE(handedBack.size(), how == "open" ? 3 : 0);
        if (how == "open")
            QCOMPARE(handedBack.value(photos.at(0))->rawParams()->exposure, 1.5f);
        // Drops the copies before counting, so that this map cannot be what keeps a platform
        // alive.
        handedBack.clear();
        // Platforms may go a little after the editor, so the count is waited for. The second look
        // after settle() makes sure that no late work changed it again.
        QTRY_COMPARE_WITH_TIMEOUT(m_hub->alive(), aliveBefore, 20000);
        settle();
        QCOMPARE(m_hub->alive(), aliveBefore);
    }

    void aPhotoThatCannotBeDevelopedIsNamedAndPagingGoesOn()
    {
        const QList<SharedVekImage> photos = makeRawPhotos(m_folder.path(), 2);
        RawEditorWindow editor;
        // Set before the photos go in, because the first develop starts from setImages().
        m_hub->failOn(FakeOp::Open, -3);
        editor.setImages(photos, photos.at(0));
        auto *label = part<QLabel>(editor, "rawModeLabel");
        QTRY_VERIFY_WITH_TIMEOUT(label->text().contains(QStringLiteral("0.dng")), 20000);
        // The photo that failed does not become the current image; the label names it instead.
        QVERIFY(!editor.currentImage());
        // With the failure lifted, the next page must develop and the label return to its title,
        // so one failure neither blocks the queue nor leaves its message behind.
        m_hub->failOn(FakeOp::Open, 0);
        editor.openFileManager()->setCurrentFileIndex(1);
        QTRY_COMPARE_WITH_TIMEOUT(editor.currentImage(), editor.openFileManager()->files().at(1), 20000);
        QCOMPARE(label->text(), QStringLiteral("RAW Editor"));
    }
};

QTEST_MAIN(TestRawEditorWindow)
#include "tst_raweditorwindow.moc"
