/*
 * Shows the quick-correct values on buttons and passes clicks on as requests; it does no stepping
 * itself. A click emits quickCorrectChanged, whose receiver works out the step, and then changed.
 * The buttons also hold the colour offsets, which fillParams reads back from them, so a new offset
 * has to be on its button before the next fill. updateAnalysis remembers the automatic exposure
 * strength, and later setParams calls use it to choose the exposure shown.
 */
#include "ui/panels/quickcorrectwidget.h"

#include "model/document/vekdetector.h"
#include "model/params/qvekparams.h"
#include "resources/styleresources.h"
#include "ui_quickcorrectwidget.h"

#include <QAction>
#include <QSignalBlocker>

namespace
{
VEKParams *layerZero(QVEKParams *params)
{
    return params && params->layerCount() > 0 ? &params->layerParams(0) : nullptr;
}
} // namespace

QuickCorrectWidget::QuickCorrectWidget(QWidget *parent)
    : GenericToolWidget(parent), ui(new Ui::QuickCorrectWidget)
{
    ui->setupUi(this);
    setStyleSheet(readStyleSheet(QStringLiteral(":/Style/quickcorrect-styles.css")));
    setupShowAction(QStringLiteral("ShowQuickCorrectionsTool"), new QAction(this), ui->showButton);
    // The switch's new state is the flag: turning it on asks for a mergeable step.
    connect(ui->quickCorrectionsRadioButton, &QAbstractButton::toggled, this, &GenericToolWidget::changed);
    setGroupButton(ui->quickCorrectionsRadioButton);
    const QVector<QWidget *> activated = {ui->strengthBigButton,  ui->exposureBigButton, ui->redChannelButton,
                                          ui->greenChannelButton, ui->blueChannelButton, ui->skipButton,
                                          ui->syncButton,         ui->copyButton,        ui->pasteButton};
    for (QWidget *widget : activated)
        addActivationGroup({widget});

    const struct {
        QuickCorrectAction action;
        QString name;
    } values[] = {{QuickCorrectStrength, tr("Strength")},
                  {QuickCorrectExposure, tr("Exposure")},
                  {QuickCorrectRed, tr("R")},
                  {QuickCorrectGreen, tr("G")},
                  {QuickCorrectBlue, tr("B")}};
    for (const auto &value : values) {
        ModifierButton *valueButton = button(value.action);
        // arg fills the lowest marker, here %1, and leaves %2 for the button: the stored format is
        // "Exposure: %2", and a later setValue(20) shows "Exposure: 20".
        valueButton->setTextFormat(QStringLiteral("%1: %2").arg(value.name));
        const QuickCorrectAction action = value.action;
        connect(valueButton, &ModifierButton::clicked, this,
                [this, action](Qt::MouseButton mouseButton, Qt::KeyboardModifiers modifiers) {
                    // Emitted before changed, so over direct connections the step has been
                    // handled, and new values may already be on the buttons, when changed is
                    // heard.
                    emit quickCorrectChanged(action, mouseButton, modifiers);
                    emit changed(false);
                });
    }
}

QuickCorrectWidget::~QuickCorrectWidget() = default;

// A number outside the enumeration gives null, so a caller that takes its action from elsewhere
// has to check, as setActionValue does.
ModifierButton *QuickCorrectWidget::button(QuickCorrectAction action) const
{
    switch (action) {
    case QuickCorrectStrength:
        return ui->strengthBigButton;
    case QuickCorrectExposure:
        return ui->exposureBigButton;
    case QuickCorrectRed:
        return ui->redChannelButton;
    case QuickCorrectGreen:
        return ui->greenChannelButton;
    case QuickCorrectBlue:
        return ui->blueChannelButton;
    }
    return nullptr;
}

