// Edits of the current photo: panel changes, the overall strength, the
// settings clipboard, apply and cancel, and the reflection of the photo's state
// back into the panels.

#include "model/document/imagemodel.h"
#include "model/document/vekdetector.h"
#include "model/params/qvekparams.h"
#include "model/params/vekrawparams.h"
#include "model/presets/preset.h"
#include "tasks/imageloader.h"
#include "ui/display/histogramwidget.h"
#include "ui/mainwindow/floatingwidget.h"
#include "ui/mainwindow/mainwindow.h"
#include "ui/mainwindow/pagegridview.h"
#include "ui/panels/cropwidget.h"
#include "ui/panels/finishingtoolswidget.h"
#include "ui/panels/graduatedfilterwidget.h"
#include "ui/panels/lookswidget.h"
#include "ui/panels/rawadjustmentswidget.h"
#include "ui/panels/vekparamsfill.h"
#include "ui/presets/presetcarousel.h"
#include "ui/presets/presetmanager.h"
#include "ui/presets/presetwidget.h"

#include "ui/panels/quickcorrectwidget.h"
#include "ui/panels/strengthwidget.h"

#include "ui_mainwindow.h"

#include <QAction>

#include <array>
#include <functional>

// The panel is found through sender(), so this works only as a slot run by a signal. Called
// directly, sender() is null and applyPanelEdit does nothing.
void MainWindow::on_settingsChanged(bool moving)
{
    applyPanelEdit(sender(), moving);
}

// The panel is named here instead of taken from sender(), so the edit does not depend on which
// object raised the signal.
void MainWindow::onLooksChanged(bool moving)
{
    m_floatingWidget->setLooksValue(ui->looksWidget->strength());
    applyPanelEdit(ui->looksWidget, moving);
}

// Anything that does not implement VEKParamsFill, a null source included, fails the cast and is
// ignored.
void MainWindow::applyPanelEdit(QObject *source, bool moving)
{
    auto *panel = qobject_cast<VEKParamsFill *>(source);
    if (!panel || !m_currentImage || !m_currentImage->preset())
        return;
    // The panel writes over the photo's present parameters, so whatever it does not fill keeps its
    // value.
    QVEKParams params(4);
    params = *m_currentImage->preset()->params();
    panel->fillParams(&params);
    // Values sent while a control is still moving go in with PushMerge, the settled value with
    // PushRecord.
    const PushOption option = moving ? PushMerge : PushRecord;
    // These two edit the layers above the base and their masks: the whole stack.
    if (source == ui->finishingToolsWidget || source == ui->graduatedFilterWidget)
        m_currentImage->setCorrectionParamsGF(params, QStringLiteral("settings"), option);
    else
        m_currentImage->setCorrectionParams(params.layerParams(0), QStringLiteral("settings"), option);
}

// The panel fills a new record, never the photo's own, so the photo sees the change only through
// setCorrectionParamsRaw. The record starts from the current settings, or from the defaults when
// the photo has none yet, so fields the panel leaves alone still hold a usable value.
void MainWindow::on_settingsChanged_raw()
{
    if (!m_currentImage)
        return;
    QSharedPointer<VEKRAWParams> record(new VEKRAWParams);
    if (const QSharedPointer<VEKRAWParams> current = m_currentImage->rawParams())
        *record = *current;
    else
        setDefaultRawParams(*record);
    ui->RawAdjustmentsWidget->fillRawParams(record);
    m_currentImage->setCorrectionParamsRaw(record);
}

void MainWindow::on_uberChanged(int value, bool moving)
{
    if (m_currentImage)
        m_currentImage->setUberValue(value, moving ? PushMerge : PushRecord, false);
}

// 100 is also the value onStrengthReset's counterpart, onStateChanged, shows for a state without
// strength parameters.
void MainWindow::onStrengthReset()
{
    if (m_currentImage)
        m_currentImage->setUberValue(100, PushRecord, true);
}

void MainWindow::activatePreset(QSharedPointer<Preset> preset, const QString &commandName)
{
    if (m_currentImage && preset)
        m_currentImage->setPreset(preset, commandName, PushRecord);
}

// Brings the controls in line with a state of the photo. The flags say which parts changed and
// each part is handled on its own, so one call can update several; the panels are refreshed
// whatever the flags are.
void MainWindow::onStateChanged(SharedVekImageState state, VekImage::StateProperties flags)
{
    if (!m_currentImage || !state)
        return;
    if (flags & VekImage::CORRECTIONS) {
        ui->presetCarousel->setCurrentPreset(state->preset);
        ui->presetWidget->setCurrentPreset(state->preset);
    }
    if (flags & VekImage::UBER)
        showUberValue(state->uberParams ? state->uberParams->uber : 100);
    if (flags & VekImage::CROP) {
        ui->cropWidget->setCropSettings(state->crop);
        updateHistogram();
    }
    // Only noted here: the thumbnails have to wait until the photo has been developed and
    // corrected with the new RAW settings.
    if (flags & VekImage::RAW)
        m_thumbnailsAwaitDevelop = true;
    refreshPanels();
}

