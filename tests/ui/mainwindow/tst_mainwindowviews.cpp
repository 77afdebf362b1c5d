// How the main window shows the page, offscreen with the fake platform: the
// restored view mode, crop mode's hold on the view, the zoom buttons, keys and
// slider at the screen's pixel ratio (the suite also runs at ratio 2), the
// zoom to a face, the clipping warnings, and the keys that appear in no menu.

#include "../../fakes/fakevekplatform.h"
#include "mainwindowtestsupport.h"
#include "tasks/openfilemanager.h"
#include "ui/display/histogramwidget.h"
#include "ui/display/imagearea.h"
#include "ui/display/singleimagearea.h"
#include "ui/mainwindow/mainwindow.h"
#include "ui/mainwindow/pagegridview.h"
#include "ui/panels/cropwidget.h"
#include "ui/panels/strengthwidget.h"
#include "ui_histogramwidget.h"
#include "ui_mainwindow.h"

#include <QScreen>
#include <QTemporaryDir>
#include <QUndoStack>

#include <memory>

// Each test builds its own window over the shared fake platform, default parameters and generated
// photos. What could leak from one to the next is the stored settings, which init() clears.
class TestMainWindowViews : public QObject
{
    Q_OBJECT

    std::shared_ptr<FakePlatformHub> m_hub;
    // Each window gets this object's address, so it is a member and outlives them.
    QVEKParams m_defaults{4};
    QTemporaryDir m_folder;

    // With no files the window opens without photos, which is enough for the tests that only look
    // at buttons and settings.
    static LaunchOptions *companionOptions(const QStringList &files = {})
    {
        LaunchOptions *options = ordinaryOptions(files);
        options->companionMode = true;
        options->sixUpPages = true;
        return options;
    }

    // The window shown and active (keys need it), with its photos' page loaded.
    std::unique_ptr<MainWindow> showWindow(LaunchOptions *options)
    {
        auto window = std::make_unique<MainWindow>(nullptr, &m_defaults, options);
        window->show();
        // QVERIFY leaves the enclosing function with a plain return, which a function returning a
        // window can't do, so the checks sit in a void lambda. A failure is recorded and ends only
        // the lambda; the caller still gets the window.
        [&] {
            QVERIFY(QTest::qWaitForWindowActive(window.get()));
            // Without files there is no photo to wait for.
            if (!options->files.isEmpty())
                QTRY_VERIFY_WITH_TIMEOUT(window->currentImage() && window->currentImage()->loadStatus() ==
                                                                       VekImage::CorrectionsStarted,
                                         20000);
        }();
        settleWork();
        return window;
    }

    // The default of -1 tells a key that was never written from a stored 0, which is a real view
    // mode.
    static int storedInt(const char *key, int absent = -1)
    {
        return QSettings().value(QLatin1String(key), absent).toInt();
    }

  private slots:
    void initTestCase()
    {
        prepareEnvironment();
        // The fake goes in before any test builds a window, and its settings are read, changed and
        // put back whole, so the other values stay as they were.
        m_hub = FakePlatformHub::install();
        FakePlatformHub::Settings settings = m_hub->settings();
        settings.fullSize = QSize(3000, 2000); // room for several zoom steps
        m_hub->setSettings(settings);
        // Makes the files the tests open as 0.jpg, 1.jpg and 2.jpg.
        makePhotos(m_folder.path(), 3);
    }

    // Runs before each data row too, so a view mode or clipping choice stored by one row can't
    // decide how the next window starts.
    void init() { QSettings().clear(); }