void QuickCorrectWidget::setActionValue(QuickCorrectAction action, int value)
{
    ModifierButton *target = button(action);
    if (!target)
        return;
    const QSignalBlocker blocker(this);
    // Strength and the colour offsets go to their buttons as given; the caller answers for their
    // ranges.
    if (action == QuickCorrectExposure)
        value = qBound(kQuickExposureMin, value, kQuickExposureMax);
    target->setValue(value);
}

// Keeps plain pointers without taking ownership. An action that is deleted while the panel lives
// has to be replaced here first, or a later click would use a dangling pointer.
void QuickCorrectWidget::setActions(QAction *sync, QAction *copy, QAction *paste, QAction *skip)
{
    m_syncAction = sync;
    m_copyAction = copy;
    m_pasteAction = paste;
    m_skipAction = skip;
}

void QuickCorrectWidget::fillParams(QVEKParams *params)
{
    VEKParams *block = layerZero(params);
    if (!block)
        return;
    block->bGroupQuickCorrect = ui->quickCorrectionsRadioButton->isChecked();
    // A button that has not been given a value holds an invalid QVariant, which reads as 0.
    // Strength and exposure are not written here, since their buttons only display them.
    block->iDeltaR = ui->redChannelButton->value().toInt();
    block->iDeltaG = ui->greenChannelButton->value().toInt();
    block->iDeltaB = ui->blueChannelButton->value().toInt();
}

void QuickCorrectWidget::setParams(QVEKParams *params)
{
    const VEKParams *block = layerZero(params);
    if (!block)
        return;
    const QSignalBlocker blocker(this);
    ui->quickCorrectionsRadioButton->setChecked(block->bGroupQuickCorrect);
    // Uses the automatic strength remembered from the last updateAnalysis. The overall strength is
    // not set here; it arrives through setActionValue.
    ui->exposureBigButton->setValue(quickExposureValue(*block, m_autoExposureValid, m_autoExposureStrength));
    ui->redChannelButton->setValue(block->iDeltaR);
    ui->greenChannelButton->setValue(block->iDeltaG);
    ui->blueChannelButton->setValue(block->iDeltaB);
}

// Keeps the automatic strength only while the block has ASSOn and the detector offers one. With
// exposureOn and an automatic strength of 37 the button shows 37 at once. Otherwise just the flag
// is cleared, and the button keeps its number until the next setParams or setActionValue.
void QuickCorrectWidget::updateAnalysis(QVEKParams *params, VEKDetector *analysis)
{
    const QSignalBlocker blocker(this);
    const VEKParams *block = layerZero(params);
    if (block && block->ASSOn && analysis && analysis->autoStrengthAvailable) {
        m_autoExposureValid = true;
        m_autoExposureStrength = analysis->autoStrength;
        ui->exposureBigButton->setValue(quickExposureValue(*block, true, analysis->autoStrength));
    } else {
        m_autoExposureValid = false;
    }
}

// Connected by its name when setupUi runs, like the other on_ slots below; renaming the slot or
// the widget drops the connection without a compile error. setParams blocks the panel's signals
// but not the switch's, so the help icon follows a shown block too.
void QuickCorrectWidget::on_quickCorrectionsRadioButton_toggled(bool checked)
{
    showHelpIcon(ui->helpButton, checked);
}

void QuickCorrectWidget::on_helpButton_clicked()
{
    openHelpPage(QStringLiteral("v3-help-quickcorrectiongroup.html"));
}

void QuickCorrectWidget::on_syncButton_clicked()
{
    // Triggering the shared action runs the same handlers as its menu entry or shortcut would.
    if (m_syncAction)
        m_syncAction->trigger();
}

void QuickCorrectWidget::on_copyButton_clicked()
{
    if (m_copyAction)
        m_copyAction->trigger();
}

void QuickCorrectWidget::on_pasteButton_clicked()
{
    if (m_pasteAction)
        m_pasteAction->trigger();
}

void QuickCorrectWidget::on_skipButton_clicked()
{
    if (m_skipAction)
        m_skipAction->trigger();
}