// A crop the user really changed is recorded on the photo and the method ends there. Anything else
// goes straight to the crop panel, the histogram and the image model, so it leaves nothing to
// undo.
void MainWindow::applyCropEdit(CropSettings settings, bool userTriggered)
{
    if (!m_currentImage)
        return;
    if (userTriggered && !(settings == m_currentImage->cropSettings())) {
        m_currentImage->setCropSettings(settings, PushRecord);
        return;
    }
    // The panel's own adjustment or no change at all: the preview follows
    // without an undo step.
    ui->cropWidget->setCropSettings(settings);
    updateHistogram();
    if (ImageModel *model = m_currentImage->imageModel())
        model->applyCropSettings(settings);
}

// Reacts only when the low-resolution result is among the changed images and the status is
// CorrectionsStarted; other notifications pass without effect.
void MainWindow::onImageChanged(VekImage::ImageTypes types)
{
    if (m_currentImage && m_currentImage->loadStatus() == VekImage::CorrectionsStarted &&
        (types & VekImage::CorrectedLowRes)) {
        doLowResPostApply(m_currentImage);
        updateHistogram();
    }
}

// The effective strength is stored before the detector is looked at, so it is up to date for
// nudgeExposure even when there is no finished analysis. The panels get analysis values only once
// the detector is marked processed.
void MainWindow::doLowResPostApply(SharedVekImage image)
{
    if (!image || !image->preset())
        return;
    image->storeEffectiveStrength();
    QVEKParams *params = image->preset()->params();
    VEKDetector *detector = image->detector();
    if (!detector || !detector->processed)
        return;
    for (QWidget *panel : parameterPanels())
        if (auto *fill = qobject_cast<VEKParamsFill *>(panel))
            fill->updateAnalysis(params, detector);
}

void MainWindow::on_actionCopySettings_triggered()
{
    if (!m_currentImage || !m_currentImage->preset())
        return;
    // The clipboard is created at the first copy and reused by later ones, so pasting is enabled
    // just once.
    if (!m_copiedParams) {
        m_copiedParams = new QVEKParams(4);
        ui->actionPasteSettings->setEnabled(true);
    }
    m_copiedParams->copyFrom(*m_currentImage->preset()->params());
}

// Before the first copy the pointer is null, which setCurrentParams ignores.
void MainWindow::on_actionPasteSettings_triggered()
{
    setCurrentParams(m_copiedParams);
}

// Parameters that belong to a known preset select that preset, so the photo is shown as using it;
// others are set as the photo's own corrections, with all their layers. Both ways use the same
// command name and PushRecord.
void MainWindow::setCurrentParams(QVEKParams *params)
{
    if (!m_currentImage || !params)
        return;
    if (QSharedPointer<Preset> preset = m_presetManager->findPresetByParams(params))
        m_currentImage->setPreset(preset, QStringLiteral("setCurrentParams"), PushRecord);
    else
        m_currentImage->setCorrectionParamsGF(*params, QStringLiteral("setCurrentParams"), PushRecord);
}

void MainWindow::mainApplyClicked()
{
    // The usage event goes out before the signal, while the current photo is still the one being
    // applied.
    if (m_singleImageMode && m_currentImage)
        appTxtEventTriggeredImageSaved(m_currentImage->preset(), false);
    emit applyActivated();
}

void MainWindow::mainCancelClicked()
{
    emit cancelActivated();
}

void MainWindow::disableV3Adjustments(bool bDisable)
{
    m_disableV3Adjustments = bDisable;
    // The loader must know the new setting before the corrections below are started again, or they
    // would run with the old one.
    m_imageLoader->setDisableV3Adjustments(bDisable);
    // A photo in another load status is not corrected again here.
    if (m_currentImage && (m_currentImage->loadStatus() == VekImage::Loaded ||
                           m_currentImage->loadStatus() == VekImage::CorrectionsStarted)) {
        m_imageLoader->applyLowResCorrections(m_currentImage);
        m_imageLoader->applyFullResCorrections(m_currentImage);
    }
}

// Steps from the value the strength panel shows; setUberTo keeps the sum in range. At 198 a step
// of 5 gives 203, which becomes 200.
void MainWindow::nudgeUber(int step)
{
    if (m_currentImage)
        setUberTo(ui->strengthWidget->value() + step);
}

