/*
 * Runs crop mode and keeps the photo's crop rectangle and orientation. setCropMode is the one way
 * in and out: on entry it saves the rectangle in force and opens the overlay, and on exit it puts
 * the saved one back. Applying a crop overwrites the saved rectangle first, so the exit has
 * nothing to undo. Rectangles are fractions of the photo as shown, so flips and turns have to
 * carry both of them along. m_cropModeRequested remembers the user's wish across photo changes and
 * suspensions, while m_cropModeActive tells whether the mode is really on.
 */
#include "ui/panels/cropwidget.h"

#include "base/settingsstore.h"
#include "base/sharedconstants.h"
#include "resources/styleresources.h"
#include "ui/display/cropcustomaspectratiodialog.h"
#include "ui/display/cropoverlay.h"
#include "ui/state/globaloperationsmanager.h"
#include "ui_cropwidget.h"

#include <QAction>
#include <QSignalBlocker>

#include <cmath>

namespace
{

const QString kStyleKey = QString::fromLatin1(SharedConstants::kCropOverlayStyleSetting);
const QRectF kWholePhoto(0.0, 0.0, 1.0, 1.0);

// The fixed entries from index 4 on.
const double kFixedRatios[] = {1.6,       16.0 / 9.0, 1.4, 1.25,      4.0 / 3.0, 1.5,  1.0,
                               2.0 / 3.0, 0.75,       0.8, 5.0 / 7.0, 0.5625,    0.625};
// The table follows the combo box from this entry: entry 4 is 1.6, entry 10 is 1.0 and entry 16,
// the last, is 0.625. Reordering either one breaks the match.
constexpr int kFirstFixed = 4;
constexpr int kFreeResize = 1;
constexpr int kCustom = 3;

// A size with no width or height counts as square, which keeps the ratios below from dividing by
// zero.
QSizeF orSquare(QSizeF size)
{
    return size.isEmpty() ? QSizeF(1.0, 1.0) : size;
}

// From one orientation's transform to another's, for rectangles normalised to
// the shown photo.
QRectF carried(const QRectF &r, const QTransform &from, const QTransform &to)
{
    // Undoes the old orientation, then applies the new one. Turning about the origin moves the
    // unit square away, so its new corner is subtracted. For a turn that maps (x, y) to (-y, x),
    // the square starts at (-1, 0), and a rectangle at (0, 0) of 0.5 by 0.25 ends at (0.75, 0)
    // with 0.25 by 0.5. The intersection trims rounding past the edges.
    const QTransform m = from.inverted() * to;
    const QPointF t = m.mapRect(kWholePhoto).topLeft();
    return m.mapRect(r).translated(-t).intersected(kWholePhoto);
}

} // namespace

