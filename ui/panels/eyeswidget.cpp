/*
 * Describes the eye controls to FaceRetouchPanel, which wires them and moves their values to and
 * from the parameter block. The constructor builds the form first, because the Setup holds
 * pointers to its widgets, and hands the Setup over last. Red-eye correction has no level and an
 * integer field, so it stays outside the rows and travels through the two hooks.
 */
#include "ui/panels/eyeswidget.h"

#include "ui_eyeswidget.h"

EyesWidget::EyesWidget(QWidget *parent) : FaceRetouchPanel(parent), ui(new Ui::EyesWidget)
{
    ui->setupUi(this);
    Setup setup;
    setup.groupSwitch = ui->eyesRadioButton;
    setup.groupField = &VEKParams::bGroupEyes;
    setup.helpButton = ui->helpButton;
    setup.showButton = ui->showButton;
    setup.helpPage = QStringLiteral("v3-help-eyesgroup.html");
    setup.settingsKey = QStringLiteral("ShowEyesTool");
    setup.shortcut = Qt::Key_E;
    // The order matters: the mode below names its row by position, and 3 is the catchlight row.
    // Inserting a row before it means raising that number.
    setup.rows = {
        {ui->enhanceCheckBox,
         &VEKParams::fbEyeEnhanceOn,
         "fbEyeEnhance",
         ui->enhanceSlider,
         ui->enhanceSpinBox,
         {}},
        {ui->enlargeCheckBox,
         &VEKParams::fbEyeEnlargeOn,
         "fbEyeEnlarge",
         ui->enlargeSlider,
         ui->enlargeSpinBox,
         {}},
        {ui->darkCirclesCheckBox,
         &VEKParams::fbEyeCirclesOn,
         "fbEyeCircles",
         ui->darkCirclesSlider,
         ui->darkCirclesSpinBox,
         {}},
        {ui->catchlightsCheckBox,
         &VEKParams::fbCatchlightOn,
         "fbCatchlight",
         ui->catchlightsSlider,
         ui->catchlightsSpinBox,
         {}},
    };
    // The shape is stored one higher than its item.
    setup.modes = {
        {ui->catchlightsComboBox,
         &VEKParams::fbCatchlightMode,
         1,
         3,
         {tr("Umbrella"), tr("Ringlight"), tr("Softbox"), tr("Beauty Dish"), tr("Outdoors")}},
    };
    // The red-eye switch is a row of its own without a level.
    addActivationGroup({ui->autoRedeyeCheckBox});
    // setupPanel connects just the controls listed in the Setup, so this switch needs its own
    // connection.
    emitChangedOnToggle(ui->autoRedeyeCheckBox);
    setupPanel(std::move(setup));
}

EyesWidget::~EyesWidget() = default;

void EyesWidget::fillMore(VEKParams &block)
{
    // Only 1 counts as on for the platform, whatever a preset file held.
    block.redeye = ui->autoRedeyeCheckBox->isChecked() ? 1 : 0;
}

void EyesWidget::showMore(const VEKParams &block)
{
    // A stored 2 also shows as on, and the next fill turns it into 1.
    ui->autoRedeyeCheckBox->setChecked(block.redeye != 0);
}
