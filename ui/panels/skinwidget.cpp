/*
 * Builds the skin form and describes its controls in one Setup table, which goes to the base class
 * in a single setupPanel call; setupUi has to run first because the table holds pointers to the
 * form's controls.
 */
#include "ui/panels/skinwidget.h"

#include "ui_skinwidget.h"

SkinWidget::SkinWidget(QWidget *parent) : FaceRetouchPanel(parent), ui(new Ui::SkinWidget)
{
    ui->setupUi(this);
    Setup setup;
    setup.groupSwitch = ui->skinRadioButton;
    setup.groupField = &VEKParams::bGroupSkin;
    setup.helpButton = ui->helpButton;
    setup.showButton = ui->showButton;
    setup.helpPage = QStringLiteral("v3-help-skingroup.html");
    setup.settingsKey = QStringLiteral("ShowSkinTool");
    setup.shortcut = Qt::Key_S;
    // Control and record names part ways in two rows: infrared uses the skinTone fields and shine
    // the fbDeflash ones.
    setup.rows = {
        {ui->smoothCheckBox, &VEKParams::fbSmoothOn, "fbSmooth", ui->smoothSlider, ui->smoothSpinBox, {}},
        {ui->blemishCheckBox,
         &VEKParams::fbBlemishOn,
         "fbBlemish",
         ui->blemishSlider,
         ui->blemishSpinBox,
         {}},
        {ui->infraredCheckBox,
         &VEKParams::skinToneCorrectionOn,
         "skinToneScale",
         ui->infraredSlider,
         ui->infraredSpinBox,
         {}},
        {ui->shineCheckBox, &VEKParams::fbDeflashOn, "fbDeflash", ui->shineSlider, ui->shineSpinBox, {}},
    };
    setup.modes = {
        {ui->areaComboBox, &VEKParams::fbSmoothMode, 0, 0, {tr("Face Only"), tr("Full Body")}},
        {ui->typeComboBox, &VEKParams::fbSmoothType, 0, 0, {tr("Subtle"), tr("Default"), tr("Super Smooth")}},
    };
    setupPanel(std::move(setup));
}

// Defined here because unique_ptr needs the complete Ui::SkinWidget to delete it, and the header
// only declares that class.
SkinWidget::~SkinWidget() = default;