    void theStoredViewModeIsRestored_data()
    {
        QTest::addColumn<bool>("companion");
        QTest::addColumn<int>("stored"); // -1: none
        QTest::addColumn<QString>("checked");
        QTest::addColumn<int>("pageSize");
        QTest::addColumn<int>("storedAfter");
        // Even without a stored mode the start writes one: 0 for the single view here, 2 for
        // six-up in the companion row.
        QTest::newRow("first start") << false << -1 << "singleViewButton" << 1 << 0;
        QTest::newRow("first start, companion") << true << -1 << "nUpViewButton" << 6 << 2;
        QTest::newRow("dual") << false << 1 << "doubleViewButton" << 1 << 1;
        // An unknown number is neither applied nor replaced: the single view stays checked and the
        // 3 stays stored.
        QTest::newRow("unknown 3 runs nothing") << false << 3 << "singleViewButton" << 1 << 3;
    }

    void theStoredViewModeIsRestored()
    {
        QFETCH(bool, companion);
        QFETCH(int, stored);
        QFETCH(QString, checked);
        QFETCH(int, pageSize);
        QFETCH(int, storedAfter);
        // Must be stored before the window is built, because the checks follow its construction
        // directly. A -1 leaves the key absent, as on a first start.
        if (stored >= 0)
            QSettings().setValue(QStringLiteral("ViewMode"), stored);
        auto window = std::make_unique<MainWindow>(nullptr, &m_defaults,
                                                   companion ? companionOptions() : ordinaryOptions());
        Ui::MainWindow *ui = window->form();
        // Compares all three buttons with the expected name, so a second checked button fails too.
        for (QToolButton *button : {ui->singleViewButton, ui->doubleViewButton, ui->nUpViewButton})
            QCOMPARE(button->isChecked(), button->objectName() == checked);
        QCOMPARE(window->openFileManager()->pageSize(), pageSize);
        QCOMPARE(storedInt("ViewMode"), storedAfter);
    }

    // Crop mode forces the single view; leaving it returns to six-up only when
    // the user both entered and left it, and a program's entry keeps what the
    // user's last entry remembered.
    void leavingCropModeRestoresSixUpOnlyForTheUser_data()
    {
        QTest::addColumn<int>("startMode");
        QTest::addColumn<bool>("userOn");
        QTest::addColumn<bool>("userOff");
        QTest::addColumn<QString>("endView");
        QTest::addColumn<int>("remembered");
        // The user's entry remembers mode 2 and the user's exit applies it.
        QTest::newRow("six-up, user both") << 2 << true << true << "nUpViewButton" << 2;
        // The program's entry leaves the remembered 0 alone, so the user's exit has no six-up to
        // return to, although the window started in it.
        QTest::newRow("six-up, program enters") << 2 << false << true << "singleViewButton" << 0;
        // Here 2 is remembered, but the program's exit doesn't apply it: the single view stays and
        // the 2 remains stored.
        QTest::newRow("six-up, program leaves") << 2 << true << false << "singleViewButton" << 2;
        // Dual is remembered as 1 yet not restored; of the remembered modes tried here only six-up
        // comes back.
        QTest::newRow("dual, user both") << 1 << true << true << "singleViewButton" << 1;
    }

    void leavingCropModeRestoresSixUpOnlyForTheUser()
    {
        QFETCH(int, startMode);
        QFETCH(bool, userOn);
        QFETCH(bool, userOff);
        QFETCH(QString, endView);
        QFETCH(int, remembered);
        QSettings().setValue(QStringLiteral("ViewMode"), startMode);
        // A known 0 to start from, so that an entry which remembers nothing shows as an unchanged
        // 0.
        QSettings().setValue(QStringLiteral("LastViewModeBeforeCropping"), 0);
        auto window = std::make_unique<MainWindow>(nullptr, &m_defaults, companionOptions());
        Ui::MainWindow *ui = window->form();
        // The signal is emitted directly because its second argument, whether the user asked, is
        // what the rows vary.
        emit ui->cropWidget->requestCropModeChange(true, userOn);
        QVERIFY(ui->singleViewButton->isChecked());
        // While cropping, zooming in and switching to six-up are blocked; the zoom button must
        // come back on leaving.
        QVERIFY(!ui->zoomInButton->isEnabled());
        QVERIFY(!ui->nUpViewButton->isEnabled());
        emit ui->cropWidget->requestCropModeChange(false, userOff);
        QVERIFY(ui->zoomInButton->isEnabled());
        QCOMPARE(ui->nUpViewButton->isChecked(), endView == QLatin1String("nUpViewButton"));
        QCOMPARE(ui->singleViewButton->isChecked(), endView == QLatin1String("singleViewButton"));
        QCOMPARE(window->openFileManager()->pageSize(), endView == QLatin1String("nUpViewButton") ? 6 : 1);
        QCOMPARE(storedInt("LastViewModeBeforeCropping"), remembered);
    }

