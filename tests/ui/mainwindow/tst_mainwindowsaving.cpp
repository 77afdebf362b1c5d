// Saving and printing from the main window, offscreen with the fake platform:
// the close-and-save text, job mode's Save All and its Close and Save runs
// (progress, the status label's count, the completion marker), and printing
// (to PDF past the dialog, a failed render, the page layout itself).

#include "../../fakes/fakevekplatform.h"
#include "mainwindowtestsupport.h"
#include "model/presets/preset.h"
#include "tasks/imageloader.h"
#include "tasks/openfilemanager.h"
#include "ui/mainwindow/mainwindow.h"
#include "ui/mainwindow/printpage.h"
#include "ui/presets/presetmanager.h"
#include "ui_mainwindow.h"

#include <QMessageBox>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>

class TestMainWindowSaving : public QObject
{
    Q_OBJECT

    std::shared_ptr<FakePlatformHub> m_hub;
    QVEKParams m_defaults{4};

    // A window in job mode holding a job handed in from outside: count photos
    // of folder, saved into folder/out, the marker folder/done.marker.
    std::unique_ptr<MainWindow> openJob(const QTemporaryDir &folder, int count,
                                        int outputMode = JobConfiguration::OutputToFolder)
    {
        LaunchOptions *options = ordinaryOptions();
        options->jobMode = true;
        auto window = std::make_unique<MainWindow>(nullptr, &m_defaults, options);
        JobConfiguration job;
        job.externalJob = 1;
        PresetGroup *group = window->presetManager()->presetGroups().first();
        job.presetGroupName = group->name(QString());
        job.presetName = group->presets().first()->name();
        job.filesToOpen = makePhotos(folder.path(), count);
        job.outputMode = outputMode;
        job.outputFolder = folder.filePath("out");
        job.completionMarker = folder.filePath("done.marker");
        window->startJobFromManifest(job);
        return window;
    }

    static void waitForPage(MainWindow *window)
    {
        QTRY_VERIFY(window->currentImage());
        QTRY_VERIFY(window->currentImage()->loadStatus() == VekImage::CorrectionsStarted);
    }

  private slots:
    void initTestCase()
    {
        prepareEnvironment();
        m_hub = FakePlatformHub::install();
    }

    void init()
    {
        QSettings().clear();
        m_hub->failOn(FakeOp::Process, 0);
        m_hub->failOn(FakeOp::ProcessFile, 0);
    }

    // The message naming the photos a job save did not write; null when none shows.
    static QMessageBox *unsavedMessage(MainWindow *window)
    {
        auto *box = window->findChild<QMessageBox *>(QStringLiteral("unsavedPhotosMessage"));
        return box && box->isVisible() ? box : nullptr;
    }

    void closeAndSaveTextFollowsThePageSize_data()
    {
        QTest::addColumn<int>("pageSize");
        QTest::addColumn<QString>("text");
        QTest::newRow("six") << 6 << "Save/Next Page";
        QTest::newRow("one") << 1 << "Close and Save";
    }

    void closeAndSaveTextFollowsThePageSize()
    {
        QFETCH(int, pageSize);
        QFETCH(QString, text);
        auto window = std::make_unique<MainWindow>(nullptr, &m_defaults, ordinaryOptions());
        emit window->pageSizeChanged(pageSize);
        QCOMPARE(window->form()->closeAndSaveButton->text(), text);
    }

