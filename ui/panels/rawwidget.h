#pragma once

#include "model/params/vekrawparams.h"
#include "ui/panels/generictoolwidget.h"
#include "ui/panels/rawfieldbinding.h"

#include <QSharedPointer>

#include <memory>

namespace Ui
{
class RAWWidget;
}

// The RAW ADJUSTMENTS panel of the RAW editor window: exposure, highlight
// recovery, fill light, white balance as a preset or as tint and temperature,
// and lens correction of the current photo's RAW record, with the camera and
// lens the RAW engine found and a Reset Corrections button. Every other field
// of the record passes through. The tint and temperature the user last dialled
// belong to the panel, not to a photo: choosing "Custom" brings them back.
class RAWWidget : public GenericToolWidget
{
    Q_OBJECT

  public:
    // The white-balance entries in list order; an entry's position is the
    // number written, except Custom, written as tint and temperature.
    enum WhiteBalanceItem { AsShot = 0, Incandescent, Fluorescent, Sunny, Cloudy, Shady, Flash, Custom };

    explicit RAWWidget(QWidget *parent = nullptr);
    ~RAWWidget() override;

    // Writes the switches and values the panel shows; the spin boxes, not the
    // sliders, give every number. A null record does nothing.
    void fillRawParams(QSharedPointer<VEKRAWParams> params);
    // Clears every control, then shows a record (the group switch stands for
    // whether the photo can be developed, not for the record); emits nothing.
    void setRawParams(QSharedPointer<VEKRAWParams> params);
    void setRawInfo(bool supported, const QString &camera, const QString &lens);
    // Shows the tint and temperature a develop reported for a preset white
    // balance; a record set to tint and temperature, or none, changes nothing.
    void applyRawTintTemperature(QSharedPointer<VEKRAWParams> params);

    bool isSupported() const { return m_supported; }
    int savedTint() const { return m_savedTint; }
    int savedTemperature() const { return m_savedTemperature; }

  signals:
    void changed();

  public slots:
    void helpButtonClicked();
    void groupRadioButtonToggled(bool b);
    void onComboWBChanged(int index);
    void onTintTemperatureChanged(int i);
    void updateTintTemperatureControls(int iTint, int iTemperature);

  private:
    void groupSwitchToggled(bool checked);
    void resetCorrections();
    void clearControls();
    void selectWhiteBalance(int index);

    std::unique_ptr<Ui::RAWWidget> ui;
    RawFieldBinding m_exposure;
    RawFieldBinding m_highlights;
    RawFieldBinding m_fillLight;
    RawFieldBinding m_tint;
    RawFieldBinding m_temperature;
    bool m_supported = false;
    int m_savedTint = 0;
    int m_savedTemperature = 0;
};