CropWidget::CropWidget(QWidget *parent) : GenericToolWidget(parent), ui(std::make_unique<Ui::CropWidget>())
{
    // setupUi also connects the on_<widget>_<signal> slots by object name, so renaming a widget in
    // the form silently drops its connection.
    ui->setupUi(this);
    setFixedWidth(305);
    setStyleSheet(readStyleSheet(QStringLiteral(":/Style/crop-tool-styles.css")));
    setGroupButton(ui->groupRadioButton);
    ui->resetCropButton->setVisible(false);
    ui->applyCropButton->setVisible(false);
    QSizePolicy keepPlace = ui->resetCropButton->sizePolicy();
    // The hidden button keeps its space, so the layout does not jump when crop mode shows it.
    keepPlace.setRetainSizeWhenHidden(true);
    ui->resetCropButton->setSizePolicy(keepPlace);

    auto *rotateAction = new QAction(this);
    rotateAction->setShortcut(QKeySequence(Qt::ALT + Qt::Key_R));
    connect(rotateAction, &QAction::triggered, this, &CropWidget::rotate);
    auto *flipHAction = new QAction(this);
    connect(flipHAction, &QAction::triggered, this,
            [this] { changeOrientation(&ImageOrientation::toggleHorizontalFlip); });
    auto *flipVAction = new QAction(this);
    connect(flipVAction, &QAction::triggered, this,
            [this] { changeOrientation(&ImageOrientation::toggleVerticalFlip); });
    auto *startAction = new QAction(this);
    startAction->setShortcut(QKeySequence(Qt::Key_C));
    connect(startAction, &QAction::triggered, this, [this] {
        // The group goes on first, since groupToggled ends crop mode while it is off. The next
        // call then records the user's request.
        ui->groupRadioButton->setChecked(true);
        setCropMode(true, true);
    });
    addActions({rotateAction, flipHAction, flipVAction, startAction});
    connect(ui->rotateCWButton, &QAbstractButton::clicked, rotateAction, &QAction::trigger);
    connect(ui->horizontalFlipButton, &QAbstractButton::clicked, flipHAction, &QAction::trigger);
    connect(ui->verticalFlipButton, &QAbstractButton::clicked, flipVAction, &QAction::trigger);
    // R belongs to the RAW panel (its initial); the crop panel has C to start
    // cropping and folds by its arrow.
    setupExpansion(QStringLiteral("ShowCropTool"), QKeySequence(), ui->showButton);

    connect(ui->groupRadioButton, &QAbstractButton::toggled, this, &CropWidget::groupToggled);
    addActivationGroup({ui->cropModeCheckBox, ui->startCroppingButton});
    for (QWidget *button : std::initializer_list<QWidget *>{
             ui->rotateCWButton, ui->verticalFlipButton, ui->horizontalFlipButton, ui->gridFrameButton,
             ui->thirdsFrameButton, ui->goldenRatioFrameButton, ui->goldenSpiralFrameButton})
        addActivationGroup({button});
    addActivationGroup({ui->aspectRatioComboBox});

    QAbstractButton *const styles[] = {ui->gridFrameButton, ui->thirdsFrameButton, ui->goldenRatioFrameButton,
                                       ui->goldenSpiralFrameButton};
    for (int style = 0; style < 4; ++style)
        connect(styles[style], &QAbstractButton::clicked, this, [this, style] { setOverlayStyle(style); });
    // A stored style outside 0 to 3 checks no button. setChecked emits no clicked, so restoring
    // the style does not write the setting again.
    m_overlayStyle = SettingsStore::read(kStyleKey, 1).toInt();
    if (m_overlayStyle >= 0 && m_overlayStyle < 4)
        styles[m_overlayStyle]->setChecked(true);

    // cancel goes through the check box and so counts as the user's choice, which clears
    // m_cropModeRequested. suspend and resume pass false and leave that request alone.
    m_cropOperation = std::make_unique<GlobalOperation>();
    m_cropOperation->apply = [this] { ui->applyCropButton->click(); };
    m_cropOperation->cancel = [this] { ui->cropModeCheckBox->setChecked(false); };
    m_cropOperation->suspend = [this] { setCropMode(false, false); };
    m_cropOperation->resume = [this] { setCropMode(true, false); };
}

CropWidget::~CropWidget()
{
    // The manager was given a bare pointer to the operation, so it must let go before
    // m_cropOperation is destroyed.
    if (m_operationsManager)
        m_operationsManager->remove(m_cropOperation.get());
    // The overlay is a child of the image area, not of this panel, so it would otherwise outlive
    // it. If the area has already deleted it, the guarded pointer is null and nothing happens.
    delete m_overlay;
}

void CropWidget::setGlobalOperationsManager(GlobalOperationsManager *manager)
{
    m_operationsManager = manager;
}

CropOverlay *CropWidget::overlay() const
{
    return m_overlay;
}

// For a 6000 x 4000 photo, entry 0 gives 1.5, entry 2 gives about 0.667 and entry 5 gives 16:9. An
// index outside the list gives -1, as the two entries without a ratio do.
double CropWidget::ratioForAspectIndex(int index, QSizeF imageSize)
{
    const QSizeF size = orSquare(imageSize);
    switch (index) {
    case 0:
        return size.width() / size.height();
    case 2:
        return size.height() / size.width();
    case kFreeResize:
    case kCustom:
        return -1.0;
    default:
        break;
    }
    const int fixed = index - kFirstFixed;
    if (fixed < 0 || fixed >= int(std::size(kFixedRatios)))
        return -1.0;
    return kFixedRatios[fixed];
}

