/*
 * Describes the toning and blush controls to the base panel in a Setup record and adds the part
 * that record does not cover, the two colours. Swatch and picker handlers store the chosen colour
 * in a member and emit changed; fillMore writes the members to the block, and showMore sets them
 * from a block together with the controls. The members, not the widgets, are the source of what is
 * written, so a new way to choose a colour must update them too.
 */
#include "ui/panels/makeupwidget.h"

#include "model/params/staticdefaults.h"
#include "ui_makeupwidget.h"

#include <QPushButton>
#include <QToolButton>

namespace
{
// Forces the alpha byte to 255, so 0x00336699 in a block shows as 0xFF336699 rather than fully
// transparent.
QColor opaque(VekArgb argb)
{
    return QColor::fromRgb(QRgb(argb | 0xFF000000u));
}

VekArgb argbOf(const QColor &color)
{
    return VekArgb(color.rgb() | 0xFF000000u);
}
} // namespace

MakeupWidget::MakeupWidget(QWidget *parent)
    : FaceRetouchPanel(parent), ui(new Ui::MakeupWidget),
      m_foundationColor(opaque(defaultCorrectionParams().colorSkinToning)),
      m_blushColor(opaque(defaultCorrectionParams().colorBlush))
{
    ui->setupUi(this);
    // Looks up two buttons inside the sampler by object name so that they join the sampler's row;
    // the names must match those in the sampler's form.
    auto samplerParts = [](ColorSamplerWidget *sampler) {
        return QVector<QWidget *>{sampler->findChild<QToolButton *>(QStringLiteral("showButton")),
                                  sampler->findChild<QPushButton *>(QStringLiteral("currentColorLabel"))};
    };
    Setup setup;
    setup.groupSwitch = ui->makeupRadioButton;
    setup.groupField = &VEKParams::bGroupMakeup;
    setup.helpButton = ui->helpButton;
    setup.showButton = ui->showButton;
    setup.helpPage = QStringLiteral("v3-help-makeupgroup.html");
    setup.settingsKey = QStringLiteral("ShowMakeupTool");
    setup.shortcut = Qt::Key_M;
    setup.writeOffRows = true;
    setup.rows = {
        {ui->toningCheckBox, &VEKParams::fbSkinToningOn, "fbSkinToning", ui->toningSlider, ui->toningSpinBox,
         QVector<QWidget *>{ui->skinHsv, ui->skinSampler} + samplerParts(ui->skinSampler)},
        {ui->blushCheckBox, &VEKParams::fbBlushOn, "fbBlush", ui->blushSlider, ui->blushSpinBox,
         QVector<QWidget *>{ui->blushHsv, ui->blushSampler} + samplerParts(ui->blushSampler)},
    };
    setup.modes = {
        {ui->areaComboBox, &VEKParams::fbSkinToningMode, 0, 0, {tr("Face Only"), tr("Full Body")}},
    };
    setupPanel(std::move(setup));

    connect(ui->skinSampler, &ColorSamplerWidget::currentColorChanged, this, [this](const QColor &color) {
        m_foundationColor = color;
        emit changed(false);
    });
    connect(ui->skinHsv, &HsbColorWidget::currentColorChanged, this,
            [this](const QColor &color, bool moving) {
                // A colour of the user's own is the "Foundation" swatch's.
                if (ui->skinSampler->currentRow() != FoundationWidget::OwnColorRow)
                    ui->skinSampler->setCurrentRow(FoundationWidget::OwnColorRow);
                // Stored after the row change above, so the picker's colour wins over whatever the
                // sampler reports while its row moves.
                m_foundationColor = color;
                emit changed(moving);
            });
    connect(ui->blushSampler, &ColorSamplerWidget::currentColorChanged, this, [this](const QColor &color) {
        m_blushColor = color;
        emit changed(false);
    });
    connect(ui->blushHsv, &HsbColorWidget::currentColorChanged, this,
            [this](const QColor &color, bool moving) {
                m_blushColor = color;
                emit changed(moving);
            });
}

MakeupWidget::~MakeupWidget() = default;

void MakeupWidget::fillMore(VEKParams &block)
{
    const int row = ui->skinSampler->currentRow();
    // A sampler without a current row counts as the user's own colour, which keeps a negative
    // number out of the block.
    block.fbSkinToningType = row < 0 ? FoundationWidget::OwnColorRow : row;
    block.colorSkinToning = argbOf(m_foundationColor);
    block.colorBlush = argbOf(m_blushColor);
}

void MakeupWidget::showMore(const VEKParams &block)
{
    // A swatch number outside the list (a preset file's) shows the nearest
    // swatch, so the next fill writes a valid one.
    const int type = qBound(0, block.fbSkinToningType, int(FoundationWidget::OwnColorRow));
    // For the own-colour row the block's colour is the one shown. For a fixed swatch the number
    // decides: the sampler supplies the colour, and the next fill writes that one in place of the
    // block's colorSkinToning.
    if (type == FoundationWidget::OwnColorRow) {
        m_foundationColor = opaque(block.colorSkinToning);
        ui->skinSampler->setCurrentColor(m_foundationColor);
    } else {
        ui->skinSampler->setCurrentRow(type);
        m_foundationColor = ui->skinSampler->currentColor();
    }
    ui->skinHsv->setCurrentColor(m_foundationColor);
    m_blushColor = opaque(block.colorBlush);
    ui->blushSampler->setCurrentColor(m_blushColor);
    ui->blushHsv->setCurrentColor(m_blushColor);
}
