// Everyday workflows of the window start-up builds, under a real X server with
// the real platform and real photos, driven by clicks and keys as a person
// works: a crop drawn, applied and saved with the photo; cropping while paging;
// R folding the RAW panel alone; letters typed into the preset list; the
// floating LOOKs slider following the LOOKs panel; the graduated filter folding
// with auto-collapse. Each writes its grab under the build folder.

#include "../panels/screentestsupport.h"
#include "mainwindowtestsupport.h"
#include "model/document/imagemodel.h"
#include "model/document/vekimage.h"
#include "resources/styleresources.h"
#include "tasks/modalseam.h"
#include "tasks/openfilemanager.h"
#include "ui/display/cropoverlay.h"
#include "ui/display/imagearea.h"
#include "ui/mainwindow/floatingwidget.h"
#include "ui/mainwindow/pagegridview.h"
#include "ui/mainwindow/vekmainwindow.h"
#include "ui/panels/cropwidget.h"
#include "ui/panels/lookswidget.h"
#include "ui/panels/strengthwidget.h"
#include "ui/presets/presetwidget.h"
#include "ui_mainwindow.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QImageReader>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSlider>
#include <QToolButton>
#include <QUndoStack>

#include <memory>

namespace
{

template <class T = QWidget> T *child(QWidget *parent, const char *name)
{
    T *found = parent->findChild<T *>(QLatin1String(name));
    if (!found)
        qFatal("no %s", name);
    return found;
}

QToolButton *showButtonOf(QWidget *panel)
{
    return child<QToolButton>(panel, "showButton");
}

// Drags the overlay's top-left handle half way in: the crop keeps the lower
// right quarter or so.
void dragCornerIn(CropOverlay *overlay)
{
    const QRectF area = overlay->geometryModel().cropArea();
    const QPoint corner = area.topLeft().toPoint() + QPoint(1, 1);
    const QPoint inward = corner + QPoint(int(area.width() / 2), int(area.height() / 2));
    QTest::mousePress(overlay, Qt::LeftButton, Qt::NoModifier, corner);
    for (int step = 1; step <= 4; ++step)
        dragMove(overlay, corner + (inward - corner) * step / 4);
    QTest::mouseRelease(overlay, Qt::LeftButton, Qt::NoModifier, inward);
}

} // namespace

class TestMainWindowWorkflowsScreen : public QObject
{
    Q_OBJECT

    QVEKParams m_defaults{4};
    QTemporaryDir m_out;

    static QString photo(const char *name)
    {
        return QStringLiteral(LUMETTA_TEST_DATA_DIR "/photos/") + QLatin1String(name);
    }