    void jobSaveAllClosesUnloadsAndCountsEveryPhoto()
    {
        QTemporaryDir folder;
        auto window = openJob(folder, 4);
        waitForPage(window.get());
        const QList<SharedVekImage> photos = window->openFileManager()->files();
        QCOMPARE(photos.size(), 4);
        window->form()->actionSaveAll->trigger();
        QTRY_VERIFY(window->openFileManager()->files().isEmpty());
        QProgressDialog *progress = window->saveProgress();
        QVERIFY(progress);
        QCOMPARE(progress->minimum(), 0);
        QCOMPARE(progress->maximum(), 4);
        QCOMPARE(progress->value(), 4);
        QVERIFY(!progress->isVisible());
        // Unloaded, or never loaded at all when the preload had not reached it.
        QTRY_VERIFY(window->imageLoader()->loadedImages().isEmpty());
        // A photo whose load had already begun when it was closed is unloaded once
        // that load ends, which can be after the loader stopped counting it.
        const auto allUnloaded = [&photos] {
            return std::all_of(photos.begin(), photos.end(), [](const SharedVekImage &photo) {
                return photo->loadStatus() == VekImage::Unloaded ||
                       photo->loadStatus() == VekImage::NotLoaded;
            });
        };
        QTRY_VERIFY(allUnloaded());
        QCOMPARE(QDir(folder.filePath("out")).entryList(QDir::Files).size(), 4);
        QVERIFY(QFileInfo(folder.filePath("done.marker")).isFile());
        const QStringList saved = eventsNamed(QStringLiteral("image_saved"));
        QCOMPARE(saved.size(), 4);
        // The payload's third field from the end is the crop switch: off for a job's saves.
        for (const QString &event : saved) {
            const QStringList fields = QRegularExpression(QStringLiteral("\"text\" : \"([^\"]*)\""))
                                           .match(event)
                                           .captured(1)
                                           .split('|');
            QVERIFY2(fields.size() > 4 && fields.at(fields.size() - 4) == QLatin1String("off"),
                     qPrintable(event));
        }
        closeWindow(window);
    }

    // Close and Save closes the page at once and saves it once the next page
    // has loaded; the marker waits until the last photo is saved, not merely closed.
    void closeAndSaveSavesAfterTheNextPageAndMarksTheEnd()
    {
        QTemporaryDir folder;
        auto window = openJob(folder, 2);
        waitForPage(window.get());
        const QString marker = folder.filePath("done.marker");
        const int before = m_hub->count(FakeOp::ProcessFile);
        window->form()->closeAndSaveButton->click();
        QCOMPARE(window->openFileManager()->files().size(), 1);
        QCOMPARE(m_hub->count(FakeOp::ProcessFile), before);
        QTRY_COMPARE(m_hub->count(FakeOp::ProcessFile), before + 1);
        waitForPage(window.get());
        QVERIFY(!QFile::exists(marker));

        FakeGate &last = m_hub->fileGate(QStringLiteral("1.jpg"));
        last.close();
        window->form()->closeAndSaveButton->click();
        QVERIFY(window->openFileManager()->files().isEmpty());
        QTRY_COMPARE(m_hub->count(FakeOp::ProcessFile), before + 2);
        QTest::qWait(50);
        QVERIFY2(!QFile::exists(marker), "closed but not yet saved");
        last.open();
        QTRY_VERIFY(QFileInfo(marker).isFile());
        QTRY_COMPARE(window->form()->progressLabel->text(), QString());
        closeWindow(window);
    }

    // The last page's run may end while an earlier Close and Save still
    // saves: the marker waits for that one too.
    void markerWaitsForAnEarlierCloseAndSave()
    {
        QTemporaryDir folder;
        auto window = openJob(folder, 2);
        waitForPage(window.get());
        const QString marker = folder.filePath("done.marker");
        const int before = m_hub->count(FakeOp::ProcessFile);
        FakeGate &first = m_hub->fileGate(QStringLiteral("0.jpg"));
        first.close();
        window->form()->closeAndSaveButton->click();
        QTRY_COMPARE(m_hub->count(FakeOp::ProcessFile), before + 1);
        waitForPage(window.get());
        window->form()->closeAndSaveButton->click();
        QVERIFY(window->openFileManager()->files().isEmpty());
        QTRY_COMPARE(m_hub->count(FakeOp::ProcessFile), before + 2);
        QTest::qWait(300);
        QVERIFY2(!QFile::exists(marker), "the first photo is not saved yet");
        first.open();
        QTRY_VERIFY(QFileInfo(marker).isFile());
        QTRY_COMPARE(window->form()->progressLabel->text(), QString());
        closeWindow(window);
    }

