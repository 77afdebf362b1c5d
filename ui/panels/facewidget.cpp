/*
 * Describes the face panel to its base class as data: the form's controls, the parameter fields
 * they set, the help page, the settings key and the shortcut. setupPanel then receives the whole
 * description by move.
 */
#include "ui/panels/facewidget.h"

#include "ui_facewidget.h"

FaceWidget::FaceWidget(QWidget *parent) : FaceRetouchPanel(parent), ui(new Ui::FaceWidget)
{
    // The form must exist first, since Setup below stores pointers to its controls.
    ui->setupUi(this);
    Setup setup;
    setup.groupSwitch = ui->faceRadioButton;
    setup.groupField = &VEKParams::bGroupFace;
    setup.helpButton = ui->helpButton;
    setup.showButton = ui->showButton;
    setup.helpPage = QStringLiteral("v3-help-facegroup.html");
    setup.settingsKey = QStringLiteral("ShowFaceTool");
    setup.shortcut = Qt::Key_F;
    setup.rows = {
        {ui->contouringCheckBox,
         &VEKParams::fbFaceSlimOn,
         "fbFaceSlim",
         ui->contouringSlider,
         ui->contouringSpinBox,
         {}},
        {ui->whiteningCheckBox,
         &VEKParams::fbTeethOn,
         "fbTeeth",
         ui->whiteningSlider,
         ui->whiteningSpinBox,
         {}},
        {ui->sharpeningCheckBox,
         &VEKParams::fbLipSharpOn,
         "fbLipSharp",
         ui->sharpeningSlider,
         ui->sharpeningSpinBox,
         {}},
    };
    setup.modes = {
        {ui->sharpeningTypeComboBox,
         &VEKParams::fbLipSharpType,
         0,
         2,
         {tr("Fine"), tr("Medium"), tr("Coarse")}},
    };
    setupPanel(std::move(setup));
}

// Defined here, where the form type is complete, as unique_ptr needs it to delete the form.
FaceWidget::~FaceWidget() = default;