// The order decides ties: 1.5 selects entry 0 on a 3:2 photo, but the fixed entry 9 on a 4:3 one.
int CropWidget::aspectIndexForRatio(double ratio, QSizeF imageSize)
{
    if (fuzzyEqual(ratio, ratioForAspectIndex(0, imageSize)))
        return 0;
    if (fuzzyEqual(ratio, ratioForAspectIndex(2, imageSize)))
        return 2;
    for (int i = 0; i < int(std::size(kFixedRatios)); ++i) {
        if (fuzzyEqual(ratio, kFixedRatios[i]))
            return kFirstFixed + i;
    }
    return kFreeResize;
}

// In crop mode the rectangle here is m_cropRect, which is the whole photo from entry on, and not
// the one being drawn until a slot copies it from the overlay.
CropSettings CropWidget::cropSettings() const
{
    CropSettings settings;
    settings.active = ui->groupRadioButton->isChecked();
    settings.rect = m_cropRect;
    settings.flipHorizontal = m_orientation.isFlippedHorizontally();
    settings.flipVertical = m_orientation.isFlippedVertically();
    settings.angle = double(m_orientation.rotation());
    return settings;
}

// Both are needed: setCropMode checks the box before the mode is really on, and the box can also
// be checked while there is no image area.
bool CropWidget::isCropMode() const
{
    return ui->cropModeCheckBox->isChecked() && m_cropModeActive;
}

QSizeF CropWidget::displayedSize() const
{
    // A quarter turn swaps the sides, so 6000 x 4000 is shown as 4000 x 6000. Taking the size of
    // the mapped rectangle drops the offset a turn or flip adds.
    return m_orientation.transform().mapRect(QRectF(QPointF(0, 0), QSizeF(m_imageSize))).size();
}

// Switches crop mode and the controls that go with it. Only a user's call changes
// m_cropModeRequested, so an exit made by the program can be followed by a return to crop mode.
// Repeated calls with the same value are harmless to the saved rectangle.
void CropWidget::setCropMode(bool enabled, bool userTriggered)
{
    if (userTriggered)
        m_cropModeRequested = enabled;
    emit requestCropModeChange(enabled, userTriggered);
    {
        // Without the blocker, the box's toggled slot would call back in here as if the user had
        // clicked.
        const QSignalBlocker blocker(ui->cropModeCheckBox);
        ui->cropModeCheckBox->setChecked(enabled);
    }
    ui->resetCropButton->setVisible(enabled);
    ui->applyCropButton->setVisible(enabled);
    ui->startCroppingButton->setVisible(!enabled);

    if (!enabled) {
        // Crop mode may be on without an overlay when the area took it along.
        if (!m_cropModeActive)
            return;
        m_cropModeActive = false;
        if (m_overlay) {
            m_overlay->hide();
            delete m_overlay;
        }
        // After Apply the two are equal and nothing is announced. After any other exit the whole
        // photo set at entry gives way to the saved rectangle.
        if (rectsDiffer(m_savedCropRect, m_cropRect)) {
            m_cropRect = m_savedCropRect;
            emit requestSettingsChange(cropSettings(), userTriggered);
        }
        if (m_operationsManager)
            m_operationsManager->remove(m_cropOperation.get());
        return;
    }

    // Already on: at most a lost overlay is rebuilt. Going further would save the whole photo over
    // the rectangle to be restored.
    if (m_cropModeActive) {
        if (!m_overlay && m_imageArea)
            createOverlay(false);
        return;
    }
    // Without an area the mode stays off, but a user's request is remembered and imageChanged
    // tries again.
    if (!m_imageArea)
        return;
    m_savedCropRect = m_cropRect;
    m_cropRect = kWholePhoto;
    // The window shows the whole photo and hands the settings back; crop mode
    // is not on yet, so that echo does not end it.
    emit requestSettingsChange(cropSettings(), false);
    m_cropModeActive = true;
    createOverlay(true);
    if (m_operationsManager)
        m_operationsManager->push(m_cropOperation.get());
}