    // A Close and Save whose write fails brings the photo back (the same
    // photo, edits and all), names it, and writes no completion marker; the
    // second try saves it and the job is marked done.
    void aFailedCloseAndSaveKeepsThePhotoOpen()
    {
        QTemporaryDir folder;
        auto window = openJob(folder, 1);
        waitForPage(window.get());
        const SharedVekImage photo = window->openFileManager()->files().first();
        const QString marker = folder.filePath("done.marker");
        m_hub->failOn(
            FakeOp::ProcessFile, -5,
            QStringLiteral("The folder \"/media/card\" cannot be written to: Read-only file system"));
        const int before = m_hub->count(FakeOp::ProcessFile);
        window->form()->closeAndSaveButton->click();
        QVERIFY(window->openFileManager()->files().isEmpty());
        QTRY_COMPARE(m_hub->count(FakeOp::ProcessFile), before + 1);
        QTRY_COMPARE(window->openFileManager()->files(), QList<SharedVekImage>{photo});
        QTRY_VERIFY(unsavedMessage(window.get()));
        QVERIFY2(unsavedMessage(window.get())
                     ->informativeText()
                     .contains(QLatin1String(
                         "0.jpg: The folder \"/media/card\" cannot be written to: Read-only file system")),
                 qPrintable(unsavedMessage(window.get())->informativeText()));
        QTRY_COMPARE(window->form()->progressLabel->text(), QString());
        QVERIFY(!QFile::exists(marker));
        unsavedMessage(window.get())->close();

        m_hub->failOn(FakeOp::ProcessFile, 0);
        waitForPage(window.get());
        window->form()->closeAndSaveButton->click();
        QTRY_VERIFY(QFileInfo(marker).isFile());
        QVERIFY(window->openFileManager()->files().isEmpty());
        QCOMPARE(QDir(folder.filePath("out")).entryList(QDir::Files).size(), 1);
        QVERIFY(!unsavedMessage(window.get()));
        closeWindow(window);
    }