void MainWindow::setUberTo(int value)
{
    if (m_currentImage)
        m_currentImage->setUberValue(qBound(0, value, 200), PushRecord, false);
}

// Treats two parameters as one exposure scale: positive values go to the base layer's strength,
// zero and negative ones to the finishing exposure. A relative step starts from the photo's
// effective strength, an absolute value replaces it, and both are held within the quick exposure
// limits.
void MainWindow::nudgeExposure(int value, bool absolute)
{
    if (!m_currentImage || !m_currentImage->preset())
        return;
    VEKParams block = *m_currentImage->preset()->layerParams(0);
    int v = absolute ? value : value + m_currentImage->effectiveStrength();
    v = qBound(kQuickExposureMin, v, kQuickExposureMax);
    block.ASSOn = false;
    // Each branch sets the other side's value to zero, so the two exposures never add up. From an
    // effective strength of 3, a step of -5 gives -2: strength becomes 0 and, if the limits allow
    // it, iFinishExposure becomes -2.
    if (v > 0) {
        // Above the neutral point: the automatic exposure's strength.
        block.strength = v;
        block.exposureOn = true;
        block.bGroupTone = true;
        block.bGroupFinishing = false;
        block.iFinishExposure = 0;
    } else {
        // At or below it: the finishing layer's exposure.
        block.strength = 0;
        block.exposureOn = false;
        block.bGroupFinishing = true;
        block.iFinishExposure = v;
        block.bFinishExposure = true;
    }
    m_currentImage->setCorrectionParams(block, QStringLiteral("exposure"), PushRecord);
}

// The default is the base strength of the latest persistent preset, not a constant; without such a
// preset nothing happens.
void MainWindow::setExposureToDefault()
{
    if (m_currentImage && m_latestPersistentPreset)
        nudgeExposure(m_latestPersistentPreset->layerParams(0)->strength, true);
}

namespace
{

// Returns a reference into the block, so callers can both read and assign the delta. Every channel
// other than 0 and 1 ends at iDeltaB, which is why the callers reject channels outside 0 to 2
// first.
int &colorDelta(VEKParams &block, int channel)
{
    return channel == 0 ? block.iDeltaR : channel == 1 ? block.iDeltaG : block.iDeltaB;
}

} // namespace

// The copy is only read here; setColorDelta takes its own copy and limits the sum. A delta of 253
// and a step of 5 give 258, stored as 255.
void MainWindow::nudgeColorDelta(int channel, int step)
{
    if (!m_currentImage || !m_currentImage->preset() || channel < 0 || channel > 2)
        return;
    VEKParams block = *m_currentImage->preset()->layerParams(0);
    setColorDelta(channel, colorDelta(block, channel) + step);
}

void MainWindow::setColorDelta(int channel, int value)
{
    if (!m_currentImage || !m_currentImage->preset() || channel < 0 || channel > 2)
        return;
    VEKParams block = *m_currentImage->preset()->layerParams(0);
    // The group is switched on with every delta set, even when the value is 0.
    block.bGroupQuickCorrect = true;
    colorDelta(block, channel) = qBound(-255, value, 255);
    m_currentImage->setCorrectionParams(block, QStringLiteral("color"), PushRecord);
}

// Clears the tone, preprocess and finishing groups and the three color deltas in one recorded
// step. The overall strength is not part of the block and stays as it is.
void MainWindow::resetQuickCorrect()
{
    if (!m_currentImage || !m_currentImage->preset())
        return;
    VEKParams block = *m_currentImage->preset()->layerParams(0);
    clearTonePreprocessFinishingGroups(block);
    block.iDeltaR = 0;
    block.iDeltaG = 0;
    block.iDeltaB = 0;
    m_currentImage->setCorrectionParams(block, QStringLiteral("skip"), PushRecord);
}

