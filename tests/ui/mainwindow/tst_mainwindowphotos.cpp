// The main window with the real platform and three real photos: they open and
// are corrected, a panel edit becomes one undo step and a new corrected image,
// undo restores the panel, and the next page makes the second photo current
// with its own panels and undo stack. A photo that cannot be opened says why
// on its page and in the film strip, and can be closed.

#include "mainwindowtestsupport.h"
#include "model/document/basecommand.h"
#include "model/document/vekimage.h"
#include "model/presets/preset.h"
#include "tasks/openfilemanager.h"
#include "ui/display/imagearea.h"
#include "ui/mainwindow/mainwindow.h"
#include "ui/panels/spinboxwrapper.h"
#include "ui/panels/tonewidget.h"
#include "ui/presets/filmstripitemdelegate.h"
#include "ui/presets/filmstripwidget.h"
#include "ui/presets/look.h"
#include "ui/presets/lookgroup.h"
#include "ui/presets/looksmodel.h"
#include "ui/presets/looksviewwidget.h"
#include "ui/presets/thumbnailprocessor.h"
#include "ui/widgets/waitingspinnerwidget.h"
#include "ui_mainwindow.h"

#include <QAbstractItemView>
#include <QLabel>
#include <QSettings>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QUndoGroup>
#include <QUndoStack>

namespace
{

const QString kPhotos = QStringLiteral(LUMETTA_TEST_DATA_DIR "/photos/");
// Three real photos are analysed at once (face search included), which takes
// minutes under the thread checker.
constexpr int kCorrectedWithinMs = 300000;

bool isShownCorrected(MainWindow &window, int index)
{
    const SharedVekImage current = window.currentImage();
    return current && window.openFileManager()->currentFileIndex() == index &&
           current->loadStatus() == VekImage::CorrectionsStarted &&
           (current->availableImages() & VekImage::CorrectedLowRes) &&
           current->visibilityStatus() == VekImage::PageLoadEnded;
}

// Whether the looks browser draws its tiles over a photo: the photo its
// thumbnails start from, or any look's thumbnail.
bool looksDrawnOnAPhoto(LooksModel *model)
{
    if (model->thumbnailProcessor() && !model->thumbnailProcessor()->sourceImage().isNull())
        return true;
    for (LookGroup *group : model->lookGroups())
        for (Look *look : group->looks())
            if (!look->thumbnail().isNull())
                return true;
    return false;
}

} // namespace

class TestMainWindowPhotos : public QObject
{
    Q_OBJECT

  private slots:
    void initTestCase() { prepareEnvironment(); }

