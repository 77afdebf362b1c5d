// How the photos of the page are looked at: the single, side-by-side and
// six-up views, crop mode's hold on them, the zoom controls and keys, zoom to
// fill and zoom lock, the clipping warnings and the quick-correct rows.

#include "base/settingsstore.h"
#include "ui/display/histogramwidget.h"
#include "ui/display/imagearea.h"
#include "ui/mainwindow/mainwindow.h"
#include "ui/mainwindow/pagegridview.h"
#include "ui/panels/faceselectionwidget.h"

#include "ui_mainwindow.h"

#include <QAction>
#include <QTimer>

#include <algorithm>

namespace
{

// The numbers are a stored format: 0 single, 1 side by side, 2 six-up.
// restoreAtEndOfConstruction() and onCropModeChanged() compare against them, so they must not be
// renumbered.
void storeViewMode(int mode)
{
    SettingsStore::write(QStringLiteral("ViewMode"), mode);
}

} // namespace

void MainWindow::connectViewModes()
{
    // Joined to clicked and not toggled: click() from code runs the slot, while setChecked() only
    // moves the mark. resetView() relies on the second, the start-up and crop mode on the first.
    connect(ui->singleViewButton, &QToolButton::clicked, this, &MainWindow::setSingleView);
    connect(ui->doubleViewButton, &QToolButton::clicked, this, &MainWindow::setDualView);
    connect(ui->nUpViewButton, &QToolButton::clicked, this, &MainWindow::setSixUpView);
    connect(ui->viewResetButton, &QPushButton::clicked, this, &MainWindow::resetView);
}

void MainWindow::applyZoomModeToCells()
{
    ImageArea *area = currentImageArea();
    // Zoom to fill wins over the rest. Otherwise the current photo's mode is spread to the whole
    // page, and with no current photo the page is fitted.
    const AbstractImageArea::ZoomMode mode = ui->zoomToFillButton->isChecked()
                                                 ? AbstractImageArea::ZoomFill
                                                 : (area ? area->zoomMode() : AbstractImageArea::ZoomFit);
    ui->pageGridView->setZoomMode(mode);
}

void MainWindow::setSingleView()
{
    emit pageSizeChanged(1);
    ui->pageGridView->setViewMode(ImageArea::SingleView);
    if (ImageArea *area = currentImageArea())
        area->resetPreviewSlider();
    // Zoom lock and the quick-correct switch serve the six-up view only. Disabling the buttons
    // also silences the "!" and "$" keys, whose actions are attached to them.
    ui->zoomLockButton->setEnabled(false);
    ui->toggleQuickCorrectButton->setEnabled(false);
    // The area has taken its new size by the next pass.
    QTimer::singleShot(0, this, [this] { applyZoomModeToCells(); });
    storeViewMode(0);
}

void MainWindow::setDualView()
{
    emit pageSizeChanged(1);
    ui->pageGridView->setViewMode(ImageArea::DoubleView);
    ui->zoomLockButton->setEnabled(false);
    ui->toggleQuickCorrectButton->setEnabled(false);
    applyZoomModeToCells();
    storeViewMode(1);
}

void MainWindow::setSixUpView()
{
    emit pageSizeChanged(6);
    // The lock button keeps its mark while disabled in the other views, so the earlier choice is
    // taken up again here.
    ui->pageGridView->setZoomLocked(ui->zoomLockButton->isChecked());
    ui->zoomLockButton->setEnabled(true);
    ui->toggleQuickCorrectButton->setEnabled(true);
    ui->toggleQuickCorrectButton->setChecked(
        SettingsStore::read(QStringLiteral("ShowAllQuickCorrect"), true).toBool());
    applyZoomModeToCells();
    storeViewMode(2);
}

void MainWindow::resetView()
{
    // This moves the mark without running setSingleView(), whose work is repeated below with a
    // centred slider instead of a reset one.
    ui->singleViewButton->setChecked(true);
    emit pageSizeChanged(1);
    ui->pageGridView->setViewMode(ImageArea::SingleView);
    ui->zoomLockButton->setEnabled(false);
    ui->toggleQuickCorrectButton->setEnabled(false);
    // The current area is looked up when the timer fires, not now, so a photo closed in the
    // meantime gives null and nothing happens. The window as context cancels the timer if it is
    // destroyed first.
    QTimer::singleShot(100, this, [this] {
        if (ImageArea *area = currentImageArea())
            area->centerPreviewSlider();
    });
    storeViewMode(0);
}

