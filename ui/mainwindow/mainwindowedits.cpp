// Edits of the current photo: panel changes, the overall strength, the
// settings clipboard, apply and cancel, and the reflection of the photo's state
// back into the panels.

#include "model/document/vekdetector.h"
#include "model/params/qvekparams.h"
#include "model/presets/preset.h"
#include "tasks/imageloader.h"
#include "ui/display/histogramwidget.h"
#include "ui/mainwindow/mainwindow.h"
#include "ui/panels/finishingtoolswidget.h"
#include "ui/panels/vekparamsfill.h"
#include "ui/presets/presetmanager.h"

#include "ui_mainwindow.h"

void MainWindow::on_settingsChanged(bool moving)
{
    auto *panel = qobject_cast<VEKParamsFill *>(sender());
    if (!panel || !m_currentImage || !m_currentImage->preset())
        return;
    QVEKParams params(4);
    params = *m_currentImage->preset()->params();
    panel->fillParams(&params);
    const PushOption option = moving ? PushMerge : PushRecord;
    if (sender() == ui->finishingToolsWidget)
        m_currentImage->setCorrectionParamsGF(params, QStringLiteral("settings"), option);
    else
        m_currentImage->setCorrectionParams(params.layerParams(0), QStringLiteral("settings"), option);
}

void MainWindow::on_settingsChanged_raw()
{
    // The RAW panel's edits join once it lands.
}

void MainWindow::on_uberChanged(int value, bool moving)
{
    if (m_currentImage)
        m_currentImage->setUberValue(value, moving ? PushMerge : PushRecord, false);
}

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

void MainWindow::onStateChanged(VekImage::StateProperties flags)
{
    if (!m_currentImage)
        return;
    if (flags & VekImage::UBER)
        showUberValue(m_currentImage->uberParams() ? m_currentImage->uberParams()->uber : 100);
    if (flags & VekImage::CROP)
        updateHistogram();
    refreshPanels();
}

void MainWindow::onImageChanged(VekImage::ImageTypes types)
{
    if (m_currentImage && m_currentImage->loadStatus() == VekImage::CorrectionsStarted &&
        (types & VekImage::CorrectedLowRes)) {
        doLowResPostApply(m_currentImage);
        updateHistogram();
    }
}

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
    if (!m_copiedParams) {
        m_copiedParams = new QVEKParams(4);
        ui->actionPasteSettings->setEnabled(true);
    }
    m_copiedParams->copyFrom(*m_currentImage->preset()->params());
}

void MainWindow::on_actionPasteSettings_triggered()
{
    setCurrentParams(m_copiedParams);
}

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
    m_imageLoader->setDisableV3Adjustments(bDisable);
    if (m_currentImage && (m_currentImage->loadStatus() == VekImage::Loaded ||
                           m_currentImage->loadStatus() == VekImage::CorrectionsStarted)) {
        m_imageLoader->applyLowResCorrections(m_currentImage);
        m_imageLoader->applyFullResCorrections(m_currentImage);
    }
}