    void editUndoAndPageThroughRealPhotos()
    {
        QVEKParams defaults(4);
        const QStringList files = {kPhotos + "rocket.jpg", kPhotos + "chelsea.png", kPhotos + "coffee.png"};
        auto window = std::make_unique<MainWindow>(nullptr, &defaults, ordinaryOptions(files));
        window->resize(1300, 800);
        window->show();
        QVERIFY(QTest::qWaitFor([&] { return isShownCorrected(*window, 0); }, kCorrectedWithinMs));
        QCOMPARE(window->undoGroup()->stacks().size(), 3);
        const SharedVekImage first = window->currentImage();
        QCOMPARE(window->undoGroup()->activeStack(), first->undoStack());

        auto *blackPoint =
            window->form()->toneWidget->findChild<SpinBoxWrapper *>(QStringLiteral("blackPointSpin"));
        QVERIFY(blackPoint);
        const int shown = blackPoint->value();
        QCOMPARE(shown, first->preset()->layerParams(0)->iBlackEnhance);
        const QImage before = first->image(VekImage::CorrectedLowRes);
        QSignalSpy images(first.data(), &VekImage::requestImageChange);
        QSignalSpy edits(window->form()->toneWidget, &GenericToolWidget::changed);
        const int step = shown > 12 ? -10 : 10;
        const int wanted = shown + step;
        blackPoint->stepBy(step); // as the arrow keys do
        QTRY_COMPARE(edits.count(), 1);
        // The panel reports the change on the next turn of the loop.
        QTRY_COMPARE(first->undoStack()->count(), 1);
        QCOMPARE(first->undoStack()->command(0)->id(), undoCommandId(QStringLiteral("settings")));
        QCOMPARE(first->preset()->layerParams(0)->iBlackEnhance, wanted);
        QVERIFY(QTest::qWaitFor(
            [&] {
                for (const QList<QVariant> &change : images)
                    if (change.at(0).value<VekImage::ImageTypes>() & VekImage::CorrectedLowRes)
                        return true;
                return false;
            },
            30000));
        QVERIFY(first->image(VekImage::CorrectedLowRes) != before);

        // Undo through the window's own action restores the photo and the panel.
        window->undoGroup()->undo();
        QCOMPARE(first->preset()->layerParams(0)->iBlackEnhance, shown);
        QCOMPARE(blackPoint->value(), shown);

        // The next page: the second photo becomes current with its own stack.
        window->form()->actionNextPage->trigger();
        QVERIFY(QTest::qWaitFor([&] { return isShownCorrected(*window, 1); }, kCorrectedWithinMs));
        const SharedVekImage second = window->currentImage();
        QVERIFY(second != first);
        QCOMPARE(second->filePath(), files.at(1));
        QCOMPARE(window->undoGroup()->activeStack(), second->undoStack());
        QCOMPARE(blackPoint->value(), second->preset()->layerParams(0)->iBlackEnhance);

        window->unloadAllImages();
        QThreadPool::globalInstance()->waitForDone(-1);
        QTest::qWait(50);
        window.reset();
        QThreadPool::globalInstance()->waitForDone(-1);
    }