void MainWindow::onCropModeChanged(bool on, bool userTriggered)
{
    AbstractImageArea::DisplayMode mode = AbstractImageArea::ShowSplit;
    if (on) {
        // This has to come before the click on the single view button, which overwrites ViewMode
        // with 0. Coming from six-up, 2 is put aside here, and leaving crop mode finds it and goes
        // back to six-up.
        if (userTriggered)
            SettingsStore::write(QStringLiteral("LastViewModeBeforeCropping"),
                                 SettingsStore::read(QStringLiteral("ViewMode"), 0).toInt());
        // Cleared before the click, because setSingleView() ends in applyZoomModeToCells(), which
        // would choose fill over fit if the button were still checked.
        ui->zoomToFillButton->setChecked(false);
        if (ImageArea *area = currentImageArea())
            area->setZoomMode(AbstractImageArea::ZoomFit);
        ui->singleViewButton->click();
        mode = AbstractImageArea::ShowCorrected;
    } else if (userTriggered &&
               SettingsStore::read(QStringLiteral("LastViewModeBeforeCropping"), 0).toInt() == 2) {
        // The button was disabled on entering crop mode, and click() on a disabled button does
        // nothing. Only six-up is returned to; a photo cropped from the side-by-side view stays in
        // the single view.
        ui->nUpViewButton->setEnabled(true);
        ui->nUpViewButton->click();
    }
    // Asked for again, since the click above may have changed which area is current.
    if (ImageArea *area = currentImageArea())
        area->setDisplayMode(mode);
    // The view and zoom controls rest while cropping.
    const bool enabled = !on;
    // The keys of these actions are attached to the window itself, so disabling the zoom buttons
    // below would not stop them.
    setZoomActionsEnabled(enabled);
    for (QWidget *w :
         {static_cast<QWidget *>(ui->zoomSlider), static_cast<QWidget *>(ui->zoomIcon),
          static_cast<QWidget *>(ui->singleViewButton), static_cast<QWidget *>(ui->doubleViewButton),
          static_cast<QWidget *>(ui->nUpViewButton), static_cast<QWidget *>(ui->viewResetButton),
          static_cast<QWidget *>(ui->zoomInButton), static_cast<QWidget *>(ui->zoomOutButton),
          static_cast<QWidget *>(ui->zoomToFillButton), static_cast<QWidget *>(ui->clippingWarningButton)})
        w->setEnabled(enabled);
    for (QAction *action : {ui->actionDualView, ui->actionSingleView, ui->actionSixUpView})
        action->setEnabled(enabled);
    ui->faceSelectionWidget->setFaceListEnabled(enabled);
    ui->faceSelectionWidget->setBusy(on);
}

void MainWindow::setZoomActionsEnabled(bool enabled)
{
    // The list is filled at the end of setupShortcuts(); a call before that changes nothing.
    for (QAction *action : qAsConst(zoomActions))
        action->setEnabled(enabled);
}

void MainWindow::zoomCurrentIn()
{
    if (ImageArea *area = currentImageArea())
        area->zoomIn();
}

void MainWindow::zoomCurrentOut()
{
    if (ImageArea *area = currentImageArea())
        area->zoomOut();
}

void MainWindow::zoomCurrentToFit()
{
    if (ImageArea *area = currentImageArea())
        area->setZoomMode(AbstractImageArea::ZoomFit);
}

// At a pixel ratio of 2 the zoom becomes 0.5, which on_activeImageArea_zoomChanged() shows as
// 100%.
void MainWindow::zoomCurrentToPixels()
{
    // One photo pixel per physical screen pixel.
    if (ImageArea *area = currentImageArea())
        area->setZoom(float(1.0 / m_devicePixelRatio));
}

void MainWindow::toggleFitZoom()
{
    ImageArea *area = currentImageArea();
    if (!area)
        return;
    // Any mode but fit, zoom to fill included, goes to fit first; the next press then gives full
    // size.
    if (area->zoomMode() == AbstractImageArea::ZoomFit)
        area->setZoom(float(1.0 / m_devicePixelRatio));
    else
        area->setZoomMode(AbstractImageArea::ZoomFit);
}