    // The zoom-in button runs its step twice (its own connection and its
    // key's); each key runs it once.
    void zoomInStepsByButtonAndKeys_data()
    {
        QTest::addColumn<QString>("trigger");
        QTest::addColumn<int>("steps");
        QTest::newRow("button") << "button" << 2;
        QTest::newRow("Ctrl+=") << "Ctrl+=" << 1;
        QTest::newRow("Ctrl++") << "Ctrl++" << 1;
    }

    void zoomInStepsByButtonAndKeys()
    {
        QFETCH(QString, trigger);
        QFETCH(int, steps);
        auto window = showWindow(ordinaryOptions({m_folder.filePath("0.jpg")}));
        ImageArea *area = window->currentImageArea();
        QVERIFY(area);
        const QVector<float> &zoomSteps = SingleImageArea::zoomSteps();
        const float before = area->zoom();
        // Finds the first step strictly above the current zoom. The small margin keeps a zoom that
        // already equals a step, give or take float rounding, from counting that step as the next.
        const auto above = std::upper_bound(zoomSteps.begin(), zoomSteps.end(), before + 1e-4f);
        // Makes sure the list has enough steps left, so that the iterator read below stays inside
        // it.
        QVERIFY(zoomSteps.end() - above >= steps);
        if (trigger == QLatin1String("button"))
            window->form()->zoomInButton->click();
        else
            QTest::keySequence(window.get(), QKeySequence(trigger));
        // If the list held 0.5, 1 and 2 and the zoom were 0.4, above would point at 0.5: one step
        // ends at 0.5, two at 1.
        QCOMPARE(area->zoom(), *(above + steps - 1));
        closeWindow(window);
    }

    // ratio is the screen's pixel ratio: 2 in the run with QT_SCALE_FACTOR=2.
    void zoomReadsInScreenPixels()
    {
        const double ratio = QGuiApplication::primaryScreen()->devicePixelRatio();
        // Checks first that the scale factor really reached the screen; otherwise the run at ratio
        // 2 would only repeat the one at 1.
        const double expected = qEnvironmentVariableIsSet("QT_SCALE_FACTOR")
                                    ? qEnvironmentVariable("QT_SCALE_FACTOR").toDouble()
                                    : 1.0;
        QCOMPARE(ratio, expected);
        auto window = showWindow(ordinaryOptions({m_folder.filePath("0.jpg")}));
        ImageArea *area = window->currentImageArea();
        Ui::MainWindow *ui = window->form();
        QTest::keySequence(window.get(), QKeySequence(QStringLiteral("Ctrl+1")));
        // The area's zoom counts logical pixels and the label screen pixels: at ratio 2, 100% is a
        // zoom of 0.5.
        QCOMPARE(area->zoom(), float(1.0 / ratio));
        QCOMPARE(ui->zoomLabel->text(), QStringLiteral("100%"));
        QCOMPARE(ui->zoomSlider->value(), 100);
        ui->zoomSlider->setValue(150);
        // The slider is in screen percent as well: 150 at ratio 2 gives 1.5 / 2 = 0.75.
        QCOMPARE(area->zoom(), float(1.5 / ratio));
        QCOMPARE(ui->zoomIcon->text(), QStringLiteral("150%"));
        // Z toggles fit and one photo pixel per screen pixel.
        QTest::keyClick(window.get(), Qt::Key_Z);
        // From 150% the first Z goes to fit; the second goes to 100%, not back to 150%.
        QCOMPARE(area->zoomMode(), AbstractImageArea::ZoomFit);
        QTest::keyClick(window.get(), Qt::Key_Z);
        QCOMPARE(area->zoom(), float(1.0 / ratio));
        closeWindow(window);
    }