void CropWidget::createOverlay(bool askCustom)
{
    m_overlay = new CropOverlay(m_imageArea);
    m_overlay->setOverlayStyle(m_overlayStyle);
    m_overlay->show();
    const QSizeF shown = displayedSize();
    m_overlay->setMaxCropSize(shown);
    m_overlay->setCropRect(m_savedCropRect);
    // With no real crop saved, the combo box entry decides the aspect. Otherwise the saved
    // rectangle does.
    const bool whole = m_savedCropRect.isNull() || rectsFuzzyEqual(m_savedCropRect, kWholePhoto);
    if (whole && (askCustom || ui->aspectRatioComboBox->currentIndex() != kCustom)) {
        applyAspectChoice(shown);
        return;
    }
    // Fractions must be scaled by the shown size before they give a ratio: 0.5 x 0.75 of 6000 x
    // 4000 is 3000 x 3000, so 1.0 and entry 10. When "Custom" is chosen but may not ask, a whole
    // photo is locked to its own ratio.
    const double ratio =
        whole ? shown.width() / shown.height()
              : (m_savedCropRect.width() * shown.width()) / (m_savedCropRect.height() * shown.height());
    const int index = aspectIndexForRatio(ratio, shown);
    if (askCustom) {
        // Unblocked, the new index would run applyAspectChoice over the aspect being set here.
        const QSignalBlocker blocker(ui->aspectRatioComboBox);
        ui->aspectRatioComboBox->setCurrentIndex(index);
    }
    if (index == kFreeResize)
        m_overlay->clearAspectRatio();
    else
        m_overlay->setAspectRatio(ratio);
}

void CropWidget::applyAspectChoice(QSizeF shown)
{
    if (!m_overlay)
        return;
    const int index = ui->aspectRatioComboBox->currentIndex();
    if (index == kFreeResize) {
        m_overlay->clearAspectRatio();
    } else if (index == kCustom) {
        CropCustomAspectRatioDialog dialog;
        // exec runs its own event loop, in which the overlay can be deleted, so the guarded
        // pointer is tested again after it.
        if (dialog.exec() == QDialog::Accepted) {
            if (m_overlay)
                m_overlay->setAspectRatio(dialog.aspectRatio());
        } else if (m_overlay) {
            // The combo box goes back to the aspect still in force; a locked
            // ratio no entry names is a custom one.
            const CropGeometry &g = m_overlay->geometryModel();
            int index = kFreeResize;
            if (g.aspectLocked()) {
                index = aspectIndexForRatio(g.aspectRatio(), shown);
                if (index == kFreeResize)
                    index = kCustom;
            }
            const QSignalBlocker blocker(ui->aspectRatioComboBox);
            ui->aspectRatioComboBox->setCurrentIndex(index);
        }
    } else {
        m_overlay->setAspectRatio(ratioForAspectIndex(index, shown));
    }
}

void CropWidget::on_aspectRatioComboBox_currentIndexChanged(int)
{
    // Choosing an entry outside crop mode starts it, and with no crop saved createOverlay then
    // applies that entry.
    if (!isCropMode())
        setCropMode(true, true);
    else
        applyAspectChoice(displayedSize());
}

void CropWidget::on_cropModeCheckBox_toggled(bool checked)
{
    setCropMode(checked, true);
}

void CropWidget::on_startCroppingButton_clicked()
{
    setCropMode(true, true);
}

void CropWidget::on_applyCropButton_clicked()
{
    if (!m_overlay) {
        setCropMode(false, true);
        return;
    }
    m_cropRect = m_overlay->cropRect();
    const float least = 0.01f;
    // The rectangle must lie inside the photo and measure at least about 1% each way. 0.01f is
    // slightly below 0.01, so a side of exactly 0.01 passes. Anything else resets the overlay and
    // stays in crop mode.
    const bool usable = !m_cropRect.isNull() && kWholePhoto.contains(m_cropRect) &&
                        !(m_cropRect.width() < least) && !(m_cropRect.height() < least);
    if (!usable) {
        m_overlay->resetCrop();
        m_cropRect = m_overlay->cropRect();
        return;
    }
    // Saved before leaving, or setCropMode would put the old rectangle back. The settings are also
    // taken beforehand, since a slot run during the exit may change the members, and they are
    // announced last.
    m_savedCropRect = m_cropRect;
    const CropSettings settings = cropSettings();
    setCropMode(false, true);
    emit requestSettingsChange(settings, true);
}