void MainWindow::on_activeImageArea_zoomChanged(float zoom)
{
    // Truncated, as the slider's steps are.
    const int percent = int(double(zoom) * m_devicePixelRatio * 100.0);
    const QString text = QStringLiteral("%1%").arg(percent);
    ui->zoomLabel->setText(text);
    ui->zoomIcon->setText(text);
    // Without the blocker the slider would report its new value, and the truncated percentage
    // could come back as a zoom of its own: 0.667 at ratio 1 would turn into 0.66.
    const QSignalBlocker blocker(ui->zoomSlider);
    ui->zoomSlider->setValue(percent);
}

QRect MainWindow::faceZoomRegion(QRect face)
{
    const int w = face.width();
    const int h = face.height();
    // The region is twice the face in each direction with the face in the middle. A 60 x 40 face
    // at (100, 80) gives 120 x 80 at (70, 60). At the left or top edge the corner stops at 0 and
    // the size stays, so the face sits off centre.
    return QRect(std::max(0, face.left() - w / 2), std::max(0, face.top() - h / 2), 2 * w, 2 * h);
}

void MainWindow::zoomToFace(QRect face)
{
    ImageArea *area = currentImageArea();
    if (!area)
        return;
    area->setShownRegion(QRectF(area->regionLimitedToMaxZoom(faceZoomRegion(face))));
}

void MainWindow::setZoomToFill(bool on)
{
    if (on) {
        // The lock is released while the mode is set for the page, then put back as its button
        // shows.
        ui->pageGridView->setZoomLocked(false);
        ui->pageGridView->setZoomMode(AbstractImageArea::ZoomFill);
        ui->pageGridView->setZoomLocked(ui->zoomLockButton->isChecked());
    } else {
        ui->pageGridView->setZoomMode(AbstractImageArea::ZoomFit);
    }
    // Button and action are both set, as either may have started this. setChecked() emits neither
    // clicked nor triggered, so the call does not come round again.
    ui->zoomToFillButton->setChecked(on);
    if (m_zoomToFillAction)
        m_zoomToFillAction->setChecked(on);
}

void MainWindow::setZoomLock(bool on)
{
    ui->pageGridView->setZoomLocked(on);
    ui->zoomLockButton->setChecked(on);
    // A click on the button emits the action's triggered signal without changing its mark. Setting
    // it here keeps the two in step, so the next key press switches the right way.
    if (m_zoomLockAction)
        m_zoomLockAction->setChecked(on);
}

void MainWindow::on_histogramClippingChanged(bool bShowWhitesClipping, bool bShowBlacksClipping)
{
    // Only the areas that exist now are reached; the flags are also stored for
    // restoreViewSettings().
    for (ImageArea *area : ui->pageGridView->imageAreas())
        area->setWhitesBlacksClipping(bShowWhitesClipping, bShowBlacksClipping);
    SettingsStore::write(QStringLiteral("ShowBlacksClipping"), bShowBlacksClipping);
    SettingsStore::write(QStringLiteral("ShowWhitesClipping"), bShowWhitesClipping);
}

void MainWindow::setClippingWarnings(bool on)
{
    // The histogram's two marks are set first, then its handler is called to reach the photos and
    // the settings.
    ui->histogram->setClipping(on, on);
    on_histogramClippingChanged(on, on);
    if (m_clippingAction)
        m_clippingAction->setChecked(on);
}

void MainWindow::on_toggleQuickCorrectButton_toggled(bool checked)
{
    // Stored at once, because setSixUpView() sets the button from this value each time the view is
    // entered.
    SettingsStore::write(QStringLiteral("ShowAllQuickCorrect"), checked);
    updateQuickCorrectVisibility();
}

void MainWindow::updateQuickCorrectVisibility()
{
    if (!m_launchOptions->companionMode) {
        ui->pageGridView->setQuickCorrectButtonsVisible(false, false);
        return;
    }
    if (ui->toggleQuickCorrectButton->isChecked()) {
        ui->pageGridView->setQuickCorrectButtonsVisible(true, false);
    } else {
        // The order matters: the call for the whole page comes first, and the one for the current
        // photo then makes its exception. Reversed, the page-wide call could undo it.
        ui->pageGridView->setQuickCorrectButtonsVisible(false, true);
        ui->pageGridView->setCurrentQuickCorrectButtonsVisible(true, false);
    }
}