    void aFaceIsShownAtTwiceItsSize_data()
    {
        QTest::addColumn<QRect>("face");
        QTest::addColumn<QRect>("region");
        // Doubling around the face's centre would give (-10, -10, 80, 80); the region is moved to
        // the origin and keeps its full size instead of being cut.
        QTest::newRow("near the corner") << QRect(10, 10, 40, 40) << QRect(0, 0, 80, 80);
        // Half the face's size is added on each side: 100 - 20 = 80 and 60 - 10 = 50, with the
        // size doubled to 80 x 40.
        QTest::newRow("inside") << QRect(100, 60, 40, 20) << QRect(80, 50, 80, 40);
    }

    void aFaceIsShownAtTwiceItsSize()
    {
        QFETCH(QRect, face);
        QFETCH(QRect, region);
        QCOMPARE(MainWindow::faceZoomRegion(face), region);
    }

    // Whites alone leave the warning button off; # switches both on.
    void theClippingButtonMeansBoth()
    {
        auto window = showWindow(companionOptions({m_folder.filePath("0.jpg")}));
        Ui::MainWindow *ui = window->form();
        // Starts from cleared settings, so this click leaves the pair mixed: whites on, blacks
        // off.
        ui->histogram->form()->checkBoxWhites->click();
        QVERIFY(!ui->clippingWarningButton->isChecked());
        QCOMPARE(QSettings().value(QStringLiteral("ShowWhitesClipping")).toBool(), true);
        QCOMPARE(QSettings().value(QStringLiteral("ShowBlacksClipping")).toBool(), false);
        // From the mixed state the key must turn on the missing one and keep the other; flipping
        // each would leave whites off.
        QTest::keySequence(window.get(), QKeySequence(QStringLiteral("#")));
        QVERIFY(ui->histogram->form()->checkBoxBlacks->isChecked());
        QVERIFY(ui->clippingWarningButton->isChecked());
        QCOMPARE(QSettings().value(QStringLiteral("ShowBlacksClipping")).toBool(), true);
        closeWindow(window);
    }

    // Plain arrows page only with the focus in the page grid; shifted arrows anywhere.
    void arrowKeysFollowTheFocus()
    {
        QStringList files;
        for (int i = 0; i < 3; ++i)
            files << m_folder.filePath(QStringLiteral("%1.jpg").arg(i));
        auto window = showWindow(ordinaryOptions(files));
        OpenFileManager *open = window->openFileManager();
        Ui::MainWindow *ui = window->form();
        ui->pageGridView->setFocus();
        // The key goes to whichever widget really holds the focus, since the grid may hand it to a
        // child.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
        QTRY_COMPARE(open->currentFileIndex(), 1);
        ui->strengthWidget->setFocus();
        QWidget *outside = QApplication::focusWidget();
        // Guards the next step: if the focus were still inside the grid, a plain arrow would be
        // right to page.
        QVERIFY(outside && !ui->pageGridView->isAncestorOf(outside));
        QTest::keyClick(outside, Qt::Key_Left);
        // Leaves time for a page change that shouldn't come, so the unchanged index means
        // something.
        QTest::qWait(20);
        QCOMPARE(open->currentFileIndex(), 1);
        QTest::keyClick(outside, Qt::Key_Right, Qt::ShiftModifier);
        QTRY_COMPARE(open->currentFileIndex(), 2);
        // Goes from the last of the three files straight to the first, not one back.
        QTest::keyClick(outside, Qt::Key_Up, Qt::ShiftModifier);
        QTRY_COMPARE(open->currentFileIndex(), 0);
        closeWindow(window);
    }