    // Save All in job mode with writes that fail: the photos stay open, the
    // user is told which, and the job is not marked done.
    void aFailedJobSaveAllIsReportedAndNotMarkedDone()
    {
        QTemporaryDir folder;
        auto window = openJob(folder, 2);
        waitForPage(window.get());
        const QList<SharedVekImage> photos = window->openFileManager()->files();
        const QString reason =
            QStringLiteral("The file could not be written completely (is the disk full?).");
        m_hub->failOn(FakeOp::ProcessFile, -5, reason);
        window->form()->actionSaveAll->trigger();
        QTRY_VERIFY(unsavedMessage(window.get()));
        // Each photo on a line of its own, with why it was not written.
        const QStringList lines = unsavedMessage(window.get())->informativeText().split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 2);
        for (int i = 0; i < 2; ++i)
            QCOMPARE(lines.at(i),
                     QDir::toNativeSeparators(photos.at(i)->filePath()) + QStringLiteral(": ") + reason);
        QCOMPARE(window->openFileManager()->files(), photos);
        QVERIFY(!QFile::exists(folder.filePath("done.marker")));
        closeWindow(window);
    }

    void overlappingRunsCountDownToEmpty()
    {
        QTemporaryDir folder;
        auto window = openJob(folder, 6);
        emit window->pageSizeChanged(3);
        waitForPage(window.get());
        QList<FakeGate *> gates;
        for (int i = 0; i < 6; ++i) {
            gates << &m_hub->fileGate(QStringLiteral("%1.jpg").arg(i));
            gates.last()->close();
        }
        QLabel *label = window->form()->progressLabel;
        window->form()->closeAndSaveButton->click();
        QTRY_COMPARE(label->text(), QStringLiteral("Saving: 3"));
        waitForPage(window.get());
        window->form()->closeAndSaveButton->click();
        QTRY_COMPARE(label->text(), QStringLiteral("Saving: 6"));
        for (int i = 0; i < 6; ++i) {
            gates.at(i)->open();
            QTRY_COMPARE(label->text(), i == 5 ? QString() : QStringLiteral("Saving: %1").arg(5 - i));
        }
        closeWindow(window);
    }

    // A run whose photos get no target never reports them: the count still
    // ends empty.
    void photosARunDropsComeOffTheCount()
    {
        QTemporaryDir folder;
        auto window = openJob(folder, 2, 7); // no rule: no photo gets a target
        waitForPage(window.get());
        const int before = m_hub->count(FakeOp::ProcessFile);
        window->form()->closeAndSaveButton->click();
        QTRY_VERIFY(window->form()->progressLabel->text() != QLatin1String("loading..."));
        settleWork();
        QCOMPARE(m_hub->count(FakeOp::ProcessFile), before);
        QCOMPARE(window->form()->progressLabel->text(), QString());
        closeWindow(window);
    }

    void printGoesToThePrinterOrReportsAFailedRender_data()
    {
        QTest::addColumn<bool>("renderFails");
        QTest::newRow("printed") << false;
        QTest::newRow("render fails") << true;
    }

    void printGoesToThePrinterOrReportsAFailedRender()
    {
        QFETCH(bool, renderFails);
        QTemporaryDir folder;
        auto window =
            std::make_unique<MainWindow>(nullptr, &m_defaults, ordinaryOptions(makePhotos(folder.path(), 1)));
        waitForPage(window.get());
        settleWork();
        const QString pdf = folder.filePath("page.pdf");
        QStringList boxes;
        ModalSeam::setRunner([&](QDialog *dialog) {
            if (auto *print = qobject_cast<QPrintDialog *>(dialog)) {
                print->printer()->setOutputFormat(QPrinter::PdfFormat);
                print->printer()->setOutputFileName(pdf);
            } else if (auto *box = qobject_cast<QMessageBox *>(dialog)) {
                boxes << box->text();
            }
            return int(QDialog::Accepted);
        });
        if (renderFails) {
            m_hub->failOn(FakeOp::Process, 3);
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Printing .* failed")));
        }
        const int opened = m_hub->count(FakeOp::Open);
        window->form()->actionPrint->trigger();
        if (renderFails) {
            QTRY_COMPARE(boxes, QStringList{QStringLiteral("The photo could not be printed.")});
            settleWork();
            QVERIFY2(!QFile::exists(pdf), "no empty page");
        } else {
            QTRY_VERIFY(QFileInfo(pdf).size() > 0);
            QFile file(pdf);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QVERIFY(file.readAll().contains("/Type /Page\n"));
            QVERIFY(boxes.isEmpty());
        }
        // Rendered from the file, on a platform of its own.
        QCOMPARE(m_hub->count(FakeOp::Open), opened + 1);
        ModalSeam::setRunner({});
        m_hub->failOn(FakeOp::Process, 0);
        closeWindow(window);
    }

    // A 40 x 20 photo, red left half and blue right half, on a 200 x 200 page.
    void printPageShowsTheOrientedCropCentred_data()
    {
        QTest::addColumn<int>("rotation");
        QTest::addColumn<QRectF>("crop");
        QTest::addColumn<QString>("checks"); // x,y,colour (r, b or w) triples
        QTest::newRow("whole photo, crop off") << 0 << QRectF() << "50,100,r 150,100,b 100,40,w 100,160,w";
        QTest::newRow("turned a quarter") << 90 << QRectF() << "100,50,r 100,150,b 40,100,w 160,100,w";
        QTest::newRow("right half cropped") << 0 << QRectF(20, 0, 20, 20) << "5,100,b 195,100,b 100,5,b";
        QTest::newRow("turned, top half cropped")
            << 90 << QRectF(0, 0, 20, 20) << "5,100,r 195,100,r 100,180,r";
    }

    void printPageShowsTheOrientedCropCentred()
    {
        QFETCH(int, rotation);
        QFETCH(QRectF, crop);
        QFETCH(QString, checks);
        QImage photo(40, 20, QImage::Format_RGB32);
        photo.fill(Qt::blue);
        QPainter(&photo).fillRect(0, 0, 20, 20, Qt::red);
        QImage page(200, 200, QImage::Format_RGB32);
        page.fill(Qt::white);
        QTransform orientation;
        orientation.rotate(rotation);
        {
            QPainter painter(&page);
            paintPrintPage(&painter, photo, orientation, crop);
        }
        const QHash<QString, QRgb> colours{
            {"r", qRgb(255, 0, 0)}, {"b", qRgb(0, 0, 255)}, {"w", qRgb(255, 255, 255)}};
        for (const QString &check : checks.split(QLatin1Char(' '))) {
            const QStringList part = check.split(QLatin1Char(','));
            const QRgb seen = page.pixel(part[0].toInt(), part[1].toInt());
            QVERIFY2(seen == colours.value(part[2]),
                     qPrintable(check + QStringLiteral(" saw ") + QColor(seen).name()));
        }
    }
};

LUMETTA_MAINWINDOW_TEST_MAIN(TestMainWindowSaving)
#include "tst_mainwindowsaving.moc"
