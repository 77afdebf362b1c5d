// Cropping through the main window as a user does it, offscreen with the fake
// platform: start with the button or C, draw on the overlay, cancel with Esc,
// apply with the button or Ctrl+Return, undo, and page to another photo while
// cropping.

#include "../../fakes/fakevekplatform.h"
#include "mainwindowtestsupport.h"
#include "model/document/basecommand.h"
#include "tasks/openfilemanager.h"
#include "ui/display/cropoverlay.h"
#include "ui/display/imagearea.h"
#include "ui/mainwindow/mainwindow.h"
#include "ui/mainwindow/pagegridview.h"
#include "ui/panels/cropwidget.h"
#include "ui_mainwindow.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QUndoStack>

#include <memory>

namespace
{

bool nearlyEqual(const QRectF &a, const QRectF &b)
{
    return qAbs(a.left() - b.left()) < 1e-6 && qAbs(a.top() - b.top()) < 1e-6 &&
           qAbs(a.width() - b.width()) < 1e-6 && qAbs(a.height() - b.height()) < 1e-6;
}

QString lastCommand(const SharedVekImage &photo)
{
    const QUndoStack *stack = photo->undoStack();
    const auto *c = dynamic_cast<const BaseCommand<VekImageState> *>(stack->command(stack->index() - 1));
    return c ? c->name() : QString();
}

} // namespace

class TestMainWindowCrop : public QObject
{
    Q_OBJECT

    std::shared_ptr<FakePlatformHub> m_hub;
    QVEKParams m_defaults{4};
    QTemporaryDir m_folder;
    QStringList m_paths;

    std::unique_ptr<VEKMainWindow> showWindow()
    {
        return showActiveWindow(&m_defaults, ordinaryOptions(m_paths));
    }

    static QPushButton *button(MainWindow &window, const char *name)
    {
        return window.form()->cropWidget->findChild<QPushButton *>(QLatin1String(name));
    }

    // The crop panel shows the controls of crop mode, and only those.
    static bool showsCropMode(MainWindow &window)
    {
        return button(window, "applyCropButton")->isVisible() &&
               button(window, "resetCropButton")->isVisible() &&
               !button(window, "startCroppingButton")->isVisible();
    }
    static bool showsStart(MainWindow &window)
    {
        return !button(window, "applyCropButton")->isVisible() &&
               !button(window, "resetCropButton")->isVisible() &&
               button(window, "startCroppingButton")->isVisible();
    }

    // Drags the overlay's top-left handle a third of the way in.
    static void drawSmaller(CropOverlay *overlay)
    {
        const QRectF area = overlay->geometryModel().cropArea();
        const QPoint corner = area.topLeft().toPoint() + QPoint(1, 1);
        const QPoint inward = corner + QPoint(int(area.width() / 3), int(area.height() / 3));
        QTest::mousePress(overlay, Qt::LeftButton, Qt::NoModifier, corner);
        dragMove(overlay, (corner + inward) / 2);
        dragMove(overlay, inward);
        QTest::mouseRelease(overlay, Qt::LeftButton, Qt::NoModifier, inward);
    }

  private slots:
    void initTestCase()
    {
        prepareEnvironment();
        m_hub = FakePlatformHub::install();
        m_paths = makePhotos(m_folder.path(), 2);
    }

    void init() { QSettings().clear(); }

    // Start, draw, Esc: the panel offers apply and reset while cropping, Esc
    // leaves crop mode with the photo's crop as it was and no step recorded.
    void escapeCancelsCropping()
    {
        auto window = showWindow();
        SharedVekImage photo = window->currentImage();
        const CropSettings before = photo->cropSettings();
        QVERIFY(showsStart(*window));
        QTest::mouseClick(button(*window, "startCroppingButton"), Qt::LeftButton);
        CropWidget *panel = window->form()->cropWidget;
        QVERIFY(panel->isCropMode());
        QVERIFY(showsCropMode(*window));
        CropOverlay *overlay = panel->overlay();
        QVERIFY(overlay && overlay->isVisible());
        QVERIFY(window->currentImageArea()->isAncestorOf(overlay));
        const int steps = photo->undoStack()->index();
        drawSmaller(overlay);
        QVERIFY(overlay->cropRect().width() < 0.9);

        QTest::keyClick(window.get(), Qt::Key_Escape);
        QVERIFY(!panel->isCropMode());
        QVERIFY(showsStart(*window));
        QVERIFY(window->findChildren<CropOverlay *>().isEmpty());
        QCOMPARE(photo->undoStack()->index(), steps);
        QCOMPARE(photo->cropSettings().rect, before.rect);
        closeWindow(window);
    }