    void strengthClicksSetAndStep_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("expected");
        // The rows start from 60, so the maximum 200, the default 100 and the single step to 61
        // can't be mistaken for one another or for no change.
        QTest::newRow("Alt+right: maximum") << int(Qt::RightButton) << int(Qt::AltModifier) << 200;
        QTest::newRow("Ctrl+left: default") << int(Qt::LeftButton) << int(Qt::ControlModifier) << 100;
        QTest::newRow("Ctrl+right: default") << int(Qt::RightButton) << int(Qt::ControlModifier) << 100;
        QTest::newRow("Shift+Alt+left: +1")
            << int(Qt::LeftButton) << int(Qt::ShiftModifier | Qt::AltModifier) << 61;
        QTest::newRow("middle: nothing") << int(Qt::MiddleButton) << 0 << 60;
    }

    void strengthClicksSetAndStep()
    {
        QFETCH(int, button);
        QFETCH(int, modifiers);
        QFETCH(int, expected);
        auto window = showWindow(ordinaryOptions({m_folder.filePath("0.jpg")}));
        // The widget must have taken over the photo's 60 before the click is sent, or the step
        // would start from another value.
        window->currentImage()->setUberValue(60);
        QTRY_COMPARE(window->form()->strengthWidget->value(), 60);
        // Emits the grid's own signal, so the test covers what the window does with a click and
        // not how the grid detects it.
        emit window->form()->pageGridView->quickCorrectChanged(QuickCorrectStrength, Qt::MouseButton(button),
                                                               Qt::KeyboardModifiers(modifiers));
        QTRY_COMPARE(window->form()->strengthWidget->value(), expected);
        closeWindow(window);
    }

    // The standard configuration leaves the exposure keys dead; the strength
    // keys live while the right tool bar shows.
    void standardKeysFollowTheirWidgets_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("rightToolBar");
        QTest::addColumn<int>("strength");
        QTest::addColumn<int>("newSteps");
        // A dead key must leave both the strength and the undo stack alone.
        QTest::newRow("'") << "'" << true << 60 << 0;
        QTest::newRow(";") << ";" << true << 60 << 0;
        // The bracket keys move the strength by 5, from 60 to 65 or 55, and add one undo step.
        QTest::newRow("]") << "]" << true << 65 << 1;
        QTest::newRow("[") << "[" << true << 55 << 1;
        // With the tool bar hidden the same key does nothing, so the outcome is that of a dead
        // key.
        QTest::newRow("] without the tool bar") << "]" << false << 60 << 0;
    }

    void standardKeysFollowTheirWidgets()
    {
        QFETCH(QString, key);
        QFETCH(bool, rightToolBar);
        QFETCH(int, strength);
        QFETCH(int, newSteps);
        auto window = showWindow(ordinaryOptions({m_folder.filePath("0.jpg")}));
        SharedVekImage photo = window->currentImage();
        photo->setUberValue(60);
        QTRY_COMPARE(window->form()->strengthWidget->value(), 60);
        window->form()->rightToolBarToggle->setChecked(rightToolBar);
        // Counted after the strength is set and the tool bar switched, so only steps made by the
        // key enter the difference.
        const int steps = photo->undoStack()->count();
        QTest::keySequence(window.get(), QKeySequence(key));
        // Lets the key take effect before the plain comparisons, which don't retry.
        QTest::qWait(20);
        QCOMPARE(window->form()->strengthWidget->value(), strength);
        QCOMPARE(photo->undoStack()->count() - steps, newSteps);
        closeWindow(window);
    }
};

LUMETTA_MAINWINDOW_TEST_MAIN(TestMainWindowViews)
#include "tst_mainwindowviews.moc"
