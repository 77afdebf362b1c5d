#pragma once

#include <QWidget>

#include <memory>

class QVEKPlatform;
struct VEKCropParams;

namespace Ui
{
class HistogramWidget;
}

// The HISTOGRAM panel: a header that folds the curves (remembered under
// "ShowHistogram") and two check boxes at the curves' dark and bright ends that
// switch the image areas' blacks and whites clipping display.
class HistogramWidget : public QWidget
{
    Q_OBJECT

  public:
    explicit HistogramWidget(QWidget *parent = nullptr);
    ~HistogramWidget() override;

    void setClipping(bool whites, bool blacks);
    void updateHistogram(QVEKPlatform *platform, bool before, VEKCropParams *crop);
    void clearHistogram();

    Ui::HistogramWidget *form() const { return m_ui.get(); }

  signals:
    void changed(bool bShowWhitesClipping, bool bShowBlacksClipping);

  protected:
    // Keeps the whites switch at the curves' bright end whatever their width.
    bool eventFilter(QObject *watched, QEvent *event) override;

  private slots:
    void clippingChanged();

  private:
    std::unique_ptr<Ui::HistogramWidget> m_ui;
};
