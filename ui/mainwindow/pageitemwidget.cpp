/*
 * Builds one cell from its form, puts values on five buttons and reports clicks on them with the
 * mouse button and modifiers. Single values go through setQuickCorrectValue, which checks the
 * index and limits the exposure; setQuickCorrectValues uses it to show a photo's values.
 * quickCorrectChanged is emitted from button clicks alone.
 */
#include "ui/mainwindow/pageitemwidget.h"

#include "model/params/uberparams.h"
#include "model/params/vekparams.h"
#include "model/presets/preset.h"
#include "ui/display/imagearea.h"
#include "ui/panels/modifierbutton.h"
#include "ui_pageitemwidget.h"

#include <QFile>

PageItemWidget::PageItemWidget(QWidget *parent) : QWidget(parent), ui(new Ui::PageItemWidget)
{
    ui->setupUi(this);
    QFile styles(QStringLiteral(":/Style/quickcorrect-styles.css"));
    if (styles.open(QIODevice::ReadOnly))
        setStyleSheet(QString::fromUtf8(styles.readAll()));
    ui->imageArea->setDisplayMode(AbstractImageArea::ShowSplit);

    // The order must match the values of QuickCorrectAction: a click casts the position in this
    // array to an action, and the setters use an action as the position.
    m_buttons = {ui->strengthButton, ui->exposureButton, ui->redChannelButton, ui->greenChannelButton,
                 ui->blueChannelButton};
    const QString letters[kButtonCount] = {tr("S"), tr("E"), tr("R"), tr("G"), tr("B")};
    for (int i = 0; i < kButtonCount; ++i) {
        // Both markers are replaced in one pass, the second by itself, so the first button gets
        // "S: %2" with a marker left for the value.
        m_buttons[i]->setTextFormat(QStringLiteral("%1: %2").arg(letters[i], QStringLiteral("%2")));
        connect(m_buttons[i], &ModifierButton::clicked, this,
                [this, i](Qt::MouseButton button, Qt::KeyboardModifiers modifiers) {
                    emit quickCorrectChanged(QuickCorrectAction(i), button, modifiers);
                });
    }
}

PageItemWidget::~PageItemWidget() = default;

ImageArea *PageItemWidget::imageArea() const
{
    return ui->imageArea;
}

void PageItemWidget::setQuickCorrectValue(int index, int value)
{
    if (index < 0 || index >= kButtonCount)
        return;
    // Only the upper end is limited; a negative quick exposure passes through unchanged.
    if (index == QuickCorrectExposure)
        value = std::min(value, kQuickExposureMax);
    m_buttons[index]->setValue(value);
}

int PageItemWidget::quickCorrectValue(int index) const
{
    if (index < 0 || index >= kButtonCount)
        return 0;
    return m_buttons[index]->value().toInt();
}

void PageItemWidget::setQuickCorrectButtonsVisible(bool visible, bool retainSizeWhenHidden)
{
    QSizePolicy policy = ui->quickCorrectButtons->sizePolicy();
    policy.setRetainSizeWhenHidden(retainSizeWhenHidden);
    ui->quickCorrectButtons->setSizePolicy(policy);
    ui->quickCorrectButtons->setVisible(visible);
}

void PageItemWidget::clearImage()
{
    ui->imageArea->setVekImage(SharedVekImage());
}

// Without a photo or a preset the buttons keep what they last showed; without uberParams only the
// strength button does.
void PageItemWidget::setQuickCorrectValues(SharedVekImage image)
{
    if (!image || !image->preset())
        return;
    const VEKParams &layer0 = *image->preset()->layerParams(0);
    if (const QSharedPointer<UberParams> uber = image->uberParams())
        setQuickCorrectValue(QuickCorrectStrength, uber->uber);
    // As the Quick corrections panel shows it: the effective strength while the
    // exposure is on, a negative quick exposure (kept in the finishing exposure)
    // while it is off.
    VEKParams exposure = layer0;
    // Changes the local copy only; the preset's own layer is not touched.
    exposure.strength = image->effectiveStrength();
    setQuickCorrectValue(QuickCorrectExposure, quickExposureValue(exposure, false, 0));
    setQuickCorrectValue(QuickCorrectRed, layer0.iDeltaR);
    setQuickCorrectValue(QuickCorrectGreen, layer0.iDeltaG);
    setQuickCorrectValue(QuickCorrectBlue, layer0.iDeltaB);
}