    // Photos that cannot be opened: the page says which and why instead of an
    // empty canvas, the spinner stops, the film strip marks the cell with the
    // reason, the panels take no edit (nor show the previous photo's
    // values), and the photo can be closed.
    void aPhotoThatCannotBeOpenedSaysWhy_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("why"); // words of the reason; empty: any reason
        QFile good(kPhotos + "rocket.jpg");
        QVERIFY(good.open(QIODevice::ReadOnly));
        QTest::newRow("empty") << QStringLiteral("broken.jpg") << QByteArray() << QString();
        QTest::newRow("truncated") << QStringLiteral("broken.jpg") << good.read(600) << QString();
        QTest::newRow("not a photo") << QStringLiteral("broken.jpg")
                                     << QByteArray("just some words, no picture at all\n") << QString();
        // LibRaw's identification aborts on this file: opened in the window's
        // process it ended the session.
        QFile raw(QStringLiteral(LUMETTA_TEST_DATA_DIR "/hostile/raw-hasselblad-strcat.dng"));
        QVERIFY(raw.open(QIODevice::ReadOnly));
        QTest::newRow("RAW that stops LibRaw")
            << QStringLiteral("broken.CR2") << raw.readAll() << QStringLiteral("RAW file is damaged");
        QFile png(QStringLiteral(LUMETTA_TEST_DATA_DIR "/hostile/png_claims_2g_x1.png"));
        QVERIFY(png.open(QIODevice::ReadOnly));
        QTest::newRow("PNG claiming 2,147,483,647 x 1")
            << QStringLiteral("broken.png") << png.readAll() << QStringLiteral("too large");
    }

    void aPhotoThatCannotBeOpenedSaysWhy()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(QString, why);
        LoadedRawEngine rawEngine;
        QVERIFY(rawEngine.load());
        QSettings().setValue(QStringLiteral("AlwaysOpenRawEditor"), 1); // RAW files open, unasked
        QTemporaryDir folder;
        const QString broken = folder.filePath(name);
        {
            QFile file(broken);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(content), qint64(content.size()));
        }
        QVEKParams defaults(4);
        const QStringList files = {kPhotos + "rocket.jpg", broken};
        auto window = std::make_unique<MainWindow>(nullptr, &defaults, ordinaryOptions(files));
        window->resize(1300, 800);
        window->show();
        QVERIFY(QTest::qWaitFor([&] { return isShownCorrected(*window, 0); }, kCorrectedWithinMs));
        QVERIFY(window->form()->rightToolbarScrollArea->isEnabled());
        // The looks browser shows the looks over the good photo.
        LooksViewWidget *looks = window->form()->looksViewWidget;
        QVERIFY(looks->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(looksDrawnOnAPhoto(looks->looksModel()), 60000);

        window->form()->actionNextPage->trigger();
        QVERIFY(QTest::qWaitFor(
            [&] {
                const SharedVekImage current = window->currentImage();
                return current && current->filePath() == broken &&
                       current->visibilityStatus() == VekImage::PageLoadEnded;
            },
            kCorrectedWithinMs));
        const SharedVekImage failed = window->currentImage();
        QCOMPARE(failed->loadStatus(), VekImage::LoadFailed);
        const QString reason = failed->loadFailure();
        QVERIFY(!reason.isEmpty());
        QVERIFY2(reason.contains(why), qPrintable(reason));

        ImageArea *area = window->currentImageArea();
        QVERIFY(area);
        QTRY_VERIFY(area->loadFailureNotice()->isVisible());
        const QString notice = area->loadFailureNotice()->text();
        QVERIFY2(notice.contains(name + QLatin1String(" could not be opened")) && notice.contains(reason),
                 qPrintable(notice));
        QVERIFY(!area->spinner()->isSpinning());

        auto *strip =
            window->form()->filmStripWidget->findChild<QAbstractItemView *>(QStringLiteral("filmStrip"));
        QVERIFY(strip);
        const QModelIndex cell = strip->model()->index(1, 0);
        QTRY_VERIFY(!cell.data(FilmStripItemDelegate::kFailureRole).toString().isEmpty());
        QVERIFY2(cell.data(Qt::ToolTipRole).toString().contains(QLatin1String("could not be opened")),
                 qPrintable(cell.data(Qt::ToolTipRole).toString()));
        QVERIFY(!window->form()->rightToolbarScrollArea->isEnabled());
        // Nor do the looks stay drawn over the good photo, nor take a click.
        QVERIFY(!looks->isEnabled());
        settleWork();
        QVERIFY(!looksDrawnOnAPhoto(looks->looksModel()));

        window->form()->actionClose->trigger();
        QCOMPARE(window->openFileManager()->filePaths(), QStringList{files.first()});
        QVERIFY(QTest::qWaitFor([&] { return isShownCorrected(*window, 0); }, kCorrectedWithinMs));
        QTRY_VERIFY(window->form()->rightToolbarScrollArea->isEnabled());
        QVERIFY(looks->isEnabled());

        window->unloadAllImages();
        QThreadPool::globalInstance()->waitForDone(-1);
        QTest::qWait(50);
        window.reset();
        QThreadPool::globalInstance()->waitForDone(-1);
    }

    // A plug-in folder that lacks a library or holds a damaged copy of one:
    // the window names that file, and whether it is missing or damaged, in one
    // message that leaves the window usable; a whole folder says nothing.
    void aBrokenPluginLibraryIsNamedOnceAtStart_data()
    {
        QTest::addColumn<QStringList>("missing");
        QTest::addColumn<QStringList>("cut");
        QTest::addColumn<QString>("named");
        QTest::addColumn<QString>("state");
        QTest::newRow("engine missing") << QStringList{QStringLiteral("libLumettaPro64.so")} << QStringList()
                                        << QStringLiteral("libLumettaPro64.so") << QStringLiteral("missing");
        QTest::newRow("red-eye missing") << QStringList{QStringLiteral("libredeye.so")} << QStringList()
                                         << QStringLiteral("libredeye.so") << QStringLiteral("missing");
        QTest::newRow("RAW engine cut") << QStringList() << QStringList{QStringLiteral("libzendlesdk.so")}
                                        << QStringLiteral("libzendlesdk.so") << QStringLiteral("damaged");
        QTest::newRow("face kit cut") << QStringList() << QStringList{QStringLiteral("libfacekit.so")}
                                      << QStringLiteral("libfacekit.so") << QStringLiteral("damaged");
        QTest::newRow("whole") << QStringList() << QStringList() << QString() << QString();
    }

    void aBrokenPluginLibraryIsNamedOnceAtStart()
    {
        QFETCH(QStringList, missing);
        QFETCH(QStringList, cut);
        QFETCH(QString, named);
        QFETCH(QString, state);
        QTemporaryDir folder;
        QVERIFY(makePluginFolder(folder.path(), missing, cut));
        PluginFolderSwitch plugins(folder.path());
        QVEKParams defaults(4);
        auto window = std::make_unique<MainWindow>(nullptr, &defaults, ordinaryOptions());
        window->show();
        const auto told = [&] {
            return window->findChildren<QMessageBox *>(QStringLiteral("pluginProblemsBox"));
        };
        settleWork();
        if (named.isEmpty()) {
            QVERIFY(told().isEmpty());
            closeWindow(window);
            return;
        }
        QTRY_COMPARE(told().size(), 1);
        QMessageBox *box = told().first();
        const QString text = box->text();
        QVERIFY2(text.contains(QStringLiteral("“%1”").arg(named)) && text.contains(state), qPrintable(text));
        // Only the library that failed is named.
        for (const char *other : {"libLumettaPro64.so", "libVEKNoise18.so", "libFace.so", "libredeye.so",
                                  "libzendlesdk.so", "libfacekit.so"})
            if (named != QLatin1String(other))
                QVERIFY2(!text.contains(QLatin1String(other)), qPrintable(text));
        QVERIFY(box->isVisible());
        QVERIFY(!QApplication::activeModalWidget());
        QVERIFY(window->isEnabled());
        QTest::qWait(200);
        settleWork();
        QCOMPARE(told().size(), 1);
        closeWindow(window);
    }

    // A photo that cannot be opened because the correction libraries failed:
    // its page names each library and what is wrong with it.
    void aPhotoPageNamesTheLibrariesThatFailed()
    {
        QTemporaryDir folder;
        QVERIFY(makeFolderWithoutCorrectionLibraries(folder.path()));
        PluginFolderSwitch plugins(folder.path());
        QVEKParams defaults(4);
        auto window =
            std::make_unique<MainWindow>(nullptr, &defaults, ordinaryOptions({kPhotos + "rocket.jpg"}));
        window->resize(1300, 800);
        window->show();
        QVERIFY(QTest::qWaitFor(
            [&] {
                const SharedVekImage current = window->currentImage();
                return current && current->visibilityStatus() == VekImage::PageLoadEnded &&
                       current->loadStatus() == VekImage::LoadFailed;
            },
            kCorrectedWithinMs));
        ImageArea *area = window->currentImageArea();
        QVERIFY(area);
        QTRY_VERIFY(area->loadFailureNotice()->isVisible());
        const QString notice = area->loadFailureNotice()->text();
        for (const char *words :
             {"“libLumettaPro64.so” (automatic correction) is damaged",
              "“libVEKNoise18.so” (noise reduction) is missing", "“libFace.so”", "“libredeye.so”"})
            QVERIFY2(notice.contains(QString::fromUtf8(words)), qPrintable(notice));
        closeWindow(window);
    }
};

LUMETTA_MAINWINDOW_TEST_MAIN(TestMainWindowPhotos)
#include "tst_mainwindowphotos.moc"