void CropWidget::on_resetCropButton_clicked()
{
    if (!m_overlay)
        return;
    m_overlay->resetCrop();
    // Nothing is announced and m_savedCropRect stays, so leaving without Apply still restores the
    // earlier crop.
    m_cropRect = m_overlay->cropRect();
}

void CropWidget::on_helpButton_clicked()
{
    openHelpPage(QStringLiteral("v3-help-cropgroup.html"));
}

void CropWidget::rotate()
{
    changeOrientation(nullptr);
}

// Applies the given flip, or a quarter turn when change is null, and keeps the same part of the
// picture selected.
void CropWidget::changeOrientation(void (ImageOrientation::*change)())
{
    const QTransform from = m_orientation.transform();
    if (change)
        (m_orientation.*change)();
    else
        m_orientation.rotate(90.0f);
    const QTransform to = m_orientation.transform();
    // Picks up the rectangle as drawn so far, so that a turn in crop mode does not lose it.
    if (m_overlay)
        m_cropRect = m_overlay->cropRect();
    m_cropRect = carried(m_cropRect, from, to);
    // The saved rectangle turns too, or leaving crop mode would restore one meant for the old
    // orientation.
    m_savedCropRect = carried(m_savedCropRect, from, to);
    if (m_overlay) {
        m_overlay->setMaxCropSize(displayedSize());
        m_overlay->setCropRect(m_cropRect);
    }
    emit requestSettingsChange(cropSettings(), true);
}

void CropWidget::groupToggled(bool checked)
{
    ui->groupBox->setEnabled(checked);
    showHelpIcon(ui->helpButton, checked);
    emit requestSettingsChange(cropSettings(), true);
    // Switching the group off ends crop mode but keeps the request, so switching it on again
    // resumes cropping.
    setCropMode(m_cropModeRequested && checked, false);
}

void CropWidget::setOverlayStyle(int style)
{
    SettingsStore::write(kStyleKey, style);
    m_overlayStyle = style;
    if (m_overlay)
        m_overlay->setOverlayStyle(style);
}

void CropWidget::imageWillChange()
{
    // Runs while the old photo's size and orientation are still in place, so the rectangle put
    // back belongs to that photo. The request survives for imageChanged.
    setCropMode(false, false);
}

void CropWidget::imageChanged(QSize size, CropSettings settings)
{
    m_imageSize = size;
    setCropSettings(settings);
    setCropMode(m_cropModeRequested && settings.active, false);
}

void CropWidget::setCropSettings(CropSettings settings)
{
    if (isCropMode()) {
        // Sent by hand, because the blocker below silences this panel. Blocking keeps the exit
        // from announcing the old rectangle just as new settings arrive.
        emit requestCropModeChange(false, false);
        const QSignalBlocker blocker(this);
        setCropMode(false, false);
    }
    if (cropSettings() == settings)
        return;
    {
        // Keeps groupToggled from announcing these settings as the user's, so its updates of the
        // group box and help icon are repeated below.
        const QSignalBlocker blocker(ui->groupRadioButton);
        ui->groupRadioButton->setChecked(settings.active);
    }
    ui->groupBox->setEnabled(settings.active);
    showHelpIcon(ui->helpButton, settings.active);
    m_cropRect = settings.rect;
    m_orientation = ImageOrientation::fromCropSettings(settings);
}

void CropWidget::setImageArea(QWidget *area)
{
    // Crop mode stays on without its overlay, and the next area given here gets a new one.
    if (!area && m_overlay) {
        delete m_overlay;
        m_overlay = nullptr;
    }
    m_imageArea = area;
    if (!area || !m_cropModeActive || !ui->cropModeCheckBox->isChecked() ||
        !ui->groupRadioButton->isChecked())
        return;
    // The rectangle drawn so far is dropped for the one saved at entry.
    if (!m_overlay) {
        createOverlay(false);
        return;
    }
    m_overlay->setCropRect(m_savedCropRect);
    // setParent hides a widget, so it has to be shown again.
    m_overlay->setParent(area);
    m_overlay->show();
}