    // Start with C, draw, Ctrl+Return: the drawn rectangle is the photo's crop,
    // one undoable step; undo takes it back.
    void ctrlReturnAppliesAndUndoTakesBack()
    {
        auto window = showWindow();
        SharedVekImage photo = window->currentImage();
        CropWidget *panel = window->form()->cropWidget;
        window->form()->pageGridView->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_C);
        QVERIFY(panel->isCropMode());
        QVERIFY(showsCropMode(*window));
        drawSmaller(panel->overlay());
        const QRectF drawn = panel->overlay()->cropRect();
        QVERIFY(drawn.width() < 0.9 && drawn.height() < 0.9);
        const int steps = photo->undoStack()->index();

        QTest::keySequence(window.get(), QKeySequence(QStringLiteral("Ctrl+Return")));
        QVERIFY(!panel->isCropMode());
        QVERIFY(showsStart(*window));
        QVERIFY(window->findChildren<CropOverlay *>().isEmpty());
        QVERIFY(photo->cropSettings().active);
        QVERIFY2(nearlyEqual(photo->cropSettings().rect, drawn),
                 "the drawn rectangle is not the photo's crop");
        QCOMPARE(photo->undoStack()->index(), steps + 1);
        QCOMPARE(lastCommand(photo), QStringLiteral("crop"));
        // The photo now shows its crop: the area's picture is the cropped part.
        QVERIFY(photo->imageModel()->fullResCropRect().width() < 0.9 * photo->fullResSize().width());

        QTest::keySequence(window.get(), QKeySequence::Undo);
        QCOMPARE(photo->undoStack()->index(), steps);
        QVERIFY(!nearlyEqual(photo->cropSettings().rect, drawn));
        QVERIFY(!nearlyEqual(panel->cropSettings().rect, drawn));
        closeWindow(window);
    }

    // Apply and reset by their buttons: reset brings the whole photo back into
    // the rectangle while crop mode stays; apply then stores the whole photo.
    void resetThenApplyByTheButtons()
    {
        auto window = showWindow();
        SharedVekImage photo = window->currentImage();
        CropWidget *panel = window->form()->cropWidget;
        QTest::mouseClick(button(*window, "startCroppingButton"), Qt::LeftButton);
        drawSmaller(panel->overlay());
        QTest::mouseClick(button(*window, "resetCropButton"), Qt::LeftButton);
        QVERIFY(panel->isCropMode());
        QVERIFY(nearlyEqual(panel->overlay()->cropRect(), QRectF(0, 0, 1, 1)));
        drawSmaller(panel->overlay());
        const QRectF drawn = panel->overlay()->cropRect();
        QTest::mouseClick(button(*window, "applyCropButton"), Qt::LeftButton);
        QVERIFY(!panel->isCropMode());
        QVERIFY(nearlyEqual(photo->cropSettings().rect, drawn));
        closeWindow(window);
    }

    // Paging while cropping ends crop mode on the old photo without storing and
    // leaves no overlay behind; the old photo keeps its crop.
    void pagingEndsCroppingOnTheOldPhoto()
    {
        auto window = showWindow();
        SharedVekImage first = window->currentImage();
        const CropSettings before = first->cropSettings();
        CropWidget *panel = window->form()->cropWidget;
        QTest::mouseClick(button(*window, "startCroppingButton"), Qt::LeftButton);
        drawSmaller(panel->overlay());
        QTest::keyClick(window.get(), Qt::Key_Right, Qt::ShiftModifier);
        QTRY_VERIFY_WITH_TIMEOUT(window->currentImage() && window->currentImage() != first &&
                                     window->currentImage()->loadStatus() == VekImage::CorrectionsStarted,
                                 20000);
        settleWork();
        QCOMPARE(first->cropSettings().rect, before.rect);
        // The new photo's crop switch is off: crop mode does not come back.
        QVERIFY(!panel->isCropMode());
        QVERIFY(showsStart(*window));
        QVERIFY(window->findChildren<CropOverlay *>().isEmpty());
        closeWindow(window);
    }
};

LUMETTA_MAINWINDOW_TEST_MAIN(TestMainWindowCrop)
#include "tst_mainwindowcrop.moc"