    // The window as start-up builds it, shown and active, its current photo
    // corrected on screen.
    std::unique_ptr<VEKMainWindow> openWindow(const QStringList &files)
    {
        auto window = std::make_unique<VEKMainWindow>(nullptr, &m_defaults, ordinaryOptions(files));
        window->resize(1500, 1000);
        window->setWindowState(Qt::WindowNoState);
        window->show();
        [&] {
            // No window manager under xvfb: the window asks for the focus itself.
            QVERIFY(QTest::qWaitForWindowExposed(window.get()));
            window->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(window.get()));
            QVERIFY(waitForCorrectedPhoto(*window));
        }();
        return window;
    }

    static QImage grab(MainWindow &window, const QString &name)
    {
        QTest::qWait(400);
        const QImage image = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
        image.save(QStringLiteral(LUMETTA_SCREENSHOT_DIR "/workflow-") + name + QStringLiteral(".png"));
        return image;
    }

    // The photo area takes the focus as a click on it gives it.
    static QWidget *focusPhotoArea(MainWindow &window)
    {
        PageGridView *grid = window.form()->pageGridView;
        grid->setFocus(Qt::MouseFocusReason);
        QWidget *focus = QApplication::focusWidget();
        return focus && (focus == grid || grid->isAncestorOf(focus)) ? focus : nullptr;
    }

  private slots:
    void initTestCase()
    {
        if (!installApplicationLook())
            QSKIP("needs a real X server (ctest runs this under xvfb-run)");
        prepareEnvironment();
    }

    void init() { QSettings().clear(); }
    void cleanup() { ModalSeam::setRunner({}); }

    // Start cropping with the panel's button, drag a corner in, apply with
    // Ctrl+Return: the photo area shows the cropped part, the photo keeps the
    // crop as an undoable step, and saving writes the cropped photo.
    void cropIsAppliedAndSavedWithThePhoto()
    {
        QSettings settings;
        settings.setValue(QStringLiteral("bShouldUsePreservedSettings"), true);
        settings.setValue(QStringLiteral("iSaveLocationOption"), 1);
        settings.setValue(QStringLiteral("sCustomSaveLocation"), m_out.path());
        auto window = openWindow({photo("coffee.png")});
        Ui::MainWindow *ui = window->form();
        CropWidget *panel = ui->cropWidget;
        SharedVekImage current = window->currentImage();
        const QSize full = current->fullResSize();
        QCOMPARE(full, QSize(600, 400));

        QTest::mouseClick(child<QPushButton>(panel, "startCroppingButton"), Qt::LeftButton);
        QVERIFY(panel->isCropMode());
        QVERIFY(child<QPushButton>(panel, "applyCropButton")->isVisible());
        QVERIFY(child<QPushButton>(panel, "resetCropButton")->isVisible());
        QVERIFY(!child<QPushButton>(panel, "startCroppingButton")->isVisible());
        CropOverlay *overlay = panel->overlay();
        QVERIFY(overlay && overlay->isVisible());
        dragCornerIn(overlay);
        const QRectF drawn = overlay->cropRect();
        QVERIFY2(drawn.width() < 0.7 && drawn.left() > 0.3, qPrintable(QStringLiteral("drawn %1 %2 %3 %4")
                                                                           .arg(drawn.left())
                                                                           .arg(drawn.top())
                                                                           .arg(drawn.width())
                                                                           .arg(drawn.height())));
        grab(*window, QStringLiteral("crop-drawn"));

        const int steps = current->undoStack()->index();
        QTest::keySequence(window.get(), QKeySequence(QStringLiteral("Ctrl+Return")));
        QVERIFY(!panel->isCropMode());
        QVERIFY(window->findChildren<CropOverlay *>().isEmpty());
        QVERIFY(child<QPushButton>(panel, "startCroppingButton")->isVisible());
        QVERIFY(current->cropSettings().active);
        QCOMPARE(current->undoStack()->index(), steps + 1);
        QVERIFY(qAbs(current->cropSettings().rect.left() - drawn.left()) < 1e-6);
        QVERIFY(qAbs(current->cropSettings().rect.width() - drawn.width()) < 1e-6);
        QVERIFY(waitForCorrectedPhoto(*window));

        // The area's centre shows the crop's centre, not the photo's.
        const QImage shown = grab(*window, QStringLiteral("crop-applied"));
        ImageArea *area = window->currentImageArea();
        const QImage corrected =
            current->image(VekImage::CorrectedLowRes).convertToFormat(QImage::Format_RGB32);
        const QPoint cropCentre(int(drawn.center().x() * corrected.width()),
                                int(drawn.center().y() * corrected.height()));
        const QColor expected = averageAround(corrected, cropCentre, 3);
        const qreal ratio = shown.devicePixelRatio();
        const QColor seen = averageAround(shown, area->mapTo(window.get(), area->rect().center()) * ratio, 3);
        QVERIFY2(near(seen, expected, 24),
                 qPrintable(describe(seen) + QStringLiteral(" against ") + describe(expected)));

        // Ctrl+S saves with the remembered options; the file is the crop.
        QStringList dialogs;
        ModalSeam::setRunner([&dialogs](QDialog *dialog) {
            dialogs << QString::fromLatin1(dialog->metaObject()->className());
            return int(QDialog::Rejected);
        });
        QTest::keySequence(window.get(), QKeySequence(QStringLiteral("Ctrl+S")));
        QString saved;
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         const QStringList found = QDir(m_out.path()).entryList(QDir::Files);
                         if (found.isEmpty())
                             return false;
                         saved = m_out.filePath(found.first());
                         return QImageReader(saved).size().isValid() && !dialogs.isEmpty();
                     },
                     60000),
                 "nothing was saved");
        const QSize written = QImageReader(saved).size();
        const QSize cropped(qRound(drawn.width() * full.width()), qRound(drawn.height() * full.height()));
        QVERIFY2(qAbs(written.width() - cropped.width()) <= 2 &&
                     qAbs(written.height() - cropped.height()) <= 2,
                 qPrintable(QStringLiteral("saved %1 x %2, crop %3 x %4")
                                .arg(written.width())
                                .arg(written.height())
                                .arg(cropped.width())
                                .arg(cropped.height())));

        // The undo button gives the whole photo back.
        QTest::mouseClick(ui->undoButton, Qt::LeftButton);
        QCOMPARE(current->undoStack()->index(), steps);
        QVERIFY(current->imageModel()->fullResCropRect().width() > 0.99 * full.width());
        grab(*window, QStringLiteral("crop-undone"));
        closeWindow(window);
    }

    // Cropping on one photo and paging: the overlay goes with the old photo,
    // and comes back on a photo whose crop is on, laid over that photo's shape.
    void croppingFollowsThePage()
    {
        auto window = openWindow({photo("astronaut.png"), photo("coffee.png")});
        Ui::MainWindow *ui = window->form();
        CropWidget *panel = ui->cropWidget;
        // The square astronaut gets its crop switch on; then the coffee photo.
        QTest::mouseClick(child<QRadioButton>(panel, "groupRadioButton"), Qt::LeftButton);
        QVERIFY(window->currentImage()->cropSettings().active);
        QTest::keyClick(window.get(), Qt::Key_Right, Qt::ShiftModifier);
        QVERIFY(
            QTest::qWaitFor([&] { return window->currentImage()->fullResSize() == QSize(600, 400); }, 30000));
        QVERIFY(waitForCorrectedPhoto(*window));
        QVERIFY(focusPhotoArea(*window));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_C);
        QVERIFY(panel->isCropMode());
        const QRectF wide = panel->overlay()->geometryModel().imageFrame();
        QVERIFY(qAbs(wide.width() / wide.height() - 1.5) < 0.02);

        QTest::keyClick(window.get(), Qt::Key_Left, Qt::ShiftModifier);
        QVERIFY(
            QTest::qWaitFor([&] { return window->currentImage()->fullResSize() == QSize(512, 512); }, 30000));
        QVERIFY(waitForCorrectedPhoto(*window));
        QTRY_VERIFY(panel->isCropMode());
        QCOMPARE(window->findChildren<CropOverlay *>().size(), 1);
        CropOverlay *overlay = panel->overlay();
        QVERIFY(overlay->isVisible());
        const QRectF square = overlay->geometryModel().imageFrame();
        QVERIFY2(qAbs(square.width() / square.height() - 1.0) < 0.02,
                 qPrintable(QStringLiteral("frame %1 x %2").arg(square.width()).arg(square.height())));
        grab(*window, QStringLiteral("crop-paged"));
        QTest::keyClick(window.get(), Qt::Key_Escape);
        QVERIFY(!panel->isCropMode());
        closeWindow(window);
    }

    // R folds and unfolds the RAW panel, and leaves the crop panel as it is.
    void rFoldsTheRawPanelOnly()
    {
        auto window = openWindow({photo("chelsea.png")});
        Ui::MainWindow *ui = window->form();
        QToolButton *raw = showButtonOf(ui->RawAdjustmentsWidget);
        QToolButton *crop = showButtonOf(ui->cropWidget);
        const bool rawBefore = raw->isChecked();
        const bool cropBefore = crop->isChecked();
        QVERIFY(focusPhotoArea(*window));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_R);
        QCOMPARE(raw->isChecked(), !rawBefore);
        QCOMPARE(crop->isChecked(), cropBefore);
        grab(*window, QStringLiteral("r-folded"));
        QVERIFY(focusPhotoArea(*window));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_R);
        QCOMPARE(raw->isChecked(), rawBefore);
        QCOMPARE(crop->isChecked(), cropBefore);
        closeWindow(window);
    }

    // Clicking a preset in the list and typing letters starts no crop and folds
    // no panel: the list has the letters.
    void typingInThePresetListStartsNothing()
    {
        auto window = openWindow({photo("chelsea.png")});
        Ui::MainWindow *ui = window->form();
        auto *list = presetNameList(ui->presetWidget);
        QVERIFY(list);
        if (!list->isVisible())
            QSKIP("the preset list is not shown in this layout");
        const QRect row = list->visualRect(list->model()->index(0, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
        QVERIFY(list->hasFocus());
        const bool tone = showButtonOf(ui->toneWidget)->isChecked();
        const bool color = showButtonOf(ui->colorWidget)->isChecked();
        const float zoom = window->currentImageArea()->zoom();
        QTest::keyClicks(list, QStringLiteral("ctkz"));
        QVERIFY(!ui->cropWidget->isCropMode());
        QVERIFY(window->findChildren<CropOverlay *>().isEmpty());
        QCOMPARE(showButtonOf(ui->toneWidget)->isChecked(), tone);
        QCOMPARE(showButtonOf(ui->colorWidget)->isChecked(), color);
        QCOMPARE(window->currentImageArea()->zoom(), zoom);
        grab(*window, QStringLiteral("typed-in-list"));
        closeWindow(window);
    }

    // A look chosen and its strength moved in the LOOKs panel: with the right
    // tool bar folded the floating window's LOOKs slider shows the same value.
    void floatingLooksSliderFollowsThePanel()
    {
        auto window = openWindow({photo("coffee.png")});
        Ui::MainWindow *ui = window->form();
        LooksWidget *looks = ui->looksWidget;
        auto *lookCombo = child<QComboBox>(looks, "lookComboBox");
        auto *slider = child<QSlider>(looks, "lookStrengthSliderOut");
        showButtonOf(looks)->setChecked(true);
        QTest::mouseClick(child<QRadioButton>(looks, "looksRadioButton"), Qt::LeftButton);
        lookCombo->setFocus(Qt::TabFocusReason);
        QTest::keyClick(lookCombo, Qt::Key_Down);
        QVERIFY(waitForCorrectedPhoto(*window));
        const QPoint left(4, slider->height() / 2);
        QTest::mouseClick(slider, Qt::LeftButton, Qt::NoModifier, left);
        QTest::keyClick(slider, Qt::Key_Home);
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(slider, Qt::Key_PageUp);
        const int value = looks->strength();
        QVERIFY(value > slider->minimum() && value < slider->maximum());

        QTest::mouseClick(ui->rightToolBarToggle, Qt::LeftButton);
        FloatingWidget *floating = window->findChild<FloatingWidget *>();
        QVERIFY(floating);
        QTRY_VERIFY(floating->isVisible());
        auto *floatingLooks = floating->findChild<StrengthWidget *>(QStringLiteral("looksStrength"));
        QVERIFY(floatingLooks);
        QTRY_COMPARE(floatingLooks->value(), value);
        grab(*window, QStringLiteral("floating-looks"));
        closeWindow(window);
    }

    // With auto-collapse on, the graduated filter with its switch off is folded
    // like Tone and Color; switched on, it opens.
    void graduatedFilterFoldsWithAutoCollapse()
    {
        auto window = openWindow({photo("rocket.jpg")});
        Ui::MainWindow *ui = window->form();
        QVERIFY(ui->autoCollapseButton->isChecked());
        QWidget *graduated = ui->graduatedFilterWidget;
        auto *graduatedSwitch = child<QRadioButton>(graduated, "graduatedFilterRadioButton");
        QVERIFY(!graduatedSwitch->isChecked());
        QVERIFY(!showButtonOf(graduated)->isChecked());
        QVERIFY(!child(graduated, "groupBox")->isVisible());
        for (QWidget *panel :
             {static_cast<QWidget *>(ui->toneWidget), static_cast<QWidget *>(ui->colorWidget)})
            QCOMPARE(showButtonOf(panel)->isChecked(), panel->findChild<QRadioButton *>()->isChecked());
        ui->rightToolbarScrollArea->ensureWidgetVisible(graduated);
        grab(*window, QStringLiteral("graduated-folded"));

        // Auto-collapse off and on again, with the switch turned on in between.
        QTest::mouseClick(ui->autoCollapseButton, Qt::LeftButton);
        QVERIFY(!ui->autoCollapseButton->isChecked());
        QTest::mouseClick(graduatedSwitch, Qt::LeftButton);
        QVERIFY(graduatedSwitch->isChecked());
        QTest::mouseClick(ui->autoCollapseButton, Qt::LeftButton);
        QVERIFY(showButtonOf(graduated)->isChecked());
        closeWindow(window);
    }
};

LUMETTA_MAINWINDOW_TEST_MAIN(TestMainWindowWorkflowsScreen)
#include "tst_mainwindowworkflowsscreen.moc"