// Call this once, after the form exists: a second call would add the same keys again and connect
// the clicks twice. The click connections come last, when the action table is already filled.
void MainWindow::setupNudgeShortcuts()
{
    // One group of seven per quick-correct quantity: +1, -1, +5, -5, minimum,
    // maximum, default. The last three have no key; clicks reach them.
    struct Group {
        std::array<const char *, 4> keys;
        std::function<void(int)> step;
        std::array<std::function<void()>, 3> fixed;
        // The widget that carries the four keyed actions; Qt does not fire their keys while it is
        // hidden.
        QWidget *keyedOn;
    };
    // The row order must match the numeric values of QuickCorrectAction, because
    // dispatchQuickCorrectClick uses them as the row index.
    const std::array<Group, 5> groups = {{
        {{"Alt+]", "Alt+[", "]", "["},
         [this](int s) { nudgeUber(s); },
         {[this] { setUberTo(0); }, [this] { setUberTo(200); }, [this] { setUberTo(100); }},
         ui->strengthWidget},
        {{"Alt+'", "Alt+;", "'", ";"},
         [this](int s) { nudgeExposure(s, false); },
         {[this] { nudgeExposure(kQuickExposureMin, true); },
          [this] { nudgeExposure(kQuickExposureMax, true); }, [this] { setExposureToDefault(); }},
         ui->quickCorrectWidget},
        {{"Alt+,", "Shift+Alt+,", ",", "Shift+,"},
         [this](int s) { nudgeColorDelta(0, s); },
         {[this] { setColorDelta(0, -255); }, [this] { setColorDelta(0, 255); },
          [this] { setColorDelta(0, 0); }},
         ui->quickCorrectWidget},
        {{"Alt+.", "Shift+Alt+.", ".", "Shift+."},
         [this](int s) { nudgeColorDelta(1, s); },
         {[this] { setColorDelta(1, -255); }, [this] { setColorDelta(1, 255); },
          [this] { setColorDelta(1, 0); }},
         ui->quickCorrectWidget},
        {{"Alt+/", "Shift+Alt+/", "/", "Shift+/"},
         [this](int s) { nudgeColorDelta(2, s); },
         {[this] { setColorDelta(2, -255); }, [this] { setColorDelta(2, 255); },
          [this] { setColorDelta(2, 0); }},
         ui->quickCorrectWidget},
    }};
    // Same order as the keys of a group: entry i is the step for key i.
    const int steps[4] = {1, -1, 5, -5};
    for (int g = 0; g < int(groups.size()); ++g) {
        const Group &group = groups[g];
        for (int i = 0; i < 7; ++i) {
            auto *action = new QAction(this);
            action->setShortcutContext(Qt::WindowShortcut);
            if (i < 4) {
                action->setShortcut(QKeySequence(QString::fromLatin1(group.keys[i])));
                const int step = steps[i];
                // The function is copied into the lambda because the group table is local and gone
                // when the key is pressed.
                std::function<void(int)> run = group.step;
                connect(action, &QAction::triggered, this, [run, step] { run(step); });
                group.keyedOn->addAction(action);
            } else {
                // Actions 4 to 6 map to entries 0 to 2: i = 5 takes fixed[1], the maximum.
                std::function<void()> run = group.fixed[i - 4];
                connect(action, &QAction::triggered, this, [run] { run(); });
                ui->quickCorrectWidget->addAction(action);
            }
            m_nudgeActions[g][i] = action;
        }
    }
    // The reset belongs to no single quantity, so it stays outside the table and is handed to the
    // quick-correct widget below.
    auto *reset = new QAction(this);
    reset->setShortcut(QKeySequence(QStringLiteral("\\")));
    reset->setShortcutContext(Qt::WindowShortcut);
    connect(reset, &QAction::triggered, this, [this] { resetQuickCorrect(); });
    ui->quickCorrectWidget->addAction(reset);
    ui->quickCorrectWidget->setActions(ui->actionSync, ui->actionCopySettings, ui->actionPasteSettings,
                                       reset);
    connect(ui->pageGridView, &PageGridView::quickCorrectChanged, this,
            &MainWindow::dispatchQuickCorrectClick);
    connect(ui->quickCorrectWidget, &QuickCorrectWidget::quickCorrectChanged, this,
            &MainWindow::dispatchQuickCorrectClick);
}

// Turns a click into one of the actions built by setupNudgeShortcuts, so a click and a key run the
// same code. Unknown groups, and buttons other than left and right, are dropped before they can
// index the table.
void MainWindow::dispatchQuickCorrectClick(QuickCorrectAction action, Qt::MouseButton button,
                                           Qt::KeyboardModifiers modifiers)
{
    const int group = int(action);
    if (group < 0 || group > 4 || (button != Qt::LeftButton && button != Qt::RightButton))
        return;
    const bool left = button == Qt::LeftButton;
    int index;
    // The order decides when several modifiers are held: Shift wins over Alt, and Alt over
    // Control. Shift+Alt with the left button gives index 0, a step of +1.
    if (modifiers & Qt::ShiftModifier)
        index = left ? 0 : 1; // +1 / -1
    else if (modifiers & Qt::AltModifier)
        index = left ? 4 : 5; // minimum / maximum
    else if (modifiers & Qt::ControlModifier)
        index = 6; // default
    else if (modifiers == Qt::NoModifier || modifiers == Qt::KeypadModifier)
        index = left ? 2 : 3; // +5 / -5
    else
        return;
    // For example, Alt with the right button on group 0 triggers entry [0][5], which sets the
    // strength to 200.
    m_nudgeActions[group][index]->trigger();
}
