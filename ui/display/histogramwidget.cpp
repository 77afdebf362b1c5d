/*
 * Wraps the generated form: it stores the fold state, turns the two check boxes into one changed()
 * signal and passes histogram requests on to the content frame.
 */
#include "ui/display/histogramwidget.h"
#include "base/settingsstore.h"

#include "ui_histogramwidget.h"

#include <QCheckBox>
#include <QEvent>

namespace
{

const char kShowHistogram[] = "ShowHistogram";

} // namespace

HistogramWidget::HistogramWidget(QWidget *parent) : QWidget(parent), m_ui(new Ui::HistogramWidget)
{
    m_ui->setupUi(this);
    connect(m_ui->showButton, &QToolButton::toggled, this, [this](bool checked) {
        m_ui->showButton->setArrowType(checked ? Qt::DownArrow : Qt::LeftArrow);
        SettingsStore::write(QLatin1String(kShowHistogram), checked);
    });
    connect(m_ui->checkBoxBlacks, &QCheckBox::toggled, this, &HistogramWidget::clippingChanged);
    connect(m_ui->checkBoxWhites, &QCheckBox::toggled, this, &HistogramWidget::clippingChanged);
    // This comes after the connection above so that restoring a state that differs from the form's
    // also sets the arrow. With nothing stored the button starts checked.
    m_ui->showButton->setChecked(SettingsStore::read(QLatin1String(kShowHistogram), true).toBool());
    m_ui->content->installEventFilter(this);
    clearHistogram();
}

bool HistogramWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_ui->content && event->type() == QEvent::Resize) {
        QCheckBox *whites = m_ui->checkBoxWhites;
        whites->move(m_ui->content->width() - whites->width(), whites->y());
    }
    // The resize is only observed; passing it on lets the content handle it too.
    return QWidget::eventFilter(watched, event);
}

// Defined here because unique_ptr needs the complete form type, which the header only declares.
HistogramWidget::~HistogramWidget() = default;

void HistogramWidget::clippingChanged()
{
    emit changed(m_ui->checkBoxWhites->isChecked(), m_ui->checkBoxBlacks->isChecked());
}

void HistogramWidget::setClipping(bool whites, bool blacks)
{
    // Each box that changes emits changed() by itself, so going from both off to both on sends
    // (true, false) and then (true, true).
    m_ui->checkBoxWhites->setChecked(whites);
    m_ui->checkBoxBlacks->setChecked(blacks);
}

void HistogramWidget::updateHistogram(QVEKPlatform *platform, bool before, VEKCropParams *crop)
{
    m_ui->content->updateHistogram(platform, before, crop);
}

void HistogramWidget::clearHistogram()
{
    m_ui->content->clear();
}
